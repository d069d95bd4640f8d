/*
 * Works out a coarse type for a token range by recursing from typeOf through brackets, operations,
 * CASE results and calls until a literal, a fixed function or a table column settles it. A name
 * goes to column, which searches the query blocks outward; a view's column leads back through
 * itemType to typeOf on the view's own select list. A default Ty means the type could not be told.
 * The constructor keeps references and pointers to its arguments, so the scopes, bounds and
 * operations must outlive the object and the operations vector must not be resized.
 */
#include "db/local/expression_types.h"

namespace vesk::db::local {

namespace {

// The lookup is case-sensitive, so the name must come in upper case. Unknown means the function
// has no fixed result type, and call then looks at its arguments.
T functionType(const QString &u) {
    static const QHash<QString, T> types = [] {
        QHash<QString, T> m;
        auto add = [&m](T t, std::initializer_list<const char *> list) {
            for (const char *n : list)
                m.insert(QLatin1String(n), t);
        };
        add(T::Date, {"SYSDATE", "TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY", "CURRENT_DATE", "SYSTIMESTAMP",
                      "LOCALTIMESTAMP", "CURRENT_TIMESTAMP", "NEW_TIME", "TO_TIMESTAMP", "ORA_DATE_LITERAL",
                      "ORA_TIMESTAMP_LITERAL"});
        add(T::Number, {"TO_NUMBER", "LENGTH", "LENGTHB", "INSTR", "INSTRB", "COUNT", "SUM", "AVG", "MOD", "ABS", "SIGN",
                        "FLOOR", "CEIL", "POWER", "SQRT", "EXP", "LN", "LOG", "MONTHS_BETWEEN", "ASCII", "BITAND",
                        "ROW_NUMBER", "RANK", "DENSE_RANK", "STDDEV", "VARIANCE", "MEDIAN", "REMAINDER", "VSIZE",
                        "EXTRACT", "STDDEV_POP", "STDDEV_SAMP", "VAR_POP", "VAR_SAMP", "CORR", "COVAR_POP",
                        "COVAR_SAMP", "RATIO_TO_REPORT", "REGEXP_INSTR", "REGEXP_COUNT", "ORA_EXTRACT", "BIN_TO_NUM"});
        add(T::Text, {"TO_CHAR", "SUBSTR", "SUBSTRB", "UPPER", "LOWER", "INITCAP", "LPAD", "RPAD", "TRIM", "LTRIM",
                      "RTRIM", "REPLACE", "TRANSLATE", "CONCAT", "CHR", "USERENV", "SYS_CONTEXT", "RAWTOHEX", "DUMP",
                      "SOUNDEX", "REGEXP_REPLACE", "REGEXP_SUBSTR", "NLS_UPPER", "NLS_LOWER", "TO_NCHAR", "TO_CLOB"});
        return m;
    }();
    return types.value(u, T::Unknown);
}

// Packs a range into one hash key, the start in the high half: 3..7 gives 3 * 2^32 + 7 =
// 12884901895. The quint32 cast keeps a negative b from spreading its sign bits over a.
qint64 rangeKey(int a, int b) { return (qint64(a) << 32) | quint32(b); }

// A type that tells a value's kind: neither NULL nor a bind nor unknown.
bool told(const Ty &t) { return t.t != T::Unknown && t.t != T::Null && t.t != T::Bind; }

} // namespace

// Text and Char fold into one kind here; the exact declared type stays in col. A kind without a
// match still counts as a column, with type Unknown.
Ty columnTy(const ColumnType &c) {
    Ty r;
    r.column = true;
    r.col = c;
    switch (c.kind) {
    case ColumnType::Date: r.t = T::Date; break;
    case ColumnType::Number: r.t = T::Number; break;
    case ColumnType::Text:
    case ColumnType::Char: r.t = T::Text; break;
    default: r.t = T::Unknown;
    }
    return r;
}

ExpressionTypes::ExpressionTypes(const ExpressionBounds &x, const QueryScopes &scopes, const std::vector<Operation> &ops)
    : x_(x), scopes_(scopes) {
    // Points into ops instead of copying. If two operations span the same range, the later one
    // replaces the earlier.
    for (const Operation &o : ops)
        ops_.insert(rangeKey(o.first, o.last), &o);
}

Ty ExpressionTypes::itemType(int block, size_t item) {
    const auto &items = scopes_.block(block).items;
    if (item >= items.size())
        return {};
    auto [a, b] = x_.withoutAlias(items[item]);
    Ty ty = typeOf(a, b);
    // A NULL, a bind or an unknown in the first branch says nothing, so SELECT NULL ... UNION
    // SELECT hiredate ... takes Date from the second branch. When no branch tells, the first
    // branch's answer stays.
    if (!told(ty))
        for (int later : scopes_.laterBranches(block)) {
            const auto &other = scopes_.block(later).items;
            if (item >= other.size())
                break;
            auto [c, d] = x_.withoutAlias(other[item]);
            const Ty t = typeOf(c, d);
            if (told(t)) {
                ty = t;
                break;
            }
        }
    // Seen from outside, the item is a column of the query, even if a literal token produces it.
    ty.literal = false;
    return ty;
}

// True means that the name was found, not that its type is known: ty may still be Unknown then.
// For a view the select list is searched, for a table its column list.
bool ExpressionTypes::columnOfTable(const QueryScopes::Table &t, const QString &name, Ty &ty) {
    if (t.view >= 0) {
        const QueryScopes::Block &v = scopes_.block(t.view);
        for (size_t i = 0; i < v.items.size(); ++i) {
            const auto &item = v.items[i];
            if (item.first == item.second && x_.at(item.first).op("*")) {  // select * from ...
                // A star item has no name of its own, so the name is looked up in the view's
                // tables in FROM order, which recurses when one of them is a view too.
                for (const QueryScopes::Table &inner : v.tables)
                    if (columnOfTable(inner, name, ty))
                        return true;
                continue;
            }
            if (scopes_.itemName(item) == name) {
                ty = itemType(t.view, i);
                return true;
            }
        }
        return false;
    }
    // Without a column list the table counts as not having the column, so an unqualified lookup
    // moves on to the next table.
    if (!t.cols)
        return false;
    const int i = t.cols->index(name);
    if (i < 0)
        return false;
    ty = columnTy(t.cols->types[size_t(i)]);
    return true;
}

// Searches the block's tables, then those of each parent block, as a correlated subquery does.
// Names are compared exactly; typeOf passes them in upper case.
Ty ExpressionTypes::column(int block, const QString &qualifier, const QString &name) {
    if (depth_ > 64)  // views within views beyond reason
        return {};
    ++depth_;
    Ty ty;
    for (int b = block; b >= 0; b = scopes_.block(b).parent) {
        for (const QueryScopes::Table &t : scopes_.block(b).tables) {
            if (!qualifier.isEmpty() && qualifier != t.alias && qualifier != t.name)
                continue;
            // A matching qualifier ends the search even when the column is missing there, since an
            // inner alias hides the same alias further out. Both this exit and the last one must
            // restore depth_.
            if (columnOfTable(t, name, ty) || !qualifier.isEmpty()) {
                --depth_;
                return ty;
            }
        }
    }
    --depth_;
    return {};
}

Ty ExpressionTypes::typeOf(int a, int b) {
    const ExpressionBounds &x = x_;
    if (a > b)
        return {};
    b = x.withoutMark(a, b);
    // The bracket must close exactly at b: (a) + (b) also starts with a bracket but is an
    // operation, handled further down.
    if (x.at(a).op("(") && x.match(a) == b) {
        if (x.at(a + 1).word("SELECT")) {
            const int blk = scopes_.blockAt(a + 1);
            // A subquery has one value type when it selects exactly one item. It is no longer a
            // plain column to the expression around it.
            if (blk >= 0 && scopes_.block(blk).items.size() == 1) {
                Ty t = itemType(blk, 0);
                t.column = false;
                return t;
            }
            return {};
        }
        if (x.list(a, b).size() > 1)  // a list, not a value
            return {};
        Ty t = typeOf(a + 1, b - 1);
        t.literal = t.column = false;
        return t;
    }
    // This test precedes the ones on the first token, because CASE ... END || 'x' begins with CASE
    // and a + b begins with a name, yet the operation decides the type.
    if (const Operation *o = ops_.value(rangeKey(a, b))) {
        switch (o->kind) {
        case Operation::Cat: return {T::Text};
        case Operation::Add:
        case Operation::Sub: {
            const Ty l = typeOf(a, o->op - 1), r = typeOf(o->op + 1, b);
            const bool plus = o->kind == Operation::Add;
            // Date arithmetic: a date minus a date is a number, a date plus or minus a number or
            // text is a date, and a number plus a date is a date. Other mixes with a date, and
            // sums with a bind or an unknown side, tell nothing.
            if (l.t == T::Date && r.t == T::Date)
                return {plus ? T::Unknown : T::Number};
            if (l.t == T::Date && (r.t == T::Number || r.t == T::Text))
                return {T::Date};
            if (plus && r.t == T::Date && l.t == T::Number)
                return {T::Date};
            if (l.t == T::Date || r.t == T::Date || l.t == T::Unknown || r.t == T::Unknown || l.t == T::Bind ||
                r.t == T::Bind)
                return {};
            return {T::Number};
        }
        default: return {T::Number};
        }
    }
    const Token &t = x.at(a);
    if (a == b) {
        Ty r;
        r.literal = true;
        if (t.is(Token::String))
            r.t = t.text == QLatin1String("''") ? T::Null : T::Text;
        else if (t.is(Token::Number))
            r.t = T::Number;
        else if (t.word("NULL"))
            r.t = T::Null;
        else
            r.literal = false;
        if (r.literal)
            return r;
    }
    if (t.is(Token::Bind) && x.operandEnd(a, b) == b)  // :b, :NEW.column
        return {T::Bind};
    if ((t.word("DATE") || t.word("TIMESTAMP")) && b == a + 1 && x.at(b).is(Token::String))
        return {T::Date};
    if (t.word("CASE")) {
        // the first result that tells its type
        Ty result;
        for (int k = a + 1; k < b; ++k) {
            // Jumps over brackets and inner CASEs, so that their THEN and ELSE are not taken for
            // results of this one.
            const int m = x.at(k).op("(") || x.at(k).word("CASE") ? x.match(k) : -1;
            if (m > k) {
                k = m;
                continue;
            }
            if (x.at(k).word("THEN") || x.at(k).word("ELSE")) {
                const Ty r = typeOf(k + 1, x.expressionEnd(k + 1));
                if (told(r))
                    return r;
                // Remembers the first NULL or bind in case no result tells more: THEN NULL ELSE :b
                // gives Null.
                if (result.t == T::Unknown)
                    result = r;
            }
        }
        return result;
    }
    if (!x.isName(t))
        return {};
    // name, name.name, name(...)
    int q = a;
    // Moves q to the last part of a dotted name, the part that names the function or column.
    while (x.at(q + 1).op(".") && x.isName(x.at(q + 2)))
        q += 2;
    if (x.at(q + 1).op("(")) {
        // The call must fill the whole range, including a clause such as OVER (...); otherwise the
        // tokens are not one value.
        if (x.operandEnd(a, b) != b)
            return {};
        return call(q, q + 1, x.match(q + 1));
    }
    if (q != b)
        return {};
    const QString last = x.at(q).name().toUpper();
    // A qualified or quoted name is a real column even if it is spelled like one of these, so it
    // goes on to the column lookup.
    if (q == a && t.is(Token::Ident)) {
        if (last == QLatin1String("SYSDATE") || last == QLatin1String("CURRENT_DATE") ||
            last == QLatin1String("SYSTIMESTAMP"))
            return {T::Date};
        if (last == QLatin1String("USER") || last == QLatin1String("ROWID"))
            return {T::Text};
        if (last == QLatin1String("UID") || last == QLatin1String("ROWNUM") || last == QLatin1String("LEVEL"))
            return {T::Number};
    }
    if (last == QLatin1String("NEXTVAL") || last == QLatin1String("CURRVAL"))
        return {T::Number};
    // The part just before the last is the table or alias: in hr.emp.sal it is EMP.
    const QString qualifier = q > a ? x.at(q - 2).name().toUpper() : QString();
    return column(scopes_.blockOf(a), qualifier, last);
}

Ty ExpressionTypes::call(int nameAt, int open, int close) {
    if (nameAt > 0 && x_.at(nameAt - 1).op("."))
        return {};  // a package's function
    const QString u = x_.at(nameAt).upper();
    if (u == QLatin1String("CAST")) {
        const int as = castAs(open, close);
        return as < 0 ? Ty{} : Ty{columnTy(castType(as, close)).t};
    }
    // The fixed table comes first; the functions below are not in it because their result follows
    // an argument, as TRUNC of a date is a date.
    const T fixed = functionType(u);
    if (fixed != T::Unknown)
        return {fixed};
    const auto a = x_.list(open, close);
    auto argType = [&](size_t i) -> Ty {
        if (i >= a.size())
            return {};
        Ty t = typeOf(a[i].first, a[i].second);
        t.literal = t.column = false;
        return t;
    };
    if (u == QLatin1String("NVL") || u == QLatin1String("COALESCE") || u == QLatin1String("NULLIF")) {
        // Takes the first argument that tells its type: NVL(NULL, 5) is a Number.
        for (size_t i = 0; i < a.size(); ++i) {
            const Ty t = argType(i);
            if (told(t))
                return t;
        }
        return {};
    }
    if (u == QLatin1String("GREATEST") || u == QLatin1String("LEAST") || u == QLatin1String("MAX") ||
        u == QLatin1String("MIN") || u == QLatin1String("TRUNC") || u == QLatin1String("ROUND") ||
        u == QLatin1String("FIRST_VALUE") || u == QLatin1String("LAST_VALUE") || u == QLatin1String("LAG") ||
        u == QLatin1String("LEAD"))
        return argType(0);
    if (u == QLatin1String("NVL2"))
        return argType(1);
    if (u == QLatin1String("DECODE")) {  // the first result's type, a text when it is NULL
        const Ty t = argType(2);
        return t.t == T::Null ? Ty{T::Text} : t;
    }
    return {};
}

int ExpressionTypes::castAs(int open, int close) const {
    for (int k = open + 1; k < close; ++k) {
        // Skips nested brackets, so CAST(CAST(a AS DATE) AS VARCHAR2(10)) finds the second AS.
        const int m = x_.at(k).op("(") || x_.at(k).word("CASE") ? x_.match(k) : -1;
        if (m > k)
            k = m;
        else if (x_.at(k).word("AS"))
            return k;
    }
    return -1;
}

ColumnType ExpressionTypes::castType(int as, int close) const {
    QString declared;
    // Joins the tokens with a space after each, so VARCHAR2(10) is passed on as "VARCHAR2 ( 10 )
    // ".
    for (int k = as + 1; k < close; ++k)
        declared += x_.at(k).text + QLatin1Char(' ');
    return columnType(declared);
}

} // namespace vesk::db::local
