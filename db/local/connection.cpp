/*
 * Runs Oracle statements against SQLite files, one for each schema plus a shared catalog.
 * execute() scans the text and sends it to the PL/SQL runner or to runSql(), which picks a handler
 * by the first word; queries and DML go through prepareTokens(), which rewrites the tokens, and
 * prepare(), which attaches schemas, compiles and binds. Query results come back as a LocalCursor,
 * which returns its statement to the connection's cache when destroyed. Rewrites, tokens, column
 * types and statements are cached by text and dropped when DDL, users, stored units or the catalog
 * change. SQLite errors are turned into Oracle ones in sqliteFailure(), with positions in the
 * original text.
 */
#include "db/local/connection.h"

#include "db/local/builtins.h"
#include "db/local/catalog.h"
#include "db/local/ddl.h"
#include "db/local/deep_calls.h"
#include "db/local/hooks.h"
#include "db/local/integrity.h"
#include "db/local/jobs.h"
#include "db/local/links.h"
#include "db/local/local.h"
#include "db/local/plsql.h"
#include "db/local/plsql_exec.h"
#include "db/local/registry.h"
#include "db/local/rights.h"
#include "db/local/sql_functions.h"
#include "db/local/sqlite.h"
#include "db/local/values.h"
#include "db/local/system.h"
#include "db/local/merge.h"
#include "db/local/triggers.h"
#include "db/local/unserved.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <cmath>
#include <chrono>
#include <exception>
#include <optional>
#include <pwd.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vesk::db::local {

// Defined by the dictionary.
void fillDictionary(LocalSession &c, const QSet<QString> &views);
void declareDictionary(LocalSession &c, const QString &view);  // its table without rows

namespace {

// SQLite calls this when another connection holds a lock; 1 means try again and 0 gives up. At 10
// ms a try, the limit of 3000 is about 30 seconds. It gives up at once when the call was
// cancelled, under NOWAIT, or when the lock belongs to the session that waits for this one, as
// that lock could not go away meanwhile.
int busyHandler(void *p, int count) {
    auto *c = static_cast<LocalConnection *>(p);
    if (c->broken() || c->nowait || count > 3000 || c->waitsOnCaller())
        return 0;
    c->noteLockWait();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 1;
}

// Fills just the outputs that belong to the kind found and leaves the others untouched, so the
// caller must have them initialised. NUMBER(10,0) becomes an integer; NUMBER(10,2) and a NUMBER
// without a scale become floats.
TOracleType typeFromDecl(const QString &decl, int *size, int *precision, int *scale) {
    const ColumnType t = columnType(decl);
    switch (t.kind) {
    case ColumnType::Binary: return *size = t.length, otBLOB;
    case ColumnType::Text:
        if (t.storage == ColumnType::Long)
            return otLong;
        if (t.storage == ColumnType::Lob)
            return otCLOB;
        return *size = t.length, otString;
    case ColumnType::Char: return *size = t.length, otString;
    case ColumnType::Date: return otDate;
    case ColumnType::Number:
        *precision = t.precision;
        *scale = t.scale;
        return t.scaled && t.scale == 0 ? otInteger : otFloat;
    default: return otString;
    }
}

// The statement with the tables it names behind links read into temporary
// tables (links.h); the statement itself when it names none.
const std::vector<Token> &withRemoteTables(LocalConnection &c, const std::vector<Token> &statement,
                                           const std::vector<driver::Bind> &binds, std::vector<Token> &localized) {
    // Without an "@" the caller's own vector comes back, otherwise the reference is to localized,
    // which must live as long as the result. dml() compares the addresses to learn whether its
    // token list is still the original.
    if (std::none_of(statement.begin(), statement.end(), [](const Token &t) { return t.op("@"); }))
        return statement;
    localized = statement;
    localizeRemoteTables(c, localized, binds);
    return localized;
}

// DDL that cannot add, change or drop a foreign key between schemas.
bool keepsKeys(const std::vector<Token> &sig) {
    const Token &f = sig[0];
    if (f.word("GRANT") || f.word("REVOKE") || f.word("COMMENT") || f.word("ANALYZE") || f.word("TRUNCATE"))
        return true;
    if (f.word("CREATE"))
        return std::none_of(sig.begin(), sig.end(), [](const Token &t) { return t.word("REFERENCES"); });
    if (f.word("DROP") && sig.size() > 1)
        for (const char *kind : {"VIEW", "INDEX", "SEQUENCE", "SYNONYM", "PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER"})
            if (sig[1].word(kind))
                return true;
    // Anything not listed, such as ALTER TABLE, DROP TABLE or RENAME, counts as a possible change
    // of keys. A wrong true would leave keysDdlCount unchanged, whereas a wrong false merely
    // raises it.
    return false;
}

// DDL that changes no right, user or stored unit (triggers among them): what
// the session knows of triggers and the rights texts passed stay as they are.
bool plainDdl(const std::vector<Token> &sig) {
    const Token &f = sig[0];
    if (f.word("COMMENT") || f.word("ANALYZE") || f.word("TRUNCATE"))
        return true;
    size_t k = 1;
    if (k < sig.size() && (sig[k].word("UNIQUE") || sig[k].word("BITMAP")))
        ++k;
    // Matches CREATE TABLE, INDEX and SEQUENCE written directly after CREATE. Forms with other
    // words in between, such as CREATE OR REPLACE, answer false, which makes forgetRewrites() drop
    // more than it might need to.
    return f.word("CREATE") && k < sig.size() &&
           (sig[k].word("TABLE") || sig[k].word("INDEX") || sig[k].word("SEQUENCE"));
}

} // namespace

// ------------------------------------------------------------------ cursor

class LocalCursor : public driver::Cursor {
public:
    LocalCursor(LocalConnection &c, sqlite3_stmt *st, const Rewritten &rw)
        : c_(c), alive_(c.alive_), st_(st), sql_(rw.sql) {
        first_ = stepRow();  // errors of the query surface at execute
        // the columns of a statement run before, unless the schema or the catalog changed since
        const auto stamp = std::make_pair(c_.ddlCount, c_.catalogVersion_);
        if (auto kept = c_.typings_.constFind(sql_); kept != c_.typings_.cend() && kept->stamp == stamp) {
            cols_ = kept->cols;
            kinds_ = kept->kinds;
            return;
        }
        // type() answers false when it had to look at the values of the first row. Such a typing
        // is not kept, because the same text may return an integer in one run and a text in the
        // next.
        if (type(rw)) {
            if (c_.typings_.size() >= 256)
                c_.typings_.clear();
            c_.typings_.insert(sql_, {stamp, cols_, kinds_});
        }
    }
    // Types the columns; false when a type came from the first row's values
    // (another run of the statement may type them otherwise).
    bool type(const Rewritten &rw) {
        const int n = sqlite3_column_count(st_);
        bool fixed = true;
        cols_.resize(size_t(n));
        kinds_.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            auto &col = cols_[size_t(i)];
            QString name = QString::fromUtf8(sqlite3_column_name(st_, i));
            // Oracle shows unquoted names in upper case, while an alias written in quotes keeps
            // its spelling.
            col.name = rw.quotedAliases.contains(name) ? name : name.toUpper();
            const char *decl = sqlite3_column_decltype(st_, i);
            // A ROWID has no declared type in SQLite and is an integer there; callers get it as a
            // string, so it has a kind of its own that value() turns into text.
            if (col.name == QLatin1String("ROWID") && !decl) {
                col.type = otString;
                kinds_[size_t(i)] = Rowid;
                continue;
            }
            if (decl) {
                col.type = typeFromDecl(QString::fromUtf8(decl), &col.size, &col.precision, &col.scale);
            } else if (!first_ || sqlite3_column_type(st_, i) == SQLITE_NULL) {
                // no value to tell: the statement's own typing, else a text
                if (first_)
                    fixed = false;
                col.type = rw.dateColumns.contains(col.name) || fromDateColumn(rw, col.name) ? otDate : otString;
            } else {
                // the value tells: a date is a date, whatever the statement looked like
                fixed = false;
                switch (sqlite3_column_type(st_, i)) {
                case SQLITE_INTEGER: col.type = otInteger; break;
                case SQLITE_FLOAT: col.type = otFloat; break;
                // Dates are stored as blobs of a special form, so a blob has to be examined before
                // it can be called binary data.
                case SQLITE_BLOB: col.type = isDateBlob(sqlite3_column_blob(st_, i), sqlite3_column_bytes(st_, i)) ? otDate : otBLOB; break;
                default: col.type = otString;
                }
            }
            kinds_[size_t(i)] = col.type == otDate ? Date : col.type == otBLOB ? Blob
                              : (col.type == otInteger || col.type == otFloat) ? Number : Text;
        }
        return fixed;
    }
    // The statement goes back to the connection for the next run of its text.
    ~LocalCursor() override {
        // The weak pointer tells whether the connection still exists. If it is gone, the cursor
        // must finalize the statement itself, which works because the connection closes its files
        // with sqlite3_close_v2 and that tolerates open statements. Touching c_ in that case would
        // be a use of a destroyed object.
        if (alive_.expired())
            sqlite3_finalize(st_);
        else
            c_.release(st_, sql_);
    }

    // Whether a result computed from one column (MAX(d), TRUNC(d)) comes from a DATE column.
    bool fromDateColumn(const Rewritten &rw, const QString &name) const {
        auto it = rw.fromColumn.constFind(name);
        if (it == rw.fromColumn.constEnd())
            return false;
        const auto &[qualifier, column] = *it;
        for (const auto &t : rw.fromTables) {
            if (!qualifier.isEmpty() && qualifier != t.alias && qualifier != t.name.toUpper())
                continue;
            const char *decl = nullptr;
            QByteArray schema = t.schema.toUtf8(), table = t.name.toUtf8(), col = column.toUtf8();
            // An empty schema is passed as null, which lets SQLite search its databases for the
            // table. A table without the column gives an error code and the loop goes on; the
            // first table that has the column decides.
            if (sqlite3_table_column_metadata(sqlite3_db_handle(st_), schema.isEmpty() ? nullptr : schema.constData(),
                                              table.constData(), col.constData(), &decl, nullptr, nullptr, nullptr,
                                              nullptr) == SQLITE_OK)
                return decl && columnType(QString::fromUtf8(decl)).kind == ColumnType::Date;
        }
        return false;
    }

    const std::vector<driver::Column> &columns() const override { return cols_; }

    bool next() override {
        if (done_)
            return false;
        // The constructor has already stepped to the first row, so the first call just hands that
        // row out. Stepping here would lose it.
        if (first_) {
            first_ = false;
            return true;
        }
        // Counts the fetch as running, so that breakExecution() and kill() can interrupt a long
        // step between two rows as they can the execute itself.
        LocalConnection::Running r(c_);
        if (!stepRow()) {
            done_ = true;
            return false;
        }
        return true;
    }

    bool isNull(int i) const override { return sqlite3_column_type(st_, i) == SQLITE_NULL; }

    QVariant value(int i) const override {
        int t = sqlite3_column_type(st_, i);
        if (t == SQLITE_NULL)
            return {};
        // a date, whatever the column was typed as, but a RAW or BLOB column's bytes are its own
        if (t == SQLITE_BLOB && kinds_[size_t(i)] != Blob && isDateBlob(sqlite3_column_blob(st_, i), sqlite3_column_bytes(st_, i)))
            return fromJulianSeconds(decodedSeconds(i));
        switch (kinds_[size_t(i)]) {
        case Rowid:
            return QString::number(sqlite3_column_int64(st_, i));
        case Date:
            // A DATE column can still hold something other than a date blob, since SQLite does not
            // enforce column types. Text is parsed as a date and numbers are handed over as they
            // are.
            if (t == SQLITE_TEXT)
                return convertTo(text(i), otDate);
            return t == SQLITE_INTEGER ? QVariant(qlonglong(sqlite3_column_int64(st_, i)))
                                       : QVariant(sqlite3_column_double(st_, i));
        case Blob:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(st_, i)), sqlite3_column_bytes(st_, i));
        // The stored value decides between integer and float; a text found in a number column is
        // returned as text rather than turned into a zero.
        case Number:
            if (t == SQLITE_INTEGER)
                return qlonglong(sqlite3_column_int64(st_, i));
            if (t == SQLITE_FLOAT)
                return sqlite3_column_double(st_, i);
            return text(i);
        case Text:
            if (t == SQLITE_BLOB)
                return QByteArray(static_cast<const char *>(sqlite3_column_blob(st_, i)), sqlite3_column_bytes(st_, i));
            if (t == SQLITE_FLOAT)
                return variantToString(sqlite3_column_double(st_, i));
            return text(i);
        }
        return {};
    }
    qlonglong intValue(int i) const override {
        if (kinds_[size_t(i)] == Number || kinds_[size_t(i)] == Rowid) {
            // Rounds to the nearest integer, with halves away from zero: 2.5 gives 3, where
            // sqlite3_column_int64 would cut it to 2.
            if (sqlite3_column_type(st_, i) == SQLITE_FLOAT)
                return std::llround(sqlite3_column_double(st_, i));
            return sqlite3_column_int64(st_, i);
        }
        return convertTo(value(i), otInteger).toLongLong();
    }
    double floatValue(int i) const override {
        if (kinds_[size_t(i)] == Number)
            return sqlite3_column_double(st_, i);
        return convertTo(value(i), otFloat).toDouble();
    }
    QString stringValue(int i) const override {
        const int t = sqlite3_column_type(st_, i);
        // Plain texts and integers are read straight from the statement without a QVariant in
        // between. Date columns go through value(), as the stored form is not what a reader should
        // see.
        if (t == SQLITE_TEXT && kinds_[size_t(i)] != Date)
            return text(i);
        if (t == SQLITE_INTEGER && kinds_[size_t(i)] != Date)
            return QString::number(sqlite3_column_int64(st_, i));
        return variantToString(value(i));
    }
    QDateTime dateValue(int i) const override {
        if (sqlite3_column_type(st_, i) == SQLITE_BLOB && isDateBlob(sqlite3_column_blob(st_, i), sqlite3_column_bytes(st_, i)))
            return fromJulianSeconds(decodedSeconds(i));
        return convertTo(value(i), otDate).toDateTime();
    }

