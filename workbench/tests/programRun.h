#pragma once
// vesk_sql run as its own process (VESK_SQL_EXE) with a command file, on a
// temporary home with the local demo database "DEMO".
#include "server/local/demo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vesk::wbtest {

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(path("home"));
        server::createDemoDatabase(path("dbroot/DEMO"));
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

    // Starts vesk_sql with the command file; the message boxes are answered and logged.
    void start(const QByteArray &commands, const QString &name = QStringLiteral("run.txt"))
    {
        write(path(name), commands);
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
        proc.start(QStringLiteral(VESK_SQL_EXE), {"@" + name});
        ASSERT_TRUE(proc.waitForStarted(10000));
    }
    std::string output() { return (proc.readAll() + "\nboxes: " + read(path("boxes.txt")).toUtf8()).toStdString(); }

    QTemporaryDir dir;
    QProcess proc;
};

} // namespace vesk::wbtest
