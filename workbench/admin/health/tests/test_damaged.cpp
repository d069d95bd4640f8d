// A table of the demo database damaged through the test hook: found by the
// batch command CHECK_TABLES, moved by the copy method of the repair window,
// and read back through a second session.
#include "admin/health/healthTools.h"
#include "admin/health/repair.h"
#include "admin/health/valiStru.h"
#include "db/local/testhooks.h"
#include "server/local/demo.h"
#include "shell/batchTools.h"
#include "shell/fmMain.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// With names padded to 150 characters this makes 60,000 characters of text, enough for the table
// to span several pages and keep readable rows when one is damaged.
constexpr int kRows = 400;

// Gives each test a fresh demo database with a damaged HD_PARTS and a main window logged on to it.
// The application, its folder and the message collector are shared by the suite, since Qt allows
// only one QApplication at a time.
class DamagedTable : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        app = wbtest::startApplication(*dir, "admin_health_damaged_tests");
        // Message boxes are answered at once and their texts gathered in `messages`; a modal box
        // would otherwise wait for a user.
        wbtest::answerMessageBoxes(messages, mbOK, mrOk);
    }
    static void TearDownTestSuite()
    {
        // The responder goes first, then the application, and last the folder it was started on.
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }
    void SetUp() override
    {
        messages.clear();
        folder = dir->filePath(QStringLiteral("dbroot/DEMO"));
        server::createDemoDatabase(folder);
        {
            db::TOracleSession s;
            logOn(s);
            // The constraint name ends in _PK, which is how TableRepair::load recognises the key
            // index.
            wbtest::exec(s, QStringLiteral("create table hd_parts (id number(10), name varchar2(200), "
                                           "constraint hd_parts_pk primary key (id))"));
            db::TOracleQuery q(&s);
            q.SQL = QStringLiteral("insert into hd_parts values (:id, :name)");
            q.DeclareVariable(QStringLiteral("id"), db::otInteger);
            q.DeclareVariable(QStringLiteral("name"), db::otString);
            for (int i = 1; i <= kRows; ++i) {
                q.SetVariable(QStringLiteral("id"), i);
                q.SetVariable(QStringLiteral("name"), QStringLiteral("part %1 ").arg(i).leftJustified(150, QLatin1Char('.')));
                q.Execute();
            }
            // Without the commit the rows would not be there for the sessions opened later.
            s.Commit();
        }
        // No session may hold the schema while it is damaged.
        db::local::testing::damageTable(folder, QStringLiteral("TLVR"), QStringLiteral("HD_PARTS"));
        fm = std::make_unique<TfmMain>(QStringList());
        logOn(*fm->osOracle);
        fm->connUser = QStringLiteral("TLVR");
        fm->currOwner = QStringLiteral("TLVR");
        fm->currLanguage = QStringLiteral("ANG");
    }
    void TearDown() override
    {
        // Windows are closed and their events processed while the main window still exists. Only
        // after its session is gone is the database folder removed.
        for (QWidget *w : fm->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->isWindow())
                w->close();
        QApplication::processEvents();
        fm.reset();
        QDir(folder).removeRecursively();
    }
    void logOn(db::TOracleSession &s) const
    {
        wbtest::logOn(s, QStringLiteral("TLVR"), QString::fromLatin1(server::kTlvrPassword), folder);
    }
    // What a second session reads: what was committed.
    qlonglong value(const QString &sql) const
    {
        // A fresh session sees none of the window's uncommitted changes, so a passing check also
        // proves the commit. Read errors are left to throw, which one test expects.
        db::TOracleSession s;
        logOn(s);
        db::TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
        return q.FieldAsInteger(0);
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    static inline QStringList messages;
    QString folder;
    std::unique_ptr<TfmMain> fm;
};

TEST_F(DamagedTable, CheckTablesListsItWithTheServersMessageAndKeepsTheRunOpen)
{
    BatchCommand cmd;
    cmd.keyword = QStringLiteral("CHECK_TABLES");
    cmd.p1 = QStringLiteral("TLVR");
    cmd.p2 = QStringLiteral("HD_");
    BatchRunState state;
    // Set beforehand so that the check below shows the command clearing it.
    state.linesRan = true;
    batchCheckTables(*fm, cmd, state);
    EXPECT_FALSE(state.linesRan);
    EXPECT_TRUE(state.failed);
    const auto windows = fm->findChildren<TfmValiStru *>();
    ASSERT_EQ(windows.size(), 1) << "the window stays open with the damaged table";
    EXPECT_FALSE(windows[0]->clean());
    const QString listed = windows[0]->meNapake->toPlainText();
    EXPECT_TRUE(listed.startsWith(QStringLiteral("TLVR.HD_PARTS: ORA-01498"))) << listed.toStdString();
    EXPECT_TRUE(state.failure.contains(QStringLiteral("TLVR.HD_PARTS"))) << state.failure.toStdString();
    // The batch command reports through `state`; a message box would stop an unattended run.
    EXPECT_EQ(messages, QStringList());
}

