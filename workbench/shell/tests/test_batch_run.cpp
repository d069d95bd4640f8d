// vesk_sql run unattended as its own process with a command file.
#include "db/local/local.h"
#include "db/local/registry.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "workbench/tests/programRun.h"
#include "workbench/tests/testDb.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class UnattendedRun : public vesk::wbtest::ProgramRun {
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        loader = path("loader.sh");
        write(loader, "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/loader.log\"\nexit \"$1\"\n");
        QFile(loader).setPermissions(QFile(loader).permissions() | QFileDevice::ExeOwner);
        write(path("home/ZOVAROD.INI"), "[PL/SQL]\r\nCURR_LOADER=" + loader.toUtf8() + "\r\n");
    }

    // Two installations ZOZU7 and ZOZU8 on the demo database, hosted by the run.
    void twoHostedInstallations();

    QString loader;
};

// One session on the demo database as VESK_UTIL; its queries end their
// transaction at once, so the program's own work never waits on the test.
class DemoSession {
public:
    DemoSession() { vesk::wbtest::logOn(s, QStringLiteral("VESK_UTIL"), QStringLiteral("VESK_UTIL"), QStringLiteral("DEMO")); }
    QString operator()(const QString &sql, bool mayFail = false)
    {
        QString out;
        try {
            vesk::db::TOracleQuery q(&s);
            q.SQL = sql;
            q.Execute();
            for (; !q.Eof() && q.FieldCount() > 0; q.Next())
                out += q.FieldAsString(0) + QLatin1Char(' ');
            q.Close();
            s.Commit();
        } catch (const vesk::db::EOracleError &e) {
            if (!mayFail)
                ADD_FAILURE() << sql.toStdString() << ": " << e.Message().toStdString();
            try {
                s.Rollback();
            } catch (const vesk::db::EOracleError &) {
            }
            return QStringLiteral("error");
        }
        return out.trimmed();
    }

private:
    vesk::db::TOracleSession s;
};

void UnattendedRun::twoHostedInstallations()
{
    vesk::db::local::mapDatabase(QStringLiteral("DEMO"), path("dbroot/DEMO"));
    // installations' owners hold DBA, as the installation tool grants it
    vesk::db::local::createDatabase(path("dbroot/DEMO"), {{"ZOZU7", "ZOZU7PW", true}, {"DEZA7", "DEZA7PW", true},
                                                          {"ZOZU8", "ZOZU8PW", true}, {"DEZA8", "DEZA8PW", true}});
    DemoSession demoQuery;
    demoQuery("delete from VESK_INSTALATIONS");
    for (int i : {1, 2})
        demoQuery(QStringLiteral("insert into VESK_INSTALATIONS (USERINDEX, USERNAME, INSTANCE, USER_TLVR, PASS_TLVR, "
                                 "USER_ZENTOR, PASS_ZENTOR) values (%1, 'ZOZU%2', 'DEMO', 'ZOZU%2', 'ZOZU%2PW', "
                                 "'DEZA%2', 'DEZA%2PW')")
                      .arg(i)
                      .arg(i + 6));
    write(path("vecInstalacij"), "DEMO=TRUE\r\n");
}

// The same server objects as the program: the large rollback segment switch is
// there once they are.
bool largeRBServed()
{
    vesk::server::registerLocalServerObjects();
    return vesk::db::local::isRegistered(QStringLiteral("activateLARGERB"));
}

} // namespace

TEST_F(UnattendedRun, CleanRunClosesTheProgram)
{
    QByteArray commands = "CONNECT TLVR TLVR DEMO\r\nOWNER ZENTOR\r\n";
    if (largeRBServed())
        commands += "LARGERB ON\r\n";
    commands += "IMPORT 0\r\nUNKNOWN words\r\n";
    start(commands);
    ASSERT_TRUE(proc.waitForFinished(20000)) << "the program did not close: " << output();
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0);
    EXPECT_EQ(read(path("loader.log")), "0\n");
    EXPECT_EQ(read(path("boxes.txt")), "") << output();
}

TEST_F(UnattendedRun, FailingLoaderEndsASupervisedRunThatWouldStayOpen)
{
    start("CONNECT TLVR TLVR DEMO\r\nIMPORT 1\r\nOWNER ZENTOR\r\n");
    // Unsupervised the program stays open; a supervised run says so and ends.
    ASSERT_TRUE(proc.waitForFinished(20000)) << "the supervised run waits: " << output();
    EXPECT_EQ(proc.exitCode(), 1) << output();
    EXPECT_TRUE(read(path("boxes.txt")).startsWith("NAPAČEN LOAD UKAZ: " + loader + " 1\n")) << output();
    EXPECT_TRUE(read(path("boxes.txt")).contains("the program would stay open\nRun ended, exit code 1\n")) << output();
    EXPECT_EQ(read(path("loader.log")), "1\n");
}

