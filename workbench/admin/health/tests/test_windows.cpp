// The validation, repair and system check windows against a demo database,
// and the batch keywords that drive them.
#include "admin/health/healthTools.h"
#include "admin/health/platformInfo.h"
#include "admin/health/repair.h"
#include "admin/health/sysCheck.h"
#include "admin/health/valiStru.h"
#include "server/local/demo.h"
#include "shell/CThemedDBGrid.h"
#include "shell/batchTools.h"
#include "shell/fmMain.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"
#include "workbench/tests/handlerSweep.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Drives the validation, repair and system check windows in process, by calling their handlers, by
// simulated typing and clicks, and through the batch functions. The suite shares one application,
// one demo database and one drives root, while each test gets a new main window with its own
// session. Message boxes are answered automatically and their texts collected in messages, which
// is how refusals are checked. Tables created by one test stay for the later ones, so each test
// uses its own name prefix. Row counts are read through a separate session and therefore show only
// committed work.
class Windows : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        app = wbtest::startApplication(*dir, "admin_health_window_tests");
        qputenv("VESK_DRIVES", dir->filePath(QStringLiteral("drives")).toUtf8());
        server::createDemoDatabase(dir->filePath(QStringLiteral("dbroot/DEMO")));
        // From here on a box is answered with OK at once; otherwise the first one would block the
        // tests.
        wbtest::answerMessageBoxes(messages, mbOK, mrOk);
    }
    static void TearDownTestSuite()
    {
        // The responder is taken away before the application, and the temporary folder goes last
        // because the database lies in it.
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }
    void SetUp() override
    {
        // messages is shared by the suite, so texts left by the previous test have to go first.
        messages.clear();
        fm = std::make_unique<TfmMain>(QStringList());
        wbtest::logOn(*fm->osOracle, QStringLiteral("TLVR"), QString::fromLatin1(server::kTlvrPassword),
                      QStringLiteral("DEMO"));
        // These fields are filled by hand next to the log-on of the session. currOwner matters
        // most: CHECK_TABLES falls back on it when the command names no owner.
        fm->connUser = QStringLiteral("TLVR");
        fm->connServer = QStringLiteral("DEMO");
        fm->currOwner = QStringLiteral("TLVR");
        fm->currLanguage = QStringLiteral("ANG");
    }
    void TearDown() override
    {
        // Pending events are handled while the main window still exists. Deleting it afterwards
        // also deletes the tool windows that are still its children.
        QApplication::processEvents();
        fm.reset();
    }

    // A session of its own: what it sees was committed.
    static std::unique_ptr<db::TOracleSession> second()
    {
        auto s = std::make_unique<db::TOracleSession>();
        wbtest::logOn(*s, QStringLiteral("TLVR"), QString::fromLatin1(server::kTlvrPassword), QStringLiteral("DEMO"));
        return s;
    }
    static qlonglong count(const QString &table)
    {
        auto s = second();
        db::TOracleQuery q(s.get());
        q.SQL = QStringLiteral("select count(*) from ") + table;
        q.Execute();
        return q.FieldAsInteger(0);
    }
    // Commits before the session ends, so the window's session can see the new table or row.
    static void exec(const QString &sql)
    {
        auto s = second();
        wbtest::exec(*s, sql);
        s->Commit();
    }
    static QString drive(const QString &rel) { return dir->filePath(QStringLiteral("drives/") + rel); }
    // A file that cannot be opened reads as empty, so a report that was not written fails the
    // checks on its content.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    static inline QStringList messages;
    std::unique_ptr<TfmMain> fm;
};

// Builds a command with both spellings of each parameter, in capitals and as written, so a handler
// may use either.
BatchCommand command(const QString &keyword, const QString &p1 = {}, const QString &p2 = {}, const QString &p3 = {})
{
    BatchCommand c;
    c.keyword = keyword;
    c.p1 = p1.toUpper();
    c.p2 = p2.toUpper();
    c.p3 = p3.toUpper();
    c.p1AsWritten = p1;
    c.p2AsWritten = p2;
    c.p3AsWritten = p3;
    return c;
}

TEST_F(Windows, ValidationWithAnEmptyOwnerListsNothing)
{
    auto *w = new TfmValiStru(fm.get());
    w->edUser->clear();
    w->btRefreshClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Owner is empty!")});
    EXPECT_EQ(w->quTables->rowCount(), 0);
    EXPECT_TRUE(w->paValid->isHidden());
    w->close();
}

