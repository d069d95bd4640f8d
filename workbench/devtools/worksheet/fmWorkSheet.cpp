/*
 * Runs the SQL text of an editor on a worker thread against the session in currDataBase and shows
 * rows, output or errors on one page of a stack. A run goes from spExeClick through zacniIzvajanje
 * to a worker and comes back through predaja to selectKoncano or sqlKoncano, which release the
 * worker and emit runFinished. While m_worker is set the worker holds the session, so
 * medIzvajanjem locks the controls that would use it. currDataBase points at the main window's
 * session or at the window's own tmpDataBase, and m_odklopljen marks a window with neither in use.
 * Whether Commit is enabled also counts as state: closing, connecting and disconnecting read it as
 * "work is open".
 */
#include "devtools/worksheet/fmWorkSheet.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "common/qtext.h"
#include "db/dataset.h"
#include "db/oracle.h"
#include "devtools/worksheet/fmGetPict.h"
#include "devtools/worksheet/selectThread.h"
#include "shell/toolWidgets.h"
#include "devtools/worksheet/worksheetHistory.h"
#include "devtools/worksheet/worksheetGenerators.h"
#include "devtools/worksheet/worksheetModel.h"
#include "devtools/worksheet/worksheetSession.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmConnect.h"
#include "shell/queryBind.h"
#include "shell/services.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStringConverter>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace vesk::devtools {

namespace {

// The object name is more than a label: medIzvajanjem finds the controls to lock with findChild by
// these names, so a renamed button would stay usable during a run.
QToolButton *toolButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(text);
    b->setAutoRaise(true);
    return b;
}

// NoWrap keeps one line of a plan or an error list on one row of the pane, and the fixed-width
// font keeps columns aligned.
QPlainTextEdit *memo(QWidget *parent, const QString &name, bool readOnly)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(readOnly);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setFont(QFont(QStringLiteral("Monospace")));
    return m;
}

QString variantText(const QVariant &v)
{
    return db::variantToString(v);
}

// Milliseconds since the epoch divided by the 86,400,000 of a day, so 43,200,000 ms gives 0.5. The
// macro key handling gets its times in this unit from eventFilter.
double nowDays()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 86400000.0;
}

const char *const kHelpHints =
    "Optimizer hints go right after the first keyword:\n"
    "  select /*+ FULL(t) */ * from tlvr.t_user t\n"
    "  select /*+ INDEX(t t_user_pk) */ * from tlvr.t_user t where id = 1\n"
    "  select /*+ FIRST_ROWS(10) */ * from tlvr.t_user order by name\n"
    "  select /*+ ORDERED USE_NL(b) */ * from a, b where a.id = b.a_id\n";
const char *const kHelpQueries =
    "Query examples:\n"
    "  DESC owner.table            columns of a table\n"
    "  select * from t where rowid = ...   an editable result (Commit / Rollback)\n"
    "  select count(*), status from all_objects where owner = user group by status\n"
    "  begin dbms_output.put_line('x'); end;   server output in the Output pane\n";

} // namespace

// buildUi must come first, since FormCreate fills and queries the widgets it makes. With
// WA_DeleteOnClose an accepted close also destroys the window, so closeEvent is where open work is
// decided.
TfmWorkSheet::TfmWorkSheet(TfmMain &main, QWidget *parent) : QMainWindow(parent), fm(main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    buildUi();
    FormCreate();
}

TfmWorkSheet::~TfmWorkSheet()
{
    // The window outlives its worker: break the statement and wait for its end.
    if (m_worker) {
        // Break before the wait: without it wait() would block the window's thread for as long as
        // the statement runs.
        if (currDataBase)
            currDataBase->BreakExecution();
        m_worker->wait();
        delete m_worker.data();
    }
    kazalecCakanja(false);  // a window closed while it ran leaves no wait cursor behind
    // The models are children of the window and die in the base class destructor, after the
    // unique_ptr members holding the datasets are gone. Detaching them here keeps them from
    // pointing at freed datasets.
    dsDynWork->setDataSet(nullptr);
    dsHistory->setDataSet(nullptr);
}

// The order of the calls matters: buildMenus creates mmMakeLive, which buildButtons connects to,
// and the result pages are created without a parent until pcResp takes them.
void TfmWorkSheet::buildUi()
{
    resize(820, 560);
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(2, 2, 2, 2);

    QMenu *mUtilities = buildMenus();
    buildButtons(central);
    v->addWidget(paButtons);
    laCakanje = new QLabel(central);
    laCakanje->setObjectName(QStringLiteral("laCakanje"));
    laCakanje->setWordWrap(true);
    laCakanje->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    laCakanje->setVisible(false);
    v->addWidget(laCakanje);
    auto *split = new QSplitter(Qt::Vertical, central);
    v->addWidget(split, 1);
    buildEditor(split);
    pcResp = new QStackedWidget(split);
    pcResp->setObjectName(QStringLiteral("pcResp"));
    buildGridPage();
    buildOutputPage();
    buildErrorPage();
    buildExplainPage();
    buildStatisticsPage();
    buildHistoryPage();
    buildHelpPage();
    for (QWidget *p : {TabRespGrid, TabRespSQL, TabRespError, tabExplain, tabSesStat, tabHist, TabHelp})
        pcResp->addWidget(p);
    // The generators get the window and the Utilities menu, so they are made once the editor, the
    // pages and that menu exist. Their button sits on the grid page, hence the connection here and
    // not in buildGridPage.
    generators = new TWorksheetGenerators(*this, mUtilities);
    connect(spConvertToAscii, &QToolButton::clicked, generators,
            guard(this, [this] { generators->spConvertToAsciiClick(); }));
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    tiCas = new QTimer(this);
    tiCas->setObjectName(QStringLiteral("tiCas"));
    tiCas->setInterval(1000);
    connect(tiCas, &QTimer::timeout, this, guard(this, &TfmWorkSheet::tiCasTimer));
    // The window filters its own events as well as the editor's, so the run keys also work when
    // the key event reaches the window itself. Macro keys are handled for meWork alone.
    installEventFilter(this);
}

QMenu *TfmWorkSheet::buildMenus()
{
    QMenu *mFile = menuBar()->addMenu(QStringLiteral("&File "));
    mFile->setObjectName(QStringLiteral("mmFile"));
    mmConnect = mFile->addAction(QStringLiteral("&Connect"), this, guard(this, &TfmWorkSheet::mmConnectClick));
    mmDisconnect = mFile->addAction(QStringLiteral("&Disconnect"), this, guard(this, &TfmWorkSheet::mmDisconnectClick));
    mFile->addSeparator();
    mmOpen = mFile->addAction(QStringLiteral("&Open"), this, guard(this, &TfmWorkSheet::Open2Click));
    mmSave = mFile->addAction(QStringLiteral("&Save"), this, guard(this, &TfmWorkSheet::Save2Click));
    mmSaveAs = mFile->addAction(QStringLiteral("Save &As"), this, guard(this, &TfmWorkSheet::SaveAs1Click));
    QMenu *mView = menuBar()->addMenu(QStringLiteral("&View"));
    mView->setObjectName(QStringLiteral("mmView"));
    mmViewData = mView->addAction(QStringLiteral("Data"), this, guard(this, [this] { pokaziStran(TabRespGrid); }));
    mmViewStatistics = mView->addAction(QStringLiteral("Statistics"), this, guard(this, [this] { pokaziStran(tabSesStat); }));
    mmViewOutput = mView->addAction(QStringLiteral("Output"), this, guard(this, [this] { pokaziStran(TabRespSQL); }));
    QMenu *mSetup = menuBar()->addMenu(QStringLiteral("&Setup "));
    mSetup->setObjectName(QStringLiteral("mmSetup"));
    mmStatistics = mSetup->addAction(QStringLiteral("Statistics Screen ON"), this, guard(this, &TfmWorkSheet::mmStatisticsClick));
    mmStatistics->setCheckable(true);
    mmQueryAllRecords = mSetup->addAction(QStringLiteral("QueryAllRecords"));
    mmQueryAllRecords->setCheckable(true);
    // quDynWork does not exist yet when this is connected. buildGridPage creates it before the
    // window can receive a toggle, and zacniIzvajanje copies the tick again before each query.
    connect(mmQueryAllRecords, &QAction::toggled, this, guard(this, [this](bool on) { quDynWork->QueryAllRecords = on; }));
    mmQueryByExample = mSetup->addAction(QStringLiteral("QueryByExample"));
    mmQueryByExample->setCheckable(true);
    mmQueryByExample->setVisible(false);  // the datasets have no query-by-example mode
    mmDBMS_Output = mSetup->addAction(QStringLiteral("DBMS_Output"));
    mmDBMS_Output->setCheckable(true);
    // Connected to triggered, which setChecked does not emit. The setChecked(true) in FormCreate
    // therefore leaves the session alone, and FormCreate enables the output itself.
    connect(mmDBMS_Output, &QAction::triggered, this, guard(this, [this](bool on) {
        try {
            if (on)
                currDataBase->EnableServerOutput(100000);
            else
                currDataBase->DisableServerOutput();
        } catch (const db::EOracleError &e) {
            fm.sporociloNapaka(db::errorText(e));
        }
    }));
    mmClearOutputON = mSetup->addAction(QStringLiteral("Clear Output ON"));
    mmClearOutputON->setCheckable(true);
    mmClearOutputON->setChecked(true);
    mmEchoON = mSetup->addAction(QStringLiteral("Echo ON"));
    mmEchoON->setCheckable(true);
    mSetup->addSeparator();
    mmMakeLive = mSetup->addAction(QStringLiteral("Make Query Live"), this,
                                   [this] { setEditorText(fm.postaviLiveQuery(this, editorText())); });
    mmLargeRB = mSetup->addAction(QStringLiteral("Large RB ONLINE"));
    mmLargeRB->setCheckable(true);
    // The main window owns this setting. The click is passed on to it and the tick is then copied
    // from its action, so the tick shows the state reached even when the main window did not
    // switch.
    connect(mmLargeRB, &QAction::triggered, this, guard(this, [this] {
        fm.mmActivateLargeRBClick();
        if (QAction *a = fm.action(QStringLiteral("mmActivateLargeRB")))
            mmLargeRB->setChecked(a->isChecked());
    }));
    QMenu *mUtilities = menuBar()->addMenu(QStringLiteral("&Utilities"));
    mUtilities->setObjectName(QStringLiteral("mmUtilities"));
    mmHistory = menuBar()->addAction(QStringLiteral("&History "), this, guard(this, &TfmWorkSheet::mmHistoryClick));
    mmHelp = menuBar()->addAction(QStringLiteral("&Help "), this, guard(this, [this] { pokaziStran(TabHelp); }));
    mmExit = menuBar()->addAction(QStringLiteral("&Exit"), this, &QWidget::close);
    return mUtilities;
}

