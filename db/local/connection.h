#pragma once
// The local driver's connection: one SQLite connection on the user's schema file
// (other schemas attached as statements name them) and one on the catalog for
// the work Oracle does outside the user's transaction (sequences, pipes, source).
#include "db/driver.h"
#include "db/local/conversions.h"
#include "db/local/lexer.h"
#include "db/local/rewriter.h"
#include "db/local/session.h"

#include <QHash>
#include <QStringList>
#include <any>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace vesk::db::local {

class CatalogWatch;

class LocalConnection : public LocalSession {
public:
    LocalConnection(const QString &folder, const QString &user, const QString &password, driver::ConnectMode mode);
    // A session of the database itself (jobs): no password check.
    static std::unique_ptr<LocalConnection> internal(const QString &folder, const QString &user);
    ~LocalConnection() override;

    std::unique_ptr<driver::Cursor> execute(const QString &sql, std::vector<driver::Bind> &binds,
                                            int &rowsProcessed) override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    void breakExecution() override;
    bool waitingForLock() const override;
    // Called by the busy handler each time a statement waits on another session's lock.
    void noteLockWait();
    QString serverVersion() override;

    // Used by the functions, the PL/SQL runner and the server objects.
    // Columns of a table or view as the rewriter types them (schema empty: the
    // session's own or a temporary one); nullptr when there is none.
    std::shared_ptr<const TableColumns> tableColumns(const QString &schema, const QString &table) override;
    // Drops the kept rewrites and column types (a table changed under them);
    // `keepLookups`: the rights held and the stored function names stay (DDL that changes neither).
    void forgetRewrites(bool keepLookups = false) override;
    const QString &user() const override { return user_; }
    int userId() const override { return uid_; }
    int sessionId() const override { return sid_; }
    const QString &folder() const override { return folder_; }
    sqlite3 *db() const override { return db_; }
    sqlite3 *catalog() const override { return cat_; }
    // Changes when another connection committed to the catalog (pragma data_version, cheaply).
    qlonglong catalogVersion() override;
    bool broken() const override { return breakFlag_.load(); }
    bool busy() const override { return running_.load() > 0; }
    void kill() override;
    bool waitsOnCaller() const override;
    void checkBreak() const override;
    bool isSchema(const QString &name) override;
    bool isUser(const QString &name) override;

    std::unique_ptr<driver::Cursor> run(const QString &sql, std::vector<driver::Bind> &binds, int &rows,
                                        int baseOffset = 0) override;
    std::unique_ptr<driver::Cursor> run(const QString &sql, const std::vector<Token> &tokens,
                                        std::vector<driver::Bind> &binds, int &rows, int baseOffset = 0) override;
    int runDepth() const override { return runDepth_; }
    int namingFailedAt() const override { return namingFailedAt_; }
    void runTokens(const std::vector<Token> &tokens, const QString &prefix, std::vector<driver::Bind> &binds,
                   int &rows) override;
    void runPrepared(const Rewritten &rw, std::vector<driver::Bind> &binds, int &rows) override;
    void attachSchema(const QString &owner) override {
        if (owner != user_)
            attach({owner});
    }
    const QString &statementText() const override { return text_; }
    void lineAndColumnAt(int offset, int &line, int &column) const override;
    bool isStoredFunction(const QString &owner, const QString &name) override;

    struct Running {  // marks the connection busy while a statement runs or fetches
        LocalConnection &c;
        bool outer;
        explicit Running(LocalConnection &conn);
        ~Running();
    };

