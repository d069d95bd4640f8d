#pragma once
// A session of the local database as its rooms see it: triggers, the PL/SQL
// runtime, DDL, rights, jobs, links and the built-in packages run statements,
// read the session's settings and ask its user through this, never through the
// connection (connection.h) that implements it above them.
#include "db/driver.h"
#include "db/types.h"
#include "db/local/lexer.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <any>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace vesk::db::local {

struct LinkTables;
struct Rewritten;
struct RowRules;
struct TableColumns;

// The date format of a new session, as Oracle's for the AMERICA territory.
inline const QString &defaultDateFormat() {
    static const QString f = QStringLiteral("DD-MON-RR");
    return f;
}

class LocalSession : public driver::Connection {
public:
    // Another session of the database in `folder` as `user`, with no password
    // check: the sessions the database opens for itself (jobs, autonomous units).
    static std::unique_ptr<LocalSession> openInternal(const QString &folder, const QString &user);
    // A session that logs on as a client's does (database links).
    static std::unique_ptr<LocalSession> open(const QString &folder, const QString &user, const QString &password,
                                              driver::ConnectMode mode);

    // --- who the session is
    virtual const QString &user() const = 0;
    virtual int userId() const = 0;
    virtual int sessionId() const = 0;
    virtual const QString &folder() const = 0;
    // The owner of the running stored unit whose rights its statements have
    // (AUTHID DEFINER, rights.h asDefiner); empty: the session user's.
    QString definer;
    // Whose rights the statement being run is checked with: the definer, else the session user.
    const QString &rightsUser() const { return definer.isEmpty() ? user() : definer; }
    virtual bool isSchema(const QString &name) = 0;
    // isSchema, also for a user another session created since this logon.
    virtual bool isUser(const QString &name) = 0;

    // --- its databases: the user's schema file and the catalog
    virtual sqlite3 *db() const = 0;
    virtual sqlite3 *catalog() const = 0;
    // Changes when another connection committed to the catalog.
    virtual qlonglong catalogVersion() = 0;
    virtual void attachSchema(const QString &owner) = 0;
    // Columns of a table or view as the rewriter types them (schema empty: the
    // session's own or a temporary one); nullptr when there is none.
    virtual std::shared_ptr<const TableColumns> tableColumns(const QString &schema, const QString &table) = 0;
    // Drops the kept rewrites and column types (a table changed under them);
    // `keepLookups`: the rights held and the stored function names stay (DDL that changes neither).
    virtual void forgetRewrites(bool keepLookups = false) = 0;
    // Whether owner.name is a stored function, looked up once as long as the rewrites' lookups hold.
    virtual bool isStoredFunction(const QString &owner, const QString &name) = 0;

    // --- running statements (execute, commit, rollback, inTransaction: driver::Connection)
    // Runs a statement on behalf of PL/SQL (same transaction rules).
    virtual std::unique_ptr<driver::Cursor> run(const QString &sql, std::vector<driver::Bind> &binds, int &rows,
                                                int baseOffset = 0) = 0;
    // The same with the text's tokens, scanned once by a caller that runs it often.
    virtual std::unique_ptr<driver::Cursor> run(const QString &sql, const std::vector<Token> &tokens,
                                                std::vector<driver::Bind> &binds, int &rows, int baseOffset = 0) = 0;
    // Rewrites and runs a statement to its end (errors with positions); `prefix`
    // stands before the rewritten text.
    virtual void runTokens(const std::vector<Token> &tokens, const QString &prefix,
                           std::vector<driver::Bind> &binds, int &rows) = 0;
    // Runs SQLite text built here (no Oracle syntax left to rewrite) to its end.
    virtual void runPrepared(const Rewritten &rw, std::vector<driver::Bind> &binds, int &rows) = 0;
    // ORA-03001 for a view's query that reads what a view stored in a schema
    // cannot: a schema named in it or the dictionary (`query` from viewQueryTokens).
    virtual void checkViewQuery(const std::vector<Token> &query) = 0;
    virtual const QString &statementText() const = 0;
    // Where an offset of the statement being run stands in the text the client sent.
    virtual void lineAndColumnAt(int offset, int &line, int &column) const = 0;
    // Throws the EOracleError for a failure at an offset of the current statement text.
    [[noreturn]] void fail(int code, const QString &text, int offset = -1) const {
        int line = 0, column = 0;
        if (offset >= 0)
            lineAndColumnAt(offset, line, column);
        throw EOracleError(code, EOracleError::format(code, text), line, column);
    }
    // How deep run() calls are nested now, and the depth whose statement last failed
    // while its names and rights were resolved, before it ran (-1: none): the
    // failures Oracle finds when it compiles the PL/SQL that holds the statement.
    virtual int runDepth() const = 0;
    virtual int namingFailedAt() const = 0;
    // The recursive SQL level of the statement running now: run() calls nested
    // here and in the sessions whose autonomous units this one runs.
    int recursionLevel() const { return runDepth() + (autonomousOf ? autonomousOf->recursionLevel() : 0); }
    static constexpr int maxRecursionLevel = 50;  // ORA-00036 past it, as Oracle