private:
    using Kind = LocalConnection::ColumnKind;
    static constexpr Kind Text = Kind::Text, Number = Kind::Number, Date = Kind::Date, Blob = Kind::Blob,
                          Rowid = Kind::Rowid;
    qint64 decodedSeconds(int i) const {
        // The byte array points into SQLite's own buffer without a copy. It is decoded on the
        // spot, because that buffer is valid only until the statement is stepped or reset.
        return dateSeconds(QByteArray::fromRawData(static_cast<const char *>(sqlite3_column_blob(st_, i)), dateBlobSize));
    }
    QString text(int i) const {
        auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st_, i));
        return QString::fromUtf8(p, sqlite3_column_bytes(st_, i));
    }
    bool stepRow() {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE) {
            done_ = true;
            return false;
        }
        // Set before the failure is raised, so that a caller that catches the error and calls
        // next() again gets false instead of stepping a failed statement.
        done_ = true;
        c_.sqliteFailure(nullptr, rc);
    }
    LocalConnection &c_;
    std::weak_ptr<int> alive_;
    sqlite3_stmt *st_;
    QString sql_;
    std::vector<driver::Column> cols_;
    std::vector<Kind> kinds_;
    // True while the row fetched by the constructor has not yet been handed out by next().
    bool first_ = false;
    bool done_ = false;
};

// ------------------------------------------------------------------ connection

LocalConnection::Running::Running(LocalConnection &conn) : c(conn), outer(conn.running_.fetch_add(1) == 0) {}
// Calls nest, for instance a statement run from within PL/SQL, so the break flag is cleared when
// the last one leaves. A cancel thus stops the whole chain of calls but does not reach the next
// call the user makes.
LocalConnection::Running::~Running() {
    if (c.running_.fetch_sub(1) == 1)
        c.breakFlag_ = false;
}

LocalConnection::LocalConnection(const QString &folder, const QString &user, const QString &password,
                                 driver::ConnectMode mode)
    : folder_(folder) {
    cat_ = openCatalog(folder);
    sqlite3_busy_handler(cat_, busyHandler, this);
    QString name = user.trimmed().toUpper();
    Stmt u(cat_, QStringLiteral("select salt, hash, user_id, is_dba, account_status from users where username=?"));
    u.bind(1, name);
    // An empty name, an unknown user and a wrong password give the same error, so the answer does
    // not tell which it was. A constructor that throws runs no destructor, so the catalog is
    // closed by hand here and on the other refusals; sqlite3_close_v2 permits that while u is
    // still open.
    if (name.isEmpty() || !u.step() || passwordHash(u.text(0), password) != u.text(1)) {
        sqlite3_close_v2(cat_);
        throw EOracleError(1017, EOracleError::format(1017, QStringLiteral("invalid username/password; logon denied")));
    }
    if (u.text(4).startsWith(QLatin1String("LOCKED"))) {
        sqlite3_close_v2(cat_);
        throw EOracleError(28000, EOracleError::format(28000, QStringLiteral("the account is locked")));
    }
    uid_ = int(u.integer(2));
    user_ = name;
    // The password was checked for the named user above; with the is_dba flag the session then
    // goes on as SYS with user id 0, whatever the user's own id.
    if (mode == driver::ConnectMode::SysDBA) {
        if (!u.integer(3)) {
            sqlite3_close_v2(cat_);
            throw EOracleError(1031, EOracleError::format(1031, QStringLiteral("insufficient privileges")));
        }
        user_ = QStringLiteral("SYS");
        uid_ = 0;
    }
    // end the read of the users table: a read still open here would make the
    // session row's insert fail when another logon wrote the catalog meanwhile
    u.reset();
    open();
}

// Opens a session for a user without a password, as the database's own work needs it. A user
// missing from the table gets id 0 instead of an error. The rest is the same open() as for a
// logon.
LocalConnection::LocalConnection(const QString &folder, const QString &user, Internal) : folder_(folder), internal_(true) {
    cat_ = openCatalog(folder);
    sqlite3_busy_handler(cat_, busyHandler, this);
    user_ = user.toUpper();
    Stmt u(cat_, QStringLiteral("select user_id from users where username=?"));
    u.bind(1, user_);
    uid_ = u.step() ? int(u.integer(0)) : 0;
    u.reset();
    open();
}

std::unique_ptr<LocalConnection> LocalConnection::internal(const QString &folder, const QString &user) {
    return std::unique_ptr<LocalConnection>(new LocalConnection(folder, user, Internal{}));
}

std::unique_ptr<LocalSession> LocalSession::openInternal(const QString &folder, const QString &user) {
    return LocalConnection::internal(folder, user);
}

std::unique_ptr<LocalSession> LocalSession::open(const QString &folder, const QString &user, const QString &password,
                                                 driver::ConnectMode mode) {
    return std::make_unique<LocalConnection>(folder, user, password, mode);
}

namespace {
QString osUser() {
    const passwd *pw = getpwuid(getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : qEnvironmentVariable("USER");
}
}

// The steps depend on each other: the catalog is brought up to date before the user list is read
// from it, and the functions and users are in place before old dates are converted, because that
// conversion rewrites view texts through env().
void LocalConnection::open() {
    ensureStandardBuiltins();
    upgradeCatalog(cat_);
    catalogWatch_ = std::make_unique<CatalogWatch>(cat_);
    db_ = openFile(schemaFile(folder_, user_), true, true);
    sqlite3_busy_handler(db_, busyHandler, this);
    exec(db_, QStringLiteral("pragma journal_mode=wal; pragma synchronous=normal; pragma foreign_keys=on;"
                             "create temp table dual(dummy varchar2(1)); insert into temp.dual values('X');"));
    registryGeneration_ = registryGeneration();
    registerFunctions(db_, this);
    registerFunctions(cat_, this);
    loadUsers();
    convertOldDates(db_, QStringLiteral("main"), cat_, user_, [this](const QString &q) { return rewriteView(q); });
    static const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), -1);
    // The serial comes out between 1 and 65535: the remainder lies between -65534 and 65534, abs()
    // makes it 0 to 65534, and 1 is added.
    Stmt s(cat_, QStringLiteral("insert into sessions(username, pid, program, logon_time, status, serial, osuser, machine) "
                                "values(?, ?, ?, ?, 'INACTIVE', abs(random() % 65535) + 1, ?, ?)"));
    s.bind(1, user_).bind(2, qlonglong(QCoreApplication::applicationPid()))
        .bind(3, internal_ ? program + QStringLiteral(" (J000)") : program)
        .bind(4, toDays(QDateTime::currentDateTime())).bind(5, osUser()).bind(6, QSysInfo::machineHostName());
    // Taking the write lock at the start makes a wait happen here, in the busy handler, and not
    // halfway through. Clearing the old pipes and adding the session's row then succeed or fail
    // together.
    exec(cat_, QStringLiteral("begin immediate"));
    try {
        clearPipesOfEndedInstance(cat_);
        s.run();
        exec(cat_, QStringLiteral("commit"));
    } catch (...) {
        exec(cat_, QStringLiteral("rollback"));
        throw;
    }
    // The session's id is the rowid of the row just inserted, so nothing else may insert through
    // cat_ between the insert and this line.
    sid_ = int(sqlite3_last_insert_rowid(cat_));
    registerSession(this);
    if (!internal_)
        jobQueueOpened(folder_, cat_);
}

// Takes things down in the reverse of their need: statements before the files they belong to, the
// session's row while the catalog is still open, and the catalog watch before cat_ is closed. The
// job queue is told last and, as in open(), not for internal sessions.
LocalConnection::~LocalConnection() {
    dropStatementCache();
    sqlite3_finalize(begin_);
    sqlite3_finalize(commit_);
    unregisterSession(this);
    try {
        Stmt s(cat_, QStringLiteral("delete from sessions where sid=?"));
        s.bind(1, sid_);
        s.run();
    } catch (...) {
        // The row only lists the session; a busy catalog must not stop the logoff.
    }
    catalogWatch_.reset();
    sqlite3_close_v2(db_);
    sqlite3_close_v2(cat_);
    if (!internal_)
        jobQueueClosed(folder_);
}

