#pragma once
// The foreign keys around one table: the references tree (what the table
// points to, recursively), the dependencies tree (what points to its primary
// key), and the two scripts that switch off or drop every key referencing the
// table and switch them on or re-create them.
//
//   const auto keys = admin::primaryKeyReferences(dict, owner, table);
//   const auto s = admin::switchScripts(owner, table, keys, dropMode);
//   admin::saveScript(admin::restoreScriptName(folder, owner, table), s.on, &error);
//   const auto run = admin::runScript(session, s.off);
//
// The tree walk and the script texts are plain code over the key descriptions;
// the dictionary reads and the runner take the session. No widgets here.
#include "admin/structure/dictionary.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::admin {

// A foreign key of a table as the references tree shows it: the key it
// references and that key's table and columns.
struct ReferenceLink {
    QString rOwner, rConstraint;
    QString owner, table;
    QStringList columns;
};
// The foreign keys of owner.table (one level of the tree).
using ReferenceLevel = std::function<std::vector<ReferenceLink>(const QString &owner, const QString &table)>;

struct TreeNode {
    QString text;
    std::vector<TreeNode> children;
};

// The references tree of owner.table. A table reached a second time (the start
// table included) is marked "*" and not expanded again, which ends cycles.
std::vector<TreeNode> referencesTree(const QString &owner, const QString &table, const ReferenceLevel &level);
QString referenceNodeText(const ReferenceLink &link, bool repeated);
ReferenceLevel dictionaryLevel(const Dictionary &dict);

// The dependencies tree from the table's constraints and the keys that
// reference them: one root per primary key, one child per referencing table.
std::vector<TreeNode> dependenciesTree(const std::vector<ConstraintInfo> &tableConstraints,
                                       const std::vector<ConstraintInfo> &referencing);
std::vector<TreeNode> dependenciesTree(const Dictionary &dict, const QString &owner, const QString &table);

// Every foreign key that references the primary key of owner.table, in owner
// and name order, with its columns and delete rule.
std::vector<ConstraintInfo> primaryKeyReferences(const Dictionary &dict, const QString &owner, const QString &table);

// Statements one per line, each followed by a line "/".
struct SwitchScripts {
    QStringList off; // disable or drop
    QStringList on;  // enable or re-create
};
// `drop`: drop and re-create, keeping each key's delete rule (and a disabled
// key disabled); otherwise disable and enable.
SwitchScripts switchScripts(const QString &owner, const QString &table, const std::vector<ConstraintInfo> &keys,
                            bool drop);

// Where the restoring script of owner.table is kept: named by owner and whole
// table name, so scripts of different tables never overwrite each other.
QString restoreScriptName(const QString &folder, const QString &owner, const QString &table);
// Writes the lines with CR LF in the ANSI code page; false with `error` set when it cannot.
bool saveScript(const QString &fileName, const QStringList &lines, QString *error);
// The lines of a script that are statements: not blank, not starting with "/".
QStringList scriptStatements(const QStringList &lines);
// Saves a restoring script as saveScript does, except that a file that still
// holds statements is never replaced by a script without any: after a drop its
// statements may be the only way back to the keys. Then the file is kept,
// `kept` is set and false returned.
bool saveRestoreScript(const QString &fileName, const QStringList &lines, QString *error, bool *kept);

// Runs every line that is not blank and does not start with "/" as one
// statement; a failure does not stop the run. A script without statements
// ran nothing and is no success.
struct ScriptRun {
    int statements = 0;
    bool lastOk = false;  // outcome of the last statement
    QStringList errors;   // statement, CR LF, message
};
ScriptRun runScript(db::TOracleSession &session, const QStringList &lines);

} // namespace vesk::admin
