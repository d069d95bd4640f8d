// bench_lookup [rows...]
// Looks every row of a table up one by one, by a bound text key and by a bound
// number key, through TOracleQuery on the local database and with the SQLite C
// API on the same file and its indexes; five runs each, min and median, the
// ratio and the time per row at each size (default 10,000 and 100,000 rows).
// Both paths must read the same sum of payload lengths.
#include "bench/localBench.h"
#include "db/local/catalog.h"
#include "db/local/local.h"
#include "db/oracle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <vector>

using namespace vesk::db;

namespace {

// Pads to nine digits, so 42 gives K000000042. The format must stay the same as 'K' || lpad(i, 9,
// '0') in fill, or the text lookups find no row.
QString code(long i) { return QStringLiteral("K%1").arg(i, 9, 10, QLatin1Char('0')); }

// Expects a schema without the table. The recursive query numbers the rows 1 to `rows`, the same
// range both readers walk, so each lookup has exactly one match.
void fill(TOracleSession &s, long rows) {
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("create table look (id number(10), code varchar2(20), payload varchar2(40))");
    q.Execute();
    q.SQL = QStringLiteral("create unique index look_id on look (id)");
    q.Execute();
    q.SQL = QStringLiteral("create unique index look_code on look (code)");
    q.Execute();
    q.SQL = QStringLiteral("insert into look with r(i) as (select 1 from dual union all select i + 1 from r where i < %1) "
                           "select i, 'K' || lpad(i, 9, '0'), 'payload of row ' || i from r")
                .arg(rows);
    q.Execute();
    // raw reads the file through a connection of its own, which sees only committed rows.
    s.Commit();
}

// By text key (`byCode`) or by number key; returns ms, adds the payloads' lengths to `sum`.
double layer(TOracleSession &s, long rows, bool byCode, qlonglong &sum) {
    QElapsedTimer t;
    t.start();
    TOracleQuery q(&s);
    q.SQL = byCode ? QStringLiteral("select payload from look where code = :k")
                   : QStringLiteral("select payload from look where id = :k");
    // Declared once for all rows; the loop changes only the value, so the SQL text stays the same
    // from one Execute to the next.
    q.DeclareVariable(QStringLiteral("k"), byCode ? otString : otInteger);
    for (long i = 1; i <= rows; ++i) {
        if (byCode)
            q.SetVariable(QStringLiteral("k"), code(i));
        else
            q.SetVariable(QStringLiteral("k"), qlonglong(i));
        q.Execute();
        // Row 42 holds "payload of row 42" and adds 17.
        sum += q.FieldAsString(0).size();
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// Opening, preparing and closing are inside the measured time, but they happen once per run and
// not once per row.
double raw(const QString &file, long rows, bool byCode, qlonglong &sum) {
    QElapsedTimer t;
    t.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    const char *sql = byCode ? "select payload from look where code = ?" : "select payload from look where id = ?";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "raw: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    for (long i = 1; i <= rows; ++i) {
        if (byCode) {
            const QByteArray k = code(i).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the key: k is gone at the end of this block,
            // before sqlite3_step uses the value.
            sqlite3_bind_text(st, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(st, 1, i);
        }
        // A key without a row adds nothing, so a missed lookup shows up in main as a difference
        // between the sums.
        if (sqlite3_step(st) == SQLITE_ROW) {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            // The byte count is asked for after the text, so it is that of the UTF-8 form. The sum
            // takes the QString's length, as layer does.
            sum += QString::fromUtf8(p, sqlite3_column_bytes(st, 0)).size();
        }
        // A statement that has been stepped must be reset before a new value can be bound to it.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return double(t.nsecsElapsed()) / 1e6;
}

struct Figures {
    double min, median;
};

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value; with five
// runs the median is v[2].
Figures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", ":/etc/localtime");
        tzset();
    }
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000};
    int failed = 0;
    std::printf("%-6s %8s %24s %24s %7s %10s\n", "key", "rows", "TOracleQuery min/med ms", "SQLite C API min/med ms",
                "ratio", "us/row");
    for (long rows : sizes) {
        // A new folder for each size lets fill create the same table again. The session is
        // declared after it and so is destroyed before the folder is removed.
        QTemporaryDir tmp;
        const QString folder = tmp.path() + QStringLiteral("/LOOK");
        TOracleSession s;
        vesk::bench::logOnToNewLocalDatabase(s, folder);
        fill(s, rows);
        const QString file = local::schemaFile(folder, QStringLiteral("BENCH"));
        for (bool byCode : {true, false}) {
            std::vector<double> ours, peer;
            qlonglong a = 0, b = 0;
            // The two paths take turns, so a slow spell of the machine is less likely to fall on
            // one of them alone. The sums a and b grow over all five runs.
            for (int run = 0; run < 5; ++run) {
                peer.push_back(raw(file, rows, byCode, b));
                ours.push_back(layer(s, rows, byCode, a));
            }
            // The ratio and the time per row come from the medians: 50 ms for 10,000 rows prints
            // as 5.00 us.
            const Figures o = figures(ours), p = figures(peer);
            std::printf("%-6s %8ld %11.1f / %10.1f %11.1f / %10.1f %7.2f %10.2f\n", byCode ? "text" : "number", rows,
                        o.min, o.median, p.min, p.median, o.median / p.median, o.median * 1000.0 / double(rows));
            // A mismatch does not stop the run: the remaining keys and sizes are still measured,
            // and the exit code tells at the end.
            if (a != b) {
                std::printf("  the two paths read different payloads (%lld, %lld)\n", a, b);
                failed = 1;
            }
        }
    }
    return failed;
}
