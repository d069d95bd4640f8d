#pragma once
// Users, roles and rights of the local database, kept in the catalog tables
// users, roles, sys_privs, role_privs and tab_privs.
//
// The statements (CREATE / ALTER / DROP USER, CREATE / DROP ROLE, GRANT,
// REVOKE) come here from the DDL runner; the checks are asked by whoever is
// about to touch another schema's object or a DBA_ / V$ view:
//   checkObject(c, "VESK_UTIL", "VESK_EXS", "INSERT", pos);  // ORA-00942 / ORA-01031
// SYS and holders of the DBA role have every system privilege. The session's
// roles are those granted to it now, directly or through other roles, and
// PUBLIC; roles with a password are not kept.
#include "db/local/lexer.h"

#include <QSet>
#include <QString>
#include <sqlite3.h>
#include <vector>

namespace vesk::db::local {

class LocalSession;

// CREATE / ALTER / DROP USER, CREATE / DROP ROLE.
void userDdl(LocalSession &c, const std::vector<Token> &sig);
// GRANT / REVOKE of system privileges, roles and object privileges.
void grantOrRevoke(LocalSession &c, const std::vector<Token> &sig);

// Deletes every grant on owner.object (a dropped object takes its rights along).
void dropObjectRights(sqlite3 *catalog, const QString &owner, const QString &object);

// The user, PUBLIC and every role the user holds (directly or through roles).
QSet<QString> granteesOf(sqlite3 *catalog, const QString &user);
// Whether the user holds a system privilege ("SELECT ANY TABLE").
bool hasSysPrivilege(sqlite3 *catalog, const QString &user, const QString &privilege);
bool hasSysPrivilege(LocalSession &c, const QString &privilege);
// A right to owner.object (SELECT, INSERT, UPDATE, DELETE, EXECUTE): ORA-00942
// when the session holds no right on it at all, ORA-01031 when it sees it but
// lacks this one. `offset` places the error in the statement text.
void checkObject(LocalSession &c, const QString &owner, const QString &object, const QString &privilege,
                 int offset = -1);
// The rights a query or DML statement needs on the other schemas' tables,
// views and sequences it names (owner.name): SELECT, and for the table an
// INSERT, UPDATE or DELETE writes, that privilege. Blank tokens are skipped.
void checkStatement(LocalSession &c, const std::vector<Token> &tokens);
// Whether the session may see owner.object in the ALL_ views.
bool maySee(LocalSession &c, const QString &owner, const QString &object);
// DBA_ and V$ views and the SYS tables need SELECT ANY DICTIONARY (ORA-00942).
void checkDictionary(LocalSession &c, const QString &view);
// A statement of a unit that runs with its owner's rights (the default,
// AUTHID DEFINER), as that owner means it: a table or view named without an
// owner that `owner` has becomes owner.name. The new text; empty when the
// owner is the session's user or none of the names is the owner's.
QString asDefiner(LocalSession &c, const QString &owner, const std::vector<Token> &tokens);
// A system privilege the statement needs (ORA-01031).
void requirePrivilege(LocalSession &c, const QString &privilege, int offset = -1);

} // namespace vesk::db::local