void TfmWorkSheet::buildButtons(QWidget *central)
{
    paButtons = new QWidget(central);
    paButtons->setObjectName(QStringLiteral("paButtons"));
    // The row is made of two inner layouts, run buttons and transaction buttons, so that
    // resizeEvent can place them side by side or one below the other by changing the direction of
    // m_vrstica.
    m_vrstica = new QBoxLayout(QBoxLayout::LeftToRight, paButtons);
    m_vrstica->setContentsMargins(0, 0, 0, 0);
    auto *hb = new QHBoxLayout;
    m_gumbiTransakcije = new QHBoxLayout;
    m_vrstica->addLayout(hb, 1);
    m_vrstica->addLayout(m_gumbiTransakcije);
    spExe = toolButton(paButtons, QStringLiteral("spExe"), QStringLiteral("Execute"));
    // spExeClick reads the checked state: a click that leaves the button down asks for a start,
    // one that lets it up asks for a break.
    spExe->setCheckable(true);
    spBack = toolButton(paButtons, QStringLiteral("spBack"), QStringLiteral("<"));
    spNext = toolButton(paButtons, QStringLiteral("spNext"), QStringLiteral(">"));
    spExplain = toolButton(paButtons, QStringLiteral("spExplain"), QStringLiteral("Explain"));
    spSaveHist = toolButton(paButtons, QStringLiteral("spSaveHist"), QStringLiteral("Save command to history"));
    spClearMemo = toolButton(paButtons, QStringLiteral("spClearMemo"), QStringLiteral("Clear"));
    btLive = toolButton(paButtons, QStringLiteral("btLive"), QStringLiteral("Make Query Live"));
    for (QToolButton *b : {spExe, spBack, spNext, spExplain, spSaveHist, spClearMemo, btLive})
        hb->addWidget(b);
    hb->addStretch();
    auto *laTimeCap = new QLabel(QStringLiteral("Time:"), paButtons);
    laTimeCap->setObjectName(QStringLiteral("laTimeCap"));
    laTime = new QLabel(paButtons);
    laTime->setObjectName(QStringLiteral("laTime"));
    laTime->setMinimumWidth(90);
    btCommit = new QPushButton(QStringLiteral("Commit"), paButtons);
    btCommit->setObjectName(QStringLiteral("btCommit"));
    btRollback = new QPushButton(QStringLiteral("Rollback"), paButtons);
    btRollback->setObjectName(QStringLiteral("btRollback"));
    btCommit->setEnabled(false);
    btRollback->setEnabled(false);
    m_gumbiTransakcije->addStretch();
    m_gumbiTransakcije->addWidget(laTimeCap);
    m_gumbiTransakcije->addWidget(laTime);
    m_gumbiTransakcije->addWidget(btCommit);
    m_gumbiTransakcije->addWidget(btRollback);
    m_gumbiIzvajanja = hb;

    connect(spExe, &QToolButton::clicked, this, guard(this, &TfmWorkSheet::spExeClick));
    connect(spBack, &QToolButton::clicked, this, guard(this, &TfmWorkSheet::spBackClick));
    connect(spNext, &QToolButton::clicked, this, guard(this, &TfmWorkSheet::spNextClick));
    connect(spExplain, &QToolButton::clicked, this, guard(this, &TfmWorkSheet::spExplainClick));
    connect(spSaveHist, &QToolButton::clicked, this, guard(this, &TfmWorkSheet::spSaveHistClick));
    connect(spClearMemo, &QToolButton::clicked, this, guard(this, &TfmWorkSheet::spClearMemoClick));
    // The button goes through the action, so a disabled mmMakeLive blocks the button too:
    // QAction::trigger does nothing on a disabled action.
    connect(btLive, &QToolButton::clicked, mmMakeLive, &QAction::trigger);
    connect(btCommit, &QPushButton::clicked, this, guard(this, &TfmWorkSheet::btCommitClick));
    connect(btRollback, &QPushButton::clicked, this, guard(this, &TfmWorkSheet::btRollbackClick));
}

void TfmWorkSheet::buildEditor(QSplitter *split)
{
    meWork = new QsciScintilla(split);
    meWork->setObjectName(QStringLiteral("meWork"));
    auto *lexer = new QsciLexerSQL(meWork);
    lexer->setFoldComments(false);
    meWork->setLexer(lexer);
    meWork->setUtf8(true);
    // The editor works with plain line feeds. setEditorText and vstaviTekst convert what they
    // insert, and shraniDatoteko turns the line ends into CR LF on the way to a file.
    meWork->setEolMode(QsciScintilla::EolUnix);
    meWork->setCaretLineVisible(true);
    meWork->setMarginWidth(0, QStringLiteral("0000"));
    meWork->setMarginLineNumbers(0, true);
    meWork->installEventFilter(this);
    meWork->setContextMenuPolicy(Qt::CustomContextMenu);
    pmWorkMacros = new QMenu(meWork);
    pmWorkMacros->setObjectName(QStringLiteral("pmWorkMacros"));
    connect(meWork, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmWorkMacros->popup(meWork->mapToGlobal(p)); });
}

void TfmWorkSheet::buildGridPage()
{
    TabRespGrid = new QWidget;
    TabRespGrid->setObjectName(QStringLiteral("TabRespGrid"));
    auto *l = new QVBoxLayout(TabRespGrid);
    l->setContentsMargins(0, 0, 0, 0);
    oNavigator = new QWidget(TabRespGrid);
    oNavigator->setObjectName(QStringLiteral("oNavigator"));
    auto *nav = new QHBoxLayout(oNavigator);
    nav->setContentsMargins(0, 0, 0, 0);
    // One name serves three uses: "Insert" becomes the caption, the object name nbInsert and the
    // command string that oNavigatorClick compares. A change here needs the same change there.
    const std::pair<QToolButton **, const char *> navButtons[] = {
        {&nbInsert, "Insert"}, {&nbDelete, "Delete"}, {&nbEdit, "Edit"},
        {&nbPost, "Post"},     {&nbCancel, "Cancel"}, {&nbRefresh, "Refresh"}};
    for (auto [button, name] : navButtons) {
        *button = toolButton(oNavigator, QStringLiteral("nb") + QLatin1String(name), QLatin1String(name));
        nav->addWidget(*button);
        const QString n = QLatin1String(name);
        connect(*button, &QToolButton::clicked, this, guard(this, [this, n] { oNavigatorClick(n); }));
    }
    spConvertToAscii = toolButton(oNavigator, QStringLiteral("spConvertToAscii"), QStringLiteral("Text"));
    spConvertToAscii->setToolTip(QStringLiteral("Convert select results into string"));
    nav->addWidget(spConvertToAscii);
    nav->addStretch();
    l->addWidget(oNavigator);
    dbgSelect = TThemedDBGrid::Create(TabRespGrid);
    dbgSelect->setObjectName(QStringLiteral("dbgSelect"));
    quDynWork = std::make_unique<db::TOracleDataSet>();
    quDynWork->ReadBuffer = 100;
    quDynWork->QueryAllRecords = false;
    dsDynWork = new TWorksheetModel(this);
    dsDynWork->setFetchBlock(100);
    dbgSelect->setModel(dsDynWork);
    connect(dsDynWork, &db::DataSetModel::errorOccurred, this,
            [this](const QString &m) { ShowMsgBox(m, mtError, msgButtons({mbOK}), 0, fm.currLanguage); });
    // The worker opens the dataset, so its events can arrive on the worker's thread, where no
    // widget may be touched. The thread test stands first in the condition, so such an event reads
    // nothing more.
    quDynWork->AddListener([this](const db::TDataSetEvent &e) {
        // Entering edit or insert state opens the transaction buttons (the worker's
        // open of the dataset tells nothing of the kind).
        if (QThread::currentThread() == thread() && e.kind == db::TDataSetEvent::StateChanged &&
            (quDynWork->State() == db::TOracleDataSet::dsEdit || quDynWork->State() == db::TOracleDataSet::dsInsert)) {
            btCommit->setEnabled(true);
            btRollback->setEnabled(true);
        }
    });
    dbgSelect->FAllowTitleClick = true;
    connect(dbgSelect, &QTableView::doubleClicked, this,
            guard(this, [this](const QModelIndex &i) { dbgSelectDblClick(i); }));
    connect(dbgSelect->horizontalHeader(), &QHeaderView::sectionClicked, this,
            guard(this, [this](int column) { dbgSelectTitleClick(column); }));
    // This has to follow setModel, because a view gets a new selection model with each model it is
    // given. dbmMemo is created a few lines below, before a row can become current.
    connect(dbgSelect->selectionModel(), &QItemSelectionModel::currentChanged, this, guard(this, [this](const QModelIndex &c) {
        // The data memo follows the current row.
        const int column = dbmMemo->property("column").toInt();
        // A column of -1 means that no column is chosen for the memo. The Active test keeps Value
        // from being called on a closed dataset.
        if (dbmMemo->isVisible() && c.isValid() && quDynWork->Active() && column >= 0)
            dbmMemo->setPlainText(variantText(quDynWork->Value(c.row(), column)));
    }));
    dbmMemo = memo(TabRespGrid, QStringLiteral("dbmMemo"), true);
    dbmMemo->setVisible(false);
    dbmMemo->setMaximumHeight(120);
    l->addWidget(dbgSelect, 1);
    l->addWidget(dbmMemo);
}

void TfmWorkSheet::buildOutputPage()
{
    TabRespSQL = new QWidget;
    TabRespSQL->setObjectName(QStringLiteral("TabRespSQL"));
    auto *l = new QVBoxLayout(TabRespSQL);
    l->setContentsMargins(0, 0, 0, 0);
    // This pane can be edited, and when it has the focus shraniDatoteko saves its text instead of
    // the editor's.
    meRespSQL = memo(TabRespSQL, QStringLiteral("meRespSQL"), false);
    auto *clear = new QPushButton(QStringLiteral("Clear Contents"), TabRespSQL);
    clear->setObjectName(QStringLiteral("btClearOutput"));
    connect(clear, &QPushButton::clicked, meRespSQL, &QPlainTextEdit::clear);
    l->addWidget(meRespSQL, 1);
    l->addWidget(clear, 0, Qt::AlignLeft);
}