    // ORA-03001 for a view's query that reads what a view stored in a schema
    // cannot: a schema named in it or the dictionary (`query` from viewQueryTokens).
    void checkViewQuery(const std::vector<Token> &query) override;

private:
    friend class LocalCursor;
    struct Internal {};
    LocalConnection(const QString &folder, const QString &user, Internal);
    void open();
    // Runs a call of the client as one statement: an error leaves the transaction
    // as it was before the call (work the call committed stays committed).
    void asOneStatement(const std::function<void()> &body);
    int transactionEnds_ = 0;  // commits and rollbacks so far
    std::unique_ptr<driver::Cursor> executeHere(const QString &sql, std::vector<driver::Bind> &binds, int &rowsProcessed);
    // `sig`: the significant tokens when the caller has them.
    std::unique_ptr<driver::Cursor> runSql(const std::vector<Token> &tokens, std::vector<driver::Bind> &binds,
                                           int &rows, const std::vector<Token> *sig = nullptr);
    std::unique_ptr<driver::Cursor> query(const std::vector<Token> &tokens, std::vector<driver::Bind> &binds);
    void dml(const std::vector<Token> &tokens, std::vector<driver::Bind> &binds, int &rows,
             const std::vector<Token> *sig = nullptr);
    void explainPlan(const std::vector<Token> &sig);
    // `reuse`: a statement kept from an earlier run of the same text serves
    // (give it back with release()).
    // `asFunction`: asked for a name SQLite found no column for; true: it is a
    // stored function, and nullptr comes back for a rewrite that calls it.
    sqlite3_stmt *prepare(const Rewritten &rw, std::vector<driver::Bind> &binds, bool reuse = false,
                          const std::function<bool(const QString &)> &asFunction = {});
    void release(sqlite3_stmt *st, const QString &sql);
    void dropStatementCache();
    // What prepare() learns of the tables a statement reads from the attached schemas.
    struct Strays {
        const QSet<QString> &named;
        QString table;       // read from an attached schema the statement does not name
        QStringList unsure;  // read with no columns: SQLite does not say from which schema
    };
    Strays *strays_ = nullptr;  // set while prepare() compiles a statement
    bool authorizer_ = false;
    static int noteStrays(void *self, int action, const char *table, const char *column, const char *db,
                          const char *inner);
    // Steps a prepared statement to its end and finalizes it; errors with positions.
    void step(sqlite3_stmt *st, const Rewritten &rw, int &rows);
    // Rewrites `tokens` into `rw` (with `prefix` before it) and prepares it; when
    // a schema created by another session since logon turns up, rewrites and
    // prepares once more, then gives ORA-00942.
    sqlite3_stmt *prepareTokens(const std::vector<Token> &tokens, Rewritten &rw, std::vector<driver::Bind> &binds,
                                const QString &prefix = {}, bool reuse = false);
    [[noreturn]] void sqliteFailure(const Rewritten *rw, int rc);
    void attach(const QSet<QString> &schemas);
    void beginIfNeeded();
    // Steps a statement of the connection's own kept prepared from `sql` once.
    void runKept(sqlite3_stmt *&st, const char *sql);
    sqlite3_stmt *begin_ = nullptr, *commit_ = nullptr;
    std::unique_ptr<CatalogWatch> catalogWatch_;
    QHash<QString, QString> storedNames_;  // stored function lookups of the rewriter
    QHash<QString, bool> storedFunctions_;  // isStoredFunction's answers
    RewriteEnv env(const QSet<QString> &bareFunctions = {});
    // The SQLite query of a view's Oracle one (old schema files, catalog.h convertOldDates).
    QString rewriteView(const QString &query);
    // Column types of tables and views by "SCHEMA.TABLE", kept as long as the rewrites.
    QHash<QString, std::shared_ptr<const TableColumns>> columns_;
    std::shared_ptr<const TableColumns> typedView(const QString &owner, const QString &view,
                                                  const std::shared_ptr<const TableColumns> &cols);
    void loadUsers();
    void checkKilled();

    QString folder_, user_;
    bool internal_ = false;  // a session of the database itself (jobs)
    std::atomic<bool> killed_{false};
    mutable bool killReported_ = false;
    qlonglong catalogVersion_ = -1;
    int uid_ = 0;
    int sid_ = 0;
    sqlite3 *db_ = nullptr;
    sqlite3 *cat_ = nullptr;
    QSet<QString> users_;
    int usersDdlCount_ = 0;  // ddlCount when users_ was read
    QStringList attached_;  // least recently used first
    std::atomic<bool> breakFlag_{false};
    std::atomic<int> running_{0};
    std::atomic<qint64> lockWaitAt_{0};  // steady clock (ms) of the last wait for a lock
    int runDepth_ = 0, namingFailedAt_ = -1;
    void checkMutating(const std::vector<Token> &tokens) const;
    struct NamingScope;  // marks namingFailedAt_ when a failure leaves it
    QString text_;  // statement being run, for error positions
    // The tokens of the statement execute() runs, scanned from `scannedText_`.
    const std::vector<Token> *textTokens_ = nullptr;
    QString scannedText_;
    int baseOffset_ = 0;
    struct TextScope;
    int registryGeneration_ = -1;
    // The same statement text run again (a script, a refresh, a loop) skips the
    // rewrite and, for DML, the prepare. Rewrites depend only on the users and
    // the registered functions; statements are dropped before a detach.
    QHash<QString, Rewritten> rewrites_;
    int rewritesGeneration_ = -1;
    int rewritesUnits_ = -1;
    // Statements not in use, by their SQLite text: a cursor takes its statement
    // out and gives it back when it closes, so no two cursors share one.
    QHash<QString, sqlite3_stmt *> statements_;
    // How a query's columns came out, while the schema and catalog stay as they were.
    enum class ColumnKind { Text, Number, Date, Blob, Rowid };
    struct Typing {
        std::pair<int, qlonglong> stamp;  // ddlCount, catalogVersion_
        std::vector<driver::Column> cols;
        std::vector<ColumnKind> kinds;
    };
    QHash<QString, Typing> typings_;
    // Cursors outliving the connection finalize their statements themselves.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Scanned statement texts; shared, as a nested statement may clear the table.
    struct Scanned {
        std::vector<Token> tokens, sig;  // all, and without blanks and comments
    };
    QHash<QString, std::shared_ptr<const Scanned>> tokens_;
    // Texts seen once, by hash: a text is kept on its second run, so a script of
    // texts that each run once fills no table.
    std::array<size_t, 256> seenOnce_{};
    bool seenBefore(size_t hash);
    std::shared_ptr<const Scanned> scan(const QString &sql);
    std::shared_ptr<const std::vector<Token>> tokensOf(const QString &sql);
    void checkRights(const std::vector<Token> &tokens);
};

} // namespace vesk::db::local
