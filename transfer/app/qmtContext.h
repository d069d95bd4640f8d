#pragma once
// Everything a transfer of vesk_qmt works with: the session, the main
// window's state, the ten DBF tables, the callbacks to its surroundings, and
// the services every transfer uses (timing, bookkeeping in VESK_UTIL.VESK_QMT,
// the log file, schema-name rewriting, opening a DBF of the save folder).
//
// A transfer is a plain procedure over a QmtContext:
//     void refreshSomething(QmtContext &c);
// It reads the settings from c.st, opens its DBF files with c.openSavedDbf,
// runs its statements on c.session (texts passed through c.zamenjave), asks
// and informs through c.ui, checks c.stopRequested() once per record, and ends
// with the log (c.DajVLog), the result file, and the bookkeeping row
// (c.shranivVESKQMT, last, since it may throw).
#include "qmtState.h"
#include "transferUi.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

namespace vesk {
class TXBase;
namespace db {
class TOracleSession;
}

class DegradedSwitch;

class QmtContext {
    // Forwards to the surroundings' callbacks; a box first turns a degraded
    // database back on (declared first: `ui` refers to it).
    class Relay : public TransferCallbacks {
    public:
        Relay(QmtContext &c, TransferCallbacks &inner) : c_(c), inner_(inner) {}
        int ask(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) override;
        void inform(const QString &text) override;
        void progress(const QString &field, const QString &value) override { inner_.progress(field, value); }
        void processEvents() override { inner_.processEvents(); }
        void showResultFile(const QString &fileName) override;
        TransferCallbacks &inner() { return inner_; }

    private:
        QmtContext &c_;
        TransferCallbacks &inner_;
    };
    Relay relay_;

public:
    QmtContext(db::TOracleSession &session, QmtState &st, TransferCallbacks &ui);
    ~QmtContext();
    QmtContext(const QmtContext &) = delete;
    QmtContext &operator=(const QmtContext &) = delete;

    db::TOracleSession &session;
    QmtState &st;
    TransferCallbacks &ui;

    // taDBF (0) and taDBF1 ... taDBF9.
    TXBase &taDBF(int index = 0);
    // Closes all ten (a pending change is written); a table that fails to
    // close is reported and the others are still closed.
    void zapriTabele();

    // --- timing
    void uraStart();
    // Seconds since uraStart, whole days included.
    int uraKonec() const;

    // --- bookkeeping (VESK_UTIL.VESK_QMT); nothing when st.p_qmtShrani is false
    // Writes and commits one row; throws db::EOracleError (call it after the log
    // and the result file are written).
    void shranivVESKQMT(const QString &vrsta, const QString &napaka);
    // Loads the last error-free refresh of every kind.
    void preberiZadnjeRefresh();
    // "DD.MM.YYYY HH24:MI" of the last error-free refresh of that kind, or "1.1.1900".
    QString najdizadnjiRefresh(const QString &vrsta) const;

    // --- messages, log
    // An information box unless the run is unattended.
    void infoMessage(const QString &niz);
    // "VESK_SYS.LOG" in the log folder, or "QMT_" + TLVR substitute + ".LOG" when hosting.
    QString logFileName() const;
    // Appends the lines of st.meDyn to the log file; false (after the message
    // "Napaka pri pisanju v: ...") when it cannot be written.
    bool DajVLog();
    bool DajVLog(const QStringList &lines);

    // --- schema names of hosted installations ("TLVR." and "ZENTOR." tokens)
    QString zamenjave(const QString &niz, const QString &tip = QStringLiteral("SQL")) const;

    // --- DBF files of the save folder
    // Closes the table, names it save folder + "\" + name, opens it and sets the
    // search field; false after the message when that fails.
    bool openSavedDbf(TXBase &table, const QString &name, const QString &searchField);
    // Native path of a DBF named as the programs name them (".DBF" added when
    // the name has no extension; an existing file in another case is found).
    static QString dbfPath(const QString &windowsName);
    // save folder + "\" + name, with one separator however the folder ends.
    QString saveName(const QString &name) const;
    // The save folder becomes the folder of a file the user chose; a change is said.
    void followSaveFolder(const QString &windowsDir);
    // Native path of a file under the save folder, e.g. savePath("rezultati\\SKS.rez").
    QString savePath(const QString &name) const;

    // --- stop flag: processes pending events, then tells whether "Prekini" was pressed
    bool stopRequested();

    // --- the application's log parameters for the session (errors ignored)
    void nastaviLogParam();

