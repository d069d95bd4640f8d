/*
 * Rewrites a statement's tokens: quantified comparisons become IN, a DECODE over a subquery, or
 * chains of OR and AND; DATE, TIMESTAMP and EXTRACT forms become ORA_ calls. Both entry points
 * return the input itself when none of their keywords occurs, and otherwise repeat passes until
 * one changes nothing or a round limit is reached. A pass finds operands and brackets through an
 * Expander and builds a new vector from copied ranges and freshly tokenized text. The result
 * refers to the input or to the caller's `expanded`, so both must outlive its use.
 */
#include "db/local/quantified.h"

#include <QStringList>

namespace vesk::db::local {

namespace {

bool isName(const Token &x) { return x.is(Token::Ident) || x.is(Token::Quoted); }

bool comparison(const Token &x) {
    for (const char *o : {"=", "!=", "<>", "^=", "<", ">", "<=", ">="})
        if (x.op(o))
            return true;
    return false;
}

// Its methods take and return indexes into s, not into t; s[k] gives the index in t, which is
// needed to copy a range with its blanks. The token vector must stay unchanged while an Expander
// reads it.
struct Expander {
    const std::vector<Token> &t;
    std::vector<int> s;  // significant token indices

    explicit Expander(const std::vector<Token> &tokens) : t(tokens) {
        for (size_t i = 0; i < t.size(); ++i)
            if (!t[i].blank())
                s.push_back(int(i));
    }
    // An index off either end gives a blank token, so callers can look at k - 1 or k + 4 without a
    // bounds check.
    const Token &at(int k) const {
        static const Token none{Token::Space, 0, QString()};
        return k >= 0 && k < int(s.size()) ? t[size_t(s[size_t(k)])] : none;
    }
    int match(int k) const {
        for (int j = k, depth = 0; j < int(s.size()); ++j)
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")") && --depth == 0)
                return j;
        return -1;
    }
    int matchBack(int k) const {
        for (int j = k, depth = 0; j >= 0; --j)
            if (at(j).op(")"))
                ++depth;
            else if (at(j).op("(") && --depth == 0)
                return j;
        return -1;
    }
    // The first token of one operand ending at k: a name (qualified), a
    // literal, a bind, a call or a bracketed expression; -1 for another.
    int operandStart(int k) const {
        int j = k;
        if (at(j).op(")")) {
            j = matchBack(j);
            if (j < 0)
                return -1;
            // A name before the bracket makes it a call, so f(a) starts at f. After one of these
            // words, as in WHERE (a), the operand is the bracket alone.
            if (at(j - 1).is(Token::Ident) && !at(j - 1).word("IN") && !at(j - 1).word("AND") &&
                !at(j - 1).word("OR") && !at(j - 1).word("NOT") && !at(j - 1).word("WHERE") &&
                !at(j - 1).word("SELECT") && !at(j - 1).word("WHEN") && !at(j - 1).word("ON") &&
                !at(j - 1).word("HAVING") && !at(j - 1).word("THEN") && !at(j - 1).word("ELSE"))
                --j;
        } else if (!(isName(at(j)) || at(j).is(Token::Number) || at(j).is(Token::String) || at(j).is(Token::Bind))) {
            return -1;
        }
        // Takes in qualifiers two tokens at a time: from c in a.b.c to b, then to a.
        while (at(j - 1).op(".") && isName(at(j - 2)))
            j -= 2;
        return j;
    }
    // The left side of the comparison at op: operands joined by + - * / ||.
    int leftStart(int op) const {
        int j = operandStart(op - 1);
        while (j > 0) {
            const Token &p = at(j - 1);
            if (!(p.op("+") || p.op("-") || p.op("*") || p.op("/") || p.op("||")))
                break;
            // In a + b > ANY (...) the first operand found is b, then a before the +, so the whole
            // sum becomes the left side.
            const int before = operandStart(j - 2);
            if (before < 0)
                break;
            j = before;
        }
        if (j < 0)
            return -1;
        // a keyword that takes an operand of its own would bind it otherwise
        const Token &p = at(j - 1);
        if (p.word("PRIOR") || p.word("DISTINCT") || p.op("-") || p.op("+"))
            return -1;
        return j;
    }
    // The name of the one column a subquery's select list gives (open: its
    // "(" ... the select list starts after SELECT), empty when it cannot be told.
    QString columnOf(int open, int close) const {
        int sel = open + 1;
        if (!at(sel).word("SELECT"))
            return {};
        int from = -1;
        // Only commas and FROM outside brackets count: SELECT f(a, b) c FROM t has one column, and
        // its name is C.
        for (int j = sel + 1, depth = 0; j < close; ++j) {
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")"))
                --depth;
            else if (depth == 0 && at(j).op(","))
                return {};
            else if (depth == 0 && at(j).word("FROM")) {
                from = j;
                break;
            }
        }
        if (from < 0 || from == sel + 1)
            return {};
        // The last word names the column only if the token before it cannot make it part of an
        // expression: a * 2 n gives N, but a + b gives nothing because + stands before b.
        const Token &last = at(from - 1);
        if (!isName(last))
            return {};
        // "expr alias", "expr AS alias", "name", "q.name"
        if (from - 1 == sel + 1 || at(from - 2).op(".") || at(from - 2).word("AS") || at(from - 2).op(")") ||
            isName(at(from - 2)) || at(from - 2).is(Token::Number) || at(from - 2).is(Token::String))
            return last.is(Token::Quoted) ? last.text : last.upper();
        return {};
    }
};

