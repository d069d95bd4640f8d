/*
 * Settles the type of a value chosen among several and checks how each query block uses its names.
 * resultTypes() runs two helpers over the same bounds, scopes and output: Results asks for
 * expression types and either adds wraps that convert a value or records a mismatch, while Names
 * works from the words and clauses of a block. Positions are token indexes and ranges include both
 * ends. A mismatch is recorded, not thrown, and the first one recorded stays, so the order of the
 * steps decides which error is told.
 */
#include "db/local/result_types.h"

#include "db/local/implicit_conversions.h"

namespace vesk::db::local {

namespace {

// The types a decision may rest on. T::Null and T::Unknown fall outside, so a NULL operand or an
// expression that could not be typed is neither converted nor reported by the checks that ask this
// first.
bool told(T t) { return t == T::Number || t == T::Text || t == T::Date; }

// Used for the text of ORA-00932 only; T::Text reaches the default branch and is told as CHAR.
QString typeName(T t) {
    switch (t) {
    case T::Number: return QStringLiteral("NUMBER");
    case T::Date: return QStringLiteral("DATE");
    default: return QStringLiteral("CHAR");
    }
}

struct Results {
    const ExpressionBounds &x;
    const QueryScopes &scopes;
    ExpressionTypes &types;
    TypedEdits &out;

    const Token &at(int k) const { return x.at(k); }

    void fail(int token, int code, const QString &text) {
        // The first error stays, even one that `out` held before resultTypes() was called, so the
        // checks can run on to their end without hiding it.
        if (!out.error)
            out.error = TypedEdits::Error{token, code, text};
    }
    void inconsistent(int token, T expected, T got) {
        fail(token, 932, QStringLiteral("inconsistent datatypes: expected %1 got %2").arg(typeName(expected), typeName(got)));
    }

    // The value a..b converted to `to`: a number and a date never convert.
    void convert(const std::pair<int, int> &r, T to) {
        auto [a, b] = r;
        // An empty range has no token a wrap could be put on.
        if (a > b)
            return;
        const T t = types.typeOf(a, b).t;
        // Equal types need nothing, and a side that cannot be told is left as written rather than
        // converted on a guess.
        if (!told(t) || !told(to) || t == to)
            return;
        if ((t == T::Number && to == T::Date) || (t == T::Date && to == T::Number)) {
            inconsistent(a, to, t);
            return;
        }
        // Only a number or a date can reach the text branch, because a text going to a text has
        // returned above. A text going to a number becomes ora_asnumber('5'), for example.
        switch (to) {
        case T::Number: wrap(out, a, b, QStringLiteral("ora_asnumber(")); break;
        case T::Date: wrap(out, a, b, QStringLiteral("ora_asdate(")); break;
        default: wrap(out, a, b, QStringLiteral("CAST(ora_datetext("), QStringLiteral(") AS TEXT)")); break;
        }
    }

    // The result of the call at k..close converted to `to`.
    void convertCall(int k, int close, T to) {
        // No type is tested here: the caller must already know that a branch yields another type.
        // The range starts at the function's name, so the whole call lies inside the conversion,
        // whichever result it picks when it runs.
        switch (to) {
        case T::Number: wrap(out, k, close, QStringLiteral("ora_asnumber(")); break;
        case T::Date: wrap(out, k, close, QStringLiteral("ora_asdate(")); break;
        default: wrap(out, k, close, QStringLiteral("CAST(ora_datetext("), QStringLiteral(") AS TEXT)")); break;
        }
    }

