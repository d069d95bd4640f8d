// bench_numbers [rows]
// SUM(a * b + c) and AVG(a - c / 4) over a table of decimal fractions, through
// TOracleQuery on the local database (the expressions and the aggregates in
// decimal) and with the SQLite C API on the same file (SQLite's own binary
// operators and aggregates). Five runs of each, interleaved; prints min and
// median of both, the ratio of the medians, and both answers (the local one
// is exact, the plain one may be off in the last places).
#include "bench/localBench.h"
#include "db/local/catalog.h"
#include "db/local/local.h"
#include "db/oracle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace vesk::db;

using vesk::bench::median;

namespace {

const char *const kQuery = "select sum(a * b + c), avg(a - c / 4) from nums";
// SQLite divides two integers as integers: the peer says 4.0 to do the same work.
const char *const kPlainQuery = "select sum(a * b + c), avg(a - c / 4.0) from nums";

double runLocal(TOracleSession &s, QString &answer) {
    QElapsedTimer t;
    t.start();
    TOracleQuery q(&s);
    q.SQL = QString::fromLatin1(kQuery);
    q.Execute();
    answer = q.FieldAsString(0) + QStringLiteral(" | ") + q.FieldAsString(1);
    return double(t.nsecsElapsed()) / 1e6;
}

double runPlain(sqlite3 *db, QString &answer) {
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, kPlainQuery, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "plain: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    if (sqlite3_step(st) == SQLITE_ROW)
        answer = QString::number(sqlite3_column_double(st, 0), 'g', 17) + QStringLiteral(" | ") +
                 QString::number(sqlite3_column_double(st, 1), 'g', 17);
    sqlite3_finalize(st);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/NUMS");
    TOracleSession s;
    vesk::bench::logOnToNewLocalDatabase(s, folder);
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("create table nums (a number(10,2), b number(8,3), c number)");
    q.Execute();
    q.SQL = QStringLiteral("insert into nums with r(i) as (select 1 from dual union all select i + 1 from r where i < %1) "
                           "select mod(i, 9973) / 100, mod(i, 997) / 1000 + 1, mod(i, 89) * 0.1 from r")
                .arg(rows);
    q.Execute();
    s.Commit();

    sqlite3 *db = nullptr;
    sqlite3_open_v2(local::schemaFile(folder, QStringLiteral("BENCH")).toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    std::vector<double> local, plain;
    QString localAnswer, plainAnswer;
    runLocal(s, localAnswer);  // warm-up: statement caches of both
    runPlain(db, plainAnswer);
    for (int run = 0; run < 5; ++run) {
        plain.push_back(runPlain(db, plainAnswer));
        local.push_back(runLocal(s, localAnswer));
    }
    sqlite3_close(db);
    std::printf("rows %ld: %s\n", rows, kQuery);
    std::printf("local database (decimal): min %7.1f ms, median %7.1f ms  -> %s\n",
                *std::min_element(local.begin(), local.end()), median(local), qPrintable(localAnswer));
    std::printf("plain SQLite (binary):    min %7.1f ms, median %7.1f ms  -> %s\n",
                *std::min_element(plain.begin(), plain.end()), median(plain), qPrintable(plainAnswer));
    std::printf("ratio of medians: %.2f (min %.2f)\n", median(local) / median(plain),
                *std::min_element(local.begin(), local.end()) / *std::min_element(plain.begin(), plain.end()));
    return 0;
}
