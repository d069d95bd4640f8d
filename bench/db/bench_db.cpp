// bench_db [rows] [folder]
// Reads every field of a 10-column table through TOracleQuery on the local
// database and with the SQLite C API on the same file, best of five runs
// each, and prints both and the ratio (the layer must stay within 1.5).
#include "db/local/catalog.h"
#include "db/local/local.h"
#include "db/oracle.h"
#include "db/qt/DataSetModel.h"

#include <QFile>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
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
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < 10; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: sum.ints += sqlite3_column_int64(st, i); break;
            case SQLITE_FLOAT: sum.reals += sqlite3_column_double(st, i); break;
            case SQLITE_TEXT:
                sqlite3_column_text(st, i);
                sum.chars += sqlite3_column_bytes(st, i);
                break;
            default: break;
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

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir tmp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path() + QStringLiteral("/BENCH");
    local::createDatabase(folder, {{QStringLiteral("BENCH"), QStringLiteral("bench"), false}});
    TOracleSession s;
    s.LogonUsername = QStringLiteral("bench");
    s.LogonPassword = QStringLiteral("bench");
    s.LogonDatabase = folder;
    s.LogOn();
    {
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
        if (!exists) {
            QElapsedTimer t;
            t.start();
            q.SQL = QStringLiteral("create table bench (id number(10), n1 number(10), n2 number(12,2), f number, "
                                   "s1 varchar2(20), s2 varchar2(40), s3 varchar2(10), d date, n3 number(5), "
                                   "s4 varchar2(30))");
            q.Execute();
            q.SQL = QStringLiteral(
                "insert into bench with recursive r(i) as (select 1 union all select i + 1 from r where i < %1) "
                "select i, i * 7, i / 8, i * 1.5, 'name ' || i, 'a somewhat longer text of row ' || i, "
                "'k' || mod(i, 1000), to_date('2020-01-01', 'YYYY-MM-DD') + mod(i, 3000), mod(i, 100), "
                "'šumniki čćž ' || i from r").arg(rows);
            q.Execute();
            s.Commit();
            std::printf("filled %ld rows in %.0f ms\n", rows, double(t.elapsed()));
        }
    }
    const QString file = local::schemaFile(folder, QStringLiteral("BENCH"));
    double layer = 1e300, raw = 1e300;
    Sum a, b;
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
    lazyGrid(s);
    return 0;
}
