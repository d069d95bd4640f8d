// vesk_sql run as its own process with a command file holding "IZVEDISQL".
#include "workbench/tests/programRun.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class UnattendedIzvediSql : public vesk::wbtest::ProgramRun {
protected:
    // The result file: kind "QU" and the organisation beside the SQL file.
    QString result() const
    {
        const QDir d(path("drives/c/sql"));
        for (const QString &f : d.entryList({QStringLiteral("QU*.txt")}, QDir::Files))
            return read(d.filePath(f));
        return {};
    }
};

} // namespace

TEST_F(UnattendedIzvediSql, RunsEveryStatementWritesTheResultAndCloses)
{
    QDir().mkpath(path("drives/c/sql"));
    write(path("drives/c/sql/Check.sql"),
          "select 'A' || 'B' ab, 7 n from dual\r\n/\r\n"
          "update no_such_table set x = 1\r\n/\r\n"
          "select 42 answer from dual\r\n/\r\n");
    start("CONNECT TLVR TLVR DEMO\r\nIZVEDISQL C:\\SQL\\Check.sql\r\n");
    ASSERT_TRUE(proc.waitForFinished(30000)) << "the program did not close: " << output();
    EXPECT_EQ(proc.exitCode(), 0) << output();
    const QString r = result();
    const QStringList lines = r.split(QStringLiteral("\r\n"));
    const QString hashes(80, '#');
    EXPECT_EQ(lines.count(hashes), 3) << r.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("AB   N   "))) << r.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("ANSWER   "))) << r.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("42"))) << r.toStdString();
    const int err = int(lines.indexOf(QStringLiteral("ERROR:")));
    ASSERT_GE(err, 0) << r.toStdString();
    EXPECT_TRUE(lines.value(err + 2).startsWith(QStringLiteral("ORA-00942"))) << r.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("update no_such_table set x = 1"))) << r.toStdString();
    // The failing statement does not stop the run: the third query follows its error block.
    EXPECT_GT(lines.indexOf(QStringLiteral("42")), err);
}

TEST_F(UnattendedIzvediSql, AMissingFileIsReportedAndTheRunDoesNotSucceed)
{
    start("CONNECT TLVR TLVR DEMO\r\nIZVEDISQL C:\\SQL\\Missing.sql\r\n");
    QElapsedTimer t;
    t.start();
    while (!read(path("boxes.txt")).contains("Missing.sql") && t.elapsed() < 20000 && proc.state() == QProcess::Running)
        QThread::msleep(50);
    EXPECT_TRUE(read(path("boxes.txt")).contains("Missing.sql")) << output();
    EXPECT_TRUE(result().isEmpty());
}
