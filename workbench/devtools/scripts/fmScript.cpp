#include "devtools/scripts/fmScript.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "common/paths.h"
#include "common/qtext.h"
#include "common/supervised.h"
#include "db/oracle.h"
#include "devtools/scripts/fmErrors.h"
#include "devtools/scripts/fmtableUtil.h"
#include "shell/toolWidgets.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/queryBind.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

using devtools::guard;

QPointer<TfmScript> fmScript;
std::function<QString(QWidget *, const QString &)> TfmScript::chooseFile;

namespace {

const char *const kSentinel = "\x01\x01";

QStringList showTypeItems(const QString &lang, const QString &nizAll)
{
    if (isSlovene(lang))
        return {L("N - NEIZVRŠENI"), L("X - IZVRŠENI"), L("D - BRISANI"), L("E - NAPAKE"), L("A - ") + nizAll};
    return {L("N - NOT EXECUTED"), L("X - EXECUTED"), L("D - DELETED"), L("E - ERRORS"), L("A - ") + nizAll};
}

QString lang() { return fmMain ? fmMain->currLanguage : QString(); }

} // namespace

TfmScript::TfmScript(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmScript"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
    // FormCreate
    brezVprasanja = false;
    zadnjaSkripta = QString::fromLatin1(kSentinel);
    thread.threadNadaljuj = true;
    p_auto = false;
    pcExec->setCurrentWidget(tabEmpty);
    setLanguage();
    if (fmMain) {
        setWindowTitle(windowTitle() + QStringLiteral("  (") + fmMain->connUser + QLatin1Char('@') + fmMain->connServer +
                       QLatin1Char(')'));
        edDir->setText(fmMain->currentScriptDir);
        QString status = QStringLiteral("OFFLINE");
        try {
            db::TOracleQuery quLargerb(fmMain->osOracle);
            quLargerb.SQL = QStringLiteral(
                "select status from v$rollstat where usn in (select usn from v$rollname where name=:largeRB)");
            bindString(quLargerb, QStringLiteral("largeRB"), fmMain->currLargeRBName);
            quLargerb.Execute();
            if (!quLargerb.Eof() && quLargerb.FieldAsString(0) == QLatin1String("ONLINE"))
                status = QStringLiteral("ONLINE");
        } catch (const db::EOracleError &) {
            // Without the rollback views the large segment shows as OFFLINE.
        }
        laLargeRBStat->setText(status);
        laVerzija->setText(TfmtableUtil::GetLastVer());
        p_owner = fmMain->aliJeVecInstacijNaTrenutniInstanci(fmMain->connServer);
        p_scriptDateOwner = devtools::ScriptStore::detectDateOwner(*fmMain->osOracle);
        postaviSkripte();
    }
    fmScript = this;
}

TfmScript::~TfmScript() = default;

void TfmScript::buildUi()
{
    resize(900, 640);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    buildToolBar(root);
    buildHeader(root);

    pcExec = new QStackedWidget(this);
    root->addWidget(pcExec, 1);
    tabEmpty = new QWidget;
    pcExec->addWidget(tabEmpty);
    buildOpenFilePage();
    buildExecPage();
    buildDeleteMorePage();
    buildSearchPage();
    buildStatPage();

    tiClose = new QTimer(this);
    tiClose->setInterval(1000);
    tiClose->setSingleShot(true);
    connect(tiClose, &QTimer::timeout, this, &QWidget::close);

    connectControls();
}

void TfmScript::buildToolBar(QVBoxLayout *root)
{
    auto *bar = new QHBoxLayout;
    tbOpenF = addToolButton(this, bar, "tbOpenF", QStyle::SP_DialogOpenButton);
    tbRun = addToolButton(this, bar, "tbRun", QStyle::SP_MediaPlay);
    tbSearch = addToolButton(this, bar, "tbSearch", QStyle::SP_FileDialogContentsView);
    tbStat = addToolButton(this, bar, "tbStat", QStyle::SP_FileDialogDetailedView);
    tbLargeRB = addToolButton(this, bar, "tbLargeRB", QStyle::SP_DriveHDIcon);
    tbLargeRB->setCheckable(true);
    ToolButton2 = addToolButton(this, bar, "ToolButton2", QStyle::SP_MessageBoxWarning);
    tbDeleteMore = addToolButton(this, bar, "tbDeleteMore", QStyle::SP_TrashIcon);
    tbExit = addToolButton(this, bar, "tbExit", QStyle::SP_DialogCloseButton);
    laLastVersion = new QLabel(this);
    laVerzija = new QLabel(this);
    laVerzija->setObjectName(QStringLiteral("laVerzija"));
    bar->addSpacing(16);
    bar->addWidget(laLastVersion);
    bar->addWidget(laVerzija);
    bar->addStretch();
    root->addLayout(bar);
}

void TfmScript::buildHeader(QVBoxLayout *root)
{
    paGlava = new QWidget(this);
    auto *gl = new QHBoxLayout(paGlava);
    gl->setContentsMargins(0, 0, 0, 0);
    laSkripta = new QLabel(paGlava);
    cbAllScripts = new QComboBox(paGlava);
    cbAllScripts->setEditable(true);
    cbAllScripts->setMaxVisibleItems(25);
    cbAllScripts->setMinimumWidth(220);
    cbAllScripts->setInsertPolicy(QComboBox::NoInsert);
    cbAllScripts->setContextMenuPolicy(Qt::CustomContextMenu);
    edFilter = new QLineEdit(paGlava);
    edNapaka = new QLineEdit(paGlava);
    cbStat = new QComboBox(paGlava);
    cbStat->setEditable(true);
    spFltScript = new QPushButton(paGlava);
    btRefresh = new QPushButton(paGlava);
    btRefresh->hide();
    gl->addWidget(laSkripta);
    gl->addWidget(cbAllScripts);
    laFltErr = new QLabel(paGlava);
    LabelType = new QLabel(paGlava);
    gl->addWidget(laFltErr);
    gl->addWidget(edFilter);
    gl->addWidget(edNapaka);
    gl->addWidget(LabelType);
    gl->addWidget(cbStat);
    gl->addWidget(spFltScript);
    paGlava->hide();
    root->addWidget(paGlava);
}

