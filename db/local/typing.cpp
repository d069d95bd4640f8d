#include "db/local/typing.h"

#include "db/local/expressions.h"
#include "db/types.h"

#include <QHash>

namespace vesk::db::local {

namespace {

enum class T : unsigned char { Unknown, Null, Bind, Text, Number, Date };

struct Ty {
    Ty() = default;
    Ty(T k) : t(k) {}  // NOLINT: a type alone
    T t = T::Unknown;
    bool literal = false;  // a single literal token
    bool column = false;   // a plain column
    ColumnType col;        // the column's type when `column`
};

// Words that end an operand.
bool stopWord(const QString &u) {
    static const QSet<QString> words = [] {
        QSet<QString> w;
        for (const char *k : {"AND", "OR", "NOT", "WHERE", "ON", "WHEN", "THEN", "ELSE", "END", "SELECT", "FROM",
                              "SET", "VALUES", "HAVING", "BY", "IS", "IN", "LIKE", "BETWEEN", "ESCAPE", "AS", "INTO",
                              "WITH", "UNION", "MINUS", "INTERSECT", "EXCEPT", "GROUP", "ORDER", "CONNECT", "START",
                              "PRIOR", "RETURNING", "RETURN", "USING", "ASC", "DESC", "NULLS", "FOR", "JOIN", "LEFT",
                              "RIGHT", "INNER", "OUTER", "FULL", "CROSS", "NATURAL", "DISTINCT", "ALL", "ANY", "SOME",
                              "EXISTS", "CASE", "UPDATE", "DELETE", "INSERT", "MERGE", "UNIQUE", "TABLE", "LIMIT",
                              "OFFSET", "FETCH", "PARTITION", "OVER", "WITHIN", "KEEP", "DEFAULT", "CHECK",
                              "CONSTRAINT", "PRIMARY", "REFERENCES", "FOREIGN", "KEY"})
            w.insert(QLatin1String(k));
        return w;
    }();
    return words.contains(u);
}

bool clauseWord(const Token &x) {
    for (const char *w : {"WHERE", "GROUP", "ORDER", "HAVING", "CONNECT", "START", "UNION", "MINUS", "INTERSECT",
                          "EXCEPT", "FOR", "LIMIT", "RETURNING", "RETURN"})
        if (x.word(w))
            return true;
    return x.op(";");
}

bool joinWord(const Token &x) {
    for (const char *w : {"JOIN", "LEFT", "RIGHT", "INNER", "FULL", "CROSS", "NATURAL", "OUTER"})
        if (x.word(w))
            return true;
    return false;
}

T functionType(const QString &u) {
    static const QHash<QString, T> types = [] {
        QHash<QString, T> m;
        auto add = [&m](T t, std::initializer_list<const char *> list) {
            for (const char *n : list)
                m.insert(QLatin1String(n), t);
        };
        add(T::Date, {"SYSDATE", "TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY", "CURRENT_DATE", "SYSTIMESTAMP",
                      "LOCALTIMESTAMP", "CURRENT_TIMESTAMP", "NEW_TIME", "TO_TIMESTAMP"});
        add(T::Number, {"TO_NUMBER", "LENGTH", "LENGTHB", "INSTR", "INSTRB", "COUNT", "SUM", "AVG", "MOD", "ABS", "SIGN",
                        "FLOOR", "CEIL", "POWER", "SQRT", "EXP", "LN", "LOG", "MONTHS_BETWEEN", "ASCII", "BITAND",
                        "ROW_NUMBER", "RANK", "DENSE_RANK", "STDDEV", "VARIANCE", "MEDIAN", "REMAINDER", "VSIZE",
                        "EXTRACT"});
        add(T::Text, {"TO_CHAR", "SUBSTR", "SUBSTRB", "UPPER", "LOWER", "INITCAP", "LPAD", "RPAD", "TRIM", "LTRIM",
                      "RTRIM", "REPLACE", "TRANSLATE", "CONCAT", "CHR", "USERENV", "SYS_CONTEXT", "RAWTOHEX", "DUMP",
                      "SOUNDEX", "REGEXP_REPLACE", "REGEXP_SUBSTR", "NLS_UPPER", "NLS_LOWER"});
        return m;
    }();
    return types.value(u, T::Unknown);
}

// The type of a value of a column.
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

struct Typer {
    const std::vector<const Token *> &s;
    const ColumnsLookup &lookup;
    QString user;
    int n;
    std::vector<int> pair;     // matching bracket, CASE / END
    TypedEdits out;

    struct Table {
        QString alias, name;
        std::shared_ptr<const TableColumns> cols;
        int view = -1;  // block of an inline view or a WITH query
    };
    struct Block {
        int sel = 0, end = 0, parent = -1;
        bool named = false;  // a WITH query
        std::vector<Table> tables;
        std::vector<std::pair<int, int>> items;
    };
    std::vector<Block> blocks;
    std::vector<int> blockOf;  // innermost block of each token, -1 outside any
    QHash<QString, int> withQueries;
    int dmlBlock = -1;  // the table an UPDATE or DELETE changes
    QSet<int> assignments;  // "=" of SET col = value
    int depthGuard = 0;

    Typer(const std::vector<const Token *> &sig, const ColumnsLookup &l, const QString &u)
        : s(sig), lookup(l), user(u.toUpper()), n(int(sig.size())) {}