    void calls() {
        // Starting at 1 and stopping one short of the end keeps both neighbours in range. A name
        // after "." is a member of something else, not the built-in function.
        for (int k = 1; k + 1 < x.size(); ++k) {
            if (!at(k + 1).op("(") || at(k - 1).op("."))
                continue;
            const bool decode = at(k).word("DECODE"), nvl = at(k).word("NVL"), nvl2 = at(k).word("NVL2");
            if (!decode && !nvl && !nvl2)
                continue;
            const int close = x.match(k + 1);
            if (close < 0)
                continue;
            const auto a = x.list(k + 1, close);
            // The first argument is never changed. In NVL(n, '5') with n a number, only the second
            // is wrapped, giving NVL(n, ora_asnumber('5')).
            if (nvl && a.size() == 2) {
                convert(a[1], types.typeOf(a[0].first, a[0].second).t);
            } else if (nvl2 && a.size() == 3) {
                // NVL2 only tests its first argument for NULL, so that type plays no part: the
                // third argument takes the type of the second.
                convert(a[2], types.typeOf(a[1].first, a[1].second).t);
            } else if (decode && a.size() >= 3) {
                // compared in the type of the first search value
                const T compared = types.typeOf(a[1].first, a[1].second).t;
                convert(a[0], compared);
                // Search values stand at 1, 3, 5 and so on. DECODE(x, 1, 'a', 2, 'b', 'c') has six
                // arguments: i = 3 passes because 4 < 6, i = 5 stops because 6 < 6 fails, so the
                // default 'c' is not taken for a search value.
                for (size_t i = 3; i + 1 < a.size(); i += 2)
                    convert(a[i], compared);
                // answered in the type of the first result, a text when it is NULL:
                // the result chosen is converted, as Oracle converts it
                T result = types.typeOf(a[2].first, a[2].second).t;
                if (result == T::Null)
                    result = T::Text;
                bool differs = false;
                auto other = [&](const std::pair<int, int> &r) {
                    const T t = types.typeOf(r.first, r.second).t;
                    if (!told(t) || !told(result) || t == result)
                        return;
                    // Nothing converts a number to a date or back, so that pair is an error. If
                    // either side is a text, noting the difference is enough.
                    if (t != T::Text && result != T::Text)
                        inconsistent(r.first, result, t);
                    differs = true;
                };
                // Results after the first stand at 4, 6 and so on. An even number of arguments
                // means a default at the end: six arguments have a result at 4 and a default at 5,
                // five have no default.
                for (size_t i = 4; i < a.size(); i += 2)
                    other(a[i]);
                if (a.size() % 2 == 0)
                    other(a.back());
                // One wrap around the call serves all results, so the arguments keep their own
                // types and no result is converted twice.
                if (differs)
                    convertCall(k, close, result);
            }
        }
    }

    // The results of a CASE are of one type: Oracle converts none of them.
    void cases() {
        for (int k = 0; k < x.size(); ++k) {
            if (!at(k).word("CASE"))
                continue;
            const int end = x.match(k);
            if (end <= k)
                continue;
            // Holds the first result type that can be told, so a leading NULL does not fix the
            // type of the CASE.
            T first = T::Unknown;
            int from = -1;  // the first token of a result
            auto result = [&](int a, int b) {
                if (a < 0 || a > b)
                    return;
                const T t = types.typeOf(a, b).t;
                if (!told(t))
                    return;
                if (!told(first))
                    first = t;
                else if (t != first)
                    inconsistent(a, first, t);
            };
            // In CASE WHEN a THEN 1 ELSE 'x' END the WHEN finds no open result, THEN opens one at
            // 1, ELSE closes it as a number and opens the next, and the call after the loop closes
            // 'x' as a text: expected NUMBER got CHAR, told at 'x'.
            for (int j = k + 1; j < end; ++j) {
                // Brackets and a nested CASE are passed whole, otherwise their WHEN and ELSE would
                // cut a result of this CASE in two. The nested CASE gets its own turn in the outer
                // loop.
                const int m = at(j).op("(") || at(j).word("CASE") ? x.match(j) : -1;
                if (m > j) {
                    j = m;
                    continue;
                }
                if (at(j).word("WHEN") || at(j).word("ELSE")) {
                    result(from, j - 1);
                    from = at(j).word("ELSE") ? j + 1 : -1;
                } else if (at(j).word("THEN")) {
                    from = j + 1;
                }
            }
            result(from, end - 1);
        }
    }

    // The columns of a set operation's branches are of one type each.
    void setOperations() {
        for (size_t b = 0; b < scopes.blocks().size(); ++b) {
            const auto &items = scopes.block(int(b)).items;
            // Each later branch is compared with this block by position, up to the shorter list,
            // so a different number of columns is not reported here. Aliases are cut off first
            // because only the value has a type.
            for (int later : scopes.laterBranches(int(b))) {
                const auto &other = scopes.block(later).items;
                for (size_t i = 0; i < items.size() && i < other.size(); ++i) {
                    auto [a, e] = x.withoutAlias(items[i]);
                    auto [c, d] = x.withoutAlias(other[i]);
                    if (a > e || c > d)
                        continue;
                    const T t = types.typeOf(a, e).t, u = types.typeOf(c, d).t;
                    if (told(t) && told(u) && t != u)
                        fail(c, 1790, QStringLiteral("expression must have same datatype as corresponding expression"));
                }
            }
        }
    }
};

// Names a query block uses as Oracle resolves them: an ORDER BY of a DISTINCT
// query names what it selects (ORA-01791), a select-list alias is unknown in
// WHERE (ORA-00904), a column of JOIN ... USING takes no qualifier (ORA-25154).
struct Names {
    const ExpressionBounds &x;
    const QueryScopes &scopes;
    TypedEdits &out;

