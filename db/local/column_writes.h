#pragma once
// Values written to columns (INSERT ... VALUES, INSERT ... SELECT, UPDATE ...
// SET) kept as the column keeps them: a text read as a date or a number, a
// number rounded to a NUMBER(p,s), a text checked against a VARCHAR2(n) or
// blank-padded to a CHAR(n), a date or a number written as a text.
#include "db/local/expression_types.h"

namespace vesk::db::local {

// The tokens of the "=" of each SET column = value, which compare nothing.
QSet<int> columnWrites(const ExpressionBounds &x, const QueryScopes &scopes, ExpressionTypes &types,
                       const QString &user, TypedEdits &out);

} // namespace vesk::db::local
