/*
 * Implements sessions, queries and package calls on top of exchangeable database drivers. A
 * session picks its driver at logon and owns the connection; queries and package calls send their
 * SQL through its run method with a list of binds that also carries results back. The session
 * mutex keeps statements and fetches to one thread at a time, while breaking a statement and
 * asking about a lock wait bypass it. A query stands on its first row as soon as it has executed,
 * and its variables must be declared before they are set or read. Errors raised here are
 * EOracleError, with Oracle's own code where one fits and 0 otherwise.
 */
#include "db/oracle.h"

#include <QFileInfo>
#include <cmath>
#include <ctime>
#include <mutex>

namespace vesk::db {

// The base class gets the text as UTF-8 for what(), while message_ keeps the QString, so no
// conversion is needed to show it.
EOracleError::EOracleError(int code, const QString &message, int line, int position)
    : std::runtime_error(message.toStdString()), code_(code), message_(message), line_(line),
      position_(position) {}

// The code is padded to five digits: 942 gives "ORA-00942: ...". The text is inserted last, so a
// "%1" inside it is left alone.
QString EOracleError::format(int code, const QString &text) {
    return QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(text);
}

// Other exceptions are decoded as UTF-8.
QString errorText(const std::exception &e) {
    if (const auto *ora = dynamic_cast<const EOracleError *>(&e))
        return ora->Message();
    return QString::fromUtf8(e.what());
}

// Null and invalid values both give a null string, so callers can't tell them apart from the
// result.
QString variantToString(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double: {
        double d = v.toDouble();
        // Whole numbers print without exponent or decimals: 1200000.0 gives "1200000". The limit
        // keeps the value well inside the qlonglong range; from 1e15 on, and for fractions, 15
        // significant digits are used, so 0.1 + 0.2 prints as "0.3".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qlonglong(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::QByteArray:
        // Two hex digits for each byte, so the bytes 0A FF become "0AFF".
        return QString::fromLatin1(v.toByteArray().toHex().toUpper());
    default:
        return v.toString();
    }
}

// Null stays null for every type and comes back as an invalid QVariant. Text that doesn't fit a
// numeric or date type throws instead of turning into zero or an empty date.
QVariant convertTo(const QVariant &v, TOracleType type) {
    if (!v.isValid() || v.isNull())
        return {};
    switch (type) {
    case otString:
    case otLong:
    case otCLOB: {
        QString s = variantToString(v);
        // Oracle treats an empty string as NULL, so an empty text is stored as null here too.
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case otInteger: {
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
        if (v.typeId() == QMetaType::Double)
            return QVariant(qlonglong(std::llround(v.toDouble())));
        bool ok = false;
        qlonglong n = v.toLongLong(&ok);
        // Text with a fraction fails as an integer and is read again as a double, so "12.7" gives
        // 13.
        if (!ok) {
            double d = v.toString().trimmed().toDouble(&ok);
            if (!ok)
                throw EOracleError(1722, EOracleError::format(1722, QStringLiteral("invalid number")));
            n = std::llround(d);
        }
        return QVariant(n);
    }
    case otFloat: {
        bool ok = false;
        double d = v.toDouble(&ok);
        if (!ok)
            d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw EOracleError(1722, EOracleError::format(1722, QStringLiteral("invalid number")));
        return QVariant(d);
    }
    case otDate:
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        if (v.typeId() == QMetaType::QDate)
            return QVariant(v.toDate().startOfDay());
        if (v.typeId() == QMetaType::QString) {
            // A format has to match the whole text, hence the separate forms with and without a
            // time. "31.12.2024" fails the first three and matches the last, giving midnight of
            // that day.
            for (const char *f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy"}) {
                QDateTime d = QDateTime::fromString(v.toString(), QLatin1String(f));
                if (d.isValid())
                    return d;
            }
            throw EOracleError(1861, EOracleError::format(1861, QStringLiteral("literal does not match format string")));
        }
        return v;
    case otBLOB:
        if (v.typeId() == QMetaType::QByteArray)
            return v;
        // Anything but a byte array is turned into text and stored as its UTF-8 bytes; hex digits
        // are not decoded.
        return QVariant(v.toString().toUtf8());
    case otCursor:
        return v;
    }
    return v;
}

namespace driver {
namespace {
// Guards oracleDriver, which may be replaced while another thread logs on.
std::mutex registryMutex;
std::shared_ptr<Driver> oracleDriver;
}
std::shared_ptr<Driver> localDriver();  // db/local

void setOracleDriver(std::shared_ptr<Driver> d) {
    std::lock_guard lock(registryMutex);
    oracleDriver = std::move(d);
}

// The local driver is asked first and wins for each name it claims; the registered Oracle driver
// takes the rest. The returned shared_ptr keeps the driver alive for the caller even if
// setOracleDriver replaces it meanwhile.
std::shared_ptr<Driver> driverFor(const QString &database) {
    auto local = localDriver();
    if (local && local->claims(database))
        return local;
    std::lock_guard lock(registryMutex);
    if (oracleDriver)
        return oracleDriver;
    throw EOracleError(12154, EOracleError::format(12154,
        QStringLiteral("TNS:could not resolve the connect identifier specified (\"%1\" is no local database "
                       "and no Oracle client driver is available)").arg(database)));
}
} // namespace driver

// ---------------------------------------------------------------- session

TOracleSession::TOracleSession() = default;
TOracleSession::~TOracleSession() {
    try {
        LogOff();
    } catch (...) {
        // A destructor must not throw; a failed logoff leaves nothing the program can still mend.
    }
}

namespace {
// Every DATE read becomes a local QDateTime. With TZ unset, glibc looks at
// /etc/localtime again (a stat) on each local-time conversion, which made
// reading dates several times slower than reading the rows; naming the same
// zone file in TZ keeps the zone and drops the stat.
void fastLocalTime() {
    // Runs once per process, at the first logon. A TZ that is already set is respected, and tzset
    // makes the C library take up the new value.
    static std::once_flag once;
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsSet("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime"))) {
            qputenv("TZ", ":/etc/localtime");
            tzset();
        }
    });
}
}

