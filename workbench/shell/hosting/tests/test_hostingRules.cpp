// Rules of the hosted installations: names, user and rights statements, the
// removal plan, the delete condition and the import-log extractor.
#include "shell/hosting/hostingRules.h"

#include <gtest/gtest.h>

using namespace vesk::hosting;

TEST(HostingRules, PlainIdentifiersOnly)
{
    // Passing texts begin with a letter and go on with letters, digits, $, # or _. A leading digit
    // or underscore, a blank, a quote, a semicolon, a dash or a letter outside ASCII fails the
    // whole text, which keeps something like ZOZU1 CASCADE from adding a clause to a statement.
    struct Case {
        const char *text;
        bool ok;
    } cases[] = {
        {"ZOZU1", true},          {"tlvr", true},   {"A$#_9", true},  {"", false},
        {"ZOZU1 CASCADE", false}, {"1ZOZU", false}, {"_ZOZU", false}, {"ab'c", false},
        {"\"ZOZU1\"", false},     {"GESLO;", false}, {"čas", false},  {"ZOZU1--", false},
    };
    // The texts are decoded as UTF-8 so that the č of "čas" reaches the check as one letter and
    // not as two bytes.
    for (const Case &c : cases)
        EXPECT_EQ(jeIdentifikator(QString::fromUtf8(c.text)), c.ok) << c.text;
    // The length limit is 30 characters, inclusive.
    EXPECT_TRUE(jeIdentifikator(QString(30, QLatin1Char('A'))));
    EXPECT_FALSE(jeIdentifikator(QString(31, QLatin1Char('A'))));
    // The error text doubles as the result: empty for a usable name, otherwise a message that
    // quotes the refused name.
    EXPECT_TRUE(napakaIdentifikatorja(QStringLiteral("Uporabnik"), QStringLiteral("ZOZU1")).isEmpty());
    EXPECT_TRUE(napakaIdentifikatorja(QStringLiteral("Uporabnik"), QStringLiteral("ZOZU1 CASCADE"))
                    .contains(QStringLiteral("ZOZU1 CASCADE")));
}

TEST(HostingRules, NamesOfANewInstallation)
{
    // The new index is one above the argument, so 0 gives installation 1 and 6 gives 7; the same
    // number ends both proposed names.
    const Instalacija first = novaInstalacija(0, QString());
    EXPECT_EQ(first.userIndex, 1);
    EXPECT_EQ(first.userName, QStringLiteral("ZOZU1"));
    EXPECT_EQ(first.userTlvr, QStringLiteral("ZOZU1"));
    EXPECT_EQ(first.userZentor, QStringLiteral("DEZA1"));
    const Instalacija seventh = novaInstalacija(6, QStringLiteral("HOST"));
    EXPECT_EQ(seventh.userIndex, 7);
    EXPECT_EQ(seventh.instance, QStringLiteral("HOST"));
    EXPECT_EQ(seventh.userTlvr, QStringLiteral("ZOZU7"));
    EXPECT_EQ(seventh.userZentor, QStringLiteral("DEZA7"));
    // The role is "G" + the TLVR user without its first character.
    EXPECT_EQ(vlogaInstalacije(seventh.userTlvr), QStringLiteral("GOZU7"));
    EXPECT_EQ(vlogaInstalacije(QStringLiteral("TLVR")), QStringLiteral("GLVR"));
    // An I, the index, then the name in capitals: 3 and janez give I3JANEZ. The I4 and I7 names in
    // the tests below have the same shape.
    EXPECT_EQ(kopiranUporabnik(3, QStringLiteral("janez")), QStringLiteral("I3JANEZ"));
}