TEST_F(Windows, ValidationOfHealthyTablesIsClean)
{
    exec(QStringLiteral("create table hv_a (id number primary key)"));
    exec(QStringLiteral("create table hv_b (id number)"));
    auto *w = new TfmValiStru(fm.get());
    // The prefix keeps the list to the two tables made here, whatever the demo database and other
    // tests hold.
    w->edTabFilter->setText(QStringLiteral("HV_"));
    w->btRefreshClick();
    ASSERT_EQ(w->quTables->rowCount(), 2);
    w->cbCascade->setChecked(true);
    w->btAnalAllClick();
    EXPECT_TRUE(w->clean()) << w->meNapake->toPlainText().toStdString();
    // A validation started by hand ends with a box even when nothing is wrong; the unattended one
    // below must show none.
    EXPECT_EQ(messages, QStringList{QStringLiteral("END OF ANALYZING TABLES")});
    EXPECT_EQ(w->meNapake->toPlainText(), QString());
    w->close();
}

TEST_F(Windows, UnattendedValidationThatIsCleanClosesTheWindow)
{
    exec(QStringLiteral("create table hu_a (id number)"));
    BatchRunState state;
    // Set beforehand so the test can see that a clean validation leaves it alone.
    state.linesRan = true;
    batchCheckTables(*fm, command(QStringLiteral("CHECK_TABLES"), QStringLiteral("tlvr"), QStringLiteral("hu_")), state);
    EXPECT_TRUE(state.linesRan);
    EXPECT_FALSE(state.failed);
    EXPECT_EQ(messages, QStringList());
    // The window's closing is finished by the event loop, so the search for remaining windows has
    // to wait for this call.
    QApplication::processEvents();
    EXPECT_TRUE(fm->findChildren<TfmValiStru *>().isEmpty());
}

TEST_F(Windows, UnattendedValidationWithoutAnOwnerSaysSoAndCloses)
{
    // The owner comes from the command, else from the current owner, empty here.
    fm->currOwner.clear();
    // A missing parameter and the word NULL both mean that no owner was given, and both fall back
    // on the cleared current owner.
    for (const QString &given : {QString(), QStringLiteral("NULL")}) {
        messages.clear();
        BatchRunState state;
        state.linesRan = true;
        batchCheckTables(*fm, command(QStringLiteral("CHECK_TABLES"), given), state);
        EXPECT_EQ(messages, QStringList{QStringLiteral("Owner is empty!")}) << given.toStdString();
        EXPECT_TRUE(state.linesRan) << given.toStdString();
        // A missing owner is reported in a box but does not count as a failure of the batch.
        EXPECT_FALSE(state.failed) << state.failure.toStdString();
        QApplication::processEvents();
        EXPECT_TRUE(fm->findChildren<TfmValiStru *>().isEmpty()) << "the window closed";
    }
}

