/*
 * Splits script lines into a command and up to three arguments and runs them in turn against the
 * shared QmtContext. izvediSkripto builds the list of lines from the command line or an "@" file;
 * runLines passes each one to runLine, where razcleniUkaz decides whether it is a comment, skipped
 * by its tag, or run. REFRESH and PREPARE ask the family registry first and otherwise work from a
 * ".str" structure file. State lives in c_.st, so a CONNECT or REPLIKACIJA line affects the lines
 * after it.
 */
#include "qmtScript.h"

#include "common/paths.h"
#include "common/qtext.h"
#include "common/supervised.h"
#include "db/oracle.h"
#include "general.h"
#include "qmtContext.h"
#include "qmtFamilies.h"
#include "qmtStartup.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>

namespace vesk {

namespace {

bool blank(const QString &s)
{
    return s.trimmed().isEmpty();
}

// At most n characters of s; *cut is set when non-blank text is dropped.
QString limit(const QString &s, int n, bool &cut)
{
    if (s.size() <= n)
        return s;
    // Lost blanks do not count. The flag is not reset here, so one flag can collect the result of
    // several calls.
    if (!blank(s.mid(n)))
        cut = true;
    return s.left(n);
}

QString trimLeft(const QString &s)
{
    int i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

// Text before the first blank and the text after it (all of it, nothing, without a blank).
void splitWord(const QString &s, QString &word, QString &rest)
{
    int p = s.indexOf(QLatin1Char(' '));
    if (p < 0) {
        word = s;
        rest.clear();
    } else {
        word = s.left(p);
        rest = s.mid(p + 1);
    }
}

} // namespace

// An untagged PREPARE, REFRESH or SQL takes the rest of the line as arg1, in its own case and with
// its blanks. Other lines are split at blanks into upper-case words: "connect tlvr 1 xxxxxs" gives
// CONNECT, TLVR, 1 and XXXXXS. A tagged word such as "/AB_REFRESH" is not in the short list, so it
// goes the second way, which is how a REFRESH gets a folder in arg2.
ScriptLineParts razcleniVrstico(const QString &line)
{
    ScriptLineParts r;
    QString l = line + QLatin1Char(' ');
    QString word, rest;
    splitWord(l, word, rest);
    r.command = word.trimmed().toUpper();
    rest = limit(rest, 500, r.cut);
    if (!r.command.isEmpty() && QStringLiteral("PREPARE,REFRESH,SQL").contains(r.command)) {
        r.arg1 = rest.trimmed();
        return r;
    }
    splitWord(rest, word, rest);
    r.arg1 = word.trimmed().toUpper();
    rest = limit(rest, 500, r.cut);
    if (blank(rest))
        return r;
    splitWord(trimLeft(rest), word, rest);
    r.arg2 = word.trimmed().toUpper();
    rest = limit(rest, 100, r.cut);
    if (blank(rest))
        return r;
    splitWord(trimLeft(rest), word, rest);
    r.arg3 = word.trimmed().toUpper();
    return r;
}

QString scriptTag(const QString &line)
{
    int u = line.indexOf(QLatin1Char('_'));  // 0-based; position u + 1
    // Index 1 to 11 allows a tag of 0 to 10 characters: "/AB_SQL" has its "_" at index 3 and
    // yields "AB", while "/_SQL" yields an empty tag, which razcleniUkaz skips.
    if (u >= 1 && u <= 11)
        return line.mid(1, u - 1);
    return QStringLiteral("XXX");
}

ScriptCommand razcleniUkaz(const QString &line, const QString &include)
{
    ScriptCommand c;
    if (line.startsWith(QLatin1Char('#'))) {
        c.kind = ScriptCommand::Comment;
        return c;
    }
    // Under "ALL" a "/" line drops through to the untagged branch, keeps the "/" in its command
    // and is passed over by runLine.
    if (line.startsWith(QLatin1Char('/')) && include != QLatin1String("ALL")) {
        const QString tag = scriptTag(line);
        if (tag.isEmpty() || !include.contains(tag)) {
            c.kind = ScriptCommand::Skipped;
            return c;
        }
        c.tagged = true;
        c.parts = razcleniVrstico(line);
        const QString &w = c.parts.command;
        // Takes the tag off the command: "/AB_REFRESH" becomes "REFRESH".
        c.parts.command = w.mid(w.indexOf(QLatin1Char('_')) + 1, 30);
        c.kind = ScriptCommand::Run;
        return c;
    }
    c.parts = razcleniVrstico(line);
    c.kind = ScriptCommand::Run;
    return c;
}

QStringList razcleniSeznam(const QString &list, bool *cut)
{
    QStringList items;
    bool wasCut = false;
    QString l = list;
    // The closing comma lets the loop treat the last item like the others: "SKS, OBR" becomes
    // "SKS, OBR," and yields both names. Empty items are dropped.
    if (!l.endsWith(QLatin1Char(',')))
        l += QLatin1Char(',');
    for (;;) {
        int p = l.indexOf(QLatin1Char(','));
        if (p < 0)
            break;
        QString item = l.left(p).trimmed();
        l = limit(l.mid(p + 1), 100, wasCut);
        if (!item.isEmpty())
            items << item;
        if (blank(l))
            break;
    }
    if (cut)
        *cut = wasCut;
    return items;
}

void razcleniFilter(const QString &item, QString &name, QString &filter)
{
    filter.clear();
    int q = item.indexOf(QLatin1Char('"'));
    if (q < 0) {
        name = item.trimmed();
        return;
    }
    name = item.left(q).trimmed();
    QString after = item.mid(q + 1, 500);
    int e = after.indexOf(QLatin1Char('"'));
    if (e >= 0)
        filter = after.left(e).trimmed();
}

// Flips the segment: the mode sent is the opposite of st.largeRbOnline, so script callers first
// set that flag to the reverse of what they want. The flag changes only after the procedure has
// run; a failure leaves it as it was.
bool mmActivateLargeRBClick(QmtContext &c)
{
    const QString mode = c.st.largeRbOnline ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE");
    try {
        // The segment's name comes from the settings file: a value, never code.
        db::TOracleQuery q(&c.session);
        q.SQL = QStringLiteral("begin\nvesk_util.activateLARGERB(:segment,:mode);\nend;");
        q.DeclareVariable(QStringLiteral("segment"), db::otString);
        q.DeclareVariable(QStringLiteral("mode"), db::otString);
        q.SetVariable(QStringLiteral("segment"), c.st.currLargeRBName);
        q.SetVariable(QStringLiteral("mode"), mode);
        q.Execute();
        c.st.largeRbOnline = !c.st.largeRbOnline;
        if (!c.st.declRunParam)
            c.ui.inform(QStringLiteral("LARGE RB is ") + mode);
        return true;
    } catch (const std::exception &) {
        c.ui.inform(QStringLiteral("ERROR ON PUTING LARGE RB ") + mode);
        return false;
    }
}

bool skriptaJePrazna(const QStringList &lines)
{
    return std::all_of(lines.begin(), lines.end(), [](const QString &l) { return l.trimmed().isEmpty(); });
}

QString prazenSkriptText(const QString &name)
{
    return QStringLiteral("Skripta \"%1\" je prazna: nima nobenega ukaza.").arg(name);
}

TQmtScript::TQmtScript(QmtContext &c) : c_(c) {}

// Names without the marker pass unchanged. izvediSkripto can set both bases from the first two
// values of an "@" run, so one script file can serve different databases.
QString TQmtScript::bazaIzParametra(const QString &server) const
{
    if (server.left(5) != QLatin1String("XXXXX"))
        return server;
    if (server.left(6) == QLatin1String("XXXXXS"))
        return c_.st.p_sourceBase;
    return c_.st.p_destBase;
}

// A plain command on the command line becomes a one-line script made of the type and three values;
// "@name" reads a file instead. With a file, values 1 and 2 name the source and target database,
// where "NULL" keeps the current one, and value 3 is the include text that selects tagged lines.
void TQmtScript::izvediSkripto()
{
    QmtState &st = c_.st;
    st.p_replikacija = false;
    st.p_sl.clear();
    if (st.runParamType.isEmpty())
        return;
    if (!st.runParamType.startsWith(QLatin1Char('@'))) {
        st.p_sl << st.runParamType + QLatin1Char(' ') + st.runParamvalue1 + QLatin1Char(' ') + st.runParamvalue2 +
                       QLatin1Char(' ') + st.runParamvalue3;
    } else {
        const QString name = st.runParamType.mid(1, 50);
        QFile f(resolvePath(name));
        if (!f.open(QIODevice::ReadOnly))
            throw ScriptUnreadable(QStringLiteral("Cannot open file \"%1\". %2")
                                       .arg(name, f.errorString())
                                       .toStdString());
        QString text = fromAnsi(f.readAll());
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        st.p_sl = text.split(QLatin1Char('\n'));
        if (!st.p_sl.isEmpty() && st.p_sl.last().isEmpty())
            st.p_sl.removeLast();
        if (skriptaJePrazna(st.p_sl))
            throw ScriptUnreadable(prazenSkriptText(name).toStdString());
        if (st.runParamvalue1 != QLatin1String("NULL"))
            st.p_sourceBase = st.runParamvalue1;
        if (st.runParamvalue2 != QLatin1String("NULL"))
            st.p_destBase = st.runParamvalue2;
        st.currInclude = st.runParamvalue3;
    }
    const QStringList lines = st.p_sl;
    runLines(lines);
}

void TQmtScript::runLines(const QStringList &lines)
{
    // Both fields restart here, so line numbers in messages count from 1 in each run. A LARGERB
    // that succeeded with no OFF after it leaves largeRbDue_ set, and the segment is then switched
    // off after the last line or an early stop.
    largeRbDue_ = false;
    stVrstice_ = 0;
    for (const QString &line : lines) {
        // A supervised run that could not log on stops here (the switch below still runs).
        if (supervisedRunEnded())
            break;
        // Comments and skipped lines count too, so the number matches the line in the file.
        ++stVrstice_;
        runLine(line);
    }
    if (largeRbDue_) {
        c_.st.largeRbOnline = true;
        mmActivateLargeRBClick(c_);
        largeRbDue_ = false;
    }
}

void TQmtScript::refuse(const QString &line)
{
    c_.ui.inform(QStringLiteral("NAPAKA pri izvajanju: ") + line);
}

void TQmtScript::runLine(const QString &line)
{
    c_.st.pAutomatika = true;
    ScriptCommand sc = razcleniUkaz(line, c_.st.currInclude);
    if (sc.kind != ScriptCommand::Run)
        return;
    const ScriptLineParts &p = sc.parts;
    // A line is never run as a fragment of itself.
    if (p.cut && (p.command == QLatin1String("SQL") || p.command == QLatin1String("REFRESH") ||
                  p.command == QLatin1String("PREPARE"))) {
        refuse(line);
        return;
    }
    if (p.command == QLatin1String("CONNECT"))
        cmdConnect(p);
    else if (p.command == QLatin1String("LARGERB"))
        cmdLargeRb(p);
    else if (p.command == QLatin1String("REFRESH"))
        cmdRefresh(p, line);
    else if (p.command == QLatin1String("PREPARE"))
        cmdPrepare(p, line);
    else if (p.command == QLatin1String("REPLIKACIJA")) {
        // The folders change for the lines that follow: a later REFRESH or PREPARE without a
        // folder of its own looks for structure files in the replication folder. A failure to read
        // the last refreshes is told and the script goes on.
        c_.st.p_replikacija = true;
        c_.st.currSaveDir = c_.st.currReplSaveDir;
        c_.st.currDirLog = c_.st.currReplDirLog;
        try {
            c_.preberiZadnjeRefresh();
        } catch (const std::exception &e) {
            c_.ui.inform(db::errorText(e));
        }
    } else if (p.command == QLatin1String("SQL")) {
        cmdSql(p);
    } else if (!p.command.isEmpty() && !p.command.startsWith(QLatin1Char('/'))) {
        // Told, and the script goes on; a tagged line under "ALL" is no command by design.
        const QString why = QStringLiteral("NEZNAN UKAZ v vrstici %1 skripte: ").arg(stVrstice_) + line.trimmed();
        c_.ui.inform(why);
        if (c_.st.neuspelKorak.isEmpty())
            c_.st.neuspelKorak = why;
    }
}

// arg1 is the user, arg2 the password or a digit that stands for one, arg3 the database.
// connectGeslo writes straight into st.currPassword and leaves it alone when it finds nothing, so
// the logon then uses the previous password.
void TQmtScript::cmdConnect(const ScriptLineParts &p)
{
    QmtState &st = c_.st;
    const QString baza = bazaIzParametra(p.arg3);
    connectGeslo(st, baza, p.arg1, p.arg2, st.currPassword);
    if (!p.arg1.isEmpty())
        st.currUser = p.arg1;
    if (!baza.isEmpty())
        st.currServer = baza;
    // A hosted installation puts its own server in place of the one on the line, and its own user
    // and password in place of TLVR or ZENTOR. Other users keep what was found above.
    if (st.currMoreInstall) {
        st.currServer = st.currInstanceAs;
        if (st.currUser == QLatin1String("TLVR")) {
            st.currUser = st.currUserAsTlvr;
            st.currPassword = st.currPassAsTlvr;
        } else if (st.currUser == QLatin1String("ZENTOR")) {
            st.currUser = st.currUserAsZentor;
            st.currPassword = st.currPassAsZentor;
        }
    }
    if (connectHook) {
        connectHook();
        return;
    }
    QString err;
    if (!prijava(c_, st.currUser, st.currPassword, st.currServer, &err))
        c_.ui.inform(QStringLiteral("NEDOVOLJEN DOSTOP") + st.p_crlf + err);
}

void TQmtScript::cmdLargeRb(const ScriptLineParts &p)
{
    if (p.arg1 == QLatin1String("OFF")) {
        c_.st.largeRbOnline = true;
        mmActivateLargeRBClick(c_);
        largeRbDue_ = false;
    } else {
        c_.st.largeRbOnline = false;
        // A segment that did not come online is not switched off at the end.
        largeRbDue_ = mmActivateLargeRBClick(c_);
    }
}

void TQmtScript::cmdRefresh(const ScriptLineParts &p, const QString &line)
{
    bool cut = false;
    const QStringList items = razcleniSeznam(p.arg1, &cut);
    if (cut) {
        refuse(line);
        return;
    }
    for (const QString &name : items) {
        const QmtFamily *f = findQmtFamily(name);
        if (f && f->refresh) {
            f->refresh(c_, QmtFamilyRun{p.arg2, true});
            continue;
        }
        // The name is registered, so it must not be taken for a structure file.
        if (f)
            continue;  // a family without a refresh
        c_.st.currTabela = name;
        const QString folder = p.arg2.isEmpty() ? c_.st.currSaveDir : p.arg2;
        GeneralRefreshOptions o;
        // Folder and name are joined as they are, so the folder has to end with a separator:
        // "d:\qmt\" and "CENE" give "d:\qmt\CENE.str".
        o.structureFile = folder + name + QStringLiteral(".str");
        o.samoPregled = false;
        if (preberiStrukturo(c_, o.structureFile) < -1)
            continue;
        osveziSplosno(c_, o);
    }
}

void TQmtScript::cmdPrepare(const ScriptLineParts &p, const QString &line)
{
    c_.st.p_autoPrepare = true;
    QStringList items;
    // A quote marks a filter, which may hold commas of its own, so the whole argument is one item
    // and is not split. With the filter still attached it matches no plain family name and goes on
    // to the structure file.
    if (p.arg1.contains(QLatin1Char('"'))) {
        items << p.arg1;
    } else {
        bool cut = false;
        items = razcleniSeznam(p.arg1, &cut);
        if (cut) {
            refuse(line);
            return;
        }
    }
    for (const QString &item : items) {
        // Only the families with a prepare of their own; any other name is a structure file.
        const QmtFamily *f = findQmtFamily(item);
        // Unlike in cmdRefresh, a registered family without a prepare goes on to the structure
        // file.
        if (f && f->prepare) {
            f->prepare(c_, QmtFamilyRun{p.arg2, true});
            continue;
        }
        GeneralPrepareOptions o;
        QString name;
        razcleniFilter(item, name, o.filter);
        const QString folder = p.arg2.isEmpty() ? c_.st.currSaveDir : p.arg2;
        o.structureFile = folder + name + QStringLiteral(".str");
        QString fileName, dir;
        FileDirName(o.structureFile, fileName, dir);
        // The folder of this structure file stays the save folder for the items and lines that
        // follow.
        if (!dir.isEmpty())
            c_.st.currSaveDir = dir;
        if (preberiStrukturo(c_, o.structureFile) < -1)
            continue;
        c_.st.pKonec = false;
        prepareGeneralTable(c_, o);
    }
}

void TQmtScript::cmdSql(const ScriptLineParts &p)
{
    QString stmt = p.arg1;
    // Drops the first and last character, the quotes around the statement, so the quotes are
    // required in the script.
    stmt = stmt.mid(1, stmt.size() - 2);
    try {
        db::TOracleQuery q(&c_.session);
        q.SQL = stmt;
        q.Execute();
    } catch (const std::exception &) {
        c_.ui.inform(QStringLiteral("NAPAKA pri izvajanju: ") + stmt);
    }
}

// A CONNECT in the script can change user, server and password, so they are saved first and put
// back on both ways out. An exception ends the loop, and the remaining installations are not run.
void TQmtScript::tiAutoStartTimer()
{
    QmtState &st = c_.st;
    const QString user = st.currUser, server = st.currServer, password = st.currPassword;
    try {
        if (st.currMoreInstall) {
            for (int n = 0; n < st.p_iMUStevecVseh && n < st.installations.size(); ++n) {
                st.workAs(st.installations.at(n));
                st.currServer = st.currInstanceAs;
                izvediSkripto();
            }
        } else {
            izvediSkripto();
        }
    } catch (...) {
        st.currUser = user;
        st.currServer = server;
        st.currPassword = password;
        throw;
    }
    st.currUser = user;
    st.currServer = server;
    st.currPassword = password;
}

} // namespace vesk
