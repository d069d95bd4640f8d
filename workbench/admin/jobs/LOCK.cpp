/*
 * Lists and clears semaphores and alarms registered in Oracle, searches and deletes their log, and
 * edits the locking parameters. The constructor builds four tab pages in code; the slots then fill
 * them from three datasets, quList, quLog and quLocking, which share the base window's session.
 * Text results from the first two pages go through showResults to the memo page, whose Back button
 * returns to the page kept in p_lastTab. Parameter edits are collected on screen and written in
 * one go by btSaveParamClick. TfmLockOra19 is the same window with a different block for stopping
 * the job.
 */
#include "admin/jobs/LOCK.h"

#include "admin/jobs/dmUser.h"
#include "admin/jobs/iVeskSQLUtils.h"
#include "admin/jobs/jobPanel.h"
#include "admin/jobs/jobWidgets.h"
#include "admin/jobs/lockLog.h"
#include "db/dataset.h"
#include "db/qt/DataSetModel.h"
#include "shell/defaultButton.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTime>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vesk {

namespace {

using jobs::checkBox;
using jobs::dataGrid;
using jobs::pushButton;
using jobs::radioButton;

QLineEdit *edit(QWidget *parent, const char *name, const QString &text = QString(), int width = 0)
{
    return jobs::lineEdit(parent, name, text, width);
}

// The object name matters beyond styling: setLanguage finds captions that have no member of their
// own by this name.
QLabel *caption(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Two-digit day and month are needed where the text is used unparsed: btDetStatClick compares it
// with Oracle's DD.MM.YYYY text, so "5.3.2024" would not match "05.03.2024".
QString today() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")); }

} // namespace

// Passes false for scheduler; TfmLockOra19 passes true through the protected path below and shares
// the rest of the construction.
TfmLock::TfmLock(QWidget *parent) : TfmLock(false, parent) {}

// The datasets take session() from the base, which is already constructed when they are created.
// They must exist before buildUi, because the grids are bound to them there.
TfmLock::TfmLock(bool scheduler, QWidget *parent)
    : TServerJobForm(jobs::lockServerJob(), scheduler, parent),
      quList(std::make_unique<db::TOracleDataSet>(session())), quLog(std::make_unique<db::TOracleDataSet>(session())),
      quLocking(std::make_unique<db::TOracleDataSet>(session()))
{
    setObjectName(scheduler ? QStringLiteral("fmLockOra19") : QStringLiteral("fmLock"));
    setWindowTitle(QStringLiteral("LOCKING"));
    refreshAfterCancelledStopJob = true;
    platformBoxesInEnglish = true;
    quList->ReadOnly = true;
    quLog->ReadOnly = true;
    // Edits in the grid stay in the dataset's cache; shraniLockingMode writes the changed rows
    // itself when the user saves.
    quLocking->CachedUpdates = true;
    quLocking->UpdatingTable = QStringLiteral("TLVR.PR107PAR");
    // The same attribute can have several rows, one per SIFRA107, so the mode is edited in a grid
    // and not as a single value. STAT_107 = '1' is also the condition used by the parameter reads
    // and writes below.
    quLocking->SQL = QStringLiteral("select rowid, sifra007, app__007, userdef1, wksid107, sifrax31, val1_107, sifra107 "
                                    "from TLVR.PR107PAR where ATTR_007 = 'aiLockingMode' and STAT_107 = '1'");
    // Remembers which rows were changed, by key. Posting the same row twice adds its key once, so
    // shraniLockingMode sends one update with the latest value.
    quLocking->AfterPost = [this](db::TOracleDataSet &ds) {
        const QString key = ds.FieldAsString(QStringLiteral("SIFRA107"));
        if (!FLockingModeParams.contains(key))
            FLockingModeParams << key;
    };
    buildUi();
    // Needs the pages from buildUi. It gives Back a target before showResults has run for the
    // first time.
    p_lastTab = tabList;
    // Must follow buildUi, as it changes the texts of finished widgets.
    setLanguage();
    pcList->setCurrentWidget(tabList);
}

TfmLock::~TfmLock()
{
    // The children go after this part of the window: the duration field that
    // loses its focus and the pages that change must not call back into it.
    edDurationTime->disconnect(this);
    // Without this, removing pages during destruction could emit currentChanged and run
    // pcListChange on a half-destroyed window.
    pcList->disconnect(this);
    // The models go with their grids; detach them before the datasets go.
    for (db::DataSetModel *m : {mdList, mdLog, mdLocking})
        m->setDataSet(nullptr);
}

// Puts the base's menu and job panel above the four pages. The pages are created without a parent
// and addTab takes ownership of them. Captions are given in English here, and setLanguage replaces
// them for Slovene.
void TfmLock::buildUi()
{
    auto *v = new QVBoxLayout(this);
    addMenu(v);
    v->addWidget(paJob);
    btStart->setText(QStringLiteral("&Start Semaphor Server"));
    btStop->setText(QStringLiteral("&Stop Semaphor Server"));
    pcList = new QTabWidget(this);
    pcList->setObjectName(QStringLiteral("pcList"));
    tabList = buildListPage();
    tabHist = buildHistoryPage();
    tabParam = buildParamPage();
    tabMemo = buildMemoPage();
    pcList->addTab(tabList, QStringLiteral("Browse current actions"));
    pcList->addTab(tabHist, QStringLiteral("Action history"));
    pcList->addTab(tabParam, QStringLiteral("Locking parameters"));
    pcList->addTab(tabMemo, QStringLiteral("Results"));
    v->addWidget(pcList, 1);
    // Connected after the tabs are added, because adding the first tab already emits
    // currentChanged.
    connect(pcList, &QTabWidget::currentChanged, this, safeSlot(this, &TfmLock::pcListChange));
    connect(btJobRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmLock::btJobRefreshClick));
    resize(980, 680);
}

