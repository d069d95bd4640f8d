// The lock and audit consoles against a demo database: a server started as a
// job that really runs, a request through its pipe, the action history, the
// stop, and the JOB_START_LOG rows read back through a second session.
#include "admin/jobs/Kocka.h"
#include "admin/jobs/LOCK.h"
#include "admin/jobs/VESK_ANALYZE.h"
#include "admin/jobs/audit.h"
#include "admin/jobs/dConfirm.h"
#include "admin/jobs/dmUser.h"
#include "admin/jobs/fmDT.h"
#include "admin/jobs/fmVeskMon.h"
#include "admin/jobs/jobPanel.h"
#include "admin/jobs/vmonParam.h"
#include "common/IDialogs.h"
#include "db/dataset.h"
#include "db/local/testhooks.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"
#include "workbench/tests/handlerSweep.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <map>

using namespace vesk;

namespace {

// Declared ahead because logOn needs it, while its body reads Consoles::dir, which exists only
// further down.
QString demoFolder();

// Every call gives the caller a new session of its own, so a check made through it sees what other
// sessions have committed and not their open work.
std::unique_ptr<db::TOracleSession> logOn(const QString &user, const QString &password)
{
    auto s = std::make_unique<db::TOracleSession>();
    wbtest::logOn(*s, user, password, demoFolder());
    return s;
}

std::unique_ptr<db::TOracleSession> tlvr() { return logOn(QStringLiteral("TLVR"), QString::fromLatin1(server::kTlvrPassword)); }

// Each row becomes one string with its cells joined by a bar, so a whole result can be compared
// with a literal list. A single column comes out bare, an empty last cell leaves a trailing bar,
// as in "LOCK_JOB|START|Janez Novak|", and no rows give an empty list.
QStringList rows(db::TOracleSession &s, const QString &sql)
{
    db::TOracleQuery q(&s);
    q.SQL = sql;
    QStringList out;
    for (q.Execute(); !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < q.FieldCount(); ++i)
            cells << q.FieldAsString(i);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Waits for a background job with a deadline, the events running meanwhile.
bool waitFor(const std::function<bool()> &done, int ms = 8000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done())
            return true;
        // The consoles work on the main thread, so without this call their timers and queued
        // events would stand still while the test waits.
        QApplication::processEvents();
        QThread::msleep(30);
    }
    // One last look, since the condition may have come true during the final round of events and
    // the 30 ms sleep after it.
    return done();
}

// The fixture shares one application and one demo database among all its tests, while the main
// window, the recorded messages and the confirmation answers are new for each test. Tests press
// the consoles' buttons and then check three things: the widgets, the recorded messages, and the
// tables read through separate sessions. What a test changes in the database outlives it unless
// SetUp or stopServers clears it.
class Consoles : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // The folder comes first: the application is started with it and the demo database is
        // created below it.
        dir = new QTemporaryDir;
        app = wbtest::startApplication(*dir, "admin_jobs_window_tests");
        server::createDemoDatabase(demoFolder());
        // From here on message boxes are answered with Yes and their texts collected in messages,
        // so a handler that asks runs through without a user. A test that installs another
        // responder has to put this one back.
        wbtest::answerMessageBoxes(messages, mbYes, mrYes);
    }
    static void TearDownTestSuite()
    {
        setMsgBoxResponder({});
        // The application goes before the folder it was started with, because destroying the
        // QTemporaryDir removes the directory.
        delete app;
        delete dir;
    }
    void SetUp() override
    {
        messages.clear();
        confirmations.clear();
        // The default answer of the confirmation dialog. It is read at the moment of each
        // confirmation, so a test can change the reason between two clicks.
        answer = {true, QStringLiteral("Janez Novak"), QStringLiteral("Preizkus")};
        TdlgConfirm::responder = [this](bool neededReason) {
            // The flag tells whether the console demanded a reason. The list therefore shows both
            // how often the dialog was asked for and for which kind of action.
            confirmations << neededReason;
            return answer;
        };
        fm = std::make_unique<TfmMain>(QStringList());
        wbtest::logOn(*fm->osOracle, QStringLiteral("TLVR"), QString::fromLatin1(server::kTlvrPassword), demoFolder());
        // The helper logs on the session alone; the names the consoles show and check are set by
        // hand. The audit console's title "AUDIT TLVR@DEMO" is made of these two.
        fm->connUser = QStringLiteral("TLVR");
        fm->connServer = QStringLiteral("DEMO");
        fm->currLanguage = QStringLiteral("ANG");
        auto s = tlvr();
        // The tests compare complete contents of these two tables, so both start empty. Other
        // tables, such as the parameters in pr107par, keep what an earlier test wrote.
        wbtest::exec(*s, QStringLiteral("delete from job_start_log"));
        wbtest::exec(*s, QStringLiteral("delete from vesk_util.vesk_lock"));
        // Without the commit the consoles, which use a different session, would still see the old
        // rows.
        s->Commit();
    }
    void TearDown() override
    {
        stopServers();
        // The responder holds a pointer to this fixture object, which is destroyed after the test,
        // so it must not stay installed.
        TdlgConfirm::responder = {};
        fm.reset();
    }

    // A test that failed half-way leaves no server behind to eat the next one's requests.
    void stopServers()
    {
        auto s = tlvr();
        // Plain jobs are removed outright. A what text with ".server;" in it, such as "begin
        // tlvr.pckSemaphorServer.server; end;", belongs to a server loop and is left for the
        // shutdown calls below, which let the loop end by itself.
        for (const QString &job : rows(*s, "select job from dba_jobs where what not like '%.server;%'"))
            wbtest::exec(*s, QStringLiteral("begin dbms_job.remove(%1); end;").arg(job));
        // The second argument of drop_job is force: a job that is still running is stopped first
        // and then dropped, where a plain drop would fail.
        for (const QString &job : rows(*s, "select job_name from all_scheduler_jobs"))
            wbtest::exec(*s, QStringLiteral("begin dbms_scheduler.drop_job('TLVR.%1', true); end;").arg(job));
        // The text is put in upper case so that the package names match however the job was
        // submitted.
        for (const QString &what : rows(*s, "select upper(what) from dba_jobs")) {
            if (what.contains("PCKSEMAPHORSERVER"))
                wbtest::exec(*s, "begin tlvr.pckSemaphor.ShutdownSemaphor; end;");
            if (what.contains("PCKAUDITSERVER"))
                wbtest::exec(*s, "begin tlvr.PCKAUDITKLIENT.SHUTDOWNAUDIT; end;");
        }
        // A server needs a moment to take its shutdown and lose its job row. The result is not
        // looked at: after about three seconds the teardown goes on either way.
        waitFor([&] { return rows(*s, "select job from dba_jobs").isEmpty(); }, 3000);
        s->Commit();
    }

    // JOB_START_LOG as another session sees it.
    QStringList jobLog()
    {
        // A new session for each reading, so a row that the console wrote but did not commit would
        // be missing here. The order by log_id keeps the actions in the order they were logged.
        auto s = tlvr();
        return rows(*s, QStringLiteral("select job_name, job_action, actor_name, job_info from job_start_log order by log_id"));
    }

    // A request to the lock server, as a client connection sends it; its answer.
    QString request(const QString &message, const QString &pipe)
    {
        auto s = tlvr();
        db::TOracleQuery q(s.get());
        // The request goes out on the pipe SEMAPHOR and the answer is awaited for up to 5 seconds
        // on the pipe the caller names, which the tests also put in the second field of the
        // message. On a timeout nothing is unpacked and the function returns an empty string, so a
        // comparison with "OK" fails instead of hanging.
        q.SQL = QStringLiteral("declare r integer; begin dbms_pipe.pack_message(:m); r := dbms_pipe.send_message('SEMAPHOR'); "
                               "if dbms_pipe.receive_message(:p, 5) = 0 then dbms_pipe.unpack_message(:a); end if; end;");
        q.DeclareVariable(QStringLiteral("m"), db::otString);
        q.DeclareVariable(QStringLiteral("p"), db::otString);
        q.DeclareVariable(QStringLiteral("a"), db::otString);
        q.SetVariable(QStringLiteral("m"), message);
        q.SetVariable(QStringLiteral("p"), pipe);
        q.Execute();
        return q.GetVariable(QStringLiteral("a")).toString();
    }

    // Static, because the folder and the application are made once for the suite, while googletest
    // builds a new fixture object for each test.
    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    // Also static, as the responder that fills it is installed for the whole suite; SetUp empties
    // it between tests.
    static inline QStringList messages;
    static QStringList &messagesLog() { return messages; }
    QList<bool> confirmations;
    TConfirmOutput answer;
    std::unique_ptr<TfmMain> fm;
};