void TfmScript::buildOpenFilePage()
{
    tabOpenFile = new QWidget;
    auto *l = new QGridLayout(tabOpenFile);
    edDir = new QLineEdit;
    edSkripta = new QLineEdit;
    btOpenFile = new QPushButton(QStringLiteral("..."));
    btSaveScript = new QPushButton;
    btScriptPut = new QPushButton;
    btSaveScript->setEnabled(false);
    btScriptPut->setEnabled(false);
    meVse = new QPlainTextEdit;
    meVse->setLineWrapMode(QPlainTextEdit::NoWrap);
    laLargeRBStat = new QLabel;
    l->addWidget(new QLabel(QStringLiteral("Dir:")), 0, 0);
    l->addWidget(edDir, 0, 1);
    l->addWidget(btOpenFile, 0, 2);
    laSkriptName = new QLabel;
    l->addWidget(laSkriptName, 1, 0);
    l->addWidget(edSkripta, 1, 1);
    l->addWidget(laLargeRBStat, 1, 2);
    l->addWidget(meVse, 2, 0, 1, 3);
    auto *b = new QHBoxLayout;
    b->addWidget(btScriptPut);
    b->addWidget(btSaveScript);
    b->addStretch();
    l->addLayout(b, 3, 0, 1, 3);
    pcExec->addWidget(tabOpenFile);
}

void TfmScript::buildExecPage()
{
    tabExec = new QWidget;
    auto *l = new QGridLayout(tabExec);
    dbgSkripte = new TThemedDBGrid(tabExec);
    skripteModel = new QStandardItemModel(0, 2, this);
    skripteModel->setHorizontalHeaderLabels({QStringLiteral("COUNTER"), QStringLiteral("Stat")});
    dbgSkripte->setModel(skripteModel);
    dbgSkripte->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgSkripte->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgSkripte->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgSkripte->setMaximumWidth(200);
    meLong = new QPlainTextEdit;
    meLong->setLineWrapMode(QPlainTextEdit::NoWrap);
    dbmError = new QPlainTextEdit;
    dbmError->setReadOnly(true);
    dbmError->setMaximumHeight(90);
    paStat = new QWidget;
    auto *ps = new QGridLayout(paStat);
    laStevec = new QLabel;
    laCurrent = new QLabel;
    laSkriptNumber = new QLabel;
    laErrors = new QLabel;
    laError = new QLabel;
    Label1 = new QLabel;
    ps->addWidget(laStevec, 0, 0, 1, 2);
    ps->addWidget(laCurrent, 1, 0, 1, 2);
    ps->addWidget(Label1, 2, 0);
    ps->addWidget(laSkriptNumber, 2, 1);
    ps->addWidget(laError, 3, 0);
    ps->addWidget(laErrors, 3, 1);
    ps->setRowStretch(4, 1);
    paStat->hide();
    paStat->setMaximumWidth(200);
    meTekocaSkripta = new QPlainTextEdit;
    meTekocaSkripta->setReadOnly(true);
    meTekocaSkripta->hide();
    l->addWidget(dbgSkripte, 0, 0, 2, 1);
    l->addWidget(paStat, 0, 0, 2, 1);
    l->addWidget(meLong, 0, 1);
    l->addWidget(meTekocaSkripta, 0, 1);
    l->addWidget(dbmError, 1, 1);
    auto *b = new QHBoxLayout;
    spExecAllScript = new QPushButton;
    spExecOne = new QPushButton;
    // Icon buttons, told apart by their hints.
    spDelete = new QPushButton(style()->standardIcon(QStyle::SP_DialogDiscardButton), QString());
    spDeleteAll = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QString());
    sbNeizvedeno = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString());
    Label5 = new QLabel;
    btCommit = new QPushButton;
    btRollback = new QPushButton;
    btStop = new QPushButton;
    btCommit->setEnabled(false);
    btRollback->setEnabled(false);
    btStop->setEnabled(false);
    cbShowType = new QComboBox;
    cbShowType->setEditable(true);
    cbStopOnError = new QCheckBox;
    cbStopOnError->setChecked(true);
    cbThread = new QCheckBox;
    cbMess = new QCheckBox;
    cbMess->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{spExecAllScript, spExecOne, spDelete, spDeleteAll, sbNeizvedeno,
                                                       btCommit, btRollback, btStop, Label5, cbShowType,
                                                       cbStopOnError, cbThread, cbMess})
        b->addWidget(w);
    b->addStretch();
    l->addLayout(b, 2, 0, 1, 2);
    l->setColumnStretch(1, 1);
    pcExec->addWidget(tabExec);
}

void TfmScript::buildDeleteMorePage()
{
    TabDeleteMore = new QWidget;
    auto *l = new QVBoxLayout(TabDeleteMore);
    lbSkripte = new QListWidget;
    lbSkripte->setSelectionMode(QAbstractItemView::MultiSelection);
    btDelete = new QPushButton;
    l->addWidget(lbSkripte);
    l->addWidget(btDelete);
    pcExec->addWidget(TabDeleteMore);
}

void TfmScript::buildSearchPage()
{
    TabSearch = new QWidget;
    auto *l = new QGridLayout(TabSearch);
    edFindScript = new QLineEdit;
    cbFIndStat = new QComboBox;
    cbFIndStat->setEditable(true);
    edFindErr = new QLineEdit;
    edFindFlt = new QLineEdit;
    btFind = new QPushButton(QStringLiteral("&Refresh"));
    dbgSearch = new QTableWidget(0, 4);
    dbgSearch->setHorizontalHeaderLabels({QStringLiteral("SCRIPT_NAME"), QStringLiteral("SCRIPT_COUNTER"),
                                          QStringLiteral("SCRIPT_STAT"), QStringLiteral("SCRIPT_ERR")});
    dbgSearch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgSearch->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBMemo1 = new QPlainTextEdit;
    DBMemo1->setReadOnly(true);
    DBMemo2 = new QPlainTextEdit;
    DBMemo2->setReadOnly(true);
    auto *f = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{edFindScript, cbFIndStat, edFindErr, edFindFlt, btFind})
        f->addWidget(w);
    l->addLayout(f, 0, 0, 1, 2);
    l->addWidget(dbgSearch, 1, 0, 2, 1);
    l->addWidget(DBMemo1, 1, 1);
    l->addWidget(DBMemo2, 2, 1);
    pcExec->addWidget(TabSearch);
}

void TfmScript::buildStatPage()
{
    tabStat = new QWidget;
    auto *l = new QGridLayout(tabStat);
    sgStat = new QTableWidget(1, 7);
    sgStat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgStat->setSelectionBehavior(QAbstractItemView::SelectRows);
    edStatScript = new QLineEdit;
    cbN = new QCheckBox;
    cbE = new QCheckBox;
    cbD = new QCheckBox;
    btStatRefresh = new QPushButton;
    btShowScript = new QPushButton;
    auto *f = new QHBoxLayout;
    Label12 = new QLabel;
    f->addWidget(Label12);
    for (QWidget *w : std::initializer_list<QWidget *>{edStatScript, cbN, cbE, cbD, btStatRefresh, btShowScript})
        f->addWidget(w);
    l->addLayout(f, 0, 0);
    l->addWidget(sgStat, 1, 0);
    pcExec->addWidget(tabStat);
}

