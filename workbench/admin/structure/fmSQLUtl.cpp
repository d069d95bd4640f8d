/*
 * Builds a two-page window around one job done in two steps: a refresh reads the indexes that
 * match an owner and two filters into quDropIndexes, and a drop hands that same vector to
 * admin::dropIndexes. The grid is only a display copy of the vector and its selection plays no
 * part, so a drop covers the whole list. listOwner is set after a successful read and travels with
 * the list, which is why a refresh has to come first. The controls stay behind an empty page until
 * the menu item brings them up.
 */
#include "admin/structure/fmSQLUtl.h"

#include "admin/structure/sqlUtl.h"
#include "common/IDialogs.h"
#include "db/oracle.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/toolWidgets.h"
#include "shell/slotGuard.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace vesk {

namespace {
// Language for the message boxes; empty when there is no main window, so a box can still be asked
// for then.
QString lang() { return fmMain ? fmMain->currLanguage : QString(); }
}

TfmSQLUtl::TfmSQLUtl(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmSQLUtl"));
    // Closing the window frees it: nobody may keep its pointer after close(), which the Exit item
    // calls as well.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("SQL-utilities"));
    resize(560, 420);
    auto *root = new QVBoxLayout(this);
    mmSQLUtl = new QMenuBar(this);
    mmDropindexes = mmSQLUtl->addAction(QStringLiteral("Drop indexes"));
    mmDropindexes->setObjectName(QStringLiteral("mmDropindexes"));
    mmDropindexes->setToolTip(QStringLiteral("Drop indexes(not PK or FK)"));
    mmExit = mmSQLUtl->addAction(QStringLiteral("&Exit"));
    mmExit->setObjectName(QStringLiteral("mmExit"));
    root->setMenuBar(mmSQLUtl);

    pcSQLUtil = new QStackedWidget(this);
    tabNull = new QWidget;
    tabDropIndexes = new QWidget;
    auto *g = new QGridLayout(tabDropIndexes);
    Label1 = new QLabel(QStringLiteral("DROP INDEXES"));
    Label1->setStyleSheet(QStringLiteral("color: red; font-size: 14pt; font-weight: bold;"));
    g->addWidget(Label1, 0, 0, 1, 4);
    edOwner = new QLineEdit;
    edOwner->setObjectName(QStringLiteral("edOwner"));
    typeInCapitals(edOwner);
    edIdxFilter = new QLineEdit;
    edIdxFilter->setObjectName(QStringLiteral("edIdxFilter"));
    edTabFilter = new QLineEdit;
    edTabFilter->setObjectName(QStringLiteral("edTabFilter"));
    const char *labels[] = {"Owner:", "Index Filter:", "Table Filter:"};
    // Runs in step with labels: entry i goes to grid row i + 1, as row 0 holds the title. "Table
    // Filter:" is entry 2 and so lands on row 3, beside btDrop.
    QLineEdit *edits[] = {edOwner, edIdxFilter, edTabFilter};
    for (int i = 0; i < 3; ++i) {
        g->addWidget(new QLabel(QLatin1String(labels[i])), i + 1, 0);
        g->addWidget(edits[i], i + 1, 1);
    }
    btRefresh = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString());
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btRefresh->setDefault(true);
    btDrop = new QPushButton(QStringLiteral("&Drop Indexes"));
    btDrop->setObjectName(QStringLiteral("btDrop"));
    g->addWidget(btRefresh, 1, 2);
    g->addWidget(btDrop, 3, 2);
    DBGrid1 = new TThemedDBGrid(tabDropIndexes);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    dsDropIndexes = new QStandardItemModel(0, 2, this);
    dsDropIndexes->setHorizontalHeaderLabels({QStringLiteral("TABLE_NAME"), QStringLiteral("INDEX_NAME")});
    DBGrid1->setModel(dsDropIndexes);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->addWidget(DBGrid1, 4, 0, 1, 4);
    g->setRowStretch(4, 1);
    g->setColumnStretch(3, 1);
    // Both pages were created without a parent; the stack takes ownership here.
    pcSQLUtil->addWidget(tabNull);
    pcSQLUtil->addWidget(tabDropIndexes);
    root->addWidget(pcSQLUtil);

    connect(mmDropindexes, &QAction::triggered, this, safeSlot(this, &TfmSQLUtl::mmDropindexesClick));
    connect(mmExit, &QAction::triggered, this, &QWidget::close);
    connect(btRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmSQLUtl::btRefreshClick));
    // The default mark on btRefresh acts on Enter only inside a QDialog and this is a plain
    // QWidget, so Enter is wired for each edit.
    for (QLineEdit *e : edits)
        connect(e, &QLineEdit::returnPressed, this, safeSlot(this, &TfmSQLUtl::btRefreshClick));
    connect(btDrop, &QPushButton::clicked, this, safeSlot(this, &TfmSQLUtl::btDropClick));

    // FormCreate
    pcSQLUtil->setCurrentWidget(tabNull);
    if (fmMain)
        edOwner->setText(fmMain->connUser);
}

void TfmSQLUtl::mmDropindexesClick()
{
    pcSQLUtil->setCurrentWidget(tabDropIndexes);
}

void TfmSQLUtl::btRefreshClick()
{
    // List, grid and owner are emptied before the read, so a failed read leaves nothing to drop
    // instead of the previous owner's indexes.
    quDropIndexes.clear();
    dsDropIndexes->removeRows(0, dsDropIndexes->rowCount());
    listOwner.clear();
    if (!fmMain)
        return;
    try {
        quDropIndexes = admin::dropCandidates(*fmMain->osOracle, edOwner->text(), edIdxFilter->text(), edTabFilter->text());
    } catch (const std::exception &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, lang());
        return;
    }
    // The drop names the owner the list was read for, whatever the edit holds by then.
    listOwner = edOwner->text();
    for (const auto &i : quDropIndexes)
        dsDropIndexes->appendRow({new QStandardItem(i.table), new QStandardItem(i.name)});
}

void TfmSQLUtl::btDropClick()
{
    // Only an explicit Yes goes on; any other result leaves the list and the database as they are.
    if (ShowMsgBox(QStringLiteral("Are you sure"), mtConfirmation, msgButtons({mbYes, mbNo}), 0, lang()) != mrYes)
        return;
    if (!fmMain)
        return;
    // Works from the stored list and owner, not from the edits, so filters changed after the last
    // refresh have no effect here.
    const admin::IndexDrop r = admin::dropIndexes(*fmMain->osOracle, listOwner, quDropIndexes);
    if (!r.failedIndex.isEmpty())
        ShowMsgBox(QStringLiteral("ERROR ON DELETING INDEX :") + r.failedIndex, mtError, msgButtons({mbOK}), 0, lang());
}

} // namespace vesk
