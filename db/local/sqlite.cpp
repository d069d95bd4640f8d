/*
 * Wraps SQLite's C calls so that a failed prepare, step, exec or open becomes an EOracleError.
 * Apart from openFile, these report through raise, which reads the error last recorded on the
 * handle, so no other call on that handle may come between the failure and raise. A Stmt is
 * prepared once, bound by position, then stepped; its columns hold a row only while step has
 * returned true.
 */
#include "db/local/sqlite.h"

#include "db/types.h"

namespace vesk::db::local {

[[noreturn]] void raise(sqlite3 *db) {
    QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    // An error reported by an SQL function already carries its Oracle code: for "ORA-01476: ..."
    // the five characters from index 4 give 1476, and the text is kept whole.
    if (msg.startsWith(QLatin1String("ORA-")))
        throw EOracleError(msg.mid(4, 5).toInt(), msg);
    int rc = sqlite3_errcode(db);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw EOracleError(54, EOracleError::format(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired")));
    throw EOracleError(600, EOracleError::format(600, QStringLiteral("internal error code, arguments: [local], [%1]").arg(msg)));
}

Stmt::Stmt(sqlite3 *db, const QString &sql) {
    QByteArray u = sql.toUtf8();
    if (sqlite3_prepare_v2(db, u.constData(), int(u.size()), &s_, nullptr) != SQLITE_OK)
        raise(db);
}

Stmt &Stmt::bind(int i, const QVariant &v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(s_, i);
        return *this;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        sqlite3_bind_int64(s_, i, v.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(s_, i, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since b is gone before the statement is
        // stepped.
        sqlite3_bind_blob(s_, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        QByteArray u = v.toString().toUtf8();
        sqlite3_bind_text(s_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    }
    return *this;
}

bool Stmt::step() {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    raise(sqlite3_db_handle(s_));
}

QString Stmt::text(int c) const {
    auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s_, c));
    // The length is asked for after the text, because sqlite3_column_text may convert the value
    // and change its size. A NULL column gives a null QString.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s_, c)) : QString();
}

void exec(sqlite3 *db, const QString &sql) {
    char *err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_free(err);
        raise(db);
    }
}

sqlite3 *openFile(const QString &path, bool create, bool oneThread) {
    sqlite3 *db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | (oneThread ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX) |
                (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        // SQLite usually hands out a handle even when opening fails; it holds the message, so it
        // is read first and then closed.
        sqlite3_close_v2(db);
        throw EOracleError(1034, EOracleError::format(1034, QStringLiteral("ORACLE not available (%1: %2)").arg(path, msg)));
    }
    // A lock is waited for up to 30 seconds before SQLite gives up with SQLITE_BUSY, which raise
    // reports as ORA-00054.
    sqlite3_busy_timeout(db, 30000);
    // WAL files: a commit needs no sync of its own (a crash may lose the last
    // commits but never corrupts a file), which keeps DDL and catalog work fast.
    sqlite3_exec(db, "pragma synchronous=normal", nullptr, nullptr, nullptr);
    // a name in double quotes is a name, never a text, as in Oracle
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    return db;
}

} // namespace vesk::db::local
