/*
 * Refreshes one table from another, by hand or block by block from a script file. The widgets are
 * the single source of settings: a script block is first written into them, then the same path as
 * for the button checks them, builds a PL/SQL block and runs it. The block runs in a worker thread
 * on a session of its own, while the main session reads the progress messages and the window keeps
 * taking events. Worker and window share state_, whose outcome is read after the worker has ended.
 * The transaction is then committed or rolled back at once if a script asked for commits, and
 * otherwise left open for the Commit and Rollback buttons.
 */
#include "admin/refresh/refresh.h"

#include "admin/refresh/refreshBlock.h"
#include "admin/structure/dictionary.h"
#include "common/IDialogs.h"
#include "common/paths.h"
#include "common/qtext.h"
#include "common/supervised.h"
#include "shell/fmMain.h"
#include "shell/queryBind.h"
#include "shell/slotGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QFile>
#include <QFocusEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The marked state of a column is stored nowhere but in this cell text, so code that sets or tests
// a mark must use these two constants, blanks included.
const QString kMark = QStringLiteral(" + ");
const QString kNoMark = QStringLiteral(" ");
// A format of its own lets the drop targets tell a dragged column from any other text.
const char *kDragMime = "application/x-vesk-refresh-column";

void showMessage(const QString &text)
{
    ShowMsgBox(text, mtInformation, msgButtons({mbOK}), 0, fmMain ? fmMain->currLanguage : QString());
}

// Calls back when the user leaves the watched box: its own list opening or a
// switch to another window does not leave it.
class LeaveFilter : public QObject {
public:
    // The filter belongs to the watched box, its parent, and is deleted with it. The callback must
    // not use anything that dies before the box.
    LeaveFilter(QObject *parent, std::function<void()> left) : QObject(parent), left_(std::move(left)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusOut) {
            const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
            if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason)
                left_();
        }
        // The event is only watched, so the box still handles its own loss of focus.
        return false;
    }

private:
    std::function<void()> left_;
};

// Puts a text into an editable box whether or not it is in the list. The index is cleared first so
// that no list item remains current behind a different text.
void setBoxText(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

} // namespace

// Both hooks are empty by default, and then the real file dialog and the real drag are used. When
// set, they stand in for calls that would wait for a user.
std::function<QString(QWidget *, const QString &)> TfmRefresh::chooseFile;
std::function<void(QDrag *)> TfmRefresh::runDrag;

TfmRefresh::TfmRefresh(QWidget *parent, const QString &runSkripta_) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmRefresh"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Refresh Tables"));
    osOracleThread.ThreadSafe = true;
    // The query is tied to the second session. That session carries the refresh and its
    // transaction, so the main session stays free for lookups and for reading the pipe.
    quDyn = std::make_unique<db::TOracleQuery>(&osOracleThread);
    buildUi();
    resize(720, 560);
    // Has to be set before FormCreate, which runs the script if there is one. In that case the
    // whole run takes place inside this constructor.
    runSkripta = runSkripta_;
    FormCreate();
}

TfmRefresh::~TfmRefresh()
{
    // The worker uses quDyn and the session: both must outlive it.
    if (worker_) {
        // Breaking the statement first keeps the wait from lasting as long as the rest of the
        // refresh.
        osOracleThread.BreakExecution();
        worker_->wait();
    }
}

// --- layout ---

void TfmRefresh::buildUi()
{
    auto *l = new QVBoxLayout(this);
    l->addWidget(buildTablesPanel());
    l->addWidget(buildColumnsPanel(), 1);

    pcRefresh = new QTabWidget;
    pcRefresh->setObjectName(QStringLiteral("pcRefresh"));
    tabRefresh = buildRefreshPage();
    TabSheet1 = buildOptionsPage();
    // The memo is passed by reference because the helper creates it and stores it in the member;
    // the page is returned for the tab.
    const auto memoPage = [](const char *name, QPlainTextEdit *&memo) {
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(name));
        memo = new QPlainTextEdit;
        memo->setReadOnly(true);
        auto *pl = new QVBoxLayout(page);
        pl->setContentsMargins(2, 2, 2, 2);
        pl->addWidget(memo);
        return page;
    };
    tabError = memoPage("tabError", meErr);
    tabBlock = memoPage("tabBlock", meBlock);
    tabScriptErr = memoPage("tabScriptErr", meScriptErr);
    tabHelp = memoPage("tabHelp", meHelp);
    // The other memos stay read-only. Text edited here is for the user's own use: a run builds its
    // SQL from the widgets again and does not read this memo.
    meBlock->setReadOnly(false);
    meBlock->setLineWrapMode(QPlainTextEdit::NoWrap);
    meHelp->setPlainText(admin::qmtHelpText());
    pcRefresh->addTab(tabRefresh, QStringLiteral("Refresh"));
    pcRefresh->addTab(TabSheet1, QStringLiteral("Options"));
    pcRefresh->addTab(tabError, QStringLiteral("Errors"));
    pcRefresh->addTab(tabBlock, QStringLiteral("SQLBlock"));
    pcRefresh->addTab(tabScriptErr, QStringLiteral("Script Errors"));
    pcRefresh->addTab(tabHelp, QStringLiteral("QMT structure"));
    l->addWidget(pcRefresh, 1);

    // One second after a source table was taken, its columns are loaded. Starting the timer again
    // restarts the wait, so several quick choices lead to one load.
    tmColumns = new QTimer(this);
    tmColumns->setSingleShot(true);
    tmColumns->setInterval(1000);
    connect(tmColumns, &QTimer::timeout, this, safeSlot(this, &TfmRefresh::tmColumnsTimer));
}

