/*
 * Finds what an Oracle statement needs changed before SQLite can run it with Oracle's results:
 * where a sort needs its NULL order spelled out, which scalar subqueries need a check for a single
 * row, and whether a grouped query uses a column it may not. One pass over the tokens in run()
 * sends each ORDER BY, operand subquery and SELECT to its own handler, nested ones included. No
 * text is changed here; the findings gather in one ClauseEdits as token indices, which clauseEdits
 * hands to the caller. Neighbouring tokens are compared by index, so the list must come without
 * white space or comments. Where the grouping check cannot be sure, it reports no error.
 */
#include "db/local/clauses.h"

#include <QSet>

namespace vesk::db::local {

// Opening and closing text belong together around one subquery. The column list names its single
// column "v" whatever the expression was, so the closing part can refer to it.
QString scalarOpen() { return QStringLiteral("WITH \"ora$one\"(\"v\") AS ("); }
QString scalarClose() { return QStringLiteral(") SELECT ora_single(\"v\") FROM \"ora$one\""); }

namespace {

// Expects the name in upper case. These functions make a call an aggregate by name alone; others
// are picked up by callEnd only when OVER follows.
bool aggregateName(const QString &upper) {
    static const QSet<QString> names = [] {
        QSet<QString> w;
        for (const char *k : {"AVG", "COUNT", "MAX", "MIN", "SUM", "STDDEV", "VARIANCE", "MEDIAN", "LISTAGG",
                              "STDDEV_POP", "STDDEV_SAMP", "VAR_POP", "VAR_SAMP", "COLLECT", "CORR", "COVAR_POP",
                              "COVAR_SAMP"})
            w.insert(QLatin1String(k));
        return w;
    }();
    return names.contains(upper);
}

// UNION ALL is recognised by its first word; level() looks for the ALL that then stands before the
// next SELECT.
bool setOperator(const Token &x) {
    return x.word("UNION") || x.word("INTERSECT") || x.word("MINUS") || x.word("EXCEPT");
}

// Words after which "(SELECT" is an operand of an expression.
bool expressionWord(const Token &x) {
    static const QSet<QString> words = [] {
        QSet<QString> w;
        for (const char *k : {"SELECT", "DISTINCT", "UNIQUE", "WHEN", "THEN", "ELSE", "AND", "OR", "NOT", "BETWEEN",
                              "LIKE", "ESCAPE", "CASE", "BY", "WHERE", "HAVING", "ON", "VALUES", "IN"})
            w.insert(QLatin1String(k));
        return w;
    }();
    return x.is(Token::Ident) && words.contains(x.upper());
}

// Indices named k, j, first or last are positions in s. The struct holds references to the tokens
// and the look-up, so it must not outlive the call that made it.
struct Clauses {
    const std::vector<const Token *> &s;
    const ColumnsLookup &columns;
    const QString user;
    ClauseEdits out;

    int size() const { return int(s.size()); }
    // A position outside the list gives a blank token that matches no word or operator, so callers
    // may look at k - 1 or k + 2 without checking bounds.
    const Token &at(int k) const {
        static const Token none{Token::Space, 0, QString()};
        return k >= 0 && k < size() ? *s[size_t(k)] : none;
    }
    static bool isName(const Token &x) { return x.is(Token::Ident) || x.is(Token::Quoted); }
    // Expects "(" at k and gives the position of its partner: for ( a ( b ) ) from 0 it is 5. If
    // the partner is absent, the last token is returned, so callers still move forward and end.
    int match(int k) const {
        for (int j = k, depth = 0; j < size(); ++j) {
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")") && --depth == 0)
                return j;
        }
        return size() - 1;
    }
    // Only the innermost parenthesis counts: in "((SELECT" the outer one is not a subquery.
    bool subqueryAt(int k) const { return at(k).op("(") && (at(k + 1).word("SELECT") || at(k + 1).word("WITH")); }
    // A call of an aggregate or analytic function at k: the last token of it
    // (with OVER (...), WITHIN GROUP (...) and KEEP (...)), -1 when none.
    int callEnd(int k, bool *analytic = nullptr) const {
        // After a dot the name belongs to a package or an object, as in pkg.max(x), and is not the
        // built-in function.
        if (!at(k).is(Token::Ident) || !at(k + 1).op("(") || at(k - 1).op("."))
            return -1;
        int end = match(k + 1);
        bool over = false;
        // The suffixes can follow one another, as in MAX(a) KEEP (...) OVER (...), so the loop
        // goes on until none comes next.
        for (;;) {
            if (at(end + 1).word("OVER") && at(end + 2).op("(")) {
                over = true;
                end = match(end + 2);
            } else if (at(end + 1).word("WITHIN") && at(end + 2).word("GROUP") && at(end + 3).op("(")) {
                end = match(end + 3);
            } else if (at(end + 1).word("KEEP") && at(end + 2).op("(")) {
                end = match(end + 2);
            } else {
                break;
            }
        }
        if (analytic)
            *analytic = over;
        // ROW_NUMBER() OVER (...) counts because of OVER, SUM(x) because of its name, and UPPER(x)
        // gives -1.
        return over || aggregateName(at(k).upper()) ? end : -1;
    }

