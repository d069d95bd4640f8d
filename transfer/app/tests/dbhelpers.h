#pragma once
// Statements and row texts of a database session, for vesk_qmt's tests and
// for the test that starts the program as a process (which has no context).
#include "db/oracle.h"

#include <QStringList>

namespace qmttest {

inline void exec(vesk::db::TOracleSession &s, const QString &sql)
{
    vesk::db::TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
}

// Each row of the result as its column texts joined by "|".
inline QStringList rows(vesk::db::TOracleSession &s, const QString &sql)
{
    vesk::db::TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
    QStringList out;
    for (; !q.Eof(); q.Next()) {
        QStringList r;
        for (int i = 0; i < q.FieldCount(); ++i)
            r << q.FieldAsString(i);
        out << r.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace qmttest
