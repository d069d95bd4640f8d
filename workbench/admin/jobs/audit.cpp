/*
 * Runs the auditing console: it shows and changes the auditing parameter, lists the audit tables
 * with their triggers, counts the audit triggers by status, and enables or disables them. The job
 * panel and the start and stop of the server job come from the base class, which gets its job
 * description from the constructor. Activation reads everything in turn, first setting the audit
 * user where several installations are in use, while the buttons later reread or change single
 * parts. Database work goes through the one session of the form, and the handlers here show Oracle
 * errors themselves. The scheduler variant differs in the flag it passes and in the block that
 * stops the job.
 */
#include "admin/jobs/audit.h"

#include "admin/jobs/dmUser.h"
#include "admin/jobs/jobPanel.h"
#include "db/oracle.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

TfmAudit::TfmAudit(QWidget *parent) : TfmAudit(false, parent) {}

// The flag goes to the base class and also picks the object name, so the two variants can be told
// apart. buildUi has to run before setLanguage, which changes the captions of widgets created
// there.
TfmAudit::TfmAudit(bool scheduler, QWidget *parent) : TServerJobForm(jobs::auditServerJob(), scheduler, parent)
{
    setObjectName(scheduler ? QStringLiteral("fmAuditOra19") : QStringLiteral("fmAudit"));
    setWindowTitle(QStringLiteral("AUDITING"));
    buildUi();
    setLanguage();
}

void TfmAudit::buildUi()
{
    auto *v = new QVBoxLayout(this);
    addMenu(v);
    v->addWidget(paJob);
    btStart->setText(QStringLiteral("&Start Audit Server"));
    btStop->setText(QStringLiteral("&Stop Audit Server"));
    // A scheduler job is described by a state, so the field that otherwise shows the broken flag
    // gets another caption.
    if (scheduler())
        paJob->label(dbeBroken)->setText(QStringLiteral("State :"));
    auto *param = new QHBoxLayout;
    laParam = new QLabel(QStringLiteral("Auditing param:"), this);
    cbAudit = new QComboBox(this);
    cbAudit->setObjectName(QStringLiteral("cbAudit"));
    cbAudit->addItems({QStringLiteral("TRUE"), QStringLiteral("FALSE")});
    btChangeAudit = new QPushButton(QStringLiteral("Change"), this);
    btChangeAudit->setObjectName(QStringLiteral("btChangeAudit"));
    param->addWidget(laParam);
    param->addWidget(cbAudit);
    param->addWidget(btChangeAudit);
    param->addStretch();
    v->addLayout(param);
    meAudit = new QPlainTextEdit(this);
    meAudit->setObjectName(QStringLiteral("meAudit"));
    meAudit->setReadOnly(true);
    meAudit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The stretch factor of 1 gives the trigger list the spare height when the window grows.
    v->addWidget(meAudit, 1);
    auto *counts = new QGridLayout;
    laEnabledTriggers = new QLabel(this);
    laEnabledTriggers->setObjectName(QStringLiteral("laEnabledTriggers"));
    laDisabledTriggers = new QLabel(this);
    laDisabledTriggers->setObjectName(QStringLiteral("laDisabledTriggers"));
    counts->addWidget(new QLabel(QStringLiteral("Enabled Audit Triggers : "), this), 0, 0);
    counts->addWidget(laEnabledTriggers, 0, 1);
    counts->addWidget(new QLabel(QStringLiteral("Disabled  Audit Triggers : "), this), 1, 0);
    counts->addWidget(laDisabledTriggers, 1, 1);
    counts->setColumnStretch(2, 1);
    v->addLayout(counts);
    auto *buttons = new QHBoxLayout;
    // Each call appends to the same row, so the order of the calls is the order on screen; the
    // stretch added before btExit pushes that button to the right edge.
    auto make = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    btRefresh = make("btRefresh", QStringLiteral("&Refresh"));
    btEnableTrigg = make("btEnableTrigg", QStringLiteral("Enable Triggers"));
    btDisableTrigg = make("btDisableTrigg", QStringLiteral("Disable Triggers"));
    buttons->addStretch();
    btExit = make("btExit", QStringLiteral("&Exit"));
    v->addLayout(buttons);
    // The two refresh buttons cover different parts: btJobRefresh rereads the job panel, btRefresh
    // rebuilds the table list. Neither one recounts the triggers, which happens on activation and
    // after enabling or disabling.
    connect(btJobRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmAudit::RefreshJobs));
    connect(btChangeAudit, &QPushButton::clicked, this, safeSlot(this, &TfmAudit::btChangeAuditClick));
    connect(btRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmAudit::btRefreshClick));
    connect(btEnableTrigg, &QPushButton::clicked, this, safeSlot(this, &TfmAudit::btEnableTriggClick));
    connect(btDisableTrigg, &QPushButton::clicked, this, safeSlot(this, &TfmAudit::btDisableTriggClick));
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    resize(820, 560);
}