void TfmScript::connectControls()
{
    connect(tbOpenF, &QToolButton::clicked, this, guard(this, [this] {
        paGlava->show();
        pcExec->setCurrentWidget(tabOpenFile);
    }));
    connect(tbRun, &QToolButton::clicked, this, guard(this, &TfmScript::tbRunClick));
    connect(tbSearch, &QToolButton::clicked, this, guard(this, &TfmScript::tbSearchClick));
    connect(tbStat, &QToolButton::clicked, this, guard(this, &TfmScript::tbStatClick));
    connect(tbLargeRB, &QToolButton::clicked, this, guard(this, &TfmScript::tbLargeRBClick));
    connect(ToolButton2, &QToolButton::clicked, this, guard(this, &TfmScript::ToolButton2Click));
    connect(tbDeleteMore, &QToolButton::clicked, this, guard(this, &TfmScript::tbDeleteMoreClick));
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    connect(btOpenFile, &QPushButton::clicked, this, guard(this, &TfmScript::btOpenFileClick));
    connect(btSaveScript, &QPushButton::clicked, this, guard(this, &TfmScript::btSaveScriptClick));
    connect(btScriptPut, &QPushButton::clicked, this, guard(this, &TfmScript::btScriptPutClick));
    connect(meVse, &QPlainTextEdit::textChanged, this, guard(this, &TfmScript::meVseChange));
    connect(edSkripta, &QLineEdit::editingFinished, this, guard(this, &TfmScript::edSkriptaExit));
    typeInCapitals(edSkripta);
    connect(edDir, &QLineEdit::textChanged, this, guard(this, &TfmScript::edDirChange));
    connect(btRefresh, &QPushButton::clicked, this, guard(this, &TfmScript::btRefreshClick));
    connect(spFltScript, &QPushButton::clicked, this, guard(this, &TfmScript::spFltScriptClick));
    connect(cbAllScripts, &QComboBox::editTextChanged, this, guard(this, &TfmScript::cbAllScriptsChange));
    connect(cbAllScripts, &QComboBox::activated, this, guard(this, &TfmScript::cbAllScriptsClick));
    connect(cbAllScripts->lineEdit(), &QLineEdit::returnPressed, this, guard(this, &TfmScript::cbAllScriptsClick));
    cbAllScripts->installEventFilter(this);
    cbAllScripts->lineEdit()->installEventFilter(this);
    connect(cbAllScripts, &QWidget::customContextMenuRequested, this, guard(this, [this](const QPoint &p) {
        QMenu pmScripts(this);
        QAction *d = pmScripts.addAction(QStringLiteral("Delete"));
        d->setObjectName(QStringLiteral("Delete1"));
        connect(d, &QAction::triggered, this, guard(this, &TfmScript::Delete1Click));
        pmScripts.exec(cbAllScripts->mapToGlobal(p));
    }));
    connect(cbShowType, &QComboBox::activated, this, guard(this, &TfmScript::cbShowTypeChange));
    connect(cbStat, &QComboBox::activated, this, guard(this, &TfmScript::cbShowTypeChange));
    connect(cbFIndStat, &QComboBox::activated, this, guard(this, &TfmScript::cbShowTypeChange));
    connect(spExecAllScript, &QPushButton::clicked, this, guard(this, &TfmScript::spExecAllScriptClick));
    connect(spExecOne, &QPushButton::clicked, this, guard(this, &TfmScript::spExecOneClick));
    connect(spDelete, &QPushButton::clicked, this, guard(this, &TfmScript::spDeleteClick));
    connect(spDeleteAll, &QPushButton::clicked, this, guard(this, &TfmScript::spDeleteAllClick));
    connect(sbNeizvedeno, &QPushButton::clicked, this, guard(this, &TfmScript::sbNeizvedenoClick));
    connect(btCommit, &QPushButton::clicked, this, guard(this, &TfmScript::btCommitClick));
    connect(btRollback, &QPushButton::clicked, this, guard(this, &TfmScript::btRollbackClick));
    connect(btStop, &QPushButton::clicked, this, guard(this, &TfmScript::btStopClick));
    connect(dbgSkripte, &QAbstractItemView::clicked, this, guard(this, [this] { napolniSkriptoIzTabele(); }));
    connect(dbgSkripte, &QAbstractItemView::doubleClicked, this, guard(this, &TfmScript::spDeleteClick));
    connect(dbgSkripte->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { napolniSkriptoIzTabele(); });
    meLong->installEventFilter(this);
    connect(btDelete, &QPushButton::clicked, this, guard(this, &TfmScript::btDeleteClick));
    connect(btFind, &QPushButton::clicked, this, guard(this, &TfmScript::btFindClick));
    connect(dbgSearch, &QTableWidget::cellDoubleClicked, this, guard(this, &TfmScript::dbgSearchDblClick));
    connect(dbgSearch, &QTableWidget::currentCellChanged, this, guard(this, [this](int row) {
        const bool ok = row >= 0 && row < quFind.size();
        DBMemo1->setPlainText(ok ? quFind[row].cont : QString());
        DBMemo2->setPlainText(ok ? quFind[row].err : QString());
    }));
    connect(btStatRefresh, &QPushButton::clicked, this, guard(this, &TfmScript::btStatRefreshClick));
    connect(btShowScript, &QPushButton::clicked, this, guard(this, &TfmScript::btShowScriptClick));
    connect(sgStat, &QTableWidget::cellDoubleClicked, this, guard(this, &TfmScript::btShowScriptClick));
}