void TfmWorkSheet::buildErrorPage()
{
    TabRespError = new QWidget;
    TabRespError->setObjectName(QStringLiteral("TabRespError"));
    auto *l = new QVBoxLayout(TabRespError);
    l->setContentsMargins(0, 0, 0, 0);
    meRespError = memo(TabRespError, QStringLiteral("meRespError"), false);
    l->addWidget(meRespError);
}

void TfmWorkSheet::buildExplainPage()
{
    tabExplain = new QWidget;
    tabExplain->setObjectName(QStringLiteral("tabExplain"));
    auto *l = new QVBoxLayout(tabExplain);
    l->setContentsMargins(0, 0, 0, 0);
    meExplain = memo(tabExplain, QStringLiteral("meExplain"), true);
    l->addWidget(meExplain);
}

void TfmWorkSheet::buildStatisticsPage()
{
    tabSesStat = new QWidget;
    tabSesStat->setObjectName(QStringLiteral("tabSesStat"));
    auto *f = new QFormLayout(tabSesStat);
    auto *title = new QLabel(QStringLiteral("STATISTICS:"), tabSesStat);
    title->setObjectName(QStringLiteral("laStatistics"));
    f->addRow(title);
    // The label is taken by reference to the member pointer, so one call both creates the label
    // and stores it in the field that statistika later writes to.
    auto add = [&](QLabel *&label, const QString &name, const QString &caption) {
        label = new QLabel(QStringLiteral("0"), tabSesStat);
        label->setObjectName(name);
        f->addRow(caption, label);
    };
    add(laBlockGets, QStringLiteral("laBlockGets"), QStringLiteral("Block gets :"));
    add(laConsistentGets, QStringLiteral("laConsistentGets"), QStringLiteral("Consistent gets:"));
    add(laPhysicalReads, QStringLiteral("laPhysicalReads"), QStringLiteral("Physical reads:"));
    add(laConsistentChanges, QStringLiteral("laConsistentChanges"), QStringLiteral("Consistent changes:"));
    add(laBlockChanges, QStringLiteral("laBlockChanges"), QStringLiteral("Block changes:"));
}

void TfmWorkSheet::buildHistoryPage()
{
    tabHist = new QWidget;
    tabHist->setObjectName(QStringLiteral("tabHist"));
    auto *l = new QVBoxLayout(tabHist);
    l->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    edOwner = new QLineEdit(tabHist);
    edOwner->setObjectName(QStringLiteral("edOwner"));
    typeInCapitals(edOwner);
    spRefreshHist = new QPushButton(QStringLiteral("Refresh"), tabHist);
    spRefreshHist->setObjectName(QStringLiteral("spRefreshHist"));
    spUpdateHist = new QPushButton(QStringLiteral("Update Current  History Sentence"), tabHist);
    spUpdateHist->setObjectName(QStringLiteral("spUpdateHist"));
    spDeleteHist = new QPushButton(QStringLiteral("Delete Last History Sentence"), tabHist);
    spDeleteHist->setObjectName(QStringLiteral("spDeleteHist"));
    row->addWidget(edOwner);
    row->addWidget(spRefreshHist);
    row->addWidget(spUpdateHist);
    row->addWidget(spDeleteHist);
    row->addStretch();
    l->addLayout(row);
    dbgHist = TThemedDBGrid::Create(tabHist);
    dbgHist->setObjectName(QStringLiteral("dbgHist"));
    quHistory = std::make_unique<db::TOracleDataSet>();
    quHistory->ReadOnly = true;
    dsHistory = new db::DataSetModel(this);
    dsHistory->setDataSet(quHistory.get());
    dbgHist->setModel(dsHistory);
    dbgHist->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgHist->horizontalHeader()->setStretchLastSection(true);
    // Connected after setModel for the same reason as in the grid page. Any move of the current
    // row, by mouse or keyboard, puts that row's statement into the editor.
    connect(dbgHist->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &c) { historyRowChanged(c); });
    l->addWidget(dbgHist, 1);
    connect(spRefreshHist, &QPushButton::clicked, this, guard(this, &TfmWorkSheet::mmHistoryClick));
    connect(spUpdateHist, &QPushButton::clicked, this, guard(this, &TfmWorkSheet::spUpdateHistClick));
    connect(spDeleteHist, &QPushButton::clicked, this, guard(this, &TfmWorkSheet::spDeleteHistClick));
}

void TfmWorkSheet::buildHelpPage()
{
    TabHelp = new QWidget;
    TabHelp->setObjectName(QStringLiteral("TabHelp"));
    auto *l = new QVBoxLayout(TabHelp);
    l->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    auto *b1 = new QPushButton(QStringLiteral("Hints"), TabHelp);
    auto *b2 = new QPushButton(QStringLiteral("Queries"), TabHelp);
    row->addWidget(b1);
    row->addWidget(b2);
    row->addStretch();
    meHelp = memo(TabHelp, QStringLiteral("meHelp"), true);
    meHelp->setPlainText(QString::fromUtf8(kHelpHints));
    connect(b1, &QPushButton::clicked, this, guard(this, [this] { meHelp->setPlainText(QString::fromUtf8(kHelpHints)); }));
    connect(b2, &QPushButton::clicked, this, guard(this, [this] { meHelp->setPlainText(QString::fromUtf8(kHelpQueries)); }));
    l->addLayout(row);
    l->addWidget(meHelp, 1);
}

void TfmWorkSheet::FormCreate()
{
    // The window starts on the main session, which other windows use as well and which it does not
    // own. Code that logs off therefore compares currDataBase with fm.osOracle first.
    currDataBase = fm.osOracle;
    // On a screen at least 1024 pixels high the window grows from the 560 set in buildUi to 710.
    if (const QScreen *s = QGuiApplication::primaryScreen(); s && s->geometry().height() >= 1024)
        resize(width(), height() + 150);
    pTipkaF9 = false;
    setLanguage();
    fm.preberiMacroTipke(meWork, pmWorkMacros, [this](int n) { pmWorkMacrosClick(n); });
    macroKeys.keys = fm.mcKeys;
    macroKeys.macros = fm.mcMacro;
    meWork->clear();
    edOwner->setText(fm.connUser.toUpper());
    // Taken after setLanguage has set the title and before the login is added to it. odklopljeno
    // goes back to this bare caption.
    sCaption = windowTitle();
    setProperty("sCaption", sCaption);
    laTime->clear();
    pokaziStran(TabRespError);
    ring.clear();
    // User APP on server DB1 gives "WorkSheet  (APP@DB1)". nastaviNapisDatoteke appends the file
    // name to this string, so it stays free of one.
    sUserCaption = sCaption + QStringLiteral("  (") + fm.connUser + QLatin1Char('@') + fm.connServer + QLatin1Char(')');
    setWindowTitle(sUserCaption);
    setToolTip(sUserCaption);
    // Needs the owner name in edOwner as its search key, and an already cleared ring to load the
    // saved statements into.
    naloziZgodovino();
    // A session object that is not connected yet. It lets mmConnectClick ask
    // tmpDataBase->Connected() without a null test, also on the first Connect.
    tmpDataBase = std::make_unique<db::TOracleSession>();
    nastaviTransakcijo();
    try {
        db::TOracleQuery q(fm.osOracle);
        q.SQL = QStringLiteral("begin dbms_output.enable(200000); end;");
        q.Execute();
    } catch (const db::EOracleError &) {
        // Server output of the main session is a convenience; the worksheet runs without it.
    }
    quError = compileErrorQuery(fm.ORACLEVersion);
    mmDBMS_Output->setChecked(true);
    try {
        currDataBase->EnableServerOutput(100000);
    } catch (const db::EOracleError &) {
        // Without server output the Output pane shows only what the worksheet writes.
    }
    najdiSid();
    nastaviTransakcijo();
    // A window that has logged in to its own session is not concerned when the main session goes,
    // and one already disconnected has nothing left to close.
    connect(&fm, &TfmMain::mainSessionLoggedOff, this, [this] {
        if (currDataBase == fm.osOracle && !m_odklopljen)
            odklopljeno();
    });
    // Other windows on the same session send this after their runs, commits and rollbacks, and the
    // window's own signal arrives here as well. During a run the state is left alone, since the
    // worker holds the session.
    connect(&fm, &TfmMain::transactionChanged, this, [this](db::TOracleSession *s) {
        if (s == currDataBase && !running())
            nastaviTransakcijo();
    });
    // The output pane's font script for currUnicode/currCharset has no counterpart here:
    // Qt draws every script from one Unicode text.
}