    void run() {
        // Walks through all depths, so ORDER BY inside OVER (...) or WITHIN GROUP (...) and the
        // SELECTs of subqueries are met as well.
        for (int k = 0; k < size(); ++k) {
            if (at(k).word("ORDER") && at(k + 1).word("BY"))
                orderBy(k + 2);
            else if (subqueryAt(k) && scalarPlace(k))
                scalar(k);
            // Only the first grouping error is kept; later SELECTs are then not checked, while the
            // other edits are still collected.
            if (at(k).word("SELECT") && !out.error)
                grouping(k);
        }
    }

    // ---------------------------------------------------------- NULLs in a sort

    static bool orderEnd(const Token &x) {
        // ROWS and RANGE start the window frame that may follow ORDER BY inside OVER (...); the
        // other words start what can follow the clause in a query.
        for (const char *w : {"FOR", "OFFSET", "FETCH", "ROWS", "RANGE", "UNION", "INTERSECT", "MINUS",
                              "EXCEPT"})
            if (x.word(w))
                return true;
        return x.op(";");
    }

    // Splits the clause at commas of its own depth: "a, f(b, c) DESC" gives the two items a and
    // f(b, c) DESC, since the inner comma is at depth 1.
    void orderBy(int first) {
        int j = first, start = first;
        for (int depth = 0; j < size(); ++j) {
            if (at(j).op("(")) {
                ++depth;
            } else if (at(j).op(")")) {
                // A ")" without a "(" inside the clause closes the OVER or subquery around it, so
                // the list ends there.
                if (depth-- == 0)
                    break;
            } else if (depth == 0 && at(j).op(",")) {
                orderItem(start, j - 1);
                start = j + 1;
            } else if (depth == 0 && orderEnd(at(j))) {
                break;
            }
        }
        orderItem(start, j - 1);
    }

