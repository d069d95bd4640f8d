/*
 * Schedules, stops and watches a daily load that runs as an Oracle DBMS_JOB job, and shows the
 * history of its processes. Three views are read separately: the queue entry by RefreshJobs(), the
 * newest process log row by btRZadnjiClick() and the filtered history by btRefreshZgodClick().
 * btRZadnjiClick() leaves the newest process id in edID and nJobZadnji, and the status repair, the
 * stop request and the history filter depend on it having run. While automatic refreshing is
 * ticked, one timer repeats that read and another collects progress messages from a database pipe.
 */
#include "admin/jobs/Kocka.h"

#include "admin/jobs/jobPanel.h"
#include "admin/jobs/jobRules.h"
#include "admin/jobs/jobWidgets.h"
#include "db/dataset.h"
#include "db/qt/DataSetModel.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

using jobs::checkBox;
using jobs::pushButton;

namespace {
QLineEdit *edit(QWidget *parent, const char *name, const QString &text = QString()) { return jobs::lineEdit(parent, name, text); }
} // namespace

// quZgod exists before buildUi(), which hands it to the history grid, and FormCreate() comes last
// because it fills the widgets and runs the first queries.
TfmKocka::TfmKocka(QWidget *parent) : TJobWindow(parent), quZgod(std::make_unique<db::TOracleDataSet>(session()))
{
    setObjectName(QStringLiteral("fmKocka"));
    setWindowTitle(QStringLiteral("Kocka strežnik"));
    quZgod->ReadOnly = true;
    buildUi();
    FormCreate();
}

TfmKocka::~TfmKocka()
{
    // quZgod is destroyed with the members right after this body, while child objects live on
    // until the base class destructor. Detaching the model first keeps it from pointing at a
    // deleted dataset in between.
    mdZgod->setDataSet(nullptr);
}

