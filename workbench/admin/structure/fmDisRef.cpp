/*
 * Lists an owner's disabled foreign keys in one grid and, on request, shows in a second grid the
 * rows that break the selected key. btRefrNapClick fills quConsNap and the upper grid; each change
 * of the current row then leads to dbgDisabledCellClick, which turns that key into the text of
 * quNapake->SQL without running it. btNapakeClick runs that text, spCaptureClick copies it, and
 * btEnableClick enables the key and reloads the list. An empty SQL is the shared sign that there
 * is nothing to run.
 */
#include "admin/structure/fmDisRef.h"

#include "admin/structure/fmDisRefQuery.h"
#include "common/IDialogs.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "db/qt/DataSetModel.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/toolWidgets.h"
#include "shell/slotGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

namespace vesk {

namespace {
// Empty while there is no main window, so the form can also be built without one.
QString language() { return fmMain ? fmMain->currLanguage : QString(); }
void showError(const std::exception &e) { ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, language()); }
}

// The widgets must exist and be in the layout before setLanguage looks for them by name, and
// edUser must be filled before the closing btRefrNapClick reads it.
TfmDisRef::TfmDisRef(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmDisRef"));
    auto *l = new QGridLayout(this);
    auto *bar = new QHBoxLayout;
    auto *laUser = new QLabel(QStringLiteral("User:"));
    laUser->setObjectName(QStringLiteral("laUser"));
    edUser = new QLineEdit;
    edUser->setObjectName(QStringLiteral("edUser"));
    typeInCapitals(edUser);
    bar->addWidget(laUser);
    bar->addWidget(edUser);
    btRefrNap = addToolButton(this, bar, "btRefrNap", QStyle::SP_BrowserReload);
    btRefrNap->setToolTip(QStringLiteral("Refresh"));
    spCapture = addToolButton(this, bar, "spCapture", QStyle::SP_FileDialogContentsView);
    spCapture->setToolTip(QStringLiteral("Copy query"));
    btNapake = new QPushButton(QStringLiteral("&Errors"));
    btNapake->setObjectName(QStringLiteral("btNapake"));
    btEnable = new QPushButton(QStringLiteral("Enable"));
    btEnable->setObjectName(QStringLiteral("btEnable"));
    btExit = new QPushButton(QStringLiteral("Exit"));
    btExit->setObjectName(QStringLiteral("btExit"));
    bar->addStretch();
    bar->addWidget(btNapake);
    bar->addWidget(btEnable);
    bar->addWidget(btExit);
    l->addLayout(bar, 0, 0, 1, 4);

    keysModel_ = new QStandardItemModel(0, 3, this);
    keysModel_->setHorizontalHeaderLabels({QStringLiteral("TABLE_NAME"), QStringLiteral("CONSTRAINT_NAME"),
                                           QStringLiteral("R_CONSTRAINT_NAME")});
    dbgDisabled = new TThemedDBGrid(this);
    dbgDisabled->setObjectName(QStringLiteral("dbgDisabled"));
    dbgDisabled->setModel(keysModel_);
    dbgDisabled->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgDisabled->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgDisabled->setSelectionMode(QAbstractItemView::SingleSelection);
    l->addWidget(dbgDisabled, 1, 0, 1, 4);

    auto *laTable = new QLabel(QStringLiteral("TABLE:"));
    laTable->setObjectName(QStringLiteral("laTable"));
    auto *laColumn = new QLabel(QStringLiteral("Column:"));
    laColumn->setObjectName(QStringLiteral("laColumn"));
    laTabela = new QLabel;
    laTabela->setObjectName(QStringLiteral("laTabela"));
    laKolone = new QLabel;
    laKolone->setObjectName(QStringLiteral("laKolone"));
    laStat = new QLabel;
    laStat->setObjectName(QStringLiteral("laStat"));
    l->addWidget(laTable, 2, 0);
    l->addWidget(laTabela, 2, 1);
    l->addWidget(laColumn, 2, 2);
    l->addWidget(laKolone, 2, 3);
    l->addWidget(laStat, 3, 0, 1, 4);

    // Without a main window the dataset gets a null session. It is not opened in that state,
    // because dbgDisabledCellClick leaves the SQL empty when there is no session and btNapakeClick
    // stops on empty SQL.
    quNapake = std::make_unique<db::TOracleDataSet>(fmMain ? fmMain->osOracle : nullptr);
    quNapake->ReadBuffer = 1;
    quNapake->ReadOnly = true;
    // The model gets its dataset only in btNapakeClick, once the query is open.
    napakeModel_ = new db::DataSetModel(this);
    dbgNapake = new TThemedDBGrid(this);
    dbgNapake->setObjectName(QStringLiteral("dbgNapake"));
    dbgNapake->setModel(napakeModel_);
    dbgNapake->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgNapake->hide();
    l->addWidget(dbgNapake, 4, 0, 1, 4);
    l->setRowStretch(1, 1);
    l->setRowStretch(4, 1);
    l->setColumnStretch(3, 1);

    connect(btRefrNap, &QToolButton::clicked, this, safeSlot(this, &TfmDisRef::btRefrNapClick));
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would hang on the old one.
    connect(dbgDisabled->selectionModel(), &QItemSelectionModel::currentRowChanged, this, safeSlot(this, &TfmDisRef::dbgDisabledCellClick));
    connect(dbgDisabled, &QAbstractItemView::doubleClicked, this, safeSlot(this, &TfmDisRef::btNapakeClick));
    connect(btNapake, &QPushButton::clicked, this, safeSlot(this, &TfmDisRef::btNapakeClick));
    connect(spCapture, &QToolButton::clicked, this, safeSlot(this, &TfmDisRef::spCaptureClick));
    connect(btEnable, &QPushButton::clicked, this, safeSlot(this, &TfmDisRef::btEnableClick));
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);

    // FormCreate
    izvajaj = false;
    laTabela->clear();
    laStat->clear();
    if (fmMain && !fmMain->currOwner.isEmpty())
        edUser->setText(fmMain->connUser.toUpper());
    setLanguage();
    resize(640, 520);
    btRefrNapClick();
}

