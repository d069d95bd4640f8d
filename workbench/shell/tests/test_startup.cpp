#include "shell/startup.h"

#include "common/profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

struct Ini {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("ZOVAROD.INI")); }
    void write(const QByteArray &text)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

MainState readFrom(const QByteArray &text, int screenW = 1920, int screenH = 1080, int mainW = 800)
{
    Ini ini;
    if (!text.isNull())
        ini.write(text);
    MainState st;
    readSettings(st, ProfileFile(ini.path()), QStringLiteral("/opt/vesk/"), screenW, screenH, mainW);
    return st;
}

} // namespace

TEST(Settings, MissingFileGivesDefaults)
{
    const MainState st = readFrom(QByteArray());
    EXPECT_EQ(st.currentDateFormat, "DD.MM.YYYY");
    EXPECT_EQ(st.CurrStructureSelected, "D");
    EXPECT_EQ(st.currVerType, "PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER");
    EXPECT_EQ(st.currForceOCI, "No");
    EXPECT_EQ(st.currLargeRBName, "LARGERB");
    EXPECT_EQ(st.currDescriptor, ",");
    EXPECT_EQ(st.currMacroFile, "VESK_SQL.MCR");
    EXPECT_EQ(st.currEditPLFont, "Ms Sans Serif");
    EXPECT_EQ(st.currMinimizedMain, "N");
    EXPECT_EQ(st.currShowLogType, "LONG");
    EXPECT_EQ(st.currLoader, "IMP80");
    EXPECT_EQ(st.currLanguage, "ANG");
    EXPECT_EQ(st.currCharset, "EASTEUROPE_CHARSET");
    EXPECT_FALSE(st.currUnicode);
    EXPECT_EQ(st.currShrani, "N");
    EXPECT_EQ(st.currTALVOREDir, "/opt/vesk/");
    EXPECT_EQ(st.currEditWidth, 0);
    EXPECT_EQ(st.currEditHeight, 0);
    EXPECT_EQ(st.currMinTop, 1080 - 110);
    EXPECT_EQ(st.currMinLeft, 1920 - 800 - 35);
    EXPECT_TRUE(st.connUser.isEmpty());
    EXPECT_TRUE(st.currVerOwner.isEmpty());
}

TEST(Settings, ValuesAreTakenAndNormalised)
{
    const MainState st = readFrom(
        "[PL/SQL]\r\nCURR_USER=tlvr\r\nCURR_SERVER=prod\r\nCURR_LARGERB=bigrb\r\nCURR_UNICODE=Y\r\n"
        "CURR_OWNER=ZENTOR\r\nCURR_MIN_TOP=100\r\nCURR_MIN_LEFT=50\r\nCURR_EDIT_WIDTH=640\r\n"
        "CURR_DIR=d:\\work\r\n[ALIAS]\r\nCURR_TALVORE_DIR=d:\\talvore\\\r\n");
    EXPECT_EQ(st.connUser, "TLVR");
    EXPECT_EQ(st.connServer, "prod");
    EXPECT_EQ(st.currVerOwner, "TLVR");   // default follows the user just read
    EXPECT_EQ(st.currLargeRBName, "BIGRB");
    EXPECT_TRUE(st.currUnicode);
    EXPECT_EQ(st.currOwner, "ZENTOR");
    EXPECT_EQ(st.currOwnerFile, "ZENTOR");
    EXPECT_EQ(st.currMinTop, 100);
    EXPECT_EQ(st.currMinLeft, 50);
    EXPECT_EQ(st.currEditWidth, 640);
    EXPECT_EQ(st.CurrentEditInitDir, "d:\\work");
    EXPECT_EQ(st.TmpCurrentEditInitDir, "d:\\work");
    EXPECT_EQ(st.currTALVOREDir, "d:\\talvore\\");
}

TEST(Settings, NonNumbersFallBackToDefaults)
{
    const MainState st = readFrom("[PL/SQL]\r\nCURR_MIN_TOP=abc\r\nCURR_MIN_LEFT=1x\r\n"
                                  "CURR_EDIT_WIDTH=wide\r\nCURR_EDIT_HEIGHT=\r\n");
    EXPECT_EQ(st.currMinTop, 1080 - 110);
    EXPECT_EQ(st.currMinLeft, 1920 - 800 - 35);
    EXPECT_EQ(st.currEditWidth, 0);
    EXPECT_EQ(st.currEditHeight, 0);
}

