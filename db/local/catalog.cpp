// Where local databases live, their catalog, and creating one.
#include "db/local/catalog.h"
#include "db/local/conversions.h"

#include "db/local/local.h"
#include "db/local/sqlite.h"
#include "db/local/values.h"

#include <QCryptographicHash>
#include <cmath>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstring>
#include <mutex>

namespace vesk::db::local {

namespace {
// Held by both mapDatabase and folderFor, so a look-up never meets the map halfway through a
// change.
std::mutex aliasMutex;
// A static local is built at first use, so a call made while other static objects are still being
// set up finds a finished map. Keys are upper-case names, values are folders.
QHash<QString, QString> &aliases() {
    static QHash<QString, QString> a;
    return a;
}
// Having a catalog.db is what makes a folder a database here. Only its presence is tested; the
// file is not opened.
bool hasCatalog(const QString &folder) { return QFileInfo::exists(folder + QStringLiteral("/catalog.db")); }
}

// The variable is read again at each call, and an empty value counts the same as an unset one.
QString databaseRoot() {
    QString env = qEnvironmentVariable("VESK_DB_DIR");
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + QStringLiteral("/.local/share/vesk/db");
}

// An empty folder takes the alias away; a name mapped twice keeps the later folder. The folder is
// stored without a look for a catalog in it.
void mapDatabase(const QString &name, const QString &folder) {
    std::lock_guard lock(aliasMutex);
    if (folder.isEmpty())
        aliases().remove(name.toUpper());
    else
        aliases().insert(name.toUpper(), folder);
}

// Tried in this order: an alias, a path, a folder under the root. An empty result means no such
// database. With no alias, " sales " is trimmed and gives SALES under databaseRoot(), provided a
// catalog is there.
QString folderFor(const QString &database) {
    QString name = database.trimmed();
    if (name.isEmpty())
        return {};
    {
        // The block ends the lock before the file tests below, so other threads do not wait on the
        // disk.
        std::lock_guard lock(aliasMutex);
        auto it = aliases().constFind(name.toUpper());
        if (it != aliases().constEnd())
            return *it;
    }
    // A slash marks a path, whose case is kept. It is made absolute so that the result still holds
    // after a change of the working directory.
    if (name.contains(QLatin1Char('/')))
        return hasCatalog(name) ? QDir(name).absolutePath() : QString();
    QString f = databaseRoot() + QLatin1Char('/') + name.toUpper();
    return hasCatalog(f) ? f : QString();
}

// The user name is upper-cased here, so "scott" and "SCOTT" both lead to SCOTT.db in the folder.
QString schemaFile(const QString &folder, const QString &user) {
    return folder + QLatin1Char('/') + user.toUpper() + QStringLiteral(".db");
}

// Gives 64 hex digits over the UTF-8 bytes of salt, colon and password. The salt must be the text
// stored with the user; a change of separator, encoding or hash would make the stored hashes match
// no password.
QString passwordHash(const QString &salt, const QString &password) {
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + QLatin1Char(':') + password).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Tables of the catalog. Object and grant tables mirror what the dictionary views show.
static const char *const catalogDdl = R"(
create table if not exists users(username text primary key, user_id integer unique, salt text, hash text,
  is_dba integer default 0, created real, account_status text default 'OPEN', default_tablespace text default 'USERS',
  temporary_tablespace text default 'TEMP');
create table if not exists roles(role text primary key, created real);
create table if not exists tablespaces(name text primary key, contents text default 'PERMANENT');
create table if not exists db_links(owner text, db_link text, username text, password text, host text, created real,
  primary key(owner, db_link));
create table if not exists sequences(owner text, name text, last_number integer, increment_by integer default 1,
  min_value integer default 1, max_value integer, cycle_flag text default 'N', cache_size integer default 20,
  primary key(owner, name));
create table if not exists objects(object_id integer primary key autoincrement, owner text, object_name text,
  object_type text, status text default 'VALID', created real, last_ddl_time real, enabled text default 'ENABLED',
  unique(owner, object_name, object_type));
create table if not exists source(owner text, name text, type text, line integer, text text);
create table if not exists errors(owner text, name text, type text, sequence integer, line integer,
  position integer, text text);
create table if not exists tab_privs(grantor text, grantee text, owner text, table_name text, privilege text,
  grantable text default 'NO');
create table if not exists sys_privs(grantee text, privilege text, admin_option text default 'NO');
create table if not exists role_privs(grantee text, granted_role text, admin_option text default 'NO',
  default_role text default 'YES');
create table if not exists comments(owner text, table_name text, column_name text, comments text,
  primary key(owner, table_name, column_name));
create table if not exists jobs(job integer primary key, log_user text, priv_user text, schema_user text,
  what text, next_date real, interval text, broken text default 'N', failures integer default 0,
  last_date real, this_date real, total_time real default 0, job_name text, job_type text, enabled text default 'TRUE',
  state text default 'SCHEDULED', auto_drop text default 'TRUE', comments text, run_count integer default 0,
  runner_sid integer, runner_pid integer);
create table if not exists pipes(id integer primary key autoincrement, name text, message text);
create table if not exists sessions(sid integer primary key autoincrement, username text, pid integer,
  program text, logon_time real, status text default 'INACTIVE', serial integer default 1, osuser text,
  machine text, killed integer default 0);
create table if not exists job_runs(log_id integer primary key autoincrement, log_date real, owner text,
  job_name text, status text, error integer, req_start real, actual_start real, duration real,
  session_id integer, info text);
create table if not exists parameters(name text primary key, value text);
create table if not exists pipe_defs(name text primary key, owner_id integer, type text, max_size integer);
create table if not exists directories(name text primary key, path text, created real);
)";

