#pragma once
// The type of an expression whose value comes from one of several (DECODE,
// NVL, NVL2, CASE, the branches of a set operation) follows Oracle's rules
// before the statement runs: DECODE compares in the type of its first search
// value and answers in the type of its first result (a text when that is
// NULL); NVL answers in its first argument's type; CASE results and set
// operation columns must agree (ORA-00932, ORA-01790). The names a query
// block uses resolve as Oracle resolves them: ORA-01791, ORA-00904 for a
// select-list alias in WHERE, ORA-25154 for a qualified column of USING.
#include "db/local/expression_types.h"

namespace vesk::db::local {

void resultTypes(const ExpressionBounds &x, const QueryScopes &scopes, ExpressionTypes &types, TypedEdits &out);

} // namespace vesk::db::local
