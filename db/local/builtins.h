#pragma once
// The Oracle-supplied packages of the local database, registered once by
// ensureStandardBuiltins() (connection.h), one function per file.
namespace vesk::db::local {
void registerJobBuiltins();   // DBMS_JOB, DBMS_SCHEDULER (jobs.cpp)
void registerPipeBuiltins();  // DBMS_PIPE (pipes.cpp)
void registerFileBuiltins();  // UTL_FILE (utlfile.cpp)
void registerRepairBuiltins();  // DBMS_REPAIR (repair.cpp)
} // namespace vesk::db::local
