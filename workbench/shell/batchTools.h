#pragma once
// Keywords of the batch interpreter that drive a tool window. The room that
// builds a window registers a handler for its keyword at start-up (the
// program's entry file); the interpreter calls it for each line with that
// keyword. The shell never includes the rooms of those windows.
#include "shell/startup.h"

#include <QString>
#include <functional>

class QWidget;

namespace vesk {

class TfmMain;

// Shows a tool window modally and waits until it is closed (it frees itself):
// how a keyword's handler runs its window.
void runToolModal(QWidget *window);

// One parsed command line (see Ukaz) and where it stands in the run.
struct BatchCommand : Ukaz {
    int lineNo = 0;  // 1-based
};

// What a handler may change of the current run (one alias or one hosted
// installation).
struct BatchRunState {
    bool linesRan = false;      // false keeps the program open after the run
    bool importFailed = false;  // outcome of the last IMPORT
    bool stop = false;          // skip the remaining lines of this run
    bool hosting = false;       // the run is one of a hosted installation
    bool failed = false;        // a tool reported a failed job (hosting status)
    QString failure;            // its text, when it gave one
    int installation = -1;      // userIndex of the hosted installation being run
};

// Before a handler runs, the interpreter has set fmMain's currentScript for
// "SCRIPT" and cleared VersionOK for "VERSION"; the "VERSION" handler does the
// rest of its row (the rename to ".COP", see imeCOPVerzije in shell/batch.h, or
// linesRan := false). p1 of "ERRORS" holds the owner to check.
// In a hosted run the interpreter has already rewritten the schema names of the
// line, skipped "SCRIPT" when the installation's user has stored that script,
// turned a "GRANT" grantee "ZDR" into the installation's role, and mapped the
// owner of "ERRORS" to the installation's user. "COMPARE", "CHECK_TABLES" and
// "SHOWLOG" are not run there. A hosted run's status is "E" when the handler
// set fmMain's pExecuteScriptNapaka or run.failed.

using BatchKeywordHandler = std::function<void(TfmMain &, const BatchCommand &, BatchRunState &)>;

// A later registration of the same keyword replaces the earlier one; an empty
// handler leaves the keyword without one.
void registerBatchKeyword(const QString &keyword, BatchKeywordHandler handler);
// The handler of a keyword (case-insensitive), nullptr when none is registered.
const BatchKeywordHandler *findBatchKeyword(const QString &keyword);

} // namespace vesk
