// Structure-driven prepare and refresh: a round trip between two demo databases.
#include "helpers.h"

#include "Dodatki.h"
#include "general.h"
#include "qmtScript.h"
#include "qmtStartup.h"
#include "server/local/demo.h"
#include "transfer/dbf/xbase.h"

#include <QFile>

#include <array>
#include <functional>

using namespace qmttest;

namespace {

// The structure file of the detail table. SIFRA100 is not among the columns, since the AUTO
// statement numbers it in the target, and SIFRA200 is carried over through CODE_200 of KA200M
// because keys differ between databases. Tests replace the AUTO line by its index 2, so it has to
// stay third.
const QStringList kDetailStr{
    "TABELA=TLVR.KA100X",
    "KLJUC=CODE_100 VARCHAR2",
    "AUTO=SIFRA100 select max(sifra100)+1 naslednji from tlvr.ka100x",
    "STRUKTURA",
    "CODE_100,,VARCHAR2,10,,,,",
    "OPIS_100,U,VARCHAR2,40,,,,",
    "CENA_100,U,NUMBER,11,2,,,",
    "DATUMIPL,U,DATE,19,,,,",
    "SIFRA200,U,INTEGER,10,,,CODE_200,KA200M",
};
// The master table has no AUTO line, so its rows keep the SIFRA200 of the set; a test below
// depends on that.
const QStringList kMasterStr{
    "TABELA=TLVR.KA200M",
    "KLJUC=CODE_200 VARCHAR2",
    "STRUKTURA",
    "SIFRA200,,INTEGER,10,,,,",
    "CODE_200,U,VARCHAR2,10,,,,",
};

// Gives each test two databases of its own with the same two tables, filled so that K1 is equal in
// both, K2 differs in its text, and K3 and K4 exist in the source alone. A test first calls
// prepareSet() on the source and then refresh() on the target, as the second reads the files the
// first leaves in st.currSaveDir.
class General : public QmtFixture {
protected:
    // The demo database is created once for the suite and copied for each test, so that a test can
    // change its copies freely.
    static void SetUpTestSuite()
    {
        app();
        base = new QTemporaryDir;
        vesk::server::createDemoDatabase(base->filePath(QStringLiteral("demo")));
    }
    // Deleting the QTemporaryDir also removes its folder from the disk.
    static void TearDownTestSuite() { delete base; }

    void SetUp() override
    {
        QmtFixture::SetUp();
        src = path(QStringLiteral("src"));
        dst = path(QStringLiteral("dst"));
        copyDemo(src);
        copyDemo(dst);
        db::TOracleSession s;
        logOn(s, QStringLiteral("TLVR"), QStringLiteral("TLVR"), src);
        createTables(s);
        // The same codes have other keys in the two databases: A is 1 and B is 2 here, but A is 11
        // and B is 10 in the target. A key copied without translation would therefore show at
        // once.
        exec(s, QStringLiteral("insert into ka200m values (1,'A')"));
        exec(s, QStringLiteral("insert into ka200m values (2,'B')"));
        // K1 has a time of day while K2 lies at midnight, K3 has a negative price, and K3 and K4
        // have no date. Later tests use each of these differences.
        exec(s, QStringLiteral("insert into ka100x values (1,'K1','ena',1.5,to_date('01.02.2024 10:11:12','DD.MM.YYYY HH24:MI:SS'),1)"));
        exec(s, QStringLiteral("insert into ka100x values (2,'K2','dve',2,to_date('02.02.2024','DD.MM.YYYY'),2)"));
        exec(s, QStringLiteral("insert into ka100x values (3,'K3','tri',-12345.25,null,1)"));
        exec(s, QStringLiteral("insert into ka100x values (4,'K4','štiri',4,null,2)"));
        // Committed and logged off before the same session object is used for the target.
        s.Commit();
        s.LogOff();
        logOn(s, QStringLiteral("TLVR"), QStringLiteral("TLVR"), dst);
        createTables(s);
        exec(s, QStringLiteral("insert into ka200m values (10,'B')"));
        exec(s, QStringLiteral("insert into ka200m values (11,'A')"));
        // K1 equals the source row except for its keys; the refresh must see no change in it.
        exec(s, QStringLiteral("insert into ka100x values (50,'K1','ena',1.5,to_date('01.02.2024 10:11:12','DD.MM.YYYY HH24:MI:SS'),11)"));
        exec(s, QStringLiteral("insert into ka100x values (51,'K2','DVE-old',2,to_date('02.02.2024','DD.MM.YYYY'),10)"));
        // Does nothing when it fires; it is there so that the tests with replication have a
        // trigger to switch off and on.
        exec(s, QStringLiteral("create or replace trigger trg_ka100x before insert on ka100x for each row begin null; end;"));
        s.Commit();
        ASSERT_TRUE(saveTextLines(st.currSaveDir + QStringLiteral("KA100X.str"), kDetailStr));
        ASSERT_TRUE(saveTextLines(st.currSaveDir + QStringLiteral("KA200M.str"), kMasterStr));
        // Unattended mode: errors are counted and listed without a question. Tests that need the
        // question set this back to false.
        st.pAutomatika = true;
    }

    // Copies the files of the top folder alone. QFile::copy does not overwrite, so the folder has
    // to be new for the copy to take effect.
    static void copyDemo(const QString &to)
    {
        QDir().mkpath(to);
        QDir from(base->filePath(QStringLiteral("demo")));
        for (const QString &f : from.entryList(QDir::Files))
            QFile::copy(from.filePath(f), to + QLatin1Char('/') + f);
    }
    // The tables have no keys or constraints, so double codes and references without a master are
    // not refused by the database itself.
    static void createTables(db::TOracleSession &s)
    {
        exec(s, QStringLiteral("create table ka200m (sifra200 number(10), code_200 varchar2(10))"));
        exec(s, QStringLiteral("create table ka100x (sifra100 number(10), code_100 varchar2(10), opis_100 varchar2(40), "
                               "cena_100 number(10,2), datumipl date, sifra200 number(10))"));
    }

    // Moves c to another database. An ASSERT that fails here leaves this helper alone, and the
    // caller goes on.
    void connect(const QString &db)
    {
        QString err;
        ASSERT_TRUE(prijava(c, QStringLiteral("TLVR"), QStringLiteral("TLVR"), db, &err)) << err.toStdString();
        ASSERT_TRUE(st.p_qmtShrani);
    }

