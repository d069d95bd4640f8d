/*
 * Builds the console window of the analyze job, starts and stops the job, and shows its row in the
 * job panel. Both the start and the stop handler end in RefreshJobs, so the panel shows the state
 * after the attempt rather than the one before it. Starting passes a grant check and a
 * confirmation before the PL/SQL block runs, and the outcome comes back in the bind variable rez.
 * The message texts are chosen once, in the constructor, by the language setting.
 */
#include "admin/jobs/VESK_ANALYZE.h"

#include "admin/jobs/jobPanel.h"
#include "admin/jobs/jobRules.h"
#include "db/oracle.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

TfmAly::TfmAly(QWidget *parent) : TJobWindow(parent)
{
    setObjectName(QStringLiteral("fmAly"));
    setWindowTitle(QStringLiteral("Analyze"));
    dbeJob = paJob->addField("dbeJob", QStringLiteral("JOB : "), QStringLiteral("JOB"));
    dbeBroken = paJob->addField("dbeBroken", QStringLiteral("Broken :"), QStringLiteral("BROKEN"));
    dbeUser = paJob->addField("dbeUser", QStringLiteral("User : "), QStringLiteral("LOG_USER"));
    dbeStart = paJob->addField("dbeStart", QStringLiteral("Start Date: "), QStringLiteral("LAST_DATE"));
    dbeNext = paJob->addField("dbeNext", QStringLiteral("Next Date: "), QStringLiteral("NEXT_DATE"));
    dbeTotal = paJob->addField("dbeTotal", QStringLiteral("Total time: "), QStringLiteral("TOTAL_TIME"));
    dbeWhat = paJob->addField("dbeWhat", QString(), QStringLiteral("WHAT"), 3);
    btStart = paJob->addButton("btStart", QStringLiteral("&Start Analyze Job"));
    btJobRefresh = paJob->addButton("btJobRefresh", QStringLiteral("Refresh"));
    btStopJob = paJob->addButton("btStopJob", QStringLiteral("Stop job"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(paJob);
    v->addStretch();
    connect(btStart, &QPushButton::clicked, this, safeSlot(this, &TfmAly::btStartClick));
    connect(btJobRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmAly::btJobRefreshClick));
    connect(btStopJob, &QPushButton::clicked, this, safeSlot(this, &TfmAly::btStopJobClick));
    // Must follow the creation of the fields and buttons: the Slovene branch relabels them through
    // member pointers that are unset until then.
    setLanguage();
    resize(760, 200);
}

void TfmAly::setLanguage()
{
    const bool slo = slovene();
    // The user name is filled in here, so fmMain must exist before this window is constructed, and
    // the text keeps the name current at that moment.
    nizStartGrant = slo ? QStringLiteral("Uporabnik %1 potrebuje EXECUTE ANY PROCEDURE pravico").arg(fmMain->connUser)
                        : QStringLiteral("User %1 need EXECUTE ANY PROCEDURE privilegee").arg(fmMain->connUser);
    nizStartError = slo ? QStringLiteral("Zagon opravila VESK_ANALYZE NEUSPEŠEN !") : QStringLiteral("Cannot start analyze job !");
    nizKillMess = slo ? QStringLiteral("ALI ZARES NASILNO USTAVLJAŠ PROCESS?") : QStringLiteral("STOP THE JOB? ");
    nizKillUser = slo ? QStringLiteral("PROCESS LAHKO USTAVI SAMO UPORABNIK, KI GA JE KREIRAL !")
                      : QStringLiteral("JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !");
    nizKillJobYes = slo ? QStringLiteral("PROCES USTAVLJEN !") : QStringLiteral("JOB STOPPED !");
    nizKillJobNo = slo ? QStringLiteral("PROCES NI USTAVLJEN!") : QStringLiteral("JOB IS NOT STOPED !");
    // English needs no more work, because the constructor has already given the widgets their
    // English captions.
    if (!slo)
        return;
    paJob->label(dbeJob)->setText(QStringLiteral("OPRAVILO:"));
    paJob->label(dbeUser)->setText(QStringLiteral("Uporabnik :"));
    paJob->label(dbeBroken)->setText(QStringLiteral("Ukinjen :"));
    btStart->setText(QStringLiteral("Zagon VESK_ANALYZE"));
    btJobRefresh->setText(QStringLiteral("Osveži"));
    btStopJob->setText(QStringLiteral("Nasilno ustavi"));
}

void TfmAly::RefreshJobs()
{
    readJobRow(jobs::analyzeJobSql());
}

void TfmAly::btJobRefreshClick()
{
    RefreshJobs();
}

void TfmAly::btStartClick()
{
    // A refusal here or at the confirmation below leaves before any block runs, so the panel is
    // not reread either.
    if (!startAllowed(nizStartGrant))
        return;
    if (!fmMain->sporocilo(QStringLiteral("POTRDI ZAGON VESK_ANALYZE !")))
        return;
    QString rez;
    try {
        db::TOracleQuery quStart(session());
        quStart.SQL = jobs::analyzeStartBlock();
        quStart.DeclareVariable(QStringLiteral("rez"), db::otString);
        quStart.Execute();
        rez = quStart.GetVariable(QStringLiteral("rez")).toString();
    } catch (const db::EOracleError &) {
        // An Oracle error is turned into the same NOK that the block itself can return, so both
        // failures lead to one message. Any other value of rez, even an empty one, passes as a
        // successful start.
        rez = QStringLiteral("NOK");
    }
    if (rez == QLatin1String("NOK"))
        showError(nizStartError);
    // Runs after a failed start too, since the message above does not end the method.
    RefreshJobs();
}

void TfmAly::btStopJobClick()
{
    stopDbmsJob(nizKillUser, nizKillMess, nizKillJobYes, nizKillJobNo);
    RefreshJobs();
}

} // namespace vesk