    const Token &at(int k) const {
        static const Token none{Token::Space, 0, QString()};
        return k >= 0 && k < n ? *s[size_t(k)] : none;
    }
    static bool isName(const Token &x) { return x.is(Token::Ident) || x.is(Token::Quoted); }
    bool operandName(int k) const {
        const Token &x = at(k);
        return x.is(Token::Quoted) || (x.is(Token::Ident) && !stopWord(x.upper()));
    }
    int match(int k) const { return k >= 0 && k < n && pair[size_t(k)] >= 0 ? pair[size_t(k)] : -1; }
    bool closesCase(int k) const { return at(k).word("END") && match(k) >= 0; }
    bool operandEnd(int k) const {
        const Token &x = at(k);
        return x.op(")") || x.is(Token::String) || x.is(Token::Number) || x.is(Token::Bind) || operandName(k) ||
               closesCase(k);
    }
    static bool binaryOp(const Token &x) { return x.op("+") || x.op("-") || x.op("*") || x.op("/") || x.op("||"); }
    static bool comparison(const Token &x) {
        return x.op("=") || x.op("<>") || x.op("!=") || x.op("^=") || x.op("<") || x.op(">") || x.op("<=") ||
               x.op(">=");
    }
    bool outerMark(int k) const { return at(k).op("(") && at(k + 1).op("+") && at(k + 2).op(")"); }

    void wrap(int first, int last, const QString &open, const QString &close = QStringLiteral(")"), int rank = 0) {
        if (first <= last)
            out.wraps.push_back({first, last, open, close, rank});
    }

    // ---------------------------------------------------------------- structure

    void brackets() { pair = matchingBrackets(s); }

    void buildBlocks() {
        blockOf.assign(size_t(n), -1);
        // the table an UPDATE or DELETE changes is seen by its whole text
        if (at(0).word("UPDATE") || at(0).word("DELETE")) {
            int k = at(0).word("DELETE") && at(1).word("FROM") ? 2 : 1;
            Block b;
            b.sel = 0;
            b.end = n - 1;
            Table t;
            k = tableRef(k, t);
            if (k > 0) {
                b.tables.push_back(t);
                dmlBlock = 0;
                blocks.push_back(b);
            }
        }
        struct Open {
            int depth, block;
        };
        std::vector<Open> stack;
        int depth = 0;
        for (int k = 0; k < n; ++k) {
            const Token &x = at(k);
            if (x.op("(")) {
                ++depth;
            } else if (x.op(")")) {
                --depth;
                while (!stack.empty() && stack.back().depth > depth) {
                    blocks[size_t(stack.back().block)].end = k - 1;
                    stack.pop_back();
                }
            } else if (x.word("SELECT")) {
                while (!stack.empty() && stack.back().depth == depth) {  // UNION and friends
                    blocks[size_t(stack.back().block)].end = k - 1;
                    stack.pop_back();
                }
                Block b;
                b.sel = k;
                b.end = n - 1;
                b.parent = stack.empty() ? dmlBlock : stack.back().block;
                blocks.push_back(b);
                stack.push_back({depth, int(blocks.size()) - 1});
            }
            blockOf[size_t(k)] = stack.empty() ? dmlBlock : stack.back().block;
        }
        // WITH name AS (SELECT ...)
        for (int k = 0; k + 3 < n; ++k)
            if ((at(k).word("WITH") || (at(k).op(",") && !withQueries.isEmpty())) && isName(at(k + 1)) &&
                at(k + 2).word("AS") && at(k + 3).op("(")) {
                const int b = blockAt(k + 4);
                if (b >= 0) {
                    blocks[size_t(b)].named = true;
                    withQueries.insert(at(k + 1).name().toUpper(), b);
                }
            }
        for (size_t b = 0; b < blocks.size(); ++b)
            if (int(b) != dmlBlock)
                parseSelect(int(b));
    }

    int blockAt(int selIndex) const {
        for (size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b].sel == selIndex && int(b) != dmlBlock)
                return int(b);
        return -1;
    }

    // A table after FROM, JOIN or a DML verb: name[.name][@link] [alias], or
    // (query) [alias]. The index after it, -1 when there is none.
    int tableRef(int k, Table &t) {
        if (at(k).op("(")) {
            const int close = match(k);
            if (close < 0)
                return -1;
            int q = k + 1;
            while (at(q).op("("))
                ++q;
            t.view = at(q).word("SELECT") ? q : -1;  // the block is looked up once all are known
            k = close + 1;
        } else if (isName(at(k)) && !(at(k).is(Token::Ident) && stopWord(at(k).upper()))) {
            QString schema, name = at(k).name();
            ++k;
            if (at(k).op(".") && isName(at(k + 1))) {
                schema = name;
                name = at(k + 1).name();
                k += 2;
            }
            if (at(k).op("@")) {  // a remote table: its types are not known here
                k += 2;
                while (at(k).op(".") && isName(at(k + 1)))
                    k += 2;
                schema = QStringLiteral("@");
            }
            t.name = name.toUpper();
            if (schema.isEmpty() && withQueries.contains(t.name)) {
                t.view = -2 - withQueries.value(t.name);  // a block already known
            } else if (schema != QLatin1String("@") && lookup) {
                if (!schema.isEmpty() && schema.toUpper() == user)
                    schema.clear();
                t.cols = lookup(schema, name);
            }
        } else {
            return -1;
        }
        t.alias = t.name;
        if (at(k).word("AS") && isName(at(k + 1)))
            ++k;
        if (isName(at(k)) && !(at(k).is(Token::Ident) && (stopWord(at(k).upper()) || joinWord(at(k)) ||
                                                          at(k).word("SAMPLE") || at(k).word("PARTITION")))) {
            t.alias = at(k).name().toUpper();
            ++k;
        }
        return k;
    }