    // Creates the DBF of a structure file and prepares it.
    int prepare(const QString &name, const QString &filter)
    {
        // Reads the structure into st.str, from which the field list below is built; a negative
        // result means that it could not be read.
        EXPECT_GE(preberiStrukturo(c, st.currSaveDir + name + QStringLiteral(".str")), 0);
        // POPRAVI comes first and is not a column of the table; it is the mark that tells the
        // refresh to apply a record.
        QVector<tipDBFStruktura> fields{{"POPRAVI", "C", 1, 0}};
        for (int i = 0; i < st.str.columnCount(); ++i) {
            const tipKolone &k = st.str.aKolone[std::size_t(i)];
            // Type, length and decimals are copied into locals because prirediTip changes them for
            // the DBF, while the structure in st.str has to stay as read.
            QString t = k.tipPolja;
            int len = k.dolzina, dec = k.decMest;
            prirediTip(t, len, dec);
            fields.push_back({k.imePolja, t, len, dec});
        }
        EXPECT_TRUE(createDbfFromStructure(c, st.currSaveDir + name, fields));
        GeneralPrepareOptions o;
        o.structureFile = st.currSaveDir + name + QStringLiteral(".str");
        o.filter = filter;
        // Gives the number of records written, or -1 when the prepare fails.
        return prepareGeneralTable(c, o);
    }

    // Prepares the master as well as the detail, since the refresh needs the codes that belong to
    // the source keys 1 and 2. The ordering fixes the record numbers: K1 to K4 are records 1 to 4.
    void prepareSet()
    {
        connect(src);
        EXPECT_EQ(prepare(QStringLiteral("KA200M"), QStringLiteral("order by sifra200")), 2);
        EXPECT_EQ(prepare(QStringLiteral("KA100X"), QStringLiteral("order by code_100")), 4);
    }

    // Logs on to the target and reads the structure anew each time, so that an earlier prepare or
    // another structure leaves nothing behind in st.str. With samoPregled true the run compares
    // and reports but does not write.
    GeneralRefreshResult refresh(bool samoPregled = false)
    {
        connect(dst);
        EXPECT_EQ(preberiStrukturo(c, st.currSaveDir + QStringLiteral("KA100X.str")), 5);
        GeneralRefreshOptions o;
        o.structureFile = st.currSaveDir + QStringLiteral("KA100X.str");
        o.samoPregled = samoPregled;
        return osveziSplosno(c, o);
    }

    QStringList rows(const QString &sql) { return qmttest::rows(session, sql); }
    // A file that cannot be read fails the test and gives an empty list, so callers that take
    // last() rely on the file being there.
    QStringList fileLines(const QString &name)
    {
        QStringList l;
        EXPECT_TRUE(loadTextLines(name, l)) << name.toStdString();
        return l;
    }

    static QTemporaryDir *base;
    QString src, dst;
};
QTemporaryDir *General::base = nullptr;

// Looks into the DBF itself between prepare and refresh: the values are held as text, with the
// time in the date and the sign in the number.
TEST_F(General, PreparedSetCarriesEveryRowAsText)
{
    prepareSet();
    TXBase t;
    t.SetFilename(QmtContext::dbfPath(st.currSaveDir + QStringLiteral("KA100X")).toStdString());
    t.Open();
    ASSERT_EQ(t.RecordCount(), 4u);
    t.GotoRecord(3);
    // The prepare marks its records with "*"; without the mark a refresh would list the change but
    // not write it.
    EXPECT_EQ(t.GetFieldByName("POPRAVI"), "*");
    EXPECT_EQ(t.GetFieldByName("CENA_100"), "-12345.25");  // the sign fits
    t.GotoRecord(1);
    EXPECT_EQ(t.GetFieldByName("DATUMIPL"), "01.02.2024 10:11:12");
    t.GotoRecord(4);
    EXPECT_EQ(t.GetFieldByName("OPIS_100"), "štiri");
}

// The whole path once: four records are read, K1 is equal, K2 is updated, and K3 and K4 are
// inserted.
TEST_F(General, RoundTripInsertsUpdatesAndTranslatesMasters)
{
    prepareSet();
    GeneralRefreshResult r = refresh();
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.stevec, 4);
    EXPECT_EQ(r.novih, 2);
    EXPECT_EQ(r.popr, 1);
    EXPECT_EQ(r.insert, 2);
    EXPECT_EQ(r.update, 1);
    EXPECT_EQ(r.napak, 0);
    EXPECT_EQ(r.napaka, QStringLiteral("N"));

    // The new keys continue from the highest in the target, 51, and give 52 and 53. The master
    // keys are translated by code: source 1 is A and becomes 11, source 2 is B and becomes 10.
    EXPECT_EQ(rows(QStringLiteral("select sifra100, code_100, opis_100, cena_100, sifra200 from ka100x order by code_100")),
              (QStringList{"50|K1|ena|1.5|11", "51|K2|dve|2|10", "52|K3|tri|-12345.25|11", "53|K4|štiri|4|10"}));
    // A change is listed with key, column, old and new value and is closed by an empty line; a new
    // row takes one line. That makes six lines with the heading.
    EXPECT_EQ(fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez")),
              (QStringList{"TABELA :TLVR.KA100X", "POPR:  CODE_100  K2",
                           "             OPIS_100  staro:DVE-old  novo:dve", "", "NOVO:  CODE_100  K3",
                           "NOVO:  CODE_100  K4"}));
    EXPECT_EQ(fileLines(st.currDirLog + QStringLiteral("VESK_SYS.LOG")).last(),
              QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
                  QStringLiteral("  REFRESH: TLVR  TLVR.KA100X  INS:2  UPD:1  ERR:0"));
    EXPECT_EQ(rows(QStringLiteral("select user_qmt, vrstaqmt, napakeqmt from vesk_util.vesk_qmt where vrstaqmt like '%KA100X'")),
              QStringList{"TLVR|TLVR.KA100X|N"});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();

    // A second refresh finds nothing to do.
    r = refresh();
    // The counters cannot be negative, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(r.novih + r.popr + r.insert + r.update + r.napak, 0);
}

// A list of structures (REFRESH KA100X,KA200M): the automatic number of the
// first does not reach the second, which has none.
TEST_F(General, TheAutomaticNumberOfOneStructureDoesNotReachTheNext)
{
    prepareSet();
    connect(dst);
    // B is removed so that the second structure has a row to insert; otherwise its run would not
    // number or insert anything.
    exec(session, QStringLiteral("delete from ka200m where code_200='B'"));
    session.Commit();
    // This run uses the AUTO statement of KA100X and so fills the state that must not reach the
    // next structure. Its own result does not matter here.
    refresh();
    ASSERT_EQ(preberiStrukturo(c, st.currSaveDir + QStringLiteral("KA200M.str")), 2);
    GeneralRefreshOptions o;
    o.structureFile = st.currSaveDir + QStringLiteral("KA200M.str");
    const GeneralRefreshResult r = osveziSplosno(c, o);
    EXPECT_EQ(r.insert, 1);
    EXPECT_EQ(r.napak, 0);
    // The row arrives with key 2, the one in the set. A number left over from KA100X would have
    // given another value.
    EXPECT_EQ(rows(QStringLiteral("select sifra200 from ka200m where code_200='B'")), QStringList{"2"});
}