TEST(Settings, ShrunkWindowIsClampedToTheScreen)
{
    const MainState st = readFrom("[PL/SQL]\r\nCURR_MIN_TOP=5000\r\nCURR_MIN_LEFT=5000\r\n");
    EXPECT_EQ(st.currMinTop, 970);
    EXPECT_EQ(st.currMinLeft, 1085);
}

TEST(Settings, VersionTypesPreferTheKeyTheDialogWrites)
{
    EXPECT_EQ(readFrom("[PL/SQL]\r\nVER_TYPE=TRIGGER\r\n").currVerType, "TRIGGER");
    EXPECT_EQ(readFrom("[PL/SQL]\r\nVER_TYPE=TRIGGER\r\nVER_OTYPE=PACKAGE\r\n").currVerType, "PACKAGE");
}

TEST(Settings, StoredPasswordsOnlyWithEcm1)
{
    Ini ini;
    ini.write("[PL/SQL]\r\nCURR_USER=TLVR\r\nCURR_SERVER=PROD\r\n[ZOVAROD]\r\nCURR_SHRANI=ECM1\r\n");
    auto store = [](const QString &inst, const QString &user) { return inst + QLatin1Char('/') + user; };
    MainState st;
    readSettings(st, ProfileFile(ini.path()), QStringLiteral("/x/"), 1920, 1080, 800, store);
    EXPECT_EQ(st.connPassword, "PROD/TLVR");
    EXPECT_EQ(st.connPasswordUtil, "PROD/VESK_UTIL");

    ini.write("[PL/SQL]\r\nCURR_USER=TLVR\r\n");
    MainState st2;
    readSettings(st2, ProfileFile(ini.path()), QStringLiteral("/x/"), 1920, 1080, 800, store);
    EXPECT_TRUE(st2.connPassword.isEmpty());
}

TEST(CommandLine, PasswordCodes)
{
    for (const char *code : {"1", "5", "XY", "12345XY", "345"})
        EXPECT_TRUE(jeKodaGesla(QString::fromLatin1(code))) << code;
    for (const char *word : {"", "6", "13", "YX", "PROD", "12345XYZ"})
        EXPECT_FALSE(jeKodaGesla(QString::fromLatin1(word))) << word;
}

TEST(CommandLine, WordsBecomeOneLine)
{
    struct Case {
        QStringList args;
        QString line;
    } cases[] = {
        {{"TLVR", "2", "PROD"}, "CONNECT TLVR 2 PROD "},
        {{"VERSION", "c:\\x.txt"}, "VERSION c:\\x.txt  "},
        {{"a", "b", "c", "d", "e"}, "a b c d"},
    };
    for (const Case &c : cases) {
        MainState st;
        takeCommandLine(st, c.args);
        EXPECT_TRUE(st.declRunParam);
        const CommandLines cl = buildCommandLines(st);
        ASSERT_EQ(cl.lines.size(), 1);
        EXPECT_EQ(cl.lines[0], c.line);
        EXPECT_FALSE(cl.fromFile);
    }
    MainState none;
    takeCommandLine(none, {});
    EXPECT_FALSE(none.declRunParam);
    EXPECT_TRUE(buildCommandLines(none).lines.isEmpty());
}

TEST(CommandLine, CommandFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("run.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CONNECT\r\nVERSION c:\\v.txt\r\n");
    f.close();

    MainState st;
    takeCommandLine(st, {QLatin1Char('@') + file, QStringLiteral("TLVR")});
    CommandLines cl = buildCommandLines(st);
    EXPECT_TRUE(cl.fromFile);
    EXPECT_EQ(cl.lines, QStringList({"CONNECT", "VERSION c:\\v.txt"}));

    takeCommandLine(st, {QLatin1Char('@') + dir.filePath(QStringLiteral("missing.txt"))});
    cl = buildCommandLines(st);
    EXPECT_TRUE(cl.lines.isEmpty());
    EXPECT_FALSE(cl.missingFile.isEmpty());
}