    // --- a database degraded for a refresh (see DegradedSwitch)
    DegradedSwitch *degraded = nullptr;
    // Before a refresh writes: switches off again what a box switched back on.
    void beforeWrite();
    // The callbacks without the relay (for boxes shown while switching).
    TransferCallbacks &directUi() { return relay_.inner(); }

private:
    std::array<std::unique_ptr<TXBase>, 10> tables_;
};

// Triggers (or constraints) switched off while a refresh writes. No box waits
// for a user while they are off: every box shown through the context switches
// them back on first, and beforeWrite() switches them off again only when the
// refresh goes on writing. Destroyed, it switches them back on.
// `off` and `on` switch and return the messages of what failed; a message of
// `off` is shown once, each failure of `on` is shown and counted.
class DegradedSwitch {
public:
    using Switch = std::function<QStringList()>;
    DegradedSwitch(QmtContext &c, Switch off, Switch on);
    ~DegradedSwitch();
    DegradedSwitch(const DegradedSwitch &) = delete;
    DegradedSwitch &operator=(const DegradedSwitch &) = delete;

    void beforeWrite();
    void restore();
    bool isOff() const { return off_; }
    // What failed to switch back on so far.
    const QStringList &onFailures() const { return onFailures_; }
    // Every failure so far: each message of switching off once, and each of switching on.
    QStringList failures() const { return shown_ + onFailures_; }

private:
    QStringList switchOff();

    QmtContext &c_;
    DegradedSwitch *previous_;
    Switch offFn_, onFn_;
    bool off_ = false, busy_ = false;
    QStringList shown_, onFailures_;
};

// The DBF files of a prepare, written under temporary names ("~" + name) in
// their own folder and put in place together by commit(). Without a commit
// (a prepare that failed) the temporary files are removed and the old set
// stays byte for byte. While it lives, QmtContext::dbfPath names the
// temporary file for each of its files, so the prepare writes as before.
//     DbfSetAside aside(c, {c.st.currSaveDir + "KA000HED"});
//     ... write through c.openSavedDbf / generirajDBF ...
//     if (complete) aside.commit();
class DbfSetAside {
public:
    // `names` as the programs name them; with `copy` each starts as a copy of
    // the existing file (and its memo file), for a prepare that fills a file made beforehand.
    DbfSetAside(QmtContext &c, const QStringList &names, bool copy = false);
    ~DbfSetAside();
    DbfSetAside(const DbfSetAside &) = delete;
    DbfSetAside &operator=(const DbfSetAside &) = delete;
    // False (after the message) when a file to copy could not be copied.
    bool ready() const { return ready_; }
    // Renames the new files over the old ones; false after the message when one cannot be.
    bool commit();
    // The temporary file of a native DBF path, or the path itself.
    static QString redirect(const QString &nativePath);

private:
    void drop();
    QmtContext &c_;
    struct Entry {
        QString target, temp; // native DBF paths
    };
    std::vector<Entry> entries_;
    bool ready_ = true;
};

// Text procedures of the main window.
// Replaces `token` (any case) by `replacement` where the character before it is
// one of * . blank ( = , < > -- never at the very start of the text.
QString zamenjaj(const QString &text, const QString &token, const QString &replacement);
// Removes every occurrence of sub.
QString izbrisiVse(const QString &sub, const QString &text);
// Splits a path at its last "\" (dir keeps it); fileName at most 100 characters.
void FileDirName(const QString &niz, QString &fileName, QString &dir);

// Whole numbers and decimals of DBF texts; empty gives 0. Throws
// QmtConversionError for anything else.
class QmtConversionError : public std::runtime_error {
public:
    explicit QmtConversionError(const QString &text);
    // A value refused for another reason: `message` says which and why.
    QmtConversionError(const QString &text, const QString &message);
    QString text() const { return text_; }

private:
    QString text_;
};
qlonglong trimmedStrToInt(const QString &s);
double trimmedStrToFloat(const QString &s);

// A result file of a refresh (save folder + "rezultati\" + name), written anew
// in the ANSI code page with CR LF line ends; the folder is made when missing.
class ResultFile {
public:
    ResultFile() = default;
    ~ResultFile();
    ResultFile(const ResultFile &) = delete;
    ResultFile &operator=(const ResultFile &) = delete;
    // False, after the message "NE MOREM KREIRATI datoteke: ", when the file
    // cannot be created; the run goes on without it.
    bool create(const QmtContext &c, const QString &name);
    void writeLine(const QString &line);
    void close();
    QString fileName() const { return name_; }

private:
    std::FILE *file_ = nullptr;
    QString name_;
};

// The log lines of a refresh: one per table, the first with the date and
// "  REFRESH:", the others indented; counters are texts (empty when nothing counted).
struct RefreshLogTable {
    QString table;  // without owner, written after "TLVR."
    QString ins, upd, err;
};
QStringList refreshLogLines(const QString &user, const QVector<RefreshLogTable> &tables, bool withUpdates,
                            const QDate &today = QDate::currentDate());

// The closing question of a refresh: unless unattended, "text.       PREGLED?"
// and on Yes the result file in the window "Spremembe".
void offerResultFile(QmtContext &c, const QString &text, const QString &resultFile);

} // namespace vesk