TEST_F(Windows, RepairLoadsATableAndMovesItsRowsIntoANewOne)
{
    // The constraint is named so that the index the window finds has a known name, HR_T_PK.
    exec(QStringLiteral("create table hr_t (id number, name varchar2(10), constraint hr_t_pk primary key (id))"));
    for (int i = 1; i <= 20; ++i)
        exec(QStringLiteral("insert into hr_t values (%1, 'n%1')").arg(i));
    auto *w = new TfmRepairTable(fm.get());
    w->edTabela->setText(QStringLiteral("HR_T"));
    w->btOsveziClick();
    EXPECT_EQ(w->p_trenTabela, QStringLiteral("TLVR.HR_T"));
    EXPECT_EQ(w->edUseIndex->text(), QStringLiteral("HR_T_PK"));
    EXPECT_EQ(w->edIndexFields->text(), QStringLiteral(" ID"));
    EXPECT_EQ(w->laZapisi->text(), QStringLiteral("20"));
    EXPECT_EQ(w->laStatus->text(), QString());
    // The tab for the manual repair appears once a table is loaded, but creating the new table
    // stays locked until the search has supplied a row number.
    EXPECT_TRUE(w->pcRepair->isTabVisible(w->pcRepair->indexOf(w->tabRocno)));
    EXPECT_FALSE(w->btCreateNew->isEnabled());

    w->btFindErrorClick();
    // A readable table of 20 rows: 10, 15, 17 read, and the step +1 ends the search.
    EXPECT_EQ(w->edRownum->text(), QStringLiteral("18"));
    EXPECT_EQ(w->laNapaka->text(), QStringLiteral("Napaka se začne pri zapisu : 18"));
    ASSERT_TRUE(w->btCreateNew->isEnabled());
    w->edNewTable->setText(QStringLiteral("HR_T_NEW"));
    w->btCreateNewClick();
    // The copy takes the rows with rownum<18, which are 17, and deletes them from the old table; 3
    // stay for the next step.
    EXPECT_EQ(count(QStringLiteral("hr_t_new")), 17);
    EXPECT_EQ(count(QStringLiteral("hr_t")), 3);
    // The remaining rows are fetched through the index and key column filled in when the table was
    // loaded. Both tables must add up to 20 after each step, so no row is lost or doubled.
    w->btAddRecClick();
    EXPECT_EQ(count(QStringLiteral("hr_t_new")), 20);
    EXPECT_EQ(count(QStringLiteral("hr_t")), 0);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("End of creating table"), QStringLiteral("End of copying records")}));
    w->close();
    delete w;
}

TEST_F(Windows, RepairRefusesMissingTablesAndMissingParameters)
{
    auto *w = new TfmRepairTable(fm.get());
    w->edTabela->setText(QStringLiteral("NO_SUCH_TABLE"));
    w->btOsveziClick();
    // No table may count as loaded after a failed lookup, since the repair buttons work on
    // p_trenTabela.
    EXPECT_EQ(w->p_trenTabela, QString());
    EXPECT_FALSE(w->pcRepair->isTabVisible(w->pcRepair->indexOf(w->tabRocno)));
    exec(QStringLiteral("create table hm_t (id number)"));
    w->edTabela->setText(QStringLiteral("HM_T"));
    w->btOsveziClick();
    // A row number that is not a number is treated like a missing one, hence "No parameters".
    w->edRownum->setText(QStringLiteral("x"));
    w->edNewTable->setText(QStringLiteral("HM_NEW"));
    w->btCreateNewClick();
    w->edRownum->setText(QStringLiteral("1"));
    w->edNewTable->setText(QStringLiteral("HM_NEW; drop table hm_t"));
    w->btCreateNewClick();
    w->btAddRecClick();   // no key index
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Table does not exists"), QStringLiteral("No parameters"),
                                     QStringLiteral("Invalid name: HM_NEW; drop table hm_t"),
                                     QStringLiteral("No parameters")}));
    // The table was empty from the start. What counts is that the query works at all: had the text
    // after the semicolon been run, the table would be gone.
    EXPECT_EQ(count(QStringLiteral("hm_t")), 0);
    delete w;
}

TEST_F(Windows, RepairNamesTheNameItRefuses)
{
    exec(QStringLiteral("create table hn_t (id number, constraint hn_t_pk primary key (id))"));
    exec(QStringLiteral("insert into hn_t values (1)"));
    struct Case {
        const char *why;
        QString table, newTable, fields;
        // Which button to press, as a pointer to the window's member, because the window does not
        // exist yet when the table of cases is built. Null means that loading the table is already
        // refused.
        QPushButton *TfmRepairTable::*button;
        QString message;
    };
    // The table name comes back in capitals, as it was converted on loading, while the name of the
    // new table is quoted exactly as typed.
    const Case cases[] = {
        {"a table name with a blank", "hn_t x", "", "", nullptr, "Invalid name: HN_T X"},
        {"a statement after the new table", "hn_t", "HN_NEW; drop table hn_t", "", &TfmRepairTable::btCreateNew,
         "Invalid name: HN_NEW; drop table hn_t"},
        {"a new table in quotes", "hn_t", "\"HN_NEW\"", "", &TfmRepairTable::btAddRec, "Invalid name: \"HN_NEW\""},
        {"a key column with a comma", "hn_t", "HN_NEW", "ID,", &TfmRepairTable::btAddRec, "Invalid name: ID,"},
    };
    for (const Case &c : cases) {
        messages.clear();
        auto *w = new TfmRepairTable(fm.get());
        w->show();
        QTest::keyClicks(w->edTabela, c.table);
        // Return in the field loads the table, the way a user would do it.
        QTest::keyClick(w->edTabela, Qt::Key_Return);
        if (c.button) {
            ASSERT_EQ(w->p_trenTabela, QStringLiteral("TLVR.HN_T")) << c.why;
            w->pcRepair->setCurrentWidget(w->tabRocno);
            // The search has to run first: it fills in the row number and unlocks the button that
            // creates the new table.
            QTest::mouseClick(w->btFindError, Qt::LeftButton);
            QTest::keyClicks(w->edNewTable, c.newTable);
            // Without a text of its own, the case keeps the key column the window filled in.
            if (!c.fields.isEmpty()) {
                w->edIndexFields->clear();
                QTest::keyClicks(w->edIndexFields, c.fields);
            }
            QTest::mouseClick(w->*c.button, Qt::LeftButton);
        }
        EXPECT_EQ(messages, QStringList{c.message}) << c.why;
        delete w;
    }
    // The single row is still in its table after all four refusals, so none of them moved or
    // deleted anything.
    EXPECT_EQ(count(QStringLiteral("hn_t")), 1);
}

