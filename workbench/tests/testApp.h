#pragma once
// The application of the workbench window tests: its home, database root and
// settings in a temporary folder, and message boxes answered without a user.
#include "common/IDialogs.h"
#include "common/guardedApplication.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace vesk::wbtest {

// Points the program at "home", "dbroot" and "config" in `dir` and makes the
// application, the program's own with its last guard; once per test program.
inline QApplication *startApplication(const QTemporaryDir &dir, const char *program)
{
    qputenv("VESK_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
    qputenv("VESK_DB_DIR", dir.filePath(QStringLiteral("dbroot")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QDir().mkpath(dir.filePath(QStringLiteral("home")));
    static int argc = 1;
    static char arg0[64];
    qstrncpy(arg0, program, sizeof arg0);
    static char *argv[] = {arg0, nullptr};
    return new GuardedApplication(argc, argv);
}

// Every box's text goes to `log`; a box offering `button` gets `result`, any
// other OK.
inline void answerMessageBoxes(QStringList &log, TMsgDlgBtn button, TModalResult result)
{
    setMsgBoxResponder([&log, button, result](const MsgBoxRequest &r) {
        log << r.text;
        return hasButton(r.buttons, button) ? int(result) : int(mrOk);
    });
}

// How many exceptions got past the handlers to the application's last guard:
// a window test compares it before and after its steps.
inline int escapedToLastGuard()
{
    return GuardedApplication::escapedCount();
}

} // namespace vesk::wbtest
