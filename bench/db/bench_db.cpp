// bench_db [rows] [folder] [mode]
// Reads every field of a 10-column table through TOracleQuery on the local
// database and with the SQLite C API on the same file (building the same Qt
// values), best of five runs each, and prints both, the ratio and the
// checksums of both paths, which must agree.
#include "db/local/catalog.h"
#include "db/local/local.h"
#include "db/oracle.h"
#include "db/qt/DataSetModel.h"

#include <QFile>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>

using namespace vesk::db;

namespace {

const char *const kColumns = "id, n1, n2, f, s1, s2, s3, d, n3, s4";

struct Sum {
    qlonglong ints = 0;
    double reals = 0;
    qlonglong chars = 0;
    void print(const char *what) const {
        std::printf("  (%s checksum %lld %.0f %lld)\n", what, ints, reals, chars);
    }
};

double readLayer(TOracleSession &s, Sum &sum) {
    QElapsedTimer t;
    t.start();
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("select %1 from bench").arg(QLatin1String(kColumns));
    q.Execute();
    const int n = q.FieldCount();
    std::vector<TOracleType> types;
    for (int i = 0; i < n; ++i)
        types.push_back(q.FieldType(i));
    for (; !q.Eof(); q.Next()) {
        for (int i = 0; i < n; ++i) {
            switch (types[size_t(i)]) {
            case otInteger: sum.ints += q.FieldAsInteger(i); break;
            case otFloat: sum.reals += q.FieldAsFloat(i); break;
            case otDate: sum.ints += q.FieldAsDate(i).date().day(); break;
            default: sum.chars += q.FieldAsString(i).size(); break;
            }
        }
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// The peer: the SQLite C API on the same file, building the same Qt values
// the layer hands out (QString for texts, QDateTime for dates), each column
// typed once from its declaration.
double readRaw(const QString &file, Sum &sum) {
    QElapsedTimer t;
    t.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    QByteArray sql = QByteArray("select ") + kColumns + " from bench";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "raw: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    enum Kind { Int, Real, Date, Text };
    const int n = sqlite3_column_count(st);
    std::vector<Kind> kinds;
    for (int i = 0; i < n; ++i) {
        const QByteArray decl = QByteArray(sqlite3_column_decltype(st, i)).toUpper();
        const bool whole = decl.startsWith("NUMBER(") && !decl.contains(',');
        kinds.push_back(decl.startsWith("DATE") ? Date : whole ? Int : decl.startsWith("NUMBER") ? Real : Text);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(st, i) == SQLITE_NULL)
                continue;
            switch (kinds[size_t(i)]) {
            case Int: sum.ints += sqlite3_column_int64(st, i); break;
            case Real: sum.reals += sqlite3_column_double(st, i); break;
            case Date: {
                // dates are 0xD7 0xA7, then the Julian second, big-endian with its sign bit flipped
                const auto *p = static_cast<const unsigned char *>(sqlite3_column_blob(st, i));
                quint64 u = 0;
                for (int b = 2; b < 10; ++b)
                    u = u << 8 | p[b];
                const qint64 secs = qint64(u ^ 0x8000000000000000ULL);
                const QDateTime d(QDate::fromJulianDay(secs / 86400), QTime(0, 0).addSecs(int(secs % 86400)));
                sum.ints += d.date().day();
                break;
            }
            case Text: {
                const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                sum.chars += QString::fromUtf8(p, sqlite3_column_bytes(st, i)).size();
                break;
            }
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return double(t.nsecsElapsed()) / 1e6;
}

// Resident memory of the process in MB.
double residentMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The grid's way: a dataset that fetches as the view scrolls, under the table model.
void lazyGrid(TOracleSession &s) {
    const double before = residentMb();
    QElapsedTimer t;
    t.start();
    TOracleDataSet ds(&s);
    ds.SQL = QStringLiteral("select b.*, b.rowid from bench b");
    ds.QueryAllRecords = false;
    ds.ReadBuffer = 100;
    ds.Open();
    DataSetModel model;
    model.setDataSet(&ds);
    std::printf("dataset + model: first %d rows shown after %.1f ms, memory +%.1f MB\n", model.rowCount(),
                double(t.nsecsElapsed()) / 1e6, residentMb() - before);
    for (int target : {10000, 100000}) {
        while (model.rowCount() < target && model.canFetchMore(QModelIndex()))
            model.fetchMore(QModelIndex());
        std::printf("dataset + model: %d rows fetched after %.0f ms, memory +%.1f MB\n", model.rowCount(),
                    double(t.elapsed()), residentMb() - before);
    }
}

// Creates the table when it is missing or holds another number of rows.
void fill(TOracleSession &s, long rows) {
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("select count(*) from user_tables where table_name = 'BENCH'");
    q.Execute();
    bool exists = q.FieldAsInteger(0) > 0;
    if (exists) {
        q.SQL = QStringLiteral("select count(*) from bench");
        q.Execute();
        if (q.FieldAsInteger(0) != rows) {
            q.SQL = QStringLiteral("drop table bench");
            q.Execute();
            exists = false;
        }
    }
    if (exists)
        return;
    QElapsedTimer t;
    t.start();
    q.SQL = QStringLiteral("create table bench (id number(10), n1 number(10), n2 number(12,2), f number, "
                           "s1 varchar2(20), s2 varchar2(40), s3 varchar2(10), d date, n3 number(5), "
                           "s4 varchar2(30))");
    q.Execute();
    q.SQL = QStringLiteral(
        "insert into bench with r(i) as (select 1 from dual union all select i + 1 from r where i < %1) "
        "select i, i * 7, i / 8, i * 1.5, 'name ' || i, 'a somewhat longer text of row ' || i, "
        "'k' || mod(i, 1000), to_date('2020-01-01', 'YYYY-MM-DD') + mod(i, 3000), mod(i, 100), "
        "'šumniki čćž ' || i from r").arg(rows);
    q.Execute();
    s.Commit();
    std::printf("filled %ld rows in %.0f ms\n", rows, double(t.elapsed()));
}

void logOn(TOracleSession &s, const QString &folder) {
    s.LogonUsername = QStringLiteral("bench");
    s.LogonPassword = QStringLiteral("bench");
    s.LogonDatabase = folder;
    s.LogOn();
}

} // namespace

// bench_db [rows] [folder] [mode]: mode "layer" or "raw" reads the table of an
// existing folder once with that path only (for timing whole processes side
// by side); without a mode it fills the folder when needed and runs both paths
// five times each.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Both paths run with the zone named in TZ, as a logged-on session does
    // (glibc then does not look at /etc/localtime on each local-time conversion).
    if (!qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", ":/etc/localtime");
        tzset();
    }
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir tmp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path() + QStringLiteral("/BENCH");
    const QByteArray mode = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    const QString file = local::schemaFile(folder, QStringLiteral("BENCH"));
    Sum a, b;
    if (mode == "raw") {
        const double ms = readRaw(file, b);
        std::printf("SQLite C API: %.1f ms\n", ms);
        b.print("raw");
        return 0;
    }
    TOracleSession s;
    if (mode == "layer") {
        logOn(s, folder);
        const double ms = readLayer(s, a);
        std::printf("TOracleQuery: %.1f ms\n", ms);
        a.print("layer");
        return 0;
    }
    local::createDatabase(folder, {{QStringLiteral("BENCH"), QStringLiteral("bench"), false}});
    logOn(s, folder);
    fill(s, rows);
    if (mode == "fill")
        return 0;
    double layer = 1e300, raw = 1e300;
    for (int run = 0; run < 5; ++run) {
        a = Sum();
        b = Sum();
        raw = std::min(raw, readRaw(file, b));
        layer = std::min(layer, readLayer(s, a));
    }
    std::printf("rows %ld, 10 columns\n", rows);
    std::printf("TOracleQuery (local driver): %8.1f ms\n", layer);
    std::printf("SQLite C API:                %8.1f ms\n", raw);
    std::printf("ratio:                       %8.2f\n", layer / raw);
    a.print("layer");
    b.print("raw");
    if (a.ints != b.ints || a.reals != b.reals || a.chars != b.chars) {
        std::printf("checksums differ: the two paths read different values\n");
        return 1;
    }
    lazyGrid(s);
    return 0;
}
