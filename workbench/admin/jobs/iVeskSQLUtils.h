#pragma once
// SQL text helpers of the job consoles. No database and no widgets here.
#include <QChar>
#include <QString>
#include <QStringList>

namespace vesk {

class TVeskSqlHelper {
public:
    // The items of `text` as an IN-list: "12,15" gives '12','15'. Items are split
    // at the delimiter and at blanks, double quotes group an item, and a single
    // quote inside an item is doubled so that the list stays one literal per item.
    static QString String2SQlString(const QString &text, QChar delimiter);
    // The items as a delimited string list reads them (the split above).
    static QStringList splitDelimited(const QString &text, QChar delimiter);
};

} // namespace vesk