TEST_F(UnattendedRun, SupervisedRunThatCannotLogOnEnds)
{
    struct Case {
        const char *name;
        QByteArray commands;
        const char *logText;
    } cases[] = {
        {"wrong password", "CONNECT TLVR WRONG DEMO\r\nOWNER ZENTOR\r\n", "ORA-01017"},
        {"no password", "OWNER ZENTOR\r\n", "the dialog would wait for a user"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        QFile::remove(path("boxes.txt"));
        start(k.commands);
        ASSERT_TRUE(proc.waitForFinished(20000)) << "the supervised run waits: " << output();
        EXPECT_EQ(proc.exitCode(), 2) << output();
        EXPECT_TRUE(read(path("boxes.txt")).contains(QString::fromUtf8(k.logText))) << output();
    }
}

TEST_F(UnattendedRun, HostedRunOverTwoInstallationsRecordsTheirStatusesAndEnds)
{
    twoHostedInstallations();
    DemoSession demoQuery;
    const QString logArgs = path("args.sh");
    write(logArgs, "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/loader.log\"\n");
    QFile(logArgs).setPermissions(QFile(logArgs).permissions() | QFileDevice::ExeOwner);
    write(path("home/ZOVAROD.INI"), "[PL/SQL]\r\nCURR_LOADER=" + logArgs.toUtf8()
                                        + "\r\n[ZOVAROD]\r\nCURR_PRIVILEGED=ZOZU7,ZOZU8\r\n");
    // "TLVR " is rewritten to each installation's user before the loader gets it.
    start("CONNECT TLVR TLVR DEMO\r\nIMPORT TLVR \r\n", QStringLiteral("MU_run.txt"));
    const QString query = QStringLiteral("select LASTSCRIPTSTATUS from VESK_INSTALATIONS order by USERINDEX");
    QElapsedTimer t;
    t.start();
    while (demoQuery(query, true) != QLatin1String("X X") && t.elapsed() < 20000 && proc.state() == QProcess::Running)
        QThread::msleep(200);
    EXPECT_EQ(demoQuery(query), "X X") << output();
    EXPECT_EQ(demoQuery("select count(*) from VESK_INSTALATIONS where LASTSCRIPTDATE is not null"), "2");
    EXPECT_EQ(read(path("loader.log")), "ZOZU7\nZOZU8\n");
    // No close timer in hosting mode: a supervised run ends instead.
    ASSERT_TRUE(proc.waitForFinished(20000)) << output();
    EXPECT_EQ(proc.exitCode(), 0) << output();
    EXPECT_EQ(read(path("boxes.txt")), "the hosted installations have run\nRun ended, exit code 0\n") << output();
}

TEST_F(UnattendedRun, HostedRunStopsAtAnInstallationWhoseRunEndedAtAFailure)
{
    twoHostedInstallations();
    DemoSession demoQuery;
    write(path("home/ZOVAROD.INI"), "[ZOVAROD]\r\nCURR_PRIVILEGED=ZOZU7,ZOZU8\r\n");
    QDir().mkpath(path("Scripts"));
    // The second statement fails: the script window would stay open, so the supervised run ends there.
    write(path("Scripts/UPG_BAD.sql"),
          "create table ub_t (id number)\r\n/\r\ninsert into ub_missing values (1)\r\n/\r\n");
    start("CONNECT TLVR TLVR DEMO\r\nSCRIPT UPG_BAD " + path("Scripts").toUtf8() + "\r\n", QStringLiteral("MU_run.txt"));
    ASSERT_TRUE(proc.waitForFinished(30000)) << output();
    // The first failure decides the exit code; the run of the first installation was cut short.
    EXPECT_EQ(proc.exitCode(), 1) << output();
    EXPECT_EQ(demoQuery("select USERINDEX || ':' || nvl(LASTSCRIPTSTATUS, '-') from VESK_INSTALATIONS order by USERINDEX"),
              "1:E 2:-")
        << output();
    const QString log = read(path("boxes.txt"));
    EXPECT_TRUE(log.contains("SCRIPT UPG_BAD: not run through")) << output();
    EXPECT_FALSE(log.contains("Run ended, exit code 0")) << output();
    EXPECT_FALSE(log.contains("the hosted installations have run")) << output();
}
