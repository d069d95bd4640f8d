#pragma once
// The Oracle-supplied packages of the local database, registered once by
// ensureStandardBuiltins() (dbms.cpp), one function per file.
namespace vesk::db::local {
// Registers DBMS_OUTPUT, DBMS_PIPE, DBMS_JOB, DBMS_SCHEDULER and friends once.
void ensureStandardBuiltins();
void registerJobBuiltins();   // DBMS_JOB, DBMS_SCHEDULER (jobs.cpp)
void registerPipeBuiltins();  // DBMS_PIPE (pipes.cpp)
void registerFileBuiltins();  // UTL_FILE (utlfile.cpp)
void registerRepairBuiltins();  // DBMS_REPAIR (repair.cpp)
} // namespace vesk::db::local
