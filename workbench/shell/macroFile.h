#pragma once
// The keyboard macro file ("VESK_SQL.MCR"): shortcut macros ("#" + key) and
// popup macros ("/" + title), each followed by its body lines.
//
//   MacroFile f = readMacroFile(text);          // text with CR LF or LF lines
//   f.popups[0].title(); f.popups[0].body();
//   QString again = writeMacroFile(f);          // CR LF lines, shortcuts first
//
// The reader keeps every macro and every body line as it stands, so a file the
// writer wrote reads and writes back byte for byte; lines before the first
// header belong to no macro and are dropped. How many macros a user of the file
// keeps (the main window: 50 shortcuts, 25 popups) is the user's business.
// No widgets and no file access here.
#include <QList>
#include <QString>
#include <QStringList>

namespace vesk {

struct Macro {
    QString head;       // the key of a shortcut (one character) or the title of a popup
    QStringList lines;  // body lines as read; none for a header without a body

    QString body() const { return lines.join(QLatin1String("\r\n")); }
    // An empty text is a body without lines.
    void setBody(const QString &text);
};

struct MacroFile {
    QList<Macro> shortcuts;
    QList<Macro> popups;
};

constexpr int kMaxShortcutMacros = 50;
constexpr int kMaxPopupMacros = 25;
constexpr int kMacroTitleLength = 50;

MacroFile readMacroFile(const QString &text);
QString writeMacroFile(const MacroFile &file);

} // namespace vesk
