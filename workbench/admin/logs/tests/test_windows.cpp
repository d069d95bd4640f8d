// The log room's windows against the demo database: the log viewer, the login
// log, long logins, pipes and the server-file viewer.
#include "admin/logs/ShowLog.h"
#include "admin/logs/beriFile.h"
#include "admin/logs/logsTools.h"
#include "admin/logs/longLog.h"
#include "admin/logs/pipes.h"
#include "admin/logs/serverFiles.h"
#include "admin/logs/veskLog.h"
#include "common/IDialogs.h"
#include "db/dataset.h"
#include "db/qt/DataSetModel.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "server/local/objects.h"
#include "shell/CThemedDBGrid.h"
#include "shell/batchTools.h"
#include "shell/fmMain.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"
#include "workbench/tests/handlerSweep.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

using namespace vesk;

namespace {

// The application and the demo database are built once for the suite, while each test gets a new
// main window and session. Tests therefore share the files on disk, but not the uncommitted
// changes of a session.
class LogWindows : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        // The local database reports the OS user of a session from the environment.
        if (qEnvironmentVariableIsEmpty("USER"))
            qputenv("USER", "tester");
        app = wbtest::startApplication(*dir, "admin_logs_window_tests");
        server::createDemoDatabase(database());
        // Message boxes are answered with Yes at once and their texts gathered in `messages`; a
        // box waiting for a person would block the run.
        wbtest::answerMessageBoxes(messages, mbYes, mrYes);
        // The batch keyword test looks up its handler by name, so the handlers must be registered
        // before it runs.
        registerLogsBatchKeywords();
    }
    static void TearDownTestSuite()
    {
        // The responder writes into `messages`, so it is taken away before the rest is dismantled.
        // The folder goes last because it holds the database.
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }
    void SetUp() override
    {
        // The list is shared by the suite, so texts of the previous test must not count in this
        // one.
        messages.clear();
        fm = std::make_unique<TfmMain>(QStringList());
        wbtest::logOn(*fm->osOracle, QStringLiteral("TLVR"), QString::fromLatin1(server::kTlvrPassword), database());
        fm->connUser = QStringLiteral("TLVR");
        fm->currLanguage = QStringLiteral("ANG");
        // The outer blanks and the empty item are deliberate: the viewer must turn this setting
        // into exactly two kinds, LONG and SHORT.
        fm->currShowLogType = QStringLiteral(" LONG, ,SHORT ");
    }
    void TearDown() override
    {
        // Tests may leave windows open, also when an assertion ends them early. They are closed
        // while the main window still exists, since they read through its session.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != fm.get() && w->testAttribute(Qt::WA_DeleteOnClose))
                w->close();
        QApplication::processEvents();
        // Rows added or changed by a test were not committed, so this brings back the demo's own
        // data for the next test.
        fm->osOracle->Rollback();
        fm.reset();
    }

    static QString database() { return dir->filePath(QStringLiteral("dbroot/DEMO")); }
    static QString logFolder() { return QDir(database()).filePath(QStringLiteral("vesklog")); }
    // Two digits are needed, since the month is part of log file names: March is "03".
    static QString thisMonth() { return QStringLiteral("%1").arg(QDate::currentDate().month(), 2, 10, QLatin1Char('0')); }
    static QString thisYear() { return QString::number(QDate::currentDate().year()); }

    // A log file of the demo's log folder.
    static void writeLog(const QString &name, const QByteArray &text)
    {
        // An existing file of that name is replaced, not added to.
        QFile f(QDir(logFolder()).filePath(name));
        // A fatal assertion can only stand in a function returning void, and it leaves this
        // helper, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    static QStringList column(QAbstractItemModel *m, int c)
    {
        // Trimming drops the blanks that the cells carry before their text, so tests can compare
        // plain names. Just the rows that the model has loaded so far are seen.
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, c).data().toString().trimmed();
        return out;
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    // It is static because the responder is installed once for the whole suite and keeps writing
    // into this same list.
    static inline QStringList messages;
    std::unique_ptr<TfmMain> fm;
};

} // namespace