// Builds the page for current registrations. The filter fields are read by RefreshSemAlm, and the
// radio pair decides between the semaphor table and the alarm table for both the list and the
// counts.
QWidget *TfmLock::buildListPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabList"));
    auto *v = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    edConn = edit(page, "edConn");
    edUpor = edit(page, "edUpor");
    edTip = edit(page, "edTip");
    edContent = edit(page, "edContent");
    laUpor = caption(page, "laUpor", QStringLiteral("User :"));
    top->addWidget(caption(page, "laConn", QStringLiteral("Connection : ")));
    top->addWidget(edConn);
    top->addWidget(laUpor);
    top->addWidget(edUpor);
    top->addWidget(caption(page, "laTip", QStringLiteral("Type : ")));
    top->addWidget(edTip);
    top->addWidget(caption(page, "laContent", QStringLiteral("Content: ")));
    top->addWidget(edContent);
    v->addLayout(top);
    auto *row = new QHBoxLayout;
    rbSemaphor = radioButton(page, "rbSemaphor", QStringLiteral("Semaphor"), true);
    rbAlarm = radioButton(page, "rbAlarm", QStringLiteral("Alarm"), false);
    btRefresh = pushButton(page, "btRefresh", QStringLiteral("&Prepare"));
    btList = pushButton(page, "btList", QStringLiteral("&List"));
    setDefaultButton(this, btList);
    btExit = pushButton(page, "btExit", QStringLiteral("Exit"));
    for (QWidget *w : std::initializer_list<QWidget *>{rbSemaphor, rbAlarm, btRefresh, btList, btExit})
        row->addWidget(w);
    row->addStretch();
    v->addLayout(row);
    dbgList = dataGrid(page, "dbgList", mdList, quList.get());
    v->addWidget(dbgList, 1);
    auto *bottom = new QHBoxLayout;
    // Empty until btListClick writes the total into it.
    laVseh = caption(page, "laVseh", QString());
    btCloseConn = pushButton(page, "btCloseConn", QStringLiteral("&Erase current connection"));
    btCheckResults = pushButton(page, "btCheckResults", QStringLiteral("Check summary"));
    bottom->addWidget(caption(page, "laStAlarmov", QStringLiteral("All : ")));
    bottom->addWidget(laVseh);
    bottom->addStretch();
    bottom->addWidget(btCloseConn);
    bottom->addWidget(btCheckResults);
    v->addLayout(bottom);
    connect(btRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmLock::btRefreshClick));
    connect(btList, &QPushButton::clicked, this, safeSlot(this, &TfmLock::btListClick));
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(btCloseConn, &QPushButton::clicked, this, safeSlot(this, &TfmLock::btCloseConnClick));
    connect(btCheckResults, &QPushButton::clicked, this, safeSlot(this, &TfmLock::btCheckResultsClick));
    // One connection is enough for the pair: the buttons exclude each other, so choosing "Alarm"
    // also toggles "Semaphor".
    connect(rbSemaphor, &QRadioButton::toggled, this, safeSlot(this, &TfmLock::rbSemaphorClick));
    return page;
}

// Builds the log page: search fields and grid on top, the code boxes that narrow the search, then
// log deletion and the per-minute statistic. The statistic has its own date and time fields and
// does not use those of the search.
QWidget *TfmLock::buildHistoryPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabHist"));
    auto *v = new QVBoxLayout(page);
    auto *top = new QGridLayout;
    edLConn = edit(page, "edLConn");
    edLType = edit(page, "edLType");
    edLValue = edit(page, "edLValue");
    edLDate = edit(page, "edLDate", QString(), 100);
    edTimeFrom = edit(page, "edTimeFrom", QString(), 70);
    edTimeTo = edit(page, "edTimeTo", QString(), 70);
    edLTraja = edit(page, "edLTraja", QStringLiteral("0"), 60);
    // Nine digits at most, so the largest value, 999999999, still fits the integer variable
    // "traja". Empty is allowed and becomes 0 in btLRefreshClick.
    edLTraja->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), edLTraja));
    edLUser = edit(page, "edLUser");
    int c = 0;
    // Places caption and field side by side, four pairs to a row of eight columns. c counts
    // columns: the fifth pair starts at c = 8, which gives row 8 / 8 = 1 and columns 0 and 1.
    auto add = [&](const char *name, const QString &text, QWidget *w) {
        top->addWidget(caption(page, name, text), c / 8, c % 8);
        top->addWidget(w, c / 8, c % 8 + 1);
        c += 2;
    };
    add("laLconn", QStringLiteral("Connection :"), edLConn);
    add("laLType", QStringLiteral("Type :"), edLType);
    add("laLValue", QStringLiteral("Value:"), edLValue);
    add("laLUser", QStringLiteral("User:"), edLUser);
    add("laLdate", QStringLiteral("Date :"), edLDate);
    add("laTimeFrom", QStringLiteral("Ura od :"), edTimeFrom);
    add("laTimeTo", QStringLiteral("Ura do :"), edTimeTo);
    add("lalTraja", QStringLiteral("Duration>="), edLTraja);
    v->addLayout(top);
    auto *row = new QHBoxLayout;
    rbLSemaphor = radioButton(page, "rbLSemaphor", QStringLiteral("Semaphor"), true);
    rbLAlarm = radioButton(page, "rbLAlarm", QStringLiteral("Alarm"), false);
    btLRefresh = pushButton(page, "btLRefresh", QStringLiteral("&Refresh"));
    setDefaultButton(this, btLRefresh);
    spPrint = pushButton(page, "spPrint", QStringLiteral("Prepare"));
    spPrint->setToolTip(QStringLiteral("Prepare fro print"));
    for (QWidget *w : std::initializer_list<QWidget *>{rbLSemaphor, rbLAlarm, btLRefresh, spPrint})
        row->addWidget(w);
    row->addWidget(caption(page, "laLTrajaUnit", QStringLiteral("s")));
    row->addStretch();
    v->addLayout(row);
    dbgLog = dataGrid(page, "dbgLog", mdLog, quLog.get());
    dbgLog->setToolTip(QStringLiteral("Double click - take value"));
    // Hidden until a search has opened quLog. fetchWholeLog reads this state as "nothing prepared
    // yet", so showing the grid anywhere else would let the reports run without data.
    dbgLog->setVisible(false);
    v->addWidget(dbgLog, 1);
    pcCB = new QStackedWidget(page);
    pcCB->setObjectName(QStringLiteral("pcCB"));
    auto *tabS = new QWidget, *tabA = new QWidget;
    tabS->setObjectName(QStringLiteral("tabS"));
    tabA->setObjectName(QStringLiteral("tabA"));
    auto *ls = new QHBoxLayout(tabS), *la = new QHBoxLayout(tabA);
    // Creates one box per entry of lockCodes(), in the same order. btLRefreshClick and setLanguage
    // pair codeBoxes[i] with lockCodes()[i], so neither list may be reordered or filtered alone.
    for (const jobs::LockCode &code : jobs::lockCodes()) {
        auto *cb = new QCheckBox(QString::fromUtf8(code.eng), code.alarm ? tabA : tabS);
        cb->setObjectName(QLatin1String(code.box));
        const QString k = QLatin1String(code.code);
        // These codes start ticked, so the first search, started by FormActivate, already has a
        // selection for both kinds.
        cb->setChecked(k == QLatin1String("Z") || k == QLatin1String("O") || k == QLatin1String("D") ||
                       k == QLatin1String("AI") || k == QLatin1String("AB"));
        (code.alarm ? la : ls)->addWidget(cb);
        codeBoxes << cb;
    }
    ls->addStretch();
    la->addStretch();
    // The order fixes the page numbers used by rbLSemaphorClick: 0 for semaphores, 1 for alarms.
    pcCB->addWidget(tabS);
    pcCB->addWidget(tabA);
    v->addWidget(pcCB);
    auto *del = new QHBoxLayout;
    edDateDelete = edit(page, "edDateDelete", QString(), 100);
    btLogDelete = pushButton(page, "btLogDelete", QStringLiteral("Delete"));
    btTruncateTable = pushButton(page, "btTruncateTable", QStringLiteral("&Delete complete Log"));
    btListOpen = pushButton(page, "btListOpen", QStringLiteral("&List all open Locks"));
    del->addWidget(caption(page, "laDeleteLog", QStringLiteral("Delete log <")));
    del->addWidget(edDateDelete);
    del->addWidget(btLogDelete);
    del->addWidget(btTruncateTable);
    del->addStretch();
    del->addWidget(btListOpen);
    v->addLayout(del);
    auto *stat = new QHBoxLayout;
    edDatum = edit(page, "edDatum", QString(), 100);
    // Hours and minutes are joined as plain text in btDetStatClick, so they need two digits: "09",
    // not "9".
    edOdUra = edit(page, "edOdUra", QStringLiteral("14"), 36);
    edOdMin = edit(page, "edOdMin", QStringLiteral("30"), 36);
    edDoUra = edit(page, "edDoUra", QStringLiteral("16"), 36);
    edDoMin = edit(page, "edDoMin", QStringLiteral("00"), 36);
    edNr = edit(page, "edNr", QStringLiteral("0"), 60);
    // Its own radio group, apart from "Semaphor"/"Alarm" above: created in the
    // page, ">=" would untick "Semaphor".
    auto *kind = new QWidget(page);
    rbVecje = radioButton(kind, "rbVecje", QStringLiteral(">="), true);
    rbManjse = radioButton(kind, "rbManjse", QStringLiteral("<="), false);
    auto *kl = new QHBoxLayout(kind);
    kl->setContentsMargins(0, 0, 0, 0);
    kl->addWidget(rbVecje);
    kl->addWidget(rbManjse);
    cbAlarm = new QCheckBox(QStringLiteral("Alarm"), page);
    cbAlarm->setObjectName(QStringLiteral("cbAlarm"));
    cbAlarm->setChecked(true);
    cbSemaphor = new QCheckBox(QStringLiteral("Semaphor"), page);
    cbSemaphor->setObjectName(QStringLiteral("cbSemaphor"));
    cbSemaphor->setChecked(true);
    btDetStat = pushButton(page, "btDetStat", QStringLiteral("&Detailed statistic"));
    stat->addWidget(new QLabel(QStringLiteral("Date:"), page));
    stat->addWidget(edDatum);
    stat->addWidget(new QLabel(QStringLiteral("From:"), page));
    stat->addWidget(edOdUra);
    stat->addWidget(new QLabel(QStringLiteral(":"), page));
    stat->addWidget(edOdMin);
    stat->addWidget(new QLabel(QStringLiteral("To:"), page));
    stat->addWidget(edDoUra);
    stat->addWidget(new QLabel(QStringLiteral(":"), page));
    stat->addWidget(edDoMin);
    stat->addWidget(new QLabel(QStringLiteral("Nr.:"), page));
    stat->addWidget(edNr);
    stat->addWidget(kind);
    stat->addWidget(cbAlarm);
    stat->addWidget(cbSemaphor);
    stat->addStretch();
    stat->addWidget(btDetStat);
    v->addLayout(stat);
    connect(btLRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmLock::btLRefreshClick));
    connect(rbLSemaphor, &QRadioButton::toggled, this, safeSlot(this, &TfmLock::rbLSemaphorClick));
    connect(dbgLog, &QAbstractItemView::doubleClicked, this, safeSlot(this, &TfmLock::dbgLogDblClick));
    connect(spPrint, &QPushButton::clicked, this, safeSlot(this, &TfmLock::spPrintClick));
    connect(btListOpen, &QPushButton::clicked, this, safeSlot(this, &TfmLock::btListOpenClick));
    connect(btDetStat, &QPushButton::clicked, this, safeSlot(this, &TfmLock::btDetStatClick));
    connect(btLogDelete, &QPushButton::clicked, this, safeSlot(this, &TfmLock::btLogDeleteClick));
    connect(btTruncateTable, &QPushButton::clicked, this, safeSlot(this, &TfmLock::btTruncateTableClick));
    return page;
}

