// bench_arguments [units...]
// For each count of units given (50 and 200 without arguments) makes a schema
// of that many stored units of some 60 lines each (half procedures, a quarter
// functions, a quarter packages of four members with their bodies), reads
// ALL_ARGUMENTS five times and prints the minimum and median time, the rows
// read and the median per unit, which stays about the same when the time
// grows linearly with the units.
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

namespace {

void run(TOracleSession &s, const QString &sql) {
    TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
}

// Half procedures, a quarter functions, a quarter packages of four members.
void makeUnits(TOracleSession &s, int units) {
    QString lines;  // a body of some length, as real units have
    for (int i = 0; i < 50; ++i)
        lines += QStringLiteral("  x := x + %1;\n").arg(i);
    for (int i = 0; i < units; ++i) {
        switch (i % 4) {
        case 0:
        case 1:
            run(s, QStringLiteral("create or replace procedure p%1 (a number, b in out varchar2, c date default sysdate) is\n"
                                  "  x number := 0;\nbegin\n%2  b := b || x;\nend;").arg(i).arg(lines));
            break;
        case 2:
            run(s, QStringLiteral("create or replace function f%1 (a number, b varchar2) return number is\n"
                                  "  x number := 0;\nbegin\n%2  return a + length(b) + x;\nend;").arg(i).arg(lines));
            break;
        default:
            run(s, QStringLiteral("create or replace package k%1 is\n  type r is record (a number, b varchar2(10));\n"
                                  "  procedure one (a number);\n  procedure two (a number, b varchar2);\n"
                                  "  function three (a r) return number;\n  function four return date;\nend;").arg(i));
            run(s, QStringLiteral("create or replace package body k%1 is\n"
                                  "  procedure one (a number) is\n  x number := 0;\n  begin\n%2  end;\n"
                                  "  procedure two (a number, b varchar2) is begin null; end;\n"
                                  "  function three (a r) return number is begin return a.a; end;\n"
                                  "  function four return date is begin return sysdate; end;\nend;").arg(i).arg(lines));
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {50, 200};
    double perUnit0 = 0;
    for (int units : counts) {
        QTemporaryDir tmp;
        const QString folder = tmp.path() + QStringLiteral("/BENCH");
        TOracleSession s;
        vesk::bench::logOnToNewLocalDatabase(s, folder);
        makeUnits(s, units);
        std::vector<double> ms;
        QString rows;
        for (int r = 0; r < 5; ++r) {
            QElapsedTimer t;
            t.start();
            TOracleQuery q(&s);
            q.SQL = QStringLiteral("select count(*) from all_arguments where owner = 'BENCH'");
            q.Execute();
            rows = q.FieldAsString(0);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        const double perUnit = ms[2] / units;
        if (perUnit0 == 0)
            perUnit0 = perUnit;
        std::printf("%4d units, %5s argument rows: min %8.1f ms  median %8.1f ms  (median per unit %.2f ms, x%.2f of the first)\n",
                    units, qPrintable(rows), ms[0], ms[2], perUnit, perUnit / perUnit0);
    }
    return 0;
}