    void parseSelect(int b) {
        Block &blk = blocks[size_t(b)];
        int k = blk.sel + 1;
        if (at(k).word("DISTINCT") || at(k).word("UNIQUE") || at(k).word("ALL"))
            ++k;
        int start = k, depth = 0;
        for (; k <= blk.end; ++k) {
            const Token &x = at(k);
            if (x.op("(")) {
                ++depth;
            } else if (x.op(")")) {
                --depth;
            } else if (depth == 0 && (x.op(",") || x.word("FROM") || x.word("INTO"))) {
                if (k > start)
                    blk.items.push_back({start, k - 1});
                start = k + 1;
                if (!x.op(","))
                    break;
            }
        }
        if (k > blk.end && k > start)
            blk.items.push_back({start, blk.end});
        // SELECT ... INTO ... FROM (PL/SQL's) leaves the INTO list out
        while (k <= blk.end && !(at(k).word("FROM") && blockOf[size_t(k)] == b))
            ++k;
        if (k > blk.end)
            return;
        ++k;
        while (k <= blk.end) {
            while (k <= blk.end && joinWord(at(k)))
                ++k;
            Table t;
            const int next = tableRef(k, t);
            if (next < 0)
                break;
            if (t.view >= 0)
                t.view = blockAt(t.view);
            else if (t.view <= -2)
                t.view = -2 - t.view;
            blocks[size_t(b)].tables.push_back(t);
            k = next;
            // ON / USING conditions up to the next table
            int d = 0;
            for (; k <= blk.end; ++k) {
                const Token &x = at(k);
                if (x.op("("))
                    ++d;
                else if (x.op(")"))
                    --d;
                else if (d == 0 && (x.op(",") || joinWord(x) || clauseWord(x)))
                    break;
            }
            if (k > blk.end || clauseWord(at(k)))
                break;
            if (at(k).op(","))
                ++k;
        }
    }

    // ---------------------------------------------------------------- names

    // The name a select-list item gives its column.
    QString itemName(const std::pair<int, int> &item) const {
        auto [a, b] = item;
        if (operandName(b))
            return at(b).name().toUpper();
        return {};
    }

    std::pair<int, int> itemExpr(const std::pair<int, int> &item) const {
        auto [a, b] = item;
        if (b > a && operandName(b) && !at(b - 1).op(".") && (at(b - 1).word("AS") || operandEnd(b - 1)))
            return {a, at(b - 1).word("AS") ? b - 2 : b - 1};
        return item;
    }

    bool columnOfTable(const Table &t, const QString &name, Ty &ty) {
        if (t.view >= 0) {
            const Block &v = blocks[size_t(t.view)];
            for (const auto &item : v.items) {
                if (item.first == item.second && at(item.first).op("*")) {  // select * from ...
                    for (const Table &inner : v.tables)
                        if (columnOfTable(inner, name, ty))
                            return true;
                    continue;
                }
                if (itemName(item) == name) {
                    auto [a, b] = itemExpr(item);
                    ty = typeOf(a, b);
                    ty.literal = false;
                    return true;
                }
            }
            return false;
        }
        if (!t.cols)
            return false;
        const int i = t.cols->index(name);
        if (i < 0)
            return false;
        ty = columnTy(t.cols->types[size_t(i)]);
        return true;
    }

    Ty column(int block, const QString &qualifier, const QString &name) {
        if (++depthGuard > 64) {  // views within views beyond reason
            --depthGuard;
            return {};
        }
        Ty ty;
        for (int b = block; b >= 0; b = blocks[size_t(b)].parent) {
            for (const Table &t : blocks[size_t(b)].tables) {
                if (!qualifier.isEmpty() && qualifier != t.alias && qualifier != t.name)
                    continue;
                if (columnOfTable(t, name, ty) || !qualifier.isEmpty()) {
                    --depthGuard;
                    return ty;
                }
            }
        }
        --depthGuard;
        return {};
    }

    // ---------------------------------------------------------------- expressions

    // The last token of the primary starting at k, -1 when none starts there.
    int primaryEnd(int k) const {
        const Token &x = at(k);
        if (x.op("("))
            return match(k);
        if (x.word("CASE"))
            return match(k);
        if ((x.word("DATE") || x.word("TIMESTAMP")) && at(k + 1).is(Token::String))
            return k + 1;
        if (x.is(Token::String) || x.is(Token::Number) || x.is(Token::Bind))
            return k;
        if (!operandName(k))
            return -1;
        int q = k;
        while (at(q + 1).op(".") && isName(at(q + 2)))
            q += 2;
        if (at(q + 1).op("("))
            return match(q + 1);
        return q;
    }
    // The first token of the primary ending at k, -1 when none ends there.
    int primaryStart(int k) const {
        const Token &x = at(k);
        int q;
        if (x.op(")")) {
            q = match(k);
            if (q < 0)
                return -1;
            if (operandName(q - 1))
                --q;
            else
                return q;
        } else if (closesCase(k)) {
            return match(k);
        } else if (x.is(Token::String)) {
            return at(k - 1).word("DATE") || at(k - 1).word("TIMESTAMP") ? k - 1 : k;
        } else if (x.is(Token::Number) || x.is(Token::Bind)) {
            return k;
        } else if (operandName(k)) {
            q = k;
        } else {
            return -1;
        }
        while (at(q - 1).op(".") && isName(at(q - 2)))
            q -= 2;
        return q;
    }
    bool unaryAt(int k) const { return (at(k).op("-") || at(k).op("+")) && !operandEnd(k - 1); }

    // The expression starting at k: its last token, k - 1 when none.
    int exprEnd(int k) const {
        int p = k, last = k - 1;
        for (;;) {
            while (at(p).op("-") || at(p).op("+"))
                ++p;
            const int e = primaryEnd(p);
            if (e < 0)
                return last;
            last = e;
            p = e + 1;
            if (!binaryOp(at(p)))
                return last;
            ++p;
        }
    }
    // The expression ending at k: its first token, k + 1 when none.
    int exprStart(int k) const {
        int p = k, first = k + 1;
        for (;;) {
            const int b = primaryStart(p);
            if (b < 0)
                return first;
            first = b;
            p = b - 1;
            while (unaryAt(p)) {
                first = p;
                --p;
            }
            if (!binaryOp(at(p)) || unaryAt(p))
                return first;
            --p;
        }
    }

