/*
 * Turns job definitions, versions and typed values into decisions and into SQL or PL/SQL text;
 * running the text is left to the caller. The scheduler flag from isSchedulerVersion selects
 * between two families of text, so one console must pass the same flag to jobRowSql, startBlock
 * and stopBlock. The start texts report through :rez, while the log and grant texts leave their
 * values to bind variables. The only shared data are the two constant server definitions.
 */
#include "admin/jobs/jobRules.h"

#include <QRegularExpression>

namespace vesk::jobs {

bool isSchedulerVersion(const QString &oracleMajor)
{
    // Text that is not a plain whole number converts to 0 and counts as an older version: "19" is
    // true, "18" and "19.3" are false.
    return oracleMajor.trimmed().toInt() > 18;
}

bool needsGrantCheck(const QString &connUser)
{
    return connUser != QLatin1String("TLVR");
}

bool canConfirm(const QString &surnameName, const QString &reason, bool neededReason)
{
    return !surnameName.isEmpty() && (!neededReason || !reason.isEmpty());
}

StopJobDecision stopJobDecision(const QString &job, const QString &jobUser, const QString &connUser)
{
    // The empty job is tested first, so an empty panel gives Nothing even though its user differs
    // from the connected one.
    if (job.isEmpty())
        return StopJobDecision::Nothing;
    if (connUser != jobUser)
        return StopJobDecision::NotCreator;
    return StopJobDecision::Ask;
}

const ServerJobDef &lockServerJob()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The what pattern must stay an upper-case part of the procedure text, because jobRowSql and
    // startBlock find the submitted job by it.
    static const ServerJobDef d{QStringLiteral("LOCK_JOB"), QStringLiteral("PCKSEMAPHORSERVER.SERVER"),
                                QStringLiteral("tlvr.pckSemaphorServer.server"),
                                QStringLiteral("BEGIN TLVR.PCKSEMAPHORSERVER.SERVER; END;"),
                                QStringLiteral("Job za zaklepanje. Stalno tece."),
                                QStringLiteral("tlvr.pckSemaphor.ShutdownSemaphor")};
    return d;
}

const ServerJobDef &auditServerJob()
{
    static const ServerJobDef d{QStringLiteral("AUDIT_JOB"), QStringLiteral("PCKAUDITSERVER.SERVER"),
                                QStringLiteral("tlvr.pckAuditServer.server"),
                                QStringLiteral("BEGIN TLVR.PCKAUDITSERVER.SERVER; END;"),
                                QStringLiteral("Job za AUDIT. Stalno tece."),
                                QStringLiteral("tlvr.PCKAUDITKLIENT.SHUTDOWNAUDIT")};
    return d;
}

QString jobRowSql(const ServerJobDef &job, bool scheduler)
{
    // The scheduler query matches the exact name and the RUNNING state, so a stopped or disabled
    // job gives no row.
    if (scheduler)
        return QStringLiteral("select job_name, owner, last_start_date, state, job_action, failure_count "
                              "from all_scheduler_jobs where job_name = '%1' and state = 'RUNNING'").arg(job.logName);
    // Only %1 is replaced; the percent signs around it stay as LIKE wildcards, giving
    // '%PCKSEMAPHORSERVER.SERVER%' for the lock server.
    return QStringLiteral("select job,log_user,next_date,broken,what,failures from dba_jobs "
                          "where upper(what) like '%%1%'").arg(job.whatPattern);
}

