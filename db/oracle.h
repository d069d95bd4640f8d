#pragma once
// The data access layer: sessions, queries, datasets and packages.
//
//   TOracleSession s;
//   s.LogonUsername = "TLVR"; s.LogonPassword = "..."; s.LogonDatabase = "DEMO";
//   s.LogOn();
//   TOracleQuery q(&s);
//   q.SQL = "select name from t where id = :id";
//   q.DeclareVariable("id", otInteger);
//   q.SetVariable("id", 7);
//   q.Execute();
//   for (; !q.Eof(); q.Next()) use(q.FieldAsString("NAME"));
//
// Every failure is an EOracleError (types.h). Where the database name is served
// (local stand-in or Oracle client) is decided at LogOn (driver.h).
#include "db/driver.h"

#include <QHash>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>

namespace vesk::db {

class TOracleDataSet;

class TOracleSession {
public:
    TOracleSession();
    ~TOracleSession();
    TOracleSession(const TOracleSession &) = delete;
    TOracleSession &operator=(const TOracleSession &) = delete;

    QString LogonUsername;
    QString LogonPassword;
    QString LogonDatabase;
    driver::ConnectMode ConnectAs = driver::ConnectMode::Normal;
    // One worker thread runs statements; any other thread may only call
    // BreakExecution() and Busy(). Statements are serialised either way.
    bool ThreadSafe = false;

    void LogOn();
    void LogOff();
    bool Connected() const;

    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Cancels the statement this session is running (ORA-01013 in its caller).
    // Safe from any thread; does nothing when the session is idle.
    void BreakExecution();
    bool Busy() const { return busy_.load(); }
    // The running statement waits for another session's lock. Safe from any thread.
    bool WaitingForLock() const;

    // Server output (DBMS_OUTPUT) of this session.
    void EnableServerOutput(int bufferSize);
    void DisableServerOutput();
    // Next line of server output; false when there is none.
    bool GetServerOutputLine(QString &line);

    // First line of V$VERSION.
    QString ServerVersion();

    // Writes the cached updates of the datasets (dataset.h), then commits when
    // asked. All or nothing: on a failure what was written is rolled back and
    // every change stays cached in its dataset.
    void ApplyUpdates(const std::vector<TOracleDataSet *> &dataSets, bool commit);

    // Runs one statement; used by the query classes.
    std::unique_ptr<driver::Cursor> run(const QString &sql, std::vector<driver::Bind> &binds,
                                        int &rowsProcessed);

private:
    friend class TOracleQuery;  // fetches under the session's lock
    driver::Connection &conn() const;
    std::unique_ptr<driver::Connection> conn_;
    mutable std::recursive_mutex mutex_;
    std::atomic<bool> busy_{false};
};

class TOracleQuery {
public:
    explicit TOracleQuery(TOracleSession *session = nullptr);
    ~TOracleQuery();

    TOracleSession *Session;
    QString SQL;

    // Variables are found by name, case-insensitively, with or without ':'.
    void DeclareVariable(const QString &name, TOracleType type);
    void DeleteVariables();
    bool VariableExists(const QString &name) const;
    void SetVariable(const QString &name, const QVariant &value);
    QVariant GetVariable(const QString &name) const;
    QStringList VariableNames() const;
    TOracleType VariableType(const QString &name) const;

    // Runs SQL; a query is left on its first row (Eof() when there is none).
    void Execute();
    int RowsProcessed() const { return rowsProcessed_; }
    // Where the last Execute failed (1-based), 0 when unknown or it did not fail.
    int ErrorLine() const { return errorLine_; }
    int ErrorPosition() const { return errorPosition_; }

    // Rows of the last query.
    bool Eof() const { return eof_; }
    void Next();
    void Close();
    int RowCount() const { return rowCount_; }  // rows fetched so far
    int FieldCount() const;
    QString FieldName(int index) const;
    TOracleType FieldType(int index) const;
    int FieldSize(int index) const;
    int FieldIndex(const QString &name) const;  // -1 when not a field
    QVariant Field(int index) const;
    QVariant Field(const QString &name) const;
    bool FieldIsNull(int index) const;
    bool FieldIsNull(const QString &name) const;
    QString FieldAsString(int index) const;
    QString FieldAsString(const QString &name) const;
    qlonglong FieldAsInteger(int index) const;
    qlonglong FieldAsInteger(const QString &name) const;
    double FieldAsFloat(int index) const;
    double FieldAsFloat(const QString &name) const;
    QDateTime FieldAsDate(int index) const;
    QDateTime FieldAsDate(const QString &name) const;
    QByteArray FieldAsBlob(int index) const;
    QByteArray FieldAsBlob(const QString &name) const;

    // A query over the rows of an otCursor variable filled by the last Execute.
    std::unique_ptr<TOracleQuery> CursorVariable(const QString &name) const;
    // Reads rows of a cursor obtained elsewhere.
    void OpenCursor(driver::CursorRef cursor);

private:
    int need(const QString &name) const;
    int checkIndex(int index) const;
    std::vector<driver::Bind> vars_;
    driver::CursorRef cursor_;
    bool eof_ = true;
    int rowCount_ = 0;
    int rowsProcessed_ = 0;
    int errorLine_ = 0;
    int errorPosition_ = 0;
    mutable QHash<QString, int> fieldIndex_;
};

// Calls a stored procedure or function, optionally of a package.
class TOraclePackage {
public:
    explicit TOraclePackage(TOracleSession *session = nullptr) : Session(session) {}
    TOracleSession *Session;
    QString PackageName;  // empty for a stand-alone procedure or function

    // Arguments are sent by position as in-values; their types follow the QVariant types.
    void CallProcedure(const QString &name, const QVariantList &args = {});
    QVariant CallFunction(const QString &name, const QVariantList &args = {},
                          TOracleType resultType = otString);
    QString CallStringFunction(const QString &name, const QVariantList &args = {});
    qlonglong CallIntegerFunction(const QString &name, const QVariantList &args = {});

private:
    QString target(const QString &name) const;
};

} // namespace vesk::db

#include "db/dataset.h"
