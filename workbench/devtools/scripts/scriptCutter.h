#pragma once
// Script files: cutting a ".sql" text into statements with its directives
// (#DECLARE, #IF n, #IFNOT n, #ENDIF, #PL/SQL#, #ENABLE#, #DISABLE#) and the
// small text rules the executor applies to a stored statement. No database
// and no widgets here: the caller hands in how a condition query is judged
// and where a statement goes.
#include <QString>
#include <QStringList>
#include <functional>

namespace vesk::devtools {

// Declared script variables hold at most this many names.
constexpr int kMaxDeclared = 20;

// What the cutter needs from its caller.
struct CutterHooks {
    // Rewrites a collected statement before anything else (hosted installations).
    std::function<QString(const QString &)> transform;
    // Runs a condition query: true when it ran without error and, when
    // `rezultat`, its first row's first column is a non-zero integer.
    std::function<bool(const QString &query, bool rezultat)> condition;
    // Stores one statement under `counter`; false stops cutting (`error` tells why).
    std::function<bool(int counter, const QString &text, QString &error)> store;
    // Called before storing a statement that begins with "#PL/SQL#".
    std::function<void(const QString &text)> plsqlFile;
};

struct CutResult {
    int stored = 0;          // statements handed to `store` that it accepted
    bool failed = false;     // cutting stopped early
    int failedCounter = 0;   // counter of the statement that failed
    QString failedLines;     // its collected lines
    QString error;           // why
};

// Splits a loaded text into lines; CR LF, LF and a lone CR all end a line.
QStringList scriptLines(const QString &text);

// Decodes a script file: a byte-order mark wins, then UTF-8 when the bytes are
// valid UTF-8, else the ANSI code page of the Windows peers.
QString decodeScriptFile(const QByteArray &bytes);

// True for a line that ends a statement (its first non-blank character is "/").
bool isTerminatorLine(const QString &line);

// Cuts the lines into statements and hands the stored ones to hooks.store in order.
CutResult cutScript(const QStringList &lines, const CutterHooks &hooks);

// One "#DECLARE" statement -> name (upper case) and value; false when the text
// is no declaration.
bool parseDeclare(const QString &text, QString &name, QString &value);

// Replaces ":NAME:" (any case) by each declared value, in declaration order,
// only when the text holds ":VAR_". A value that holds its own placeholder is
// inserted once: the search goes on after the inserted value.
QString replacePlaceholders(const QString &text, const QStringList &names, const QStringList &values);

// Parsed head of an "#IF"/"#IFNOT" statement.
struct IfDirective {
    bool negate = false;
    int count = 1;
    QString query;
    QString statement;  // the guarded statement, trimmed
};
bool parseIf(const QString &text, IfDirective &out);

// --- rules of the executor ---

// A failing statement that does not count as an error (drops of constraints,
// indexes and TMP_ tables).
bool DopustnaNapaka(const QString &statement);

// Cuts whatever follows the last ";" when an "END" closes a block before it.
QString f_pocistiNiz(const QString &text);

// How many more attempts an error message earns: ORA-04068 once, ORA-01555 up to 4.
int retriesFor(const QString &message);

// "#ENABLE#"/"#DISABLE#" statements: table name (characters after the
// directive, at most 20) and the action; false for any other text.
bool parseEnableDisable(const QString &text, QString &name, QString &action);
// Owner and table of such a name ("OWNER.TABLE" or "TABLE" of `defaultOwner`).
void splitOwnerTable(const QString &name, const QString &defaultOwner, QString &owner, QString &table);
// "#PL/SQL#" statements: the file named (characters 9 to 108, trimmed).
bool parsePlsqlFile(const QString &text, QString &file);

} // namespace vesk::devtools
