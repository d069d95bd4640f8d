// The hosting window over a demo database with two hosted installations.
#include "common/IDialogs.h"
#include "db/local/testhooks.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/hosting/hostingTools.h"
#include "shell/hosting/moreInstall.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"

#include "db/qt/DataSetModel.h"
#include "workbench/tests/handlerSweep.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QRadioButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vesk;

// googletest finds PrintTo by the namespace of its argument, so it has to stand where QString is
// declared, also when Qt is built inside a namespace of its own.
QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Both are created once in SetUpTestSuite and deleted in TearDownTestSuite; the tests share them.
QTemporaryDir *dir = nullptr;
QApplication *app = nullptr;
// Collects the texts of the message boxes in the order they were shown. Tests clear it just before
// the click they want to observe, so that its size counts the boxes of that step.
QStringList messages;

// Returns the first column of all rows joined by semicolons, so one comparison checks the values,
// their number and, with an order by, their order. It logs on with a session of its own and does
// not touch the one the window works with.
QString readBack(const QString &sql)
{
    db::TOracleSession s;
    wbtest::logOn(s, QStringLiteral("SYSTEM"), QString::fromLatin1(server::kSystemPassword), QStringLiteral("DEMO"));
    db::TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
    QStringList rows;
    // A query without rows skips the loop and gives an empty text.
    for (; !q.Eof(); q.Next())
        rows << q.FieldAsString(0);
    return rows.join(QLatin1Char(';'));
}

// The demo database lives as long as the suite, while each test gets a new main window. Tests that
// add or change rows therefore put the stored data back: the others count on exactly two
// installations and two script entries.
class Window : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // The directory comes first because both the application and the demo database are set up
        // in it.
        dir = new QTemporaryDir;
        app = wbtest::startApplication(*dir, "hosting_window_tests");
        server::createDemoDatabase(dir->filePath(QStringLiteral("dbroot/DEMO")));
        // From here on boxes are answered with yes; a test that needs another answer must restore
        // this one.
        wbtest::answerMessageBoxes(messages, mbYes, mrYes);
        db::TOracleSession s;
        wbtest::logOn(s, QStringLiteral("SYSTEM"), QString::fromLatin1(server::kSystemPassword), QStringLiteral("DEMO"));
        // Each installation has run one script the other has not: TLVR has UPD200 with an error,
        // ZOZU2 has UPD100 without one. The tests on errors, missing scripts and name filters all
        // build on this pair.
        for (const char *sql :
             {"insert into vesk_util.vesk_instalations (userIndex, userName, instance, user_tlvr, pass_tlvr, user_zentor, pass_zentor) "
              "values (1, 'TLVR', 'DEMO', 'TLVR', 'TLVR', 'ZENTOR', 'ZENTOR')",
              "insert into vesk_util.vesk_instalations (userIndex, userName, instance, user_tlvr, pass_tlvr, user_zentor, pass_zentor) "
              "values (2, 'ZOZU2', 'DEMO', 'ZOZU2', 'Z2', 'DEZA2', 'D2')",
              "insert into vesk_util.vesk_exs (script_name, script_counter, script_stat, script_err, script_owner, script_date) "
              "values ('UPD200', 1, 'E', 'ORA-00942', 'TLVR', sysdate)",
              "insert into vesk_util.vesk_exs (script_name, script_counter, script_stat, script_owner, script_date) "
              "values ('UPD100', 1, 'X', 'ZOZU2', sysdate)"})
            wbtest::exec(s, QLatin1String(sql));
        // The tests read these rows through other sessions, so they have to be committed.
        s.Commit();
    }
    static void TearDownTestSuite()
    {
        // The responder writes to `messages` and is taken out before the application ends.
        setMsgBoxResponder({});
        // The application was started with the directory and goes before it.
        delete app;
        delete dir;
    }
    void SetUp() override
    {
        messages.clear();
        fm = std::make_unique<TfmMain>(QStringList());
        // This logs on the session alone, which is why the user, server and language of the main
        // window are set by hand below.
        wbtest::logOn(*fm->osOracle, QStringLiteral("SYSTEM"), QString::fromLatin1(server::kSystemPassword),
                      QStringLiteral("DEMO"));
        fm->connUser = QStringLiteral("SYSTEM");
        fm->connServer = QStringLiteral("DEMO");
        fm->currLanguage = QStringLiteral("SLO");
    }
    void TearDown() override
    {
        // Windows left open by a test hold a reference to the main window, so they are closed
        // before it is destroyed. The main window itself is skipped, as `fm` owns it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != fm.get() && w->testAttribute(Qt::WA_DeleteOnClose))
                w->close();
        QApplication::processEvents();
        fm.reset();
    }
    std::unique_ptr<TfmMain> fm;
};

} // namespace

