#pragma once
#include <QString>

namespace vesk::db {

// A name read from the dictionary as a quoted identifier ("" for a quote in
// it), so that no name can change the statement it is put into.
inline QString quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace vesk::db