// Valid only after SetUpTestSuite has created the folder, and until TearDownTestSuite deletes it.
QString demoFolder() { return Consoles::dir->filePath(QStringLiteral("dbroot/DEMO")); }

} // namespace

// The whole life of the lock server under the scheduler: start, a refused second start, one lock
// request, the search in the history, the list of open locks, and the kill through "Stop job" with
// its log rows.
TEST_F(Consoles, LockServerAsSchedulerJob)
{
    fm->ORACLEVersion = QStringLiteral("19");
    auto *w = new TfmLockOra19(fm.get());
    w->show();
    w->btStart->click();
    // Each round reads the job row again instead of relying on the console's timer. The wait is
    // for RUNNING and not merely for a job number, because the request further down needs a server
    // that already listens.
    ASSERT_TRUE(waitFor([&] {
        w->RefreshJobs();
        return w->dbeBroken->text() == QLatin1String("RUNNING");
    })) << messages.join("\n").toStdString();
    EXPECT_EQ(w->dbeJob->text(), "LOCK_JOB");
    EXPECT_EQ(w->dbeUser->text(), "TLVR");
    EXPECT_EQ(confirmations, QList<bool>{false}) << "a start asks for the name only";

    // A second start while it runs is refused by the server block.
    w->btStart->click();
    // The refused start had passed the confirmation before the server said no, which is why two
    // false entries stand in the list at the stop below. It leaves no START row: the log at the
    // end holds a single one.
    EXPECT_TRUE(messages.contains("Cannot start semaphor server !"));

    // The fourth and later fields matter for the list further down: PACIENT is what is locked and
    // 100234 its key, requested by JNOVAK over the connection LOCK12.
    EXPECT_EQ(request(QStringLiteral("Z#LOCK12#JNOVAK#x#PACIENT#100234#"), QStringLiteral("LOCK12")), "OK");
    w->edLDate->setText(QDate::currentDate().toString("dd.MM.yyyy"));
    // From midnight of today, so that the request sent a moment ago lies inside the searched
    // period.
    w->edTimeFrom->setText(QStringLiteral("00:00"));
    w->btLRefresh->click();
    // isHidden and not isVisible: the history page is not brought to the front in this test, so
    // the grid is not visible on screen even when the console has shown it.
    ASSERT_FALSE(w->dbgLog->isHidden()) << messages.join("\n").toStdString();
    ASSERT_EQ(w->quLog->RecordCount(), 1);
    EXPECT_EQ(w->quLog->FieldAsString("LOCKMESS"), "Z#LOCK12#JNOVAK#x#PACIENT#100234#");
    w->btListOpen->click();
    // The list is worked out from the logged messages. "Z#LOCK12#JNOVAK#x#PACIENT#100234#" has no
    // later unlock, so it stays open and appears as user, connection number 12 from LOCK12, and
    // key.
    EXPECT_TRUE(w->meTmp->toPlainText().contains("JNOVAK(12)  \t100234")) << w->meTmp->toPlainText().toStdString();

    messages.clear();
    w->btStopJob->click();
    EXPECT_EQ(confirmations, (QList<bool>{false, false, true})) << "a stop needs a reason";
    EXPECT_TRUE(messages.contains("JOB IS STOPPED !")) << messages.join("\n").toStdString();
    // The message that the job is stopped may come before the row has gone, so the empty job field
    // is waited for as well.
    ASSERT_TRUE(waitFor([&] {
        w->RefreshJobs();
        return w->dbeJob->text().isEmpty();
    }));
    EXPECT_EQ(jobLog(), (QStringList{"LOCK_JOB|START|Janez Novak|Preizkus", "LOCK_JOB|STOP JOB|Janez Novak|Preizkus"}));
    delete w;
}

// The same server as a dbms_job job, ended by btStop. That button asks the server to shut itself
// down through its package, so the job row disappears when the loop returns and not by a removal.
TEST_F(Consoles, LockServerAsDbmsJobStoppedThroughItsPackage)
{
    fm->ORACLEVersion = QStringLiteral("18");
    auto *w = new TfmLock(fm.get());
    w->show();
    // A start does not need a reason; the log row at the end shows it as an empty last cell.
    answer.Reason.clear();
    w->btStart->click();
    ASSERT_TRUE(waitFor([&] {
        w->RefreshJobs();
        return !w->dbeJob->text().isEmpty();
    }));
    EXPECT_EQ(w->dbeWhat->text(), "begin tlvr.pckSemaphorServer.server; end;");
    EXPECT_EQ(request(QStringLiteral("Z#LOCK3#MKOVAC#x#TAB#5#"), QStringLiteral("LOCK3")), "OK");
    // Both requests want key 5 of TAB. The first one holds it, so the second is refused and the
    // answer names the holder's connection, 3 from LOCK3.
    EXPECT_EQ(request(QStringLiteral("Z#LOCK4#PZUPAN#x#TAB#5#"), QStringLiteral("LOCK4")), "NOK#3");

    answer.Reason = QStringLiteral("Vzdrževanje");
    w->btStop->click();
    ASSERT_TRUE(waitFor([&] {
        w->RefreshJobs();
        return w->dbeJob->text().isEmpty();
    })) << "the server ends at its shutdown and its one-time job goes: " << messages.join("\n").toStdString()
        << rows(*tlvr(), "select job, what, this_date, broken, failures from dba_jobs").join("\n").toStdString()
        << rows(*tlvr(), "select lockmess from vesk_util.vesk_lock").join("\n").toStdString();
    auto s = tlvr();
    // Sorted by message, the K row comes first. This test does not send it through request(); it
    // is there after the stop. Then follow the request of LOCK3, granted, and that of LOCK4,
    // refused.
    EXPECT_EQ(rows(*s, "select substr(lockmess,1,1), lockresp from vesk_util.vesk_lock order by lockmess"),
              (QStringList{"K|OK", "Z|OK", "Z|NOK#3"}));
    EXPECT_EQ(jobLog(), (QStringList{"LOCK_JOB|START|Janez Novak|", "LOCK_JOB|STOP|Janez Novak|Vzdrževanje"}));
    delete w;
}

// Both refusals must come before the confirmation dialog, so the test checks the messages together
// with an empty list of confirmations and an empty job log.
TEST_F(Consoles, StartNeedsTheRightAndStopJobTheCreator)
{
    fm->ORACLEVersion = QStringLiteral("18");
    // Only the name held by the main window changes. The session underneath is still logged on as
    // TLVR, so the refusal follows connUser.
    fm->connUser = QStringLiteral("VESK_AUDIT");
    auto *w = new TfmLock(fm.get());
    w->btStart->click();
    EXPECT_EQ(messages, QStringList{"User VESK_AUDIT need EXECUTE ANY PROCEDURE privilegee"});
    EXPECT_TRUE(confirmations.isEmpty()) << "no dialog without the right";

    messages.clear();
    w->btStopJob->click();
    EXPECT_TRUE(messages.isEmpty()) << "an empty job field does nothing";
    // The fields are filled by hand and no such job exists. The refusal rests on comparing the
    // creator shown, TLVR, with connUser, VESK_AUDIT, before anything is sent to the database.
    w->dbeJob->setText(QStringLiteral("12"));
    w->dbeUser->setText(QStringLiteral("TLVR"));
    w->btStopJob->click();
    EXPECT_EQ(messages, QStringList{"JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !"});
    EXPECT_TRUE(confirmations.isEmpty());
    EXPECT_TRUE(jobLog().isEmpty());
    delete w;
}

