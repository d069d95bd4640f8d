/*
 * Checks the shell's text services against literal inputs: path splitting, schema name and
 * template substitution, macro parsing, owner lookup, and the rewriting of queries. Many of the
 * functions work from their arguments alone, while zamenjave, parseMacros and the owner lookups
 * also take a MainState that the test fills by hand, so no database is needed. parseMacros leaves
 * its result in that state too, which is why each macro test starts with a fresh one.
 */
#include "shell/services.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST(FileDirName, SplitsAtTheLastSeparator)
{
    QString name, dir;
    FileDirName(QStringLiteral("c:\\prenos\\sub\\x.sql"), name, dir);
    EXPECT_EQ(name, "x.sql");
    EXPECT_EQ(dir, "c:\\prenos\\sub\\");
    // Both strings still hold the previous result, so a path without a separator must actively
    // empty dir.
    FileDirName(QStringLiteral("x.sql"), name, dir);
    EXPECT_EQ(name, "x.sql");
    EXPECT_TRUE(dir.isEmpty());
    // The name is cut to 100 characters, here from 120, while the directory keeps its full text
    // and closing separator.
    FileDirName(QStringLiteral("/home/u/") + QString(120, QLatin1Char('n')), name, dir);
    EXPECT_EQ(name.size(), 100);
    EXPECT_EQ(dir, "/home/u/");
}

// The kind selects the matching rule. SKRIPTA replaces a name that follows a delimiter such as a
// space, quote, bracket, plus or line feed, so "TLVR.X" at the very start stays. UKAZ wants a
// space after the name, so "CONNECT TLVR.X" stays as well. ZDR turns into GOZU3, which differs
// from currUserAsTlvr in its first letter.
TEST(Zamenjave, HostedSchemaNames)
{
    MainState st;
    st.currUserAsTlvr = "ZOZU3";
    st.currUserAsZentor = "ZOZE3";
    struct Case {
        const char *kind, *in, *out;
    } cases[] = {
        {"SKRIPTA", "select * from tlvr.kupci", "select * from ZOZU3.kupci"},
        {"SKRIPTA", "TLVR.X", "TLVR.X"},
        {"SKRIPTA", "select xTLVR.X from d", "select xTLVR.X from d"},
        {"SKRIPTA", "grant select on t TO ZDR;", "grant select on t TO GOZU3;"},
        {"SKRIPTA", "owner='TLVR' and (zentor.a=1)", "owner='ZOZU3' and (ZOZE3.a=1)"},
        {"SKRIPTA", "x\nTLVR.a+TLVR.b", "x\nZOZU3.a+ZOZU3.b"},
        {"UKAZ", "CONNECT TLVR 2 PROD", "CONNECT ZOZU3 2 PROD"},
        {"UKAZ", "CONNECT TLVR.X", "CONNECT TLVR.X"},
        {"UKAZ", "GRANT x TO ZENTOR ", "GRANT x TO ZOZE3 "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zamenjave(st, QString::fromLatin1(c.in), QString::fromLatin1(c.kind)), c.out) << c.in;
}

TEST(Zamenjaj, AdjacentOccurrenceDoesNotCount)
{
    // The first AB becomes x, but the one touching it is left; with a space between them both
    // change. The search ignores case, since "ab" finds "AB".
    EXPECT_EQ(zamenjaj(QStringLiteral(" ABAB"), QStringLiteral("AB"), QStringLiteral("x")), " xAB");
    EXPECT_EQ(zamenjaj(QStringLiteral(" AB AB"), QStringLiteral("ab"), QStringLiteral("x")), " x x");
}

// Only the last semicolon goes, and blanks or line ends after it remain. A PL/SQL block needs its
// closing semicolon, so a nearby END in either case keeps it: in "end pck_x;" END starts 9
// characters before the semicolon.
TEST(VenPodpicje, FinalSemicolon)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"drop table x;", "drop table x"},
        {"drop table x;  \r\n", "drop table x  \r\n"},
        {"begin null; END;", "begin null; END;"},
        {"begin null; end pck_x;\r\n", "begin null; end pck_x;\r\n"},
        {"create table t (a number)", "create table t (a number)"},
        {";", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(f_venPodpicje(QString::fromLatin1(c.in)), c.out) << c.in;
    // END farther than 11 characters before the ";" does not protect it
    EXPECT_EQ(f_venPodpicje(QStringLiteral("end x; update abcdefgh;")), "end x; update abcdefgh");
}

