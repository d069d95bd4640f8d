#pragma once
// The structure of the expressions in a statement's tokens, with Oracle's
// operator precedence: unary + and - bind tightest, then * and /, then + - and
// || (one level, left to right); comparisons, NOT, AND and OR lie above and
// end an operand. SQLite gives || a higher precedence than * and /, so the
// rewriter turns each operator into a call (operatorCalls) and SQLite never
// parses one.
//
//     auto ops = analyseExpressions(sig);   // sig: the significant tokens
//     for (const auto &o : ops) ...         // o.first..o.last is "a + b"
//
// Operands are literals, names (a.b.c, seq.NEXTVAL, x(+)), binds, calls with
// their OVER/KEEP/WITHIN GROUP clauses, parenthesised expressions and
// subqueries, CASE ... END, DATE/TIMESTAMP/INTERVAL literals. A "*" or "-" that
// is no operator (SELECT *, COUNT(*), t.*, (+)) is never one here. The tokens
// and their texts are left to the caller; nothing here changes them.
#include "db/local/lexer.h"

#include <QString>
#include <vector>

namespace vesk::db::local {

// For each token, its partner: "(" and ")", CASE and its END; -1 for the others.
std::vector<int> matchingBrackets(const std::vector<const Token *> &sig);

// Words that begin, join or end a clause: never an operand, an alias or a
// table's name where a statement is read.
bool clauseWord(const Token &x);
// Words that join a table to the FROM list before it.
bool joinWord(const Token &x);
// Words that end a FROM list (WHERE, GROUP, UNION, ...) and ";".
bool endsFromList(const Token &x);

// Where operands and expressions begin and end among a statement's significant
// tokens; k beyond either end is no token.
class ExpressionBounds {
public:
    explicit ExpressionBounds(const std::vector<const Token *> &sig);
    int size() const { return n_; }
    const Token &at(int k) const {
        static const Token none{Token::Space, 0, QString()};
        return k >= 0 && k < n_ ? *s_[size_t(k)] : none;
    }
    // The partner of "(" or ")", of CASE or its END; -1 for the others.
    int match(int k) const { return k >= 0 && k < n_ ? pair_[size_t(k)] : -1; }
    static bool isName(const Token &x) { return x.is(Token::Ident) || x.is(Token::Quoted); }
    bool operandName(int k) const;
    // The last token of an operand: ")", a literal, a bind, a name, CASE's END.
    bool operandEnd(int k) const;
    // A sign, not an operator between two operands.
    bool unaryAt(int k) const;
    // "(+)" at k.
    bool outerMark(int k) const;
    // The last token of the operand that starts at k and ends by `to`, -1 when
    // none starts there: a literal, a bind (:NEW.c), a bracket, CASE ... END,
    // a DATE/TIMESTAMP/INTERVAL literal, a name (a.b.c, t.*, c%ROWCOUNT, x(+)),
    // a call with its OVER/KEEP/WITHIN GROUP clauses.
    int operandEnd(int k, int to) const;
    // The first token of the operand that ends at k, -1 when none ends there.
    int operandStart(int k) const;
    // The expression (operands joined by + - * / ||) that starts at k: its
    // last token, k - 1 when none. The one that ends at k: its first token,
    // k + 1 when none.
    int expressionEnd(int k) const;
    int expressionStart(int k) const;
    // a..b without a "(+)" at its end.
    int withoutMark(int a, int b) const { return b - 2 > a && outerMark(b - 2) ? b - 3 : b; }
    // The top-level comma-separated ranges between `open` and `close`.
    std::vector<std::pair<int, int>> list(int open, int close) const;
    // A select-list item without its alias; its alias's token, -1 when none.
    std::pair<int, int> withoutAlias(const std::pair<int, int> &item) const;
    int aliasOf(const std::pair<int, int> &item) const;

protected:
    const std::vector<const Token *> &s_;
    const int n_;
    std::vector<int> pair_;
};

struct Operation {
    enum Kind : unsigned char { Add, Sub, Mul, Div, Cat, Neg, Plus };
    Kind kind;
    int op;           // the operator's token (significant index)
    int first, last;  // the whole expression, operands included
};

// Every operation in the statement, outer ones before the ones inside them.
std::vector<Operation> analyseExpressions(const std::vector<const Token *> &sig);

// The operators as calls: a wrap around each operation's range, and the
// operator tokens that become the call's comma. A unary minus on a number
// literal stays as it is (a signed literal); unary plus is dropped.
struct OperatorCalls {
    struct Wrap {
        int first, last;
        QString open;  // "ora_add(" and the like; the close is ")"
    };
    std::vector<Wrap> wraps;
    std::vector<std::pair<int, QString>> replaced;  // operator tokens' new text
};
OperatorCalls operatorCalls(const std::vector<const Token *> &sig, const std::vector<Operation> &ops);

} // namespace vesk::db::local
