#pragma once
// "Pregled in popravljanje DBF-tabel": a grid over an open DBF table, with a
// navigator; cells are edited in place and posted to the file.
#include <QAbstractTableModel>
#include <QDialog>

class QPushButton;
class QTableView;

namespace vesk {

class TXBase;

// Rows are the table's records (deleted ones too, marked in the row header),
// columns its fields, every value as text.
class DbfTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DbfTableModel(TXBase &table, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // Appends a blank record.
    void appendRecord();
    // The message of the last failed write, empty when it succeeded.
    QString lastError() const { return error_; }

signals:
    void writeFailed(const QString &message);

private:
    TXBase &t_;
    QString error_;
};

class TfmDBF : public QDialog {
    Q_OBJECT
public:
    explicit TfmDBF(TXBase &table, QWidget *parent = nullptr);
    QTableView *dbgDBF;
    DbfTableModel *model;
    QPushButton *btIzhod;

public slots:
    void btIzhodClick();
};

} // namespace vesk