// brezNL drops the line feeds and leaves the carriage returns. A descriptor starting with # is
// read as a character code, so "#9" is a tab and "#x" throws; other text comes back as it is.
TEST(Helpers, BrezNLAndDescriptor)
{
    EXPECT_EQ(brezNL(QStringLiteral("a\r\nb\r\n")), "a\rb\r");
    EXPECT_EQ(pretvoriDescriptor(QStringLiteral("#9")), "\t");
    EXPECT_EQ(pretvoriDescriptor(QStringLiteral(";")), ";");
    EXPECT_THROW(pretvoriDescriptor(QStringLiteral("#x")), EConvertError);
}

// The clipboard text replaces each ":?", with a capital at the start of the template or after "="
// and "(", but not after a space. Empty text, or text of 11 characters, leaves a plain "?". With
// true the result is wrapped in carriage returns.
TEST(InsertTemplate, FillsPlaceholders)
{
    // The result ends in a NUL, which must be built from a QChar because a "\0" inside a plain
    // literal would end the string there.
    const QString nul(QChar(0));
    EXPECT_EQ(prepareInsertTemplate(false, QStringLiteral("x=:?"), QStringLiteral("abc")), "x=Abc" + nul);
    EXPECT_EQ(prepareInsertTemplate(false, QStringLiteral("x=:?"), QString()), "x=?" + nul);
    EXPECT_EQ(prepareInsertTemplate(false, QStringLiteral("x=:?"), QStringLiteral("12345678901")), "x=?" + nul);
    EXPECT_EQ(prepareInsertTemplate(false, QStringLiteral(":? in (:?) or :?"), QStringLiteral("ab")),
              "Ab in (Ab) or ab" + nul);
    EXPECT_EQ(prepareInsertTemplate(true, QStringLiteral("x"), QStringLiteral("a")), "\rx\r" + nul);
    EXPECT_EQ(clipboardForTemplate(QString(11, QLatin1Char('c'))), QString());
    EXPECT_EQ(clipboardForTemplate(QStringLiteral("abc")), "abc");
}

TEST(Macros, ParsesShortcutsAndPopups)
{
    MainState st;
    st.currMacros = QStringLiteral("ignored\r\n#a\r\nselect\r\n* from x\r\n/Title one\r\nbody\r\n\r\n#b\r\n");
    EXPECT_TRUE(parseMacros(st));
    // Position in mcKeys matches position in mcMacro: "a" goes with the select text and "b" with
    // the empty body.
    EXPECT_EQ(st.mcKeys, "ab");
    EXPECT_EQ(st.mcUkaz, 2);
    EXPECT_EQ(st.mcMacro, QStringList({"select\r\n* from x", ""}));
    EXPECT_EQ(st.nrMacros, 1);
    EXPECT_EQ(st.mcMacroHeader, QStringList({"Title one"}));
    EXPECT_EQ(st.stMacro, QStringList({"body\r\n"}));
    // parsed once per run
    st.currMacros = QStringLiteral("#z\r\n");
    EXPECT_TRUE(parseMacros(st));
    EXPECT_EQ(st.mcKeys, "ab");
}

// 28 popups go in and 25 stay, numbered 0 to 24, so the last stored body is b24 and the call
// returns false.
TEST(Macros, TablesAreBounded)
{
    MainState st;
    QString text;
    for (int i = 0; i < 27; ++i)
        text += QStringLiteral("/t%1\r\nb%1\r\n").arg(i);
    text += QStringLiteral("/") + QString(60, QLatin1Char('h')) + QStringLiteral("\r\n");
    st.currMacros = text;
    EXPECT_FALSE(parseMacros(st));
    EXPECT_EQ(st.nrMacros, 25);
    EXPECT_EQ(st.stMacro.last(), "b24");
}

TEST(Owners, LookupAndPrefixBeforeCaret)
{
    MainState st;
    st.connUser = "TLVR";
    st.p_objektiLastnik = {"TLVR", "ZENTOR"};
    // Each entry lists the objects of the owner at the same index. Semicolons on both sides of
    // every name let a lookup match whole names.
    st.p_objektiNiz = {";KUPCI_TABELA;", ";ZENTOR_TABELA;KUPCI_TABELA;"};
    st.p_objektiStevec = 2;
    EXPECT_EQ(NajdiLastnika(st, "ZENTOR_TABELA"), "ZENTOR.");
    // The name is in both lists; TLVR is the first owner and also the connected user.
    EXPECT_EQ(NajdiLastnika(st, "KUPCI_TABELA"), "TLVR.");
    EXPECT_EQ(NajdiLastnika(st, "NONE"), "");

    int pos = 0;
    EXPECT_EQ(NajdiLastnikPred(st, "select * from zentor_tabela", false, pos), "ZENTOR.");
    // pos is the zero-based index of the space before the word, which itself starts at 14. An
    // own-schema object also gives an empty prefix but still sets pos, while -1 means there is
    // nothing to look up.
    EXPECT_EQ(pos, 13);
    EXPECT_EQ(NajdiLastnikPred(st, "select * from zentor_tabela ", true, pos), "ZENTOR.");
    EXPECT_EQ(NajdiLastnikPred(st, "select * from kupci_tabela", false, pos), "");   // own schema
    EXPECT_EQ(pos, 13);
    EXPECT_EQ(NajdiLastnikPred(st, "select * from short", false, pos), "");
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(NajdiLastnikPred(st, "x.zentor_tabela", false, pos), "");
    EXPECT_EQ(pos, -1);
}

