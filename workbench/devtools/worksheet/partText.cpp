#include "devtools/worksheet/partText.h"

namespace vesk::devtools {

QString normaliseLineEnds(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

namespace {

bool separatorAt(const QString &text, int pos)
{
    return pos >= 1 && pos < text.size() && text[pos] == QLatin1Char('/') && text[pos - 1] == QLatin1Char('\n') &&
           !(pos + 1 < text.size() && text[pos + 1] == QLatin1Char('*'));
}

} // namespace

int najdiMejo(const QString &text, int pos, int direction)
{
    const int n = int(text.size());
    if (n == 0)
        return 0;
    if (pos >= n)
        pos = n - 1;
    if (pos <= 0)
        pos = 1;
    for (;;) {
        if (separatorAt(text, pos))
            return pos - direction;
        pos += direction;
        if (pos <= 0 && direction < 0)
            return 0;
        if (pos >= n && direction > 0)
            return n;
    }
}

StatementSpan oznaciStavek(const QString &text, int caret)
{
    StatementSpan s;
    s.start = najdiMejo(text, caret, -1);
    s.end = najdiMejo(text, s.start < caret ? caret : caret + 1, +1);
    if (s.end < s.start)
        s.end = s.start;
    return s;
}

int korakNaStavek(const QString &text, int caret, int direction)
{
    return direction < 0 ? najdiMejo(text, caret, -1) - 2 : najdiMejo(text, caret, +1) + 2;
}

std::vector<StatementSpan> vsiStavkiOd(const QString &text, int caret)
{
    std::vector<StatementSpan> out;
    int last = -1;
    for (;;) {
        const StatementSpan s = oznaciStavek(text, caret);
        if (!s.text(text).trimmed().isEmpty())
            out.push_back(s);
        const int next = korakNaStavek(text, caret, +1);
        if (next == last || next >= text.size())
            break;
        last = caret = next;
    }
    return out;
}

bool selectionIsStatement(const QString &selection) { return selection.size() >= 18; }

QString leftTrimmed(const QString &s)
{
    int i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return s.mid(i);
}

QStringList errorBlock(const QString &message, const QString &statement)
{
    const QString dashes(53, QLatin1Char('-'));
    QStringList out{QStringLiteral("ERROR:"), dashes};
    out << message.split(QLatin1Char('\n'));
    out << QString() << QStringLiteral("STATEMENT:") << dashes;
    out << statement.split(QLatin1Char('\n'));
    return out;
}

QStringList unattendedFraming(const QString &statement)
{
    QStringList out{QString(80, QLatin1Char('#'))};
    out << statement.split(QLatin1Char('\n'));
    out << QString(80, QLatin1Char('_'));
    return out;
}

QStringList rowsAsText(const QStringList &titles, const std::vector<QStringList> &rows, const QString &separator)
{
    QString head;
    for (const QString &t : titles)
        head += t + QStringLiteral("   ");
    QStringList out{head, QString(80, QLatin1Char('-'))};
    for (const QStringList &r : rows)
        out << r.join(separator);
    return out;
}

} // namespace vesk::devtools