QWidget *TfmRefresh::buildTablesPanel()
{
    auto *panel = new QWidget;
    auto *g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    const auto combo = [](const char *name) {
        auto *c = new QComboBox;
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        // Return in the box starts a lookup and must not add the typed name to the list.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(150);
        return c;
    };
    cbUserSource = combo("cbUserSource");
    cbTableSource = combo("cbTableSource");
    cbDBLDest = combo("cbDBLDest");
    cbUserDest = combo("cbUserDest");
    cbTableDest = combo("cbTableDest");
    g->addWidget(new QLabel(QStringLiteral("Source")), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("User:")), 0, 3);
    g->addWidget(cbUserSource, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("Table:")), 0, 5);
    g->addWidget(cbTableSource, 0, 6);
    g->addWidget(new QLabel(QStringLiteral("Destination")), 1, 0);
    g->addWidget(new QLabel(QStringLiteral("DB link:")), 1, 1);
    g->addWidget(cbDBLDest, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("User:")), 1, 3);
    g->addWidget(cbUserDest, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Table:")), 1, 5);
    g->addWidget(cbTableDest, 1, 6);
    g->setColumnStretch(4, 1);
    g->setColumnStretch(6, 1);

    // Each lookup waits for the name to be taken, never a keystroke: a half-typed
    // link would fail and its error box would swallow the next key.
    onTaken(cbUserSource, &TfmRefresh::cbUserSourceChange, [this] { return upperText(cbDBLDest); });
    // The columns depend on link and user as well as on the table name, so both go into the
    // context: the same table name under another user is looked up again.
    onTaken(cbTableSource, &TfmRefresh::cbTableSourceChange,
            [this] { return upperText(cbDBLDest) + QLatin1Char('/') + upperText(cbUserSource); });
    // The destination's tables are read without the link, so nothing but the name itself decides
    // whether to look again.
    onTaken(cbUserDest, &TfmRefresh::cbUserDestChange, [] { return QString(); });
    onTaken(cbDBLDest, &TfmRefresh::cbDBLDestChange, [] { return QString(); });
    cbTableDest->installEventFilter(this);
    return panel;
}

QWidget *TfmRefresh::buildColumnsPanel()
{
    auto *panel = new QWidget;
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    sgSelCol = new QTableWidget(0, 2);
    sgSelCol->setObjectName(QStringLiteral("sgSelCol"));
    sgSelCol->horizontalHeader()->hide();
    sgSelCol->verticalHeader()->hide();
    sgSelCol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgSelCol->setSelectionMode(QAbstractItemView::SingleSelection);
    sgSelCol->setColumnWidth(0, 30);
    sgSelCol->horizontalHeader()->setStretchLastSection(true);
    // Mouse presses in a table reach its viewport, not the table, so the filter that starts a drag
    // has to sit there.
    sgSelCol->viewport()->installEventFilter(this);
    sgSelCol->hide();
    // A hidden list kept in step with the grid: its row n holds the data type of the column in
    // grid row n. Rows must be added to and removed from both together.
    lbDestColType = new QListWidget;
    lbDestColType->setObjectName(QStringLiteral("lbDestColType"));
    lbDestColType->hide();
    connect(sgSelCol, &QTableWidget::cellClicked, this, safeSlot(this, &TfmRefresh::sgSelColClick));

    lbUnique = new QListWidget;
    lbUnique->setObjectName(QStringLiteral("lbUnique"));
    lbUnique->setAcceptDrops(true);
    // Drag events can arrive at the list or at its viewport, so both are watched and eventFilter
    // treats them alike.
    lbUnique->installEventFilter(this);
    lbUnique->viewport()->installEventFilter(this);
    lbUnique->setStyleSheet(QStringLiteral("QListWidget { background: silver; }"));
    connect(lbUnique, &QListWidget::itemDoubleClicked, this, safeSlot(this, &TfmRefresh::lbUniqueDblClick));
    cbUpdate = new QCheckBox(QStringLiteral("Update records"));
    cbUpdate->setObjectName(QStringLiteral("cbUpdate"));
    cbUpdate->setChecked(true);
    cbDelete = new QCheckBox(QStringLiteral("Delete records"));
    cbDelete->setObjectName(QStringLiteral("cbDelete"));

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Unique Key:")));
    right->addWidget(lbUnique, 1);
    right->addWidget(cbUpdate);
    right->addWidget(cbDelete);
    h->addWidget(sgSelCol, 1);
    h->addWidget(lbDestColType);
    h->addLayout(right, 1);
    return panel;
}

QWidget *TfmRefresh::buildRefreshPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabRefresh"));
    auto *g = new QGridLayout(page);
    const auto value = [](const char *name) {
        auto *la = new QLabel;
        la->setObjectName(QLatin1String(name));
        la->setMinimumWidth(80);
        return la;
    };
    laStatus = value("laStatus");
    laCounter = value("laCounter");
    laUpdated = value("laUpdated");
    laInserted = value("laInserted");
    laDeleted = value("laDeleted");
    // Captions and value labels are matched by position; both arrays need the same order and the
    // same length as the loop.
    const char *captions[] = {"State:", "Counter:", "Updated:", "Inserted:", "Deleted:"};
    QLabel *values[] = {laStatus, laCounter, laUpdated, laInserted, laDeleted};
    for (int i = 0; i < 5; ++i) {
        g->addWidget(new QLabel(QLatin1String(captions[i])), i, 0);
        g->addWidget(values[i], i, 1);
    }
    const auto button = [](const char *name, const char *caption) {
        auto *b = new QPushButton(QLatin1String(caption));
        b->setObjectName(QLatin1String(name));
        return b;
    };
    btRefresh = button("btRefresh", "&Start refreshing");
    btCommit = button("btCommit", "&Commit");
    btRollback = button("btRollback", "&Rollback");
    Button1 = button("Button1", "&Exit");
    btRunSkript = button("btRunSkript", "&Run skript");
    btRunSkript->setToolTip(QStringLiteral("Load Parameters from Script and Start Refreshing"));
    btSkript = button("btSkript", "Create PL/SQL");
    btSkript->setToolTip(QStringLiteral("Create PL/SQL Script fo Refreshing"));
    // There is nothing to commit yet; updateTransactionButtons enables both when the second
    // session has an open transaction.
    btCommit->setEnabled(false);
    btRollback->setEnabled(false);
    auto *buttons = new QGridLayout;
    buttons->addWidget(btRefresh, 0, 0);
    buttons->addWidget(btRunSkript, 0, 1);
    buttons->addWidget(btCommit, 1, 0);
    buttons->addWidget(btSkript, 1, 1);
    buttons->addWidget(btRollback, 2, 0);
    buttons->addWidget(Button1, 2, 1);
    g->addLayout(buttons, 0, 2, 5, 1);
    g->setColumnStretch(1, 1);
    connect(btRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmRefresh::btRefreshClick));
    connect(btCommit, &QPushButton::clicked, this, safeSlot(this, &TfmRefresh::btCommitClick));
    connect(btRollback, &QPushButton::clicked, this, safeSlot(this, &TfmRefresh::btRollbackClick));
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    connect(btRunSkript, &QPushButton::clicked, this, safeSlot(this, &TfmRefresh::btRunSkriptClick));
    connect(btSkript, &QPushButton::clicked, this, safeSlot(this, &TfmRefresh::btSkriptClick));
    return page;
}

