#pragma once
// Groups of Oracle's SQL functions registered on each connection of the local
// database by registerFunctions (connection.h), one file per group.
#include <sqlite3.h>

namespace vesk::db::local {

class LocalSession;

void registerRegexpFunctions(sqlite3 *db, LocalSession *c);     // REGEXP_* (regexp.cpp)
void registerStatisticFunctions(sqlite3 *db, LocalSession *c);  // STDDEV, MEDIAN, BITAND ... (statistics.cpp)
void registerByteFunctions(sqlite3 *db, LocalSession *c);       // HEXTORAW, VSIZE, TO_TIMESTAMP ... (bytes.cpp)

} // namespace vesk::db::local