TfmDisRef::~TfmDisRef()
{
    // The members, quNapake among them, are destroyed before the QWidget base deletes its
    // children, and the model is such a child. Detaching it here keeps it from outliving its
    // dataset with a pointer to it.
    napakeModel_->setDataSet(nullptr);
}

// The constructor has already set English texts on the widgets, so any language but Slovene needs
// only the status texts and the title. The labels are found by object name and used unchecked, so
// a name changed in the constructor must be changed here too.
void TfmDisRef::setLanguage()
{
    const QString lg = language();
    nizWorking = langText(lg, "Searching", "Iščem");
    nizEnabling = langText(lg, "Enabling", "Vklop konstrainta");
    setWindowTitle(langText(lg, "Disabled referencies", "Nevklopljeni konstrainti"));
    if (!isSlovene(lg))
        return;
    findChild<QLabel *>(QStringLiteral("laTable"))->setText(QStringLiteral("Tabela:"));
    findChild<QLabel *>(QStringLiteral("laColumn"))->setText(QStringLiteral("Kolona:"));
    findChild<QLabel *>(QStringLiteral("laUser"))->setText(QStringLiteral("Lastnik:"));
    btNapake->setText(QStringLiteral("&Napake"));
    btExit->setText(QStringLiteral("&Izhod"));
    btEnable->setText(QStringLiteral("&Vklop"));
    spCapture->setToolTip(QStringLiteral("Kopiraj poizvedbo v clipboard"));
}