TEST_F(Window, OpensOnTheScriptOverview)
{
    QString opened;
    // The callback only notes the script name, so the test can see what would be opened without a
    // script window appearing.
    registerHostingOpeners(*fm, [&opened](TfmMain &, const QString &name) { opened = name; });
    ASSERT_TRUE(fm->action(QStringLiteral("mmInstalationsformoreusers")));
    auto *w = new TfmMoreUsers(*fm, fm.get());
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Več uporabnikov-hosting"));
    EXPECT_EQ(w->pcMU->count(), 7);
    EXPECT_EQ(w->pcMU->currentWidget(), w->tabSkripte);
    // Errors ("E") and not-run ("N") by default: only TLVR's installation ran with an error.
    ASSERT_EQ(w->quPregled.model->rowCount(), 1);
    EXPECT_EQ(w->quPregled.ds->FieldAsString(QStringLiteral("USERNAME")), QStringLiteral("TLVR"));
    EXPECT_EQ(w->quNapake.ds->FieldAsString(QStringLiteral("SCRIPT_NAME")), QStringLiteral("UPD200"));
    w->dbgNapakeDblClick();
    // A double click on an error line hands over the name of its script.
    EXPECT_EQ(opened, QStringLiteral("UPD200"));
    // Missing scripts: TLVR's installation never ran UPD100.
    w->rbManjkajoce->setChecked(true);
    w->btOsveziClick();
    // Both installations miss something now, TLVR UPD100 and ZOZU2 UPD200. The detail list follows
    // the current row, here the first.
    ASSERT_EQ(w->quPregled.model->rowCount(), 2);
    EXPECT_EQ(w->quNapake.ds->FieldAsString(QStringLiteral("SCRIPT_NAME")), QStringLiteral("UPD100"));
    // A date after every run lists nothing.
    w->eddatumOD->setText(QStringLiteral("01.01.2999"));
    w->btOsveziClick();
    EXPECT_EQ(w->quPregled.model->rowCount(), 0);
}

TEST_F(Window, SelectingAnInstallationMakesItCurrent)
{
    auto *w = new TfmMoreUsers(*fm, fm.get());
    w->show();
    w->pcMU->setCurrentWidget(w->tabInvalid);
    // Rows count from 0, so this is the second installation, ZOZU2.
    w->dbgPrevedi->selectRow(1);
    w->izberiLastnika();
    // Selecting a row fills the main window's user and password for both schemas, not only for the
    // one shown in the label.
    EXPECT_EQ(fm->currUserAsTlvr, QStringLiteral("ZOZU2"));
    EXPECT_EQ(fm->currPassAsZentor, QStringLiteral("D2"));
    EXPECT_EQ(w->laLastnik->text(), QStringLiteral("ZOZU2"));
    // The two buttons exclude each other, and the label changes to the user of the chosen schema.
    w->spInvalidZentor->click();
    EXPECT_FALSE(w->spInvalidTlvr->isChecked());
    EXPECT_EQ(w->laLastnik->text(), QStringLiteral("DEZA2"));
    // The replacement goes by the schema prefix in the text: TLVR still becomes ZOZU2 although the
    // label now shows DEZA2.
    EXPECT_EQ(fm->zamenjave(QStringLiteral("select * from TLVR.ARTIKLI"), QStringLiteral("SKRIPTA")),
              QStringLiteral("select * from ZOZU2.ARTIKLI"));
}

