// How a session learns of catalog changes made elsewhere: by another
// connection of the process, by another process, or by something that is not
// the driver at all, on a catalog in WAL mode or in rollback journal mode.
#include "db/local/catalog.h"
#include "db/local/local.h"
#include "db/oracle.h"
#include "local_session.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vesk::db;
using localtest::run;

namespace {

sqlite3 *openRaw(const QString &path) {
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    return db;
}

void execRaw(sqlite3 *db, const char *sql) {
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
    sqlite3_free(err);
}

int errorCode(TOracleSession &s, const QString &sql) {
    try {
        run(s, sql);
    } catch (const EOracleError &e) {
        return e.ErrorCode();
    }
    return 0;
}

QString rows(TOracleSession &s, const QString &sql) {
    TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
    return localtest::joinedRows(q);
}

const char *const kModes[] = {"wal", "delete"};

} // namespace

// The watch changes for the commits of other connections only, and not
// while nobody commits, whatever the journal mode.
TEST(CatalogWatch, ChangesForTheCommitsOfOtherConnections) {
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/c.db");
        sqlite3 *own = openRaw(path);
        execRaw(own, QStringLiteral("pragma journal_mode=%1; create table t(x)").arg(QLatin1String(mode)).toUtf8().constData());
        sqlite3 *other = openRaw(path);
        {
            local::CatalogWatch watch(own);
            const qlonglong start = watch.version();
            EXPECT_EQ(watch.version(), start) << "nothing committed";
            execRaw(own, "insert into t values(1)");
            execRaw(own, "insert into t values(2); insert into t values(3)");
            EXPECT_EQ(watch.version(), start) << "the connection's own commits";
            execRaw(other, "insert into t values(4)");
            const qlonglong seen = watch.version();
            EXPECT_NE(seen, start) << "another connection's commit";
            EXPECT_EQ(watch.version(), seen);
            execRaw(own, "insert into t values(5)");
            execRaw(other, "insert into t values(6)");
            execRaw(own, "insert into t values(7)");
            EXPECT_NE(watch.version(), seen) << "another's commit between two of the connection's own";
            execRaw(other, "begin; insert into t values(8); rollback");
            const qlonglong after = watch.version();
            execRaw(other, "begin; insert into t values(9); rollback");
            EXPECT_EQ(watch.version(), after) << "a rolled back transaction";
        }
        sqlite3_close(other);
        sqlite3_close(own);
    }
}

// The watch takes the place of SQLite's automatic checkpoints on its connection.
TEST(CatalogWatch, TheWalIsStillCheckpointed) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/c.db");
    sqlite3 *db = openRaw(path);
    execRaw(db, "pragma journal_mode=wal; pragma synchronous=off; create table t(x)");
    {
        local::CatalogWatch watch(db);
        for (int i = 0; i < 2500; ++i)
            execRaw(db, "insert into t values(1)");
    }
    // one page a commit: 2500 frames unless a checkpoint let the log start over
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "pragma page_size", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const qint64 page = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    EXPECT_LT(QFileInfo(path + QStringLiteral("-wal")).size(), 1100 * (page + 24));
    sqlite3_close(db);
}

// A kill written into the catalog by a plain SQLite connection ends the
// session at its next call, after the session's own catalog commits (a
// sequence) too; in WAL mode and in a catalog kept in rollback journal mode.
TEST(CatalogWatch, ACatalogWrittenWithoutTheDriverIsSeenAtTheNextCall) {
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/RAW");
        local::createDatabase(folder, {{QStringLiteral("U"), QStringLiteral("p"), false}});
        sqlite3 *raw = openRaw(folder + QStringLiteral("/catalog.db"));
        execRaw(raw, QStringLiteral("pragma journal_mode=%1").arg(QLatin1String(mode)).toUtf8().constData());
        TOracleSession s;
        localtest::logOn(s, folder, QStringLiteral("u"), QStringLiteral("p"));
        run(s, QStringLiteral("create sequence sq"));
        run(s, QStringLiteral("select sq.nextval from dual"));
        run(s, QStringLiteral("select sq.nextval from dual"));
        execRaw(raw, "update sessions set killed=1 where username='U'");
        EXPECT_EQ(errorCode(s, QStringLiteral("select sq.nextval from dual")), 28);
        EXPECT_EQ(errorCode(s, QStringLiteral("select 1 from dual")), 1012);
        sqlite3_close(raw);
    }
}