// A prepare whose filter fails shows the error and keeps the file it would have replaced.
TEST_F(General, AFailedPrepareShowsItsErrorAndKeepsTheOldFile)
{
    prepareSet();
    // The bytes are kept before the failing run; the same QFile is opened again afterwards to
    // compare them.
    QFile f(QmtContext::dbfPath(st.currSaveDir + QStringLiteral("KA200M")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    boxes.texts.clear();
    ASSERT_GE(preberiStrukturo(c, st.currSaveDir + QStringLiteral("KA200M.str")), 0);
    GeneralPrepareOptions o;
    o.structureFile = st.currSaveDir + QStringLiteral("KA200M.str");
    // The column xyz does not exist, which Oracle reports as ORA-00904, so the failure comes from
    // the SELECT itself.
    o.filter = QStringLiteral("where xyz=1");
    EXPECT_EQ(prepareGeneralTable(c, o), -1);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("ORA-00904"))) << boxes.texts[0].toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // The failed run must not leave a file beginning with "~" beside the kept one.
    EXPECT_EQ(QDir(st.currSaveDir).entryList({QStringLiteral("~*")}, QDir::Files), QStringList());
}

// A number compares as its column stores it: right-aligned, with trailing
// zeros, with more decimals than the column keeps, or with a decimal comma,
// it is the stored number and no change; a value that rounds to another is
// listed as the column will hold it, and the next run finds nothing.
TEST_F(General, NumbersCompareAsTheColumnStoresThem)
{
    prepareSet();
    // Writes the price of K1 into the prepared set as the raw text given, so the refresh meets the
    // number in exactly that form.
    auto setK1 = [&](const char *cena) {
        TXBase t;
        t.SetFilename(QmtContext::dbfPath(st.currSaveDir + QStringLiteral("KA100X")).toStdString());
        t.Open();
        for (t.GotoBOF(); !t.Eof(); t.GotoNext())
            if (t.GetFieldByName("CODE_100") == "K1") {
                t.PutFieldByName("CENA_100", cena);
                t.Post();
            }
        t.Close();
    };
    // All four stand for the stored 1.5 in a column with two decimals: 1.50049 and 1.499999 both
    // round to 1.50, and the comma counts as the decimal point.
    for (const char *same : {"       1.50", "1.50049", "1,5", "1.499999"}) {
        SCOPED_TRACE(same);
        setK1(same);
        // Checks without writing, so the target keeps its state and the next spelling is compared
        // with the same stored row.
        const GeneralRefreshResult r = refresh(true);
        EXPECT_EQ(r.popr, 1); // K2 alone
        EXPECT_FALSE(fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez")).join('|').contains(QStringLiteral("CODE_100  K1")));
    }
    // Halves round up in decimal, so 1.505 becomes 1.51. The nearest double lies slightly below
    // 1.505, and rounding that would give 1.50.
    setK1("1.505");
    GeneralRefreshResult r = refresh();
    // K1 with its new price and K2, which is still old because the runs above only checked.
    EXPECT_EQ(r.update, 2);
    EXPECT_TRUE(fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez"))
                    .contains(QStringLiteral("             CENA_100  staro:1.5  novo:1.51")))
        << fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez")).join('|').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select cena_100 from ka100x where code_100='K1'")), QStringList{"1.51"});
    // The set still says 1.505 while the column holds 1.51; comparing the rounded value is what
    // keeps this run from listing K1 again.
    r = refresh();
    EXPECT_EQ(r.popr, 0) << fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez")).join('|').toStdString();
}

// A check gives the same counts and the same six result lines as the real run, while the writes
// stay at 0 and the table keeps its two rows.
TEST_F(General, CheckOnlyReportsTheSameAndWritesNothing)
{
    prepareSet();
    GeneralRefreshResult r = refresh(true);
    EXPECT_EQ(r.novih, 2);
    EXPECT_EQ(r.popr, 1);
    EXPECT_EQ(r.insert + r.update, 0);
    EXPECT_EQ(fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez")).size(), 6);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from ka100x")), QStringList{"2"});
}

TEST_F(General, FailingWriteInTheMiddleLeavesTriggersOnAndIsCounted)
{
    prepareSet();
    // With this flag the refresh switches the triggers of the table off before it writes and on
    // again at the end.
    st.currReplikacija = true;
    // Lets the insert of K3 pass and refuses that of K4 with error 1, so the failure falls between
    // the two trigger switches.
    db::local::testing::failAfter(QStringLiteral("insert into TLVR.KA100X"), 1, 1,
                                  QStringLiteral("unique constraint (TLVR.KA100X_PK) violated"));
    db::local::testing::countExecutions(QStringLiteral("alter trigger"));
    GeneralRefreshResult r = refresh();
    EXPECT_EQ(r.insert, 1);
    EXPECT_EQ(r.update, 1);
    EXPECT_EQ(r.napak, 1);
    EXPECT_EQ(r.napaka, QStringLiteral("D"));
    // One statement to disable the trigger and one to enable it: the failed insert must not skip
    // the second, or the trigger would stay off in the target.
    EXPECT_EQ(db::local::testing::executions(QStringLiteral("alter trigger")), 2);
    EXPECT_EQ(rows(QStringLiteral("select status from user_triggers where trigger_name='TRG_KA100X'")),
              QStringList{"ENABLED"});
    EXPECT_EQ(rows(QStringLiteral("select vrstaqmt, napakeqmt from vesk_util.vesk_qmt where vrstaqmt like '%KA100X'")),
              QStringList{"TLVR.KA100X|D"});
    EXPECT_TRUE(fileLines(st.currDirLog + QStringLiteral("VESK_SYS.LOG")).last().endsWith(QStringLiteral("INS:1  UPD:1  ERR:1")));
}

