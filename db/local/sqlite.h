#pragma once
// Small RAII helpers over the SQLite C API for the local driver.
#include <QString>
#include <QVariant>
#include <sqlite3.h>

namespace vesk::db::local {

class Stmt {
public:
    Stmt() = default;
    Stmt(sqlite3 *db, const QString &sql);  // throws EOracleError on a prepare error
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(Stmt &&o) noexcept : s_(o.s_) { o.s_ = nullptr; }
    Stmt &operator=(Stmt &&o) noexcept {
        std::swap(s_, o.s_);
        return *this;
    }
    sqlite3_stmt *get() const { return s_; }
    Stmt &bind(int i, const QVariant &v);  // 1-based, QString/int/double/null/bytes
    bool step();                           // true on a row
    void run() { while (step()) {} }
    QString text(int c) const;
    qlonglong integer(int c) const { return sqlite3_column_int64(s_, c); }
    double real(int c) const { return sqlite3_column_double(s_, c); }
    bool null(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
    void reset() { sqlite3_reset(s_); sqlite3_clear_bindings(s_); }

private:
    sqlite3_stmt *s_ = nullptr;
};

// Closes a database handle when the scope ends.
struct DbCloser {
    sqlite3 *d;
    ~DbCloser() { sqlite3_close_v2(d); }
};

void exec(sqlite3 *db, const QString &sql);
// Raises the EOracleError for the last failure of db (internal statements).
[[noreturn]] void raise(sqlite3 *db);
// oneThread: the connection is used by one thread at a time (a session's
// statements are serialised), so SQLite need not lock it on every call.
sqlite3 *openFile(const QString &path, bool create, bool oneThread = false);

} // namespace vesk::db::local