TEST_F(LogWindows, LogViewerListsTheMonthNewestFirstWithDescriptions)
{
    // The test does not close this window itself; TearDown does.
    auto *w = new TfmVeskLog;
    EXPECT_EQ(w->cbKind->count(), 2) << "items of the setting, trimmed, empty ones left out";
    EXPECT_EQ(w->cbKind->currentText(), QStringLiteral("LONG"));
    EXPECT_EQ(w->edMonth->text(), thisMonth());
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("pot: ") + QDir::toNativeSeparators(logFolder()).toUpper()))
        << w->windowTitle().toStdString();
    w->show();
    EXPECT_EQ(column(w->prikazModel, 0), QStringList({QString()})) << "one empty row before the first reading";
    w->btRefreshClick();
    // The reading fills the list with the latest entry on top, and JNOVAK's two entries stay
    // separate rows.
    EXPECT_EQ(column(w->prikazModel, 1), QStringList({"PZUPAN", "MKOVAC", "JNOVAK", "JNOVAK"}));
    EXPECT_EQ(column(w->prikazModel, 2), QStringList({"BRISANJE ŠIFRE", "VNOS NAPOTNICE", "IZPIS RAČUNA", "PRIJAVA"}));
    EXPECT_TRUE(w->prikazModel->index(0, 0).data().toString().endsWith(QLatin1Char('.') + thisMonth() + QLatin1Char('.') +
                                                                         thisYear() + QStringLiteral("  11:47:55")));
    // The description of the first row is there right after the reading, without any row being
    // selected by the test.
    EXPECT_EQ(w->meOpis->toPlainText(), QStringLiteral("##Šifrant Z01, ključ 002 (Vzajemna zdravstvena zavarovalnica)"));
    // Moving the current row is what changes the description. The editor gives the two lines back
    // joined by "\n", although the text itself uses CR LF.
    w->sgPrikaz->setCurrentIndex(w->prikazModel->index(2, 0));
    EXPECT_EQ(w->meOpis->toPlainText(), QStringLiteral("##Račun št. 2024-0157 za samoplačnika\n##Tiskalnik: HP LaserJet, kopij: 2"));
    EXPECT_EQ(w->lnOpisi, 5);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // The filter and the duration are the server's: entries holding "ŠIFR"; entries of 10 seconds and more.
    w->edFilter->setText(QStringLiteral("ŠIFR"));
    w->btRefreshClick();
    EXPECT_EQ(column(w->prikazModel, 1), QStringList({"PZUPAN"}));
    // The filter is emptied first, because a request carries filter and duration together and the
    // old filter would narrow this result too.
    w->edFilter->clear();
    w->edTraja->setText(QStringLiteral("10"));
    w->btRefreshClick();
    EXPECT_EQ(column(w->prikazModel, 1), QStringList({"MKOVAC", "JNOVAK"}));
}

TEST_F(LogWindows, LogThatCannotBeReadLeavesTheListAsItWas)
{
    auto *w = new TfmVeskLog;
    w->btRefreshClick();
    // Four rows must be there to begin with, or the comparison after the failed reading would
    // prove nothing.
    ASSERT_EQ(w->prikazModel->rowCount(), 4);
    // The kind is typed and not picked, as the box offers just the kinds of the setting.
    w->cbKind->setEditText(QStringLiteral("NOSUCH"));
    w->btRefreshClick();
    // The failure is told once, and the rows of the earlier reading stay, so the list must not be
    // emptied before the log has proved readable.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Check existence of file !")));
    EXPECT_EQ(w->prikazModel->rowCount(), 4);
    w->close();
}

TEST_F(LogWindows, LogWithoutEntriesShowsOneEmptyRow)
{
    // The file name is made of kind, year and month, for example EMPTY_202503.LOG. The file exists
    // but holds blank lines only, which is a successful reading without entries.
    writeLog(QStringLiteral("EMPTY_%1%2.LOG").arg(thisYear(), thisMonth()), "\r\n\r\n");
    auto *w = new TfmVeskLog;
    // The LONG log is read first, so the empty result has to replace rows and a description that
    // are already shown.
    w->btRefreshClick();
    w->cbKind->setEditText(QStringLiteral("EMPTY"));
    w->btRefreshClick();
    EXPECT_EQ(column(w->prikazModel, 0), QStringList({QString()}));
    EXPECT_EQ(w->meOpis->toPlainText(), QString());
    EXPECT_TRUE(messages.isEmpty());
    w->close();
}

TEST_F(LogWindows, DurationThatIsNoNumberBecomesZero)
{
    auto *w = new TfmVeskLog;
    // "12x" must become 0 as well: digits at the start are not enough, the whole text has to be a
    // number.
    for (const char *typed : {"abc", "", "12x"}) {
        w->edTraja->setText(QString::fromLatin1(typed));
        // Setting the text moves no focus, so the handler for leaving the field is called
        // directly.
        w->edTrajaExit();
        EXPECT_EQ(w->edTraja->text(), QStringLiteral("0")) << typed;
    }
    w->edTraja->setText(QStringLiteral("15"));
    w->edTrajaExit();
    EXPECT_EQ(w->edTraja->text(), QStringLiteral("15"));
    w->close();
}