    // Strips an outer-join mark "(+)" from the end of a range.
    int withoutMark(int a, int b) const { return b - 2 > a && outerMark(b - 2) ? b - 3 : b; }

    Ty typeOf(int a, int b) {
        if (a > b)
            return {};
        b = withoutMark(a, b);
        if (at(a).op("(") && match(a) == b) {
            int q = a + 1;
            if (at(q).word("SELECT")) {
                const int blk = blockAt(q);
                if (blk >= 0 && blocks[size_t(blk)].items.size() == 1) {
                    auto [x, y] = itemExpr(blocks[size_t(blk)].items[0]);
                    Ty t = typeOf(x, y);
                    t.literal = t.column = false;
                    return t;
                }
                return {};
            }
            for (int k = a + 1, d = 0; k < b; ++k) {  // a list, not a value
                if (at(k).op("("))
                    ++d;
                else if (at(k).op(")"))
                    --d;
                else if (d == 0 && at(k).op(","))
                    return {};
            }
            Ty t = typeOf(a + 1, b - 1);
            t.literal = t.column = false;
            return t;
        }
        // the last binary + - || at the top: operators of one level associate to the left
        int split = -1, mul = -1;
        for (int k = a; k <= b; ++k) {
            const int m = at(k).op("(") || at(k).word("CASE") ? match(k) : -1;
            if (m > k) {
                k = m;
                continue;
            }
            if (k > a && binaryOp(at(k)) && !unaryAt(k)) {
                if (at(k).op("*") || at(k).op("/"))
                    mul = k;
                else
                    split = k;
            }
        }
        if (split >= 0) {
            if (at(split).op("||"))
                return {T::Text};
            const Ty l = typeOf(a, split - 1), r = typeOf(split + 1, b);
            const bool plus = at(split).op("+");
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
        if (mul >= 0)
            return {T::Number};
        if (unaryAt(a))
            return {T::Number};
        const Token &x = at(a);
        Ty r;
        if (a == b) {
            r.literal = true;
            if (x.is(Token::String))
                r.t = x.text == QLatin1String("''") ? T::Null : T::Text;
            else if (x.is(Token::Number))
                r.t = T::Number;
            else if (x.is(Token::Bind))
                r.t = T::Bind, r.literal = false;
            else if (x.word("NULL"))
                r.t = T::Null;
            else
                r.literal = false;
            if (r.literal || r.t == T::Bind)
                return r;
        }
        if ((x.word("DATE") || x.word("TIMESTAMP")) && b == a + 1 && at(b).is(Token::String))
            return {T::Date};
        if (x.word("CASE")) {
            for (int k = a + 1, d = 0; k < b; ++k) {
                const int m = at(k).op("(") || at(k).word("CASE") ? match(k) : -1;
                if (m > k) {
                    k = m;
                    continue;
                }
                (void)d;
                if (at(k).word("THEN"))
                    return typeOf(k + 1, exprEnd(k + 1));
            }
            return {};
        }
        if (!isName(x))
            return {};
        // name, name.name, name(...)
        int q = a;
        while (at(q + 1).op(".") && isName(at(q + 2)))
            q += 2;
        if (at(q + 1).op("(")) {
            if (match(q + 1) != b)
                return {};
            return call(q, q + 1, b);
        }
        if (q != b)
            return {};
        const QString last = at(q).name().toUpper();
        if (q == a && x.is(Token::Ident)) {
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
        const QString qualifier = q > a ? at(q - 2).name().toUpper() : QString();
        return column(blockOf[size_t(a)], qualifier, last);
    }

    // Arguments of a call, split at the top-level commas.
    std::vector<std::pair<int, int>> args(int open, int close) const {
        std::vector<std::pair<int, int>> out;
        int start = open + 1;
        for (int k = open + 1; k <= close; ++k) {
            const int m = at(k).op("(") || at(k).word("CASE") ? match(k) : -1;
            if (m > k) {
                k = m;
                continue;
            }
            if (k == close || at(k).op(",")) {
                if (k > start)
                    out.push_back({start, k - 1});
                start = k + 1;
            }
        }
        return out;
    }

    Ty call(int nameAt, int open, int close) {
        if (nameAt > 0 && at(nameAt - 1).op("."))
            return {};  // a package's function
        const QString u = at(nameAt).upper();
        if (u == QLatin1String("CAST")) {
            const int as = castAs(open, close);
            return as < 0 ? Ty{} : Ty{castType(as)};
        }
        const auto a = args(open, close);
        const T fixed = functionType(u);
        if (fixed != T::Unknown)
            return {fixed};
        auto argType = [&](size_t i) -> Ty {
            if (i >= a.size())
                return {};
            Ty t = typeOf(a[i].first, a[i].second);
            t.literal = t.column = false;
            return t;
        };
        if (u == QLatin1String("NVL") || u == QLatin1String("COALESCE") || u == QLatin1String("NULLIF")) {
            for (size_t i = 0; i < a.size(); ++i) {
                const Ty t = argType(i);
                if (t.t != T::Unknown && t.t != T::Null && t.t != T::Bind)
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
        if (u == QLatin1String("DECODE"))
            return argType(2);
        return {};
    }

    // ---------------------------------------------------------------- conversions

    // The AS of CAST(x AS type) between brackets open..close, -1 when none.
    int castAs(int open, int close) const {
        for (int k = open + 1; k < close; ++k) {
            const int m = at(k).op("(") || at(k).word("CASE") ? match(k) : -1;
            if (m > k)
                k = m;
            else if (at(k).word("AS"))
                return k;
        }
        return -1;
    }
    T castType(int as) const {
        const QString t = at(as + 1).upper();
        if (t == QLatin1String("DATE"))
            return T::Date;
        if (t == QLatin1String("NUMBER") || t == QLatin1String("INTEGER") || t == QLatin1String("INT") ||
            t == QLatin1String("FLOAT") || t == QLatin1String("DECIMAL"))
            return T::Number;
        if (t == QLatin1String("VARCHAR2") || t == QLatin1String("VARCHAR") || t == QLatin1String("CHAR") ||
            t == QLatin1String("NVARCHAR2") || t == QLatin1String("NCHAR"))
            return T::Text;
        return T::Unknown;
    }

    // CAST(x AS DATE | NUMBER | VARCHAR2(n)) converts as Oracle does: a
    // text through the session's date format, a date to its text.
    void casts() {
        for (int k = 0; k + 1 < n; ++k) {
            if (!at(k).word("CAST") || !at(k + 1).op("(") || at(k - 1).op("."))
                continue;
            const int close = match(k + 1), as = close < 0 ? -1 : castAs(k + 1, close);
            if (as < 0 || as == k + 2)
                continue;
            QString fn;
            switch (castType(as)) {
            case T::Date: fn = QStringLiteral("ora_asdate"); break;
            case T::Number: fn = QStringLiteral("ora_asnumber"); break;
            default: fn = at(as + 2).op("(") ? QString() : QStringLiteral("ora_datetext");  // bounded: SQLite's CAST keeps the length
            }
            if (castType(as) == T::Text && at(as + 2).op("(")) {
                // CAST(x AS VARCHAR2(n)): the text of x, then SQLite's cast
                wrap(k + 2, as - 1, QStringLiteral("ora_datetext("));
                continue;
            }
            if (fn.isEmpty())
                continue;
            out.replaced.push_back({k, fn});
            for (int j = as; j < close; ++j)
                out.replaced.push_back({j, QString()});
        }
    }

    // A value of unknown type met by another: converted at run time to the other's type.
    void meetAtRunTime(int a, int b, const Ty &self, int oa, int ob, const Ty &other) {
        const bool otherUnknown = other.t == T::Unknown || other.t == T::Null || other.t == T::Bind;
        if (!otherUnknown || a > b || oa > ob || self.t == T::Null)
            return;
        // the other side is repeated in the call: only a short one
        if (!(oa == ob || (ob - oa == 2 && at(oa + 1).op("."))) || at(oa).is(Token::String))
            return;
        // a column met by a value of unknown type keeps its index unless a bind may be a number
        if (!(self.t == T::Text || self.t == T::Bind) || (self.column && other.t != T::Bind) || at(b).word("ROWID"))
            return;
        wrap(a, b, QStringLiteral("ora_meet("), QStringLiteral(", ") + copyOf(oa, ob) + QStringLiteral(")"));
    }

    // A short expression (a name, a qualified name or a literal) to repeat in a call.
    bool shortExpr(int a, int b) const { return a == b || (b - a == 2 && at(a + 1).op(".")); }
    QString copyOf(int a, int b) const {
        QString copy;
        for (int k = a; k <= b; ++k)
            copy += at(k).is(Token::Bind) ? QLatin1Char(':') + at(k).text.mid(1).toUpper() : at(k).text;
        return copy;
    }

    // A number compared with a date: the run-time meeting refuses it (ORA-00932)
    // from the values' own types, so a wrong static guess costs nothing.
    void numberMeetsDate(int la, int lb, const Ty &l, int ra, int rb, const Ty &r) {
        if (!((l.t == T::Number && r.t == T::Date) || (l.t == T::Date && r.t == T::Number)))
            return;
        // the other side is repeated as it is written: only a column or a number
        auto plain = [&](int a, int b, const Ty &t) {
            return shortExpr(a, b) && (t.column || (a == b && at(a).is(Token::Number)));
        };
        if (plain(ra, rb, r))
            wrap(la, lb, QStringLiteral("ora_meet("), QStringLiteral(", ") + copyOf(ra, rb) + QStringLiteral(")"));
        else if (plain(la, lb, l))
            wrap(ra, rb, QStringLiteral("ora_meet("), QStringLiteral(", ") + copyOf(la, lb) + QStringLiteral(")"));
    }

    // A text literal in a simple CASE's WHEN on a CHAR column is blank-padded to
    // its length, as in "=" (DECODE compares without padding, and is left alone).
    void charSearch(int a, int b, const Ty &operand) {
        if (a > b)
            return;
        const Ty self = typeOf(a, b);
        if (operand.column && operand.col.kind == ColumnType::Char && self.literal && self.t == T::Text)
            meet(a, b, self, operand);
    }

    // CASE x WHEN v ...: each v meets x.
    void searches() {
        for (int k = 0; k + 1 < n; ++k) {
            if (at(k).word("CASE") && !at(k + 1).word("WHEN")) {
                const int end = match(k);
                if (end <= k)
                    continue;
                int opEnd = k + 1;
                while (opEnd < end && !at(opEnd).word("WHEN")) {
                    const int m = at(opEnd).op("(") || at(opEnd).word("CASE") ? match(opEnd) : -1;
                    opEnd = m > opEnd ? m + 1 : opEnd + 1;
                }
                if (opEnd >= end)
                    continue;
                const Ty operand = typeOf(k + 1, opEnd - 1);
                if (!operand.column || operand.col.kind != ColumnType::Char)
                    continue;
                int whenAt = -1;
                for (int j = opEnd; j < end; ++j) {
                    const int m = at(j).op("(") || at(j).word("CASE") ? match(j) : -1;
                    if (m > j) {
                        j = m;
                        continue;
                    }
                    if (at(j).word("WHEN"))
                        whenAt = j;
                    else if (at(j).word("THEN") && whenAt >= 0) {
                        charSearch(whenAt + 1, j - 1, operand);
                        whenAt = -1;
                    }
                }
            }
        }
    }

    // x IN (SELECT y ...): y meets x as in a comparison.
    void inQuery(int k) {
        const int lb = at(k - 1).word("NOT") ? k - 2 : k - 1;
        const int la = exprStart(lb);
        const int blk = blockAt(k + 2);
        if (la > lb || blk < 0 || blocks[size_t(blk)].items.size() != 1)
            return;
        auto [a, b] = itemExpr(blocks[size_t(blk)].items[0]);
        if (a > b)
            return;
        const Ty l = typeOf(la, lb), r = typeOf(a, b);
        if (l.t == T::Date && textLike(r.t))
            wrap(a, b, QStringLiteral("ora_asdate("));
        else if (l.t == T::Number && textLike(r.t))
            wrap(a, b, QStringLiteral("ora_asnumber("));
        else if (textLike(l.t) && r.t == T::Number)
            wrap(la, withoutMark(la, lb), QStringLiteral("ora_asnumber("));
    }

    static bool textLike(T t) { return t == T::Text || t == T::Bind; }

    // One side of a comparison meets the other's type.
    void meet(int a, int b, const Ty &self, const Ty &other) {
        if (a > b)
            return;
        b = withoutMark(a, b);
        if (other.t == T::Date && (textLike(self.t) || (self.t == T::Unknown && !self.column)))
            wrap(a, b, QStringLiteral("ora_asdate("));
        else if (other.t == T::Number && textLike(self.t))
            wrap(a, b, QStringLiteral("ora_asnumber("));
        else if (other.column && other.col.kind == ColumnType::Char && self.literal && self.t == T::Text && a == b) {
            // a literal meets a CHAR column blank-padded, as both are CHAR
            const QString &lit = at(a).text;
            const int length = int(lit.size()) - 2 - int(lit.count(QStringLiteral("''")));
            if (length < other.col.length)
                out.replaced.push_back({a, lit.chopped(1) + QString(other.col.length - length, QLatin1Char(' ')) +
                                               QLatin1Char('\'')});
        }
    }

    void compare(int la, int lb, int ra, int rb) {
        if (la > lb || ra > rb)
            return;
        const Ty l = typeOf(la, lb), r = typeOf(ra, rb);
        meet(la, lb, l, r);
        meet(ra, rb, r, l);
        meetAtRunTime(la, withoutMark(la, lb), l, ra, withoutMark(ra, rb), r);
        meetAtRunTime(ra, withoutMark(ra, rb), r, la, withoutMark(la, lb), l);
        numberMeetsDate(la, withoutMark(la, lb), l, ra, withoutMark(ra, rb), r);
    }

    void comparisons() {
        for (int k = 1; k < n; ++k) {
            const Token &x = at(k);
            if (comparison(x) && !assignments.contains(k)) {
                if (at(k + 1).word("ANY") || at(k + 1).word("ALL") || at(k + 1).word("SOME"))
                    continue;
                compare(exprStart(k - 1), k - 1, k + 1, exprEnd(k + 1));
            } else if (x.word("BETWEEN")) {
                const int lb = at(k - 1).word("NOT") ? k - 2 : k - 1;
                const int la = exprStart(lb);
                const int e1 = exprEnd(k + 1);
                if (!at(e1 + 1).word("AND"))
                    continue;
                compare(la, lb, k + 1, e1);
                compare(la, lb, e1 + 2, exprEnd(e1 + 2));
            } else if (x.word("IN") && at(k + 1).op("(") && at(k + 2).word("SELECT")) {
                inQuery(k);
            } else if (x.word("IN") && at(k + 1).op("(") && !at(k + 2).word("SELECT") && !at(k + 2).word("WITH")) {
                const int lb = at(k - 1).word("NOT") ? k - 2 : k - 1;
                const int la = exprStart(lb);
                if (la > lb)
                    continue;
                const Ty l = typeOf(la, lb);
                for (auto [a, b] : args(k + 1, match(k + 1))) {
                    const Ty e = typeOf(a, b);
                    meet(a, b, e, l);
                    meet(la, lb, l, e);
                }
            } else if (x.word("LIKE")) {
                const int lb = at(k - 1).word("NOT") ? k - 2 : k - 1;
                const int la = exprStart(lb);
                if (la <= lb && typeOf(la, lb).t == T::Date)
                    wrap(la, withoutMark(la, lb), QStringLiteral("ora_datetext("));
            }
        }
    }

    // Arithmetic reads a text as a number; "/" refuses a zero divisor.
    void arithmetic() {
        for (int k = 1; k < n; ++k) {
            const Token &x = at(k);
            if (!(x.op("+") || x.op("-") || x.op("*") || x.op("/")) || !operandEnd(k - 1) || unaryAt(k))
                continue;
            int ra = k + 1;
            while (at(ra).op("-") || at(ra).op("+"))
                ++ra;
            const int rb = primaryEnd(ra);
            const int la = primaryStart(k - 1);
            if (rb < 0 || la < 0)
                continue;
            const Ty l = typeOf(la, k - 1), r = typeOf(ra, rb);
            // a bind may hold a date: the operator reads it by its run-time type
            if (l.t == T::Text)
                wrap(la, k - 1, QStringLiteral("ora_asnumber("));
            if (r.t == T::Text)
                wrap(ra, rb, QStringLiteral("ora_asnumber("));
            if (x.op("/") && !(r.t == T::Number && r.literal && at(ra).text.toDouble() != 0))
                wrap(ra, rb, QStringLiteral("ora_divisor("));
        }
    }

    // A date joined to a text, or given to TO_CHAR without a format, is written in the session's format.
    void dateTexts() {
        for (int k = 1; k < n; ++k) {
            if (at(k).op("||")) {
                const int la = primaryStart(k - 1);
                if (la >= 0 && typeOf(la, k - 1).t == T::Date)
                    wrap(la, k - 1, QStringLiteral("ora_datetext("));
                const int rb = primaryEnd(k + 1);
                if (rb >= 0 && typeOf(k + 1, rb).t == T::Date)
                    wrap(k + 1, rb, QStringLiteral("ora_datetext("));
            } else if (at(k).word("TO_CHAR") && at(k + 1).op("(") && !at(k - 1).op(".")) {
                const auto a = args(k + 1, match(k + 1));
                if (a.size() == 1 && typeOf(a[0].first, a[0].second).t == T::Date)
                    wrap(a[0].first, a[0].second, QStringLiteral("ora_datetext("));
            }
        }
    }

    struct Conversion {
        QString open, close;
        bool none() const { return open.isEmpty(); }
    };

    // What a value of type `v` (tokens a..b) needs written to a column: the
    // call around it that keeps it as the column does; none when it fits as it is.
    Conversion conversion(int a, int b, const Ty &v, const ColumnType &c, const QString &column) const {
        if (v.t == T::Null)
            return {};
        auto label = [&] {
            QString name = column;
            return name.replace(QLatin1Char('\''), QStringLiteral("''"));
        };
        switch (c.kind) {
        case ColumnType::Date:
            if (v.t != T::Date)
                return {QStringLiteral("ora_asdate("), QStringLiteral(")")};
            return {};
        case ColumnType::Number:
            if (v.t == T::Date)
                return {QStringLiteral("ora_asnumber("), QStringLiteral(")")};
            if (c.scaled) {
                if (v.column && v.col.kind == ColumnType::Number && v.col.scaled && v.col.scale <= c.scale &&
                    v.col.precision - v.col.scale <= c.precision - c.scale)
                    return {};  // fits as it is
                if (v.literal && v.t == T::Number) {
                    try {
                        const QVariant kept = toNumberColumn(textToNumber(at(a).text), c);
                        if (kept == textToNumber(at(a).text))
                            return {};
                    } catch (const EOracleError &) {
                        // refused when the statement runs
                    }
                }
                return {QStringLiteral("ora_asnumber("), QStringLiteral(", %1, %2)").arg(c.precision).arg(c.scale)};
            }
            if (v.t != T::Number)
                return {QStringLiteral("ora_asnumber("), QStringLiteral(")")};
            return {};
        case ColumnType::Char:
        case ColumnType::Text: {
            const bool date = v.t == T::Date;
            if (c.kind == ColumnType::Text && (c.length <= 0 || fitsText(a, b, v, c.length))) {
                // a date in the session's format, a number as Oracle writes it
                if (v.t != T::Text)
                    return {QStringLiteral("ora_datetext("), QStringLiteral(")")};
                return {};
            }
            return {(c.kind == ColumnType::Char ? QStringLiteral("ora_aschar(") : QStringLiteral("ora_asvarchar(")) +
                        (date ? QStringLiteral("ora_datetext(") : QString()),
                    (date ? QStringLiteral(")") : QString()) + QStringLiteral(", %1, '%2')").arg(c.length).arg(label())};
        }
        default:
            return {};
        }
    }

    // A value written to a column: converted as the column keeps it.
    void store(int a, int b, const ColumnType &c, const QString &column) {
        if (a > b)
            return;
        const Conversion cv = conversion(a, b, typeOf(a, b), c, column);
        if (!cv.none())
            wrap(a, b, cv.open, cv.close);
    }

    // Whether a value is known to fit a text column of `length` characters
    // before the statement runs: a short literal, a column no longer.
    bool fitsText(int a, int b, const Ty &v, int length) const {
        if (v.literal && a == b) {
            const QString &lit = at(a).text;
            if (v.t == T::Number)
                return lit.size() <= length && !lit.contains(QLatin1Char('e'), Qt::CaseInsensitive);  // never longer as text
            if (v.t == T::Text && lit.startsWith(QLatin1Char('\'')))
                return columnLength(lit) - 2 - lit.count(QStringLiteral("''")) <= length;
            return false;
        }
        return v.column && (v.col.kind == ColumnType::Text || v.col.kind == ColumnType::Char) && v.col.length > 0 &&
               v.col.length <= length;
    }

    // The items of a query (each branch of a UNION) written to columns.
    void storeQuery(int from, const std::vector<ColumnType> &types, const QStringList &cols) {
        for (size_t b = 0; b < blocks.size(); ++b) {
            const Block &blk = blocks[b];
            if (int(b) == dmlBlock || blk.named || blk.parent != (dmlBlock >= 0 ? dmlBlock : -1) || blk.sel < from)
                continue;
            // "*" and "x.*" stand for the columns of their tables
            std::vector<std::vector<std::pair<QString, Ty>>> stars(blk.items.size());
            size_t count = 0;
            bool known = true;
            for (size_t i = 0; i < blk.items.size() && known; ++i) {
                if (isStar(blk.items[i]))
                    known = starColumns(blk, blk.items[i], stars[i]);
                count += stars[i].empty() ? 1 : stars[i].size();
            }
            if (!known || count != types.size())
                continue;
            size_t k = 0;
            for (size_t i = 0; i < blk.items.size(); ++i) {
                if (stars[i].empty()) {
                    auto [a, e] = itemExpr(blk.items[i]);
                    store(a, e, types[k], cols[int(k)]);
                    ++k;
                    continue;
                }
                QStringList list;
                bool converted = false;
                for (const auto &[text, ty] : stars[i]) {
                    const Conversion cv = conversion(-1, -1, ty, types[k], cols[int(k)]);
                    converted = converted || !cv.none();
                    list << cv.open + text + cv.close;
                    ++k;
                }
                if (converted) {
                    auto [a, e] = blk.items[i];
                    out.replaced.push_back({a, list.join(QStringLiteral(", "))});
                    for (int j = a + 1; j <= e; ++j)
                        out.replaced.push_back({j, QString()});
                }
            }
        }
    }

    bool isStar(const std::pair<int, int> &item) const {
        auto [a, e] = item;
        return at(e).op("*") && (a == e || (e == a + 2 && isName(at(a)) && at(a + 1).op(".")));
    }

    // The columns a "*" or "x.*" item stands for, each with its name as the
    // query writes it; false when the columns of a table are not known here.
    bool starColumns(const Block &blk, const std::pair<int, int> &item, std::vector<std::pair<QString, Ty>> &into) const {
        auto [a, e] = item;
        const QString qualifier = a == e ? QString() : at(a).name().toUpper();
        auto quoted = [](QString name) { return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); };
        for (const Table &t : blk.tables) {
            if (!qualifier.isEmpty() && qualifier != t.alias && qualifier != t.name)
                continue;
            if (!t.cols)
                return false;  // a query in FROM, a remote table
            const QString prefix = !qualifier.isEmpty() ? at(a).text + QLatin1Char('.')
                                 : blk.tables.size() > 1 ? quoted(t.alias) + QLatin1Char('.') : QString();
            for (int c = 0; c < int(t.cols->names.size()); ++c)
                into.push_back({prefix + quoted(t.cols->names[c]), columnTy(t.cols->types[size_t(c)])});
        }
        return !into.empty();
    }

    void writes() {
        if (at(0).word("INSERT") && at(1).word("INTO")) {
            Table t;
            int k = tableRef(2, t);
            if (k < 0 || !t.cols)
                return;
            const QString owner = at(3).op(".") ? at(2).name().toUpper() : user;
            QStringList cols;
            std::vector<ColumnType> types;
            if (at(k).op("(") && !at(k + 1).word("SELECT") && !at(k + 1).word("WITH")) {
                const int close = match(k);
                for (auto [a, b] : args(k, close)) {
                    const QString c = at(b).name().toUpper();
                    const int i = t.cols->index(c);
                    if (i < 0)
                        return;  // the statement fails on the name
                    cols << c;
                    types.push_back(t.cols->types[size_t(i)]);
                }
                k = close + 1;
            } else {
                cols = t.cols->names;
                types = t.cols->types;
            }
            QStringList qualified;
            for (const QString &c : cols)
                qualified << QStringLiteral("\"%1\".\"%2\".\"%3\"").arg(owner, t.name, c);
            if (at(k).word("VALUES") && at(k + 1).op("(")) {
                const auto values = args(k + 1, match(k + 1));
                if (values.size() == types.size())
                    for (size_t i = 0; i < values.size(); ++i)
                        store(values[i].first, values[i].second, types[i], qualified[int(i)]);
            } else {
                storeQuery(k, types, qualified);
            }
            return;
        }
        if (at(0).word("UPDATE") && dmlBlock >= 0) {
            const Table &t = blocks[size_t(dmlBlock)].tables[0];
            if (!t.cols)
                return;
            int k = 1;
            while (k < n && !at(k).word("SET"))
                ++k;
            const QString owner = at(2).op(".") ? at(1).name().toUpper() : user;
            auto qualified = [&](const QString &c) { return QStringLiteral("\"%1\".\"%2\".\"%3\"").arg(owner, t.name, c); };
            ++k;
            while (k < n) {
                if (at(k).op("(")) {  // (a, b) = (select ...)
                    const int close = match(k);
                    if (close < 0 || !at(close + 1).op("="))
                        return;
                    assignments.insert(close + 1);
                    QStringList cols;
                    std::vector<ColumnType> types;
                    for (auto [a, b] : args(k, close)) {
                        const int i = t.cols->index(at(b).name().toUpper());
                        if (i < 0)
                            return;
                        cols << qualified(at(b).name().toUpper());
                        types.push_back(t.cols->types[size_t(i)]);
                    }
                    const int blk = blockAt(close + 3);
                    if (blk >= 0 && blocks[size_t(blk)].items.size() == types.size())
                        for (size_t i = 0; i < types.size(); ++i) {
                            auto [a, e] = itemExpr(blocks[size_t(blk)].items[i]);
                            store(a, e, types[i], cols[int(i)]);
                        }
                    k = match(close + 2) + 1;
                } else {
                    int c = k;
                    while (at(c + 1).op(".") && isName(at(c + 2)))
                        c += 2;
                    if (!at(c + 1).op("="))
                        return;
                    assignments.insert(c + 1);
                    const QString name = at(c).name().toUpper();
                    const int end = exprEnd(c + 2);
                    const int i = t.cols->index(name);
                    if (i >= 0)
                        store(c + 2, end, t.cols->types[size_t(i)], qualified(name));
                    k = end + 1;
                }
                if (!at(k).op(","))
                    return;
                ++k;
            }
        }
    }

    void selectItems() {
        for (const Block &blk : blocks)
            if (&blk - blocks.data() != dmlBlock)
                for (const auto &item : blk.items) {
                    auto [a, b] = itemExpr(item);
                    if (a <= b && !(a == b && at(a).op("*")) && typeOf(a, b).t == T::Date)
                        out.dateItems.insert(item.first);
                }
    }

    void run() {
        brackets();
        buildBlocks();
        writes();  // first: the "=" of SET is no comparison
        comparisons();
        searches();
        casts();
        arithmetic();
        dateTexts();
        selectItems();
    }
};

} // namespace

TypedEdits typeStatement(const std::vector<const Token *> &sig, const ColumnsLookup &columns, const QString &user) {
    Typer t(sig, columns, user);
    t.run();
    return std::move(t.out);
}

} // namespace vesk::db::local