// Holds the mutex while LogOff locks it again, which works because it is recursive. The old
// connection is ended before the new logon starts, so when finding the driver or logging on
// throws, the session is left disconnected.
void TOracleSession::LogOn() {
    fastLocalTime();
    std::lock_guard lock(mutex_);
    if (conn_)
        LogOff();
    auto d = driver::driverFor(LogonDatabase);
    conn_ = d->logon(LogonUsername, LogonPassword, LogonDatabase, ConnectAs);
}

void TOracleSession::LogOff() {
    std::lock_guard lock(mutex_);
    if (!conn_)
        return;
    // Oracle commits an open transaction at a normal logoff.
    std::unique_ptr<driver::Connection> c = std::move(conn_);
    if (c->inTransaction())
        c->commit();
}

// Tells only whether a connection object is held; the server is not asked.
bool TOracleSession::Connected() const { return conn_ != nullptr; }

// Shared check for the methods that need a connection; they take the mutex before calling it and
// hold it while they use the reference.
driver::Connection &TOracleSession::conn() const {
    if (!conn_)
        throw EOracleError(3114, EOracleError::format(3114, QStringLiteral("not connected to ORACLE")));
    return *conn_;
}

namespace {
// Resets the flag on exceptions too. It is declared after the lock guard, so the flag drops before
// the mutex is released. Guards must not be nested on one flag, since the inner one would clear it
// early.
struct BusyGuard {
    std::atomic<bool> &flag;
    explicit BusyGuard(std::atomic<bool> &f) : flag(f) { flag = true; }
    ~BusyGuard() { flag = false; }
};
}

void TOracleSession::Commit() {
    std::lock_guard lock(mutex_);
    BusyGuard busy(busy_);
    conn().commit();
}

void TOracleSession::Rollback() {
    std::lock_guard lock(mutex_);
    BusyGuard busy(busy_);
    conn().rollback();
}

// Waits for a running statement to finish, because that statement holds the mutex.
bool TOracleSession::InTransaction() const {
    std::lock_guard lock(mutex_);
    return conn_ && conn_->inTransaction();
}

void TOracleSession::BreakExecution() {
    // No lock: the worker holds it while it runs the statement being broken.
    if (auto *c = conn_.get())
        c->breakExecution();
}

bool TOracleSession::WaitingForLock() const {
    // No lock, as BreakExecution: the worker that waits holds it.
    const driver::Connection *c = conn_.get();
    return c && c->waitingForLock();
}

