#pragma once
// The statement store VESK_UTIL.VESK_EXS and the script executor on a db
// session, without widgets: storing a cut script, listing and reading its
// statements back, running them with their retries and tolerated errors, and
// the maintenance statements of the store. The script window wires its
// controls to these; tests and unattended runs call them directly.
#include "devtools/scripts/scriptCutter.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

namespace vesk::db {
class TOracleSession;
class TOracleQuery;
}

namespace vesk::devtools {

// Statement texts shorter than this are read from the list; longer ones again
// through a PL/SQL block.
constexpr int kLongInline = 1900;

struct ExsOptions {
    QString connUser;
    bool scriptDateOwner = false;   // SCRIPT_OWNER and SCRIPT_DATE exist
    bool perOwner = false;          // listings take only the rows of connUser
    bool moreInstall = false;       // a hosted installation: rows counted per owner, texts rewritten
    // Rewrites schema names for the hosted installation ("SKRIPTA" kind).
    std::function<QString(const QString &)> zamenjave;
    // "#PL/SQL#" files get their final ";" cleaned while storing (audit host mode).
    bool cleanPlsqlFiles = false;
};

struct ExsRow {
    QString rowid;
    QString name, owner;
    int counter = 0;
    QString stat, cont, err;
    QString date;
};

} // namespace vesk::devtools

// A script's listing grows by moving its rows' memory, not copying each string.
Q_DECLARE_TYPEINFO(vesk::devtools::ExsRow, Q_RELOCATABLE_TYPE);

namespace vesk::devtools {

struct StatementOutcome {
    QString status;   // "X" or "E"
    QString err;      // SCRIPT_ERR
    bool ok = true;   // counts as executed (success or tolerated)
};

// Texts of the run that the window shows.
struct ExsTexts {
    QString nizDoesntExist = QStringLiteral(" DOESN'T  EXISTS !");
};

class ScriptStore {
public:
    ScriptStore(db::TOracleSession &session, ExsOptions options);
    ~ScriptStore();

    db::TOracleSession &session() { return s_; }
    const ExsOptions &options() const { return o_; }
    ExsOptions &options() { return o_; }

    // Whether VESK_EXS has both optional columns.
    static bool detectDateOwner(db::TOracleSession &session);

    // Rows stored under `name` (per owner for a hosted installation).
    int countRows(const QString &name);

    // Cuts `text` and stores its statements under `name`, one commit per row.
    // A failed insert removes the rows this call stored (result.failed).
    CutResult store(const QString &name, const QString &text);

    // The statement list: stat "A" for all, napaka/filter "A" for none.
    QVector<ExsRow> list(const QString &name, const QString &stat, const QString &napaka, const QString &filter);
    // Statements of `name` with status `stat` and the filters.
    int countStatements(const QString &name, const QString &stat, const QString &napaka, const QString &filter);
    // Script names for the chooser, newest name first.
    QStringList scriptNames();
    // Names of scripts (prefix `like`) that have rows with the filters.
    QStringList filterScripts(const QString &like, const QString &stat, const QString &napaka, const QString &filter);

    // The full text of a stored statement (LONG values read again when long).
    QString readText(const ExsRow &row);

    // Writes status and outcome of a row and commits.
    void record(ExsRow &row, const QString &status, const QString &err);
    // Writes an edited statement text and commits.
    void writeText(ExsRow &row, const QString &text);
    // Toggles "D" <-> "N" and commits.
    void toggleDeleted(ExsRow &row);
    // Resets every row of the script to "N" (no commit).
    void resetToNotExecuted(const QString &name);
    // Deletes the given rows (by rowid) and commits.
    void deleteRows(const QVector<ExsRow> &rows);
    // Deletes a whole script (per owner with perOwner); commit left to the caller.
    void deleteScript(const QString &name);

    // Statistics rows: name, owner, date, status, count.
    struct StatRow {
        QString name, owner, date, stat;
        int count = 0;
    };
    QVector<StatRow> statistics(const QString &like);

    // Search over all scripts.
    QVector<ExsRow> search(const QString &scriptPrefix, const QString &stat, const QString &napaka,
                           const QString &filter);

private:
    // The rows of a listing query, read to its end.
    static QVector<ExsRow> rowsFrom(db::TOracleQuery &q);
    // Runs `sql` (ending in a condition on :skripta) on one script's rows (per owner with perOwner).
    void execOnScript(const QString &sql, const QString &name);
    db::TOracleSession &s_;
    ExsOptions o_;
    // record() runs once per statement of a run: one query, built once.
    std::unique_ptr<db::TOracleQuery> record_;
};

// The executor of one statement text.
class ScriptExecutor {
public:
    ScriptExecutor(db::TOracleSession &session, ExsOptions options);

    bool useThread = false;
    ExsTexts texts;
    // Called while a worker thread runs and between statements.
    std::function<void()> processEvents;
    // Worker-thread path: the window disables its run controls meanwhile.
    std::function<void(bool)> enDisButtons;

    // Runs one stored text (directives, "#PL/SQL#" files, retries).
    StatementOutcome execText(const QString &text);

    // Turns the foreign keys that reference `name`'s primary key on or off;
    // failed ALTERs are listed in the returned text.
    QString enableDisable(const QString &name, const QString &action);

private:
    StatementOutcome runDirect(const QString &sql);
    StatementOutcome runThread(const QString &sql);
    db::TOracleSession &s_;
    ExsOptions o_;
};

struct RunResult {
    int total = 0;       // statements to execute
    int executed = 0;    // statements run
    int errors = 0;
    bool broke = false;  // stopped at an error with "Break on error"
    bool stopped = false;
};

// The status code of a status choice ("E - ERRORS" -> "E"); "ALL", "VSI" and
// the "A - " item give "A" (all), whatever the language.
QString statusCode(const QString &choice);

struct RunHooks {
    bool breakOnError = true;
    std::function<bool()> stopRequested;
    // The script counted for the total (the chooser's text); empty: the run's script.
    QString countedScript;
    // The number of statements to run, once counted.
    std::function<void(int total)> onTotal;
    std::function<void(int running, const ExsRow &row, const QString &text)> onStatement;
    // A statement failed; `errors` is the count so far.
    std::function<void(int errors)> onError;
    // The run breaks at this row (the window's message).
    std::function<void(const ExsRow &row, const QString &text)> onBreak;
};

// Runs every statement of status "N" of `name` in counter order.
RunResult runAll(ScriptStore &store, ScriptExecutor &exec, const QString &name, const QString &napaka,
                 const QString &filter, const RunHooks &hooks);

// Runs one stored statement and records its outcome; true when it counts as executed.
bool execRow(ScriptStore &store, ScriptExecutor &exec, ExsRow &row, const QString *text = nullptr);

} // namespace vesk::devtools
