// The command line of vesk_demo_db: options are never taken as folder names.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int code = -1;
    QString out, err;
};

Outcome demoDb(const QTemporaryDir &dir, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESK_DB_DIR"), dir.filePath(QStringLiteral("root")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VESK_DEMO_DB_EXE), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

TEST(DemoDbCommand, HelpAndUnknownOptionsCreateNothing)
{
    QTemporaryDir dir;
    struct Case {
        QStringList args;
        int code;
        bool usageOnStdout;
    } const cases[] = {
        {{"--help"}, 0, true},
        {{"-h"}, 0, true},
        {{"--fast"}, 2, false},            // unknown option
        {{"--force", "--dry"}, 2, false},
        {{"a", "b"}, 2, false},            // one folder at most
    };
    for (const Case &c : cases) {
        const Outcome r = demoDb(dir, c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(r.code, c.code) << what << r.err.toStdString();
        EXPECT_EQ(r.out.startsWith("usage: vesk_demo_db"), c.usageOnStdout) << what;
        EXPECT_EQ(r.err.contains("usage: vesk_demo_db"), !c.usageOnStdout) << what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList()) << what;
    }
}
