#pragma once
// Pieces of the server objects shared by their files.
#include "db/local/registry.h"

#include <QString>

namespace vesk::server {

// getSequence: the next key of a table of the database, new on every call.
qlonglong nextKey(db::local::Session &s, const QString &table);

void registerTlvrObjects();
void registerUtilObjects();
void registerStructureObjects();

} // namespace vesk::server
