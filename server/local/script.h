#pragma once
// Install scripts as plain text: statements end with ";" at the end of a line,
// PL/SQL units and blocks with a line holding only "/". Lines starting with
// "--" outside a statement are comments.
#include <QString>
#include <QStringList>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::server {

QStringList splitScript(const QString &text);
// Runs every statement of a script on the session; the first failure is thrown
// with the statement's text added to its message.
void runScript(db::TOracleSession &session, const QString &text);
// The text of a script compiled into the program (":/server/oracle/...").
QString scriptText(const QString &resource);

} // namespace vesk::server
