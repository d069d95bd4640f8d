#pragma once
// The local database: an Oracle stand-in on SQLite.
//
// Where local databases live: a database is a folder holding "catalog.db" (users,
// passwords, sequences, stored PL/SQL source and status, grants, jobs, pipes)
// and one SQLite file "<USER>.db" per user (schema). A database name maps to a
// folder, in this order:
//   1. a name given to mapDatabase() (the programs feed their settings here);
//   2. a name that is itself the path of a folder holding "catalog.db";
//   3. the folder <root>/<NAME upper case> when it holds "catalog.db", where
//      <root> is $VESK_DB_DIR, else ~/.local/share/vesk/db.
// Every other name is left to the Oracle driver.
#include "db/driver.h"

#include <QStringList>

namespace vesk::db::local {

QString databaseRoot();
// Folder of a local database, empty when the name is not local.
QString folderFor(const QString &database);
// Maps a database name (case-insensitive) to a folder; an empty folder removes it.
void mapDatabase(const QString &name, const QString &folder);

struct UserSpec {
    QString name;
    QString password;
    bool dba = false;  // may connect as SYSDBA and sees the DBA_ views
};

// Creates the folder and catalog when missing and adds the users that do not
// exist yet (SYS is always there, with the password "change_on_install" unless
// given). Safe to call on an existing database.
void createDatabase(const QString &folder, const std::vector<UserSpec> &users);
// Adds one user (ORA-01920 when it exists).
void createUser(const QString &folder, const UserSpec &user);

std::shared_ptr<driver::Driver> localDriver();

} // namespace vesk::db::local
