// Parser of the PL/SQL interpreter. Names are resolved while parsing (PL/SQL
// declares before use); SQL inside the unit is kept as text with its PL/SQL
// variables turned into binds.
#include "db/local/plsql_parse.h"

#include "db/local/session.h"
#include "db/local/deep_calls.h"
#include "db/local/links.h"
#include "db/local/registry.h"
#include "db/local/rights.h"
#include "db/local/sqlite.h"
#include "db/local/unserved.h"

#include <QSet>

namespace vesk::db::local::pl {

// Both raw pointers are owned by the node: callExpr() and sqlText() hand them over with release().
// Code that takes one out has to null the field afterwards, as assignOrCall() does with call, or
// the object would be deleted twice.
Expr::~Expr() {
    delete call;
    delete sql;
}

int predefinedException(const QString &name) {
    static const QHash<QString, int> codes{
        {QStringLiteral("NO_DATA_FOUND"), 1403},    {QStringLiteral("TOO_MANY_ROWS"), 1422},
        {QStringLiteral("DUP_VAL_ON_INDEX"), 1},    {QStringLiteral("ZERO_DIVIDE"), 1476},
        {QStringLiteral("VALUE_ERROR"), 6502},      {QStringLiteral("INVALID_NUMBER"), 1722},
        {QStringLiteral("INVALID_CURSOR"), 1001},   {QStringLiteral("CURSOR_ALREADY_OPEN"), 6511},
        {QStringLiteral("CASE_NOT_FOUND"), 6592},   {QStringLiteral("PROGRAM_ERROR"), 6501},
        {QStringLiteral("STORAGE_ERROR"), 6500},    {QStringLiteral("LOGIN_DENIED"), 1017},
        {QStringLiteral("NOT_LOGGED_ON"), 1012},    {QStringLiteral("TIMEOUT_ON_RESOURCE"), 51},
        {QStringLiteral("ROWTYPE_MISMATCH"), 6504}, {QStringLiteral("SYS_INVALID_ROWID"), 1410}};
    return codes.value(name, 0);
}

namespace {

// SQL functions a PL/SQL expression may call; they are evaluated by the SQL engine.
const QSet<QString> &sqlFunctions() {
    // Consulted at the very end of resolveCall(), so a local subprogram, a builtin or a stored
    // unit of the same name wins over the SQL function. A call that stands as a statement does not
    // reach this set at all, because a SQL function is no procedure.
    static const QSet<QString> names{
        QStringLiteral("NVL"), QStringLiteral("NVL2"), QStringLiteral("DECODE"), QStringLiteral("TO_CHAR"),
        QStringLiteral("TO_DATE"), QStringLiteral("TO_NUMBER"), QStringLiteral("SUBSTR"), QStringLiteral("INSTR"),
        QStringLiteral("LENGTH"), QStringLiteral("UPPER"), QStringLiteral("LOWER"), QStringLiteral("INITCAP"),
        QStringLiteral("TRIM"), QStringLiteral("LTRIM"), QStringLiteral("RTRIM"), QStringLiteral("LPAD"),
        QStringLiteral("RPAD"), QStringLiteral("REPLACE"), QStringLiteral("TRANSLATE"), QStringLiteral("CHR"),
        QStringLiteral("ASCII"), QStringLiteral("ABS"), QStringLiteral("ROUND"), QStringLiteral("TRUNC"),
        QStringLiteral("MOD"), QStringLiteral("FLOOR"), QStringLiteral("CEIL"), QStringLiteral("POWER"),
        QStringLiteral("SQRT"), QStringLiteral("SIGN"), QStringLiteral("GREATEST"), QStringLiteral("LEAST"),
        QStringLiteral("COALESCE"), QStringLiteral("ADD_MONTHS"), QStringLiteral("MONTHS_BETWEEN"),
        QStringLiteral("LAST_DAY"), QStringLiteral("NEXT_DAY"), QStringLiteral("USERENV"),
        QStringLiteral("SYS_CONTEXT"), QStringLiteral("NULLIF"), QStringLiteral("CONCAT"), QStringLiteral("LENGTHB"),
        QStringLiteral("SUBSTRB"), QStringLiteral("INSTRB"), QStringLiteral("TO_CLOB"), QStringLiteral("RAWTOHEX"),
        QStringLiteral("HEXTORAW"), QStringLiteral("EXTRACT"), QStringLiteral("CAST"), QStringLiteral("REGEXP_LIKE"),
        QStringLiteral("REGEXP_REPLACE"), QStringLiteral("REGEXP_SUBSTR"), QStringLiteral("REGEXP_INSTR"),
        QStringLiteral("EMPTY_CLOB"), QStringLiteral("EMPTY_BLOB"), QStringLiteral("SYS_GUID"), QStringLiteral("DUMP"),
        QStringLiteral("VSIZE"), QStringLiteral("TO_TIMESTAMP"), QStringLiteral("REGEXP_COUNT"),
        QStringLiteral("BITAND"), QStringLiteral("REMAINDER"), QStringLiteral("NLS_UPPER"), QStringLiteral("NLS_LOWER"),
        QStringLiteral("SOUNDEX"), QStringLiteral("TO_NCHAR"), QStringLiteral("RAWTOHEX"), QStringLiteral("NEW_TIME")};
    return names;
}

const QSet<QString> &sqlPseudoColumns() {
    // These are written without brackets, so primary() has to recognise them by name alone. It
    // does so after the scope lookup: a variable called USER hides the pseudo-column.
    static const QSet<QString> names{QStringLiteral("SYSDATE"), QStringLiteral("USER"), QStringLiteral("UID"),
                                     QStringLiteral("SYSTIMESTAMP"), QStringLiteral("CURRENT_DATE")};
    return names;
}

// Words after which an identifier in SQL is a name of the statement (table,
// alias, column list), never a PL/SQL variable.
bool namesObject(const Token &prev) {
    // The argument is the token just before the identifier. In "FROM emp" the name emp stays in
    // the SQL text even when a variable emp is declared. The FROM inside EXTRACT is the exception,
    // and sqlPiece() asks extractFrom() about it separately.
    return prev.word("FROM") || prev.word("JOIN") || prev.word("UPDATE") || prev.word("INTO") ||
           prev.word("TABLE") || prev.word("AS");
}

// Words that may stand before an expression in SQL (so what follows is no alias).
bool beforeExpression(const Token &p) {
    // The test works by elimination: a name that follows something other than these words or an
    // operator can only be an alias. In "SELECT sal total FROM emp" the word total follows sal, so
    // it stays as text even if a variable total exists.
    static const QSet<QString> words{
        QStringLiteral("SELECT"), QStringLiteral("WHERE"), QStringLiteral("AND"), QStringLiteral("OR"),
        QStringLiteral("NOT"), QStringLiteral("BY"), QStringLiteral("SET"), QStringLiteral("VALUES"),
        QStringLiteral("THEN"), QStringLiteral("ELSE"), QStringLiteral("WHEN"), QStringLiteral("ON"),
        QStringLiteral("IN"), QStringLiteral("IS"), QStringLiteral("LIKE"), QStringLiteral("BETWEEN"),
        QStringLiteral("DISTINCT"), QStringLiteral("CASE"), QStringLiteral("PRIOR"), QStringLiteral("HAVING"),
        QStringLiteral("ALL"), QStringLiteral("ANY"), QStringLiteral("EXISTS"), QStringLiteral("ESCAPE"),
        QStringLiteral("UNION"), QStringLiteral("MINUS"), QStringLiteral("INTERSECT"), QStringLiteral("RETURN"),
        QStringLiteral("RETURNING"), QStringLiteral("USING"), QStringLiteral("START"), QStringLiteral("WITH")};
    // A value may follow an operator, but a name after a closing bracket is an alias: in "count(*)
    // total" the word total is not replaced.
    if (p.is(Token::Op))
        return p.text != QLatin1String(")");
    return p.is(Token::Ident) && words.contains(p.upper());
}

// Recursive descent over one token index, k_. A grammar method starts at the current token and
// leaves k_ just behind what it consumed, or throws CompileError. unit_ and scope_ say where a new
// declaration goes; a method that enters a nested unit or scope puts the old values back when it
// is done. After a throw they are not restored, so an instance serves one parse of one text.
class Parser {
public:
    Parser(const QString &text, const ParseEnv &env)
        : text_(text), env_(env), shared_(std::make_shared<const QString>(text)) {
        try {
            t_ = significant(text);
        } catch (const EOracleError &e) {
            int off = 0, line = 1;
            for (; off < text.size() && line < e.ErrorLine(); ++off)
                if (text[off] == QLatin1Char('\n'))
                    ++line;
            throw CompileError{off + std::max(0, e.ErrorPosition() - 1),
                               QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\"")};
        }
    }

    // The scope is opened here and not in block(), because the trigger rows and the label have to
    // be in place before the first declaration is read. block(true) therefore opens none of its
    // own, and the block's variables land in this same scope.
    std::shared_ptr<Unit> anonymous() {
        auto u = newUnit(Unit::Anonymous, nullptr);
        Scope *s = pushScope();
        if (env_.triggerColumns)
            declareTriggerRows(*u, s);
        // The label goes on the scope that already exists, so that label.name inside the block
        // finds the block's variables through Scope::labelled().
        if (accept("<<")) {
            s->label = ident("a label");
            expect(">>");
        }
        u->block = block(true);
        finish();
        return u;
    }

    // The flag has to be set before stored() starts, since declarations, types and defaults all
    // look at it. With it, types the parser does not know are left unresolved instead of failing,
    // and no connection is needed.
    std::shared_ptr<Unit> headings() {
        headings_ = true;
        return stored({});
    }

    // The first token decides the kind, so the text has to begin with PACKAGE, PROCEDURE, FUNCTION
    // or TRIGGER; a leading CREATE OR REPLACE would end in PLS-00103. The header text matters for
    // a package body alone and may be empty.
    std::shared_ptr<Unit> stored(const QString &headerText) {
        QString type = cur().upper();
        if (type == QLatin1String("PACKAGE") && at(k_ + 1).word("BODY")) {
            auto u = newUnit(Unit::Package, nullptr);
            pushScope();
            if (!headerText.isEmpty()) {
                // The header is read by a second parser that works on this parser's unit, scope
                // and root. Its declarations thus go straight into the body's own scope, where the
                // body can use them and complete them. Starting at token 1 steps over the word
                // PACKAGE, which packageHeader() expects to be consumed already.
                Parser header(headerText, env_);
                header.unit_ = unit_;
                header.scope_ = scope_;
                header.root_ = root_;
                header.k_ = 1;
                header.packageHeader();
                // The map is keyed by Decl pointers. Those objects belong to the unit and not to
                // the header's parser, so the copy stays usable after that parser is gone. Without
                // it the body could not find the second and later overloads of a header.
                overloads_ = header.overloads_;
                // the package declaration's names belong to the package's frame; its scopes live on in the unit
            }
            k_ += 2;
            u->name = unitName();
            expectIsAs();
            // packageHeader() left its declarations in u->block, which is about to be replaced.
            // They are carried over so that the package's list starts with the public declarations
            // and continues with the private ones in source order. Without a header there is no
            // block yet and the list starts empty.
            std::vector<Decl *> headerDecls;
            if (u->block)
                headerDecls = u->block->decls;
            u->block = std::make_unique<Block>();
            u->block->decls = headerDecls;
            declarations(*u->block, true);
            // The initialization part of a package body is optional. Without BEGIN the body goes
            // directly to END and block->body stays empty, which statements() would reject if it
            // were called here.
            if (accept("BEGIN")) {
                statements(u->block->body, {"EXCEPTION", "END"});
                if (accept("EXCEPTION"))
                    handlers(*u->block);
            }
            expect("END");
            endName();
            finish();
            return u;
        }
        if (type == QLatin1String("PACKAGE")) {
            auto u = newUnit(Unit::Package, nullptr);
            pushScope();
            ++k_;
            packageHeader();
            finish();
            return u;
        }
        if (type == QLatin1String("PROCEDURE") || type == QLatin1String("FUNCTION")) {
            auto u = subprogram(nullptr, true);
            finish();
            return u;
        }
        if (type == QLatin1String("TRIGGER")) {
            auto u = newUnit(Unit::Trigger, nullptr);
            Scope *s = pushScope();
            // A trigger needs env_.triggerColumns to be set by the caller, because both row types
            // are built from it. The rows are declared before the body is read, so that :NEW.col
            // and :OLD.col can be resolved while parsing.
            declareTriggerRows(*u, s);
            // the header up to the body: its table and events were checked at CREATE
            while (k_ < t_.size() && !cur().word("DECLARE") && !cur().word("BEGIN"))
                ++k_;
            // The skip above stops at the end of the tokens when there is neither DECLARE nor
            // BEGIN. Reporting it here names the two words that were looked for; block() would ask
            // for BEGIN alone.
            if (k_ >= t_.size())
                fail(k_, QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\" when expecting one of the following: begin declare"));
            u->block = block(true);
            finish();
            return u;
        }
        fail(k_, QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(cur().text));
    }

private:
    // A reference, so the caller's string has to outlive the parser. Units that live on after the
    // parse hold shared_ instead.
    const QString &text_;
    ParseEnv env_;
    // One copy of the source, handed to each unit made from it. Offsets such as Decl::pos and
    // Stmt::pos can still be matched to the text after the caller's string is gone.
    std::shared_ptr<const QString> shared_;
    std::vector<Token> t_;
    // Index of the current token in t_. Look-ahead uses at(k_ + n) and moves nothing, and t_ is
    // not changed after construction, so references to tokens stay valid while k_ moves.
    size_t k_ = 0;
    // The unit that receives new declarations, slots and scopes. It is a plain pointer: the object
    // is kept alive by root_, by the caller's shared_ptr or by the Decl of the subprogram.
    Unit *unit_ = nullptr;
    Scope *scope_ = nullptr;
    // The outermost unit, set once by whichever unit is made first. It holds :NEW and :OLD for
    // subprograms nested in a trigger, and its name lets a package's code call its own members as
    // package.name.
    std::shared_ptr<Unit> root_;
    bool headings_ = false;  // only the declarations as written, without the database

    // ---------------------------------------------------------------- tokens

