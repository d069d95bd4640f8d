#pragma once
// The batch interpreter of vesk_sql: runs the command lines unattended, once,
// once per alias of "instance.txt", or once per hosted installation.
#include "shell/batchTools.h"
#include "shell/fmMain.h"

#include <QDateTime>
#include <stdexcept>

namespace vesk {

// --- rules without widgets or database ---

// Keywords that drive a tool window; they run through registered handlers.
bool jeOrodjeUkaz(const QString &keyword);

BatchCommand ukazIzVrstice(const QString &line, int lineNo);

// Result file name: the folder of `path` (up to its last "\", else "a:\") + kind +
// the organisation parameter, and "!.txt" for the kind "DF".
QString pripraviIzhodnoDatoteko(const QString &path, const QString &kind, const QString &organisation);
// The same with the organisation parameter "aiOrganizationBPI" of the logged-on database.
QString pripraviIzhodnoDatoteko(TfmMain &main, const QString &path, const QString &kind);
// The backup history name beside a system report: the "SI" that begins the file
// name becomes "SH", at most 20 characters kept after it.
QString imeSHPorocila(const QString &reportName);
// A passed version file: the last three characters become "COP".
QString imeCOPVerzije(const QString &versionFile);

// The aliases of "instance.txt": its first 20 lines, blank ones skipped.
QStringList preberiInstance(const QString &file);

// The command lines of a run: the lines of the "@" file (characters 2 to 51 of the
// first word), else one line of the four words. `missingFile` gets the name of a
// command file that does not exist (then there are no lines).
QStringList ukaziZagona(const MainState &st, QString *missingFile = nullptr);

// The grantee of a hosted "GRANT": "ZDR" becomes "G" + characters 2 to 11 of the owner.
QString prejemnikVInstalaciji(const QString &owner, const QString &grantee);
// The owner of "ERRORS": p1, or connUser when p1 is empty or "AUDIT"; in a hosted
// run "TLVR" and "ZENTOR" become the installation's users.
QString lastnikNapak(const MainState &st, const QString &p1, bool hosting);

// The fixed form of the status date of a hosted run, for to_date(..,'DD.MM.YYYY HH24:MI:SS').
QString datumStatusa(const QDateTime &when);

// An error that ends the batch run; the program stays open.
struct BatchError : std::runtime_error {
    explicit BatchError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// --- the interpreter ---

class TBatchCommands : public TBatchInterpreter {
public:
    void IzvediCeloSkripto(TfmMain &main, const QStringList &lines) override;
    // The hosting loop: one run per installation of VESK_UTIL.VESK_INSTALATIONS.
    void IzvediVecUserjev(TfmMain &main, const QStringList &lines) override;

    // One hosted installation's run (the substitutes are set, the user logged on).
    void IzvediCeloSkriptoVecUserjev(TfmMain &main, BatchRunState &run);

    // Records the outcome of a hosted run; throws EOracleError.
    static void shraniMUStatus(TfmMain &main, int userIndex, const QString &status);
    // True when a script of the comma-ended list has a statement executed without
    // error in VESK_UTIL.VESK_EXS; throws EOracleError.
    static bool preveriZadnjoVerzijo(TfmMain &main, const QString &list);
    // Starts the command (program and arguments, quoted where they hold blanks) and
    // waits for it with the event loop running; the exit code, non-zero for a crash.
    // Throws BatchError when it cannot be started.
    static int zazeniProces(const QString &command);

    // Where the last-version check writes its failure.
    static QString errorFileName();

private:
    enum class Outcome { Done, Terminated };
    // Runs the lines of one alias or installation.
    Outcome izvediVrstice(TfmMain &main, const QStringList &lines, BatchRunState &run);
    Outcome izvediUkaz(TfmMain &main, const BatchCommand &cmd, BatchRunState &run);
    Outcome prijava(TfmMain &main, const BatchCommand &cmd, const BatchRunState &run);
    void restricted(TfmMain &main, const BatchCommand &cmd, BatchRunState &run);
    void largeRB(TfmMain &main, const BatchCommand &cmd);
    void lastVersionCheck(TfmMain &main, const BatchCommand &cmd, BatchRunState &run);
    void import(TfmMain &main, const BatchCommand &cmd, BatchRunState &run);
    void orodje(TfmMain &main, const BatchCommand &cmd, BatchRunState &run);
};

} // namespace vesk
