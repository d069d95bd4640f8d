#pragma once
// Built-in procedures and functions of the local database, written in C++.
//
// PL/SQL blocks and SQL statements run on the local database call them by name:
//   begin :x := getSequence('T'); end;
//   begin pckLogParam.initParam('TLV'); end;
//   insert into t values(getSequence('T'), pckLogParam.getUser)
// A name is "NAME" or "PACKAGE.NAME" (case-insensitive); a schema prefix in a
// call ("TLVR.getSequence") is ignored. The registry is shared by every local
// database of the process; register before the first call, e.g.
//
//   local::registerFunction("pckLogParam.getUser", 0, 0,
//       [](local::Session &s, local::Args &) -> QVariant {
//           return s.state<LogParam>("PCKLOGPARAM").user; });
//
// Procedures receive their arguments by position; an argument the procedure
// writes (args[i] = ...) is passed back to the caller's variable when the
// caller passed a variable there (OUT / IN OUT parameters).
#include "db/driver.h"
#include "db/types.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <any>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace vesk::db::local {

class LocalSession;

// What a built-in sees of the calling session.
class Session {
public:
    explicit Session(LocalSession &c) : c_(c) {}
    QString user() const;
    int sessionId() const;
    QString databaseFolder() const;
    // Runs SQL in the calling session and its transaction; rows of a query.
    std::vector<QVariantList> query(const QString &sql, const QVariantMap &binds = {});
    // Runs SQL or a PL/SQL block in the calling session; rows processed.
    int execute(const QString &sql, const QVariantMap &binds = {});
    // Rows of a query, read at once, as a cursor a procedure can hand back
    // through an OUT argument of type otCursor (args[i] = QVariant::fromValue(cursor)).
    driver::CursorRef openCursor(const QString &sql, const QVariantMap &binds = {});
    // The schema a PL/SQL call named before the procedure ("ZENTOR" in
    // ZENTOR.DODELIPRAVICE(...)), empty when it named none.
    const QString &schema() const { return schema_; }
    void setSchema(const QString &schema) { schema_ = schema; }
    // Per-session state of a package, created on first use.
    template <class T> T &state(const QString &package) {
        std::any &a = stateSlot(package);
        if (!a.has_value())
            a = T{};
        return *std::any_cast<T>(&a);
    }
    // DBMS_OUTPUT.PUT_LINE of the session.
    void putLine(const QString &line);
    // True when the session is asked to stop (BreakExecution); long waits poll it.
    bool broken() const;
    // Raises an application error (ORA-20000 .. ORA-20999) or any ORA error.
    [[noreturn]] static void raise(int code, const QString &text);

    // Database pipes (DBMS_PIPE): shared by all sessions of the database folder.
    void sendPipe(const QString &pipe, const QString &message);
    // Waits up to timeoutSeconds; false when nothing arrived.
    bool receivePipe(const QString &pipe, double timeoutSeconds, QString &message);

    LocalSession &connection() { return c_; }

private:
    std::any &stateSlot(const QString &package);
    LocalSession &c_;
    QString schema_;
};

using Args = QVariantList;
using Procedure = std::function<void(Session &, Args &)>;
using Function = std::function<QVariant(Session &, Args &)>;

// minArgs..maxArgs arguments (maxArgs -1: any number). Parameter names, when
// given, let callers pass arguments by name (name => value).
void registerProcedure(const QString &name, int minArgs, int maxArgs, Procedure proc,
                       const QStringList &params = {});
// Functions are also callable from SQL (with in-arguments only).
void registerFunction(const QString &name, int minArgs, int maxArgs, Function fn,
                      TOracleType resultType = otString);
bool isRegistered(const QString &name);
// Whether some built-in is registered as "NAME.something".
bool isRegisteredPackage(const QString &name);

struct Builtin {
    QString name;
    int minArgs = 0, maxArgs = 0;
    Procedure proc;
    Function fn;
    TOracleType resultType = otString;
    QStringList params;  // upper case
};
// The entry for a name (upper case, "PKG.NAME" or "NAME"), nullptr when none.
std::shared_ptr<const Builtin> findBuiltin(const QString &name);
// SQLite function name of a registered function, empty when none.
QString sqliteFunctionName(const QString &name);
class LocalSession;
// SQLite function name of a stored function the session may execute ("F",
// "PKG.F", "OWNER.F", "OWNER.PKG.F"), empty when none; registered on first use.
// Named notation follows the name: "F|A,,C" (an empty name for a positional argument).
QString storedFunctionName(LocalSession &c, const QString &name);
// Whether owner.name is a stored unit of one of `types` (a quoted SQL list,
// "'PACKAGE'" or "'PROCEDURE','FUNCTION'").
bool storedExists(sqlite3 *catalog, const QString &owner, const QString &name, const char *types);

} // namespace vesk::db::local
