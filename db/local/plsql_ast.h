#pragma once
// The PL/SQL interpreter's tree: a unit is parsed once into declarations,
// statements and expressions whose names are resolved at parse time, then run
// as often as it is called.
#include "db/local/lexer.h"
#include "db/local/registry.h"
#include "db/types.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <vector>

namespace vesk::db::local {
class LocalSession;
}

namespace vesk::db::local::pl {

struct Unit;
struct Stmt;
struct Decl;
struct Cursor;
struct Expr;

struct TypeSpec;

struct RecordType {
    QStringList fields;  // upper case
    std::vector<TOracleType> types;
    // a field's declared type (length, precision, range) where one is known: what is assigned to it is converted to it
    std::vector<std::shared_ptr<const TypeSpec>> specs;
    std::vector<std::pair<int, int>> numbers;  // NUMBER(precision, scale) of a table's column, (0, 0) when none
    std::vector<std::shared_ptr<const Expr>> defaults;  // a field's := or DEFAULT value, or null
    int indexOf(const QString &f) const { return int(fields.indexOf(f)); }
};
using RecordTypeRef = std::shared_ptr<const RecordType>;

// A declared type as the runtime needs it.
struct TypeSpec {
    enum Kind { Scalar, Boolean, Record, RefCursor, Collection } kind = Scalar;
    TOracleType type = otString;
    int size = 0;          // VARCHAR2(n): the longest value
    bool integer = false;  // INTEGER, PLS_INTEGER, NUMBER(p) ...: values are rounded
    bool pls = false;      // PLS_INTEGER, BINARY_INTEGER and their subtypes: 32 bits
    bool blankPadded = false;  // CHAR(n): values are padded to n
    bool bounded = false;  // POSITIVE, NATURAL and their N forms: no value below `least`
    int least = 0;
    int limit = 0;         // VARRAY(n): the most elements it holds
    int precision = 0;     // NUMBER(p, s): values are rounded to s places, at most p digits (0: any)
    int scale = 0;
    bool scaled = false;
    RecordTypeRef record;  // fixed record type (table%ROWTYPE), else from the cursor at run time
    Decl *cursorOf = nullptr;  // cursor%ROWTYPE
    std::shared_ptr<TypeSpec> element;  // collections: the element type
    bool byString = false;     // INDEX BY VARCHAR2
    bool indexed = false;      // INDEX BY: an associative array
    QString written;           // the type as its declaration writes it
};

struct Expr {
    enum Kind {
        Literal, Var, Field, BindVar, BindField, CursorAttr, SqlAttr, Unary, Binary, Call, IsNull, Like, Between,
        InList, Case, SqlText, SqlCode, SqlErrm, Predicate, Element, Method, Construct
    } kind;
    int pos = 0;
    QVariant value;            // Literal
    Decl *decl = nullptr;      // Var, Field, CursorAttr
    QString name;              // field, bind, operator, attribute, function
    bool negated = false;      // NOT LIKE, NOT BETWEEN, NOT IN, IS NOT NULL
    std::vector<std::unique_ptr<Expr>> args;
    // Call: target resolved after parsing
    struct CallInfo *call = nullptr;
    // SqlText: "select <text> from dual" with the variables as binds
    struct SqlPiece *sql = nullptr;
    int height = 1;  // of the tree below it: deep ones are run on a stack of their own (deep_calls.h)
    mutable const RecordType *cachedType = nullptr;  // Field: where the index was found
    mutable int cachedIndex = -1;
    ~Expr();
};
using ExprPtr = std::unique_ptr<Expr>;

// A call of a procedure or function: local subprogram, stored unit, built-in or SQL function.
struct CallInfo {
    QStringList path;  // upper case names as written
    int pos = 0;
    struct Arg {
        QString name;  // named notation, upper case
        ExprPtr value;
    };
    std::vector<Arg> args;
    bool hasParens = false;
    bool sqlFunction = false;  // evaluated by the SQL engine
    bool supplied = false;     // a supplied package (DBMS_, UTL_) the local database lacks: looked up at run time
    // resolution
    Decl *local = nullptr;                 // a subprogram of the block or package
    std::shared_ptr<const Builtin> builtin;
    QString storedOwner, storedName, storedPackage;  // a stored unit
    QString schema;                        // the schema named before a built-in
};

// SQL text inside PL/SQL: variables are replaced by binds :P1, :P2, ...
struct SqlPiece {
    QString text;                 // as SQLite-bound Oracle SQL
    int pos = 0;                  // offset of the statement in the unit's text
    std::vector<ExprPtr> binds;   // value of :P<i+1>
    QStringList outerBinds;  // binds of the caller passed through by name
    Decl *currentOf = nullptr;    // WHERE CURRENT OF cursor: bound as :PCUR
    bool query = false;
    // The statement as run (an expression: SELECT text FROM DUAL) and its
    // tokens, made at the first run.
    mutable QString runText;
    mutable std::vector<Token> tokens;
    // The statement as the owner of the running unit means it (rights.h
    // asDefiner), for that owner; an empty text when it is the same.
    mutable QString definer, definerText;
    mutable std::vector<Token> definerTokens;
};

struct Param {
    QString name;
    bool in = true, out = false;
    TypeSpec type;
    ExprPtr defaultValue;
    bool defaulted = false;  // has a default, also where only the headings were read
    Decl *decl = nullptr;
};

struct Decl {
    enum Kind { Variable, Constant, CursorDecl, Exception, Subprogram, TypeDecl } kind = Variable;
    QString name;
    int pos = 0;
    TypeSpec type;
    ExprPtr init;
    bool notNull = false;
    bool isPublic = false;  // declared in a package's header: reached from outside as pkg.name
    Unit *owner = nullptr;  // whose frame holds the value
    int slot = -1;
    // cursor
    std::vector<Param> cursorParams;
    std::unique_ptr<SqlPiece> query;
    bool forUpdate = false;
    // exception
    int errorCode = 0;  // PRAGMA EXCEPTION_INIT, 0 for a user exception
    // subprogram
    std::shared_ptr<Unit> sub;
};

struct Scope {
    Scope *parent = nullptr;
    QHash<QString, Decl *> names;
    QString label;  // <<label>> of its block: label.name names a declaration of this scope
    // The declaration `label.name` means, null when no enclosing block has that label and name.
    Decl *labelled(const QString &l, const QString &n) const {
        for (const Scope *s = this; s; s = s->parent)
            if (s->label == l)
                return s->names.value(n);
        return nullptr;
    }
    Decl *find(const QString &n) const {
        for (const Scope *s = this; s; s = s->parent) {
            auto it = s->names.constFind(n);
            if (it != s->names.constEnd())
                return *it;
        }
        return nullptr;
    }
};

struct Block {
    std::vector<Decl *> decls;  // in order (initialised on entry)
    std::vector<std::unique_ptr<Stmt>> body;
    struct Handler {
        std::vector<Decl *> exceptions;  // user exceptions
        std::vector<int> codes;          // named or EXCEPTION_INIT codes
        bool others = false;
        std::vector<std::unique_ptr<Stmt>> body;
    };
    std::vector<Handler> handlers;
};

struct Stmt {
    enum Kind {
        Null, Assign, If, CaseStmt, Loop, While, ForRange, ForCursor, Exit, Continue, Open, OpenFor, Fetch, Close,
        SelectInto, Dml, Lock, ExecImmediate, Commit, Rollback, Savepoint, Raise, Return, CallStmt, BlockStmt,
        CollectionOp
    } kind;
    int pos = 0;
    ExprPtr target;  // Assign target (Var/Field/BindVar/BindField)
    ExprPtr expr;    // Assign value, condition, RETURN value, EXECUTE IMMEDIATE text, CASE selector
    std::vector<std::pair<ExprPtr, std::vector<std::unique_ptr<Stmt>>>> branches;  // IF/ELSIF, CASE WHEN
    std::vector<std::unique_ptr<Stmt>> otherwise;  // ELSE
    bool hasElse = false;
    std::vector<std::unique_ptr<Stmt>> body;  // loops
    QString label;  // loop label; EXIT label
    Decl *loopVar = nullptr;  // FOR i / FOR r
    ExprPtr low, high;
    bool reverse = false;
    Decl *cursor = nullptr;  // OPEN / FETCH / CLOSE / FOR r IN c
    std::vector<ExprPtr> args;  // cursor arguments, USING arguments
    std::vector<bool> usingOut;
    std::vector<ExprPtr> into;  // FETCH / SELECT / EXECUTE IMMEDIATE INTO targets
    std::unique_ptr<SqlPiece> sql;  // SELECT INTO, DML, LOCK, FOR r IN (select), OPEN x FOR
    std::unique_ptr<Decl> ownedCursor;  // FOR r IN (select ...): the implicit cursor
    Decl *exception = nullptr;  // RAISE e
    int raiseCode = 0;          // RAISE NO_DATA_FOUND ...
    std::unique_ptr<CallInfo> call;
    std::unique_ptr<Block> block;
    bool nowait = false;
    QString lockTable;  // LOCK TABLE: the table (owner.name)
};

// A subprogram, anonymous block, package or trigger body.
struct Unit {
    enum Kind { Anonymous, Procedure, Function, Package, Trigger } kind = Anonymous;
    QString owner, name;  // stored units
    std::shared_ptr<const QString> text;  // the parsed text (positions of errors)
    std::vector<Param> params;
    TypeSpec returns;
    std::unique_ptr<Block> block;  // body (package: its initialisation part, may be empty)
    std::vector<std::unique_ptr<Decl>> allDecls;  // every declaration whose slot lives in this unit's frame
    std::vector<std::unique_ptr<Scope>> scopes;
    int slotCount = 0;
    Unit *parent = nullptr;        // lexically enclosing unit
    Decl *newRow = nullptr, *oldRow = nullptr;  // trigger rows
    bool autonomous = false;  // PRAGMA AUTONOMOUS_TRANSACTION
    // AUTHID CURRENT_USER (of a package: its declaration's): the statements run
    // as the caller, with the caller's rights; else as the unit's owner.
    bool invokerRights = false;
    struct Frame *active = nullptr;  // innermost running activation
};

// The family of a value an expression gives, as far as it shows without running
// it: 'N' number, 'S' text, 'D' date, 'B' boolean, 0 not known.
char valueFamily(const Expr &e);
char valueFamily(const TypeSpec &t);

// Whether the arguments whose family shows are of the families of the
// subprogram's parameters they go to: how overloads of one count are told apart.
inline bool takesTypes(const Decl &d, const std::vector<CallInfo::Arg> &args) {
    const auto &params = d.sub->params;
    size_t positional = 0;
    for (const auto &a : args) {
        size_t i = positional;
        if (a.name.isEmpty())
            ++positional;
        else
            for (i = 0; i < params.size() && params[i].name != a.name; ++i) {
            }
        if (i >= params.size())
            return false;
        const char given = a.value ? valueFamily(*a.value) : 0, wanted = valueFamily(params[i].type);
        if (given && wanted && given != wanted)
            return false;
    }
    return true;
}

// Whether a call with `args` arguments fits the subprogram of a declaration
// (its parameters without a default, up to all of them): how overloads are told apart.
inline bool takesArguments(const Decl &d, size_t args) {
    if (!d.sub)
        return false;
    const auto &params = d.sub->params;
    const auto required = size_t(std::count_if(params.begin(), params.end(), [](const Param &p) { return !p.defaulted; }));
    return args >= required && args <= params.size();
}

} // namespace vesk::db::local::pl