// A rewrite depends on which names are schemas, so the kept rewrites go whenever the list is read
// again.
void LocalConnection::loadUsers() {
    forgetRewrites();
    users_.clear();
    Stmt q(cat_, QStringLiteral("select username from users"));
    while (q.step())
        users_.insert(q.text(0));
}

bool LocalConnection::isSchema(const QString &name) {
    QString n = name.toUpper();
    if (users_.contains(n) || n == user_)
        return true;
    // a user this session created since the list was read
    if (usersDdlCount_ == ddlCount)
        return false;
    // Remembers the DDL count of this reading, so that a name that is no schema costs one read of
    // the users table for each DDL and not one for each lookup.
    usersDdlCount_ = ddlCount;
    loadUsers();
    return users_.contains(n);
}

// Unlike isSchema(), reads the list again on a miss in any case, which also finds a user that
// another session has created since.
bool LocalConnection::isUser(const QString &name) {
    if (isSchema(name))
        return true;
    loadUsers();
    return isSchema(name);
}

// The callbacks hold a pointer to this connection, so the environment must not be kept beyond its
// life. The bare functions are names that SQLite took for missing columns and that turned out to
// be stored functions; prepareTokens() collects them.
RewriteEnv LocalConnection::env(const QSet<QString> &bareFunctions) {
    RewriteEnv e;
    e.user = user_;
    e.bareFunctions = bareFunctions;
    e.isSchema = [this](const QString &n) { return isSchema(n); };
    e.function = [](const QString &n) { return sqliteFunctionName(n); };
    e.columns = [this](const QString &schema, const QString &table) { return tableColumns(schema, table); };
    // a rewrite keeps what a name meant, so the names are kept as long as the rewrites
    // (a name in a definer-rights unit is its owner's)
    e.storedFunction = [this](const QString &n) {
        // The same name can mean different functions for the session and within a definer-rights
        // unit. The definer goes in front with a separator that cannot occur in an ordinary name,
        // so the two answers are kept apart.
        const QString key = definer.isEmpty() ? n : definer + QLatin1Char('\x02') + n;
        auto kept = storedNames_.constFind(key);
        if (kept == storedNames_.cend())
            kept = storedNames_.insert(key, storedFunctionName(*this, n));
        return *kept;
    };
    return e;
}

QString LocalConnection::rewriteView(const QString &query) {
    return rewriteSql(viewQueryTokens(tokenize(query)), env()).sql;
}

// A view in a SQLite file cannot refer to tables of another database file, and dictionary views
// live in the session's temp schema. Queries that need either are refused when the view is
// created, with the error placed at the start of the query.
void LocalConnection::checkViewQuery(const std::vector<Token> &query) {
    const Rewritten rw = rewriteSql(query, env());
    if (rw.dictionary.isEmpty() && rw.schemas.isEmpty())
        return;
    const QString what = rw.dictionary.isEmpty() ? QStringLiteral("a view of another user's table")
                                                 : QStringLiteral("a view of the dictionary view ") + *rw.dictionary.cbegin();
    fail(3001, QStringLiteral("unimplemented feature: %1 is not supported by the local database").arg(what),
         query.empty() ? -1 : query.front().pos);
}

// Gives a table's columns, or null when it is not found. Null is cached as well, so an unknown
// table is not searched again until forgetRewrites() empties the cache, which DDL and changes of
// the catalog bring about.
std::shared_ptr<const TableColumns> LocalConnection::tableColumns(const QString &schemaIn, const QString &tableIn) {
    QString schema = schemaIn.toUpper();
    const QString table = tableIn.toUpper();
    // A dictionary view is the same with no owner, with SYS and with PUBLIC, and the schema is
    // emptied so that all three share one entry: USER_TABLES and SYS.USER_TABLES are both kept as
    // ".USER_TABLES".
    const bool dictionary = dictionaryViews().contains(table) &&
                            (schema.isEmpty() || schema == QLatin1String("SYS") || schema == QLatin1String("PUBLIC"));
    if (dictionary)
        schema.clear();
    const QString key = schema + QLatin1Char('.') + table;
    if (auto hit = columns_.constFind(key); hit != columns_.cend())
        return *hit;
    auto read = [&](const QString &file) {
        auto cols = std::make_shared<TableColumns>();
        Stmt q(db_, QStringLiteral("select name, type from pragma_table_info(?, ?) order by cid"));
        q.bind(1, tableIn).bind(2, file);
        while (q.step()) {
            cols->names << q.text(0).toUpper();
            cols->types.push_back(columnType(q.text(1)));
        }
        return cols->names.isEmpty() ? nullptr : std::shared_ptr<const TableColumns>(cols);
    };
    std::shared_ptr<const TableColumns> found;
    if (dictionary) {
        found = read(QStringLiteral("temp"));
        if (!found) {  // a view the session has not read yet: its rows come when the statement is prepared
            declareDictionary(*this, table);
            found = read(QStringLiteral("temp"));
        }
    } else if (schema.isEmpty() || schema == user_) {
        found = read(QStringLiteral("main"));
        if (!found)
            found = read(QStringLiteral("temp"));
    } else if (isSchema(schema)) {
        // attach() silently passes over a schema without a file, so the list is checked before
        // reading from it.
        attach({schema});
        if (attached_.contains(schema))
            found = read(schema);
    }
    if (found && !dictionary)
        found = typedView(schema.isEmpty() ? user_ : schema, table, found);
    if (columns_.size() >= 512)
        columns_.clear();
    columns_.insert(key, found);
    return found;
}

// SQLite tells no type of a view's computed column (d + 0): the view's own
// text tells it, as Oracle's view has it.
std::shared_ptr<const TableColumns> LocalConnection::typedView(const QString &owner, const QString &view,
                                                               const std::shared_ptr<const TableColumns> &cols) {
    static thread_local int depth = 0;  // views of views
    // Typing a view asks tableColumns() for its tables, which may be views and come back here. The
    // depth limit ends a chain of views that would otherwise go round for ever. A view without
    // columns of unknown type skips the work altogether.
    if (depth > 16 || std::none_of(cols->types.begin(), cols->types.end(),
                                   [](const ColumnType &t) { return t.kind == ColumnType::Unknown; }))
        return cols;
    Stmt q(cat_, QStringLiteral("select text from source where owner = ? and name = ? and type = 'VIEW'"));
    q.bind(1, owner).bind(2, view);
    if (!q.step())
        return cols;
    ++depth;
    // A bare table name in the view's text belongs to the owner of the view, not to the user of
    // this session, so the owner is put in before the lookup.
    const auto types = queryColumnTypes(q.text(0), [&](const QString &schema, const QString &table) {
        return tableColumns(schema.isEmpty() ? owner : schema, table);
    }, owner);
    --depth;
    if (types.size() != cols->types.size())
        return cols;
    // The columns passed in are shared and constant, so the types are filled into a copy. Types
    // that SQLite could tell stay; just the unknown ones are taken from the view's text, matched
    // by position, which is why the counts had to agree above.
    auto typed = std::make_shared<TableColumns>(*cols);
    for (size_t i = 0; i < types.size(); ++i)
        if (typed->types[i].kind == ColumnType::Unknown)
            typed->types[i] = types[i];
    return typed;
}

void LocalConnection::checkBreak() const {
    // The kill is tested first because kill() also sets the break flag, and the session would
    // otherwise report a mere cancel. Noting the report here makes the next statement answer
    // ORA-01012 in checkKilled().
    if (killed_) {
        killReported_ = true;
        throw EOracleError(28, EOracleError::format(28, QStringLiteral("your session has been killed")));
    }
    if (breakFlag_)
        throw EOracleError(1013, EOracleError::format(1013, QStringLiteral("user requested cancel of current operation")));
}

// An idle session is just marked and learns of it from checkKilled() at its next statement. A
// running one is interrupted as well, so that a long step in SQLite ends early.
void LocalConnection::kill() {
    killed_ = true;
    if (running_.load() > 0) {
        breakFlag_ = true;
        sqlite3_interrupt(db_);
    }
}

qlonglong LocalConnection::catalogVersion() { return catalogWatch_->version(); }

void LocalConnection::checkKilled() {
    if (!killed_) {
        // a kill from another process shows as a change of the catalog
        const qlonglong version = catalogVersion();
        // The usual case ends here: the catalog has not changed since the last statement, so
        // neither a kill from another process nor a new grant can have come, and no query is
        // needed.
        if (version == catalogVersion_)
            return;
        catalogVersion_ = version;
        forgetRewrites();  // a grant, revoke or unit of another session may change what a rewrite allowed
        Stmt k(cat_, QStringLiteral("select killed from sessions where sid=?"));
        k.bind(1, sid_);
        if (!k.step() || k.integer(0) == 0)
            return;
        killed_ = true;
    }
    // The first statement after a kill reports ORA-00028 and rolls the work back; the ones after
    // it report ORA-01012.
    if (killReported_)
        throw EOracleError(1012, EOracleError::format(1012, QStringLiteral("not logged on")));
    killReported_ = true;
    try {
        rollback();
    } catch (const EOracleError &) {
        // The kill is what the caller must hear; the work is undone either way when the file closes.
    }
    throw EOracleError(28, EOracleError::format(28, QStringLiteral("your session has been killed")));
}

// Does nothing when no call is running. Setting the flag then would cancel the next statement,
// which the user did not mean.
void LocalConnection::breakExecution() {
    if (running_.load() > 0) {
        breakFlag_ = true;
        sqlite3_interrupt(db_);
    }
}

namespace {
qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}

void LocalConnection::noteLockWait() {
    lockWaitAt_ = steadyMs();
}

bool LocalConnection::waitingForLock() const {
    // The handler retries every 10 ms: a retry seen lately means the wait goes on.
    return running_.load() > 0 && steadyMs() - lockWaitAt_.load() < 250;
}

// An autonomous session runs while its caller stands still. If any caller up the chain holds a
// write transaction, waiting for its lock would never end, so busyHandler() gives up and
// sqliteFailure() reports a deadlock.
bool LocalConnection::waitsOnCaller() const {
    for (const LocalSession *c = autonomousOf; c; c = c->autonomousOf)
        if (sqlite3_txn_state(c->db(), nullptr) == SQLITE_TXN_WRITE)
            return true;
    return false;
}

// Counts open work in sessions behind database links as well, so that a commit or rollback is not
// left out for a transaction that touched remote tables alone.
bool LocalConnection::inTransaction() const {
    if (sqlite3_get_autocommit(db_) == 0)
        return true;
    for (const auto &[name, remote] : linkSessions)
        if (remote->inTransaction())
            return true;
    return false;
}