// The binds go both ways: values go in with the statement, and results are read from the same
// vector afterwards. The cursor may be null, which Execute treats as a statement without rows.
std::unique_ptr<driver::Cursor> TOracleSession::run(const QString &sql, std::vector<driver::Bind> &binds,
                                                    int &rowsProcessed) {
    std::lock_guard lock(mutex_);
    BusyGuard busy(busy_);
    return conn().execute(sql, binds, rowsProcessed);
}

void TOracleSession::EnableServerOutput(int bufferSize) {
    std::vector<driver::Bind> b{{QStringLiteral("SIZE"), otInteger, QVariant(qlonglong(bufferSize)), {}}};
    int n = 0;
    run(QStringLiteral("begin dbms_output.enable(:size); end;"), b, n);
}

void TOracleSession::DisableServerOutput() {
    std::vector<driver::Bind> b;
    int n = 0;
    run(QStringLiteral("begin dbms_output.disable; end;"), b, n);
}

// Fetches one line per call, so callers repeat it until it returns false. A status other than 0
// means there are no more lines, and line then keeps its former content.
bool TOracleSession::GetServerOutputLine(QString &line) {
    std::vector<driver::Bind> b{{QStringLiteral("LINE"), otString, {}, {}},
                                {QStringLiteral("STATUS"), otInteger, {}, {}}};
    int n = 0;
    run(QStringLiteral("begin dbms_output.get_line(:line, :status); end;"), b, n);
    if (b[1].value.toLongLong() != 0)
        return false;
    line = b[0].value.toString();
    return true;
}

QString TOracleSession::ServerVersion() {
    std::lock_guard lock(mutex_);
    return conn().serverVersion();
}

// ---------------------------------------------------------------- query

namespace {
// Gives one spelling for lookups: " :id " and "ID" both become "ID". A single leading colon is
// dropped.
QString varKey(const QString &name) {
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    return n.toUpper();
}
}

TOracleQuery::TOracleQuery(TOracleSession *session) : Session(session) {}
TOracleQuery::~TOracleQuery() = default;

void TOracleQuery::DeclareVariable(const QString &name, TOracleType type) {
    QString key = varKey(name);
    // Declaring a name again keeps its place in the list and converts its present value to the new
    // type.
    for (auto &v : vars_)
        if (v.name == key) {
            v.type = type;
            v.value = convertTo(v.value, type);
            return;
        }
    vars_.push_back({key, type, {}, {}});
}

void TOracleQuery::DeleteVariables() { vars_.clear(); }

bool TOracleQuery::VariableExists(const QString &name) const {
    QString key = varKey(name);
    for (auto &v : vars_)
        if (v.name == key)
            return true;
    return false;
}

// Returns the position in vars_ and throws when the name is unknown, so callers can index without
// a further check.
int TOracleQuery::need(const QString &name) const {
    QString key = varKey(name);
    for (size_t i = 0; i < vars_.size(); ++i)
        if (vars_[i].name == key)
            return int(i);
    throw EOracleError(0, QStringLiteral("Variable %1 does not exist").arg(key));
}

// The value is converted to the declared type at once, so bad input fails here and not at Execute.
// Setting "12.7" on an otInteger variable stores 13.
void TOracleQuery::SetVariable(const QString &name, const QVariant &value) {
    auto &v = vars_[need(name)];
    v.value = convertTo(value, v.type);
}

QVariant TOracleQuery::GetVariable(const QString &name) const {
    const auto &v = vars_[need(name)];
    // A cursor variable holds its result in cursor, not in value; until one has been filled in,
    // the plain value is returned.
    if (v.type == otCursor && v.cursor)
        return QVariant::fromValue(v.cursor);
    return v.value;
}

QStringList TOracleQuery::VariableNames() const {
    QStringList l;
    for (auto &v : vars_)
        l << v.name;
    return l;
}

TOracleType TOracleQuery::VariableType(const QString &name) const { return vars_[need(name)].type; }

// Clears everything left from the previous run first, including filled cursor variables, so that a
// failed statement can't leave old rows or results to be read. Other variables keep their values
// for the next run.
void TOracleQuery::Execute() {
    if (!Session)
        throw EOracleError(0, QStringLiteral("Query has no session"));
    Close();
    errorLine_ = errorPosition_ = 0;
    rowsProcessed_ = 0;
    for (auto &v : vars_)
        if (v.type == otCursor)
            v.cursor.reset();
    try {
        // vars_ itself serves as the bind list, so output values land directly in the variables.
        auto c = Session->run(SQL, vars_, rowsProcessed_);
        if (c)
            OpenCursor(driver::CursorRef(std::move(c)));
    } catch (const EOracleError &e) {
        // The first fetch happens inside OpenCursor and so within this try block: the position of
        // a fetch error is recorded as well.
        errorLine_ = e.ErrorLine();
        errorPosition_ = e.ErrorPosition();
        throw;
    }
}

