#pragma once
// The text of an application log file as the server hands it over, in pieces:
// entry lines, each followed by its description lines (beginning with "##").
//
//   LogText t;
//   for (const QString &piece : pieces) t.append(piece);
//   t.finish();
//   LogEntry newest = t.entry(0);  QString lines = t.description(0);
//
// The text is kept once (UTF-8) with an index of its entries, so a log of
// hundreds of megabytes costs little more than its size, and the cells of a row
// are cut out only when they are shown. Rows count from the newest entry, the
// file's last one. Blank lines are no entries, and "##" lines before the first
// entry belong to none. No database and no widgets here.
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace vesk::logs {

// The fields of an entry line: from its third character the day (two
// characters), one separator, then time, user and action, each up to the next
// "/" (the last one up to the end of the line when no "/" follows).
struct LogEntry {
    QString day, time, user, action;
};
LogEntry parseEntryLine(const QString &line);

// The grid's cells of an entry read for `month` and `year`.
struct LogRowCells {
    QString date, user, action;
};
LogRowCells rowCells(const LogEntry &e, const QString &month, const QString &year);

class LogText {
public:
    void clear();
    // A piece as it came; a line may run on into the next piece.
    void append(const QString &piece);
    // Takes the last line, which no line end closed.
    void finish();

    qint64 bytes() const { return text_.size(); }
    int count() const { return int(entries_.size()); }
    // Entry `row`, 0 being the newest.
    LogEntry entry(int row) const;
    // Its "##" lines in the file's order, each followed by CR LF.
    QString description(int row) const;
    // Its description lines (without line ends).
    QStringList descriptionLines(int row) const;

private:
    struct Entry {
        qint64 line = 0;
        qint64 lineEnd = 0;
        qint64 descBegin = -1;  // from the first "##" line to the end of the last
        qint64 descEnd = -1;
    };
    void takeLine(qint64 begin, qint64 end);
    void scan(bool final);

    QByteArray text_;
    qint64 scanned_ = 0;  // lines before this offset are indexed
    std::vector<Entry> entries_;
};

// The lines of the saved list: the header, then per row its three cells
// joined by tabs, followed by each non-empty description line after a tab.
// A list without entries saves one empty row, as the grid shows it.
void forEachSaveLine(const LogText &text, const QString &month, const QString &year, const LogRowCells &header,
                     const std::function<void(const QString &)> &line);

} // namespace vesk::logs