void LocalConnection::asOneStatement(const std::function<void()> &body) {
    // Makes a whole PL/SQL block undo itself on failure as one statement would. Inside an open
    // transaction a savepoint marks the start; the count of transaction ends shows whether the
    // block committed or rolled back meanwhile, in which case that savepoint is gone.
    const int ends = transactionEnds_;
    const bool marked = sqlite3_get_autocommit(db_) == 0 &&
                        sqlite3_exec(db_, "savepoint vesk_call", nullptr, nullptr, nullptr) == SQLITE_OK;
    try {
        body();
    } catch (...) {
        if (ends != transactionEnds_ || !marked) {
            // what is open now began within the call
            if (sqlite3_get_autocommit(db_) == 0)
                sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
            // Counted as an end too, so that an enclosing asOneStatement() notices that its own
            // savepoint no longer exists.
            ++transactionEnds_;
        } else {
            // A savepoint of the caller rolled back to within the call took ours with it: nothing to undo then.
            sqlite3_exec(db_, "rollback to vesk_call; release vesk_call", nullptr, nullptr, nullptr);
        }
        throw;
    }
    if (marked && ends == transactionEnds_)
        sqlite3_exec(db_, "release vesk_call", nullptr, nullptr, nullptr);  // gone already when the call went back past it
}

void LocalConnection::commit() {
    ++transactionEnds_;
    // The linked sessions commit first. If one of them fails, the exception leaves this session's
    // own transaction open, so it can still be rolled back.
    for (const auto &[name, remote] : linkSessions)
        remote->commit();
    if (sqlite3_get_autocommit(db_) == 0) {
        try {
            runKept(commit_, "commit");
        } catch (const EOracleError &) {
            // Deferred foreign keys are checked by SQLite at commit, so a missing parent may show
            // up here for the first time and not at the statement that caused it.
            if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_FOREIGNKEY)
                failDeferredKeys(*this);
            throw;
        }
    }
}

void LocalConnection::rollback() {
    ++transactionEnds_;
    for (const auto &[name, remote] : linkSessions)
        remote->rollback();
    if (sqlite3_get_autocommit(db_) == 0)
        exec(db_, QStringLiteral("rollback"));
}

// Starts a plain "begin", which in SQLite takes no lock yet; the write lock comes with the first
// change.
void LocalConnection::beginIfNeeded() {
    if (sqlite3_get_autocommit(db_) != 0)
        runKept(begin_, "begin");
}

// Prepares the statement on first use and keeps it in the caller's pointer until the destructor
// finalizes it. The reset comes before the result is tested, so that a failed commit does not
// leave an active statement behind.
void LocalConnection::runKept(sqlite3_stmt *&st, const char *sql) {
    if (!st && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        raise(db_);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        raise(db_);
}

QString LocalConnection::serverVersion() {
    return QStringLiteral("Oracle Database 19c Local Edition Release 19.0.0.0.0 - vesk local database (SQLite %1)")
        .arg(QString::fromLatin1(sqlite3_libversion()));
}

// Token positions count from the start of the current statement, while errors are reported in
// text_; baseOffset_ is the distance between the two.
void LocalConnection::lineAndColumnAt(int offset, int &line, int &column) const {
    lineAndColumn(text_, offset + baseOffset_, line, column);
}

// attached_ is ordered by use, with the schema used last at the end. One in use again moves there,
// so the search for a schema to detach starts with the one unused longest.
void LocalConnection::attach(const QSet<QString> &schemas) {
    for (const QString &s : schemas) {
        if (!attached_.isEmpty() && attached_.last() == s)
            continue;  // the one used last
        if (attached_.contains(s)) {
            attached_.removeAll(s);
            attached_.append(s);
            continue;
        }
        // A schema without a file is passed over; a statement that names a table in it then fails
        // in the usual way as an unknown table.
        if (!QFileInfo::exists(schemaFile(folder_, s)))
            continue;
        // SQLite attaches at most 10 databases; within a transaction it detaches
        // only those the transaction has not read or written
        while (attached_.size() >= 10) {
            bool freed = false;
            for (int v = 0; v < attached_.size() && !freed; ++v) {
                dropStatementCache();  // a kept statement may name the schema
                QByteArray sql = QStringLiteral("detach database \"%1\"").arg(attached_[v]).toUtf8();
                if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) {
                    attached_.removeAt(v);
                    freed = true;
                }
            }
            if (!freed)
                fail(3001, QStringLiteral("unimplemented feature: more than 10 other schemas in one transaction of the local database"));
        }
        Stmt a(db_, QStringLiteral("attach database ? as \"%1\"").arg(s));
        a.bind(1, schemaFile(folder_, s));
        a.run();
        // as for the main file (openFile); not allowed inside a transaction, where it keeps the default
        sqlite3_exec(db_, QStringLiteral("pragma \"%1\".synchronous=normal").arg(s).toUtf8().constData(), nullptr, nullptr,
                     nullptr);
        attached_.append(s);
        // The dates of another schema are converted on attaching it, as open() does for the
        // session's own file.
        convertOldDates(db_, s, cat_, s, [this](const QString &q) { return rewriteView(q); });
    }
}

std::unique_ptr<driver::Cursor> LocalConnection::execute(const QString &sql, std::vector<driver::Bind> &binds,
                                                         int &rowsProcessed) {
    std::unique_ptr<driver::Cursor> cursor;
    deepCall([&] { cursor = executeHere(sql, binds, rowsProcessed); });
    return cursor;
}

std::unique_ptr<driver::Cursor> LocalConnection::executeHere(const QString &sql, std::vector<driver::Bind> &binds,
                                                             int &rowsProcessed) {
    // Entered before the kill check, so that the whole call counts as running and can be cancelled
    // from its start.
    Running r(*this);
    checkKilled();
    text_ = sql;
    baseOffset_ = 0;
    rowsProcessed = 0;
    applyTestHooks(sql, [this] { return broken(); });
    const auto kept = scan(sql);
    const std::vector<Token> &tokens = kept->tokens;
    const std::vector<Token> &sig = kept->sig;
    // textTokens_ points into the scan held by kept. The old pointer is put back before kept goes
    // away, since this object is declared later and destroyed earlier; without that the connection
    // would keep a dangling pointer. Calls from within this statement nest the same way.
    struct Scope {
        LocalConnection &c;
        const std::vector<Token> *tokens;
        ~Scope() { c.textTokens_ = tokens; }
    } restore{*this, std::exchange(textTokens_, &tokens)};
    scannedText_ = sql;
    if (sig.empty())
        fail(900, QStringLiteral("invalid SQL statement"), 0);
    // A block or a label starts PL/SQL. It returns no cursor, and asOneStatement() undoes its
    // changes if it fails.
    if (sig[0].word("BEGIN") || sig[0].word("DECLARE") || sig[0].op("<<")) {
        asOneStatement([&] { runPlsql(*this, sql, tokens, binds); });
        return nullptr;
    }
    // As in Oracle, a semicolon at the end is no part of an SQL statement and is refused, while
    // the text of a stored unit ends with one.
    if (sig.back().op(";") && !(sig[0].word("CREATE") && isPlsqlUnit(sig)))
        fail(911, QStringLiteral("invalid character"), sig.back().pos);
    return runSql(tokens, binds, rowsProcessed, &sig);
}

// Puts another statement text (and where it starts in the text errors are
// reported against) in place until the scope ends.
struct LocalConnection::TextScope {
    // By value: the new text may be the connection's own.
    TextScope(LocalConnection &c, QString newText, int newBase)
        : c(c), text(std::exchange(c.text_, std::move(newText))), base(std::exchange(c.baseOffset_, newBase)) {}
    ~TextScope() {
        c.text_ = text;
        c.baseOffset_ = base;
    }
    LocalConnection &c;
    QString text;  // the one it replaced
    int base;
};

std::unique_ptr<driver::Cursor> LocalConnection::run(const QString &sql, std::vector<driver::Bind> &binds, int &rows,
                                                     int baseOffset) {
    return run(sql, *tokensOf(sql), binds, rows, baseOffset);
}

bool LocalConnection::seenBefore(size_t hash) {
    // A small table of hashes that tells whether a text comes for the second time, so that texts
    // run once do not fill the caches. Two texts that share a slot push each other out, which
    // costs a later entry in the cache and never a wrong result.
    size_t &slot = seenOnce_[hash % seenOnce_.size()];
    if (slot == hash)
        return true;
    slot = hash;
    return false;
}

std::shared_ptr<const LocalConnection::Scanned> LocalConnection::scan(const QString &sql) {
    // the tokens depend on the text alone: a text run again (a loop, a refresh) is not scanned again
    if (auto hit = tokens_.constFind(sql); hit != tokens_.cend())
        return *hit;
    const size_t hash = qHash(sql);
    auto scanned = std::make_shared<Scanned>();
    scanned->tokens = tokenize(sql);
    scanned->sig = significant(scanned->tokens);
    if (seenBefore(hash)) {
        if (tokens_.size() >= 512)
            tokens_.clear();
        tokens_.insert(sql, scanned);
    }
    return scanned;
}

std::shared_ptr<const std::vector<Token>> LocalConnection::tokensOf(const QString &sql) {
    auto scanned = scan(sql);
    // The pointer shares ownership of the whole scan while it points at the tokens within, so they
    // stay valid even if the cache is emptied during the run.
    return {scanned, &scanned->tokens};
}

struct LocalConnection::NamingScope {
    LocalConnection &c;
    // The number of exceptions in flight at the start is compared with that at the end: more of
    // them means this scope is being left by a new failure. The depth of the run is then noted,
    // which tells an error in finding names or rights from one while the statement ran.
    int failures = std::uncaught_exceptions();
    ~NamingScope() {
        if (std::uncaught_exceptions() > failures)
            c.namingFailedAt_ = c.runDepth_;
    }
};

std::unique_ptr<driver::Cursor> LocalConnection::run(const QString &sql, const std::vector<Token> &tokens,
                                                     std::vector<driver::Bind> &binds, int &rows, int baseOffset) {
    TextScope scope(*this, sql, 0);
    namingFailedAt_ = -1;
    struct Depth {
        int &d;
        explicit Depth(int &x) : d(++x) {}
        ~Depth() { --d; }
    } depth{runDepth_};
    // Recursion through triggers and functions ends here with Oracle's ORA-00036 instead of using
    // up the stack.
    if (recursionLevel() > maxRecursionLevel)
        throw EOracleError(36, EOracleError::format(36, QStringLiteral("maximum number of recursive SQL levels (%1) exceeded")
                                                            .arg(maxRecursionLevel)));
    if (!mutating_.empty())
        checkMutating(tokens);
    try {
        std::unique_ptr<driver::Cursor> cursor;
        deepCall([&] { cursor = runSql(tokens, binds, rows); });
        return cursor;
    } catch (const EOracleError &e) {
        // A negative base asks for the error as it is, and an error without a line has no position
        // to translate.
        if (baseOffset < 0 || e.ErrorLine() == 0)
            throw;
        // Report the position within the enclosing text.
        int line, col;
        int off = 0, l = 1;
        for (; off < sql.size() && l < e.ErrorLine(); ++off)
            if (sql[off] == QLatin1Char('\n'))
                ++l;
        lineAndColumn(scope.text, baseOffset + off + e.ErrorPosition() - 1, line, col);
        throw EOracleError(e.ErrorCode(), e.Message(), line, col);
    }
}

