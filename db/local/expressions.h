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
