// The hosting window over a demo database with two hosted installations.
#include "common/IDialogs.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/hosting/hostingTools.h"
#include "shell/hosting/moreInstall.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"

#include "db/qt/DataSetModel.h"

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

QTemporaryDir *dir = nullptr;
QApplication *app = nullptr;
QStringList messages;

QString readBack(const QString &sql)
{
    db::TOracleSession s;
    wbtest::logOn(s, QStringLiteral("SYSTEM"), QString::fromLatin1(server::kSystemPassword), QStringLiteral("DEMO"));
    db::TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
    QStringList rows;
    for (; !q.Eof(); q.Next())
        rows << q.FieldAsString(0);
    return rows.join(QLatin1Char(';'));
}

class Window : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        app = wbtest::startApplication(*dir, "hosting_window_tests");
        server::createDemoDatabase(dir->filePath(QStringLiteral("dbroot/DEMO")));
        wbtest::answerMessageBoxes(messages, mbYes, mrYes);
        db::TOracleSession s;
        wbtest::logOn(s, QStringLiteral("SYSTEM"), QString::fromLatin1(server::kSystemPassword), QStringLiteral("DEMO"));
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
        s.Commit();
    }
    static void TearDownTestSuite()
    {
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }
    void SetUp() override
    {
        messages.clear();
        fm = std::make_unique<TfmMain>(QStringList());
        wbtest::logOn(*fm->osOracle, QStringLiteral("SYSTEM"), QString::fromLatin1(server::kSystemPassword),
                      QStringLiteral("DEMO"));
        fm->connUser = QStringLiteral("SYSTEM");
        fm->connServer = QStringLiteral("DEMO");
        fm->currLanguage = QStringLiteral("SLO");
    }
    void TearDown() override
    {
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
    EXPECT_EQ(opened, QStringLiteral("UPD200"));
    // Missing scripts: TLVR's installation never ran UPD100.
    w->rbManjkajoce->setChecked(true);
    w->btOsveziClick();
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
    w->dbgPrevedi->selectRow(1);
    w->izberiLastnika();
    EXPECT_EQ(fm->currUserAsTlvr, QStringLiteral("ZOZU2"));
    EXPECT_EQ(fm->currPassAsZentor, QStringLiteral("D2"));
    EXPECT_EQ(w->laLastnik->text(), QStringLiteral("ZOZU2"));
    w->spInvalidZentor->click();
    EXPECT_FALSE(w->spInvalidTlvr->isChecked());
    EXPECT_EQ(w->laLastnik->text(), QStringLiteral("DEZA2"));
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
    EXPECT_EQ(w->dbeUserIndex->text(), QStringLiteral("3"));
    EXPECT_EQ(w->dbeTlvr->text(), QStringLiteral("ZOZU3"));
    EXPECT_EQ(w->dbeZentor->text(), QStringLiteral("DEZA3"));
    EXPECT_EQ(w->dbeInstance->text(), QStringLiteral("DEMO"));
    // A name that would change the user statement is refused and nothing is stored.
    w->dbeTlvr->setText(QStringLiteral("ZOZU3 CASCADE"));
    w->btPost->click();
    EXPECT_EQ(readBack(QStringLiteral("select count(*) from vesk_util.vesk_instalations")), QStringLiteral("2"));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QStringLiteral("ZOZU3 CASCADE")));
    w->btCancel->click();
    EXPECT_EQ(w->trenStateUser, QStringLiteral("NONE"));
    EXPECT_EQ(w->dbeTlvr->text(), QStringLiteral("TLVR"));
}
