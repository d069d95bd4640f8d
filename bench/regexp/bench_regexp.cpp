// bench_regexp [rows]
// A REGEXP_LIKE filter and a REGEXP_SUBSTR of a subexpression over a table of
// codes, through TOracleQuery on the local database, and with the SQLite C API
// on the same file where two registered functions do the same matching with a
// pattern compiled once (the peer a hand-written extension would be). Five
// runs of each, interleaved; prints min and median of both, the ratio of the
// medians, and both answers, which must agree.
#include "bench/localBench.h"
#include "db/local/catalog.h"
#include "db/local/local.h"
#include "db/oracle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace vesk::db;

using vesk::bench::median;

namespace {

const char *const kQuery = "select count(*), max(regexp_substr(code, '([a-z]+)-([0-9]+)', 1, 1, 'i', 2)) "
                           "from codes where regexp_like(code, '^[a-m][a-z]*-[0-9]{3}', 'i')";
const char *const kPlainQuery = "select count(*), max(p_substr(code, '([a-z]+)-([0-9]+)', 2)) "
                                "from codes where p_like(code, '^[a-m][a-z]*-[0-9]{3}')";

const QRegularExpression &compiled(const char *pattern) {
    static QHash<QByteArray, QRegularExpression> kept;
    auto it = kept.find(pattern);
    if (it == kept.end()) {
        it = kept.insert(pattern, QRegularExpression(QString::fromLatin1(pattern),
                                                     QRegularExpression::CaseInsensitiveOption));
        it->optimize();
    }
    return *it;
}

QString textOf(sqlite3_value *v) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void pLike(sqlite3_context *ctx, int, sqlite3_value **a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto &re = compiled(reinterpret_cast<const char *>(sqlite3_value_text(a[1])));
    sqlite3_result_int(ctx, re.match(textOf(a[0])).hasMatch());
}

void pSubstr(sqlite3_context *ctx, int, sqlite3_value **a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto &re = compiled(reinterpret_cast<const char *>(sqlite3_value_text(a[1])));
    const QRegularExpressionMatch m = re.match(textOf(a[0]));
    if (!m.hasMatch()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray u = m.captured(sqlite3_value_int(a[2])).toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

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
        answer = QString::number(sqlite3_column_int64(st, 0)) + QStringLiteral(" | ") +
                 QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/CODES");
    TOracleSession s;
    vesk::bench::logOnToNewLocalDatabase(s, folder);
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("create table codes (code varchar2(40))");
    q.Execute();
    // words of 1 to 7 letters from a rolling alphabet, a dash, a number of 1 to 5 digits
    q.SQL = QStringLiteral("insert into codes with r(i) as (select 1 from dual union all select i + 1 from r where i < %1) "
                           "select substr('abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ', mod(i * 7, 45) + 1, "
                           "mod(i, 7) + 1) || '-' || to_char(mod(i * 37, 99991)) from r")
                .arg(rows);
    q.Execute();
    s.Commit();

    sqlite3 *db = nullptr;
    sqlite3_open_v2(local::schemaFile(folder, QStringLiteral("BENCH")).toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_create_function_v2(db, "p_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, pLike, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "p_substr", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, pSubstr, nullptr,
                               nullptr, nullptr);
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
    std::printf("local database:               min %7.1f ms, median %7.1f ms  -> %s\n",
                *std::min_element(local.begin(), local.end()), median(local), qPrintable(localAnswer));
    std::printf("plain SQLite with a function: min %7.1f ms, median %7.1f ms  -> %s\n",
                *std::min_element(plain.begin(), plain.end()), median(plain), qPrintable(plainAnswer));
    std::printf("ratio of medians: %.2f (min %.2f)%s\n", median(local) / median(plain),
                *std::min_element(local.begin(), local.end()) / *std::min_element(plain.begin(), plain.end()),
                localAnswer == plainAnswer ? "" : "  ANSWERS DIFFER");
    return localAnswer == plainAnswer ? 0 : 1;
}