    void orderItem(int first, int last) {
        // An empty item gets nothing, and an item that states its NULL order keeps it.
        if (last < first || (at(last - 1).word("NULLS") && (at(last).word("FIRST") || at(last).word("LAST"))))
            return;
        // Oracle treats NULL as larger than any value, so it comes last ascending and first
        // descending; SQLite treats it as the smallest. Stating the order after the item's last
        // token gives Oracle's result.
        out.after.push_back({last, at(last).word("DESC") ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST")});
    }

    // ---------------------------------------------------------- scalar subqueries

    // The "(" at k opens an operand of an expression, not a FROM item, an IN
    // or EXISTS list, a set operator's branch or an INSERT's rows.
    bool scalarPlace(int k) const {
        // The token before the "(" decides. It may not be enough for a comma or another "(", and
        // then the search goes further left.
        const Token &p = at(k - 1);
        if (k == 0)
            return false;
        // In "SELECT a, (SELECT ..." the subquery is a value, in "FROM a, (SELECT ..." it is a
        // table.
        if (p.op(","))
            return !inFromList(k - 1);
        if (p.op("("))
            return listParen(k - 1);
        // After an operator such as = or || a value must follow. A ")" or ";" before it does not
        // ask for one.
        if (p.is(Token::Op))
            return !p.op(")") && !p.op(";");
        // IN is taken out because the subquery right after it may give many rows. Words missing
        // from the set, such as FROM, EXISTS or AS, end up as false here.
        return expressionWord(p) && !p.word("IN");
    }

    // The "(" at k holds expressions (a call's arguments, VALUES, an IN list,
    // a parenthesised operand).
    bool listParen(int k) const {
        const Token &p = at(k - 1);
        // In "IN ((SELECT ...), 2)" each entry of the list is a single value, and so is each entry
        // of VALUES.
        if (p.word("IN") || p.word("VALUES"))
            return true;
        // A plain name before "(" is normally a function, and its arguments are expressions. The
        // exceptions are the column list after INTO t and the words that introduce rows, tables or
        // a set of values.
        if (p.is(Token::Ident) && !expressionWord(p))
            return !(at(k - 2).word("INTO") || at(k - 2).word("TABLE") || p.word("FROM") || p.word("JOIN") ||
                     p.word("AS") || p.word("EXISTS") || p.word("ANY") || p.word("SOME") || p.word("ALL") ||
                     setOperator(p) || p.word("USING"));
        // scalarPlace and listParen call each other, but each call looks further left, so the
        // search ends at the start of the statement at the latest.
        return scalarPlace(k);
    }

    // The "," at k separates the items of a FROM clause.
    bool inFromList(int k) const {
        // Goes left from the comma, stepping over closed parentheses, until a clause word of the
        // same depth decides: "FROM a," meets FROM and gives true, "SELECT x," meets SELECT and
        // gives false.
        for (int j = k - 1, depth = 0; j >= 0; --j) {
            if (at(j).op(")")) {
                ++depth;
            } else if (at(j).op("(")) {
                // The comma sits directly inside this parenthesis, so what that holds settles the
                // question.
                if (depth-- == 0)
                    return !listParen(j);
            } else if (depth == 0 && at(j).is(Token::Ident)) {
                if (at(j).word("FROM") || at(j).word("JOIN"))
                    return true;
                if (at(j).word("SELECT") || at(j).word("WHERE") || at(j).word("BY") || at(j).word("SET") ||
                    at(j).word("HAVING") || at(j).word("VALUES"))
                    return false;
            }
        }
        return false;
    }

    // Leaves out subqueries that cannot give more than one row and records the rest. It looks for
    // the main SELECT first, then reads the list up to FROM, then the rest for grouping and set
    // operators.
    void scalar(int open) {
        const int close = match(open);
        int sel = open + 1;
        for (int depth = 0; sel < close; ++sel) {  // past a WITH clause
            if (at(sel).op("("))
                ++depth;
            else if (at(sel).op(")"))
                --depth;
            else if (depth == 0 && at(sel).word("SELECT"))
                break;
        }
        bool aggregate = false, grouped = false;
        int j = sel + 1;
        for (int depth = 0; j < close; ++j) {
            bool analytic = false;
            if (subqueryAt(j)) {
                // A nested subquery is jumped over whole, so an aggregate or a comma in it says
                // nothing about this one.
                j = match(j);
            } else if (const int end = callEnd(j, &analytic); end >= 0) {
                // An analytic call gives a value for each row and does not reduce the result to
                // one.
                aggregate = aggregate || !analytic;
                j = end;
            } else if (at(j).op("(")) {
                ++depth;
            } else if (at(j).op(")")) {
                --depth;
            } else if (depth == 0 && at(j).op(",")) {
                return;  // a row of values, compared with a row
            } else if (depth == 0 && at(j).word("FROM")) {
                break;
            }
        }
        // Only DUAL alone, closed at once or followed by WHERE, is sure to give at most one row;
        // with another table joined to it the subquery is recorded.
        const bool dual = at(j + 1).word("DUAL") && (j + 2 == close || at(j + 2).word("WHERE"));
        // SELECT MAX(a) FROM t is left alone, but with GROUP BY b it can give a row for each
        // group, and a set operator can add rows of another branch.
        for (int depth = 0; j < close; ++j) {
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")"))
                --depth;
            else if (depth == 0 && (at(j).word("GROUP") || setOperator(at(j))))
                grouped = true;
        }
        if ((aggregate || dual) && !grouped)
            return;  // one row whatever the data
        out.scalar.push_back({open, close});
    }