QWidget *TfmRefresh::buildOptionsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto *g = new QGridLayout(page);
    cbPipe = new QCheckBox(QStringLiteral("Pipe ON "));
    cbPipe->setObjectName(QStringLiteral("cbPipe"));
    cbPipe->setToolTip(QStringLiteral("Use Pipe for Mesaging"));
    cbSequence = new QCheckBox(QStringLiteral("Sequence"));
    cbSequence->setObjectName(QStringLiteral("cbSequence"));
    cbSequence->setToolTip(QStringLiteral("Auto sequence"));
    cbProc = new QCheckBox(QStringLiteral("Procedure"));
    cbProc->setObjectName(QStringLiteral("cbProc"));
    cbErrorON = new QCheckBox(QStringLiteral("Save Errors ON"));
    cbErrorON->setObjectName(QStringLiteral("cbErrorON"));
    cbErrorON->setToolTip(QStringLiteral("Save Errors in VESK_UTIL.VESK_ERR table"));
    cbErrorON->setChecked(true);

    paSequence = new QWidget;
    paSequence->setObjectName(QStringLiteral("paSequence"));
    edSeqField = new QLineEdit;
    edSeqField->setObjectName(QStringLiteral("edSeqField"));
    // A column dragged from the grid is taken by the window's filter; other drops as any edit.
    edSeqField->setAcceptDrops(true);
    edSeqField->installEventFilter(this);
    cbSeqName = new QComboBox;
    cbSeqName->setObjectName(QStringLiteral("cbSeqName"));
    cbSeqName->setEditable(true);
    cbSeqName->setInsertPolicy(QComboBox::NoInsert);
    auto *ps = new QHBoxLayout(paSequence);
    ps->setContentsMargins(0, 0, 0, 0);
    ps->addWidget(new QLabel(QStringLiteral("Field:")));
    ps->addWidget(edSeqField);
    ps->addWidget(new QLabel(QStringLiteral("Sequence:")));
    ps->addWidget(cbSeqName, 1);
    paSequence->hide();
    edProcedure = new QLineEdit;
    edProcedure->setObjectName(QStringLiteral("edProcedure"));
    edProcedure->hide();

    g->addWidget(cbPipe, 0, 0);
    g->addWidget(cbSequence, 1, 0);
    g->addWidget(paSequence, 1, 1);
    g->addWidget(cbProc, 2, 0);
    g->addWidget(edProcedure, 2, 1);
    g->addWidget(cbErrorON, 3, 0);
    g->setColumnStretch(1, 1);
    g->setRowStretch(4, 1);
    // These are connected to clicked and not to toggled, so setChecked from a script block does
    // not start the sequence lookup. The block therefore shows or hides the sequence panel itself.
    connect(cbSequence, &QCheckBox::clicked, this, safeSlot(this, &TfmRefresh::cbSequenceClick));
    connect(cbProc, &QCheckBox::clicked, this, safeSlot(this, &TfmRefresh::cbProcClick));
    return page;
}

// Calls a lookup when the user picks an item, presses Return or leaves the box. These can follow
// each other for the same name, as when Return is pressed and the box is then left, so the key of
// the last lookup is remembered and a repeat is skipped.
void TfmRefresh::onTaken(QComboBox *box, void (TfmRefresh::*lookup)(), std::function<QString()> context)
{
    // What the last lookup was made for: the same name in the same setting is not looked up again.
    auto last = std::make_shared<QString>();
    const auto take = [this, box, lookup, context, last] {
        // For the source table, link ARH, user SKL and table KUPCI give "ARH/SKL/KUPCI"; without a
        // link the key is "/SKL/KUPCI". The key is never empty, so the first take always differs
        // from the empty start value and leads to a lookup.
        const QString key = context() + QLatin1Char('/') + upperText(box);
        // The key is stored before the lookup runs, so a failed lookup is not repeated until the
        // name or its context changes.
        if (key == *last)
            return;
        *last = key;
        (this->*lookup)();
    };
    connect(box, &QComboBox::textActivated, this, take);
    connect(box->lineEdit(), &QLineEdit::returnPressed, this, take);
    box->installEventFilter(new LeaveFilter(box, take));
}

// --- creation and lists ---

db::TOracleSession *TfmRefresh::mainSession() const
{
    // Null without a main window; the lookups return early then and leave their lists as they are
    // or empty.
    return fmMain ? fmMain->osOracle : nullptr;
}

