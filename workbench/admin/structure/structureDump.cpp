/*
 * Compares two structure dumps, texts cut into blocks by "###type#name#" header lines, and lists
 * where the current one departs from the reference. compareStructures goes through the reference
 * block by block; Walk finds each counterpart through an index of the current text built once,
 * compares the bodies and collects the differences up to a limit. Blocks found only in the current
 * text are not reported, so a full picture takes a second run with the texts swapped. The
 * remaining functions shape the result into lines and read or write the files, throwing
 * std::runtime_error on failure.
 */
#include "admin/structure/structureDump.h"

#include "common/qtext.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <stdexcept>

namespace vesk::admin {

namespace {

const QString kMark = QStringLiteral("###");
// The current block's body ends at the next "###" within this many characters.
constexpr qsizetype kBodyWindow = 200000;
// The current line of a column is looked for within this many characters.
constexpr qsizetype kLineWindow = 100;

// Drops every leading character up to the blank, line breaks and control characters included, so
// empty lines at the top of a body do not count as a difference.
QString leftTrimmed(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].unicode() <= ' ')
        ++i;
    return s.mid(i).toString();
}

// Headers of the current text by type and name, so that each reference block
// finds its counterpart without a search of the whole text. A header is found
// at its first occurrence, as a search of the text would find it.
class HeaderIndex {
public:
    // Keeps a reference to `text`, which must outlive the index. Positions are added in ascending
    // order, and find() relies on that to return the first occurrence.
    explicit HeaderIndex(const QString &text) : text_(text)
    {
        for (qsizetype p = text.indexOf(kMark); p >= 0; p = text.indexOf(kMark, p + 1)) {
            QString key;
            if (keyAt(QStringView(text).mid(p), key))
                at_[key].push_back(p);
        }
    }

