#pragma once
// Groups of Oracle's SQL functions registered on each connection of the local
// database by registerFunctions (functions.cpp), one file per group.
#include <sqlite3.h>

namespace vesk::db::local {

class LocalSession;

// Registers Oracle's SQL functions and the built-ins on a connection of the session.
void registerFunctions(sqlite3 *db, LocalSession *c);
// The built-ins registered since (a new registryGeneration()).
void registerBuiltinFunctions(sqlite3 *db, LocalSession *c);
// Counts up as built-ins are registered.
int registryGeneration();
void registerRegexpFunctions(sqlite3 *db, LocalSession *c);     // REGEXP_* (regexp.cpp)
void registerStatisticFunctions(sqlite3 *db, LocalSession *c);  // STDDEV, MEDIAN, BITAND ... (statistics.cpp)
void registerByteFunctions(sqlite3 *db, LocalSession *c);       // HEXTORAW, VSIZE, TO_TIMESTAMP ... (bytes.cpp)

} // namespace vesk::db::local
