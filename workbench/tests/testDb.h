#pragma once
// Log-ons of the workbench tests to the local databases they make.
#include "db/oracle.h"

#include <QString>

namespace vesk::wbtest {

// `database` is an alias under VESK_DB_DIR or a database folder.
inline void logOn(db::TOracleSession &s, const QString &user, const QString &password, const QString &database)
{
    s.LogonUsername = user;
    s.LogonPassword = password;
    s.LogonDatabase = database;
    s.LogOn();
}

inline void exec(db::TOracleSession &s, const QString &sql)
{
    db::TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
}

} // namespace vesk::wbtest
