#pragma once
// The type of each expression of a statement as far as its tokens and the
// tables tell it: literals, columns (of tables, views, inline views and WITH
// queries), operations, functions, CASE and CAST.
#include "db/local/expressions.h"
#include "db/local/query_scopes.h"

#include <QHash>

namespace vesk::db::local {

enum class T : unsigned char { Unknown, Null, Bind, Text, Number, Date };

struct Ty {
    Ty() = default;
    Ty(T k) : t(k) {}  // NOLINT: a type alone
    T t = T::Unknown;
    bool literal = false;  // a single literal token
    bool column = false;   // a plain column
    ColumnType col;        // the column's type when `column`
};

// The type of a value of a column.
Ty columnTy(const ColumnType &c);

class ExpressionTypes {
public:
    ExpressionTypes(const ExpressionBounds &x, const QueryScopes &scopes, const std::vector<Operation> &ops);

    // The type of the expression a..b.
    Ty typeOf(int a, int b);
    // The type a select-list item's column has in the query: from the first
    // branch of a set operation that tells it.
    Ty itemType(int block, size_t item);
    // The AS of CAST(x AS type) between brackets open..close, -1 when none.
    int castAs(int open, int close) const;
    // The type CAST(... AS type) gives, the AS at `as`, its ")" at `close`.
    ColumnType castType(int as, int close) const;

private:
    Ty column(int block, const QString &qualifier, const QString &name);
    bool columnOfTable(const QueryScopes::Table &t, const QString &name, Ty &ty);
    Ty call(int nameAt, int open, int close);

    const ExpressionBounds &x_;
    const QueryScopes &scopes_;
    QHash<qint64, const Operation *> ops_;  // by range, the operation that spans it
    int depth_ = 0;                          // views within views
};

} // namespace vesk::db::local
