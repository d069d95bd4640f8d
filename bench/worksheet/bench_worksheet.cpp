// Run by hand: QT_QPA_PLATFORM=offscreen ./bench_worksheet [rows]
// Prints the time from Execute to the first rows shown for a large query, the
// resident memory after scrolling the first 1,000 rows, and the time from Break
// to the window being ready again while a long statement runs.
#include "devtools/worksheet/fmWorkSheet.h"
#include "devtools/worksheet/worksheetModel.h"

#include "common/IDialogs.h"
#include "db/local/local.h"
#include "db/oracle.h"
#include "shell/CThemedDBGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>

using namespace vesk;

namespace {

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void exec(db::TOracleSession &s, const QString &sql)
{
    db::TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir dir;
    qputenv("VESK_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
    qputenv("VESK_DB_DIR", dir.filePath(QStringLiteral("dbroot")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    setMsgBoxResponder([](const MsgBoxRequest &r) {
        std::printf("message: %s\n", qPrintable(r.text));
        return int(mrOk);
    });

    db::local::createDatabase(dir.filePath(QStringLiteral("dbroot/BENCH")),
                              {{QStringLiteral("TLVR"), QStringLiteral("TLVR"), true}});
    TfmMain fm({});
    fm.osOracle->LogonUsername = QStringLiteral("TLVR");
    fm.osOracle->LogonPassword = QStringLiteral("TLVR");
    fm.osOracle->LogonDatabase = QStringLiteral("BENCH");
    fm.osOracle->ThreadSafe = true;
    fm.osOracle->LogOn();
    fm.connUser = QStringLiteral("TLVR");
    fm.connServer = QStringLiteral("BENCH");

    QElapsedTimer t;
    t.start();
    exec(*fm.osOracle, QStringLiteral("create table small (id number)"));
    for (int i = 0; i < 1000; ++i)
        exec(*fm.osOracle, QStringLiteral("insert into small values(%1)").arg(i));
    exec(*fm.osOracle, QStringLiteral("create table big (id number, name varchar2(40), amount number, created date)"));
    const int outer = (rows + 999) / 1000;
    exec(*fm.osOracle, QStringLiteral("insert into big select a.id*1000+b.id, 'row '||(a.id*1000+b.id), "
                                      "(a.id*1000+b.id)/7, sysdate from small a, small b where a.id < %1")
                           .arg(outer));
    fm.osOracle->Commit();
    std::printf("table of %d rows built in %lld ms\n", outer * 1000, t.elapsed());

    auto *ws = new devtools::TfmWorkSheet(fm, &fm);
    ws->setObjectName(QStringLiteral("WorkSheet_1"));
    ws->resize(1000, 700);
    ws->show();
    QCoreApplication::processEvents();
    const long rssBefore = rssKb();

    // Execute to first rows shown.
    ws->setEditorText(QStringLiteral("select * from big"));
    QSignalSpy done(ws, &devtools::TfmWorkSheet::runFinished);
    t.restart();
    ws->spExe->click();
    done.wait(600000);
    while (ws->dsDynWork->rowCount() == 0 && t.elapsed() < 600000)
        QCoreApplication::processEvents();
    ws->dbgSelect->repaint();
    const qint64 firstRows = t.elapsed();
    std::printf("Execute -> first rows shown: %lld ms (%d rows read, grid %s)\n", firstRows,
                ws->dsDynWork->rowCount(), ws->pcResp->currentWidget() == ws->TabRespGrid ? "shown" : "NOT shown");

    // Scroll through the first 1,000 rows as a user would, a page at a time.
    t.restart();
    for (int row = 0; row < 1000;) {
        row = std::min(row + ws->dbgSelect->visibleRowCount(), 999);
        while (ws->dsDynWork->rowCount() <= row && ws->dsDynWork->canFetchMore({}))
            ws->dsDynWork->fetchMore({});
        ws->dbgSelect->scrollTo(ws->dsDynWork->index(row, 0));
        QCoreApplication::processEvents();
        if (row == 999)
            break;
    }
    std::printf("scrolled to row 1000 in %lld ms; rows read %d; resident memory %ld KB (before the query %ld KB)\n",
                t.elapsed(), ws->dsDynWork->rowCount(), rssKb(), rssBefore);

    // Break a long statement.
    ws->setEditorText(QStringLiteral("update big set amount = amount + 1 where id in (select a.id from big a, small b "
                                     "where a.id + b.id < 0)"));
    QSignalSpy done2(ws, &devtools::TfmWorkSheet::runFinished);
    ws->spExe->click();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 500)
        QCoreApplication::processEvents();
    const bool stillRunning = ws->running();
    t.restart();
    ws->spExe->click();  // Break
    done2.wait(60000);
    const double breakMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("Break -> ready again: %.2f ms (statement was %s when broken; %s)\n", breakMs,
                stillRunning ? "running" : "already finished",
                ws->meRespError->toPlainText().contains(QLatin1String("ORA-01013")) ? "ORA-01013 shown" : "no cancel error");
    ws->close();
    return 0;
}