    // ---------------------------------------------------------- grouped queries

    struct Level {
        // Positions of the clause words of one SELECT, -1 for a clause it lacks. end is the first
        // position past the query, and compound says that the query is a branch of a set
        // operation.
        int select = -1, listEnd = -1, from = -1, where = -1, groupBy = -1, having = -1, orderBy = -1, end = -1;
        bool compound = false;
    };

    Level level(int sel) const {
        Level l;
        l.select = sel;
        // A later branch is recognised by the set operator, or the ALL of UNION ALL, right before
        // its SELECT; a first branch is found when the scan below meets the operator.
        l.compound = setOperator(at(sel - 1)) || at(sel - 1).word("ALL");
        int j = sel + 1;
        for (int depth = 0; j < size(); ++j) {
            const Token &x = at(j);
            if (x.op("(")) {
                ++depth;
            } else if (x.op(")")) {
                // This ")" closes the parenthesis the whole query stands in.
                if (depth-- == 0)
                    break;
            } else if (depth == 0) {
                if (x.op(";") || (x.word("FOR") && at(j + 1).word("UPDATE")))
                    break;
                if (setOperator(x)) {
                    l.compound = true;
                    break;
                }
                // The list ends at the first of FROM, INTO and BULK. In "SELECT a INTO v FROM t"
                // that is INTO, while from still marks FROM.
                if (l.listEnd < 0 && (x.word("FROM") || x.word("INTO") || x.word("BULK")))
                    l.listEnd = j;
                // Only words at the query's own depth get here, so the FROM of EXTRACT(YEAR FROM
                // d) is not taken for the clause.
                if (l.from < 0 && x.word("FROM"))
                    l.from = j;
                else if (x.word("WHERE"))
                    l.where = j;
                else if (x.word("GROUP") && at(j + 1).word("BY"))
                    l.groupBy = j;
                else if (x.word("HAVING"))
                    l.having = j;
                else if (x.word("ORDER") && at(j + 1).word("BY"))
                    l.orderBy = j;
            }
        }
        l.end = j;
        return l;
    }

    // The first token of the clause after `k` at this level.
    static int nextClause(const Level &l, int k) {
        // Takes the nearest clause after k, or the end. With WHERE at 8, GROUP BY at 12 and the
        // end at 20, asking from 8 gives 12 and from 12 gives 20.
        int next = l.end;
        for (int c : {l.listEnd, l.from, l.where, l.groupBy, l.having, l.orderBy})
            if (c > k && c < next)
                next = c;
        return next;
    }

