// bench_constraints [rows] [mode]
// Inserts `rows` (50,000) bound rows through one prepared TOracleQuery into a
// table of NUMBER(10,2), NUMBER(8) and VARCHAR2(40) columns, and the same rows
// into NUMBER, NUMBER and CLOB columns that check nothing, five runs of each
// in turn; prints the minimum and median of each, their ratio and the sums
// read back from both tables, which must agree. Mode "checked" or "plain"
// runs that table once only (to time whole processes side by side).
#include "bench/localBench.h"
#include "db/local/local.h"
#include "db/oracle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vesk::db;

using vesk::bench::median;

namespace {

double insertRows(TOracleSession &s, const QString &table, long rows) {
    TOracleQuery del(&s);
    del.SQL = QStringLiteral("delete from ") + table;
    del.Execute();
    s.Commit();
    QElapsedTimer t;
    t.start();
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("insert into %1 (amount, qty, name) values (:amount, :qty, :name)").arg(table);
    q.DeclareVariable(QStringLiteral("amount"), otFloat);
    q.DeclareVariable(QStringLiteral("qty"), otInteger);
    q.DeclareVariable(QStringLiteral("name"), otString);
    for (long i = 0; i < rows; ++i) {
        q.SetVariable(QStringLiteral("amount"), double(i % 100000) + 0.25 * double(i % 4));
        q.SetVariable(QStringLiteral("qty"), qlonglong(i % 1000000));
        q.SetVariable(QStringLiteral("name"), QStringLiteral("customer %1").arg(i));
        q.Execute();
    }
    s.Commit();
    return double(t.nsecsElapsed()) / 1e6;
}

QString sums(TOracleSession &s, const QString &table) {
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("select count(*), sum(amount), sum(qty), sum(length(name)) from ") + table;
    q.Execute();
    return QStringLiteral("%1 %2 %3 %4").arg(q.FieldAsString(0), q.FieldAsString(1), q.FieldAsString(2), q.FieldAsString(3));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 50000;
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/BENCH");
    TOracleSession s;
    vesk::bench::logOnToNewLocalDatabase(s, folder);
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("create table checked (amount number(10,2), qty number(8), name varchar2(40))");
    q.Execute();
    q.SQL = QStringLiteral("create table plain (amount number, qty number, name clob)");
    q.Execute();
    if (mode == "checked" || mode == "plain") {
        const double ms = insertRows(s, QString::fromLatin1(mode), rows);
        std::printf("%s: %.1f ms (%s)\n", mode.constData(), ms, qPrintable(sums(s, QString::fromLatin1(mode))));
        return 0;
    }
    std::vector<double> checked, plain;
    for (int run = 0; run < 5; ++run) {
        plain.push_back(insertRows(s, QStringLiteral("plain"), rows));
        checked.push_back(insertRows(s, QStringLiteral("checked"), rows));
    }
    const double cMin = *std::min_element(checked.begin(), checked.end()), pMin = *std::min_element(plain.begin(), plain.end());
    std::printf("%ld bound rows per run, 5 runs each\n", rows);
    std::printf("NUMBER(10,2), NUMBER(8), VARCHAR2(40): min %8.1f ms  median %8.1f ms\n", cMin, median(checked));
    std::printf("NUMBER, NUMBER, CLOB (no checks):      min %8.1f ms  median %8.1f ms\n", pMin, median(plain));
    std::printf("ratio checked / plain:                 min %8.2f     median %8.2f\n", cMin / pMin,
                median(checked) / median(plain));
    const QString a = sums(s, QStringLiteral("checked")), b = sums(s, QStringLiteral("plain"));
    std::printf("sums: checked %s, plain %s\n", qPrintable(a), qPrintable(b));
    if (a != b) {
        std::printf("the two tables hold different values\n");
        return 1;
    }
    return 0;
}
