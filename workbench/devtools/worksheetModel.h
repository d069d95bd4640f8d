#pragma once
// The worksheet's result rows: a table model that reads the query's rows as the
// grid scrolls to them, so a result of any size opens at once.
#include "db/oracle.h"

#include <QAbstractTableModel>
#include <memory>

namespace vesk::devtools {

class TWorksheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TWorksheetModel(QObject *parent = nullptr);
    ~TWorksheetModel() override;

    // Rows read per fetch (the dataset's read buffer).
    int ReadBuffer = 100;
    // Takes an executed query positioned on its first row.
    void setQuery(std::unique_ptr<db::TOracleQuery> query);
    void close();
    bool active() const { return query_ != nullptr; }
    // No rows are read while the session runs another statement.
    void setFetchEnabled(bool on) { fetchEnabled_ = on; }
    // Reads every row (query-all-records).
    void fetchAll();

    db::TOracleType fieldType(int column) const;
    QString fieldName(int column) const;
    QVariant value(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    struct Col {
        QString name;
        db::TOracleType type;
    };
    std::unique_ptr<db::TOracleQuery> query_;
    std::vector<Col> cols_;
    std::vector<QVariantList> rows_;
    bool fetchEnabled_ = true;
};

} // namespace vesk::devtools