TEST(HostingRules, UserStatements)
{
    const QStringList s = stavkiShemskegaUporabnika(QStringLiteral("ZOZU1"), QStringLiteral("Z1"));
    // A list of another length ends the test here, before s[0] to s[2] are read.
    ASSERT_EQ(s.size(), 3);
    // The comparison is exact, down to the two blanks before "temporary".
    EXPECT_EQ(s[0], QStringLiteral("CREATE USER ZOZU1 IDENTIFIED BY Z1 default tablespace tlvr_pr  temporary tablespace temp"));
    EXPECT_EQ(s[1], QStringLiteral("GRANT CONNECT,ZDR,DBA TO ZOZU1"));
    // Only the two ends of the long privilege list are fixed; what stands between them can change
    // without touching this test.
    EXPECT_TRUE(s[2].startsWith(QStringLiteral("GRANT EXECUTE ANY PROCEDURE,")));
    EXPECT_TRUE(s[2].endsWith(QStringLiteral(" DROP ANY SEQUENCE TO ZOZU1")));

    Instalacija row = novaInstalacija(0, QString());
    // The row carries the new passwords, A and B; the table below supplies the old ones they are
    // compared with.
    row.passTlvr = QStringLiteral("A");
    row.passZentor = QStringLiteral("B");
    // Only a changed password gets an ALTER USER, the TLVR user's first. Old X and B against new A
    // and B differ in the first alone and give one statement; X and Y differ in both and give two.
    struct Case {
        const char *oldTlvr, *oldZentor;
        QStringList expected;
    } cases[] = {
        {"A", "B", {}},
        {"X", "B", {QStringLiteral("ALTER USER ZOZU1 IDENTIFIED BY A")}},
        {"X", "Y", {QStringLiteral("ALTER USER ZOZU1 IDENTIFIED BY A"), QStringLiteral("ALTER USER DEZA1 IDENTIFIED BY B")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stavkiSpremembeGesel(row, QLatin1String(c.oldTlvr), QLatin1String(c.oldZentor)), c.expected)
            << c.oldTlvr << c.oldZentor;
    // Old Y still differs from the row's B, but with no user name there is nobody to alter, so the
    // list must stay empty.
    row.userZentor.clear();
    EXPECT_EQ(stavkiSpremembeGesel(row, QStringLiteral("A"), QStringLiteral("Y")), QStringList());
}

TEST(HostingRules, RightsPlan)
{
    // The mix covers each way an object is treated: tables and views get ALL, code gets EXECUTE,
    // triggers and sequences get nothing, and PCKSEMAPHORSERVER is passed over although it is a
    // package. "Mixed" must come out in quotes, because Oracle folds an unquoted name to capitals.
    const QVector<ObjektSheme> objekti{
        {QStringLiteral("ARTIKLI"), QStringLiteral("TABLE")},
        {QStringLiteral("V_ARTIKLI"), QStringLiteral("VIEW")},
        {QStringLiteral("PRERACUN"), QStringLiteral("PROCEDURE")},
        {QStringLiteral("F_CENA"), QStringLiteral("FUNCTION")},
        {QStringLiteral("PCKCENE"), QStringLiteral("PACKAGE")},
        {QStringLiteral("PCKCENE"), QStringLiteral("PACKAGE BODY")},
        {QStringLiteral("PCKSEMAPHORSERVER"), QStringLiteral("PACKAGE")},
        {QStringLiteral("PCKSEMAPHORSERVER"), QStringLiteral("PACKAGE BODY")},
        {QStringLiteral("BTARTIKLI"), QStringLiteral("TRIGGER")},
        {QStringLiteral("SEQ_ART"), QStringLiteral("SEQUENCE")},
        {QStringLiteral("Mixed"), QStringLiteral("TABLE")},
    };
    // X asks for the object grants, in the order of the objects. PCKCENE appears twice because its
    // specification and its body are separate entries and neither is dropped as a duplicate.
    const QList<QStringList> x = planPravic(QStringLiteral("ZOZU7"), QStringLiteral("X"), objekti, {});
    const QList<QStringList> expected{
        {QStringLiteral("GRANT ALL ON ARTIKLI TO GOZU7")},
        {QStringLiteral("GRANT ALL ON V_ARTIKLI TO GOZU7")},
        {QStringLiteral("GRANT EXECUTE ON PRERACUN TO GOZU7")},
        {QStringLiteral("GRANT EXECUTE ON F_CENA TO GOZU7")},
        {QStringLiteral("GRANT EXECUTE ON PCKCENE TO GOZU7")},
        {QStringLiteral("GRANT EXECUTE ON PCKCENE TO GOZU7")},
        {QStringLiteral("GRANT ALL ON \"Mixed\" TO GOZU7")},
    };
    EXPECT_EQ(x, expected);

    // G asks for the role and its members. CREATE ROLE has to come first since the next grants
    // name the role. IOZU7 and FOZU7 are the TLVR user with its first character replaced, as the
    // role name is.
    const QList<QStringList> g = planPravic(QStringLiteral("ZOZU7"), QStringLiteral("G"), objekti, {});
    const QList<QStringList> expectedG{
        {QStringLiteral("CREATE ROLE GOZU7")},       {QStringLiteral("GRANT GOZU7 TO IOZU7")},
        {QStringLiteral("GRANT GOZU7 TO FOZU7")},    {QStringLiteral("GRANT iGrupa TO IOZU7")},
        {QStringLiteral("GRANT iGrupa TO FOZU7")},   {QStringLiteral("REVOKE ZDR FROM IOZU7")},
        {QStringLiteral("REVOKE ZDR FROM FOZU7")},
    };
    EXPECT_EQ(g, expectedG);
    // The letters combine: 7 lists for G and 7 for X make 14.
    EXPECT_EQ(planPravic(QStringLiteral("ZOZU7"), QStringLiteral("GX"), objekti, {}).size(), 14);

    // A failing role grant skips that user's iGrupa; a stored name that is no identifier is left out.
    const QList<QStringList> u = planPravic(QStringLiteral("ZOZU7"), QStringLiteral("U"), objekti,
                                            {QStringLiteral("I7ANA"), QStringLiteral("I7X CASCADE")});
    // Both statements share one inner list because the second depends on the first; in the plans
    // above each statement stands in a list of its own.
    const QList<QStringList> expectedU{{QStringLiteral("GRANT GOZU7 TO I7ANA"), QStringLiteral("GRANT iGrupa TO I7ANA")}};
    EXPECT_EQ(u, expectedU);
}

TEST(HostingRules, RemovalOfInstallationFour)
{
    // Argument 3 gives index 4, with ZOZU4 and DEZA4 as the installation's own users.
    Instalacija inst = novaInstalacija(3, QStringLiteral("HOST"));
    inst.userName = QStringLiteral("TRGOVINA4");  // a renamed installation keeps its statements under USERNAME
    const BrisanjeInstalacije b =
        planBrisanja(inst, {QStringLiteral("I4ANA"), QStringLiteral("I4BOR"), QStringLiteral("ZOZU1 CASCADE")});
    EXPECT_EQ(b.userIndex, 4);
    EXPECT_EQ(b.lastnikSkript, QStringLiteral("TRGOVINA4"));
    EXPECT_EQ(b.dropUser, QStringList({QStringLiteral("DROP USER I4ANA"), QStringLiteral("DROP USER I4BOR")}));
    // A refused name is handed back separately, so that a caller can report it; it gets no DROP
    // USER.
    EXPECT_EQ(b.zavrnjeni, QStringList{QStringLiteral("ZOZU1 CASCADE")});
    // The installation's two schema users must not slip into the list of application users to
    // drop.
    for (const QString &s : b.dropUser) {
        EXPECT_FALSE(s.contains(QStringLiteral("ZOZU4")));
        EXPECT_FALSE(s.contains(QStringLiteral("DEZA4")));
    }
}

TEST(HostingRules, DeleteConditionIsBound)
{
    // Both "%" and an empty text mean no restriction. The expected conditions are compared
    // exactly, including the doubled blanks. In the full case the day is included by adding one:
    // 01.01.2020 becomes "before 02.01.2020 00:00", which still takes a script run at 10:30 that
    // day.
    struct Case {
        const char *manjse, *enaka, *od;
        const char *where;
        QStringList binds;
    } cases[] = {
        {"%", "%", "%", "", {}},
        {"", "", "", "", {}},
        {"%", "ABC", "%", " where  script_name like :enaka || '%'", {QStringLiteral("enaka")}},
        {"M", "%", "", " where script_name <= :manjse", {QStringLiteral("manjse")}},
        {"M", "M%", "01.01.2020",
         " where script_name <= :manjse and  script_name like :enaka || '%' and  script_date < to_date(:od,'DD.MM.YYYY') + 1",
         {QStringLiteral("manjse"), QStringLiteral("enaka"), QStringLiteral("od")}},
    };
    for (const Case &c : cases) {
        const PogojBrisanja p = pogojBrisanja(QLatin1String(c.manjse), QLatin1String(c.enaka), QLatin1String(c.od));
        EXPECT_EQ(p.where, QLatin1String(c.where)) << c.manjse << c.enaka << c.od;
        // Names are compared in order, so the binds must follow the placeholders of the statement.
        QStringList names;
        for (const auto &b : p.binds)
            names << b.first;
        EXPECT_EQ(names, c.binds);
    }
    // Quotes stay in the bound value, never in the statement.
    const PogojBrisanja q = pogojBrisanja(QStringLiteral("%"), QStringLiteral("X' or 1=1 --"), QStringLiteral("%"));
    EXPECT_FALSE(q.where.contains(QStringLiteral("1=1")));
    // The other two filters are "%" and bind nothing, which puts this value at position 0.
    EXPECT_EQ(q.binds.value(0).second.toString(), QStringLiteral("X' or 1=1 --"));
    // The date is bound as the database reads DD.MM.YYYY; a text that is no date gives no condition.
    struct DateCase {
        // A null `bound` marks a text that must be refused.
        const char *typed, *bound;
    } dates[] = {{"1.2.2020", "01.02.2020"}, {" 31.12.1999 ", "31.12.1999"}, {"xyz", nullptr},
                 {"32.01.2020", nullptr},    {"2020-01-01", nullptr},        {"01.01.2020 or 1=1", nullptr}};
    for (const DateCase &c : dates) {
        const PogojBrisanja d = pogojBrisanja(QStringLiteral("%"), QStringLiteral("%"), QLatin1String(c.typed));
        // An accepted date is rewritten with two-digit day and month and without outer blanks:
        // 1.2.2020 is bound as 01.02.2020.
        if (c.bound) {
            EXPECT_TRUE(d.napaka.isEmpty()) << c.typed;
            EXPECT_EQ(d.binds.value(0).second.toString(), QLatin1String(c.bound)) << c.typed;
        } else {
            // An empty condition is also what "no restriction" looks like in the first table, so a
            // caller has to look at `napaka` before it uses `where`; otherwise a mistyped date
            // would select every row.
            EXPECT_TRUE(d.where.isEmpty()) << c.typed;
            EXPECT_TRUE(d.napaka.contains(QLatin1String(c.typed))) << c.typed;
        }
    }
    // The proposed pattern is the first letter and a "%"; with no text it falls back to "%", which
    // restricts nothing.
    EXPECT_EQ(enakaIzManjse(QStringLiteral("SKR100")), QStringLiteral("S%"));
    EXPECT_EQ(enakaIzManjse(QString()), QStringLiteral("%"));
}

TEST(HostingRules, CompileAndObjectTexts)
{
    // A package body is no object type of its own in ALTER: the statement names the PACKAGE, and
    // the word after COMPILE tells the two parts apart.
    EXPECT_EQ(prevediStavek(QStringLiteral("PACKAGE BODY"), QStringLiteral("ZOZU1"), QStringLiteral("PCK")),
              QStringLiteral("ALTER PACKAGE ZOZU1.PCK COMPILE BODY"));
    EXPECT_EQ(prevediStavek(QStringLiteral("PACKAGE"), QStringLiteral("ZOZU1"), QStringLiteral("PCK")),
              QStringLiteral("ALTER PACKAGE ZOZU1.PCK COMPILE PACKAGE"));
    // Types without parts leave the blank after COMPILE with nothing behind it.
    EXPECT_EQ(prevediStavek(QStringLiteral("VIEW"), QStringLiteral("ZOZU1"), QStringLiteral("V1")),
              QStringLiteral("ALTER VIEW ZOZU1.V1 COMPILE "));
    // Line ends of the stored source become CR LF, and the last line gets one although its source
    // had none.
    EXPECT_EQ(ddlIzVira({QStringLiteral("procedure p is\n"), QStringLiteral("begin null; end;")}),
              QStringLiteral("CREATE OR REPLACE procedure p is\r\nbegin null; end;\r\n"));
    // No source must give no statement, not a bare CREATE OR REPLACE.
    EXPECT_EQ(ddlIzVira({}), QString());
    EXPECT_EQ(ddlProzilca(QStringLiteral("tr1 before insert on t1"), QStringLiteral("begin null; end;")),
              QStringLiteral("CREATE OR REPLACE TRIGGER tr1 before insert on t1\r\nbegin null; end;"));
    EXPECT_EQ(ddlPogleda(QStringLiteral("V1"), QStringLiteral("select 1 x from dual")),
              QStringLiteral("CREATE OR REPLACE VIEW V1 AS select 1 x from dual"));
}

TEST(HostingRules, LineOperations)
{
    struct Case {
        const char *in, *out;
    } quotes[] = {
        {"", ""},                         // nothing to read past
        {" \"BEGIN\"", "  BEGIN"},        // the first character is kept twice
        {"\"END;\"", "END;"},
        {" \"CREATE TRIGGER \"ZOZU1\".\"T\" \"", "  CREATE TRIGGER ZOZU1.T "},
        {"X", "X"},
        {"\"", ""},
        {"AB", "AA"},
    };
    // Quotes are dropped, the first character is doubled and the last one is not reached: AB gives
    // AA. A logged statement ends in its closing quote, so there the lost character is not part of
    // the text.
    for (const Case &c : quotes)
        EXPECT_EQ(brezNarekovajev(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;
    // Only blanks in front go; those inside and at the end stay.
    Case blanks[] = {{"abc", "abc"}, {"   abc ", "abc "}, {"    ", ""}, {"", ""}, {"a  b", "a  b"}};
    for (const Case &c : blanks)
        EXPECT_EQ(brezVodilnihPresledkov(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;
    // The result also ends at 100 characters: a blank and 150 x give 100 x.
    EXPECT_EQ(brezVodilnihPresledkov(QLatin1Char(' ') + QString(150, QLatin1Char('x'))), QString(100, QLatin1Char('x')));
    // Pass 1 names the log after the user; pass 2 puts f in place of the first character, so both
    // logs can lie in one directory.
    EXPECT_EQ(imeLogDatoteke(QStringLiteral("/log/"), QStringLiteral("ZOZU3"), 1), QStringLiteral("/log/ZOZU3.log"));
    EXPECT_EQ(imeLogDatoteke(QStringLiteral("/log/"), QStringLiteral("ZOZU3"), 2), QStringLiteral("/log/fOZU3.log"));
}

namespace {
// A line of the import log: the statement's text in double quotes after a blank.
QString logLine(const QString &text)
{
    // Once the quotes are removed such a line begins with two blanks, which is why the expected
    // texts below are indented.
    return QStringLiteral(" \"") + text + QLatin1Char('"');
}
} // namespace

TEST(HostingRules, TriggersFromAnImportLog)
{
    const QString cut = QStringLiteral("  IF :NEW.ID IS NULL THEN SELECT SEQ_ART.NEXTVAL INTO :NEW.ID FROM DUAL; END IF;");
    // Guards the sample itself: if the text above is edited, the cut must still fall inside END,
    // or the joining of lines is no longer tested.
    ASSERT_EQ(cut.mid(75), QStringLiteral("D IF;"));
    const QString long75 = cut.left(75);     // the log cuts it: 75 characters, the rest on the next line
    // Three triggers among other messages. The inner "BEGIN NULL; END;" must not finish the first
    // one; only a line that holds END; alone does, in capitals or small letters.
    const QStringList lines{
        QStringLiteral("IMP-00017: following statement failed with ORACLE error 4098:"),
        logLine(QStringLiteral("CREATE TRIGGER \"ZOZU1\".BTART BEFORE INSERT ON \"ARTIKLI\" FOR EACH ROW ")),
        logLine(QStringLiteral("BEGIN")),
        logLine(long75),
        logLine(QStringLiteral("  ") + cut.mid(75)),
        logLine(QStringLiteral("  BEGIN NULL; END;")),
        logLine(QStringLiteral("END;")),
        QStringLiteral("IMP-00041: Warning: object created with compilation warnings"),
        logLine(QStringLiteral("BEGIN")),  // outside a trigger: not collected
        logLine(QStringLiteral("CREATE TRIGGER \"ZOZU1\".BTX AFTER DELETE ON \"X\" ")),
        logLine(QStringLiteral("begin")),
        logLine(QString(74, QLatin1Char('-'))),  // 76 characters read: not cut
        logLine(QStringLiteral("  null;")),
        logLine(QString(75, QLatin1Char('-'))),  // 77 characters read, then END;: a new line
        logLine(QStringLiteral("end;")),
        logLine(QStringLiteral("CREATE TRIGGER \"ZOZU1\".BTOPEN BEFORE INSERT ON \"Y\" ")),
        logLine(QStringLiteral("BEGIN")),  // the log ends before its END;
    };
    const QVector<ProzilecIzLoga> t = prozilciIzLoga(lines);
    // BTART and BTX are complete; BTOPEN is dropped because the log stops inside it.
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].header, QStringLiteral("  CREATE TRIGGER ZOZU1.BTART BEFORE INSERT ON ARTIKLI FOR EACH ROW "));
    // Lines are joined with CR LF, except after a cut one: its continuation loses its leading
    // blanks and is glued on, so "EN" and "D IF;" become END IF; again.
    EXPECT_EQ(t[0].text, t[0].header + QStringLiteral("\r\n  BEGIN\r\n  ") + cut +
                             QStringLiteral("\r\n    BEGIN NULL; END;\r\n  END;"));
    // With the two blanks these lines have 76 and 77 characters. Only 77 counts as cut, and even
    // then a closing end; starts a line of its own.
    const QString dashes74 = QStringLiteral("  ") + QString(74, QLatin1Char('-'));
    const QString dashes75 = QStringLiteral("  ") + QString(75, QLatin1Char('-'));
    EXPECT_EQ(t[1].text, QStringLiteral("  CREATE TRIGGER ZOZU1.BTX AFTER DELETE ON X \r\n  begin\r\n") + dashes74 +
                             QStringLiteral("\r\n    null;\r\n") + dashes75 + QStringLiteral("\r\n  end;"));
    EXPECT_TRUE(prozilciIzLoga({}).isEmpty());
    // Empty lines and a statement without its quotes yield no trigger either.
    EXPECT_TRUE(prozilciIzLoga({QString(), QStringLiteral("CREATE TRIGGER"), QString()}).isEmpty());
}

TEST(HostingRules, ScriptOverviewChoices)
{
    // The caption shown for each choice is mapped to the column used for sorting.
    EXPECT_EQ(stolpecZaporedja(QStringLiteral("INDEX")), QStringLiteral("UserIndex"));
    EXPECT_EQ(stolpecZaporedja(QStringLiteral("UPORABNIK")), QStringLiteral("userName"));
    EXPECT_EQ(stolpecZaporedja(QStringLiteral("ZADNJA SKRIPTA")), QStringLiteral("LastScriptDate"));
    EXPECT_EQ(stolpecZaporedja(QStringLiteral("INSTANCA")), QStringLiteral("Instance"));
    // Each flag that is set adds its letter, always in the order X, E, N.
    EXPECT_EQ(statusiSkript(false, true, true), QStringLiteral("EN"));
    EXPECT_EQ(statusiSkript(true, true, true), QStringLiteral("XEN"));
    EXPECT_EQ(statusiSkript(false, false, false), QString());
}
