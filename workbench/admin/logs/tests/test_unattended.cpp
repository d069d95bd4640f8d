// vesk_sql run as its own process with a command file holding "SHOWLOG".
#include "workbench/tests/programRun.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

using ShowLogRun = vesk::wbtest::ProgramRun;

} // namespace

TEST_F(ShowLogRun, SupervisedRunReadsTheLogClosesTheViewerAndEnds)
{
    // The kind is given in lower case, and the line expected below has it in upper case. The
    // second command names a kind without a log, which must not keep the run from ending with code
    // 0.
    start("CONNECT TLVR TLVR DEMO\r\nSHOWLOG long\r\nSHOWLOG NOSUCH\r\n");
    ASSERT_TRUE(proc.waitForFinished(30000)) << "the supervised run waits: " << output();
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0) << output();
    const QString month = QStringLiteral("%1.%2").arg(QDate::currentDate().month(), 2, 10, QLatin1Char('0'))
                              .arg(QDate::currentDate().year());
    const QString log = read(path("boxes.txt"));
    EXPECT_TRUE(log.contains(QStringLiteral("SHOWLOG LONG ") + month + QStringLiteral(": 4 entries"))) << output();
    EXPECT_TRUE(log.contains(QStringLiteral("Check existence of file ! (PR107PAR-LogDirPath"))) << output();
    // The unreadable log brings its message and still gets its own result line, with zero entries.
    EXPECT_TRUE(log.contains(QStringLiteral("SHOWLOG NOSUCH ") + month + QStringLiteral(": 0 entries"))) << output();
}
