#pragma once
// Oracle forms written out before a statement is rewritten. Comparisons
// with ANY, SOME and ALL, written out as Oracle defines them
// before a statement is rewritten:
//   x > ANY (a, b)      ->  (x > a OR x > b)
//   x = ALL (a, b)      ->  (x = a AND x = b)
//   x = ANY (subquery)  ->  x IN (subquery)
//   x <> ALL (subquery) ->  x NOT IN (subquery)
//   x < ALL (subquery)  ->  a query of the subquery's rows that gives TRUE,
//                           FALSE or NULL as the rows' comparisons do
// so NULLs count as Oracle counts them. The new tokens carry the position of
// the ones they come from.
#include "db/local/lexer.h"

#include <vector>

namespace vesk::db::local {

// The statement with its quantified comparisons written out; `tokens` itself
// (no copy) when it has none.
const std::vector<Token> &expandQuantified(const std::vector<Token> &tokens, std::vector<Token> &expanded);

// DATE 'YYYY-MM-DD' and TIMESTAMP 'YYYY-MM-DD HH24:MI:SS[.FF]' literals as
// calls that read them (ORA-01861 and friends for another form), and
// EXTRACT(field FROM x) as ORA_EXTRACT('FIELD', x, timestamp): HOUR, MINUTE
// and SECOND only of what the statement shows to be a TIMESTAMP (ORA-30076).
const std::vector<Token> &expandDatetime(const std::vector<Token> &tokens, std::vector<Token> &expanded);

} // namespace vesk::db::local
