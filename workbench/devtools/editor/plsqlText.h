#pragma once
// The text rules of the PL/SQL editor and its block browser: cutting a file
// into the blocks that are compiled one after the other, the owner whose
// compile errors are read, where an error lands in the editor, the file
// history of "PL_SQL.INI", the twin of a block's opening word and the first
// line of a source handed over from the dictionary.
//
//   auto blocks = splitBlocks(editorLines);
//   for (auto &b : blocks) send(b.text);   // error line n -> b.editorLine(n, offset)
//
// No database and no widgets here.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include <vector>

namespace vesk::devtools {

// One compiled block: its non-blank lines, and where each came from.
struct PlsqlBlock {
    QString text;            // the non-blank lines, each ended by CR LF
    int startLine = 0;       // editor line (0-based) the block starts at
    int triggerOffset = 0;   // non-blank lines sent before a trigger's BEGIN
    QVector<int> lines;      // editor line (0-based) of each sent line

    bool empty() const { return lines.isEmpty(); }
    // The editor line (0-based) of the k-th sent line (1-based), kept within
    // the block; -1 for an empty block.
    int editorLine(int k) const;
};

// A line that begins with "/" (but not "/*") ends a block; blank lines are
// not sent. The last block ends with the text; empty blocks are kept so the
// caller sees every "/" line.
std::vector<PlsqlBlock> splitBlocks(const QStringList &editorLines);

// What a "CREATE [OR REPLACE] PROCEDURE|FUNCTION|PACKAGE [BODY]|TRIGGER|
// TYPE [BODY] [owner.]name" block makes: type ("PACKAGE BODY"), owner when the
// name is qualified, name (in capitals unless quoted). All empty for any other block.
struct CompiledUnit {
    QString type, owner, name;
};
CompiledUnit compiledUnit(const QString &blockText);

// The owner qualifying the name of the unit the text begins with; empty when
// the name is not qualified (the session's user owns it then).
QString ownerFromSource(const QStringList &editorLines);

// The name (in capitals) of the unit a "CREATE [OR REPLACE] PROCEDURE|FUNCTION|
// PACKAGE [BODY]|TRIGGER|TYPE [BODY] [owner.]name" block makes; empty for
// any other block.
QString compiledObject(const QString &blockText);

// A compile error as listed: `line` is the editor line (1-based).
struct TNapake {
    QString object;
    int line = 0;
    int position = 0;
    QString text;
};

// The editor line (1-based) of an error at `errorLine` of the object compiled
// from `block`: the block's k-th sent line, k = errorLine + the trigger offset
// (not for objects whose name begins with "PCK").
int errorEditorLine(const PlsqlBlock &block, const QString &object, int errorLine);

// ---- file history: section "EDITPL" of "PL_SQL.INI", keys HFILE1..25
struct Tdatoteke {
    QString name;
    QString folder;   // ends with the separator
    QString date;     // "yyyy.MM.dd hh:mm:ss"
};
constexpr int kHistoryMax = 25;

QString historyDate(const QDateTime &when);
// "name/folder/date"; the folder may hold "/" itself (a native folder).
QString historyValue(const Tdatoteke &e);
Tdatoteke historyEntry(const QString &value);
// Newest first, by the date text; equal dates keep their order.
void sortHistory(QVector<Tdatoteke> &list);
// Opening a file: the same name and folder only gets `date`; else a new entry,
// replacing the oldest when the list is full. Sorted newest first afterwards.
void touchHistory(QVector<Tdatoteke> &list, const QString &name, const QString &folder, const QString &date);
// The list item: the name in capitals without its extension, nine blanks, the folder.
QString historyItem(const Tdatoteke &e);

// ---- the twin of a block's opening word
struct TwinMatch {
    int line = 0;     // 0-based
    int index = 0;    // column of the closing word
    int length = 0;
};
// `selected` is the selected text as typed; the search starts at `index` of
// `line`, right after the selection.
std::optional<TwinMatch> findTwin(const QStringList &lines, const QString &selected, int line, int index);

// ---- the block browser's hand-over
// The first source line of a dictionary object made compilable: in capitals,
// "CREATE OR REPLACE  " in front and the owner before the object's name,
// unless the line begins with "CREATE" already.
QString rewriteFirstLine(const QString &line, const QString &owner);

} // namespace vesk::devtools