// The tables a statement reads or writes, as they follow FROM, JOIN, INTO,
// UPDATE, DELETE or a comma of a FROM list; a mutating one among them fails it.
void LocalConnection::checkMutating(const std::vector<Token> &tokens) const {
    const std::vector<Token> sig = significant(tokens);
    // Each open parenthesis gets an entry of its own, so a comma in a function call inside FROM,
    // or a subquery with its own FROM, does not disturb the list outside. The last entry is never
    // removed, even with a stray ")".
    std::vector<bool> inFrom{false};  // per parenthesis depth
    for (size_t i = 0; i + 1 < sig.size(); ++i) {
        const Token &t = sig[i];
        if (t.op("(")) {
            inFrom.push_back(false);
            continue;
        }
        if (t.op(")")) {
            if (inFrom.size() > 1)
                inFrom.pop_back();
            continue;
        }
        if (t.word("FROM"))
            inFrom.back() = true;
        else if (t.word("WHERE") || t.word("GROUP") || t.word("ORDER") || t.word("HAVING") || t.word("SET") ||
                 t.word("UNION") || t.word("MINUS") || t.word("INTERSECT") || t.word("VALUES") || t.word("CONNECT"))
            inFrom.back() = false;
        // A comma introduces a table just while the current depth is inside a FROM list. DELETE
        // counts directly when FROM is left out; otherwise the FROM after it does.
        const bool names = t.word("FROM") || t.word("JOIN") || t.word("INTO") || t.word("UPDATE") ||
                           (t.word("DELETE") && !sig[i + 1].word("FROM")) || (t.op(",") && inFrom.back());
        const Token &n = sig[i + 1];
        if (!names || !(n.is(Token::Ident) || n.is(Token::Quoted)))
            continue;
        QString owner, table = n.name().toUpper();
        if (i + 3 < sig.size() && sig[i + 2].op(".") && !sig[i + 3].op("(")) {
            owner = table;
            table = sig[i + 3].name().toUpper();
        }
        for (const auto &[o, name] : mutating_)
            if (name == table && (owner.isEmpty() ? (o == rightsUser() || o == user_) : o == owner))
                throw EOracleError(4091, EOracleError::format(4091, QStringLiteral("table %1.%2 is mutating, trigger/function may not see it")
                                                                         .arg(o, name)));
    }
}

// Chooses the handler by the first significant word. A query returns a cursor and the other
// statements return null. The caller may pass the significant tokens it already has, which saves
// filtering them again.
std::unique_ptr<driver::Cursor> LocalConnection::runSql(const std::vector<Token> &tokens,
                                                        std::vector<driver::Bind> &binds, int &rows,
                                                        const std::vector<Token> *known) {
    std::vector<Token> own;
    const std::vector<Token> &sig = known ? *known : (own = significant(tokens));
    if (sig.empty())
        fail(900, QStringLiteral("invalid SQL statement"), 0);
    const Token &f = sig[0];
    if (f.word("SELECT") || f.word("WITH") || f.op("("))
        return query(tokens, binds);
    if (f.word("INSERT") || f.word("UPDATE") || f.word("DELETE")) {
        dml(tokens, binds, rows, &sig);
        return nullptr;
    }
    if (f.word("COMMIT")) {
        commit();
        return nullptr;
    }
    if (f.word("ROLLBACK")) {
        // The name is the last token, so both ROLLBACK TO name and ROLLBACK TO SAVEPOINT name
        // work. Outside a transaction there can be no savepoint, which is reported without asking
        // SQLite.
        if (sig.size() > 2 && sig[1].word("TO")) {
            const QString sp = sig.back().upper();
            const QByteArray to = QStringLiteral("rollback to \"%1\"").arg(sp).toUtf8();
            if (sqlite3_get_autocommit(db_) != 0 || sqlite3_exec(db_, to.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                fail(1086, QStringLiteral("savepoint '%1' never established in this session or is invalid").arg(sp),
                     sig.back().pos);
        } else {
            rollback();
        }
        return nullptr;
    }
    if (f.word("SAVEPOINT") && sig.size() == 2) {
        // A SQLite savepoint set outside a transaction would open one itself and end it again on
        // release, so a real transaction is started first.
        beginIfNeeded();
        exec(db_, QStringLiteral("savepoint \"%1\"").arg(sig[1].upper()));
        return nullptr;
    }
    if (f.word("SET") && sig.size() > 1 && (sig[1].word("TRANSACTION") || sig[1].word("ROLE")))
        return nullptr;  // no rollback segments or roles to switch in the local database
    // Tested before the general ALTER SESSION below, which would otherwise take this statement as
    // well.
    if (f.word("ALTER") && sig.size() > 5 && sig[1].word("SESSION") && sig[2].word("CLOSE") && sig[3].word("DATABASE")) {
        closeLink(*this, sig);
        return nullptr;
    }
    if (f.word("ALTER") && sig.size() > 1 && sig[1].word("SESSION")) {
        alterSession(*this, sig);
        return nullptr;
    }
    if (f.word("ALTER") && sig.size() > 1 && sig[1].word("SYSTEM")) {
        alterSystem(*this, sig);
        return nullptr;
    }
    if (f.word("LOCK") && sig.size() > 2 && sig[1].word("TABLE")) {
        // The table's file takes this session's write lock until the transaction
        // ends: another session that holds it (a lock or a change) makes this
        // wait, or with NOWAIT fail at once.
        size_t end = 3;
        QString table = sig[2].text;
        if (sig.size() > 4 && sig[3].op(".")) {
            table += QLatin1Char('.') + sig[4].text;
            end = 5;
        }
        bool noWait = false;
        for (size_t i = end; i < sig.size(); ++i)
            noWait |= sig[i].word("NOWAIT");
        // The transaction is opened first, so that the lock stays after the statement below and
        // lasts until commit or rollback.
        beginIfNeeded();
        struct NoWait {
            LocalConnection &c;
            bool was;
            ~NoWait() { c.nowait = was; }
        } restore{*this, std::exchange(nowait, noWait)};
        const int at = sig[2].pos;
        // A DELETE that matches no row changes nothing but takes SQLite's write lock on the file
        // and checks the table's name and rights on the way. Its tokens all get the position of
        // the table in the LOCK statement, so that an error points there.
        std::vector<Token> probe = tokenize(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE 1=0"));
        for (Token &t : probe)
            t.pos = at;
        dml(probe, binds, rows);
        rows = 0;
        return nullptr;
    }
    if (f.word("CREATE") || f.word("DROP") || f.word("ALTER") || f.word("TRUNCATE") || f.word("RENAME") ||
        f.word("COMMENT") || f.word("GRANT") || f.word("REVOKE") || f.word("ANALYZE")) {
        // As in Oracle, DDL commits the open work before it runs, even if the DDL then fails. The
        // counters are raised before the statement as well, so that what depends on them is looked
        // up anew.
        if (inTransaction())
            commit();
        ++ddlCount;
        if (!keepsKeys(sig))
            ++keysDdlCount;
        const bool plain = plainDdl(sig);
        if (!plain)
            ++triggersDdlCount;
        // Plain DDL still drops the rewrites and column lists, as a new table may change what a
        // name stands for; the rights already checked and the stored names stay.
        forgetRewrites(plain);  // also this session's own GRANT / REVOKE
        if (f.word("DROP") || f.word("RENAME"))
            dropStatementCache();  // a kept statement made again would find a name in another schema (prepare)
        ddlStatement(*this, sig, tokens, binds);
        return nullptr;
    }
    if (f.word("EXPLAIN") && sig.size() > 1 && sig[1].word("PLAN")) {
        explainPlan(sig);
        return nullptr;
    }
    if (f.word("MERGE")) {
        mergeStatement(*this, tokens, sig, binds, rows);
        return nullptr;
    }
    // A statement that Oracle has and the local database does not serve gets ORA-03001 with its
    // reason; anything else falls through to ORA-00900.
    if (const Unserved *u = f.is(Token::Ident) ? unservedStatement(f.upper()) : nullptr)
        fail(3001, unservedMessage(QLatin1String(u->what)), f.pos);
    fail(900, QStringLiteral("invalid SQL statement"), f.pos);
}

// EXPLAIN PLAN [SET STATEMENT_ID = 'x'] [INTO table] FOR query: SQLite's query plan
// as plan table rows (a root "SELECT STATEMENT" row 0, then one row per step with
// the step's verb as the operation, its table as the object and the rest as options).
void LocalConnection::explainPlan(const std::vector<Token> &sig) {
    size_t k = 2;
    QVariant statementId;
    if (k + 3 < sig.size() && sig[k].word("SET") && sig[k + 1].word("STATEMENT_ID") && sig[k + 2].op("=")) {
        if (!sig[k + 3].is(Token::String))
            fail(905, QStringLiteral("missing keyword"), sig[k + 3].pos);
        statementId = sig[k + 3].text.mid(1, sig[k + 3].text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        k += 4;
    }
    QString table = QStringLiteral("PLAN_TABLE");
    if (k < sig.size() && sig[k].word("INTO")) {
        ++k;
        if (k >= sig.size() || !(sig[k].is(Token::Ident) || sig[k].is(Token::Quoted)))
            fail(903, QStringLiteral("invalid table name"), k < sig.size() ? sig[k].pos : int(text_.size()));
        table = sig[k].text;
        if (k + 2 < sig.size() && sig[k + 1].op(".")) {
            table += QLatin1Char('.') + sig[k + 2].text;
            k += 2;
        }
        ++k;
    }
    if (k >= sig.size() || !sig[k].word("FOR"))
        fail(905, QStringLiteral("missing keyword"), k < sig.size() ? sig[k].pos : int(text_.size()));
    if (k + 1 >= sig.size())
        fail(900, QStringLiteral("invalid SQL statement"), int(text_.size()));
    const Token &first = sig[k + 1];
    if (!(first.word("SELECT") || first.word("WITH") || first.op("(")))
        fail(3001, QStringLiteral("unimplemented feature: the local database explains queries only"), first.pos);

    // The query as it would run, its plan from SQLite.
    const int from = first.pos;
    std::vector<std::tuple<int, int, QString>> steps;  // id, parent, detail
    {
        // The query is handled as a text of its own that starts at from, while the base keeps its
        // errors at the right place in the whole EXPLAIN statement.
        TextScope scope(*this, text_, baseOffset_ + from);
        const std::vector<Token> tokens = tokenize(text_.mid(from));
        // A plan needs no values, but prepare() refuses a statement with an unbound variable, so
        // each bind gets a null.
        std::vector<driver::Bind> nulls;
        for (const Token &t : tokens)
            if (t.is(Token::Bind))
                nulls.push_back({t.text.mid(1).toUpper(), otString, QVariant(), {}});
        Rewritten plan;
        sqlite3_stmt *st = prepareTokens(tokens, plan, nulls, QStringLiteral("EXPLAIN QUERY PLAN "));
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            steps.emplace_back(sqlite3_column_int(st, 0), sqlite3_column_int(st, 1),
                               QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))));
        sqlite3_finalize(st);
    }

    // Plan table rows.
    QHash<int, int> ids;  // SQLite step id -> plan row id
    // SQLite's step numbers have gaps, so the rows are numbered 1, 2, 3 in the order they come. A
    // step whose parent is not in the map, as for the top ones with parent 0, hangs below row 0.
    for (const auto &step : steps)
        ids.insert(std::get<0>(step), int(ids.size()) + 1);
    std::vector<driver::Bind> b{{QStringLiteral("SID"), otString, statementId, {}},
                                {QStringLiteral("ID"), otInteger, {}, {}},
                                {QStringLiteral("PID"), otInteger, {}, {}},
                                {QStringLiteral("OP"), otString, {}, {}},
                                {QStringLiteral("OPT"), otString, {}, {}},
                                {QStringLiteral("OBJ"), otString, {}, {}},
                                {QStringLiteral("POS"), otInteger, {}, {}}};
    const QString insert = QStringLiteral("insert into %1 (statement_id, id, parent_id, operation, options, object_name, "
                                          "position) values (:sid, :id, :pid, :op, :opt, :obj, :pos)").arg(table);
    auto add = [&](int id, const QVariant &parent, const QString &op, const QString &options, const QString &object,
                   int position) {
        b[1].value = qlonglong(id);
        b[2].value = parent;
        b[3].value = op.left(30);
        b[4].value = options.isEmpty() ? QVariant() : QVariant(options.left(255));
        b[5].value = object.isEmpty() ? QVariant() : QVariant(object.left(30));
        b[6].value = qlonglong(position);
        int n = 0;
        run(insert, b, n, -1);
    };
    add(0, QVariant(), QStringLiteral("SELECT STATEMENT"), QString(), QString(), 0);
    int position = 0;
    for (const auto &[id, parent, detail] : steps) {
        QString op = detail, options, object;
        // For example "SEARCH EMP USING INDEX EMP_PK (ID=?)" gives the operation SEARCH, the
        // object EMP and the options USING INDEX EMP_PK (ID=?). Other steps, such as a sort, keep
        // their whole text as the operation.
        if (detail.startsWith(QLatin1String("SCAN ")) || detail.startsWith(QLatin1String("SEARCH "))) {
            const QStringList words = detail.split(QLatin1Char(' '));
            op = words[0];
            object = words.value(1).toUpper();
            options = words.mid(2).join(QLatin1Char(' '));
        }
        add(ids.value(id), qlonglong(ids.value(parent, 0)), op, options, object, ++position);
    }
}

namespace {

// How a bind's value goes to SQLite, and so what a statement meets in it when it runs.
enum class BoundAs : char { Null = 'n', Date = 'd', Integer = 'i', Double = 'f', Blob = 'b', Text = 't' };

// Used twice, in prepareTokens() for the cache key and in prepare() for the binding, so a kept
// rewrite always matches the way its values are bound. An empty string counts as NULL, as in
// Oracle. A date value goes first whatever the declared type; after that the declared type goes
// before the type of the value.
BoundAs boundAs(const driver::Bind &b) {
    const QVariant &v = b.value;
    if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return BoundAs::Null;
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return BoundAs::Date;
    if (b.type == otInteger)
        return BoundAs::Integer;
    if (b.type == otFloat)
        return BoundAs::Double;
    if (b.type == otBLOB || v.typeId() == QMetaType::QByteArray)
        return BoundAs::Blob;
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return BoundAs::Integer;
    if (v.typeId() == QMetaType::Double)
        return BoundAs::Double;
    return BoundAs::Text;
}

} // namespace

sqlite3_stmt *LocalConnection::prepareTokens(const std::vector<Token> &tokens, Rewritten &rw,
                                             std::vector<driver::Bind> &binds, const QString &prefix, bool reuse) {
    NamingScope naming{*this};
    // a stored function created or dropped changes what a name in SQL means
    if (rewritesGeneration_ != registryGeneration() || rewritesUnits_ != pl::unitsGeneration()) {
        rewritesGeneration_ = registryGeneration();
        rewritesUnits_ = pl::unitsGeneration();
        forgetRewrites();
    }
    // Same texts from the same start give the same positions, so the same map.
    const QString start = QString::number(tokens.empty() ? 0 : tokens.front().pos);
    // The key holds everything the rewrite depends on: prefix, definer, start position, text, and
    // the names and kinds of the binds. The separators keep neighbouring parts from running
    // together.
    QString key;
    key.reserve(prefix.size() + definer.size() + start.size() + 3 + statementText().size());
    key += prefix;
    key += QLatin1Char('\x01');
    key += definer;  // names of stored functions are the definer's
    key += QLatin1Char('\x01');
    key += start;
    key += QLatin1Char('\x01');
    // When these are the very tokens scanned from the current text, that text is used as it is,
    // which saves putting it together from the tokens again.
    if (&tokens == textTokens_ && text_ == scannedText_) {
        key += text_;  // the tokens of the text put together again
    } else {
        for (const Token &t : tokens)
            key += t.text;
    }
    // A bind's kind is known now: the rewrite is made, and kept, for the kinds of this run,
    // so that a text column met by a text compares directly and keeps its index.
    QSet<QString> textBinds;
    key += QLatin1Char('\x01');
    for (const driver::Bind &b : binds) {
        const BoundAs as = boundAs(b);
        key += b.name;
        key += QLatin1Char(char(as));
        if (as == BoundAs::Null || as == BoundAs::Text)
            textBinds.insert(b.name);
    }
    // a name SQLite finds no column for may be a stored function: Oracle calls it
    QSet<QString> bare;
    // Called by prepare() with a name SQLite found no column for. It accepts a name once, and if
    // it is a stored function the loop below writes it as a call. A failed lookup counts as "no
    // function", so that the original error about the column is the one reported.
    auto asFunction = [&](const QString &name) {
        static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
        if (bare.contains(name) || !plain.match(name).hasMatch())
            return false;
        try {
            if (env().storedFunction(name).isEmpty())
                return false;
        } catch (const EOracleError &) {
            return false;
        }
        bare.insert(name);
        return true;
    };
    // Two attempts allow for one change of the user list; each function found adds one more, so a
    // statement with three such names can still be resolved. The cache is read on the first
    // attempt alone, because a later one must be rewritten with what was learnt.
    for (int attempt = 0; attempt < 2 + int(bare.size()); ++attempt) {
        if (auto hit = rewrites_.constFind(key); attempt == 0 && hit != rewrites_.cend()) {
            rw = *hit;
        } else {
            RewriteEnv e = env(bare);
            e.textBinds = textBinds;
            rw = rewriteSql(tokens, e);
            // The map holds offsets in the rewritten text, which move by the length of the prefix:
            // 19 characters for "EXPLAIN QUERY PLAN ".
            if (!prefix.isEmpty()) {
                for (auto &m : rw.map)
                    m.first += int(prefix.size());
                rw.sql.prepend(prefix);
            }
            if (seenBefore(qHash(key))) {
                if (rewrites_.size() >= 512)
                    rewrites_.clear();  // the rights checked and the names looked up stay good
                rewrites_.insert(key, rw);
            }
        }
        if (sqlite3_stmt *st = prepare(rw, binds, reuse, asFunction))
            return st;
    }
    fail(942, QStringLiteral("table or view does not exist"));
}

void LocalConnection::release(sqlite3_stmt *st, const QString &sql) {
    // The 1 sets SQLite's counter back to zero after reading, so that the next run of a kept
    // statement counts its own steps.
    if (const int scanned = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1))
        noteFullScanSteps(scanned);
    // The reset ends the statement's read of the file, which would otherwise hold back checkpoints
    // and later commits; clearing the bindings frees values that may be large.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // Two cursors over the same text may be open at once, as the first takes the kept statement
    // out of the cache and the second compiles its own. The one released last finds the place
    // taken and is finalized.
    if (statements_.size() >= 64 || statements_.contains(sql)) {
        sqlite3_finalize(st);
        return;
    }
    statements_.insert(sql, st);
}