// Job 999 does not exist, but its creator is shown as TLVR, the same as connUser from SetUp. The
// creator check therefore passes and the database itself refuses the removal with ORA-23421.
TEST_F(Consoles, FailedStopJobShowsTheErrorThenTheText)
{
    fm->ORACLEVersion = QStringLiteral("18");
    auto *w = new TfmLock(fm.get());
    w->dbeJob->setText(QStringLiteral("999"));
    w->dbeUser->setText(QStringLiteral("TLVR"));
    w->btStopJob->click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith("ORA-23421")) << messages[0].toStdString();
    // This text follows the error box as well, so the number and order of the messages are both
    // part of the expected behaviour.
    EXPECT_EQ(messages[1], "JOB SE UGAŠA. POČAKAJ IN OSVEŽI PODATKE...");
    EXPECT_TRUE(jobLog().isEmpty()) << "no log row for a stop that failed";
    delete w;
}

namespace {
// The user clicks a page's tab.
void clickTab(QTabWidget *tabs, QWidget *page)
{
    // A real click in the middle of the tab, so that the page change runs through the same signals
    // as for a user. The page has to belong to these tabs, or there is no rectangle to hit.
    QTabBar *bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(page)).center());
}

// The user replaces an edit's text by typing.
void typeInto(QLineEdit *e, const QString &text)
{
    // Real key events instead of setText, so the field's editing signals fire and the focus really
    // moves. Moving it makes the field left behind run its own check, which may show a box. An
    // empty text just leaves the field cleared.
    QTest::mouseClick(e, Qt::LeftButton);
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
}
} // namespace

