#pragma once
// A Qt table model over a TOracleDataSet (db/dataset.h), for the data grids.
//
//   TOracleDataSet ds(&session);
//   ds.SQL = "select t.*, t.rowid from big t";
//   ds.QueryAllRecords = false;  // fetch as the view scrolls
//   ds.CachedUpdates = true;     // edits wait for ApplyUpdates
//   ds.Open();
//   DataSetModel model;
//   model.setDataSet(&ds);
//   view->setModel(&model);
//
// Rows: rowCount() is what the dataset has fetched; the view asks for more
// through canFetchMore()/fetchMore() as it scrolls (fetchBlock() rows a time),
// so the first rows show at once and memory grows with what was fetched.
//
// Values: DisplayRole gives the text of a value, nullText() ("(null)") for a
// NULL, drawn in grey (ForegroundRole); "(BLOB)" for binary data. EditRole
// gives the value itself (an invalid QVariant for NULL), IsNullRole a bool.
//
// Editing goes through the dataset (rows selected with ROWID, not read-only):
// setData() moves the dataset to the row, puts it in edit state and sets the
// field; the row stays in edit state until Post(), until another row is edited
// or made current (setCurrentRow), or until the dataset's ApplyUpdates. Cancel()
// drops the pending edit. insertRows() inserts one row in insert state before
// the given row (at the end: Append, which fetches every row); removeRows()
// deletes rows. A failure (a bad number, a rejected post) makes setData() and
// the others return false and emits errorOccurred with the ORA message.
//
// The vertical header answers RowStateRole for the dataset's current row with
// the edit state (0 browse, 1 edit, 2 insert), and Cancel() is invokable: this
// is what the themed grid reads and calls.
//
// Threads: the model must live in the thread that calls the dataset. Detach it
// (setDataSet(nullptr)) before a worker thread opens the dataset and attach it
// again when the worker is done.
#include "db/oracle.h"

#include <QAbstractTableModel>

namespace vesk::db {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int RowStateRole = Qt::UserRole + 0x4D0;
    static constexpr int IsNullRole = Qt::UserRole + 0x4D1;

    explicit DataSetModel(QObject *parent = nullptr);
    ~DataSetModel() override;

    // The dataset shown (not owned; a dataset destroyed first detaches itself).
    void setDataSet(TOracleDataSet *dataSet);
    TOracleDataSet *dataSet() const { return ds_; }

    QString nullText() const { return nullText_; }
    void setNullText(const QString &text);
    int fetchBlock() const { return fetchBlock_; }
    void setFetchBlock(int rows) { fetchBlock_ = rows > 0 ? rows : 1; }

    // Moves the dataset to a row (posting a pending edit of another row).
    bool setCurrentRow(int row);
    Q_INVOKABLE bool Post();
    Q_INVOKABLE void Cancel();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

signals:
    void errorOccurred(const QString &message);

private:
    void onEvent(const TDataSetEvent &e);
    bool guarded(const std::function<void()> &f);

    TOracleDataSet *ds_ = nullptr;
    int listener_ = 0;
    QString nullText_ = QStringLiteral("(null)");
    int fetchBlock_ = 100;
    bool inEvent_ = false;
};

} // namespace vesk::db
