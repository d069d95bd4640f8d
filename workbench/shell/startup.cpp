/*
 * Turns the settings file, the program's arguments and an optional command file into the MainState
 * values a start of the program works from. readSettings lays down the defaults, takeCommandLine
 * stores the raw words, buildCommandLines makes command lines of them, and prescanCommandLines
 * lets those lines override language, user, server and passwords. The order counts, because each
 * step reads state the former one wrote: setMessageTexts needs the final currLanguage, and
 * mainCaption needs the nizMain it sets. Password stores are reached only through the callbacks
 * passed in.
 */
#include "shell/startup.h"

#include "common/paths.h"
#include "common/profile.h"
#include "common/qtext.h"

#include <QFile>

namespace vesk {

namespace {
const QString kSec = QStringLiteral("PL/SQL");
// The order of the characters is part of the rule, because a code is a substring of this text:
// "XY" and "234" are codes, "13" is not.
const QString kCodeText = QStringLiteral("12345XY");

// toInt accepts only a whole number, so "12px" gives `def`; `ok` tells such a failure from a real
// 0.
int readIntOr(const ProfileFile &ini, const QString &key, int def)
{
    bool ok = false;
    const int v = ini.readString(kSec, key, QString::number(def)).toInt(&ok);
    return ok ? v : def;
}
} // namespace

// QString::contains is true for an empty string, hence the separate test. The match is
// case-sensitive: "x" is no code.
bool jeKodaGesla(const QString &word)
{
    return !word.isEmpty() && kCodeText.contains(word);
}

// Knows single digits only. Codes such as "X" or "12" pass jeKodaGesla and still give an empty
// string here, which setCommandPassword takes as "no built-in password".
QString fixedCodePassword(const QString &code)
{
    if (code == QLatin1String("1")) return QStringLiteral("TOPAZ58");
    if (code == QLatin1String("2")) return QStringLiteral("FERNO47");
    if (code == QLatin1String("3")) return QStringLiteral("LOBE6393");
    if (code == QLatin1String("4")) return QStringLiteral("KUNO7358");
    if (code == QLatin1String("5")) return QStringLiteral("PERGOLASE83");
    return {};
}

// Later reads depend on earlier ones: the default of VER_OWNER is connUser, and the password
// lookups at the end need connServer and connUser.
void readSettings(MainState &st, const ProfileFile &ini, const QString &exeDir,
                  int screenWidth, int screenHeight, int mainWidth,
                  const StoredPasswordFn &storedPassword)
{
    auto rd = [&](const char *key, const QString &def = QString()) {
        return ini.readString(kSec, QLatin1String(key), def);
    };
    st.CurrentEditInitDir = rd("CURR_DIR");
    st.TmpCurrentEditInitDir = st.CurrentEditInitDir;
    st.currentDateFormat = rd("CURR_DATE_FORMAT", QStringLiteral("DD.MM.YYYY"));
    st.CurrentPartFile = rd("CURR_PART_FILE");
    st.CurrentPartInitDir = rd("CURR_PART_DIR");
    st.CurrentMDQInitDir = rd("CURR_MDQ_DIR");
    st.CurrentMDQLast = rd("CURR_MDQ_LAST");
    st.CurrentCheckInitDir = rd("CURR_CHECK_DIR");
    st.CurrentActiveProject = rd("CURR_PROJECT");
    st.CurrentActiveType = rd("CURR_TYPE");
    st.currentScript = rd("CURR_SCRIPT");
    st.currentScriptDir = rd("CURR_SCRIPT_DIR");
    st.currentRefreshDir = rd("CURR_REFRESH_DIR");
    st.CurrStructureSelected = rd("CURR_STRU_SELECTED", QStringLiteral("D"));
    st.CurrentUserIpl = rd("CURR_USERIPL");
    st.connUser = rd("CURR_USER").toUpper();
    st.connServer = rd("CURR_SERVER");
    st.currVerOwner = rd("VER_OWNER", st.connUser);
    st.currLastVer = rd("VER_LAST");
    st.currVerFile = rd("VER_FILE");
    // The settings dialog writes "VER_OTYPE"; older files only have "VER_TYPE".
    st.currVerType = rd("VER_OTYPE", rd("VER_TYPE", QStringLiteral("PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER")));
    st.currForceOCI = rd("CURR_FORCE_OCI", QStringLiteral("No"));
    st.currLargeRBName = rd("CURR_LARGERB", QStringLiteral("LARGERB")).toUpper();
    st.currDescriptor = rd("CURR_DESCRIPTOR", QStringLiteral(","));
    st.currMacroFile = rd("CURR_MACRO_FILE", QStringLiteral("VESK_SQL.MCR"));
    st.currEditPLFont = rd("CURR_EDITPL_FONT", QStringLiteral("Ms Sans Serif"));
    st.currMinimizedMain = rd("CURR_MINIMIZED", QStringLiteral("N"));
    st.currMinTop = readIntOr(ini, QStringLiteral("CURR_MIN_TOP"), 0);
    st.currCommentsFile = rd("CURR_COMMENT_DIR");
    st.currShowLogType = rd("CURR_SHOWLOGTYPE", QStringLiteral("LONG"));
    st.currOwner = rd("CURR_OWNER");
    st.currOwnerFile = st.currOwner;
    st.currLoader = rd("CURR_LOADER", QStringLiteral("IMP80"));
    st.currLanguage = rd("CURR_LANGUAGE", QStringLiteral("ANG"));
    st.currMinLeft = readIntOr(ini, QStringLiteral("CURR_MIN_LEFT"), 0);
    // The size already in the state serves as the default, so it must be set before the call.
    st.currEditWidth = readIntOr(ini, QStringLiteral("CURR_EDIT_WIDTH"), st.currEditWidth);
    st.currEditHeight = readIntOr(ini, QStringLiteral("CURR_EDIT_HEIGHT"), st.currEditHeight);
    // Everything except exactly "N" switches this on, a lower-case "n" included.
    st.currUnicode = rd("CURR_UNICODE", QStringLiteral("N")) != QLatin1String("N");
    st.currCharset = rd("CURR_CHARSET", QStringLiteral("EASTEUROPE_CHARSET"));
    st.currCubeCompany = rd("CURR_CUBECOMPANY");

    // 0 means that no position is stored. With a screen height of 1080 the limit is 970: a stored
    // 0 or 1000 becomes 970, while 500 stays.
    if (st.currMinTop == 0 || st.currMinTop > screenHeight - 110)
        st.currMinTop = screenHeight - 110;
    // With a screen of 1920 and a main window of 800 the limit is 1920 - 800 - 35 = 1085, applied
    // by the same rule as the top position.
    const int maxLeft = screenWidth - mainWidth - 35;
    if (st.currMinLeft == 0 || st.currMinLeft > maxLeft)
        st.currMinLeft = maxLeft;

    st.currShrani = ini.readString(QStringLiteral("ZOVAROD"), QStringLiteral("CURR_SHRANI"), QStringLiteral("N"));
    st.privilegedExtra = ini.readString(QStringLiteral("ZOVAROD"), QStringLiteral("CURR_PRIVILEGED"));
    st.currTALVOREDir = ini.readString(QStringLiteral("ALIAS"), QStringLiteral("CURR_TALVORE_DIR"), exeDir);
    // An empty std::function throws when called, so the callback is tested too; without it the
    // passwords in the state stay as they were.
    if (st.currShrani == QLatin1String("ECM1") && storedPassword) {
        st.connPassword = storedPassword(st.connServer, st.connUser);
        st.connPasswordUtil = storedPassword(st.connServer, QStringLiteral("VESK_UTIL"));
    }
}

// QStringList::value gives an empty string past the end, so missing words need no size check.
// Words after the fourth are dropped.
void takeCommandLine(MainState &st, const QStringList &args)
{
    st.declRunParam = !args.isEmpty();
    st.runParamType = args.value(0);
    st.runParamValue1 = args.value(1);
    st.runParamValue2 = args.value(2);
    st.runParamValue3 = args.value(3);
}

CommandLines buildCommandLines(const MainState &st)
{
    CommandLines cl;
    if (!st.declRunParam)
        return cl;
    if (!st.runParamType.startsWith(QLatin1Char('@'))) {
        // Missing words still add their separators: "IMPORT" and "0" give "IMPORT 0" with two
        // trailing blanks, which razcleniUkaz skips.
        QString line = QStringList{st.runParamType, st.runParamValue1, st.runParamValue2, st.runParamValue3}
                           .join(QLatin1Char(' '));
        // A password code as second word marks a logon without its keyword: the words SCOTT 1 DEMO
        // become "CONNECT SCOTT 1 DEMO".
        if (jeKodaGesla(st.runParamValue1))
            line.prepend(QStringLiteral("CONNECT "));
        cl.lines << line;
        return cl;
    }
    // Set before the file is opened, so a caller sees that a file was asked for even when it could
    // not be read.
    cl.fromFile = true;
    // Drops the "@" and keeps at most 50 characters of the name.
    const QString name = st.runParamType.mid(1, 50);
    QFile f(resolvePath(name));
    if (name.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        cl.missingFile = name;
        return cl;
    }
    QString text = fromAnsi(f.readAll());
    // "A\r\nB\r\n" splits into "A", "B" and an empty tail, which is removed below; blank lines in
    // between stay. An empty file also splits into one empty string and so ends with no lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    cl.lines = text.split(QLatin1Char('\n'));
    if (!cl.lines.isEmpty() && cl.lines.last().isEmpty())
        cl.lines.removeLast();
    return cl;
}

namespace {
// One parameter, trimmed, case kept.
bool takeParameter(QString &rest, QString &param)
{
    // Consumes the parameter from the front of `rest`, so repeated calls walk along the line.
    int i = 0;
    while (i < rest.size() && rest[i] == QLatin1Char(' '))
        ++i;
    // Only blanks are left: both strings are cleared, so no text of an earlier call remains in
    // them.
    if (i >= rest.size()) {
        rest.clear();
        param.clear();
        return false;
    }
    int end;
    // Quotes keep blanks inside one parameter: "a b" c gives a b and leaves c for the next call.
    // Without a closing quote the parameter runs to the end of the line, and mid() past the end
    // yields an empty rest.
    if (rest[i] == QLatin1Char('"')) {
        end = rest.indexOf(QLatin1Char('"'), i + 1);
        if (end < 0)
            end = rest.size();
        param = rest.mid(i + 1, end - i - 1);
        rest = rest.mid(end + 1);
    } else {
        end = rest.indexOf(QLatin1Char(' '), i);
        if (end < 0)
            end = rest.size();
        param = rest.mid(i, end - i);
        rest = rest.mid(end);
    }
    param = param.trimmed();
    return true;
}
} // namespace

// For import "0 Dump/Exp.DMP" the keyword is IMPORT, p1AsWritten is 0 Dump/Exp.DMP and p1 is 0
// DUMP/EXP.DMP. A line that begins with a blank gets an empty keyword, which matches no command.
Ukaz razcleniUkaz(const QString &line)
{
    Ukaz u;
    const int blank = line.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        u.keyword = line.trimmed().toUpper();
        return u;
    }
    u.keyword = line.left(blank).trimmed().toUpper();
    // Only the first 100 characters after the keyword's blank are parsed.
    QString rest = line.mid(blank + 1, 100);
    takeParameter(rest, u.p1AsWritten);
    takeParameter(rest, u.p2AsWritten);
    takeParameter(rest, u.p3AsWritten);
    u.p1 = u.p1AsWritten.toUpper();
    u.p2 = u.p2AsWritten.toUpper();
    u.p3 = u.p3AsWritten.toUpper();
    return u;
}