// Follows typed parameters through three outcomes: nothing saved without an application user, a
// short duration saved but remarked on, and a job queue number refused when it is not whole.
TEST_F(Consoles, LockParametersSaveWithAUserAndAShortDurationIsOnlyTold)
{
    auto *w = new TfmLock(fm.get());
    w->show();
    // The check of the duration runs when the field loses the focus, and focus changes are
    // delivered only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    clickTab(w->pcList, w->tabParam);
    EXPECT_EQ(w->edDurationTime->text(), "30");
    EXPECT_EQ(w->edJob->text(), "10");

    // Without an application user nothing is written.
    fm->osOracle->LogonUsername = QStringLiteral("NOBODY");
    typeInto(w->edCleaningPeriod, QStringLiteral("20"));
    QTest::mouseClick(w->btSaveParam, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{"Za shranjevanje parametrov je potrebna prijava."});
    auto s = tlvr();
    const QString read = QStringLiteral("select val1_107 from pr107par where attr_007='aiLockingCleaningPeriod'");
    // The database still holds 15, although 20 stands in the field. That 20 is kept and reaches
    // the table with the next successful save.
    EXPECT_EQ(rows(*s, read), QStringList{"15"});

    // The demo's own logon is an application user, as at a site.
    fm->osOracle->LogonUsername = QStringLiteral("TLVR");
    messages.clear();
    typeInto(w->edDurationTime, QStringLiteral("5"));
    QTest::mouseClick(w->btSaveParam, Qt::LeftButton);
    // The click on the save button takes the focus from the field, so the check of the value 5
    // against the minimum of 10 speaks first and the save follows. A second check inside the save
    // would show the box twice.
    EXPECT_EQ(messages, QStringList{"Minimalni čas zaklepanja je 10 minut"}) << "told once, on leaving the field";
    EXPECT_EQ(rows(*s, read), QStringList{"20"}) << "the save goes on";
    EXPECT_EQ(rows(*s, "select val1_107 from pr107par where attr_007='aiLockingDurationTime'"), QStringList{"5"});

    // A duration that is no number names the conversion error.
    messages.clear();
    typeInto(w->edDurationTime, QString());
    QTest::keyClick(w->edDurationTime, Qt::Key_Tab);
    // Clearing the field and leaving it with Tab gives the conversion error on a second line of
    // the same box, with the empty text between its quotes.
    EXPECT_EQ(messages, QStringList{"Minimalni čas zaklepanja je 10 minut\r\nEConvertError: '' is not a valid integer value"});
    EXPECT_TRUE(w->edDurationTime->hasFocus()) << "the focus goes back to the field";

    messages.clear();
    typeInto(w->edDurationTime, QStringLiteral("45"));
    QTest::mouseClick(w->btSaveParam, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(rows(*s, "select val1_107 from pr107par where attr_007='aiLockingDurationTime'"), QStringList{"45"});

    messages.clear();
    // A text that begins with a valid number is refused as a whole and not cut down to 4.
    typeInto(w->edJob, QStringLiteral("4; shutdown"));
    QTest::mouseClick(w->btChangeJob, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{"The number of job queue processes must be a whole number !"});
    messages.clear();
    typeInto(w->edJob, QStringLiteral("4"));
    QTest::mouseClick(w->btChangeJob, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(w->edJob->text(), "4") << "read back from v$parameter";
    delete w;
}

// The grid's query also reads ROWID and SIFRA007, which the console needs but the user should not
// see. The comparison fixes the visible columns and their order.
TEST_F(Consoles, LockingModeGridShowsNeitherRowAddressNorKey)
{
    auto *w = new TfmLock(fm.get());
    w->show();
    clickTab(w->pcList, w->tabParam);
    ASSERT_GT(w->quLocking->RecordCount(), 0);
    // Headers are taken in upper case, so the expected list does not depend on how the captions
    // are written.
    QStringList shown;
    for (int c = 0; c < w->dbgLocking->model()->columnCount(); ++c)
        if (!w->dbgLocking->isColumnHidden(c))
            shown << w->dbgLocking->model()->headerData(c, Qt::Horizontal).toString().toUpper();
    EXPECT_EQ(shown, (QStringList{"APP__007", "USERDEF1", "WKSID107", "SIFRAX31", "VAL1_107", "SIFRA107"}));
    // Read again when the page is chosen again.
    clickTab(w->pcList, w->tabList);
    clickTab(w->pcList, w->tabParam);
    // Choosing the page again reads the query again, and the columns must still be hidden after
    // that.
    EXPECT_TRUE(w->dbgLocking->isColumnHidden(w->quLocking->FieldIndex("ROWID")));
    EXPECT_TRUE(w->dbgLocking->isColumnHidden(w->quLocking->FieldIndex("SIFRA007")));
    delete w;
}

TEST_F(Consoles, HistoryPageOpensWithSemaphorTicked)
{
    auto *w = new TfmLock(fm.get());
    w->show();
    clickTab(w->pcList, w->tabHist);
    EXPECT_TRUE(w->rbLSemaphor->isChecked());
    EXPECT_FALSE(w->rbLAlarm->isChecked());
    EXPECT_EQ(w->pcCB->currentIndex(), 0) << "the lock codes are offered";
    EXPECT_TRUE(w->rbVecje->isChecked()) << "the statistics keep their own choice";
    QTest::mouseClick(w->rbLAlarm, Qt::LeftButton);
    EXPECT_EQ(w->pcCB->currentIndex(), 1);
    // Radio buttons with the same parent switch each other off. That rbVecje stays ticked shows
    // that the two choices are kept in separate groups.
    EXPECT_TRUE(w->rbVecje->isChecked());
    delete w;
}

// The order of the three names is the point of the test. The failed look-up of VESK_UTIL leaves
// nothing behind, the successful one of mkovac sets the log parameters, and from then on even
// NOBODY is accepted. Asked first, NOBODY would be refused, as the test of the lock parameters
// shows.
TEST_F(Consoles, CanSaveParamKnowsTheApplicationUser)
{
    TdmUsers users(fm->osOracle);
    fm->osOracle->LogonUsername = QStringLiteral("VESK_UTIL");
    EXPECT_FALSE(users.CanSaveParam()) << "VESK_UTIL is no user of ISEC_USERS";
    fm->osOracle->LogonUsername = QStringLiteral("mkovac");
    EXPECT_TRUE(users.CanSaveParam()) << "found without regard to case, and its parameters set";
    fm->osOracle->LogonUsername = QStringLiteral("NOBODY");
    EXPECT_TRUE(users.CanSaveParam()) << "the log parameters are set now: ISEC_USERS is not asked";
}

TEST_F(Consoles, AuditConsoleParameterAndTriggers)
{
    fm->ORACLEVersion = QStringLiteral("18");
    auto *w = new TfmAudit(fm.get());
    // Called directly, because the window is not shown here and so gets no activation of its own.
    w->FormActivate();
    EXPECT_EQ(w->windowTitle(), "AUDIT TLVR@DEMO");
    EXPECT_EQ(w->cbAudit->currentText(), "FALSE");
    // The list of triggers is remembered instead of written out. Disabling must empty it and
    // enabling must bring back exactly the same text, with nothing left among the disabled ones.
    const QString enabled = w->laEnabledTriggers->text();
    w->btDisableTrigg->click();
    EXPECT_TRUE(w->laEnabledTriggers->text().isEmpty()) << enabled.toStdString();
    w->btEnableTrigg->click();
    EXPECT_EQ(w->laEnabledTriggers->text(), enabled);
    EXPECT_TRUE(w->laDisabledTriggers->text().isEmpty());
    EXPECT_FALSE(w->meAudit->toPlainText().isEmpty());

    w->btStart->click();
    ASSERT_TRUE(waitFor([&] {
        w->RefreshJobs();
        return !w->dbeJob->text().isEmpty();
    }));
    EXPECT_EQ(w->dbeWhat->text(), "begin tlvr.pckAuditServer.server; end;");
    w->btStop->click();
    ASSERT_TRUE(waitFor([&] {
        w->RefreshJobs();
        return w->dbeJob->text().isEmpty();
    }));
    EXPECT_EQ(jobLog(), (QStringList{"AUDIT_JOB|START|Janez Novak|Preizkus", "AUDIT_JOB|STOP|Janez Novak|Preizkus"}));
    delete w;
}

namespace {
// The job row's what text as another session sees it, for jobs whose what holds `part`.
QStringList jobsLike(const QString &part)
{
    // The what text is compared in upper case, so `part` must be in upper case too. In the
    // pattern, arg replaces %1 and leaves the outer percent signs: "VESK_DT" becomes '%VESK_DT%'.
    auto s = tlvr();
    return rows(*s, QStringLiteral("select what from dba_jobs where upper(what) like '%%1%' order by job").arg(part));
}

void runNow(const QString &part)
{
    // Moves the next run of the matching jobs to the present, so a test does not have to wait for
    // their own schedule. The block commits, since the job queue acts on a changed date only after
    // a commit.
    auto s = tlvr();
    wbtest::exec(*s, QStringLiteral("begin for j in (select job from dba_jobs where upper(what) like '%%1%') loop "
                                    "dbms_job.next_date(j.job, sysdate); end loop; commit; end;").arg(part));
}
} // namespace

// Analyze has its own wording and asks with a plain box instead of the confirmation dialog. The
// test goes through start, refused second start, refused stop by another user, and stop by the
// creator.
TEST_F(Consoles, AnalyzeJobRunsAndStopsByItsCreatorOnly)
{
    auto *w = new TfmAly(fm.get());
    w->btStart->click();
    // value() returns an empty string for a missing entry, so a box that did not come fails the
    // comparison and does not end the program.
    EXPECT_EQ(messages.value(0), "POTRDI ZAGON VESK_ANALYZE !");
    EXPECT_EQ(jobsLike("VESK_ANALYZE"), QStringList{"begin VESK_UTIL.VESK_ANALYZE; end;"});
    // dbeStart stays empty until the job has run once, so this wait covers the run itself and not
    // just the submission.
    ASSERT_TRUE(waitFor([&] {
        w->RefreshJobs();
        return !w->dbeStart->text().isEmpty();
    })) << "the job ran: its last date is shown";
    EXPECT_EQ(w->paJob->value("dbeNext").isEmpty(), false);

    messages.clear();
    w->btStart->click();
    // Entry 0 is the question before the start, answered with Yes; the refusal comes after it.
    EXPECT_EQ(messages.value(1), "Cannot start analyze job !") << "one analyze job at a time";
    EXPECT_EQ(jobsLike("VESK_ANALYZE").size(), 1);

    messages.clear();
    fm->connUser = QStringLiteral("ZENTOR");
    w->btStopJob->click();
    // A single message: another user is turned away before the question whether to stop the job.
    EXPECT_EQ(messages, QStringList{"JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !"});
    EXPECT_EQ(jobsLike("VESK_ANALYZE").size(), 1);

    messages.clear();
    fm->connUser = QStringLiteral("TLVR");
    w->btStopJob->click();
    // The trailing space belongs to the text of the question and is compared too.
    EXPECT_EQ(messages, (QStringList{"STOP THE JOB? ", "JOB STOPPED !"}));
    EXPECT_TRUE(jobsLike("VESK_ANALYZE").isEmpty());
    EXPECT_TRUE(w->dbeJob->text().isEmpty());
    delete w;
}

// Goes from the parameter through the job to the overview: the start hour is posted, the job runs
// and adds its count, and the grid lists what was counted.
TEST_F(Consoles, TableSizeJobCountsAndTheOverviewShowsIt)
{
    auto *w = new TFmDolTabel(fm.get());
    EXPECT_TRUE(w->btStart->isEnabled());
    EXPECT_FALSE(w->btStop->isEnabled());
    auto s = tlvr();
    // Earlier runs may have left rows, so the wait below looks for more rows than before and not
    // for any row.
    const int before = rows(*s, "select idxofdt from vesk_util.vesk_dt_main").size();
    w->onParam->setValue("DT_TIMEFROM", "0");  // today at midnight: due at once
    w->onParam->btPost->click();
    EXPECT_EQ(rows(*s, "select dt_timefrom from vesk_util.vmon_param"), QStringList{"0"});
    w->btStart->click();
    EXPECT_EQ(messages.value(0), "Starting Job?");
    EXPECT_FALSE(w->btStart->isEnabled()) << "the job is there";
    EXPECT_TRUE(w->btStop->isEnabled());
    ASSERT_TRUE(waitFor([&] { return rows(*s, "select idxofdt from vesk_util.vesk_dt_main").size() > before; }))
        << rows(*s, "select what, failures from dba_jobs").join("\n").toStdString();
    w->edTabela->setText(QStringLiteral("*"));
    w->btOsvezi->click();
    // Row 0 carries the header, so a result with data has at least two rows.
    ASSERT_GT(w->sgRez->rowCount(), 1);
    EXPECT_EQ(w->sgRez->item(0, 0)->text(), "Tabela");
    QStringList tables;
    // Cells that were not filled have no item, and item() returns a null pointer for them.
    for (int r = 1; r < w->sgRez->rowCount(); ++r)
        if (w->sgRez->item(r, 0))
            tables << w->sgRez->item(r, 0)->text();
    EXPECT_TRUE(tables.contains("ISEC_USERS")) << tables.join(",").toStdString();

    messages.clear();
    w->btStop->click();
    // A successful stop shows nothing after its question here, unlike in the analyze console.
    EXPECT_EQ(messages, QStringList{"STOP THE JOB? "});
    EXPECT_TRUE(jobsLike("VESK_DT").isEmpty());
    EXPECT_TRUE(w->btStart->isEnabled());
    delete w;
}

// The free-space limit is set higher than any disk offers, so every run of the job has something
// to warn about.
TEST_F(Consoles, MonitorJobRunsEveryFiveMinutesAndItsWarningsShow)
{
    auto *w = new TfmVeskZovarod(fm.get());
    w->onParam->setValue("TS_MALAMEJA", "999999999");  // any disk is short of that: a warning each run
    w->onParam->btPost->click();
    w->btStart->click();
    ASSERT_EQ(jobsLike("VESK_ZOVAROD"), QStringList{"begin VESK_UTIL.VESK_ZOVAROD; end;"});
    EXPECT_EQ(w->dbeJob->text().isEmpty(), false) << "the console finds the job it submitted";
    const QDateTime next = QDateTime::fromString(w->dbeNext->text(), "dd.MM.yyyy HH:mm:ss");
    // The runs lie on full five-minute marks, such as 10:05 or 10:10. A text that cannot be parsed
    // gives an invalid time whose minute is -1, and that fails this check as well.
    EXPECT_EQ(next.time().minute() % 5, 0) << w->dbeNext->text().toStdString();
    // The minute of slack allows for a mark that passes between the submission and this
    // comparison.
    EXPECT_GT(next, QDateTime::currentDateTime().addSecs(-60));

    // The next mark can be almost five minutes away, far longer than waitFor waits.
    runNow("VESK_ZOVAROD");
    auto s = tlvr();
    ASSERT_TRUE(waitFor([&] {
        return !rows(*s, "select messtxt from vesk_util.vmon_warning where messtype='TS_FREESPACE' and deleted='N'").isEmpty();
    })) << rows(*s, "select what, failures from dba_jobs").join("\n").toStdString();
    w->cbTip->setCurrentText("TS_FREESPACE");
    w->btRFWarnings->click();
    ASSERT_GE(w->quWarnings->RecordCount(), 1);
    EXPECT_EQ(w->quWarnings->FieldAsString("MESSTYPE"), "TS_FREESPACE");
    // The last run is shown only after the job row has been read again.
    w->btJobRefresh->click();
    EXPECT_FALSE(w->dbeLast->text().isEmpty()) << "the run is on the job row";

    w->btStop->click();
    EXPECT_TRUE(jobsLike("VESK_ZOVAROD").isEmpty());
    delete w;
}

// The cube console works on two databases: the job runs here, while the history of processes is
// kept in the warehouse and read over a link. The test needs a session in each of them.
TEST_F(Consoles, CubeConsoleHistoryStartAndAConfirmedStop)
{
    // Set before the window is built, because the constructor already fills the company field.
    fm->currCubeCompany = QStringLiteral("TLV");
    auto *w = new TfmKocka(fm.get());
    EXPECT_EQ(w->edPodjetje->text(), "TLV");
    EXPECT_TRUE(w->edDatum->text().endsWith(" 23:55"));
    // Process 2 is the latest one in the demo history, which is why the row added below gets the
    // number 3.
    EXPECT_EQ(w->edID->text(), "2");
    EXPECT_EQ(w->edStatus->text(), "DELNO IZVEDENO Z NAPAKAMI");
    EXPECT_EQ(w->quZgod->RecordCount(), 2) << "the history over the link";
    w->cbStatus->setChecked(true);
    w->btRefreshZgod->click();
    EXPECT_EQ(w->quZgod->RecordCount(), 1) << "errors only";

    w->btStart->click();
    // The company from the field and a flag become the arguments of the procedure in the job's
    // text.
    EXPECT_EQ(jobsLike("FILL_ETL_MDW"), QStringList{"begin tlvr.FILL_ETL_MDW('TLV', 'TRUE'); end;"});
    EXPECT_EQ(w->dbeUser->text(), "TLVR");
    messages.clear();
    w->btStart->click();
    EXPECT_EQ(messages.value(1), "NEUPEŠEN ZAGON! KOCKA STREŽNIK JE ŽE V TEKU!");
    EXPECT_EQ(jobsLike("FILL_ETL_MDW").size(), 1);

    // A process recorded as running keeps its status while the stop is declined.
    auto warehouse = std::make_unique<db::TOracleSession>();
    wbtest::logOn(*warehouse, QStringLiteral("DORLIN"), QString::fromLatin1(server::kDorlinPassword),
                  server::warehouseFolder(demoFolder()));
    // A made-up process in state I, shown as "V IZVAJANJU". Nothing is really running under this
    // number, so the test alone decides when its state changes.
    wbtest::exec(*warehouse, "insert into zgodovina_log (proces_id, proces, status, ustaviproces, datumod) "
                             "values (3, 'KOCKA', 'I', 'N', sysdate)");
    // The console reads the history through a different session and would not see the row before
    // this commit.
    warehouse->Commit();
    w->btRZadnji->click();
    EXPECT_EQ(w->edStatus->text(), "V IZVAJANJU");
    EXPECT_TRUE(w->cbAutoOsvezi->isChecked());
    // Questions that offer No are declined and other boxes are closed with OK. Declining must
    // leave both the history row and the job untouched.
    setMsgBoxResponder([](const MsgBoxRequest &r) { return hasButton(r.buttons, mbNo) ? int(mrNo) : int(mrOk); });
    w->btStopJob->click();
    EXPECT_EQ(rows(*warehouse, "select status from zgodovina_log where proces_id = 3"), QStringList{"I"});
    EXPECT_EQ(jobsLike("FILL_ETL_MDW").size(), 1);
    // Puts back the responder of the suite, which records again and says Yes.
    wbtest::answerMessageBoxes(messages, mbYes, mrYes);
    messages.clear();
    w->btStopJob->click();
    EXPECT_EQ(messages, (QStringList{"Zaustavljate proces?", "Uspešno ustavljen proces"}));
    EXPECT_EQ(rows(*warehouse, "select status, delnoizvedeno from zgodovina_log where proces_id = 3"), QStringList{"N|P"});
    EXPECT_TRUE(jobsLike("FILL_ETL_MDW").isEmpty());
    EXPECT_FALSE(w->cbAutoOsvezi->isChecked()) << "the ended process stops the refresh";
    delete w;
}

TEST_F(Consoles, AuditSwitchSavesForTheDemoLogon)
{
    auto *w = new TfmAudit(fm.get());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_EQ(w->cbAudit->currentText(), "FALSE");
    w->cbAudit->setFocus();
    // With the keyboard, Up selects the entry above, so TRUE stands before FALSE in the list.
    QTest::keyClick(w->cbAudit, Qt::Key_Up);
    ASSERT_EQ(w->cbAudit->currentText(), "TRUE");
    QTest::mouseClick(w->btChangeAudit, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(rows(*tlvr(), "select val1_107 from pr107par where attr_007='Auditing' and stat_107='1'"), QStringList{"TRUE"});
    auto s = tlvr();
    // SetUp does not reset pr107par, and both audit tests expect FALSE at their start, so the
    // value is put back by hand.
    wbtest::exec(*s, "update pr107par set val1_107='FALSE' where attr_007='Auditing'");
    s->Commit();
    delete w;
}

namespace {

QString boxText(QWidget *box)
{
    // A platform box knows its own text. The program's own box has no such property, so the texts
    // of its labels are joined, one per line.
    if (auto *m = qobject_cast<QMessageBox *>(box))
        return m->text();
    QStringList texts;
    for (QLabel *l : box->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            texts << l->text();
    return texts.join(QLatin1Char('\n'));
}

// Message boxes shown for real. Each is answered with Enter once it is up,
// and the window `back` is then brought back to the front, as the window
// system does. A box that keeps coming back is answered without being shown
// after the sixth, so that a faulty console cannot hold the test.
class RealBoxes {
public:
    explicit RealBoxes(QWidget *back) : m_back(back)
    {
        // Without a responder the boxes are shown for real. A box then blocks the handler that
        // opened it, but its own event loop keeps the timer below running, and the timer is what
        // answers it.
        setMsgBoxResponder({});
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *box = QApplication::activeModalWidget();
            // A box may still be up for a moment after its Enter; remembering the last one
            // answered keeps it from being counted twice.
            if (!box || !box->isVisible() || box == m_answered)
                return;
            // Noted before the key is sent, because closing the box can run further events, this
            // timer among them.
            m_answered = box;
            texts << boxText(box);
            platform << (qobject_cast<QMessageBox *>(box) != nullptr);
            // From the sixth text on, the responder answers instead, so a seventh box is not
            // shown.
            if (texts.size() >= 6)
                setMsgBoxResponder([](const MsgBoxRequest &) { return int(mrOk); });
            QTest::keyClick(box, Qt::Key_Return);
            // Posted to the event loop, so the window is activated after the box has closed and
            // not under it. The guarded pointer covers a window deleted in the meantime.
            if (m_back)
                QTimer::singleShot(0, m_back, [w = m_back] {
                    if (w)
                        w->activateWindow();
                });
        });
        m_timer.start();
    }
    // Later tests rely on the recording responder, so it is restored even when an assertion leaves
    // the block early.
    ~RealBoxes() { wbtest::answerMessageBoxes(Consoles::messagesLog(), mbYes, mrYes); }
    // Lets the events run until no box is up and `back` is the active window again.
    bool settle()
    {
        const bool done = waitFor([&] { return !QApplication::activeModalWidget() && (!m_back || m_back->isActiveWindow()); }, 15000);
        // A further moment for a box that the returning activation might raise; the last condition
        // then catches it.
        QTest::qWait(100);
        return done && !QApplication::activeModalWidget();
    }

    // texts and platform grow together: entry i of both describes the same box, and platform is
    // true when it was a QMessageBox.
    QStringList texts;
    QList<bool> platform;

private:
    QPointer<QWidget> m_back;
    // A guarded pointer, which becomes null when the box is destroyed. A new box at the same
    // address is therefore not mistaken for the old one.
    QPointer<QWidget> m_answered;
    QTimer m_timer;
};

} // namespace

// Closing a box activates the console again, and an activation searches and reads the parameters
// anew. The test shows that the return from its own box does not count as one, while a switch from
// the main window does.
TEST_F(Consoles, ComingBackFromItsOwnBoxIsNoActivation)
{
    fm->show();
    auto *w = new TfmLock(fm.get());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    clickTab(w->pcList, w->tabHist);
    // With an empty date each activation's search is refused with a box, which makes activations
    // countable.
    typeInto(w->edLDate, QString());
    {
        RealBoxes boxes(w);
        // The user comes from the main window: an activation, with its search refused.
        fm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(fm.get()));
        w->activateWindow();
        ASSERT_TRUE(boxes.settle()) << boxes.texts.join("\n").toStdString();
        EXPECT_EQ(boxes.texts, QStringList{"Datum ne sme biti prazen!"}) << "the box comes once, not again after its OK";

        // Typed parameters survive the box their field shows.
        clickTab(w->pcList, w->tabParam);
        const QString saved = w->edDurationTime->text();
        // If 5 were already stored, a wrong second reading would look the same as the typed value.
        ASSERT_NE(saved, "5");
        // Focus leaves a field, and its check runs, only in the active window: as the user types there.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, 15000));
        typeInto(w->edDurationTime, QStringLiteral("5"));
        ASSERT_TRUE(w->edDurationTime->hasFocus());
        QTest::keyClick(w->edDurationTime, Qt::Key_Tab);
        // On a loaded machine the field's box may come seconds after the key: waitFor ends as soon as it is up.
        waitFor([&] { return boxes.texts.size() >= 2; }, 15000);
        ASSERT_TRUE(boxes.settle()) << boxes.texts.join("\n").toStdString();
        EXPECT_EQ(boxes.texts.value(1), "Minimalni čas zaklepanja je 10 minut");
        EXPECT_EQ(boxes.texts.size(), 2);
        // Had the closed box counted as an activation, the field would show the stored value
        // again.
        EXPECT_EQ(w->edDurationTime->text(), "5") << "not read again from the database";

        // Another switch from the main window is an activation again.
        fm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(fm.get()));
        w->activateWindow();
        waitFor([&] { return boxes.texts.size() >= 3; }, 15000);
        ASSERT_TRUE(boxes.settle());
        // The entries after the first two, so more than one new box would fail here too.
        EXPECT_EQ(boxes.texts.mid(2), QStringList{"Datum ne sme biti prazen!"});
        EXPECT_EQ(w->edDurationTime->text(), saved) << "the parameters are read again";
        EXPECT_EQ(boxes.platform, (QList<bool>{true, true, true})) << "English: the platform's dialog";
    }
    delete w;
}

