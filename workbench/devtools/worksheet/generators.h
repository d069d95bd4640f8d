#pragma once
// Statement generators of the worksheet: the anonymous block that calls a
// stored procedure or function with typed argument values, the SELECT built
// from ticked columns and filters, and the converter of a source-code string
// literal with line-break codes back into SQL lines. No database and no
// widgets here: the window reads the dictionary and passes the rows in.
#include <QString>
#include <QStringList>
#include <vector>

namespace vesk::devtools {

struct CallArgument {
    QString name;      // empty for a function's result
    QString dataType;  // as the dictionary gives it (any case)
    QString inOut;     // IN, OUT, IN/OUT
    QString value;     // typed by the user
    bool defaulted = false;  // the unit declares a default for it
};

// The block that calls `object` ("owner.name" or "owner.package.member").
// `withArguments` is false when the argument grid is hidden (no arguments).
QString buildCallBlock(const QString &object, const std::vector<CallArgument> &args, bool withArguments,
                       const QString &newLine = QStringLiteral("\r\n"));

struct QueryColumn {
    bool shown = false;
    QString name, dataType, filter;
};

// The lines of the SELECT over owner.table: "select ", the select list (lines
// of at most 90 characters), " from ..." and the WHERE clause when a filter
// was typed. `live` selects the rowid through the alias xxx.
QStringList buildSelect(const QString &owner, const QString &table, const std::vector<QueryColumn> &columns,
                        bool live);

// The lines of a literal such as 'select 1'#$D#$A'from dual'; false when the
// text holds no "#$D#$A".
bool convertDelphiString(const QString &text, QStringList &lines);

} // namespace vesk::devtools