// Names typed in small letters are turned to capitals for lookups and for the built block, since
// Oracle stores unquoted names in capitals.
QString TfmRefresh::upperText(QComboBox *box) const
{
    return box->currentText().toUpper();
}

void TfmRefresh::listError(const std::exception &e)
{
    ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0,
               fmMain ? fmMain->currLanguage : QString());
}

void TfmRefresh::FormCreate()
{
    clearCounters();
    pcRefresh->setCurrentWidget(tabRefresh);
    db::TOracleSession *main = mainSession();
    // The second session logs on with the main session's credentials. A failure is shown and the
    // window still opens, because the lists below come from the main session.
    if (main && main->Connected()) {
        try {
            osOracleThread.LogOff();
            osOracleThread.LogonDatabase = main->LogonDatabase;
            osOracleThread.LogonPassword = main->LogonPassword;
            osOracleThread.LogonUsername = main->LogonUsername;
            osOracleThread.LogOn();
        } catch (const std::exception &e) {
            listError(e);
        }
    }
    pcRefresh->setTabVisible(pcRefresh->indexOf(tabScriptErr), false);
    if (main && main->Connected()) {
        try {
            const QSignalBlocker b1(cbUserDest), b2(cbUserSource), b3(cbDBLDest);
            const QStringList users = admin::Dictionary(*main).users();
            cbUserDest->addItems(users);
            cbUserSource->addItems(users);
            // The first item added to an empty box becomes current, so the selection is taken back
            // and the user starts with no name chosen.
            cbUserDest->setCurrentIndex(-1);
            cbUserSource->setCurrentIndex(-1);
            // Only the part of the link name before the first dot is offered: ARH.WORLD is listed
            // as ARH.
            for (const admin::DbLinkInfo &link : admin::Dictionary(*main).links())
                cbDBLDest->addItem(link.name.section(QLatin1Char('.'), 0, 0));
            cbDBLDest->setCurrentIndex(-1);
        } catch (const std::exception &e) {
            listError(e);
        }
    }
    Skripte.clear();
    // This stands last because the script needs the second session logged on. The member is
    // emptied before the run so that the file name is used once.
    if (!runSkripta.isEmpty()) {
        // Every block's errors are kept, as "Run skript" keeps them.
        runScript = true;
        meErr->clear();
        meScriptErr->clear();
        const QString file = runSkripta;
        runSkripta.clear();
        runRefreshScriptFile(file);
    }
}

// Replaces the list and keeps the typed text, also when the query fails. An empty link means the
// main session's own database.
void TfmRefresh::fillTables(QComboBox *box, const QString &user, const QString &link)
{
    db::TOracleSession *main = mainSession();
    if (!main)
        return;
    const QSignalBlocker block(box);
    const QString text = box->currentText();
    box->clear();
    try {
        // The tables are asked for with the pattern "%", that is, by any name, and then kept only
        // if the owner matches exactly.
        for (const admin::TableInfo &t : admin::Dictionary(*main, link).tables(user, QStringLiteral("%")))
            if (t.owner == user)
                box->addItem(t.name);
    } catch (const std::exception &e) {
        listError(e);
    }
    setBoxText(box, text);
}

// The upper row names the read table, which the block reaches through the
// link: its tables, columns and key are read there. The lower row's table is
// written here.
void TfmRefresh::cbUserSourceChange()
{
    fillTables(cbTableSource, upperText(cbUserSource), upperText(cbDBLDest));
}

// The columns are not read at once; the timer calls naloziStolpce after its delay.
void TfmRefresh::cbTableSourceChange()
{
    tmColumns->start();
}

void TfmRefresh::tmColumnsTimer()
{
    tmColumns->stop();
    naloziStolpce();
}

// Loads the source table's columns into the grid, unmarked, with their types in the hidden list,
// and proposes its primary key. Grid, types and sequence names are emptied first, but the key list
// only once columns were found, so after a failed load or an unknown table the old key is still
// there.
void TfmRefresh::naloziStolpce()
{
    lbDestColType->clear();
    cbSeqName->clear();
    sgSelCol->setRowCount(0);
    db::TOracleSession *main = mainSession();
    if (!main)
        return;
    try {
        const admin::Dictionary dict(*main, upperText(cbDBLDest));
        const QString owner = upperText(cbUserSource), table = upperText(cbTableSource);
        const auto columns = dict.columns(owner, table);
        for (const admin::ColumnInfo &c : columns) {
            const int row = sgSelCol->rowCount();
            sgSelCol->insertRow(row);
            sgSelCol->setItem(row, 0, new QTableWidgetItem(kNoMark));
            sgSelCol->setItem(row, 1, new QTableWidgetItem(c.name));
            // Added in the same pass as the grid row, which keeps the two row numbers equal.
            lbDestColType->addItem(c.dataType);
        }
        sgSelCol->setVisible(sgSelCol->rowCount() > 0);
        if (sgSelCol->rowCount() == 0)
            return;
        lbUnique->clear();
        // Type "P" is Oracle's code for a primary key. Its columns are added in the order of the
        // constraint and each is written with its type, such as "ID NUMBER", the form in which
        // buildRefreshBlock hands key items to parseKeyItem.
        for (const admin::ConstraintInfo &k : dict.constraints(owner, table)) {
            if (k.type != QLatin1String("P"))
                continue;
            for (const QString &name : k.columns)
                for (const admin::ColumnInfo &c : columns)
                    if (c.name == name)
                        lbUnique->addItem(name + QLatin1Char(' ') + c.dataType);
        }
    } catch (const std::exception &e) {
        listError(e);
    }
}