// Looks passwords up under st.connServer and st.connUser, so the caller must have set both.
void setCommandPassword(MainState &st, QString pass, const PrescanServices &svc)
{
    st.p_ScriptAudit = false;
    // The prefix counts only in words of one or two characters: "A1" is audit plus code 1, "A"
    // alone is audit without a password, and "ADMIN" stays a literal password.
    if (pass.startsWith(QLatin1Char('A')) && pass.size() < 3) {
        st.p_ScriptAudit = true;
        pass = pass.mid(1);
    }
    // Without a callback the lookup gives an empty string, so a code falls through to its built-in
    // password.
    auto stored = [&](const QString &u2) {
        return svc.storedPassword ? svc.storedPassword(st.connServer, u2) : QString();
    };
    // A stored password wins over the built-in one and leaves connPasswordUtil untouched.
    if (jeKodaGesla(pass)) {
        st.connPassword = stored(st.connUser);
        if (st.connPassword.trimmed().isEmpty()) {
            const QString fixed = fixedCodePassword(pass);
            if (!fixed.isEmpty()) {
                st.connPassword = fixed;
                st.connPasswordUtil = fixed;
            } else if (pass == QLatin1String("Y")) {
                // The utility password stored for the line's database, not the settings' server.
                st.connPasswordUtil = stored(QStringLiteral("VESK_UTIL"));
                st.connPassword = st.connPasswordUtil;
            }
        }
    } else if (!pass.isEmpty()) {
        st.connPassword = pass;
        st.connPasswordUtil = pass;
    } else {
        // The two flags come from lines the pre-scan has already passed, so SAVELOGINDATA and
        // USELOGINDATA work here only when they stand above the CONNECT line.
        if (st.bSaveLoginData)
            st.bHaveToSaveLoginData = true;
        if (st.bUseLoginData && svc.readLoginData)
            svc.readLoginData(st);
    }
}