// The range is in indexes of t. It is empty when `to` is below `from`, as for the text before a
// left side that starts the statement.
void append(std::vector<Token> &out, const std::vector<Token> &t, int from, int to) {  // all tokens, inclusive
    for (int i = from; i <= to; ++i)
        out.push_back(t[size_t(i)]);
}

void appendText(std::vector<Token> &out, const QString &text, int pos) {
    for (Token x : tokenize(text)) {
        x.pos = pos;
        out.push_back(x);
    }
}

// One pass: the first quantified comparison written out; false when none is left.
bool expandOne(const std::vector<Token> &t, std::vector<Token> &out) {
    Expander e(t);
    const int n = int(e.s.size());
    for (int k = 1; k < n; ++k) {
        const Token &q = e.at(k);
        // The comparison before and the bracket after tell a quantifier from the ALL of UNION ALL.
        if (!(q.word("ANY") || q.word("SOME") || q.word("ALL")) || !e.at(k + 1).op("(") || !comparison(e.at(k - 1)))
            continue;
        const int op = k - 1, open = k + 1, close = e.match(open);
        const int left = e.leftStart(op);
        if (close < 0 || left < 0)
            continue;  // left for the rewriter to refuse by name
        const bool all = q.word("ALL");
        QString cmp = e.at(op).text;
        if (cmp == QLatin1String("^=") || cmp == QLatin1String("!="))
            cmp = QStringLiteral("<>");
        const int pos = e.at(op).pos;
        const bool query = e.at(open + 1).word("SELECT") || e.at(open + 1).word("WITH");
        std::vector<Token> x;
        append(x, t, e.s[size_t(left)], e.s[size_t(op - 1)]);
        out.clear();
        append(out, t, 0, e.s[size_t(left)] - 1);
        // IN and NOT IN already treat NULLs and an empty subquery as = ANY and <> ALL do, so the
        // subquery is copied unchanged. Other pairs need the DECODE form.
        if (query && ((cmp == QLatin1String("=") && !all) || (cmp == QLatin1String("<>") && all))) {
            out.insert(out.end(), x.begin(), x.end());
            appendText(out, all ? QStringLiteral(" NOT IN ") : QStringLiteral(" IN "), pos);
            append(out, t, e.s[size_t(open)], e.s[size_t(close)]);
        } else if (query) {
            // The wrapping query has to select the subquery's column by name. Without a name the
            // comparison stays as it is and the scan goes on; the partly built `out` is cleared at
            // the next candidate or ignored by the caller.
            const QString column = e.columnOf(open, close);
            if (column.isEmpty())
                continue;
            // MAX (ANY) or MIN (ALL) of 2 (true), 1 (unknown), 0 (false) over the rows
            appendText(out, QStringLiteral("DECODE((SELECT %1(CASE WHEN ").arg(all ? "MIN" : "MAX"), pos);
            const auto side = [&] {
                out.insert(out.end(), x.begin(), x.end());
                appendText(out, QStringLiteral(" %1 ora_q.ora_c").arg(cmp), pos);
            };
            side();
            appendText(out, QStringLiteral(" THEN 2 WHEN NOT ("), pos);
            side();
            appendText(out, QStringLiteral(") THEN 0 ELSE 1 END) FROM (SELECT ora_s.%1 ora_c FROM ").arg(column), pos);
            append(out, t, e.s[size_t(open)], e.s[size_t(close)]);
            // For 5 > ANY over rows 3 and NULL the scores are 2 and 1; MAX is 2, DECODE gives 1
            // and the test is true. Over 7 and NULL, MAX is 1, DECODE gives NULL and the test is
            // unknown. With no rows MAX or MIN is NULL, so the default decides: 0 (false) for ANY,
            // 1 (true) for ALL.
            appendText(out, all ? QStringLiteral(" ora_s) ora_q), 0, 0, 1, NULL, 1) = 1")
                                : QStringLiteral(" ora_s) ora_q), 2, 1, 1, NULL, 0) = 1"),
                       pos);
        } else {
            // a list: each item compared, ORed (ANY) or ANDed (ALL)
            appendText(out, QStringLiteral("("), pos);
            int item = open + 1;
            bool first = true;
            // Runs up to and including the closing bracket, which ends the last item. Commas in
            // deeper brackets do not split, so (f(a, b), c) has two items.
            for (int j = open + 1, depth = 0; j <= close; ++j) {
                if (e.at(j).op("("))
                    ++depth;
                else if (e.at(j).op(")") && j < close)
                    --depth;
                if (j == close || (depth == 0 && e.at(j).op(","))) {
                    // An empty item, as in ANY () or ANY (a,), fails the whole pass, and the
                    // caller keeps the tokens of the round before.
                    if (item >= j)
                        return false;
                    if (!first)
                        appendText(out, all ? QStringLiteral(" AND ") : QStringLiteral(" OR "), pos);
                    first = false;
                    out.insert(out.end(), x.begin(), x.end());
                    appendText(out, QLatin1Char(' ') + cmp + QLatin1Char(' '), pos);
                    append(out, t, e.s[size_t(item)], e.s[size_t(j - 1)]);
                    item = j + 1;
                }
            }
            appendText(out, QStringLiteral(")"), pos);
        }
        // Quantifiers in the rest, or inside the copied list or subquery, are found by later
        // rounds.
        append(out, t, e.s[size_t(close)] + 1, int(t.size()) - 1);
        return true;
    }
    return false;
}

