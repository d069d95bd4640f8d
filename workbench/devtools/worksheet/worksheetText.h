#pragma once
// Rules of the SQL worksheet that need neither widgets nor a database: text
// preparation, DESC rewrite, classification, the error pane, the compile-error
// query, the statement ring, history slot arithmetic, elapsed time, explain
// text and the shortcut-macro keys.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace vesk::devtools {

// The editor text with leading blanks, empty lines and "--" comment lines cut.
// `linesRemoved` and `blanksRemoved` (blanks cut in front of the first kept line)
// map a server error position back to the editor.
struct PreparedText {
    QString text;
    int linesRemoved = 0;
    int blanksRemoved = 0;
};
PreparedText pripraviTekst(const QString &editorText);

// Editor line and position of a server error in the prepared text.
std::pair<int, int> editorErrorPosition(const PreparedText &p, int line, int position);

// A "DESC owner.table" text run as a column listing of ALL_TAB_COLUMNS.
struct DescribeQuery {
    QString sql;    // binds :OWNER (only with an owner) and :TABELA
    QString owner;  // empty: the logon user's table
    QString table;
};
// nullopt when the prepared text is no describe.
std::optional<DescribeQuery> describeQuery(const QString &prepared);

struct Classification {
    bool lSelect = false, lUpdate = false, lDelete = false, lInsert = false;
    bool describe = false;
    bool query() const { return describe || lSelect; }
};
Classification classify(const QString &prepared);

// The token marker under an error position: (position - 1) blanks and one "*" per
// character of the token there (at most 19).
QString errorMarker(const QString &line, int position);
// The error pane: the editor lines with the marker after the failing line (when line
// or position is known), then the message.
QStringList errorPane(const QStringList &editorLines, int line, int position, const QString &message);

// The compile-error query (binds :trenCas) for the Oracle version text.
QStringList compileErrorQuery(const QString &oracleVersion);

// "h:mm:ss:ms" of a duration as the time label shows it.
QString casIzvajanja(qint64 ms, bool withMs);

// The statement sent to explain the editor text.
QString explainStatement(const QStringList &editorLines);
QString explainQuery();
// One row of the plan table.
struct PlanRow {
    int id = 0;
    std::optional<int> parentId;
    QString operation, options, objectName;
    QString position;
};
// The plan as the explain query lays it out (steps indented six blanks per level,
// the root with its cost), for servers that cannot run that query.
QStringList planText(const std::vector<PlanRow> &rows);

// The in-memory ring of the last 100 statements (positions 1..100).
class TSQLRing {
public:
    static constexpr int kSize = 100;
    // Stores the text after a run unless it equals the entry last written.
    void store(const QString &text);
    // The entry shown by Back or Next, nullopt when that entry is empty.
    std::optional<QString> back();
    std::optional<QString> next();
    const QString &at(int position) const { return a_[size_t(position)]; }
    void set(int position, const QString &text) { a_[size_t(position)] = text; }
    int iSQLUkazi = 0;
    int iSkokSQLUkazi = 0;
    void clear();

private:
    std::optional<QString> show(int position);
    std::array<QString, kSize + 1> a_;
};

// ---- history table VESK_UTIL.VESK_HIST (slot 0: number of the slot written last)
constexpr int kHistSlots = 100;

// The slot number stored in slot 0: nullopt when it is not a number.
std::optional<int> historyLast(const QString &slot0Text);
// Slot that the next save writes.
int historyNextSlot(int last);
// Where stored slots go in the ring: (slot, position) pairs in load order. `rows`
// are (slot, text) in slot order, slot 0 first.
std::vector<std::pair<int, int>> historyRingPositions(const std::vector<std::pair<int, QString>> &rows,
                                                       int last);
// Slot 0's value written by the repair of a non-numeric slot 0.
int historyRepairValue(const std::vector<std::pair<int, QString>> &rows);

// Deleting a slot: each (to, from) copies slot `from` into `to` in this order, then
// `emptied` becomes empty and slot 0 holds `newLast`.
struct HistoryDelete {
    std::vector<std::pair<int, int>> moves;
    int emptied = 0;
    int newLast = 0;
};
HistoryDelete historyDelete(int deleted, int last);

// ---- shortcut macros typed by holding a key
class TMacroKeys {
public:
    static constexpr double kHoldDays = 3e-6;  // 0.2592 s
    QString keys;           // one character per shortcut
    QStringList macros;     // the macro of each character
    // What goes into the editor for a typed character (`now` in days); the caller
    // inserts the result instead of the character.
    QString keyPress(QChar ch, double now);
    // At key release; `altOrCtrlOnly` when the shift state is exactly Alt or Ctrl.
    QString keyRelease(bool altOrCtrlOnly);
    // A key pressed in the editor (its text): what to insert, and in `consumed`
    // whether the key itself must not reach the editor.
    QString editorKeyPress(const QString &text, double now, bool &consumed);
    bool waiting() const { return !lastKey.isNull(); }

    QChar lastKey;
    double currNow = -1;
    bool lastMacro = false;

private:
    void reset();
};

} // namespace vesk::devtools