    // --- breaks and kills
    virtual bool broken() const = 0;
    virtual bool busy() const = 0;
    virtual void checkBreak() const = 0;  // throws ORA-01013 when a break is pending
    // ALTER SYSTEM KILL SESSION: a running call breaks, the next call ends with
    // ORA-00028 and every later one with ORA-01012.
    virtual void kill() = 0;
    // The session whose autonomous unit this session runs (plsql_exec.cpp).
    LocalSession *autonomousOf = nullptr;
    // A lock this session waits for is held by a caller of its autonomous unit:
    // a wait that never ends, so a deadlock at once (ORA-00060).
    virtual bool waitsOnCaller() const = 0;

    // --- settings and per-session state
    // NLS_DATE_FORMAT: every implicit conversion between text and DATE, and
    // TO_CHAR / TO_DATE without a format, use it.
    QString dateFormat = defaultDateFormat();
    bool nowait = false;  // a lock held by another session fails at once (ORA-00054)
    QHash<QString, qlonglong> currval;
    // Sessions behind the database links used (links.h), by link name; they
    // commit and roll back with this one.
    std::map<QString, std::unique_ptr<LocalSession>> linkSessions;
    // The statements that fill this session's tables of remote rows (links.cpp).
    std::shared_ptr<LinkTables> linkTables;
    // What the session knows of triggers (triggers.cpp); DDL run by the session
    // counts up so that it is read again.
    std::shared_ptr<RowRules> rowRules;
    int ddlCount = 0;
    int keysDdlCount = 0;  // counts the DDL that may change foreign keys between schemas
    int triggersDdlCount = 0;  // counts the DDL that may change triggers
    // Per-session state of packages, keyed by package name.
    std::map<QString, std::any> packageState;
    // DBMS_OUTPUT
    bool outputEnabled = false;
    int outputLimit = 20000;
    int outputBytes = 0;
    QStringList outputLines;
    QString outputPartial;
    // "OWNER.OBJECT PRIVILEGE" found held (checkObject), until a right or user changes.
    QSet<QString> rightsHeld;

    // While it lives, a table is mutating: a statement run within (a row
    // trigger's) that names it fails with ORA-04091.
    struct MutatingScope {
        LocalSession &c;
        MutatingScope(LocalSession &session, const QString &owner, const QString &table) : c(session) {
            c.mutating_.push_back({owner, table});
        }
        ~MutatingScope() { c.mutating_.pop_back(); }
        MutatingScope(const MutatingScope &) = delete;
        MutatingScope &operator=(const MutatingScope &) = delete;
    };
    // Work the database does for itself (keys between schemas, their cascades)
    // needs no rights of the session while one of these lives.
    struct RightsExempt {
        LocalSession &c;
        explicit RightsExempt(LocalSession &session) : c(session) { ++c.rightsExempt_; }
        ~RightsExempt() { --c.rightsExempt_; }
    };
    bool rightsExempt() const { return rightsExempt_ > 0; }

protected:
    std::vector<std::pair<QString, QString>> mutating_;  // (owner, table), MutatingScope
    int rightsExempt_ = 0;
};

} // namespace vesk::db::local