// Builds the parameter page. The single parameters sit in the form, the rows of aiLockingMode in
// the grid, and both are stored by the same Save button. The job_queue_processes field is
// separate: it is a database setting with its own button.
QWidget *TfmLock::buildParamPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabParam"));
    auto *v = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    cbLockingMode = new QComboBox(page);
    cbLockingMode->setObjectName(QStringLiteral("cbLockingMode"));
    cbLockingMode->addItems({QStringLiteral("LockingModeOld"), QStringLiteral("LockingModeNew"), QStringLiteral("LockingModeNone")});
    // Kept out of the form. The mode is changed row by row in dbgLocking, and btSaveParamClick
    // does not write this box.
    cbLockingMode->setVisible(false);
    cbLockEnabled = new QComboBox(page);
    cbLockEnabled->setObjectName(QStringLiteral("cbLockEnabled"));
    cbAlarmEnabled = new QComboBox(page);
    cbAlarmEnabled->setObjectName(QStringLiteral("cbAlarmEnabled"));
    for (QComboBox *cb : {cbLockEnabled, cbAlarmEnabled})
        cb->addItems({QStringLiteral("TRUE"), QStringLiteral("FALSE")});
    // One validator, owned by the page, serves the three fields. It accepts empty text, which
    // matters for edDurationTime: QLineEdit emits editingFinished only for acceptable input, so a
    // validator that refused "" would keep edDurationTimeExit from seeing an emptied field.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), page);
    edDurationTime = edit(page, "edDurationTime", QString(), 80);
    edCleaningPeriod = edit(page, "edCleaningPeriod", QString(), 80);
    edPreserveLocks = edit(page, "edPreserveLocks", QString(), 80);
    for (QLineEdit *e : {edDurationTime, edCleaningPeriod, edPreserveLocks})
        e->setValidator(digits);
    form->addRow(QStringLiteral("LockEnabled"), cbLockEnabled);
    form->addRow(QStringLiteral("AlarmEnabled"), cbAlarmEnabled);
    form->addRow(QStringLiteral("Duration, minutes (min. 10)"), edDurationTime);
    form->addRow(QStringLiteral("Cleaning period, minutes"), edCleaningPeriod);
    form->addRow(QStringLiteral("Preserve locks, minutes"), edPreserveLocks);
    v->addLayout(form);
    btSaveParam = pushButton(page, "btSaveParam", QStringLiteral("&Save"));
    dbgLocking = dataGrid(page, "dbgLocking", mdLocking, quLocking.get());
    v->addWidget(dbgLocking, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(btSaveParam);
    row->addStretch();
    edJob = edit(page, "edJob", QString(), 60);
    btChangeJob = pushButton(page, "btChangeJob", QStringLiteral("Save (Change)"));
    row->addWidget(new QLabel(QStringLiteral("job_queue_processes:"), page));
    row->addWidget(edJob);
    row->addWidget(btChangeJob);
    v->addLayout(row);
    connect(btSaveParam, &QPushButton::clicked, this, safeSlot(this, &TfmLock::btSaveParamClick));
    connect(btChangeJob, &QPushButton::clicked, this, safeSlot(this, &TfmLock::btChangeJobClick));
    connect(edDurationTime, &QLineEdit::editingFinished, this, safeSlot(this, &TfmLock::edDurationTimeExit));
    return page;
}

