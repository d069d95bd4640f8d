// The run-time form of a DATE: round trip, and blob order as date order.
#include "db/local/local.h"
#include "db/local/values.h"
#include "db/oracle.h"
#include "local_session.h"

#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>
#include <sqlite3.h>

using namespace vesk::db::local;

namespace {

struct Db {
    sqlite3 *db = nullptr;
    Db() { sqlite3_open(":memory:", &db); }
    ~Db() { sqlite3_close(db); }
};

void fKind(sqlite3_context *ctx, int, sqlite3_value **a) { sqlite3_result_int(ctx, int(kindOf(a[0]))); }
void fSeconds(sqlite3_context *ctx, int, sqlite3_value **a) {
    if (isDate(a[0]))
        sqlite3_result_int64(ctx, dateSeconds(a[0]));
    else
        sqlite3_result_null(ctx);
}

} // namespace

TEST(DateValues, RoundTripThroughBlobAndQDateTime) {
    const QDateTime cases[] = {
        QDateTime(QDate(-4712, 1, 1), QTime(0, 0)), QDateTime(QDate(1, 1, 1), QTime(23, 59, 59)),
        QDateTime(QDate(2002, 6, 7), QTime(0, 0)), QDateTime(QDate(2020, 3, 4), QTime(13, 14, 15)),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)), QDateTime(QDate(-5000, 2, 28), QTime(6, 0))};
    for (const QDateTime &d : cases) {
        const QByteArray b = encodeDate(d);
        ASSERT_TRUE(isDateBlob(b)) << d.toString().toStdString();
        EXPECT_EQ(fromJulianSeconds(dateSeconds(b)), d);
        EXPECT_EQ(decodeValue(QVariant(b)).toDateTime(), d);
    }
    EXPECT_EQ(julianSeconds(QDateTime(QDate(2002, 6, 7), QTime(0, 0, 1))), 2452433LL * 86400 + 1);
    const QByteArray other("\xD7\xA7" "abc", 5);
    EXPECT_FALSE(isDateBlob(other));
    EXPECT_EQ(decodeValue(QVariant(other)).toByteArray(), other);
}

TEST(DateValues, SqliteTellsDatesApartAndOrdersThemAsDates) {
    Db d;
    ASSERT_EQ(sqlite3_create_function(d.db, "kind", 1, SQLITE_UTF8, nullptr, fKind, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_create_function(d.db, "secs", 1, SQLITE_UTF8, nullptr, fSeconds, nullptr, nullptr), SQLITE_OK);
    sqlite3_exec(d.db, "create table t(i integer, d blob); create index t_d on t(d)", nullptr, nullptr, nullptr);
    // Negative, zero and positive Julian seconds, inserted out of order.
    const qint64 secs[] = {5, -86400LL * 400, 0, 2452433LL * 86400, -1, 2452433LL * 86400 + 1, 86400LL * 5373484};
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(d.db, "insert into t values(?, ?)", -1, &ins, nullptr);
    for (int i = 0; i < int(std::size(secs)); ++i) {
        sqlite3_bind_int(ins, 1, i);
        bindDate(ins, 2, secs[i]);
        ASSERT_EQ(sqlite3_step(ins), SQLITE_DONE);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);

    sqlite3_stmt *q = nullptr;
    sqlite3_prepare_v2(d.db, "select secs(d), kind(d) from t order by d", -1, &q, nullptr);
    std::vector<qint64> got;
    while (sqlite3_step(q) == SQLITE_ROW) {
        got.push_back(sqlite3_column_int64(q, 0));
        EXPECT_EQ(sqlite3_column_int(q, 1), int(ValueKind::Date));
    }
    sqlite3_finalize(q);
    std::vector<qint64> want(std::begin(secs), std::end(secs));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    // The index serves a range on dates, and MIN/MAX pick the earliest and latest.
    sqlite3_prepare_v2(d.db, "select count(*), secs(min(d)), secs(max(d)) from t where d > ?", -1, &q, nullptr);
    bindDate(q, 1, -1);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(q, 0), 5);
    EXPECT_EQ(sqlite3_column_int64(q, 1), 0);
    EXPECT_EQ(sqlite3_column_int64(q, 2), 86400LL * 5373484);
    sqlite3_finalize(q);

    sqlite3_prepare_v2(d.db, "select kind(null), kind(1), kind(1.5), kind('x'), kind(x'00')", -1, &q, nullptr);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(q, 0), int(ValueKind::Null));
    EXPECT_EQ(sqlite3_column_int(q, 1), int(ValueKind::Number));
    EXPECT_EQ(sqlite3_column_int(q, 2), int(ValueKind::Number));
    EXPECT_EQ(sqlite3_column_int(q, 3), int(ValueKind::Text));
    EXPECT_EQ(sqlite3_column_int(q, 4), int(ValueKind::Raw));
    sqlite3_finalize(q);
}

