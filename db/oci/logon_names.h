// The database names both login dialogs offer.
#pragma once

#include <QStringList>

namespace vesk::db {

// The net service names of the client's tnsnames.ora (TNS_ADMIN, else
// ORACLE_HOME/network/admin) and the local databases under the local
// database root, sorted without regard to case, duplicates (also in another
// case) dropped. Never fails: a missing or broken file gives fewer names.
QStringList logonDatabaseNames();

} // namespace vesk::db
