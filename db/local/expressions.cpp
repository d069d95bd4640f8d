/*
 * Finds where operands and expressions begin and end in a flat token list, groups operators by
 * precedence into operations, and turns those into text edits that replace operators by function
 * calls. matchingBrackets feeds ExpressionBounds, whose walkers the Analyser extends to produce
 * Operation records; operatorCalls then reads them and returns replacements and wraps. Positions
 * are inclusive indices into the token vector, so operatorCalls must get the same vector that
 * analyseExpressions got. The tokens themselves are not changed.
 */
#include "db/local/expressions.h"

#include <QSet>
#include <map>
#include <set>

namespace vesk::db::local {

// Links each bracket with its partner and each CASE with its END, in both directions, using one
// stack for each sort. Tokens without a partner keep -1, and a stray closing bracket is ignored.
std::vector<int> matchingBrackets(const std::vector<const Token *> &sig) {
    const int n = int(sig.size());
    std::vector<int> pair(size_t(n), -1);
    std::vector<int> open, cases;
    auto word = [&](int k, const char *w) { return k < n && sig[size_t(k)]->word(w); };
    for (int k = 0; k < n; ++k) {
        const Token &x = *sig[size_t(k)];
        if (x.op("(")) {
            open.push_back(k);
        } else if (x.op(")") && !open.empty()) {
            pair[size_t(k)] = open.back();
            pair[size_t(open.back())] = k;
            open.pop_back();
        } else if (x.word("CASE")) {
            cases.push_back(k);
        } else if (x.word("END") && !cases.empty() && !word(k + 1, "IF") && !word(k + 1, "LOOP")) {
            // END IF and END LOOP do not get here: they close statement blocks, and taking them
            // would pair an open CASE with the wrong END.
            pair[size_t(k)] = cases.back();
            pair[size_t(cases.back())] = k;
            cases.pop_back();
        }
    }
    return pair;
}

// Words that are never an operand: an operator after one of them is unary.
bool clauseWord(const Token &x) {
    static const QSet<QString> words = [] {
        QSet<QString> w;
        for (const char *k :
             {"SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "THEN", "ELSE", "WHEN", "END", "IS", "IN", "LIKE",
              "BETWEEN", "AS", "BY", "ON", "ASC", "DESC", "DISTINCT", "UNIQUE", "ALL", "ANY", "SOME", "EXISTS",
              "PRIOR", "ESCAPE", "UNION", "MINUS", "INTERSECT", "EXCEPT", "HAVING", "GROUP", "ORDER", "RETURN",
              "RETURNING", "DEFAULT", "VALUES", "SET", "INTO", "USING", "CONNECT", "START", "WITH", "JOIN", "LEFT",
              "RIGHT", "FULL", "INNER", "OUTER", "CROSS", "NATURAL", "UPDATE", "DELETE", "INSERT", "TABLE", "FOR",
              "OF", "NOWAIT", "NULLS", "PARTITION", "OVER", "ROWS", "RANGE", "CASE", "INTERVAL", "MERGE",
              "MATCHED", "BEGIN", "DECLARE", "IF", "ELSIF", "LOOP", "WHILE", "EXIT", "CHECK", "CONSTRAINT",
              "PRIMARY", "REFERENCES", "OFFSET", "FETCH", "KEEP", "WITHIN", "CREATE", "ALTER", "DROP",
              "GRANT", "REVOKE", "TO"})
            w.insert(QLatin1String(k));
        return w;
    }();
    // Quoted names are not words, so "FROM" in double quotes stays an operand. CASE, END and
    // INTERVAL are in the set although they can belong to an operand, so the walkers below test
    // for them separately.
    return x.is(Token::Ident) && words.contains(x.upper());
}

bool joinWord(const Token &x) {
    for (const char *w : {"JOIN", "LEFT", "RIGHT", "INNER", "FULL", "CROSS", "NATURAL", "OUTER"})
        if (x.word(w))
            return true;
    return false;
}

// Judges a single token without its nesting: the WHERE of a bracketed subquery also answers true,
// so a caller has to step over brackets first.
bool endsFromList(const Token &x) {
    for (const char *w : {"WHERE", "GROUP", "ORDER", "HAVING", "CONNECT", "START", "UNION", "MINUS", "INTERSECT",
                          "EXCEPT", "FOR", "OFFSET", "FETCH", "MODEL", "RETURNING", "RETURN"})
        if (x.word(w))
            return true;
    return x.op(";");
}

ExpressionBounds::ExpressionBounds(const std::vector<const Token *> &sig)
    : s_(sig), n_(int(sig.size())), pair_(matchingBrackets(sig)) {}

bool ExpressionBounds::operandName(int k) const {
    const Token &x = at(k);
    return x.is(Token::Quoted) || (x.is(Token::Ident) && !clauseWord(x));
}

// Tells whether a value can end at k, which decides whether a following + or - is binary. Callers
// ask about k - 1 even at the start of the list, so at() has to accept positions outside it.
bool ExpressionBounds::operandEnd(int k) const {
    const Token &x = at(k);
    return x.op(")") || x.is(Token::String) || x.is(Token::Number) || x.is(Token::Bind) || operandName(k) ||
           (x.word("END") && match(k) >= 0);
}

// In a - -b the first minus follows an operand and is binary; the second follows an operator and
// is unary.
bool ExpressionBounds::unaryAt(int k) const { return (at(k).op("-") || at(k).op("+")) && !operandEnd(k - 1); }

bool ExpressionBounds::outerMark(int k) const { return at(k).op("(") && at(k + 1).op("+") && at(k + 2).op(")"); }

// Gives the last token of the operand that starts at k, or -1 when none starts there or its
// bracket closes beyond `to`. Leading signs are not accepted; callers handle them first.
int ExpressionBounds::operandEnd(int k, int to) const {
    const Token &x = at(k);
    if (k > to)
        return -1;
    if (x.is(Token::String) || x.is(Token::Number))
        return k;
    if (x.is(Token::Bind)) {  // :NEW.column
        int q = k;
        while (q + 2 <= to && at(q + 1).op(".") && isName(at(q + 2)))
            q += 2;
        return q;
    }
    if (x.op("(") || x.word("CASE")) {
        const int m = match(k);
        return m < 0 || m > to ? -1 : m;
    }
    if ((x.word("DATE") || x.word("TIMESTAMP")) && at(k + 1).is(Token::String) && k + 1 <= to)
        return k + 1;
    // Tested before operandName, which rejects INTERVAL. For INTERVAL '3' DAY(2) TO SECOND(6), q
    // moves from DAY over its bracket, then to SECOND and over that bracket, so the whole literal
    // is one operand.
    if (x.word("INTERVAL") && at(k + 1).is(Token::String) && k + 2 <= to && at(k + 2).is(Token::Ident)) {
        int q = k + 2;
        if (at(q + 1).op("(") && match(q + 1) > 0 && match(q + 1) <= to)
            q = match(q + 1);
        if (at(q + 1).word("TO") && at(q + 2).is(Token::Ident) && q + 2 <= to) {
            q += 2;
            if (at(q + 1).op("(") && match(q + 1) > 0 && match(q + 1) <= to)
                q = match(q + 1);
        }
        return q;
    }
    if (!operandName(k))
        return -1;
    int q = k;
    while (q + 2 <= to && at(q + 1).op(".") && (isName(at(q + 2)) || at(q + 2).op("*")))
        q += 2;
    if (at(q).op("*"))  // t.*
        return q;
    while (q + 2 <= to && at(q + 1).op("%") && at(q + 2).is(Token::Ident))  // cur%ROWCOUNT
        q += 2;
    // Comes before the call test, because the mark in a.id(+) would otherwise pass for an argument
    // list.
    if (q + 3 <= to && outerMark(q + 1))
        return q + 3;
    if (at(q + 1).op("(") && match(q + 1) > 0 && match(q + 1) <= to) {
        q = match(q + 1);
        // analytic and ordered-set clauses belong to the call
        for (;;) {
            // Loops because clauses can follow one another, as in WITHIN GROUP (...) OVER (...).
            // Without this the operand would end at the arguments, and a wrap around it would cut
            // the clause off.
            if ((at(q + 1).word("OVER") || at(q + 1).word("KEEP")) && at(q + 2).op("(") && match(q + 2) > 0 &&
                match(q + 2) <= to)
                q = match(q + 2);
            else if (at(q + 1).word("WITHIN") && at(q + 2).word("GROUP") && at(q + 3).op("(") && match(q + 3) > 0 &&
                     match(q + 3) <= to)
                q = match(q + 3);
            else
                break;
        }
    }
    return q;
}

// The backward counterpart of operandEnd: k is the operand's last token, and the result is its
// first, or -1 when no operand ends there.
int ExpressionBounds::operandStart(int k) const {
    const Token &x = at(k);
    int q;
    if (x.op(")")) {
        q = match(k);
        if (q < 0)
            return -1;
        // a call's OVER / KEEP / WITHIN GROUP clause
        if ((at(q - 1).word("OVER") || at(q - 1).word("KEEP")) && at(q - 2).op(")") && match(q - 2) >= 0)
            q = match(q - 2);
        else if (at(q - 1).word("GROUP") && at(q - 2).word("WITHIN") && at(q - 3).op(")") && match(q - 3) >= 0)
            q = match(q - 3);
        // No name before the bracket means grouping, a subquery or a list after a word such as IN,
        // so the operand starts at the bracket itself. Otherwise it is a call and the name belongs
        // to it.
        if (!operandName(q - 1))
            return q;
        --q;
    } else if (x.word("END") && match(k) >= 0) {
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
    // Collects the qualifiers of a dotted name; a bind may lead it, as in :NEW.sal.
    while (at(q - 1).op(".") && (isName(at(q - 2)) || at(q - 2).is(Token::Bind)))
        q -= 2;
    return q;
}

// Follows operands joined by arithmetic or || and stops before anything else, so a + b > c ends at
// b. Returns k - 1 when no operand starts at k, and leaves out a trailing operator that has no
// right operand.
int ExpressionBounds::expressionEnd(int k) const {
    int p = k, last = k - 1;
    for (;;) {
        while (at(p).op("-") || at(p).op("+"))
            ++p;
        const int e = operandEnd(p, n_ - 1);
        if (e < 0)
            return last;
        last = e;
        p = e + 1;
        if (!(at(p).op("+") || at(p).op("-") || at(p).op("*") || at(p).op("/") || at(p).op("||")))
            return last;
        ++p;
    }
}

// Walks back from the last token k, returning k + 1 when no operand ends there. For a - -b with k
// on b, the inner minus is taken as a sign, the outer one as an operator, and the walk reaches a.
int ExpressionBounds::expressionStart(int k) const {
    int p = k, first = k + 1;
    for (;;) {
        const int b = operandStart(p);
        if (b < 0)
            return first;
        first = b;
        p = b - 1;
        while (unaryAt(p)) {
            first = p;
            --p;
        }
        if (!(at(p).op("+") || at(p).op("-") || at(p).op("*") || at(p).op("/") || at(p).op("||")) || unaryAt(p))
            return first;
        --p;
    }
}

// Splits at the commas directly between the two brackets. In f(a, g(b, c)) with f at 0 the items
// are 2..2 and 4..9, since the inner bracket is skipped whole. Empty items are dropped, so f()
// gives an empty list.
std::vector<std::pair<int, int>> ExpressionBounds::list(int open, int close) const {
    std::vector<std::pair<int, int>> out;
    int start = open + 1;
    for (int k = open + 1; k <= close; ++k) {
        const int m = at(k).op("(") || at(k).word("CASE") ? match(k) : -1;
        if (m > k) {
            k = m;
            continue;
        }
        // The closing bracket acts as a last comma, which is why the loop runs up to and including
        // close.
        if (k == close || at(k).op(",")) {
            if (k > start)
                out.push_back({start, k - 1});
            start = k + 1;
        }
    }
    return out;
}

int ExpressionBounds::aliasOf(const std::pair<int, int> &item) const {
    auto [a, b] = item;
    // A last name is an alias after AS or right after a complete operand, as in sal pay. In a + b
    // it follows an operator and in t.c a dot, so neither has one.
    if (b > a && operandName(b) && !at(b - 1).op(".") && (at(b - 1).word("AS") || operandEnd(b - 1)))
        return b;
    return -1;
}

std::pair<int, int> ExpressionBounds::withoutAlias(const std::pair<int, int> &item) const {
    const int alias = aliasOf(item);
    if (alias < 0)
        return item;
    return {item.first, at(alias - 1).word("AS") ? alias - 2 : alias - 1};
}

namespace {

struct Analyser : ExpressionBounds {
    std::vector<Operation> out;

    using ExpressionBounds::ExpressionBounds;

    static bool sign(const Token &x) { return x.op("-") || x.op("+"); }
    static bool binary(const Token &x) { return x.op("+") || x.op("-") || x.op("*") || x.op("/") || x.op("||"); }

    // The last token of the primary at k, -1 when none starts there; the
    // brackets within it are analysed on their own.
    int primary(int k, int to) {
        // When no operand starts at k, e is -1 and the loop below does not run.
        const int e = operandEnd(k, to);
        for (int j = k; j <= e; ++j) {
            const int m = at(j).op("(") || at(j).word("CASE") ? match(j) : -1;
            if (m > j) {
                // Empty brackets have nothing to scan. Deeper levels need no care here, because
                // scan comes back to this method for the operands it finds inside.
                if (m > j + 1)
                    scan(j + 1, m - 1);
                j = m;
            }
        }
        return e;
    }

    struct Node {
        int first, last;
    };

    // A unary expression at k; its range, or last -1 when none starts there.
    Node unary(int k, int to) {
        // A sign binds tighter than the binary operators: -a * b is (-a) * b. Recursion records
        // the inner sign first, so - -a gives the range 1..2 and then 0..2.
        if (sign(at(k))) {
            const Node inner = unary(k + 1, to);
            if (inner.last < 0)
                return {k, -1};
            out.push_back({at(k).op("-") ? Operation::Neg : Operation::Plus, k, k, inner.last});
            return {k, inner.last};
        }
        return {k, primary(k, to)};
    }

    static Operation::Kind kindOf(const Token &x) {
        if (x.op("+"))
            return Operation::Add;
        if (x.op("-"))
            return Operation::Sub;
        if (x.op("*"))
            return Operation::Mul;
        if (x.op("/"))
            return Operation::Div;
        // Callers pass binary operators alone, so what remains here is ||.
        return Operation::Cat;
    }

    // An operator chain at k: its last token, -1 when none starts there.
    int chain(int k, int to) {
        const size_t mark = out.size();
        Node left = unary(k, to);
        if (left.last < 0) {
            out.resize(mark);
            return -1;
        }
        // operands and operators of this level, then * and / before + - ||
        std::vector<Node> terms{left};
        std::vector<int> ops;
        int p = left.last + 1;
        // Stops before `to`, since an operator on the last token cannot have a right operand.
        while (p < to && binary(at(p))) {
            const size_t before = out.size();
            const Node right = unary(p + 1, to);
            if (right.last < 0) {
                out.resize(before);
                break;
            }
            ops.push_back(p);
            terms.push_back(right);
            p = right.last + 1;
        }
        // multiplicative runs fold first, left to right
        std::vector<Node> sums{terms[0]};
        std::vector<int> sumOps;
        // For a - b * c + d at positions 0 to 6, the product is recorded as 2..4 and widens the
        // second entry of sums; - and + wait in sumOps for the loop below.
        for (size_t i = 0; i < ops.size(); ++i) {
            const Token &o = at(ops[i]);
            if (o.op("*") || o.op("/")) {
                Node &l = sums.back();
                out.push_back({kindOf(o), ops[i], l.first, terms[i + 1].last});
                l.last = terms[i + 1].last;
            } else {
                sumOps.push_back(ops[i]);
                sums.push_back(terms[i + 1]);
            }
        }
        // Each operation starts at the first operand, which makes the level associate to the left:
        // in the same example - spans 0..4 and + spans 0..6. || has the same rank as + and -.
        for (size_t i = 0; i < sumOps.size(); ++i)
            out.push_back({kindOf(at(sumOps[i])), sumOps[i], sums[0].first, sums[i + 1].last});
        return terms.back().last;
    }

    // Tries a chain at each token and jumps past those it finds, so keywords, commas and
    // comparisons just separate expressions. The star of COUNT(*) is passed over by the first
    // test.
    void scan(int from, int to) {
        for (int k = from; k <= to; ++k) {
            if (at(k).op("*") || at(k).op("/") || at(k).op("||"))
                continue;
            if (sign(at(k)) && k > from && (operandEnd(k - 1) || at(k - 1).op("*")))
                continue;  // an operator left over by a construct not analysed
            const int e = chain(k, to);
            if (e >= k)
                k = e;
        }
    }
};

} // namespace

std::vector<Operation> analyseExpressions(const std::vector<const Token *> &sig) {
    Analyser a(sig);
    a.scan(0, int(sig.size()) - 1);
    // The explicit move is needed: a member of a local object would otherwise be copied on return.
    return std::move(a.out);
}

namespace {

// Arithmetic written without brackets between its operators (a * b + c,
// a - c / 4, -a * b) is one call, ora_calc('<postfix program>', values...),
// that keeps the values between the operators exact. A bracketed operand stays
// a call of its own: other rewrites may wrap its range.
struct Fusion {
    const std::vector<const Token *> &sig;
    const std::vector<Operation> &ops;
    std::map<std::pair<int, int>, int> byRange;
    std::vector<int> parent;  // -1: a root of its expression

    static constexpr int maxValues = 120;  // within SQLite's limit of a call's arguments (127)

    Fusion(const std::vector<const Token *> &s, const std::vector<Operation> &o)
        : sig(s), ops(o), parent(o.size(), -1) {
        for (size_t i = 0; i < ops.size(); ++i)
            if (!byRange.emplace(std::make_pair(ops[i].first, ops[i].last), int(i)).second)
                byRange[{ops[i].first, ops[i].last}] = -1;  // two of one range: neither is fused
        // Links an operation to the one that uses its result. || is not numeric, so it separates
        // the arithmetic on its two sides into different roots.
        for (size_t i = 0; i < ops.size(); ++i)
            if (numeric(int(i)))
                for (const auto &[first, last] : operands(int(i))) {
                    const int c = child(first, last);
                    if (c >= 0)
                        parent[size_t(c)] = int(i);
                }
    }

    // A minus directly before a number, such as -5, stays in the text as a literal and needs no
    // call.
    bool literalNeg(const Operation &o) const {
        return o.kind == Operation::Neg && o.last == o.op + 1 && sig[size_t(o.last)]->is(Token::Number);
    }
    bool numeric(int i) const {
        const Operation &o = ops[size_t(i)];
        return o.kind == Operation::Add || o.kind == Operation::Sub || o.kind == Operation::Mul ||
               o.kind == Operation::Div || (o.kind == Operation::Neg && !literalNeg(o));
    }
    // Left operand before right: the postfix program and the order of the values in the text both
    // depend on this.
    std::vector<std::pair<int, int>> operands(int i) const {
        const Operation &o = ops[size_t(i)];
        if (o.kind == Operation::Neg)
            return {{o.op + 1, o.last}};
        return {{o.first, o.op - 1}, {o.op + 1, o.last}};
    }
    int at(int first, int last) const {
        const auto it = byRange.find({first, last});
        return it == byRange.end() ? -1 : it->second;
    }
    // The operation that is exactly the operand first..last, looking through unary plus.
    int child(int first, int last) const {
        // An operand written in brackets has a range that includes them, while the operation
        // inside does not. The lookup therefore misses it, and it counts as one plain value.
        int c = at(first, last);
        while (c >= 0 && ops[size_t(c)].kind == Operation::Plus)
            c = at(ops[size_t(c)].op + 1, ops[size_t(c)].last);
        return c >= 0 && numeric(c) ? c : -1;
    }
    std::vector<int> children(int i) const {
        std::vector<int> out;
        // Keeps a -1 for an operand that is a plain value, so program can write a v in its place.
        for (const auto &[first, last] : operands(i))
            out.push_back(child(first, last));
        return out;
    }
    // The postfix program of the expression at i; false when it takes too many values.
    bool program(int i, QString &out, int &values) const {
        const std::vector<int> c = children(i);
        for (int k : c) {
            if (k >= 0) {
                if (!program(k, out, values))
                    return false;
            } else {
                // Each v stands for the next value argument. For a * b + c the left child gives
                // vv*, then come v and +, so the program is vv*v+ with three values.
                out += QLatin1Char('v');
                ++values;
            }
        }
        // Indexed by Operation::Kind, so it must follow the enum's order. The zero is the slot of
        // Cat, which numeric keeps out of a program.
        static const char codes[] = {'+', '-', '*', '/', 0, '~'};
        out += QLatin1Char(codes[ops[size_t(i)].kind]);
        // On false, out is only partly built and must be dropped; the caller then leaves the
        // operations to their separate calls.
        return values <= maxValues;
    }
    void members(int i, std::vector<int> &out) const {
        out.push_back(i);
        for (int k : children(i))
            if (k >= 0)
                members(k, out);
    }
};

} // namespace

// Returns two kinds of edit: replaced gives new text for one token, wraps gives text to open
// before a range. The wrap text holds no closing bracket, so whoever applies it must add one after
// the range.
OperatorCalls operatorCalls(const std::vector<const Token *> &sig, const std::vector<Operation> &ops) {
    OperatorCalls calls;
    // a || b || c is one call: the inner concatenation of a run joins the outer one
    std::set<std::pair<int, int>> cats;
    for (const Operation &o : ops)
        if (o.kind == Operation::Cat)
            cats.insert({o.first, o.last});
    std::set<std::pair<int, int>> absorbed;
    // In a || b || c the outer operation's left side is exactly the range of the inner one, so the
    // inner is marked and gets no wrap: the result is ora_cat(a, b, c).
    for (const Operation &o : ops)
        if (o.kind == Operation::Cat && cats.count({o.first, o.op - 1}))
            absorbed.insert({o.first, o.op - 1});
    // expressions of more than one arithmetic operation become one ora_calc each
    const Fusion fusion(sig, ops);
    std::vector<char> fused(ops.size(), 0);
    std::vector<int> pairs;
    for (size_t i = 0; i < ops.size(); ++i) {
        // Starts from roots alone; their descendants are collected by members and must not open a
        // call of their own.
        if (!fusion.numeric(int(i)) || fusion.parent[i] >= 0)
            continue;
        std::vector<int> members;
        fusion.members(int(i), members);
        QString program;
        int values = 0;
        // A lone operation gains nothing from a program and stays for the last loop, as does one
        // with too many values.
        if (members.size() < 2 || !fusion.program(int(i), program, values))
            continue;
        for (int m : members) {
            const Operation &o = ops[size_t(m)];
            fused[size_t(m)] = 1;
            // A binary operator becomes the comma between two arguments. A minus sign has no left
            // operand, so it is removed and lives on as ~ in the program.
            calls.replaced.push_back({o.op, o.kind == Operation::Neg ? QString() : QStringLiteral(",")});
        }
        const Operation &root = ops[i];
        // the whole argument of SUM or AVG: the aggregate computes it itself, ora_sum('<program>', values...)
        const int open = root.first - 1, close = root.last + 1, n = int(sig.size());
        auto word = [&](int k, const char *w) { return k >= 0 && k < n && sig[size_t(k)]->word(w); };
        // The brackets must enclose exactly this expression. SUM(DISTINCT a * b + c) fails that
        // test and gets an ora_calc inside, as does a SUM qualified by a package name or followed
        // by KEEP or WITHIN.
        if (open >= 1 && close < n && sig[size_t(open)]->op("(") && sig[size_t(close)]->op(")") &&
            (word(open - 1, "SUM") || word(open - 1, "AVG")) && !(open >= 2 && sig[size_t(open - 2)]->op(".")) &&
            !word(close + 1, "KEEP") && !word(close + 1, "WITHIN")) {
            // The pairs are computed at the first need and reused for later roots.
            if (pairs.empty())
                pairs = matchingBrackets(sig);
            if (pairs[size_t(open)] == close) {
                const QString name = word(open - 1, "SUM") ? QStringLiteral("ora_sum") : QStringLiteral("ora_avg");
                calls.replaced.push_back({open - 1, name});
                // SUM(a * b + c) becomes ora_sum('vv*v+', a, b, c). The original closing bracket
                // ends the call, so no wrap is added.
                calls.replaced.push_back({open, QStringLiteral("('%1', ").arg(program)});
                continue;
            }
        }
        calls.wraps.push_back({root.first, root.last, QStringLiteral("ora_calc('%1', ").arg(program)});
    }
    // Handles what was not fused, including a unary plus inside a fused expression: child looked
    // through it, so its token still has to be removed here.
    for (size_t i = 0; i < ops.size(); ++i) {
        const Operation &o = ops[i];
        if (fused[i])
            continue;
        switch (o.kind) {
        case Operation::Plus:
            calls.replaced.push_back({o.op, QString()});
            break;
        case Operation::Neg:
            if (fusion.literalNeg(o))
                break;
            calls.replaced.push_back({o.op, QString()});
            calls.wraps.push_back({o.op, o.last, QStringLiteral("ora_neg(")});
            break;
        default: {
            // Indexed by kind from Add to Cat; Plus and Neg are caught by the cases above and must
            // not reach it.
            static const char *names[] = {"ora_add(", "ora_sub(", "ora_mul(", "ora_div(", "ora_cat("};
            calls.replaced.push_back({o.op, QStringLiteral(",")});
            // An absorbed concatenation still turns its || into a comma but leaves the opening to
            // the outer one.
            if (o.kind != Operation::Cat || !absorbed.count({o.first, o.last}))
                calls.wraps.push_back({o.first, o.last, QLatin1String(names[o.kind])});
        }
        }
    }
    return calls;
}

} // namespace vesk::db::local