    const Token &at(size_t k) const {
        // Stands for every token outside the text, so that callers can look ahead or behind
        // without range checks. at(j - 1) with j = 0 wraps round to a huge index and ends up here
        // too. Its kind is Space, so it matches no identifier, literal or operator.
        static const Token none{Token::Space, -1, QString()};
        return k < t_.size() ? t_[k] : none;
    }
    const Token &cur() const { return at(k_); }
    // Past the last token this gives the length of the text, so an error about a missing END
    // points behind the source and not at its start.
    int posOf(size_t k) const { return k < t_.size() ? t_[k].pos : int(text_.size()); }
    // Tries the word and the operator form, which lets accept() and expect() take "BEGIN" and "<<"
    // alike.
    bool is(const char *w) const { return cur().word(w) || cur().op(w); }
    bool accept(const char *w) {
        if (!is(w))
            return false;
        ++k_;
        return true;
    }
    QString shown(size_t k) const {
        if (k >= t_.size())
            return QStringLiteral("end-of-file");
        return at(k).text;
    }
    // The error carries the character offset of the token and not its index, so k has to be a
    // token index. Methods keep the index of the token they want blamed (start, where) before they
    // move on.
    [[noreturn]] void fail(size_t k, const QString &text) const { throw CompileError{posOf(k), text}; }
    [[noreturn]] void unexpected(const QString &expecting) const {
        fail(k_, QStringLiteral("PLS-00103: Encountered the symbol \"%1\" when expecting one of the following: %2")
                     .arg(shown(k_).toUpper(), expecting));
    }
    void expect(const char *w) {
        if (!accept(w))
            unexpected(QString::fromLatin1(w).toLower());
    }
    // Keywords are identifiers to the tokenizer, so this takes them too; a caller that gives a
    // keyword a meaning has to test for it first. Quoted names are upper-cased like plain ones, so
    // "abc" and abc are one name in the scopes, whose keys are upper case.
    QString ident(const char *what = "an identifier") {
        if (!cur().is(Token::Ident) && !cur().is(Token::Quoted))
            unexpected(QString::fromLatin1(what));
        return at(k_++).name().toUpper();
    }
    // Both terminators are optional: a block may come with or without its last ";" and with the
    // "/" that SQL scripts put after it. Anything left behind them is an error, so trailing text
    // is not silently dropped.
    void finish() {
        accept(";");
        accept("/");
        if (k_ < t_.size())
            fail(k_, QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(shown(k_).toUpper()));
    }
    [[noreturn]] void unsupported(size_t k, const QString &what) const {
        fail(k, QStringLiteral("PLS-00999: implementation restriction (may be temporary) %1 is not supported by the local database").arg(what));
    }

    // ---------------------------------------------------------------- scopes and units

    std::shared_ptr<Unit> newUnit(Unit::Kind kind, Unit *parent) {
        // Makes the new unit current at once, so a following pushScope() or declare() belongs to
        // it. The caller has to hold the returned pointer, since unit_ does not own it; root_
        // holds the first one.
        auto u = std::make_shared<Unit>();
        u->kind = kind;
        u->owner = env_.owner;
        u->parent = parent;
        u->text = shared_;
        unit_ = u.get();
        if (!root_)
            root_ = u;
        return u;
    }
    // The scope is owned by the current unit and outlives the parser. There is no matching pop:
    // callers save scope_ beforehand and assign it back, which hides the names but keeps the
    // declarations that the tree points to.
    Scope *pushScope() {
        auto s = std::make_unique<Scope>();
        s->parent = scope_;
        scope_ = s.get();
        unit_->scopes.push_back(std::move(s));
        return scope_;
    }
    Decl *declare(Decl::Kind kind, const QString &name, size_t where, Scope *scope = nullptr) {
        // Duplicates are looked for in this one scope, not in its parents, so an inner block may
        // declare a name again and hide the outer one.
        Scope *s = scope ? scope : scope_;
        if (s->names.contains(name))
            fail(where, QStringLiteral("PLS-00371: at most one declaration for '%1' is permitted").arg(name));
        auto d = std::make_unique<Decl>();
        d->kind = kind;
        d->name = name;
        d->pos = posOf(where);
        d->owner = unit_;
        // Slots are numbered per unit and not per scope. A procedure with parameters a and b and a
        // local variable c gives them three consecutive slots, and a variable of a nested block
        // takes the next one. Two variables of one unit therefore do not share a place, even when
        // their scopes do not overlap.
        d->slot = unit_->slotCount++;
        Decl *p = d.get();
        unit_->allDecls.push_back(std::move(d));
        s->names.insert(name, p);
        return p;
    }
    void declareTriggerRows(Unit &u, Scope *s) {
        auto rt = std::make_shared<RecordType>();
        // The fields are typed as strings whatever the columns hold, and no specs are filled in.
        // Readers of the record must therefore not rely on specs having an entry for each field.
        for (const QString &c : *env_.triggerColumns) {
            rt->fields << c.toUpper();
            rt->types.push_back(otString);
        }
        // NEW and OLD share one record type but are separate variables with a slot each. declare()
        // is used for the slot and the ownership; the entry it makes in the scope is taken out
        // again.
        for (const char *n : {"NEW", "OLD"}) {
            Decl *d = declare(Decl::Variable, QString::fromLatin1(n), 0, s);
            d->type.kind = TypeSpec::Record;
            d->type.record = rt;
            (QLatin1String(n) == QLatin1String("NEW") ? u.newRow : u.oldRow) = d;
            s->names.remove(QString::fromLatin1(n));  // reached only as :NEW / :OLD
        }
    }

    // ---------------------------------------------------------------- types

    static TOracleType scalarType(const QString &u, bool *integer) {
        *integer = false;
        // Expects the name in upper case. NUMBER is a float type here even where it can hold whole
        // numbers only; declaredType() sets the integer flag once it has seen a precision without
        // a scale. The flag is cleared first, so the caller always gets a defined value.
        if (u == QLatin1String("NUMBER") || u == QLatin1String("FLOAT") || u == QLatin1String("REAL") ||
            u == QLatin1String("DECIMAL") || u == QLatin1String("NUMERIC") || u == QLatin1String("DOUBLE") ||
            u == QLatin1String("BINARY_DOUBLE") || u == QLatin1String("BINARY_FLOAT"))
            return otFloat;
        // The comma expression sets the out flag and returns the type in one statement.
        if (u == QLatin1String("INTEGER") || u == QLatin1String("PLS_INTEGER") || u == QLatin1String("BINARY_INTEGER") ||
            u == QLatin1String("NATURAL") || u == QLatin1String("POSITIVE") || u == QLatin1String("INT") ||
            u == QLatin1String("SMALLINT") || u == QLatin1String("SIMPLE_INTEGER") || u == QLatin1String("NATURALN") ||
            u == QLatin1String("POSITIVEN"))
            return *integer = true, otInteger;
        if (u == QLatin1String("DATE") || u == QLatin1String("TIMESTAMP"))
            return otDate;
        if (u == QLatin1String("CLOB") || u == QLatin1String("NCLOB"))
            return otCLOB;
        if (u == QLatin1String("BLOB") || u == QLatin1String("RAW") || u == QLatin1String("BFILE"))
            return otBLOB;
        if (u == QLatin1String("LONG"))
            return otLong;
        if (u == QLatin1String("VARCHAR2") || u == QLatin1String("VARCHAR") || u == QLatin1String("CHAR") ||
            u == QLatin1String("NVARCHAR2") || u == QLatin1String("NCHAR") || u == QLatin1String("STRING") ||
            u == QLatin1String("ROWID") || u == QLatin1String("UROWID") || u == QLatin1String("CHARACTER"))
            return otString;
        return otCursor;  // not a scalar type
    }

    // Columns of a table or view: (name, type) from the SQL engine.
    // A table behind a link (owner.t@link%ROWTYPE) is described by the link's session.
    RecordTypeRef tableType(const QString &owner, const QString &table, size_t where, const QString &link = {}) {
        // Without a connection nothing can be described, so a table's type counts as undeclared. A
        // parse of headings does not get here, because declaredType() returns before it asks.
        if (!env_.conn)
            fail(where, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(table));
        QString name = owner.isEmpty() ? table : owner + QLatin1Char('.') + table;
        std::vector<driver::Bind> none;
        int rows = 0;
        std::unique_ptr<driver::Cursor> c;
        LocalSession &conn = link.isEmpty() ? *env_.conn : linkSession(*env_.conn, link);
        try {
            // The condition 1=0 yields the column descriptions without reading rows. Views work
            // the same way as tables, because only the cursor's column list is used.
            c = conn.run(QStringLiteral("select * from %1 where 1=0").arg(name), none, rows, -1);
        } catch (const EOracleError &) {
            fail(where, QStringLiteral("PLS-00201: identifier '%1' must be declared")
                         .arg(owner.isEmpty() ? table : owner + QLatin1Char('.') + table));
        }
        // fields, types, numbers and specs are parallel lists, and index i means the same column
        // in each. For a table each column gets a spec, so %TYPE may dereference it without a
        // test; records declared in PL/SQL may have null entries.
        auto rt = std::make_shared<RecordType>();
        for (const auto &col : c->columns()) {
            rt->fields << col.name.toUpper();
            rt->types.push_back(col.type);
            rt->numbers.push_back({col.precision, col.scale});
            rt->specs.push_back(std::make_shared<TypeSpec>(columnSpec(col)));
        }
        return rt;
    }

    // What a variable of a column's type (%TYPE, a field of %ROWTYPE) takes.
    static TypeSpec columnSpec(const driver::Column &col) {
        // A length is taken over for strings alone, and precision and scale for numbers that
        // declare one. A NUMBER(7,2) column yields scaled with 7 and 2; a column without a
        // positive precision stays unscaled.
        TypeSpec t;
        t.type = col.type;
        if (col.type == otString)
            t.size = col.size;
        if (col.precision > 0 && (col.type == otInteger || col.type == otFloat)) {
            t.scaled = true;
            t.precision = col.precision;
            t.scale = col.scale;
        }
        return t;
    }

    // Wraps declaredType() to keep the type as it was written. The text runs from the first token
    // to the end of the last one consumed, at(k_ - 1), so "VARCHAR2( 30 )" keeps its own spacing.
    // declaredType() must therefore leave k_ directly behind the type.
    TypeSpec type() {
        const size_t start = k_;
        TypeSpec t = declaredType();
        const Token &last = at(k_ - 1);
        t.written = text_.mid(posOf(start), last.pos + last.text.size() - posOf(start));
        return t;
    }

    // Where only the headings are read, names of the database are left as written.
    TypeSpec declaredType() {
        // The forms are told apart by what follows the dotted name: a link, then %TYPE or
        // %ROWTYPE, then a plain name. One-part names are looked up in the order BOOLEAN,
        // SYS_REFCURSOR, types declared in scope, built-in scalars, so a declared subtype may hide
        // a scalar's name.
        size_t start = k_;
        TypeSpec t;
        QStringList path;
        path << ident("a type");
        while (cur().op(".")) {
            ++k_;
            path << ident();
        }
        QString link;
        if (cur().op("@")) {
            ++k_;
            link = ident("a database link");
            while (cur().op(".")) {
                ++k_;
                link += QLatin1Char('.') + ident();
            }
        }
        if (cur().op("%")) {
            ++k_;
            QString attr = ident("TYPE or ROWTYPE");
            // In a parse of headings the attribute is consumed but not resolved. The caller still
            // gets the text as written from type().
            if (headings_)
                return t;
            if (!link.isEmpty() && attr != QLatin1String("ROWTYPE"))
                fail(start, QStringLiteral("ORA-02019: connection description for remote database not found"));
            if (attr == QLatin1String("ROWTYPE")) {
                t.kind = TypeSpec::Record;
                // A cursor in scope wins over a table of the same name. Only the cursor is noted
                // and the record stays empty: the cursor may be a package header whose query is
                // not there yet. checkField() lets fields of such a record pass for the same
                // reason.
                if (path.size() == 1 && link.isEmpty())
                    if (Decl *d = scope_->find(path[0]); d && d->kind == Decl::CursorDecl) {
                        t.cursorOf = d;
                        return t;
                    }
                if (path.size() > 2)
                    fail(start, QStringLiteral("PLS-00310: with %ROWTYPE attribute, '%1' must name a table, cursor or cursor-variable")
                                    .arg(path.join(QLatin1Char('.'))));
                t.record = tableType(path.size() == 2 ? path[0] : QString(), path.back(), start, link);
                return t;
            }
            if (attr != QLatin1String("TYPE"))
                fail(start, QStringLiteral("PLS-00208: identifier '%1' is not a legal cursor attribute").arg(attr));
            // A single name before %TYPE can only be a variable or constant, since a column needs
            // its table. The whole spec is copied, so the %TYPE of a record or collection variable
            // is a record or collection again.
            if (path.size() == 1) {
                Decl *d = scope_->find(path[0]);
                if (!d || (d->kind != Decl::Variable && d->kind != Decl::Constant))
                    fail(start, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(path[0]));
                TypeSpec copy = d->type;
                return copy;
            }
            // With two parts a record variable in scope comes before a table: when emp is a record
            // variable, emp.sal%TYPE is the type of its field. A record without a known field list
            // falls through to the table lookup.
            if (path.size() == 2)
                if (Decl *d = scope_->find(path[0]); d && d->type.kind == TypeSpec::Record && d->type.record) {
                    int i = d->type.record->indexOf(path[1]);
                    if (i < 0)
                        fail(start, QStringLiteral("PLS-00302: component '%1' must be declared").arg(path[1]));
                    // specs may be shorter than fields (the trigger rows have none) or hold null
                    // (a field that is no scalar). Then only the basic type is known, and length
                    // and precision are left out.
                    if (size_t(i) < d->type.record->specs.size() && d->type.record->specs[size_t(i)])
                        return *d->type.record->specs[size_t(i)];
                    t.type = d->type.record->types[size_t(i)];
                    return t;
                }
            RecordTypeRef rt = tableType(path.size() == 3 ? path[0] : QString(), path[path.size() - 2], start);
            int i = rt->indexOf(path.back());
            // Names and dots alternate, so the last of n parts is token start + 2n - 2. For
            // emp.sal that is start + 2, the token sal, and the error points at the column and not
            // at the table.
            if (i < 0)
                fail(start + path.size() * 2 - 2, QStringLiteral("PLS-00302: component '%1' must be declared").arg(path.back()));
            return *rt->specs[size_t(i)];
        }
        if (path.size() == 1) {
            const QString &u = path[0];
            if (u == QLatin1String("BOOLEAN")) {
                t.kind = TypeSpec::Boolean;
                return t;
            }
            if (u == QLatin1String("SYS_REFCURSOR")) {
                t.kind = TypeSpec::RefCursor;
                return t;
            }
            if (Decl *d = scope_->find(u); d && d->kind == Decl::TypeDecl)
                return d->type;
            // LONG RAW and DOUBLE PRECISION are two tokens. The second has to be consumed here, or
            // the caller would take it for the start of what follows the type.
            if (u == QLatin1String("LONG") && cur().word("RAW"))
                ++k_;
            if (u == QLatin1String("DOUBLE") && cur().word("PRECISION"))
                ++k_;
            TOracleType st = scalarType(u, &t.integer);
            // otCursor is the "no scalar" answer of scalarType(). Such a name is acceptable while
            // only headings are read and an undeclared identifier otherwise.
            if (st == otCursor && headings_)
                return t;
            if (st == otCursor)
                fail(start, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(u));
            t.type = st;
            // These names set pls, which INTEGER, INT and SMALLINT do not. The NATURAL and
            // POSITIVE families also get a lower bound: POSITIVE is bounded with least 1, NATURAL
            // with least 0, and PLS_INTEGER is not bounded.
            t.pls = u == QLatin1String("PLS_INTEGER") || u == QLatin1String("BINARY_INTEGER") ||
                    u == QLatin1String("NATURAL") || u == QLatin1String("POSITIVE") || u == QLatin1String("NATURALN") ||
                    u == QLatin1String("POSITIVEN") || u == QLatin1String("SIMPLE_INTEGER");
            t.bounded = u.startsWith(QLatin1String("NATURAL")) || u.startsWith(QLatin1String("POSITIVE"));
            t.least = u.startsWith(QLatin1String("POSITIVE")) ? 1 : 0;
            // CHAR without a length means one character. A length in brackets overwrites the 1
            // below.
            if (u == QLatin1String("CHAR") || u == QLatin1String("NCHAR") || u == QLatin1String("CHARACTER")) {
                t.blankPadded = true;
                t.size = 1;
            }
            if (accept("(")) {
                if (!cur().is(Token::Number))
                    unexpected(QStringLiteral("a number"));
                // The first number is a length or a precision depending on the type. VARCHAR2(30)
                // gives size 30; NUMBER(7,2) gives precision 7 and scale 2; NUMBER(5) leaves b at
                // 0 and so becomes an integer with precision 5. The minus sign is a token of its
                // own, so NUMBER(7,-2) is read in two steps.
                int a = at(k_++).text.toInt();
                int b = 0;
                if (accept(",")) {
                    bool neg = accept("-");
                    if (!cur().is(Token::Number))
                        unexpected(QStringLiteral("a number"));
                    b = at(k_++).text.toInt() * (neg ? -1 : 1);
                }
                // The length unit is accepted and dropped: VARCHAR2(30 CHAR) and VARCHAR2(30 BYTE)
                // yield the same size.
                accept("BYTE") || accept("CHAR");
                expect(")");
                if (st == otString)
                    t.size = a;
                if (st == otFloat && u == QLatin1String("NUMBER") && b == 0)
                    t.integer = true;
                // FLOAT(n) is left out on purpose of the condition: its number counts binary
                // digits and would be wrong as a decimal precision.
                if (st == otFloat && (u == QLatin1String("NUMBER") || u == QLatin1String("DECIMAL") ||
                                      u == QLatin1String("NUMERIC"))) {
                    t.scaled = true;
                    t.precision = a;
                    t.scale = b;
                }
            }
            return t;
        }
        if (path.size() == 2 && path[0] == QLatin1String("UTL_FILE") && path[1] == QLatin1String("FILE_TYPE"))
            return t;  // a file handle, kept as the value UTL_FILE.FOPEN returns
        if (headings_)
            return t;
        fail(start, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(path.join(QLatin1Char('.'))));
    }

