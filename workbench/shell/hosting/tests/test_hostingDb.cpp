// Hosted installations against a local database with two installations;
// every outcome is read back through a second session: what the users of an
// installation can now do, not only what the dictionary says.
#include "db/oracle.h"
#include "server/local/demo.h"
#include "shell/hosting/hostingDb.h"
#include "workbench/tests/testDb.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>
#include "db/qt/DataSetModel.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace of
// QString; the two macros also cover a Qt built inside a namespace of its own. Without it a failed
// comparison would not show the string as readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace vesk;
using namespace vesk::hosting;

namespace {

// Made in SetUpTestSuite and deleted in TearDownTestSuite, so all tests share one directory: files
// that a test writes below it (logs, audit blocks) are still there for the tests that follow.
QTemporaryDir *dir = nullptr;
const QString kDb = QStringLiteral("DEMO");

// Runs `sql` in a fresh session of `user`; the error message, or empty.
QString asUser(const QString &user, const QString &password, const QString &sql)
{
    // Logon, statement and commit share one handler, so a refused logon and a refused statement
    // come back the same way, as the text of the database error.
    try {
        // A local session: each call logs on anew and nothing set in an earlier session carries
        // over. The outcome rests on the users and rights stored in the database.
        db::TOracleSession s;
        wbtest::logOn(s, user, password, kDb);
        // An empty statement leaves just the logon and the commit, which is what canLogOn relies
        // on.
        if (!sql.isEmpty())
            wbtest::exec(s, sql);
        // Rows written here have to be visible to readBack, which looks from another session and
        // sees committed data only.
        s.Commit();
        return {};
    } catch (const db::EOracleError &e) {
        return e.Message();
    }
}

// Despite its name this returns no bool but the error text: an empty string means that the logon
// worked. Tests therefore compare with EQ to QString() for "may log on" and with NE for "may not".
QString canLogOn(const QString &user, const QString &password)
{
    return asUser(user, password, QString());
}

// Rows of a query in a second session, "a|b;c|d".
QString readBack(const QString &sql)
{
    // Being a separate session, it does not see uncommitted work of `main`. A test that inserts
    // through `main` commits before it reads back.
    db::TOracleSession s;
    wbtest::logOn(s, QStringLiteral("SYSTEM"), QString::fromLatin1(server::kSystemPassword), kDb);
    db::TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
    QStringList rows;
    // Two rows of two columns come out as "1|ZOZU1;2|ZOZU2". The separators are not escaped, and
    // the row order is the query's, so queries that expect several rows need an "order by".
    for (; !q.Eof(); q.Next()) {
        QStringList cols;
        for (int i = 0; i < q.FieldCount(); ++i)
            cols << q.FieldAsString(i);
        rows << cols.join(QLatin1Char('|'));
    }
    // No rows give an empty string. A caller that splits the result has to drop empty parts, as
    // TearDown does, or it would build a "drop user" without a name.
    return rows.join(QLatin1Char(';'));
}

// Fixture for all tests here. The database is created once for the suite; each test gets its own
// fixture object with a fresh SYSTEM session, MainState, message list and THosting, and TearDown
// removes the users, register rows and stored statements that a test may have left. Tests call
// THosting through `h`, read its messages from `messages`, and judge the result through asUser and
// readBack.
class Hosting : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        // Both variables are set before the database is created and before the first logon. The
        // last directory of the path created below, DEMO, is the name in kDb with which the
        // sessions log on.
        qputenv("VESK_DB_DIR", dir->filePath(QStringLiteral("dbroot")).toUtf8());
        // Root for drive paths: a test that hands over "c:\importlog\" puts its file under
        // drives/c/importlog in this directory.
        qputenv("VESK_DRIVES", dir->filePath(QStringLiteral("drives")).toUtf8());
        server::createDemoDatabase(dir->filePath(QStringLiteral("dbroot/DEMO")));
        db::TOracleSession s;
        wbtest::logOn(s, QStringLiteral("SYSTEM"), QString::fromLatin1(server::kSystemPassword), kDb);
        // The roles of the single installation and of the application users are the instance's.
        for (const char *r : {"ZDR", "IGRUPA"})
            if (readBack(QStringLiteral("select count(*) from dba_roles where role = '") + QLatin1String(r) + QLatin1Char('\'')) == QLatin1String("0"))
                wbtest::exec(s, QStringLiteral("create role ") + QLatin1String(r));
        // The tests count the statements they store.
        wbtest::exec(s, QStringLiteral("delete vesk_util.vesk_exs"));
        // The delete above is ordinary DML and would be lost with this session if it were not
        // committed.
        s.Commit();
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the directory with the database and everything
        // the tests wrote there.
        delete dir;
    }
    void SetUp() override
    {
        // The session must be logged on before THosting is built on it and starts to use it.
        wbtest::logOn(main, QStringLiteral("SYSTEM"), QString::fromLatin1(server::kSystemPassword), kDb);
        HostingUi ui;
        ui.inform = [this](const QString &t) { messages << t; };
        // Questions go into the same list as plain messages, so a test that counts messages has to
        // count the questions too. The answer comes from answerYes, which a test may switch
        // between two calls.
        ui.askYes = [this](const QString &t) {
            messages << t;
            return answerYes;
        };
        ui.progress = [this] { ++progressCalls; };
        h = std::make_unique<THosting>(main, st, ui);
    }
    void TearDown() override
    {
        // THosting goes first, while the session and the MainState it was built with are still
        // alive and `main` is still logged on.
        h.reset();
        // Each test starts with an empty register and without hosted users.
        for (const QString &u : readBack(QStringLiteral(
                                     "select username from all_users where username like 'ZOZU%' or username like 'DEZA%' "
                                     "or username like 'I_%' or username like 'FOZU%'"))
                                    .split(QLatin1Char(';'), Qt::SkipEmptyParts))
            wbtest::exec(main, QStringLiteral("drop user ") + u + QStringLiteral(" cascade"));
        // A role belongs to no schema, so dropping the users with "cascade" leaves it behind.
        // Every drop has its own try because many tests create just one of these roles or none;
        // the error for a missing role is ignored and the loop goes on.
        for (const char *role : {"GOZU1", "GOZU2", "GOZU4"})
            try {
                wbtest::exec(main, QStringLiteral("drop role ") + QLatin1String(role));
            } catch (const db::EOracleError &) {
            }
        for (const char *sql : {"delete vesk_util.vesk_inst_users", "delete vesk_util.vesk_instalations",
                                "delete vesk_util.vesk_exs"})
            wbtest::exec(main, QLatin1String(sql));
        // The next test starts with a new session and would still find the old rows if the deletes
        // were not committed.
        main.Commit();
        main.LogOff();
    }

    // A registered installation n with its schema users, as the register page makes it.
    Instalacija installation(int n)
    {
        // The first argument is the last index in use, not the new one: 0 gives installation 1
        // with the users ZOZU1 and DEZA1. Passwords follow the same number, Z1 and D1, so tests
        // can write them out.
        Instalacija r = novaInstalacija(n - 1, kDb);
        r.passTlvr = QStringLiteral("Z") + QString::number(n);
        r.passZentor = QStringLiteral("D") + QString::number(n);
        // `true` stores a new register row; `false`, used in the password test, saves an existing
        // one. EXPECT is used here because the ASSERT macros return without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(h->shraniVrstico(r, true));
        // Called after the row is stored, in the order the register page uses. After both calls
        // the schema users can log on.
        h->novaInstalacijaPost(r);
        return r;
    }

    // Declared before `h`, and so destroyed after it: members go in reverse order, and THosting
    // must not outlive the session or the state it works with.
    db::TOracleSession main;
    MainState st;
    std::unique_ptr<THosting> h;
    QStringList messages;
    bool answerYes = true;
    int progressCalls = 0;
};

} // namespace