// Gives each drive but E 1000 MB with 500 free, and finds no history file. The disk verdict is
// then OK and the backup verdict NI NASEL on whatever machine the tests run.
class FakeMachine : public health::PlatformInfo {
public:
    health::DiskSpace diskSpace(QChar d) const override
    {
        return d == QLatin1Char('E') ? health::DiskSpace{} : health::DiskSpace{1000LL << 20, 500LL << 20};
    }
    std::vector<health::FoundFile> findFiles(const QString &, const QString &) const override { return {}; }
};

TEST_F(Windows, SystemCheckWritesBothReportsAndShowsTheVerdicts)
{
    QDir().mkpath(drive(QStringLiteral("a")));
    auto *w = new TfmSysCheck(fm.get());
    // The window takes over the fake machine, so this must come before the button is pressed.
    w->setPlatform(std::make_unique<FakeMachine>());
    w->edShrani->setText(QStringLiteral("a:\\SIDEMO"));
    w->edShraniSHR->setText(QStringLiteral("a:\\shdemo"));
    w->btSistemClick();
    EXPECT_EQ(w->lastError(), QString()) << messages.join('\n').toStdString();
    EXPECT_EQ(w->laDatotekaShrOpoz->text(), QStringLiteral("NI NASEL"));
    EXPECT_EQ(w->laZasedenostOpoz->text(), QStringLiteral("OK"));
    EXPECT_EQ(w->laUkinjeniKonstraintiOpoz->text(), QStringLiteral("OK"));
    EXPECT_EQ(w->laZapisiOpoz->text(), QStringLiteral("OK"));
    EXPECT_EQ(w->laKonec->text(), QStringLiteral("KONČANO"));
    // The path was typed in lower case: the backup report's name is put in capitals, and the
    // missing history adds the "!".
    EXPECT_TRUE(read(drive(QStringLiteral("a/SHDEMO!.txt"))).contains("SHRANI.HST datoteke ni na C in D disku!\r\n"));
    const QByteArray report = read(drive(QStringLiteral("a/SIDEMO.txt")));
    EXPECT_TRUE(report.contains("DISK C :    VELIKOST: 1000 Mb    PROSTO: 500 Mb\r\n")) << report.toStdString();
    EXPECT_FALSE(report.contains("DISK E"));
    EXPECT_TRUE(report.contains("TLVR.KA000HED     \t\t\t")) << report.toStdString();
    // The header names the organisation from the application's parameters.
    EXPECT_TRUE(report.contains("\r\nMestni trg 10,3230 ")) << report.toStdString();
    EXPECT_FALSE(report.contains("\r\n,\r\n")) << report.toStdString();
    delete w;
}

// The colour of a label's text as drawn: its most saturated pixel.
QColor drawnColour(QWidget *label)
{
    // Checks what is really painted, so a colour that is set but not drawn would be noticed.
    // Pixels at the edge of a letter are blended with the background and less saturated, so the
    // strongest pixel comes closest to the text colour.
    const QImage image = label->grab().toImage();
    QColor best;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (!best.isValid() || c.hsvSaturation() > best.hsvSaturation())
                best = c;
        }
    return best;
}

