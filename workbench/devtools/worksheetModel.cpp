#include "devtools/worksheetModel.h"

namespace vesk::devtools {

TWorksheetModel::TWorksheetModel(QObject *parent) : QAbstractTableModel(parent) {}
TWorksheetModel::~TWorksheetModel() = default;

void TWorksheetModel::setQuery(std::unique_ptr<db::TOracleQuery> query)
{
    beginResetModel();
    rows_.clear();
    cols_.clear();
    query_ = std::move(query);
    if (query_)
        for (int i = 0; i < query_->FieldCount(); ++i)
            cols_.push_back({query_->FieldName(i), query_->FieldType(i)});
    endResetModel();
    if (canFetchMore({}))
        fetchMore({});
}

void TWorksheetModel::close()
{
    beginResetModel();
    query_.reset();
    rows_.clear();
    rows_.shrink_to_fit();
    cols_.clear();
    endResetModel();
}

db::TOracleType TWorksheetModel::fieldType(int column) const
{
    return column >= 0 && column < int(cols_.size()) ? cols_[size_t(column)].type : db::otString;
}

QString TWorksheetModel::fieldName(int column) const
{
    return column >= 0 && column < int(cols_.size()) ? cols_[size_t(column)].name : QString();
}

QVariant TWorksheetModel::value(int row, int column) const
{
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= int(cols_.size()))
        return {};
    return rows_[size_t(row)][column];
}

int TWorksheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TWorksheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(cols_.size());
}

QVariant TWorksheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QVariant v = value(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole: {
        const db::TOracleType t = fieldType(index.column());
        if (t == db::otBLOB)
            return v.isValid() ? QStringLiteral("(BLOB)") : QStringLiteral("(blob)");
        if (t == db::otLong || t == db::otCLOB)
            return v.isValid() ? QStringLiteral("(MEMO)") : QStringLiteral("(memo)");
        return db::variantToString(v);
    }
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole: {
        const db::TOracleType t = fieldType(index.column());
        if (t == db::otInteger || t == db::otFloat)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

QVariant TWorksheetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return fieldName(section);
    return {};
}

bool TWorksheetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && fetchEnabled_ && query_ && !query_->Eof();
}

void TWorksheetModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    std::vector<QVariantList> got;
    const int n = int(cols_.size());
    try {
        for (int k = 0; k < ReadBuffer && !query_->Eof(); ++k) {
            QVariantList row;
            row.reserve(n);
            for (int c = 0; c < n; ++c)
                row << query_->Field(c);
            got.push_back(std::move(row));
            query_->Next();
        }
    } catch (const db::EOracleError &) {
        query_->Close();  // a failing fetch ends the result; the rows read so far stay
    }
    if (got.empty())
        return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + got.size()) - 1);
    for (auto &r : got)
        rows_.push_back(std::move(r));
    endInsertRows();
}

void TWorksheetModel::fetchAll()
{
    while (canFetchMore({}))
        fetchMore({});
}

} // namespace vesk::devtools
