#pragma once
// Start-up rules of vesk_sql: settings, command line, command lines, pre-scan.
#include "shell/mainState.h"

#include <functional>

namespace vesk {

class ProfileFile;

// The password codes: a non-empty run of consecutive characters of "12345XY".
bool jeKodaGesla(const QString &word);

// Reads sections "PL/SQL", "ZOVAROD" and "ALIAS" into the state. `exeDir` is the
// program folder with its final separator; the screen and window sizes feed the
// clamps of the shrunk window. A value that is not a whole number in an integer key
// falls back to the key's default.
// With "CURR_SHRANI" "ECM1" the logon passwords come from `storedPassword`.
using StoredPasswordFn = std::function<QString(const QString &instance, const QString &user)>;
void readSettings(MainState &st, const ProfileFile &ini, const QString &exeDir,
                  int screenWidth, int screenHeight, int mainWidth,
                  const StoredPasswordFn &storedPassword = {});

// Command-line words (without the program) into runParam* and declRunParam.
void takeCommandLine(MainState &st, const QStringList &args);

struct CommandLines {
    QStringList lines;
    bool fromFile = false;
    QString missingFile;   // a command file was named but does not exist
};
// One line from the words, or the lines of the "@" command file.
CommandLines buildCommandLines(const MainState &st);

// One command line: keyword and up to three parameters, trimmed and
// upper-cased; missing parameters are empty.
struct Ukaz {
    QString keyword;
    QString p1, p2, p3;
    // The same parameters with their case kept: file names on this system.
    QString p1AsWritten, p2AsWritten, p3AsWritten;
};
Ukaz razcleniUkaz(const QString &line);

// What the pre-scan needs from outside: the password store and the remembered login.
struct PrescanServices {
    StoredPasswordFn storedPassword;
    std::function<void(MainState &)> readLoginData;
};
// The password word of a "CONNECT" line: the "A" prefix (audit), a password code
// (stored password of connUser on connServer, else the built-in one), a literal
// password, or none (the remembered login when asked for).
void setCommandPassword(MainState &st, QString pass, const PrescanServices &svc);

// Flags, language and the first "CONNECT" line of the command lines.
void prescanCommandLines(MainState &st, const CommandLines &cl, const PrescanServices &svc);

// The fixed password behind a code ("1".."5"), empty for other codes.
QString fixedCodePassword(const QString &code);

// The shared message texts for st.currLanguage.
void setMessageTexts(MainState &st);

// "     Ver.%s (%s) "
QString versionText(const QString &fileVersion, const QString &fileDate);

// nizMain + "  " + user@server + "  Oracle:" + version [+ "  (MULTIUSER)"] + p_verzijaPLSQL
QString mainCaption(const MainState &st, bool multiUser);

} // namespace vesk