// Columns added to tables of catalogs made by earlier versions.
static const char *const addedColumns[][3] = {
    {"jobs", "runner_pid", "integer"},       {"sessions", "serial", "integer default 1"},
    {"sessions", "osuser", "text"},          {"sessions", "machine", "text"},
    {"sessions", "killed", "integer default 0"},
};
// Raise this with any change to catalogDdl or addedColumns: a catalog already at this number
// returns early from upgradeCatalog and would never get the new table or column.
constexpr int kCatalogVersion = 2;

// The caller owns the connection and has to close it, as createUser does through DbCloser.
sqlite3 *openCatalog(const QString &folder) { return openFile(folder + QStringLiteral("/catalog.db"), false); }

// SQLite reports 0 for a file whose user_version was never set, so a brand-new file and a catalog
// from before the numbering both count as older than kCatalogVersion.
static int catalogVersion(sqlite3 *db) {
    Stmt v(db, QStringLiteral("pragma user_version"));
    return v.step() ? int(v.integer(0)) : 0;
}

// Catalogs made by earlier versions get their tables and columns on first use;
// a current catalog costs one read here.
void upgradeCatalog(sqlite3 *db) {
    if (catalogVersion(db) >= kCatalogVersion)
        return;
    // Takes the write lock at once, before anything is read, so two connections cannot both decide
    // to upgrade from the same old state.
    exec(db, QStringLiteral("begin immediate"));
    try {
        // Asked again under the lock: another connection may have upgraded the catalog after the
        // first check. In that case nothing is left to do and an empty transaction is committed.
        if (catalogVersion(db) < kCatalogVersion) {
            const bool hasUsers = [&] {
                Stmt t(db, QStringLiteral("select 1 from sqlite_master where name='users'"));
                return t.step();
            }();
            // Old means that users exists but lacks default_tablespace; a new file has no users
            // table and is not old. This has to be settled before catalogDdl runs, which would
            // create users with that column and hide the difference.
            const bool old = hasUsers && [&] {
                Stmt c(db, QStringLiteral("select 1 from pragma_table_info('users') where name='default_tablespace'"));
                return !c.step();
            }();
            if (old)
                exec(db, QStringLiteral("alter table users add column default_tablespace text default 'USERS';"
                                        "alter table users add column temporary_tablespace text default 'TEMP'"));
            // "if not exists" leaves a table that is already there as it is, even with fewer
            // columns; that is why columns are added by separate alter statements.
            exec(db, QString::fromLatin1(catalogDdl));
            for (const auto &[table, column, type] : addedColumns) {
                // SQLite's "add column" has no "if not exists" and fails on a column that is
                // present, so each one is looked up first. Tables just made by catalogDdl have
                // them all and pass through unchanged.
                Stmt q(db, QStringLiteral("select 1 from pragma_table_info(?) where name=?"));
                q.bind(1, QString::fromLatin1(table)).bind(2, QString::fromLatin1(column));
                if (!q.step())
                    exec(db, QStringLiteral("alter table %1 add column %2 %3")
                                 .arg(QLatin1String(table), QLatin1String(column), QLatin1String(type)));
            }
            // Before rights were kept every user could do anything: so it stays for the users of an old database.
            if (old)
                exec(db, QStringLiteral("insert into role_privs(grantee, granted_role) select username, 'DBA' from users "
                                        "where username not in (select grantee from role_privs where granted_role='DBA')"));
            // The primary key on the name together with "or ignore" keeps rows that exist already,
            // here and for the tablespaces below.
            for (const char *r : {"CONNECT", "RESOURCE", "DBA", "SELECT_CATALOG_ROLE"})
                exec(db, QStringLiteral("insert or ignore into roles(role) values('%1')").arg(QLatin1String(r)));
            for (const char *t : {"SYSTEM", "SYSAUX", "USERS"})
                exec(db, QStringLiteral("insert or ignore into tablespaces(name) values('%1')").arg(QLatin1String(t)));
            exec(db, QStringLiteral("insert or ignore into tablespaces(name, contents) values('TEMP', 'TEMPORARY')"));
            exec(db, QStringLiteral("pragma user_version=%1").arg(kCatalogVersion));
        }
        exec(db, QStringLiteral("commit"));
    } catch (...) {
        // The plain C call throws nothing and its result is dropped, so a failing rollback cannot
        // take the place of the error being passed on.
        sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
        throw;
    }
}

