#pragma once
// Compiling stored PL/SQL units and keeping their status, for the DDL of the
// local database.
#include "db/local/plsql_parse.h"

#include <tuple>

namespace vesk::db::local::pl {

// Errors of a unit's source as ALL_ERRORS keeps them: (line, position, text).
std::vector<std::tuple<int, int, QString>> compileErrors(LocalSession &c, const QString &owner, const QString &name,
                                                         const QString &type, const QString &source);
// Compiles a stored unit from its source: errors and status recorded; false when
// there is no such unit; ORA-24344 when it compiled with errors.
bool compileStored(LocalSession &c, const QString &type, const QString &owner, const QString &name);
// Marks the valid units that name an object as INVALID (it was dropped or changed).
void invalidateDependents(LocalSession &c, const QString &owner, const QString &name);
// Stored units changed: every session reloads them before the next call.
void unitsChanged();
int unitsGeneration();
// A stored function (standalone when package is empty) called from SQL, with
// the session's package state: ORA-00904 when it is gone, ORA-06575 when it
// does not compile.
QVariant callFromSql(LocalSession &c, const QString &owner, const QString &package, const QString &name,
                     const QVariantList &args, const QStringList &argNames = {});

} // namespace vesk::db::local::pl