void TfmScript::setLanguage()
{
    const QString lg = lang();
    auto t = [&](const char *e, const char *s) { return langText(lg, e, s); };
    nizErrorAdd = t("ERROR ON ADDING SCRIPT   Number:", "NAPAKA PRI DODAJANJU SKRIPTE   Številka:");
    nizSkrPrazna = t("SCRIPT IS NOT EMPTY :", "SKRIPTA NI PRAZNA :");
    nizRec = t("RECORDS", "ZAPISOV");
    nizActScript = t("ENTER ACTIVE SCRIPT", "VNESI AKTIVNO SKRIPTO");
    nizNoFile = t("No file defined!", "Definiraj datoteko!");
    nizUspesno = t("SCRIPTS EXECUTED OK", "USPEŠNO IZVEDENE SKRIPTE");
    nizNeuspesno = t("SCRIPTS EXECUTED NOK", "NEUSPEŠNO IZVEDENE SKRIPTE");
    nizEnaUspesno = t("SCRIPT EXECUTED OK", "USPEŠNO IZVEDENA SKRIPTA");
    nizEnaNeUspesno = t("SCRIPT EXECUTED NOK", "NEUSPEŠNO IZVEDENA SKRIPTA");
    nizDoesntExist = t(" DOESN'T  EXISTS !", " NE OBSTAJA !");
    nizAll = t("ALL", "VSI");
    nizdelPerm = t("DELETE (PERMANENT)?", "BRISANJE (DOKONČNO)?");
    nizChange = t("CHANGE STATUS TO NOT EXECUTED?", "SPREMENI STATUS NA NEIZVRŠENO?");
    nizNi = t("THERE ARE NO CHOOSEN SCRIPTS !", "NI IZBRANIH SKRIPT !");
    nizDelete = t("DELETE CHOOSEN SCRIPTS", "BRISANJE IZBRANIH SKRIPT");
    setWindowTitle(t("EXECUTE SCRIPT", "IZVAJANJE SKRIPT"));

    const QStringList items = showTypeItems(lg, nizAll);
    for (QComboBox *c : {cbShowType, cbStat, cbFIndStat}) {
        c->clear();
        c->addItems(items);
    }
    cbShowType->setEditText(QStringLiteral("NOT EXECUTED"));
    cbStat->setEditText(nizAll);
    cbFIndStat->setCurrentIndex(0);

    const bool slo = isSlovene(lg);
    btStop->setText(slo && fmMain ? fmMain->nizStop : QStringLiteral("&Stop"));
    btCommit->setText(slo && fmMain ? fmMain->nizCommit : QStringLiteral("&Commit"));
    btRollback->setText(slo && fmMain ? fmMain->nizRollback : QStringLiteral("&Rollback"));
    tbOpenF->setToolTip(t("Open script from file", "Odpri datoteko"));
    tbRun->setToolTip(t("Execute script", "Izvedi"));
    tbLargeRB->setToolTip(t("Large RB ONLINE", "Velik RB ONLINE"));
    ToolButton2->setToolTip(t("Errors", "Napake"));
    tbExit->setToolTip(t("Exit", "Izhod"));
    tbDeleteMore->setToolTip(t("Delete scripts", "Brisanje skript"));
    laSkripta->setText(t("ACTIVE SCRIPT:", "Aktivna skripta:"));
    laLastVersion->setText(t("Last version:", "Zadnja verzija:"));
    laFltErr->setText(t("Filt./Error:", "Flt/Napaka"));
    laSkriptName->setText(t("Script:", "Skripta:"));
    Label5->setText(t("Type:", " Tip:"));
    LabelType->setText(t("Type: ", " Tip:"));
    laCurrent->setText(t("", "Trenutna"));
    laError->setText(t("Errors:", "Napaka"));
    Label1->setText(t("Script number:", "Številka skripte:"));
    Label12->setText(t("Script filter :", "Filter za ime skripte:"));
    spFltScript->setText(t("Refresh", "Osveži"));
    btScriptPut->setText(t("&Put into Table", "Shrani v tabelo"));
    btSaveScript->setText(t("&Save Script", "Shrani skripto"));
    cbStopOnError->setText(t("Break on error", "Stop na nap."));
    cbThread->setText(t("Thread", "ozadje"));
    cbMess->setText(t("Mess", "Spor"));
    spExecOne->setText(t("Execute Current Script", "Izvedi trenutno skripto"));
    spExecAllScript->setText(t("Execute All", "Izvedi vse skripte"));
    spExecOne->setToolTip(spExecOne->text());
    spExecAllScript->setToolTip(spExecAllScript->text());
    cbAllScripts->setToolTip(t("Delete - delete script", "Delete - brisanje izbrane skripte"));
    edFilter->setToolTip(t("Filter on skripts", "Filter na skripte"));
    edNapaka->setToolTip(t("filter on errors", "Filter na napake"));
    sbNeizvedeno->setToolTip(t("Set status \"NOT EXECUTED\" on choosen scripts", "Postavi status neizvedeno na vseh izbranih skriptah"));
    spDelete->setToolTip(t("Set status to deleted (on current script)", "Postavi status brisan na trenutni skripti"));
    spDeleteAll->setToolTip(t("Delete choosen scripts(permanet)", "Postavi status brisan na vse izbranih skriptah"));
    btDelete->setText(t("DELETE CHOSEN SCRIPTS", "BRISANJE IZBRANIH SKRIPT"));
    sgStat->setHorizontalHeaderLabels(slo ? QStringList{L("Skripta"), L("Uporabnik"), L("Datum"), L("OK"), L("Neizvedene"),
                                                        L("Napake"), L("Brisane")}
                                          : QStringList{L("Script"), L("User"), L("Date"), L("OK"), L("Not Executed"),
                                                        L("Errors"), L("Deleted")});
    cbN->setText(t("Scripts with Not Executed", "Skripte z neizvršenimi ukazi"));
    cbE->setText(t("Script with Errors", "Skripte z ukazi z napakami"));
    cbD->setText(t("Script with Deleted", "Skripte z brisanimi ukazi"));
    btStatRefresh->setText(t("&Refresh", "&Osveži"));
    btShowScript->setText(t("&Show Script", "Prikaži skripto"));
}

devtools::ExsOptions TfmScript::options() const
{
    devtools::ExsOptions o;
    if (!fmMain)
        return o;
    o.connUser = fmMain->connUser;
    o.scriptDateOwner = p_scriptDateOwner;
    o.perOwner = p_owner;
    o.moreInstall = fmMain->currMoreInstall;
    o.zamenjave = [](const QString &t) { return fmMain ? fmMain->zamenjave(t, QStringLiteral("SKRIPTA")) : t; };
    o.cleanPlsqlFiles = fmMain->p_hostAudit != QLatin1String("N");
    return o;
}

devtools::ScriptExecutor TfmScript::executor()
{
    devtools::ScriptExecutor ex(*fmMain->osOracle, options());
    ex.useThread = cbThread->isChecked();
    ex.texts.nizDoesntExist = nizDoesntExist;
    ex.enDisButtons = [this](bool on) { enDisButtons(on); };
    return ex;
}

