#pragma once
// The conversions Oracle makes where a statement's types meet: a text compared
// with a date or a number is read as one (comparisons, BETWEEN, IN, simple
// CASE), a text in arithmetic is read as a number, a date joined to a text or
// given to TO_CHAR alone is written in the session's format, CAST converts as
// Oracle's does; where a type is not known here, the values meet at run time.
#include "db/local/expression_types.h"

namespace vesk::db::local {

// `assignments`: the "=" of SET column = value, which compare nothing;
// `textBinds`: binds that hold a text or NULL on this run (upper case, no colon).
void implicitConversions(const ExpressionBounds &x, const QueryScopes &scopes, ExpressionTypes &types,
                         const QSet<int> &assignments, const QSet<QString> &textBinds, TypedEdits &out);

// A call around a..b added to the edits.
void wrap(TypedEdits &out, int first, int last, const QString &open, const QString &close = QStringLiteral(")"));

} // namespace vesk::db::local