TEST_F(Consoles, MonitorShowsAFailingListOncePerActivation)
{
    auto util = logOn(QStringLiteral("VESK_UTIL"), QString::fromLatin1(server::kVeskUtilPassword));
    // With the table renamed, the console's list query fails with ORA-00942. The owner does it in
    // a session of its own, and it must be renamed back because the suite shares the database.
    wbtest::exec(*util, "alter table vmon_trans rename to vmon_trans_x");
    fm->show();
    auto *w = new TfmVeskZovarod(fm.get());
    {
        RealBoxes boxes(w);
        w->show();
        ASSERT_TRUE(boxes.settle()) << boxes.texts.join("\n").toStdString();
        // Showing the window is its first activation, so one box is already expected here.
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join("\n").toStdString();
        EXPECT_TRUE(boxes.texts[0].startsWith("ORA-00942")) << boxes.texts[0].toStdString();
        fm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(fm.get()));
        w->activateWindow();
        ASSERT_TRUE(boxes.settle());
        EXPECT_EQ(boxes.texts.size(), 2) << "one more for the user's switch back";
        EXPECT_EQ(boxes.platform, (QList<bool>{false, false})) << "the program's own box";
    }
    wbtest::exec(*util, "alter table vmon_trans_x rename to vmon_trans");
    delete w;
}

