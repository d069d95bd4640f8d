/*
 * Turns macro text into two lists and back. Each header opens a macro, and the lines after it
 * collect there until the next header.
 */
#include "shell/macroFile.h"

namespace vesk {

void Macro::setBody(const QString &text)
{
    // A body of one empty line also joins to an empty text, so setting that text keeps the line.
    if (text == body())
        return;
    lines = text.isEmpty() ? QStringList() : text.split(QLatin1String("\r\n"));
}

MacroFile readMacroFile(const QString &text)
{
    MacroFile f;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    // The end of the last line, not an empty line after it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    Macro *cur = nullptr;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('#'))) {
            // Only one character is kept: "#ab" gives key "a", a bare "#" gives a space.
            f.shortcuts.append({line.size() > 1 ? QString(line[1]) : QStringLiteral(" "), {}});
            // Appending may move the list's elements, so the pointer is taken afresh after every
            // append.
            cur = &f.shortcuts.last();
        } else if (line.startsWith(QLatin1Char('/'))) {
            f.popups.append({line.mid(1, kMacroTitleLength), {}});
            cur = &f.popups.last();
        } else if (cur) {
            cur->lines << line;
        }
    }
    return f;
}

QString writeMacroFile(const MacroFile &file)
{
    QString out;
    auto put = [&out](QChar mark, const Macro &m) {
        out += mark + m.head + QLatin1String("\r\n");
        for (const QString &line : m.lines)
            out += line + QLatin1String("\r\n");
    };
    for (const Macro &m : file.shortcuts)
        put(QLatin1Char('#'), m);
    for (const Macro &m : file.popups)
        put(QLatin1Char('/'), m);
    return out;
}

} // namespace vesk
