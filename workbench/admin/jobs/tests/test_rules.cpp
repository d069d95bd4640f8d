// The rules the job consoles share, on tables of cases.
#include "admin/jobs/iVeskSQLUtils.h"
#include "admin/jobs/jobRules.h"
#include "admin/jobs/tableSize.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::jobs;

// The comma is passed as separator, but a blank outside double quotes splits as well. An empty
// item survives only next to a comma, so "a," gives two items while blanks alone give none. Quotes
// are doubled after the split: x') becomes 'x'')', and the rest of that text falls into items of
// its own.
TEST(String2SQlString, QuotesEveryItem)
{
    struct Case {
        const char *text;
        const char *expected;
        const char *why;
    } cases[] = {
        {"12,15", "'12','15'", "two connections"},
        {"12, 15", "'12','15'", "a blank after the comma is no item"},
        {"a,b c", "'a','b','c'", "a blank splits too"},
        {"", "", "an empty text gives an empty list"},
        {"   ", "", "blanks only"},
        {"a,,b", "'a','','b'", "an empty item between two commas stays"},
        {"a,", "'a',''", "a comma at the end adds an empty item"},
        {"\"b c\",d", "'b c','d'", "double quotes group an item with a blank"},
        {"O'Brien,x", "'O''Brien','x'", "an embedded quote is doubled, never ends the literal"},
        {"x') or 1=1 --", "'x'')','or','1=1','--'", "an injected quote stays inside its literal"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TVeskSqlHelper::String2SQlString(QString::fromUtf8(c.text), QLatin1Char(',')), QString::fromUtf8(c.expected))
            << c.why;
}

// The name is required in both modes and a reason never replaces it. The reason counts only when
// neededReason is set; otherwise it may stay empty.
TEST(ConfirmRule, NameAlwaysReasonOnlyForAStop)
{
    struct Case {
        const char *name, *reason;
        bool neededReason, ok;
    } cases[] = {
        {"", "", false, false}, {"Janez Novak", "", false, true}, {"", "nadgradnja", false, false},
        {"Janez Novak", "", true, false}, {"", "nadgradnja", true, false}, {"Janez Novak", "nadgradnja", true, true},
    };
    // All three inputs go into the failure text, separated by '|', because an empty name or reason
    // would otherwise be invisible.
    for (const Case &c : cases)
        EXPECT_EQ(canConfirm(QString::fromUtf8(c.name), QString::fromUtf8(c.reason), c.neededReason), c.ok)
            << c.name << "|" << c.reason << "|" << c.neededReason;
}

TEST(StartStopDecisions, ByVersionUserAndCreator)
{
    // The limit lies between 18 and 19, and the comparison has to be numeric: as text, "9" would
    // sort after "19" and pass. An empty version counts as an old one.
    EXPECT_FALSE(isSchedulerVersion(QStringLiteral("18")));
    EXPECT_FALSE(isSchedulerVersion(QStringLiteral("9")));
    EXPECT_TRUE(isSchedulerVersion(QStringLiteral("19")));
    EXPECT_TRUE(isSchedulerVersion(QStringLiteral("21")));
    EXPECT_FALSE(isSchedulerVersion(QString()));
    // Only the exact spelling TLVR skips the check.
    EXPECT_FALSE(needsGrantCheck(QStringLiteral("TLVR")));
    EXPECT_TRUE(needsGrantCheck(QStringLiteral("ZENTOR")));
    EXPECT_TRUE(needsGrantCheck(QStringLiteral("tlvr"))) << "compared exactly";
    // An empty job is decided first, so matching names don't help there. After that the two names
    // must agree to the letter, and "tlvr" against "TLVR" is refused. The job may be a number or a
    // scheduler name.
    EXPECT_EQ(stopJobDecision(QString(), QStringLiteral("TLVR"), QStringLiteral("TLVR")), StopJobDecision::Nothing);
    EXPECT_EQ(stopJobDecision(QStringLiteral("3"), QStringLiteral("ZENTOR"), QStringLiteral("TLVR")), StopJobDecision::NotCreator);
    EXPECT_EQ(stopJobDecision(QStringLiteral("3"), QStringLiteral("tlvr"), QStringLiteral("TLVR")), StopJobDecision::NotCreator);
    EXPECT_EQ(stopJobDecision(QStringLiteral("LOCK_JOB"), QStringLiteral("TLVR"), QStringLiteral("TLVR")), StopJobDecision::Ask);
}

// The flag picks between the dbms_job texts (false) and the dbms_scheduler texts (true) for the
// same job definition.
TEST(JobTexts, JobRowAndBlocksByVersion)
{
    const ServerJobDef &lock = lockServerJob(), &audit = auditServerJob();
    // Both queries return six columns in matching positions, so a reader can go by index, but the
    // meaning shifts: the third is the next run in one and the last start in the other, and the
    // fourth is a broken flag or a state. The old form finds the job by the text it runs, the
    // scheduler form by its exact name and only while it is running.
    EXPECT_EQ(jobRowSql(lock, false),
              "select job,log_user,next_date,broken,what,failures from dba_jobs where upper(what) like '%PCKSEMAPHORSERVER.SERVER%'");
    EXPECT_EQ(jobRowSql(audit, true),
              "select job_name, owner, last_start_date, state, job_action, failure_count from all_scheduler_jobs "
              "where job_name = 'AUDIT_JOB' and state = 'RUNNING'");
    // Submitting with sysdate and a null interval makes the job due at once and not repeated. The
    // lookup pattern is in upper case because it is compared with upper(what), while the submitted
    // call keeps its mixed case.
    const QString old = startBlock(lock, false);
    EXPECT_TRUE(old.contains("from all_jobs where upper(what) like '%PCKSEMAPHORSERVER.SERVER%'"));
    EXPECT_TRUE(old.contains("dbms_job.submit(job,'begin tlvr.pckSemaphorServer.server; end;',sysdate,null);"));
    const QString sched = startBlock(audit, true);
    // Only these fragments are fixed, so the text around them may change.
    // USE_CURRENT_SESSION=>FALSE matters because run_job would otherwise run the job inside the
    // caller's session.
    for (const char *part : {"dbms_scheduler.run_job(job_name=>'TLVR.AUDIT_JOB', USE_CURRENT_SESSION=>FALSE);",
                             "DBMS_SCHEDULER.ENABLE('TLVR.AUDIT_JOB');", "job_action => 'BEGIN TLVR.PCKAUDITSERVER.SERVER; END;'",
                             "comments => 'Job za AUDIT. Stalno tece.'", "st in ('STOPPED', 'SUCCEEDED', 'DISABLED')"})
        EXPECT_TRUE(sched.contains(QLatin1String(part))) << part;
    // The attributes are set in this order.
    int at = 0;
    // Each text must be found further on than the one before; a missing one gives -1 and fails
    // too. The last item keeps its SYS. prefix and "(name" because the block also holds another
    // ENABLE call for the job, and indexOf takes the first match.
    for (const char *a : {"'RESTARTABLE'", "'LOGGING_LEVEL'", "'MAX_FAILURES'", "'AUTO_DROP'", "'RESTART_ON_RECOVERY'",
                          "'RESTART_ON_FAILURE'", "'STOP_ON_WINDOW_CLOSE'", "SYS.DBMS_SCHEDULER.ENABLE(name"}) {
        const int next = int(sched.indexOf(QLatin1String(a)));
        EXPECT_GT(next, at) << a;
        at = next;
    }
    // Stopping ends the current run and disabling keeps the scheduler from starting the job again,
    // so the block needs both.
    EXPECT_TRUE(schedulerStopBlock(lock).contains("dbms_scheduler.stop_job(job_name=>'TLVR.LOCK_JOB', force=>TRUE);"));
    EXPECT_TRUE(schedulerStopBlock(lock).contains("DBMS_SCHEDULER.DISABLE(name => 'TLVR.LOCK_JOB');"));
    // Unlike schedulerStopBlock, this calls the package's own shutdown procedure. The whole text
    // is compared, line breaks included, and the audit form also commits.
    EXPECT_EQ(stopBlock(lock, false), "begin\n  tlvr.pckSemaphor.ShutdownSemaphor;\nend;");
    EXPECT_EQ(stopBlock(audit, true), "begin\n  tlvr.PCKAUDITKLIENT.SHUTDOWNAUDIT;\n  commit;\nend;");
    // The job name is written into the statement and the time comes from the database; action,
    // name and reason are bind variables, so typed text never becomes part of the SQL.
    EXPECT_TRUE(jobLogInsert(audit).contains("'AUDIT_JOB', SYSDATE, :ACTION, :PRIIMEKINIME, :RAZLOG"));
}

// The number is pasted into the block, so surrounding blanks are trimmed and what remains must be
// digits only; a sign or a decimal point is refused. The flag adds a commit after each of the two
// calls.
TEST(JobTexts, BrokenRemoveTakesOnlyAJobNumber)
{
    EXPECT_EQ(brokenRemoveBlock(QStringLiteral("42"), true),
              "begin dbms_job.broken(42,true); commit; dbms_job.remove(42); commit; end;");
    EXPECT_EQ(brokenRemoveBlock(QStringLiteral(" 7 "), false), "begin dbms_job.broken(7,true); dbms_job.remove(7); end;");
    // A refusal shows as an empty text, not as an exception, so a caller has to test for it before
    // running the block.
    for (const char *bad : {"", "LOCK_JOB", "1); drop table x; --", "-1", "1.5"})
        EXPECT_TRUE(brokenRemoveBlock(QString::fromLatin1(bad), true).isEmpty()) << bad;
}

// Both checks accept digits only, apart from surrounding blanks, so "1e3" fails although it could
// be read as a number. They part on size: the queue accepts 0, while a lock duration starts at 10.
TEST(ParameterChecks, JobQueueAndLockDuration)
{
    struct Case {
        const char *text;
        bool queue, duration;
    } cases[] = {
        {"10", true, true}, {"9", true, false}, {"0", true, false}, {"", false, false}, {"  ", false, false},
        {"12 ", true, true}, {"1e3", false, false}, {"10; drop", false, false}, {"-10", false, false}, {"1000", true, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(validJobQueueProcesses(QString::fromLatin1(c.text)), c.queue) << c.text;
        EXPECT_EQ(validLockDuration(QString::fromLatin1(c.text)), c.duration) << c.text;
    }
}

// An accepted duration gives an empty message. A number below 10 gives the minimum text alone, and
// a text that can't be converted adds a second line quoting it. 99999999999 belongs to the last
// group because it exceeds a 32-bit integer, so it is reported as no integer at all.
TEST(ParameterChecks, LockDurationMessageNamesAConversionError)
{
    const QString minimum = QStringLiteral("Minimalni čas zaklepanja je 10 minut");
    struct Case {
        const char *text;
        QString message;
    } cases[] = {
        {"10", QString()},
        {"9", minimum},
        {"0", minimum},
        {"", minimum + QStringLiteral("\r\nEConvertError: '' is not a valid integer value")},
        {"x1", minimum + QStringLiteral("\r\nEConvertError: 'x1' is not a valid integer value")},
        {"99999999999", minimum + QStringLiteral("\r\nEConvertError: '99999999999' is not a valid integer value")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lockDurationMessage(QString::fromLatin1(c.text)), c.message) << c.text;
}

// The seconds are dropped and the minute moves up to the next multiple of five, never staying
// where it is: 14:07:31 gives 14:10, but 14:10:00 gives 14:15. From minute 55 on, the hour, day or
// year has to carry over, so the step must be made on the full date and time.
TEST(NextFiveMinutes, StrictlyAfterTheCurrentMinute)
{
    struct Case {
        const char *now, *expected;
    } cases[] = {
        {"13.12.2026 14:07:31", "13.12.2026 14:10"},
        {"13.12.2026 14:55:00", "13.12.2026 15:00"},
        {"13.12.2026 14:10:00", "13.12.2026 14:15"},  // on a boundary: the next one
        {"13.12.2026 23:58:59", "14.12.2026 00:00"},  // across midnight
        {"31.12.2026 23:55:10", "01.01.2027 00:00"},  // across the year
        {"13.12.2026 09:00:00", "13.12.2026 09:05"},  // two-digit hour
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextFiveMinuteBoundary(QDateTime::fromString(QLatin1String(c.now), QStringLiteral("dd.MM.yyyy HH:mm:ss"))),
                  QLatin1String(c.expected))
            << c.now;
}

namespace {
// Builds the rows in the order given, which is the order growthOverview compares them in. The
// third field repeats the number as text.
std::vector<TableCount> counts(std::initializer_list<std::pair<const char *, qlonglong>> rows)
{
    std::vector<TableCount> out;
    for (auto [table, n] : rows)
        out.push_back({QLatin1String(table), n, QString::number(n)});
    return out;
}
// One expected output row, a text per cell, with empty cells written out because they are compared
// too.
QStringList line(std::initializer_list<const char *> cells)
{
    QStringList out;
    for (const char *c : cells)
        out << QString::fromUtf8(c);
    return out;
}
} // namespace

TEST(GrowthOverview, DetailAndSummaryOfOneTable)
{
    // The first count, 100, is only the base and has no row. The next two show their growth over
    // the one before, +30 and +60, with the table name only on the first. After an empty row comes
    // the summary: last count 190, 3 counts, growth 190 - 100 = 90, average 90 / 3 = 30. The
    // average divides by the number of counts, not by the two steps between them.
    const auto a = counts({{"A", 100}, {"A", 130}, {"A", 190}});
    EXPECT_EQ(growthOverview(a, GrowthMode::Detail, 0),
              (QList<QStringList>{line({"A", "130", "1", "30", ""}), line({"", "190", "2", "60", ""}), line({"", "", "", "", ""}),
                                  line({"A", "190", "3", "90", "30"})}));
    // Summary mode gives just the closing row of the detail form, with the same figures.
    EXPECT_EQ(growthOverview(a, GrowthMode::Summary, 0), (QList<QStringList>{line({"A", "190", "3", "90", "30"})}));
    EXPECT_EQ(growthOverview(counts({{"B", 50}}), GrowthMode::Summary, 0), (QList<QStringList>{line({"B", "50", "1", "0", "0"})}))
        << "a single count: its own rows, one week, no growth";
    EXPECT_TRUE(growthOverview({}, GrowthMode::Summary, 0).isEmpty());
}

TEST(GrowthOverview, ThresholdAndTableChanges)
{
    // A grows by 90 and B by 2500 - 1000 = 1500. Growth runs from the first count to the last, so
    // B's peak of 2600 has no effect on it.
    const auto two = counts({{"A", 100}, {"A", 190}, {"B", 1000}, {"B", 2600}, {"B", 2500}});
    EXPECT_EQ(growthOverview(two, GrowthMode::Summary, 1000), (QList<QStringList>{line({"B", "2500", "3", "1500", "500"})}))
        << "only tables that grew by at least the threshold";
    // A's summary appears although 90 is below 1000, its average cell is empty and no blank row
    // precedes it. A fall is shown as a negative step, here -100.
    EXPECT_EQ(growthOverview(two, GrowthMode::Detail, 1000),
              (QList<QStringList>{line({"A", "190", "1", "90", ""}), line({"A", "190", "2", "90", ""}),
                                  line({"B", "2600", "1", "1600", ""}), line({"", "2500", "2", "-100", ""}), line({"", "", "", "", ""}),
                                  line({"B", "2500", "3", "1500", "500"})}))
        << "between tables the summary has no average and no threshold; the last one has both";
    // "X" selects the summary just as '*' does, while a table name selects the detail.
    EXPECT_EQ(growthMode(QStringLiteral("*")), GrowthMode::Summary);
    EXPECT_EQ(growthMode(QStringLiteral("X")), GrowthMode::Summary);
    EXPECT_EQ(growthMode(QStringLiteral("ISEC_USERS")), GrowthMode::Detail);
}

TEST(CubeProcess, WhatTheLastProcessShows)
{
    struct Case {
        const char *status, *delno, *stop, *text;
        bool running, stopButton;
        int autoRefresh;
    } cases[] = {
        {"I", "", "N", "V IZVAJANJU", true, true, CubeProcessView::Tick},
        {"I", "", "D", "V IZVAJANJU", true, false, CubeProcessView::Tick},  // asked to stop already
        {"O", "", "N", "IZVEDENO", false, false, CubeProcessView::Untick},
        {"O", "U", "N", "DELNO IZVEDENO", false, false, CubeProcessView::Untick},
        {"N", "P", "N", "DELNO IZVEDENO Z NAPAKAMI", false, false, CubeProcessView::Untick},
        {"U", "", "D", "", false, false, CubeProcessView::Untick},
        {"P", "", "N", "", false, false, CubeProcessView::Untick},
        {"X", "", "N", "", false, false, CubeProcessView::Keep},
    };
    for (const Case &c : cases) {
        const CubeProcessView v = cubeProcessView(QLatin1String(c.status), QLatin1String(c.delno), QLatin1String(c.stop));
        EXPECT_EQ(v.statusText, QString::fromUtf8(c.text)) << c.status << c.delno;
        EXPECT_EQ(v.running, c.running) << c.status;
        EXPECT_EQ(v.stopButton, c.stopButton) << c.status << c.stop;
        // Compared as int because the table stores it as one, and a failure then prints the plain
        // number.
        EXPECT_EQ(int(v.autoRefresh), c.autoRefresh) << c.status;
    }
}

// The conditions are joined in a fixed order, type, deleted, date, and each is left out when it
// doesn't restrict: '*' for the type, true for the flag, an empty date. The word "where" appears
// only if at least one remains.
TEST(MonitorFilters, WarningsAndLongQueries)
{
    EXPECT_EQ(monitorWarningFilter(QStringLiteral("*"), true, QString()), "") << "no where clause at all";
    EXPECT_EQ(monitorWarningFilter(QStringLiteral("*"), false, QString()), "where deleted='N'");
    EXPECT_EQ(monitorWarningFilter(QStringLiteral("TS_FREESPACE"), false, QStringLiteral("01.12.2026")),
              "where messType='TS_FREESPACE' and deleted='N' and writeDate>='01.12.2026'");
    EXPECT_EQ(monitorWarningFilter(QStringLiteral("X' or 'a'='a"), true, QString()), "where messType='X'' or ''a''=''a'")
        << "a typed type stays one literal";
    // The pattern is put in upper case to match upper(qu), its percent signs stay wildcards and
    // quotes are doubled.
    EXPECT_EQ(longQueryCondition(QStringLiteral("%select%")), "where upper(qu) like '%SELECT%'");
    EXPECT_EQ(longQueryCondition(QStringLiteral("it's%")), "where upper(qu) like 'IT''S%'");
    // The order is chosen by the name of the ticked button. The query text sorts upwards and the
    // figures sort downwards, so the largest come first. Capitals are compared exactly here,
    // although Oracle ignores them in unquoted column names.
    EXPECT_EQ(longQueryOrder(QStringLiteral("rbQU")), "order by QU");
    EXPECT_EQ(longQueryOrder(QStringLiteral("rbExecutions")), "order by executions desc");
    EXPECT_EQ(longQueryOrder(QStringLiteral("rbRowsperexec")), "order by rowsPerExec desc");
    EXPECT_EQ(longQueryOrder(QStringLiteral("rbBufferGets")), "order by BufferGets desc");
    EXPECT_EQ(longQueryOrder(QStringLiteral("rbRowsProcessed")), "order by RowsProcessed desc");
    EXPECT_TRUE(monitorJobSql().contains("like '%VESK_ZOVAROD%'")) << "the row of the job the console submits";
    // The job is found again by searching for VESK_ANALYZE in its text, so the submitted call and
    // the search pattern in analyzeJobSql have to change together.
    EXPECT_TRUE(analyzeStartBlock().contains("'begin VESK_UTIL.VESK_ANALYZE; end;'"));
    EXPECT_TRUE(analyzeJobSql().contains("'%VESK_ANALYZE%'"));
}