void prescanCommandLines(MainState &st, const CommandLines &cl, const PrescanServices &svc)
{
    bool connectSeen = false;
    for (const QString &line : cl.lines) {
        Ukaz u = razcleniUkaz(line);
        if (u.keyword == QLatin1String("SAVELOGINDATA"))
            st.bSaveLoginData = true;
        else if (u.keyword == QLatin1String("USELOGINDATA"))
            st.bUseLoginData = true;
        else if (u.keyword == QLatin1String("CLEARLOGINDATA"))
            st.bClearLoginData = true;
        else if (u.keyword == QLatin1String("LANGUAGE"))
            st.currLanguage = u.p1;
        else if (u.keyword == QLatin1String("CONNECT") && !connectSeen) {
            // Only the first CONNECT counts for the start; later ones leave the state alone here.
            connectSeen = true;
            // These are the upper-cased forms, so a password written in a command file arrives in
            // capitals.
            QString user = u.p1, pass = u.p2, db = u.p3;
            // Gaps in a file's CONNECT are filled from the words after the file name: with
            // @run.txt SCOTT TIGER DEMO, a bare CONNECT gets all three. Password and database
            // taken this way keep their case.
            if (cl.fromFile) {
                if (user.isEmpty() && !st.runParamValue1.isEmpty()) user = st.runParamValue1;
                if (pass.isEmpty() && !st.runParamValue2.isEmpty()) pass = st.runParamValue2;
                if (db.isEmpty() && !st.runParamValue3.isEmpty()) db = st.runParamValue3;
            }
            if (!user.isEmpty())
                st.connUser = user.toUpper();
            if (!pass.isEmpty())
                st.connServer = db;
            st.pAutoG = true;
            setCommandPassword(st, pass, svc);
        }
    }
}