    // ---------------------------------------------------------------- declarations

    void expectIsAs() {
        if (!accept("IS") && !accept("AS"))
            unexpected(QStringLiteral("is as"));
    }
    QString unitName() {
        // The schema in front of the name is read and dropped: for hr.pay the unit is called PAY,
        // and its owner comes from env_.owner.
        QString n = ident("a name");
        if (accept("."))
            n = ident("a name");
        return n;
    }
    void endName() {
        // The name after END is optional and is passed over without being compared with the unit's
        // name.
        if (cur().is(Token::Ident) && !cur().op(";"))
            ++k_;
        expect(";");
    }

    // After AUTHID: whether the unit runs with its invoker's rights.
    bool authid() {
        if (accept("CURRENT_USER"))
            return true;
        expect("DEFINER");
        return false;
    }

    // Works on the unit_ and scope_ the caller has set up, with the word PACKAGE already consumed.
    // This lets stored() use it for a package of its own and for the header of a body. The
    // resulting block holds declarations and no statements.
    void packageHeader() {
        // PACKAGE name IS|AS declarations END [name];
        unit_->name = unitName();
        if (accept("AUTHID"))
            unit_->invokerRights = authid();
        expectIsAs();
        Block b;
        declarations(b, true);
        // Types and subtypes are entered in the scope but not in b.decls, so the scope has to be
        // walked as well to make them public. The body's private names are declared after this has
        // run and so keep their default.
        for (Decl *d : std::as_const(scope_->names))
            d->isPublic = true;
        unit_->block = std::make_unique<Block>();
        for (Decl *d : b.decls) {
            d->isPublic = true;  // overloads too, which names holds only the first of
            unit_->block->decls.push_back(d);
        }
        expect("END");
        endName();
    }

    // Declarations up to BEGIN (or END of a package).
    void declarations(Block &b, bool package) {
        for (;;) {
            // The end of the text ends the list as well. The caller's expect("BEGIN") or
            // expect("END") then reports what is missing, so no check is needed here.
            if (cur().word("BEGIN") || k_ >= t_.size() || (package && cur().word("END")))
                return;
            size_t start = k_;
            if (headings_ && !cur().word("PROCEDURE") && !cur().word("FUNCTION") && !cur().word("TYPE") &&
                !cur().word("SUBTYPE")) {
                k_ = statementEnd(k_) + 1;  // a variable, cursor, exception or pragma
                continue;
            }
            if (accept("PRAGMA")) {
                QString what = ident("a pragma");
                if (what == QLatin1String("EXCEPTION_INIT")) {
                    expect("(");
                    size_t where = k_;
                    Decl *d = scope_->find(ident());
                    if (!d || d->kind != Decl::Exception)
                        fail(where, QStringLiteral("PLS-00109: unknown exception name '%1' in PRAGMA EXCEPTION_INIT").arg(at(where).upper()));
                    expect(",");
                    bool neg = accept("-");
                    if (!cur().is(Token::Number))
                        unexpected(QStringLiteral("a number"));
                    Q_UNUSED(neg);
                    // The sign is dropped: -20001 is stored as 20001, matching the codes of
                    // predefinedException().
                    d->errorCode = std::abs(at(k_++).text.toInt());
                    expect(")");
                } else if (what == QLatin1String("AUTONOMOUS_TRANSACTION")) {
                    unit_->autonomous = true;
                } else if (what == QLatin1String("RESTRICT_REFERENCES") || what == QLatin1String("INLINE") ||
                           what == QLatin1String("SERIALLY_REUSABLE")) {
                    while (k_ < t_.size() && !cur().op(";"))
                        ++k_;
                } else {
                    unsupported(start + 1, QStringLiteral("PRAGMA ") + what);
                }
                expect(";");
                continue;
            }
            if (cur().word("PROCEDURE") || cur().word("FUNCTION")) {
                // The result can be dropped: subprogram() has already entered the Decl in the
                // scope and in b, and that Decl holds the unit.
                auto sub = subprogram(&b, false);
                Q_UNUSED(sub);
                continue;
            }
            if (accept("CURSOR")) {
                cursorDecl(b, start);
                continue;
            }
            if (accept("TYPE")) {
                typeDecl(start);
                continue;
            }
            if (accept("SUBTYPE")) {
                QString name = ident();
                expect("IS");
                TypeSpec t = type();
                if (accept("NOT"))
                    expect("NULL");
                expect(";");
                // Declared after the base type was read, so a name inside that type cannot refer
                // to the subtype itself.
                Decl *d = declare(Decl::TypeDecl, name, start);
                d->type = t;
                continue;
            }
            QString name = ident("an identifier");
            if (accept("EXCEPTION")) {
                expect(";");
                b.decls.push_back(declare(Decl::Exception, name, start));
                continue;
            }
            bool constant = accept("CONSTANT");
            TypeSpec t = type();
            // The name is declared only after its type was parsed. In "emp emp%ROWTYPE" the second
            // emp is therefore looked up before the variable exists, and finds the table.
            Decl *d = declare(constant ? Decl::Constant : Decl::Variable, name, start);
            d->type = t;
            scope_->names.remove(name);  // not visible in its own default
            if (accept("NOT")) {
                expect("NULL");
                d->notNull = true;
            }
            if (accept(":=") || accept("DEFAULT"))
                d->init = expr();
            else if (constant || d->notNull)
                fail(k_, QStringLiteral("PLS-00218: a variable declared NOT NULL must have an initialization assignment"));
            // The name becomes visible again once its default is parsed. In an inner block "n
            // NUMBER := n" therefore reads the outer n.
            scope_->names.insert(name, d);
            expect(";");
            b.decls.push_back(d);
        }
    }

    // Enters the type in the scope under its name and fills the spec in afterwards. It adds
    // nothing to the block's decls: a type has nothing to initialize.
    void typeDecl(size_t start) {
        QString name = ident();
        expect("IS");
        Decl *d = declare(Decl::TypeDecl, name, start);
        if (accept("REF")) {
            expect("CURSOR");
            // The row type of a strong REF CURSOR is parsed for its syntax and dropped, so strong
            // and weak cursor types end up the same.
            if (accept("RETURN"))
                type();
            d->type.kind = TypeSpec::RefCursor;
        } else if (accept("RECORD")) {
            expect("(");
            auto rt = std::make_shared<RecordType>();
            // Builds fields, types, specs and defaults in step, one entry in each per field. A
            // field that is no scalar gets a null spec, and readers have to test for it.
            do {
                rt->fields << ident();
                TypeSpec f = type();
                rt->types.push_back(f.type);
                rt->specs.push_back(f.kind == TypeSpec::Scalar ? std::make_shared<TypeSpec>(f) : nullptr);
                // An empty default is added for each field first and filled in below if there is
                // one. This keeps the index of defaults equal to the index of the field.
                rt->defaults.emplace_back();
                if (accept("NOT"))
                    expect("NULL");
                if (accept(":=") || accept("DEFAULT"))
                    rt->defaults.back() = defaultValue();
            } while (accept(","));
            expect(")");
            d->type.kind = TypeSpec::Record;
            d->type.record = rt;
        } else if (accept("TABLE") || accept("VARRAY") || accept("VARYING")) {
            // The word just accepted sits at k_ - 1 and tells the bounded forms from TABLE.
            // VARRAY(10) and VARYING ARRAY(10) both set the limit to 10.
            if (at(k_ - 1).word("VARRAY") || at(k_ - 1).word("VARYING")) {
                accept("ARRAY");
                expect("(");
                if (!cur().is(Token::Number))
                    unexpected(QStringLiteral("a number"));
                d->type.limit = at(k_++).text.toInt();
                expect(")");
            }
            expect("OF");
            d->type.kind = TypeSpec::Collection;
            d->type.element = std::make_shared<TypeSpec>(type());
            if (d->type.element->kind != TypeSpec::Scalar && d->type.element->kind != TypeSpec::Boolean)
                unsupported(k_, QStringLiteral("a collection of records"));
            if (accept("NOT"))
                expect("NULL");
            // INDEX BY makes an associative array. Of the key type only its being a string is
            // kept: VARCHAR2(30) sets byString, PLS_INTEGER does not.
            if (accept("INDEX")) {
                expect("BY");
                d->type.indexed = true;
                TypeSpec key = type();
                d->type.byString = key.type == otString;
            }
        } else {
            unsupported(k_, QStringLiteral("TYPE ... IS ") + cur().upper());
        }
        expect(";");
    }

    // A default's expression; where only the headings are read, passed over.
    ExprPtr defaultValue() {
        if (!headings_)
            return expr();
        // Stops on the "," or ";" that ends the default, or on the ")" that closes the list around
        // it, and leaves that token to the caller. In "p NUMBER := nvl(1, 2), q" the first comma
        // is at depth 1 and is passed, the second ends the default. depth-- tells the two kinds of
        // ")": at depth 0 it belongs to the outer list.
        for (int depth = 0; k_ < t_.size(); ++k_) {
            if (cur().op("("))
                ++depth;
            else if (cur().op(")") && depth-- == 0)
                break;
            else if (depth == 0 && (cur().op(",") || cur().op(";")))
                break;
        }
        return nullptr;
    }

    // Without an opening bracket the list is empty, which is how a subprogram or cursor without
    // parameters is written. OUT alone clears in, while IN OUT leaves it as it is and sets out.
    std::vector<Param> params() {
        std::vector<Param> out;
        if (!accept("("))
            return out;
        do {
            Param p;
            p.name = ident("a parameter name");
            if (accept("IN")) {
                if (accept("OUT"))
                    p.out = true;
            } else if (accept("OUT")) {
                p.in = false;
                p.out = true;
            }
            accept("NOCOPY");
            p.type = type();
            if (accept(":=") || accept("DEFAULT")) {
                // Kept apart from defaultValue, which is null when only headings are read. With
                // the flag a reader of the headings can still tell that the parameter may be left
                // out.
                p.defaulted = true;
                p.defaultValue = defaultValue();
            }
            out.push_back(std::move(p));
        } while (accept(","));
        expect(")");
        return out;
    }

    void cursorDecl(Block &b, size_t start) {
        QString name = ident();
        Decl *existing = scope_->names.value(name);
        // A cursor header in a package has a Decl without a query. The cursor body of the same
        // name fills in that very Decl, so references made since the header stay right. With a
        // query already present, declare() reports the duplicate.
        Decl *d = existing && existing->kind == Decl::CursorDecl && !existing->query ? existing
                                                                                    : declare(Decl::CursorDecl, name, start);
        Scope *outer = scope_;
        // The parameters get a scope of their own. The query sees them together with the names
        // around the cursor, and they vanish from view afterwards. Their slots still come from the
        // enclosing unit.
        pushScope();
        d->cursorParams = params();
        for (Param &p : d->cursorParams) {
            p.decl = declare(Decl::Variable, p.name, start);
            p.decl->type = p.type;
        }
        if (accept("RETURN"))
            type();
        if (accept(";")) {  // a cursor header of a package
            scope_ = outer;
            if (!existing)
                b.decls.push_back(d);
            return;
        }
        expect("IS");
        size_t from = k_;
        size_t end = statementEnd(from);
        d->query = sqlPiece(from, end, true);
        // FOR UPDATE is looked for among the tokens, because the query is otherwise kept as text.
        // With it the piece is built a second time with the row's ROWID in front: "SELECT ename
        // FROM emp FOR UPDATE" becomes "SELECT ROWID , ename FROM emp FOR UPDATE". Whoever fetches
        // from such a cursor has to take this extra first column into account.
        for (size_t j = from; j + 1 < end; ++j)
            if (at(j).word("FOR") && at(j + 1).word("UPDATE"))
                d->forUpdate = true;
        if (d->forUpdate)
            d->query = sqlPiece(from, end, true, true);
        k_ = end + 1;
        scope_ = outer;
        if (!existing)
            b.decls.push_back(d);
    }

    // PROCEDURE / FUNCTION: a local subprogram, a package's subprogram or a stored unit.
    std::shared_ptr<Unit> subprogram(Block *b, bool stored) {
        size_t start = k_;
        bool function = cur().word("FUNCTION");
        ++k_;
        QString name = ident("a name");
        if (stored && accept("."))
            name = ident("a name");
        // Both are needed again after the body, and also in the middle: a local subprogram's name
        // has to be declared in the surrounding scope and not in its own.
        Unit *outerUnit = unit_;
        Scope *outerScope = scope_;
        auto u = std::make_shared<Unit>();
        u->kind = function ? Unit::Function : Unit::Procedure;
        u->owner = env_.owner;
        u->text = shared_;
        u->name = name;
        u->parent = stored ? nullptr : outerUnit;
        if (!root_)
            root_ = u;
        // unit_ has to change before pushScope(), so that the new scope is owned by the
        // subprogram. Its parent is still the surrounding scope, which gives a nested subprogram
        // access to the variables around it.
        unit_ = u.get();
        pushScope();
        u->params = params();
        for (Param &p : u->params) {
            p.decl = declare(Decl::Variable, p.name, start);
            p.decl->type = p.type;
        }
        if (function) {
            expect("RETURN");
            u->returns = type();
            // These options may come in any order and number; they are accepted and have no effect
            // on the unit.
            while (accept("DETERMINISTIC") || accept("PIPELINED") || accept("PARALLEL_ENABLE") || accept("RESULT_CACHE")) {
            }
        }
        if (stored && accept("AUTHID"))
            u->invokerRights = authid();
        // finish() then finds nothing left to complain about, and a body that would not compile
        // does not keep its heading from being read.
        if (stored && headings_) {
            k_ = t_.size();  // the body is no heading
            unit_ = outerUnit;
            scope_ = outerScope;
            return u;
        }
        if (!stored && cur().op(";")) {  // a header or forward declaration; another of its name is an overload
            ++k_;
            // unit_ and scope_ go back first, so declareSub() enters the name where the header
            // stands. The unit has no block, and that is how headerFor() later recognises a header
            // still waiting for its body.
            unit_ = outerUnit;
            scope_ = outerScope;
            declareSub(name, start, b)->sub = u;
            return u;
        }
        // a body after its header (package or forward declaration) completes that declaration
        Decl *d = stored ? nullptr : headerFor(outerScope, name, u->params);
        expectIsAs();
        if (cur().word("LANGUAGE") || cur().word("EXTERNAL"))
            unsupported(k_, QStringLiteral("an external subprogram"));
        // the body: declarations BEGIN ... END
        if (!stored) {
            // The subprogram is declared before its body is parsed, so that it can call itself.
            // That takes a step back to the outer unit and scope and then one into the new ones
            // again.
            unit_ = outerUnit;
            scope_ = outerScope;
            // The Decl of the header is kept and only its unit replaced. Calls that were resolved
            // to the header before the body appeared reach the body through the same Decl.
            if (d) {
                // keep the declared parameter list; the body's replaces it (same names)
                d->sub = u;
            } else {
                d = declareSub(name, start, b);
                d->sub = u;
            }
            unit_ = u.get();
            // The only scope the unit has so far is the one with its parameters. The body's
            // declarations join it, so a local variable named like a parameter is a duplicate.
            scope_ = u->scopes.back().get();
        }
        u->block = std::make_unique<Block>();
        declarations(*u->block, false);
        expect("BEGIN");
        statements(u->block->body, {"EXCEPTION", "END"});
        if (accept("EXCEPTION"))
            handlers(*u->block);
        expect("END");
        endName();
        unit_ = outerUnit;
        scope_ = outerScope;
        return u;
    }