// Builds the shared result page. The fixed-width font and the missing line wrap keep the columns
// of the reports aligned.
QWidget *TfmLock::buildMemoPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabMemo"));
    auto *v = new QVBoxLayout(page);
    meTmp = new QPlainTextEdit(page);
    meTmp->setObjectName(QStringLiteral("meTmp"));
    meTmp->setLineWrapMode(QPlainTextEdit::NoWrap);
    meTmp->setFont(QFont(QStringLiteral("Monospace")));
    btNazaj = pushButton(page, "btNazaj", QStringLiteral("Back"));
    v->addWidget(meTmp, 1);
    v->addWidget(btNazaj, 0, Qt::AlignLeft);
    connect(btNazaj, &QPushButton::clicked, this, safeSlot(this, &TfmLock::btNazajClick));
    return page;
}

// Sets the messages for either language, then translates the widgets for Slovene. The English
// captions come from the build methods, so a later call in English would not bring them back.
// Needs fmMain, whose user name goes into the grant message.
void TfmLock::setLanguage()
{
    const bool slo = slovene();
    nizStartGrant = slo ? QStringLiteral("Uporabnik %1 potrebuje EXECUTE ANY PROCEDURE pravico").arg(fmMain->connUser)
                        : QStringLiteral("User %1 need EXECUTE ANY PROCEDURE privilegee").arg(fmMain->connUser);
    nizStopError = slo ? QStringLiteral("Ustavljanje semaforjev NEUSPEŠNO !") : QStringLiteral("Cannot stop semaphor server !");
    nizStartError = slo ? QStringLiteral("Zagon semaforjev NEUSPEŠEN !") : QStringLiteral("Cannot start semaphor server !");
    nizWrongDate = slo ? QStringLiteral("Napačen datum !") : QStringLiteral("Wrong DATE !");
    nizPrepare = slo ? QStringLiteral("Najprej pripravi podatke z gumbom Osveži !")
                     : QStringLiteral("First, prepare data with Refresh button !");
    nizKillUser = slo ? QStringLiteral("PROCESS LAHKO USTAVI SAMO UPORABNIK, KI GA JE KREIRAL !")
                      : QStringLiteral("JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !");
    nizKillJobNo = slo ? QStringLiteral("PROCES NI USTAVLJEN !") : QStringLiteral("JOB SE UGAŠA. POČAKAJ IN OSVEŽI PODATKE...");
    nizKillJobYes = slo ? QStringLiteral("PROCES JE USTAVLJEN!") : QStringLiteral("JOB IS STOPPED !");
    // The widgets already carry their English texts, so there is nothing more to do.
    if (!slo)
        return;
    setPanelCaptions();
    setWindowTitle(QStringLiteral("ZAKLEPANJE"));
    paJob->label(dbeStart)->setText(QStringLiteral("Začetek :"));
    btStart->setText(QStringLiteral("Start Semaforjev"));
    btStop->setText(QStringLiteral("Stop Semaforjev"));
    btExit->setText(QStringLiteral("Izhod"));
    btRefresh->setText(QStringLiteral("Pripravi"));
    // Looks the label up by the object name given in buildListPage. findChild returns null for an
    // unknown name and the call on it would crash, so a renamed caption must be renamed here too.
    // The same holds for the other lookups below.
    findChild<QLabel *>(QStringLiteral("laConn"))->setText(QStringLiteral("Povezava : "));
    findChild<QLabel *>(QStringLiteral("laTip"))->setText(QStringLiteral("Objekt : "));
    findChild<QLabel *>(QStringLiteral("laStAlarmov"))->setText(QStringLiteral("Vseh:"));
    rbSemaphor->setText(QStringLiteral("Semafor"));
    btList->setText(QStringLiteral("Prikaži"));
    pcList->setTabText(pcList->indexOf(tabList), QStringLiteral("Trenutne akcije"));
    pcList->setTabText(pcList->indexOf(tabParam), QStringLiteral("Parametri za zaklepanje"));
    pcList->setTabText(pcList->indexOf(tabMemo), QStringLiteral("Rezultati"));
    pcList->setTabText(pcList->indexOf(tabHist), QStringLiteral("Zgodovina zaklepanj"));
    btCloseConn->setText(QStringLiteral("Briši semaforje tren.povezave"));
    btSaveParam->setText(QStringLiteral("Shrani"));
    btNazaj->setText(QStringLiteral("Nazaj"));
    btChangeJob->setText(QStringLiteral("Spremeni"));
    btCheckResults->setText(QStringLiteral("Poglej seštevek"));
    findChild<QLabel *>(QStringLiteral("laLconn"))->setText(QStringLiteral("Povezava:"));
    findChild<QLabel *>(QStringLiteral("laLType"))->setText(QStringLiteral("Tip:"));
    findChild<QLabel *>(QStringLiteral("laLValue"))->setText(QStringLiteral("Vrednost:"));
    findChild<QLabel *>(QStringLiteral("laLdate"))->setText(QStringLiteral("Datum>="));
    findChild<QLabel *>(QStringLiteral("lalTraja"))->setText(QStringLiteral("Trajanje>="));
    findChild<QLabel *>(QStringLiteral("laDeleteLog"))->setText(QStringLiteral("Briši log <"));
    rbLSemaphor->setText(QStringLiteral("Semafor"));
    btLRefresh->setText(QStringLiteral("Osveži"));
    spPrint->setText(QStringLiteral("Pripravi"));
    btLogDelete->setText(QStringLiteral("Briši"));
    btTruncateTable->setText(QStringLiteral("Brisanje celotnih logov"));
    btListOpen->setText(QStringLiteral("Prikaz odprtih semaforjev"));
    // Relies on codeBoxes and lockCodes() having the same order, as built in buildHistoryPage.
    for (int i = 0; i < codeBoxes.size(); ++i)
        codeBoxes[i]->setText(QString::fromUtf8(jobs::lockCodes()[i].slo));
}