TEST_F(Hosting, NewInstallationsGetTheirUsersAndRoles)
{
    // An empty register reports index 0, which is the value that makes novaInstalacija start with
    // number 1.
    EXPECT_EQ(h->zadnjiIndeks().first, 0);
    const Instalacija one = installation(1);
    EXPECT_EQ(one.userTlvr, QStringLiteral("ZOZU1"));
    EXPECT_EQ(h->zadnjiIndeks(), std::make_pair(1, kDb));
    const Instalacija two = installation(2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    // userName was not set by the test: a new record takes the name of its TLVR user, hence ZOZU1
    // in both columns.
    EXPECT_EQ(readBack(QStringLiteral("select userIndex, userName, user_tlvr, user_zentor from vesk_util.vesk_instalations order by 1")),
              QStringLiteral("1|ZOZU1|ZOZU1|DEZA1;2|ZOZU2|ZOZU2|DEZA2"));
    // The register row alone proves little, so each of the four users really logs on with the
    // password given in its record.
    for (const auto &[u, p] : std::initializer_list<std::pair<const char *, const char *>>{
             {"ZOZU1", "Z1"}, {"DEZA1", "D1"}, {"ZOZU2", "Z2"}, {"DEZA2", "D2"}})
        EXPECT_EQ(canLogOn(QLatin1String(u), QLatin1String(p)), QString()) << u;
    // Each TLVR user made its installation's role.
    EXPECT_EQ(readBack(QStringLiteral("select role from dba_roles where role like 'GOZU%' order by 1")),
              QStringLiteral("GOZU1;GOZU2"));
    // How many steps are reported is left open; the test asks just that the progress callback is
    // reached.
    EXPECT_GT(progressCalls, 0);
}

TEST_F(Hosting, RightsReachTheApplicationUsersOfTheirInstallationOnly)
{
    const Instalacija one = installation(1);
    const Instalacija two = installation(2);
    // Both schemas get objects with the same names, so a right granted in the wrong schema would
    // show up as access to the other installation's table.
    for (const auto &[user, pass] : std::initializer_list<std::pair<const char *, const char *>>{{"ZOZU1", "Z1"}, {"ZOZU2", "Z2"}}) {
        for (const char *sql : {"create table ARTIKLI (ID number, NAZIV varchar2(30))",
                                "create view V_ARTIKLI as select ID from ARTIKLI",
                                "create procedure PRERACUN is begin null; end;",
                                "create package PCKSEMAPHORSERVER is procedure p; end;"})
            ASSERT_EQ(asUser(QLatin1String(user), QLatin1String(pass), QLatin1String(sql)), QString()) << sql;
    }
    // Given in lower case but registered and created in upper case: the logons below use I1ANA.
    ASSERT_TRUE(h->dodajUporabnika(one, QStringLiteral("i1ana")));
    ASSERT_TRUE(h->dodajUporabnika(two, QStringLiteral("I2BOR")));
    // Installation two is handled last, which decides the value of currUserAsTlvr at the end of
    // this test.
    for (const Instalacija &inst : {one, two}) {
        h->nastaviPravice(inst, QStringLiteral("GRUPE"));
        h->nastaviPravice(inst, QStringLiteral("USERJI"));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    // The application user was made with its name as password and may log on.
    EXPECT_EQ(canLogOn(QStringLiteral("I1ANA"), QStringLiteral("I1ANA")), QString());
    // Tables and views: ALL; code: EXECUTE; PCKSEMAPHORSERVER never.
    EXPECT_EQ(asUser(QStringLiteral("I1ANA"), QStringLiteral("I1ANA"),
                     QStringLiteral("insert into ZOZU1.ARTIKLI (ID, NAZIV) values (1, 'A')")),
              QString());
    // Read by SYSTEM with the schema name written out: the row of the application user landed in
    // the installation's own table.
    EXPECT_EQ(readBack(QStringLiteral("select NAZIV from ZOZU1.ARTIKLI")), QStringLiteral("A"));
    EXPECT_EQ(asUser(QStringLiteral("I1ANA"), QStringLiteral("I1ANA"), QStringLiteral("select * from ZOZU1.V_ARTIKLI")),
              QString());
    EXPECT_EQ(asUser(QStringLiteral("I1ANA"), QStringLiteral("I1ANA"), QStringLiteral("begin ZOZU1.PRERACUN; end;")),
              QString());
    EXPECT_NE(asUser(QStringLiteral("I1ANA"), QStringLiteral("I1ANA"),
                     QStringLiteral("begin ZOZU1.PCKSEMAPHORSERVER.p; end;")),
              QString());
    // Nothing of the other installation.
    EXPECT_NE(asUser(QStringLiteral("I1ANA"), QStringLiteral("I1ANA"), QStringLiteral("select * from ZOZU2.ARTIKLI")),
              QString());
    EXPECT_EQ(asUser(QStringLiteral("I2BOR"), QStringLiteral("I2BOR"), QStringLiteral("select * from ZOZU2.ARTIKLI")),
              QString());
    // The rights block left the main window's current installation on the last one.
    EXPECT_EQ(st.currUserAsTlvr, QStringLiteral("ZOZU2"));
}

TEST_F(Hosting, NamesThatAreNoIdentifiersAreRefused)
{
    Instalacija r = novaInstalacija(0, kDb);
    // Names cannot be bound in DDL but become part of its text. With a blank inside, the second
    // word would be read as a clause of the statement, so a name has to be a single identifier.
    r.userTlvr = QStringLiteral("ZOZU1 CASCADE");
    r.passTlvr = QStringLiteral("Z1");
    EXPECT_FALSE(h->shraniVrstico(r, true));
    // The refusal comes before the insert: no half-made row stays in the register.
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from vesk_util.vesk_instalations")), QStringLiteral("0"));
    r.userTlvr = QStringLiteral("ZOZU1");
    // The password is held to the same rule as the name, since it too ends up in the text of a
    // statement.
    r.passTlvr = QStringLiteral("x identified by y");
    EXPECT_FALSE(h->shraniVrstico(r, true));
    // One message for each refusal. ASSERT stops the test here if there are fewer, because the
    // next line reads element 1.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(QStringLiteral("x identified by y")));

    // ZOZU1 has to exist now: the refused drop below must be shown to leave a real schema user in
    // place.
    const Instalacija one = installation(1);
    messages.clear();
    EXPECT_FALSE(h->dodajUporabnika(one, QStringLiteral("ZOZU1 CASCADE")));
    EXPECT_FALSE(h->brisiUporabnika(QStringLiteral("ZOZU1 CASCADE")));
    // The refused name, the question before the drop, the refused drop.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages[2].contains(QStringLiteral("ORA-01935")));
    // The schema user is still there with its objects.
    EXPECT_EQ(canLogOn(QStringLiteral("ZOZU1"), QStringLiteral("Z1")), QString());
    // The refused application user did not reach the register either.
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from vesk_util.vesk_inst_users")), QStringLiteral("0"));
}

TEST_F(Hosting, ADuplicateApplicationUserAbortsThePost)
{
    const Instalacija one = installation(1);
    const Instalacija two = installation(2);
    ASSERT_TRUE(h->dodajUporabnika(one, QStringLiteral("I1ANA")));
    messages.clear();
    // The name is taken by installation 1, yet installation 2 is refused as well: database user
    // names are unique in the whole instance. Case does not matter, as i1ana meets I1ANA.
    EXPECT_FALSE(h->dodajUporabnika(two, QStringLiteral("i1ana")));
    // The index in the message is that of the installation the user was to be added to (2), not of
    // the one that already has it (1).
    EXPECT_EQ(messages, QStringList{QStringLiteral("Izbrani uporabnik že obstaja ! Index: 2  I1ANA")});
    EXPECT_EQ(readBack(QStringLiteral("select userIndex, userName from vesk_util.vesk_inst_users")),
              QStringLiteral("1|I1ANA"));
    // The post was given up before anything was stored for installation 2.
    EXPECT_EQ(h->uporabniki(2), QStringList());
}

TEST_F(Hosting, PasswordsChangeOnlyWhenEdited)
{
    Instalacija one = installation(1);
    // The old passwords passed here equal those in the record, so there is nothing to change and
    // the logon stays as it was.
    h->spremeniGesla(one, one.passTlvr, one.passZentor);
    EXPECT_EQ(canLogOn(QStringLiteral("ZOZU1"), QStringLiteral("Z1")), QString());
    one.passZentor = QStringLiteral("NOVO1");
    // Saving the row and changing the database password are two steps; this one updates the
    // register.
    ASSERT_TRUE(h->shraniVrstico(one, false));
    // The record already holds the new values, so the caller has to remember the old ones and pass
    // them in. Z1 equals the record and is left alone; D1 differs from NOVO1, so the password of
    // DEZA1 changes.
    h->spremeniGesla(one, QStringLiteral("Z1"), QStringLiteral("D1"));
    EXPECT_EQ(canLogOn(QStringLiteral("ZOZU1"), QStringLiteral("Z1")), QString());
    EXPECT_EQ(canLogOn(QStringLiteral("DEZA1"), QStringLiteral("NOVO1")), QString());
    // The old password must stop working; otherwise the change would have reached the register but
    // not the user.
    EXPECT_NE(canLogOn(QStringLiteral("DEZA1"), QStringLiteral("D1")), QString());
    EXPECT_EQ(readBack(QStringLiteral("select pass_zentor from vesk_util.vesk_instalations")), QStringLiteral("NOVO1"));
}

TEST_F(Hosting, RemovingInstallationFourKeepsItsSchemaUsers)
{
    for (int n = 1; n <= 4; ++n)
        installation(n);
    // Read back from the register instead of being built in the test, so the removal works on a
    // record as it was stored.
    const Instalacija four = *h->instalacija(4);
    ASSERT_TRUE(h->dodajUporabnika(four, QStringLiteral("I4ANA")));
    ASSERT_TRUE(h->dodajUporabnika(four, QStringLiteral("I4BOR")));
    // A user of another installation, there to show that the removal stops at installation 4.
    ASSERT_TRUE(h->dodajUporabnika(*h->instalacija(3), QStringLiteral("I3CIR")));
    // Two statements of ZOZU4 and one of ZOZU3: the stored statements go by owner, though all
    // three share the script name S1.
    for (const char *owner : {"ZOZU4", "ZOZU3", "ZOZU4"})
        wbtest::exec(main, QStringLiteral("insert into vesk_util.vesk_exs (script_name, script_counter, script_stat, script_owner) "
                                          "values ('S1', 1, 'X', '") + QLatin1String(owner) + QStringLiteral("')"));
    main.Commit();

    // First the answer "no": the register row and the application users must be untouched
    // afterwards.
    answerYes = false;
    EXPECT_FALSE(h->brisiInstalacijo(four));
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from vesk_util.vesk_instalations")), QStringLiteral("4"));
    EXPECT_EQ(canLogOn(QStringLiteral("I4ANA"), QStringLiteral("I4ANA")), QString());

    answerYes = true;
    messages.clear();
    EXPECT_TRUE(h->brisiInstalacijo(four));
    // The question is the sole message, so none of the drops reported an error.
    EXPECT_EQ(messages, QStringList{QStringLiteral("BRISANJE UPORABNIKA - PAZITE !!!")});
    // From here on, what went and what stayed. Gone are the register row, the application users
    // with their logons and the statements owned by ZOZU4. The schema users ZOZU4 and DEZA4 can
    // still log on, and installation 3 keeps its user and its statement.
    EXPECT_EQ(readBack(QStringLiteral("select userIndex from vesk_util.vesk_instalations order by 1")),
              QStringLiteral("1;2;3"));
    EXPECT_EQ(readBack(QStringLiteral("select userName from vesk_util.vesk_inst_users")), QStringLiteral("I3CIR"));
    EXPECT_EQ(readBack(QStringLiteral("select script_owner from vesk_util.vesk_exs")), QStringLiteral("ZOZU3"));
    EXPECT_NE(canLogOn(QStringLiteral("I4ANA"), QStringLiteral("I4ANA")), QString());
    EXPECT_NE(canLogOn(QStringLiteral("I4BOR"), QStringLiteral("I4BOR")), QString());
    EXPECT_EQ(canLogOn(QStringLiteral("ZOZU4"), QStringLiteral("Z4")), QString());
    EXPECT_EQ(canLogOn(QStringLiteral("DEZA4"), QStringLiteral("D4")), QString());
    EXPECT_EQ(canLogOn(QStringLiteral("I3CIR"), QStringLiteral("I3CIR")), QString());
}

TEST_F(Hosting, ApplicationUsersCopiedFromIsecUsers)
{
    // Three source rows cover the cases: TLVR, which is not copied, a name in lower case and one
    // in upper case.
    const Instalacija one = installation(1);
    for (const char *sql : {"create table ISEC_USERS (USER__ID number, USERNAME varchar2(30))",
                            "insert into ISEC_USERS values (1, 'TLVR')", "insert into ISEC_USERS values (2, 'jnovak')",
                            "insert into ISEC_USERS values (3, 'MKOVAC')"})
        ASSERT_EQ(asUser(QStringLiteral("ZOZU1"), QStringLiteral("Z1"), QLatin1String(sql)), QString()) << sql;
    // The tests make this call before those that work in an installation's own schema.
    h->izberiLastnika(one, true);
    // Two of the three rows count. The new name is "I", the index and the old name in upper case:
    // jnovak of installation 1 becomes I1JNOVAK.
    EXPECT_EQ(h->prepisiIzIsecUsers(one), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(readBack(QStringLiteral("select userIndex, userName from vesk_util.vesk_inst_users order by 2")),
              QStringLiteral("1|I1JNOVAK;1|I1MKOVAC"));
    // The source table is changed too and now holds the new names, so it agrees with the users
    // created in the database.
    EXPECT_EQ(readBack(QStringLiteral("select USERNAME from ZOZU1.ISEC_USERS order by USER__ID")),
              QStringLiteral("TLVR;I1JNOVAK;I1MKOVAC"));
    EXPECT_EQ(canLogOn(QStringLiteral("I1JNOVAK"), QStringLiteral("I1JNOVAK")), QString());
    // A second copy finds nobody new.
    EXPECT_EQ(h->prepisiIzIsecUsers(one), 0);
}

TEST_F(Hosting, StatementTableTakenOverOnce)
{
    const Instalacija one = installation(1);
    for (const char *sql : {"create table VESK_EXS (SCRIPT_NAME varchar2(30), SCRIPT_COUNTER number(10), "
                            "SCRIPT_STAT varchar2(1), SCRIPT_CONT long, SCRIPT_ERR varchar2(2000), "
                            "SCRIPT_OWNER varchar2(30), SCRIPT_DATE date)",
                            "insert into VESK_EXS (SCRIPT_NAME, SCRIPT_COUNTER, SCRIPT_STAT, SCRIPT_CONT) "
                            "values ('UPD100', 1, 'X', 'select 1 from dual')",
                            "insert into VESK_EXS (SCRIPT_NAME, SCRIPT_COUNTER, SCRIPT_STAT) values ('UPD100', 2, 'E')"})
        ASSERT_EQ(asUser(QStringLiteral("ZOZU1"), QStringLiteral("Z1"), QLatin1String(sql)), QString()) << sql;
    // The two source rows have neither owner nor date; the copy has to supply both.
    h->izberiLastnika(one, true);
    EXPECT_TRUE(h->prepisiVeskExs(one));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Tabela VESK_EXS prepisana")});
    // Every row gets the installation's schema user as its owner. nvl2 turns the date into "D"
    // when it is set, so the comparison does not depend on the time of the run.
    EXPECT_EQ(readBack(QStringLiteral("select script_name, script_counter, script_stat, script_owner, "
                                      "nvl2(script_date,'D','-') from vesk_util.vesk_exs order by 2")),
              QStringLiteral("UPD100|1|X|ZOZU1|D;UPD100|2|E|ZOZU1|D"));
    // The source table is dropped after the copy, leaving the shared table as the one place for
    // these statements.
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from all_tables where owner='ZOZU1' and table_name='VESK_EXS'")),
              QStringLiteral("0"));
    messages.clear();
    // The second call finds the copied rows, says so and returns false; the count stays at 2, with
    // no row doubled.
    EXPECT_FALSE(h->prepisiVeskExs(one));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Podatki že obstajajo v VESK_UTIL.VESK_EXS !!!")});
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from vesk_util.vesk_exs")), QStringLiteral("2"));
}

TEST_F(Hosting, ScriptsDeletedForEveryOwnerByABoundCondition)
{
    // The names cover two owners with a common prefix, a near miss (ABD1) and one with an
    // apostrophe: 'X''Y' is SQL for X'Y.
    for (const char *row : {"'ABC1', 'ZOZU1'", "'ABC2', 'ZOZU2'", "'ABD1', 'ZOZU1'", "'X''Y', 'ZOZU1'"})
        wbtest::exec(main, QStringLiteral("insert into vesk_util.vesk_exs (script_name, script_owner, script_counter) values (") +
                               QLatin1String(row) + QStringLiteral(", 1)"));
    main.Commit();
    // The second argument works as a prefix, so X' finds X'Y without a "%" from the caller. The
    // apostrophe arrives as part of a bound value and cannot end a literal.
    EXPECT_EQ(h->skripteZaBrisanje(pogojBrisanja(QStringLiteral("%"), QStringLiteral("X'"), QStringLiteral("%"))),
              QStringList{QStringLiteral("X'Y")});
    // "%" in all three places means no restriction at all. Such a condition is refused, so a form
    // left at its wildcards does not empty the table.
    EXPECT_FALSE(h->brisiSkripte(pogojBrisanja(QStringLiteral("%"), QStringLiteral("%"), QStringLiteral("%"))));
    const PogojBrisanja abc = pogojBrisanja(QStringLiteral("%"), QStringLiteral("ABC"), QStringLiteral("%"));
    // The owner plays no part: ABC1 belongs to ZOZU1 and ABC2 to ZOZU2, and both are listed.
    EXPECT_EQ(h->skripteZaBrisanje(abc), QStringList({QStringLiteral("ABC1"), QStringLiteral("ABC2")}));
    // With the answer "no" all four rows must remain.
    answerYes = false;
    EXPECT_FALSE(h->brisiSkripte(abc));
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from vesk_util.vesk_exs")), QStringLiteral("4"));
    answerYes = true;
    EXPECT_TRUE(h->brisiSkripte(abc));
    EXPECT_EQ(messages.last(), QStringLiteral("Skripte so brisane"));
    EXPECT_EQ(readBack(QStringLiteral("select script_name from vesk_util.vesk_exs order by 1")),
              QStringLiteral("ABD1;X'Y"));
    // "manjše od" keeps <=.
    EXPECT_TRUE(h->brisiSkripte(pogojBrisanja(QStringLiteral("ABD1"), QStringLiteral("%"), QStringLiteral("%"))));
    // ABD1 was the bound itself and is gone; X'Y sorts after it and stays.
    EXPECT_EQ(readBack(QStringLiteral("select script_name from vesk_util.vesk_exs")), QStringLiteral("X'Y"));
}

TEST_F(Hosting, TriggersRepairedFromTheImportLog)
{
    const Instalacija one = installation(1);
    ASSERT_EQ(asUser(QStringLiteral("ZOZU1"), QStringLiteral("Z1"),
                     QStringLiteral("create table ARTIKLI (ID number, NAZIV varchar2(30))")),
              QString());
    // The place where "c:\importlog\" is looked for, given the VESK_DRIVES root set for the suite.
    const QString logDir = dir->filePath(QStringLiteral("drives/c/importlog/"));
    QDir().mkpath(logDir);
    // Shapes a line as the import log has it: a blank, the text in double quotes, then CR LF.
    // Quotes inside the text are left as they are, as in "TLVR".
    const auto line = [](const QString &t) { return QStringLiteral(" \"") + t + QStringLiteral("\"\r\n"); };
    // The log is found by the name of the installation's schema user, here ZOZU1.
    QFile log(logDir + QStringLiteral("ZOZU1.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // The log names the schemas of the exported installation: TLVR is rewritten to this one's user.
    log.write((QStringLiteral("IMP-00017: following statement failed with ORACLE error 942:\r\n") +
               line(QStringLiteral("CREATE TRIGGER \"TLVR\".BTARTIKLI BEFORE INSERT ON TLVR.ARTIKLI FOR EACH ROW ")) +
               line(QStringLiteral("BEGIN")) + line(QStringLiteral("  :NEW.NAZIV := UPPER(:NEW.NAZIV);")) +
               line(QStringLiteral("END;")) +
               QStringLiteral("IMP-00017: following statement failed with ORACLE error 942:\r\n") +
               line(QStringLiteral("CREATE TRIGGER \"TLVR\".BTNIC BEFORE INSERT ON TLVR.NIMA FOR EACH ROW ")) +
               line(QStringLiteral("BEGIN")) + line(QStringLiteral("  NULL;")) + line(QStringLiteral("END;")))
                  .toLatin1());
    // Closing flushes the buffered text; popraviIzLoga opens the file by itself and could
    // otherwise read an incomplete log.
    log.close();
    h->izberiLastnika(one, true);
    // The log holds two failed statements. The first can succeed now because ARTIKLI exists; the
    // second names the table NIMA, which does not.
    const QStringList nok = h->popraviIzLoga(one, QStringLiteral("c:\\importlog\\"));
    // The list holds just the statements that failed again, each shown by its first line without
    // the double quotes. It still names TLVR, as the log does, not the user ZOZU1.
    EXPECT_EQ(nok, QStringList{QStringLiteral("NOK:    CREATE TRIGGER TLVR.BTNIC BEFORE INSERT ON TLVR.NIMA FOR EACH ROW ")});
    EXPECT_EQ(messages.last(), QStringLiteral("KONEC PREVAJANJA NAPAK IZ LOG DATOTEKE!"));
    // The repaired trigger fires for the installation's users.
    ASSERT_EQ(asUser(QStringLiteral("ZOZU1"), QStringLiteral("Z1"),
                     QStringLiteral("insert into ARTIKLI (ID, NAZIV) values (1, 'miza')")),
              QString());
    // "miza" went in and "MIZA" came out, so the trigger was not only created but runs.
    EXPECT_EQ(readBack(QStringLiteral("select NAZIV from ZOZU1.ARTIKLI")), QStringLiteral("MIZA"));
    // A missing log skips its pass.
    messages.clear();
    // A folder without a log is no error: the result is empty and the closing message is still
    // shown.
    EXPECT_EQ(h->popraviIzLoga(one, QStringLiteral("c:\\nikjer\\")), QStringList());
    EXPECT_EQ(messages, QStringList{QStringLiteral("KONEC PREVAJANJA NAPAK IZ LOG DATOTEKE!")});
}

TEST_F(Hosting, InvalidObjectsRecreatedAsTheInstallationUser)
{
    const Instalacija one = installation(1);
    // Imported code still names the exported schema: invalid until re-created with this installation's names.
    EXPECT_TRUE(asUser(QStringLiteral("ZOZU1"), QStringLiteral("Z1"),
                       QStringLiteral("create procedure ZAGON is begin TLVR.HOSTING_PRERACUN; end;"))
                    .contains(QStringLiteral("ORA-24344")));
    // Created after its caller, so the one thing that still keeps ZAGON from compiling is the
    // schema name TLVR.
    ASSERT_EQ(asUser(QStringLiteral("ZOZU1"), QStringLiteral("Z1"),
                     QStringLiteral("create procedure HOSTING_PRERACUN is begin null; end;")),
              QString());
    const QString invalid = QStringLiteral("select object_name from all_objects where owner='ZOZU1' and status='INVALID' order by 1");
    // Makes sure that there is something to repair; with no invalid object the later comparison
    // with an empty string would prove nothing.
    ASSERT_NE(readBack(invalid), QString());
    // The objects are read through the SYSTEM session, with the owner given by name.
    const QVector<ObjektSheme> list = h->invalidniObjekti(main, QStringLiteral("ZOZU1"));
    ASSERT_FALSE(list.isEmpty());
    // The objects still exist, so the statement has to replace them; a plain CREATE would fail on
    // the name.
    EXPECT_TRUE(h->sestaviDDL(main, list.first(), QStringLiteral("ZOZU1")).startsWith(QStringLiteral("CREATE OR REPLACE ")));
    h->izberiLastnika(one, true);
    // Receives the error text, which the next line prints if the run fails.
    QString napaka;
    EXPECT_TRUE(h->prevediKotUporabnik(one, false, &napaka)) << napaka.toStdString();
    EXPECT_EQ(readBack(invalid), QString());
    EXPECT_EQ(asUser(QStringLiteral("ZOZU1"), QStringLiteral("Z1"), QStringLiteral("begin ZAGON; end;")), QString());
    // The session opened for the installation's user must be closed again when the work is done.
    EXPECT_FALSE(h->osOracleTMP.Connected());
}

TEST_F(Hosting, AFailedLogonOfTheInstallationIsReported)
{
    Instalacija one = installation(1);
    // Changed in the test's copy only; the register and the database still have Z1. The logon thus
    // uses the password of the record it is handed.
    one.passTlvr = QStringLiteral("NAROBE");
    h->izberiLastnika(one, true);
    messages.clear();
    EXPECT_FALSE(h->prepisiVeskExs(one));
    // Whose logon failed, and the server's reason.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Neuspešna prijava na instanco:DEMO  uporabnik:ZOZU1\r\nORA-01017")))
        << messages[0].toStdString();
    // -1 says that the logon failed and no block was run. It cannot be mixed up with the number of
    // failed files, which starts at 0.
    EXPECT_EQ(h->prevediSpecialneBloke(one, dir->filePath(QStringLiteral("MU_proc/"))), -1);
}

TEST_F(Hosting, AnInstallationWithoutPasswordsSaysWhyInsteadOfFailedLogons)
{
    Instalacija bare = novaInstalacija(0, kDb);
    // Guards the premise: if new records came with passwords, the rest of the test would look at
    // another case.
    ASSERT_TRUE(bare.passTlvr.isEmpty() && bare.passZentor.isEmpty());
    // Empty passwords are accepted in the register; the objection comes when the users are to be
    // made.
    ASSERT_TRUE(h->shraniVrstico(bare, true));
    messages.clear();
    h->novaInstalacijaPost(bare);
    // One message for the whole installation, not one for each of its two users.
    ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("brez gesel")) && messages[0].contains(QStringLiteral("PASS_TLVR")))
        << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(QStringLiteral("Neuspešna prijava")));

    // Rights asked for later, with only the ZENTOR password missing: the TLVR part is set,
    // the ZENTOR logon names its user and the missing password.
    Instalacija half = installation(2);
    // The user DEZA2 exists and its password D2 is valid; only this copy of the record has lost
    // it. The message must therefore come from the empty field, not from a refused logon.
    half.passZentor.clear();
    messages.clear();
    h->nastaviPravice(half, QStringLiteral("GRUPE"));
    // The single message is about ZENTOR, so the TLVR part went through without a complaint.
    ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages[0], QStringLiteral("Neuspešna prijava na instanco:DEMO  uporabnik:DEZA2\r\n"
                                          "Geslo (PASS_ZENTOR) v registru instalacij ni vpisano."));
}

