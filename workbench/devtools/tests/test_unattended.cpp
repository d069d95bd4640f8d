// vesk_sql run as its own process with a command file holding "SCRIPT".
#include "db/oracle.h"
#include "server/local/demo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class UnattendedScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(path("home"));
        QDir().mkpath(path("Scripts"));
        vesk::server::createDemoDatabase(path("dbroot/DEMO"));
    }
    void TearDown() override
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    static void write(const QString &file, const QByteArray &text)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QString read(const QString &file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void start(const QByteArray &commands)
    {
        write(path("run.txt"), commands);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VESK_HOME", path("home"));
        env.insert("VESK_DB_DIR", path("dbroot"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("VESK_DRIVES", path("drives"));
        env.insert("VESK_MSGBOX_LOG", path("boxes.txt"));
        proc.setProcessEnvironment(env);
        proc.setWorkingDirectory(dir.path());
        proc.setProcessChannelMode(QProcess::MergedChannels);
        proc.start(QStringLiteral(VESK_SQL_EXE), {"@run.txt"});
        ASSERT_TRUE(proc.waitForStarted(10000));
    }
    // Statuses of a stored script, read in a transaction of their own.
    QString statuses(const QString &name)
    {
        vesk::db::TOracleSession s;
        s.LogonUsername = QStringLiteral("VESK_UTIL");
        s.LogonPassword = QStringLiteral("VESK_UTIL");
        s.LogonDatabase = path("dbroot/DEMO");
        s.LogOn();
        vesk::db::TOracleQuery q(&s);
        q.SQL = QStringLiteral("select script_stat from vesk_exs where script_name=:n order by script_counter");
        q.DeclareVariable(QStringLiteral("n"), vesk::db::otString);
        q.SetVariable(QStringLiteral("n"), name);
        q.Execute();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.FieldAsString(0);
        q.Close();
        s.Commit();
        return out.join(QLatin1Char(' '));
    }
    std::string output() { return (proc.readAll() + "\nboxes: " + read(path("boxes.txt")).toUtf8()).toStdString(); }

    QTemporaryDir dir;
    QProcess proc;
};

} // namespace

TEST_F(UnattendedScript, CleanScriptIsStoredRunAndTheProgramCloses)
{
    write(path("Scripts/Upg_Ok.sql"), "create table ua_t (id number)\r\n/\r\ninsert into ua_t values (1)\r\n/\r\n");
    start("CONNECT TLVR TLVR DEMO\r\nSCRIPT UPG_OK " + path("Scripts").toUtf8() + "\r\n");
    ASSERT_TRUE(proc.waitForFinished(20000)) << "the program did not close: " << output();
    EXPECT_EQ(proc.exitCode(), 0);
    EXPECT_EQ(statuses("UPG_OK"), "X X");
    EXPECT_TRUE(read(path("home/ZOVAROD.INI")).contains("VER_LAST=#DEMO/TLVR/UPG_OK#")) << output();
    EXPECT_EQ(read(path("boxes.txt")), "") << output();
}

TEST_F(UnattendedScript, ScriptThatBreaksOnAnErrorKeepsItsWindowOpen)
{
    write(path("Scripts/UPG_BAD.sql"),
          "create table ub_t (id number)\r\n/\r\ninsert into ub_missing values (1)\r\n/\r\ninsert into ub_t values (2)\r\n/\r\n");
    start("CONNECT TLVR TLVR DEMO\r\nSCRIPT UPG_BAD " + path("Scripts").toUtf8() + "\r\n");
    QElapsedTimer t;
    t.start();
    while (!read(path("boxes.txt")).contains("ub_missing") && t.elapsed() < 20000 && proc.state() == QProcess::Running)
        QThread::msleep(50);
    EXPECT_TRUE(read(path("boxes.txt")).contains("insert into ub_missing values (1)")) << output();
    // Longer than the window's and the program's close timers.
    EXPECT_FALSE(proc.waitForFinished(2500)) << output();
    EXPECT_EQ(statuses("UPG_BAD"), "X E N");
}
