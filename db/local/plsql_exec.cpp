// Runtime of the PL/SQL interpreter: runs parsed units against a session.
// Values are QVariants (null: invalid); SQL inside a unit runs through the
// session with the unit's variables as binds.
#include "db/local/plsql_exec.h"

#include "db/local/catalog.h"
#include "db/local/session.h"
#include "db/local/conversions.h"
#include "db/local/deep_calls.h"
#include "db/local/operators.h"
#include "db/local/oraformat.h"
#include "db/local/plsql.h"
#include "db/local/rights.h"
#include "db/local/sqlite.h"
#include "db/local/unserved.h"
#include "db/local/values.h"

#include <QDateTime>
#include <QRegularExpression>
#include <atomic>
#include <climits>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>

namespace vesk::db::local::pl {

namespace {

// Version number of the stored code. unitsChanged() raises it, and a session's SessionState
// compares it with its own copy at each access, so a compile done through one session makes the
// others drop their parsed units at their next look-up. It is atomic because it is shared by the
// whole process rather than held per session.
std::atomic<int> generation{0};

// Being [[noreturn]], this may stand as the last statement of a function that returns a value, as
// in method() and binary(), without a dummy return after it.
[[noreturn]] void oraError(int code, const QString &text) { throw EOracleError(code, EOracleError::format(code, text)); }

[[noreturn]] void valueError(const QString &what) {
    oraError(6502, QStringLiteral("PL/SQL: numeric or value error: ") + what);
}

// A raised user-defined exception: which declaration it is.
class UserError : public EOracleError {
public:
    // The code is the declaration's errorCode when it has one, else 6510, the code of an unhandled
    // user exception. Two exceptions without codes thus both carry 6510 and can be told apart by
    // `decl` alone, which is why runBlock compares declarations and not just codes.
    UserError(const Decl *d, int line = 0, int col = 0)
        : EOracleError(d->errorCode ? d->errorCode : 6510,
                       d->errorCode ? EOracleError::format(d->errorCode, QString())
                                    : EOracleError::format(6510, QStringLiteral("PL/SQL: unhandled user-defined exception")),
                       line, col),
          decl(d) {}
    // Copy with a position. located() uses it to add line and column while keeping `decl`; rebuilt
    // as a plain EOracleError, the exception would no longer match its handler.
    UserError(const UserError &e, int line, int col)
        : EOracleError(e.ErrorCode(), e.Message(), line, col), decl(e.decl) {}
    const Decl *decl;
};

// The empty text counts as null, as in Oracle, so '' = '' gives null and not true. An invalid
// QVariant and a typed but null one are treated alike.
bool isNull(const QVariant &v) {
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

bool isNumber(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}
// Narrower than isNumber(): unsigned values count as numbers but not as integers, so compare()
// handles them as doubles.
bool isInteger(const QVariant &v) { return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong; }
bool isDate(const QVariant &v) { return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate; }

// The value as a number. A text is tried as an integer first, so '12' gives the integer 12 and
// '1.5' the double 1.5; this keeps long whole numbers exact where a double would round them. Null
// must be dealt with by the caller beforehand: its empty text reads as no number and raises
// ORA-06502.
QVariant number(const QVariant &v) {
    if (isNumber(v))
        return v;
    if (v.typeId() == QMetaType::Bool)
        valueError(QStringLiteral("character to number conversion error"));
    QString s = v.toString().trimmed();
    bool ok = false;
    qlonglong n = s.toLongLong(&ok);
    if (ok)
        return n;
    double d = s.toDouble(&ok);
    if (!ok)
        valueError(QStringLiteral("character to number conversion error"));
    return d;
}

// Turns a whole double back into an integer, so that 2 ** 10 gives 1024 and not 1024.0. The bound
// of 9e15 lies just under 2^53, up to which a double holds whole numbers exactly; larger results,
// infinities and NaN stay doubles.
QVariant normalise(double d) {
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
        return qlonglong(d);
    return d;
}

// A BOOLEAN has no text form in PL/SQL, hence the error instead of 'true' or 'false'. Dates come
// out here without the session's format; callers that need it check isDate() first and use
// dateToText().
QString text(const QVariant &v) {
    if (v.typeId() == QMetaType::Bool)
        valueError(QStringLiteral("character string buffer too small"));
    if (v.typeId() == QMetaType::Double)
        return numberText(v.toDouble());  // as SQL writes a number
    return variantToString(v);
}

// -1, 0, 1; nullopt when either side is null.
std::optional<int> compare(const QVariant &a, const QVariant &b) {
    if (isNull(a) || isNull(b))
        return std::nullopt;
    // The order of these tests sets the conversion: one date makes the other side a date, then one
    // boolean a boolean, then one number a number. '10' against 9 is therefore compared as 10 > 9,
    // while '10' against '9' is compared as text and is the smaller one.
    if (isDate(a) || isDate(b)) {
        QDateTime x = convertTo(a, otDate).toDateTime(), y = convertTo(b, otDate).toDateTime();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool) {
        int x = a.toBool(), y = b.toBool();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (isNumber(a) || isNumber(b)) {
        QVariant x = number(a), y = number(b);
        // Two integers are compared as such, since beyond 2^53 two different ones may become the
        // same double.
        if (isInteger(x) && isInteger(y)) {
            qlonglong p = x.toLongLong(), q = y.toLongLong();
            return p < q ? -1 : p > q ? 1 : 0;
        }
        double p = x.toDouble(), q = y.toDouble();
        return p < q ? -1 : p > q ? 1 : 0;
    }
    int c = QString::compare(a.toString(), b.toString());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The driver type for a value, chosen from the value itself and not from a declaration. A null
// carries no usable type and falls to otString; usingBinds() corrects that where the variable's
// type is known.
TOracleType bindType(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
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

// SQL here has no BOOLEAN, so true goes in as 1 and false as 0, which agrees with bindType()
// giving otInteger for a boolean.
QVariant forSql(const QVariant &v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v;
}

// Oracle's LIKE on two texts.
bool like(const QString &s, const QString &pattern, QChar escape) {
    // The pattern is rewritten as a regular expression: 'A_%' becomes 'A..*'. Other characters are
    // escaped, so that a dot or bracket in the pattern stands for itself.
    QString re;
    for (int i = 0; i < pattern.size(); ++i) {
        QChar ch = pattern[i];
        // With '\' as escape, '10\%' matches just the text 10%. An escape character at the very
        // end of the pattern has nothing to escape and is taken literally.
        if (!escape.isNull() && ch == escape && i + 1 < pattern.size()) {
            re += QRegularExpression::escape(QString(pattern[++i]));
            continue;
        }
        if (ch == QLatin1Char('%'))
            re += QStringLiteral(".*");
        else if (ch == QLatin1Char('_'))
            re += QLatin1Char('.');
        else
            re += QRegularExpression::escape(QString(ch));
    }
    // Anchored, because LIKE has to match the whole text and not a part of it. The dot must match
    // line breaks too, or % would stop at the first one in a multi-line value.
    QRegularExpression rx(QRegularExpression::anchoredPattern(re), QRegularExpression::DotMatchesEverythingOption);
    return rx.match(s).hasMatch();
}

// One opening of a cursor, with its rows either streamed from the driver or held in memory.
// openCursor() makes a new state each time, so the row count and the found flag start afresh and
// anyone still holding the former state is not affected.
struct CursorState {
    std::unique_ptr<driver::Cursor> rows;     // streaming
    std::vector<QVariantList> held;           // FOR UPDATE: read at OPEN
    // A flag of its own, because `held` may be empty: a FOR UPDATE query without rows must end its
    // first fetch here and not turn to `rows`, which has been released by then.
    bool holding = false;
    size_t next = 0;
    bool open = false;
    std::optional<bool> found;  // null before the first fetch
    qlonglong count = 0;
    RecordTypeRef type;
    bool rowid = false;  // column 0 is the row's ROWID
    QVariant currentRowid;
    QVariantList current;

    // Moves to the next row and leaves it in `current`. At the end it returns false and keeps the
    // last row and its ROWID as they were.
    bool fetch() {
        if (holding) {
            if (next >= held.size())
                return false;
            current = held[next++];
        } else {
            if (!rows || !rows->next())
                return false;
            const int n = int(rows->columns().size());
            current.clear();
            current.reserve(n);
            for (int i = 0; i < n; ++i)
                current << rows->value(i);
        }
        // The ROWID is taken off the front so that `current` lines up with `type`, which
        // openCursor() builds without that column. It is kept for WHERE CURRENT OF.
        if (rowid) {
            currentRowid = current.takeFirst();
        }
        return true;
    }
};

} // namespace

// A collection's elements by index (integers, or texts for INDEX BY VARCHAR2).
struct Coll {
    // One of the two maps is in use, as byString says. Both are ordered, which is what FIRST,
    // LAST, NEXT, PRIOR and the range form of DELETE rely on; a hash would not do.
    std::map<qlonglong, QVariant> ints;
    std::map<QString, QVariant> strs;
    bool byString = false;
    // nested tables and varrays: the indexes given out, deleted ones too (EXTEND appends after them)
    qlonglong extent = 0;
    // The elements present, not the indexes given out: after EXTEND(3) and DELETE(2) the size is 2
    // while `extent` is still 3.
    size_t size() const { return byString ? strs.size() : ints.size(); }
};
using CollRef = std::shared_ptr<Coll>;

// The value of one declaration. Which members count depends on its type: `v` for scalars and
// collections, `rtype` with `fields` for records, `cursor` for cursors and cursor variables.
// Copying a Slot shares the cursor and the collection, because both are held by shared pointers.
struct Slot {
    QVariant v;
    RecordTypeRef rtype;
    QVariantList fields;
    std::shared_ptr<CursorState> cursor;
};

// The variables of one activation of a unit, indexed by Decl::slot. Unit::active points to the
// running one, so the vector is sized before use and not resized after: callers hold Slot
// references while other code runs.
struct Frame {
    std::vector<Slot> values;
};

} // namespace vesk::db::local::pl
// The macro has to stand in the global namespace, hence the namespace closed and opened again
// around it, and it must come before the first QVariant that stores or reads a CollRef.
Q_DECLARE_METATYPE(vesk::db::local::pl::CollRef)
namespace vesk::db::local::pl {

namespace {

// A stored unit as one session has it. For a package, `frame` holds its variables between calls,
// and `initialised` tells whether they have been set up; procedures and functions leave both
// unused, since callUnit() gives each call a frame of its own.
struct Loaded {
    std::shared_ptr<Unit> unit;
    std::shared_ptr<Frame> frame;  // packages: the session's state
    bool initialised = false;
};

struct SessionState {
    int generation = -1;
    QHash<QString, Loaded> units;  // "OWNER.NAME"
    QHash<QString, std::shared_ptr<Unit>> blocks;  // anonymous blocks by text
    // Empties both caches when stored code has changed anywhere in the process. Package variables
    // go with them, because their frames belong to `units`, so a package starts from its initial
    // values at the next use. The copy starts at -1 and so differs from the counter at the first
    // check.
    void check() {
        int g = pl::generation.load();
        if (g != generation) {
            generation = g;
            units.clear();
            blocks.clear();
        }
    }
};

// The state lives in the session's packageState, made at the first use and checked against the
// generation on each call. References to entries obtained earlier may be gone after this returns;
// loadUnit() calls it again after compiling for that reason.
SessionState &sessionState(LocalSession &c) {
    std::any &a = c.packageState[QStringLiteral("\x01PLSQL")];
    if (!a.has_value())
        a = std::make_shared<SessionState>();
    auto &s = *std::any_cast<std::shared_ptr<SessionState>>(&a);
    s->check();
    return *s;
}

// The sessions autonomous units run in: other sessions of the caller's user,
// one per nesting level, kept for the caller's later autonomous calls.
struct AutonomousPool {
    std::vector<std::unique_ptr<LocalSession>> sessions;
    // Sessions are lent in stack order: those below this index are in use and the one at it is
    // free next. With two autonomous units nested it is 2, and it falls back to 0 when both have
    // ended.
    size_t inUse = 0;
};

// One call of an autonomous unit. For the call's length its session has the
// caller's package state, sequence values, DBMS_OUTPUT buffer and date format, as the one
// Oracle session whose transaction it suspends.
class AutonomousCall {
public:
    explicit AutonomousCall(LocalSession &caller) : caller_(caller) {
        std::any &a = caller.packageState[QStringLiteral("\x01AUTONOMOUS")];
        if (!a.has_value())
            a = std::make_shared<AutonomousPool>();
        // A copy of the shared pointer, taken before handOver(). The swap moves the pool itself
        // into the other session's package state, and this copy still reaches it in the
        // destructor.
        pool_ = std::any_cast<std::shared_ptr<AutonomousPool>>(a);
        if (pool_->inUse == pool_->sessions.size())
            pool_->sessions.push_back(LocalSession::openInternal(caller.folder(), caller.user()));
        session_ = pool_->sessions[pool_->inUse++].get();
        // Links the sessions so that exec() can look for a break in the caller's session as well.
        session_->autonomousOf = &caller;
        handOver();
    }
    // Undoes the constructor. The swap must come first, while the session is still this call's,
    // and giving it back last keeps a later call from taking it with foreign state in it.
    ~AutonomousCall() {
        handOver();
        session_->autonomousOf = nullptr;
        --pool_->inUse;
    }
    AutonomousCall(const AutonomousCall &) = delete;
    AutonomousCall &operator=(const AutonomousCall &) = delete;
    LocalSession &session() { return *session_; }

private:
    // Swapping works both ways, so the same function lends the state and returns it. As
    // packageState is among what moves, an autonomous unit called from within this one finds the
    // same pool with inUse already raised, and so takes the next session.
    void handOver() {
        std::swap(caller_.packageState, session_->packageState);
        std::swap(caller_.currval, session_->currval);
        std::swap(caller_.outputEnabled, session_->outputEnabled);
        std::swap(caller_.outputLimit, session_->outputLimit);
        std::swap(caller_.outputBytes, session_->outputBytes);
        std::swap(caller_.outputLines, session_->outputLines);
        std::swap(caller_.outputPartial, session_->outputPartial);
        std::swap(caller_.dateFormat, session_->dateFormat);  // one Oracle session: its settings too
    }
    LocalSession &caller_;
    std::shared_ptr<AutonomousPool> pool_;
    LocalSession *session_ = nullptr;
};

// Runs `body` in the session whose transaction unit `u` works in: the caller's,
// or for PRAGMA AUTONOMOUS_TRANSACTION its own, which the unit must end itself
// (ORA-06519 otherwise); an error of the unit rolls that transaction back.
QVariant inTransactionOf(LocalSession &c, const Unit &u, const std::function<QVariant(LocalSession &)> &body) {
    if (!u.autonomous)
        return body(c);
    // Declared before the unit runs and destroyed last, so the rollbacks below still work on the
    // borrowed session before the caller's state is handed back.
    AutonomousCall call(c);
    LocalSession &own = call.session();
    QVariant result;
    try {
        result = body(own);
    } catch (const EOracleError &) {
        own.rollback();
        throw;
    }
    // Reached when the unit ended normally without COMMIT or ROLLBACK. The work is undone before
    // the error is raised, which matches what its message says.
    if (own.inTransaction()) {
        own.rollback();
        oraError(6519, QStringLiteral("active autonomous transaction detected and rolled back"));
    }
    return result;
}

// How a list of statements ended. Anything but Normal stops the lists around it one after another,
// until a loop takes the Exit or Continue in afterBody() or callUnit() takes the Return. The label
// that goes with Exit and Continue travels in exitLabel_.
enum class Flow { Normal, Exit, Continue, Return };

// Subprogram calls nested without SQL between them: past this, ORA-06500 as
// Oracle gives when a runaway recursion has used its memory.
constexpr int maxCallDepth = 5000;

// The name for the bind at index i, counted from 0: bindName(0) is P1, matching the :P1 in the
// piece's text. The first 200 are made once and shared, which saves building a string for each
// bind of each statement.
const QString &bindName(size_t i) {
    static std::vector<QString> names = [] {
        std::vector<QString> v;
        for (int k = 1; k <= 200; ++k)
            v.push_back(QStringLiteral("P%1").arg(k));
        return v;
    }();
    if (i < names.size())
        return names[i];
    // Beyond the table one buffer per thread is reused, so the returned reference holds only until
    // the next such call. Callers copy the name into a Bind or a text at once.
    static thread_local QString more;
    more = QStringLiteral("P%1").arg(i + 1);
    return more;
}

// Declared here because Runner::assign() uses it for package variables, ahead of its definition
// further down.
Decl *packageMember(Unit &pkg, const QString &name, size_t args, const std::vector<CallInfo::Arg> *given = nullptr);

// While it lives, the session's statements run with `owner`'s rights (LocalSession::definer).
struct Acting {
    // The former definer is put back when the guard goes, also when the code under it throws. An
    // owner who is the session's own user is stored as the empty text, so running as oneself and
    // having no definer are one state and compare equal.
    LocalSession &c;
    QString saved;
    Acting(LocalSession &conn, const QString &owner)
        : c(conn), saved(std::exchange(conn.definer, owner == conn.user() ? QString() : owner)) {}
    ~Acting() { c.definer = saved; }
    Acting(const Acting &) = delete;
    Acting &operator=(const Acting &) = delete;
};

// Executes the code of one activation. callUnit() makes a new Runner for a called unit, so SQL%
// attributes, the exceptions being handled and the pending return value are separate per call.
// Variables are not kept here but in the Frames that Unit::active leads to, which is how a nested
// subprogram reaches those of the units around it.
class Runner {
public:
    Runner(LocalSession &c, std::vector<driver::Bind> *binds, const TriggerCall *trigger)
        : c_(c), binds_(binds), trigger_(trigger), definer_(c.definer) {}

    LocalSession &c_;
    // The caller's binds, not owned, and null where there are none, as in package initialisation,
    // trigger bodies run by runTriggerBody() and calls from SQL. Writing through it is how OUT
    // values reach the caller.
    std::vector<driver::Bind> *binds_;
    const TriggerCall *trigger_;
    // A stack: a handler may run a block whose own handler is active, and the last entry is then
    // the one RAISE without a name throws again and SQLCODE reports.
    std::vector<std::exception_ptr> handling_;  // exceptions being handled (RAISE; SQLCODE)
    qlonglong sqlRows_ = 0;
    // Empty until the first statement has run, when SQL%FOUND and SQL%NOTFOUND are both null
    // rather than false.
    std::optional<bool> sqlFound_;
    QVariant returnValue_;
    // The label of the EXIT or CONTINUE under way, empty for the innermost loop. It has a meaning
    // only while a Flow of that kind is travelling up, and afterBody() clears it when the loop
    // meant is reached.
    QString exitLabel_;
    int depth_ = 0;
    // the owner of the stored unit running (LocalSession::definer): whose tables its statements name
    QString definer_;
    bool triggerBody_ = false;  // the block is a trigger's body (run by the database, not compiled by a user)

    // ---------------------------------------------------------------- storage

    Slot &slot(const Decl *d) {
        // The frame is that of the unit that declares the variable, not of the unit running. A
        // local procedure thus sees the variables of the block around it, and in a recursion a
        // name means the innermost activation.
        Frame *f = d->owner->active;
        if (!f)
            oraError(6519, QStringLiteral("active autonomous transaction detected and rolled back"));
        return f->values[size_t(d->slot)];
    }

    // ---------------------------------------------------------------- units

    // Runs an anonymous block or trigger body in a new frame.
    void runTop(Unit &u) {
        Frame f;
        f.values.resize(size_t(u.slotCount));
        Frame *saved = u.active;
        // Parsed blocks are cached and shared, so the same Unit may already be running further
        // out. Its former frame is put back by Restore even when the block throws, since `f` is
        // gone after this function.
        u.active = &f;
        struct Restore {
            Unit &u;
            Frame *saved;
            ~Restore() { u.active = saved; }
        } restore{u, saved};
        // NEW and OLD share one record type made from the columns of whichever row exists, because
        // an insert has no old row and a delete no new one.
        if (trigger_) {
            auto rt = std::make_shared<RecordType>();
            const TriggerRow *any = trigger_->newRow ? trigger_->newRow : trigger_->oldRow;
            if (any)
                for (const QString &col : any->columns) {
                    rt->fields << col.toUpper();
                    rt->types.push_back(otString);
                }
            for (auto [decl, row] : {std::pair{u.newRow, trigger_->newRow}, std::pair{u.oldRow, trigger_->oldRow}}) {
                if (!decl)
                    continue;
                Slot &s = slot(decl);
                s.rtype = rt;
                if (row)
                    s.fields = row->values;
                // The row that does not exist gets a null for each column, so that :OLD.X in an
                // insert trigger reads as null instead of failing.
                while (s.fields.size() < rt->fields.size())
                    s.fields << QVariant();
            }
        }
        runBlock(*u.block, u);
        // Hands values assigned to :NEW back to the firing statement, cut to the number the row
        // came with. An error in the body skips this, leaving the row as it was.
        if (trigger_ && trigger_->newRow && u.newRow)
            trigger_->newRow->values = slot(u.newRow).fields.mid(0, trigger_->newRow->values.size());
    }

    void initDecls(const std::vector<Decl *> &decls) {
        // The order matters: an initial value may use the variables declared before it.
        for (Decl *d : decls) {
            if (d->kind != Decl::Variable && d->kind != Decl::Constant)
                continue;
            Slot &s = slot(d);
            // Emptied first because the slot may hold the value of an earlier entry into the same
            // block, for instance one inside a loop.
            s = Slot();
            if (d->type.kind == TypeSpec::Record)
                s.rtype = d->type.record;
            if (s.rtype)
                for (int i = 0; i < s.rtype->fields.size(); ++i) {
                    // `defaults` may be shorter than `fields` or hold null pointers; both mean
                    // that the field starts as null.
                    const auto &deflt = s.rtype->defaults.size() > size_t(i) ? s.rtype->defaults[size_t(i)] : nullptr;
                    s.fields << (deflt ? fieldValue(*s.rtype, i, eval(*deflt)) : QVariant());
                }
            if (d->type.kind == TypeSpec::Collection && d->type.indexed) {  // a nested table or varray is null until made
                auto c = std::make_shared<Coll>();
                c->byString = d->type.byString;
                s.v = QVariant::fromValue(c);
            }
            if (d->init)
                s.v = convert(eval(*d->init), d->type, d->name);
            else if (d->type.kind == TypeSpec::Record || d->type.kind == TypeSpec::RefCursor)
                s.v = QVariant();
        }
    }

    Flow runBlock(Block &b, Unit &u) {
        // Outside the try on purpose: an error in a declaration's initial value goes to the
        // enclosing block, as in Oracle, and not to the handlers of this one.
        initDecls(b.decls);
        Q_UNUSED(u);
        if (b.handlers.empty())
            return run(b.body);
        try {
            return run(b.body);
        } catch (const EOracleError &e) {
            // ORA-01013 is the user's cancel. It passes every handler, WHEN OTHERS included, or a
            // loop that swallows errors could not be stopped.
            if (e.ErrorCode() == 1013)
                throw;
            const UserError *ue = dynamic_cast<const UserError *>(&e);
            for (auto &h : b.handlers) {
                bool match = h.others;
                // A user exception without a number of its own carries 6510 merely as a stand-by
                // code, so it is not matched by number. The declaration decides for it in the next
                // loop.
                for (int code : h.codes)
                    match |= code == e.ErrorCode() && !(ue && !ue->decl->errorCode);
                // Either this very declaration was raised, or it has an error number and an error
                // of that number came from anywhere. An exception tied to 2292 thus also catches
                // the ORA-02292 of a DELETE.
                for (Decl *d : h.exceptions)
                    match |= (ue && ue->decl == d) || (d->errorCode && d->errorCode == e.ErrorCode());
                if (!match)
                    continue;
                // The push lets RAISE without a name and SQLERRM find the error while the handler
                // runs; Pop takes it off on any way out. An error raised in the handler leaves
                // this function, since the handlers of this block do not cover each other.
                handling_.push_back(std::current_exception());
                struct Pop {
                    std::vector<std::exception_ptr> &v;
                    ~Pop() { v.pop_back(); }
                } pop{handling_};
                return run(h.body);
            }
            throw;
        }
    }

    int nesting_ = 0;  // statement bodies run within each other
    // Runs a statement list, counting how deep such lists are nested. Every sixteenth level goes
    // through deepCall(), so that deeply nested code does not exhaust the thread's stack; the
    // levels between are called directly because the detour has a cost. The counter is lowered on
    // exceptions too.
    Flow run(const std::vector<std::unique_ptr<Stmt>> &body) {
        struct Level {
            int &n;
            ~Level() { --n; }
        } level{++nesting_};
        if (nesting_ % 16 == 0) {
            Flow f = Flow::Normal;
            deepCall([&] { f = runHere(body); });
            return f;
        }
        return runHere(body);
    }

    Flow runHere(const std::vector<std::unique_ptr<Stmt>> &body) {
        for (const auto &s : body) {
            Flow f = located(*s);
            if (f != Flow::Normal)
                return f;
        }
        return Flow::Normal;
    }

    const Unit *unitOf_ = nullptr;  // for error positions
    std::shared_ptr<const QString> text_;

    // Runs a statement and gives an error that has no position the statement's own. The innermost
    // statement does so first, and those around it leave a position already set alone, so the
    // report names the line that failed and not the loop or block about it.
    Flow located(Stmt &s) {
        try {
            return exec(s);
        } catch (const UserError &e) {
            // User exceptions are caught apart and before the general case, because they must be
            // thrown on as UserError to keep their declaration.
            if (e.ErrorLine() > 0)
                throw;
            int line, col;
            position(s.pos, line, col);
            throw UserError(e, line, col);
        } catch (const EOracleError &e) {
            // For these three kinds a line in the error counts within the SQL statement's text and
            // would mislead in the unit, so it is replaced by the place of the statement.
            if (e.ErrorLine() > 0 && s.kind != Stmt::Dml && s.kind != Stmt::SelectInto && s.kind != Stmt::Lock)
                throw;
            int line, col;
            position(s.pos, line, col);
            throw EOracleError(e.ErrorCode(), e.Message(), line, col);
        }
    }

    void position(int pos, int &line, int &col) const {
        if (!text_) {
            line = col = 0;
            return;
        }
        lineAndColumn(*text_, pos, line, col);
        if (trigger_)
            line += trigger_->bodyLine - 1;
    }

    // ---------------------------------------------------------------- statements

    Flow exec(Stmt &s) {
        for (const LocalSession *c = &c_; c; c = c->autonomousOf)  // Break reaches the caller's session
            c->checkBreak();
        switch (s.kind) {
        case Stmt::Null:
            return Flow::Normal;
        case Stmt::Assign:
            assign(*s.target, eval(*s.expr));
            return Flow::Normal;
        case Stmt::If:
            for (auto &[cond, body] : s.branches)
                if (truth(*cond))
                    return run(body);
            return run(s.otherwise);
        case Stmt::CaseStmt: {
            // The selector is evaluated once, however many WHEN branches follow. A null selector
            // or WHEN value gives no comparison result, which is not equal to 0, so the branch is
            // not taken; CASE x WHEN NULL does not find a null x.
            QVariant selector = s.expr ? eval(*s.expr) : QVariant();
            for (auto &[cond, body] : s.branches) {
                bool hit = s.expr ? compare(selector, eval(*cond)) == 0 : truth(*cond);
                if (hit)
                    return run(body);
            }
            // Without an ELSE part a CASE statement that finds no branch is an error. A CASE
            // expression gives null in the same situation, see evalHere().
            if (!s.hasElse)
                oraError(6592, QStringLiteral("CASE not found while executing CASE statement"));
            return run(s.otherwise);
        }
        case Stmt::Loop:
        case Stmt::While:
            for (;;) {
                // Checked on each pass as well, since a loop with an empty body runs no statement
                // that would notice a break.
                c_.checkBreak();
                if (s.kind == Stmt::While && !truth(*s.expr))
                    return Flow::Normal;
                if (auto r = afterBody(run(s.body), s))
                    return *r;
            }
        case Stmt::ForRange: {
            // Both bounds are evaluated once, before the first pass, so changes the body makes to
            // variables used in them do not alter the number of passes.
            QVariant lo = number(nonNull(eval(*s.low))), hi = number(nonNull(eval(*s.high)));
            // Bounds are rounded to the nearest whole number, halves away from zero: 1 .. 2.5 runs
            // for 1, 2 and 3.
            qlonglong a = std::llround(lo.toDouble()), b = std::llround(hi.toDouble());
            Slot &v = slot(s.loopVar);
            // REVERSE swaps the start and not the way the bounds are written: REVERSE 1 .. 3 gives
            // 3, 2, 1. If the low bound is above the high one the body does not run. The count is
            // kept in `i` and copied to the variable's slot at each pass.
            for (qlonglong i = s.reverse ? b : a; s.reverse ? i >= a : i <= b; s.reverse ? --i : ++i) {
                c_.checkBreak();
                v.v = i;
                if (auto r = afterBody(run(s.body), s))
                    return *r;
            }
            return Flow::Normal;
        }
        case Stmt::ForCursor:
            return forCursor(s);
        case Stmt::Exit:
        case Stmt::Continue:
            // WHEN with a false or null condition lets the loop go on, because truth() takes null
            // for false.
            if (s.expr && !truth(*s.expr))
                return Flow::Normal;
            exitLabel_ = s.label;
            return s.kind == Stmt::Exit ? Flow::Exit : Flow::Continue;
        case Stmt::Open:
            openCursor(*s.cursor, s.args);
            return Flow::Normal;
        case Stmt::OpenFor:
            openFor(s);
            return Flow::Normal;
        case Stmt::Fetch:
            fetch(s);
            return Flow::Normal;
        case Stmt::Close: {
            // The state stays in the slot with `open` false, so %ISOPEN answers false afterwards
            // while a second CLOSE or a fetch gives ORA-01001. Dropping `rows` frees the driver's
            // statement at once.
            Slot &sl = slot(s.cursor);
            if (!sl.cursor || !sl.cursor->open)
                oraError(1001, QStringLiteral("invalid cursor"));
            sl.cursor->open = false;
            sl.cursor->rows.reset();
            sl.cursor->held.clear();
            return Flow::Normal;
        }
        case Stmt::SelectInto:
            selectInto(s);
            return Flow::Normal;
        case Stmt::Dml: {
            int rows = 0;
            runSql(*s.sql, rows);
            // Set after the statement has succeeded; one that fails leaves the SQL% attributes of
            // the statement before it.
            sqlRows_ = rows;
            sqlFound_ = rows > 0;
            return Flow::Normal;
        }
        case Stmt::Lock: {
            // Needed by runSql() but not recorded: LOCK TABLE leaves SQL%ROWCOUNT and SQL%FOUND as
            // they were.
            int rows = 0;
            runSql(*s.sql, rows);
            return Flow::Normal;
        }
        case Stmt::ExecImmediate:
            executeImmediate(s);
            return Flow::Normal;
        case Stmt::Commit:
            c_.commit();
            return Flow::Normal;
        case Stmt::Rollback:
        case Stmt::Savepoint:
            rollbackOrSavepoint(s);
            return Flow::Normal;
        case Stmt::Raise:
            // Three forms: an exception declared in the code, a predefined one known by its
            // number, and RAISE alone, which throws the handled error again. The last rethrows the
            // same exception object, so its code, position and declaration are kept.
            if (s.exception)
                throw UserError(s.exception);
            if (s.raiseCode)
                oraError(s.raiseCode, raiseText(s.raiseCode));
            if (handling_.empty())
                oraError(6510, QStringLiteral("PL/SQL: unhandled user-defined exception"));
            std::rethrow_exception(handling_.back());
        case Stmt::Return:
            // Kept as evaluated. callUnit() converts it to the function's return type once the
            // body has ended.
            if (s.expr)
                returnValue_ = eval(*s.expr);
            return Flow::Return;
        case Stmt::CallStmt:
            call(*s.call, false);
            return Flow::Normal;
        case Stmt::BlockStmt:
            // A nested block uses this Runner and the unit's frame. Its variables have slots of
            // their own there, so no new frame is needed.
            return runBlock(*s.block, *unitOfBlock_);
        case Stmt::CollectionOp:
            method(*s.expr);
            return Flow::Normal;
        }
        return Flow::Normal;
    }
    // The unit whose code this Runner executes. runSql() looks at its kind to report a misspelt
    // name in an anonymous block as a compile error.
    Unit *unitOfBlock_ = nullptr;

    Flow forCursor(Stmt &s) {
        openCursor(*s.cursor, s.args);
        auto state = slot(s.cursor).cursor;
        // Closes the cursor on every way out: the last row, EXIT, RETURN or an exception. It is
        // built after openCursor(), so when that fails because the cursor is already open, the
        // opening made elsewhere is left alone.
        struct Close {
            Runner &r;
            Decl *c;
            ~Close() {
                Slot &sl = r.slot(c);
                if (sl.cursor) {
                    sl.cursor->open = false;
                    sl.cursor->rows.reset();
                    sl.cursor->held.clear();
                }
            }
        } close{*this, s.cursor};
        Slot &rec = slot(s.loopVar);
        for (;;) {
            c_.checkBreak();
            if (!fetchRow(*state))
                return Flow::Normal;
            // The record takes its type from the query, so its fields are the names and aliases of
            // the select list.
            rec.rtype = state->type;
            rec.fields = state->current;
            if (auto r = afterBody(run(s.body), s))
                return *r;
        }
    }

    void rollbackOrSavepoint(const Stmt &s) {
        // A plain ROLLBACK ends the transaction through the session. ROLLBACK TO and SAVEPOINT go
        // through the session's SQL instead, since they leave it open.
        if (s.kind == Stmt::Rollback && s.label.isEmpty()) {
            c_.rollback();
            return;
        }
        std::vector<driver::Bind> none;
        int rows = 0;
        c_.run(s.kind == Stmt::Rollback ? QStringLiteral("ROLLBACK TO ") + s.label : QStringLiteral("SAVEPOINT ") + s.label,
               none, rows, -1);
    }

    static QString raiseText(int code) {
        switch (code) {
        case 1403: return QStringLiteral("no data found");
        case 1422: return QStringLiteral("exact fetch returns more than requested number of rows");
        case 1: return QStringLiteral("unique constraint violated");
        case 1476: return QStringLiteral("divisor is equal to zero");
        case 6502: return QStringLiteral("PL/SQL: numeric or value error");
        case 1722: return QStringLiteral("invalid number");
        case 1001: return QStringLiteral("invalid cursor");
        case 6511: return QStringLiteral("PL/SQL: cursor already open");
        case 6592: return QStringLiteral("CASE not found while executing CASE statement");
        default: return QStringLiteral("PL/SQL: error");
        }
    }

    // After one run of a loop's body: nothing to go on looping, else the flow
    // the loop statement ends with (Normal when this loop is left).
    std::optional<Flow> afterBody(Flow f, const Stmt &loop) {
        if (f == Flow::Normal)
            return std::nullopt;
        if (f == Flow::Return)
            return Flow::Return;
        // Example: EXIT OUTER inside an inner loop labelled INNER. The inner loop returns the Exit
        // and leaves exitLabel_ set, so that the outer one finds its own label, clears it and ends
        // normally. A CONTINUE with a label travels the same way and then goes on with the next
        // pass.
        if (!exitLabel_.isEmpty() && exitLabel_ != loop.label)
            return f;  // an outer loop's EXIT / CONTINUE
        exitLabel_.clear();
        if (f == Flow::Continue)
            return std::nullopt;
        return Flow::Normal;
    }

    static QVariant nonNull(const QVariant &v) {
        if (isNull(v))
            valueError(QStringLiteral("NULL index value"));
        return v;
    }

    // ---------------------------------------------------------------- SQL

    std::unique_ptr<driver::Cursor> runSql(const SqlPiece &p, int &rows) {
        std::vector<driver::Bind> b;
        b.reserve(p.binds.size() + p.outerBinds.size() + 1);
        for (size_t i = 0; i < p.binds.size(); ++i) {
            QVariant v = forSql(eval(*p.binds[i]));
            b.push_back({bindName(i), bindType(v), v, {}});
        }
        // Binds of the caller keep their own names. One the caller did not supply is left out
        // here, and the session decides what that means for the statement.
        for (const QString &n : p.outerBinds)
            if (driver::Bind *x = findBind(n))
                b.push_back(*x);
        // WHERE CURRENT OF is turned into a condition on the ROWID of the row last fetched, so the
        // cursor has to be open. The ROWID is there for cursors declared FOR UPDATE, whose query
        // delivers it as first column.
        if (p.currentOf) {
            Slot &s = slot(p.currentOf);
            if (!s.cursor || !s.cursor->open)
                oraError(1001, QStringLiteral("invalid cursor"));
            b.push_back({QStringLiteral("PCUR"), otString, s.cursor->currentRowid, {}});
        }
        // Scanned at the first run and kept in the piece, which belongs to the parsed unit; a
        // statement in a loop is tokenized once.
        if (p.tokens.empty()) {
            p.runText = p.text;
            p.tokens = tokenize(p.runText);
        }
        const QString *text = &p.runText;
        const std::vector<Token> *tokens = &p.tokens;
        // In a unit of another owner the names in the statement mean that owner's objects, so the
        // text is rewritten for it. The result is cached for one owner and made anew when a
        // different one runs the piece; an empty text records that no change was needed.
        if (!definer_.isEmpty() && definer_ != c_.user()) {
            if (p.definer != definer_) {
                p.definer = definer_;
                p.definerText = asDefiner(c_, definer_, p.tokens);
                p.definerTokens = p.definerText.isEmpty() ? std::vector<Token>{} : tokenize(p.definerText);
            }
            if (!p.definerText.isEmpty()) {
                text = &p.definerText;
                tokens = &p.definerTokens;
            }
        }
        std::unique_ptr<driver::Cursor> cur;
        // Noted before the run. The comparison with namingFailedAt() below tells an unknown name
        // in this very statement from one further down, for example in a trigger it fires, which
        // must keep its own error.
        const int depth = c_.runDepth() + 1;
        try {
            cur = c_.run(*text, *tokens, b, rows, -1);
        } catch (const EOracleError &e) {
            // a block's own statement naming what is not there (or not for this user): Oracle
            // refuses the block when it compiles it
            const int code = e.ErrorCode();
            // Just for a user's anonymous block: a stored unit and a trigger body keep the SQL
            // error as it is. 904 is an unknown column, 942 an unknown table and 1031 a missing
            // right.
            if (unitOfBlock_ && unitOfBlock_->kind == Unit::Anonymous && !trigger_ && !triggerBody_ &&
                c_.namingFailedAt() == depth &&
                (code == 904 || code == 942 || code == 1031)) {
                // the place in the block: the statement's place plus the error's within it
                int off = 0;
                for (int l = 1; off < text->size() && l < e.ErrorLine(); ++off)
                    if ((*text)[off] == QLatin1Char('\n'))
                        ++l;
                if (e.ErrorLine() > 0)
                    off += std::max(0, e.ErrorPosition() - 1);
                int line = e.ErrorLine(), col = e.ErrorPosition();
                if (text_)
                    lineAndColumn(*text_, p.pos + off, line, col);
                throw EOracleError(6550,
                                   EOracleError::format(6550, QStringLiteral("line %1, column %2:\nPL/SQL: %3")
                                                                  .arg(line).arg(col).arg(e.Message())),
                                   line, col);
            }
            throw;
        }
        // RETURNING ... INTO :binds of the caller
        for (const QString &n : p.outerBinds)
            if (driver::Bind *x = findBind(n))
                for (auto &y : b)
                    if (y.name == n)
                        x->value = y.value;
        return cur;
    }

    // Null when the Runner has no binds or none of that name; callers must check. The pointer
    // leads into the caller's vector and is meant for immediate use.
    driver::Bind *findBind(const QString &n) {
        if (!binds_)
            return nullptr;
        for (auto &b : *binds_)
            if (b.name == n)
                return &b;
        return nullptr;
    }

    void openCursor(Decl &c, const std::vector<ExprPtr> &args) {
        Slot &s = slot(&c);
        if (s.cursor && s.cursor->open)
            oraError(6511, QStringLiteral("PL/SQL: cursor already open"));
        for (size_t i = 0; i < c.cursorParams.size(); ++i) {
            const Param &p = c.cursorParams[i];
            // The argument given, else the parameter's default, else null. The value goes into the
            // parameter's own slot, where the cursor's query reads it as a variable when runSql()
            // evaluates its binds; the parameters must therefore be set before the query is run.
            QVariant v = i < args.size() && args[i] ? eval(*args[i]) : p.defaultValue ? eval(*p.defaultValue) : QVariant();
            slot(p.decl).v = convert(v, p.type, p.name);
        }
        auto st = std::make_shared<CursorState>();
        int rows = 0;
        st->rows = runSql(*c.query, rows);
        st->rowid = c.forUpdate;
        if (st->rows) {
            auto rt = std::make_shared<RecordType>();
            const auto &cols = st->rows->columns();
            // With FOR UPDATE column 0 is the ROWID, which the program did not ask for, so the
            // record type starts at column 1.
            for (size_t i = c.forUpdate ? 1 : 0; i < cols.size(); ++i) {
                rt->fields << cols[i].name.toUpper();
                rt->types.push_back(cols[i].type);
            }
            st->type = rt;
            if (c.forUpdate) {  // rows this session changes are read as they were at OPEN
                st->holding = true;
                const int n = int(cols.size());
                // Rows are held with their ROWID still in front; fetch() takes it off, as it does
                // for streamed rows.
                while (st->rows->next()) {
                    QVariantList row;
                    row.reserve(n);
                    for (int i = 0; i < n; ++i)
                        row << st->rows->value(i);
                    st->held.push_back(std::move(row));
                }
                st->rows.reset();
            }
        }
        // The new state goes into the slot last. If the query fails, the cursor still counts as
        // closed and can be opened again.
        st->open = true;
        s.cursor = st;
    }

    // Fetches a row and updates what the cursor attributes report. %FOUND changes with each
    // attempt, %ROWCOUNT just with a row: after the fetch that finds the end of three rows, they
    // are false and 3.
    bool fetchRow(CursorState &st) {
        if (!st.open)
            oraError(1001, QStringLiteral("invalid cursor"));
        bool got = st.fetch();
        st.found = got;
        if (got)
            ++st.count;
        return got;
    }

    void openFor(Stmt &s) {
        std::unique_ptr<driver::Cursor> cur;
        int rows = 0;
        // A query written in the unit has its variables already turned into binds. One given as
        // text is evaluated first and gets its binds from USING.
        if (s.sql) {
            cur = runSql(*s.sql, rows);
        } else {
            QString sql = text(eval(*s.expr));
            std::vector<driver::Bind> b = usingBinds(sql, s);
            cur = c_.run(sql, b, rows, -1);
        }
        // A cursor opened for the caller's bind is handed over whole: bind and value share its
        // ownership, so it outlives this unit and the caller reads the rows itself.
        if (s.target->kind == Expr::BindVar) {
            driver::Bind *b = findBind(s.target->name);
            if (!b)
                oraError(1008, QStringLiteral("not all variables bound"));
            if (b->type != otCursor)
                oraError(6550, QStringLiteral("PLS-00382: expression is of wrong type"));
            b->cursor = std::shared_ptr<driver::Cursor>(std::move(cur));
            b->value = QVariant::fromValue(b->cursor);
            return;
        }
        Slot &sl = slot(s.target->decl);
        auto st = std::make_shared<CursorState>();
        st->rows = std::move(cur);
        if (st->rows) {
            auto rt = std::make_shared<RecordType>();
            for (const auto &col : st->rows->columns()) {
                rt->fields << col.name.toUpper();
                rt->types.push_back(col.type);
            }
            st->type = rt;
        }
        // Unlike openCursor() there is no complaint when the variable is already open. Its former
        // state is replaced and released, as OPEN ... FOR does in Oracle.
        st->open = true;
        sl.cursor = st;
    }

    void fetch(Stmt &s) {
        std::shared_ptr<CursorState> st;
        if (s.cursor) {
            st = slot(s.cursor).cursor;
        } else {
            oraError(3001, EOracleError::format(3001, QStringLiteral("unimplemented feature: FETCH from a bind variable")));
        }
        if (!st)
            oraError(1001, QStringLiteral("invalid cursor"));
        if (!fetchRow(*st))
            return;  // the targets keep their values, as Oracle does
        intoTargets(s.into, st->current, st->type);
    }

    void intoTargets(const std::vector<ExprPtr> &into, const QVariantList &row, const RecordTypeRef &type) {
        // A single record variable takes the whole row. With anything else there must be one
        // target for each column.
        if (into.size() == 1 && into[0]->kind == Expr::Var && into[0]->decl->type.kind == TypeSpec::Record) {
            Slot &r = slot(into[0]->decl);
            // A record whose type is already known must have as many fields as the row has
            // columns; they are matched by place and not by name. One without a type takes that of
            // the query.
            if (r.rtype && r.rtype->fields.size() != row.size())
                oraError(6504, QStringLiteral("PL/SQL: Return types of Result Set variables or query do not match"));
            if (!r.rtype)
                r.rtype = type;
            r.fields = row;
            for (int i = 0; i < r.fields.size() && size_t(i) < r.rtype->specs.size(); ++i)
                r.fields[i] = fieldValue(*r.rtype, i, r.fields[i]);
            return;
        }
        // Two targets for a row of three columns give ORA-00913, three for a row of two ORA-00947.
        // This is checked before the first assignment, so no target has changed when it fails.
        if (into.size() != size_t(row.size()))
            oraError(into.size() < size_t(row.size()) ? 913 : 947,
                     into.size() < size_t(row.size()) ? QStringLiteral("too many values") : QStringLiteral("not enough values"));
        for (size_t i = 0; i < into.size(); ++i)
            assign(*into[i], row[int(i)]);
    }

    void selectInto(Stmt &s) {
        int rows = 0;
        auto cur = runSql(*s.sql, rows);
        // The attributes are set before the exception is raised, so a handler for NO_DATA_FOUND
        // sees SQL%ROWCOUNT as 0 and SQL%NOTFOUND as true.
        if (!cur || !cur->next()) {
            sqlRows_ = 0;
            sqlFound_ = false;
            oraError(1403, QStringLiteral("no data found"));
        }
        // The row is copied before the cursor is asked for a second one, since moving on replaces
        // the values it gives.
        QVariantList row;
        const int n = int(cur->columns().size());
        for (int i = 0; i < n; ++i)
            row << cur->value(i);
        if (cur->next()) {
            sqlRows_ = 1;  // as Oracle: the row fetched, not how many there are
            sqlFound_ = true;
            oraError(1422, QStringLiteral("exact fetch returns more than requested number of rows"));
        }
        auto rt = std::make_shared<RecordType>();
        for (const auto &col : cur->columns()) {
            rt->fields << col.name.toUpper();
            rt->types.push_back(col.type);
        }
        sqlRows_ = 1;
        sqlFound_ = true;
        intoTargets(s.into, row, rt);
    }

    // Binds of dynamic SQL: USING values by the order of the placeholders' first appearance.
    std::vector<driver::Bind> usingBinds(const QString &sql, const Stmt &s) {
        std::vector<driver::Bind> b;
        // The placeholders' names, each listed once: a text with :a, :b and :a again needs two
        // USING arguments, not three. Names are compared in upper case, without the colon.
        QStringList names;
        for (const Token &t : significant(sql))
            if (t.is(Token::Bind) && !names.contains(t.text.mid(1).toUpper()))
                names << t.text.mid(1).toUpper();
        if (names.size() > int(s.args.size()))
            oraError(1008, QStringLiteral("not all variables bound"));
        for (int i = 0; i < names.size(); ++i) {
            // An OUT argument that is neither a variable nor a bind, such as a record field, goes
            // in as null and is not evaluated; it just receives a value afterwards.
            QVariant v = s.usingOut[size_t(i)] && s.args[size_t(i)]->kind != Expr::Var && s.args[size_t(i)]->kind != Expr::BindVar
                             ? QVariant()
                             : forSql(eval(*s.args[size_t(i)]));
            TOracleType t = bindType(v);
            // A null says nothing about its type and would be bound as text, so the variable's
            // declared type is used for it.
            if (s.args[size_t(i)]->kind == Expr::Var && s.args[size_t(i)]->decl->type.kind == TypeSpec::Scalar && isNull(v))
                t = s.args[size_t(i)]->decl->type.type;
            b.push_back({names[i], t, v, {}});
        }
        return b;
    }

    void executeImmediate(Stmt &s) {
        QString sql = text(eval(*s.expr)).trimmed();
        if (sql.isEmpty())
            oraError(900, QStringLiteral("invalid SQL statement"));
        std::vector<driver::Bind> b = usingBinds(sql, s);
        auto tokens = tokenize(sql);
        auto sig = significant(tokens);
        int rows = 0;
        // A text that starts with BEGIN, DECLARE or a label is a PL/SQL block and runs as one,
        // with the binds passed by reference so that its OUT values come back in `b`. Anything
        // else goes to the session as SQL.
        if (!sig.empty() && (sig[0].word("BEGIN") || sig[0].word("DECLARE") || sig[0].op("<<"))) {
            runPlsql(c_, sql, tokens, b);
        } else {
            // A plain SQL statement must not end in a semicolon when run dynamically, while a
            // block does. The last significant token is looked at, so blanks and comments after it
            // make no difference.
            if (!sig.empty() && sig.back().op(";"))
                oraError(911, QStringLiteral("invalid character"));
            auto cur = c_.run(sql, b, rows, -1);
            if (!s.into.empty()) {
                if (!cur || !cur->next())
                    oraError(1403, QStringLiteral("no data found"));
                QVariantList row;
                for (int i = 0; i < int(cur->columns().size()); ++i)
                    row << cur->value(i);
                if (cur->next())
                    oraError(1422, QStringLiteral("exact fetch returns more than requested number of rows"));
                intoTargets(s.into, row, nullptr);
                rows = 1;
            }
        }
        // After a PL/SQL block `rows` is still 0, so SQL%ROWCOUNT is 0 and SQL%FOUND false
        // whatever the block did inside.
        sqlRows_ = rows;
        sqlFound_ = rows > 0;
        // OUT values go back by position, since usingBinds() made `b` in the order of the
        // arguments.
        for (size_t i = 0; i < b.size() && i < s.args.size(); ++i)
            if (s.usingOut[i])
                assign(*s.args[i], b[i].value);
    }

    // ---------------------------------------------------------------- values

    QVariant convert(const QVariant &v, const TypeSpec &t, const QString &name) {
        Q_UNUSED(name);
        // Null fits each type here. NOT NULL is a property of the variable and is checked by
        // assign() before it calls this.
        if (isNull(v))
            return {};
        switch (t.kind) {
        case TypeSpec::Boolean:
            if (v.typeId() != QMetaType::Bool)
                oraError(6550, QStringLiteral("PLS-00382: expression is of wrong type"));
            return v;
        case TypeSpec::Record:
        case TypeSpec::RefCursor:
            return v;
        case TypeSpec::Collection: {
            if (!v.canConvert<CollRef>() || !v.value<CollRef>())
                oraError(6550, QStringLiteral("PLS-00382: expression is of wrong type"));
            // Assigning a collection copies its elements, as PL/SQL does. Sharing the pointer
            // would make a change to one variable show in the other.
            auto copy = std::make_shared<Coll>(*v.value<CollRef>());
            return QVariant::fromValue(copy);
        }
        case TypeSpec::Scalar:
            break;
        }
        switch (t.type) {
        case otInteger:
        case otFloat: {
            if (isDate(v))
                valueError(QStringLiteral("character to number conversion error"));
            QVariant n = number(v);
            // Rounds to the declared scale: 3.14159 in a NUMBER(5,2) becomes 3.14. An integer type
            // without precision uses scale 0, and is skipped when the value is whole already.
            if (t.scaled || (t.integer && n.typeId() == QMetaType::Double)) {
                ColumnType c;
                c.kind = ColumnType::Number;
                c.scaled = true;
                c.precision = t.scaled ? t.precision : 0;
                c.scale = t.scaled ? t.scale : 0;
                try {
                    n = toNumberColumn(n, c);  // rounds in decimal as a column does
                } catch (const EOracleError &e) {
                    if (e.ErrorCode() == 1438)
                        valueError(QStringLiteral("number precision too large"));
                    throw;
                }
            }
            // Checked after rounding, on the value that would be stored: a PLS_INTEGER holds at
            // most 2147483647.
            if (t.pls && !isNull(n) && (n.toLongLong() > INT_MAX || n.toLongLong() < INT_MIN))
                oraError(1426, QStringLiteral("numeric overflow"));
            if (t.bounded && n.toLongLong() < t.least)
                oraError(6502, QStringLiteral("PL/SQL: numeric or value error"));
            return n;
        }
        case otDate:
            if (isDate(v))
                return v;
            if (v.typeId() == QMetaType::QString)  // Oracle's error of the conversion, as TO_DATE gives it
                return QVariant(textToDate(c_, v.toString()));
            try {
                return convertTo(v, otDate);
            } catch (const EOracleError &) {
                valueError(QStringLiteral("character to date conversion error"));
            }
        case otString:
        case otLong:
        case otCLOB: {
            // Dates use the session's format when they become text, so a changed date format shows
            // in the assignments that follow.
            QString s = isDate(v) ? dateToText(c_, v.toDateTime()) : text(v);
            // A size of 0 means no limit. callUnit() relies on this to pass arguments without
            // regard to the parameter's length; it switches the padding below off too, since
            // padding to width 0 changes nothing. With CHAR(5), 'AB' becomes AB and three blanks.
            if (t.size > 0 && s.size() > t.size)
                valueError(QStringLiteral("character string buffer too small"));
            if (t.blankPadded && !s.isEmpty())
                s = s.leftJustified(t.size);
            return s;
        }
        default:
            return v;
        }
    }

    // Stores a value in whatever the target expression names, converting it to the declared type
    // where there is one. Whole records do not come this way: intoTargets() and callUnit() copy
    // their fields directly.
    void assign(const Expr &target, const QVariant &value) {
        switch (target.kind) {
        case Expr::Var: {
            Slot &s = slot(target.decl);
            if (target.decl->type.kind == TypeSpec::Record)
                oraError(6550, QStringLiteral("PLS-00382: expression is of wrong type"));
            if (target.decl->notNull && isNull(value))
                valueError(QStringLiteral("NULL value assigned to a variable declared NOT NULL"));
            s.v = convert(value, target.decl->type, target.decl->name);
            return;
        }
        case Expr::Field:
        case Expr::BindField: {
            Slot &s = slot(target.decl);
            // fieldIndex() comes first, as it also fills up missing fields, so the index is valid
            // for the write. A field of :NEW or :OLD has no declared type and takes the value
            // unchanged.
            int i = fieldIndex(target, s);
            s.fields[i] = target.kind == Expr::BindField ? value : fieldValue(*s.rtype, i, value);
            return;
        }
        case Expr::Element: {
            Coll &c = collection(target.decl);
            QVariant v = convert(value, *target.decl->type.element, target.decl->name);
            QVariant key = eval(*target.args[0]);
            if (isNull(key))
                valueError(QStringLiteral("NULL index table key value"));
            // Nested tables and varrays must have room already, so writing past the end is an
            // error; for an associative array a new key simply makes a new element.
            subscriptInRange(target.decl, c, key);
            if (c.byString)
                c.strs[text(key)] = v;
            else
                c.ints[number(key).toLongLong()] = v;
            return;
        }
        case Expr::BindVar: {
            driver::Bind *b = findBind(target.name);
            if (!b)
                oraError(1008, QStringLiteral("not all variables bound"));
            if (b->type == otCursor) {
                if (!value.canConvert<driver::CursorRef>() || !value.value<driver::CursorRef>())
                    oraError(6550, QStringLiteral("PLS-00382: expression is of wrong type"));
                b->cursor = value.value<driver::CursorRef>();
                return;
            }
            b->value = value.typeId() == QMetaType::Bool ? QVariant() : convertTo(value, b->type);
            return;
        }
        case Expr::Call: {
            // a variable of a stored package's declared part
            const CallInfo &ci = *target.call;
            // Reaching the package sets it up if this is its first use and makes its frame the
            // active one, which slot() below depends on. `keep` holds the unit until the
            // assignment is done.
            std::shared_ptr<Unit> keep = packageInstance(ci.storedOwner, ci.storedPackage);
            const Decl *d = packageMember(*keep, ci.storedName, 0);
            // A variable of the package body is reported exactly like one that does not exist, so
            // its name stays private.
            if (!d || !d->isPublic)
                oraError(6550, QStringLiteral("PLS-00302: component '%1' must be declared").arg(ci.storedName));
            if (d->kind != Decl::Variable || d->type.kind == TypeSpec::Record || d->type.kind == TypeSpec::RefCursor ||
                d->type.kind == TypeSpec::Collection)
                oraError(6550, QStringLiteral("PLS-00363: expression '%1' cannot be used as an assignment target")
                                   .arg(ci.path.join(QLatin1Char('.'))));
            if (d->notNull && isNull(value))
                valueError(QStringLiteral("NULL value assigned to a variable declared NOT NULL"));
            slot(d).v = convert(value, d->type, d->name);
            return;
        }
        default:
            oraError(6550, QStringLiteral("PLS-00363: expression cannot be used as an assignment target"));
        }
    }

    // A value assigned to field i of a record: of the field's declared type when it has one.
    QVariant fieldValue(const RecordType &rt, int i, const QVariant &v) {
        // `specs` may be shorter than the field list or have no entry for a field; then just the
        // basic type is known and no length or precision is applied.
        if (size_t(i) < rt.specs.size() && rt.specs[size_t(i)])
            return convert(v, *rt.specs[size_t(i)], rt.fields[i]);
        TypeSpec ft;
        ft.type = rt.types[size_t(i)];
        return convertField(v, ft);
    }

    // The weaker conversion for fields of which only the basic type is known: text going into a
    // number field becomes a number, and anything else stays as it is.
    QVariant convertField(const QVariant &v, const TypeSpec &t) {
        if (isNull(v))
            return {};
        if ((t.type == otInteger || t.type == otFloat) && !isNumber(v))
            return number(v);
        return v;
    }

    int fieldIndex(const Expr &e, Slot &s) {
        if (!s.rtype)
            oraError(6530, QStringLiteral("Reference to uninitialized composite"));
        // The index found last is kept in the expression with the type it belongs to, so a field
        // read in a loop is searched for once. A record that has got another type has another
        // address and is searched again.
        if (e.cachedType == s.rtype.get())
            return e.cachedIndex;
        // The name of a trigger row's field has the row in front, as in NEW.ID; dropping four
        // characters leaves ID, the column.
        QString field = e.kind == Expr::BindField ? e.name.mid(4) : e.name;
        int i = s.rtype->indexOf(field);
        if (i < 0)
            oraError(6550, QStringLiteral("PLS-00302: component '%1' must be declared").arg(field));
        while (s.fields.size() < s.rtype->fields.size())
            s.fields << QVariant();
        e.cachedType = s.rtype.get();
        e.cachedIndex = i;
        return i;
    }

    // A condition holds when it is true; false and null both count as not true. A value that is no
    // boolean is an error rather than being read as zero or non-zero.
    bool truth(const Expr &e) {
        QVariant v = eval(e);
        return !isNull(v) && v.typeId() == QMetaType::Bool ? v.toBool() : (!isNull(v) && boolOf(v));
    }
    static bool boolOf(const QVariant &v) {
        if (v.typeId() == QMetaType::Bool)
            return v.toBool();
        oraError(6550, QStringLiteral("PLS-00382: expression is of wrong type"));
    }

    // The way into the evaluation of any subexpression. Each 64th level of the tree goes through
    // deepCall(), which guards the stack on very long expressions such as a chain of thousands of
    // ||.
    QVariant eval(const Expr &e) {
        if (e.height % 64 == 0) {  // every so often down a deep tree: is there stack left?
            QVariant v;
            deepCall([&] { v = evalHere(e); });
            return v;
        }
        return evalHere(e);
    }

    QVariant evalHere(const Expr &e) {
        switch (e.kind) {
        case Expr::Literal:
            return e.value;
        case Expr::Var: {
            Slot &s = slot(e.decl);
            // The reference points to the driver's cursor but shares ownership of the whole
            // CursorState, so the state stays alive as long as somebody holds the value.
            if (e.decl->type.kind == TypeSpec::RefCursor || e.decl->kind == Decl::CursorDecl)
                return s.cursor ? QVariant::fromValue(driver::CursorRef(std::shared_ptr<driver::Cursor>(s.cursor, s.cursor->rows.get())))
                                : QVariant();
            return s.v;
        }
        case Expr::Field:
        case Expr::BindField: {
            Slot &s = slot(e.decl);
            int i = fieldIndex(e, s);
            return s.fields.value(i);
        }
        case Expr::BindVar: {
            driver::Bind *b = findBind(e.name);
            if (!b)
                oraError(1008, QStringLiteral("not all variables bound"));
            return b->value;
        }
        case Expr::CursorAttr:
        case Expr::SqlAttr:
        case Expr::SqlCode:
        case Expr::SqlErrm:
        case Expr::Predicate:
            return attribute(e);
        case Expr::Unary: {
            QVariant v = eval(*e.args[0]);
            // NOT of null is null, not true, which is why this comes before the general null test
            // for the signs.
            if (e.name == QLatin1String("NOT"))
                return isNull(v) ? QVariant() : QVariant(!boolOf(v));
            if (isNull(v))
                return {};
            QVariant n = number(v);
            if (e.name == QLatin1String("+"))
                return n;
            return isInteger(n) ? QVariant(-n.toLongLong()) : QVariant(-n.toDouble());
        }
        case Expr::Binary:
            return plsRange(e, binary(e));
        case Expr::IsNull: {
            bool n = isNull(eval(*e.args[0]));
            return e.negated ? !n : n;
        }
        case Expr::Like:
        case Expr::Between:
        case Expr::InList:
            return condition(e);
        case Expr::Case: {
            size_t i = 0;
            QVariant selector;
            // `negated` marks the form with a selector, and `value` holds the number of WHEN
            // pairs. CASE x WHEN 1 THEN 'a' ELSE 'b' END has the arguments x, 1, 'a', 'b' and one
            // pair; if 1 does not match, i ends at 3, the ELSE. Without an ELSE it ends past the
            // last argument and the result is null.
            if (e.negated)
                selector = eval(*e.args[i++]);
            int pairs = e.value.toInt();
            for (int p = 0; p < pairs; ++p, i += 2) {
                bool hit = e.negated ? compare(selector, eval(*e.args[i])) == 0 : truth(*e.args[i]);
                if (hit)
                    return eval(*e.args[i + 1]);
            }
            return i < e.args.size() ? eval(*e.args[i]) : QVariant();
        }
        case Expr::Element: {
            Coll &c = collection(e.decl);
            QVariant key = eval(*e.args[0]);
            if (isNull(key))
                valueError(QStringLiteral("NULL index table key value"));
            subscriptInRange(e.decl, c, key);
            if (c.byString) {
                // Looked up with find() and not with [], which would create the missing element;
                // reading an index that is not there has to raise NO_DATA_FOUND.
                auto it = c.strs.find(text(key));
                if (it == c.strs.end())
                    oraError(1403, QStringLiteral("no data found"));
                return it->second;
            }
            auto it = c.ints.find(number(key).toLongLong());
            if (it == c.ints.end())
                oraError(1403, QStringLiteral("no data found"));
            return it->second;
        }
        case Expr::Method:
            return method(e);
        case Expr::Construct: {
            // The constructor's arguments become elements 1, 2, 3 and so on, each converted to the
            // element type. Called without arguments it gives an empty collection, which differs
            // from a null one: EXTEND works on it.
            auto c = std::make_shared<Coll>();
            qlonglong i = 0;
            for (const auto &a : e.args)
                c->ints[++i] = convert(eval(*a), *e.decl->type.element, e.decl->name);
            if (e.decl->type.limit && i > e.decl->type.limit)
                oraError(6532, QStringLiteral("Subscript outside of limit"));
            c->extent = i;
            return QVariant::fromValue(c);
        }
        case Expr::SqlText:
            return sqlValue(*e.sql);
        case Expr::Call:
            return call(*e.call, true);
        }
        return {};
    }

    // Cursor and SQL attributes, SQLCODE / SQLERRM, INSERTING / UPDATING / DELETING.
    QVariant attribute(const Expr &e) {
        switch (e.kind) {
        case Expr::CursorAttr: {
            Slot &s = slot(e.decl);
            const CursorState *st = s.cursor.get();
            bool open = st && st->open;
            // Answered before the test below, because %ISOPEN is the one attribute that may be
            // asked of a closed cursor.
            if (e.name == QLatin1String("ISOPEN"))
                return open;
            if (!open)
                oraError(1001, QStringLiteral("invalid cursor"));
            if (e.name == QLatin1String("ROWCOUNT"))
                return st->count;
            if (!st->found)
                return {};
            return e.name == QLatin1String("FOUND") ? *st->found : !*st->found;
        }
        case Expr::SqlAttr:
            if (e.name == QLatin1String("ROWCOUNT"))
                return sqlRows_;
            if (e.name == QLatin1String("ISOPEN"))
                return false;
            if (!sqlFound_)
                return {};
            return e.name == QLatin1String("FOUND") ? *sqlFound_ : !*sqlFound_;
        case Expr::SqlCode: {
            if (handling_.empty())
                return 0;
            auto [code, text] = currentError();
            // SQLCODE is 1 for a user exception without a number, 100 for NO_DATA_FOUND and
            // otherwise the negative error number, so a division by zero gives -1476.
            return text == QLatin1String("User-Defined Exception") ? 1 : code == 1403 ? 100 : -code;
        }
        case Expr::SqlErrm: {
            if (!e.args.empty()) {
                QVariant v = eval(*e.args[0]);
                return errorMessage(number(v).toLongLong());
            }
            return handling_.empty() ? QStringLiteral("ORA-0000: normal, successful completion") : currentError().second;
        }
        default:  // Predicate
            // Outside a trigger INSERTING, UPDATING and DELETING are simply false. UPDATING with a
            // column name is true when the statement sets that column, UPDATING alone for any
            // update.
            if (!trigger_)
                return false;
            if (e.name == QLatin1String("INSERTING"))
                return trigger_->event == TriggerEvent::Inserting;
            if (e.name == QLatin1String("DELETING"))
                return trigger_->event == TriggerEvent::Deleting;
            if (trigger_->event != TriggerEvent::Updating)
                return false;
            if (e.args.empty())
                return true;
            return trigger_->updatedColumns.contains(text(eval(*e.args[0])).toUpper());
        }
    }

    // LIKE, BETWEEN and IN with SQL's three-valued logic.
    QVariant condition(const Expr &e) {
        if (e.kind == Expr::Like) {
            QVariant a = eval(*e.args[0]), p = eval(*e.args[1]);
            if (isNull(a) || isNull(p))
                return {};
            QChar esc;
            if (e.args.size() > 2) {
                QString es = text(eval(*e.args[2]));
                if (!es.isEmpty())
                    esc = es[0];
            }
            bool m = like(text(a), text(p), esc);
            return e.negated ? !m : m;
        }
        QVariant a = eval(*e.args[0]);
        if (e.kind == Expr::Between) {
            // The tested value is evaluated once above and used for both bounds, and both bounds
            // are inclusive.
            auto lo = compare(a, eval(*e.args[1])), hi = compare(a, eval(*e.args[2]));
            if (!lo || !hi)
                return {};
            bool in = *lo >= 0 && *hi <= 0;
            return e.negated ? !in : in;
        }
        if (isNull(a))
            return {};
        // A match wins over nulls in the list, and a null matters just when nothing matched: 3 IN
        // (1, NULL, 3) is true, 2 IN (1, NULL) is null, and 2 NOT IN (1, 3) is true, which the
        // last line gives as `negated`.
        bool sawNull = false;
        for (size_t i = 1; i < e.args.size(); ++i) {
            auto c = compare(a, eval(*e.args[i]));
            if (!c)
                sawNull = true;
            else if (*c == 0)
                return !e.negated;
        }
        if (sawNull)
            return {};
        return e.negated;
    }

    // A nested table's or varray's subscript lies within what it holds (EXTEND makes room).
    static void subscriptInRange(const Decl *d, const Coll &c, const QVariant &key) {
        if (d->type.indexed)
            return;
        const qlonglong k = number(key).toLongLong();
        // With a VARRAY(3) that has been extended to 2, index 4 is outside the limit (ORA-06532)
        // and index 3 beyond the count (ORA-06533) until the next EXTEND.
        if (k < 1 || (d->type.limit && k > d->type.limit))
            oraError(6532, QStringLiteral("Subscript outside of limit"));
        if (k > c.extent)
            oraError(6533, QStringLiteral("Subscript beyond count"));
    }

    Coll &collection(const Decl *d) {
        Slot &s = slot(d);
        if (!s.v.canConvert<CollRef>() || !s.v.value<CollRef>())
            oraError(6531, QStringLiteral("Reference to uninitialized collection"));
        return *s.v.value<CollRef>();
    }

    // The collection methods, used both as expressions and, through CollectionOp, as statements
    // whose result is dropped. They change the collection in place, so variables are not assigned
    // anew.
    QVariant method(const Expr &e) {
        if (e.name == QLatin1String("EXISTS") && isNull(slot(e.decl).v))
            return false;  // of a null collection, as Oracle: no error
        Coll &c = collection(e.decl);
        const QString &m = e.name;
        QVariant arg = e.args.empty() ? QVariant() : eval(*e.args[0]);
        auto keyOf = [&](auto it) -> QVariant {
            if constexpr (std::is_same_v<decltype(it->first), const QString>)
                return it->first;
            else
                return it->first;
        };
        if (m == QLatin1String("COUNT"))
            return qlonglong(c.size());
        if (m == QLatin1String("LIMIT"))
            return e.decl->type.limit ? QVariant(qlonglong(e.decl->type.limit)) : QVariant();
        if (m == QLatin1String("FIRST") || m == QLatin1String("LAST")) {
            if (c.size() == 0)
                return {};
            if (c.byString)
                return m == QLatin1String("FIRST") ? QVariant(c.strs.begin()->first) : QVariant(c.strs.rbegin()->first);
            return m == QLatin1String("FIRST") ? c.ints.begin()->first : c.ints.rbegin()->first;
        }
        if (m == QLatin1String("EXISTS")) {
            if (isNull(arg))
                return false;
            return c.byString ? c.strs.count(text(arg)) > 0 : c.ints.count(number(arg).toLongLong()) > 0;
        }
        if (m == QLatin1String("NEXT") || m == QLatin1String("PRIOR")) {
            if (isNull(arg))
                return {};
            bool next = m == QLatin1String("NEXT");
            if (c.byString) {
                QString k = text(arg);
                // upper_bound finds the first key after k, lower_bound the first one not before
                // it, whose predecessor is PRIOR. With the keys 1, 3 and 5, NEXT(3) is 5 and
                // PRIOR(3) is 1; k itself need not exist, so NEXT(2) is 3.
                auto it = next ? c.strs.upper_bound(k) : c.strs.lower_bound(k);
                if (next)
                    return it == c.strs.end() ? QVariant() : keyOf(it);
                return it == c.strs.begin() ? QVariant() : keyOf(std::prev(it));
            }
            qlonglong k = number(arg).toLongLong();
            auto it = next ? c.ints.upper_bound(k) : c.ints.lower_bound(k);
            if (next)
                return it == c.ints.end() ? QVariant() : keyOf(it);
            return it == c.ints.begin() ? QVariant() : keyOf(std::prev(it));
        }
        if (m == QLatin1String("DELETE")) {
            // Deleting everything also takes back the indexes given out, so a following EXTEND
            // starts at 1. Deleting single elements leaves `extent` alone, and their indexes can
            // be assigned again.
            if (e.args.empty()) {
                c.ints.clear();
                c.strs.clear();
                c.extent = 0;
            } else if (e.args.size() > 1) {  // DELETE(m, n): the elements from m to n
                const QVariant to = eval(*e.args[1]);
                if (c.byString)
                    c.strs.erase(c.strs.lower_bound(text(arg)), c.strs.upper_bound(text(to)));
                else if (number(arg).toLongLong() <= number(to).toLongLong())
                    c.ints.erase(c.ints.lower_bound(number(arg).toLongLong()), c.ints.upper_bound(number(to).toLongLong()));
            } else if (c.byString) {
                c.strs.erase(text(arg));
            } else {
                c.ints.erase(number(arg).toLongLong());
            }
            return {};
        }
        if (m == QLatin1String("EXTEND")) {
            // EXTEND(n, i): n copies of element i
            const qlonglong n = e.args.empty() ? 1 : number(arg).toLongLong();
            QVariant copy;
            if (e.args.size() > 1) {
                auto it = c.ints.find(number(eval(*e.args[1])).toLongLong());
                if (it == c.ints.end())
                    oraError(6533, QStringLiteral("Subscript beyond count"));
                copy = it->second;
            }
            // New elements come after the highest index given out, deleted ones included: with
            // elements 1 to 3, DELETE(3) and then EXTEND makes element 4, not 3.
            const qlonglong last = std::max(c.extent, c.ints.empty() ? 0 : c.ints.rbegin()->first);
            // Checked before anything is added, so a varray is unchanged when the request does not
            // fit.
            if (e.decl->type.limit && last + n > e.decl->type.limit)
                oraError(6532, QStringLiteral("Subscript outside of limit"));
            for (qlonglong i = 1; i <= n; ++i)
                c.ints[last + i] = copy;
            c.extent = last + std::max<qlonglong>(n, 0);
            return {};
        }
        if (m == QLatin1String("TRIM")) {
            qlonglong n = e.args.empty() ? 1 : number(arg).toLongLong();
            for (qlonglong i = 0; i < n && !c.ints.empty(); ++i)
                c.ints.erase(std::prev(c.ints.end()));
            c.extent = c.ints.empty() ? 0 : c.ints.rbegin()->first;
            return {};
        }
        oraError(6550, QStringLiteral("PLS-00302: component '%1' must be declared").arg(m));
    }

    // SQLERRM(n): the message of the error being handled when n is its code,
    // else the message the code stands for.
    QString errorMessage(qlonglong n) {
        if (n == 0)
            return QStringLiteral("ORA-0000: normal, successful completion");
        // 100 and -1403 are two names for NO_DATA_FOUND, since SQLCODE reports it as 100. Other
        // positive numbers are no Oracle errors.
        if (n == 100)
            n = -1403;
        if (n > 0)
            return QStringLiteral("-%1: non-ORACLE exception").arg(n);
        // Capped so that the number fits an int however large the argument is.
        const int code = int(std::min<qlonglong>(-n, 99999999));
        // Inside a handler the real message, with the names and details it carries, is better than
        // the general text for the code.
        if (!handling_.empty()) {
            auto [current, text] = currentError();
            if (current == code && text != QLatin1String("User-Defined Exception"))
                return text;
        }
        if (code >= 20000 && code <= 20999)
            return EOracleError::format(code, QString());
        if (code >= 50000)
            return QStringLiteral("ORA-%1: Message %1 not found;  product=RDBMS; facility=ORA").arg(code);
        return EOracleError::format(code, raiseText(code));
    }

    // Code and message of the innermost error being handled; handling_ must not be empty. An
    // exception_ptr can be looked into just by throwing it again. A user exception without a
    // number gets a fixed text, by which attribute() and errorMessage() recognise it, so the text
    // must be the same in these three places.
    std::pair<int, QString> currentError() {
        try {
            std::rethrow_exception(handling_.back());
        } catch (const EOracleError &e) {
            QString m = e.Message();
            if (auto *u = dynamic_cast<const UserError *>(&e); u && !u->decl->errorCode)
                m = QStringLiteral("User-Defined Exception");
            return {e.ErrorCode(), m};
        }
    }

    QVariant sqlValue(const SqlPiece &p) {
        std::vector<driver::Bind> b;
        for (size_t i = 0; i < p.binds.size(); ++i) {
            QVariant v = forSql(eval(*p.binds[i]));
            b.push_back({bindName(i), bindType(v), v, {}});
        }
        for (const QString &n : p.outerBinds)
            if (driver::Bind *x = findBind(n))
                b.push_back(*x);
        int rows = 0;
        if (p.tokens.empty()) {
            // An expression the interpreter leaves to SQL is run as a query on DUAL. Text and
            // tokens are kept in the piece after the first run, like those of a statement.
            p.runText = QStringLiteral("SELECT ") + p.text + QStringLiteral(" FROM DUAL");
            p.tokens = tokenize(p.runText);
        }
        // The binds are evaluated before this, so an error in them is not translated; what is
        // covered is the query itself and the reading of its value.
        return procedural([&] {
            auto cur = c_.run(p.runText, p.tokens, b, rows, -1);
            return cur && cur->next() ? cur->value(0) : QVariant();
        });
    }

    // A text that is no number fails a procedural statement with VALUE_ERROR;
    // INVALID_NUMBER is for SQL statements.
    template <class F> static QVariant procedural(F f) {
        try {
            return f();
        } catch (const EOracleError &e) {
            if (e.ErrorCode() == 1722)
                valueError(QStringLiteral("character to number conversion error"));
            throw;
        }
    }

    // PLS_INTEGER arithmetic is 32-bit: a result past its range overflows.
    QVariant plsRange(const Expr &e, QVariant v) {
        // The rule covers +, - and * with two operands, both plain variables of a PLS_INTEGER
        // type. With a literal or another expression on one side the result is left unchecked. Two
        // such variables holding 2147483647 and 1 overflow when added.
        if (e.args.size() != 2 || e.name.size() != 1 || !QStringLiteral("+-*").contains(e.name))
            return v;
        for (const auto &a : e.args)
            if (a->kind != Expr::Var || !a->decl || !a->decl->type.pls)
                return v;
        if (!isNull(v) && (v.toDouble() > INT_MAX || v.toDouble() < INT_MIN))
            oraError(1426, QStringLiteral("numeric overflow"));
        return v;
    }

    // A text literal or a CHAR variable: two of them compare blank-padded, as Oracle compares them.
    static bool fixedLength(const Expr &x) {
        if (x.kind == Expr::Literal)
            return x.value.typeId() == QMetaType::QString;
        return x.kind == Expr::Var && x.decl && x.decl->type.kind == TypeSpec::Scalar && x.decl->type.blankPadded;
    }
    static QString trailingBlanksOff(QString s) {
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    }

    QVariant binary(const Expr &e) {
        const QString &op = e.name;
        if (op == QLatin1String("AND")) {
            // False decides AND at once and the right side is not evaluated, so code may guard it:
            // i > 0 AND t(i) = 1. Null does not decide: null AND false is false, null AND true is
            // null.
            QVariant a = eval(*e.args[0]);
            if (!isNull(a) && !boolOf(a))
                return false;
            QVariant b = eval(*e.args[1]);
            if (!isNull(b) && !boolOf(b))
                return false;
            if (isNull(a) || isNull(b))
                return {};
            return true;
        }
        if (op == QLatin1String("OR")) {
            // The mirror image of AND: true on the left ends it, and null OR true is true while
            // null OR false is null.
            QVariant a = eval(*e.args[0]);
            if (!isNull(a) && boolOf(a))
                return true;
            QVariant b = eval(*e.args[1]);
            if (!isNull(b) && boolOf(b))
                return true;
            if (isNull(a) || isNull(b))
                return {};
            return false;
        }
        QVariant a = eval(*e.args[0]), b = eval(*e.args[1]);
        if (op == QLatin1String("||")) {
            auto textOf = [&](const QVariant &v) { return isDate(v) ? dateToText(c_, v.toDateTime()) : text(v); };
            // Null joins as an empty text: 'a' || NULL is 'a'. If both sides are null the result
            // is null again.
            QString s = (isNull(a) ? QString() : textOf(a)) + (isNull(b) ? QString() : textOf(b));
            return s.isEmpty() ? QVariant() : QVariant(s);
        }
        // Takes in the six comparisons by their first character; || was dealt with above. The last
        // return serves >=, the one left over.
        if (op.size() <= 2 && (op[0] == QLatin1Char('=') || op[0] == QLatin1Char('<') || op[0] == QLatin1Char('>'))) {
            // a text against a date is read with the session's date format
            if (isDate(a) && b.typeId() == QMetaType::QString && !isNull(b))
                b = textToDate(c_, b.toString());
            else if (isDate(b) && a.typeId() == QMetaType::QString && !isNull(a))
                a = textToDate(c_, a.toString());
            // With a CHAR(5) variable holding AB and three blanks, c = 'AB' is true. A VARCHAR2
            // variable on either side makes the blanks count, so the same content compared with it
            // is different. This depends on how the operands are declared, hence the look at the
            // expressions and not at the values.
            if (fixedLength(*e.args[0]) && fixedLength(*e.args[1]) && a.typeId() == QMetaType::QString &&
                b.typeId() == QMetaType::QString) {  // blank-padded comparison: trailing blanks do not count
                a = trailingBlanksOff(a.toString());
                b = trailingBlanksOff(b.toString());
            }
            auto c = compare(a, b);
            if (!c)
                return {};
            if (op == QLatin1String("="))
                return *c == 0;
            if (op == QLatin1String("<>"))
                return *c != 0;
            if (op == QLatin1String("<"))
                return *c < 0;
            if (op == QLatin1String(">"))
                return *c > 0;
            if (op == QLatin1String("<="))
                return *c <= 0;
            return *c >= 0;
        }
        if (isNull(a) || isNull(b))
            return {};
        if (isDate(a) || isDate(b)) {
            // as SQL computes them: in whole seconds and decimal days
            if (isDate(a) && isDate(b) && op == QLatin1String("-"))
                return numberOf(daysBetween(julianSeconds(a.toDateTime()), julianSeconds(b.toDateTime())));
            const bool minus = op == QLatin1String("-");
            // Allowed are date + number, date - number and number + date. Two dates added and a
            // date taken from a number are errors.
            if ((isDate(a) && !isDate(b) && (op == QLatin1String("+") || minus)) || (isDate(b) && op == QLatin1String("+"))) {
                const Decimal days = decimalOf(number(isDate(a) ? b : a));
                return fromJulianSeconds(movedByDays(julianSeconds((isDate(a) ? a : b).toDateTime()), minus ? negate(days) : days));
            }
            oraError(6550, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(op));
        }
        QVariant x = number(a), y = number(b);
        // Decimal rather than double, so that 0.1 + 0.2 equals 0.3 as it does for an Oracle
        // NUMBER.
        if (op != QLatin1String("**")) {  // NUMBER arithmetic is decimal
            const Decimal p = decimalOf(x), q = decimalOf(y);
            if (op == QLatin1String("+"))
                return numberOf(add(p, q));
            if (op == QLatin1String("-"))
                return numberOf(sub(p, q));
            if (op == QLatin1String("*"))
                return numberOf(mul(p, q));
            if (op == QLatin1String("MOD"))
                return numberOf(mod(p, q));
            if (op == QLatin1String("/")) {
                if (q.isZero())
                    oraError(1476, QStringLiteral("divisor is equal to zero"));
                return numberOf(div(p, q));
            }
        }
        // Powers are computed as doubles, and normalise() makes whole results integers again.
        double p = x.toDouble(), q = y.toDouble();
        if (op == QLatin1String("**"))
            return normalise(std::pow(p, q));
        oraError(6550, QStringLiteral("PLS-00103: operator %1").arg(op));
    }

    // ---------------------------------------------------------------- calls

    QVariant call(CallInfo &ci, bool function);
    std::shared_ptr<Unit> packageInstance(const QString &owner, const QString &name);
    QVariant callUnit(Unit &sub, CallInfo &ci, bool function, const std::shared_ptr<Unit> &keep);
    QVariant callBuiltin(CallInfo &ci, bool function);
    QVariant callSqlFunction(CallInfo &ci);
};

// ------------------------------------------------------------------ stored units

std::shared_ptr<Unit> parseSource(LocalSession &c, const QString &owner, const QString &name, const QString &type,
                                  const QString &source);

// The source joined from its stored lines in order. The lines are put together as they are,
// without a separator, and an object without source gives an empty text.
QString readSource(LocalSession &c, const QString &owner, const QString &name, const QString &type) {
    vesk::db::local::Stmt s(c.catalog(), QStringLiteral("select text from source where owner=? and name=? and type=? order by line"));
    s.bind(1, owner).bind(2, name).bind(3, type);
    QString source;
    while (s.step())
        source += s.text(0);
    return source;
}

// Empty when there is no such object, which loadUnit() uses to tell a missing package body from an
// invalid one.
QString statusOf(LocalSession &c, const QString &owner, const QString &name, const QString &type) {
    vesk::db::local::Stmt s(c.catalog(), QStringLiteral("select status from objects where owner=? and object_name=? and object_type=?"));
    s.bind(1, owner).bind(2, name).bind(3, type);
    return s.step() ? s.text(0) : QString();
}

[[noreturn]] void invalidObject(const QString &owner, const QString &name) {
    oraError(6550, QStringLiteral("line 1, column 7:\nPLS-00905: object %1.%2 is invalid").arg(owner, name));
}

// The stored unit (a procedure, function or package) ready to run in this session.
Loaded &loadUnit(LocalSession &c, const QString &owner, const QString &name, bool package) {
    // Returns the cached unit if there is one. Otherwise it finds the type, makes sure the stored
    // status is VALID, recompiling if needed, and parses the source. A package is looked for as
    // such; for anything else the catalog says whether it is a procedure or a function.
    SessionState &ss = sessionState(c);
    QString key = owner + QLatin1Char('.') + name;
    auto it = ss.units.find(key);
    if (it != ss.units.end())
        return *it;
    QString type;
    if (package) {
        type = QStringLiteral("PACKAGE");
    } else {
        vesk::db::local::Stmt q(c.catalog(), QStringLiteral("select object_type from objects where owner=? and object_name=? "
                                                            "and object_type in ('PROCEDURE','FUNCTION')"));
        q.bind(1, owner).bind(2, name);
        if (!q.step())
            oraError(6550, QStringLiteral("line 1, column 7:\nPLS-00201: identifier '%1.%2' must be declared").arg(owner, name));
        type = q.text(0);
    }
    // False means that the object does not exist. One marked invalid, for instance by
    // invalidateDependents(), is compiled here at its next use, and an exception is raised if it
    // is still not valid afterwards.
    auto ensureValid = [&](const QString &t) {
        QString st = statusOf(c, owner, name, t);
        if (st.isEmpty())
            return false;
        if (st != QLatin1String("VALID")) {
            try {
                compileStored(c, t, owner, name);
            } catch (const EOracleError &) {
                // its errors are recorded; the status below says it is unusable
            }
            if (statusOf(c, owner, name, t) != QLatin1String("VALID"))
                invalidObject(owner, name);
        }
        return true;
    };
    if (!ensureValid(type))
        oraError(6550, QStringLiteral("line 1, column 7:\nPLS-00201: identifier '%1.%2' must be declared").arg(owner, name));
    std::shared_ptr<Unit> unit;
    if (package) {
        // A package may have no body, in which case its header is parsed alone and its variables
        // and constants can still be used. With a body, parseSource() reads the header itself and
        // parses both together.
        bool body = ensureValid(QStringLiteral("PACKAGE BODY"));
        QString header = readSource(c, owner, name, type);
        unit = body ? parseSource(c, owner, name, QStringLiteral("PACKAGE BODY"), readSource(c, owner, name, QStringLiteral("PACKAGE BODY")))
                    : parseSource(c, owner, name, type, header);
    } else {
        unit = parseSource(c, owner, name, type, readSource(c, owner, name, type));
    }
    // the state check above may have moved the generation (a recompile)
    SessionState &now = sessionState(c);
    Loaded &l = now.units[key];
    l.unit = unit;
    // The reference is good until the table of units next changes, which loading another unit may
    // do. Callers copy the shared pointers out of it before they run any code.
    return l;
}

// The session's instance of a stored package, its state set up at the first use.
std::shared_ptr<Unit> Runner::packageInstance(const QString &owner, const QString &name) {
    Loaded &l = loadUnit(c_, owner, name, true);
    std::shared_ptr<Unit> keep = l.unit;
    if (!l.initialised) {
        std::shared_ptr<Frame> frame = l.frame = std::make_shared<Frame>();
        frame->values.resize(size_t(keep->slotCount));
        keep->active = frame.get();
        // Set before the initialisation runs, since that code may use the package itself and would
        // otherwise start it again. It also means that `l` is not touched after the block has run,
        // by which time the table may have changed.
        l.initialised = true;
        if (keep->block) {
            // A Runner without binds or trigger: the initialisation belongs to the package and not
            // to the statement that happens to use it first.
            Runner init(c_, nullptr, nullptr);
            init.text_ = keep->text;
            init.unitOfBlock_ = keep.get();
            init.runBlock(*keep->block, *keep);
        }
        keep->active = frame.get();
        return keep;
    }
    keep->active = l.frame.get();
    return keep;
}

// A member of a package by its name; of overloads, the first that takes that many
// arguments of their types (of those whose types show), else of that many.
Decl *packageMember(Unit &pkg, const QString &name, size_t args, const std::vector<CallInfo::Arg> *given) {
    if (pkg.scopes.empty())
        return nullptr;
    Decl *d = pkg.scopes.front()->names.value(name);
    // Variables and constants have one meaning and need no choice, and without a block there are
    // no overloads to look through.
    if (!d || d->kind != Decl::Subprogram || !pkg.block)
        return d;
    if (given)
        for (Decl *x : pkg.block->decls)
            if (x->kind == Decl::Subprogram && x->name == name && takesArguments(*x, args) && takesTypes(*x, *given))
                return x;
    for (Decl *x : pkg.block->decls)
        if (x->kind == Decl::Subprogram && x->name == name && takesArguments(*x, args))
            return x;
    // No overload fits. The one the scope knows is returned all the same, so that callUnit()
    // reports wrong arguments instead of a name that does not exist.
    return d;
}

QVariant Runner::call(CallInfo &ci, bool function) {
    // The kinds of target are tried in the order in which a more specific resolution counts: local
    // subprogram, supplied package, built-in, SQL function, stored unit. What the call refers to
    // was settled by the parser; supplied packages alone are looked up here.
    if (ci.local) {
        if (!ci.local->sub || !ci.local->sub->block)
            oraError(6550, QStringLiteral("PLS-00328: A subprogram body must be defined for the forward declaration of %1.").arg(ci.local->name));
        return callUnit(*ci.local->sub, ci, function, nullptr);
    }
    if (ci.supplied) {
        // A schema in front is dropped, so that SYS.DBMS_OUTPUT.PUT_LINE is found as
        // DBMS_OUTPUT.PUT_LINE. A function the local database knows it does not offer gets a
        // message that says so, and any other name is reported as undeclared.
        QStringList bare = ci.path.size() > 2 ? ci.path.mid(1) : ci.path;
        ci.builtin = findBuiltin(bare.join(QLatin1Char('.')));
        if (const Unserved *u = ci.builtin ? nullptr : unservedFunction(bare.join(QLatin1Char('.'))))
            oraError(3001, unservedMessage(QLatin1String(u->what)));
        if (!ci.builtin)
            oraError(6550, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(ci.path.join(QLatin1Char('.'))));
    }
    if (ci.builtin)
        return callBuiltin(ci, function);
    if (ci.sqlFunction)
        return callSqlFunction(ci);
    // stored
    bool package = !ci.storedPackage.isEmpty();
    if (!package) {
        // `keep` owns the unit for the length of the call. The call may compile something and so
        // empty the session's cache, and the code being run must survive that.
        std::shared_ptr<Unit> keep = loadUnit(c_, ci.storedOwner, ci.storedName, false).unit;
        return callUnit(*keep, ci, function, keep);
    }
    std::shared_ptr<Unit> keep = packageInstance(ci.storedOwner, ci.storedPackage);
    Decl *d = packageMember(*keep, ci.storedName, ci.args.size(), &ci.args);
    // pkg.name without parentheses may be a variable or constant; it is read straight from the
    // package's frame. As a statement on its own it is no procedure, hence the error.
    if (d && d->isPublic && (d->kind == Decl::Variable || d->kind == Decl::Constant) && !ci.hasParens) {
        if (!function)
            oraError(6550, QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(ci.storedName));
        Slot &s = slot(d);
        if (d->type.kind == TypeSpec::Record || d->type.kind == TypeSpec::RefCursor)
            oraError(6550, QStringLiteral("PLS-00999: implementation restriction (may be temporary) a package's record or cursor "
                                          "variable read from outside the package is not supported by the local database"));
        return s.v;
    }
    if (!d || !d->isPublic || d->kind != Decl::Subprogram || !d->sub)
        oraError(6550, QStringLiteral("PLS-00302: component '%1' must be declared").arg(ci.storedName));
    if (!d->sub->block)
        oraError(6550, QStringLiteral("PLS-00328: A subprogram body must be defined for the forward declaration of %1.").arg(ci.storedName));
    return callUnit(*d->sub, ci, function, keep);
}

QVariant Runner::callUnit(Unit &sub, CallInfo &ci, bool function, const std::shared_ptr<Unit> &keep) {
    Q_UNUSED(keep);
    if (function && sub.kind != Unit::Function)
        oraError(6550, QStringLiteral("PLS-00222: no function with name '%1' exists in this scope").arg(ci.path.join(QLatin1Char('.'))));
    // Undone by hand here because the guard that lowers the count is built after the test.
    // inner.depth_ below carries the count on into the called unit's Runner.
    if (++depth_ > maxCallDepth) {
        --depth_;
        oraError(6500, QStringLiteral("PL/SQL: storage error"));
    }
    struct Depth {
        int &d;
        ~Depth() { --d; }
    } depth{depth_};
    // arguments in the caller's frame
    std::vector<const Expr *> byParam(sub.params.size(), nullptr);
    size_t positional = 0;
    for (auto &a : ci.args) {
        size_t i = positional;
        // A named argument starts with an index past the end, which stays if no parameter has that
        // name and is then reported as a wrong argument.
        if (!a.name.isEmpty()) {
            i = sub.params.size();
            for (size_t p = 0; p < sub.params.size(); ++p)
                if (sub.params[p].name == a.name)
                    i = p;
        } else {
            ++positional;
        }
        if (i >= sub.params.size())
            oraError(6550, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(ci.path.join(QLatin1Char('.'))));
        byParam[i] = a.value.get();
    }
    // Arguments are evaluated before the new frame becomes active. In a recursive f(n - 1), n has
    // to be read from the calling activation and not from the empty one about to start.
    std::vector<QVariant> values(sub.params.size());
    for (size_t p = 0; p < sub.params.size(); ++p) {
        const Param &par = sub.params[p];
        if (!byParam[p] && !par.defaultValue)
            oraError(6550, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(ci.path.join(QLatin1Char('.'))));
        if (par.in)
            values[p] = byParam[p] ? eval(*byParam[p]) : eval(*par.defaultValue);
        // Checked before the unit runs, so a literal given for an OUT parameter fails without the
        // unit having done anything.
        if (par.out && byParam[p]) {
            auto k = byParam[p]->kind;
            if (k != Expr::Var && k != Expr::Field && k != Expr::BindVar && k != Expr::BindField)
                oraError(6550, QStringLiteral("PLS-00363: expression '%1' cannot be used as an assignment target").arg(par.name));
        }
    }
    Frame f;
    f.values.resize(size_t(sub.slotCount));
    Frame *saved = sub.active;
    sub.active = &f;
    struct Restore {
        Unit &u;
        Frame *saved;
        ~Restore() { u.active = saved; }
    } restore{sub, saved};
    for (size_t p = 0; p < sub.params.size(); ++p) {
        Slot &s = f.values[size_t(sub.params[p].decl->slot)];
        const TypeSpec &t = sub.params[p].type;
        if (t.kind == TypeSpec::Record) {
            if (byParam[p] && byParam[p]->kind == Expr::Var) {
                Slot &from = slot(byParam[p]->decl);
                s.rtype = from.rtype;
                s.fields = from.fields;
            }
            continue;
        }
        TypeSpec loose = t;
        loose.size = 0;  // a parameter takes the caller's value whatever its declared length
        s.v = convert(values[p], loose, sub.params[p].name);
    }
    returnValue_ = QVariant();
    Flow flow = Flow::Normal;
    // a stored unit of definer rights runs as its owner; one of invoker rights
    // (and a subprogram of the running unit) as whoever runs now
    const Unit *root = &sub;
    // A subprogram declared inside a package or another unit has no rights setting of its own;
    // that of the outermost unit counts.
    while (root->parent)
        root = root->parent;
    // Calls of local subprograms have no storedOwner and keep the present definer. A
    // definer-rights unit switches to its owner, and Acting brings the former definer back
    // afterwards.
    const QString definer = ci.storedOwner.isEmpty() || root->invokerRights ? definer_ : ci.storedOwner;
    QVariant returned;
    deepCall([&] {
        // The session given to the lambda is the caller's own or, for an autonomous unit, the
        // borrowed one, so the inner Runner must use that and not c_. A new Runner gives the unit
        // its own SQL% attributes and handlers; the parameters are already in the frame `f`.
        returned = inTransactionOf(c_, sub, [&](LocalSession &session) {
            Acting acting(session, definer);
            Runner inner(session, binds_, trigger_);
            inner.text_ = sub.text;
            inner.unitOfBlock_ = &sub;
            inner.depth_ = depth_;
            flow = inner.runBlock(*sub.block, sub);
            return inner.returnValue_;
        });
    });
    // OUT parameters back to the caller
    for (size_t p = 0; p < sub.params.size(); ++p)
        if (sub.params[p].out && byParam[p]) {
            Slot &s = f.values[size_t(sub.params[p].decl->slot)];
            if (sub.params[p].type.kind == TypeSpec::Record && byParam[p]->kind == Expr::Var) {
                Slot &to = slot(byParam[p]->decl);
                to.rtype = s.rtype;
                to.fields = s.fields;
                continue;
            }
            sub.active = saved;  // the target may be in an outer activation of the same unit
            assign(*byParam[p], s.v);
            sub.active = &f;
        }
    if (sub.kind == Unit::Function) {
        // A function whose code runs to its end without RETURN is an error at run time; it cannot
        // be seen from a null result, since RETURN NULL is allowed.
        if (flow != Flow::Return)
            oraError(6503, QStringLiteral("PL/SQL: Function returned without value"));
        return convert(returned, sub.returns, sub.name);
    }
    return {};
}

QVariant Runner::callBuiltin(CallInfo &ci, bool function) {
    const Builtin &b = *ci.builtin;
    QString name = ci.path.join(QLatin1Char('.'));
    if (function && !b.fn)
        oraError(6550, QStringLiteral("PLS-00222: no function with name '%1' exists in this scope").arg(name));
    Args args;
    // Which argument expression went to which position, needed to write changed values back after
    // a procedure.
    std::vector<std::pair<const Expr *, int>> refs;
    int positional = 0;
    for (auto &a : ci.args) {
        int index = positional;
        if (!a.name.isEmpty()) {
            index = int(b.params.indexOf(a.name));
            if (index < 0)
                oraError(6550, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(name));
        } else {
            ++positional;
        }
        // A named argument may leave a gap, which is filled with nulls: naming just the third
        // parameter gives a list of three. The count tested against minArgs below is this length,
        // not the number of arguments written.
        while (args.size() <= index)
            args << QVariant();
        QVariant v = eval(*a.value);
        args[index] = v.typeId() == QMetaType::Bool ? QVariant(v.toBool() ? 1 : 0) : v;
        refs.push_back({a.value.get(), index});
    }
    int given = int(args.size());
    if (given < b.minArgs || (b.maxArgs >= 0 && given > b.maxArgs))
        oraError(6550, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(name));
    Session session(c_);
    session.setSchema(ci.schema);
    if (function && b.fn)
        return b.fn(session, args);
    if (!b.proc)
        oraError(6550, QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(name));
    // A built-in has no IN or OUT marks here, so the values before the call are kept and those
    // that differ afterwards are taken as its OUT values. The type is compared too, since variants
    // of different types can be equal. Changed values for arguments that cannot be assigned are
    // ignored.
    Args before = args;
    b.proc(session, args);
    for (auto &[x, index] : refs) {
        if (index >= args.size())
            continue;
        const QVariant &now = args[index];
        const QVariant &was = before[index];
        if (now == was && now.typeId() == was.typeId())
            continue;
        if (x->kind == Expr::Var || x->kind == Expr::Field || x->kind == Expr::BindVar || x->kind == Expr::BindField)
            assign(*x, now);
    }
    return {};
}

QVariant Runner::callSqlFunction(CallInfo &ci) {
    std::vector<driver::Bind> b;
    // Builds for example SELECT ABS(:P1) FROM DUAL with the argument as bind. Without parentheses
    // in the source none are added, as for SYSDATE or USER. Arguments go by position.
    QString sql = QStringLiteral("SELECT ") + ci.path.join(QLatin1Char('.'));
    if (ci.hasParens) {
        sql += QLatin1Char('(');
        for (size_t i = 0; i < ci.args.size(); ++i) {
            QVariant v = forSql(eval(*ci.args[i].value));
            b.push_back({bindName(i), bindType(v), v, {}});
            sql += (i ? QStringLiteral(", :") : QStringLiteral(":")) + bindName(i);
        }
        sql += QLatin1Char(')');
    }
    // SQL sees a bound date as a number: a date's text and the dates TRUNC and
    // ROUND give back are the session's and dates here
    const QString fn = ci.path.size() == 1 ? ci.path[0].toUpper() : QString();
    const bool dateFirst = !b.empty() && isDate(b[0].value);
    if (dateFirst && b.size() == 1 && fn == QLatin1String("TO_CHAR"))
        return dateToText(c_, b[0].value.toDateTime());
    sql += QStringLiteral(" FROM DUAL");
    int rows = 0;
    QVariant v = procedural([&] {
        auto cur = c_.run(sql, b, rows, -1);
        return cur && cur->next() ? cur->value(0) : QVariant();
    });
    // SQL answers 1 or 0, which an IF would refuse as being no boolean; null stays null.
    if (fn == QLatin1String("REGEXP_LIKE"))  // a condition in SQL, a BOOLEAN function in PL/SQL
        return v.isValid() && !v.isNull() ? QVariant(v.toLongLong() != 0) : QVariant();
    return v;
}

// ------------------------------------------------------------------ compiling

// The table a trigger's header names after ON.
bool triggerTable(const QString &source, QString &owner, QString &table) {
    auto t = significant(source);
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        // The search ends where the body starts, because an ON there belongs to a join or the like
        // and not to the trigger's header.
        if (t[i].word("DECLARE") || t[i].word("BEGIN"))
            break;
        if (t[i].word("ON")) {
            table = t[i + 1].name().toUpper();
            // With one name the owner passed in is left as it is, so the caller sets its default
            // first. ON HR.EMP gives the owner HR and the table EMP.
            if (i + 3 < t.size() && t[i + 2].op(".")) {
                owner = table;
                table = t[i + 3].name().toUpper();
            }
            return true;
        }
    }
    return false;
}

// The line of a trigger's DECLARE or BEGIN; 0 when it has neither.
int triggerBodyLine(const QString &source) {
    for (const Token &t : significant(source))
        if (t.word("DECLARE") || t.word("BEGIN")) {
            int line, col;
            lineAndColumn(source, t.pos, line, col);
            return line;
        }
    return 0;
}

QStringList tableColumns(LocalSession &c, const QString &owner, const QString &table) {
    std::vector<driver::Bind> none;
    int rows = 0;
    // The condition is never true, so the query gives the column names without reading rows. A
    // missing table shows as an exception, which parseSource() turns into a compile error.
    auto cur = c.run(QStringLiteral("select * from %1.%2 where 1=0").arg(owner, table), none, rows, -1);
    QStringList cols;
    for (const auto &col : cur->columns())
        cols << col.name.toUpper();
    return cols;
}

std::shared_ptr<Unit> parseSource(LocalSession &c, const QString &owner, const QString &name, const QString &type,
                                  const QString &source) {
    ParseEnv env;
    env.conn = &c;
    env.owner = owner;
    QStringList columns;
    QString header;
    if (type == QLatin1String("PACKAGE BODY")) {
        // A body cannot be parsed alone, since it uses what the package's header declares; the
        // header is passed to the parser along with it.
        header = readSource(c, owner, name, QStringLiteral("PACKAGE")).trimmed();
        if (header.isEmpty())
            throw CompileError{0, QStringLiteral("PLS-00304: cannot compile body of '%1' without its package declaration").arg(name)};
    }
    if (type == QLatin1String("TRIGGER")) {
        QString tOwner = owner, table;
        if (!triggerTable(source, tOwner, table))
            throw CompileError{0, QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\" when expecting one of the following: on")};
        try {
            columns = tableColumns(c, tOwner, table);
        } catch (const EOracleError &) {
            throw CompileError{int(source.indexOf(table, 0, Qt::CaseInsensitive)),
                               QStringLiteral("ORA-00942: table or view does not exist")};
        }
        // Tells the parser the columns that :NEW and :OLD have. The list is a local of this
        // function, so it serves for the parse and no longer.
        env.triggerColumns = &columns;
    }
    auto u = parseStored(source, env, header);
    u->owner = owner;
    u->name = name;
    return u;
}

// ------------------------------------------------------------------ dependencies

void setErrors(LocalSession &c, const QString &owner, const QString &name, const QString &type,
               const std::vector<std::tuple<int, int, QString>> &errors) {
    // The errors of the former compilation go first. With an empty list this just clears them,
    // which is what a successful compile needs.
    vesk::db::local::Stmt d(c.catalog(), QStringLiteral("delete from errors where owner=? and name=? and type=?"));
    d.bind(1, owner).bind(2, name).bind(3, type);
    d.run();
    int seq = 0;
    for (auto &[line, pos, text] : errors) {
        vesk::db::local::Stmt i(c.catalog(), QStringLiteral("insert into errors(owner, name, type, sequence, line, position, text) values(?,?,?,?,?,?,?)"));
        i.bind(1, owner).bind(2, name).bind(3, type).bind(4, ++seq).bind(5, line).bind(6, pos).bind(7, text);
        i.run();
    }
}

} // namespace

std::vector<std::tuple<int, int, QString>> compileErrors(LocalSession &c, const QString &owner, const QString &name,
                                                         const QString &type, const QString &source) {
    // Parses the source for its errors alone and throws the tree away. An empty result means that
    // it compiled. The parser stops at the first error, so there is at most one entry.
    std::vector<std::tuple<int, int, QString>> errors;
    try {
        parseSource(c, owner, name, type, source);
    } catch (const CompileError &e) {
        int line, col;
        lineAndColumn(source, std::max(0, e.offset), line, col);
        errors.push_back({line, col, e.text});
    } catch (const EOracleError &e) {
        // Errors from the session may lack a position, and 1 is used then so that the stored line
        // and column remain valid ones.
        errors.push_back({std::max(1, e.ErrorLine()), std::max(1, e.ErrorPosition()), e.Message()});
    }
    // Oracle counts a trigger's error lines from its body, the line of its DECLARE or BEGIN.
    if (type == QLatin1String("TRIGGER"))
        if (const int body = triggerBodyLine(source); body > 1)
            for (auto &[line, col, text] : errors)
                if (line >= body)
                    line -= body - 1;
    return errors;
}

// To be called after any change of stored code or its status. Sessions notice at their next access
// to their cached units, see SessionState::check().
void unitsChanged() { ++generation; }

int unitsGeneration() { return generation.load(); }

QVariant callFromSql(LocalSession &c, const QString &owner, const QString &package, const QString &name,
                     const QVariantList &args, const QStringList &argNames) {
    const QString unit = package.isEmpty() ? name : package;
    try {
        // Loading comes first, apart from the call, to tell a function that cannot be used from
        // one that fails while running. An invalid unit gives ORA-06575, anything else that stops
        // the loading looks to SQL like an unknown name, ORA-00904, and errors of the function
        // itself pass through unchanged.
        loadUnit(c, owner, unit, !package.isEmpty());
    } catch (const EOracleError &e) {
        if (e.ErrorCode() == 6550 && e.Message().contains(QLatin1String("PLS-00905")))
            oraError(6575, QStringLiteral("Package or function %1 is in an invalid state").arg(unit));
        oraError(904, QStringLiteral("\"%1\": invalid identifier").arg(name));
    }
    // The values SQL has computed are wrapped as literals, so the call takes the same way as one
    // written in PL/SQL, with named arguments, defaults and overloads. A missing or empty name
    // makes an argument positional.
    CallInfo ci;
    ci.path = package.isEmpty() ? QStringList{owner, name} : QStringList{owner, package, name};
    ci.hasParens = true;
    ci.storedOwner = owner;
    ci.storedPackage = package;
    ci.storedName = name;
    for (int i = 0; i < args.size(); ++i) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Literal;
        e->value = args[i];
        ci.args.push_back({argNames.value(i), std::move(e)});
    }
    Runner r(c, nullptr, nullptr);
    return r.call(ci, true);
}

// Compiles a unit from its stored source and records the outcome. False means there is no source.
// With errors it throws ORA-24344, but only after errors and status are stored and the caches are
// marked stale, so the caller may ignore the exception and read the status, as loadUnit() does.
bool compileStored(LocalSession &c, const QString &type, const QString &owner, const QString &name) {
    QString source = readSource(c, owner, name, type).trimmed();
    if (source.isEmpty())
        return false;
    auto errors = compileErrors(c, owner, name, type, source);
    setErrors(c, owner, name, type, errors);
    vesk::db::local::Stmt u(c.catalog(), QStringLiteral("update objects set status=?, last_ddl_time=? where owner=? and object_name=? and object_type=?"));
    u.bind(1, errors.empty() ? QStringLiteral("VALID") : QStringLiteral("INVALID"))
        .bind(2, toDays(QDateTime::currentDateTime())).bind(3, owner).bind(4, name).bind(5, type);
    u.run();
    unitsChanged();
    if (!errors.empty())
        oraError(24344, QStringLiteral("success with compilation error"));
    return true;
}

void invalidateDependents(LocalSession &c, const QString &owner, const QString &name) {
    // units whose text names the object (checked word by word below)
    vesk::db::local::Stmt q(c.catalog(), QStringLiteral(
        "select distinct s.owner, s.name, s.type from source s join objects o on o.owner=s.owner and o.object_name=s.name "
        "and o.object_type=s.type where o.status='VALID' and s.type<>'VIEW' and upper(s.text) like ? and not (s.owner=? and s.name=?)"));
    // A rough filter: LIKE also finds the name within longer words, and an underscore in it
    // matches any character. The tokens checked below decide.
    q.bind(1, QLatin1Char('%') + name.toUpper() + QLatin1Char('%')).bind(2, owner).bind(3, name.toUpper());
    // The hits are collected before anything is updated, because the query reads the same objects
    // table whose status column changes below.
    std::vector<std::tuple<QString, QString, QString>> hits;
    while (q.step())
        hits.push_back({q.text(0), q.text(1), q.text(2)});
    bool any = false;
    const QString target = name.toUpper();
    for (auto &[o, n, t] : hits) {
        // a unit of another schema names the object with its owner
        bool names = false;
        try {
            auto tokens = significant(readSource(c, o, n, t));
            for (size_t i = 0; i < tokens.size() && !names; ++i) {
                const Token &tok = tokens[i];
                if (!(tok.is(Token::Ident) || tok.is(Token::Quoted)) || tok.name().toUpper() != target)
                    continue;
                // The name counts if the unit is of the same owner or writes OWNER.NAME. The
                // reading with the owner needs three tokens, hence i >= 2. A name inside a comment
                // or text literal is no identifier token and does not invalidate the unit.
                bool qualified = i >= 2 && tokens[i - 1].op(".") && tokens[i - 2].name().toUpper() == owner;
                names = o == owner || qualified;
            }
        } catch (const EOracleError &) {
            // a source that does not scan names nothing: the unit is invalid already
        }
        if (!names)
            continue;
        vesk::db::local::Stmt u(c.catalog(), QStringLiteral("update objects set status='INVALID' where owner=? and object_name=? and object_type=?"));
        u.bind(1, o).bind(2, n).bind(3, t);
        u.run();
        any = true;
    }
    // Once for all units, and not at all when none was hit: every raise of the generation makes
    // sessions drop their parsed units and package variables.
    if (any)
        unitsChanged();
}

} // namespace vesk::db::local::pl

namespace vesk::db::local {

using namespace pl;

namespace {
std::shared_ptr<Unit> blockUnit(LocalSession &c, const QString &text, const QStringList &binds,
                                const QStringList *triggerColumns) {
    SessionState &ss = sessionState(c);
    // Names are resolved while parsing, so the same text with other binds, or for a trigger on a
    // table with other columns, needs a tree of its own. The control characters separate the parts
    // of the key, keeping one part from running into the next.
    QString key = binds.join(QLatin1Char(',')) + QLatin1Char('\x01') + text;
    if (triggerColumns)
        key.prepend(triggerColumns->join(QLatin1Char(',')) + QLatin1Char('\x02'));
    auto it = ss.blocks.constFind(key);
    if (it != ss.blocks.constEnd())
        return *it;
    ParseEnv env;
    env.conn = &c;
    env.owner = c.user();
    env.binds = binds;
    env.triggerColumns = triggerColumns;
    std::shared_ptr<Unit> u;
    try {
        u = parseBlock(text, env);
    } catch (const CompileError &e) {
        int line, col;
        lineAndColumn(text, std::max(0, e.offset), line, col);
        throw EOracleError(6550, EOracleError::format(6550, QStringLiteral("line %1, column %2:\n%3").arg(line).arg(col).arg(e.text)),
                           line, col);
    }
    // Asked for again because parsing may have changed the state obtained above.
    SessionState &now = sessionState(c);
    // Programs that build their blocks with changing literals would fill the cache without end, so
    // it is emptied when it has grown past 200. Blocks that are running keep their tree through
    // their own shared pointer.
    if (now.blocks.size() > 200)
        now.blocks.clear();
    now.blocks.insert(key, u);
    return u;
}
}

void runPlsql(LocalSession &c, const QString &text, const std::vector<Token> &tokens, std::vector<driver::Bind> &binds,
              const QString &triggerOwner) {
    Q_UNUSED(tokens);
    QStringList names;
    for (const auto &b : binds)
        names << b.name;
    // Held here for the length of the run, since the cache may be emptied meanwhile by a compile
    // the block does. The names of the binds go into the parse, their values are read while it
    // runs.
    auto u = blockUnit(c, text, names, nullptr);
    inTransactionOf(c, *u, [&](LocalSession &session) {
        // a trigger runs with its owner's rights, whoever's statement fired it
        std::optional<Acting> acting;
        if (!triggerOwner.isEmpty())
            acting.emplace(session, triggerOwner);
        Runner r(session, &binds, nullptr);
        r.triggerBody_ = !triggerOwner.isEmpty();
        r.text_ = u->text;
        r.unitOfBlock_ = u.get();
        r.runTop(*u);
        return QVariant();
    });
}

void runTriggerBody(LocalSession &c, const TriggerCall &call) {
    // Either row tells the columns, as in runTop(). With neither, as for a statement trigger, the
    // list is empty.
    const TriggerRow *any = call.newRow ? call.newRow : call.oldRow;
    QStringList columns = any ? any->columns : QStringList();
    for (QString &col : columns)
        col = col.toUpper();
    std::shared_ptr<Unit> u;
    try {
        u = blockUnit(c, call.body, {}, &columns);
    } catch (const EOracleError &e) {
        int line = e.ErrorLine() + call.bodyLine - 1;
        throw EOracleError(e.ErrorCode(), e.Message(), line, e.ErrorPosition());
    }
    inTransactionOf(c, *u, [&](LocalSession &session) {
        Acting acting(session, call.owner);  // a trigger runs with its owner's rights
        Runner r(session, nullptr, &call);
        r.text_ = u->text;
        r.unitOfBlock_ = u.get();
        r.runTop(*u);
        return QVariant();
    });
}

bool triggerCondition(LocalSession &c, const QString &condition, const TriggerCall &call) {
    // NEW and OLD are written without colons in a WHEN clause
    QString body;
    // A condition such as new.x > 1 becomes :new.x > 1, the form the body parser knows. Going by
    // tokens leaves a NEW inside a text literal alone.
    for (const Token &t : tokenize(condition)) {
        if (t.is(Token::Ident) && (t.word("NEW") || t.word("OLD")))
            body += QLatin1Char(':') + t.text;
        else
            body += t.text;
    }
    static const QString pre = QStringLiteral("begin if ");
    // The condition is put into a small block that raises NO_DATA_FOUND when it holds. A trigger
    // body returns no value, so the exception carries the answer: ORA-01403 means true, a normal
    // end false or null.
    QString block = pre + body + QStringLiteral(" then raise no_data_found; end if; end;");
    TriggerCall probe = call;
    probe.body = block;
    // The probe works on copies, because running a body writes the NEW values back; evaluating a
    // condition must leave the rows of the firing statement as they are.
    TriggerRow newCopy, oldCopy;
    if (call.newRow) {
        newCopy = *call.newRow;
        probe.newRow = &newCopy;
    }
    if (call.oldRow) {
        oldCopy = *call.oldRow;
        probe.oldRow = &oldCopy;
    }
    try {
        runTriggerBody(c, probe);
    } catch (const EOracleError &e) {
        if (e.ErrorCode() == 1403)
            return true;
        throw;
    }
    return false;
}

} // namespace vesk::db::local