void TfmRefresh::cbDBLDestChange()
{
    db::TOracleSession *main = mainSession();
    const QString link = upperText(cbDBLDest);
    // Without a link there is no other database to ask, and the user lists stay as they were
    // filled.
    if (!main || link.isEmpty())
        return;
    try {
        const QStringList users = admin::Dictionary(*main, link).users();
        const QSignalBlocker b1(cbUserSource), b2(cbUserDest);
        // The typed names are saved before the lists change and put back after, because clearing
        // and filling would replace them. The user names are not looked up here; leaving the
        // source user box does that, as the link is part of its key.
        const QString source = cbUserSource->currentText(), dest = cbUserDest->currentText();
        cbUserSource->clear();
        cbUserSource->addItems(users);
        cbUserDest->addItems(users);
        setBoxText(cbUserSource, source);
        setBoxText(cbUserDest, dest);
    } catch (const std::exception &e) {
        listError(e);
    }
}

void TfmRefresh::cbUserDestChange()
{
    fillTables(cbTableDest, upperText(cbUserDest), QString());
}

void TfmRefresh::cbTableDestExit()
{
    const QSignalBlocker block(cbTableSource);
    cbTableSource->setEditText(upperText(cbTableSource));
}

// --- columns, key, sequence ---

void TfmRefresh::sgSelColClick(int row, int column)
{
    // Only the narrow mark column toggles, and not during a run.
    if (column != 0 || running())
        return;
    QTableWidgetItem *mark = sgSelCol->item(row, 0);
    mark->setText(mark->text() == kMark ? kNoMark : kMark);
}

void TfmRefresh::lbUniqueDblClick()
{
    // Deleting a QListWidgetItem also takes it out of its list; without a current item this
    // deletes null, which does nothing.
    delete lbUnique->currentItem();
}

void TfmRefresh::cbSequenceClick()
{
    paSequence->setVisible(cbSequence->isChecked());
    // Unchecking only hides the panel; the field and sequence name stay in their widgets and apply
    // again when the box is checked.
    db::TOracleSession *main = mainSession();
    if (!cbSequence->isChecked() || !main)
        return;
    try {
        db::TOracleQuery quSequence(main);
        // One statement serves two searches: a name pattern around the destination table, or the
        // word ALL, which turns the pattern off. For the table KUPCI the pattern is "%KUPCI%".
        quSequence.SQL = QStringLiteral("select sequence_name from all_sequences where sequence_owner=:upor and "
                                        "(:ime='ALL' or sequence_name like :ime) order by sequence_name");
        bindString(quSequence, QStringLiteral("upor"), cbUserDest->currentText());
        bindString(quSequence, QStringLiteral("ime"), QLatin1Char('%') + cbTableDest->currentText() + QLatin1Char('%'));
        quSequence.Execute();
        if (!quSequence.Eof())
            cbSeqName->setEditText(quSequence.FieldAsString(0));
        // The full list is fetched once and kept until naloziStolpce clears it. Setting the edit
        // text above adds no item, so the count is still 0 on the first call.
        if (cbSeqName->count() == 0) {
            quSequence.SetVariable(QStringLiteral("ime"), QStringLiteral("ALL"));
            for (quSequence.Execute(); !quSequence.Eof(); quSequence.Next())
                cbSeqName->addItem(quSequence.FieldAsString(0));
        }
    } catch (const std::exception &e) {
        listError(e);
    }
}

void TfmRefresh::cbProcClick()
{
    edProcedure->setVisible(cbProc->isChecked());
}

// Handles the window's three drag jobs: starting a drag in the grid, taking it on the key list or
// the sequence field, and colouring the key list meanwhile. True means the event is used up;
// everything else goes on to the watched widget or the base class.
bool TfmRefresh::eventFilter(QObject *o, QEvent *e)
{
    // A row of the column grid is dragged onto the key list or the sequence field.
    if (o == sgSelCol->viewport() && e->type() == QEvent::MouseButtonPress) {
        const auto *me = static_cast<QMouseEvent *>(e);
        const QModelIndex at = sgSelCol->indexAt(me->position().toPoint());
        // The mark column is left out so that a press there still becomes a click for
        // sgSelColClick. Pressing any other cell starts the drag at once and the press goes no
        // further.
        if (at.isValid() && at.column() != 0 && me->button() == Qt::LeftButton && !running()) {
            // The text has the form of a key item, name and type separated by a blank, so the key
            // list can take it unchanged.
            const QString item = sgSelCol->item(at.row(), 1)->text() + QLatin1Char(' ')
                + (lbDestColType->item(at.row()) ? lbDestColType->item(at.row())->text() : QString());
            auto *mime = new QMimeData;
            mime->setData(QLatin1String(kDragMime), item.toUtf8());
            auto *drag = new QDrag(sgSelCol);
            drag->setMimeData(mime);
            // Qt disposes of the drag after exec; a replaced drag does not go through exec and has
            // to be released here.
            if (runDrag) {
                runDrag(drag);
                drag->deleteLater();
            } else {
                drag->exec(Qt::CopyAction);
            }
            // A drop sends no DragLeave, so the colour is restored when the drag has ended,
            // wherever it ended.
            lbUnique->setStyleSheet(QStringLiteral("QListWidget { background: silver; }"));
            return true;
        }
    }
    const bool onKey = o == lbUnique || o == lbUnique->viewport();
    if ((onKey || o == edSeqField) &&
        (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove || e->type() == QEvent::Drop)) {
        // Enter and move events derive from QDropEvent in Qt, so this one cast fits all three
        // types tested above.
        auto *de = static_cast<QDropEvent *>(e);
        if (!de->mimeData()->hasFormat(QLatin1String(kDragMime)))
            return false;
        // Entering and moving must be accepted, or Qt would not deliver the drop.
        if (e->type() != QEvent::Drop) {
            if (onKey)
                lbUnique->setStyleSheet(QStringLiteral("QListWidget { background: white; }"));
            de->acceptProposedAction();
            return true;
        }
        const QString item = QString::fromUtf8(de->mimeData()->data(QLatin1String(kDragMime)));
        // The key list keeps name and type, while the sequence field needs the name alone: "ID
        // NUMBER" becomes "ID".
        if (onKey)
            lbUnique->addItem(item);
        else
            edSeqField->setText(item.section(QLatin1Char(' '), 0, 0));
        de->acceptProposedAction();
        return true;
    }
    if (onKey && e->type() == QEvent::DragLeave)
        lbUnique->setStyleSheet(QStringLiteral("QListWidget { background: silver; }"));
    if (o == cbTableDest && e->type() == QEvent::FocusOut)
        cbTableDestExit();
    return QWidget::eventFilter(o, e);
}

