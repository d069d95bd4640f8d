#include "admin/jobs/jobWindow.h"

#include "admin/jobs/jobPanel.h"
#include "admin/jobs/jobRules.h"
#include "common/IDialogs.h"
#include "db/oracle.h"
#include "shell/fmMain.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace vesk {

TJobWindow::TJobWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    paJob = new JobPanel(this);
}

bool TJobWindow::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && !m_activating) {
        m_activating = true;
        FormActivate();
        m_activating = false;
    }
    return QWidget::event(e);
}

db::TOracleSession *TJobWindow::session() const
{
    return fmMain->osOracle;
}

bool TJobWindow::slovene() const
{
    return fmMain->currLanguage == QLatin1String("SLO");
}

void TJobWindow::showError(const QString &text)
{
    ShowMsgBox(text, mtError, msgButtons({mbOK}), 0, fmMain->currLanguage);
}

void TJobWindow::obvesti(const QString &text)
{
    ShowMsgBox(text, mtInformation, msgButtons({mbOK}), 0, fmMain->currLanguage);
}

bool TJobWindow::potrdiSporocilo(const QString &text)
{
    return ShowMsgBox(text, mtConfirmation, msgButtons({mbYes, mbNo}), 0, fmMain->currLanguage) == mrYes;
}

bool TJobWindow::startAllowed(const QString &refusal)
{
    if (!jobs::needsGrantCheck(fmMain->connUser))
        return true;
    try {
        db::TOracleQuery quGrant(session());
        quGrant.SQL = jobs::grantCountSql();
        quGrant.DeclareVariable(QStringLiteral("upor"), db::otString);
        quGrant.SetVariable(QStringLiteral("upor"), fmMain->connUser);
        quGrant.Execute();
        if (!quGrant.Eof() && quGrant.FieldAsInteger(0) > 0)
            return true;
    } catch (const db::EOracleError &e) {
        showError(e.Message());
        return false;
    }
    showError(refusal);
    return false;
}

void TJobWindow::execDyn(const QString &sql)
{
    db::TOracleQuery quDyn(session());
    quDyn.SQL = sql;
    quDyn.Execute();
}

void TJobWindow::readJobRow(const QString &sql)
{
    try {
        db::TOracleQuery quJobs(session());
        quJobs.SQL = sql;
        quJobs.Execute();
        paJob->fill(quJobs);
    } catch (const db::EOracleError &e) {
        paJob->clear();
        paJob->laJobFailure->setText(e.Message());
    }
}

void TJobWindow::stopDbmsJob(const QString &killUser, const QString &question, const QString &stopped, const QString &failed)
{
    const QString job = paJob->value(QStringLiteral("dbeJob")), user = paJob->value(QStringLiteral("dbeUser"));
    switch (jobs::stopJobDecision(job, user, fmMain->connUser)) {
    case jobs::StopJobDecision::Nothing:
        return;
    case jobs::StopJobDecision::NotCreator:
        obvesti(killUser);
        return;
    case jobs::StopJobDecision::Ask:
        break;
    }
    if (!fmMain->sporocilo(question))
        return;
    try {
        const QString block = jobs::brokenRemoveBlock(job, false);
        if (block.isEmpty())
            throw db::EOracleError(23421, db::EOracleError::format(23421, QStringLiteral("job number %1 is not a job in the job queue").arg(job)));
        execDyn(block);
        if (!stopped.isEmpty())
            obvesti(stopped);
    } catch (const db::EOracleError &) {
        // The table-size and monitor consoles only read the row again.
        if (!failed.isEmpty())
            showError(failed);
    }
}

} // namespace vesk