TEST_F(DamagedTable, ValidationNamesTheTablesWithErrorsInItsEndBox)
{
    auto *w = new TfmValiStru(fm.get());
    w->show();
    // Typed in lower case to show that the filter still finds the upper-case name.
    QTest::keyClicks(w->edTabFilter, QStringLiteral("hd_"));
    QTest::keyClick(w->edTabFilter, Qt::Key_Return);
    ASSERT_EQ(w->quTables->rowCount(), 1);
    QTest::mouseClick(w->btAnalAll, Qt::LeftButton);
    // Comparing the whole list also proves that no further box appeared for the single table's
    // error.
    EXPECT_EQ(messages, QStringList{QStringLiteral("END OF ANALYZING TABLES\nERRORS FOUND IN: TLVR.HD_PARTS")});
    EXPECT_TRUE(w->meNapake->toPlainText().startsWith(QStringLiteral("TLVR.HD_PARTS: ORA-01498")))
        << w->meNapake->toPlainText().toStdString();
    EXPECT_FALSE(w->clean());
    w->close();
}

TEST_F(DamagedTable, CopyMethodMovesTheRowsBeforeTheDamageExactlyOnce)
{
    auto *w = new TfmRepairTable(fm.get());
    w->edTabela->setText(QStringLiteral("HD_PARTS"));
    w->btOsveziClick();
    ASSERT_EQ(w->p_trenTabela, QStringLiteral("TLVR.HD_PARTS"));
    EXPECT_EQ(w->laZapisi->text(), QString::number(kRows)) << "counted through the key index";

    w->btFindErrorClick();
    const int from = w->edRownum->text().toInt();
    // Both bounds matter: there must be rows before the damage to copy, and the damage must not be
    // at the last row.
    ASSERT_GT(from, 1);
    ASSERT_LT(from, kRows);
    // The rows before it read; the row itself does not.
    EXPECT_EQ(value(QStringLiteral("select count(*) from hd_parts where rownum<%1").arg(from)), from - 1);
    EXPECT_THROW(value(QStringLiteral("select count(*) from hd_parts where rownum<=%1").arg(from)), db::EOracleError);

    // The local database cannot delete the rows of the pages beside the damaged
    // one, so the user starts the copy lower; the key index brings the rest.
    const int before = from / 2;
    // The bound is exclusive: damage found at 101 gives 50 here, and rows 1 to 49 are copied.
    w->edRownum->setText(QString::number(before));
    w->edNewTable->setText(QStringLiteral("HD_SAVED"));
    w->btCreateNewClick();
    ASSERT_EQ(messages, QStringList{QStringLiteral("End of creating table")}) << messages.join(QLatin1Char(10)).toStdString();
    EXPECT_EQ(value(QStringLiteral("select count(*) from hd_saved")), before - 1);
    // No id may be in both tables, which would mean a row was copied but not deleted.
    EXPECT_EQ(value(QStringLiteral("select count(*) from hd_saved s where s.id in (select id from hd_parts)")), 0)
        << "a copied row left the damaged table";

    // The rest through the key: the local database reads the key only through the
    // table's own pages, so it says so, and nothing of the copy is kept.
    messages.clear();
    w->btAddRecClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ORA-"))) << messages[0].toStdString();
    // The failed second pass adds nothing to the rows committed by the first one.
    EXPECT_EQ(value(QStringLiteral("select count(*) from hd_saved")), before - 1);
    // Of the from - 1 readable rows, before - 1 were moved, leaving from - before. With 101 and 50
    // that is 100 - 49 = 51, and all of them must still read.
    EXPECT_EQ(value(QStringLiteral("select count(*) from hd_parts where rownum<=%1").arg(from - before)), from - before)
        << "the rows not yet copied are still in the table";
}

TEST_F(DamagedTable, DbmsRepairMethodSkipsTheCorruptBlocks)
{
    // The repair tables are made for SYS when the window opens.
    fm->connUser = QStringLiteral("SYS");
    // The window must be made after connUser is changed. Only that field says SYS; the session
    // itself stays logged on as TLVR.
    auto *w = new TfmRepairTable(fm.get());
    EXPECT_TRUE(w->btFIndErrorRepair->isEnabled());
    w->edTabela->setText(QStringLiteral("HD_PARTS"));
    w->btOsveziClick();
    w->btFixClick();
    EXPECT_EQ(messages, QStringList()) << messages.join(QLatin1Char(10)).toStdString();
    // One block is reported as fixed, matching the single damage made in SetUp, and the index
    // count stays blank.
    EXPECT_EQ(w->laPoprZap->text(), QStringLiteral("1"));
    EXPECT_EQ(w->laPoprIndex->text(), QString());
    // This count would fail on the damaged table; it works now because the corrupt block is
    // skipped. The result is below 400 since that block's rows are lost, yet above 200 since the
    // other pages still read.
    const qlonglong left = value(QStringLiteral("select count(*) from hd_parts"));
    EXPECT_GT(left, kRows / 2);
    EXPECT_LT(left, kRows);
    delete w;
}

} // namespace
