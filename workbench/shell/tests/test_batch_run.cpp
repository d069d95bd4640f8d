// vesk_sql run unattended as its own process with a command file.
#include "db/local/local.h"
#include "db/local/registry.h"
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

class UnattendedRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(path("home"));
        vesk::server::createDemoDatabase(path("dbroot/DEMO"));
        loader = path("loader.sh");
        write(loader, "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/loader.log\"\nexit \"$1\"\n");
        QFile(loader).setPermissions(QFile(loader).permissions() | QFileDevice::ExeOwner);
        write(path("home/ZOVAROD.INI"), "[PL/SQL]\r\nCURR_LOADER=" + loader.toUtf8() + "\r\n");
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

    // Starts vesk_sql with the command file; the message boxes are answered and logged.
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
        proc.start(QStringLiteral(VESK_SQL_EXE), {"@" + path("run.txt")});
        ASSERT_TRUE(proc.waitForStarted(10000));
    }
    void TearDown() override
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }
    std::string output() { return (proc.readAll() + "\nboxes: " + read(path("boxes.txt")).toUtf8()).toStdString(); }

    QTemporaryDir dir;
    QString loader;
    QProcess proc;
};

// The same server objects as the program: the large rollback segment switch is
// there once they are.
bool largeRBServed()
{
    vesk::server::registerLocalServerObjects();
    return vesk::db::local::isRegistered(QStringLiteral("vesk_util.activateLARGERB"));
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

TEST_F(UnattendedRun, FailingLoaderKeepsTheProgramOpen)
{
    start("CONNECT TLVR TLVR DEMO\r\nIMPORT 1\r\nOWNER ZENTOR\r\n");
    QElapsedTimer t;
    t.start();
    while (read(path("boxes.txt")).isEmpty() && t.elapsed() < 20000 && proc.state() == QProcess::Running)
        QThread::msleep(50);
    EXPECT_EQ(read(path("boxes.txt")), "NAPAČEN LOAD UKAZ: " + loader + " 1\n") << output();
    // Longer than the close timer of a clean run.
    EXPECT_FALSE(proc.waitForFinished(2500)) << output();
    EXPECT_EQ(proc.state(), QProcess::Running);
    EXPECT_EQ(read(path("loader.log")), "1\n");
}