int LocalConnection::noteStrays(void *self, int action, const char *table, const char *column, const char *db,
                                const char *inner) {
    // SQLite calls this for each access while it compiles a statement. It denies nothing and just
    // notes tables found in schemas the statement did not name; accesses from inside a view or
    // trigger are left out. Outside prepare() strays_ is null and it does nothing.
    Strays *x = static_cast<LocalConnection *>(self)->strays_;
    if (!x || !(action == SQLITE_READ || action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) ||
        inner || !table)
        return SQLITE_OK;
    // A table of which no column is read, as in select count(*) from t, is reported with an empty
    // column name and may come without its database. prepare() then looks for it itself.
    if (!db && action == SQLITE_READ && column && !*column)
        x->unsure << QString::fromUtf8(table);
    else if (db && x->table.isEmpty() && sqlite3_stricmp(db, "main") != 0 && sqlite3_stricmp(db, "temp") != 0 &&
             !x->named.contains(QString::fromUtf8(db).toUpper()))
        x->table = QString::fromUtf8(table);
    return SQLITE_OK;
}

// Finalizes the idle statements. Those held by an open cursor were taken out of the map by
// prepare() and are not touched.
void LocalConnection::dropStatementCache() {
    for (sqlite3_stmt *st : std::as_const(statements_))
        sqlite3_finalize(st);
    statements_.clear();
}