// --- the run ---

void TfmRefresh::clearCounters()
{
    for (QLabel *la : {laStatus, laCounter, laUpdated, laInserted, laDeleted})
        la->clear();
}

// The buttons follow the second session's real state and are off during a run. Without an open
// transaction the counters are cleared as well, so a call after a commit or rollback also wipes
// the figures of the last run.
void TfmRefresh::updateTransactionButtons()
{
    const bool open = osOracleThread.Connected() && osOracleThread.InTransaction();
    btCommit->setEnabled(open && !running());
    btRollback->setEnabled(open && !running());
    if (!open)
        clearCounters();
}

void TfmRefresh::setRunning(bool on)
{
    for (QPushButton *b : {btRefresh, btRunSkript, btSkript})
        b->setEnabled(!on);
    // Switching off does not enable these two again; that depends on the transaction, so
    // updateTransactionButtons has to be called after setRunning(false).
    if (on) {
        btCommit->setEnabled(false);
        btRollback->setEnabled(false);
    }
}

void TfmRefresh::btRefreshClick()
{
    if (running())
        return;
    // A run started by hand does not commit by itself: its transaction waits for the Commit or
    // Rollback button. These resets matter after a script, which may have left both flags set.
    commitStat = false;
    runScript = false;
    meScriptErr->clear();
    pcRefresh->setTabVisible(pcRefresh->indexOf(tabScriptErr), false);
    prepareRefresh(true, true);
}

void TfmRefresh::btSkriptClick()
{
    if (running())
        return;
    // Builds the same block without running it. Here the pipe option decides about the messages,
    // whereas a real run passes true because its counters come through the pipe.
    if (!prepareRefresh(false, cbPipe->isChecked()))
        return;
    meBlock->setPlainText(quDyn->SQL);
    pcRefresh->setCurrentWidget(tabBlock);
}

// Checks the settings and builds the block. True means that the block was built and, if run is
// set, that the run has ended, not that it succeeded; the outcome is in state_.
bool TfmRefresh::prepareRefresh(bool run, bool pipe)
{
    pcRefresh->setCurrentWidget(tabRefresh);
    updateTransactionButtons();
    // The link is part of the source name, so the same owner and table on both sides pass the
    // check when a link is given: A.T@ARH differs from A.T, while A.T against A.T is refused.
    QString S = upperText(cbUserSource) + QLatin1Char('.') + upperText(cbTableSource);
    if (!cbDBLDest->currentText().isEmpty())
        S += QLatin1Char('@') + upperText(cbDBLDest);
    const QString D = upperText(cbUserDest) + QLatin1Char('.') + upperText(cbTableDest);
    if (lbUnique->count() == 0 || cbUserSource->currentText().isEmpty() || cbTableSource->currentText().isEmpty()
        || cbUserDest->currentText().isEmpty() || cbTableDest->currentText().isEmpty() || S == D) {
        // The test above has several reasons. The key is reported first, then missing names, and
        // equal tables when neither of these applies; with both sides empty the names are also
        // equal and that message is shown.
        if (lbUnique->count() == 0)
            showMessage(QStringLiteral("Primary key on destination table is missing"));
        else if (S != D)
            showMessage(QStringLiteral("Data is Missing !"));
        else
            showMessage(QStringLiteral("Same tables!"));
        return false;
    }
    buildRefreshBlock(run, pipe);
    return true;
}