TEST_F(Window, RegisterInsertProposesTheNextInstallation)
{
    auto *w = new TfmMoreUsers(*fm, fm.get());
    w->show();
    w->pcMU->setCurrentWidget(w->tabUsers);
    w->btInsert->click();
    EXPECT_EQ(w->trenStateUser, QStringLiteral("INSERT"));
    // Indexes 1 and 2 are taken, so 3 is proposed, and both user names end in it.
    EXPECT_EQ(w->dbeUserIndex->text(), QStringLiteral("3"));
    EXPECT_EQ(w->dbeTlvr->text(), QStringLiteral("ZOZU3"));
    EXPECT_EQ(w->dbeZentor->text(), QStringLiteral("DEZA3"));
    EXPECT_EQ(w->dbeInstance->text(), QStringLiteral("DEMO"));
    // A name that would change the user statement is refused and nothing is stored.
    w->dbeTlvr->setText(QStringLiteral("ZOZU3 CASCADE"));
    // The name is checked before anything is written, so the register must still hold two rows
    // afterwards.
    w->btPost->click();
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from vesk_util.vesk_instalations")), QStringLiteral("2"));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QStringLiteral("ZOZU3 CASCADE")));
    w->btCancel->click();
    // Cancelling drops the proposal and shows the stored row again, here the first one.
    EXPECT_EQ(w->trenStateUser, QStringLiteral("NONE"));
    EXPECT_EQ(w->dbeTlvr->text(), QStringLiteral("TLVR"));
}

namespace {

// Changes the stored data behind the window's back, in its own session and with a commit. Tests
// use it to add rows and to remove them again.
void systemExec(const QString &sql)
{
    db::TOracleSession s;
    wbtest::logOn(s, QStringLiteral("SYSTEM"), QString::fromLatin1(server::kSystemPassword), QStringLiteral("DEMO"));
    wbtest::exec(s, sql);
    s.Commit();
}

// Sends real key presses, so whatever the edit does while typing takes place as well. Selecting
// everything first lets the first key replace the old content, such as the "%" of a filter; an
// empty text would leave that content standing.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Clicks the grid's row whose `field` is `value`, as the user does; false when there is none.
bool clickRow(QTableView *grid, const QString &field, const QString &value)
{
    // The cast is unchecked: the grid must show a DataSetModel directly, without a proxy model
    // between them.
    auto *model = static_cast<db::DataSetModel *>(grid->model());
    db::TOracleDataSet *ds = model->dataSet();
    const int col = ds->FieldIndex(field);
    // Model rows and records are taken to run in the same order, so one number serves both. The
    // first match wins.
    for (int r = 0; r < model->rowCount(); ++r)
        if (ds->Value(r, col).toString() == value) {
            const QModelIndex i = model->index(r, col);
            // The row has to be scrolled into view before its rectangle is asked for, or the click
            // would land outside the viewport.
            grid->scrollTo(i);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(i).center());
            // Finding the row is not enough: the result is true only if the click also made it the
            // current record.
            return ds->RecNo() == r;
        }
    return false;
}

// A list that was never opened and one without rows both give an empty result, so an empty list
// alone does not tell whether a query ran.
QStringList shownNames(const TfmMoreUsers::Lista &l)
{
    QStringList names;
    if (!l.ds->Active())
        return names;
    const int col = l.ds->FieldIndex(QStringLiteral("SCRIPT_NAME"));
    for (int r = 0; r < l.model->rowCount(); ++r)
        names << l.ds->Value(r, col).toString();
    return names;
}

} // namespace

