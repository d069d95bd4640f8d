// A supervised unattended run of vesk_qmt's main window whose script step
// fails with an error no handler of the program catches. Its own program: the
// end of a supervised run holds for the rest of the process.
#include "dbhelpers.h"

#include "common/guardedApplication.h"
#include "common/supervised.h"
#include "server/local/demo.h"
#include "transfer/app/fmQMT.h"
#include "transfer/app/qmtFamilies.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace vesk;

namespace {

void write(const QString &name, const QByteArray &text)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// As README's table of exit codes says: the run writes why and ends with 1;
// the steps before it stand and the rest of the script does not run.
TEST(SupervisedScript, AStepThatFailsWithAnUncaughtErrorEndsTheRunWithExitCodeOne)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.filePath(QStringLiteral("dbroot")), boxes = tmp.filePath(QStringLiteral("boxes.log"));
    const QString save = tmp.filePath(QStringLiteral("save")) + QLatin1Char('/'), log = tmp.filePath(QStringLiteral("log")) + QLatin1Char('/');
    for (const QString &d : {save, log, tmp.filePath(QStringLiteral("home"))})
        QDir().mkpath(d);
    qputenv("VESK_HOME", tmp.filePath(QStringLiteral("home")).toUtf8());
    qputenv("VESK_DB_DIR", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("config")).toUtf8());
    qputenv("VESK_MSGBOX_LOG", boxes.toUtf8());
    int argc = 1;
    char arg0[] = "qmt_supervised_tests";
    char *argv[] = {arg0, nullptr};
    GuardedApplication app(argc, argv);
    server::registerLocalServerObjects();
    installSupervisedRun();
    server::createDemoDatabase(root + QStringLiteral("/DEMO"));
    // A step whose failure nothing in the program handles.
    registerQmtFamily({QStringLiteral("PADEC"),
                       [](QmtContext &, const QmtFamilyRun &) { throw std::logic_error("korak se ni izšel"); }, {}});
    QDir::setCurrent(tmp.path());
    write(tmp.filePath(QStringLiteral("skripta.txt")), "CONNECT tlvr tlvr DEMO\r\n"
                                                       "SQL \"create table pred (x number)\"\r\n"
                                                       "REFRESH PADEC\r\n"
                                                       "SQL \"create table po (x number)\"\r\n");

    TfmQMT w({QStringLiteral("@skripta.txt"), QStringLiteral("NULL"), QStringLiteral("DEMO"), QString(), save, log});
    w.show();
    const int code = supervisedExitCode(app.exec());
    EXPECT_EQ(code, int(kExitStepFailed));
    QFile f(boxes);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("A step of the command script failed: korak se ni izšel"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Run ended, exit code 1"))) << text.toStdString();

    db::TOracleSession s;
    s.LogonUsername = s.LogonPassword = QStringLiteral("TLVR");
    s.LogonDatabase = root + QStringLiteral("/DEMO");
    s.LogOn();
    EXPECT_EQ(qmttest::rows(s, QStringLiteral("select table_name from user_tables where table_name in ('PRED','PO')")),
              QStringList{"PRED"});
}

} // namespace
