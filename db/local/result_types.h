#pragma once
// The type of an expression whose value comes from one of several (DECODE,
// NVL, NVL2, CASE, the branches of a set operation) follows Oracle's rules
// before the statement runs: DECODE compares in the type of its first search
// value and answers in the type of its first result (a text when that is
// NULL); NVL answers in its first argument's type; CASE results and set
// operation columns must agree (ORA-00932, ORA-01790).
#include "db/local/expression_types.h"

namespace vesk::db::local {

void resultTypes(const ExpressionBounds &x, const QueryScopes &scopes, ExpressionTypes &types, TypedEdits &out);

} // namespace vesk::db::local
