/*
 * Shows an open DBF table in an editable grid and writes edited cells straight back to it. The
 * model keeps no copy of the data: it turns grid rows and columns, counted from 0, into record and
 * field numbers, counted from 1, and works through the table's current record. Painting moves that
 * record too, so code must position the table before it reads or writes. The table is held by
 * reference and has to outlive the dialog, which shows write errors in a message box.
 */
#include "fmDBF.h"

#include "common/IDialogs.h"
#include "db/types.h"
#include "transfer/dbf/xbase.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace vesk {

DbfTableModel::DbfTableModel(TXBase &table, QObject *parent) : QAbstractTableModel(parent), t_(table) {}

int DbfTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent gets 0 because the grid is flat; a closed table also counts as empty.
    return parent.isValid() || !t_.Active() ? 0 : int(t_.RecordCount());
}

int DbfTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !t_.Active() ? 0 : t_.FieldCount();
}

QVariant DbfTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    auto &t = const_cast<TXBase &>(t_);
    // Neighbouring cells share a record, so the table moves only when the row differs. Row 4 needs
    // record 5.
    if (t.Recno() != std::uint32_t(index.row() + 1))
        t.GotoRecord(std::uint32_t(index.row() + 1));
    return QString::fromStdString(t.GetFieldByNumber(index.column() + 1));
}

bool DbfTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    error_.clear();
    try {
        // Painting may have moved the table since the last write, so the record is selected again
        // before the field is set.
        t_.GotoRecord(std::uint32_t(index.row() + 1));
        t_.PutFieldByNumber(index.column() + 1, value.toString().toStdString());
        t_.Post();
    } catch (const std::exception &e) {
        // The exception ends here because it must not pass through Qt's event handling; the view
        // gets false and the dialog the signal.
        error_ = db::errorText(e);
        emit writeFailed(error_);
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags DbfTableModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant DbfTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole || !t_.Active())
        return {};
    if (o == Qt::Horizontal)
        return QString::fromStdString(t_.GetFieldName(section + 1));
    auto &t = const_cast<TXBase &>(t_);
    if (section < int(t.RecordCount())) {
        // This moves the current record, so data() cannot assume it is still on its own row.
        // Deleted record 3 is labelled *3.
        t.GotoRecord(std::uint32_t(section + 1));
        if (t.Deleted())
            return QStringLiteral("*%1").arg(section + 1);
    }
    return section + 1;
}

void DbfTableModel::appendRecord()
{
    const int n = rowCount();
    // rowCount() reads the live record count, so the row is announced before the append: with 5
    // records, n is 5.
    beginInsertRows({}, n, n);
    try {
        t_.AppendBlank();
        t_.Post();
        error_.clear();
    } catch (const std::exception &e) {
        error_ = db::errorText(e);
    }
    endInsertRows();
}

TfmDBF::TfmDBF(TXBase &table, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmDBF"));
    setWindowTitle(QStringLiteral("Pregled in popravljanje DBF-tabel"));
    resize(800, 500);
    model = new DbfTableModel(table, this);
    dbgDBF = new QTableView(this);
    dbgDBF->setObjectName(QStringLiteral("dbgDBF"));
    dbgDBF->setModel(model);
    dbgDBF->verticalHeader()->setDefaultSectionSize(20);

    // The navigator: first, previous, next, last record, and a new one.
    auto *nav = new QHBoxLayout;
    // The where argument maps the current row and the row count to the wanted row, and the clamp
    // keeps that in range: with 10 rows and row 9 current, the next button asks for 10 and stays
    // on 9. Without a current cell, row and column both fall back to 0.
    auto step = [this](const QString &caption, const char *name, auto where) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [this, where] {
            const int rows = model->rowCount();
            if (rows == 0)
                return;
            int row = dbgDBF->currentIndex().isValid() ? dbgDBF->currentIndex().row() : 0;
            row = std::clamp(where(row, rows), 0, rows - 1);
            dbgDBF->setCurrentIndex(model->index(row, std::max(0, dbgDBF->currentIndex().column())));
        });
        return b;
    };
    nav->addWidget(step(QStringLiteral("|<"), "dbnFirst", [](int, int) { return 0; }));
    nav->addWidget(step(QStringLiteral("<"), "dbnPrior", [](int r, int) { return r - 1; }));
    nav->addWidget(step(QStringLiteral(">"), "dbnNext", [](int r, int) { return r + 1; }));
    nav->addWidget(step(QStringLiteral(">|"), "dbnLast", [](int, int n) { return n - 1; }));
    auto *add = new QPushButton(QStringLiteral("+"), this);
    add->setObjectName(QStringLiteral("dbnInsert"));
    connect(add, &QPushButton::clicked, this, [this] {
        model->appendRecord();
        // appendRecord() reports a failure through lastError(), not through writeFailed, so it is
        // checked here.
        if (!model->lastError().isEmpty())
            ShowMsgBox(model->lastError(), mtError, msgButtons({mbOK}), 0, QStringLiteral("SLO"));
        dbgDBF->setCurrentIndex(model->index(model->rowCount() - 1, 0));
    });
    nav->addWidget(add);
    nav->addStretch();
    btIzhod = new QPushButton(QStringLiteral("Izhod"), this);
    btIzhod->setObjectName(QStringLiteral("btIzhod"));
    nav->addWidget(btIzhod);
    auto *l = new QVBoxLayout(this);
    l->addWidget(dbgDBF);
    l->addLayout(nav);
    connect(btIzhod, &QPushButton::clicked, this, &TfmDBF::btIzhodClick);
    connect(model, &DbfTableModel::writeFailed, this, [](const QString &message) {
        ShowMsgBox(message, mtError, msgButtons({mbOK}), 0, QStringLiteral("SLO"));
    });
}

void TfmDBF::btIzhodClick()
{
    accept();
}

} // namespace vesk