// Collects the widgets into settings, stores the SQL in quDyn and, if run is set, sees the run
// through to its end. It returns only when the worker is done, although the window stays alive in
// between.
void TfmRefresh::buildRefreshBlock(bool run, bool pipe)
{
    admin::RefreshSettings s;
    s.source = upperText(cbUserSource) + QLatin1Char('.') + upperText(cbTableSource);
    if (!cbDBLDest->currentText().isEmpty())
        s.source += QLatin1Char('@') + upperText(cbDBLDest);
    s.dest = upperText(cbUserDest) + QLatin1Char('.') + upperText(cbTableDest);
    for (int i = 0; i < lbUnique->count(); ++i)
        s.key.push_back(admin::parseKeyItem(lbUnique->item(i)->text()));
    // All columns are passed on, each with its mark, so the unmarked ones are known to the builder
    // too.
    for (int r = 0; r < sgSelCol->rowCount(); ++r)
        s.columns.push_back({sgSelCol->item(r, 1)->text(), sgSelCol->item(r, 0)->text() == kMark});
    s.updates = cbUpdate->isChecked();
    s.deletes = cbDelete->isChecked();
    s.sequence = cbSequence->isChecked();
    s.seqField = edSeqField->text();
    s.seqName = cbSeqName->currentText();
    if (cbProc->isChecked())
        s.procedure = edProcedure->text();
    s.pipe = pipe;
    s.saveErrors = cbErrorON->isChecked();
    quDyn->SQL = admin::buildRefreshBlock(s).join(QLatin1Char('\n'));
    // For "Create PL/SQL" the text now in quDyn is all that is needed.
    if (!run)
        return;

    meBlock->setPlainText(quDyn->SQL);
    laStatus->setText(QStringLiteral("RUNNING"));
    // Lets the label be painted before the run begins.
    QApplication::processEvents();
    // Clears the outcome of the run before, which would otherwise be taken for this one's.
    state_.reset();
    // A script gathers the errors of all its blocks in one list, so the list is cleared once at
    // its start and not for each block.
    if (!runScript)
        meErr->clear();
    setRunning(true);
    // The three calls belong together: the first starts the worker, the second returns only after
    // it has ended and been released, and then the buttons may be freed.
    pozeniNit();
    pollRefreshPipe();
    setRunning(false);
    // Has to come before the commit: while the transaction is still open the counters are kept, so
    // the script's log line can quote them. After the commit this call would clear them.
    updateTransactionButtons();
    if (!state_.SQLNapaka && commitStat) {
        try {
            osOracleThread.Commit();
        } catch (const std::exception &e) {
            // A commit that fails is a failed run: its error is listed like the block's.
            state_.SQLErr = db::errorText(e);
            state_.SQLNapaka = true;
        }
    }
    if (state_.SQLNapaka) {
        laStatus->setText(QStringLiteral("ERROR"));
        showRefreshError();
        pcRefresh->setCurrentWidget(tabError);
        // With automatic commits a failed block is undone at once, so its changes cannot be
        // committed together with the next block. In a run by hand the user decides with the
        // buttons.
        if (commitStat) {
            try {
                osOracleThread.Rollback();
            } catch (const std::exception &e) {
                meErr->appendPlainText(db::errorText(e));
            }
        }
        if (runScript)
            meScriptErr->appendPlainText(QStringLiteral("ERROR ON REFRESHING TABLE : ") + cbTableDest->currentText());
    } else {
        laStatus->setText(QStringLiteral("ENDED"));
    }
    // The buttons were enabled above while the transaction was still open; it has been committed
    // or rolled back since.
    if (commitStat) {
        btCommit->setEnabled(false);
        btRollback->setEnabled(false);
    }
    // A run can end well and still have reported errors through the pipe. The error page is shown
    // whenever it has text, and in a script that includes text from earlier blocks.
    pcRefresh->setCurrentWidget(meErr->toPlainText().isEmpty() ? tabRefresh : tabError);
    // Put off to the event loop, so that the window closes after the calls still on the stack have
    // returned.
    if (closeAfterRun_)
        QTimer::singleShot(0, this, &QWidget::close);
}

// Passes plain pointers to the worker: the query and state_ must stay in place, and their results
// must not be used until it has ended.
void TfmRefresh::pozeniNit()
{
    worker_ = std::make_unique<admin::TExecSqlThread>(quDyn.get(), &state_);
    worker_->start();
}

void TfmRefresh::pollRefreshPipe()
{
    admin::RefreshPollHooks hooks;
    // Each report reaches the labels and the error list through the method parsePipeMessage, in
    // the window's thread.
    hooks.report = [this](const admin::PipeReport &r) { parsePipeMessage(r); };
    hooks.processEvents = [] { QApplication::processEvents(); };
    QString pollError;
    try {
        db::TOracleSession *main = mainSession();
        // Thrown only to reach the catch below, so that a missing session is handled like a poll
        // that failed.
        if (!main)
            throw db::EOracleError(3114, db::EOracleError::format(3114, QStringLiteral("not connected to ORACLE")));
        admin::pollRefreshPipe(*main, state_, hooks);
    } catch (const std::exception &e) {
        pollError = db::errorText(e);
    }
    // The worker's outcome is read only after it has ended.
    while (!worker_->wait(50))
        QApplication::processEvents();
    worker_.reset();
    // The block's own error comes first; a poll error is used only if the block reported none.
    if (!pollError.isEmpty() && !state_.SQLNapaka) {
        // Without its messages the run cannot be followed: reported as failed, not as ended.
        state_.SQLErr = pollError;
        state_.SQLNapaka = true;
    }
}

