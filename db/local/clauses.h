#pragma once
// Oracle's rules for the clauses SQLite reads otherwise, found on a statement's
// significant tokens for the rewriter to apply:
// - ORDER BY (also inside OVER) sorts NULLs last ascending and first descending;
// - a scalar subquery of more than one row is ORA-01427 (the rewriter runs it
//   through ora_single(), an aggregate that fails on a second row);
// - a grouped query selects, filters and sorts by grouped expressions and
//   aggregates only (ORA-00937 / ORA-00979).
// Use: ClauseEdits c = clauseEdits(sig, columns, user); if (c.error) fail at it.
// No database here: columns come through the lookup, and a name the lookup does
// not know is never taken for a column (no error is better than a wrong one).
#include "db/local/lexer.h"
#include "db/local/typing.h"

#include <optional>
#include <utility>
#include <vector>

namespace vesk::db::local {

struct ClauseEdits {
    std::vector<std::pair<int, QString>> after;  // (significant token, text to add after it)
    std::vector<std::pair<int, int>> scalar;      // "(" and ")" of subqueries that must give one row
    struct Error {
        int token, code;
        QString text;
    };
    std::optional<Error> error;
};

ClauseEdits clauseEdits(const std::vector<const Token *> &sig, const ColumnsLookup &columns, const QString &user);

// The SQL that checks a scalar subquery: put after its "(" and before its ")".
QString scalarOpen();
QString scalarClose();

} // namespace vesk::db::local