QString startBlock(const ServerJobDef &job, bool scheduler)
{
    // The count comes before the submit so that a second start does not add a second job. The null
    // interval means the job is not rescheduled after it ends, and the commit makes it visible to
    // the job queue.
    if (!scheduler)
        return QStringLiteral(
                   "declare\n"
                   "  n number;\n"
                   "  job binary_integer;\n"
                   "begin\n"
                   "  select count(*) into n from all_jobs where upper(what) like '%%1%';\n"
                   "  if n > 0 then\n"
                   "    :rez := 'NOK';\n"
                   "  else\n"
                   "    dbms_job.submit(job,'begin %2; end;',sysdate,null);\n"
                   "    commit;\n"
                   "    :rez := 'OK';\n"
                   "  end if;\n"
                   "end;")
            .arg(job.whatPattern, job.procedure);
    // Dictionary queries compare the bare name, LOCK_JOB, while the DBMS_SCHEDULER calls need the
    // owner in front, TLVR.LOCK_JOB.
    const QString name = QStringLiteral("TLVR.") + job.logName;
    QString attributes;
    // Each text is the tail of one SET_ATTRIBUTE call. AUTO_DROP set to FALSE keeps the job after
    // it ends, which lets a later start find it and run it again instead of creating it.
    for (const char *a : {"'RESTARTABLE', value => TRUE", "'LOGGING_LEVEL', value => SYS.DBMS_SCHEDULER.LOGGING_RUNS",
                          "'MAX_FAILURES', value => 10", "'AUTO_DROP', value => FALSE",
                          "'RESTART_ON_RECOVERY', value => TRUE", "'RESTART_ON_FAILURE', value => FALSE",
                          "'STOP_ON_WINDOW_CLOSE', value => FALSE"})
        attributes += QStringLiteral("    SYS.DBMS_SCHEDULER.SET_ATTRIBUTE(name => '%1', attribute => %2);\n")
                          .arg(name, QLatin1String(a));
    // An existing job is run and enabled only from STOPPED, SUCCEEDED or DISABLED; RUNNING and
    // every other state answer 'NOK'. A new job is created disabled, the default of CREATE_JOB, so
    // its attributes are in place before ENABLE lets it start.
    return QStringLiteral(
               "declare\n"
               "  n number;\n"
               "  st varchar2(30);\n"
               "begin\n"
               "  select count(*) into n from all_scheduler_jobs where job_name = '%1';\n"
               "  if n > 0 then\n"
               "    select state into st from all_scheduler_jobs where job_name = '%1';\n"
               "    if st = 'RUNNING' then\n"
               "      :rez := 'NOK';\n"
               "    elsif st in ('STOPPED', 'SUCCEEDED', 'DISABLED') then\n"
               "      dbms_scheduler.run_job(job_name=>'%2', USE_CURRENT_SESSION=>FALSE);\n"
               "      DBMS_SCHEDULER.ENABLE('%2');\n"
               "      :rez := 'OK';\n"
               "    else\n"
               "      :rez := 'NOK';\n"
               "    end if;\n"
               "  else\n"
               "    SYS.DBMS_SCHEDULER.CREATE_JOB(job_name => '%2', start_date => SYSDATE, repeat_interval => NULL, "
               "end_date => NULL, job_class => 'DEFAULT_JOB_CLASS', job_type => 'PLSQL_BLOCK', "
               "job_action => '%3', comments => '%4');\n"
               "%5"
               "    SYS.DBMS_SCHEDULER.ENABLE(name => '%2');\n"
               "    :rez := 'OK';\n"
               "  end if;\n"
               "end;")
        .arg(job.logName, name, job.schedulerAction, job.comment, attributes);
}

// Holds only the server's own shutdown call; taking the job itself away is left to
// brokenRemoveBlock or schedulerStopBlock.
QString stopBlock(const ServerJobDef &job, bool scheduler)
{
    return scheduler ? QStringLiteral("begin\n  %1;\n  commit;\nend;").arg(job.shutdown)
                     : QStringLiteral("begin\n  %1;\nend;").arg(job.shutdown);
}

QString brokenRemoveBlock(const QString &jobNumber, bool commitEach)
{
    // The number comes from a grid cell; never let anything else into the block.
    if (!wholeNumber(jobNumber))
        return QString();
    const QString job = jobNumber.trimmed();
    // With commitEach the broken mark is committed before the removal, so it stays even if remove
    // fails. Without it the caller decides about the transaction.
    return commitEach ? QStringLiteral("begin dbms_job.broken(%1,true); commit; dbms_job.remove(%1); commit; end;").arg(job)
                      : QStringLiteral("begin dbms_job.broken(%1,true); dbms_job.remove(%1); end;").arg(job);
}