TEST_F(General, FailedTriggerSwitchesAreCountedAndTheOthersStillTried)
{
    prepareSet();
    connect(dst);
    // A second trigger on the same table shows whether a failure with the first one keeps the
    // other from being switched.
    exec(session, QStringLiteral("create or replace trigger trg_ka100x_b before update on ka100x for each row begin null; end;"));
    session.Commit();
    st.currReplikacija = true;
    struct Case {
        const char *fail;  // statement that fails
        int code;
        QStringList enabled;  // status of the two triggers afterwards
        QString err;         // end of the log line
    } cases[] = {
        // One trigger that cannot be switched back on: the other is still switched, the run is failed.
        {"alter trigger \"TRG_KA100X\" ENABLE", 4098, {"DISABLED", "ENABLED"}, "ERR:1"},
        // The triggers cannot be listed: nothing is switched, and that is an error of the run.
        {"from dba_triggers", 1031, {"ENABLED", "ENABLED"}, "ERR:1"},
    };
    // Each run adds a row to the bookkeeping, so the number of expected "D" entries grows with it.
    int run = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.fail);
        // The first case leaves this trigger disabled; both cases have to start with the two
        // triggers enabled.
        exec(session, QStringLiteral("alter trigger trg_ka100x enable"));
        session.Commit();
        ++run;
        // The message text is the same in both cases; the fragment decides which statement fails,
        // the one that enables the trigger or the query that lists the triggers.
        db::local::testing::failNext(QString::fromLatin1(k.fail), k.code, QStringLiteral("failed"));
        GeneralRefreshResult r = refresh();
        EXPECT_EQ(r.napaka, QStringLiteral("D"));
        // Sorted by name, so the first status belongs to TRG_KA100X and the second to
        // TRG_KA100X_B.
        EXPECT_EQ(rows(QStringLiteral("select status from user_triggers where trigger_name like 'TRG_KA100X%' "
                                      "order by trigger_name")),
                  k.enabled);
        EXPECT_TRUE(fileLines(st.currDirLog + QStringLiteral("VESK_SYS.LOG")).last().endsWith(k.err));
        EXPECT_EQ(rows(QStringLiteral("select napakeqmt from vesk_util.vesk_qmt where vrstaqmt like '%KA100X'")),
                  QStringList(run, QStringLiteral("D")));
        EXPECT_TRUE(fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez")).join('\n').contains("NAPAKA: "));
    }
}

TEST_F(General, InteractiveErrorAsksAndNoStopsTheRun)
{
    prepareSet();
    // Questions are asked only outside unattended mode, so the answer set in the next line would
    // otherwise have no use.
    st.pAutomatika = false;
    boxes.answer = mrNo;
    // The first insert of the run is that of K3, the third record.
    db::local::testing::failNext(QStringLiteral("insert into TLVR.KA100X"), 1, QStringLiteral("unique constraint"));
    GeneralRefreshResult r = refresh();
    EXPECT_EQ(r.insert, 0);
    // K1, K2 and K3 were counted before the answer No; K4 was not read any more.
    EXPECT_EQ(r.stevec, 3);  // the run ends after the failed record
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("NAPAKA \r\nCODE_100 (K3) \r\n\r\nORA-00001")))
        << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].endsWith(QStringLiteral("NADALJEVANJE?")));
}

TEST_F(General, MasterReferenceMissingIsAnErrorNotASilentSkip)
{
    prepareSet();
    connect(dst);
    // Takes away the master B in the target, to which K2 and K4 refer; A stays, so K3 can still be
    // translated.
    exec(session, QStringLiteral("delete from ka200m where code_200='B'"));
    session.Commit();
    GeneralRefreshResult r = refresh();
    // K2 and K4 refer to B: both counted as errors, K3 (A) still inserted.
    EXPECT_EQ(r.napak, 2);
    EXPECT_EQ(r.insert, 1);
    EXPECT_EQ(r.napaka, QStringLiteral("D"));
    QStringList l = fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez"));
    // The message names the key 2 as it stands in the set, not a key of the target, since no
    // target key could be found for it.
    EXPECT_TRUE(l.contains(QStringLiteral("NAPAKA: SIFRA200 (2) nima šifre v TLVR.KA200M"))) << l.join('|').toStdString();
}

// With replication the prepare takes only rows changed since the last recorded refresh, by putting
// a condition on the date column into the filter.
TEST_F(General, ReplicationPrepareAddsTheDateConditionBeforeOrderBy)
{
    connect(src);
    c.shranivVESKQMT(QStringLiteral("TLVR.KA100X"), QStringLiteral("N"));
    // Sets the recorded refresh to noon of 01.02.2024. K1 at 10:11:12 that day is older and K2 of
    // the next day is newer; K3 and K4 have no date, and a comparison with NULL never holds.
    exec(session, QStringLiteral("update vesk_util.vesk_qmt set datumqmt=to_date('01.02.2024 12:00','DD.MM.YYYY HH24:MI')"));
    session.Commit();
    // Reads the recorded time into the state, so it has to come after the update and before the
    // prepare.
    c.preberiZadnjeRefresh();
    st.p_replikacija = true;
    preberiStrukturo(c, st.currSaveDir + QStringLiteral("KA100X.str"));
    // Two fields are enough here, since the test looks at the number of records and the filter,
    // not at the values.
    QVector<tipDBFStruktura> fields{{"POPRAVI", "C", 1, 0}, {"CODE_100", "C", 10, 0}};
    ASSERT_TRUE(createDbfFromStructure(c, st.currSaveDir + QStringLiteral("KA100X"), fields));
    GeneralPrepareOptions o;
    o.structureFile = st.currSaveDir + QStringLiteral("KA100X.str");
    o.filter = QStringLiteral("order by code_100");
    EXPECT_EQ(prepareGeneralTable(c, o), 1);  // only K2 is newer
    // The prepare changes the filter in the options it was given. The condition goes before "order
    // by", as SQL would refuse it behind.
    EXPECT_EQ(o.filter, QStringLiteral(" where  datumipl>= to_date('01.02.2024 12:00','DD.MM.YYYY HH24:MI') order by code_100"));
}

TEST_F(General, NumberingStatementMustBeKnownAndWorking)
{
    prepareSet();
    QStringList s = kDetailStr;
    // Index 2 is the AUTO line. The statement would run, but it gives the constant 5 and holds
    // none of the three words the refresh accepts.
    s[2] = QStringLiteral("AUTO=SIFRA100 select 5 naslednji from dual");
    ASSERT_TRUE(saveTextLines(st.currSaveDir + QStringLiteral("KA100X.str"), s));
    GeneralRefreshResult r = refresh();
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(boxes.texts, QStringList{"Stavek za automatično številčenje mora vsebovati NEXTVAL,GETSEQUENCE ali MAX!"});

    boxes.texts.clear();
    // The second accepted form is a PL/SQL block that returns the number through the variable
    // :naslednji instead of a result column.
    s[2] = QStringLiteral("AUTO=SIFRA100 begin :naslednji:=tlvr.getSequence('KA100X'); end;");
    ASSERT_TRUE(saveTextLines(st.currSaveDir + QStringLiteral("KA100X.str"), s));
    r = refresh();
    EXPECT_EQ(r.insert, 2) << boxes.texts.join('|').toStdString();
    // The two old keys and the two new ones must all differ; their exact values depend on the
    // sequence and are not checked.
    EXPECT_EQ(rows(QStringLiteral("select count(distinct sifra100) from ka100x")), QStringList{"4"});
}