// Fetches the first row at once, so a loop reads the fields first and calls Next at its end. With
// no rows the end flag is already set on return; a null cursor just leaves the query closed.
void TOracleQuery::OpenCursor(driver::CursorRef cursor) {
    Close();
    cursor_ = std::move(cursor);
    if (!cursor_)
        return;
    eof_ = false;
    Next();
}

void TOracleQuery::Next() {
    if (!cursor_ || eof_)
        return;
    // a fetch uses the connection as a statement does: one thread at a time
    std::unique_lock<std::recursive_mutex> lock;
    if (Session)
        lock = std::unique_lock(Session->mutex_);
    // rowCount_ counts the rows fetched so far, not the size of the result: it is 1 after opening
    // a non-empty cursor. Once the end is reached, further calls do nothing.
    if (cursor_->next())
        ++rowCount_;
    else
        eof_ = true;
}

// The name index belongs to the columns of this cursor and must go with it, or the next statement
// would look up names in the old layout.
void TOracleQuery::Close() {
    cursor_.reset();
    eof_ = true;
    rowCount_ = 0;
    fieldIndex_.clear();
}

int TOracleQuery::FieldCount() const { return cursor_ ? int(cursor_->columns().size()) : 0; }

// Without a cursor FieldCount is 0, so each index is rejected.
int TOracleQuery::checkIndex(int index) const {
    if (index < 0 || index >= FieldCount())
        throw EOracleError(0, QStringLiteral("Field index %1 out of range").arg(index));
    return index;
}

QString TOracleQuery::FieldName(int index) const { return cursor_->columns()[checkIndex(index)].name; }
TOracleType TOracleQuery::FieldType(int index) const { return cursor_->columns()[checkIndex(index)].type; }
int TOracleQuery::FieldSize(int index) const { return cursor_->columns()[checkIndex(index)].size; }

int TOracleQuery::FieldIndex(const QString &name) const {
    if (!cursor_)
        return -1;
    // Built on the first lookup and kept until Close. It runs from the last column to the first
    // because a later insert replaces an earlier one: for ID, NAME, ID the name ID ends up at 0,
    // the first match.
    if (fieldIndex_.isEmpty()) {
        const auto &cols = cursor_->columns();
        for (int i = int(cols.size()) - 1; i >= 0; --i)
            fieldIndex_.insert(cols[size_t(i)].name.toUpper(), i);
    }
    return fieldIndex_.value(name.toUpper(), -1);
}

namespace {
int byName(const TOracleQuery &q, const QString &name) {
    int i = q.FieldIndex(name);
    if (i < 0)
        throw EOracleError(0, QStringLiteral("Field %1 does not exist").arg(name));
    return i;
}
}

// The index is checked even after the last row, so a wrong one throws, while a valid one gives a
// null value there.
QVariant TOracleQuery::Field(int index) const {
    checkIndex(index);
    if (eof_)
        return {};
    return cursor_->value(index);
}
QVariant TOracleQuery::Field(const QString &name) const { return Field(byName(*this, name)); }
// Past the end this is true for any index, since the index is then not checked.
bool TOracleQuery::FieldIsNull(int index) const { return eof_ || cursor_->isNull(checkIndex(index)); }
bool TOracleQuery::FieldIsNull(const QString &name) const { return FieldIsNull(byName(*this, name)); }
QString TOracleQuery::FieldAsString(int index) const {
    checkIndex(index);
    return eof_ ? QString() : cursor_->stringValue(index);
}
QString TOracleQuery::FieldAsString(const QString &name) const { return FieldAsString(byName(*this, name)); }
// Gives 0 past the end, which looks like a stored zero; FieldIsNull tells the two apart.
qlonglong TOracleQuery::FieldAsInteger(int index) const {
    checkIndex(index);
    return eof_ ? 0 : cursor_->intValue(index);
}
qlonglong TOracleQuery::FieldAsInteger(const QString &name) const { return FieldAsInteger(byName(*this, name)); }
double TOracleQuery::FieldAsFloat(int index) const {
    checkIndex(index);
    return eof_ ? 0 : cursor_->floatValue(index);
}
double TOracleQuery::FieldAsFloat(const QString &name) const { return FieldAsFloat(byName(*this, name)); }
QDateTime TOracleQuery::FieldAsDate(int index) const {
    checkIndex(index);
    return eof_ ? QDateTime() : cursor_->dateValue(index);
}
QDateTime TOracleQuery::FieldAsDate(const QString &name) const { return FieldAsDate(byName(*this, name)); }
// Goes through convertTo, so a text field yields its UTF-8 bytes and a null one an empty array.
QByteArray TOracleQuery::FieldAsBlob(int index) const { return convertTo(Field(index), otBLOB).toByteArray(); }
QByteArray TOracleQuery::FieldAsBlob(const QString &name) const { return FieldAsBlob(byName(*this, name)); }