// A schema file of an earlier build holds REAL days in its DATE columns (and
// in none other): opened by its user or read from another schema, it reads as
// dates, and only its DATE columns change.
TEST(DateValues, ASchemaFileWithDayNumbersReadsAsDates) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/OLD");
    createDatabase(folder, {{QStringLiteral("U"), QStringLiteral("p"), false}, {QStringLiteral("V"), QStringLiteral("p"), false}});
    for (const char *user : {"U", "V"}) {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open((folder + QLatin1Char('/') + QLatin1String(user) + QStringLiteral(".db")).toUtf8().constData(), &raw), SQLITE_OK);
        // 2002-06-07 12:00 as a Julian day with its fraction; 5.5 in a NUMBER column stays a number
        sqlite3_exec(raw, "pragma user_version = 0; create table t (id number, d date, n number, v varchar2(20), ts timestamp);"
                          "insert into t values (1, 2452433.5, 5.5, '2452433.5', 2452434); insert into t values (2, null, 2, 'x', null)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    vesk::db::TOracleSession v;
    localtest::logOn(v, folder, QStringLiteral("V"), QStringLiteral("p"));
    localtest::run(v, QStringLiteral("grant select on t to u"));
    vesk::db::TOracleSession s;
    localtest::logOn(s, folder, QStringLiteral("U"), QStringLiteral("p"));
    for (const char *table : {"t", "v.t"}) {
        SCOPED_TRACE(table);
        vesk::db::TOracleQuery q(&s);
        q.SQL = QStringLiteral("select to_char(d, 'YYYY-MM-DD HH24:MI'), n, v, d + 1, to_char(ts, 'YYYY-MM-DD HH24:MI') "
                               "from %1 order by id").arg(QLatin1String(table));
        q.Execute();
        EXPECT_EQ(q.FieldAsString(0), QStringLiteral("2002-06-07 12:00"));
        EXPECT_EQ(q.FieldAsString(1), QStringLiteral("5.5"));
        EXPECT_EQ(q.FieldAsString(2), QStringLiteral("2452433.5"));
        EXPECT_EQ(q.Field(3).toDateTime(), QDateTime(QDate(2002, 6, 8), QTime(12, 0)));
        EXPECT_EQ(q.FieldAsString(4), QStringLiteral("2002-06-08 00:00")) << "a TIMESTAMP column held day numbers too";
        q.Next();
        EXPECT_TRUE(q.Field(0).isNull());
        EXPECT_EQ(q.FieldAsString(2), QStringLiteral("x"));
    }
}

// Views an earlier build saved compute on REAL days with SQLite's own
// operators: opening the file makes them again from their Oracle text, so they
// compute on dates; their column lists stay, and a view without a kept text
// stays as it was.
TEST(DateValues, ViewsOfAnOldSchemaFileAreMadeAgainFromTheirOracleText) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/OLD");
    createDatabase(folder, {{QStringLiteral("U"), QStringLiteral("p"), false}, {QStringLiteral("V"), QStringLiteral("p"), false}});
    {
        sqlite3 *cat = nullptr;
        ASSERT_EQ(sqlite3_open((folder + QStringLiteral("/catalog.db")).toUtf8().constData(), &cat), SQLITE_OK);
        for (const char *owner : {"U", "V"}) {
            const QByteArray sql = QStringLiteral(
                "insert into objects(owner, object_name, object_type) values ('%1', 'TV', 'VIEW'), ('%1', 'TW', 'VIEW'), ('%1', 'TX', 'VIEW');"
                "insert into source(owner, name, type, line, text) values ('%1', 'TV', 'VIEW', 1, 'select id, d + 1 dd, trunc(d) td from t');"
                "insert into source(owner, name, type, line, text) values ('%1', 'TW', 'VIEW', 1, 'select id, d - 0.5 from t');")
                                       .arg(QLatin1String(owner)).toUtf8();
            ASSERT_EQ(sqlite3_exec(cat, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(cat);
    }
    for (const char *user : {"U", "V"}) {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open((folder + QLatin1Char('/') + QLatin1String(user) + QStringLiteral(".db")).toUtf8().constData(), &raw), SQLITE_OK);
        // as those builds wrote them: REAL days, the Oracle operators as SQLite's
        ASSERT_EQ(sqlite3_exec(raw, "pragma user_version = 0; create table t (id number, d date);"
                                    "insert into t values (1, 2452433.5);"
                                    "create view \"TV\" as select id, d + 1 AS \"DD\", cast(d as integer) - 0.5 AS \"TD\" from t;"
                                    "create view \"TW\"(A,B) as select id, d - 0.5 from t;"
                                    "create view \"TX\" as select id, d + 1 AS \"DD\" from t",
                               nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    vesk::db::TOracleSession v;
    localtest::logOn(v, folder, QStringLiteral("V"), QStringLiteral("p"));
    localtest::run(v, QStringLiteral("grant select on tv to u"));
    vesk::db::TOracleSession s;
    localtest::logOn(s, folder, QStringLiteral("U"), QStringLiteral("p"));
    for (const char *owner : {"", "v."}) {
        SCOPED_TRACE(owner);
        vesk::db::TOracleQuery q(&s);
        q.SQL = QStringLiteral("select to_char(dd, 'YYYY-MM-DD HH24:MI'), to_char(td, 'YYYY-MM-DD HH24:MI') from %1tv")
                    .arg(QLatin1String(owner));
        q.Execute();
        EXPECT_EQ(q.FieldAsString(0), QStringLiteral("2002-06-08 12:00"));
        EXPECT_EQ(q.FieldAsString(1), QStringLiteral("2002-06-07 00:00"));
    }
    vesk::db::TOracleQuery w(&s);
    w.SQL = QStringLiteral("select a, to_char(b, 'YYYY-MM-DD HH24:MI') from tw");
    w.Execute();
    EXPECT_EQ(w.FieldAsString(0), QStringLiteral("1"));
    EXPECT_EQ(w.FieldAsString(1), QStringLiteral("2002-06-07 00:00"));
    // no Oracle text kept: the view is left as the earlier build made it
    vesk::db::TOracleQuery x(&s);
    x.SQL = QStringLiteral("select count(*) from tx");
    x.Execute();
    EXPECT_EQ(x.FieldAsString(0), QStringLiteral("1"));
}
