#pragma once
// A fresh local database in `folder` with one user BENCH, and `s` logged on to it.
#include "db/local/local.h"
#include "db/oracle.h"

#include <QString>

namespace vesk::bench {

inline void logOnToNewLocalDatabase(db::TOracleSession &s, const QString &folder)
{
    db::local::createDatabase(folder, {{QStringLiteral("BENCH"), QStringLiteral("bench"), false}});
    s.LogonUsername = QStringLiteral("bench");
    s.LogonPassword = QStringLiteral("bench");
    s.LogonDatabase = folder;
    s.LogOn();
}

} // namespace vesk::bench
