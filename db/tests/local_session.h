#pragma once
// Helpers of the tests that run statements on a local database they made.
#include "db/oracle.h"

#include <QStringList>

namespace localtest {

inline void logOn(vesk::db::TOracleSession &s, const QString &folder, const QString &user, const QString &password) {
    s.LogonUsername = user;
    s.LogonPassword = password;
    s.LogonDatabase = folder;
    s.LogOn();
}

inline void run(vesk::db::TOracleSession &s, const QString &sql) {
    vesk::db::TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
}

// The rows an executed query has left, as "a|b;c|d".
inline QString joinedRows(vesk::db::TOracleQuery &q) {
    QStringList out;
    for (; !q.Eof(); q.Next()) {
        QStringList f;
        for (int i = 0; i < q.FieldCount(); ++i)
            f << q.FieldAsString(i);
        out << f.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(';'));
}

} // namespace localtest
