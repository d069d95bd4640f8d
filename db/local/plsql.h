#pragma once
// PL/SQL of the local database: the entries of the interpreter for anonymous
// blocks, stored units and trigger bodies.
#include "db/driver.h"
#include "db/local/lexer.h"

#include <QStringList>
#include <QVariantList>
#include <vector>

namespace vesk::db::local {

class LocalSession;

// Runs an anonymous block ([DECLARE ...] BEGIN ... END;) with the caller's binds.
// `triggerOwner`: the block is the body of a trigger of that owner, run with its rights.
void runPlsql(LocalSession &c, const QString &text, const std::vector<Token> &tokens,
              std::vector<driver::Bind> &binds, const QString &triggerOwner = {});

// One row as a trigger body sees it through :NEW or :OLD.
struct TriggerRow {
    QStringList columns;  // upper case
    QVariantList values;  // same order; assignments of the body to :NEW land here
};

enum class TriggerEvent { Inserting, Updating, Deleting };

struct TriggerCall {
    QString owner, name;         // the trigger (error texts)
    QString body;                // the PL/SQL block of the trigger: [DECLARE ...] BEGIN ... END;
    int bodyLine = 1;            // line of the block's first line in the trigger's source
    TriggerEvent event = TriggerEvent::Inserting;
    QStringList updatedColumns;  // upper case; UPDATING('COL') is true for these
    TriggerRow *newRow = nullptr;  // null when deleting
    TriggerRow *oldRow = nullptr;  // null when inserting
};

// Runs a trigger body in the session that fired it. An error of the body is
// thrown as the body raised it; the caller adds the ORA-04088 line.
// A compile error of the body is ORA-06550 with its line and column.
void runTriggerBody(LocalSession &c, const TriggerCall &call);

// The WHEN condition of a row trigger ("new.amount > 0", NEW and OLD without
// colons, as Oracle writes them), evaluated for the rows of the call.
bool triggerCondition(LocalSession &c, const QString &condition, const TriggerCall &call);

} // namespace vesk::db::local
