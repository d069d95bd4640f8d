/*
 * Holds the text rules of the PL/SQL editor as plain functions that keep no state between calls.
 * splitBlocks cuts the text at the "/" lines and notes the editor row of each line it sends;
 * errorEditorLine later uses those rows to turn a server error line back into an editor line. A
 * single header parser, compiledUnit, also serves ownerFromSource and compiledObject. The history
 * functions rely on dates whose text order is their time order. findTwin and rewriteFirstLine work
 * on upper-cased copies of the lines they are given.
 */
#include "devtools/editor/plsqlText.h"

#include <QRegularExpression>

#include <algorithm>

namespace vesk::devtools {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

int skipBlanks(const QString &s, int i)
{
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return i;
}

} // namespace

int PlsqlBlock::editorLine(int k) const
{
    if (lines.isEmpty())
        return -1;
    // A k outside the block lands on its first or last sent line, so an error reported past the
    // end still points into the block.
    return lines[std::clamp(k, 1, int(lines.size())) - 1];
}

std::vector<PlsqlBlock> splitBlocks(const QStringList &editorLines)
{
    std::vector<PlsqlBlock> blocks;
    PlsqlBlock cur;
    bool triggerSeen = false, beginSeen = false;
    for (int i = 0; i < editorLines.size(); ++i) {
        QString line = editorLines[i];
        // The CR goes because CR LF is added to each sent line below; keeping it would double it.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Only a "/" in the first column counts; an indented one is sent as part of the block.
        if (line.startsWith(QLatin1Char('/')) && !line.startsWith(QLatin1String("/*"))) {
            blocks.push_back(std::move(cur));
            cur = PlsqlBlock();
            // The 0-based row after the "/" line, which errorEditorLine falls back on when the
            // block has no lines.
            cur.startLine = i + 1;
            triggerSeen = beginSeen = false;
            continue;
        }
        // BEGIN in any case: lower-case triggers are common and would get no offset.
        if (triggerSeen && !beginSeen && line.contains(QLatin1String("BEGIN"), Qt::CaseInsensitive)) {
            // Taken before the current line is appended, so it counts the lines above BEGIN. With
            // "CREATE TRIGGER t", a blank line, "BEFORE INSERT ON x" and "BEGIN", the offset is 2,
            // as the blank line is not sent.
            cur.triggerOffset = int(cur.lines.size());
            beginSeen = true;
        }
        // Tested after the BEGIN check, so a BEGIN on the line that first names TRIGGER sets no
        // offset.
        if (line.contains(QLatin1String("TRIGGER"), Qt::CaseInsensitive))
            triggerSeen = true;
        if (!line.trimmed().isEmpty()) {
            cur.text += line + QLatin1String("\r\n");
            cur.lines << i;
        }
    }
    // Pushed even when empty: n "/" lines give n + 1 blocks, and the caller has to skip the empty
    // ones.
    blocks.push_back(std::move(cur));
    return blocks;
}

namespace {

// A quoted identifier as written, any other in capitals.
QString identifier(const QString &word)
{
    if (word.startsWith(QLatin1Char('"')))
        return word.mid(1, word.size() - 2);
    return word.toUpper();
}

} // namespace

