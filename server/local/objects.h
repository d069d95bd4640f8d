#pragma once
// Pieces of the server objects shared by their files.
#include "db/local/registry.h"

#include <QString>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

namespace vesk::server {

// Registers a built-in with the local database and records its name.
void proc(const QString &name, int minArgs, int maxArgs, db::local::Procedure p, const QStringList &params = {});
void func(const QString &name, int minArgs, int maxArgs, db::local::Function f, db::TOracleType type = db::otString);
// Names of every built-in registered here, as registered ("PACKAGE.NAME" or "NAME").
QStringList localServerObjectNames();

// Named binds of a local statement, written inline at the call.
QVariantMap binds(std::initializer_list<std::pair<const char *, QVariant>> list);

// getSequence: the next key of a table of the database, new on every call.
qlonglong nextKey(db::local::Session &s, const QString &table);

void registerTlvrObjects();
void registerUtilObjects();
void registerStructureObjects();
void registerOsnObjects();

// Folder of the server files of a local database (logs of pckOsnUtil) and the
// name of a monthly log file there.
QString serverFileFolder(const QString &databaseFolder);
QString serverLogName(const QString &kind, int year, int month);

} // namespace vesk::server