TEST_F(LogWindows, SavedListHoldsRowsAndDescriptionsInTheAnsiCodePage)
{
    const QString file = dir->filePath(QStringLiteral("seznam.txt"));
    // This hook stands in for the file dialog, which would otherwise wait for a choice.
    TfmVeskLog::chooseSaveFile = [file](QWidget *) { return file; };
    auto *w = new TfmVeskLog;
    w->btRefreshClick();
    w->btSaveClick();
    // The hook is static and would keep answering in later tests if it were not reset.
    TfmVeskLog::chooseSaveFile = nullptr;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Latin-1 turns each byte into the character of the same value, so raw bytes can be compared.
    // In the Windows-1250 code page "Š" is the byte 8A, hence "\x8a" in the expected texts.
    const QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Date\tUser\tAction"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("11:47:55\t  PZUPAN\t  BRISANJE \x8aIFRE"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("\t##\x8a"))) << "description lines follow their row after a tab";
    // The sum is 9, so the last line has to end with CR LF too.
    EXPECT_EQ(bytes.count("\r\n"), 1 + 4 + 4) << "the header, four rows, four description lines";
    w->close();
}

TEST_F(LogWindows, ShowLogBatchKeywordReadsTheKindOnce)
{
    // The window stays open for the user; here the user closes it once it has read.
    QPointer<TfmVeskLog> seen;
    // The value -1 tells a viewer that was never found apart from one that read nothing.
    int rows = -1;
    QTimer poll;
    // The handler runs inside the call below, so the viewer can be watched only from a timer that
    // fires while events are processed there. It waits for a visible viewer with entries, notes
    // their number and closes it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<TfmVeskLog *>(w); v && v->isVisible() && v->aOpisi.count() > 0) {
                seen = v;
                rows = v->aOpisi.count();
                v->close();
            }
    });
    poll.start(10);
    BatchCommand cmd;
    cmd.keyword = QStringLiteral("SHOWLOG");
    cmd.p1 = QStringLiteral("LONG");
    BatchRunState state;
    (*findBatchKeyword(QStringLiteral("showlog")))(*fm, cmd, state);
    // This check matters for the next one too: `seen` is also null when no viewer was ever found.
    EXPECT_EQ(rows, 4);
    EXPECT_TRUE(seen.isNull()) << "freed when closed";
}

TEST_F(LogWindows, ClosingTheViewerWhileItReadsStopsAndTheNextReadingIsWhole)
{
    // Enough pieces that the window takes events between them.
    QByteArray big;
    // Each of the 40000 entries has one description line and a user numbered by its place, which
    // makes a lost or misplaced entry visible.
    for (int i = 0; i < 40000; ++i)
        big += "* 01 07:00:" + QByteArray::number(i % 60).rightJustified(2, '0') + "/U" + QByteArray::number(i) +
               "/AKCIJA/1\r\n##opis " + QByteArray::number(i) + "\r\n";
    writeLog(QStringLiteral("BIG_%1%2.LOG").arg(thisYear(), thisMonth()), big);
    auto *w = new TfmVeskLog;
    // The guarded pointer becomes null when the window is destroyed, so it can be asked about a
    // window that may be gone.
    QPointer<TfmVeskLog> guard(w);
    w->cbKind->setEditText(QStringLiteral("BIG"));
    w->show();
    // A timer of zero fires as soon as events are processed, which happens between the pieces. The
    // close request therefore arrives in the middle of the reading started on the next line.
    QTimer::singleShot(0, w, [w] { w->close(); });
    w->btRefreshClick();
    // Gives a deletion that was put off until the reading had ended its chance to run.
    QApplication::processEvents();
    EXPECT_TRUE(guard.isNull()) << "closed once the reading stopped";

    // The second viewer reads through the same session. Pieces left over from the stopped reading
    // would turn up here, so the exact count shows that the first one was fetched to its end.
    auto *again = new TfmVeskLog;
    again->cbKind->setEditText(QStringLiteral("BIG"));
    again->btRefreshClick();
    EXPECT_EQ(again->aOpisi.count(), 40000);
    EXPECT_EQ(again->prikazModel->index(0, 1).data().toString(), QStringLiteral("  U39999"));
    // The text holds all entries at once, while the model hands rows to the view in portions. Code
    // that needs the full number must ask aOpisi and not rowCount().
    EXPECT_LT(again->prikazModel->rowCount(), 40000) << "rows come as the list scrolls";
    // a filtered reading keeps the descriptions of entries that start a piece
    again->edFilter->setText(QStringLiteral("AKCIJA"));
    // Every entry contains this word, so the filter leaves none out and the count must stay the
    // same.
    again->btRefreshClick();
    EXPECT_EQ(again->aOpisi.count(), 40000);
    int described = 0;
    // Adds one for each entry with exactly one description line. A line attached to the wrong
    // neighbour would leave one entry with none and another with two, and the total would fall
    // short.
    for (int r = 0; r < again->aOpisi.count(); ++r)
        described += again->aOpisi.descriptionLines(r).size() == 1;
    EXPECT_EQ(described, 40000);
    again->close();
}

