#pragma once
// Text rules of the multi-statement worksheet: statements separated by lines
// that begin with "/", the statement under the caret, stepping between
// statements, and the text blocks a run writes (error block, unattended
// framing, rows as text). No database and no widgets here.
//
// Positions index a text with "\n" line ends (see normaliseLineEnds).
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vesk::devtools {

// CR LF and lone CR become "\n", so files of either kind split alike.
QString normaliseLineEnds(const QString &text);

// The boundary of the statement around `pos`, searching in `direction` (+1 or
// -1) for a "/" that begins a line. Going backward the result is the position
// after that "/" (0 at the start), going forward the line end before it (the
// text length at the end). A "/*" line opens a comment and is no separator.
int najdiMejo(const QString &text, int pos, int direction);

struct StatementSpan {
    int start = 0, end = 0; // [start, end)
    QString text(const QString &all) const { return all.mid(start, end - start); }
};

// The statement around the caret: between the previous separator line and the next.
StatementSpan oznaciStavek(const QString &text, int caret);

// Where a step to the previous (-1) or next (+1) statement puts the caret.
int korakNaStavek(const QString &text, int caret, int direction);

// The statements a run of all executes, from the one under `caret` to the end,
// each as its span. Statements of blanks only are passed over.
std::vector<StatementSpan> vsiStavkiOd(const QString &text, int caret);

// What a run executes: the selection (left-trimmed) when it holds at least 18
// characters, otherwise the statement around the caret (left-trimmed).
bool selectionIsStatement(const QString &selection);

QString leftTrimmed(const QString &s);

// The block a failing statement leaves in the result memo.
QStringList errorBlock(const QString &message, const QString &statement);
// The lines an unattended run writes before each statement.
QStringList unattendedFraming(const QString &statement);
// Rows as text: titles each followed by three blanks, a dashed line, then one
// line per row with the column texts joined by `separator`.
QStringList rowsAsText(const QStringList &titles, const std::vector<QStringList> &rows, const QString &separator);

} // namespace vesk::devtools