QString schedulerStopBlock(const ServerJobDef &job)
{
    // stop_job raises an error for a job that is not running, hence the count first. Disabling it
    // leaves the job defined, in a state from which startBlock can restart it.
    return QStringLiteral(
               "declare\n"
               "  n number;\n"
               "begin\n"
               "  select count(*) into n from all_scheduler_jobs where job_name = '%1' and state = 'RUNNING';\n"
               "  if n > 0 then\n"
               "    dbms_scheduler.stop_job(job_name=>'TLVR.%1', force=>TRUE);\n"
               "    DBMS_SCHEDULER.DISABLE(name => 'TLVR.%1');\n"
               "    COMMIT;\n"
               "  end if;\n"
               "end;")
        .arg(job.logName);
}

QString jobLogInsert(const ServerJobDef &job)
{
    // Only the constant job name is put into the text; the action, the person's name and the
    // reason are bound, so quotes in them need no doubling.
    return QStringLiteral("INSERT INTO TLVR.JOB_START_LOG (LOG_ID, JOB_NAME, JOB_DATE, JOB_ACTION, ACTOR_NAME, JOB_INFO) "
                          "VALUES (tlvr.getsequence('JOB_START_LOG'), '%1', SYSDATE, :ACTION, :PRIIMEKINIME, :RAZLOG)")
        .arg(job.logName);
}

QString grantCountSql()
{
    return QStringLiteral("select count(*) stevilo from dba_sys_privs where grantee= :upor and privilege='EXECUTE ANY PROCEDURE'");
}

bool validJobQueueProcesses(const QString &text)
{
    // One to four digits allow 0 to 9999. A sign, a decimal point or an inner blank fails, so "-5"
    // and "10000" are refused.
    static const QRegularExpression whole(QStringLiteral("^\\d{1,4}$"));
    return whole.match(text.trimmed()).hasMatch();
}

std::optional<qlonglong> wholeNumber(const QString &text)
{
    // Eighteen digits at most keep the value below the limit of a 64-bit integer, so the
    // conversion cannot overflow. An empty text has no digits and gives nothing.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,18}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    return t.toLongLong();
}

bool validLockDuration(const QString &text)
{
    // The flag separates text that is no number from a real 0; both are refused, as is "9", while
    // "10" passes.
    bool ok = false;
    const int minutes = text.trimmed().toInt(&ok);
    return ok && minutes >= 10;
}

QString lockDurationMessage(const QString &text)
{
    if (validLockDuration(text))
        return QString();
    QString message = QStringLiteral("Minimalni čas zaklepanja je 10 minut");
    bool ok = false;
    // Converted again only to learn why the text failed: "5" gets the minimum message alone, "abc"
    // or an empty text gets the conversion error as well.
    text.trimmed().toInt(&ok);
    if (!ok)
        message += QStringLiteral("\r\nEConvertError: '%1' is not a valid integer value").arg(text);
    return message;
}

QString nextFiveMinuteBoundary(const QDateTime &now)
{
    const QTime t = now.time();
    // Seconds are dropped first, so the result falls on a whole minute.
    const QDateTime minute(now.date(), QTime(t.hour(), t.minute()));
    // The step is 1 to 5, never 0: 10:03 gives 10:05, and 10:05 gives 10:10. Adding seconds to a
    // date and time also carries over midnight, so 23:58 gives 00:00 of the next day.
    const int step = 5 - t.minute() % 5;
    return minute.addSecs(step * 60).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

} // namespace vesk::jobs