TEST_F(Consoles, LockConsoleBoxesFollowTheLanguage)
{
    // English uses the platform's message box and Slovene the program's own, so each case names
    // the kind of box along with its text.
    struct Case {
        const char *language, *text;
        bool platform;
    } cases[] = {
        {"ANG", "First, prepare data with Refresh button !", true},
        {"SLO", "Najprej pripravi podatke z gumbom Osveži !", false},
    };
    for (const Case &c : cases) {
        fm->currLanguage = QLatin1String(c.language);
        auto *w = new TfmLock(fm.get());
        // No window to come back to: the console is not shown here, so settle waits only for the
        // box to go.
        RealBoxes boxes(nullptr);
        w->spPrint->click();  // before any search
        ASSERT_TRUE(boxes.settle());
        EXPECT_EQ(boxes.texts, QStringList{QString::fromUtf8(c.text)}) << c.language;
        EXPECT_EQ(boxes.platform, QList<bool>{c.platform}) << c.language;
        delete w;
    }
}

TEST_F(Consoles, ConfirmationIsADialogAndBothConsolesExitByTheirMenu)
{
    TdlgConfirm dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_FALSE(dlg.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are how Qt fixes the size of a window.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize()) << "no sizing border";
    dlg.close();

    // The language is chosen before the consoles are built, so that their menu gets the Slovene
    // caption.
    fm->currLanguage = QStringLiteral("SLO");
    auto *lock = new TfmLock(fm.get());
    auto *audit = new TfmAudit(fm.get());
    for (TServerJobForm *w : std::initializer_list<TServerJobForm *>{lock, audit}) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        auto *menu = w->findChild<QMenuBar *>();
        ASSERT_TRUE(menu) << w->objectName().toStdString();
        EXPECT_EQ(w->mmExit->text(), "&Izhod");
        // "Exit" sits directly on the menu bar, so its geometry is given in the bar's coordinates
        // and one click triggers it.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(w->mmExit).center());
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
    delete lock;
    delete audit;
}