TEST(CommandLine, CommandFileNameIsCutTo50)
{
    MainState st;
    takeCommandLine(st, {QLatin1Char('@') + QString(60, QLatin1Char('a'))});
    EXPECT_EQ(buildCommandLines(st).missingFile, QString(50, QLatin1Char('a')));
}

TEST(CommandParser, KeywordAndParameters)
{
    struct Case {
        const char *line, *kw, *p1, *p2, *p3;
    } cases[] = {
        {"connect tlvr a5 prod", "CONNECT", "TLVR", "A5", "PROD"},
        {"SCRIPT \"c:\\my dir\\x.sql\" y", "SCRIPT", "C:\\MY DIR\\X.SQL", "Y", ""},
        {"VERSION", "VERSION", "", "", ""},
        {" CONNECT a b c", "", "CONNECT", "A", "B"},
        {"X   a    b   c   d", "X", "A", "B", "C"},
    };
    for (const Case &c : cases) {
        const Ukaz u = razcleniUkaz(QString::fromLatin1(c.line));
        EXPECT_EQ(u.keyword, c.kw) << c.line;
        EXPECT_EQ(u.p1, c.p1) << c.line;
        EXPECT_EQ(u.p2, c.p2) << c.line;
        EXPECT_EQ(u.p3, c.p3) << c.line;
    }
    // only the first 100 characters after the keyword are read
    const Ukaz u = razcleniUkaz(QStringLiteral("K ") + QString(99, QLatin1Char('a')) + QStringLiteral(" bbb"));
    EXPECT_EQ(u.p1.size(), 99);
    EXPECT_TRUE(u.p2.isEmpty());
}

namespace {
struct Prescan {
    MainState st;
    QMap<QString, QString> stored;   // "INST/USER" -> password
    bool loginDataRead = false;

    void run(const QStringList &args, const QStringList &fileLines = {})
    {
        takeCommandLine(st, args);
        CommandLines cl;
        if (!fileLines.isEmpty()) {
            cl.lines = fileLines;
            cl.fromFile = true;
        } else {
            cl = buildCommandLines(st);
        }
        PrescanServices svc;
        svc.storedPassword = [this](const QString &i, const QString &u) { return stored.value(i + '/' + u); };
        svc.readLoginData = [this](MainState &s) {
            loginDataRead = true;
            s.connUser = QStringLiteral("SAVED");
            s.connPassword = QStringLiteral("pw");
            s.connServer = QStringLiteral("SAVEDDB");
        };
        prescanCommandLines(st, cl, svc);
    }
};
} // namespace

TEST(Prescan, CodeTakesStoredPasswordElseFixedOne)
{
    Prescan a;
    a.run({"TLVR", "2", "PROD"});
    EXPECT_EQ(a.st.connUser, "TLVR");
    EXPECT_EQ(a.st.connServer, "PROD");
    EXPECT_EQ(a.st.connPassword, "FERNO47");
    EXPECT_EQ(a.st.connPasswordUtil, "FERNO47");
    EXPECT_TRUE(a.st.pAutoG);
    EXPECT_FALSE(a.st.p_ScriptAudit);

    Prescan b;
    b.stored["PROD/TLVR"] = "SECRET";
    b.run({"TLVR", "2", "PROD"});
    EXPECT_EQ(b.st.connPassword, "SECRET");
    EXPECT_TRUE(b.st.connPasswordUtil.isEmpty());

    Prescan x;
    x.run({"TLVR", "X", "PROD"});
    EXPECT_TRUE(x.st.connPassword.isEmpty());

    // "Y": the utility password stored for the line's database, not for the settings' server.
    Prescan y;
    y.st.connServer = "SETTINGS";
    y.st.connPasswordUtil = "settings-util";
    y.stored["PROD/VESK_UTIL"] = "PRODUTIL";
    y.run({"TLVR", "Y", "PROD"});
    EXPECT_EQ(y.st.connServer, "PROD");
    EXPECT_EQ(y.st.connPassword, "PRODUTIL");
    EXPECT_EQ(y.st.connPasswordUtil, "PRODUTIL");
}