TEST_F(Window, DeleteScriptsByDateTakesOnlyStatementsRunOnOrBeforeIt)
{
    // Taken before the test adds its own rows. The added names start with N and O and sort before
    // the UPD ones, so the final comparison can simply put the surviving rows in front of this
    // text.
    const QString stored = readBack(QStringLiteral("select script_name || ':' || script_owner from vesk_util.vesk_exs order by 1"));
    // The rows surround the limit of 01.01.2020: well before it, on the day at 10:30, at midnight
    // of the next day, and later. Owners alternate, so a filter by owner would show up as a
    // missing row.
    for (const char *row : {"'OLD100', 'TLVR', to_date('10.05.2019','DD.MM.YYYY')",
                            "'OLD200', 'ZOZU2', to_date('01.01.2020 10:30','DD.MM.YYYY HH24:MI')",
                            "'NEW300', 'ZOZU2', to_date('02.01.2020','DD.MM.YYYY')",
                            "'NEW400', 'TLVR', to_date('15.06.2021','DD.MM.YYYY')"})
        systemExec(QStringLiteral("insert into vesk_util.vesk_exs (script_name, script_owner, script_date, "
                                  "script_counter, script_stat) values (") +
                   QLatin1String(row) + QStringLiteral(", 1, 'X')"));
    auto *w = new TfmMoreUsers(*fm, fm.get());
    w->show();
    w->pcMU->setCurrentWidget(w->TabBrisiSkripte);
    // The other two filters keep their defaults, so the date alone decides.
    typeInto(w->edBrisiSkripteOd, QStringLiteral("01.01.2020"));
    QTest::mouseClick(w->btPrikazSkriptZaBrisanje, Qt::LeftButton);
    // Run on the day (at any hour) or before it, of every owner.
    EXPECT_EQ(shownNames(w->quBrisaneSkripte), QStringList({QStringLiteral("OLD100"), QStringLiteral("OLD200")}));
    // Leaves only the question and the report of the deletion in the list.
    messages.clear();
    QTest::mouseClick(w->btBrisanjeSkript, Qt::LeftButton);
    // The question names what goes.
    EXPECT_EQ(messages, QStringList({QStringLiteral("ALI ZARES HOČETE BRISATI IZBRANE SKRIPTE?  PAZLJIVO !!!\n\n"
                                                    "Skript: 2 (OLD100, OLD200)"),
                                     QStringLiteral("Skripte so brisane")}));
    // The later statements of both owners stay, with all that was stored before.
    EXPECT_EQ(readBack(QStringLiteral("select script_name || ':' || script_owner from vesk_util.vesk_exs order by 1")),
              QStringLiteral("NEW300:ZOZU2;NEW400:TLVR;") + stored);
    // After a deletion the date filter goes back to "%", so the old limit does not stay in force
    // for the next one.
    EXPECT_EQ(w->edBrisiSkripteOd->text(), QStringLiteral("%"));
    // The window has already removed the OLD rows; this takes the rest and leaves the two original
    // entries.
    systemExec(QStringLiteral("delete vesk_util.vesk_exs where script_name like 'NEW%'"));
}

TEST_F(Window, DeleteScriptsRefusesADateThatIsNoDate)
{
    // The count is compared after every refused text.
    const QString stored = readBack(QStringLiteral("select count(*) from vesk_util.vesk_exs"));
    auto *w = new TfmMoreUsers(*fm, fm.get());
    w->show();
    w->pcMU->setCurrentWidget(w->TabBrisiSkripte);
    // Four ways to be no date: letters, a day that does not exist, year first, and a valid date
    // with more text behind it.
    for (const char *typed : {"XYZ", "32.01.2020", "2020-01-01", "01.01.2020' OR 'A'='A"}) {
        SCOPED_TRACE(typed);
        typeInto(w->edBrisiSkripteOd, QLatin1String(typed));
        messages.clear();
        QTest::mouseClick(w->btPrikazSkriptZaBrisanje, Qt::LeftButton);
        // Asserted, because the next line reads the first message.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QLatin1String(typed)) && messages[0].contains(QStringLiteral("ni datum")));
        EXPECT_TRUE(shownNames(w->quBrisaneSkripte).isEmpty());
        messages.clear();
        // Not even asked: nothing can be deleted by it.
        QTest::mouseClick(w->btBrisanjeSkript, Qt::LeftButton);
        // A single message, and that the refusal: the question whether to delete was not shown.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("ni datum")));
        // The typed text stays so that the user can correct it.
        EXPECT_EQ(w->edBrisiSkripteOd->text(), QLatin1String(typed));
        EXPECT_EQ(readBack(QStringLiteral("select count(*) from vesk_util.vesk_exs")), stored);
    }
}