void TfmAudit::setLanguage()
{
    const bool slo = slovene();
    nizStartGrant = slo ? QStringLiteral("Uporabnik %1 potrebuje EXECUTE ANY PROCEDURE pravico").arg(fmMain->connUser)
                        : QStringLiteral("User %1 need EXECUTE ANY PROCEDURE privilegee").arg(fmMain->connUser);
    nizStopError = slo ? QStringLiteral("Ustavljanje auditiranja NEUSPEŠNO !") : QStringLiteral("Cannot stop audit server !");
    nizStartError = slo ? QStringLiteral("AUDIT zagon NEUSPEŠEN !") : QStringLiteral("Cannot start audit server !");
    nizKillUser = slo ? QStringLiteral("PROCESS LAHKO USTAVI SAMO UPORABNIK, KI GA JE KREIRAL !")
                      : QStringLiteral("JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !");
    nizKillJobNo = slo ? QStringLiteral("PROCES NI USTAVLJEN !") : QStringLiteral("JOB SE UGAŠA. POČAKAJ IN OSVEŽI PODATKE...");
    nizKillJobYes = slo ? QStringLiteral("PROCES USTAVLJEN!") : QStringLiteral("JOB JE UGASNJEN!");
    // The English captions set in buildUi stay as they are; only Slovene replaces them.
    if (!slo)
        return;
    setPanelCaptions();
    btStart->setText(QStringLiteral("Start AUDITINGA"));
    btStop->setText(QStringLiteral("Stop AUDITINGA"));
    btChangeAudit->setText(QStringLiteral("Spremeni"));
    laParam->setText(QStringLiteral("Audit parameter:"));
    btRefresh->setText(QStringLiteral("&Osveži"));
    btExit->setText(QStringLiteral("&Izhod"));
}