// The pattern is anchored at the start, so text before CREATE other than white space gives an
// empty unit. "create or replace package  body scott.pck_a" gives type "PACKAGE BODY", owner
// "SCOTT" and name "PCK_A".
CompiledUnit compiledUnit(const QString &blockText)
{
    // Words up to the name; comments before the header are not expected here.
    static const QRegularExpression header(
        QStringLiteral("^\\s*CREATE\\s+(?:OR\\s+REPLACE\\s+)?(?:(?:NON)?EDITIONABLE\\s+)?"
                       "(PROCEDURE|FUNCTION|PACKAGE(?:\\s+BODY)?|TRIGGER|TYPE(?:\\s+BODY)?)\\s+"
                       "(?:(\"[^\"]+\"|[A-Z0-9_$#]+)\\s*\\.\\s*)?(\"[^\"]+\"|[A-Z0-9_$#]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = header.match(blockText);
    if (!m.hasMatch())
        return {};
    CompiledUnit u;
    // simplified() reduces the white space inside "PACKAGE  BODY" to one blank, the form that
    // unitStatus compares with object_type.
    u.type = m.captured(1).toUpper().simplified();
    u.owner = m.hasCaptured(2) ? identifier(m.captured(2)) : QString();
    u.name = identifier(m.captured(3));
    return u;
}

QString ownerFromSource(const QStringList &editorLines)
{
    // The header may run over its first lines; a "." further down is no owner.
    return compiledUnit(editorLines.mid(0, 4).join(QLatin1Char('\n'))).owner;
}

QString compiledObject(const QString &blockText)
{
    return compiledUnit(blockText).name;
}

int errorEditorLine(const PlsqlBlock &block, const QString &object, int errorLine)
{
    const int shift = object.startsWith(QLatin1String("PCK")) ? 0 : block.triggerOffset;
    const int line = block.editorLine(errorLine + shift);
    return line < 0 ? block.startLine + 1 : line + 1;
}

// ---------------------------------------------------------------- history

QString historyDate(const QDateTime &when)
{
    // Year first and zero-padded: sortHistory and touchHistory compare these strings directly, so
    // another format would break their order.
    return when.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}

QString historyValue(const Tdatoteke &e)
{
    return e.name + QLatin1Char('/') + e.folder + QLatin1Char('/') + e.date;
}

Tdatoteke historyEntry(const QString &value)
{
    // The name holds no "/" and the date none: whatever lies between is the folder.
    Tdatoteke e;
    // "A.SQL//home/x//2024.01.02 10:00:00" gives name "A.SQL", folder "/home/x/" and the date,
    // since only the first and last "/" separate the parts.
    const int first = int(value.indexOf(QLatin1Char('/')));
    const int last = int(value.lastIndexOf(QLatin1Char('/')));
    if (first < 0) {
        e.name = value;
        return e;
    }
    e.name = value.left(first);
    // A single "/" means there is no date. The empty date sorts last and makes the entry the first
    // to be replaced.
    if (last == first) {
        e.folder = value.mid(first + 1);
        return e;
    }
    e.folder = value.mid(first + 1, last - first - 1);
    e.date = value.mid(last + 1);
    return e;
}

void sortHistory(QVector<Tdatoteke> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const Tdatoteke &a, const Tdatoteke &b) { return a.date > b.date; });
}

void touchHistory(QVector<Tdatoteke> &list, const QString &name, const QString &folder, const QString &date)
{
    // Name and folder are compared exactly, so a different case makes a separate entry.
    auto same = std::find_if(list.begin(), list.end(),
                             [&](const Tdatoteke &e) { return e.name == name && e.folder == folder; });
    if (same != list.end()) {
        same->date = date;
    } else if (list.size() < kHistoryMax) {
        list.append({name, folder, date});
    } else {
        // The list is full here and so not empty, which makes it valid to write through the
        // iterator found.
        auto oldest = std::min_element(list.begin(), list.end(),
                                       [](const Tdatoteke &a, const Tdatoteke &b) { return a.date < b.date; });
        *oldest = {name, folder, date};
    }
    sortHistory(list);
}

QString historyItem(const Tdatoteke &e)
{
    // The floor at zero matters: left() with a negative count returns the whole string, so a name
    // under four characters would keep everything.
    return e.name.toUpper().left(std::max<qsizetype>(0, e.name.size() - 4)) + QString(9, QLatin1Char(' ')) + e.folder;
}

// ---------------------------------------------------------------- twin

namespace {

// The words are in capitals because they are searched in upper-cased lines. `allowed` is the one
// word that may stand before an opening; `rules` turns on the checks of what surrounds a match,
// which parentheses do without.
struct TwinPair {
    const char *selected, *opening, *closing, *allowed;
    bool rules;
};

// The blank in "IF " keeps the IF of "END IF;" from being found as an opening.
const TwinPair kPairs[] = {
    {"IF", "IF ", "END IF", "ELSE", true},
    {"OPEN", "OPEN", "CLOSE", "", true},
    {"LOOP", "LOOP", "END LOOP", "", true},
    {"FOR", "FOR", "END LOOP", "", true},
    {"BEGIN", "BEGIN", "END", "", true},
    {"(", "(", ")", "", false},
};

// A closing word ends its statement: ";" follows (CLOSE: after the cursor's name).
bool closingEnds(const QString &up, int after, bool withName)
{
    // For "CLOSE c1;" the cursor's name is skipped before looking for ";". A name is accepted only
    // after at least one blank.
    int i = skipBlanks(up, after);
    if (withName && i > after) {
        while (i < up.size() && (up[i].isLetterOrNumber() || up[i] == QLatin1Char('_') || up[i] == QLatin1Char('$') ||
                                 up[i] == QLatin1Char('#') || up[i] == QLatin1Char('.')))
            ++i;
        i = skipBlanks(up, i);
    }
    return i < up.size() && up[i] == QLatin1Char(';');
}

} // namespace