namespace {

// The login log of the demo and what a test adds to it.
class LoginWindows : public LogWindows {
protected:
    void SetUp() override
    {
        // The main window and its session come first, because the login window works with them.
        LogWindows::SetUp();
        w = new TfmShowLog;
        // A week back takes in the recent logins of the demo and those that addLogin places one to
        // two days ago.
        w->edDatum->setText(QDate::currentDate().addDays(-7).toString(QStringLiteral("dd.MM.yyyy")));
    }
    void TearDown() override
    {
        // The login window is closed before the base class lets go of the main window and its
        // session.
        if (w)
            w->close();
        LogWindows::TearDown();
    }
    // Adds a login through the main window's session without a commit, so the window sees it and
    // TearDown's rollback removes it.
    void addLogin(int counter, const QString &user, const QString &osUser, const QString &status, int conn,
                  const QString &loginFrom, int seconds)
    {
        db::TOracleQuery q(fm->osOracle);
        // Dates are counted in days, so seconds are divided by 86400. The names :ago and :sec
        // stand in the statement twice but are each bound once.
        q.SQL = QStringLiteral(
            "insert into tlvr.vesk_log (log_counter, log_iplUser, log_osUser, log_station, log_module, log_version, log_conn, "
            "log_dateFrom, log_dateTo, log_loginfrom, log_terminate, log_time, log_block_gets, log_block_changes, "
            "log_consistent_gets, log_consistent_changes, log_physical_reads) values (:k, :u, :os, 'AMB9', 'Ambulanta', "
            "'7.0.1', :conn, sysdate - :ago, sysdate - :ago + :sec / 86400, :lf, :st, :sec, 5, 1, 1, 1, 1)");
        q.DeclareVariable(QStringLiteral("k"), db::otInteger);
        q.SetVariable(QStringLiteral("k"), counter);
        bindAll(q, {{"u", user}, {"os", osUser}, {"lf", loginFrom}, {"st", status}});
        q.DeclareVariable(QStringLiteral("conn"), db::otInteger);
        q.SetVariable(QStringLiteral("conn"), conn);
        q.DeclareVariable(QStringLiteral("ago"), db::otFloat);
        // The counter sets the start: 901 begins 1.901 days ago and 903 begins 1.903 days ago.
        // Different counters thus give different starts, and a higher one lies further back.
        q.SetVariable(QStringLiteral("ago"), 1.0 + counter / 1000.0);
        q.DeclareVariable(QStringLiteral("sec"), db::otInteger);
        q.SetVariable(QStringLiteral("sec"), seconds);
        q.Execute();
    }
    static void bindAll(db::TOracleQuery &q, std::initializer_list<std::pair<const char *, QString>> binds)
    {
        // Declares and sets each bind as a string; the numbers in addLogin are bound separately
        // with their own types.
        for (const auto &[name, value] : binds) {
            q.DeclareVariable(QLatin1String(name), db::otString);
            q.SetVariable(QLatin1String(name), value);
        }
    }
    QStringList gridColumn(int c) const
    {
        QStringList out;
        // A cell without an item counts as empty text, so a blank row gives "" and not a missing
        // element.
        for (int r = 0; r < w->sgTerminate->rowCount(); ++r)
            out << (w->sgTerminate->item(r, c) ? w->sgTerminate->item(r, c)->text() : QString());
        return out;
    }
    // Statuses of the log rows as another session sees them: what was committed.
    QString committedStatus(const QString &user)
    {
        // A session of its own is needed: the main window's session would also see its own
        // uncommitted changes.
        db::TOracleSession other;
        wbtest::logOn(other, QStringLiteral("TLVR"), QString::fromLatin1(server::kTlvrPassword), database());
        db::TOracleQuery q(&other);
        q.SQL = QStringLiteral("select log_terminate from vesk_log where log_iplUser = '%1'").arg(user);
        q.Execute();
        // An empty result means that no such row is visible, which cannot be mistaken for one of
        // the statuses.
        return q.Eof() ? QString() : q.FieldAsString(0);
    }
    QString status(const QString &user)
    {
        // Reads through the main window's session, so changes made there count before any commit.
        db::TOracleQuery q(fm->osOracle);
        q.SQL = QStringLiteral("select log_terminate from tlvr.vesk_log where log_iplUser = '%1'").arg(user);
        q.Execute();
        return q.Eof() ? QString() : q.FieldAsString(0);
    }

    TfmShowLog *w = nullptr;
};

} // namespace

