#pragma once
// What the settings dialog decides without widgets: the separator check, the
// keys it writes to "ZOVAROD.INI" and in which order, the password it stores,
// and what it says about a macro file that holds more than the main window uses.
//
//   ProfileFile ini(TKript::iniFileName());
//   writeIniEntries(ini, setupIniEntries(state, edTop->text(), edLeft->text(), edLanguage->text()));
//
// The database side (the TALVORESYS upsert) is in setupDb.h.
#include "shell/macroFile.h"
#include "shell/mainState.h"

#include <QList>
#include <QString>

namespace vesk {

class ProfileFile;

// A separator that begins with "#" must name a character code the main window
// can convert (a whole number of up to 10 characters after the "#").
bool descriptorValid(const QString &descriptor);

// A folder gets a final "\" when it lacks one; an empty one stays empty (it
// means the program's folder, a lone "\" would mean the root).
QString withFinalBackslash(const QString &folder);

struct IniEntry {
    QString section, key, value;
};
// Every key "Save" writes, in the order written. `top`, `left` and `language`
// are the texts of their edits as typed.
QList<IniEntry> setupIniEntries(const MainState &st, const QString &top, const QString &left,
                                const QString &language);
// Writes the entries one by one; other sections and keys keep their place.
// False when the file could not be written.
bool writeIniEntries(ProfileFile &ini, const QList<IniEntry> &entries);

// The password of the logged-on user: after a login as VESK_UTIL that is the
// utility password.
QString passwordToStore(const MainState &st);

// Empty when the main window uses every macro of the file; otherwise what the
// user should know (the dialog keeps and saves all of them).
QString macroFileReport(const MacroFile &file, const QString &currLanguage);

} // namespace vesk