// Spontaneous show events come from the window system, for example when a minimized window is
// restored. They are left out so that dates the user has typed are not reset.
void TfmLock::showEvent(QShowEvent *e)
{
    TServerJobForm::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

// Order matters: preberiZadnjiCas may replace today's date in edDatum with the date of the last
// lock, which setting it afterwards would undo.
void TfmLock::FormShow()
{
    edDateDelete->setText(today());
    edDatum->setText(today());
    preberiZadnjiCas();
}

// Fills the window for the connected user. The title set here replaces the one from the
// constructor and setLanguage.
void TfmLock::FormActivate()
{
    setWindowTitle(QStringLiteral("LOCK ") + fmMain->connUser + QLatin1Char('@') + fmMain->connServer);
    paJob->laJobFailure->clear();
    // The refresh methods report the database errors of their own queries. This outer handler
    // takes what they let through, for example an exception from RefreshJobs, and then skips the
    // remaining refreshes.
    try {
        btRefreshClick();
        btLRefreshClick();
        pcListChange();
    } catch (const std::exception &e) {
        showError(db::errorText(e));
    }
}

void TfmLock::btJobRefreshClick()
{
    pcListChange();
    RefreshJobs();
}

// --- current actions ---

void TfmLock::btRefreshClick()
{
    RefreshJobs();
    RefreshSemAlm();
}

// Reloads quList from the alarm or the semaphor table, using the filter fields. The two statements
// return different columns; btCloseConnClick uses that to tell which kind is listed.
void TfmLock::RefreshSemAlm()
{
    try {
        quList->Close();
        // The alarm statement has a variable "conn" that the semaphor statement lacks, so the
        // variables of the previous run are dropped before the new ones are declared.
        quList->DeleteVariables();
        if (rbAlarm->isChecked()) {
            // The pipe name is "ALARM" followed by the connection, so substr from position 6 gives
            // the connection back: "ALARM12" is listed as "12".
            quList->SQL = QStringLiteral("select substr(pipename,6) conn ,tip__alm,vred_alm from tlvr.vesk_alm "
                                         "where (:conn='ALARM0' or pipename=:conn) and tip__alm like :tip and vred_alm like :vred");
            quList->DeclareVariable(QStringLiteral("conn"), db::otString);
            // An empty connection lists every registration.
            quList->SetVariable(QStringLiteral("conn"), edConn->text().trimmed().isEmpty()
                                                            ? QStringLiteral("ALARM0")
                                                            : QStringLiteral("ALARM") + edConn->text().trimmed());
        } else {
            // Slots 2 and 3 are placeholders for the user and connection conditions. Each
            // condition ends in "and", and the fixed type and value conditions follow, so the
            // statement stays valid whether none, one or both are filled.
            QStringList sql{QStringLiteral("select conn_sem, user_sem, seja_sem, datumsem, tip__sem, vred_sem, uusersem, udatusem "
                                           "from tlvr.veskSemaphor"),
                            QStringLiteral("where "), QString(), QString(), QStringLiteral("tip__sem like :tip and"),
                            QStringLiteral("vred_sem like :vred"), QStringLiteral("order by datumsem desc")};
            // Accepts several connections separated by commas; String2SQlString turns them into
            // the list for "in".
            if (!edConn->text().isEmpty())
                sql[3] = QStringLiteral(" conn_sem in (") + TVeskSqlHelper::String2SQlString(edConn->text(), QLatin1Char(',')) +
                         QStringLiteral(") and");
            if (!edUpor->text().isEmpty())
                sql[2] = QStringLiteral(" user_sem in (") + TVeskSqlHelper::String2SQlString(edUpor->text(), QLatin1Char(',')) +
                         QStringLiteral(") and");
            quList->SQL = sql.join(QLatin1Char('\n'));
        }
        quList->DeclareVariable(QStringLiteral("tip"), db::otString);
        quList->DeclareVariable(QStringLiteral("vred"), db::otString);
        // Matches by prefix: "AB" becomes "AB%", and an empty field becomes "%". With "%", rows
        // whose column is null still drop out, as LIKE is not true for null.
        quList->SetVariable(QStringLiteral("tip"), edTip->text() + QLatin1Char('%'));
        quList->SetVariable(QStringLiteral("vred"), edContent->text() + QLatin1Char('%'));
        quList->Open();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

// The user filter applies to semaphores; the alarm statement has no user condition, so its field
// and label are hidden.
void TfmLock::rbSemaphorClick()
{
    edUpor->setVisible(rbSemaphor->isChecked());
    laUpor->setVisible(rbSemaphor->isChecked());
}

// Runs the server's show procedure first, then counts registrations per connection, reloads the
// list and shows the total. The counts ignore the filter fields, so the total can be larger than
// the number of rows in the grid.
void TfmLock::btListClick()
{
    // The lines are kept in the window for btCheckResultsClick. Clearing them first means a failed
    // run does not leave the counts of an earlier one.
    listLines.clear();
    const bool alarm = rbAlarm->isChecked();
    try {
        db::TOracleQuery quPrep(session());
        quPrep.SQL = alarm ? QStringLiteral("begin tlvr.pcksemaphor.notifyShow; end;")
                           : QStringLiteral("begin tlvr.pcksemaphor.showAllSemaphor; end;");
        quPrep.Execute();
        db::TOracleQuery quConnStevilo(session());
        quConnStevilo.SQL = alarm ? QStringLiteral("  select * from    (select substr(pipename,6) conn,count(*) stevilo from tlvr.vesk_alm"
                                                   "      group by substr(pipename,6))order by stevilo desc ")
                                  : QStringLiteral("  select * from    (select conn_sem conn,count(*) stevilo from tlvr.veskSemaphor"
                                                   "      group by conn_sem)order by stevilo desc ");
        // Columns are numbered from 0. Three registrations of connection 12 give "conn:12 : 3",
        // and the connection with the most comes first.
        for (quConnStevilo.Execute(); !quConnStevilo.Eof(); quConnStevilo.Next())
            listLines << QStringLiteral("conn:") + quConnStevilo.FieldAsString(0) + QStringLiteral(" : ") +
                             quConnStevilo.FieldAsString(1);
        RefreshSemAlm();
        db::TOracleQuery quStev(session());
        quStev.SQL = alarm ? QStringLiteral("select count(*) stevilo from tlvr.vesk_alm")
                           : QStringLiteral("select count(*) stevilo from tlvr.veskSemaphor");
        quStev.Execute();
        laVseh->setText(quStev.FieldAsString(0));
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

void TfmLock::btCheckResultsClick()
{
    showResults(listLines, tabList);
}

// Erases all semaphores of the connection in the current row, after a confirmation, through the
// server procedure CLOSEALLCONN.
void TfmLock::btCloseConnClick()
{
    // CONN_SEM exists in the semaphor statement but not in the alarm one, so this also stops the
    // method when alarms are listed.
    if (!quList->Active() || quList->RecordCount() == 0 || quList->FieldIndex(QStringLiteral("CONN_SEM")) < 0)
        return;
    // Moves the dataset to the row marked in the grid, since FieldAsString reads the dataset's own
    // current record. With no row marked the index is -1 and max turns it into the first row.
    quList->SetRecNo(std::max(0, dbgList->currentIndex().row()));
    const QString conn = quList->FieldAsString(QStringLiteral("CONN_SEM"));
    if (!potrdiSporocilo(QStringLiteral("POTRDI BRISANJE POVEZAVE ") + conn + QStringLiteral(" !")))
        return;
    try {
        db::TOracleQuery quCloseConn(session());
        quCloseConn.SQL = QStringLiteral("begin tlvr.PCKSEMAPHOR.CLOSEALLCONN(:conn,:RETVRED); end;");
        quCloseConn.DeclareVariable(QStringLiteral("conn"), db::otString);
        // Receives the procedure's answer, so it is declared but gets no value before Execute.
        quCloseConn.DeclareVariable(QStringLiteral("RETVRED"), db::otString);
        quCloseConn.SetVariable(QStringLiteral("conn"), conn);
        quCloseConn.Execute();
        const QString ret = quCloseConn.GetVariable(QStringLiteral("RETVRED")).toString();
        // Any answer other than "OK" is shown as it came, and the lists are left as they are.
        if (ret != QLatin1String("OK")) {
            showError(QStringLiteral("Brisanje zaklepanja ni uspešno: %1").arg(ret));
            return;
        }
    } catch (const db::EOracleError &e) {
        showError(e.Message());
        return;
    }
    // Run after success: the job panel and list are reloaded, then btListClick brings the counts
    // per connection and the total up to date.
    btRefreshClick();
    btListClick();
}

// Shows lines on the memo page and remembers where Back should lead. A caller that may itself have
// been reached from a result can pass p_lastTab to keep the earlier target.
void TfmLock::showResults(const QStringList &lines, QWidget *back)
{
    p_lastTab = back;
    meTmp->setPlainText(lines.join(QLatin1Char('\n')));
    pcList->setCurrentWidget(tabMemo);
}

void TfmLock::btNazajClick()
{
    pcList->setCurrentWidget(p_lastTab);
}

// --- parameters ---

void TfmLock::pcListChange()
{
    // Runs on each page change and from several refreshes, but reads the database just while the
    // parameter page is in front.
    if (pcList->currentWidget() != tabParam)
        return;
    try {
        cbLockingMode->setCurrentText(preberiParameter(QStringLiteral("aiLockingMode")));
        // On a list that is not editable, setCurrentText changes the choice only if the text is
        // among the items. A parameter that is missing or has another value therefore leaves the
        // previous choice showing.
        cbLockEnabled->setCurrentText(preberiParameter(QStringLiteral("LockEnabled")));
        cbAlarmEnabled->setCurrentText(preberiParameter(QStringLiteral("AlarmEnabled")));
        edDurationTime->setText(preberiParameter(QStringLiteral("aiLockingDurationTime")));
        edCleaningPeriod->setText(preberiParameter(QStringLiteral("aiLockingCleaningPeriod")));
        edPreserveLocks->setText(preberiParameter(QStringLiteral("aiLockingPreserveLocks")));
        osveziJobQueue();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

// Returns the value of the first active row for the attribute, or an empty string when there is
// none. The caller cannot tell a missing parameter from an empty one. Database errors pass to the
// caller.
QString TfmLock::preberiParameter(const QString &attr)
{
    db::TOracleQuery quLoadParam(session());
    quLoadParam.SQL = QStringLiteral("select val1_107 from tlvr.pr107par where attr_007=:attr and stat_107='1'");
    quLoadParam.DeclareVariable(QStringLiteral("attr"), db::otString);
    quLoadParam.SetVariable(QStringLiteral("attr"), attr);
    quLoadParam.Execute();
    return quLoadParam.Eof() ? QString() : quLoadParam.FieldAsString(0);
}

// Updates existing active rows and inserts nothing, so a parameter without a row stays missing and
// no error is raised. The commit is left to btSaveParamClick, so that the parameters are stored
// together.
void TfmLock::shraniParameter(const QString &attr, const QString &value)
{
    db::TOracleQuery quSaveParam(session());
    quSaveParam.SQL = QStringLiteral("update tlvr.pr107par set val1_107=:val where attr_007=:attr and stat_107='1'");
    quSaveParam.DeclareVariable(QStringLiteral("val"), db::otString);
    quSaveParam.DeclareVariable(QStringLiteral("attr"), db::otString);
    quSaveParam.SetVariable(QStringLiteral("val"), value);
    quSaveParam.SetVariable(QStringLiteral("attr"), attr);
    quSaveParam.Execute();
}

// Writes the rows recorded by the AfterPost handler, found again by key among the loaded rows. A
// key no longer loaded is passed over. The transaction is not committed here.
void TfmLock::shraniLockingMode()
{
    for (const QString &key : std::as_const(FLockingModeParams))
        for (int row = 0; row < quLocking->RecordCount(); ++row) {
            if (db::variantToString(quLocking->Value(row, quLocking->FieldIndex(QStringLiteral("SIFRA107")))) != key)
                continue;
            db::TOracleQuery quSaveParamSpec(session());
            quSaveParamSpec.SQL = QStringLiteral("update tlvr.pr107par set val1_107=:val where stat_107='1' and sifra107 = :sifra107");
            quSaveParamSpec.DeclareVariable(QStringLiteral("val"), db::otString);
            quSaveParamSpec.DeclareVariable(QStringLiteral("sifra107"), db::otString);
            quSaveParamSpec.SetVariable(QStringLiteral("val"), quLocking->Value(row, quLocking->FieldIndex(QStringLiteral("VAL1_107"))));
            quSaveParamSpec.SetVariable(QStringLiteral("sifra107"), key);
            quSaveParamSpec.Execute();
            // The key has been written, so the search goes on with the next key.
            break;
        }
    // Reached when the updates went through. If one throws, the keys remain and the next Save
    // tries them again.
    FLockingModeParams.clear();
}

// Shows the current job_queue_processes value and reads the locking rows afresh. btChangeJobClick
// uses it too, so changing that setting also reloads the grid.
void TfmLock::osveziJobQueue()
{
    db::TOracleQuery quNrJobs(session());
    quNrJobs.SQL = QStringLiteral("select value from v$parameter where upper(name)='JOB_QUEUE_PROCESSES'");
    quNrJobs.Execute();
    edJob->setText(quNrJobs.Eof() ? QString() : quNrJobs.FieldAsString(0));
    quLocking->Close();
    quLocking->Open();
    // Must come after Open, because the columns are looked up by the names of the open dataset.
    hideLockingKeys();
}

void TfmLock::hideLockingKeys()
{
    // The row's address and its parameter key are needed to save, not to read.
    for (int c = 0; c < mdLocking->columnCount(); ++c) {
        const QString name = quLocking->FieldName(c).toUpper();
        dbgLocking->setColumnHidden(c, name == QLatin1String("ROWID") || name == QLatin1String("SIFRA007"));
    }
}

// Runs when the duration field loses focus or Enter is pressed in it. An empty message from
// lockDurationMessage means the value needs no remark.
void TfmLock::edDurationTimeExit()
{
    const QString message = jobs::lockDurationMessage(edDurationTime->text());
    if (message.isEmpty())
        return;
    // Noted before the message appears, so that btSaveParamClick does not repeat it for the same
    // text.
    m_durationShown = edDurationTime->text();
    showError(message);
    edDurationTime->setFocus();
}

void TfmLock::btSaveParamClick()
{
    // The user module may not exist; without it the right to save cannot be asked, so nothing is
    // written.
    if (!FdmUsers)
        return;
    try {
        if (!FdmUsers->CanSaveParam()) {
            obvesti(QStringLiteral("Za shranjevanje parametrov je potrebna prijava."));
            return;
        }
        // A short duration is told, once per value, and saved all the same.
        const QString message = jobs::lockDurationMessage(edDurationTime->text());
        if (!message.isEmpty() && edDurationTime->text() != m_durationShown)
            showError(message);
        // Forgets the value once it has been dealt with, so the same short duration entered later
        // is told again.
        m_durationShown.clear();
        // A row still being edited has not reached AfterPost. Posting it now records its key;
        // otherwise shraniLockingMode would miss the change the user has just typed.
        if (quLocking->State() == db::TOracleDataSet::dsEdit || quLocking->State() == db::TOracleDataSet::dsInsert)
            quLocking->Post();
        shraniLockingMode();
        shraniParameter(QStringLiteral("LockEnabled"), cbLockEnabled->currentText());
        shraniParameter(QStringLiteral("AlarmEnabled"), cbAlarmEnabled->currentText());
        shraniParameter(QStringLiteral("aiLockingDurationTime"), edDurationTime->text());
        shraniParameter(QStringLiteral("aiLockingCleaningPeriod"), edCleaningPeriod->text());
        shraniParameter(QStringLiteral("aiLockingPreserveLocks"), edPreserveLocks->text());
        // One commit covers the mode rows and the five parameters. On an error before this point
        // the method returns and the typed values stay on screen.
        session()->Commit();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
        return;
    }
    // Reads everything back, so the page shows what the database now holds.
    pcListChange();
}

// Changes a setting of the whole database instance, not just of this session, then reads it back
// to show the value in force.
void TfmLock::btChangeJobClick()
{
    // Only a number goes into the statement.
    if (!jobs::validJobQueueProcesses(edJob->text())) {
        showError(slovene() ? QStringLiteral("Število procesov mora biti celo število !")
                            : QStringLiteral("The number of job queue processes must be a whole number !"));
        return;
    }
    try {
        // The number is joined into the text because Oracle takes no bind variables in ALTER
        // SYSTEM; this is why the check above has to come first.
        execDyn(QStringLiteral("alter system set job_queue_processes=") + edJob->text().trimmed());
        osveziJobQueue();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

// --- action history ---

void TfmLock::preberiZadnjiCas()
{
    edLDate->setText(today());
    edTimeFrom->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    try {
        for (const QString &sql : jobs::lastLockTimeSql()) {
            db::TOracleQuery quLastLockTime(session());
            quLastLockTime.SQL = sql;
            quLastLockTime.Execute();
            // Checks for null as well as for no row, since an aggregate such as max() over an
            // empty table still returns one row.
            if (!quLastLockTime.Eof() && !quLastLockTime.FieldIsNull(QStringLiteral("LDATE"))) {
                edTimeFrom->setText(quLastLockTime.FieldAsString(QStringLiteral("TIME")));
                // This goes to the date of the statistic; the search date edLDate keeps today's
                // date.
                edDatum->setText(quLastLockTime.FieldAsString(QStringLiteral("LDATE")));
                return;
            }
        }
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

// Builds the log statement from the search fields, opens it and shows the grid. The text of the
// statement comes from the jobs helpers; this method supplies the filters and the variables.
void TfmLock::btLRefreshClick()
{
    const bool alarm = rbLAlarm->isChecked();
    // Collects ticked codes from both pages of boxes, including the one not in front.
    // lockKindFilter gets the chosen kind along with them.
    QStringList ticked;
    for (int i = 0; i < codeBoxes.size(); ++i)
        if (codeBoxes[i]->isChecked())
            ticked << QLatin1String(jobs::lockCodes()[i].code);
    QString dateLine;
    try {
        // Evaluated before quLog is touched, so a date or time that cannot be used leaves the
        // previous result in the grid.
        dateLine = jobs::lockDateCondition(edLDate->text(), edTimeFrom->text(), edTimeTo->text());
    } catch (const jobs::LockSearchError &e) {
        showError(db::errorText(e));
        return;
    }
    // Takes one or two digits, so "5.3.2024" and "05.03.2024" give the same day. Other text gives
    // an invalid QDate, which is passed on to lockOrderClause as it is.
    const QDate historyDate = QDate::fromString(edLDate->text().trimmed(), QStringLiteral("d.M.yyyy"));
    try {
        quLog->Close();
        quLog->DeleteVariables();
        quLog->SQL = jobs::lockSearchSql(jobs::lockConnFilter(edLConn->text()), dateLine, jobs::lockUserFilter(edLUser->text()),
                                         jobs::lockOrderClause(historyDate, QDate::currentDate()))
                         .join(QLatin1Char('\n'));
        quLog->DeclareVariable(QStringLiteral("vrsta"), db::otString);
        quLog->DeclareVariable(QStringLiteral("dol"), db::otInteger);
        quLog->DeclareVariable(QStringLiteral("tip"), db::otString);
        quLog->DeclareVariable(QStringLiteral("vred"), db::otString);
        quLog->DeclareVariable(QStringLiteral("traja"), db::otInteger);
        quLog->SetVariable(QStringLiteral("vrsta"), jobs::lockKindFilter(ticked, alarm));
        quLog->SetVariable(QStringLiteral("dol"), jobs::lockCodeLength(alarm));
        // An empty type is sent as "*", a given one between hash signs: KUPEC becomes "#KUPEC#".
        // The value below also uses "*" for empty but is sent without the signs.
        quLog->SetVariable(QStringLiteral("tip"), edLType->text().isEmpty() ? QStringLiteral("*")
                                                                            : QLatin1Char('#') + edLType->text() + QLatin1Char('#'));
        quLog->SetVariable(QStringLiteral("vred"), edLValue->text().isEmpty() ? QStringLiteral("*") : edLValue->text());
        // An emptied field converts to 0.
        quLog->SetVariable(QStringLiteral("traja"), edLTraja->text().toLongLong());
        quLog->Open();
        // Done after a successful Open; from here on fetchWholeLog accepts the result. A later
        // failed search does not hide the grid again.
        dbgLog->setVisible(true);
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

void TfmLock::rbLSemaphorClick()
{
    pcCB->setCurrentIndex(rbLSemaphor->isChecked() ? 0 : 1);
}

// Splits the message of the clicked row and copies its value part into the search field. The type
// part is not used, and the search is not started.
void TfmLock::dbgLogDblClick()
{
    if (!quLog->Active() || quLog->RecordCount() == 0)
        return;
    // Falls back to the first row when the grid has no current one; the check above guarantees
    // that there is a row.
    const int row = std::max(0, dbgLog->currentIndex().row());
    QString type, value;
    jobs::razcleniSporocilo(db::variantToString(quLog->Value(row, quLog->FieldIndex(QStringLiteral("LOCKMESS")))), type, value);
    edLValue->setText(value);
}

namespace {
// Copies the three fields the reports need out of the dataset. Rows are addressed by number, so
// the current record does not move, and the copies can be sorted freely.
jobs::LockLogRow logRow(const db::TOracleDataSet &ds, int row)
{
    return {ds.Value(row, ds.FieldIndex(QStringLiteral("LOCKDATE"))).toDateTime(),
            db::variantToString(ds.Value(row, ds.FieldIndex(QStringLiteral("LOCKMESS")))),
            db::variantToString(ds.Value(row, ds.FieldIndex(QStringLiteral("LOCKRESP"))))};
}
} // namespace

// Gate for the reports: returns true when a search has been made and the result could be fetched
// to its end. Otherwise it has already told the user why, and callers just return.
bool TfmLock::fetchWholeLog()
{
    // isHidden tests for an explicit hide. isVisible would also be false when the grid merely sits
    // on a page that is not in front.
    if (dbgLog->isHidden()) {
        obvesti(nizPrepare);
        return false;
    }
    try {
        // Going to the last row brings in the rest of the result, so the callers' loops up to
        // RecordCount() cover the whole log and not just the part fetched for display.
        quLog->Last();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
        return false;
    }
    return true;
}

// Reports from the current row to the end, not the whole log. With the third of ten rows current,
// the loop runs from index 2 to 9 and gives eight lines under the header.
void TfmLock::spPrintClick()
{
    if (!fetchWholeLog())
        return;
    QStringList lines{jobs::lockReportHeader()};
    for (int row = std::max(0, dbgLog->currentIndex().row()); row < quLog->RecordCount(); ++row)
        lines << jobs::lockReportLine(logRow(*quLog, row));
    showResults(lines, tabList);
}

// Works out which locks are still open by replaying the found rows. The answer covers the rows of
// the last search, so its filters and its start time decide what can be found.
void TfmLock::btListOpenClick()
{
    if (!fetchWholeLog())
        return;
    std::vector<jobs::LockLogRow> rows;
    for (int row = 0; row < quLog->RecordCount(); ++row)
        rows.push_back(logRow(*quLog, row));
    // Locks and unlocks pair up only in the order they happened.
    jobs::sortOldestFirst(rows);
    jobs::OpenLockTracker tracker;
    for (const jobs::LockLogRow &r : rows)
        tracker.add(r);
    // Passing p_lastTab back leaves the target of the Back button unchanged.
    showResults(tracker.lines(), p_lastTab);
}

// Counts log entries per minute of one day and keeps the minutes whose count is at least, or at
// most, the number in edNr. A minute without entries forms no group, so it is not listed even
// under "<=".
void TfmLock::btDetStatClick()
{
    try {
        db::TOracleQuery quDetStat(session());
        // Times are compared as text with the day first, which works because both limits carry the
        // same date: for 05.03.2024 from 14:30 to 16:00, a text between them must begin with
        // 05.03.2024. Limits on two different dates would not sort by time. Messages beginning
        // with 'A' count as alarms, the others as semaphores.
        quDetStat.SQL = QStringLiteral(
            "select to_char(lockDate,'DD.MM.YYYY HH24:MI') cas, count(*) stevilo from vesk_util.vesk_lock "
            "where to_char(lockdate,'DD.MM.YYYY HH24:MI')>=:datumOd and to_char(lockDate,'DD.MM.YYYY HH24:MI')<=:datumDo "
            "and ( (:tipAlarm='D' and substr(lockmess,1,1)='A' ) or (:tipSem='D' and substr(lockmess,1,1)<>'A' ) ) "
            "group by to_char(lockDate,'DD.MM.YYYY HH24:MI') "
            "having (:tip='VECJE' and count(*)>=:stev) or (:tip='MANJSE' and count(*)<=:stev)");
        for (const char *v : {"datumOd", "datumDo", "tipAlarm", "tipSem", "tip"})
            quDetStat.DeclareVariable(QLatin1String(v), db::otString);
        quDetStat.DeclareVariable(QStringLiteral("stev"), db::otInteger);
        quDetStat.SetVariable(QStringLiteral("datumOd"), edDatum->text() + QLatin1Char(' ') + edOdUra->text() + QLatin1Char(':') + edOdMin->text());
        quDetStat.SetVariable(QStringLiteral("datumDo"), edDatum->text() + QLatin1Char(' ') + edDoUra->text() + QLatin1Char(':') + edDoMin->text());
        quDetStat.SetVariable(QStringLiteral("stev"), edNr->text().toLongLong());
        quDetStat.SetVariable(QStringLiteral("tip"), rbVecje->isChecked() ? QStringLiteral("VECJE") : QStringLiteral("MANJSE"));
        // "D" switches the matching half of the condition on, "N" off. With both boxes unticked no
        // row qualifies.
        quDetStat.SetVariable(QStringLiteral("tipAlarm"), cbAlarm->isChecked() ? QStringLiteral("D") : QStringLiteral("N"));
        quDetStat.SetVariable(QStringLiteral("tipSem"), cbSemaphor->isChecked() ? QStringLiteral("D") : QStringLiteral("N"));
        QList<QPair<QString, qlonglong>> counts;
        for (quDetStat.Execute(); !quDetStat.Eof(); quDetStat.Next())
            counts.append({quDetStat.FieldAsString(0), quDetStat.FieldAsInteger(1)});
        // The statement has no order. Pairs sort by their time text first, and within a single day
        // that is the order of time.
        std::sort(counts.begin(), counts.end());
        showResults(jobs::lockStatisticsLines(counts), tabHist);
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

// Deletes log entries older than the given day, after a confirmation, then reloads the list and
// commits.
void TfmLock::btLogDeleteClick()
{
    if (!potrdiSporocilo(QStringLiteral("POTRDI BRISANJE DATOTEKE LOGOV !")))
        return;
    const QDate d = QDate::fromString(edDateDelete->text().trimmed(), QStringLiteral("d.M.yyyy"));
    try {
        if (!d.isValid())
            throw db::EOracleError(1858, db::EOracleError::format(1858, QStringLiteral("a non-numeric character was found where a numeric was expected")));
        db::TOracleQuery quDeleteLog(session());
        quDeleteLog.SQL = QStringLiteral("delete vesk_util.vesk_lock where lockDate<:datum");
        quDeleteLog.DeclareVariable(QStringLiteral("datum"), db::otDate);
        // Midnight at the start of the day, compared with "<": for 5.3.2024 the entries up to
        // 4.3.2024 23:59:59 go and those of 5.3. stay.
        quDeleteLog.SetVariable(QStringLiteral("datum"), QDateTime(d, QTime(0, 0)));
        quDeleteLog.Execute();
    } catch (const db::EOracleError &) {
        showError(nizWrongDate);
    }
    // The session sees its own uncommitted delete, so the list is already shorter here; the commit
    // below makes it final for others.
    btLRefreshClick();
    try {
        session()->Commit();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

// Empties the whole log whatever date is entered. TRUNCATE is DDL, which Oracle commits by itself:
// no Commit is needed here, and a rollback cannot bring the rows back.
void TfmLock::btTruncateTableClick()
{
    if (!potrdiSporocilo(QStringLiteral("POTRDI BRISANJE DATOTEKE LOGOV !")))
        return;
    try {
        execDyn(QStringLiteral("truncate table vesk_util.vesk_lock"));
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
    btLRefreshClick();
}

// --- Oracle above 18 ---

TfmLockOra19::TfmLockOra19(QWidget *parent) : TfmLock(true, parent) {}

// Replaces the way the job is stopped with the block made by schedulerStopBlock for this job; the
// base's runStopJob still carries it out with the same actor and reason.
void TfmLockOra19::StopServerJob(const QString &actor, const QString &reason)
{
    runStopJob(jobs::schedulerStopBlock(job()), actor, reason);
}

} // namespace vesk
