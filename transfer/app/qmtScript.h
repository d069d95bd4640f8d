#pragma once
// Command scripts of vesk_qmt: the line splitter, tagged lines, and the
// interpreter of "CONNECT", "LARGERB", "REFRESH", "PREPARE", "REPLIKACIJA" and
// "SQL". Family names of "REFRESH"/"PREPARE" are looked up in qmtFamilies.h;
// any other name is a structure file of the general tables.
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace vesk {
class QmtContext;

// The command script cannot be read, or holds no line.
class ScriptUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ScriptLineParts {
    QString command, arg1, arg2, arg3;
    bool cut = false;  // non-blank text lay beyond the splitter's limits
};
ScriptLineParts razcleniVrstico(const QString &line);

// How one line of a script runs.
struct ScriptCommand {
    enum Kind { Comment, Skipped, Run } kind = Skipped;
    ScriptLineParts parts;  // command already without its tag
    bool tagged = false;
};
// The tag of a "/" line: text between "/" and "_" when "_" is at 2..12, else "XXX".
QString scriptTag(const QString &line);
ScriptCommand razcleniUkaz(const QString &line, const QString &include);

// Items of a "REFRESH"/"PREPARE" list; *cut tells whether non-blank text lay
// beyond the 100 characters kept after an item.
QStringList razcleniSeznam(const QString &list, bool *cut = nullptr);
// A "PREPARE" item with a filter: name "filter".
void razcleniFilter(const QString &item, QString &name, QString &filter);

// Switches the large rollback segment (menu "LargeRB ON" and "LARGERB");
// false after the message when the switch failed.
bool mmActivateLargeRBClick(QmtContext &c);

// No line of the script holds a command.
bool skriptaJePrazna(const QStringList &lines);
// The message of a script file without a line.
QString prazenSkriptText(const QString &name);

class TQmtScript {
public:
    explicit TQmtScript(QmtContext &c);

    // "CONNECT": log on with st.currUser, currPassword, currServer. The window
    // puts them into its login dialog (shown when the logon fails); without a
    // hook the session logs on directly and a failure is reported.
    std::function<void()> connectHook;

    // The database a "CONNECT" names: "XXXXXS..." the source, "XXXXX..." the target.
    QString bazaIzParametra(const QString &server) const;

    // The script of the command line, once (izvediSkripto). Throws
    // ScriptUnreadable when the script file cannot be read or is empty; a
    // step's own exception passes through as it is.
    void izvediSkripto();
    // Runs lines as a script does (for the command word and tests).
    void runLines(const QStringList &lines);
    void runLine(const QString &line);
    // The unattended run: once, or once per hosted installation.
    void tiAutoStartTimer();

private:
    void cmdConnect(const ScriptLineParts &p);
    void cmdLargeRb(const ScriptLineParts &p);
    void cmdRefresh(const ScriptLineParts &p, const QString &line);
    void cmdPrepare(const ScriptLineParts &p, const QString &line);
    void cmdSql(const ScriptLineParts &p);
    void refuse(const QString &line);

    QmtContext &c_;
    int stVrstice_ = 0; // number of the line being run
    bool largeRbDue_ = false;
};

} // namespace vesk