    // The key only narrows the candidates; the whole header must still match at the position,
    // though the line there may go on after it. A header without a full key is searched for in the
    // text itself.
    qsizetype find(const QString &header) const
    {
        QString key;
        if (!header.startsWith(kMark) || !keyAt(header, key))
            return header.isEmpty() ? -1 : text_.indexOf(header);
        const auto it = at_.constFind(key);
        if (it == at_.constEnd())
            return -1;
        for (qsizetype p : *it)
            if (QStringView(text_).mid(p).startsWith(header))
                return p;
        return -1;
    }

private:
    // "type#name" of a text beginning "###", read within its first line; false
    // when the line lacks either "#".
    static bool keyAt(QStringView s, QString &key)
    {
        // Starts behind the mark, so `s` must hold at least those three characters; both callers
        // make sure of it.
        qsizetype end = 3;
        while (end < s.size() && s[end] != QLatin1Char('\r') && s[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = s.first(end);
        const qsizetype t = line.indexOf(QLatin1Char('#'), 3);
        const qsizetype n = t < 0 ? -1 : line.indexOf(QLatin1Char('#'), t + 1);
        if (n < 0)
            return false;
        // In "###TABLE#EMP#" the later signs stand at 8 and 12, so nine characters from 3 are
        // taken: "TABLE#EMP".
        key = line.sliced(3, n - 3).toString();
        return true;
    }

    const QString &text_;
    QHash<QString, std::vector<qsizetype>> at_;
};

// State of one comparison. `headers` must be built from the same text as `current`, because its
// positions are used as offsets into it.
struct Walk {
    const CompareTexts &texts;
    const QString &current;
    QString referenceEnd, currentEnd;
    HeaderIndex headers;
    CompareOutcome out;

    // False when the difference is one too many: the walk ends.
    bool record(const QString &type, const QString &name, const QString &text)
    {
        // Exactly kMaxDifferences differences leave tooMany false; only the attempt to add another
        // sets it.
        if (int(out.differences.size()) >= kMaxDifferences) {
            out.tooMany = true;
            return false;
        }
        out.differences.push_back({type, name, text});
        return true;
    }

    // `current` is taken by value because matched lines are cut out of it.
    QString tableDifferences(const QString &reference, QString current) const;
    bool block(const QString &header, QStringView body);
};

// Both bodies end their lines with the reference's line end.
QString Walk::tableDifferences(const QString &reference, QString current) const
{
    QStringList lines;
    QString prefix;
    for (QStringView raw : QStringView(reference).tokenize(referenceEnd)) {
        QString line = leftTrimmed(raw);
        if (line.isEmpty())
            continue;
        // The key's own line ends in " UNIQUE"; its counterpart may not.
        if (line.startsWith(QLatin1String("PK_")) && line.endsWith(QLatin1String("UNIQUE")))
            line.chop(7);
        if (line.startsWith(QLatin1String("#CON")))
            prefix = QStringLiteral("CNS:");
        else if (line.startsWith(QLatin1String("#IND")))
            prefix = QStringLiteral("IDX:");
        // Names the server generated differ from database to database.
        if (line.startsWith(QLatin1String("SYS_")))
            continue;
        // A matched line is used up together with its line end, so a line that occurs twice in the
        // reference needs two occurrences in the current body. QString::remove stops at the end of
        // the text if the last line has no line end.
        const qsizetype same = current.indexOf(line);
        if (same >= 0) {
            current.remove(same, line.size() + referenceEnd.size());
            continue;
        }
        // The first word keeps its blank, so that "ID " does not hit a column IDX.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString word = blank < 0 ? QString() : line.left(blank + 1);
        const qsizetype at = word.isEmpty() ? -1 : current.indexOf(word);
        if (at < 0) {
            lines << prefix + word + QLatin1Char(' ') + texts.notExists;
            continue;
        }
        const qsizetype end = current.indexOf(referenceEnd, at);
        // With a line found at 40 and a two-character line end, a break at 138 still counts (138 +
        // 2 = 140), one at 139 does not. Then nothing follows the arrow.
        const bool within = end >= 0 && end + referenceEnd.size() <= at + kLineWindow;
        lines << prefix + line + QStringLiteral("  -->  ") + (within ? current.mid(at, end - at) : QString());
    }
    return lines.join(QStringLiteral("\r\n"));
}

bool Walk::block(const QString &header, QStringView body)
{
    QString type, name;
    headerTypeName(header, type, name);
    const qsizetype at = headers.find(header);
    if (at < 0)
        return record(type, name, texts.notExists);
    // The body begins on the line after the header's, whatever the server added to that line.
    const qsizetype headerEnd = current.indexOf(currentEnd, at + header.size());
    // A header on the last line without a line end has an empty body.
    const qsizetype start = headerEnd < 0 ? current.size() : headerEnd + currentEnd.size();
    const QStringView window = QStringView(current).sliced(start).first(qMin(kBodyWindow, current.size() - start));
    const qsizetype next = window.indexOf(kMark);
    QString currentBody = leftTrimmed(next < 0 ? window : window.first(next));
    // Files of the same structure saved with other line ends are still equal.
    if (currentEnd != referenceEnd)
        currentBody.replace(currentEnd, referenceEnd);
    const QString referenceBody = leftTrimmed(body);
    if (referenceBody == currentBody)
        return true;
    // Only tables are compared line by line. Index types show both bodies, and the others just the
    // two lengths, for example 120 and 131, measured after trimming and line end conversion.
    QString text;
    if (type == QLatin1String("TABLE"))
        text = tableDifferences(referenceBody, currentBody);
    else if (type.startsWith(QLatin1String("INDEX")))
        text = referenceBody + QStringLiteral("  -->  ") + currentBody;
    else
        text = texts.notEqual + QLatin1Char(' ') + QString::number(referenceBody.size()) + QStringLiteral("  ") +
               QString::number(currentBody.size());
    // A table can differ and still give no text, for instance when only server-named lines or the
    // order of lines differ, or when the current body merely has extra lines. That is no
    // difference, and the walk goes on.
    return text.isEmpty() || record(type, name, text);
}

} // namespace

// One CR LF anywhere decides for the whole text; lone CR or LF characters then stay inside their
// lines. A text without line breaks gets LF.
QString lineEndOf(const QString &text)
{
    if (text.contains(QLatin1String("\r\n")))
        return QStringLiteral("\r\n");
    return text.contains(QLatin1Char('\r')) ? QStringLiteral("\r") : QStringLiteral("\n");
}

// Missing parts are tolerated: "###INDEX" gives type INDEX and an empty name, "###TABLE#EMP" gives
// TABLE and EMP. Anything before the mark is skipped.
void headerTypeName(const QString &header, QString &type, QString &name)
{
    const qsizetype mark = header.indexOf(kMark);
    const qsizetype start = mark < 0 ? 0 : mark + 3;
    const qsizetype t = header.indexOf(QLatin1Char('#'), start);
    type = t < 0 ? header.mid(start) : header.mid(start, t - start);
    if (t < 0) {
        name.clear();
        return;
    }
    const qsizetype n = header.indexOf(QLatin1Char('#'), t + 1);
    name = n < 0 ? header.mid(t + 1) : header.mid(t + 1, n - t - 1);
}

CompareOutcome compareStructures(const QString &reference, const QString &current, const CompareTexts &texts)
{
    Walk walk{texts, current, lineEndOf(reference), lineEndOf(current), HeaderIndex(current), {}};
    const QString &end = walk.referenceEnd;
    qsizetype pos = 0;
    while (reference.indexOf(kMark, pos) >= 0) {
        const qsizetype lineEnd = reference.indexOf(end, pos);
        const QString header = lineEnd < 0 ? reference.mid(pos) : reference.mid(pos, lineEnd - pos);
        pos = lineEnd < 0 ? reference.size() : lineEnd + end.size();
        if (header.startsWith(QLatin1String("###END##")))
            break;
        // Searched from the line after the header, so a second mark on the header line starts no
        // block, while one inside a body ends it.
        const qsizetype next = reference.indexOf(kMark, pos);
        const QStringView body = QStringView(reference).sliced(pos, (next < 0 ? reference.size() : next) - pos);
        // Text before the first header is no block.
        if (header.contains(kMark) && !walk.block(header, body))
            break;
        if (next < 0)
            break;
        // From here on `pos` stands on a mark; only the first pass can begin with other text.
        pos = next;
    }
    // A member is not moved implicitly on return; without std::move the list of differences would
    // be copied.
    return std::move(walk.out);
}

// "a\r\nb" becomes "a .....", while a text of one line is returned unchanged.
QString firstLineOf(const QString &differenceText)
{
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    const qsizetype end = differenceText.indexOf(lineEnd);
    if (end < 0)
        return differenceText;
    return differenceText.left(end) + QStringLiteral(" .....");
}

QStringList differenceFileLines(const QStringList &header, const std::vector<StructureDifference> &differences)
{
    QStringList out = header;
    // CR LF comes first in the pattern, otherwise each pair would split into two breaks and add an
    // empty line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    for (const auto &d : differences) {
        out << d.type + QLatin1Char(' ') + d.name + QStringLiteral("  ");
        for (const QString &line : d.text.split(lineEnd))
            out << QStringLiteral("      ") + line;
    }
    return out;
}

void writeTextLines(const QString &path, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    QFile f(path);
    // The flush is checked too, since QFile buffers and a full disk may only show there.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(toAnsi(text)) < 0 || !f.flush())
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()).toStdString());
}

// Opened without QIODevice::Text, so Qt converts no line ends while reading; lineEndOf works them
// out for each text.
QString readStructureFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()).toStdString());
    return decodeTextFile(f.readAll());
}

} // namespace vesk::admin
