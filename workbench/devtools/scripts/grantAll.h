#pragma once
// Granting or revoking rights on all objects of one owner, filtered by name
// and type, to one grantee. The objects are listed first and then handled in
// that order; a failure is listed by object name.
#include <QString>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::devtools {

struct GrantRequest {
    QString filter = QStringLiteral("%");
    QString action = QStringLiteral("GRANT");   // GRANT or REVOKE
    QString grantee;
    QString types = QStringLiteral("TABLE,PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY");
    QString rights = QStringLiteral("ALL");
    QString owner;
};

// The statement for one object: tables get the rights, other objects EXECUTE.
QString grantStatement(const QString &action, const QString &rights, const QString &objectType,
                       const QString &objectName, const QString &grantee);

// Runs the grants on `session` (logged on as `connUser`): directly when the
// owner is the session's user, otherwise through the owner's DODELIPRAVICE.
// Returns "OK" or the list of failed objects (at most 2000 characters), or the
// text of a failure of the whole run.
QString runGrants(db::TOracleSession &session, const QString &connUser, const GrantRequest &req);

} // namespace vesk::devtools