devtools::ScriptStore &TfmScript::store()
{
    if (!m_store)
        m_store = std::make_unique<devtools::ScriptStore>(*fmMain->osOracle, options());
    else
        m_store->options() = options();
    return *m_store;
}

QString TfmScript::showTypeLetter() const
{
    return devtools::statusCode(cbShowType->currentText());
}

int TfmScript::currentRow() const
{
    const int r = dbgSkripte->currentIndex().row();
    return r >= 0 && r < quSkripte.size() ? r : -1;
}

void TfmScript::setCurrentRow(int row)
{
    if (row >= 0 && row < skripteModel->rowCount())
        dbgSkripte->setCurrentIndex(skripteModel->index(row, 0));
}

// ---------------------------------------------------------------- activation

void TfmScript::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    scheduleActivate();
}

void TfmScript::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        scheduleActivate();
}

void TfmScript::scheduleActivate()
{
    // Showing and activating come together: FormActivate runs once for both.
    if (m_activatePending)
        return;
    m_activatePending = true;
    QTimer::singleShot(0, this, guard(this, [this] {
        m_activatePending = false;
        FormActivate();
    }));
}

void TfmScript::FormActivate()
{
    // The job processes messages; an activation meanwhile must not start it again.
    if (!fmMain || m_inActivate)
        return;
    m_inActivate = true;
    p_napaka = false;
    if (QAction *a = fmMain->action(QStringLiteral("mmActivateLargeRB")))
        tbLargeRB->setChecked(a->isChecked());
    if (p_auto && !m_jobStarted) {
        m_jobStarted = true;
        runJob();
        jobDone = true;
        // A supervised run never leaves the window waiting for a user.
        if (supervisedRun() && !tiClose->isActive()) {
            endSupervisedRun(kExitStepFailed, QStringLiteral("SCRIPT ") + fmMain->currentScript +
                                                  QStringLiteral(": not run through; the window would stay open"));
            tiClose->start();
        }
    }
    napolniSkriptoIzTabele();
    m_inActivate = false;
}

void TfmScript::runJob()
{
    int count = 0;
    try {
        count = store().countRows(fmMain->currentScript);
    } catch (const db::EOracleError &e) {
        showMessagePoSQL(db::errorText(e));
        p_napaka = true;
        fmMain->pExecuteScriptNapaka = true;
        return;
    }
    if (count > 0) {
        tiClose->start();
        return;
    }
    odpriSkripto();
    if (meVse->toPlainText().trimmed().isEmpty()) {
        // No script text: the file was not found, and the run did not happen.
        fmMain->pExecuteScriptNapaka = true;
        p_napaka = true;
        return;
    }
    btScriptPutClick();
    if (p_napaka)
        return;
    tbRunClick();
    spExecAllScriptClick();
    if (!p_napaka)
        tiClose->start();
}

void TfmScript::closeEvent(QCloseEvent *e)
{
    if (!thread.threadNadaljuj) {
        e->ignore();
        return;
    }
    meLongExit();
    QWidget::closeEvent(e);
}