// Returns a statement with its values bound, ready to step and owned by the caller. Null means
// that something was learnt, a stored function or new users, and the caller should rewrite and try
// again. Other failures are thrown.
sqlite3_stmt *LocalConnection::prepare(const Rewritten &rw, std::vector<driver::Bind> &binds, bool reuse,
                                       const std::function<bool(const QString &)> &asFunction) {
    attach(rw.schemas);
    // Another session of this process may have registered or removed functions. The kept
    // statements are dropped first, as they were compiled against the old set.
    if (registryGeneration_ != registryGeneration()) {
        registryGeneration_ = registryGeneration();
        dropStatementCache();
        registerBuiltinFunctions(db_, this);
    }
    if (!rw.dictionary.isEmpty())
        fillDictionary(*this, rw.dictionary);
    // Taking the statement out of the cache ensures that no nested run of the same text steps or
    // rebinds it while it is in use.
    sqlite3_stmt *st = reuse ? statements_.take(rw.sql) : nullptr;
    int rc = SQLITE_OK;
    if (!st) {
        QByteArray u = rw.sql.toUtf8();
        // SQLite finds a name without owner in the attached schemas when neither temp nor main has it;
        // Oracle looks in the session's own schema alone
        Strays strays{rw.schemas, {}, {}};
        if (!attached_.isEmpty()) {
            // installed once: setting an authorizer expires every prepared statement of the connection
            if (!authorizer_) {
                sqlite3_set_authorizer(db_, &LocalConnection::noteStrays, this);
                authorizer_ = true;
            }
            strays_ = &strays;
        }
        rc = sqlite3_prepare_v3(db_, u.constData(), int(u.size()), reuse ? SQLITE_PREPARE_PERSISTENT : 0, &st, nullptr);
        strays_ = nullptr;
        // Tables reported without a database are looked up by hand: in main and temp first, then
        // in the schemas the statement names. One found in none of them came from a schema that is
        // attached for other statements.
        for (const QString &table : std::as_const(strays.unsure)) {
            if (!strays.table.isEmpty())
                break;
            const QByteArray name = table.toUtf8();
            auto in = [&](const char *schema) {
                return sqlite3_table_column_metadata(db_, schema, name.constData(), nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr) == SQLITE_OK;
            };
            if (in("main") || in("temp"))
                continue;
            if (std::none_of(rw.schemas.cbegin(), rw.schemas.cend(),
                             [&](const QString &schema) { return in(schema.toUtf8().constData()); }))
                strays.table = table;
        }
        if (rc == SQLITE_OK && !strays.table.isEmpty()) {
            sqlite3_finalize(st);
            int off = -1;
            for (const Token &t : tokenize(text_))
                if ((t.is(Token::Ident) || t.is(Token::Quoted)) && t.name().compare(strays.table, Qt::CaseInsensitive) == 0) {
                    off = t.pos - baseOffset_;
                    break;
                }
            fail(942, QStringLiteral("table or view does not exist"), off);
        }
    }
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
        // The 15 is the length of "no such column:", after which SQLite gives the name.
        if (asFunction && msg.startsWith(QLatin1String("no such column:")) &&
            asFunction(msg.mid(15).trimmed().toUpper()))
            return nullptr;  // the caller rewrites with the function
        // a schema created by another session since logon
        if (msg.startsWith(QLatin1String("no such table"))) {
            // The list can have changed in size when another session created or dropped a user.
            // The name may then be a schema, so a new rewrite is worth trying; with the same size
            // the error stands.
            int before = users_.size();
            loadUsers();
            if (users_.size() != before)
                return nullptr;  // the caller rewrites and tries again
        }
        sqliteFailure(&rw, rc);
    }
    // SQLite numbers parameters from 1 and gives their names with the leading colon, which is
    // skipped. A name used several times in the statement is a single parameter. If binds has the
    // same name twice, the later one is used.
    for (int i = 1, n = sqlite3_bind_parameter_count(st); i <= n; ++i) {
        // ":NAME" as the rewrite wrote it; compared in place, as a statement binds on every run
        const char *named = sqlite3_bind_parameter_name(st, i);
        const char *raw = named ? named + 1 : "";
        const auto utf8 = QUtf8StringView(raw);
        const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char ch) { return uchar(ch) < 0x80; });
        const driver::Bind *b = nullptr;
        for (auto &x : binds)
            if (ascii ? x.name == QLatin1String(raw, utf8.size()) : x.name == QString::fromUtf8(raw))
                b = &x;
        if (!b) {
            const QString name = QString::fromUtf8(raw);
            // The message is built from the map before failing: the variable's place in the
            // rewritten text gives its position in the original.
            sqlite3_finalize(st);
            int off = -1;
            for (auto &[o, orig] : rw.map)
                if (rw.sql.mid(o).startsWith(QLatin1Char(':') + name))
                    off = orig;
            fail(1008, QStringLiteral("not all variables bound"), off);
        }
        const QVariant &v = b->value;
        switch (boundAs(*b)) {
        case BoundAs::Null:
            sqlite3_bind_null(st, i);
            break;
        case BoundAs::Date:
            bindDate(st, i, julianSeconds(v.toDateTime()));
            break;
        case BoundAs::Integer:
            sqlite3_bind_int64(st, i, v.toLongLong());
            break;
        case BoundAs::Double:
            sqlite3_bind_double(st, i, v.toDouble());
            break;
        case BoundAs::Blob: {
            QByteArray d = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since d is gone at the end of this
            // block, long before the statement is stepped.
            sqlite3_bind_blob(st, i, d.constData(), int(d.size()), SQLITE_TRANSIENT);
            break;
        }
        case BoundAs::Text: {
            QByteArray d = v.toString().toUtf8();
            sqlite3_bind_text(st, i, d.constData(), int(d.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    return st;
}

// Drops the rewrites and column lists in any case. With keepLookups the checked rights and the
// stored names survive, which is right for DDL that changes no right, user or unit.
void LocalConnection::forgetRewrites(bool keepLookups) {
    rewrites_.clear();
    columns_.clear();
    if (keepLookups)
        return;
    rightsHeld.clear();
    storedNames_.clear();
    storedFunctions_.clear();
}

// Keeps negative answers too; a function created later is found because forgetRewrites() empties
// this cache.
bool LocalConnection::isStoredFunction(const QString &owner, const QString &name) {
    const QString key = owner + QLatin1Char('.') + name;
    auto kept = storedFunctions_.constFind(key);
    if (kept == storedFunctions_.cend())
        kept = storedFunctions_.insert(key, storedExists(cat_, owner, name, "'FUNCTION'"));
    return *kept;
}

void LocalConnection::checkRights(const std::vector<Token> &tokens) {
    NamingScope naming{*this};
    checkStatement(*this, tokens);
}

std::unique_ptr<driver::Cursor> LocalConnection::query(const std::vector<Token> &statement,
                                                       std::vector<driver::Bind> &binds) {
    std::vector<Token> localized;
    const std::vector<Token> &tokens = withRemoteTables(*this, statement, binds, localized);
    checkRights(tokens);
    Rewritten rw;
    sqlite3_stmt *st = prepareTokens(tokens, rw, binds, {}, true);
    // A query FOR UPDATE belongs to a transaction, so one is opened before the cursor takes its
    // first step. No cursor owns the statement yet, so it is given back by hand if that fails.
    if (rw.forUpdate) {
        try {
            beginIfNeeded();
        } catch (...) {
            release(st, rw.sql);
            throw;
        }
    }
    checkBreak();
    return std::make_unique<LocalCursor>(*this, st, rw);
}

void LocalConnection::dml(const std::vector<Token> &statement, std::vector<driver::Bind> &binds, int &rows,
                          const std::vector<Token> *sig) {
    // Each step may finish the job: a change to a remote table runs on the other side, and
    // rowDml() takes over tables with triggers or keys to other schemas. What is left is adapted
    // to SQLite, prepared and run here.
    if (runRemoteDml(*this, statement, binds, rows))
        return;
    std::vector<Token> localized;
    const std::vector<Token> &allTokens = withRemoteTables(*this, statement, binds, localized);
    checkRights(allTokens);
    // a table with triggers or keys to other schemas
    if (rowDml(*this, allTokens, binds, rows, &allTokens == &statement ? sig : nullptr))
        return;
    // "... RETURNING expr, ... INTO :a, ..." : SQLite returns the rows, the values go to the binds
    // the statement as SQLite runs it; copied only when it must change
    std::vector<Token> edited;
    const std::vector<Token> *run = &allTokens;
    std::vector<driver::Bind *> targets;
    {
        // Looks for RETURNING and its INTO outside parentheses. For "... returning id into :x" the
        // statement is cut before INTO and x becomes a target, so that SQLite sees "... returning
        // id". The targets point into binds, which must not grow after this.
        int depth = 0, returning = -1;
        for (size_t i = 0; i < allTokens.size(); ++i) {
            const Token &t = allTokens[i];
            if (t.op("("))
                ++depth;
            else if (t.op(")"))
                --depth;
            else if (depth == 0 && t.word("RETURNING"))
                returning = int(i);
            else if (depth == 0 && returning >= 0 && (t.word("INTO") || t.word("BULK"))) {
                if (t.word("BULK"))
                    fail(3001, QStringLiteral("unimplemented feature: RETURNING BULK COLLECT is not supported by the local database"), t.pos);
                for (size_t j = i + 1; j < allTokens.size(); ++j) {
                    const Token &b = allTokens[j];
                    if (b.blank() || b.op(","))
                        continue;
                    if (!b.is(Token::Bind))
                        fail(3001, QStringLiteral("unimplemented feature: RETURNING INTO takes bind variables in the local database"), b.pos);
                    QString name = b.text.mid(1).toUpper();
                    driver::Bind *target = nullptr;
                    for (auto &x : binds)
                        if (x.name == name)
                            target = &x;
                    if (!target)
                        fail(1008, QStringLiteral("not all variables bound"), b.pos);
                    targets.push_back(target);
                }
                edited.assign(allTokens.begin(), allTokens.begin() + long(i));
                run = &edited;
                break;
            }
        }
    }
    // Oracle's "DELETE table WHERE ..." leaves out FROM; SQLite needs it.
    for (size_t i = 0; i < run->size(); ++i) {
        const std::vector<Token> &tokens = *run;
        if (tokens[i].blank())
            continue;
        if (tokens[i].word("DELETE")) {
            size_t j = i + 1;
            while (j < tokens.size() && tokens[j].blank())
                ++j;
            // Rewrites "DELETE emp WHERE ..." to "DELETE FROM emp WHERE ...". The inserted tokens
            // take the position of DELETE, so errors still map to the original text. The loop
            // looks at the first token that is not blank and then stops.
            if (j < tokens.size() && !tokens[j].word("FROM")) {
                const int at = tokens[i].pos;
                if (run != &edited) {
                    edited = allTokens;
                    run = &edited;
                }
                edited.insert(edited.begin() + long(i) + 1, {Token{Token::Space, at, QStringLiteral(" ")},
                                                             Token{Token::Ident, at, QStringLiteral("FROM")}});
            }
        }
        break;
    }
    Rewritten rw;
    sqlite3_stmt *st = prepareTokens(*run, rw, binds, {}, true);
    // Remembered so that a failure can end a transaction this statement opened itself. In one that
    // was already open, SQLite undoes just the failed statement and the earlier work stays.
    bool began = !inTransaction();
    if (began) {
        try {
            runKept(begin_, "begin");
        } catch (...) {
            release(st, rw.sql);
            throw;
        }
    }
    // a function the statement calls may not read or change the table it changes
    std::optional<MutatingScope> mutating;
    {
        const std::vector<Token> s = significant(*run);
        // The table's name is the third token after INSERT INTO and DELETE FROM, and the second
        // after UPDATE.
        size_t k = s.size() > 1 && (s[0].word("INSERT") || s[1].word("FROM")) ? 2 : 1;
        if (k < s.size() && (s[k].is(Token::Ident) || s[k].is(Token::Quoted))) {
            QString owner = rightsUser(), table = s[k].name().toUpper();
            if (k + 2 < s.size() && s[k + 1].op(".")) {
                owner = table;
                table = s[k + 2].name().toUpper();
            }
            // Oracle lets a function or trigger read the table during an INSERT of a single row by
            // VALUES, so no mutating mark is set then; INSERT ... SELECT, UPDATE and DELETE set
            // it.
            const bool oneRow = s[0].word("INSERT") &&
                                std::any_of(s.begin(), s.end(), [](const Token &t) { return t.word("VALUES"); });
            if (!oneRow)
                mutating.emplace(*this, owner, table);
        }
    }
    int rc;
    bool first = true;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // Only the first returned row fills the targets, but stepping goes on to the end, because
        // the statement is complete, and its errors known, when SQLite answers SQLITE_DONE.
        if (!first)
            continue;
        first = false;
        for (size_t i = 0; i < targets.size() && int(i) < sqlite3_column_count(st); ++i) {
            QVariant v;
            switch (sqlite3_column_type(st, int(i))) {
            case SQLITE_INTEGER: v = qlonglong(sqlite3_column_int64(st, int(i))); break;
            case SQLITE_FLOAT: v = sqlite3_column_double(st, int(i)); break;
            case SQLITE_BLOB:
                v = decodeValue(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, int(i))), sqlite3_column_bytes(st, int(i))));
                break;
            case SQLITE_TEXT:
                v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, int(i))),
                                      sqlite3_column_bytes(st, int(i)));
                break;
            default: break;
            }
            targets[i]->value = convertTo(v, targets[i]->type);
        }
    }
    if (rc != SQLITE_DONE) {
        try {
            // The broken key is looked up first, while the statement still exists. Either call
            // throws, and the handler below finalizes the statement instead of keeping it.
            if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_FOREIGNKEY)
                failForeignKey(*this, st);  // names the key
            sqliteFailure(&rw, rc);
        } catch (...) {
            sqlite3_finalize(st);
            if (began && sqlite3_get_autocommit(db_) == 0)
                sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
            throw;
        }
    }
    rows = sqlite3_changes(db_);
    release(st, rw.sql);
    // No row was returned, so no row was changed; the targets are set to null rather than left
    // with values from before.
    if (first)
        for (auto *t : targets)
            t->value = QVariant();
}