TEST_F(Consoles, ALockAndItsUnlockInOneSecondLeaveNothingOpen)
{
    // The server writes a block of requests with one time; the search lists
    // them newest first and, within one second, by message.
    const QDateTime t = QDateTime(QDate::currentDate(), QTime::currentTime().addSecs(-120));
    // The rows are written straight into the log table, since requests through the pipe would not
    // reliably fall into the same second.
    auto s = tlvr();
    db::TOracleQuery q(s.get());
    q.SQL = QStringLiteral("insert into vesk_util.vesk_lock (lockdate, lockmess, lockresp) values (:d, :m, 'OK')");
    q.DeclareVariable(QStringLiteral("d"), db::otDate);
    q.DeclareVariable(QStringLiteral("m"), db::otString);
    // Key 300 is locked and unlocked within one second, and the lock on 301 is ended by a D
    // message in the next. Only the lock of BOR on 400 has no counterpart, so one line remains.
    // Sorted by message, the O of key 300 and its Z do not stand in the order in which they
    // happened, and the list must cope with that.
    for (const auto &[secs, mess] : {std::pair{0, "Z#LOCK12#ANA#x#TAB#300#"}, std::pair{0, "O#LOCK12#ANA#x#TAB#300#"},
                                     std::pair{0, "Z#LOCK15#BOR#x#TAB#400#"}, std::pair{1, "Z#LOCK12#ANA#x#TAB#301#"},
                                     std::pair{1, "D#LOCK12#ANA#x#TAB#301#"}}) {
        q.SetVariable(QStringLiteral("d"), t.addSecs(secs));
        q.SetVariable(QStringLiteral("m"), QString::fromLatin1(mess));
        q.Execute();
    }
    s->Commit();
    auto *w = new TfmLock(fm.get());
    w->show();
    clickTab(w->pcList, w->tabHist);
    typeInto(w->edLDate, QDate::currentDate().toString("dd.MM.yyyy"));
    typeInto(w->edTimeFrom, QStringLiteral("00:00"));
    QTest::mouseClick(w->btLRefresh, Qt::LeftButton);
    ASSERT_EQ(w->quLog->RecordCount(), 5) << messages.join("\n").toStdString();
    QTest::mouseClick(w->btListOpen, Qt::LeftButton);
    // The final line break would otherwise count as one more, empty, entry.
    const QStringList open = w->meTmp->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(open.size(), 1) << w->meTmp->toPlainText().toStdString();
    EXPECT_TRUE(open[0].contains("BOR(15)  \t400")) << open[0].toStdString();
    delete w;
}

TEST_F(Consoles, ARefusedParameterPostIsShownAndKeepsTheTypedValue)
{
    auto *w = new TfmVeskZovarod(fm.get());
    w->show();
    auto *edit = qobject_cast<QLineEdit *>(w->onParam->editor("TS_MALAMEJA"));
    ASSERT_TRUE(edit);
    auto util = logOn(QStringLiteral("VESK_UTIL"), QString::fromLatin1(server::kVeskUtilPassword));
    // Renamed after the window has read its parameters, so the failure hits the post and not the
    // opening.
    wbtest::exec(*util, "alter table vmon_param rename to vmon_param_x");
    messages.clear();
    typeInto(edit, QStringLiteral("750"));
    QTest::mouseClick(w->onParam->btPost, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-00942")) << messages[0].toStdString();
    EXPECT_EQ(edit->text(), "750") << "what the user typed stays";
    // Cancel and Refresh read the table again, so each of them must report the same error once.
    for (QPushButton *b : {w->onParam->btCancel, w->onParam->btRefresh}) {
        messages.clear();
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1) << b->objectName().toStdString();
        EXPECT_TRUE(messages[0].startsWith("ORA-00942"));
    }
    wbtest::exec(*util, "alter table vmon_param_x rename to vmon_param");
    messages.clear();
    // Typed anew, because the two buttons pressed in between are there to replace the field's
    // content.
    typeInto(edit, QStringLiteral("750"));
    QTest::mouseClick(w->onParam->btPost, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(rows(*tlvr(), "select ts_malameja from vesk_util.vmon_param"), QStringList{"750"});
    delete w;
}

TEST_F(Consoles, TableSizeConsoleInSlovene)
{
    fm->currLanguage = QStringLiteral("SLO");
    auto *w = new TFmDolTabel(fm.get());
    EXPECT_EQ(w->laSetup->text(), "NASTAVITVE");
    // The captions are keyed by the column names of the parameter table, in the same way as
    // editor() and setValue().
    const std::pair<const char *, const char *> labels[] = {
        {"DT_OWNERS", "Lastniki:"}, {"DT_DAY", "Dan:"}, {"DT_TIMEFROM", "OD  (ura):"}, {"DT_TIMETO", "DO  (ura):"},
        {"DT_RECORDS", "Zapisov> :"}};
    for (const auto &[column, text] : labels)
        EXPECT_EQ(w->onParam->label(QLatin1String(column))->text(), QString::fromUtf8(text)) << column;
    delete w;
}

TEST_F(Consoles, TableSizeRefusesAnHourThresholdOrDateThatIsNone)
{
    auto *w = new TFmDolTabel(fm.get());
    w->show();
    auto *hour = qobject_cast<QLineEdit *>(w->onParam->editor("DT_TIMEFROM"));
    // The four cases are a word, a number with a letter after it, the first hour past the range,
    // and an empty field.
    for (const char *bad : {"abc", "7x", "24", ""}) {
        messages.clear();
        typeInto(hour, QLatin1String(bad));
        // The hour is only typed and not posted, so the start checks the field itself and not the
        // stored value.
        QTest::mouseClick(w->btStart, Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{"The hour From must be a whole number from 0 to 23 !"}) << bad;
        EXPECT_TRUE(jobsLike("VESK_DT").isEmpty()) << bad;
    }

    // A first overview to keep.
    typeInto(w->edTabela, QStringLiteral("*"));
    QTest::mouseClick(w->btOsvezi, Qt::LeftButton);
    // The row count of a good overview. A refused search must leave it as it is and not clear the
    // grid.
    const int shown = w->sgRez->rowCount();
    struct Case {
        QLineEdit *edit;
        const char *text, *message;
    } cases[] = {
        {w->edDatumOD, "32.13.2026", "Wrong DATE (DD.MM.YYYY) !"},
        {w->edDatumOD, "", "Wrong DATE (DD.MM.YYYY) !"},
        {w->edDatumDo, "zz", "Wrong DATE (DD.MM.YYYY) !"},
        {w->edZapisov, "12a", "Večje Od: must be a whole number !"},
    };
    for (const Case &c : cases) {
        // The good value is put back after each case, so the next one has a single wrong field and
        // its message is certain to come from that field.
        const QString before = c.edit->text();
        messages.clear();
        typeInto(c.edit, QLatin1String(c.text));
        QTest::mouseClick(w->btOsvezi, Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)}) << c.text;
        EXPECT_EQ(w->sgRez->rowCount(), shown) << "the overview shown stays: " << c.text;
        typeInto(c.edit, before);
    }
    delete w;
}