// Messages and hints are chosen for both languages, while the English captions come from the build
// methods and are only overwritten for SLO. The title is reset to the bare caption, which
// FormCreate relies on when it fills sCaption.
void TfmWorkSheet::setLanguage()
{
    const bool slo = fm.currLanguage == QLatin1String("SLO");
    setWindowTitle(slo ? QStringLiteral("SQL Poizvedbe") : QStringLiteral("WorkSheet"));
    nizSpExeHint = slo ? QStringLiteral("izvedi") : QStringLiteral("Execute");
    nizSpExeHintBreak = slo ? QStringLiteral("Prekini") : QStringLiteral("Break");
    nizErrThread = slo ? QStringLiteral("Napaka pri kreiranju niti!!! Zapusti formo!")
                       : QStringLiteral("ERROR on CREATING THREAD!!! Leave Woorksheet!");
    nizErrStat = slo ? QStringLiteral("Napaka na statistikah!") : QStringLiteral("Error on statistic!");
    nizErrHist = slo ? QStringLiteral("Tabela za zgodovino ne obstaja (VESK_UTIL.VESK_HIST)")
                     : QStringLiteral("NO HISTORY TABLE (VESK_UTIL.VESK_HIST) DEFINED");
    nizErrExp = slo ? QStringLiteral("Najprej zapri trenutno transakcijo!") : QStringLiteral("FIRST CLOSE CURRENT TRANSACTION!");
    nizErrOn = slo ? QStringLiteral("Napaka na:") : QStringLiteral("ERROR ON:");
    nizCloseForm = slo ? QStringLiteral("Napaka pri zapiranju forme!") : QStringLiteral("Error on closing form !");
    nizComCur = slo ? QStringLiteral("Shrani trenutno transakcijo?") : QStringLiteral("Commit current transaction");
    nizCakanje = slo ? QStringLiteral("Stavek čaka na drugo sejo: ta ima nepotrjene spremembe (čaka na njeno potrditev ali "
                                      "preklic). Prekini konča čakanje.")
                     : QStringLiteral("The statement waits for another session: it holds uncommitted changes (waiting for "
                                      "its commit or rollback). Break ends the wait.");
    spExe->setToolTip(nizSpExeHint);
    if (slo) {
        spBack->setToolTip(QStringLiteral("Prejšnji ukaz"));
        spNext->setToolTip(QStringLiteral("Naslednji ukaz"));
        spExplain->setToolTip(QStringLiteral("Razloži potek poizvedbe"));
        spSaveHist->setToolTip(QStringLiteral("Shrani poizvedbo"));
        spClearMemo->setToolTip(QStringLiteral("Briši"));
        // The main window's wording is used when it has one; an empty string keeps the caption the
        // button was built with, so the button is not left blank.
        btCommit->setText(fm.nizCommit.isEmpty() ? btCommit->text() : fm.nizCommit);
        btRollback->setText(fm.nizRollback.isEmpty() ? btRollback->text() : fm.nizRollback);
        if (auto *l = findChild<QLabel *>(QStringLiteral("laTimeCap")))
            l->setText(QStringLiteral("Čas:"));
        if (auto *l = findChild<QLabel *>(QStringLiteral("laStatistics")))
            l->setText(QStringLiteral("STATISTIKE"));
        mmConnect->setText(QStringLiteral("&Prijava"));
        mmDisconnect->setText(QStringLiteral("&Odjava"));
        mmOpen->setText(QStringLiteral("O&dpri"));
        mmSave->setText(QStringLiteral("&Shrani"));
        mmSaveAs->setText(QStringLiteral("Shrani &kot"));
        mmViewData->setText(QStringLiteral("Podatki"));
        mmViewStatistics->setText(QStringLiteral("Statistike"));
        mmViewOutput->setText(QStringLiteral("Izhodni ekran"));
        mmStatistics->setText(QStringLiteral("Vklop okna za stat."));
        mmQueryAllRecords->setText(QStringLiteral("Zajem vseh zapisov"));
        mmQueryByExample->setText(QStringLiteral("Lokalne poizvedbe"));
        mmDBMS_Output->setText(QStringLiteral("Prikaz DBMS_OUTPUT"));
        mmClearOutputON->setText(QStringLiteral("Brisanje ekrana"));
        mmEchoON->setText(QStringLiteral("Eho VKLOPLJEN"));
        mmMakeLive->setText(QStringLiteral("Naredi poizvedbo \"live\""));
        mmLargeRB->setText(QStringLiteral("LARGERB ONLINE"));
        mmHistory->setText(QStringLiteral("Zgodovina"));
        mmHelp->setText(QStringLiteral("Pomoč"));
        if (!fm.nizExit.isEmpty())
            mmExit->setText(fm.nizExit);
        // Menus are recognised by object name, because their titles are the very texts being
        // changed.
        for (QMenu *m : menuBar()->findChildren<QMenu *>()) {
            if (m->objectName() == QLatin1String("mmFile"))
                m->setTitle(QStringLiteral("Prijava/Odjava"));
            else if (m->objectName() == QLatin1String("mmView"))
                m->setTitle(QStringLiteral("P&rikaz"));
            else if (m->objectName() == QLatin1String("mmSetup"))
                m->setTitle(QStringLiteral("Nastavitve"));
        }
    }
}

// ---------------------------------------------------------------- editor

QString TfmWorkSheet::editorText() const
{
    return meWork->text();
}

// Line numbers of errors refer to this list. An empty editor gives one empty line, not an empty
// list.
QStringList TfmWorkSheet::editorLines() const
{
    QString t = meWork->text();
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t.split(QLatin1Char('\n'));
}

// The pairs must be replaced before the lone carriage returns; the other way round each CR LF
// would become two line feeds. "a\r\nb\rc" ends up as three lines.
void TfmWorkSheet::setEditorText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    meWork->setText(t);
}

void TfmWorkSheet::vstaviTekst(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Scintilla takes inserted text as a NUL-terminated string, so a NUL in the middle would cut
    // off the rest.
    t.remove(QChar(0));
    // The selection goes first and the position is read afterwards, because the removal moves the
    // caret to where the new text belongs.
    if (meWork->hasSelectedText())
        meWork->removeSelectedText();
    int line = 0, index = 0;
    meWork->getCursorPosition(&line, &index);
    meWork->insertAt(t, line, index);
    // The caret goes after the inserted text.
    const QStringList parts = t.split(QLatin1Char('\n'));
    if (parts.size() == 1)
        meWork->setCursorPosition(line, index + int(parts[0].size()));
    else
        meWork->setCursorPosition(line + int(parts.size()) - 1, int(parts.last().size()));
}

// Macros are numbered from 1 in the menu and from 0 in the list. value() returns an empty entry
// for a number outside the list, so nothing is inserted then.
void TfmWorkSheet::pmWorkMacrosClick(int number)
{
    vstaviTekst(brezNL(fm.stMacro.value(number - 1)));
}

bool TfmWorkSheet::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease && e->type() != QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(o, e);
    auto *k = static_cast<QKeyEvent *>(e);
    // The keypad flag is masked out, so Ctrl with the keypad's Enter counts as plain Ctrl and
    // starts a run like the main Enter key.
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    const int key = k->key();
    const bool ctrl = mods == Qt::ControlModifier;
    // F9 counts with whatever modifiers are held; the other keys need Ctrl and nothing else.
    const bool ours = key == Qt::Key_F9 ||
                      (ctrl && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_P || key == Qt::Key_N));
    // Qt asks with ShortcutOverride before it looks for a shortcut. Accepting it makes the key
    // arrive as a normal key press, which the code below handles; otherwise a shortcut could take
    // it.
    if (e->type() == QEvent::ShortcutOverride) {
        if (ours || (ctrl && (key == Qt::Key_D || key == Qt::Key_T))) {
            e->accept();
            return true;
        }
        return false;
    }
    if (e->type() == QEvent::KeyPress) {
        if (ours) {
            runGuarded([this, key] {
                if (key == Qt::Key_P)
                    spBackClick();
                else if (key == Qt::Key_N)
                    spNextClick();
                else {
                    // A key press does not push the Execute button down, so this flag tells
                    // spExeClick that a start is wanted. spExeClick and the methods it calls clear
                    // it again.
                    pTipkaF9 = true;
                    spExeClick();
                }
            });
            return true;
        }
        if (ctrl && (key == Qt::Key_D || key == Qt::Key_T))
            return true;  // acted on at release
        // editorKeyPress decides through consumed whether the character is swallowed. Text it
        // returns is inserted even if the key itself goes on to the editor.
        bool consumed = false;
        if (o == meWork)
            if (const QString out = macroKeys.editorKeyPress(k->text(), nowDays(), consumed); !out.isEmpty())
                vstaviTekst(out);
        return consumed;
    }
    // Key release
    if (ours)
        return true;
    // A held key sends releases while it repeats. Ctrl+D and Ctrl+T act on the real release alone,
    // so they run once however long the key is held.
    if (k->isAutoRepeat())
        return false;
    if (ctrl && key == Qt::Key_D) {
        meWork->clear();
        return true;
    }
    if (ctrl && key == Qt::Key_T) {
        // The statement replaces the editor's text but is not run.
        setEditorText(QStringLiteral("SET TRANSACTION USE ROLLBACK SEGMENT ") + fm.currLargeRBName);
        return true;
    }
    // A macro sequence that is waiting for the release of its modifier finishes here. The release
    // itself is passed on, so the editor sees the modifier go up.
    if (o == meWork && macroKeys.waiting()) {
        const QString out = macroKeys.keyRelease(mods == Qt::AltModifier || mods == Qt::ControlModifier);
        if (!out.isEmpty())
            vstaviTekst(out);
    }
    return false;
}

// ---------------------------------------------------------------- run

void TfmWorkSheet::spExeClick()
{
    if (m_odklopljen && !m_worker) {
        // No session: keys, menus and the button run nothing until the next Connect.
        spExe->setChecked(false);
        pTipkaF9 = false;
        return;
    }
    // With a worker present the button's state no longer decides: a click has just let the button
    // up and means break, while a key start is refused and the button put back down.
    if (m_worker) {
        // A start request while a statement runs starts nothing; the button breaks it.
        if (pTipkaF9) {
            pTipkaF9 = false;
            spExe->setChecked(true);
            return;
        }
        prekini();
        return;
    }
    // No worker from here on. A button that is down or the key flag starts a run; a button that
    // was let up only has the timer and hint reset by prekini.
    if (spExe->isChecked() || pTipkaF9) {
        try {
            zacniIzvajanje();
        } catch (const std::exception &e) {
            // The run did not start; zacniIzvajanje gave the controls and the cursor back.
            ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        }
    } else {
        prekini();
    }
}

// This asks for the end of the run but does not finish it. The broken statement returns with its
// error through the normal hand-back, and that is where m_worker is cleared and the controls are
// released.
void TfmWorkSheet::prekini()
{
    tiCas->stop();
    // The timer has been stopped, so this is the last display until the hand-back, now with
    // milliseconds.
    pokaziCas(true);
    if (m_worker) {
        m_breaking = true;
        currDataBase->BreakExecution();
        spExe->setChecked(true);  // stays down until the worker hands back
    }
    spExe->setToolTip(nizSpExeHint);
    pTipkaF9 = false;
}

