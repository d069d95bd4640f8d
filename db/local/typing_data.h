#pragma once
// What the parts of statement typing (typing.h) share: the columns of the
// tables a statement is typed against, and the edits typing makes to it.
#include "db/local/conversions.h"

#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::db::local {

struct TableColumns {
    QStringList names;  // upper case, in order
    std::vector<ColumnType> types;
    int index(const QString &upperName) const { return int(names.indexOf(upperName)); }
};
// The columns of a table or view (schema empty: the session's own or a
// temporary one); nullptr when there is none.
using ColumnsLookup = std::function<std::shared_ptr<const TableColumns>(const QString &schema, const QString &table)>;

struct TypedEdits {
    struct Wrap {
        int first, last;  // significant tokens
        QString open, close;
        int rank = 0;  // of equal ranges, the higher inside
    };
    std::vector<Wrap> wraps;
    std::vector<std::pair<int, QString>> replaced;  // a token's new text (a literal padded for a CHAR column)
    QSet<int> dateItems;                            // first tokens of select-list items that are dates
    struct Error {
        int token, code;
        QString text;
    };
    std::optional<Error> error;  // the statement is refused (a number compared with a date)
};

} // namespace vesk::db::local
