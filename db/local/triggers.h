#pragma once
// Row triggers of the local database. INSERT, UPDATE and DELETE on a table with
// an enabled trigger (or a foreign key to or from another schema, which SQLite
// cannot check) run row by row here, so that BEFORE triggers see and change
// :NEW before the row is written; every other table keeps SQLite's one statement.
#include "db/driver.h"
#include "db/local/lexer.h"

#include <QStringList>
#include <vector>

namespace vesk::db::local {

class LocalSession;

struct TriggerDef {
    QString owner, name, tableOwner, table;
    bool before = false, after = false, row = false;
    bool onInsert = false, onUpdate = false, onDelete = false;
    QStringList updateColumns;  // UPDATE OF a, b (upper case)
    QString newName = QStringLiteral("NEW"), oldName = QStringLiteral("OLD");
    QString when;     // condition of WHEN ( ... ), without the brackets
    QString body;     // the PL/SQL block: DECLARE / BEGIN ... END
    bool valid = false;  // the header was understood
};

// Parses the stored source of a trigger ("TRIGGER [owner.]name BEFORE ...").
TriggerDef parseTrigger(const QString &owner, const QString &name, const QString &source);

// Runs a DML statement row by row when its table needs it; false
// when the statement is left to SQLite. `sig`: its significant tokens, when
// the caller has them.
bool rowDml(LocalSession &c, const std::vector<Token> &tokens, std::vector<driver::Bind> &binds, int &rows,
            const std::vector<Token> *sig = nullptr);

// ALTER TABLE ... ENABLE / DISABLE ALL TRIGGERS.
void switchTableTriggers(LocalSession &c, const QString &owner, const QString &table, bool enable);

} // namespace vesk::db::local