TEST_F(General, ATextFieldNarrowerThanItsColumnIsRead)
{
    prepareSet();
    // A set whose description field is narrower than the column: it cuts nothing when read.
    connect(src);
    // Reads the structure again for the source, since the DBF made below differs from it on
    // purpose: OPIS_100 has 2 characters instead of 40.
    preberiStrukturo(c, st.currSaveDir + QStringLiteral("KA100X.str"));
    ASSERT_TRUE(createDbfFromStructure(c, st.currSaveDir + QStringLiteral("KA100X"),
                                       {{"POPRAVI", "C", 1, 0}, {"CODE_100", "C", 10, 0}, {"OPIS_100", "C", 2, 0},
                                        {"CENA_100", "C", 13, 0}, {"DATUMIPL", "C", 19, 0}, {"SIFRA200", "C", 11, 0}}));
    GeneralPrepareOptions o;
    o.structureFile = st.currSaveDir + QStringLiteral("KA100X.str");
    boxes.texts.clear();
    ASSERT_EQ(prepareGeneralTable(c, o), 4);
    // Only the prepare, which cuts, says so.
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join('|').toStdString();
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("NAPAKA: 4 vrednosti je daljših od polj DBF in so odrezane:")));
    // Lengths are counted in characters: "štiri" has 5, although it takes 6 bytes in UTF-8.
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("TLVR.KA100X zapis 4, polje OPIS_100: 5 znakov, polje ima 2")))
        << boxes.texts[0].toStdString();
    boxes.texts.clear();
    // The refresh takes the two characters as the value of the set. K1 and K2 therefore count as
    // changed, "en" against "ena" and "dv" against "DVE-old", and the short texts are stored.
    GeneralRefreshResult r = refresh();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(r.insert, 2);
    EXPECT_EQ(r.update, 2);
    // A session opened after the run sees committed rows alone, so this also shows that the
    // refresh has committed.
    db::TOracleSession second;
    logOn(second, QStringLiteral("TLVR"), QStringLiteral("TLVR"), dst);
    EXPECT_EQ(qmttest::rows(second, QStringLiteral("select code_100, opis_100 from ka100x order by code_100")),
              (QStringList{"K1|en", "K2|dv", "K3|tr", "K4|št"}));
    EXPECT_TRUE(fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez")).filter("IZPUŠČENO").isEmpty());
}

// A set written by another dBase tool: typed fields, "*" for a NULL number,
// "?" for a NULL logical, dates as eight digits, numbers right-aligned.
TEST_F(General, TypedFieldsOfOtherDbaseToolsAreReadAsTheirValues)
{
    prepareSet();
    QStringList str = kDetailStr;
    // Adds a sixth column, which the target table gets further down; the structure and the table
    // have to agree before the refresh.
    str << QStringLiteral("AKTIVEN,U,CHAR,1,,,,");
    ASSERT_TRUE(saveTextLines(st.currSaveDir + QStringLiteral("KA100X.str"), str));
    // Replaces the prepared KA100X by an empty file with typed fields: N for numbers, D for dates
    // and L for the logical. The KA200M set stays, so the keys 1 and 2 can still be translated.
    ASSERT_TRUE(createDbfFromStructure(c, st.currSaveDir + QStringLiteral("KA100X"),
                                       {{"POPRAVI", "C", 1, 0}, {"CODE_100", "C", 10, 0}, {"OPIS_100", "C", 40, 0},
                                        {"CENA_100", "N", 11, 2}, {"DATUMIPL", "D", 8, 0}, {"SIFRA200", "N", 11, 0},
                                        {"AKTIVEN", "L", 1, 0}}));
    {
        TXBase t;
        t.SetFilename(QmtContext::dbfPath(st.currSaveDir + QStringLiteral("KA100X")).toStdString());
        t.Open();
        // The values in the order of the PutFieldByName calls below. K1 has stars for a number
        // that is NULL, K5 a blank one, and both "?" entries are logicals without a value.
        const char *recs[][6] = {
            {"K1", "ena", "***********", "20240305", "          1", "?"},
            {"K2", "dve", "       2.00", "20240202", "          2", "?"},
            {"K5", "pet", "           ", "20240305", "          2", "T"},
        };
        for (const auto &r : recs) {
            t.Insert();
            t.PutFieldByName("POPRAVI", "*");
            t.PutFieldByName("CODE_100", r[0]);
            t.PutFieldByName("OPIS_100", r[1]);
            t.PutFieldByName("CENA_100", r[2]);
            t.PutFieldByName("DATUMIPL", r[3]);
            t.PutFieldByName("SIFRA200", r[4]);
            t.PutFieldByName("AKTIVEN", r[5]);
            t.Post();
        }
        // Closed before the refresh opens the same file.
        t.Close();
    }
    connect(dst);
    exec(session, QStringLiteral("alter table ka100x add aktiven char(1)"));
    session.Commit();
    ASSERT_EQ(preberiStrukturo(c, st.currSaveDir + QStringLiteral("KA100X.str")), 6);
    GeneralRefreshOptions o;
    o.structureFile = st.currSaveDir + QStringLiteral("KA100X.str");
    GeneralRefreshResult r = osveziSplosno(c, o);
    EXPECT_EQ(r.napak, 0) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(r.insert, 1);
    // K1 changes because its price becomes NULL and its day moves; K2 changes by its text; K5 is
    // the insert.
    EXPECT_EQ(r.update, 2);
    db::TOracleSession second;
    logOn(second, QStringLiteral("TLVR"), QStringLiteral("TLVR"), dst);
    EXPECT_EQ(qmttest::rows(second, QStringLiteral("select code_100, opis_100, cena_100, "
                                                   "to_char(datumipl,'YYYY-MM-DD HH24:MI:SS'), sifra200, aktiven "
                                                   "from ka100x order by code_100")),
              (QStringList{"K1|ena||2024-03-05 00:00:00|11|", "K2|dve|2|2024-02-02 00:00:00|10|",
                           "K5|pet||2024-03-05 00:00:00|10|T"}));
    // The right-aligned 2.00 is the stored 2 and the date the stored day: K2 differs by its text alone.
    const QStringList rez = fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez"));
    const int k2 = int(rez.indexOf(QStringLiteral("POPR:  CODE_100  K2")));
    ASSERT_GE(k2, 0) << rez.join('|').toStdString();
    EXPECT_EQ(rez.value(k2 + 1), QStringLiteral("             OPIS_100  staro:DVE-old  novo:dve"));
    // The empty line directly after the text closes the entry, so no other column of K2 was seen
    // as changed.
    EXPECT_EQ(rez.value(k2 + 2), QString());

    // Nothing left to do on the next refresh.
    r = osveziSplosno(c, o);
    EXPECT_EQ(r.novih + r.popr, 0) << boxes.texts.join('|').toStdString();
}