TEST(Prescan, AuditPasswordWords)
{
    struct Case {
        const char *pass;
        bool audit;
        const char *password;
    } cases[] = {{"A5", true, "PERGOLASE83"}, {"A", true, ""}, {"ABC", false, "ABC"}, {"geslo", false, "GESLO"}};
    for (const Case &c : cases) {
        Prescan p;
        p.run({}, {QStringLiteral("CONNECT TLVR %1 PROD").arg(QLatin1String(c.pass))});
        EXPECT_EQ(p.st.p_ScriptAudit, c.audit) << c.pass;
        EXPECT_EQ(p.st.connPassword, c.password) << c.pass;
    }
}

TEST(Prescan, CommandFileConnectTakesMissingWordsFromTheCommandLine)
{
    Prescan a;
    a.run({"@f.txt", "TLVR", "SECRET", "PROD"}, {"CONNECT"});
    EXPECT_EQ(a.st.connUser, "TLVR");
    EXPECT_EQ(a.st.connPassword, "SECRET");
    EXPECT_EQ(a.st.connServer, "PROD");

    Prescan b;
    b.run({"@f.txt", "TLVR", "SECRET", "PROD"}, {"CONNECT X"});
    EXPECT_EQ(b.st.connUser, "X");
    EXPECT_EQ(b.st.connPassword, "SECRET");
    EXPECT_EQ(b.st.connServer, "PROD");
}

TEST(Prescan, ServerFollowsThePasswordWord)
{
    Prescan a;
    a.st.connServer = "FROMINI";
    a.run({}, {"CONNECT TLVR SECRET"});
    EXPECT_TRUE(a.st.connServer.isEmpty());

    Prescan b;
    b.st.connServer = "FROMINI";
    b.run({}, {"CONNECT TLVR"});
    EXPECT_EQ(b.st.connServer, "FROMINI");
}

TEST(Prescan, OnlyTheFirstConnectIsApplied)
{
    Prescan p;
    p.run({}, {"CONNECT TLVR ONE DB1", "CONNECT ZENTOR TWO DB2"});
    EXPECT_EQ(p.st.connUser, "TLVR");
    EXPECT_EQ(p.st.connPassword, "ONE");
    EXPECT_EQ(p.st.connServer, "DB1");
}

TEST(Prescan, LoginDataFlagsActOnALaterConnectWithoutPassword)
{
    Prescan use;
    use.run({}, {"USELOGINDATA", "SAVELOGINDATA", "CONNECT", "LANGUAGE slo", "CLEARLOGINDATA"});
    EXPECT_TRUE(use.loginDataRead);
    EXPECT_EQ(use.st.connUser, "SAVED");
    EXPECT_TRUE(use.st.bHaveToSaveLoginData);
    EXPECT_TRUE(use.st.bClearLoginData);
    EXPECT_EQ(use.st.currLanguage, "SLO");

    Prescan after;
    after.run({}, {"CONNECT TLVR", "USELOGINDATA"});
    EXPECT_FALSE(after.loginDataRead);
    EXPECT_TRUE(after.st.bUseLoginData);
    EXPECT_FALSE(after.st.bHaveToSaveLoginData);
}

TEST(Texts, LanguageAndCaption)
{
    MainState st;
    st.currLanguage = "SLO";
    setMessageTexts(st);
    EXPECT_EQ(st.nizMain, "PL/SQL urejevalnik");
    EXPECT_EQ(st.nizDone, "Narejeno.");
    st.currLanguage = "ANG";
    setMessageTexts(st);
    EXPECT_EQ(st.nizEnd, "DO YOU REALY WANT TO END PROGRAM?");
    st.connUser = "TLVR";
    st.connServer = "PROD";
    st.ORACLEVersionAll = "19.0.0.0.0";
    st.p_verzijaPLSQL = versionText("1.0.0.1", "01.02.2024");
    EXPECT_EQ(mainCaption(st, true),
              "PL/SQL Editor  TLVR@PROD  Oracle:19.0.0.0.0  (MULTIUSER)     Ver.1.0.0.1 (01.02.2024) ");
    EXPECT_EQ(mainCaption(st, false), "PL/SQL Editor  TLVR@PROD  Oracle:19.0.0.0.0     Ver.1.0.0.1 (01.02.2024) ");
}
