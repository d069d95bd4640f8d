/*
 * Splits a log that arrives in pieces into entries and their ## description lines. text_ keeps all
 * bytes as UTF-8 and entries_ keeps only offsets into it, which stay valid when text_ grows.
 * append scans the lines whose end has arrived, finish takes an unended last line, and strings are
 * decoded only when a row is asked for. Rows run backwards through the text: row 0 is the last
 * entry.
 */
#include "admin/logs/logText.h"

#include <QStringList>

namespace vesk::logs {

namespace {

// An empty line, with n of 0, counts as blank too.
bool blank(const char *p, qint64 n)
{
    for (qint64 i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\t')
            return false;
    return true;
}

// The marks must be the first two bytes; a line with a space before ## is taken as an entry.
bool isDescription(const char *p, qint64 n) { return n >= 2 && p[0] == '#' && p[1] == '#'; }

// Calls `line` for each line of [begin, end) of `text`; CR LF, LF and a lone CR
// end a line, as the Windows memo splits its text.
template <class F>
void forEachLine(const QByteArray &text, qint64 begin, qint64 end, F line)
{
    const char *d = text.constData();
    qint64 start = begin;
    for (qint64 i = begin; i < end; ++i) {
        if (d[i] != '\n' && d[i] != '\r')
            continue;
        line(start, i);
        // Steps over the LF of a CR LF so that it does not end a second line: "a\r\nb" gives the
        // ranges 0 to 1 and 3 to 4.
        if (d[i] == '\r' && i + 1 < end && d[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < end)
        line(start, end);
}

} // namespace

LogEntry parseEntryLine(const QString &line)
{
    LogEntry e;
    // Fixed positions: "X 07 10:15/ANA/START" gives day 07, then time 10:15, user ANA and action
    // START from the slashes. Missing parts stay empty, and text after a third slash is dropped.
    e.day = line.mid(2, 2);
    const QString rest = line.mid(5);
    QString *fields[] = {&e.time, &e.user, &e.action};
    qsizetype from = 0;
    for (QString *f : fields) {
        if (from > rest.size())
            break;
        const qsizetype slash = rest.indexOf(QLatin1Char('/'), from);
        *f = slash < 0 ? rest.mid(from) : rest.mid(from, slash - from);
        if (slash < 0)
            break;
        from = slash + 1;
    }
    return e;
}

LogRowCells rowCells(const LogEntry &e, const QString &month, const QString &year)
{
    // Day 07 with month 03, year 2025 and time 10:15 gives " 07.03.2025  10:15"; month and year
    // come from the caller because the line holds only the day.
    return {QLatin1Char(' ') + e.day + QLatin1Char('.') + month + QLatin1Char('.') + year + QStringLiteral("  ") + e.time,
            QStringLiteral("  ") + e.user, QStringLiteral("  ") + e.action};
}

void LogText::clear()
{
    text_.clear();
    scanned_ = 0;
    entries_.clear();
}

void LogText::append(const QString &piece)
{
    text_ += piece.toUtf8();
    scan(false);
}

void LogText::finish() { scan(true); }

void LogText::scan(bool final)
{
    const char *d = text_.constData();
    qint64 end = text_.size();
    if (!final) {
        // Only lines whose end has come. A CR LF split between two pieces makes
        // an empty line, and empty lines are skipped anyway.
        while (end > scanned_ && d[end - 1] != '\n' && d[end - 1] != '\r')
            --end;
    }
    // Nothing new to take, so calling finish twice adds no entry.
    if (end <= scanned_)
        return;
    forEachLine(text_, scanned_, end, [this](qint64 b, qint64 e) { takeLine(b, e); });
    scanned_ = end;
}

void LogText::takeLine(qint64 begin, qint64 end)
{
    const char *p = text_.constData() + begin;
    const qint64 n = end - begin;
    if (blank(p, n))
        return;
    if (!isDescription(p, n)) {
        // The two -1 values mean that no description has been seen yet.
        entries_.push_back({begin, end, -1, -1});
        return;
    }
    if (entries_.empty())
        return;  // description lines above the first entry belong to none
    Entry &last = entries_.back();
    // The range grows from the first description line to the latest. It can span blank lines but
    // no other entry, since that would have become the last one.
    if (last.descBegin < 0)
        last.descBegin = begin;
    last.descEnd = end;
}

LogEntry LogText::entry(int row) const
{
    // With three entries, row 0 reads index 2. The row must lie between 0 and count() - 1; it is
    // not checked here.
    const Entry &e = entries_[size_t(count() - 1 - row)];
    return parseEntryLine(QString::fromUtf8(text_.constData() + e.line, e.lineEnd - e.line));
}

QStringList LogText::descriptionLines(int row) const
{
    const Entry &e = entries_[size_t(count() - 1 - row)];
    QStringList out;
    if (e.descBegin < 0)
        return out;
    forEachLine(text_, e.descBegin, e.descEnd, [&](qint64 b, qint64 end) {
        // Blank lines inside the stored range are dropped here, as takeLine only skipped them.
        if (!blank(text_.constData() + b, end - b))
            out << QString::fromUtf8(text_.constData() + b, end - b);
    });
    return out;
}

QString LogText::description(int row) const
{
    QString out;
    for (const QString &l : descriptionLines(row))
        out += l + QStringLiteral("\r\n");
    return out;
}

void forEachSaveLine(const LogText &text, const QString &month, const QString &year, const LogRowCells &header,
                     const std::function<void(const QString &)> &line)
{
    const QChar tab(QLatin1Char('\t'));
    line(header.date + tab + header.user + tab + header.action);
    if (text.count() == 0) {
        // An empty log still gets one line after the header, two tabs that separate three empty
        // cells.
        line(QString(tab) + tab);
        return;
    }
    for (int row = 0; row < text.count(); ++row) {
        const LogRowCells c = rowCells(text.entry(row), month, year);
        line(c.date + tab + c.user + tab + c.action);
        // The leading tab leaves the first column empty, so a description lines up under the user
        // column of its entry.
        for (const QString &d : text.descriptionLines(row))
            if (!d.isEmpty())
                line(tab + d);
    }
}

} // namespace vesk::logs