TEST_F(Consoles, TableSizeParametersRefuseAnHourThatIsNone)
{
    auto *w = new TFmDolTabel(fm.get());
    w->show();
    auto *hour = qobject_cast<QLineEdit *>(w->onParam->editor("DT_TIMEFROM"));
    ASSERT_TRUE(hour);
    // The hour may be null in the table; nvl gives it a visible sign, so the comparison works for
    // that too.
    const QStringList stored = rows(*tlvr(), "select nvl(to_char(dt_timefrom), '-') from vesk_util.vmon_param");
    // 25 and 24 lie above the range and -1 below it, while 7x is no number. All four get the same
    // message and none reaches the table.
    for (const char *bad : {"25", "24", "-1", "7x"}) {
        messages.clear();
        typeInto(hour, QLatin1String(bad));
        QTest::mouseClick(w->onParam->btPost, Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{"The hour From must be a whole number from 0 to 23 !"}) << bad;
        EXPECT_EQ(hour->text(), QLatin1String(bad)) << "what the user typed stays";
        EXPECT_EQ(rows(*tlvr(), "select nvl(to_char(dt_timefrom), '-') from vesk_util.vmon_param"), stored) << bad;
    }
    messages.clear();
    // The highest hour allowed, directly below the refused 24.
    typeInto(hour, QStringLiteral("23"));
    QTest::mouseClick(w->onParam->btPost, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(rows(*tlvr(), "select dt_timefrom from vesk_util.vmon_param"), QStringList{"23"});
    delete w;
}

TEST_F(Consoles, CubeStartSaysWhyADateThatIsNoneIsRefused)
{
    fm->currCubeCompany = QStringLiteral("TLV");
    auto *w = new TfmKocka(fm.get());
    w->show();
    // The first date has the right form but names a day that February does not have, the second
    // also lacks the time, and the third is no date.
    for (const char *bad : {"31.02.2026 23:55", "31.02.2026", "abc"}) {
        messages.clear();
        typeInto(w->edDatum, QLatin1String(bad));
        QTest::mouseClick(w->btStart, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1) << bad;
        // The beginning is compared, up to the quoted input; what the message says after it is
        // left open.
        EXPECT_TRUE(messages[0].startsWith("NEUSPEŠEN ZAGON KOCKA STREŽNIKA\r\n\r\nDatum zagona '" + QString::fromUtf8(bad) + "'"))
            << messages[0].toStdString();
        EXPECT_TRUE(jobsLike("FILL_ETL_MDW").isEmpty()) << bad;
    }
    delete w;
}

TEST_F(Consoles, CubeHistoryRefusesMinutesThatAreNoNumber)
{
    fm->currCubeCompany = QStringLiteral("TLV");
    auto *w = new TfmKocka(fm.get());
    w->show();
    ASSERT_EQ(w->quZgod->RecordCount(), 2);
    // "6o" ends in a letter, so a reading that stops at the first non-digit would take it for 6.
    // The negative number gets the same error as the two texts.
    for (const char *bad : {"xyz", "6o", "-1"}) {
        messages.clear();
        typeInto(w->edCas, QLatin1String(bad));
        QTest::mouseClick(w->btRefreshZgod, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1) << bad;
        EXPECT_TRUE(messages[0].startsWith("ORA-01722")) << messages[0].toStdString();
        EXPECT_EQ(w->quZgod->RecordCount(), 2) << "the history shown stays: " << bad;
    }
    messages.clear();
    typeInto(w->edCas, QStringLiteral("0"));
    QTest::mouseClick(w->btRefreshZgod, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    // 0 is accepted and still lists both processes.
    EXPECT_EQ(w->quZgod->RecordCount(), 2);
    delete w;
}

// Enter must press the button that belongs to the page in front, although one window holds several
// pages with buttons of their own.
TEST_F(Consoles, EnterInAFieldPressesThePagesDefaultButton)
{
    auto *lock = new TfmLock(fm.get());
    auto *monitor = new TfmVeskZovarod(fm.get());
    struct Case {
        const char *why;
        QWidget *window, *page;
        QTabWidget *tabs;
        QLineEdit *field;
        QPushButton *button;
    } cases[] = {
        {"current actions: List", lock, lock->tabList, lock->pcList, lock->edConn, lock->btList},
        {"action history: Refresh", lock, lock->tabHist, lock->pcList, lock->edLValue, lock->btLRefresh},
        {"long queries: Osveži", monitor, monitor->findChild<QWidget *>("tabDolgePoizvedbe"), monitor->pcMain, monitor->edPogoj,
         monitor->btOsveziDQ},
    };
    for (const Case &c : cases) {
        c.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.window)) << c.why;
        clickTab(c.tabs, c.page);
        std::map<QPushButton *, int> pressed;
        // All buttons of the window are counted, and only pressed ones enter the map. Equality
        // with a single entry of 1 therefore rules out a second press and any other button.
        for (QPushButton *b : c.window->findChildren<QPushButton *>())
            QObject::connect(b, &QPushButton::clicked, c.window, [&pressed, b] { ++pressed[b]; });
        QTest::mouseClick(c.field, Qt::LeftButton);
        QTest::keyClick(c.field, Qt::Key_Return);
        EXPECT_EQ(pressed, (std::map<QPushButton *, int>{{c.button, 1}})) << c.why;
        // The counting slots refer to `pressed`, which ends with this pass, and the same lock
        // console serves two cases. They were connected with the window as context, so they can be
        // taken off by naming it as receiver.
        for (QPushButton *b : c.window->findChildren<QPushButton *>())
            QObject::disconnect(b, &QPushButton::clicked, c.window, nullptr);
    }
    delete lock;
    delete monitor;
}

// Enter could reach the refresh by two ways, through the field's own key handling and through the
// default button. Counting the executed statements shows that the work is done once, which the
// button presses alone would not.
TEST_F(Consoles, EnterInALockConsoleFieldRefreshesOnce)
{
    auto *lock = new TfmLock(fm.get());
    lock->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(lock));
    const struct {
        QWidget *page;
        QLineEdit *field;
        const char *statement;  // a statement the page's refresh runs once
    } cases[] = {
        {lock->tabList, lock->edConn, "showAllSemaphor"},
        {lock->tabHist, lock->edLValue, "vesk_lock"},
        {lock->tabHist, lock->edLConn, "vesk_lock"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        clickTab(lock->pcList, c.page);
        QTest::mouseClick(c.field, Qt::LeftButton);
        // Lets whatever the page change started finish first, so its statements are not counted as
        // caused by Enter.
        QCoreApplication::processEvents();
        db::local::testing::countExecutions(QLatin1String(c.statement));
        QTest::keyClick(c.field, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(db::local::testing::executions(QLatin1String(c.statement)), 1);
        // The count is cleared, so the next case begins from zero even when it watches the same
        // statement.
        db::local::testing::clear();
    }
    delete lock;
}

// Each window of the room, its buttons pressed while the database refuses:
// every handler catches its own errors.
TEST_F(Consoles, NoHandlerLetsADatabaseErrorReachTheLastGuard)
{
    // Functions that build a window and not finished windows, so each console is created only when
    // the sweep calls for it. They refer to fm, which lives until TearDown.
    const std::function<QWidget *()> windows[] = {[&] { return new TfmLock(fm.get()); }, [&] { return new TfmKocka(fm.get()); },
                                                  [&] { return new TFmDolTabel(fm.get()); }, [&] { return new TfmVeskZovarod(fm.get()); },
                                                  [&] { return new TfmAly(fm.get()); }, [&] { return new TfmAudit(fm.get()); }};
    wbtest::sweepWindows(windows);
}