    const Token &at(int k) const { return x.at(k); }
    void fail(int token, int code, const QString &text) {
        if (!out.error)
            out.error = TypedEdits::Error{token, code, text};
    }
    // The text of a..b as a key: upper-case words, no blanks.
    QString key(int a, int b) const {
        QString k;
        // "b . x" gives B.X, so spacing and case do not matter when two expressions are compared.
        // A string literal keeps its case, because 'a' and 'A' are different values.
        for (int j = a; j <= b; ++j)
            k += at(j).is(Token::String) ? at(j).text : at(j).text.toUpper();
        return k;
    }
    // Tokens a..b of the block b alone (its nested blocks skipped), calling f(k).
    template <class F> void own(int blk, int a, int b, F f) const {
        for (int k = a; k <= b; ++k)
            if (scopes.blockOf(k) == blk)
                f(k);
    }
    // The end of the clause that starts after k, at the block's own level.
    int clauseEnd(int blk, int k, int end) const {
        // The end is inclusive. If the clause stops at k itself the answer is k - 1, an empty
        // range for own(). A ")" ends the clause only when its partner lies before k, so brackets
        // inside the clause are passed.
        for (int j = k; j <= end; ++j) {
            if (scopes.blockOf(j) != blk)
                continue;
            const Token &t = at(j);
            if ((t.word("GROUP") || t.word("ORDER")) && at(j + 1).word("BY"))
                return j - 1;
            if (t.word("HAVING") || t.word("CONNECT") || t.word("START") || t.word("UNION") || t.word("INTERSECT") ||
                t.word("MINUS") || t.word("FOR") || t.word("WINDOW") || (t.op(")") && x.match(j) < k))
                return j - 1;
        }
        return end;
    }

    void check() {
        for (size_t b = 0; b < scopes.blocks().size(); ++b) {
            const QueryScopes::Block &blk = scopes.block(int(b));
            if (blk.sel < 0 || !at(blk.sel).word("SELECT"))
                continue;
            const int end = blk.end;
            int where = -1, order = -1;
            QSet<QString> using_;
            for (int k = blk.sel; k <= end; ++k) {
                if (scopes.blockOf(k) != int(b))
                    continue;
                // The first WHERE of the block is kept but the last ORDER BY, and `order` points
                // past the word BY at the first sort item.
                if (at(k).word("WHERE") && where < 0)
                    where = k;
                else if (at(k).word("ORDER") && at(k + 1).word("BY"))
                    order = k + 2;
                else if (at(k).word("USING") && at(k + 1).op("(") && x.match(k + 1) > k)
                    for (auto [a, e] : x.list(k + 1, x.match(k + 1)))
                        if (a == e)
                            using_.insert(at(a).name().toUpper());
            }
            if (!using_.isEmpty())
                own(int(b), blk.sel, end, [&](int k) {
                    // With USING (id), "e.id" is reported at e. A name followed by "(" is a call
                    // and not the joined column, so it passes.
                    if (at(k).op(".") && x.operandName(k - 1) && x.operandName(k + 1) &&
                        using_.contains(at(k + 1).name().toUpper()) && !at(k + 2).op("("))
                        fail(k - 1, 25154, QStringLiteral("column part of USING clause cannot have qualifier"));
                });
            if (where >= 0)
                aliasesInWhere(int(b), where + 1, clauseEnd(int(b), where + 1, end));
            if (order >= 0 && (at(blk.sel + 1).word("DISTINCT") || at(blk.sel + 1).word("UNIQUE")))
                distinctOrder(int(b), order, end);
        }
    }