CatalogWatch::CatalogWatch(sqlite3 *catalog) : db_(catalog) {
    const bool wal = [&] {
        Stmt mode(db_, QStringLiteral("pragma journal_mode"));
        return mode.step() && mode.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    }();
    sqlite3_file *file = nullptr;
    // The shared-memory methods came with version 2 of SQLite's file method table, so iVersion
    // must be checked before xShmMap may be read.
    if (!wal || sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return;
    // the first region of the wal-index, mapped already by the connection's reads
    void volatile *region = nullptr;
    // The file method is called past SQLite's own interface, which would otherwise take the
    // connection's mutex itself.
    sqlite3_mutex_enter(sqlite3_db_mutex(db_));
    // Asks for region 0 with its 32768 bytes and, by the second 0, without creating it. A region
    // not there yet then comes back as a null pointer with SQLITE_OK, which is why both are
    // tested.
    const int rc = file->pMethods->xShmMap(file, 0, 32768, 0, &region);
    sqlite3_mutex_leave(sqlite3_db_mutex(db_));
    if (rc != SQLITE_OK || !region)
        return;
    // The memory belongs to the connection's mapping: it is not freed here and must not be read
    // once the connection is closed.
    header_ = static_cast<std::uint32_t *>(const_cast<void *>(region));
    // A connection has a single WAL hook, so this replaces the automatic checkpoint; walHook has
    // to do that work itself.
    sqlite3_wal_hook(db_, walHook, this);
}

CatalogWatch::~CatalogWatch() {
    if (header_)
        sqlite3_wal_autocheckpoint(db_, 1000);
    sqlite3_finalize(dataVersion_);
}

int CatalogWatch::walHook(void *self, sqlite3 *db, const char *name, int frames) {
    // Commits to attached databases reach this hook too, but they do not move the main file's
    // header and must not be counted.
    if (std::strcmp(name, "main") == 0)
        static_cast<CatalogWatch *>(self)->ownCommits_.fetch_add(1);
    // what the default hook of sqlite3_wal_autocheckpoint(db, 1000) does
    if (frames >= 1000)
        sqlite3_wal_checkpoint(db, name);
    // Another code would be reported as an error of the statement that committed, although its
    // commit stands.
    return SQLITE_OK;
}

// Compare results only for equality. In shared-memory mode the number stays while the header is
// unchanged or only this connection has committed; in doubt it moves, which costs the caller a
// needless reload but hides no change.
qlonglong CatalogWatch::version() {
    if (!header_) {
        if (!dataVersion_ && sqlite3_prepare_v3(db_, "pragma data_version", -1, SQLITE_PREPARE_PERSISTENT,
                                                &dataVersion_, nullptr) != SQLITE_OK)
            raise(db_);
        const bool read = sqlite3_step(dataVersion_) == SQLITE_ROW;
        const qlonglong v = read ? sqlite3_column_int64(dataVersion_, 0) : 0;
        sqlite3_reset(dataVersion_);  // no read left open on the catalog
        return read ? v : -++version_;  // unknown: a number never given before
    }
    // Loaded before the header on purpose. Read afterwards, it could include an own commit the
    // header copy does not show yet, and that one could cancel out a foreign commit that it does
    // show.
    const std::uint32_t own = ownCommits_.load();
    // SQLite writes the second copy first and reads the first copy first: two
    // equal copies are a header no writer was in the middle of
    std::uint32_t now[kWords], copy[kWords];
    for (int i = 0; i < kWords; ++i)
        now[i] = std::atomic_ref(header_[i]).load(std::memory_order_acquire);
    for (int i = 0; i < kWords; ++i)
        copy[i] = std::atomic_ref(header_[kWords + i]).load(std::memory_order_acquire);
    // Differing copies mean a writer is at work. Dropping seenValid_ makes the next call report a
    // change as well, since seen_ no longer describes what the caller has read.
    if (std::memcmp(now, copy, sizeof now) != 0) {
        seenValid_ = false;
        return ++version_;
    }
    const bool same = seenValid_ && std::memcmp(now, seen_, sizeof now) == 0;
    // every commit moves the change counter (the third word) by one: moved by
    // just the number of the connection's own commits, nobody else wrote
    const bool ownOnly = seenValid_ && own != ownSeen_ && now[2] - seen_[2] == own - ownSeen_;
    std::memcpy(seen_, now, sizeof now);
    seenValid_ = true;
    ownSeen_ = own;
    // If the own count went from 5 to 7 and the change counter from 40 to 42, both moved by 2 and
    // the version stays. A counter of 43 means one foreign commit, and the version goes up.
    // Unsigned subtraction keeps this right when a counter wraps round.
    return same || ownOnly ? version_ : ++version_;
}

// Can be called on a folder that already holds a database: the catalog is brought up to date,
// existing users stay as they are and only missing ones are created.
void createDatabase(const QString &folder, const std::vector<UserSpec> &users) {
    QDir().mkpath(folder);
    sqlite3 *db = openFile(folder + QStringLiteral("/catalog.db"), true);
    DbCloser closer{db};
    // The journal mode is kept in the file, so later connections find WAL as well, which
    // CatalogWatch needs for its shared-memory path.
    exec(db, QStringLiteral("pragma journal_mode=wal"));
    // On an empty file this creates the tables. It has committed by the time createUser opens a
    // connection of its own below.
    upgradeCatalog(db);
    bool hasSys = false;
    for (auto &u : users)
        hasSys |= u.name.compare(QLatin1String("SYS"), Qt::CaseInsensitive) == 0;
    std::vector<UserSpec> all = users;
    // SYS goes to the front, so in an empty catalog it is created first and gets user_id 1.
    if (!hasSys)
        all.insert(all.begin(), {QStringLiteral("SYS"), QStringLiteral("change_on_install"), true});
    for (auto &u : all) {
        // createUser throws for an existing name, so it is asked first. A name listed twice is
        // created once, from its first entry.
        Stmt q(db, QStringLiteral("select 1 from users where username=?"));
        q.bind(1, u.name.toUpper());
        if (!q.step())
            createUser(folder, u);
    }
}

void createUser(const QString &folder, const UserSpec &user) {
    sqlite3 *db = openCatalog(folder);
    DbCloser closer{db};
    QString name = user.name.toUpper();
    // Looked up beforehand so that a duplicate gives ORA-01920 and not a bare primary key failure
    // from the insert.
    Stmt exists(db, QStringLiteral("select 1 from users where username=?"));
    exists.bind(1, name);
    if (exists.step())
        throw EOracleError(1920, EOracleError::format(1920, QStringLiteral("user name '%1' conflicts with another user or role name").arg(name)));
    // 64 random bits as hex digits. With a salt of their own, two users with the same password get
    // different hashes.
    QString salt = QString::number(QRandomGenerator::global()->generate64(), 16);
    // The id is one above the highest in use: after 1, 2 and 5 comes 6, and in an empty table
    // coalesce turns the null maximum into 0, which gives 1.
    Stmt ins(db, QStringLiteral("insert into users(username, user_id, salt, hash, is_dba, created) "
                                "values(?, (select coalesce(max(user_id), 0) + 1 from users), ?, ?, ?, ?)"));
    ins.bind(1, name).bind(2, salt).bind(3, passwordHash(salt, user.password)).bind(4, user.dba ? 1 : 0)
        .bind(5, toDays(QDateTime::currentDateTime()));
    ins.run();
    // what the CONNECT and RESOURCE roles gave a new user on the Oracle versions the tools grew up with
    for (const char *p : {"CREATE SESSION", "CREATE TABLE", "CREATE VIEW", "CREATE SEQUENCE", "CREATE PROCEDURE",
                          "CREATE TRIGGER", "CREATE SYNONYM", "CREATE DATABASE LINK"}) {
        Stmt g(db, QStringLiteral("insert into sys_privs(grantee, privilege) values(?, ?)"));
        g.bind(1, name).bind(2, QString::fromLatin1(p));
        g.run();
    }
    // DBA rights are recorded twice, as is_dba in users and as this role grant, the same grant
    // upgradeCatalog gives to users of an old catalog.
    if (user.dba) {
        Stmt g(db, QStringLiteral("insert into role_privs(grantee, granted_role) values(?, 'DBA')"));
        g.bind(1, name);
        g.run();
    }
    // Opening with true and then setting WAL leaves the new user with a schema file of its own
    // next to the catalog.
    sqlite3 *schema = openFile(schemaFile(folder, name), true);
    exec(schema, QStringLiteral("pragma journal_mode=wal"));
    sqlite3_close_v2(schema);
}

// The whole part changes at local midnight, not at noon as in astronomy: noon on 1 January 2000
// gives 2451545.5. Milliseconds are dropped.
double toDays(const QDateTime &d) {
    QDateTime l = d.toLocalTime();
    QTime t = l.time();
    return double(l.date().toJulianDay()) + (t.hour() * 3600 + t.minute() * 60 + t.second()) / 86400.0;
}

// Rounds to the nearest second, because a fraction of a day is seldom exact in a double. floor
// keeps the fraction from being negative for days before zero.
QDateTime fromDays(double days) {
    qint64 whole = qint64(std::floor(days));
    qint64 secs = qint64(std::llround((days - double(whole)) * 86400.0));
    // 2451545.999999 leaves 86399.91 seconds, which round to 86400. That is midnight of the next
    // day; without the carry addSecs would wrap to midnight of the same day.
    if (secs >= 86400) {
        ++whole;
        secs -= 86400;
    }
    return QDateTime(QDate::fromJulianDay(whole), QTime(0, 0).addSecs(int(secs)));
}

namespace {
constexpr int kDateBlobSchema = 1;  // user_version of a schema file whose dates are date blobs
constexpr int kViewsRemade = 2;     // ... and whose views were made again from their Oracle text

void daysToDate(sqlite3_context *ctx, int, sqlite3_value **a) {
    // NULL, text and blobs are handed back unchanged, so a value that is a date blob already is
    // not converted a second time.
    const int t = sqlite3_value_type(a[0]);
    if (t != SQLITE_FLOAT && t != SQLITE_INTEGER) {
        sqlite3_result_value(ctx, a[0]);
        return;
    }
    resultDate(ctx, julianSeconds(fromDays(sqlite3_value_double(a[0]))));
}

// Names cannot be bound as parameters, so they go into the SQL text quoted, with inner quotes
// doubled: a"b becomes "a""b".
QString quoted(const QString &name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }
}

// The views of a schema made again from their Oracle text: each in a savepoint
// of its own, so a view that no longer rewrites (its table dropped) stays as it was.
static void remakeViews(sqlite3 *db, const QString &schema, sqlite3 *catalog, const QString &owner,
                        const ViewRewrite &rewrite) {
    const QString s = quoted(schema);
    std::vector<std::pair<QString, QString>> views;  // name, SQLite text
    {
        // The list is read to its end and the statement closed before a view is dropped, because
        // the loop below changes the table being read here.
        Stmt v(db, QStringLiteral("select name, sql from %1.sqlite_master where type = 'view'").arg(s));
        while (v.step())
            views.emplace_back(v.text(0), v.text(1));
    }
    // the column list of CREATE VIEW name(a, b) AS, which the Oracle query lacks
    static const QRegularExpression head(QStringLiteral(R"(^\s*CREATE\s+VIEW\s+(?:(?:"[^"]*"|\w+)\s*\.\s*)?(?:"[^"]*"|\w+)\s*(\([^)]*\))?\s*AS\s)"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const auto &[name, sql] : views) {
        QString oracle;
        {
            Stmt t(catalog, QStringLiteral("select text from source where owner = ? and name = ? and type = 'VIEW' order by line"));
            t.bind(1, owner).bind(2, name);
            while (t.step())
                oracle += t.text(0);
        }
        const QRegularExpressionMatch m = head.match(sql);
        // Without a kept Oracle text, or with a head the pattern does not match, there is nothing
        // to build from and the view stays.
        if (oracle.trimmed().isEmpty() || !m.hasMatch())
            continue;
        exec(db, QStringLiteral("savepoint vesk_view"));
        try {
            // Rewriting comes before the drop; if it throws, the view has not been touched.
            const QString query = rewrite(oracle);
            exec(db, QStringLiteral("drop view %1.%2").arg(s, quoted(name)));
            // The captured column list, such as (a, b), is put back after the name; it is empty
            // for a view declared without one.
            exec(db, QStringLiteral("create view %1.%2%3 as %4").arg(s, quoted(name), m.captured(1), query));
            exec(db, QStringLiteral("release vesk_view"));
        } catch (const EOracleError &) {
            // "rollback to" brings back the dropped view but leaves the savepoint open, so the
            // release must follow. Errors of other types pass on to convertOldDates, which undoes
            // the whole conversion.
            exec(db, QStringLiteral("rollback to vesk_view; release vesk_view"));
        }
    }
}

void convertOldDates(sqlite3 *db, const QString &schema, sqlite3 *catalog, const QString &owner,
                     const ViewRewrite &rewrite) {
    const QString s = quoted(schema);
    int version = 0;
    {
        Stmt v(db, QStringLiteral("pragma %1.user_version").arg(s));
        if (v.step())
            version = int(v.integer(0));
    }
    // Version 0 gets dates and views converted, version 1 only the views, and from 2 on nothing is
    // done.
    if (version >= kViewsRemade)
        return;
    sqlite3_create_function_v2(db, "vesk_days_to_date", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, daysToDate,
                               nullptr, nullptr, nullptr);
    // A savepoint also works when the caller has a transaction open, where "begin" would fail;
    // those of the single views nest inside it.
    exec(db, QStringLiteral("savepoint vesk_dates"));
    try {
        QStringList tables;
        {
            Stmt t(db, QStringLiteral("select name from %1.sqlite_master where type = 'table' and name not like 'sqlite_%'").arg(s));
            while (t.step())
                tables << t.text(0);
        }
        // From version 1 on the dates are blobs already, so the loop runs over an empty list.
        for (const QString &table : version < kDateBlobSchema ? tables : QStringList()) {
            QStringList dates;
            {
                Stmt c(db, QStringLiteral("pragma %1.table_info(%2)").arg(s, quoted(table)));
                while (c.step())
                    if (columnType(c.text(2)).kind == ColumnType::Date)  // DATE and TIMESTAMP held day numbers
                        dates << c.text(1);
            }
            // The typeof test leaves NULLs, texts and existing blobs alone and rewrites only rows
            // that hold a number.
            for (const QString &col : dates)
                exec(db, QStringLiteral("update %1.%2 set %3 = vesk_days_to_date(%3) where typeof(%3) in ('real', 'integer')")
                             .arg(s, quoted(table), quoted(col)));
        }
        remakeViews(db, schema, catalog, owner, rewrite);
        // Set inside the savepoint, so the mark and the converted data take effect together. Views
        // that could not be rewritten do not hold it back and are not tried again.
        exec(db, QStringLiteral("pragma %1.user_version = %2").arg(s).arg(kViewsRemade));
        exec(db, QStringLiteral("release vesk_dates"));
    } catch (...) {
        sqlite3_exec(db, "rollback to vesk_dates; release vesk_dates", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace vesk::db::local