TEST_F(LoginWindows, DetailAndSumsPerUserAndWorkstation)
{
    w->btShowClick();
    EXPECT_EQ(gridColumn(logs::lcUser), QStringList({"JNOVAK", "MKOVAC"}));
    EXPECT_EQ(gridColumn(logs::lcStat), QStringList({"O", "P"}));
    EXPECT_EQ(w->sgTerminate->horizontalHeaderItem(logs::lcTime)->text(), QStringLiteral("Time"));

    // Three finished logins of 100, 200 and 300 seconds give 600 in all, and 3 * 5 block gets give
    // 15. The fourth login is open and must not raise the count to 4.
    for (int i = 1; i <= 3; ++i)
        addLogin(900 + i, QStringLiteral("TSUM"), QStringLiteral("tsum"), QStringLiteral("O"), 40 + i, QString(), 100 * i);
    addLogin(904, QStringLiteral("TSUM"), QStringLiteral("tsum"), QStringLiteral("P"), 44, QString(), 0);
    // The edit is taken as a prefix, so "TS" finds TSUM and keeps the demo's own logins out of the
    // sums.
    w->edIpl->setText(QStringLiteral("TS"));
    // A real click is used, since the two boxes clear each other when clicked.
    w->cbUser->click();
    w->btShowClick();
    EXPECT_EQ(gridColumn(logs::lcCnt), QStringList({"3"}));
    EXPECT_EQ(gridColumn(logs::lcTime), QStringList({"600"}));
    EXPECT_EQ(gridColumn(logs::lcBlockGets), QStringList({"15"}));

    w->cbPostaja->click();
    EXPECT_FALSE(w->cbUser->isChecked()) << "ticking one sum clears the other";
    w->btShowClick();
    EXPECT_EQ(gridColumn(logs::lcStation), QStringList({"AMB9"}));
    // A sum per workstation may span several users, so the user column stays empty even though
    // there is just one here.
    EXPECT_EQ(gridColumn(logs::lcUser), QStringList({""}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(LoginWindows, InactiveSinceListsUsersNotSeenSinceThenWhateverTheStatus)
{
    // This status is chosen only to show that it has no effect once the inactive-since date is
    // filled.
    w->rbO->setChecked(true);
    // A click into the field fills in the day 365 days ago.
    w->edDolgoClick();
    EXPECT_EQ(w->edDolgo->text(), QDate::currentDate().addDays(-365).toString(QStringLiteral("dd.MM.yyyy")));
    w->btShowClick();
    EXPECT_EQ(gridColumn(logs::lcUser), QStringList({"PZUPAN"}));
    EXPECT_EQ(gridColumn(logs::lcCnt), QStringList({"1"}));
    EXPECT_EQ(gridColumn(logs::lcStat), QStringList({""})) << "summed per user";
}

TEST_F(LoginWindows, CheckOnAnEmptyListDoesNothing)
{
    w->edIpl->setText(QStringLiteral("NOBODY"));
    w->btShowClick();
    // An empty result still shows one blank row, which the check below must not take for a login.
    EXPECT_EQ(gridColumn(logs::lcUser), QStringList({""}));
    w->btCheckClick();
    // With logins in the list the check moves the choice to rbP, so rbVsi being still set shows
    // that it stopped before doing anything.
    EXPECT_TRUE(w->rbVsi->isChecked());
    EXPECT_EQ(status(QStringLiteral("MKOVAC")), QStringLiteral("P"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LoginWindows, CheckLogsOutVanishedSessionsAndKeepsLiveOnes)
{
    // A login of this very session, as the application records it.
    db::TOracleQuery me(fm->osOracle);
    // Session number, OS user and login moment of this very session go into the added row. They
    // let the check recognise the login as live, while MKOVAC's matches no session.
    me.SQL = QStringLiteral("select sid, osuser, to_char(logon_time, 'DD.MM.YYYY HH24:MI:SS') from v$session where "
                            "status = 'ACTIVE' and username = 'TLVR'");
    me.Execute();
    // Without a row there would be no values to read for the added login.
    ASSERT_FALSE(me.Eof());
    addLogin(950, QStringLiteral("LIVE"), me.FieldAsString(1), QStringLiteral("P"), int(me.FieldAsInteger(0)),
             me.FieldAsString(2), 0);

    w->btShowClick();
    w->btCheckClick();
    EXPECT_TRUE(w->rbP->isChecked());
    // MKOVAC stays in the list after the check although its status is now "K", so the user can see
    // what was changed.
    EXPECT_EQ(gridColumn(logs::lcUser), QStringList({"LIVE", "MKOVAC"}));
    EXPECT_EQ(gridColumn(logs::lcStat), QStringList({"P", "K"}));
    EXPECT_EQ(status(QStringLiteral("LIVE")), QStringLiteral("P"));
    EXPECT_EQ(status(QStringLiteral("MKOVAC")), QStringLiteral("K"));
    // The main window's session reads "K" and another one still "P". The change is therefore
    // pending until someone commits it.
    EXPECT_EQ(committedStatus(QStringLiteral("MKOVAC")), QStringLiteral("P")) << "the window issues no commit";

    w->sgTerminate->setCurrentCell(1, 0);
    w->sgTerminateClick();
    EXPECT_TRUE(messages.isEmpty()) << "the line is K now";
    // The cell is set back to "P" by hand, because a click looks for the session only when the
    // line shows an open login. MKOVAC's session is gone, so the message appears.
    w->sgTerminate->item(1, logs::lcStat)->setText(QStringLiteral("P"));
    w->sgTerminateClick();
    EXPECT_EQ(messages, QStringList({"CONNECTION CHANGED"}));
    messages.clear();
    // Row 0 is LIVE, whose session exists, so the same click has nothing to report.
    w->sgTerminate->setCurrentCell(0, 0);
    w->sgTerminateClick();
    EXPECT_TRUE(messages.isEmpty()) << "the live session is there";
}

TEST_F(LogWindows, LongLoginsListSessionsBeforeTheMomentOrSayTheDateIsWrong)
{
    auto *w = new TfmLongLogins;
    w->btRefreshClick();
    EXPECT_EQ(messages, QStringList({"Incorrect date (DD.MM.YYYY  HH:MI)!"})) << "an empty date";
    // isHidden() tells whether the grid itself was hidden. isVisible() would be false in any case,
    // as this window is never shown.
    EXPECT_TRUE(w->dbLogini->isHidden());
    messages.clear();
    // With tomorrow as the limit, every present session logged on before it, including the test's
    // own.
    w->edDatum->setText(QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM.yyyy")));
    w->btRefreshClick();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_FALSE(w->dbLogini->isHidden());
    // Other sessions may be connected as well, so the number is a minimum.
    EXPECT_GE(w->loginiModel->rowCount(), 1);
    EXPECT_EQ(w->loginiModel->index(0, 0).data().toString(), QStringLiteral("TLVR"));
    w->edDatum->setText(QDate::currentDate().addDays(-1).toString(QStringLiteral("dd.MM.yyyy")));
    w->btRefreshClick();
    EXPECT_EQ(w->loginiModel->rowCount(), 0) << "every session logged on later";
    // The date is still valid here; minutes of 77 alone must bring the message.
    w->edMin->setText(QStringLiteral("77"));
    w->btRefreshClick();
    EXPECT_EQ(messages, QStringList({"Incorrect date (DD.MM.YYYY  HH:MI)!"}));
    w->close();
}

namespace {

// Pipes of the demo database: made by TLVR, by SYS, and public ones.
class PipeWindows : public LogWindows {
protected:
    void SetUp() override
    {
        LogWindows::SetUp();
        // Pipes of SYS need a session logged on as SYS.
        sys.reset(new db::TOracleSession);
        wbtest::logOn(*sys, QStringLiteral("SYS"), QStringLiteral("change_on_install"), database());
        // The first three names are of the kinds that the window lists. OTHER_T belongs to the
        // same user and must be left out because of its name.
        for (const char *name : {"LOCK_T1", "LOCK_T2", "ALARM_T", "OTHER_T"})
            createPipe(*fm->osOracle, QLatin1String(name));
        createPipe(*sys, QStringLiteral("LOCK_SYS"));
    }
    void TearDown() override
    {
        // Pipes lie outside transactions, so a rollback does not remove them and each one is
        // removed here. LOCK_T2 may be gone already through a test; removing a missing pipe is no
        // error in DBMS_PIPE.
        for (const char *name : {"LOCK_T1", "LOCK_T2", "ALARM_T", "OTHER_T"})
            removePipe(*fm->osOracle, QLatin1String(name));
        // The pipe of SYS is removed by the session that made it, which must happen before that
        // session is let go.
        removePipe(*sys, QStringLiteral("LOCK_SYS"));
        sys.reset();
        LogWindows::TearDown();
    }
    static void createPipe(db::TOracleSession &s, const QString &name)
    {
        db::TOracleQuery q(&s);
        q.SQL = QStringLiteral("declare r integer; begin r := dbms_pipe.create_pipe('%1'); end;").arg(name);
        q.Execute();
    }
    static void removePipe(db::TOracleSession &s, const QString &name)
    {
        db::TOracleQuery q(&s);
        q.SQL = QStringLiteral("declare r integer; begin r := dbms_pipe.remove_pipe('%1'); end;").arg(name);
        q.Execute();
    }
    // The pipe names the list shows, and whether the database still has a pipe.
    static QStringList names(TfmPipes *w)
    {
        QStringList out;
        // The column is looked up by its field name, so the helper does not depend on the order of
        // the selected columns.
        const int c = w->quPipes->FieldIndex(QStringLiteral("NAME"));
        for (int r = 0; r < w->pipesModel->rowCount(); ++r)
            out << w->pipesModel->index(r, c).data().toString();
        return out;
    }
    bool exists(const QString &name)
    {
        // Asks the database directly through the SYS session, so the answer does not depend on the
        // window's filter or on its list being up to date.
        db::TOracleQuery q(sys.get());
        q.SQL = QStringLiteral("select count(*) from v$db_pipes where name = '%1'").arg(name);
        q.Execute();
        return q.FieldAsInteger(0) > 0;
    }
    std::unique_ptr<db::TOracleSession> sys;
};

} // namespace

TEST_F(PipeWindows, ListFiltersByNameAndNeverShowsSysPipes)
{
    auto *w = new TfmPipes;
    // No button has been pressed yet: the window reads the list when it is created.
    EXPECT_EQ(names(w), QStringList({"ALARM_T", "LOCK_T1", "LOCK_T2"})) << "only the application's pipes, SYS's left out";
    w->edPipe->setText(QStringLiteral("LOCK"));
    w->btRefreshClick();
    EXPECT_EQ(names(w), QStringList({"LOCK_T1", "LOCK_T2"}));
    w->edPipe->clear();
    // Even a filter that asks for SYS by its first letters must find nothing.
    w->edUser->setText(QStringLiteral("SY"));
    w->btRefreshClick();
    EXPECT_EQ(names(w), QStringList());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    w->close();
}

TEST_F(PipeWindows, RemovalAsksAndTheListIsReadAgain)
{
    auto *w = new TfmPipes;
    // The full name leaves one row, so row 0 is surely the pipe to be removed.
    w->edPipe->setText(QStringLiteral("LOCK_T2"));
    w->btRefreshClick();
    ASSERT_EQ(names(w), QStringList({"LOCK_T2"}));
    w->dbPipes->setCurrentIndex(w->pipesModel->index(0, 0));
    // The question is answered with Yes by the suite's responder. The window then reads its list
    // again by itself, as the test presses no refresh.
    w->btDeleteClick();
    EXPECT_EQ(messages, QStringList({"Delete pipe ?"}));
    EXPECT_EQ(names(w), QStringList());
    EXPECT_FALSE(exists(QStringLiteral("LOCK_T2")));
    // A pipe with a similar name must survive, so removal goes by the full name and not by the
    // filter's prefix.
    EXPECT_TRUE(exists(QStringLiteral("LOCK_T1")));
    w->close();
}

TEST_F(LogWindows, ServerFileViewerReadsFilesOfTheLogFolderOnly)
{
    auto *w = new TfmBeriFile;
    EXPECT_EQ(w->edPath->text(), QDir::toNativeSeparators(logFolder()));
    const QString month = server::serverLogName(QStringLiteral("LONG"), QDate::currentDate().year(),
                                                QDate::currentDate().month());
    w->edFileName->setText(month);
    w->btReadClick();
    // Each line comes with its line end in front, so the text begins with an empty line before the
    // first entry.
    EXPECT_TRUE(w->meTekst->toPlainText().startsWith(QStringLiteral("\n* "))) << w->meTekst->toPlainText().toStdString();
    EXPECT_TRUE(w->meTekst->toPlainText().contains(QStringLiteral("##Šifrant Z01, ključ 002")));
    for (int back : {1, 2}) {
        // Counting back by months crosses the turn of the year: from January, one month back is
        // December of the year before.
        const QDate earlier = QDate::currentDate().addMonths(-back);
        w->edFileName->setText(server::serverLogName(QStringLiteral("LONG"), earlier.year(), earlier.month()));
        w->btReadClick();
        EXPECT_TRUE(w->meTekst->toPlainText().startsWith(QStringLiteral("\n* "))) << "the demo keeps earlier months too";
    }

    // the database's own files, and a path out of the folder, are refused unread
    {
        // This file really exists, so its refusal comes from the folder and not from a missing
        // file. The inner block closes it before the viewer is asked for it.
        QFile outside(dir->filePath(QStringLiteral("outside.txt")));
        ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
        outside.write("skrivnost\r\n");
    }
    // Three entries name files outside the log folder, one of them by climbing out with "..". The
    // last names a missing file inside it. All four must give the same text, so the answer does
    // not tell a forbidden file from a missing one.
    const struct { QString folder, file; } refused[] = {
        {database(), QStringLiteral("catalog.db")},
        {w->edPath->text(), QStringLiteral("../catalog.db")},
        {dir->path(), QStringLiteral("outside.txt")},
        {w->edPath->text(), QStringLiteral("NOSUCH.LOG")},
    };
    for (const auto &r : refused) {
        w->edPath->setText(r.folder);
        w->edFileName->setText(r.file);
        w->btReadClick();
        EXPECT_EQ(w->meTekst->toPlainText(), QLatin1String(logs::kCannotOpen)) << r.folder.toStdString() << " " << r.file.toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    QByteArray big;
    // The lines are 27 to 30 characters long with their ends, 58890 in all, which is well beyond
    // the limit of 32000.
    for (int i = 0; i < 2000; ++i)
        big += "* 01 07:00:00/U" + QByteArray::number(i) + "/AKCIJA/1\r\n";
    writeLog(QStringLiteral("HUGE.LOG"), big);
    // The refused cases left another folder in the field, so the log folder has to be entered
    // again.
    w->edPath->setText(QDir::toNativeSeparators(logFolder()));
    w->edFileName->setText(QStringLiteral("HUGE.LOG"));
    w->btReadClick();
    const QString text = w->meTekst->toPlainText();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\n") + QLatin1String(logs::kTooLarge))) << text.right(80).toStdString();
    // The notice about the size is included in this length, so room for it must be kept when the
    // text is cut.
    EXPECT_LT(text.size(), 32000);
    EXPECT_TRUE(text.contains(QStringLiteral("/U100/"))) << "read up to the limit";
    w->close();
}

TEST_F(LogWindows, LogViewerFieldsAreWideEnoughForWhatTheyHold)
{
    auto *w = new TfmVeskLog;
    // The widths count only once the layout has run, so the window is shown and events are
    // processed before measuring.
    w->show();
    w->edFilter->setText(QStringLiteral("BRISANJE SIF"));
    QApplication::processEvents();
    // The text's room inside the frame and the edit's own margins.
    const auto room = [](QLineEdit *e) {
        // The frame's width depends on the style in use, so it is asked for. It is taken off on
        // both sides, together with 4 pixels for the inner margins.
        const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
        return e->width() - 2 * frame - 4;
    };
    for (QLineEdit *e : {w->edYear, w->edMonth, w->edFilter, w->edTraja})
        EXPECT_GE(room(e), e->fontMetrics().horizontalAdvance(e->text())) << e->objectName().toStdString() << " " << e->width();
    EXPECT_EQ(w->edYear->text(), thisYear());
    w->close();
}

TEST_F(LogWindows, EnterInAFieldPressesTheWindowsDefaultButton)
{
    // The windows have no common type with these members, so each case carries functions that
    // create its window and cast it back to find the field and the button.
    struct Case {
        const char *why;
        std::function<QWidget *()> make;
        std::function<QLineEdit *(QWidget *)> field;
        std::function<QPushButton *(QWidget *)> button;
    } cases[] = {
        {"log viewer", [] { return new TfmVeskLog; }, [](QWidget *w) { return static_cast<TfmVeskLog *>(w)->edFilter; },
         [](QWidget *w) { return static_cast<TfmVeskLog *>(w)->btRefresh; }},
        {"login log", [] { return new TfmShowLog; }, [](QWidget *w) { return static_cast<TfmShowLog *>(w)->edIpl; },
         [](QWidget *w) { return static_cast<TfmShowLog *>(w)->btShow; }},
        {"long logins", [] { return new TfmLongLogins; }, [](QWidget *w) { return static_cast<TfmLongLogins *>(w)->edDatum; },
         [](QWidget *w) { return static_cast<TfmLongLogins *>(w)->btRefresh; }},
        {"pipes", [] { return new TfmPipes; }, [](QWidget *w) { return static_cast<TfmPipes *>(w)->edPipe; },
         [](QWidget *w) { return static_cast<TfmPipes *>(w)->btRefresh; }},
        {"server file", [] { return new TfmBeriFile; }, [](QWidget *w) { return static_cast<TfmBeriFile *>(w)->edFileName; },
         [](QWidget *w) { return static_cast<TfmBeriFile *>(w)->btRead; }},
    };
    for (const Case &c : cases) {
        QWidget *w = c.make();
        w->show();
        // Keys reach a field only in an active window, so the test must not go on before that.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << c.why;
        int pressed = 0;
        // This counts presses next to the window's own handler, which runs as well. The window is
        // the context, so the connection ends with it and cannot touch `pressed` later.
        QObject::connect(c.button(w), &QPushButton::clicked, w, [&pressed] { ++pressed; });
        QLineEdit *field = c.field(w);
        // The click gives the field the focus, from where Return has to find its way to the
        // default button.
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_Return);
        // Exactly one press is expected: a field that handled Return itself as well as the default
        // button would give two.
        EXPECT_EQ(pressed, 1) << c.why;
        w->close();
        QApplication::processEvents();
    }

    // The server-file viewer reads the file named.
    auto *w = new TfmBeriFile;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::mouseClick(w->edFileName, Qt::LeftButton);
    QTest::keyClicks(w->edFileName, server::serverLogName(QStringLiteral("LONG"), QDate::currentDate().year(),
                                                          QDate::currentDate().month()));
    // Enter on the number pad is a key of its own in Qt, different from the Return used above, and
    // must work the same way.
    QTest::keyClick(w->edFileName, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(w->meTekst->toPlainText().contains(QStringLiteral("##Šifrant Z01, ključ 002"))) << messages.join('\n').toStdString();
    w->close();
}

// Each window of the room, its buttons pressed while the database refuses:
// every handler catches its own errors.
TEST_F(LogWindows, NoHandlerLetsADatabaseErrorReachTheLastGuard)
{
    // These are functions and not finished windows, so the sweep decides when each window is made.
    // Here the main window is handed over as an argument, unlike in the tests above.
    const std::function<QWidget *()> windows[] = {[&] { return new TfmShowLog(fm.get()); }, [&] { return new TfmBeriFile(fm.get()); },
                                                  [&] { return new TfmLongLogins(fm.get()); }, [&] { return new TfmPipes(fm.get()); },
                                                  [&] { return new TfmVeskLog(fm.get()); }};
    wbtest::sweepWindows(windows);
}