// A query that already has an alias gets E.rowid in front. Otherwise the table gets the alias xxx,
// the columns and "EMP." qualifiers follow it, and rowid goes last in the select list; an
// unqualified EMPNO in the WHERE stays. Text that mentions rowid or isn't a select comes back
// unchanged.
TEST(LiveQuery, MakesSingleTableQueriesEditable)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"select E.NAME from EMP E where E.ID=1", "select E.rowid,E.NAME from EMP E where E.ID=1"},
        {"SELECT ID, NAME FROM EMP WHERE EMP.ID = 1", "SELECT xxx.ID, xxx.NAME,rowid FROM EMP xxx WHERE xxx.ID = 1"},
        {"select *\r\nfrom emp\r\norder by emp.id", "select xxx.*,rowid\r\nfrom emp xxx\r\norder by xxx.id"},
        {"select empno from EMP where EMPNO>1", "select xxx.empno,rowid from EMP xxx where EMPNO>1"},
        {"select rowid, a from t", "select rowid, a from t"},
        {"select a from t x where rowid is not null", "select a from t x where rowid is not null"},
        {"update t set a=1", "update t set a=1"},
    };
    for (const Case &c : cases) {
        QString err;
        EXPECT_EQ(postaviLiveQuery(QString::fromLatin1(c.in), &err), c.out) << c.in;
        EXPECT_TRUE(err.isEmpty());
    }
    QString err;
    // A grouped row has no single rowid, so the query is returned as it was, with a message in
    // err.
    const QString g = QStringLiteral("select a, count(*) from t group by a");
    EXPECT_EQ(postaviLiveQuery(g, &err), g);
    EXPECT_EQ(err, "SQL stavek z GROUP BY ukazom ne morem pretvoriti v LIVE");
}

// Two digits count as the major version only if the dot follows them: "19.0" gives 19, but "123.4"
// gives 1. The minor is the one character after the dot, digit or not.
TEST(OracleVersion, MajorAndMinor)
{
    struct Case {
        const char *full, *major, *minor;
    } cases[] = {{"9.2.0", "9", "2"}, {"19.0.0.0.0", "19", "0"}, {"10.2.0.4", "10", "2"},
                 {"8.xxx", "8", "x"}, {"123.4", "1", "4"}, {"", "", ""}};
    for (const Case &c : cases) {
        QString major, minor;
        parseOracleVersion(QString::fromLatin1(c.full), major, minor);
        EXPECT_EQ(major, c.major) << c.full;
        EXPECT_EQ(minor, c.minor) << c.full;
    }
    EXPECT_EQ(versionFromBanner("Oracle Database 11g Enterprise Edition Release 11.2.0.4.0 - 64bit"), "11.2.0.4.0");
    // The "19c" in the product name doesn't count as a version, so the result is empty.
    EXPECT_EQ(versionFromBanner("Oracle Database 19c Enterprise Edition"), "");
}

// Case is ignored and a partial name is enough, so "PRO" finds PROD=TRUE. For "prod" that line
// comes first and prod=false has no effect. No match gives false.
TEST(VecInstalacij, FirstMatchingLineDecides)
{
    const QStringList lines = {"TEST=FALSE", "PROD=TRUE", "prod=false"};
    EXPECT_TRUE(vecInstalacij(lines, "prod"));
    EXPECT_FALSE(vecInstalacij(lines, "test"));
    EXPECT_FALSE(vecInstalacij(lines, "TESTX"));
    EXPECT_TRUE(vecInstalacij(lines, "PRO"));
    EXPECT_FALSE(vecInstalacij({}, "PROD"));
}

TEST(Header, OrganisationLines)
{
    const QStringList h = organisationHeader("Zavod", "Cesta 1", "Ljubljana", "01 234");
    // ASSERT stops the test here, because indexing a shorter list would go out of range.
    ASSERT_EQ(h.size(), 8);
    EXPECT_EQ(h[0], QString(48, QLatin1Char('*')));
    EXPECT_EQ(h[1], "ZAVOD");
    EXPECT_EQ(h[2], "Cesta 1,Ljubljana");
    EXPECT_EQ(h[3], "01 234");
    EXPECT_EQ(h[4], h[0]);
}