// Creates and connects everything but reads no data. The connections have to exist before
// FormCreate() runs, because its first btRZadnjiClick() may tick cbAutoOsvezi, and only the
// toggled signal starts the timers.
void TfmKocka::buildUi()
{
    dbeJob = paJob->addField("dbeJob", QStringLiteral("JOB : "), QStringLiteral("JOB"));
    dbeNext = paJob->addField("dbeNext", QStringLiteral("Naslednji dat.: "), QStringLiteral("NEXT_DATE"));
    dbeBroken = paJob->addField("dbeBroken", QStringLiteral("Broken :"), QStringLiteral("BROKEN"));
    dbeUser = paJob->addField("dbeUser", QStringLiteral("User : "), QStringLiteral("LOG_USER"));
    dbeLast = paJob->addField("dbeLast", QStringLiteral("Zadnji dat.:"), QStringLiteral("LAST_DATE"));
    dbeFailures = paJob->addField("dbeFailures", QStringLiteral("Napak:"), QStringLiteral("FAILURES"));
    dbeTotal = paJob->addField("dbeTotal", QStringLiteral("Celotni čas:"), QStringLiteral("TOTAL_TIME"));
    dbeWhat = paJob->addField("dbeWhat", QString(), QStringLiteral("WHAT"), 3);
    btStart = paJob->addButton("btStart", QStringLiteral("&Zagon procesa"));
    btJobRefresh = paJob->addButton("btJobRefresh", QStringLiteral("Osveži"));
    btStopJob = paJob->addButton("btStopJob", QStringLiteral("Prekini proces"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(paJob);
    auto *start = new QHBoxLayout;
    edPodjetje = edit(this, "edPodjetje");
    edDatum = edit(this, "edDatum");
    start->addWidget(new QLabel(QStringLiteral("Podjetje : "), this));
    start->addWidget(edPodjetje);
    start->addWidget(new QLabel(QStringLiteral("Datum:"), this));
    start->addWidget(edDatum);
    start->addStretch();
    v->addLayout(start);
    auto *filter = new QHBoxLayout;
    edDatOD = edit(this, "edDatOD", QStringLiteral("%"));
    edDatDO = edit(this, "edDatDO", QStringLiteral("%"));
    edCas = edit(this, "edCas", QStringLiteral("60"));
    edAktivnost = edit(this, "edAktivnost", QStringLiteral("%"));
    cbStatus = checkBox(this, "cbStatus", QStringLiteral("samo napake"));
    cbZadnjiProces = checkBox(this, "cbZadnjiProces", QStringLiteral("prikaz samo zadnjega procesa"));
    btRefreshZgod = pushButton(this, "btRefreshZgod", QStringLiteral("&Osveži zgodovino"));
    for (auto [text, w] : std::initializer_list<std::pair<const char *, QWidget *>>{
             {"Datum od :", edDatOD}, {"do:", edDatDO}, {"Cas>=", edCas}, {"min   Aktivnost :", edAktivnost}}) {
        filter->addWidget(new QLabel(QString::fromUtf8(text), this));
        filter->addWidget(w);
    }
    filter->addWidget(cbStatus);
    filter->addWidget(cbZadnjiProces);
    filter->addWidget(btRefreshZgod);
    v->addLayout(filter);
    dbgZgod = jobs::dataGrid(this, "dbgZgod", mdZgod, quZgod.get());
    v->addWidget(dbgZgod, 1);
    auto *last = new QHBoxLayout;
    edID = edit(this, "edID");
    edStatus = edit(this, "edStatus");
    edAkcija = edit(this, "edAkcija");
    edStevec = edit(this, "edStevec");
    // edID is more than a display: processRunning(), popraviStatusProcesa() and the history filter
    // read it back as the process key, so typing into it would redirect an update to another row.
    for (QLineEdit *e : {edID, edStatus, edAkcija, edStevec})
        e->setReadOnly(true);
    edID->setMaximumWidth(90);
    edStatus->setMinimumWidth(250);
    btRZadnji = pushButton(this, "btRZadnji", QStringLiteral("Osveži"));
    btRZadnji->setToolTip(QStringLiteral("Osvežitev zadnjega procesa"));
    btUstaviProces = pushButton(this, "btUstaviProces", QStringLiteral("&Ustavi izvajanje celotne kocke"));
    btUstaviProces->setToolTip(QStringLiteral("v zgodovina_log@dorlin postavi UstaviProces na 'D'"));
    cbAutoOsvezi = checkBox(this, "cbAutoOsvezi", QStringLiteral("Automatsko osveževanje"));
    btKonec = pushButton(this, "btKonec", QStringLiteral("&Konec"));
    for (QWidget *w : std::initializer_list<QWidget *>{edID, edStatus, edAkcija, edStevec, btRZadnji, btUstaviProces, cbAutoOsvezi})
        last->addWidget(w);
    last->addStretch();
    last->addWidget(btKonec);
    v->addLayout(last);
    // Both are shown only for a running process; btRZadnjiClick() decides that from the log row.
    edAkcija->setVisible(false);
    edStevec->setVisible(false);
    // Neither timer is started here; cbAutoOsveziClick() starts and stops the two together.
    tiOsvezi = new QTimer(this);
    tiOsvezi->setObjectName(QStringLiteral("tiOsvezi"));
    tiOsvezi->setInterval(10000);
    tiPipe = new QTimer(this);
    tiPipe->setObjectName(QStringLiteral("tiPipe"));
    tiPipe->setInterval(500);
    connect(btStart, &QPushButton::clicked, this, safeSlot(this, &TfmKocka::btStartClick));
    connect(btJobRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmKocka::btJobRefreshClick));
    connect(btStopJob, &QPushButton::clicked, this, safeSlot(this, &TfmKocka::btStopJobClick));
    connect(btRefreshZgod, &QPushButton::clicked, this, safeSlot(this, &TfmKocka::btRefreshZgodClick));
    connect(btRZadnji, &QPushButton::clicked, this, safeSlot(this, &TfmKocka::btRZadnjiClick));
    // Shares the slot of the manual button, so a timed refresh may untick cbAutoOsvezi and thereby
    // stop the timer that called it.
    connect(tiOsvezi, &QTimer::timeout, this, safeSlot(this, &TfmKocka::btRZadnjiClick));
    connect(btUstaviProces, &QPushButton::clicked, this, safeSlot(this, &TfmKocka::btUstaviProcesClick));
    connect(cbAutoOsvezi, &QCheckBox::toggled, this, safeSlot(this, &TfmKocka::cbAutoOsveziClick));
    connect(tiPipe, &QTimer::timeout, this, safeSlot(this, &TfmKocka::tiPipeTimer));
    connect(btKonec, &QPushButton::clicked, this, &QWidget::close);
    resize(980, 620);
}

// Each database step has its own error handling, so a failed date query still lets the job, the
// history and the newest process load. btRZadnjiClick() must come before the running check, which
// finds its process through edID.
void TfmKocka::FormCreate()
{
    edPodjetje->setText(fmMain->currCubeCompany);
    try {
        db::TOracleQuery q(session());
        // The proposed start is 23:55 on the server's current day, so the client's clock plays no
        // part in it.
        q.SQL = QStringLiteral("select to_char(sysdate,'DD.MM.YYYY') datum from dual");
        q.Execute();
        edDatum->setText(q.FieldAsString(0) + QStringLiteral(" 23:55"));
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
    RefreshJobs();
    btRefreshZgodClick();
    btRZadnjiClick();
    try {
        db::TOracleQuery q(session());
        // Wider than the pattern in RefreshJobs(): a running job whose text contains FILL_ETL_
        // with another ending counts as well. processRunning() is evaluated only if the count is
        // 0, so the log row is repaired only when no such job is active.
        q.SQL = QStringLiteral("select count(*) stevilo from dba_jobs_running where job in ( select job from dba_jobs "
                               "where upper(what) like '%FILL_ETL_%')");
        q.Execute();
        // A process still recorded as running while no load runs ended without saying so.
        if (q.FieldAsInteger(0) == 0 && processRunning()) {
            popraviStatusProcesa();
            btRZadnjiClick();
        }
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

// Uses the same condition as the existence test in btStartClick(), so a queue entry that blocks a
// new start is one this query finds too.
void TfmKocka::RefreshJobs()
{
    readJobRow(QStringLiteral("select * from dba_jobs where upper(what) like '%FILL_ETL_MDW%'"));
}

void TfmKocka::btJobRefreshClick()
{
    RefreshJobs();
}

// Asks the log table again instead of trusting the status on screen, which may be up to a refresh
// old. No id and no matching row both count as not running. Database errors pass through to the
// callers, which run this inside their own try blocks.
bool TfmKocka::processRunning()
{
    if (edID->text().isEmpty())
        return false;
    db::TOracleQuery q(session());
    q.SQL = QStringLiteral("select status from zgodovina_log@dorlin where proces_id=:ID");
    q.DeclareVariable(QStringLiteral("ID"), db::otInteger);
    q.SetVariable(QStringLiteral("ID"), edID->text().toLongLong());
    q.Execute();
    return !q.Eof() && q.FieldAsString(0) == QLatin1String("I");
}

// Closes the log row of the process in edID: the status leaves "I", so processRunning() is false
// from then on, the current state is emptied and the end date becomes the server's time. Call it
// only after processRunning() returned true, since an empty edID would convert to 0.
void TfmKocka::popraviStatusProcesa()
{
    db::TOracleQuery q(session());
    q.SQL = QStringLiteral("update zgodovina_log@dorlin set status=:status, delnoIzvedeno=:delnoIzvedeno, "
                           "trenutnoStanjeProcesa=:trenutnoStanjeProcesa, datumDO=sysdate where proces_id=:ID");
    for (const char *v : {"status", "delnoIzvedeno", "trenutnoStanjeProcesa"})
        q.DeclareVariable(QLatin1String(v), db::otString);
    q.DeclareVariable(QStringLiteral("ID"), db::otInteger);
    q.SetVariable(QStringLiteral("status"), QStringLiteral("N"));
    q.SetVariable(QStringLiteral("delnoIzvedeno"), QStringLiteral("P"));
    q.SetVariable(QStringLiteral("trenutnoStanjeProcesa"), QString());
    q.SetVariable(QStringLiteral("ID"), edID->text().toLongLong());
    q.Execute();
    // The update stays invisible to other sessions until this commit, which covers whatever else
    // is pending in the shared session too.
    session()->Commit();
}

// The checks run from permission to date to confirmation, so the user is not asked to confirm a
// start that would be refused anyway. Whatever the block returns, the job row is read again at the
// end.
void TfmKocka::btStartClick()
{
    if (!startAllowed(QStringLiteral("NIMATE DOVOLJENJA ZA ZAGON KOCKA STREŽNIKA")))
        return;
    // The first run's date goes to the server as text: one that is no date is refused here, with its reason.
    if (!QDateTime::fromString(edDatum->text().trimmed(), QStringLiteral("d.M.yyyy H:mm")).isValid()) {
        showError(QStringLiteral("NEUSPEŠEN ZAGON KOCKA STREŽNIKA\r\n\r\nDatum zagona '") + edDatum->text() +
                  QStringLiteral("' ni datum (DD.MM.LLLL UU:MI) !"));
        edDatum->setFocus();
        return;
    }
    if (!fmMain->sporocilo(QStringLiteral("POTRDI ZAGON KOCKA STREŽNIKA !")))
        return;
    QString rez;
    try {
        // The existence test and the submission share one block, and rez tells which branch ran.
        // With the company A'B the stored job text is: begin tlvr.FILL_ETL_MDW('A''B', 'TRUE');
        // end; The server works out the interval as a run starts, so a first run at 23:55 is due
        // again at the coming midnight and from then on daily at midnight. With no_parse FALSE the
        // text is parsed on submission, so an invalid call fails here and not at the first run.
        db::TOracleQuery quStart(session());
        // The company goes into the job's text as a literal: its quotes are doubled.
        quStart.SQL = QStringLiteral(
            "declare\n"
            "  n number;\n"
            "  nJob binary_integer;\n"
            "begin\n"
            "  select count(*) into n from dba_jobs where upper(what) like '%FILL_ETL_MDW%';\n"
            "  if n > 0 then\n"
            "    :rez := 'NOK';\n"
            "  else\n"
            "    SYS.DBMS_JOB.SUBMIT(job => nJob, what => 'begin tlvr.FILL_ETL_MDW(''' || replace(:Podjetje, '''', '''''') || "
            "''', ''TRUE''); end;', next_date => to_date(:Datum,'DD.MM.YYYY HH24:MI'), interval => 'TRUNC(SYSDATE+1)', "
            "no_parse => FALSE);\n"
            "    commit;\n"
            "    :rez := 'OK';\n"
            "  end if;\n"
            "end;");
        quStart.DeclareVariable(QStringLiteral("rez"), db::otString);
        quStart.DeclareVariable(QStringLiteral("Podjetje"), db::otString);
        quStart.DeclareVariable(QStringLiteral("Datum"), db::otString);
        quStart.SetVariable(QStringLiteral("Podjetje"), edPodjetje->text());
        quStart.SetVariable(QStringLiteral("Datum"), edDatum->text());
        quStart.Execute();
        // rez is an output of the block and has a value only after Execute(). NOK means that a
        // matching job was already queued and nothing was submitted.
        rez = quStart.GetVariable(QStringLiteral("rez")).toString();
        if (rez == QLatin1String("NOK"))
            obvesti(QStringLiteral("NEUPEŠEN ZAGON! KOCKA STREŽNIK JE ŽE V TEKU!"));
    } catch (const db::EOracleError &e) {
        showError(QStringLiteral("NEUSPEŠEN ZAGON KOCKA STREŽNIKA\r\n\r\n") + e.Message());
    }
    RefreshJobs();
}

// Removes the job from the queue, unlike btUstaviProcesClick(), which only leaves a request in the
// log row. The decision needs the job number and its user from the panel as well as the connected
// user, so it rests on the last RefreshJobs().
void TfmKocka::btStopJobClick()
{
    const QString job = dbeJob->text();
    switch (jobs::stopJobDecision(job, dbeUser->text(), fmMain->connUser)) {
    case jobs::StopJobDecision::Nothing:
        return;
    case jobs::StopJobDecision::NotCreator:
        obvesti(QStringLiteral("Proces lahko prekine samo lastnik!"));
        return;
    case jobs::StopJobDecision::Ask:
        break;
    }
    if (!fmMain->sporocilo(QStringLiteral("Zaustavljate proces?")))
        return;
    try {
        // Only a confirmed stop ends the process that is recorded as running.
        if (processRunning())
            popraviStatusProcesa();
        const QString block = jobs::brokenRemoveBlock(job, false);
        // An empty block means there is no job to remove. Throwing the matching Oracle error sends
        // this case through the same handler as a refusal by the server, and the user sees one
        // failure message for both.
        if (block.isEmpty())
            throw db::EOracleError(23421, db::EOracleError::format(23421, QStringLiteral("job number %1 is not a job in the job queue").arg(job)));
        execDyn(block);
        obvesti(QStringLiteral("Uspešno ustavljen proces"));
    } catch (const db::EOracleError &) {
        showError(QStringLiteral("Neuspešno ustavljen proces"));
    }
    // Read again after success and failure alike, because the log row may have changed even when
    // the removal failed.
    RefreshJobs();
    btRZadnjiClick();
}

// Rebuilds the history query from the filter fields. The value % switches off a date bound or the
// status test, and 0 switches off the process filter. With the fields as first created, those
// filters are off while cas>=60 still applies.
void TfmKocka::btRefreshZgodClick()
{
    try {
        // The minutes are a number, as the server would convert them: no text becomes 0.
        const std::optional<qlonglong> cas = jobs::wholeNumber(edCas->text());
        // Thrown before the dataset is closed, so a bad number leaves the rows already in the grid
        // untouched.
        if (!cas)
            throw db::EOracleError(1722, db::EOracleError::format(1722, QStringLiteral("invalid number")));
        quZgod->Close();
        // The names are declared again on every refresh, so the variables of the previous one are
        // removed first.
        quZgod->DeleteVariables();
        quZgod->SQL = QStringLiteral(
            "select * from zgodovina@dorlin where proces not in ('LOGOUT','LOGIN') "
            "and (:datumOD='%' or datum>= to_date(:datumOD,'DD.MM.YYYY') ) "
            "and (:datumDO='%' or datum<= to_date(:datumDO,'DD.MM.YYYY') ) "
            "and cas>=:cas and (aktivnost='%' or upper(aktivnost) like :aktivnost) "
            "and (:status='%' or substr(status,1,3)='NOK' ) and (:zadnjiProces=0 or proces_id=:zadnjiProces) "
            "ORDER BY ZGODOVINA_ID DESC");
        for (const char *v : {"datumOD", "datumDO", "aktivnost", "status"})
            quZgod->DeclareVariable(QLatin1String(v), db::otString);
        quZgod->DeclareVariable(QStringLiteral("cas"), db::otInteger);
        quZgod->DeclareVariable(QStringLiteral("zadnjiProces"), db::otInteger);
        quZgod->SetVariable(QStringLiteral("datumOD"), edDatOD->text());
        quZgod->SetVariable(QStringLiteral("datumDO"), edDatDO->text());
        quZgod->SetVariable(QStringLiteral("cas"), *cas);
        quZgod->SetVariable(QStringLiteral("aktivnost"), edAktivnost->text());
        // The query compares the variable only with %, so any other text would turn on the test
        // for values that begin with NOK.
        quZgod->SetVariable(QStringLiteral("status"), cbStatus->isChecked() ? QStringLiteral("NOK") : QStringLiteral("%"));
        // If no process has been read, edID is empty and converts to 0, so the ticked box then
        // limits nothing.
        quZgod->SetVariable(QStringLiteral("zadnjiProces"), cbZadnjiProces->isChecked() ? edID->text().toLongLong() : 0);
        quZgod->Open();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

// Finds the highest process id, then loads that row and derives the whole status line from it. The
// widgets are touched only after both queries have run, so a failing query leaves the previous
// state on screen.
void TfmKocka::btRZadnjiClick()
{
    try {
        db::TOracleQuery newest(session());
        newest.SQL = QStringLiteral("select proces_id, Status from zgodovina_log@dorlin where proces_id= "
                                    "( select max(proces_id) from zgodovina_log@dorlin)");
        newest.Execute();
        // An empty log gives 0. The second query then drops its id condition but still finds no
        // row, and the branch for no data clears the fields.
        nJobZadnji = newest.Eof() ? 0 : newest.FieldAsInteger(0);
        db::TOracleQuery q(session());
        q.SQL = QStringLiteral("select * from zgodovina_log@dorlin where proces_id=:ID or :ID=0 order by proces_id desc");
        q.DeclareVariable(QStringLiteral("ID"), db::otInteger);
        q.SetVariable(QStringLiteral("ID"), nJobZadnji);
        q.Execute();
        // Hidden first, so that the return for an empty log leaves no indicator or stop button
        // from an earlier process behind.
        edAkcija->setVisible(false);
        edStevec->setVisible(false);
        btUstaviProces->setVisible(false);
        if (q.Eof()) {
            edID->clear();
            edStatus->clear();
            return;
        }
        edID->setText(q.FieldAsString(QStringLiteral("PROCES_ID")));
        const jobs::CubeProcessView view = jobs::cubeProcessView(q.FieldAsString(QStringLiteral("STATUS")),
                                                                 q.FieldAsString(QStringLiteral("DELNOIZVEDENO")),
                                                                 q.FieldAsString(QStringLiteral("USTAVIPROCES")));
        edStatus->setText(view.statusText);
        edAkcija->setText(q.FieldAsString(QStringLiteral("TRENUTNOSTANJEPROCESA")));
        edAkcija->setVisible(view.running);
        edStevec->setVisible(view.running);
        btUstaviProces->setVisible(view.stopButton);
        // A third outcome leaves the box as the user set it. setChecked() emits toggled only on a
        // change, so repeated ticks during a run do not restart the timers.
        if (view.autoRefresh == jobs::CubeProcessView::Tick)
            cbAutoOsvezi->setChecked(true);
        else if (view.autoRefresh == jobs::CubeProcessView::Untick)
            cbAutoOsvezi->setChecked(false);
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

// Only records a stop request in the newest process's row; the job stays queued and the status is
// not changed here. The window shows the effect when btRZadnjiClick() next reads the row.
void TfmKocka::btUstaviProcesClick()
{
    try {
        db::TOracleQuery q(session());
        q.SQL = QStringLiteral("update zgodovina_log@dorlin set ustaviProces='D' where proces_id=:ID");
        q.DeclareVariable(QStringLiteral("ID"), db::otInteger);
        q.SetVariable(QStringLiteral("ID"), nJobZadnji);
        q.Execute();
        session()->Commit();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

// Reached by a user's click and by btRZadnjiClick() changing the box. The log row is then read
// every 10 seconds and the pipe every half second.
void TfmKocka::cbAutoOsveziClick()
{
    const bool on = cbAutoOsvezi->isChecked();
    for (QTimer *t : {tiOsvezi, tiPipe})
        on ? t->start() : t->stop();
}

// Takes at most one message per shot. The call runs in the window's own thread, so the pipe
// timeout of 0.1 seconds has to stay short or the window would stall twice a second.
void TfmKocka::tiPipeTimer()
{
    try {
        db::TOracleQuery q(session());
        q.SQL = QStringLiteral("DECLARE cNiz VARCHAR2(100):='*'; BEGIN IF dbms_pipe.receive_message('VESK_KOCKA_MESS',0.1)=0 "
                               "THEN dbms_pipe.unpack_message(:cNiz); END if; END;");
        q.DeclareVariable(QStringLiteral("cNiz"), db::otString);
        // The message is unpacked into this variable, not into the block's local of the same name.
        // If none arrives, the asterisk comes back unchanged and edStevec keeps its last text.
        q.SetVariable(QStringLiteral("cNiz"), QStringLiteral("*"));
        q.Execute();
        const QString text = q.GetVariable(QStringLiteral("cNiz")).toString();
        if (!text.isEmpty() && text != QLatin1String("*"))
            edStevec->setText(text);
    } catch (const db::EOracleError &) {
        // The counter only shows progress; the next shot tries again.
    }
}

} // namespace vesk