namespace vesk::jobs {

namespace {
// A value typed into a filter stays one literal.
QString literal(const QString &text) { return QString(text).replace(QLatin1Char('\''), QStringLiteral("''")); }
} // namespace

CubeProcessView cubeProcessView(const QString &status, const QString &delnoIzvedeno, const QString &ustaviProces)
{
    CubeProcessView v;
    // The prefix is used only for the two finished texts: status O with P here reads "DELNO
    // IZVEDENO", while a running process never shows it.
    const QString prefix = delnoIzvedeno == QLatin1String("P") || delnoIzvedeno == QLatin1String("U") ? QStringLiteral("DELNO ") : QString();
    if (status == QLatin1String("I")) {
        v.statusText = QStringLiteral("V IZVAJANJU");
        v.running = true;
        v.stopButton = ustaviProces != QLatin1String("D");
        v.autoRefresh = CubeProcessView::Tick;
    } else if (status == QLatin1String("O")) {
        v.statusText = prefix + QStringLiteral("IZVEDENO");
    } else if (status == QLatin1String("N")) {
        v.statusText = prefix + QStringLiteral("IZVEDENO Z NAPAKAMI");
    }
    // Tested apart from the texts because U and P end the automatic refresh but have no status
    // text. An unknown status leaves the tick as it was.
    if (status == QLatin1String("U") || status == QLatin1String("P") || status == QLatin1String("O") || status == QLatin1String("N"))
        v.autoRefresh = CubeProcessView::Untick;
    return v;
}

QString monitorWarningFilter(const QString &type, bool withDeleted, const QString &fromDate)
{
    // Each filter adds its condition only when it narrows the list. Type "*", deleted rows
    // included and no date give an empty string, so the result can be appended to a select without
    // a dangling "where".
    QStringList conditions;
    if (type != QLatin1String("*"))
        conditions << QStringLiteral("messType='") + literal(type) + QLatin1Char('\'');
    if (!withDeleted)
        conditions << QStringLiteral("deleted='N'");
    if (!fromDate.isEmpty())
        conditions << QStringLiteral("writeDate>='") + literal(fromDate) + QLatin1Char('\'');
    return conditions.isEmpty() ? QString() : QStringLiteral("where ") + conditions.join(QStringLiteral(" and "));
}

QString longQueryCondition(const QString &pattern)
{
    // The pattern is upper-cased to match upper(qu). No wildcard is added, so a search for part of
    // a text has to bring its own percent signs.
    return QStringLiteral("where upper(qu) like '") + literal(pattern.toUpper()) + QLatin1Char('\'');
}

QString longQueryOrder(const QString &button)
{
    // The button name only selects one of the fixed texts and never enters the SQL itself; an
    // unknown name sorts by QU.
    if (button == QLatin1String("rbExecutions"))
        return QStringLiteral("order by executions desc");
    if (button == QLatin1String("rbRowsperexec"))
        return QStringLiteral("order by rowsPerExec desc");
    if (button == QLatin1String("rbBufferGets"))
        return QStringLiteral("order by BufferGets desc");
    if (button == QLatin1String("rbRowsProcessed"))
        return QStringLiteral("order by RowsProcessed desc");
    return QStringLiteral("order by QU");
}

QString tableSizeJobSql()
{
    // The three job-row queries here return the same column names, so one set of panel fields can
    // show any of them.
    return QStringLiteral("select job,log_user,last_date,next_date,broken,what,failures,total_time from all_jobs "
                          "where upper(what) like '%VESK_DT%'");
}

QString monitorJobSql()
{
    // The job is submitted as VESK_UTIL.VESK_ZOVAROD: that is what its row holds.
    return QStringLiteral("select job,log_user,last_date,next_date,broken,what,failures,total_time from all_jobs "
                          "where upper(what) like '%VESK_ZOVAROD%'");
}

QString analyzeJobSql()
{
    return QStringLiteral("select job,log_user,last_date,next_date,broken,what,failures,total_time from dba_jobs "
                          "where upper(what) like '%VESK_ANALYZE%'");
}

QString analyzeStartBlock()
{
    // Submits only when the count finds no such job. The first run is due at once, and the
    // interval sets the next one for 02:00 on the following day, so a run on Monday afternoon is
    // followed by one early on Tuesday.
    return QStringLiteral(
        "declare\n"
        "  n number;\n"
        "  job binary_integer;\n"
        "begin\n"
        "  select count(*) into n from all_jobs where upper(what) like '%VESK_ANALYZE%';\n"
        "  if n > 0 then\n"
        "    :rez := 'NOK';\n"
        "  else\n"
        "    dbms_job.submit(job, 'begin VESK_UTIL.VESK_ANALYZE; end;', sysdate, 'trunc(sysdate)+1+2/24');\n"
        "    commit;\n"
        "    :rez := 'OK';\n"
        "  end if;\n"
        "end;");
}

} // namespace vesk::jobs