// The caller owns the returned query, which already stands on its first row. It uses the same
// session, so its fetches take the same mutex. A cursor variable that was never filled gives a
// query at its end with no fields.
std::unique_ptr<TOracleQuery> TOracleQuery::CursorVariable(const QString &name) const {
    const auto &v = vars_[need(name)];
    if (v.type != otCursor)
        throw EOracleError(0, QStringLiteral("Variable %1 is no cursor").arg(v.name));
    auto q = std::make_unique<TOracleQuery>(Session);
    q->OpenCursor(v.cursor);
    return q;
}

// ---------------------------------------------------------------- package

QString TOraclePackage::target(const QString &name) const {
    // With the package PKG, the name F becomes "PKG.F"; without a package, a standalone unit is
    // called.
    return PackageName.isEmpty() ? name : PackageName + QLatin1Char('.') + name;
}

namespace {
// Anything not listed, including an invalid QVariant, is bound as a string, so a null argument
// goes out as a null string.
TOracleType typeOf(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return otInteger;
    case QMetaType::Double:
        return otFloat;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return otDate;
    case QMetaType::QByteArray:
        return otBLOB;
    default:
        return otString;
    }
}

// Builds an anonymous PL/SQL block with one bind per argument. A function F in PKG with two
// arguments becomes "begin :result__ := PKG.F(:P1,:P2); end;". The target goes into the text as it
// stands, whereas argument values travel only as binds.
QVariant callUnit(TOracleSession *session, const QString &target, const QVariantList &args,
                  bool function, TOracleType resultType) {
    if (!session)
        throw EOracleError(0, QStringLiteral("Package has no session"));
    std::vector<driver::Bind> binds;
    QStringList names;
    for (int i = 0; i < args.size(); ++i) {
        QString n = QStringLiteral("P%1").arg(i + 1);
        names << QLatin1Char(':') + n;
        TOracleType t = typeOf(args[i]);
        binds.push_back({n, t, convertTo(args[i], t), {}});
    }
    QString call = target;
    // PL/SQL takes a call without arguments with no parentheses.
    if (!args.isEmpty())
        call += QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')');
    // The result bind is added last, although its placeholder comes first in the text; the return
    // below relies on that through binds.back().
    if (function)
        binds.push_back({QStringLiteral("RESULT__"), resultType, {}, {}});
    QString sql = function ? QStringLiteral("begin :result__ := %1; end;").arg(call)
                           : QStringLiteral("begin %1; end;").arg(call);
    int n = 0;
    session->run(sql, binds, n);
    return function ? binds.back().value : QVariant();
}
}

// Values written back to the argument binds are dropped, so output parameters don't reach the
// caller. The result type passed here has no effect for a procedure.
void TOraclePackage::CallProcedure(const QString &name, const QVariantList &args) {
    callUnit(Session, target(name), args, false, otString);
}
QVariant TOraclePackage::CallFunction(const QString &name, const QVariantList &args, TOracleType resultType) {
    return callUnit(Session, target(name), args, true, resultType);
}
QString TOraclePackage::CallStringFunction(const QString &name, const QVariantList &args) {
    // A null result becomes an empty string here, and 0 in the integer variant; CallFunction keeps
    // the difference.
    return CallFunction(name, args, otString).toString();
}
qlonglong TOraclePackage::CallIntegerFunction(const QString &name, const QVariantList &args) {
    return CallFunction(name, args, otInteger).toLongLong();
}

} // namespace vesk::db