bool TfmScript::eventFilter(QObject *o, QEvent *e)
{
    if (o == meLong) {
        if (e->type() == QEvent::FocusIn)
            tekocaScr = meLong->toPlainText();
        else if (e->type() == QEvent::FocusOut)
            meLongExit();
    } else if ((o == cbAllScripts || o == cbAllScripts->lineEdit()) && e->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Delete) {
            deleteSelectedScript();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- store side

void TfmScript::loadText(const QByteArray &bytes)
{
    const QString text = devtools::decodeScriptFile(bytes);
    m_fileUtf8 = text.toUtf8() == bytes || bytes.startsWith("\xEF\xBB\xBF");
    meVse->setPlainText(devtools::scriptLines(text).join(QLatin1Char('\n')));
}

void TfmScript::odpriSkripto()
{
    currFile = edDir->text() + QLatin1Char('\\') + edSkripta->text();
    if (!edDir->text().isEmpty() && !edSkripta->text().isEmpty()) {
        QFile f(resolvePath(currFile + QStringLiteral(".sql")));
        if (f.open(QIODevice::ReadOnly)) {
            loadText(f.readAll());
            btScriptPut->setEnabled(true);
            return;
        }
    }
    superviseLog(QStringLiteral("SCRIPT: file not found: ") + resolvePath(currFile + QStringLiteral(".sql")));
    const QString chosen = chooseFile ? chooseFile(this, edDir->text())
                                      : QFileDialog::getOpenFileName(this, QString(), resolvePath(edDir->text()),
                                                                     QStringLiteral("SQL (*.sql);;* (*)"));
    if (chosen.isEmpty())
        return;
    QFile f(resolvePath(chosen));
    if (!f.open(QIODevice::ReadOnly))
        return;
    currFile = chosen;
    if (fmMain)
        TfmMain::FileDirName(chosen, fmMain->currentScript, fmMain->currentScriptDir);
    loadText(f.readAll());
    QString name = chosen;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('\\'));
    if (slash >= 0) {
        edDir->setText(chosen.left(slash));
        name = name.mid(slash + 1, 100);
        name.chop(4);   // the extension
    }
    edSkripta->setText(name.toUpper());
    if (fmMain)
        fmMain->currentScript = edSkripta->text();
    btScriptPut->setEnabled(true);
}

void TfmScript::btOpenFileClick()
{
    odpriSkripto();
    btSaveScript->setEnabled(false);
}

void TfmScript::meVseChange()
{
    btSaveScript->setEnabled(true);
    if (!meVse->toPlainText().isEmpty())
        btScriptPut->setEnabled(true);
}

void TfmScript::btSaveScriptClick()
{
    if (currFile.isEmpty()) {
        showMessagePoSQL(nizNoFile);
        return;
    }
    QString path = currFile;
    if (!QFile::exists(resolvePath(path)) && QFile::exists(resolvePath(path + QStringLiteral(".sql"))))
        path += QStringLiteral(".sql");
    QFile f(resolvePath(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        showMessagePoSQL(f.errorString());
        return;
    }
    const QString text = meVse->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    f.write(m_fileUtf8 ? text.toUtf8() : toAnsi(text));
    f.close();
    showMessagePoSQL(fmMain ? fmMain->nizDone : QStringLiteral("Done"));
}

void TfmScript::edSkriptaExit()
{
    if (fmMain)
        fmMain->currentScript = edSkripta->text();
}

void TfmScript::edDirChange()
{
    if (fmMain)
        fmMain->currentScriptDir = edDir->text();
}

void TfmScript::shraniVTabelo(devtools::CutResult &result)
{
    result = store().store(edSkripta->text().toUpper(), meVse->toPlainText());
    if (result.failed)
        showMessagePoSQL(nizErrorAdd + QString::number(result.failedCounter) + QStringLiteral("\r\n") + result.failedLines +
                         QStringLiteral("\r\n") + result.error);
}

void TfmScript::btScriptPutClick()
{
    if (!fmMain)
        return;
    if (fmMain->currentScript.isEmpty())
        fmMain->currentScript = edSkripta->text();
    if (fmMain->currentScript.isEmpty()) {
        showMessagePoSQL(nizActScript);
        return;
    }
    if (edSkripta->text().isEmpty())
        edSkripta->setText(fmMain->currentScript.toUpper());
    int count = 0;
    try {
        count = store().countRows(edSkripta->text().toUpper());
    } catch (const db::EOracleError &e) {
        showMessagePoSQL(db::errorText(e));
        p_napaka = true;
        if (p_auto)
            fmMain->pExecuteScriptNapaka = true;
        return;
    }
    if (count > 0) {
        if (!p_auto)
            showMessagePoSQL(nizSkrPrazna + QString::number(count) + QLatin1Char(' ') + nizRec);
        return;
    }
    devtools::CutResult res;
    shraniVTabelo(res);
    if (res.failed) {
        // Nothing was kept: no list, no run, no last version.
        p_napaka = true;
        if (p_auto)
            fmMain->pExecuteScriptNapaka = true;
        return;
    }
    napolniSeznamSkript();
    cbAllScripts->setEditText(edSkripta->text());
    zadnjaSkripta.clear();
    tbRunClick();
    TfmtableUtil::ShraniLastVer(edSkripta->text());
    laVerzija->setText(TfmtableUtil::GetLastVer());
}

void TfmScript::napolniSeznamSkript()
{
    const QString keep = cbAllScripts->currentText();
    cbAllScripts->clear();
    currFile.clear();
    try {
        cbAllScripts->addItems(store().scriptNames());
    } catch (const db::EOracleError &e) {
        showMessagePoSQL(db::errorText(e));
    }
    cbAllScripts->setEditText(keep);
}

void TfmScript::napolniSkriptoIzTabele()
{
    const int r = currentRow();
    if (!quSkripteOpen || r < 0)
        return;
    const devtools::ExsRow &row = quSkripte[r];
    dbmError->setPlainText(row.err);
    const QString key = row.name + QLatin1Char('#') + QString::number(row.counter);
    if (key == zadnjaSkripta)
        return;
    zadnjaSkripta = key;
    try {
        meLong->setPlainText(store().readText(row));
    } catch (const db::EOracleError &e) {
        meLong->setPlainText(row.cont);
        showMessagePoSQL(db::errorText(e));
    }
    tekocaScr = meLong->toPlainText();
}

void TfmScript::meLongExit()
{
    const int r = currentRow();
    if (r < 0 || !quSkripteOpen || meLong->toPlainText() == tekocaScr)
        return;
    try {
        store().writeText(quSkripte[r], meLong->toPlainText());
        tekocaScr = meLong->toPlainText();
    } catch (const db::EOracleError &e) {
        showMessagePoSQL(db::errorText(e));
    }
}

// ---------------------------------------------------------------- run side

void TfmScript::postaviSkripte()
{
    // The listing texts depend on p_owner; ScriptStore builds them per call.
    napolniSeznamSkript();
}

void TfmScript::fillSkripteModel()
{
    skripteModel->removeRows(0, skripteModel->rowCount());
    for (const devtools::ExsRow &r : quSkripte)
        skripteModel->appendRow({new QStandardItem(QString::number(r.counter)), new QStandardItem(r.stat)});
    if (!quSkripte.isEmpty())
        setCurrentRow(0);
}

void TfmScript::tbRunClick()
{
    pcExec->setCurrentWidget(tabExec);
    paGlava->show();
    btRefreshClick();
}

void TfmScript::btRefreshClick()
{
    if (!fmMain || fmMain->currentScript.isEmpty())
        return;
    try {
        quSkripte = store().list(fmMain->currentScript, showTypeLetter(), edNapaka->text().toUpper(), edFilter->text());
        quSkripteOpen = true;
        m_listedScript = fmMain->currentScript;
    } catch (const db::EOracleError &e) {
        quSkripte.clear();
        quSkripteOpen = false;
        showMessagePoSQL(db::errorText(e));
    }
    zadnjaSkripta = QString::fromLatin1(kSentinel);
    fillSkripteModel();
    if (quSkripte.isEmpty()) {
        meLong->clear();
        dbmError->clear();
    }
    napolniSkriptoIzTabele();
}

void TfmScript::restoreListView()
{
    dbgSkripte->show();
    dbgSkripte->setModel(skripteModel);
    meLong->show();
    dbmError->show();
    paStat->hide();
    meTekocaSkripta->hide();
    btStop->setEnabled(false);
    QApplication::restoreOverrideCursor();
}

void TfmScript::cbShowTypeChange()
{
    cbShowType->setEditText(cbShowType->currentText().toUpper());
    restoreListView();
    btRefreshClick();
}

void TfmScript::cbAllScriptsChange()
{
    p_zadVnosFilterSkripta = cbAllScripts->currentText();
}

void TfmScript::cbAllScriptsClick()
{
    const QString name = cbAllScripts->currentText().toUpper();
    cbAllScripts->setEditText(name);
    if (fmMain)
        fmMain->currentScript = name;
    if (pcExec->currentWidget() != tabOpenFile) {
        if (cbShowType->currentText() == QLatin1String("NOT EXECUTED"))
            cbShowType->setEditText(QStringLiteral("A - ") + nizAll);
        tbRunClick();
    }
    napolniSkriptoIzTabele();
}

void TfmScript::spFltScriptClick()
{
    currFile.clear();
    QStringList names;
    try {
        names = store().filterScripts(cbAllScripts->currentText().toUpper() + QLatin1Char('%'),
                                      devtools::statusCode(cbStat->currentText()), edNapaka->text().toUpper(),
                                      edFilter->text());
    } catch (const db::EOracleError &e) {
        showMessagePoSQL(db::errorText(e));
        return;
    }
    cbAllScripts->clear();
    cbAllScripts->addItems(names);
    cbAllScripts->setEditText(names.value(0));
    if (!cbStat->currentText().isEmpty())
        cbShowType->setEditText(cbStat->currentText());
    cbAllScriptsClick();
}

void TfmScript::enDisButtons(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{spExecOne, spExecAllScript, btRefresh, cbShowType, sbNeizvedeno,
                                                       spDelete, spDeleteAll, cbAllScripts, dbgSkripte})
        w->setEnabled(on);
    thread.threadNadaljuj = on;
}

bool TfmScript::ExecScript()
{
    const int r = currentRow();
    if (r < 0 || !fmMain)
        return true;
    devtools::ScriptExecutor ex = executor();
    devtools::ExsRow &row = quSkripte[r];
    bool ok = false;
    try {
        ok = devtools::execRow(store(), ex, row);
    } catch (const db::EOracleError &e) {
        // The outcome could not be recorded.
        showMessagePoSQL(db::errorText(e));
        return false;
    }
    QApplication::restoreOverrideCursor();
    skripteModel->setItem(r, 1, new QStandardItem(row.stat));
    dbmError->setPlainText(row.err);
    return ok;
}

void TfmScript::spExecOneClick()
{
    const bool ok = ExecScript();
    showMessagePoSQL(ok ? nizEnaUspesno : nizEnaNeUspesno);
    btCommitClick();
}

void TfmScript::spExecAllScriptClick()
{
    if (!fmMain)
        return;
    dbgSkripte->hide();
    paStat->show();
    meTekocaSkripta->show();
    meLong->hide();
    dbmError->hide();
    for (QLabel *l : {laStevec, laCurrent, laSkriptNumber, laErrors})
        l->clear();
    konec = false;
    btStop->setEnabled(true);
    cbShowType->setCurrentIndex(0);

    // The statements of the script listed last; the total counts the chooser's script.
    const QString name = m_listedScript;
    devtools::ScriptExecutor ex = executor();
    ex.processEvents = [] { QApplication::processEvents(); };
    devtools::RunHooks hooks;
    hooks.breakOnError = cbStopOnError->isChecked();
    hooks.countedScript = cbAllScripts->currentText().toUpper();
    hooks.stopRequested = [this] { return konec; };
    hooks.onTotal = [this](int total) { laStevec->setText(QString::number(total)); };
    hooks.onStatement = [&](int running, const devtools::ExsRow &row, const QString &text) {
        meTekocaSkripta->setPlainText(text);
        laCurrent->setText(QString::number(running));
        laSkriptNumber->setText(QString::number(row.counter));
    };
    hooks.onError = [this](int errors) { laErrors->setText(QString::number(errors)); };
    hooks.onBreak = [&](const devtools::ExsRow &, const QString &text) {
        konec = true;
        if (cbMess->isChecked())
            ShowMsgBox(fmMain->nizError + QStringLiteral(":\r\n\r\n") + text, mtConfirmation, msgButtons({mbYes}), 0,
                       fmMain->currLanguage);
    };
    devtools::RunResult res;
    try {
        res = devtools::runAll(store(), ex, name, edNapaka->text().toUpper(), edFilter->text(), hooks);
    } catch (const db::EOracleError &e) {
        restoreListView();
        showMessagePoSQL(db::errorText(e));
        p_napaka = true;
        fmMain->pExecuteScriptNapaka = true;
        return;
    }
    laErrors->setText(QString::number(res.errors));
    restoreListView();
    btRefreshClick();
    if (res.broke) {
        p_napaka = true;
        fmMain->pExecuteScriptNapaka = true;
        return;
    }
    btCommitClick();
    // A run that met errors reports them to the batch (hosted status, close).
    fmMain->pExecuteScriptNapaka = res.errors > 0;
    if (res.errors > 0) {
        p_auto = false;
        showMessagePoSQL(nizNeuspesno);
    } else if (!p_auto) {
        showMessagePoSQL(nizUspesno);
    }
    edSkripta->clear();
}

void TfmScript::btCommitClick()
{
    if (fmMain) {
        try {
            fmMain->osOracle->Commit();
        } catch (const db::EOracleError &e) {
            showMessagePoSQL(db::errorText(e));
        }
    }
    btCommit->setEnabled(false);
    btRollback->setEnabled(false);
}

void TfmScript::btRollbackClick()
{
    btRefreshClick();
    btCommit->setEnabled(false);
    btRollback->setEnabled(false);
}

void TfmScript::btStopClick()
{
    konec = true;
}

void TfmScript::showMessagePoSQL(const QString &text)
{
    QApplication::restoreOverrideCursor();
    ShowMsgBox(text, mtInformation, msgButtons({mbOK}), 0, lang());
}

void TfmScript::tbLargeRBClick()
{
    if (!fmMain)
        return;
    fmMain->mmActivateLargeRBClick();
    if (QAction *a = fmMain->action(QStringLiteral("mmActivateLargeRB")))
        tbLargeRB->setChecked(a->isChecked());
}

void TfmScript::ToolButton2Click()
{
    auto *w = new TfmErrors(nullptr);
    w->show();
}

// ---------------------------------------------------------------- maintenance

void TfmScript::spDeleteClick()
{
    const int r = currentRow();
    if (r < 0)
        return;
    zadnjaSkripta = QString::fromLatin1(kSentinel);
    napolniSkriptoIzTabele();
    try {
        store().toggleDeleted(quSkripte[r]);
    } catch (const db::EOracleError &e) {
        showMessagePoSQL(db::errorText(e));
        return;
    }
    skripteModel->setItem(r, 1, new QStandardItem(quSkripte[r].stat));
    btCommit->setEnabled(true);
    btRollback->setEnabled(true);
}

void TfmScript::sbNeizvedenoClick()
{
    if (ShowMsgBox(nizChange, mtConfirmation, msgButtons({mbYes, mbNo}), 0, lang()) == mrNo)
        return;
    try {
        store().resetToNotExecuted(cbAllScripts->currentText().toUpper());
    } catch (const db::EOracleError &e) {
        showMessagePoSQL(db::errorText(e));
        return;
    }
    tbRunClick();
}

void TfmScript::spDeleteAllClick()
{
    if (!fmMain)
        return;
    if (!brezVprasanja && ShowMsgBox(nizdelPerm, mtConfirmation, msgButtons({mbYes, mbNo}), 0, lang()) != mrYes)
        return;
    edFilter->clear();
    try {
        if (showTypeLetter() != QLatin1String("A")) {
            // Exactly the rows the list shows.
            store().deleteRows(quSkripte);
            btCommitClick();
            btRefreshClick();
        } else {
            store().deleteScript(fmMain->currentScript);
            btRefreshClick();
            btCommitClick();
            napolniSeznamSkript();
            cbAllScripts->setFocus();
        }
    } catch (const db::EOracleError &e) {
        showMessagePoSQL(db::errorText(e));
    }
}

void TfmScript::deleteSelectedScript()
{
    brezVprasanja = true;
    cbShowType->setEditText(QStringLiteral("A - ") + nizAll);
    const int index = cbAllScripts->currentIndex();
    if (index < 0 || cbAllScripts->itemText(index) != cbAllScripts->currentText()) {
        showMessagePoSQL(QStringLiteral("NI IZBRANEGA"));
    } else {
        const QString name = cbAllScripts->itemText(index).toUpper();
        if (fmMain)
            fmMain->currentScript = name;
        cbAllScripts->setEditText(name);
        spDeleteAllClick();
        cbAllScripts->setEditText(p_zadVnosFilterSkripta);
    }
    brezVprasanja = false;
}

void TfmScript::Delete1Click()
{
    showMessagePoSQL(cbAllScripts->currentText());
}

void TfmScript::hideGlavaShow(QWidget *page)
{
    paGlava->hide();
    pcExec->setCurrentWidget(page);
}

void TfmScript::tbDeleteMoreClick()
{
    hideGlavaShow(TabDeleteMore);
    currFile.clear();
    lbSkripte->clear();
    try {
        lbSkripte->addItems(store().scriptNames());
    } catch (const db::EOracleError &e) {
        showMessagePoSQL(db::errorText(e));
    }
}

void TfmScript::btDeleteClick()
{
    const auto selected = lbSkripte->selectedItems();
    if (selected.isEmpty()) {
        showMessagePoSQL(nizNi);
        return;
    }
    if (ShowMsgBox(nizDelete + QStringLiteral(" : ") + QString::number(selected.size()) + QStringLiteral(" ?"),
                   mtConfirmation, msgButtons({mbYes, mbNo}), 0, lang()) != mrYes)
        return;
    try {
        for (QListWidgetItem *it : selected) {
            store().deleteScript(it->text());
            fmMain->osOracle->Commit();
        }
    } catch (const db::EOracleError &e) {
        showMessagePoSQL(db::errorText(e));
    }
    tbDeleteMoreClick();
}

void TfmScript::tbSearchClick()
{
    hideGlavaShow(TabSearch);
    if (dbgSearch->rowCount() == 0 && quFind.isEmpty())
        btFindClick();
}

void TfmScript::btFindClick()
{
    try {
        quFind = store().search(edFindScript->text().toUpper(), devtools::statusCode(cbFIndStat->currentText()),
                                edFindErr->text(), edFindFlt->text());
    } catch (const db::EOracleError &e) {
        showMessagePoSQL(db::errorText(e));
        return;
    }
    dbgSearch->setRowCount(int(quFind.size()));
    for (int i = 0; i < quFind.size(); ++i) {
        const devtools::ExsRow &r = quFind[i];
        const QStringList cells = {r.name, QString::number(r.counter), r.stat, r.err};
        for (int c = 0; c < cells.size(); ++c)
            dbgSearch->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    if (!quFind.isEmpty())
        dbgSearch->setCurrentCell(0, 0);
}

void TfmScript::dbgSearchDblClick()
{
    const int r = dbgSearch->currentRow();
    if (r < 0 || r >= quFind.size())
        return;
    const devtools::ExsRow found = quFind[r];
    paGlava->show();
    pcExec->setCurrentWidget(tabExec);
    cbAllScripts->setEditText(found.name);
    cbShowType->setEditText(QStringLiteral("A-VSI"));
    cbAllScriptsClick();
    int best = -1;
    for (int i = 0; i < quSkripte.size(); ++i)
        if (quSkripte[i].counter <= found.counter)
            best = i;
    setCurrentRow(best < 0 ? 0 : best);
    napolniSkriptoIzTabele();
}

void TfmScript::tbStatClick()
{
    hideGlavaShow(tabStat);
    if (!sgStat->item(0, 0) || sgStat->item(0, 0)->text().isEmpty())
        btStatRefreshClick();
}

void TfmScript::btStatRefreshClick()
{
    QVector<devtools::ScriptStore::StatRow> rows;
    try {
        rows = store().statistics(edStatScript->text().toUpper());
    } catch (const db::EOracleError &e) {
        showMessagePoSQL(db::errorText(e));
        return;
    }
    const bool filter = cbN->isChecked() || cbE->isChecked() || cbD->isChecked();
    struct GridRow {
        QString cells[7];
    };
    QVector<GridRow> kept;
    GridRow cur;
    bool open = false;
    QString lastName;
    auto keep = [&](const GridRow &g) {
        if (!filter) {
            kept << g;
            return;
        }
        if ((cbN->isChecked() && !g.cells[4].isEmpty()) || (cbE->isChecked() && !g.cells[5].isEmpty()) ||
            (cbD->isChecked() && !g.cells[6].isEmpty()))
            kept << g;
    };
    for (const auto &r : rows) {
        if (!open || r.name != lastName) {
            if (open)
                keep(cur);
            cur = GridRow();
            cur.cells[0] = r.name;
            cur.cells[1] = p_owner ? r.owner : QString();
            cur.cells[2] = r.date;
            open = true;
            lastName = r.name;
        }
        const int col = int(QStringLiteral("__XNED").indexOf(r.stat.left(1))) + 1;
        if (col >= 3) {
            // Rows of one script stored at different moments add up.
            const int before = cur.cells[col].toInt();
            cur.cells[col] = QString::number(before + r.count);
        }
    }
    if (open)
        keep(cur);
    sgStat->setRowCount(qMax(1, int(kept.size())));
    sgStat->clearContents();
    for (int i = 0; i < kept.size(); ++i)
        for (int c = 0; c < 7; ++c)
            sgStat->setItem(i, c, new QTableWidgetItem(kept[i].cells[c]));
}

void TfmScript::btShowScriptClick()
{
    const int r = sgStat->currentRow() < 0 ? 0 : sgStat->currentRow();
    const QTableWidgetItem *it = sgStat->item(r, 0);
    if (!it || it->text().isEmpty())
        return;
    paGlava->show();
    pcExec->setCurrentWidget(tabExec);
    cbAllScripts->setEditText(it->text());
    cbAllScriptsChange();
    if (cbD->isChecked())
        cbShowType->setCurrentIndex(2);
    if (cbN->isChecked())
        cbShowType->setCurrentIndex(0);
    if (cbE->isChecked())
        cbShowType->setCurrentIndex(3);
    spFltScriptClick();
}

} // namespace vesk
