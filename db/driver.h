#pragma once
// Driver interface of the data access layer.
//
// A driver turns a logon into a Connection; the API classes (oracle.h) do all
// their work through it. Two drivers exist: db/local (the SQLite stand-in) and
// db/oci (the Oracle client). Which one serves a session is decided by the
// database name: when the local driver claims the name (see db/local/local.h)
// it serves the session, otherwise the Oracle driver registered with
// setOracleDriver(); without one the logon fails with ORA-12154.
//
// Rules every driver follows:
//  - Errors are thrown as EOracleError with the server's code and text; line and
//    position (1-based) of the failing token in the statement text when known.
//  - Bind names are upper case without the colon. Values follow types.h.
//  - Transactions follow Oracle: a transaction begins with the first change and
//    lasts until commit() or rollback(); DDL commits first.
//  - execute() may be called by one thread at a time; breakExecution() may be
//    called from any thread and makes a running execute() or fetch fail with
//    ORA-01013.
#include "db/types.h"

#include <memory>
#include <vector>

namespace vesk::db::driver {

struct Column {
    QString name;          // as the server names it (upper case unless quoted)
    TOracleType type = otString;
    int size = 0;          // character or byte length, 0 when not known
    int precision = 0;     // NUMBER precision, 0 when not given
    int scale = 0;
};

// Rows of a query, fetched forward. value() is valid after next() returned true.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<Column> &columns() const = 0;
    virtual bool next() = 0;
    virtual QVariant value(int column) const = 0;
    virtual bool isNull(int column) const { return !value(column).isValid(); }
    // Fast typed reads; the defaults go through value().
    virtual qlonglong intValue(int column) const { return value(column).toLongLong(); }
    virtual double floatValue(int column) const { return value(column).toDouble(); }
    virtual QString stringValue(int column) const { return variantToString(value(column)); }
    virtual QDateTime dateValue(int column) const { return convertTo(value(column), otDate).toDateTime(); }
};

using CursorRef = std::shared_ptr<Cursor>;

struct Bind {
    QString name;          // upper case, without ':'
    TOracleType type = otString;
    QVariant value;        // in: sent; after execute: the value of an out bind
    CursorRef cursor;      // otCursor: the cursor returned by the statement
};

enum class ConnectMode { Normal, SysDBA };

class Connection {
public:
    virtual ~Connection() = default;

    // Runs one SQL statement or PL/SQL block. Bind values are read and, for the
    // variables the statement assigns, written back. Returns the rows of a query
    // (null for any other statement); rowsProcessed is set for DML.
    virtual std::unique_ptr<Cursor> execute(const QString &sql, std::vector<Bind> &binds,
                                            int &rowsProcessed) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    virtual void breakExecution() = 0;
    // True while the running statement waits for a lock that another session
    // holds (its uncommitted changes). Safe from any thread.
    virtual bool waitingForLock() const { return false; }
    // Text of the first row of V$VERSION.
    virtual QString serverVersion() = 0;
};

class Driver {
public:
    virtual ~Driver() = default;
    // True when this driver serves the database name.
    virtual bool claims(const QString &database) const = 0;
    virtual std::unique_ptr<Connection> logon(const QString &user, const QString &password,
                                              const QString &database, ConnectMode mode) = 0;
};

// Registers the driver used for every name the local driver does not claim.
void setOracleDriver(std::shared_ptr<Driver> driver);
// The driver that serves a database name: the local one if it claims the name,
// else the Oracle driver; throws ORA-12154 when there is none.
std::shared_ptr<Driver> driverFor(const QString &database);

} // namespace vesk::db::driver

Q_DECLARE_METATYPE(vesk::db::driver::CursorRef)