// A text longer than its column (a field wider than the structure's, as
// another dBase tool may write it) is never cut to fit: its record is refused,
// counted and listed by its number, whether it would be inserted or update a row.
TEST_F(General, ATextLongerThanItsColumnRefusesItsRecord)
{
    prepareSet();
    // OPIS_100 is 60 characters wide in the file but 40 in the structure and the table, so the
    // file can hold a text that the column cannot.
    ASSERT_TRUE(createDbfFromStructure(c, st.currSaveDir + QStringLiteral("KA100X"),
                                       {{"POPRAVI", "C", 1, 0}, {"CODE_100", "C", 10, 0}, {"OPIS_100", "C", 60, 0},
                                        {"CENA_100", "C", 13, 0}, {"DATUMIPL", "C", 19, 0}, {"SIFRA200", "C", 11, 0}}));
    {
        TXBase t;
        t.SetFilename(QmtContext::dbfPath(st.currSaveDir + QStringLiteral("KA100X")).toStdString());
        t.Open();
        const std::string dolg(45, 'x');
        // K1 with 45 characters would be an update and K5 with 47 an insert; K6 fits and shows
        // that the run goes on after refused records.
        for (const auto &r : {std::pair<const char *, std::string>{"K1", dolg}, {"K5", dolg + "yy"}, {"K6", "šest"}}) {
            t.Insert();
            t.PutFieldByName("POPRAVI", "*");
            t.PutFieldByName("CODE_100", r.first);
            t.PutFieldByName("OPIS_100", r.second);
            t.PutFieldByName("SIFRA200", "1");
            t.Post();
        }
        t.Close();
    }
    connect(dst);
    vesk::TQmtScript(c).runLines({QStringLiteral("REFRESH KA100X")});

    db::TOracleSession second;
    logOn(second, QStringLiteral("TLVR"), QStringLiteral("TLVR"), dst);
    // K1 keeps its old text rather than one cut to 40, K5 is absent, and K2 is untouched because
    // the set does not name it.
    EXPECT_EQ(qmttest::rows(second, QStringLiteral("select code_100, opis_100 from ka100x order by code_100")),
              (QStringList{"K1|ena", "K2|DVE-old", "K6|šest"}));
    const QStringList rez = fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez"));
    EXPECT_TRUE(rez.contains(QStringLiteral("NAPAKA: zapis 1 OPIS_100 ima 45 znakov, stolpec 40")))
        << rez.join('|').toStdString();
    EXPECT_TRUE(rez.contains(QStringLiteral("NAPAKA: zapis 2 OPIS_100 ima 47 znakov, stolpec 40")))
        << rez.join('|').toStdString();
    const QStringList log = fileLines(st.currDirLog + QStringLiteral("VESK_SYS.LOG"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().endsWith(QStringLiteral("TLVR.KA100X  INS:1  UPD:0  ERR:2"))) << log.last().toStdString();
}

// A set written by another tool: typed fields, K1 changed and K3 new.
void writeForeignSet(QmtContext &c, const QString &base, bool withOpis = true, bool withPopravi = true)
{
    // The field list and the writes below test the same two flags, so that no value is put into a
    // field the file lacks.
    QVector<tipDBFStruktura> fields;
    if (withPopravi)
        fields.push_back({"POPRAVI", "C", 1, 0});
    fields.push_back({"CODE_100", "C", 10, 0});
    if (withOpis)
        fields.push_back({"OPIS_100", "C", 40, 0});
    fields << tipDBFStruktura{"CENA_100", "N", 11, 2} << tipDBFStruktura{"DATUMIPL", "D", 8, 0}
           << tipDBFStruktura{"SIFRA200", "N", 11, 0};
    ASSERT_TRUE(createDbfFromStructure(c, base, fields));
    TXBase t;
    t.SetFilename(QmtContext::dbfPath(base).toStdString());
    t.Open();
    // Key, text, price and day. K1 differs from the target in its text alone, while K3 is new and
    // has a letter outside ASCII; the callers patch these exact bytes.
    for (const auto &r : {std::array<const char *, 4>{"K1", "nova", "1.50", "20240201"}, {"K3", "šest", "2.00", "20240201"}}) {
        t.Insert();
        if (withPopravi)
            t.PutFieldByName("POPRAVI", "*");
        t.PutFieldByName("CODE_100", r[0]);
        if (withOpis)
            t.PutFieldByName("OPIS_100", r[1]);
        t.PutFieldByName("CENA_100", r[2]);
        t.PutFieldByName("DATUMIPL", r[3]);
        // Source key 1, the master A, for both records.
        t.PutFieldByName("SIFRA200", "1");
        t.Post();
    }
    t.Close();
}

// Replaces the first occurrence of `from` in the file by `to`, byte for byte.
void patchFile(const QString &file, const QByteArray &from, const QByteArray &to)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray all = f.readAll();
    const qsizetype i = all.indexOf(from);
    // Stops when the text is not there; a patch without effect would leave the set sound and make
    // the test that follows misleading.
    ASSERT_GE(i, 0);
    // Both texts should have the same length, since DBF records are found by their fixed width and
    // a shift would spoil all that follow.
    all.replace(i, from.size(), to);
    // readAll left the position at the end. The file is then rewritten from the start without
    // being shortened, which is enough for texts of equal length.
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(all), all.size());
}