// DATE 'YYYY-MM-DD' and TIMESTAMP '...' as the dates they name, EXTRACT(f FROM x)
// as a call; false when the statement has none of them.
bool writeDatetime(const std::vector<Token> &t, std::vector<Token> &out) {
    Expander e(t);
    const int n = int(e.s.size());
    bool changed = false;
    out.clear();
    int copied = 0;  // all tokens before this one are in `out`
    for (int k = 0; k < n; ++k) {
        const Token &x = e.at(k);
        if (e.at(k - 1).op("."))
            continue;
        const int pos = x.pos;
        if ((x.word("DATE") || x.word("TIMESTAMP")) && e.at(k + 1).is(Token::String)) {
            append(out, t, copied, e.s[size_t(k)] - 1);
            appendText(out, x.word("DATE") ? QStringLiteral("ORA_DATE_LITERAL(") : QStringLiteral("ORA_TIMESTAMP_LITERAL("),
                       pos);
            append(out, t, e.s[size_t(k + 1)], e.s[size_t(k + 1)]);
            appendText(out, QStringLiteral(")"), pos);
            copied = e.s[size_t(k + 1)] + 1;
            changed = true;
            ++k;
            continue;
        }
        if (x.word("EXTRACT") && e.at(k + 1).op("(") && e.at(k + 2).is(Token::Ident) && e.at(k + 3).word("FROM")) {
            const int close = e.match(k + 1);
            if (close < 0)
                continue;
            // HOUR, MINUTE and SECOND are fields of a TIMESTAMP, not of a DATE
            const Token &src = e.at(k + 4);
            // This has to be read before the argument is rewritten: a later round turns TIMESTAMP
            // '...' into ORA_TIMESTAMP_LITERAL(...), which these words no longer match.
            // EXTRACT(HOUR FROM SYSTIMESTAMP) becomes ORA_EXTRACT('HOUR', SYSTIMESTAMP, 1); a
            // source not recognised here gets 0.
            bool timestamp = src.word("SYSTIMESTAMP") || src.word("TO_TIMESTAMP") || src.word("TIMESTAMP");
            if (src.word("CAST"))
                for (int j = k + 5; j < close; ++j)
                    timestamp = timestamp || (e.at(j).word("AS") && e.at(j + 1).word("TIMESTAMP"));
            append(out, t, copied, e.s[size_t(k)] - 1);
            appendText(out, QStringLiteral("ORA_EXTRACT('%1', ").arg(e.at(k + 2).upper()), pos);
            append(out, t, e.s[size_t(k + 4)], e.s[size_t(close)] - 1);
            appendText(out, timestamp ? QStringLiteral(", 1)") : QStringLiteral(", 0)"), pos);
            copied = e.s[size_t(close)] + 1;
            changed = true;
            // The argument is already in `out` as written, so the scan must resume after the call
            // or parts would be copied twice.
            k = close;
        }
    }
    if (changed)
        append(out, t, copied, int(t.size()) - 1);
    return changed;
}

} // namespace