    // The items of a list between first and last, split on "," of its own depth.
    std::vector<std::pair<int, int>> items(int first, int last) const {
        // Both ends of a range are included: "a, f(b, c)" at 0 to 7 gives {0, 0} and {2, 7}. An
        // empty range gives no items.
        std::vector<std::pair<int, int>> r;
        int start = first;
        for (int j = first, depth = 0; j <= last; ++j) {
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")"))
                --depth;
            else if (depth == 0 && at(j).op(",")) {
                r.push_back({start, j - 1});
                start = j + 1;
            }
        }
        if (start <= last)
            r.push_back({start, last});
        return r;
    }

    // The alias of a select-list item (its last token), -1 when it has none.
    int aliasOf(int first, int last) const {
        // Words that can end an expression or stand inside one, such as the END of a CASE, must
        // not be taken for an alias. A quoted "END" is not screened out and can be one.
        static const QSet<QString> notAlias{QStringLiteral("END"), QStringLiteral("NULL"), QStringLiteral("AND"),
                                            QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("ELSE"),
                                            QStringLiteral("THEN"), QStringLiteral("IS"), QStringLiteral("IN"),
                                            QStringLiteral("LIKE"), QStringLiteral("DISTINCT"), QStringLiteral("PRIOR"),
                                            QStringLiteral("ASC"), QStringLiteral("DESC")};
        if (last <= first || !isName(at(last)) || (at(last).is(Token::Ident) && notAlias.contains(at(last).upper())))
            return -1;
        const Token &p = at(last - 1);
        // Without AS the name must follow something that completes an expression. So "sal s" has
        // the alias s, while "t.sal" and "a + b" have none.
        if (p.word("AS") || (!p.op(".") && (isName(p) || p.op(")") || p.is(Token::String) || p.is(Token::Number))))
            return last;
        return -1;
    }

    // Both sets are compared in upper case. A table the look-up does not know adds no columns, so
    // its names go unchecked and raise no error.
    struct Scope {
        QSet<QString> tables;   // names and aliases of the level's FROM items
        QSet<QString> columns;  // the columns they are known to have
    };

    // The FROM items of a level: table [alias], (subquery) [alias], joined by
    // "," or JOIN ... ON / USING.
    Scope scope(const Level &l) const {
        Scope sc;
        if (l.from < 0)
            return sc;
        const int last = nextClause(l, l.from) - 1;
        int j = l.from + 1;
        while (j <= last) {
            // Join words and commas only separate the items; the type of join does not matter for
            // which columns exist.
            while (j <= last && (at(j).word("INNER") || at(j).word("LEFT") || at(j).word("RIGHT") ||
                                 at(j).word("FULL") || at(j).word("OUTER") || at(j).word("CROSS") ||
                                 at(j).word("NATURAL") || at(j).word("JOIN") || at(j).op(",")))
                ++j;
            if (j > last)
                break;
            if (subqueryAt(j)) {
                const int close = match(j);
                // A subquery in FROM offers the columns of its select list; its alias is read
                // further down, as for a table.
                subqueryColumns(j + 1, close, sc.columns);
                j = close + 1;
            } else if (isName(at(j))) {
                QString schema, table = at(j).name();
                if (at(j + 1).op(".") && isName(at(j + 2))) {
                    schema = table.toUpper();
                    table = at(j + 2).name();
                    j += 2;
                }
                ++j;
                sc.tables.insert(table.toUpper());
                if (columns) {
                    // The user's own schema is looked up the same way as a table named without
                    // one.
                    if (schema == user.toUpper())
                        schema.clear();
                    if (auto c = columns(schema, table.toUpper()))
                        for (const QString &n : c->names)
                            sc.columns.insert(n);
                }
            } else {
                // Steps over a token that starts no item, so the loop moves on whatever the text
                // holds.
                ++j;
                continue;
            }
            if (at(j).word("AS"))
                ++j;
            // A name after the item is its alias, unless it starts the next join part: "emp e
            // JOIN" adds E, "emp JOIN" adds nothing.
            if (isName(at(j)) && !at(j).word("ON") && !at(j).word("USING") && !at(j).word("JOIN") &&
                !at(j).word("INNER") && !at(j).word("LEFT") && !at(j).word("RIGHT") && !at(j).word("FULL") &&
                !at(j).word("CROSS") && !at(j).word("NATURAL")) {
                sc.tables.insert(at(j).name().toUpper());
                ++j;
            }
            // past ON / USING to the next item
            for (int depth = 0; j <= last; ++j) {
                // Counting the depth keeps a comma inside a condition, such as ON f(a, b) = 1,
                // from being read as the start of a new item.
                if (at(j).op("("))
                    ++depth;
                else if (at(j).op(")"))
                    --depth;
                else if (depth == 0 && (at(j).op(",") || at(j).word("JOIN") || at(j).word("INNER") ||
                                        at(j).word("LEFT") || at(j).word("RIGHT") || at(j).word("FULL") ||
                                        at(j).word("CROSS") || at(j).word("NATURAL")))
                    break;
            }
        }
        return sc;
    }

    // The result column names of a subquery in FROM (open/close excluded).
    void subqueryColumns(int first, int close, QSet<QString> &names) const {
        // Jumps over the parentheses of a WITH clause, so that the SELECT found is the main one
        // and not one inside a named subquery.
        int sel = first;
        while (sel < close && !at(sel).word("SELECT"))
            sel = at(sel).op("(") ? match(sel) + 1 : sel + 1;
        const Level l = level(sel);
        if (l.listEnd < 0)
            return;
        int from = sel + 1;
        if (at(from).word("DISTINCT") || at(from).word("UNIQUE") || at(from).word("ALL"))
            ++from;
        for (auto [a, b] : items(from, l.listEnd - 1)) {
            const int alias = aliasOf(a, b);
            // The outer query sees the alias or, without one, the last name of the item: t.ename
            // gives ENAME. A call without an alias adds nothing.
            if (alias >= 0)
                names.insert(at(alias).name().toUpper());
            else if (isName(at(b)))
                names.insert(at(b).name().toUpper());
        }
    }

    // Tokens of a range as compared with a GROUP BY expression: upper-case
    // names, a qualifier naming a table of the level dropped.
    std::vector<std::pair<QString, int>> normalized(int first, int last, const Scope &sc) const {
        // Each entry keeps its text for comparing and its token position for reporting. With emp e
        // in FROM, e.deptno and DEPTNO both become DEPTNO and compare equal.
        std::vector<std::pair<QString, int>> r;
        for (int j = first; j <= last; ++j) {
            const Token &x = at(j);
            if (isName(x) && at(j + 1).op(".") && isName(at(j + 2)) && !at(j - 1).op(".") &&
                sc.tables.contains(x.name().toUpper())) {
                // Drops the dot as well, the loop's own step having passed the name. A qualifier
                // that is no table of this level is kept, so a column of an outer query stays
                // distinct.
                ++j;
                continue;
            }
            r.push_back({isName(x) ? x.name().toUpper() : x.text, j});
        }
        return r;
    }

    // Aggregates in a nested subquery belong to that query, so it is jumped over, and so is a
    // whole analytic call.
    bool hasAggregate(int first, int last) const {
        for (int j = first; j <= last; ++j) {
            if (subqueryAt(j)) {
                j = match(j);
                continue;
            }
            bool analytic = false;
            const int end = callEnd(j, &analytic);
            if (end >= 0 && !analytic)
                return true;
            if (end >= 0)
                j = end;
        }
        return false;
    }

    // Looks for columns that are neither grouped nor aggregated, which Oracle refuses but SQLite
    // accepts, taking the value from some row of the group.
    void grouping(int sel) {
        const Level l = level(sel);
        if (l.from < 0 || l.listEnd < 0)
            return;
        int listStart = sel + 1;
        if (at(listStart).word("DISTINCT") || at(listStart).word("UNIQUE") || at(listStart).word("ALL"))
            ++listStart;
        const auto selectItems = items(listStart, l.listEnd - 1);
        bool aggregate = false;
        for (auto [a, b] : selectItems)
            aggregate = aggregate || hasAggregate(a, b);
        // Without an aggregate, GROUP BY or HAVING the query is not grouped, and its columns may
        // be used freely.
        if (!aggregate && l.groupBy < 0 && l.having < 0)
            return;
        std::vector<std::pair<int, int>> groups;
        if (l.groupBy >= 0) {
            const int last = nextClause(l, l.groupBy + 1) - 1;
            // ROLLUP, CUBE and GROUPING SETS are not a plain list of expressions, so such a query
            // is left unchecked.
            for (int j = l.groupBy + 2; j <= last; ++j)
                if (at(j).word("ROLLUP") || at(j).word("CUBE") || at(j).word("GROUPING"))
                    return;
            groups = items(l.groupBy + 2, last);
        }
        const Scope sc = scope(l);
        // With no known column a name cannot be told from a variable or a column of an outer
        // query, so nothing is reported.
        if (sc.columns.isEmpty())
            return;
        std::vector<std::vector<std::pair<QString, int>>> groupKeys;
        for (auto [a, b] : groups)
            groupKeys.push_back(normalized(a, b, sc));
        const int code = l.groupBy >= 0 ? 979 : 937;
        const QString text = l.groupBy >= 0 ? QStringLiteral("not a GROUP BY expression")
                                            : QStringLiteral("not a single-group group function");
        QSet<QString> aliases;
        for (auto [a, b] : selectItems) {
            const int alias = aliasOf(a, b);
            if (alias >= 0)
                aliases.insert(at(alias).name().toUpper());
            // The alias is cut off before the check. For "sal AS s" at 3 to 5 the expression ends
            // at 5 - 2 = 3, for "sal s" at 3 to 4 it ends at 4 - 1 = 3.
            if (!ungrouped(a, alias >= 0 ? alias - (at(alias - 1).word("AS") ? 2 : 1) : b, sc, groupKeys, {}, code, text))
                return;
        }
        if (l.having >= 0 && !ungrouped(l.having + 1, nextClause(l, l.having) - 1, sc, groupKeys, {}, code, text))
            return;
        // A sort may use the aliases of the select list, so they are passed here only. The ORDER
        // BY of a set operation sorts the combined rows and is not checked against one branch.
        if (l.orderBy >= 0 && l.groupBy >= 0 && !l.compound)
            for (auto [a, b] : items(l.orderBy + 2, nextClause(l, l.orderBy + 1) - 1))
                if (!ungrouped(a, b, sc, groupKeys, aliases, code, text))
                    return;
    }

    // Sets the error at the first column of first..last that is neither
    // grouped nor inside an aggregate; false then.
    bool ungrouped(int first, int last, const Scope &sc, const std::vector<std::vector<std::pair<QString, int>>> &groups,
                   const QSet<QString> &aliases, int code, const QString &text) {
        const auto toks = normalized(first, last, sc);
        for (size_t i = 0; i < toks.size(); ++i) {
            const int k = toks[i].second;
            // Moves i to the last entry at or before a token position. The two numberings differ
            // because dropped qualifiers have no entry.
            auto skipTo = [&](int end) {
                while (i + 1 < toks.size() && toks[i + 1].second <= end)
                    ++i;
            };
            // Its columns are not judged here, since run() meets the inner SELECT itself and
            // checks it as a level of its own.
            if (subqueryAt(k)) {
                skipTo(match(k));
                continue;
            }
            if (const int end = callEnd(k); end >= 0) {
                skipTo(end);
                continue;
            }
            bool grouped = false;
            for (const auto &g : groups) {
                // An empty key would match everywhere, and a key longer than the rest cannot
                // match.
                if (g.empty() || i + g.size() > toks.size())
                    continue;
                bool same = true;
                for (size_t n = 0; n < g.size() && same; ++n)
                    same = g[n].first == toks[i + n].first;
                if (same) {
                    // The whole key is passed over: with GROUP BY UPPER(name), a key of four
                    // entries, UPPER(name) || 'x' goes on at the ||. The loop adds the last step.
                    i += g.size() - 1;
                    grouped = true;
                    break;
                }
            }
            if (grouped)
                continue;
            const Token &x = at(k);
            if (!isName(x) || at(k + 1).op(".") || at(k + 1).op("(") ||
                (at(k - 1).op(".") && !sc.tables.contains(at(k - 2).name().toUpper())))
                continue;  // a call, a qualifier, a column of an outer query
            const QString name = x.name().toUpper();
            // A name not known as a column of this level may be a variable or a pseudo-column such
            // as ROWNUM and is let through.
            if (!sc.columns.contains(name) || aliases.contains(name))
                continue;
            // The error points at the offending token itself. Returning false makes grouping()
            // stop, so this first error is not overwritten.
            out.error = ClauseEdits::Error{k, code, text};
            return false;
        }
        return true;
    }
};

} // namespace

// The edits name tokens by their index in sig, so the caller has to apply them to that same list.
ClauseEdits clauseEdits(const std::vector<const Token *> &sig, const ColumnsLookup &columns, const QString &user) {
    Clauses c{sig, columns, user, {}};
    c.run();
    // A member is not moved out of a local object by a plain return, so without std::move the
    // edits would be copied.
    return std::move(c.out);
}

} // namespace vesk::db::local