// The whole set is read before anything is written. A field missing, a value
// that is no number or no day, a text not of the declared code page, records
// past the header's count: the set is refused whole, named, nothing stored
// changes, the log and the bookkeeping say so, and the script goes on.
TEST_F(General, ASetThatCannotBeReadWholeIsRefusedBeforeAnythingIsWritten)
{
    prepareSet();
    const QString base = st.currSaveDir + QStringLiteral("KA100X");
    const QString file = QmtContext::dbfPath(base);
    // One way to spoil the set, with the pieces of text that the refusal must contain so that the
    // place of the fault can be found.
    struct Case {
        const char *what;
        std::function<void()> make;
        QStringList named;
    } cases[] = {
        {"a field missing", [&] { writeForeignSet(c, base, false); }, {"KA100X", "manjka polje OPIS_100"}},
        {"a number that is none",
         [&] {
             writeForeignSet(c, base);
             // The price 2.00 belongs to K3 alone, so the first match lies in record 2. Both texts
             // are 11 characters long, the width of the field.
             patchFile(file, "       2.00", "         ab");
         },
         {"KA100X", "zapis 2", "CENA_100", "\"ab\""}},
        {"a day that is none",
         [&] {
             writeForeignSet(c, base);
             // Both records have the same day, so the pattern begins with the end of the price
             // 2.00 to hit record 2. 30 February is eight digits but not a date.
             patchFile(file, "2.0020240201", "2.0020240230");
         },
         {"KA100X", "zapis 2", "DATUMIPL", "\"20240230\""}},
        {"windows-1250 texts in a UTF-8 set",
         [&] {
             writeForeignSet(c, base);
             // Declares UTF-8 for texts written in windows-1250. "nova" is plain ASCII and valid
             // in both, but the single byte of "š" is not valid UTF-8, so record 2 is the one
             // named.
             ASSERT_TRUE(saveTextLines(base + QStringLiteral(".cpg"), {"UTF-8"}));
         },
         {"KA100X", "zapis 2", "OPIS_100", "kodne strani"}},
        {"records past the header's count",
         [&] {
             writeForeignSet(c, base);
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Bytes 4 to 7 of a DBF header hold the number of records, lowest byte first. The
             // header then says 1 while two records follow.
             f.seek(4);
             f.write(QByteArray("\x01\x00\x00\x00", 4));
         },
         {"KA100X", "glava šteje 1 zapisov, datoteka jih hrani 2"}},
    };
    connect(dst);
    int runs = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // The declaration made by the code page case would otherwise apply to the later sets as
        // well.
        QFile::remove(base + QStringLiteral(".cpg"));
        k.make();
        boxes.texts.clear();
        // Emptied so that the check at the end of the loop sees the failure recorded by this run
        // and not by an earlier one.
        st.neuspelKorak.clear();
        vesk::TQmtScript(c).runLines({QStringLiteral("REFRESH KA100X")});
        ++runs;
        const QStringList refused = boxes.texts.filter(QStringLiteral("ZAVRNJENO"));
        ASSERT_EQ(refused.size(), 1) << boxes.texts.join('|').toStdString();
        for (const QString &n : k.named)
            EXPECT_TRUE(refused[0].contains(n)) << refused[0].toStdString();
        db::TOracleSession second;
        logOn(second, QStringLiteral("TLVR"), QStringLiteral("TLVR"), dst);
        // The same two rows in every case: the sound record K1, which stands before most of the
        // faults, must not have been written either.
        EXPECT_EQ(qmttest::rows(second, QStringLiteral("select code_100, opis_100, cena_100, "
                                                       "to_char(datumipl,'YYYY-MM-DD HH24:MI:SS') from ka100x order by code_100")),
                  (QStringList{"K1|ena|1.5|2024-02-01 10:11:12", "K2|DVE-old|2|2024-02-02 00:00:00"}));
        EXPECT_EQ(qmttest::rows(second, QStringLiteral("select napakeqmt from vesk_util.vesk_qmt where vrstaqmt like '%KA100X'")),
                  QStringList(runs, QStringLiteral("D")));
        const QStringList log = fileLines(st.currDirLog + QStringLiteral("VESK_SYS.LOG"));
        ASSERT_GE(log.size(), 2);
        // The last but one line counts the refusal as one error for the table, and the last line
        // holds its reason.
        EXPECT_TRUE(log[log.size() - 2].endsWith(QStringLiteral("TLVR.KA100X  INS:0  UPD:0  ERR:1"))) << log.join('|').toStdString();
        EXPECT_TRUE(log.last().trimmed().startsWith(QStringLiteral("NAPAKA: "))) << log.last().toStdString();
        EXPECT_FALSE(st.neuspelKorak.isEmpty());
    }
    // The same set without the fault goes in.
    QFile::remove(base + QStringLiteral(".cpg"));
    writeForeignSet(c, base);
    boxes.texts.clear();
    vesk::TQmtScript(c).runLines({QStringLiteral("REFRESH KA100X")});
    EXPECT_TRUE(boxes.texts.filter(QStringLiteral("ZAVRNJENO")).isEmpty()) << boxes.texts.join('|').toStdString();
    // K1 and K3 go in once the fault is gone, which shows that the refusals came from the faults
    // and not from the foreign format. K2 is not in the set and stays.
    EXPECT_EQ(rows(QStringLiteral("select code_100, opis_100 from ka100x order by code_100")),
              (QStringList{"K1|nova", "K2|DVE-old", "K3|šest"}));
}

// A date field (D) holds the day alone: a row whose day is unchanged keeps its
// time when another column is updated; a changed day is listed with the whole
// old value.
TEST_F(General, ADayWithoutATimeKeepsTheStoredTimeOfThatDay)
{
    prepareSet();
    const QString base = st.currSaveDir + QStringLiteral("KA100X");
    // The field DATUMIPL of this set is of type D, so K1 comes with 01.02.2024 and no time, while
    // the target holds 10:11:12 on that day.
    writeForeignSet(c, base);
    patchFile(QmtContext::dbfPath(base), "K3        ", "K2        "); // K2 on another day: 01.02.2024
    GeneralRefreshResult r = refresh();
    EXPECT_EQ(r.update, 2) << boxes.texts.join('|').toStdString();
    db::TOracleSession second;
    logOn(second, QStringLiteral("TLVR"), QStringLiteral("TLVR"), dst);
    // K1 gets its new text and keeps its time. The day of K2 moves from 02.02. to 01.02., and as
    // the set has no time for it, midnight is stored.
    EXPECT_EQ(qmttest::rows(second, QStringLiteral("select code_100, opis_100, to_char(datumipl,'YYYY-MM-DD HH24:MI:SS') "
                                                   "from ka100x order by code_100")),
              (QStringList{"K1|nova|2024-02-01 10:11:12", "K2|šest|2024-02-01 00:00:00"}));
    const QStringList rez = fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez"));
    const int k1 = int(rez.indexOf(QStringLiteral("POPR:  CODE_100  K1")));
    ASSERT_GE(k1, 0) << rez.join('|').toStdString();
    EXPECT_EQ(rez.value(k1 + 1), QStringLiteral("             OPIS_100  staro:ena  novo:nova"));
    EXPECT_EQ(rez.value(k1 + 2), QString()); // the date is no change
    EXPECT_TRUE(rez.filter(QStringLiteral("DATUMIPL  staro:02.02.2024 00:00:00  novo:01.02.2024")).size() == 1)
        << rez.join('|').toStdString();
    // Nothing left for the next run.
    r = refresh();
    EXPECT_EQ(r.popr, 0) << fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez")).join('|').toStdString();
}

// Two records of one key: both are applied in turn, the last wins, and the
// result file says so.
TEST_F(General, TwoRecordsOfOneKeyAreListed)
{
    prepareSet();
    const QString base = st.currSaveDir + QStringLiteral("KA100X");
    writeForeignSet(c, base);
    // Turns record 2 into a second K1, with the text "šest" against "nova" in record 1.
    patchFile(QmtContext::dbfPath(base), "K3        ", "K1        ");
    refresh();
    const QStringList rez = fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez"));
    // The double key is reported directly under the heading, before the changes, and names both
    // record numbers.
    EXPECT_EQ(rez.value(1), QStringLiteral("DVOJNI KLJUČ: CODE_100 (K1) v zapisih 1 in 2: velja zadnji")) << rez.join('|').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select opis_100 from ka100x where code_100='K1'")), QStringList{"šest"});
}