void TfmAudit::FormActivate()
{
    // The title is rebuilt at each activation, so it follows the current connection, unlike the
    // grant message, which is fixed at construction.
    setWindowTitle(QStringLiteral("AUDIT ") + fmMain->connUser + QLatin1Char('@') + fmMain->connServer);
    paJob->laJobFailure->clear();
    // One try block covers both steps: if setting the audit user fails, the parameter is not read
    // and the combo box keeps its value. The refreshes below still run after the error has been
    // shown.
    try {
        if (fmMain->currMoreInstall) {
            // The audit client works for the installation of the logged-on user.
            db::TOracleQuery quNastaviAuditUpor(session());
            quNastaviAuditUpor.SQL = QStringLiteral("begin tlvr.pckAuditKlient.setAuditUser(:upor); end;");
            quNastaviAuditUpor.DeclareVariable(QStringLiteral("upor"), db::otString);
            quNastaviAuditUpor.SetVariable(QStringLiteral("upor"), fmMain->connUser);
            quNastaviAuditUpor.Execute();
        }
        preberiAuditing();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
    btRefreshClick();
    RefreshJobs();
    prestejAuditTrigerje();
}

// Has no handler of its own; an Oracle error goes up to FormActivate, which shows it.
void TfmAudit::preberiAuditing()
{
    db::TOracleQuery q(session());
    q.SQL = QStringLiteral("select val1_107 from tlvr.pr107par where attr_007 ='Auditing' and stat_107='1'");
    q.Execute();
    // Without a matching row the selection stays, which on first activation is TRUE, the first
    // item added. The combo box is not editable, so a stored value other than TRUE or FALSE leaves
    // the selection unchanged too.
    if (!q.Eof())
        cbAudit->setCurrentText(q.FieldAsString(0));
}

void TfmAudit::btChangeAuditClick()
{
    if (!FdmUsers)
        return;
    try {
        // Checked before any SQL is sent; a refusal ends with a message and leaves the stored
        // value as it was.
        if (!FdmUsers->CanSaveParam()) {
            obvesti(QStringLiteral("Za shranjevanje parametrov je potrebna prijava."));
            return;
        }
        db::TOracleQuery q(session());
        // The filter is the same as in preberiAuditing, so the value written here is the one read
        // at the next activation.
        q.SQL = QStringLiteral("update tlvr.pr107par set val1_107=:val where attr_007='Auditing' and stat_107='1'");
        q.DeclareVariable(QStringLiteral("val"), db::otString);
        q.SetVariable(QStringLiteral("val"), cbAudit->currentText());
        q.Execute();
        // Other sessions see the new value only after the commit. If the update raises an error,
        // the commit is skipped.
        session()->Commit();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

void TfmAudit::btRefreshClick()
{
    meAudit->clear();
    try {
        db::TOracleQuery tables(session());
        // The ALL_ views list what the connected user may access, so two users can see different
        // lists here.
        tables.SQL = QStringLiteral("select * from all_tables where owner='VESK_AUDIT'");
        QStringList lines;
        for (tables.Execute(); !tables.Eof(); tables.Next()) {
            // For the source name, mid(4, 10) skips four characters and takes at most ten: a table
            // name of 12 characters yields its last 8.
            const QString owner = tables.FieldAsString(QStringLiteral("OWNER")), table = tables.FieldAsString(QStringLiteral("TABLE_NAME"));
            // The audit copies carry a four-character prefix.
            const QString source = table.mid(4, 10);
            db::TOracleQuery trigger(session());
            trigger.SQL = QStringLiteral("select * from all_triggers where owner='TLVR' and table_name=:tabela and trigger_name like 'AUDIT%'");
            trigger.DeclareVariable(QStringLiteral("tabela"), db::otString);
            trigger.SetVariable(QStringLiteral("tabela"), source);
            trigger.Execute();
            // Only the first trigger found is shown for a table. A table without one is still
            // listed, by its owner and name alone.
            if (!trigger.Eof() && !trigger.FieldIsNull(QStringLiteral("TRIGGER_NAME")))
                lines << owner + QLatin1Char('.') + table + QStringLiteral("\t\t") + source + QStringLiteral("\t\ttrigger:") +
                             trigger.FieldAsString(QStringLiteral("TRIGGER_NAME")) + QStringLiteral(" (") +
                             trigger.FieldAsString(QStringLiteral("STATUS")) + QLatin1Char(')');
            else
                lines << owner + QLatin1Char('.') + table;
        }
        // The text is set once, after the loop, so an error halfway leaves the box empty instead
        // of showing a partial list.
        meAudit->setPlainText(lines.join(QLatin1Char('\n')));
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

void TfmAudit::prestejAuditTrigerje()
{
    // Clearing first matters because the grouped query returns no row for a status that no trigger
    // has. With all triggers enabled, the disabled label ends up blank, not 0 and not the old
    // count.
    laEnabledTriggers->clear();
    laDisabledTriggers->clear();
    try {
        db::TOracleQuery q(session());
        q.SQL = QStringLiteral("select status,count(*) stevilo from all_triggers where trigger_name like 'AUDIT_%' group by status");
        for (q.Execute(); !q.Eof(); q.Next()) {
            if (q.FieldAsString(0) == QLatin1String("ENABLED"))
                laEnabledTriggers->setText(q.FieldAsString(1));
            else if (q.FieldAsString(0) == QLatin1String("DISABLED"))
                laDisabledTriggers->setText(q.FieldAsString(1));
        }
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

// The word is used twice: as the keyword of ALTER TRIGGER and, with a D added, as the status to
// leave out. ENABLE becomes ENABLED, so the query returns the triggers that are not enabled yet,
// and those already in the wanted state are not touched.
void TfmAudit::nastaviAuditTrigerje(const QString &word)
{
    try {
        db::TOracleQuery q(session());
        q.SQL = QStringLiteral("select owner, trigger_name from all_triggers where trigger_name like 'AUDIT_%' and status <> :triggStatus");
        q.DeclareVariable(QStringLiteral("triggStatus"), db::otString);
        q.SetVariable(QStringLiteral("triggStatus"), word + QLatin1Char('D'));
        QStringList triggers;
        // The names are collected before the first ALTER, so the query has been read to its end
        // when the statements that change its result begin.
        for (q.Execute(); !q.Eof(); q.Next())
            triggers << q.FieldAsString(0) + QLatin1Char('.') + q.FieldAsString(1);
        // Names cannot be bind variables in DDL, so the statement is put together as text. Oracle
        // commits each DDL statement by itself: if one fails, the loop ends, the triggers changed
        // before it stay changed and the rest keep their status.
        for (const QString &t : triggers)
            execDyn(QStringLiteral("ALTER TRIGGER ") + t + QLatin1Char(' ') + word);
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
    // Stands outside the try block so that the counts are right after a partial run too.
    prestejAuditTrigerje();
}

void TfmAudit::btEnableTriggClick()
{
    nastaviAuditTrigerje(QStringLiteral("ENABLE"));
}

void TfmAudit::btDisableTriggClick()
{
    nastaviAuditTrigerje(QStringLiteral("DISABLE"));
}

TfmAuditOra19::TfmAuditOra19(QWidget *parent) : TfmAudit(true, parent) {}

// Replaces the way the base class stops the job with the scheduler's stop block, built for the
// same job description; the actor and the reason are passed on unchanged.
void TfmAuditOra19::StopServerJob(const QString &actor, const QString &reason)
{
    runStopJob(jobs::schedulerStopBlock(job()), actor, reason);
}

} // namespace vesk