    // Does a table of block b (or of a block around it) have the column? -1: not known here.
    int hasColumn(int b, const QString &name) const {
        // Walks outward through the enclosing blocks, since a subquery may use their columns. Zero
        // is returned only after every table on the way had known columns and none matched; one
        // table of unknown columns gives -1, and the caller then stays silent.
        for (; b >= 0; b = scopes.block(b).parent) {
            for (const QueryScopes::Table &t : scopes.block(b).tables) {
                if (!t.cols)
                    return -1;
                if (t.cols->index(name) >= 0)
                    return 1;
            }
        }
        return 0;
    }

    void aliasesInWhere(int b, int from, int to) {
        QSet<QString> aliases;
        for (const auto &item : scopes.block(b).items) {
            auto [a, e] = x.withoutAlias(item);
            // withoutAlias() ends the range earlier only when an alias was written. "x AS x" is
            // left out below, because there the name in WHERE is the column itself.
            if (e < item.second) {  // an alias given
                const QString name = scopes.itemName(item);
                if (!name.isEmpty() && !(a == e && at(a).name().toUpper() == name))
                    aliases.insert(name);
            }
        }
        if (aliases.isEmpty())
            return;
        own(b, from, to, [&](int k) {
            if (!x.operandName(k) || at(k - 1).op(".") || at(k + 1).op(".") || at(k + 1).op("("))
                return;
            const QString name = at(k).name().toUpper();
            // A real column of the same name wins over the alias, and -1 leaves the doubt to
            // others: only a sure 0 is an error.
            if (aliases.contains(name) && hasColumn(b, name) == 0)
                fail(k, 904, QStringLiteral("\"%1\": invalid identifier").arg(name));
        });
    }

    void distinctOrder(int b, int from, int end) {
        QSet<QString> selected, names;
        for (const auto &item : scopes.block(b).items) {
            auto [a, e] = x.withoutAlias(item);
            if (a == e && at(a).op("*"))
                return;  // all columns: any of them may order
            selected.insert(key(a, e));
            // A qualified column is entered under both spellings: SELECT DISTINCT a.x AS y puts
            // A.X and X in `selected` and Y in `names`, so ORDER BY x, a.x or y all pass and ORDER
            // BY z fails.
            if (a + 2 == e && at(a + 1).op("."))
                selected.insert(key(e, e));
            const QString name = scopes.itemName(item);
            if (!name.isEmpty())
                names.insert(name);
        }
        int stop = end;
        // The sort list ends before a FOR, OFFSET or FETCH of this block; without the cut their
        // words would become part of the last item.
        for (int j = from; j <= end; ++j)
            if (scopes.blockOf(j) == b && (at(j).word("FOR") || at(j).word("OFFSET") || at(j).word("FETCH"))) {
                stop = j - 1;
                break;
            }
        int start = from;
        auto item = [&](int a, int e) {
            // Sort directions are not part of the expression. The test e > a keeps at least one
            // token, so a column that is itself named FIRST is still looked up.
            while (e > a && (at(e).word("ASC") || at(e).word("DESC") || at(e).word("FIRST") || at(e).word("LAST") ||
                             at(e).word("NULLS")))
                --e;
            // A lone number is the position of a select item and names nothing.
            if (a > e || (a == e && at(a).is(Token::Number)))
                return;
            const QString k = key(a, e);
            if (selected.contains(k) || (a == e && names.contains(at(a).name().toUpper())) ||
                (a + 2 == e && at(a + 1).op(".") && selected.contains(key(e, e))))
                return;
            fail(a, 1791, QStringLiteral("not a SELECTed expression"));
        };
        for (int j = from; j <= stop; ++j) {
            // Brackets are jumped over, so the comma in NVL(a, b) does not split a sort item.
            if (at(j).op("(") && x.match(j) > j) {
                j = x.match(j);
                continue;
            }
            if (at(j).op(",")) {
                item(start, j - 1);
                start = j + 1;
            }
        }
        // The last item has no comma after it and is checked here.
        item(start, stop);
    }
};

} // namespace

void resultTypes(const ExpressionBounds &x, const QueryScopes &scopes, ExpressionTypes &types, TypedEdits &out) {
    // All checks run even after an error. Their order is the order of precedence: a set operation
    // mismatch is told before one in a CASE, then those of the calls, then the names.
    Results r{x, scopes, types, out};
    r.setOperations();
    r.cases();
    r.calls();
    Names{x, scopes, out}.check();
}

} // namespace vesk::db::local