// A row the database refuses in an unattended run is listed with the reason.
TEST_F(General, ARowTheDatabaseRefusesIsListedWithItsReason)
{
    prepareSet();
    const QString base = st.currSaveDir + QStringLiteral("KA100X");
    writeForeignSet(c, base);
    // NUMBER(10,2) holds eight digits before the point.
    patchFile(QmtContext::dbfPath(base), "       1.50", "123456789.5");
    // The patched price has nine digits before the point. It is a proper number, so the set is
    // read and accepted; the refusal comes from the database when the row is written.
    const GeneralRefreshResult r = refresh();
    EXPECT_EQ(r.napak, 1);
    EXPECT_EQ(r.napaka, QStringLiteral("D"));
    const QStringList rez = fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez"));
    const QStringList err = rez.filter(QStringLiteral("NAPAKA: CODE_100 (K1"));
    ASSERT_EQ(err.size(), 1) << rez.join('|').toStdString();
    EXPECT_TRUE(err[0].contains(QStringLiteral("ORA-"))) << err[0].toStdString();
    // The refused update leaves the row as it was: not even the text, which would have fitted, is
    // stored.
    EXPECT_EQ(rows(QStringLiteral("select opis_100 from ka100x where code_100='K1'")), QStringList{"ena"});
}

// Changes that are not applied say why: a set without POPRAVI, or a record
// whose POPRAVI is blank.
TEST_F(General, ChangesOfRecordsNotMarkedSayTheyAreNotWritten)
{
    prepareSet();
    const QString base = st.currSaveDir + QStringLiteral("KA100X");
    // Writes the set without the field POPRAVI, so no record can be marked and nothing may be
    // written.
    writeForeignSet(c, base, true, false);
    GeneralRefreshResult r = refresh();
    EXPECT_EQ(r.insert + r.update, 0);
    QStringList rez = fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez"));
    // Stands directly under the heading, so a reader learns why no change below it was written; a
    // message box says the same even in unattended mode.
    EXPECT_TRUE(rez.value(1).startsWith(QStringLiteral("DATOTEKA NIMA POLJA POPRAVI"))) << rez.join('|').toStdString();
    EXPECT_EQ(boxes.texts.filter(QStringLiteral("nima polja POPRAVI")).size(), 1) << boxes.texts.join('|').toStdString();

    writeForeignSet(c, base);
    // The four bytes are the deletion flag of the record, a space, then POPRAVI and the start of
    // the code. Replacing the star by a space removes the mark of K1 alone, and K3 is still
    // inserted.
    patchFile(QmtContext::dbfPath(base), " *K1", "  K1");
    boxes.texts.clear();
    r = refresh();
    EXPECT_EQ(r.update, 0);
    EXPECT_EQ(r.insert, 1);
    rez = fileLines(st.currSaveDir + QStringLiteral("rezultati/KA100X.rez"));
    const int k1 = int(rez.indexOf(QStringLiteral("POPR:  CODE_100  K1")));
    ASSERT_GE(k1, 0) << rez.join('|').toStdString();
    // The text is the one column of K1 that differs, so its line comes first and the note follows
    // as the second line of the entry.
    EXPECT_TRUE(rez.value(k1 + 2).contains(QStringLiteral("NI ZAPISANO"))) << rez.join('|').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select opis_100 from ka100x where code_100='K1'")), QStringList{"ena"});
}

} // namespace

// Each row is committed as it is written: when a later row is refused, a
// second session already sees the rows before it (the run still waits at the
// question), and never the refused one.
TEST_F(General, EachRowIsCommittedBeforeTheNextIsWritten)
{
    // The two cases refuse the same record K4 at different statements: as an insert when the
    // target lacks it, as an update when the target has it with an old text.
    struct Case {
        const char *name;
        const char *setUp;       // on the target, before the run
        const char *trigger;     // refuses the row K4
        QStringList atQuestion;  // K2..K4 as a second session sees them while asked
    } cases[] = {
        {"refused insert", nullptr,
         "create or replace trigger trg_zavrni before insert on ka100x for each row begin "
         "if :new.code_100 = 'K4' then raise_application_error(-20001, 'zavrnjeno'); end if; end;",
         {"K2|dve", "K3|tri"}},
        {"refused update", "insert into ka100x values (52,'K4','staro',4,null,10)",
         "create or replace trigger trg_zavrni before update on ka100x for each row begin "
         "if :new.code_100 = 'K4' then raise_application_error(-20001, 'zavrnjeno'); end if; end;",
         {"K2|dve", "K3|tri", "K4|staro"}},
    };
    prepareSet();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        db::TOracleSession s;
        logOn(s, QStringLiteral("TLVR"), QStringLiteral("TLVR"), dst);
        // Removes what the case before has written, so that K2 is again to be updated and K3 to be
        // inserted.
        exec(s, QStringLiteral("delete from ka100x where code_100 <> 'K1'"));
        exec(s, QStringLiteral("insert into ka100x values (51,'K2','DVE-old',2,to_date('02.02.2024','DD.MM.YYYY'),10)"));
        // The insert case has no preparation of its own and passes a null pointer.
        if (k.setUp)
            exec(s, QString::fromLatin1(k.setUp));
        exec(s, QString::fromLatin1(k.trigger));
        s.Commit();
        const QString seen = QStringLiteral("select code_100, opis_100 from ka100x where code_100 <> 'K1' order by code_100");
        QList<QStringList> asked;
        // The run has to stop at a question, as that is the moment at which the second session
        // looks.
        st.pAutomatika = false;
        setMsgBoxResponder([&](const MsgBoxRequest &r) {
            // Called while the refresh waits inside the message box. The rows are read through s
            // and not through the session that writes, so uncommitted ones would not appear.
            if (r.text.startsWith(QStringLiteral("NAPAKA")))
                asked << qmttest::rows(s, seen);
            // Answers Yes where that button exists, so the run goes on after the refusal, and OK
            // to plain messages.
            return hasButton(r.buttons, mbYes) ? int(mrYes) : int(mrOk);
        });
        GeneralRefreshResult r = refresh();
        // The responder refers to locals of this turn of the loop and must not outlive them.
        setMsgBoxResponder({});
        EXPECT_EQ(r.napak, 1);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0], k.atQuestion);
        // K4 is the last record, so the state after the run equals the one seen at the question:
        // it was refused and nothing came after it.
        EXPECT_EQ(qmttest::rows(s, seen), k.atQuestion);
        // The trigger has to go before the next case creates its own under the same name and fills
        // the table again.
        exec(s, QStringLiteral("drop trigger trg_zavrni"));
        s.Commit();
        // Ends the session of the refresh; the next turn logs on again through connect().
        session.LogOff();
    }
}