// Counts nesting from the selected word, which is depth 1, until a closing word brings it to 0.
// From a selected IF, a nested "IF b THEN" raises the depth to 2, the first "END IF;" lowers it to
// 1 and the second is the twin. The selection has to match the table in capitals, while the lines
// may be in any case.
std::optional<TwinMatch> findTwin(const QStringList &lines, const QString &selected, int line, int index)
{
    const QString sel = selected.trimmed();
    const TwinPair *pair = nullptr;
    for (const TwinPair &p : kPairs)
        if (sel == QLatin1String(p.selected))
            pair = &p;
    if (!pair || line < 0)
        return std::nullopt;
    const QString opening = QLatin1String(pair->opening), closing = QLatin1String(pair->closing);
    const QString allowed = QLatin1String(pair->allowed);
    const bool cursorName = closing == QLatin1String("CLOSE");
    int depth = 1;
    for (int l = line; l < lines.size(); ++l) {
        const QString up = lines[l].toUpper();
        // Only the first line starts at the given column; without that the selected word would
        // count itself.
        int from = l == line ? std::max(0, index) : 0;
        for (;;) {
            int o = from < up.size() ? int(up.indexOf(opening, from)) : -1;
            int c = from < up.size() ? int(up.indexOf(closing, from)) : -1;
            if (pair->rules) {
                // An opening counts only when nothing but blanks, or the allowed word, lies
                // between `from` and it. This rules out "ELSIF ", where "ELS" precedes "IF ", but
                // accepts "ELSE IF ".
                if (o >= 0) {
                    const QString before = up.mid(from, o - from).trimmed();
                    if (!before.isEmpty() && (allowed.isEmpty() || before != allowed))
                        o = -1;
                }
                // Keeps "END IF;" from closing a BEGIN, because no ";" follows its END directly.
                if (c >= 0 && !closingEnds(up, c + int(closing.size()), cursorName))
                    c = -1;
            }
            if (o < 0 && c < 0)
                break;
            // The leftmost match is handled first and `from` moves past it, so several pairs on
            // one line are counted in order.
            if (o >= 0 && (c < 0 || o < c)) {
                ++depth;
                from = o + int(opening.size());
            } else {
                if (--depth == 0)
                    return TwinMatch{l, c, int(closing.size())};
                from = c + int(closing.size());
            }
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- browser

QString rewriteFirstLine(const QString &line, const QString &owner)
{
    // "package body pck_a is" with owner SCOTT becomes "CREATE OR REPLACE  PACKAGE BODY
    // SCOTT.PCK_A IS": `at` moves from 8, past BODY, to 13, where the name starts.
    const QString up = line.toUpper();
    if (up.startsWith(QLatin1String("CREATE")))
        return up;
    int at = 0;
    const int blank = int(up.indexOf(QLatin1Char(' ')));
    if (blank >= 0) {
        at = skipBlanks(up, blank);
        // BODY must be a whole word, or a package named BODY_LIB would be split after its first
        // four letters.
        if (up.mid(at, 4) == QLatin1String("BODY") && (at + 4 == up.size() || isBlank(up[at + 4])))
            at = skipBlanks(up, at + 4);
    }
    // A name stored with its owner keeps it.
    static const QRegularExpression qualified(QStringLiteral("^(?:\"[^\"]+\"|[A-Z0-9_$#]+)\\s*\\."));
    if (qualified.match(up.mid(at)).hasMatch())
        return QStringLiteral("CREATE OR REPLACE  ") + up;
    return QStringLiteral("CREATE OR REPLACE  ") + up.left(at) + owner + QLatin1Char('.') + up.mid(at);
}

} // namespace vesk::devtools
