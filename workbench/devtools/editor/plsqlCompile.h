#pragma once
// Compiling an editor's text into the database: each block (plsqlText.h) is
// executed on the session in turn; after a clean execution the compile errors
// of the object it made are read from ALL_ERRORS and mapped to editor lines.
//
//   CompileOutcome r = compilePlsql(session, lines, connUser, {.blockFailed = showMessage});
//
// The window shows the outcome; nothing here touches widgets.
#include "devtools/editor/plsqlText.h"

#include <functional>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::devtools {

constexpr int kMaxErrors = 100;

struct CompileHooks {
    // A block the server refused (its message); the next block follows.
    std::function<void(const QString &message)> blockFailed;
    // The text of a block about to be executed (the editor's debug display).
    std::function<void(const QString &sql)> beforeExecute;
};

struct CompileOutcome {
    std::vector<TNapake> errors;   // at most kMaxErrors
    bool anyFailed = false;        // a block was refused
    QString owner;                 // whose errors were read
};

// `connUser` is the owner when the source names none.
CompileOutcome compilePlsql(db::TOracleSession &session, const QStringList &editorLines, const QString &connUser,
                            const CompileHooks &hooks = {});

} // namespace vesk::devtools