    // The header a body completes: of its name, without a body yet, with the
    // body's parameters (by name, else by number).
    Decl *headerFor(Scope *scope, const QString &name, const std::vector<Param> &params) const {
        // Looks in the given scope alone, so a body in an inner block does not complete a
        // declaration of an outer one. Null means that the body is a declaration of its own.
        Decl *prior = scope->names.value(name);
        if (!prior || prior->kind != Decl::Subprogram)
            return nullptr;
        std::vector<Decl *> chain{prior};
        if (auto it = overloads_.constFind(prior); it != overloads_.constEnd())
            chain.insert(chain.end(), it->begin(), it->end());
        // Leaves the headers still without a body that have the same number of parameters. With
        // p(a NUMBER) and p(b VARCHAR2) declared, a body p(b VARCHAR2) matches the second by name.
        // When no names agree, the first one left is taken.
        std::erase_if(chain, [&](Decl *x) { return !x->sub || x->sub->block || x->sub->params.size() != params.size(); });
        for (Decl *x : chain)
            if (std::equal(params.begin(), params.end(), x->sub->params.begin(),
                           [](const Param &a, const Param &b) { return a.name == b.name; }))
                return x;
        return chain.empty() ? nullptr : chain.front();
    }

    // Unlike declare(), this allows the name to exist already and assigns no slot. The first
    // subprogram of a name stays in the scope's names, later ones are appended to overloads_ under
    // it, and each is added to the block's decls.
    Decl *declareSub(const QString &name, size_t start, Block *b) {
        auto dd = std::make_unique<Decl>();
        dd->kind = Decl::Subprogram;
        dd->name = name;
        dd->pos = posOf(start);
        dd->owner = unit_;
        Decl *p = dd.get();
        unit_->allDecls.push_back(std::move(dd));
        Decl *prior = scope_->names.value(name);
        if (prior)  // overloads are chained under one name
            p->init.reset(), overloads_[prior].push_back(p);
        else
            scope_->names.insert(name, p);
        if (b)
            b->decls.push_back(p);
        return p;
    }
    // The key is the first declaration of a name, the one the scope finds; the list holds the
    // later ones in source order and not the key itself. A subprogram without overloads has no
    // entry.
    QHash<Decl *, std::vector<Decl *>> overloads_;

    // ---------------------------------------------------------------- blocks and statements

    std::unique_ptr<Block> block(bool outer, const QString &label = {}) {
        // With outer set the caller has already opened the scope and given it its label. A nested
        // block opens one here, before DECLARE, so that its variables may hide those outside.
        auto b = std::make_unique<Block>();
        Scope *saved = scope_;
        if (!outer)
            pushScope()->label = label;
        if (accept("DECLARE"))
            declarations(*b, false);
        expect("BEGIN");
        statements(b->body, {"EXCEPTION", "END"});
        if (accept("EXCEPTION"))
            handlers(*b);
        expect("END");
        if (cur().is(Token::Ident) && !cur().word("END"))
            ++k_;
        // A nested block has to end with ";". The outermost one may leave it out, and finish()
        // then deals with what follows.
        if (!outer || cur().op(";"))
            expect(";");
        scope_ = saved;
        return b;
    }

    void handlers(Block &b) {
        if (!cur().word("WHEN"))
            unexpected(QStringLiteral("when"));
        while (accept("WHEN")) {
            Block::Handler h;
            do {
                size_t where = k_;
                QString n = ident("an exception name");
                // Only the last part of a qualified name such as pkg.my_error is used for the
                // lookup.
                while (accept("."))
                    n = ident("an exception name");
                if (n == QLatin1String("OTHERS")) {
                    h.others = true;
                    // In a do-while loop continue jumps to the condition, so the OR that may
                    // follow is still read.
                    continue;
                }
                // Exceptions declared in scope come before the predefined ones, so a program that
                // declares its own NO_DATA_FOUND catches that one. Declared exceptions are kept as
                // Decl pointers and predefined ones as codes, since the latter have no
                // declaration.
                Decl *d = scope_->find(n);
                if (d && d->kind == Decl::Exception) {
                    h.exceptions.push_back(d);
                    continue;
                }
                int code = predefinedException(n);
                if (!code)
                    fail(where, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(n));
                h.codes.push_back(code);
            } while (accept("OR"));
            expect("THEN");
            // RAISE without a name is legal only while this is above zero. It is a counter because
            // handlers may contain blocks with handlers of their own.
            ++handlerDepth_;
            statements(h.body, {"WHEN", "END"});
            --handlerDepth_;
            b.handlers.push_back(std::move(h));
        }
    }

    bool stops(const std::initializer_list<const char *> &stop) const {
        for (const char *w : stop)
            if (cur().word(w))
                return true;
        return false;
    }

    // Reads statements up to one of the stop words and leaves that word to the caller. PL/SQL has
    // no empty statement list, so "BEGIN END" is an error and needs a NULL statement. The stop
    // words are tested before each statement, which keeps a nested block's END from ending the
    // outer list: the nested block consumes it itself.
    void statements(std::vector<std::unique_ptr<Stmt>> &out, std::initializer_list<const char *> stop) {
        while (k_ < t_.size() && !stops(stop))
            out.push_back(statement());
        if (out.empty())
            unexpected(QStringLiteral("begin case declare exit for goto if loop mod null pragma raise return select update while with <an identifier> <a double-quoted delimited-identifier> <a bind variable> << close current delete fetch lock insert open rollback savepoint set sql execute commit forall merge pipe"));
        if (k_ >= t_.size())
            unexpected(QStringLiteral("end"));
    }