// Checks the text, prepares the window, then starts one of two workers: one opens quDynWork for a
// query, the other executes any other statement. Called without a running worker. Up to the wait
// cursor an early return needs only release(); after that the notStarted guard restores everything
// until a worker exists.
void TfmWorkSheet::zacniIzvajanje()
{
    spExe->setToolTip(nizSpExeHintBreak);
    pTipkaF9 = false;
    auto release = [this] {
        spExe->setChecked(false);
        spExe->setToolTip(nizSpExeHint);
    };
    if (objectName().isEmpty()) {
        release();
        ShowMsgBox(nizErrThread, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    if (mmDBMS_Output->isChecked()) {
        try {
            currDataBase->EnableServerOutput(100000);
        } catch (const db::EOracleError &) {
            // Without server output the Output pane shows only what the worksheet writes.
        }
    }
    // This copy only tests for an editor with nothing but white space. pripraviTekst gets the full
    // text, as error positions are mapped back to the editor from what it prepared.
    QString whole = editorText();
    while (!whole.isEmpty() && whole.back().isSpace())
        whole.chop(1);
    if (whole.isEmpty()) {
        release();
        return;
    }
    meRespError->clear();
    // Lets the emptied error pane be painted before the next calls, which query the server on this
    // same thread.
    QCoreApplication::processEvents();
    spExe->setChecked(true);
    // The data memo shows a column of the previous result, and that column number may mean
    // something else in the next one.
    dbmMemo->setVisible(false);
    dbmMemo->setProperty("column", -1);
    cachedUpdates = false;
    meWork->setFocus();
    m_prepared = pripraviTekst(editorText());
    if (m_prepared.text.isEmpty()) {
        release();
        return;
    }
    // Set when the text is a DESC command. What then runs is a query built for it, so m_describe
    // tells pokaziNapako that error positions do not belong to the editor.
    const std::optional<DescribeQuery> desc = describeQuery(m_prepared.text);
    m_describe = desc.has_value();
    // The first reading of the session counters has to happen before the worker takes the session.
    // poIzvajanju takes the second one and shows the difference.
    statistika(true);
    // Failure is assumed until a hand-back clears it. A run that ends in an error therefore skips
    // the closing statistics.
    lError = true;
    kazalecCakanja(true);
    // Until a worker holds the run, any failure gives everything back.
    auto notStarted = qScopeGuard([this] {
        tiCas->stop();
        medIzvajanjem(false);
        dsDynWork->setFetchEnabled(true);
        kazalecCakanja(false);
        spExe->setChecked(false);
        spExe->setToolTip(nizSpExeHint);
    });
    const Classification c = classify(m_prepared.text);
    lSelect = c.lSelect;
    lUpdate = c.lUpdate;
    lDelete = c.lDelete;
    lInsert = c.lInsert;
    m_breaking = false;
    db::TOracleSession *session = currDataBase;
    if (c.query()) {
        // mmStatisticsClick uses this to find the way back from the statistics page to the result.
        zadnjiEkran = QStringLiteral("GRID");
        // The worker opens the dataset; the grid sees it again at the hand-back.
        dsDynWork->setDataSet(nullptr);
        db::TOracleDataSet &q = *quDynWork;
        q.Close();
        q.Session = session;
        // The dataset is reused for each query, so variables of the last one are dropped before
        // new ones are bound; a DESC leaves "owner" and "tabela" behind.
        q.DeleteVariables();
        q.QueryAllRecords = mmQueryAllRecords->isChecked();
        if (desc) {
            q.SQL = desc->sql;
            if (!desc->owner.isEmpty())
                bindString(q, QStringLiteral("owner"), desc->owner);
            bindString(q, QStringLiteral("tabela"), desc->table);
        } else {
            q.SQL = m_prepared.text;
        }
        currdt = QDateTime::currentDateTime();
        m_clock.start();
        tiCas->start();
        // The word ROWID anywhere in the text makes the result editable: "select t.*, t.rowid from
        // t" gives cached updates on and read-only off. Edits are then held in the dataset until
        // ApplyUpdates sends them ahead of the commit.
        cachedUpdates = q.SQL.toUpper().contains(QLatin1String("ROWID"));
        q.CachedUpdates = cachedUpdates;
        q.ReadOnly = !cachedUpdates;
        // The worker's function captures the dataset alone and not the window. The dataset
        // outlives it, because the destructor waits for the worker before the members go.
        db::TOracleDataSet *ds = quDynWork.get();
        medIzvajanjem(true);
        // The first function is the worker's job, the second the hand-back to the window. The grid
        // gets the dataset again only when the open succeeded, so a failed query leaves an empty
        // grid.
        m_worker = new TSelectThread(
            this, [ds](TWorkerThread &) { ds->Open(); },
            [this](TWorkerThread &t) {
                predaja(t, [this, &t] {
                    if (!t.napakaT)
                        dsDynWork->setDataSet(quDynWork.get());
                    selectKoncano(t);
                });
            });
        // The guard is dropped only once the worker exists. An exception before this point, from
        // binding or from creating the thread, still unlocks the window.
        notStarted.dismiss();
    } else {
        zadnjiEkran = QStringLiteral("MEMO");
        if (mmClearOutputON->isChecked())
            meRespSQL->clear();
        else
            meRespSQL->appendPlainText(QString());
        // The grid may still show an earlier query on this session, and scrolling it would fetch
        // more rows while the worker is using the session. sqlKoncano allows fetching again.
        dsDynWork->setFetchEnabled(false);
        try {
            // Read before the statement runs, because preveriNapake binds this time as trenCas
            // when it looks for compile errors.
            db::TOracleQuery quGetTime(session);
            quGetTime.SQL = QStringLiteral("select  sysdate cas from dual");
            quGetTime.Execute();
            dtOra = quGetTime.FieldAsDate(0);
        } catch (const db::EOracleError &) {
            dtOra = QDateTime::currentDateTime();  // the start time is only shown; the local clock will do
        }
        // Shared ownership, since the query must live on after this method returns: the worker's
        // function holds the copy that keeps it alive.
        auto query = std::make_shared<db::TOracleQuery>(session);
        query->SQL = m_prepared.text;
        currdt = QDateTime::currentDateTime();
        m_clock.start();
        tiCas->start();
        medIzvajanjem(true);
        m_worker = new TSQLThread(
            this,
            [query](TWorkerThread &t) {
                try {
                    query->Execute();
                } catch (const db::EOracleError &e) {
                    // A unit stored with compilation errors: the error list tells which.
                    if (e.ErrorCode() != 24344)
                        throw;
                }
                // The count is copied into the worker, so the hand-back can report it without the
                // query, which it has no access to.
                t.iRowsProcessed = query->RowsProcessed();
            },
            [this](TWorkerThread &t) { predaja(t, [this, &t] { sqlKoncano(t); }); });
        notStarted.dismiss();
    }
}

// Qt keeps override cursors on a stack, so each set needs exactly one restore. The flag makes
// repeated calls harmless: poIzvajanju, predaja and the destructor may all ask for "off" after a
// single "on".
void TfmWorkSheet::kazalecCakanja(bool on)
{
    if (on == m_waitCursor)
        return;
    m_waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Runs a hand-back and catches what it throws, since an exception must not travel through Qt's
// event loop. The catch repeats the release steps because the hand-back may have stopped before
// reaching them.
void TfmWorkSheet::predaja(TWorkerThread &t, const std::function<void()> &handBack)
{
    try {
        handBack();
    } catch (const std::exception &e) {
        // The window is idle again whatever the hand-back met on its way.
        tiCas->stop();
        medIzvajanjem(false);
        dsDynWork->setFetchEnabled(true);
        kazalecCakanja(false);
        spExe->setChecked(false);
        spExe->setToolTip(nizSpExeHint);
        // The hand-back may already have cleared m_worker before it threw, for instance when the
        // error came from the signals at its end. The worker is then not scheduled for deletion a
        // second time.
        if (m_worker == &t) {
            m_worker->deleteLater();
            m_worker = nullptr;
        }
        // Sent on this path too, so whoever waits for the end of a run is not left waiting after
        // an error.
        emit runFinished();
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
}

void TfmWorkSheet::medIzvajanjem(bool running)
{
    // While a worker holds the session only Break may reach it: everything else
    // that would use the session waits until the hand-back.
    static const char *const names[] = {"spBack", "spNext", "spExplain", "spSaveHist", "spClearMemo", "btLive",
                                        "oNavigator", "spRefreshHist", "spUpdateHist",
                                        "spDeleteHist"};
    if (running) {
        // The list holds just the widgets this call disables. One that was disabled before the run
        // is not in it, so the unlock loop does not enable it by mistake.
        m_lockedWidgets.clear();
        for (const char *n : names)
            if (auto *wdg = findChild<QWidget *>(QLatin1String(n)); wdg && wdg->isEnabled()) {
                wdg->setEnabled(false);
                m_lockedWidgets << wdg;
            }
        // Disconnect, Connect and Open are locked together with the actions that query the
        // session, so neither the session nor the text can be swapped from the menu under a
        // running statement.
        for (QAction *a : {mmConnect, mmDisconnect, mmOpen, mmDBMS_Output, mmMakeLive, mmLargeRB, mmHistory})
            a->setEnabled(false);
        m_exeText = spExe->text();
        spExe->setText(nizSpExeHintBreak);
    } else {
        // The entries are guarded pointers, so a widget destroyed during the run reads as null and
        // is skipped.
        for (const QPointer<QWidget> &wdg : std::as_const(m_lockedWidgets))
            if (wdg)
                wdg->setEnabled(true);
        m_lockedWidgets.clear();
        for (QAction *a : {mmConnect, mmOpen, mmLargeRB})
            a->setEnabled(true);
        // The session can be gone by the time the statement ends. Its controls therefore follow
        // the connection and not simply the end of the run.
        omogociSejo(!m_odklopljen);
        // Still empty when no run has got as far as locking, which is possible because notStarted
        // calls this for starts that failed early. The button then keeps its caption.
        if (!m_exeText.isEmpty())
            spExe->setText(m_exeText);
        laCakanje->setVisible(false);
    }
}

// Turns everything that needs a session on or off. Disabling paButtons covers Execute, Commit and
// Rollback at once. Connect is not in the list, as it is the way back from the disconnected state.
void TfmWorkSheet::omogociSejo(bool on)
{
    for (QAction *a : {mmDisconnect, mmDBMS_Output, mmMakeLive, mmHistory})
        a->setEnabled(on);
    for (QMenu *m : menuBar()->findChildren<QMenu *>())
        if (m->objectName() == QLatin1String("mmUtilities"))
            m->menuAction()->setEnabled(on);
    paButtons->setEnabled(on);
    for (QWidget *w : {static_cast<QWidget *>(oNavigator), static_cast<QWidget *>(spRefreshHist),
                       static_cast<QWidget *>(spUpdateHist), static_cast<QWidget *>(spDeleteHist)})
        w->setEnabled(on);
}

void TfmWorkSheet::pokaziCas(bool withMs)
{
    // The clock is invalid before the first run, and that is shown as zero.
    laTime->setText(casIzvajanja(m_clock.isValid() ? m_clock.elapsed() : 0, withMs));
}

// Runs once a second during a statement: it updates the time in whole seconds and checks for a
// lock wait. The message appears and disappears with the answer, so it goes away by itself when
// the other session commits.
void TfmWorkSheet::tiCasTimer()
{
    pokaziCas(false);
    // The session is told from any thread whether its statement waits for another's lock.
    const bool waits = m_worker && currDataBase && currDataBase->WaitingForLock();
    if (waits)
        laCakanje->setText(nizCakanje);
    laCakanje->setVisible(waits);
}

void TfmWorkSheet::pokaziNapako(int line, int position, const QString &message)
{
    if (m_describe)
        line = position = 0;  // the describe query is not the editor's text
    else
        std::tie(line, position) = editorErrorPosition(m_prepared, line, position);
    // The worker reports positions in the prepared text; editorErrorPosition has turned them into
    // positions in the editor, which is what the lines passed here need.
    meRespError->setPlainText(errorPane(editorLines(), line, position, message).join(QLatin1Char('\n')));
}

// Finishes a query on the window's thread; on success predaja's function has already given the
// dataset back to the grid. lError has to be cleared before poIzvajanju, which reads it to decide
// on the statistics.
void TfmWorkSheet::selectKoncano(TWorkerThread &t)
{
    tiCas->stop();
    medIzvajanjem(false);
    if (t.napakaT) {
        pokaziNapako(t.errorL, t.errorP, t.errorMSG);
        pokaziStran(TabRespError);
    } else {
        pokaziCas(true);
        lError = false;
        pokaziStran(TabRespGrid);
    }
    nastaviTransakcijo();
    poIzvajanju();
    spExe->setToolTip(nizSpExeHint);
    // deleteLater and not delete, because this method was called on behalf of that worker and its
    // code may still be on the stack. m_worker is cleared before javiTransakcijo, as the listener
    // in FormCreate skips a window that is still running.
    m_worker->deleteLater();
    m_worker = nullptr;
    javiTransakcijo();
    emit runFinished();
}

// Lists compile errors as "line/position" followed by the message, and returns whether there were
// any. It throws on a database error, which sqlKoncano catches. The error page is shown even when
// the list is empty; the caller then switches to the output page.
bool TfmWorkSheet::preveriNapake()
{
    db::TOracleQuery q(currDataBase);
    q.SQL = quError.join(QLatin1Char('\n'));
    q.DeclareVariable(QStringLiteral("trenCas"), db::otDate);
    q.SetVariable(QStringLiteral("trenCas"), dtOra);
    q.Execute();
    QStringList lines;
    QString first;
    for (; !q.Eof(); q.Next()) {
        const QString object = q.FieldAsString(0);
        // The first row names the object and the loop stops at the first row of another one. Rows
        // P1 3/5, P1 7/1 and P2 2/4 give two entries for P1, and P2 is left out.
        if (lines.isEmpty())
            first = object;
        else if (object != first)
            break;
        lines << q.FieldAsString(1) + QLatin1Char('/') + q.FieldAsString(2) << q.FieldAsString(3);
    }
    q.Close();
    meRespError->setPlainText(lines.join(QLatin1Char('\n')));
    pokaziStran(TabRespError);
    return !lines.isEmpty();
}

// Finishes a statement other than a query. Success from the worker is not the last word, since a
// unit stored with compile errors comes back as success and is only recognised by preveriNapake.
void TfmWorkSheet::sqlKoncano(TWorkerThread &t)
{
    tiCas->stop();
    medIzvajanjem(false);
    dsDynWork->setFetchEnabled(true);
    bool failed = t.napakaT;
    if (failed) {
        pokaziNapako(t.errorL, t.errorP, t.errorMSG);
        pokaziStran(TabRespError);
    } else {
        bool compileErrors = false;
        // An update cannot store a unit, so the extra query is spared for it. All other statements
        // are checked, inserts and deletes included.
        if (!lUpdate) {
            try {
                compileErrors = preveriNapake();
            } catch (const db::EOracleError &) {
                // compileErrors is still false here, so the statement is reported as done when the
                // error list could not be read.
                ShowMsgBox(QStringLiteral("SELECT ANY DICTIONARY privileg is missing"), mtInformation,
                           msgButtons({mbOK}), 0, fm.currLanguage);
            }
        }
        nastaviTransakcijo();
        if (!compileErrors) {
            lError = false;
            pokaziCas(true);
            meRespSQL->appendPlainText(fm.nizDone);
            if (mmEchoON->isChecked()) {
                for (const QString &l : editorLines())
                    meRespSQL->appendPlainText(QStringLiteral(">") + l);
                meRespSQL->appendPlainText(QString());
            }
            if (lInsert || lUpdate || lDelete)
                meRespSQL->appendPlainText(QString::number(t.iRowsProcessed) + QStringLiteral(" rows processed"));
            pokaziStran(TabRespSQL);
        } else {
            // Sends the server output below to the error pane, which is the page now showing.
            // lError stays true as well, so no statistics are taken.
            failed = true;
        }
    }
    if (meRespSQL->toPlainText().isEmpty())
        meRespSQL->appendPlainText(QStringLiteral("Statement processed"));
    beriIzhod(failed);
    poIzvajanju();
    spExe->setToolTip(nizSpExeHint);
    m_worker->deleteLater();
    m_worker = nullptr;
    javiTransakcijo();
    emit runFinished();
}

// Takes lines from the session until it has no more and appends them, so an error text or a row
// count already in the pane stays above them.
void TfmWorkSheet::beriIzhod(bool toError)
{
    try {
        QString line;
        while (currDataBase->GetServerOutputLine(line))
            (toError ? meRespError : meRespSQL)->appendPlainText(line);
    } catch (const db::EOracleError &) {
        // The session lost its output buffer: the lines read so far are shown.
    }
}

// The closing steps shared by both kinds of run. The wait cursor goes first because statistika may
// show a message box.
void TfmWorkSheet::poIzvajanju()
{
    kazalecCakanja(false);
    if (!lError)
        statistika(false);
    // The text is stored after failed runs too, so a statement with an error can be fetched back
    // and corrected.
    ring.store(editorText());
    spBack->setEnabled(true);
    spNext->setEnabled(true);
    // The whole text is left selected, so typing the next statement replaces it.
    meWork->selectAll();
    spExe->setChecked(false);
}

// Sets Commit and Rollback from the real state: off when disconnected, unchanged while the session
// is busy, otherwise on if the session has a transaction or the dataset holds unsaved edits.
void TfmWorkSheet::nastaviTransakcijo()
{
    if (m_odklopljen) {
        btCommit->setEnabled(false);
        btRollback->setEnabled(false);
        return;
    }
    // Another window's statement holds the session: its hand-back tells the state.
    if (currDataBase && currDataBase->Busy())
        return;
    bool on = false;
    try {
        on = currDataBase && currDataBase->Connected() && currDataBase->InTransaction();
    } catch (const db::EOracleError &) {
        // A session that cannot say so counts as outside a transaction; the dataset decides below.
    }
    // Cached edits live in the dataset and have not reached the server, so the session may report
    // no transaction while there is work to commit. A record still being edited or inserted counts
    // too.
    if (quDynWork->Active() && (quDynWork->UpdatesPending() || quDynWork->State() != db::TOracleDataSet::dsBrowse))
        on = true;
    btCommit->setEnabled(on);
    btRollback->setEnabled(on);
}

void TfmWorkSheet::javiTransakcijo()
{
    // Windows sharing the session show its transaction too.
    emit fm.transactionChanged(currDataBase);
}

// Yes commits and any other answer rolls back; there is no way to leave the question open.
// Database errors go to the caller.
void TfmWorkSheet::commitOrRollback()
{
    if (ShowMsgBox(nizComCur, mtInformation, msgButtons({mbYes, mbNo}), 0, fm.currLanguage) == mrYes) {
        // The cached edits must be sent before the commit to be part of it. If sending fails, the
        // exception skips the commit.
        if (quDynWork->Active() && quDynWork->CachedUpdates)
            quDynWork->ApplyUpdates();
        currDataBase->Commit();
    } else {
        if (quDynWork->Active())
            quDynWork->CancelUpdates();
        currDataBase->Rollback();
    }
}

// Called before the window leaves its session. False means the commit or rollback failed and the
// caller must stay on the session; true means the work was decided or there was none.
bool TfmWorkSheet::odlociTransakcijo()
{
    if (m_odklopljen || !currDataBase || !currDataBase->Connected())
        return true;
    if (!running())
        nastaviTransakcijo();  // another window may have ended the transaction meanwhile
    // Both are asked because they cover different work: InTransaction knows what reached the
    // server, the button also stands for edits still held in the dataset.
    if (!currDataBase->InTransaction() && !btCommit->isEnabled())
        return true;
    try {
        commitOrRollback();
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return false;
    }
    btCommit->setEnabled(false);
    btRollback->setEnabled(false);
    javiTransakcijo();
    return true;
}

// Database names are compared without regard to case. The enabled Commit button stands for open
// work, so cached edits count as a transaction here.
bool TfmWorkSheet::jeVTransakciji(const QString &database)
{
    return currDataBase && currDataBase->LogonDatabase.toUpper() == database.toUpper() && btCommit->isEnabled();
}

void TfmWorkSheet::btCommitClick()
{
    if (running())
        return;  // the worker holds the session
    try {
        if (quDynWork->Active() && quDynWork->CachedUpdates) {
            quDynWork->Session = currDataBase;
            quDynWork->ApplyUpdates();
        }
        currDataBase->Commit();
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    // Both buttons go off even after an error, but javiTransakcijo makes the window look at its
    // state again. A failed commit that left the transaction open thus enables them again.
    btCommit->setEnabled(false);
    btRollback->setEnabled(false);
    javiTransakcijo();
}

void TfmWorkSheet::btRollbackClick()
{
    if (running())
        return;
    // Cancelling the cached edits and rolling back are tried separately, so an error in the first
    // does not keep the second from running.
    try {
        if (quDynWork->Active())
            quDynWork->CancelUpdates();
    } catch (const db::EOracleError &) {
        // Nothing pending to cancel is no reason to keep the session's transaction.
    }
    try {
        currDataBase->Rollback();
    } catch (const db::EOracleError &) {
        // A rollback that fails leaves nothing to undo.
    }
    btCommit->setEnabled(false);
    btRollback->setEnabled(false);
    javiTransakcijo();
}

// ---------------------------------------------------------------- ring

void TfmWorkSheet::spBackClick()
{
    // An empty result means there is nothing to go back to, and the editor keeps its text.
    // Otherwise the text is replaced without being stored first.
    if (const auto t = ring.back())
        setEditorText(*t);
}

void TfmWorkSheet::spNextClick()
{
    if (const auto t = ring.next())
        setEditorText(*t);
}

void TfmWorkSheet::spClearMemoClick()
{
    // Clearing also lets go of the file: the next Save asks for a name, and with both flags reset
    // the text counts as a new file in the ANSI code page.
    meWork->clear();
    currentFile.clear();
    m_fileUtf8 = m_fileBom = false;
    nastaviNapisDatoteke();
}

// ---------------------------------------------------------------- statistics

void TfmWorkSheet::najdiSid()
{
    try {
        ORACLESid = currentSid(*currDataBase);
    } catch (const db::EOracleError &) {
        // Without the right to gv$session no row is ours: the statistics read none either.
        ORACLESid = -1;
    }
}

// Called in pairs around a run: start stores the counters in the i fields, the end stores them in
// the s fields and shows the difference. 1500 block gets before and 1620 after show as 120.
void TfmWorkSheet::statistika(bool start)
{
    if (!mmViewStatistics->isEnabled())
        return;
    SessionIo io;
    try {
        io = readSessionIo(*currDataBase, ORACLESid);
    } catch (const db::EOracleError &) {
        ShowMsgBox(nizErrStat, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        // The disabled menu item is also the switch tested at the top of this method, so after one
        // failed reading later runs do not ask again and the message does not return with each
        // statement.
        mmViewStatistics->setEnabled(false);
        mmStatistics->setEnabled(false);
        mmStatistics->setChecked(false);
    }
    if (start) {
        iBlock = io.blockGets, iCGts = io.consistentGets, iPhRd = io.physicalReads, iBlChg = io.blockChanges,
        iCChg = io.consistentChanges;
        return;
    }
    sBlock = io.blockGets, sCGts = io.consistentGets, sPhRd = io.physicalReads, sBlChg = io.blockChanges,
    sCChg = io.consistentChanges;
    laBlockGets->setText(QString::number(sBlock - iBlock));
    laConsistentGets->setText(QString::number(sCGts - iCGts));
    laPhysicalReads->setText(QString::number(sPhRd - iPhRd));
    laConsistentChanges->setText(QString::number(sCChg - iCChg));
    laBlockChanges->setText(QString::number(sBlChg - iBlChg));
    if (mmStatistics->isChecked())
        pokaziStran(tabSesStat);
}

void TfmWorkSheet::mmStatisticsClick()
{
    // The action toggled its tick already; decide by the state before.
    const bool wasTicked = !mmStatistics->isChecked();
    if (!wasTicked) {
        pokaziStran(tabSesStat);
        return;
    }
    // Unticking while the page is visible goes back to the page of the last run: grid, output, or
    // the error page when nothing has run yet. If another page is visible, the statistics are
    // shown once more instead.
    if (pcResp->currentWidget() == tabSesStat) {
        if (zadnjiEkran == QLatin1String("GRID"))
            pokaziStran(TabRespGrid);
        else if (zadnjiEkran == QLatin1String("MEMO"))
            pokaziStran(TabRespSQL);
        else
            pokaziStran(TabRespError);
    } else {
        pokaziStran(tabSesStat);
    }
}

void TfmWorkSheet::pokaziStran(QWidget *page)
{
    pcResp->setCurrentWidget(page);
}

// ---------------------------------------------------------------- explain

void TfmWorkSheet::spExplainClick()
{
    if (currDataBase->Connected() && currDataBase->InTransaction()) {
        ShowMsgBox(nizErrExp, mtInformation, msgButtons({mbOK}), 0, fm.currLanguage);
        // The message asks the user to close the transaction, so both buttons are enabled to make
        // that possible.
        btCommit->setEnabled(true);
        btRollback->setEnabled(true);
        return;
    }
    pokaziStran(tabExplain);
    // Runs on the window's thread and not in a worker, so the window waits for the answer. The
    // pane changes only when a plan came back.
    const ExplainResult r = explainPlan(*currDataBase, editorLines());
    if (r.plan)
        meExplain->setPlainText(r.plan->join(QLatin1Char('\n')));
    if (!r.ok()) {
        // The plan pane keeps the last plan; the message says why there is no new one.
        ShowMsgBox(nizErrOn + QLatin1Char('\n') + r.failedSql + QStringLiteral("\n\n") + r.error, mtError,
                   msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    meExplain->setFocus();
}

// ---------------------------------------------------------------- history

void TfmWorkSheet::naloziZgodovino()
{
    // Puts the saved statements of the owner into the ring at their stored positions. FormCreate
    // clears the ring beforehand; mmConnectClick does not, so statements run before the Connect
    // can still be reached.
    try {
        TWorksheetHistory h(*currDataBase);
        int last = 0;
        const auto entries = h.load(edOwner->text(), &last);
        for (const auto &[position, text] : entries)
            ring.set(position, text);
        spBack->setEnabled(last > 0 || ring.iSQLUkazi > 0);
        spNext->setEnabled(last > 0 || ring.iSQLUkazi > 0);
    } catch (const db::EOracleError &) {
        ShowMsgBox(nizErrHist, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
}

void TfmWorkSheet::spSaveHistClick()
{
    // Refused inside a transaction because the commit after the save would also commit the user's
    // own open work, and the rollback on an error would undo it.
    if (currDataBase->Connected() && currDataBase->InTransaction()) {
        ShowMsgBox(nizErrExp, mtInformation, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    try {
        TWorksheetHistory(*currDataBase).save(editorText());
        currDataBase->Commit();
    } catch (const db::EOracleError &e) {
        try {
            currDataBase->Rollback();
        } catch (const db::EOracleError &) {
            // The save's own error is the one reported below.
        }
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
}

void TfmWorkSheet::mmHistoryClick()
{
    pokaziStran(tabHist);
    db::TOracleDataSet *q = quHistory.get();
    q->Close();
    q->Session = currDataBase;
    q->DeleteVariables();
    // The first column shows one line per entry: a statement of several lines is cut at its first
    // line break and gets "  ...", so "select 1" followed by "from dual" shows as "select 1  ...".
    // Entries of five characters or fewer are left out.
    q->SQL = QStringLiteral(
        "select decode(instr(hist_ukaz,chr(10)),0,hist_ukaz,substr(hist_ukaz,1,instr(hist_ukaz,chr(10))-1)||'  ...') SQL,\n"
        "hist_ukaz,hist_zpst\n"
        "from vesk_util.vesk_hist\n"
        "where hist_user=:lastnik and length(hist_ukaz)>5\n"
        "order by hist_zpst");
    bindString(*q, QStringLiteral("LASTNIK"), edOwner->text().toUpper());
    try {
        q->Open();
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    // Hidden but needed: historyRowChanged reads the full statement from column 1, and update and
    // delete take the entry's hist_zpst from column 2. Changing the select list means changing
    // those indexes.
    dbgHist->setColumnHidden(1, true);
    dbgHist->setColumnHidden(2, true);
}

void TfmWorkSheet::historyRowChanged(const QModelIndex &current)
{
    // The current row becomes invalid when the list is closed or reread, and the editor then keeps
    // its text.
    if (current.isValid())
        setEditorText(variantText(quHistory->Value(current.row(), 1)));
}

void TfmWorkSheet::spUpdateHistClick()
{
    const QModelIndex c = dbgHist->currentIndex();
    if (!c.isValid())
        return;
    try {
        // Overwrites the entry of the current row with the editor's present text. Nothing is
        // committed here; the buttons are enabled so that the user decides.
        TWorksheetHistory(*currDataBase).update(int(quHistory->Value(c.row(), 2).toLongLong()), editorText());
        btCommit->setEnabled(true);
        btRollback->setEnabled(true);
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
}

void TfmWorkSheet::spDeleteHistClick()
{
    const QModelIndex c = dbgHist->currentIndex();
    if (!c.isValid())
        return;
    try {
        // Removes the entry of the current row in the grid. The list is reread afterwards on the
        // same session, so the row is gone from view even before the commit.
        TWorksheetHistory(*currDataBase).remove(int(quHistory->Value(c.row(), 2).toLongLong()));
        btCommit->setEnabled(true);
        btRollback->setEnabled(true);
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    mmHistoryClick();
}

// ---------------------------------------------------------------- own session

void TfmWorkSheet::mmConnectClick()
{
    if (running())
        return;
    // The login goes to a new session: Exit or a failed login leaves the window on
    // the session it had, and the main session with every other window untouched.
    auto candidate = std::make_unique<db::TOracleSession>();
    // Two threads use the session: a worker executes on it while the window calls BreakExecution
    // and WaitingForLock.
    candidate->ThreadSafe = true;
    const QString caption = windowTitle();
    {
        // The dialog offers no password of the main login; the main window keeps it.
        const QString mainPassword = std::exchange(fm.connPassword, QString());
        // Puts the main password back on each way out of the block, including the return after a
        // cancelled login.
        const auto restore = qScopeGuard([&] { fm.connPassword = mainPassword; });
        TfmConnect dlg(this);
        dlg.doaOracle = candidate.get();
        dlg.connForm = this;
        dlg.exec();
        if (!candidate->Connected()) {
            // After a successful login sUserCaption is taken from the window title, so on the ways
            // out without a new session the title has to be put back as it was.
            setWindowTitle(caption);
            return;
        }
    }
    // Only now does the window leave its session: its transaction is decided first.
    if (!odlociTransakcijo()) {
        // The work stays where it was; so does the window.
        try {
            candidate->LogOff();
        } catch (const db::EOracleError &) {
            // The new session is dropped either way.
        }
        setWindowTitle(caption);
        return;
    }
    QString minor, major;
    try {
        // An error here is shown but does not undo the login: the window still moves to the new
        // session.
        fm.getOracleVersion(*candidate, minor, major);
        fm.changeDateFormat(*candidate, fm.currentDateFormat);
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    ORACLEVersion = major;
    fm.ORACLEVersionDod = minor;
    quError = compileErrorQuery(ORACLEVersion);
    setToolTip(QString());
    // Model first, then the datasets: the grid must not read a closed dataset, and neither dataset
    // may stay open on a session that is destroyed a few lines below.
    dsDynWork->setDataSet(nullptr);
    quDynWork->Close();
    quHistory->Close();
    if (tmpDataBase->Connected()) {
        try {
            tmpDataBase->LogOff();  // the own session it had is replaced
        } catch (const db::EOracleError &) {
            // Its transaction was decided above; a session that cannot log off is dropped.
        }
    }
    // The assignment destroys the own session used so far, which currDataBase may still point to.
    // The pointer has to be moved right after it, before anything else uses it.
    tmpDataBase = std::move(candidate);
    currDataBase = tmpDataBase.get();
    quDynWork->Session = currDataBase;
    quHistory->Session = currDataBase;
    sUserCaption = windowTitle();
    naloziZgodovino();
    try {
        if (mmDBMS_Output->isChecked())
            currDataBase->EnableServerOutput(100000);
    } catch (const db::EOracleError &) {
        // Without server output the Output pane shows only what the worksheet writes.
    }
    // Must be cleared before nastaviTransakcijo, which would otherwise take the window as
    // disconnected and turn both buttons off without asking the session.
    m_odklopljen = false;
    omogociSejo(true);
    nastaviTransakcijo();
    pokaziStran(TabRespError);
}

void TfmWorkSheet::mmDisconnectClick()
{
    if (running() || m_odklopljen)
        return;
    // A logoff would commit the open work unasked: it is decided first, as Connect and Close do.
    if (!odlociTransakcijo())
        return;
    try {
        // The main session is not this window's to log off, so the request goes to the main
        // window. An own session is logged off directly and affects no other window.
        if (currDataBase == fm.osOracle)
            fm.mmDisconnectClick();  // the main window and every window on the main session go with it
        else if (currDataBase->Connected())
            currDataBase->LogOff();
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    odklopljeno();
}

// Puts the window into the disconnected state without logging anything off. currDataBase keeps its
// old value, so m_odklopljen and not the pointer tells whether the session may be used.
void TfmWorkSheet::odklopljeno()
{
    m_odklopljen = true;
    dsDynWork->setDataSet(nullptr);
    quDynWork->Close();
    quHistory->Close();
    omogociSejo(false);
    btCommit->setEnabled(false);
    btRollback->setEnabled(false);
    setWindowTitle(sCaption);
    setToolTip(sCaption);
    pokaziStran(TabRespError);
}

// ---------------------------------------------------------------- files

void TfmWorkSheet::nastaviNapisDatoteke()
{
    // Always built on sUserCaption, so the file part is replaced and does not pile up. With no
    // file the title ends in "FILE:".
    QString name, dir;
    TfmMain::FileDirName(currentFile, name, dir);
    setWindowTitle(sUserCaption + QStringLiteral("  FILE:") + name.toLower());
}

void TfmWorkSheet::Open2Click()
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), fm.CurrentEditInitDir,
                                                      QStringLiteral("SQL (*.sql);;All (*)"));
    if (!file.isEmpty())
        naloziDatoteko(file);
}

void TfmWorkSheet::naloziDatoteko(const QString &file)
{
    QFile f(file);
    // On failure the editor, the file name and both encoding flags stay as they were, so a later
    // Save still goes to the earlier file.
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMsgBox(f.errorString(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    currentFile = file;
    const QByteArray bytes = f.readAll();
    // Scripts of the Windows programs are in the ANSI code page; UTF-8 files are read as such.
    setEditorText(decodeTextFile(bytes, &m_fileUtf8));
    // The mark is remembered apart from the encoding, because a UTF-8 file may come with or
    // without it and saving has to write it back the same way.
    m_fileBom = bytes.startsWith("\xEF\xBB\xBF");
    nastaviNapisDatoteke();
}

void TfmWorkSheet::shraniDatoteko(const QString &file, bool unicodeOutput)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowMsgBox(f.errorString(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    // The focus decides what is saved: the output pane when it has it, in all other cases the
    // editor.
    const bool output = meRespSQL->hasFocus();
    QString text = output ? meRespSQL->toPlainText() : editorLines().join(QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (output && unicodeOutput) {
        // Raw UTF-16, two bytes per code unit in the machine's byte order: "ab" gives four bytes.
        // This path writes no byte order mark and no closing line break.
        QByteArray b(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        f.write(b);
        return;
    }
    text += QStringLiteral("\r\n");
    // The file keeps the encoding it was read in; a new file is ANSI as the Windows
    // programs write it, unless the text holds characters the code page lacks.
    const QByteArray ansi = m_fileUtf8 ? QByteArray() : toAnsi(text);
    // The text is converted to the code page and back; a character the code page lacks does not
    // survive that, the comparison fails, and the text is written as UTF-8 instead.
    if (!m_fileUtf8 && fromAnsi(ansi) == text)
        f.write(ansi);
    else
        f.write((m_fileBom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8());
}

void TfmWorkSheet::Save2Click()
{
    if (!currentFile.isEmpty()) {
        shraniDatoteko(currentFile);
        return;
    }
    QString file = QFileDialog::getSaveFileName(this, QString(), fm.CurrentEditInitDir, QStringLiteral("SQL (*.sql)"));
    if (file.isEmpty())
        return;
    // "report" becomes "report.sql", while "report.txt" keeps its own suffix.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".sql");
    currentFile = file;
    // Reset before the write, since shraniDatoteko picks the encoding by these flags and a new
    // name starts as a new file.
    m_fileUtf8 = m_fileBom = false;
    nastaviNapisDatoteke();
    shraniDatoteko(file, fm.currUnicode);
}

void TfmWorkSheet::SaveAs1Click()
{
    // Without a current file Save2Click has to ask for a name. The name is gone even if the dialog
    // is cancelled, so the next Save asks again.
    currentFile.clear();
    Save2Click();
}

// ---------------------------------------------------------------- result columns

void TfmWorkSheet::dbgSelectTitleClick(int column)
{
    // A second click on the same title closes the memo; a click on another title switches it to
    // that column.
    if (dbmMemo->isVisible() && dbmMemo->property("column").toInt() == column) {
        dbmMemo->setVisible(false);
        dbmMemo->setProperty("column", -1);
        return;
    }
    dbmMemo->setProperty("column", column);
    const QModelIndex c = dbgSelect->currentIndex();
    // Without a current row the memo opens empty and is filled by the currentChanged handler once
    // a row is chosen.
    dbmMemo->setPlainText(c.isValid() && quDynWork->Active() ? variantText(quDynWork->Value(c.row(), column)) : QString());
    dbmMemo->setVisible(true);
}

void TfmWorkSheet::dbgSelectDblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (!quDynWork->Active() || index.column() >= quDynWork->FieldCount())
        return;
    const db::TOracleType t = quDynWork->FieldType(index.column());
    // Only columns that can hold large contents open the viewer; a double click on another type
    // does nothing here.
    if (t != db::otBLOB && t != db::otLong && t != db::otCLOB)
        return;
    auto *v = new TfmGetPict(this);
    v->bind(dsDynWork, index, t == db::otBLOB, quDynWork->CachedUpdates);
    v->exec();
}

void TfmWorkSheet::oNavigatorClick(const QString &button)
{
    if (!quDynWork->Active())
        return;
    const QModelIndex c = dbgSelect->currentIndex();
    // With no current cell the command applies to the first row. An insert into an empty grid
    // relies on this.
    const int row = c.isValid() ? c.row() : 0;
    if (button == QLatin1String("Insert")) {
        dsDynWork->insertRows(row, 1);
    } else if (button == QLatin1String("Delete")) {
        if (dsDynWork->rowCount() == 0)
            return;
        if (ShowMsgBox(fm.currLanguage == QLatin1String("SLO") ? QStringLiteral("Briši zapis?") : QStringLiteral("Delete record?"),
                       mtConfirmation, msgButtons({mbOK, mbCancel}), 0, fm.currLanguage) != mrOk)
            return;
        dsDynWork->removeRows(row, 1);
    } else if (button == QLatin1String("Edit")) {
        // Edit works on the dataset's own current record, so the dataset is first moved to the
        // grid's row. If that fails or the result is read-only, nothing happens.
        if (dsDynWork->setCurrentRow(row) && quDynWork->CanModify()) {
            try {
                quDynWork->Edit();
            } catch (const db::EOracleError &e) {
                ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
            }
        }
    } else if (button == QLatin1String("Post")) {
        dsDynWork->Post();
    } else if (button == QLatin1String("Cancel")) {
        dsDynWork->Cancel();
    } else if (button == QLatin1String("Refresh")) {
        try {
            if (dsDynWork->setCurrentRow(row))
                quDynWork->RefreshRecord();
        } catch (const db::EOracleError &e) {
            ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        }
    }
    // Insert, Delete and Edit open work, so the buttons go on at once. Post, Cancel and Refresh
    // may have ended it, so the state is asked for: cancelling the only edit turns the buttons off
    // again.
    if (button == QLatin1String("Insert") || button == QLatin1String("Delete") || button == QLatin1String("Edit")) {
        btCommit->setEnabled(true);
        btRollback->setEnabled(true);
    } else {
        nastaviTransakcijo();
    }
}

// ---------------------------------------------------------------- lifecycle

void TfmWorkSheet::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    // A window narrower than one row of buttons (one cascaded against the screen's
    // edge) puts the time and the transaction buttons below them: no caption is cut.
    const int oneRow = m_gumbiIzvajanja->minimumSize().width() + m_vrstica->spacing() +
                       m_gumbiTransakcije->minimumSize().width();
    // If the two groups need 500 and 260 pixels with a spacing of 6, one row takes 766; a panel
    // 700 wide stacks them, one 800 wide keeps them in a row.
    const auto direction = paButtons->width() >= oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Set only on a change, because a new direction triggers another layout pass, which would be
    // wasted on each resize step.
    if (m_vrstica->direction() != direction)
        m_vrstica->setDirection(direction);
}

void TfmWorkSheet::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    FormActivate();
}

void TfmWorkSheet::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // ActivationChange comes when the window loses activation too, and the refresh is needed only
    // when it becomes active.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfmWorkSheet::FormActivate()
{
    // The large rollback segment can be switched in the main window or in another worksheet, so
    // the tick is copied on each activation.
    if (QAction *a = fm.action(QStringLiteral("mmActivateLargeRB")))
        mmLargeRB->setChecked(a->isChecked());
    if (!running())
        nastaviTransakcijo();  // another window on the session may have changed it
    meWork->setFocus();
}

void TfmWorkSheet::vstaviPredlogo(bool newLine, const QString &templ)
{
    vstaviTekst(fm.prepareInsertTemplate(newLine, templ));
}

void TfmWorkSheet::closeEvent(QCloseEvent *e)
{
    // Only the window with the highest number gives its number back. With three counted, closing
    // the third lowers the counter to 2, while closing the first leaves it at 3 so no open
    // window's number is given out again.
    if (fm.workSheetStevec == WorkStevec)
        --fm.workSheetStevec;
    try {
        if (m_worker) {
            currDataBase->BreakExecution();
            m_worker->wait();
            // The hand-back was posted to this window and would otherwise wait for the event loop.
            // Delivering it now clears m_worker and shows the true transaction state before the
            // question below.
            QCoreApplication::sendPostedEvents(this);  // the hand-back of the broken statement
        }
        // One question per transaction: a window on the same session may have decided it already.
        if (!m_odklopljen && currDataBase->Connected()) {
            nastaviTransakcijo();
            if (currDataBase->InTransaction() || btCommit->isEnabled()) {
                commitOrRollback();
                javiTransakcijo();
            }
        }
        // An own session ends with its window. The main session is left open for the main window
        // and the other worksheets.
        if (currDataBase != fm.osOracle && currDataBase->Connected())
            currDataBase->LogOff();
    } catch (const db::EOracleError &) {
        ShowMsgBox(nizCloseForm, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    // The close is accepted in any case. After an error in the commit, rollback or logoff the user
    // sees the message and the window still goes.
    e->accept();
}

} // namespace vesk::devtools