void TfmRefresh::parsePipeMessage(const admin::PipeReport &r)
{
    // A message need not carry all the figures. A label changes only when its value is present and
    // otherwise keeps the last one.
    if (r.read)
        laCounter->setText(*r.read);
    if (r.updated)
        laUpdated->setText(*r.updated);
    if (r.inserted)
        laInserted->setText(*r.inserted);
    if (r.deleted)
        laDeleted->setText(*r.deleted);
    // The line ends are reduced to "\n", and the copy is needed because replace changes the string
    // it is called on.
    for (const QString &e : r.errors)
        meErr->appendPlainText(QString(e).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QApplication::processEvents();
}

// Appends and does not clear, so row errors that came through the pipe stay above the error that
// ended the run.
void TfmRefresh::showRefreshError()
{
    meErr->appendPlainText(QStringLiteral("ERROR ON REFRESHING TABLE ") + cbTableDest->currentText());
    meErr->appendPlainText(QString(37, QLatin1Char('-')));
    for (const QString &line : state_.SQLErr.split(QLatin1Char('\n')))
        meErr->appendPlainText(line);
}

void TfmRefresh::btCommitClick()
{
    if (running())
        return;
    try {
        osOracleThread.Commit();
    } catch (const std::exception &e) {
        listError(e);
    }
    // Called after a failure too, since the session then tells whether the transaction is still
    // open and the buttons must stay enabled.
    updateTransactionButtons();
}

void TfmRefresh::btRollbackClick()
{
    if (running())
        return;
    try {
        osOracleThread.Rollback();
    } catch (const std::exception &e) {
        listError(e);
    }
    updateTransactionButtons();
}

void TfmRefresh::closeEvent(QCloseEvent *e)
{
    if (running()) {
        // The poll is on the stack below: break the block, and close once the run has unwound.
        closeAfterRun_ = true;
        // Breaking the statement makes the worker return, which ends the wait in pollRefreshPipe.
        // The close is refused for now because that code still uses the window.
        osOracleThread.BreakExecution();
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

// --- refresh scripts ---

void TfmRefresh::btRunSkriptClick()
{
    if (running())
        return;
    meErr->clear();
    meScriptErr->clear();
    // Set before the file is chosen; from here on buildRefreshBlock keeps the errors of earlier
    // blocks and notes each failed table in the script errors.
    runScript = true;
    const QString dir = fmMain ? fmMain->currentRefreshDir : QString();
    QString file;
    if (chooseFile) {
        file = chooseFile(this, dir);
    } else {
        QFileDialog dlgLoad(this, QString(), resolvePath(dir), QStringLiteral("REFRESH SCRIPTS (*.QMT *.qmt)"));
        dlgLoad.setDefaultSuffix(QStringLiteral("QMT"));
        dlgLoad.setFileMode(QFileDialog::ExistingFile);
        if (dlgLoad.exec() == QDialog::Accepted && !dlgLoad.selectedFiles().isEmpty())
            file = dlgLoad.selectedFiles().first();
    }
    if (file.isEmpty())
        return;
    if (fmMain) {
        QString name, folder;
        TfmMain::FileDirName(file, name, folder);
        // The next dialog opens in the folder of this script.
        fmMain->currentRefreshDir = folder;
    }
    runRefreshScriptFile(file);
}

// Runs the blocks of a file one after the other and counts those that failed. One failed block
// does not stop the rest; a close request does. A file that cannot be opened counts as one
// failure.
void TfmRefresh::runRefreshScriptFile(const QString &file)
{
    failedBlocks = 0;
    QFile f(resolvePath(file));
    if (!f.open(QIODevice::ReadOnly)) {
        ++failedBlocks;
        const QString text = QStringLiteral("Cannot open file ") + file + QStringLiteral(". ") + f.errorString();
        meScriptErr->appendPlainText(text);
        ShowMsgBox(text, mtError, msgButtons({mbOK}), 0, fmMain ? fmMain->currLanguage : QString());
    } else {
        Skripte = decodeTextFile(f.readAll()).split(QLatin1Char('\n'));
        // The text is split at "\n" only, so files with Windows line ends still have a "\r" on
        // each line, which is taken off before parsing.
        for (QString &line : Skripte)
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        for (const admin::QmtBlock &b : admin::parseQmtScript(Skripte)) {
            if (closeAfterRun_)
                break;
            runScriptBlock(b);
        }
    }
    // The page is shown only when there is something on it; it holds the failed tables and a file
    // that could not be opened.
    if (!meScriptErr->toPlainText().isEmpty()) {
        pcRefresh->setTabVisible(pcRefresh->indexOf(tabScriptErr), true);
        pcRefresh->setCurrentWidget(tabScriptErr);
    }
}

// Writes the block into the widgets as if the user had entered it and then starts the usual run.
// The order matters, because loading the columns resets the key list and the sequence names.
void TfmRefresh::runScriptBlock(const admin::QmtBlock &b)
{
    // A load still waiting from an earlier choice would empty the grid and the key during the run;
    // the columns are loaded directly below instead.
    tmColumns->stop();
    {
        const QSignalBlocker s1(cbUserDest), s2(cbTableDest), s3(cbDBLDest), s4(cbUserSource), s5(cbTableSource);
        setBoxText(cbUserDest, b.ownerWritten);
        setBoxText(cbTableDest, b.tableWritten);
        setBoxText(cbDBLDest, b.link);
        setBoxText(cbUserSource, b.ownerRead);
        setBoxText(cbTableSource, b.tableRead);
    }
    // Update and commit are changed only if the block names them, so a setting carries over to the
    // following blocks. Delete and sequence are taken from each block.
    if (b.update)
        cbUpdate->setChecked(*b.update);
    if (b.commit)
        commitStat = *b.commit;
    cbDelete->setChecked(b.deleteRows);
    cbSequence->setChecked(b.sequence);
    paSequence->setVisible(b.sequence);
    edSeqField->setText(b.seqField);
    // The block's own columns and key, never those of the block before.
    lbUnique->clear();
    // Needs the source names and the link set above. It also proposes the table's primary key,
    // which stays in use if the block gives no key of its own.
    naloziStolpce();
    // After the load, which empties this box.
    cbSeqName->setEditText(b.seqName);
    // The names must match the dictionary's spelling exactly, capitals included; a name that is
    // not in the grid marks nothing.
    if (b.fields)
        for (const QString &name : *b.fields)
            for (int r = 0; r < sgSelCol->rowCount(); ++r)
                if (sgSelCol->item(r, 1)->text() == name) {
                    sgSelCol->item(r, 0)->setText(kMark);
                    break;
                }
    // A key given in the block replaces the primary key instead of adding to it.
    if (b.unique) {
        lbUnique->setEnabled(true);
        lbUnique->clear();
        lbUnique->addItems(*b.unique);
    }
    // False means that the settings were refused and nothing ran, so state_ says nothing about
    // this block; it is counted and logged here.
    if (!prepareRefresh(true, true)) {
        ++failedBlocks;
        superviseLog(QStringLiteral("REFRESH %1.%2: not run (line %3)")
                         .arg(b.ownerWritten, b.tableWritten)
                         .arg(b.endLine));
        return;
    }
    // The run has ended by now, and its failure shows only in state_.
    if (state_.SQLNapaka)
        ++failedBlocks;
    // The labels still hold this block's figures, as they are not cleared between the run and this
    // line. Passing all values in one arg call keeps a "%1" inside a value from being replaced in
    // turn.
    superviseLog(QStringLiteral("REFRESH %1.%2: %3  Counter: %4  Updated: %5  Inserted: %6  Deleted: %7")
                     .arg(b.ownerWritten, b.tableWritten, laStatus->text(), laCounter->text(), laUpdated->text(),
                          laInserted->text(), laDeleted->text()));
}

} // namespace vesk