// Has to run again after a change of currLanguage, since the texts are stored and not looked up on
// use.
void setMessageTexts(MainState &st)
{
    const bool slo = isSlovene(st.currLanguage);
    st.nizError = slo ? QStringLiteral("NAPAKA") : QStringLiteral("ERROR");
    st.nizStart = slo ? QStringLiteral("Začni") : QStringLiteral("Start");
    st.nizStop = QStringLiteral("STOP");
    st.nizCommit = slo ? QStringLiteral("POTRDI") : QStringLiteral("COMMIT");
    st.nizRollback = slo ? QStringLiteral("NAZAJ") : QStringLiteral("ROLLBACK");
    st.nizExit = slo ? QStringLiteral("&Izhod") : QStringLiteral("E&xit");
    st.nizSave = slo ? QStringLiteral("&Shrani") : QStringLiteral("&Save");
    st.nizRefresh = slo ? QStringLiteral("&Osveži") : QStringLiteral("&Refresh");
    st.nizMain = slo ? QStringLiteral("PL/SQL urejevalnik") : QStringLiteral("PL/SQL Editor");
    // The batch test compares a message with this English wording letter by letter.
    st.nizErrorRB = slo ? QStringLiteral("NAPAKA PRI POSTAVLJANJU") : QStringLiteral("ERROR ON PUTING");
    st.napakaRestricted = slo ? QStringLiteral("NAPAKA PRI DOVOLJENJU ZA PRIJAVO!")
                              : QStringLiteral("ERROR ON RESTRICTED SESSION");
    st.nizRestricted = slo ? QStringLiteral("Obstajajo nezaželjene prijave! Prekinitev izvajanja skripte?")
                           : QStringLiteral("There are non restricted sessions!  Terminate script execution?");
    st.nizEnd = slo ? QStringLiteral("ALI RES HOČETE ZAKLJUČITI PROGRAM?")
                    : QStringLiteral("DO YOU REALY WANT TO END PROGRAM?");
    st.nizWrongVer = slo ? QStringLiteral("NAPAČNA VERZIJA") : QStringLiteral("WRONG VERSION");
    st.nizWrongVerLast = slo ? QStringLiteral("ZADNJA VERZIJA:") : QStringLiteral("LAST VERSION:");
    st.nizWrongVerAll = slo ? QStringLiteral("DOVOLJENE VERZIJE:") : QStringLiteral("ALLOVED VERSIONS:");
    st.nizMissingRights = slo
        ? QStringLiteral("Preveri  SELECT ANY DICTIONARY(OD 10G)  ali  SELECT ANY TABLE(DO 10G)  pravico !")
        : QStringLiteral("CHECK  SELECT ANY DICTIONARY(FROM 10G)  or  SELECT ANY TABLE(TILL 10G)  rights !");
    st.nizDone = slo ? QStringLiteral("Narejeno.") : QStringLiteral("Done.");
}

// The two-argument arg() replaces both places in one pass, so a "%2" inside fileVersion stays as
// it is.
QString versionText(const QString &fileVersion, const QString &fileDate)
{
    return QStringLiteral("     Ver.%1 (%2) ").arg(fileVersion, fileDate);
}

// p_verzijaPLSQL is appended without a separator, so it must bring its own leading blanks, as the
// result of versionText does.
QString mainCaption(const MainState &st, bool multiUser)
{
    QString c = st.nizMain + QLatin1String("  ") + st.connUser + QLatin1Char('@') + st.connServer
        + QLatin1String("  Oracle:") + st.ORACLEVersionAll;
    if (multiUser)
        c += QLatin1String("  (MULTIUSER)");
    return c + st.p_verzijaPLSQL;
}

} // namespace vesk
