#pragma once
// Instance-wide state of a local database: its parameters (V$PARAMETER,
// ALTER SYSTEM SET), the sessions open on it in any process (V$SESSION,
// ALTER SYSTEM KILL SESSION) and the system privileges that guard them.
#include "db/local/lexer.h"

#include <QString>
#include <QVariant>
#include <sqlite3.h>
#include <vector>

namespace vesk::db::local {

class LocalSession;

struct Parameter {
    QString name;
    int type = 2;  // V$PARAMETER.TYPE: 1 boolean, 2 string, 3 integer
    QString value;
    bool isDefault = true;
    QString description;
};
// Every parameter with its current value.
std::vector<Parameter> parameters(sqlite3 *cat, const QString &folder);
// The current value of one parameter (lower-case name).
QString parameter(sqlite3 *cat, const QString &folder, const QString &name);

// ALTER SYSTEM SET name = value ... / ALTER SYSTEM KILL SESSION 'sid,serial#'.
void alterSystem(LocalSession &c, const std::vector<Token> &sig);


// The sessions of this process, so that a kill or a stop reaches them.
void registerSession(LocalSession *c);
void unregisterSession(LocalSession *c);
// Whether a session of the database (sid) is at work in this process now.
bool sessionActive(const QString &folder, int sid);

// Removes the session rows of processes that are gone.
void cleanDeadSessions(sqlite3 *cat);

} // namespace vesk::db::local
