/*
 * Turns a dataset's change events into Qt model signals, and passes a view's edits back to the
 * dataset. The model keeps no rows of its own: reads go straight to ds_. Writes call the dataset
 * inside guarded(), and the begin and end signals come from onEvent() when the dataset reports the
 * change, so the editing methods emit none themselves. onEvent() and setDataSet() raise inEvent_
 * while signals go out, and canFetchMore() answers false during that time.
 */
#include "db/qt/DataSetModel.h"

#include <QColor>

namespace vesk::db {

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

DataSetModel::~DataSetModel() {
    // The listener captures this, so it must not outlive the model. ds_ is already null when the
    // dataset went first.
    if (ds_)
        ds_->RemoveListener(listener_);
}

void DataSetModel::setDataSet(TOracleDataSet *dataSet) {
    // Saved and put back rather than cleared, so a call made during an event leaves the flag
    // raised for the outer one.
    const bool wasInEvent = inEvent_;
    inEvent_ = true;  // no fetch from within the reset's signals
    beginResetModel();
    if (ds_)
        ds_->RemoveListener(listener_);
    ds_ = dataSet;
    if (ds_)
        listener_ = ds_->AddListener([this](const TDataSetEvent &e) { onEvent(e); });
    endResetModel();
    inEvent_ = wasInEvent;
}

void DataSetModel::setNullText(const QString &text) {
    nullText_ = text;
    // Without rows or columns there is no valid corner index to report.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void DataSetModel::onEvent(const TDataSetEvent &e) {
    // a view that reacts to a change by fetching waits until the change is done
    struct Flag {
        // Refers to inEvent_ itself. Restoring the old value keeps the flag up when a nested event
        // ends before the outer one.
        bool &b;
        bool old;
        explicit Flag(bool &f) : b(f), old(f) { b = true; }
        ~Flag() { b = old; }
    } busy(inEvent_);
    switch (e.kind) {
    case TDataSetEvent::AboutToReset: beginResetModel(); break;
    case TDataSetEvent::Reset: endResetModel(); break;
    // Qt takes both ends as inclusive: 200 rows added after the first 30 are 30 to 229.
    case TDataSetEvent::AboutToInsert: beginInsertRows(QModelIndex(), e.first, e.last); break;
    case TDataSetEvent::Inserted: endInsertRows(); break;
    case TDataSetEvent::AboutToRemove: beginRemoveRows(QModelIndex(), e.first, e.last); break;
    case TDataSetEvent::Removed: endRemoveRows(); break;
    case TDataSetEvent::Changed:
        if (columnCount() > 0)
            emit dataChanged(index(e.first, 0), index(e.last, columnCount() - 1));
        break;
    case TDataSetEvent::StateChanged:
        // The event is not read for a row, so the whole vertical header is refreshed.
        if (rowCount() > 0)
            emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
        break;
    case TDataSetEvent::Destroyed:
        beginResetModel();
        // Cleared before the reset ends, so views that read again get zero rows and columns.
        ds_ = nullptr;
        endResetModel();
        break;
    }
}

// Only an EOracleError becomes a signal and false; other exceptions pass through. A result of f
// has to leave through a capture.
bool DataSetModel::guarded(const std::function<void()> &f) {
    try {
        f();
        return true;
    } catch (const EOracleError &e) {
        emit errorOccurred(e.Message());
        return false;
    }
}

int DataSetModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() || !ds_ ? 0 : ds_->RecordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() || !ds_ ? 0 : ds_->FieldCount();
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const {
    if (!ds_ || !index.isValid() || index.row() >= ds_->RecordCount() || index.column() >= ds_->FieldCount())
        return {};
    const QVariant v = ds_->Value(index.row(), index.column());
    const bool null = !v.isValid();
    switch (role) {
    case Qt::DisplayRole:
        if (null)
            return nullText_;
        if (v.typeId() == QMetaType::QByteArray)
            return QStringLiteral("(BLOB)");
        return variantToString(v);
    case Qt::EditRole:
        return v;
    case IsNullRole:
        return null;
    case Qt::ForegroundRole:
        if (null)
            return QColor(Qt::gray);
        return {};
    case Qt::TextAlignmentRole: {
        // Goes by the column's type, not the value, so a NULL in a number column is aligned right
        // too.
        TOracleType t = ds_->FieldType(index.column());
        if (t == otInteger || t == otFloat)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!ds_)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ds_->FieldCount())
        return ds_->FieldName(section);
    if (orientation == Qt::Vertical && role == RowStateRole)
        return section == ds_->RecNo() && ds_->State() > 0 ? int(ds_->State()) : 0;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (ds_ && index.isValid() && ds_->CanModify() && ds_->FieldName(index.column()).toUpper() != QLatin1String("ROWID"))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetModel::setCurrentRow(int row) {
    if (!ds_ || !ds_->Active())
        return false;
    bool moved = false;
    // guarded() only tells that nothing was thrown; moved tells whether the dataset accepted the
    // row.
    return guarded([&] { moved = ds_->SetRecNo(row); }) && moved;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!ds_ || role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    return guarded([&] {
        // Staying on the same row skips the move, so several fields gather in one pending edit. A
        // refused move throws here so that it reaches errorOccurred like other failures; index row
        // 4 is reported as "Row 5".
        if (ds_->RecNo() != index.row() && !ds_->SetRecNo(index.row()))
            throw EOracleError(0, QStringLiteral("Row %1 does not exist").arg(index.row() + 1));
        // A row in insert state must stay in it, so Edit() is called from browse only.
        if (ds_->State() == TOracleDataSet::dsBrowse)
            ds_->Edit();
        ds_->SetField(index.column(), value);
    });
}

bool DataSetModel::Post() { return ds_ && guarded([&] { ds_->Post(); }); }

void DataSetModel::Cancel() {
    if (ds_)
        ds_->Cancel();
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const {
    return !parent.isValid() && !inEvent_ && ds_ && ds_->Active() && !ds_->AllFetched();
}

void DataSetModel::fetchMore(const QModelIndex &parent) {
    if (canFetchMore(parent))
        guarded([&] { ds_->FetchMore(fetchBlock_); });
}

bool DataSetModel::insertRows(int row, int count, const QModelIndex &parent) {
    // row may equal the record count, which means appending.
    if (!ds_ || parent.isValid() || count != 1 || row < 0 || row > ds_->RecordCount())
        return false;
    return guarded([&] {
        if (row == ds_->RecordCount()) {
            ds_->Append();
        } else {
            ds_->SetRecNo(row);
            ds_->Insert();
        }
    });
}

bool DataSetModel::removeRows(int row, int count, const QModelIndex &parent) {
    if (!ds_ || parent.isValid() || row < 0 || count < 1 || row + count > ds_->RecordCount())
        return false;
    return guarded([&] {
        for (int i = 0; i < count; ++i) {
            // The following row moves up after a delete, so the same index serves again: two rows
            // at 3 removes 3, then the former 4. A failure ends the loop with the earlier rows
            // already deleted.
            ds_->SetRecNo(row);
            ds_->Delete();
        }
    });
}

} // namespace vesk::db