void LocalConnection::runTokens(const std::vector<Token> &tokens, const QString &prefix,
                                std::vector<driver::Bind> &binds, int &rows) {
    Rewritten rw;
    step(prepareTokens(tokens, rw, binds, prefix), rw, rows);
}

void LocalConnection::runPrepared(const Rewritten &rw, std::vector<driver::Bind> &binds, int &rows) {
    sqlite3_stmt *st = prepare(rw, binds);
    if (!st) // the schemas were read again: attach what turned up
        st = prepare(rw, binds);
    if (!st)
        fail(942, QStringLiteral("table or view does not exist"));
    step(st, rw, rows);
}

// Runs a statement to its end and takes ownership of it: it is finalized on success and on
// failure. Rows it returns are ignored.
void LocalConnection::step(sqlite3_stmt *st, const Rewritten &rw, int &rows) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        try {
            sqliteFailure(&rw, rc);
        } catch (...) {
            sqlite3_finalize(st);
            throw;
        }
    }
    rows = sqlite3_changes(db_);
    sqlite3_finalize(st);
}

// Oracle's code and text for a SQLite failure.
void LocalConnection::sqliteFailure(const Rewritten *rw, int rc) {
    QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
    // SQLite gives the place of an error in the rewritten SQL, which the map turns into a place in
    // the original. Without one the offset is -1, which stands for an unknown position.
    int sqlOffset = sqlite3_error_offset(db_);
    int off = (rw && sqlOffset >= 0) ? rw->originalOffset(sqlOffset) : -1;
    // When SQLite gave no position, the first token of the text with the same name is used. For
    // t.c the last part, c, is searched for.
    auto findName = [&](const QString &name) {
        if (off >= 0)
            return off;
        QString last = name.section(QLatin1Char('.'), -1).toUpper();
        for (auto &t : tokenize(text_))
            if ((t.is(Token::Ident) || t.is(Token::Quoted)) && t.name().toUpper() == last)
                return t.pos - baseOffset_;
        return -1;
    };
    auto after = [&](const char *prefix) { return msg.mid(int(strlen(prefix))).trimmed(); };
    int prim = rc & 0xff;
    // Errors raised by the registered functions and the runners already carry Oracle's form. From
    // "ORA-01427: text" the five digits after "ORA-" are the code, and the message starts at
    // character 11.
    if (msg.startsWith(QLatin1String("ORA-"))) {
        int code = msg.mid(4, 5).toInt();
        fail(code, msg.mid(11), off);
    }
    // The order of the next tests matters: a kill comes before a cancel, a deadlock with the
    // caller before a plain timeout, and a stale snapshot before "resource busy", because its
    // primary code is also SQLITE_BUSY.
    if ((prim == SQLITE_INTERRUPT || breakFlag_) && killed_)
        checkBreak();
    if (prim == SQLITE_INTERRUPT || breakFlag_)
        fail(1013, QStringLiteral("user requested cancel of current operation"));
    if ((prim == SQLITE_BUSY || prim == SQLITE_LOCKED) && waitsOnCaller())
        fail(60, QStringLiteral("deadlock detected while waiting for resource"));
    if (sqlite3_extended_errcode(db_) == SQLITE_BUSY_SNAPSHOT)  // another session committed to a file this transaction read
        fail(8177, QStringLiteral("can't serialize access for this transaction"));
    if (prim == SQLITE_BUSY || prim == SQLITE_LOCKED)
        fail(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
    if (msg.startsWith(QLatin1String("no such table:")) || msg.startsWith(QLatin1String("no such view:")))
        fail(942, QStringLiteral("table or view does not exist"), findName(after(msg.startsWith(QLatin1String("no such table:")) ? "no such table:" : "no such view:")));
    if (msg.startsWith(QLatin1String("no such column:")) || msg.startsWith(QLatin1String("no such function:"))) {
        QString n = after(msg.startsWith(QLatin1String("no such column:")) ? "no such column:" : "no such function:");
        // Puts quotes around each part, as Oracle does: t.c is reported as "T"."C".
        QStringList parts = n.toUpper().split(QLatin1Char('.'));
        fail(904, QStringLiteral("\"%1\": invalid identifier").arg(parts.join(QStringLiteral("\".\""))), findName(n));
    }
    if (msg.startsWith(QLatin1String("ambiguous column name:")))
        fail(918, QStringLiteral("column ambiguously defined"), findName(after("ambiguous column name:")));
    if (msg.startsWith(QLatin1String("UNIQUE constraint failed:"))) {
        fail(1, QStringLiteral("unique constraint (%1) violated").arg(uniqueKeyName(*this, msg)));
    }
    if (msg.startsWith(QLatin1String("NOT NULL constraint failed:"))) {
        QStringList p = after("NOT NULL constraint failed:").toUpper().split(QLatin1Char('.'));
        fail(1400, QStringLiteral("cannot insert NULL into (\"%1\".\"%2\")").arg(user_, p.join(QStringLiteral("\".\""))));
    }
    if (msg.startsWith(QLatin1String("FOREIGN KEY constraint failed"))) {
        bool del = false;
        // SQLite does not say which side of the key failed. The first word of the statement
        // decides: a DELETE leaves children behind, anything else is taken to lack its parent.
        for (auto &t : tokenize(text_))
            if (!t.blank()) {
                del = t.word("DELETE");
                break;
            }
        if (del)
            fail(2292, QStringLiteral("integrity constraint (%1) violated - child record found").arg(user_));
        fail(2291, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(user_));
    }
    if (msg.startsWith(QLatin1String("CHECK constraint failed"))) {
        // SQLite names a named constraint, else gives its expression
        const QString name = after("CHECK constraint failed:");
        // A text that looks like a plain identifier is taken as the constraint's name and reported
        // with the user in front; an expression such as sal > 0 is not, and the message then has
        // the user alone.
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
        fail(2290, QStringLiteral("check constraint (%1) violated")
                       .arg(identifier.match(name).hasMatch() ? user_ + QLatin1Char('.') + name.toUpper() : user_));
    }
    if (msg.startsWith(QLatin1String("cannot modify")) && msg.endsWith(QLatin1String("because it is a view")))
        fail(3001, unservedMessage(unservedWhat("VIEW DML")), off);
    if (msg.contains(QLatin1String("ORDER BY term out of range")))
        fail(1785, QStringLiteral("ORDER BY item must be the number of a SELECT-list expression"), off);
    if (msg.contains(QLatin1String("already exists")))
        fail(955, QStringLiteral("name is already used by an existing object"), off);
    if (msg.startsWith(QLatin1String("near \""))) {
        QString tok = msg.section(QLatin1Char('"'), 1, 1).toUpper();
        // SQLite names the token it stumbled over. One of these four in a wrong place usually
        // follows a missing expression, as in "select from t"; others mean text that does not
        // belong there.
        if (tok == QLatin1String("FROM") || tok == QLatin1String(",") || tok == QLatin1String(")") ||
            tok == QLatin1String("WHERE"))
            fail(936, QStringLiteral("missing expression"), off);
        fail(933, QStringLiteral("SQL command not properly ended"), off);
    }
    if (msg.startsWith(QLatin1String("incomplete input")))
        fail(921, QStringLiteral("unexpected end of SQL command"), int(text_.size()) - baseOffset_);
    if (msg.contains(QLatin1String("values were supplied")) || msg.contains(QLatin1String("values for"))) {
        static const QRegularExpression re(QStringLiteral("(\\d+) columns? but (\\d+) values|(\\d+) values for (\\d+) columns"));
        auto m = re.match(msg);
        // SQLite words this in two ways, with the numbers in opposite order. "2 columns but 3
        // values" has more values than columns and gives ORA-00913; "1 values for 2 columns" has
        // fewer and gives ORA-00947.
        bool tooMany = m.hasMatch() && (m.captured(1).isEmpty() ? m.captured(3).toInt() > m.captured(4).toInt()
                                                                : m.captured(2).toInt() > m.captured(1).toInt());
        if (tooMany)
            fail(913, QStringLiteral("too many values"), off);
        fail(947, QStringLiteral("not enough values"), off);
    }
    if (msg.contains(QLatin1String("do not have the same number of result columns")))
        fail(1789, QStringLiteral("query block has incorrect number of result columns"), off);
    // Has to stand before the test below, whose shorter text matches this message too.
    if (msg.startsWith(QLatin1String("non-deterministic functions prohibited in CHECK")))
        fail(2436, QStringLiteral("date or system variable wrongly specified in CHECK constraint"), off);
    if (msg.startsWith(QLatin1String("non-deterministic functions prohibited")))
        fail(1743, QStringLiteral("only pure functions can be indexed"), off);
    if (msg.startsWith(QLatin1String("misuse of aggregate")))
        fail(934, QStringLiteral("group function is not allowed here"), off);
    if (msg.contains(QLatin1String("wrong number of arguments")))
        fail(909, QStringLiteral("invalid number of arguments"), off);
    // Whatever was not recognised keeps SQLite's own text in the message, so that the cause is not
    // lost.
    fail(900, QStringLiteral("invalid SQL statement (local database: %1)").arg(msg), off);
}

// ------------------------------------------------------------------ driver

namespace {
// Offers the local database to the driver layer. A database name belongs to it when folderFor()
// finds a folder for it; logon() asks again, so it also gives a proper error when called with a
// name it does not claim.
class LocalDriver : public driver::Driver {
public:
    bool claims(const QString &database) const override { return !folderFor(database).isEmpty(); }
    std::unique_ptr<driver::Connection> logon(const QString &user, const QString &password, const QString &database,
                                              driver::ConnectMode mode) override {
        QString f = folderFor(database);
        if (f.isEmpty())
            throw EOracleError(12154, EOracleError::format(12154, QStringLiteral("TNS:could not resolve the connect identifier specified")));
        return std::make_unique<LocalConnection>(f, user, password, mode);
    }
};
}

std::shared_ptr<driver::Driver> localDriver() {
    // Created at the first call and shared by all callers after that.
    static auto d = std::make_shared<LocalDriver>();
    return d;
}

} // namespace vesk::db::local

namespace vesk::db::driver {
std::shared_ptr<Driver> localDriver() { return local::localDriver(); }
}