    // Index of the ";" that ends the statement starting at k (outside brackets and CASE).
    size_t statementEnd(size_t k) const {
        // An END counts as closing a CASE only while one is open. In "SELECT CASE WHEN a = 1 THEN
        // 2 END FROM t;" the counter goes to 1 and back to 0, and the last ";" is found. A bracket
        // left open keeps the depth above 0, so the search runs out and reports the end of the
        // text.
        int depth = 0, cases = 0;
        for (size_t j = k; j < t_.size(); ++j) {
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")"))
                --depth;
            else if (at(j).word("CASE"))
                ++cases;
            else if (at(j).word("END") && cases > 0)
                --cases;
            else if (depth == 0 && cases == 0 && at(j).op(";"))
                return j;
        }
        fail(t_.size(), QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\" when expecting one of the following: ;"));
    }

    std::unique_ptr<Stmt> make(Stmt::Kind kind, size_t start) {
        auto s = std::make_unique<Stmt>();
        s->kind = kind;
        s->pos = posOf(start);
        return s;
    }

    // Nested statements and expressions: past Oracle's 255 levels, PLS-00102; a deep
    // parse goes on on a stack of its own.
    static constexpr int maxNesting = 255;
    // "a + b + c" is built in a loop and so does not add to nesting_, but each operator makes the
    // tree one level deeper. Code that walks the tree recursively, such as valueFamily() or the
    // destruction of the nodes, needs this limit of its own.
    static constexpr int maxHeight = 1000;  // of a chain of operators
    // Shared by statements and expressions: an expression inside a third-level statement is at
    // level 4.
    int nesting_ = 0;
    // The guard object takes the level back on every way out, a thrown CompileError included.
    // Level 255 is accepted and 256 fails. The result travels through out because the function
    // given to deepCall() returns nothing, so the parsed type has to be default-constructible and
    // movable, as the smart pointers used here are.
    template <class F> auto nested(size_t where, F parse) {
        struct Level {
            int &n;
            ~Level() { --n; }
        } level{++nesting_};
        if (nesting_ > maxNesting)
            fail(where, QStringLiteral("PLS-00102: parser stack overflow because nesting is too deep"));
        decltype(parse()) out;
        deepCall([&] { out = parse(); });
        return out;
    }

    std::unique_ptr<Stmt> statement() {
        return nested(k_, [this] { return statementHere(); });
    }

    std::unique_ptr<Stmt> statementHere() {
        size_t start = k_;
        QString label;
        // A label is accepted in front of loops and blocks, which pass it on to their own parsing.
        // start moves behind the label, so the statement's position is that of its first word.
        if (accept("<<")) {
            label = ident("a label");
            expect(">>");
            start = k_;
            if (!(cur().word("LOOP") || cur().word("WHILE") || cur().word("FOR") || cur().word("BEGIN") ||
                  cur().word("DECLARE")))
                unsupported(start, QStringLiteral("a label before this statement (GOTO)"));
        }
        // Stays bound to the statement's first token while k_ moves on, which is why later tests
        // may still ask x for the kind of statement.
        const Token &x = cur();
        if (x.word("NULL") && at(k_ + 1).op(";")) {
            k_ += 2;
            return make(Stmt::Null, start);
        }
        if (x.word("BEGIN") || x.word("DECLARE")) {
            auto s = make(Stmt::BlockStmt, start);
            s->block = block(false, label);
            return s;
        }
        if (x.word("IF"))
            return ifStatement(start);
        if (x.word("CASE"))
            return caseStatement(start);
        if (x.word("LOOP") || x.word("WHILE") || x.word("FOR"))
            return loop(start, label);
        if (x.word("EXIT") || x.word("CONTINUE")) {
            auto s = make(x.word("EXIT") ? Stmt::Exit : Stmt::Continue, start);
            ++k_;
            // WHEN is an identifier token as well, so it has to be excluded or "EXIT WHEN done"
            // would be read as a label.
            if (cur().is(Token::Ident) && !cur().word("WHEN")) {
                s->label = ident();
                // Only labels of enclosing loops are in loops_, so the label of a plain block is
                // refused here.
                if (!loops_.contains(s->label))
                    fail(k_ - 1, QStringLiteral("PLS-00373: EXIT label '%1' must label a LOOP statement").arg(s->label));
            }
            // Unlabelled loops put an empty string on the list, so an empty list really means that
            // no loop is around.
            if (loops_.isEmpty())
                fail(start, QStringLiteral("PLS-00376: illegal EXIT/CONTINUE statement; it must appear inside a loop"));
            if (accept("WHEN"))
                s->expr = expr();
            expect(";");
            return s;
        }
        if (x.word("OPEN"))
            return openStatement(start);
        if (x.word("FETCH"))
            return fetchStatement(start);
        if (x.word("CLOSE")) {
            ++k_;
            auto s = make(Stmt::Close, start);
            s->cursor = cursorRef();
            expect(";");
            return s;
        }
        if (x.word("SELECT") || x.word("WITH"))
            return selectInto(start);
        if (x.word("INSERT") || x.word("UPDATE") || x.word("DELETE") || x.word("MERGE")) {
            auto s = make(Stmt::Dml, start);
            // A DML statement is not parsed further: its end is found by counting brackets and
            // CASE, and the tokens go to sqlPiece(), which replaces the variables. The ";" is not
            // part of the SQL.
            size_t end = statementEnd(k_);
            s->sql = sqlPiece(k_, end, false);
            k_ = end + 1;
            return s;
        }
        if (x.word("LOCK"))
            return lockTable(start);
        if (x.word("EXECUTE") && at(k_ + 1).word("IMMEDIATE"))
            return executeImmediate(start);
        if (x.word("COMMIT") || x.word("ROLLBACK") || x.word("SAVEPOINT")) {
            auto s = make(x.word("COMMIT") ? Stmt::Commit : x.word("ROLLBACK") ? Stmt::Rollback : Stmt::Savepoint, start);
            ++k_;
            accept("WORK");
            if (s->kind == Stmt::Savepoint) {
                s->label = ident();
            } else if (s->kind == Stmt::Rollback && accept("TO")) {
                accept("SAVEPOINT");
                s->label = ident();
            }
            expect(";");
            return s;
        }
        if (x.word("RAISE")) {
            ++k_;
            auto s = make(Stmt::Raise, start);
            if (!cur().op(";")) {
                size_t where = k_;
                QString n = ident("an exception name");
                while (accept("."))
                    n = ident();
                Decl *d = scope_->find(n);
                // A declared exception is kept by its Decl, and a predefined one by its code,
                // assigned within the test. A code of 0 means that neither was found.
                if (d && d->kind == Decl::Exception)
                    s->exception = d;
                else if (!(s->raiseCode = predefinedException(n)))
                    fail(where, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(n));
            } else if (handlerDepth_ == 0) {
                fail(start, QStringLiteral("PLS-00367: a RAISE statement with no exception name must be inside an exception handler"));
            }
            expect(";");
            return s;
        }
        if (x.word("RETURN")) {
            ++k_;
            auto s = make(Stmt::Return, start);
            // unit_ is the innermost subprogram, so a function nested in a procedure has to return
            // a value while the procedure around it must not.
            bool function = unit_->kind == Unit::Function;
            if (!cur().op(";")) {
                if (!function)
                    fail(start, QStringLiteral("PLS-00372: In a procedure, RETURN statement cannot contain an expression"));
                s->expr = expr();
            } else if (function) {
                fail(start, QStringLiteral("PLS-00503: RETURN <value> statement required for this return from function"));
            }
            expect(";");
            return s;
        }
        // PIPE is no reserved word: "pipe := ..." assigns a variable of that name.
        if (x.word("GOTO") || x.word("FORALL") || (x.word("PIPE") && at(k_ + 1).word("ROW")))
            unsupported(start, x.upper());
        // Reached after all the keywords were tried, so what is left starts with a name or a bind
        // variable, as in ":total := 1".
        if (x.is(Token::Ident) || x.is(Token::Quoted) || x.is(Token::Bind))
            return assignOrCall(start);
        unexpected(QStringLiteral("begin case declare exit for goto if loop mod null pragma raise return select update while with <an identifier>"));
    }

    int handlerDepth_ = 0;
    QStringList loops_;  // labels of the enclosing loops ("" for none)

    // Each IF or ELSIF adds one (condition, statements) pair to branches, in source order. ELSE
    // goes to otherwise and leads straight to END, so a second ELSE or a later ELSIF is a syntax
    // error.
    std::unique_ptr<Stmt> ifStatement(size_t start) {
        auto s = make(Stmt::If, start);
        ++k_;
        for (;;) {
            ExprPtr cond = expr();
            expect("THEN");
            std::vector<std::unique_ptr<Stmt>> body;
            statements(body, {"ELSIF", "ELSE", "END"});
            s->branches.emplace_back(std::move(cond), std::move(body));
            if (accept("ELSIF"))
                continue;
            if (accept("ELSE")) {
                s->hasElse = true;
                statements(s->otherwise, {"END"});
            }
            expect("END");
            expect("IF");
            expect(";");
            return s;
        }
    }

    // Serves both forms. With a selector, expr is set and each branch holds a value to compare
    // with it; without one, expr stays null and each branch holds a condition. The statement ends
    // with END CASE, unlike the expression read by caseExpr().
    std::unique_ptr<Stmt> caseStatement(size_t start) {
        auto s = make(Stmt::CaseStmt, start);
        ++k_;
        if (!cur().word("WHEN"))
            s->expr = expr();
        if (!cur().word("WHEN"))
            unexpected(QStringLiteral("when"));
        while (accept("WHEN")) {
            ExprPtr cond = expr();
            expect("THEN");
            std::vector<std::unique_ptr<Stmt>> body;
            statements(body, {"WHEN", "ELSE", "END"});
            s->branches.emplace_back(std::move(cond), std::move(body));
        }
        if (accept("ELSE")) {
            s->hasElse = true;
            statements(s->otherwise, {"END"});
        }
        expect("END");
        expect("CASE");
        if (cur().is(Token::Ident))
            ++k_;
        expect(";");
        return s;
    }

    std::unique_ptr<Stmt> loop(size_t start, const QString &label) {
        // Stays null until the form of the loop is known. The steps below test it in turn: REVERSE
        // settles on a range, a bracketed query or a cursor name on a cursor, and whatever is left
        // is a range.
        std::unique_ptr<Stmt> s;
        Scope *saved = scope_;
        if (accept("WHILE")) {
            s = make(Stmt::While, start);
            s->expr = expr();
        } else if (accept("FOR")) {
            size_t varAt = k_;
            QString var = ident("a loop variable");
            expect("IN");
            pushScope();
            if (accept("REVERSE")) {
                s = make(Stmt::ForRange, start);
                s->reverse = true;
            }
            if (!s && cur().op("(") && (at(k_ + 1).word("SELECT") || at(k_ + 1).word("WITH"))) {
                s = make(Stmt::ForCursor, start);
                size_t close = matching(k_);
                // The query of "FOR r IN (SELECT ...)" has no name of its own, so a cursor is made
                // up for it. The statement owns it through ownedCursor, while cursor points at it
                // just as at a declared one, so both kinds can be run alike. It takes a slot of
                // the unit as declared cursors do.
                auto d = std::make_unique<Decl>();
                d->kind = Decl::CursorDecl;
                d->name = QStringLiteral("SQL");
                d->owner = unit_;
                d->slot = unit_->slotCount++;
                d->query = sqlPiece(k_ + 1, close, true);
                s->cursor = d.get();
                s->ownedCursor = std::move(d);
                k_ = close + 1;
            } else if (!s && (cur().is(Token::Ident) || cur().is(Token::Quoted)) && !at(k_ + 1).op("..")) {
                // A name in this place may also begin the lower bound of a range, as in "n + 1 ..
                // m". Only if it is a declared cursor is the loop taken as a cursor loop;
                // otherwise k_ has not moved and the bounds are parsed from here.
                Decl *c = scope_->find(cur().name().toUpper());
                if (c && c->kind == Decl::CursorDecl) {
                    s = make(Stmt::ForCursor, start);
                    s->cursor = c;
                    ++k_;
                    s->args = cursorArgs(c);
                }
            }
            if (!s)
                s = make(Stmt::ForRange, start);
            if (s->kind == Stmt::ForRange) {
                // The bounds are parsed before the loop variable is declared, so "FOR i IN 1 .. i"
                // takes its upper bound from an outer i.
                s->low = expr();
                expect("..");
                s->high = expr();
                s->loopVar = declare(Decl::Variable, var, varAt);
                s->loopVar->type.type = otInteger;
                s->loopVar->type.integer = true;
            } else {
                s->loopVar = declare(Decl::Variable, var, varAt);
                s->loopVar->type.kind = TypeSpec::Record;
                // The record's fields are not known here; the cursor is noted, and they follow
                // from its query.
                s->loopVar->type.cursorOf = s->cursor;
            }
        } else {
            s = make(Stmt::Loop, start);
        }
        expect("LOOP");
        s->label = label;
        // The label is on the list only while the body is parsed, so that EXIT and CONTINUE find
        // it. Unlabelled loops add an empty string to show that there is a loop.
        loops_.push_back(label);
        statements(s->body, {"END"});
        loops_.pop_back();
        expect("END");
        expect("LOOP");
        if (cur().is(Token::Ident))
            ++k_;
        expect(";");
        scope_ = saved;
        return s;
    }

    size_t matching(size_t open) const {
        // The counter goes up at the opening bracket itself, so open has to be the index of a "(".
        // Unlike closing(), this throws when the bracket is not closed.
        int depth = 0;
        for (size_t j = open; j < t_.size(); ++j) {
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")") && --depth == 0)
                return j;
        }
        fail(t_.size(), QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\" when expecting one of the following: )"));
    }

    // The ")" closing the bracket at open, the end of the text when none.
    size_t closing(size_t open) const {
        int depth = 0;
        for (size_t j = open; j < t_.size(); ++j) {
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")") && --depth == 0)
                return j;
        }
        // Adding 1 to this is still harmless in at(), so the caller's look behind the bracket
        // finds no ":=" and the statement is parsed as a call, which then reports the missing
        // bracket.
        return t_.size();
    }

    // Accepts a declared cursor as well as a variable of a REF CURSOR type. Callers that need the
    // first kind, such as OPEN without FOR, test it themselves.
    Decl *cursorRef() {
        size_t where = k_;
        QString n = ident("a cursor");
        Decl *d = scope_->find(n);
        if (!d)
            fail(where, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(n));
        if (d->kind != Decl::CursorDecl && d->type.kind != TypeSpec::RefCursor)
            fail(where, QStringLiteral("PLS-00456: item '%1' is not a cursor").arg(n));
        return d;
    }

    std::vector<ExprPtr> cursorArgs(Decl *c) {
        // One place per parameter, in declared order, whatever order the call uses. A place left
        // null after this means that the parameter's default applies.
        std::vector<ExprPtr> args(c->cursorParams.size());
        size_t where = k_;
        if (accept("(")) {
            size_t i = 0;
            do {
                size_t idx = i++;
                if ((cur().is(Token::Ident)) && at(k_ + 1).op("=>")) {
                    QString n = ident();
                    ++k_;
                    // The number of parameters serves as "not found", which the range check below
                    // then rejects together with surplus positional arguments. For c(a, b) the
                    // call c(b => 5, a => 1) fills place 1 and then place 0.
                    idx = c->cursorParams.size();
                    for (size_t p = 0; p < c->cursorParams.size(); ++p)
                        if (c->cursorParams[p].name == n)
                            idx = p;
                }
                if (idx >= args.size())
                    fail(where, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(c->name));
                args[idx] = expr();
            } while (accept(","));
            expect(")");
        }
        for (size_t p = 0; p < args.size(); ++p)
            if (!args[p] && !c->cursorParams[p].defaultValue)
                fail(where, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(c->name));
        return args;
    }

    std::unique_ptr<Stmt> openStatement(size_t start) {
        ++k_;
        // FOR behind the name tells "OPEN cv FOR ..." from "OPEN c;". A bind variable can only be
        // a cursor variable, so it always takes this way.
        if (cur().is(Token::Bind) || (at(k_ + 1).word("FOR"))) {
            auto s = make(Stmt::OpenFor, start);
            s->target = primaryTarget();
            if (s->target->kind == Expr::Var && s->target->decl->type.kind != TypeSpec::RefCursor)
                fail(start + 1, QStringLiteral("PLS-00382: expression is of wrong type"));
            expect("FOR");
            // A query written out is kept as SQL with its variables bound automatically. Anything
            // else is an expression that yields the query's text at run time, and only then does
            // USING make sense.
            if (cur().word("SELECT") || cur().word("WITH")) {
                size_t end = statementEnd(k_);
                s->sql = sqlPiece(k_, end, true);
                k_ = end;
            } else {
                s->expr = expr();
                if (accept("USING"))
                    usingList(*s);
            }
            expect(";");
            return s;
        }
        auto s = make(Stmt::Open, start);
        s->cursor = cursorRef();
        if (s->cursor->kind != Decl::CursorDecl)
            fail(start + 1, QStringLiteral("PLS-00382: expression is of wrong type"));
        s->args = cursorArgs(s->cursor);
        expect(";");
        return s;
    }

    std::unique_ptr<Stmt> fetchStatement(size_t start) {
        ++k_;
        auto s = make(Stmt::Fetch, start);
        if (cur().is(Token::Bind)) {
            s->target = primaryTarget();
        } else {
            s->cursor = cursorRef();
        }
        // Tested before INTO so that the message names BULK COLLECT as the reason and not a
        // missing INTO.
        if (cur().word("BULK"))
            unsupported(k_, QStringLiteral("BULK COLLECT"));
        expect("INTO");
        s->into = targets();
        expect(";");
        return s;
    }

    std::vector<ExprPtr> targets() {
        std::vector<ExprPtr> out;
        do
            out.push_back(primaryTarget());
        while (accept(","));
        return out;
    }

    // A variable, record field or bind a value can be assigned to.
    ExprPtr primaryTarget() {
        size_t where = k_;
        // The target is parsed like any operand and then narrowed down by its kind. Variables,
        // record fields, collection elements and binds thus share one set of name rules with
        // expressions.
        ExprPtr e = primary();
        // pkg.name may be a variable of a stored package's declared part: looked up when assigned
        const bool packageItem = e->kind == Expr::Call && !e->call->storedPackage.isEmpty() && !e->call->hasParens;
        if (e->kind != Expr::Var && e->kind != Expr::Field && e->kind != Expr::BindVar && e->kind != Expr::BindField &&
            e->kind != Expr::Element && !packageItem)
            fail(where, QStringLiteral("PLS-00363: expression '%1' cannot be used as an assignment target").arg(at(where).text));
        if (e->kind == Expr::Var && e->decl->kind == Decl::Constant)
            fail(where, QStringLiteral("PLS-00363: expression '%1' cannot be used as an assignment target").arg(e->decl->name));
        // bindField() puts the row in front of the column in name, so the prefix is enough to tell
        // :OLD, which is read-only, from :NEW.
        if (e->kind == Expr::BindField && e->name.startsWith(QLatin1String("OLD.")))
            fail(where, QStringLiteral("PLS-04085: cannot change the value of an OLD reference variable"));
        return e;
    }

    std::unique_ptr<Stmt> selectInto(size_t start) {
        auto s = make(Stmt::SelectInto, start);
        size_t end = statementEnd(k_);
        // INTO at the outer level of the select list
        size_t into = 0;
        // An INTO inside brackets is not the one of this statement, so only depth 0 counts. The
        // value 0 can mean "none", because SELECT itself stands before any INTO.
        int depth = 0;
        for (size_t j = k_; j < end; ++j) {
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")"))
                --depth;
            else if (depth == 0 && at(j).word("INTO")) {
                into = j;
                break;
            }
        }
        if (!into)
            fail(start, QStringLiteral("PLS-00428: an INTO clause is expected in this SELECT statement"));
        if (at(into - 1).word("COLLECT"))
            unsupported(into - 2, QStringLiteral("BULK COLLECT"));
        // The targets are parsed in place, which leaves k_ on FROM. Tokens from INTO up to there
        // are then left out of the SQL: "SELECT a INTO v FROM t" is kept as "SELECT a FROM t".
        k_ = into + 1;
        s->into = targets();
        if (!cur().word("FROM"))
            unexpected(QStringLiteral("from"));
        s->sql = sqlPiece(start, end, true, false, into, k_);
        k_ = end + 1;
        return s;
    }

    std::unique_ptr<Stmt> lockTable(size_t start) {
        auto s = make(Stmt::Lock, start);
        ++k_;
        expect("TABLE");
        QString name = ident("a table");
        if (accept("."))
            name += QLatin1Char('.') + ident("a table");
        // The table's name and NOWAIT are taken out of the statement for the lock itself, beside
        // the full text in sql, which still begins with LOCK TABLE.
        s->lockTable = name;
        size_t end = statementEnd(k_);
        for (size_t j = k_; j < end; ++j)
            if (at(j).word("NOWAIT"))
                s->nowait = true;
        s->sql = sqlPiece(start, end, false);
        k_ = end + 1;
        return s;
    }

    // args and usingOut grow together, so the flag at index i belongs to argument i. OUT and IN
    // OUT both need something assignable and go through primaryTarget(); an IN argument may be any
    // expression.
    void usingList(Stmt &s) {
        do {
            bool out = false;
            if (accept("IN")) {
                out = accept("OUT");
            } else if (accept("OUT")) {
                out = true;
            }
            s.args.push_back(out ? primaryTarget() : expr());
            s.usingOut.push_back(out);
        } while (accept(","));
    }

    std::unique_ptr<Stmt> executeImmediate(size_t start) {
        k_ += 2;
        auto s = make(Stmt::ExecImmediate, start);
        s->expr = expr();
        if (accept("INTO"))
            s->into = targets();
        if (accept("USING"))
            usingList(*s);
        if (cur().word("RETURNING") || cur().word("BULK"))
            unsupported(k_, QStringLiteral("EXECUTE IMMEDIATE ... ") + cur().upper());
        expect(";");
        return s;
    }

    std::unique_ptr<Stmt> assignOrCall(size_t start) {
        // a target followed by := is an assignment; anything else is a call
        size_t j = k_;
        // Looks ahead without parsing. The scan passes a name with its dots; if a bracket follows,
        // the token behind its partner decides. "tab(i + 1) := 5" is an assignment, "log_it(i +
        // 1);" a call.
        while (j < t_.size() && (at(j).is(Token::Ident) || at(j).is(Token::Quoted) || at(j).is(Token::Bind) || at(j).op(".")))
            ++j;
        if (at(j).op(":=") || (at(j).op("(") && at(closing(j) + 1).op(":="))) {
            auto s = make(Stmt::Assign, start);
            s->target = primaryTarget();
            expect(":=");
            s->expr = expr();
            expect(";");
            return s;
        }
        // A plain "=" after a name is most likely meant as an assignment, so the message is given
        // at that token with ":=" among the expected symbols.
        if (at(j).op("=") && !at(j).op(":="))
            fail(j, QStringLiteral("PLS-00103: Encountered the symbol \"=\" when expecting one of the following: := . ( @ % ;"));
        auto s = make(Stmt::CallStmt, start);
        // The argument tells name resolution that this is a statement, so a SQL function of that
        // name is not considered.
        ExprPtr e = primary(true);
        // DELETE, EXTEND and TRIM change the collection and so are statements. The other methods,
        // such as COUNT, return a value and fall through to the error below.
        if (e->kind == Expr::Method && (e->name == QLatin1String("DELETE") || e->name == QLatin1String("EXTEND") ||
                                        e->name == QLatin1String("TRIM"))) {
            s->kind = Stmt::CollectionOp;
            s->expr = std::move(e);
            expect(";");
            return s;
        }
        if (e->kind != Expr::Call)
            fail(start, QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(at(start).upper()));
        if (e->call->local && e->call->local->sub && e->call->local->sub->kind == Unit::Function)
            fail(start, QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(e->call->path.join(QLatin1Char('.'))));
        if (e->call->builtin && !e->call->builtin->proc)
            fail(start, QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(e->call->path.join(QLatin1Char('.'))));
        // Ownership of the call moves from the expression to the statement. Clearing the pointer
        // keeps the destructor of e from deleting it as well.
        s->call.reset(e->call);
        e->call = nullptr;
        if (!cur().op(";"))
            unexpected(QStringLiteral(":= . ( @ % ;"));
        ++k_;
        return s;
    }

    // ---------------------------------------------------------------- SQL pieces

    // SQL text of tokens [from, end) with PL/SQL variables as binds; tokens
    // [skipFrom, skipTo) (an INTO list) are left out. A FOR UPDATE cursor also
    // selects the row's ROWID first, for WHERE CURRENT OF.
    std::unique_ptr<SqlPiece> sqlPiece(size_t from, size_t end, bool query, bool rowid = false, size_t skipFrom = 0,
                                       size_t skipTo = 0) {
        // Copies the tokens one by one and puts :P1, :P2 and so on where a PL/SQL value stands.
        // The number is the position in binds, counted from 1, so each replacement has to push its
        // expression before it writes the name. k_ is not used as the cursor here, so callers have
        // to move it past the statement themselves.
        auto p = std::make_unique<SqlPiece>();
        p->pos = posOf(from);
        p->query = query;
        QString &sql = p->text;
        // Offset behind the last token that was copied. A space is written only where the source
        // had a gap, so comments and line breaks shrink to one space and "a||b" stays joined. Each
        // branch that swallows several tokens has to move it along with j.
        int last = -1;
        bool insertColumns = false;  // inside INSERT INTO t ( ... )
        int depth = 0;
        // Collected for the whole statement beforehand, since the select list comes before the
        // FROM that gives its names their meaning.
        const QSet<QString> columns = columnsInScope(from, end);
        for (size_t j = from; j < end; ++j) {
            if (skipTo && j >= skipFrom && j < skipTo)
                continue;
            const Token &x = at(j);
            if (last >= 0 && x.pos > last)
                sql += QLatin1Char(' ');
            last = x.pos + int(x.text.size());
            // The depth changes before the INSERT test below, so the bracket that opens the column
            // list is seen at depth 1, and its partner brings the depth to 0 and ends the list. In
            // "INSERT INTO t (a, b) VALUES (a, b)" the first a and b stay text and the second pair
            // may become binds.
            if (x.op("("))
                ++depth;
            if (x.op(")") && --depth == 0)
                insertColumns = false;
            // Two shapes are recognised by counting back from the bracket: INTO table ( and INTO
            // owner . table (.
            if (x.op("(") && j >= 2 && depth == 1 &&
                ((at(j - 2).word("INTO") && (at(j - 1).is(Token::Ident) || at(j - 1).is(Token::Quoted))) ||
                 (j >= 4 && at(j - 4).word("INTO") && at(j - 2).op("."))))
                insertColumns = true;
            if (rowid && j == from && x.word("SELECT")) {
                sql += QStringLiteral("SELECT ROWID ,");
                continue;
            }
            // WHERE CURRENT OF c becomes "WHERE ROWID = :PCUR". The value is the ROWID of the row
            // last fetched from the cursor, which is why the cursor has to be FOR UPDATE: only
            // then does its query select the ROWID.
            if (x.word("CURRENT") && at(j + 1).word("OF") && at(j - 1).word("WHERE")) {
                Decl *c = scope_->find(at(j + 2).name().toUpper());
                if (!c || c->kind != Decl::CursorDecl)
                    fail(j + 2, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(at(j + 2).upper()));
                if (!c->forUpdate)
                    fail(j + 2, QStringLiteral("PLS-00404: cursor '%1' must be declared with FOR UPDATE to use with CURRENT OF").arg(c->name));
                p->currentOf = c;
                sql += QStringLiteral("ROWID = :PCUR");
                j += 2;
                last = at(j).pos + int(at(j).text.size());
                continue;
            }
            // Label and variable are tried together, so an alias with a column that no labelled
            // block declares falls through and stays SQL. On a match three tokens are replaced by
            // one bind.
            if ((x.is(Token::Ident) || x.is(Token::Quoted)) && !at(j - 1).op(".") && at(j + 1).op(".") &&
                (at(j + 2).is(Token::Ident) || at(j + 2).is(Token::Quoted)))
                if (Decl *d = scope_->labelled(x.name().toUpper(), at(j + 2).name().toUpper());
                    d && (d->kind == Decl::Variable || d->kind == Decl::Constant) && d->type.kind == TypeSpec::Scalar) {
                    auto e = node(Expr::Var, j);  // block.name
                    e->decl = d;
                    p->binds.push_back(std::move(e));
                    sql += QStringLiteral(":P%1").arg(p->binds.size());
                    j += 2;
                    last = at(j).pos + int(at(j).text.size());
                    continue;
                }
            if (Decl *r = recordDml(j); r && (x.word("VALUES") || x.word("SET"))) {
                // INSERT ... VALUES r and UPDATE ... SET ROW = r: the record's fields one by one, in order
                QStringList items;
                // Columns and fields are paired by position, not by name, so the table's columns
                // have to be known. When they are not, the list is empty and the count below does
                // not match.
                const QStringList targets = x.word("SET") ? updatedTableColumns(from) : QStringList();
                if (x.word("SET") && targets.size() != r->type.record->fields.size())
                    fail(j + 3, QStringLiteral("PLS-00382: expression is of wrong type"));
                // For a record with the fields ID and NAME, "VALUES r" becomes "VALUES (:P1,
                // :P2)". "SET ROW = r" becomes SET with each quoted column of the table and its
                // bind, in the table's order.
                for (int f = 0; f < r->type.record->fields.size(); ++f) {
                    auto e = node(Expr::Field, j + (x.word("SET") ? 3 : 1));
                    e->decl = r;
                    e->name = r->type.record->fields[f];
                    p->binds.push_back(std::move(e));
                    const QString bind = QStringLiteral(":P%1").arg(p->binds.size());
                    items << (x.word("SET") ? QStringLiteral("\"%1\" = %2").arg(targets[f], bind) : bind);
                }
                sql += x.word("SET") ? QStringLiteral("SET ") + items.join(QStringLiteral(", "))
                                     : QStringLiteral("VALUES (") + items.join(QStringLiteral(", ")) + QLatin1Char(')');
                j += x.word("SET") ? 3 : 1;
                last = at(j).pos + int(at(j).text.size());
                continue;
            }
            if (x.is(Token::Bind)) {
                QString n = x.text.mid(1).toUpper();
                // In a trigger :NEW.col is three tokens, all replaced by one numbered bind. Other
                // binds are left under their own names below.
                if (env_.triggerColumns && (n == QLatin1String("NEW") || n == QLatin1String("OLD")) && at(j + 1).op(".")) {
                    ExprPtr e = bindField(j);
                    p->binds.push_back(std::move(e));
                    sql += QStringLiteral(":P%1").arg(p->binds.size());
                    j += 2;
                    last = at(j).pos + int(at(j).text.size());
                    continue;
                }
                checkBind(j);
                // The list holds each name once, however often the statement uses it, in order of
                // first use.
                if (!p->outerBinds.contains(n))
                    p->outerBinds.push_back(n);
                sql += x.text;
                continue;
            }
            if ((x.is(Token::Ident) || x.is(Token::Quoted)) && !at(j - 1).op(".") && !insertColumns && at(j + 1).op("(")) {
                // an element of a collection: a value bound as a variable is (its methods are not SQL's)
                Decl *d = scope_->find(x.name().toUpper());
                if (d && (d->kind == Decl::Variable || d->kind == Decl::Constant) && d->type.kind == TypeSpec::Collection &&
                    !columns.contains(x.name().toUpper())) {
                    // The expression parser works on k_, so it is lent the position of the opening
                    // bracket and given its own back afterwards. j then rests on the closing
                    // bracket and the loop goes on behind it. The bracket pair bypasses the depth
                    // count as a whole, so the count stays balanced.
                    const size_t saved = k_;
                    k_ = j + 1;
                    ExprPtr e = collectionExpr(j, d, {x.name().toUpper()});
                    j = k_ - 1;
                    k_ = saved;
                    p->binds.push_back(std::move(e));
                    sql += QStringLiteral(":P%1").arg(p->binds.size());
                    last = at(j).pos + int(at(j).text.size());
                    continue;
                }
            }
            // A name is taken for a variable only where a value can stand. Ruled out are names
            // after a dot, function names, names after FROM and the like, aliases, the column list
            // of an INSERT, and the columns assigned in SET. In "UPDATE t SET a = v WHERE b = w"
            // the tokens a and t are out by position, and v and w are candidates.
            if ((x.is(Token::Ident) || x.is(Token::Quoted)) && !at(j - 1).op(".") && !at(j + 1).op("(") &&
                !(j > from && namesObject(at(j - 1)) && !extractFrom(j - 1)) && !insertColumns &&
                !(j > from && !beforeExpression(at(j - 1)) && !at(j - 1).op(",") && !extractFrom(j - 1)) &&
                !(at(j + 1).op("=") && at(j - 1).word("SET")) && !(at(j + 1).op("=") && at(j - 1).op(",") && inSet(from, j))) {
                Decl *d = scope_->find(x.name().toUpper());
                // A column of the statement's tables wins over a variable of the same name, which
                // is why "WHERE id = id" compares the column with itself. A name followed by a dot
                // is no bare column, so this does not apply to it.
                if (d && !at(j + 1).op(".") && columns.contains(x.name().toUpper()))
                    d = nullptr;  // the column
                if (d && (d->kind == Decl::Variable || d->kind == Decl::Constant)) {
                    auto e = std::make_unique<Expr>();
                    e->pos = x.pos;
                    e->decl = d;
                    // r.name is bound as one value when r is a record. For any other variable the
                    // dot shows that the name is an alias or table of the statement, and it is
                    // copied unchanged.
                    if (at(j + 1).op(".") && d->type.kind == TypeSpec::Record) {
                        e->kind = Expr::Field;
                        e->name = at(j + 2).name().toUpper();
                        checkField(d, e->name, j + 2);
                        j += 2;
                        last = at(j).pos + int(at(j).text.size());
                    } else if (at(j + 1).op(".")) {
                        sql += x.text;
                        continue;
                    } else {
                        e->kind = Expr::Var;
                    }
                    p->binds.push_back(std::move(e));
                    sql += QStringLiteral(":P%1").arg(p->binds.size());
                    continue;
                }
            }
            sql += x.text;
        }
        return p;
    }

    // The record variable of "VALUES r" or "SET ROW = r" at j (its type known), else null.
    Decl *recordDml(size_t j) {
        // Index of the record's name, or 0 for "neither form"; a real match is at least 1. A
        // bracket or dot behind the name rules it out: "VALUES (" is the ordinary list, and r.x is
        // a single field.
        const size_t at_ = at(j).word("VALUES") ? j + 1 : at(j).word("SET") && at(j + 1).word("ROW") && at(j + 2).op("=") ? j + 3 : 0;
        if (!at_ || !(at(at_).is(Token::Ident) || at(at_).is(Token::Quoted)) || at(at_ + 1).op("(") || at(at_ + 1).op("."))
            return nullptr;
        Decl *d = scope_->find(at(at_).name().toUpper());
        return d && (d->kind == Decl::Variable || d->kind == Decl::Constant) && d->type.kind == TypeSpec::Record &&
                       d->type.record
                   ? d
                   : nullptr;
    }

    // The columns of the table of "UPDATE [owner.]table" at from.
    QStringList updatedTableColumns(size_t from) {
        if (!at(from).word("UPDATE"))
            return {};
        if (at(from + 2).op("."))
            return columnsOf(at(from + 1).name(), at(from + 3).name());
        return columnsOf(QString(), at(from + 1).name());
    }

    // Columns of the tables a statement [from, end) reads or changes (after
    // FROM, JOIN, UPDATE, DELETE): a name that is one of them means the column,
    // not a PL/SQL variable of that name, as Oracle resolves it. The table of
    // INSERT INTO is not among them (its VALUES name variables).
    QSet<QString> columnsInScope(size_t from, size_t end) {
        // The names come from the database and are upper case, as the lookups in sqlPiece() are.
        // Subqueries are covered without recursion, because the loop meets their FROM as well; the
        // result is one set for the whole statement.
        QSet<QString> names;
        for (size_t j = from; j < end; ++j) {
            const Token &x = at(j);
            const bool list = x.word("FROM");
            // The UPDATE of FOR UPDATE names no table. DELETE counts when the table follows
            // directly; in "DELETE FROM t" the FROM does the work.
            if (!list && !x.word("JOIN") && !(x.word("UPDATE") && !at(j - 1).word("FOR")) &&
                !(x.word("DELETE") && !at(j + 1).word("FROM")))
                continue;
            for (size_t k = j + 1; k < end && (at(k).is(Token::Ident) || at(k).is(Token::Quoted));) {
                QString owner, table = at(k).name();
                if (at(k + 1).op(".") && k + 2 < end) {
                    owner = table;
                    table = at(k + 2).name();
                    k += 2;
                }
                // Tables behind a link are not described, so names in such a statement can still
                // be taken for variables.
                if (at(k + 1).op("@"))
                    break;  // a table behind a link
                for (const QString &c : columnsOf(owner, table))
                    names.insert(c);
                ++k;
                // Anything but WHERE and SET is stepped over as an alias. In "FROM emp e, dept d"
                // this reaches the comma and goes on to dept. A JOIN may be stepped over too, but
                // the outer loop still meets it on its own.
                if (at(k).is(Token::Ident) && !at(k).word("WHERE") && !at(k).word("SET"))
                    ++k;  // alias
                if (!list || !at(k).op(","))
                    break;
                ++k;
            }
        }
        return names;
    }

    // Column names of a table or view, empty when there is none such (a FROM
    // inside TRIM or EXTRACT) or it is not there yet: it is resolved at run time.
    const QStringList &columnsOf(const QString &owner, const QString &table) {
        // Each table is asked for once per parser, and a miss is remembered too, as an empty list.
        // The returned reference points into the hash and can be invalidated by the next
        // insertion, so callers use or copy it at once.
        const QString key = owner + QLatin1Char('.') + table;
        auto it = columns_.find(key);
        if (it != columns_.end())
            return *it;
        QStringList cols;
        if (env_.conn) {
            std::vector<driver::Bind> none;
            int rows = 0;
            const QString name = owner.isEmpty() ? QStringLiteral("\"%1\"").arg(table)
                                                 : QStringLiteral("\"%1\".\"%2\"").arg(owner, table);
            try {
                auto c = env_.conn->run(QStringLiteral("select * from %1 where 1=0").arg(name), none, rows, -1);
                for (const auto &col : c->columns())
                    cols << col.name.toUpper();
            } catch (const EOracleError &) {
                // not a table this session sees: its names stay variables
            }
        }
        return *columns_.insert(key, cols);
    }
    QHash<QString, QStringList> columns_;

    // Whether the identifier at j stands in the SET list of an UPDATE.
    bool inSet(size_t from, size_t j) const {
        // Walks backwards from the token before j and ignores whatever is in brackets. In "SET a =
        // f(1, x), b = 2" the walk from b crosses the bracket pair and reaches SET. From inside a
        // subquery the opening bracket makes the depth negative, so the outer SET does not count.
        int depth = 0;
        for (size_t i = j; i-- > from;) {
            if (at(i).op(")"))
                ++depth;
            else if (at(i).op("("))
                --depth;
            else if (depth == 0 && at(i).word("WHERE"))
                return false;
            else if (depth == 0 && at(i).word("SET"))
                return true;
        }
        return false;
    }

    // In a trigger or a stored unit an unknown bind is a compile error. Directly in an anonymous
    // block it is the execution error ORA-01008 and is thrown as EOracleError, so callers have to
    // be ready for both exception types.
    void checkBind(size_t j) const {
        QString n = at(j).text.mid(1).toUpper();
        if (env_.anyBind || env_.binds.contains(n))
            return;
        if (env_.triggerColumns)
            fail(j, QStringLiteral("PLS-00049: bad bind variable '%1'").arg(n));
        if (unit_->kind != Unit::Anonymous || root_->kind != Unit::Anonymous)
            fail(j, QStringLiteral("PLS-00049: bad bind variable '%1'").arg(n));
        throw EOracleError(1008, EOracleError::format(1008, QStringLiteral("not all variables bound")));
    }

    void checkField(Decl *d, const QString &field, size_t where) const {
        // When the field list is not known yet, as with the row of a cursor, the name is accepted
        // and remains to be checked later.
        if (d->type.record && d->type.record->indexOf(field) < 0)
            fail(where, QStringLiteral("PLS-00302: component '%1' must be declared").arg(field));
    }

    // Expects the bind at j, a dot and the column behind it, and does not move k_; the caller
    // steps over the tokens. The name is kept as "NEW.SAL", row and column together.
    ExprPtr bindField(size_t j) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::BindField;
        e->pos = at(j).pos;
        QString row = at(j).text.mid(1).toUpper();
        QString field = at(j + 2).name().toUpper();
        // The rows are taken from root_, since a subprogram declared inside the trigger is a unit
        // of its own and has none.
        e->decl = row == QLatin1String("NEW") ? root_->newRow : root_->oldRow;
        e->name = row + QLatin1Char('.') + field;
        if (!env_.triggerColumns->contains(field, Qt::CaseInsensitive))
            fail(j, QStringLiteral("PLS-00049: bad bind variable '%1.%2'").arg(row, field));
        return e;
    }

    // ---------------------------------------------------------------- expressions

    ExprPtr node(Expr::Kind kind, size_t where) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->pos = posOf(where);
        return e;
    }
    ExprPtr binary(const QString &op, ExprPtr a, ExprPtr b, size_t where) {
        auto e = node(Expr::Binary, where);
        // Left-hand chains add one per operator: "a + b + c" has the first sum as its left side
        // and is one higher than it. The limit is checked while the tree is built, before anything
        // has to walk it.
        e->height = 1 + std::max(a->height, b->height);
        if (e->height > maxHeight)
            fail(where, QStringLiteral("PLS-00102: parser stack overflow because nesting is too deep"));
        e->name = op;
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

public:
    // Entry point for a complete expression, also inside brackets and argument lists, so each of
    // those counts as one nesting level.
    ExprPtr expr() {
        return nested(k_, [this] { return exprHere(); });
    }

private:
    ExprPtr exprHere() {
        // Precedence follows from which method calls which, from loosest to tightest: OR, AND,
        // NOT, comparison, then + - ||, then * / MOD, then the sign, then **. The loops make
        // operators of one level group to the left: "a - b - c" is (a - b) - c.
        ExprPtr a = andExpr();
        while (cur().word("OR")) {
            size_t where = k_++;
            a = binary(QStringLiteral("OR"), std::move(a), andExpr(), where);
        }
        return a;
    }

private:
    ExprPtr andExpr() {
        ExprPtr a = notExpr();
        while (cur().word("AND")) {
            size_t where = k_++;
            a = binary(QStringLiteral("AND"), std::move(a), notExpr(), where);
        }
        return a;
    }
    ExprPtr notExpr() {
        if (cur().word("NOT")) {
            size_t where = k_++;
            auto e = node(Expr::Unary, where);
            e->name = QStringLiteral("NOT");
            e->args.push_back(notExpr());
            return e;
        }
        return comparison();
    }
    ExprPtr comparison() {
        // Takes at most one comparison: in "a = b = c" the second "=" is left over, and the caller
        // rejects it. Operands are additive expressions, so "a + 1 < b" needs no brackets.
        size_t where = k_;
        ExprPtr a = additive();
        if (accept("IS")) {
            auto e = node(Expr::IsNull, where);
            e->negated = accept("NOT");
            expect("NULL");
            e->args.push_back(std::move(a));
            return e;
        }
        bool negated = false;
        // NOT is consumed only with the word after it in view, so it is not swallowed where it
        // belongs to something else.
        if (cur().word("NOT") && (at(k_ + 1).word("LIKE") || at(k_ + 1).word("BETWEEN") || at(k_ + 1).word("IN"))) {
            negated = true;
            ++k_;
        }
        if (accept("LIKE")) {
            auto e = node(Expr::Like, where);
            e->negated = negated;
            e->args.push_back(std::move(a));
            e->args.push_back(additive());
            if (accept("ESCAPE"))
                e->args.push_back(additive());
            return e;
        }
        if (accept("BETWEEN")) {
            auto e = node(Expr::Between, where);
            e->negated = negated;
            e->args.push_back(std::move(a));
            // The bounds are read with additive() and not expr(), which would take the AND between
            // them for a logical operator.
            e->args.push_back(additive());
            expect("AND");
            e->args.push_back(additive());
            return e;
        }
        if (accept("IN")) {
            auto e = node(Expr::InList, where);
            e->negated = negated;
            e->args.push_back(std::move(a));
            expect("(");
            if (cur().word("SELECT"))
                fail(k_, QStringLiteral("PLS-00405: subquery not allowed in this context"));
            do
                e->args.push_back(additive());
            while (accept(","));
            expect(")");
            return e;
        }
        // The tokenizer delivers each operator whole, so the order of the list does not matter.
        // The other spellings of "not equal" are turned into "<>", the one that later code such as
        // valueFamily() compares with.
        static const char *ops[] = {"=", "<>", "!=", "^=", "~=", "<", ">", "<=", ">="};
        for (const char *op : ops)
            if (cur().op(op)) {
                size_t opAt = k_++;
                QString o = QString::fromLatin1(op);
                if (o == QLatin1String("!=") || o == QLatin1String("^=") || o == QLatin1String("~="))
                    o = QStringLiteral("<>");
                return binary(o, std::move(a), additive(), opAt);
            }
        return a;
    }
    ExprPtr additive() {
        ExprPtr a = multiplicative();
        while (cur().op("+") || cur().op("-") || cur().op("||")) {
            size_t where = k_++;
            a = binary(at(where).text, std::move(a), multiplicative(), where);
        }
        return a;
    }
    ExprPtr multiplicative() {
        ExprPtr a = unary();
        while (cur().op("*") || cur().op("/") || cur().word("MOD")) {
            size_t where = k_++;
            a = binary(at(where).upper(), std::move(a), unary(), where);
        }
        return a;
    }
    ExprPtr unary() {
        // The sign applies to the result of unary(), which includes "**": -2 ** 2 is -(2 ** 2),
        // that is -4.
        if (cur().op("-") || cur().op("+")) {
            size_t where = k_++;
            auto e = node(Expr::Unary, where);
            e->name = at(where).text;
            e->args.push_back(unary());
            return e;
        }
        ExprPtr a = primary();
        // The right side is unary() again, which groups powers to the right and allows a sign: 2
        // ** 3 ** 2 is 2 ** 9 = 512, and 2 ** -1 needs no brackets.
        if (cur().op("**")) {
            size_t where = k_++;
            return binary(QStringLiteral("**"), std::move(a), unary(), where);
        }
        return a;
    }

    ExprPtr literal(const QVariant &v, size_t where) {
        auto e = node(Expr::Literal, where);
        e->value = v;
        return e;
    }

    // Order matters here: keywords that are also identifier tokens (NULL, TRUE, CASE, SQLCODE)
    // have to be tried before the general name at the end. statementCall is passed on to name
    // resolution and has no other use.
    ExprPtr primary(bool statementCall = false) {
        size_t start = k_;
        const Token &x = cur();
        if (x.is(Token::String)) {
            ++k_;
            // The outer quotes are cut off and doubled ones reduced to one, so 'it''s' gives it's.
            // A string of length zero becomes NULL, as Oracle treats it.
            QString s = x.text.mid(1, x.text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
            return literal(s.isEmpty() ? QVariant() : QVariant(s), start);
        }
        if (x.is(Token::Number)) {
            ++k_;
            bool ok = false;
            // Whole numbers that fit into 64 bits stay exact. Anything else, such as 1.5 or a
            // number past 9223372036854775807, becomes a double.
            qlonglong n = x.text.toLongLong(&ok);
            return literal(ok ? QVariant(n) : QVariant(x.text.toDouble()), start);
        }
        if (x.op("(")) {
            ++k_;
            if (cur().word("SELECT") || cur().word("WITH"))
                fail(k_, QStringLiteral("PLS-00405: subquery not allowed in this context"));
            // Brackets leave no node behind: the grouping is expressed by the tree itself.
            ExprPtr e = expr();
            expect(")");
            return e;
        }
        if (x.is(Token::Bind)) {
            ++k_;
            QString n = x.text.mid(1).toUpper();
            if (env_.triggerColumns && (n == QLatin1String("NEW") || n == QLatin1String("OLD"))) {
                if (!cur().op("."))
                    fail(start, QStringLiteral("PLS-00049: bad bind variable '%1'").arg(n));
                ExprPtr e = bindField(start);
                k_ += 2;
                return e;
            }
            checkBind(start);
            auto e = node(Expr::BindVar, start);
            e->name = n;
            return e;
        }
        if (x.word("NULL")) {
            ++k_;
            return literal(QVariant(), start);
        }
        if (x.word("TRUE") || x.word("FALSE")) {
            ++k_;
            return literal(QVariant(x.word("TRUE")), start);
        }
        if (x.word("CASE"))
            return caseExpr();
        // A date literal is handed to the SQL engine as text, so its format rules are not repeated
        // here. DATE without a string behind it goes on as an ordinary name.
        if (x.word("DATE") && at(k_ + 1).is(Token::String)) {
            k_ += 2;
            return sqlText(start, k_);
        }
        if (x.word("SQL") && at(k_ + 1).op("%")) {
            k_ += 2;
            auto e = node(Expr::SqlAttr, start);
            e->name = ident("a cursor attribute");
            return e;
        }
        if (x.word("SQLCODE")) {
            ++k_;
            return node(Expr::SqlCode, start);
        }
        if (x.word("SQLERRM")) {
            ++k_;
            auto e = node(Expr::SqlErrm, start);
            if (accept("(")) {
                e->args.push_back(expr());
                expect(")");
            }
            return e;
        }
        // These words have a meaning only in a trigger; elsewhere they can be names of variables
        // or subprograms. The optional argument is the column of UPDATING('SAL').
        if (env_.triggerColumns && (x.word("INSERTING") || x.word("UPDATING") || x.word("DELETING"))) {
            ++k_;
            auto e = node(Expr::Predicate, start);
            e->name = x.upper();
            if (accept("(")) {
                e->args.push_back(expr());
                expect(")");
            }
            return e;
        }
        if (!x.is(Token::Ident) && !x.is(Token::Quoted))
            unexpected(QStringLiteral("( - + case mod new not null <an identifier> <a double-quoted delimited-identifier> <a bind variable> <a number> <a single-quoted SQL string>"));
        // a name: variable, record field, cursor attribute or call
        QStringList path;
        path << ident();
        // A dot is taken only with a name behind it, so the ".." of a range is left alone.
        while (cur().op(".") && (at(k_ + 1).is(Token::Ident) || at(k_ + 1).is(Token::Quoted))) {
            ++k_;
            path << ident();
        }
        // Calling a subprogram over a link is refused as an unserved request with EOracleError and
        // not as a compile error.
        if (cur().op("@") && (at(k_ + 1).is(Token::Ident) || at(k_ + 1).is(Token::Quoted)))
            throw EOracleError(3001, EOracleError::format(3001, unservedMessage(unservedWhat("REMOTE CALL"))));
        if (cur().op("%")) {
            ++k_;
            QString attr = ident("a cursor attribute");
            Decl *d = path.size() == 1 ? scope_->find(path[0]) : nullptr;
            if (!d || (d->kind != Decl::CursorDecl && d->type.kind != TypeSpec::RefCursor))
                fail(start, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(path.join(QLatin1Char('.'))));
            if (attr != QLatin1String("FOUND") && attr != QLatin1String("NOTFOUND") && attr != QLatin1String("ROWCOUNT") &&
                attr != QLatin1String("ISOPEN"))
                fail(k_ - 1, QStringLiteral("PLS-00208: identifier '%1' is not a legal cursor attribute").arg(attr));
            auto e = node(Expr::CursorAttr, start);
            e->decl = d;
            e->name = attr;
            return e;
        }
        Decl *d = scope_->find(path[0]);
        if (path.size() >= 2)
            if (Decl *l = scope_->labelled(path[0], path[1])) {  // block.name
                d = l;
                path.removeFirst();
                start += 2;
            }
        if (d && (d->kind == Decl::Variable || d->kind == Decl::Constant) && d->type.kind == TypeSpec::Collection)
            return collectionExpr(start, d, path);
        if (d && d->kind == Decl::TypeDecl && d->type.kind == TypeSpec::Collection && path.size() == 1) {
            auto e = node(Expr::Construct, start);
            e->decl = d;
            // The second accept() takes the bracket of an empty constructor, t(), which leaves
            // args empty. The argument loop runs only if something stands between the brackets.
            if (accept("(") && !accept(")")) {
                do
                    e->args.push_back(expr());
                while (accept(","));
                expect(")");
            }
            return e;
        }
        if (d && (d->kind == Decl::Variable || d->kind == Decl::Constant)) {
            if (path.size() == 1) {
                auto e = node(Expr::Var, start);
                e->decl = d;
                return e;
            }
            if (path.size() == 2 && d->type.kind == TypeSpec::Record) {
                auto e = node(Expr::Field, start);
                e->decl = d;
                e->name = path[1];
                checkField(d, path[1], start + 2);
                return e;
            }
            fail(start + 2, QStringLiteral("PLS-00302: component '%1' must be declared").arg(path[1]));
        }
        if (d && d->kind == Decl::CursorDecl)
            fail(start, QStringLiteral("PLS-00403: expression '%1' cannot be used as an INTO-target of a SELECT/FETCH statement").arg(path[0]));
        if (d && d->kind == Decl::Exception)
            fail(start, QStringLiteral("PLS-00321: expression '%1' is inappropriate as the left hand side of an assignment statement").arg(path[0]));
        // Reached only when no variable of that name is in scope. The name goes to the SQL engine
        // as it stands.
        if (path.size() == 1 && sqlPseudoColumns().contains(path[0]) && !cur().op("("))
            return sqlText(start, k_);
        // Sequences are used by the SQL engine as well. With two or three parts the schema may be
        // included.
        if (path.size() >= 2 && (path.back() == QLatin1String("NEXTVAL") || path.back() == QLatin1String("CURRVAL")))
            return sqlText(start, k_);
        return callExpr(start, path, statementCall);
    }

    ExprPtr collectionExpr(size_t start, Decl *d, const QStringList &path) {
        // Three forms by path and bracket: tab is the whole collection, tab(i) one element,
        // tab.COUNT a method. sqlPiece() calls this with a one-part path and k_ on the bracket,
        // and so gets an element.
        if (path.size() == 1 && !cur().op("(")) {
            auto e = node(Expr::Var, start);
            e->decl = d;
            return e;
        }
        if (path.size() == 1) {
            auto e = node(Expr::Element, start);
            e->decl = d;
            expect("(");
            e->args.push_back(expr());
            expect(")");
            return e;
        }
        static const QStringList methods{QStringLiteral("COUNT"), QStringLiteral("FIRST"), QStringLiteral("LAST"),
                                         QStringLiteral("NEXT"), QStringLiteral("PRIOR"), QStringLiteral("EXISTS"),
                                         QStringLiteral("DELETE"), QStringLiteral("EXTEND"), QStringLiteral("TRIM"),
                                         QStringLiteral("LIMIT")};
        if (path.size() != 2 || !methods.contains(path[1]))
            fail(start + 2, QStringLiteral("PLS-00302: component '%1' must be declared").arg(path.value(1)));
        auto e = node(Expr::Method, start);
        e->decl = d;
        e->name = path[1];
        if (accept("(")) {
            do
                e->args.push_back(expr());
            while (accept(","));
            expect(")");
        }
        return e;
    }

    // FROM of EXTRACT(field FROM value): a value follows, not a table
    bool extractFrom(size_t k) const {
        // Counts back from FROM: in "EXTRACT(YEAR FROM d)" the bracket is two tokens before it and
        // the function name three. sqlPiece() can then bind d although it follows FROM.
        return k >= 3 && at(k).word("FROM") && at(k - 2).op("(") && at(k - 3).word("EXTRACT");
    }

    ExprPtr sqlText(size_t from, size_t to) {
        // The node owns the piece as a raw pointer that ~Expr() deletes. Variables within the
        // range become binds, so the SQL engine gets their current values at each evaluation.
        auto e = node(Expr::SqlText, from);
        e->sql = sqlPiece(from, to, true).release();
        return e;
    }

    ExprPtr caseExpr() {
        size_t start = k_++;
        // For "CASE x WHEN 1 THEN 'a' ELSE 'b' END" args is x, 1, 'a', 'b', with negated set and
        // value 1. A reader finds the ELSE by comparing the length of args with the selector plus
        // twice the pairs.
        auto e = node(Expr::Case, start);
        // args: [selector or null literal], (when, then)*, [else]
        if (!cur().word("WHEN")) {
            e->negated = true;  // has a selector
            e->args.push_back(expr());
        }
        if (!cur().word("WHEN"))
            unexpected(QStringLiteral("when"));
        int pairs = 0;
        while (accept("WHEN")) {
            e->args.push_back(expr());
            expect("THEN");
            e->args.push_back(expr());
            ++pairs;
        }
        e->value = pairs;
        if (accept("ELSE"))
            e->args.push_back(expr());
        expect("END");
        return e;
    }

    ExprPtr callExpr(size_t start, const QStringList &path, bool statementCall) {
        // functions with keywords among their arguments go to the SQL engine whole
        if (path.size() == 1 && cur().op("(") &&
            (path[0] == QLatin1String("CAST") || path[0] == QLatin1String("EXTRACT") || path[0] == QLatin1String("TRIM"))) {
            // CAST(x AS NUMBER) and TRIM(BOTH ' ' FROM s) cannot be split at commas into
            // arguments. The keyword inside the brackets decides: TRIM(s) has none and goes on as
            // an ordinary call.
            size_t close = matching(k_);
            for (size_t j = k_; j < close; ++j)
                if (at(j).word("AS") || at(j).word("FROM")) {
                    k_ = close + 1;
                    return sqlText(start, k_);
                }
        }
        auto info = std::make_unique<CallInfo>();
        info->path = path;
        info->pos = posOf(start);
        if (cur().op("(")) {
            info->hasParens = true;
            ++k_;
            if (!cur().op(")")) {
                do {
                    CallInfo::Arg a;
                    // A name followed by "=>" is a named argument. The look-ahead is needed
                    // because the same name could also begin an expression.
                    if ((cur().is(Token::Ident) || cur().is(Token::Quoted)) && at(k_ + 1).op("=>")) {
                        a.name = ident();
                        ++k_;
                    }
                    a.value = expr();
                    info->args.push_back(std::move(a));
                } while (accept(","));
            }
            expect(")");
        }
        // The arguments have to be parsed first, since the choice among overloads depends on their
        // number and types.
        resolveCall(*info, start, statementCall);
        auto e = node(Expr::Call, start);
        e->call = info.release();
        return e;
    }

    // Another schema's unit is there for a unit (or block) whose owner may
    // execute it; else it is not there at all, as Oracle says.
    void checkExecute(const QString &owner, const QString &unit, const QString &shown, size_t start) const {
        // No check is made without a database, for an unknown owner, inside one's own schema or
        // for SYS. The right is that of the unit's owner, env_.owner, and not of whoever runs the
        // session.
        if (!env_.conn || env_.owner.isEmpty() || owner == env_.owner || env_.owner == QLatin1String("SYS"))
            return;
        sqlite3 *cat = env_.conn->catalog();
        if (hasSysPrivilege(cat, env_.owner, QStringLiteral("EXECUTE ANY PROCEDURE")))
            return;
        // A grant may have been made to any of the names in this set, so the grants on the unit
        // are read and each grantee compared with it.
        const QSet<QString> who = granteesOf(cat, env_.owner);
        vesk::db::local::Stmt q(cat, QStringLiteral("select grantee from tab_privs where owner=? and table_name=? "
                                                    "and privilege='EXECUTE'"));
        q.bind(1, owner).bind(2, unit);
        while (q.step())
            if (who.contains(q.text(0)))
                return;
        fail(start, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(shown));
    }

    bool storedExists(const QString &owner, const QString &name, const char *types) const {
        return env_.conn && vesk::db::local::storedExists(env_.conn->catalog(), owner, name, types);
    }

    // Tries the possible meanings in a fixed order and fills in one group of fields of c: local
    // subprogram, member of the package being compiled, builtin, stored unit, supplied package,
    // SQL function. The first match wins, so moving a step changes what existing programs call. If
    // nothing fits, the name is undeclared.
    void resolveCall(CallInfo &c, size_t start, bool statementCall) {
        const QStringList &p = c.path;
        QString full = p.join(QLatin1Char('.'));
        if (p.size() == 1) {
            if (Decl *d = scope_->find(p[0]); d && d->kind == Decl::Subprogram) {
                c.local = pickOverload(d, c);
                return;
            }
        }
        // a subprogram of the package being compiled, named with the package's name
        if (p.size() == 2 && root_ && root_->kind == Unit::Package && p[0] == root_->name)
            if (Decl *d = scope_->find(p[1]); d && d->kind == Decl::Subprogram) {
                c.local = pickOverload(d, c);
                return;
            }
        if (auto b = findBuiltin(full)) {
            c.builtin = b;
            return;
        }
        if (p.size() > 1 && env_.conn && env_.conn->isSchema(p[0])) {
            // The schema is split off and remembered, so SYS.DBMS_OUTPUT.PUT_LINE finds the same
            // builtin as the name without SYS.
            if (auto b = findBuiltin(p.mid(1).join(QLatin1Char('.')))) {
                c.builtin = b;
                c.schema = p[0];
                return;
            }
        }
        // stored units: [schema.]name or [schema.]package.name
        QString owner = env_.owner;
        QStringList rest = p;
        // With two parts, a.b can be unit b of schema a or member b of package a. The schema
        // reading is taken only if a is a schema that has such a unit; with three parts the first
        // must be the schema.
        if (rest.size() >= 2 && env_.conn && env_.conn->isSchema(rest[0]) &&
            (rest.size() == 3 || storedExists(rest[0], rest[1], "'PROCEDURE','FUNCTION','PACKAGE'"))) {
            owner = rest.takeFirst();
        }
        if (rest.size() == 1 && storedExists(owner, rest[0], "'PROCEDURE','FUNCTION'")) {
            checkExecute(owner, rest[0], owner + QLatin1Char('.') + rest[0], start);
            c.storedOwner = owner;
            c.storedName = rest[0];
            return;
        }
        // Only the package is looked up and not the member, so a wrong member name is not reported
        // while parsing. primaryTarget() relies on this for package variables, which look like a
        // call without brackets.
        if (rest.size() == 2 && storedExists(owner, rest[0], "'PACKAGE'")) {
            checkExecute(owner, rest[0], owner + QLatin1Char('.') + rest[0], start);
            c.storedOwner = owner;
            c.storedPackage = rest[0];
            c.storedName = rest[1];
            return;
        }
        // Names that look like packages supplied with Oracle compile even when there is no builtin
        // for them; the call is just marked. The SYS prefix is dropped for this test.
        QStringList bare = p.size() > 2 && p[0] == QLatin1String("SYS") ? p.mid(1) : p;
        if (bare.size() == 2 && (bare[0].startsWith(QLatin1String("DBMS_")) || bare[0].startsWith(QLatin1String("UTL_")))) {
            c.supplied = true;
            return;
        }
        // The last resort, and only in an expression: a SQL function gives a value and so cannot
        // stand as a statement.
        if (!statementCall && p.size() == 1 && (sqlFunctions().contains(p[0]) || unservedFunction(p[0]))) {
            c.sqlFunction = true;
            return;
        }
        fail(start, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(full));
    }

    // Two passes over the overloads: the first wants both the number and the types of the
    // arguments to fit, the second the number alone. With p(a NUMBER) and p(a VARCHAR2) both take
    // one argument, so the types decide. If nothing fits, the first declaration is returned and
    // the mismatch is left for later.
    Decl *pickOverload(Decl *d, const CallInfo &c) {
        auto it = overloads_.constFind(d);
        if (it == overloads_.constEnd())
            return d;
        auto fits = [&](Decl *x) { return takesArguments(*x, c.args.size()); };
        if (fits(d) && takesTypes(*d, c.args))
            return d;
        for (Decl *x : *it)
            if (fits(x) && takesTypes(*x, c.args))
                return x;
        if (fits(d))
            return d;
        for (Decl *x : *it)
            if (fits(x))
                return x;
        return d;
    }
};

} // namespace

