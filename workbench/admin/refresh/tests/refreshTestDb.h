#pragma once
// What the refresh tests read back: committed rows, seen by a session of its own.
#include "workbench/tests/testDb.h"

#include <QStringList>

namespace vesk::admin::testing {

// The first column of every row of `sql`, as TLVR sees it in a new session.
inline QStringList committedRows(const QString &folder, const QString &sql)
{
    db::TOracleSession other;
    wbtest::logOn(other, QStringLiteral("TLVR"), QStringLiteral("TLVR"), folder);
    db::TOracleQuery q(&other);
    q.SQL = sql;
    q.Execute();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.FieldAsString(0);
    return out;
}

} // namespace vesk::admin::testing