namespace {
QString childFolder() { return qEnvironmentVariable("VESK_CATALOG_CHILD"); }
}

// The second process of the test below (started by it, never on its own):
// runs the statements it is given as ADM.
TEST(CatalogWatch, DISABLED_ChildProcessChangesTheCatalog) {
    if (childFolder().isEmpty())
        GTEST_SKIP();
    TOracleSession s;
    localtest::logOn(s, childFolder(), QStringLiteral("adm"), QStringLiteral("adm"));
    for (const QString &sql : qEnvironmentVariable("VESK_CATALOG_CHILD_SQL").split(QStringLiteral("\n/\n")))
        run(s, sql);
    s.Commit();
}

// A revoke, a new trigger and a kill made by another process hold at the next
// call of the sessions here, for statement texts they ran before too.
TEST(CatalogWatch, ChangesOfAnotherProcessHoldAtTheNextCall) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/MP");
    local::createDatabase(folder, {{QStringLiteral("ADM"), QStringLiteral("adm"), true},
                                   {QStringLiteral("U"), QStringLiteral("p"), false},
                                   {QStringLiteral("VICTIM"), QStringLiteral("p"), false}});
    TOracleSession adm, u, victim;
    localtest::logOn(adm, folder, QStringLiteral("adm"), QStringLiteral("adm"));
    localtest::logOn(u, folder, QStringLiteral("u"), QStringLiteral("p"));
    localtest::logOn(victim, folder, QStringLiteral("victim"), QStringLiteral("p"));
    run(adm, QStringLiteral("create table data (n number(5))"));
    run(adm, QStringLiteral("create table stamped (n number(5), note varchar2(10))"));
    run(adm, QStringLiteral("grant select, insert on data to u"));
    run(adm, QStringLiteral("grant insert on stamped to u"));
    const QString insertData = QStringLiteral("insert into adm.data values (1)");
    const QString insertStamped = QStringLiteral("insert into adm.stamped (n) values (1)");
    run(u, insertData);
    run(u, insertStamped);
    u.Commit();
    run(victim, QStringLiteral("select 1 from dual"));
    const QString spec = rows(adm, QStringLiteral("select sid || ',' || serial# from v$session where username = 'VICTIM'"));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESK_CATALOG_CHILD"), folder);
    env.insert(QStringLiteral("VESK_CATALOG_CHILD_SQL"),
               QStringList{QStringLiteral("revoke insert on data from u"),
                           QStringLiteral("create or replace trigger stamped_bi before insert on stamped for each row\n"
                                          "begin\n  :new.note := 'child';\nend;"),
                           QStringLiteral("alter system kill session '%1'").arg(spec)}
                   .join(QStringLiteral("\n/\n")));
    child.setProcessEnvironment(env);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_filter=CatalogWatch.DISABLED_ChildProcessChangesTheCatalog"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(20000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    EXPECT_EQ(errorCode(u, insertData), 1031) << "the revoked right";
    EXPECT_EQ(rows(u, QStringLiteral("select count(*) from adm.data")), QStringLiteral("1")) << "the right kept";
    run(u, insertStamped);
    u.Commit();
    EXPECT_EQ(rows(adm, QStringLiteral("select nvl(note, '-') from stamped order by 1")), QStringLiteral("-;child"))
        << "the new trigger fired";
    EXPECT_EQ(errorCode(victim, QStringLiteral("select 1 from dual")), 28);
}