// Rebuilds the list from the owner box and selects its first key. If the dictionary read fails,
// the error is shown and the list stays empty.
void TfmDisRef::btRefrNapClick()
{
    // Emptied before the rows go: removing them can move the current row and so call
    // dbgDisabledCellClick, where currentKey must no longer find an old key.
    quConsNap.clear();
    keysModel_->removeRows(0, keysModel_->rowCount());
    if (fmMain && fmMain->osOracle) {
        try {
            // "R" is Oracle's constraint type for a foreign key.
            quConsNap = admin::Dictionary(*fmMain->osOracle).constraintsOf(edUser->text().trimmed().toUpper(),
                                                                           QStringLiteral("R"), QStringLiteral("DISABLED"));
        } catch (const std::exception &e) {
            showError(e);
        }
    }
    // Sorted before the rows are made, since row n of the grid must stay element n of quConsNap.
    // Being stable, it leaves keys of the same table in the order they were read.
    std::stable_sort(quConsNap.begin(), quConsNap.end(),
                     [](const admin::ConstraintInfo &a, const admin::ConstraintInfo &b) { return a.table < b.table; });
    for (const auto &c : quConsNap)
        keysModel_->appendRow({new QStandardItem(c.table), new QStandardItem(c.name), new QStandardItem(c.rConstraint)});
    if (!quConsNap.empty())
        dbgDisabled->setCurrentIndex(keysModel_->index(0, 0));
    // Needed for an empty list, where no row becomes current and the old query would otherwise
    // remain.
    dbgDisabledCellClick();
}

// The pointer leads into quConsNap and holds only until btRefrNapClick clears it. With no current
// row, row() is -1 and the result is null.
const admin::ConstraintInfo *TfmDisRef::currentKey() const
{
    const int row = dbgDisabled->currentIndex().row();
    return row >= 0 && row < int(quConsNap.size()) ? &quConsNap[size_t(row)] : nullptr;
}

void TfmDisRef::dbgDisabledCellClick()
{
    // The old query is dropped first, so an early return or a failed lookup leaves the SQL empty
    // and btNapakeClick does nothing.
    dbgNapake->hide();
    laKolone->clear();
    quNapake->Close();
    quNapake->SQL.clear();
    const admin::ConstraintInfo *key = currentKey();
    if (!key)
        return;
    // Columns A and B give "A B ", with a space at the end as well.
    laKolone->setText(key->columns.join(QLatin1Char(' ')) + QLatin1Char(' '));
    if (key->rConstraint.isEmpty() || !fmMain || !fmMain->osOracle)
        return;
    // The statements name each table by its own owner: with an empty owner box
    // the list holds keys of every owner, and a key may reference another schema.
    admin::OrphanKey orphan{key->owner, key->table, key->columns, key->rOwner, {}, {}};
    try {
        // The key knows only the name of the constraint it refers to, so the referenced owner's
        // constraints are searched for it to get the table and its columns. If none matches,
        // refTable stays empty and no query is built.
        for (const auto &r : admin::Dictionary(*fmMain->osOracle).constraintsOf(key->rOwner, {}, {}))
            if (r.name == key->rConstraint) {
                orphan.refTable = r.table;
                orphan.refColumns = r.columns;
            }
    } catch (const std::exception &e) {
        showError(e);
        return;
    }
    laTabela->setText(admin::qualified(key->owner, key->table));
    if (!orphan.refTable.isEmpty())
        quNapake->SQL = admin::orphanQuery(orphan);
}

void TfmDisRef::btNapakeClick()
{
    if (quNapake->SQL.isEmpty())
        return;
    laStat->setText(nizWorking);
    // Lets the status text be painted before the query blocks the event loop.
    QApplication::processEvents();
    // Detached while the dataset is closed and reopened. If Open throws, the model stays without
    // data and the catch shows the error.
    napakeModel_->setDataSet(nullptr);
    try {
        quNapake->Close();
        quNapake->Open();
        napakeModel_->setDataSet(quNapake.get());
        dbgNapake->show();
    } catch (const std::exception &e) {
        showError(e);
    }
    laStat->clear();
}

void TfmDisRef::spCaptureClick()
{
    // Copies the text as built, whether or not it has been run; with no query it is empty.
    QApplication::clipboard()->setText(quNapake->SQL);
}

void TfmDisRef::btEnableClick()
{
    const admin::ConstraintInfo *key = currentKey();
    if (!key || !fmMain)
        return;
    laStat->setText(nizEnabling);
    QApplication::processEvents();
    fmMain->execDyn(admin::enableConstraintSql(key->owner, key->table, key->name));
    laStat->clear();
    // Only disabled keys are read, so a key now enabled drops out of the list. The reload also
    // makes key stale, so it must not be used after this call.
    btRefrNapClick();
}

} // namespace vesk