TEST_F(Windows, SystemCheckSaysFinishedOnlyOnceBothReportsAreWritten)
{
    QDir().mkpath(drive(QStringLiteral("a")));
    struct Case {
        const char *why;
        QString report, backup, end;
        int hue;   // 0 red, 120 green
        QString written, error;
    };
    // The backup report is written first: when the system report fails, SHBAD!.txt is already
    // there. An error starts with the full path of the file, in capitals for the backup report and
    // as typed for the system report.
    const Case cases[] = {
        {"both written", "a:\\SIOK", "a:\\shok", "KONČANO", 120, "a/SIOK.txt", ""},
        {"the report cannot be written", "q:\\none\\SIBAD", "a:\\shbad", "NAPAKA", 0, "a/SHBAD!.txt", "q:\\none\\SIBAD.txt"},
        {"the backup report cannot be written", "a:\\SINOSH", "q:\\none\\shnosh", "NAPAKA", 0, "", "Q:\\NONE\\SHNOSH!.txt"},
    };
    for (const Case &c : cases) {
        messages.clear();
        auto *w = new TfmSysCheck(fm.get());
        w->setPlatform(std::make_unique<FakeMachine>());
        w->show();
        w->edShrani->clear();
        QTest::keyClicks(w->edShrani, c.report);
        w->edShraniSHR->clear();
        QTest::keyClicks(w->edShraniSHR, c.backup);
        QTest::mouseClick(w->btSistem, Qt::LeftButton);
        EXPECT_EQ(w->laKonec->text(), c.end) << c.why;
        EXPECT_EQ(drawnColour(w->laKonec).hsvHue(), c.hue) << c.why;
        if (!c.written.isEmpty()) {
            EXPECT_FALSE(read(drive(c.written)).isEmpty()) << c.why;
        }
        if (c.error.isEmpty()) {
            EXPECT_EQ(messages, QStringList()) << c.why;
        } else {
            // Checked with ASSERT because the next line reads the first message.
            ASSERT_EQ(messages.size(), 1) << c.why;
            EXPECT_TRUE(messages[0].startsWith(c.error)) << c.why << ": " << messages[0].toStdString();
        }
        delete w;
    }
}

TEST_F(Windows, SystemCheckThatCannotWriteItsReportSaysSoAndTheBatchCountsItFailed)
{
    // No folder "q" on the drives root: the backup report cannot be written.
    BatchRunState state;
    state.linesRan = true;
    bool closed = false;
    // Queued before batchSistem is called, because that call returns only after the window has
    // closed; the timer fires inside its event loop.
    QTimer::singleShot(0, [&] {
        // The window stays open for the user; here the test closes it once it has run.
        const auto wait = [&] {
            for (auto *w : fm->findChildren<TfmSysCheck *>())
                if (!w->lastError().isEmpty() || w->laKonec->text().size()) {
                    w->close();
                    closed = true;
                    return true;
                }
            return false;
        };
        auto *t = new QTimer(fm.get());
        // wait is copied into the slot because the lambda around it has returned before the first
        // timeout. The variables it refers to belong to the test, which is still inside
        // batchSistem at that time.
        QObject::connect(t, &QTimer::timeout, [t, wait] {
            if (wait())
                t->deleteLater();
        });
        t->start(20);
    });
    batchSistem(*fm, command(QStringLiteral("SISTEM"), QStringLiteral("q:\\none\\sistem.txt")), state);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(state.failed);
    // Both reports would go to the missing folder, yet there is only one message: the failed
    // backup report ends the check before the system report is tried.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Q:\\NONE\\SH"))) << messages[0].toStdString();
}

} // namespace

// Each window of the room, its buttons pressed while the database refuses:
// every handler catches its own errors.
TEST_F(Windows, NoHandlerLetsADatabaseErrorReachTheLastGuard)
{
    // Functions rather than finished windows, so the sweep itself decides when each one is built;
    // the main window is the parent of each.
    const std::function<QWidget *()> windows[] = {[&] { return new TfmValiStru(fm.get()); }, [&] { return new TfmRepairTable(fm.get()); },
                                                  [&] { return new TfmSysCheck(fm.get()); }};
    wbtest::sweepWindows(windows);
}