// Reduces a type to one letter for comparing overloads: B boolean, N number, S string, D date. 0
// means "cannot tell", which covers records, collections and binary data, and should not be taken
// as a mismatch by itself.
char valueFamily(const TypeSpec &t) {
    if (t.kind == TypeSpec::Boolean)
        return 'B';
    if (t.kind != TypeSpec::Scalar)
        return 0;
    switch (t.type) {
    case otInteger:
    case otFloat: return 'N';
    case otString:
    case otLong:
    case otCLOB: return 'S';
    case otDate: return 'D';
    default: return 0;
    }
}

char valueFamily(const Expr &e) {
    // Judges an expression by its shape, without evaluating it. Whatever is not certain gives 0,
    // such as the NULL literal, whose value has no type, or a bind variable, whose type is not
    // known while parsing.
    switch (e.kind) {
    case Expr::Literal:
        switch (e.value.typeId()) {
        case QMetaType::QString: return 'S';
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double: return 'N';
        case QMetaType::QDateTime:
        case QMetaType::QDate: return 'D';
        case QMetaType::Bool: return 'B';
        default: return 0;
        }
    case Expr::Var:
        return e.decl ? valueFamily(e.decl->type) : 0;
    case Expr::Field:
        // The record may be unknown or have no spec for the field, as with trigger rows and cursor
        // rows, so each step is tested before it is used.
        if (e.decl && e.decl->type.record)
            if (const int i = e.decl->type.record->indexOf(e.name); i >= 0 && size_t(i) < e.decl->type.record->specs.size() &&
                                                                     e.decl->type.record->specs[size_t(i)])
                return valueFamily(*e.decl->type.record->specs[size_t(i)]);
        return 0;
    case Expr::IsNull:
    case Expr::Like:
    case Expr::Between:
    case Expr::InList:
    case Expr::Predicate: return 'B';
    case Expr::Binary:
        if (e.name == QLatin1String("||"))
            return 'S';
        if (e.name == QLatin1String("AND") || e.name == QLatin1String("OR") || e.name == QLatin1String("=") ||
            e.name == QLatin1String("<>") || e.name == QLatin1String("<") || e.name == QLatin1String(">") ||
            e.name == QLatin1String("<=") || e.name == QLatin1String(">="))
            return 'B';
        // Both sides have to be numbers for the result to be one. For "d + 1" with a date d the
        // answer is 0, since date arithmetic can give a date or a number.
        if (e.args.size() == 2 && valueFamily(*e.args[0]) == 'N' && valueFamily(*e.args[1]) == 'N')
            return 'N';  // arithmetic of numbers (with a date it may be either)
        return 0;
    case Expr::Unary:
        // NOT gives a boolean whatever it is applied to; a sign keeps the family of its operand.
        return e.name == QLatin1String("NOT") ? 'B' : e.args.empty() ? 0 : valueFamily(*e.args[0]);
    case Expr::SqlText:
        return e.sql && e.sql->text.trimmed().compare(QLatin1String("SYSDATE"), Qt::CaseInsensitive) == 0 ? 'D' : 0;
    case Expr::Call: {
        // The return type of a local function is known from its declaration. Stored functions are
        // not looked up here and give 0.
        const CallInfo &c = *e.call;
        if (c.local && c.local->sub && c.local->sub->kind == Unit::Function)
            return valueFamily(c.local->sub->returns);
        if (!c.sqlFunction || c.path.size() != 1)
            return 0;
        // Holds only functions whose result has one family whatever the arguments are. NVL or
        // GREATEST depend on their arguments and so are not listed.
        static const QHash<QString, char> sql{{QStringLiteral("SYSDATE"), 'D'},   {QStringLiteral("TO_DATE"), 'D'},
                                              {QStringLiteral("ADD_MONTHS"), 'D'}, {QStringLiteral("LAST_DAY"), 'D'},
                                              {QStringLiteral("TO_CHAR"), 'S'},    {QStringLiteral("UPPER"), 'S'},
                                              {QStringLiteral("LOWER"), 'S'},      {QStringLiteral("SUBSTR"), 'S'},
                                              {QStringLiteral("TO_NUMBER"), 'N'},  {QStringLiteral("LENGTH"), 'N'}};
        return sql.value(c.path[0], 0);
    }
    default:
        return 0;
    }
}

std::shared_ptr<Unit> parseBlock(const QString &text, const ParseEnv &env) {
    // The parser refers to text and is gone when the function returns; the unit it hands back has
    // its own copy of the source.
    Parser p(text, env);
    return p.anonymous();
}

std::shared_ptr<Unit> parseStored(const QString &text, const ParseEnv &env, const QString &headerText) {
    // headerText is the source of the package declaration when text is a package body; for other
    // units it is not looked at. Errors come out as CompileError with an offset, for the caller to
    // turn into a line and position.
    Parser p(text, env);
    return p.stored(headerText);
}

std::shared_ptr<Unit> parseHeadings(const QString &text) {
    // The empty environment has no connection and no owner, so this parse cannot reach the
    // database. It is enough because headings() does not resolve the types it meets.
    Parser p(text, ParseEnv{});
    return p.headings();
}

} // namespace vesk::db::local::pl