const std::vector<Token> &expandDatetime(const std::vector<Token> &tokens, std::vector<Token> &expanded) {
    bool any = false;
    for (const Token &x : tokens)
        if (x.word("DATE") || x.word("TIMESTAMP") || x.word("EXTRACT")) {
            any = true;
            break;
        }
    if (!any)
        return tokens;
    // an EXTRACT's argument is written out in the next round
    const std::vector<Token> *current = &tokens;
    std::vector<Token> next;
    // Each round reaches one level deeper into nested EXTRACT arguments; whatever is left after 16
    // rounds stays as written.
    for (int round = 0; round < 16 && writeDatetime(*current, next); ++round) {
        // The swap keeps input and output apart: the next round reads `expanded` and clears and
        // fills `next`.
        expanded.swap(next);
        current = &expanded;
    }
    return *current;
}

const std::vector<Token> &expandQuantified(const std::vector<Token> &tokens, std::vector<Token> &expanded) {
    bool any = false;
    for (const Token &x : tokens)
        if (x.word("ANY") || x.word("SOME") || x.word("ALL")) {
            any = true;
            break;
        }
    if (!any)
        return tokens;
    const std::vector<Token> *current = &tokens;
    std::vector<Token> next;
    bool changed = false;
    // A round writes out one comparison, so at most 64 are expanded and further ones stay in the
    // result unchanged.
    for (int round = 0; round < 64 && expandOne(*current, next); ++round) {
        expanded.swap(next);
        current = &expanded;
        changed = true;
    }
    return changed ? expanded : tokens;
}

} // namespace vesk::db::local
