#pragma once
// A fresh local database in `folder` with one user BENCH, and `s` logged on to it.
#include "db/local/local.h"
#include "db/oracle.h"

#include <QString>
#include <algorithm>
#include <vector>

namespace vesk::bench {

inline void logOnToNewLocalDatabase(db::TOracleSession &s, const QString &folder)
{
    db::local::createDatabase(folder, {{QStringLiteral("BENCH"), QStringLiteral("bench"), false}});
    s.LogonUsername = QStringLiteral("bench");
    s.LogonPassword = QStringLiteral("bench");
    s.LogonDatabase = folder;
    s.LogOn();
}

// The middle of the times (the upper one of an even count).
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace vesk::bench
