#pragma once
// Supervised unattended runs of both programs. With VESK_MSGBOX_LOG=<file>
// nothing waits for a user: every message box is answered with its default
// button (OK when it has none), any other modal dialog is closed as by Cancel,
// and their texts are appended to the file. A login dialog that would wait, and
// a failure after which the program would stay open, end the run instead with
// one of the exit codes below (the README lists them).
#include <QString>

namespace vesk {

enum SupervisedExit {
    kExitOk = 0,
    kExitStepFailed = 1,   // a step failed after which the program stays open
    kExitNoLogin = 2,      // the automatic login failed, or the login dialog would wait
    kExitNoCommands = 3,   // the command file or script cannot be read, or is empty
};

// VESK_MSGBOX_LOG is set.
bool supervisedRun();
// Appends a line to the log of a supervised run; nothing otherwise.
void superviseLog(const QString &text);
// Installs the answers to message boxes and the closing of other modal dialogs
// (a no-op unless supervised). Dialogs with the property "veskAnswersItself"
// set answer for themselves (the login dialogs).
void installSupervisedRun();
// Writes why to the log and ends every event loop; the program's exit code is
// then `code` (see supervisedExitCode), unless an earlier call ended it with a
// failure: the first failure decides. Only in a supervised run.
void endSupervisedRun(int code, const QString &why);
// The run was ended by endSupervisedRun.
bool supervisedRunEnded();
// The code given to endSupervisedRun, else `appCode` (what the event loop returned).
int supervisedExitCode(int appCode);

} // namespace vesk