TEST_F(Hosting, AuditBlocksRunInOrderAndCountFailures)
{
    const Instalacija one = installation(1);
    ASSERT_EQ(asUser(QStringLiteral("ZOZU1"), QStringLiteral("Z1"), QStringLiteral("create table PAR107 (ID number, OPIS varchar2(30))")),
              QString());
    // The trailing slash matters: file names are joined directly to the folder.
    const QString folder = dir->filePath(QStringLiteral("MU_proc/"));
    QDir().mkpath(folder);
    const auto write = [&folder](const char *name, const char *text) {
        // The ASSERT inside leaves only the lambda, not the test.
        QFile f(folder + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // The block names the schema TLVR, which has to be replaced by this installation's user: the
    // trigger is later seen working on ZOZU1.PAR107.
    write("bt107par.sql", "CREATE OR REPLACE TRIGGER TLVR.BTPR107PAR BEFORE INSERT ON TLVR.PAR107 FOR EACH ROW\n"
                          "BEGIN :NEW.OPIS := 'AUDIT'; END;");
    write("au101up0.sql", "this is no statement");
    h->izberiLastnika(one, true);
    messages.clear();
    // Twelve files are missing and one fails.
    EXPECT_EQ(h->prevediSpecialneBloke(one, folder), 13);
    // Single failures are not reported one by one; the closing message carries the count.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Prevedene procedure in triggerji za Audit   z 13 napak")});
    ASSERT_EQ(asUser(QStringLiteral("ZOZU1"), QStringLiteral("Z1"), QStringLiteral("insert into PAR107 (ID) values (1)")), QString());
    EXPECT_EQ(readBack(QStringLiteral("select OPIS from ZOZU1.PAR107")), QStringLiteral("AUDIT"));
    // The installation's session is closed even though some of the blocks failed.
    EXPECT_FALSE(h->osOracleTMP.Connected());
}