TEST_F(Window, ReturnOnADeleteQuestionDeletesNothing)
{
    const QString stored = readBack(QStringLiteral("select count(*) from vesk_util.vesk_exs"));
    auto *w = new TfmMoreUsers(*fm, fm.get());
    w->show();
    // The real boxes, answered with Return as a hurried user would.
    setMsgBoxResponder({});
    // Holds the label texts of the real boxes, since `messages` is not filled while the responder
    // is off.
    QStringList asked;
    QTimer enter;
    // A modal box runs its own event loop, and the click that opens it does not return until it is
    // closed. The answer must therefore come from a timer that fires inside that loop.
    QObject::connect(&enter, &QTimer::timeout, [&asked] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            // The texts are read before Return closes the box. Labels without text, such as one
            // that shows only an icon, are passed over.
            for (auto *label : box->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    asked << label->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    // Looks for an open box every 20 milliseconds; while none is open the callback does nothing.
    enter.start(20);

    w->pcMU->setCurrentWidget(w->TabBrisiSkripte);
    // No "%" is needed, as the condition adds it: UPD finds both stored scripts.
    typeInto(w->edBrisiSkripteLike, QStringLiteral("UPD"));
    QTest::mouseClick(w->btBrisanjeSkript, Qt::LeftButton);

    w->pcMU->setCurrentWidget(w->tabUsers);
    ASSERT_TRUE(clickRow(w->dbUsers, QStringLiteral("USERNAME"), QStringLiteral("ZOZU2")));
    QTest::mouseClick(w->brBrisanje, Qt::LeftButton);
    enter.stop();
    // Brings back the automatic answers, which are shared by all tests of the suite.
    wbtest::answerMessageBoxes(messages, mbYes, mrYes);

    // Each click asked one question and nothing followed. A deletion would have added its report
    // to this list.
    EXPECT_EQ(asked, QStringList({QStringLiteral("ALI ZARES HOČETE BRISATI IZBRANE SKRIPTE?  PAZLJIVO !!!\n\n"
                                                 "Skript: 2 (UPD100, UPD200)"),
                                  QStringLiteral("BRISANJE UPORABNIKA - PAZITE !!!")}));
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from vesk_util.vesk_exs")), stored);
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from vesk_util.vesk_instalations")), QStringLiteral("2"));
}

TEST_F(Window, DeletingAnApplicationUserAsksFirstAndReports)
{
    auto *w = new TfmMoreUsers(*fm, fm.get());
    w->show();
    w->pcMU->setCurrentWidget(w->TabUpor);
    // The new user is added to the installation selected here.
    ASSERT_TRUE(clickRow(w->dbgInst, QStringLiteral("USERNAME"), QStringLiteral("ZOZU2")));
    typeInto(w->edNovUporabnik, QStringLiteral("ana"));
    QTest::mouseClick(w->btUporInsert, Qt::LeftButton);
    // The name is stored in capitals though it was typed in small letters. The whole column is
    // read, so this also shows that it is the only entry.
    ASSERT_EQ(readBack(QStringLiteral("select userName from vesk_util.vesk_inst_users")), QStringLiteral("ANA"));
    // Besides the entry in the register a real database user was created, and the deletion below
    // has to remove both.
    ASSERT_EQ(readBack(QStringLiteral("select count(*) from all_users where username = 'ANA'")), QStringLiteral("1"));

    ASSERT_TRUE(clickRow(w->dbgUpor, QStringLiteral("USERNAME"), QStringLiteral("ANA")));
    messages.clear();
    // Only the next click is answered with no; the usual yes returns right after it.
    wbtest::answerMessageBoxes(messages, mbNo, mrNo);
    QTest::mouseClick(w->btUporDelete, Qt::LeftButton);
    wbtest::answerMessageBoxes(messages, mbYes, mrYes);
    // The question is the only message, so no report followed the refusal.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("ANA")));
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from all_users where username = 'ANA'")), QStringLiteral("1"));
    EXPECT_EQ(readBack(QStringLiteral("select userName from vesk_util.vesk_inst_users")), QStringLiteral("ANA"));

    messages.clear();
    ASSERT_TRUE(clickRow(w->dbgUpor, QStringLiteral("USERNAME"), QStringLiteral("ANA")));
    QTest::mouseClick(w->btUporDelete, Qt::LeftButton);
    // First the question, then the report.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], QStringLiteral("Uporabnik ANA je brisan"));
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from all_users where username = 'ANA'")), QStringLiteral("0"));
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from vesk_util.vesk_inst_users")), QStringLiteral("0"));
    // The list in the window follows at once, without a refresh by the user.
    EXPECT_EQ(w->quInstUpor.model->rowCount(), 0);
}

TEST_F(Window, RegisterStaysInEditAfterAPost)
{
    auto *w = new TfmMoreUsers(*fm, fm.get());
    w->show();
    w->pcMU->setCurrentWidget(w->tabUsers);
    ASSERT_TRUE(clickRow(w->dbUsers, QStringLiteral("USERNAME"), QStringLiteral("ZOZU2")));
    typeInto(w->dbeFullName, QStringLiteral("Druga"));
    QTest::mouseClick(w->btPost, Qt::LeftButton);
    // Posting goes on editing the same row instead of returning to NONE, so a further change needs
    // no extra step.
    EXPECT_EQ(w->trenStateUser, QStringLiteral("EDIT"));
    EXPECT_EQ(readBack(QStringLiteral("select fullName from vesk_util.vesk_instalations where userIndex = 2")),
              QStringLiteral("Druga"));
    // Another row's editing remembers that row's passwords: no ALTER USER for an unchanged one.
    ASSERT_TRUE(clickRow(w->dbUsers, QStringLiteral("USERNAME"), QStringLiteral("TLVR")));
    EXPECT_EQ(w->trenStateUser, QStringLiteral("EDIT"));
    messages.clear();
    // Compared with the passwords Z2 and D2 remembered from ZOZU2, those of this row would look
    // changed although nobody touched them.
    typeInto(w->dbeFullName, QStringLiteral("Prva"));
    QTest::mouseClick(w->btPost, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(w->trenStateUser, QStringLiteral("EDIT"));
    // In index order: the second post must have written to the first row only.
    EXPECT_EQ(readBack(QStringLiteral("select fullName from vesk_util.vesk_instalations order by userIndex")),
              QStringLiteral("Prva;Druga"));
    // The next insert ends it; a cancelled insert leaves nothing in progress.
    QTest::mouseClick(w->btInsert, Qt::LeftButton);
    EXPECT_EQ(w->trenStateUser, QStringLiteral("INSERT"));
    QTest::mouseClick(w->btCancel, Qt::LeftButton);
    EXPECT_EQ(w->trenStateUser, QStringLiteral("NONE"));
    // Clears the names again, as the register is shared with the other tests.
    systemExec(QStringLiteral("update vesk_util.vesk_instalations set fullName = null"));
}

TEST_F(Window, MissingScriptsDetailListsEveryNameSinceTheDate)
{
    // TLVR alone runs this script. Its name does not match the UPD2 filter below, yet ZOZU2 misses
    // it.
    systemExec(QStringLiteral("insert into vesk_util.vesk_exs (script_name, script_counter, script_stat, script_owner, "
                              "script_date) values ('ZZZ900', 1, 'X', 'TLVR', sysdate)"));
    auto *w = new TfmMoreUsers(*fm, fm.get());
    w->show();
    typeInto(w->edSkripte, QStringLiteral("UPD2"));
    QTest::mouseClick(w->rbManjkajoce, Qt::LeftButton);
    QTest::mouseClick(w->btOsvezi, Qt::LeftButton);
    // Only ZOZU2 misses a script named UPD2...; its detail lists all it misses since the date.
    ASSERT_EQ(w->quPregled.model->rowCount(), 1);
    ASSERT_TRUE(clickRow(w->dbgInstall, QStringLiteral("USERNAME"), QStringLiteral("ZOZU2")));
    QStringList missing = shownNames(w->quNapake);
    // The order of the detail list is not part of what is tested.
    missing.sort();
    EXPECT_EQ(missing, QStringList({QStringLiteral("UPD200"), QStringLiteral("ZZZ900")}));
    // The field for the error text is hidden while missing scripts are listed.
    EXPECT_FALSE(w->dbmNapaka->isVisible());
    systemExec(QStringLiteral("delete vesk_util.vesk_exs where script_name = 'ZZZ900'"));
}

TEST_F(Window, ClosedWindowComesBackWithItsPageAndFilters)
{
    // No script is opened in this test, so the callback may stay empty.
    registerHostingOpeners(*fm, {});
    QAction *open = fm->action(QStringLiteral("mmInstalationsformoreusers"));
    ASSERT_TRUE(open);
    // Opened through the menu action, because it is the action that brings back an existing window
    // instead of making another.
    open->trigger();
    auto *w = fm->findChild<TfmMoreUsers *>();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible());
    w->pcMU->setCurrentWidget(w->TabUpor);
    typeInto(w->edInst, QStringLiteral("zozu%"));
    QTest::mouseClick(w->btRfsUpor, Qt::LeftButton);
    w->close();
    QApplication::processEvents();
    // Closing only hides the window; it remains a child of the main window with all it holds.
    ASSERT_EQ(fm->findChildren<TfmMoreUsers *>().size(), 1);
    EXPECT_FALSE(w->isVisible());
    open->trigger();
    // Still one: the second trigger showed the hidden window again.
    ASSERT_EQ(fm->findChildren<TfmMoreUsers *>().size(), 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->pcMU->currentWidget(), w->TabUpor);
    // Typed as zozu%, but the edit holds capitals.
    EXPECT_EQ(w->edInst->text(), QStringLiteral("ZOZU%"));
    // The filter is in force, not just displayed: ZOZU2 matches and TLVR does not.
    EXPECT_EQ(w->quInst.model->rowCount(), 1);
    w->close();
}

TEST_F(Window, FilterEditsShowTheirWholeContent)
{
    auto *w = new TfmMoreUsers(*fm, fm.get());
    w->show();
    // Each edit is paired with a long but realistic content and with the page it lies on.
    const struct {
        QWidget *page;
        QLineEdit *edit;
        const char *text;
    } cases[] = {
        {w->tabSkripte, w->eddatumOD, "31.12.2026"},
        {w->tabSkripte, w->edSkripte, "UPD200100"},
        {w->TabBrisiSkripte, w->edBrisiSkripteManjse, "UPD200100"},
        {w->TabBrisiSkripte, w->edBrisiSkripteLike, "UPD200100"},
        {w->TabBrisiSkripte, w->edBrisiSkripteOd, "31.12.2026"},
        {w->TabUpor, w->edInst, "ZOZU12"},
        {w->TabUpor, w->edNovUporabnik, "I12NOVAKOVA"},
        {w->tabLogFile, w->edLogFile, "c:\\importlog\\"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit->objectName().toStdString());
        // The page must be the current one, and its events processed, before the edit has its
        // final width.
        w->pcMU->setCurrentWidget(c.page);
        c.edit->setText(QLatin1String(c.text));
        QApplication::processEvents();
        // With the caret after the last character the first one is still shown: nothing is cut.
        c.edit->setCursorPosition(int(qstrlen(c.text)));
        // Moving the caret to the end scrolls a text that is too wide, and a later character would
        // then stand at the left edge. Position 0 three pixels inside that edge means the whole
        // text fits.
        EXPECT_EQ(c.edit->cursorPositionAt(QPoint(c.edit->contentsRect().left() + 3, c.edit->height() / 2)), 0);
    }
}

TEST_F(Window, ADatabaseErrorInAStepIsShownAndTheWindowGoesOn)
{
    auto *w = new TfmMoreUsers(*fm, fm.get());
    w->show();
    w->pcMU->setCurrentWidget(w->tabUsers);
    ASSERT_TRUE(clickRow(w->dbUsers, QStringLiteral("USERNAME"), QStringLiteral("ZOZU2")));
    messages.clear();
    // Makes the next statement that names this table fail with error 942, in the middle of the
    // removal.
    db::local::testing::failNext(QStringLiteral("vesk_inst_users"), 942, QStringLiteral("table or view does not exist"));
    QTest::mouseClick(w->brBrisanje, Qt::LeftButton);
    // The question was answered with yes, then the database error was shown.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(QStringLiteral("ORA-00942")));
    // A wait cursor must not be left behind when a step fails.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The failed step stops the removal before the installation leaves the register.
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from vesk_util.vesk_instalations")), QStringLiteral("2"));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(Window, ScriptsOverviewRefusesADateThatIsNoDateAndKeepsWhatItShows)
{
    auto *w = new TfmMoreUsers(*fm, fm.get());
    w->show();
    // The starting point: one row, TLVR with its failed UPD200, listed when the window opens.
    ASSERT_EQ(w->quPregled.model->rowCount(), 1);
    // One text has the form of a date but names a day that does not exist; the other is no date at
    // all.
    for (const char *typed : {"30.02.2026", "XYZ"}) {
        SCOPED_TRACE(typed);
        typeInto(w->eddatumOD, QLatin1String(typed));
        messages.clear();
        QTest::mouseClick(w->btOsvezi, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QLatin1String(typed)) && messages[0].contains(QStringLiteral("ni datum")));
        // The refusal comes before anything is reloaded, so the overview, its detail and the typed
        // text are all unchanged.
        EXPECT_EQ(w->quPregled.model->rowCount(), 1);
        EXPECT_EQ(shownNames(w->quNapake), QStringList{QStringLiteral("UPD200")});
        EXPECT_EQ(w->eddatumOD->text(), QLatin1String(typed));
    }
    // A row chosen meanwhile shows its scripts since the date the overview was listed for.
    ASSERT_TRUE(clickRow(w->dbgInstall, QStringLiteral("USERNAME"), QStringLiteral("TLVR")));
    EXPECT_EQ(shownNames(w->quNapake), QStringList{QStringLiteral("UPD200")});
    // A real date one day in the past lists again.
    typeInto(w->eddatumOD, QDate::currentDate().addDays(-1).toString(QStringLiteral("d.M.yyyy")));
    messages.clear();
    QTest::mouseClick(w->btOsvezi, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(w->quPregled.model->rowCount(), 1);
}

TEST_F(Window, ReturnInTheDeletePageListsWhatADeletionWouldTake)
{
    const QString stored = readBack(QStringLiteral("select count(*) from vesk_util.vesk_exs"));
    auto *w = new TfmMoreUsers(*fm, fm.get());
    w->show();
    // Key presses need a window that can hold the focus.
    w->activateWindow();
    w->pcMU->setCurrentWidget(w->TabBrisiSkripte);
    typeInto(w->edBrisiSkripteLike, QStringLiteral("UPD1"));
    messages.clear();
    QTest::keyClick(w->edBrisiSkripteLike, Qt::Key_Return);
    EXPECT_EQ(shownNames(w->quBrisaneSkripte), QStringList{QStringLiteral("UPD100")});
    // The filters are joined with "and", so this one is lifted before the other is tried.
    typeInto(w->edBrisiSkripteLike, QStringLiteral("%"));
    // Names are compared as text: UPD100 comes before UPD2, while UPD200 is longer than UPD2 and
    // comes after it.
    typeInto(w->edBrisiSkripteManjse, QStringLiteral("UPD2"));
    // The Enter key of the keypad is a key of its own and must act like Return.
    QTest::keyClick(w->edBrisiSkripteManjse, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(shownNames(w->quBrisaneSkripte), QStringList{QStringLiteral("UPD100")});
    // No question was asked, so Return only lists and does not start the deletion.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from vesk_util.vesk_exs")), stored);
}

// Each window of the room, its buttons pressed while the database refuses:
// every handler catches its own errors.
TEST_F(Window, NoHandlerLetsADatabaseErrorReachTheLastGuard)
{
    // The sweep gets functions that make the windows rather than finished ones. They capture `fm`
    // by reference and can be called only while this test runs.
    const std::function<QWidget *()> windows[] = {[&] { return new TfmMoreUsers(*fm, fm.get()); }};
    wbtest::sweepWindows(windows);
}
