#pragma once
// The types of a statement's expressions as far as the tokens and the tables
// tell them, and the conversions Oracle makes implicitly where types meet: a
// text compared with or written to a DATE is read with the session's date
// format, a DATE joined to a text is written with it, a text in arithmetic or
// compared with a number is read as a number, a value written to a NUMBER(p,s)
// or CHAR(n) column is kept as that column keeps it.
#include "db/local/conversions.h"
#include "db/local/expressions.h"
#include "db/local/lexer.h"
#include "db/local/typing_data.h"

#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace vesk::db::local {

// `sig` holds the significant tokens of the statement, `ops` its operations
// (analyseExpressions). The work is done by the parts: the query blocks and
// the tables they see (query_scopes.h), the types of expressions
// (expression_types.h), the conversions where types meet
// (implicit_conversions.h) and where values are written to columns (column_writes.h).
// `textBinds`: binds known to hold a text or NULL when the statement runs.
TypedEdits typeStatement(const std::vector<const Token *> &sig, const std::vector<Operation> &ops,
                         const ColumnsLookup &columns, const QString &user, const QSet<QString> &textBinds = {});

// The types of the columns of a query (a view's text), as far as its tokens
// and tables tell them; a column of a set operation from its first branch
// that tells it. Unknown where nothing does.
std::vector<ColumnType> queryColumnTypes(const QString &query, const ColumnsLookup &columns, const QString &user);

} // namespace vesk::db::local
