// The settings room's windows against a demo database.
#include "common/IDialogs.h"
#include "common/iKript.h"
#include "common/paths.h"
#include "common/profile.h"
#include "db/local/testhooks.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "shell/fmMain.h"
#include "shell/settings/fmAbout.h"
#include "shell/settings/fmComments.h"
#include "shell/settings/fmInstUsers.h"
#include "shell/settings/fmSistemskiParametri.h"
#include "shell/settings/sistemskiParametri.h"
#include "db/qt/DataSetModel.h"
#include "shell/CThemedDBGrid.h"
#include "shell/settings/fmSetup.h"
#include "shell/settings/settingsTools.h"
#include "shell/slotGuard.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"
#include "workbench/tests/handlerSweep.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

QTemporaryDir *dir = nullptr;
QApplication *app = nullptr;
QStringList messages;

QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class Windows : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        app = wbtest::startApplication(*dir, "settings_window_tests");
        server::createDemoDatabase(dir->filePath(QStringLiteral("dbroot/DEMO")));
        wbtest::answerMessageBoxes(messages, mbYes, mrYes);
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
        QFile::remove(TKript::iniFileName());
        fm = std::make_unique<TfmMain>(QStringList());
        logOn(QStringLiteral("TLVR"), QString::fromLatin1(server::kTlvrPassword));
        fm->currLanguage = QStringLiteral("ANG");
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != fm.get() && w->testAttribute(Qt::WA_DeleteOnClose))
                w->close();
        QApplication::processEvents();
        fm.reset();
    }
    void logOn(const QString &user, const QString &password)
    {
        if (fm->osOracle->Connected())
            fm->osOracle->LogOff();
        wbtest::logOn(*fm->osOracle, user, password, QStringLiteral("DEMO"));
        fm->connUser = user;
        fm->connServer = QStringLiteral("DEMO");
        if (user == QLatin1String("VESK_UTIL"))
            fm->connPasswordUtil = password;
        else
            fm->connPassword = password;
    }
    static QString home() { return dir->filePath(QStringLiteral("home")); }

    std::unique_ptr<TfmMain> fm;
};

} // namespace

namespace {

// A second session: what it reads was committed.
QString readBack(const QString &sql)
{
    db::TOracleSession other;
    wbtest::logOn(other, QStringLiteral("VESK_UTIL"), QString::fromLatin1(server::kVeskUtilPassword), QStringLiteral("DEMO"));
    db::TOracleQuery q(&other);
    q.SQL = sql;
    q.Execute();
    QStringList rows;
    for (; !q.Eof(); q.Next()) {
        QStringList cols;
        for (int i = 0; i < q.FieldCount(); ++i)
            cols << q.FieldAsString(i);
        rows << cols.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

void utilExec(const QString &sql)
{
    db::TOracleSession s;
    wbtest::logOn(s, QStringLiteral("VESK_UTIL"), QString::fromLatin1(server::kVeskUtilPassword), QStringLiteral("DEMO"));
    wbtest::exec(s, sql);
    s.Commit();
}

// Makes the grid's row whose `field` is `value` current; false when there is none.
bool selectRow(QTableView *grid, const QString &field, const QString &value)
{
    auto *model = static_cast<db::DataSetModel *>(grid->model());
    db::TOracleDataSet *ds = model->dataSet();
    const int col = ds->FieldIndex(field);
    for (int r = 0; r < model->rowCount(); ++r)
        if (ds->Value(r, col).toString() == value) {
            grid->setCurrentIndex(model->index(r, col));
            return ds->RecNo() == r;
        }
    return false;
}

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

// --- the handlers' boundary ---

TEST_F(Windows, AFailedHandlerRollsBackOnlyItsOwnWorkAndShowsTheErrorAfterTheDispatch)
{
    db::TOracleSession tlvr;
    wbtest::logOn(tlvr, QStringLiteral("TLVR"), QString::fromLatin1(server::kTlvrPassword), QStringLiteral("DEMO"));
    wbtest::exec(tlvr, QStringLiteral("create table SG_T (ID number)"));
    const auto rows = [&tlvr](const char *where) {
        db::TOracleQuery q(&tlvr);
        q.SQL = QStringLiteral("select count(*) from SG_T where ") + QLatin1String(where);
        q.Execute();
        return q.FieldAsInteger(0);
    };
    const int escaped = wbtest::escapedToLastGuard();
    QPushButton button(QStringLiteral("Insert"));
    QObject::connect(&button, &QPushButton::clicked, &button, safeSlot([this] {
        wbtest::exec(*fm->osOracle, QStringLiteral("insert into SG_T values (1)"));
        wbtest::exec(*fm->osOracle, QStringLiteral("insert into SG_NONE values (2)"));
    }));
    button.show();

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << "no box inside the dispatch";
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ORA-00942"))) << messages[0].toStdString();
    EXPECT_FALSE(fm->osOracle->InTransaction());
    fm->osOracle->Commit();
    EXPECT_EQ(rows("1=1"), 0);

    // Work another window left open on the session is not the handler's to roll back.
    wbtest::exec(*fm->osOracle, QStringLiteral("insert into SG_T values (7)"));
    messages.clear();
    QTest::mouseClick(&button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(fm->osOracle->InTransaction());
    fm->osOracle->Commit();
    EXPECT_EQ(rows("ID = 7"), 1);
    EXPECT_EQ(wbtest::escapedToLastGuard(), escaped);
    wbtest::exec(tlvr, QStringLiteral("drop table SG_T"));
}

// --- settings dialog ---

TEST_F(Windows, SetupSaveWritesTheSettingsAndKeepsTheLoader)
{
    writeFile(TKript::iniFileName(), "[PL/SQL]\r\nCURR_LOADER=imp.sh\r\nOTHER=1\r\n");
    fm->currLoader = QStringLiteral("imp.sh");
    fm->currCommentsFile = QStringLiteral("c:\\komentarji");
    QString stored;
    auto *w = new TFmSetup(*fm, {[] { return QStringLiteral("TLV0510"); }, [&stored](const QString &v) { stored = v; }});
    w->show();
    EXPECT_EQ(w->edLastVer->text(), "TLV0510");
    w->edLastVer->setText(QStringLiteral("TLV0600"));
    w->edDateFormat->setText(QStringLiteral("DD.MM.YYYY HH24:MI"));
    w->btSaveToDisk->click();
    QApplication::processEvents();
    EXPECT_EQ(stored, "TLV0600");
    EXPECT_EQ(fm->currentDateFormat, "DD.MM.YYYY HH24:MI");
    ProfileFile ini(TKript::iniFileName());
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_LOADER")), "imp.sh");
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("OTHER")), "1");
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_COMMENT_DIR")), "c:\\komentarji\\");
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_DATE_FORMAT")), "DD.MM.YYYY HH24:MI");
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_USER")), "TLVR");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(Windows, SetupOpensCentredOnTheScreenWithItsEditsReadable)
{
    fm->move(0, 0);
    fm->currVerType = QStringLiteral("PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER");
    fm->currentDateFormat = QStringLiteral("DD.MM.YYYY HH24:MI:SS");
    auto *w = new TFmSetup(*fm, {}, fm.get());
    w->show();
    QApplication::processEvents();
    const QRect screen = w->screen()->availableGeometry();
    // Within a frame's width of the screen's centre.
    EXPECT_LE((w->frameGeometry().center() - screen.center()).manhattanLength(), 10);
    for (QLineEdit *e : {w->edVerType, w->edDateFormat}) {
        SCOPED_TRACE(e->objectName().toStdString());
        // With the caret after the last character the first one is still shown.
        e->setCursorPosition(int(e->text().size()));
        EXPECT_EQ(e->cursorPositionAt(QPoint(e->contentsRect().left() + 3, e->height() / 2)), 0);
    }
}

TEST_F(Windows, SetupWrongDateFormatKeepsTheDialogOpen)
{
    auto *w = new TFmSetup(*fm, {});
    w->show();
    const QString before = fm->currentDateFormat;
    w->edDateFormat->setText(QStringLiteral("no such format"));
    db::local::testing::failNext(QStringLiteral("nls_date_format"), 1821, QStringLiteral("date format not recognized"));
    w->edLoader->setText(QStringLiteral("other.sh"));
    EXPECT_TRUE(w->btChangeParamClick());
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(fm->currentDateFormat, before);
    EXPECT_EQ(fm->currLoader, "other.sh");
    EXPECT_EQ(messages, QStringList{"Wrong DATE FORMAT"});
}

TEST_F(Windows, SetupDateFormatTheDatabaseRefusesIsNeitherUsedNorSaved)
{
    const struct {
        const char *typed;
        bool accepted;
    } cases[] = {{"XYZQ", false}, {"DD.MM.YYYY HH99", false}, {"YYYY-MM-DD", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QFile::remove(TKript::iniFileName());
        fm->currentDateFormat = QStringLiteral("DD.MM.YYYY");
        messages.clear();
        auto *w = new TFmSetup(*fm, {});
        w->show();
        typeInto(w->edDateFormat, QLatin1String(c.typed));
        QTest::mouseClick(w->btSaveToDisk, Qt::LeftButton);
        QApplication::processEvents();
        const QString expected = c.accepted ? QLatin1String(c.typed) : QStringLiteral("DD.MM.YYYY");
        EXPECT_EQ(messages, c.accepted ? QStringList() : QStringList{QStringLiteral("Wrong DATE FORMAT")});
        EXPECT_EQ(fm->currentDateFormat, expected);
        EXPECT_EQ(ProfileFile(TKript::iniFileName()).readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_DATE_FORMAT")),
                  expected);
        if (!c.accepted) {
            // "Change" keeps the dialog open on the refused format.
            auto *again = new TFmSetup(*fm, {});
            again->show();
            typeInto(again->edDateFormat, QLatin1String(c.typed));
            QTest::mouseClick(again->btChangeParam, Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_TRUE(again->isVisible());
            EXPECT_EQ(fm->currentDateFormat, expected);
            again->close();
        }
        QApplication::processEvents();
    }
}

TEST_F(Windows, SetupShowsTheWorkingOwnerAndAnUntouchedOwnerStays)
{
    // The settings file names no owner; the logon made TLVR the working owner.
    fm->currOwnerFile.clear();
    fm->currOwner = QStringLiteral("TLVR");
    fm->currentDateFormat = QStringLiteral("DD.MM.YYYY");
    auto *w = new TFmSetup(*fm, {});
    w->show();
    EXPECT_EQ(w->edLastnik->text(), "TLVR");
    typeInto(w->edDateFormat, QStringLiteral("YYYY-MM-DD"));
    QTest::mouseClick(w->btChangeParam, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(fm->currentDateFormat, "YYYY-MM-DD");
    EXPECT_EQ(fm->currOwner, "TLVR");

    auto *save = new TFmSetup(*fm, {});
    save->show();
    QTest::mouseClick(save->btSaveToDisk, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(fm->currOwner, "TLVR");
    EXPECT_EQ(ProfileFile(TKript::iniFileName()).readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_OWNER")), "TLVR");

    // A typed owner is taken, also as the one the file keeps.
    auto *typed = new TFmSetup(*fm, {});
    typed->show();
    typeInto(typed->edLastnik, QStringLiteral("ZENTOR"));
    QTest::mouseClick(typed->btSaveToDisk, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(fm->currOwner, "ZENTOR");
    EXPECT_EQ(fm->currOwnerFile, "ZENTOR");
    EXPECT_EQ(ProfileFile(TKript::iniFileName()).readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_OWNER")),
              "ZENTOR");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(Windows, SetupSavesThePasswordOfTheLoggedOnUser)
{
    struct Case {
        const char *user, *password;
    } cases[] = {{"TLVR", server::kTlvrPassword}, {"VESK_UTIL", server::kVeskUtilPassword}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        QFile::remove(TKript::iniFileName());
        logOn(QLatin1String(c.user), QLatin1String(c.password));
        // The other password of the main window must not be stored under this user.
        fm->connPassword = c.user == QLatin1String("TLVR") ? QLatin1String(c.password) : QStringLiteral("not-this");
        auto *w = new TFmSetup(*fm, {});
        w->show();
        w->cbSavePassword->setChecked(true);
        w->btSaveToDisk->click();
        QApplication::processEvents();
        EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("DEMO"), QLatin1String(c.user)), QLatin1String(c.password));
        EXPECT_EQ(ProfileFile(TKript::iniFileName()).readString(QStringLiteral("ZOVAROD"), QStringLiteral("CURR_SHRANI")),
                  "ECM1");
    }
}

TEST_F(Windows, SetupDescriptorCheckOnLeavingTheEdit)
{
    fm->currDescriptor = QStringLiteral(";");
    auto *w = new TFmSetup(*fm, {});
    w->show();
    w->edDesc->setText(QStringLiteral("#a"));
    w->edDescExit();
    EXPECT_EQ(w->edDesc->text(), ";");
    EXPECT_EQ(messages, QStringList{"After # there must be a valid number"});
    w->edDesc->setText(QStringLiteral("#9"));
    w->edDescExit();
    EXPECT_EQ(w->edDesc->text(), "#9");
}

TEST_F(Windows, SetupMacroFileReadAndSavedAgainIsTheSame)
{
    const QString name = QDir(home()).filePath(QStringLiteral("test.mcr"));
    const QByteArray text = "#a\r\nselect * from dual\r\n/First\r\nbody \x9a\r\n\r\n/Second\r\nline\r\n";
    writeFile(name, text);
    fm->currMacroFile = name;
    auto *w = new TFmSetup(*fm, {});
    w->show();  // reads the file
    ASSERT_EQ(w->popups().size(), 2);
    EXPECT_EQ(w->sgMC->item(0, 0)->text(), "First");
    EXPECT_EQ(w->sgMacro->item(0, 1)->text(), "select * from dual");
    QFile::remove(name);
    w->spSaveClick();
    EXPECT_EQ(readFile(name), text);
    EXPECT_EQ(messages, QStringList{"ShortCuts/Macros successfuly saved"});
}

TEST_F(Windows, SetupPopupMacrosAreBoundedAndNothingIsCut)
{
    const QString name = QDir(home()).filePath(QStringLiteral("many.mcr"));
    QByteArray text;
    for (int i = 1; i <= 26; ++i)
        text += "/t" + QByteArray::number(i) + "\r\nb" + QByteArray::number(i) + "\r\n";
    writeFile(name, text);
    fm->currMacroFile = name;
    auto *w = new TFmSetup(*fm, {});
    w->show();
    EXPECT_EQ(messages, QStringList{"The macro file holds 26 popup macros; only the first 25 are used."});
    w->mmMacrosPopUpClick();
    w->spNewClick();
    EXPECT_EQ(w->popups().size(), 26);
    EXPECT_EQ(messages.last(), "At most 25 popup macros can be kept.");
    w->spSaveClick();
    EXPECT_EQ(readFile(name), text);
}

TEST_F(Windows, SetupEditsMacros)
{
    fm->currMacroFile = QDir(home()).filePath(QStringLiteral("new.mcr"));
    auto *w = new TFmSetup(*fm, {});
    w->show();
    w->mmMacrosPopUpClick();
    w->spNewClick();
    w->sgMC->setItem(0, 0, new QTableWidgetItem(QStringLiteral("One")));
    w->meMacro->setPlainText(QStringLiteral("a\nb"));
    w->spNewClick();
    w->sgMC->setItem(1, 0, new QTableWidgetItem(QStringLiteral("Two")));
    w->meMacro->setPlainText(QStringLiteral("c"));
    // Moving a row moves its body along.
    w->sgMC->verticalHeader()->moveSection(1, 0);
    EXPECT_EQ(w->popups().at(0).head, "Two");
    EXPECT_EQ(w->popups().at(0).body(), "c");
    w->sgMC->setCurrentCell(1, 0);
    EXPECT_EQ(w->meMacro->toPlainText(), "a\nb");
    w->spDeleteClick();
    w->mmShortCutsClick();
    w->sgMacro->setItem(0, 0, new QTableWidgetItem(QStringLiteral("k")));
    w->sgMacro->setItem(0, 1, new QTableWidgetItem(QStringLiteral("commit")));
    EXPECT_EQ(w->shortcuts().size(), 0);  // the empty row the grid shows is no macro yet
}

TEST_F(Windows, SetupSpecialPageStoresTheOracleVersion)
{
    const QString stored = QStringLiteral("select sysVred from talvoresys where sysSprem = 'OracleVersion'");
    auto *w = new TFmSetup(*fm, {});
    w->show();
    w->mmSpecialClick();
    EXPECT_EQ(w->pcSetup->currentWidget(), w->tabVeskSys);
    w->edSysVersion->setText(QStringLiteral("19.3.0 o'neil"));
    w->sysSysSave->click();
    EXPECT_EQ(readBack(stored), "19.3.0 o'neil");  // no other work pending: committed
    // A second save updates the row; with another window's work pending it waits for that commit.
    wbtest::exec(*fm->osOracle, QStringLiteral("insert into vesk_util.talvoresys values ('Pending', 'p', 'p')"));
    auto *again = new TFmSetup(*fm, {});
    again->show();
    again->mmSpecialClick();
    EXPECT_EQ(again->edSysVersion->text(), "19.3.0 o'neil");
    again->edSysVersion->setText(QStringLiteral("12.2.0"));
    again->sysSysSave->click();
    EXPECT_EQ(readBack(stored), "19.3.0 o'neil");
    fm->osOracle->Rollback();
    EXPECT_EQ(readBack(stored), "19.3.0 o'neil");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(Windows, ToolButton4SavesWithoutTheUser)
{
    registerSettingsOpeners(*fm, {});
    fm->currLoader = QStringLiteral("loader.sh");
    ASSERT_TRUE(fm->action(QStringLiteral("ToolButton4"))->isVisible());
    fm->action(QStringLiteral("ToolButton4"))->trigger();  // returns when the dialog has closed itself
    ProfileFile ini(TKript::iniFileName());
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_LOADER")), "loader.sh");
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_SERVER")), "DEMO");
    for (const char *item : {"mmSetup", "mmUserComments", "mmAbout"})
        EXPECT_TRUE(fm->action(QLatin1String(item))->isVisible()) << item;
}

// --- comments ---

TEST_F(Windows, CommentsSavedInTheCommentsFolderAndShownAgain)
{
    const QString folder = QDir(home()).filePath(QStringLiteral("kom"));
    QDir().mkpath(folder);
    fm->currCommentsFile = folder + QLatin1Char('/');
    auto *w = new TfmComments(*fm);
    w->show();
    EXPECT_EQ(w->meComments->toPlainText(), QString());  // no file yet
    w->meComments->setPlainText(QStringLiteral("prva vrstica \u010d\nsecond"));
    ASSERT_TRUE(w->spSaveCommentsClick());
    w->spExit->click();
    QApplication::processEvents();
    EXPECT_EQ(readFile(folder + QStringLiteral("/sqlComm.txt")), "prva vrstica \xe8\r\nsecond");
    auto *again = new TfmComments(*fm);
    EXPECT_EQ(again->meComments->toPlainText(), QStringLiteral("prva vrstica \u010d\nsecond"));
    // A folder that cannot be written to: the message, and the old text stays.
    fm->currCommentsFile = QStringLiteral("/proc/no/such/");
    auto *bad = new TfmComments(*fm);
    bad->meComments->setPlainText(QStringLiteral("x"));
    EXPECT_FALSE(bad->spSaveCommentsClick());
    EXPECT_EQ(messages.size(), 1);
    delete again;
    delete bad;
}

// --- About ---

TEST_F(Windows, AboutShowsItsThreeTrees)
{
    auto *w = new TfmAbout;
    w->show();
    EXPECT_EQ(w->windowTitle(), "About PL-SQL Editor");
    EXPECT_EQ(w->PageControl1->count(), 3);
    for (QTreeWidget *t : {w->TreeView1, w->twDesc, w->twStart})
        EXPECT_GT(t->topLevelItemCount(), 2);
    EXPECT_EQ(w->twStart->findItems(QStringLiteral("SCRIPT"), Qt::MatchStartsWith).size(), 1);
    w->btExit->click();
    QApplication::processEvents();
    EXPECT_TRUE(QApplication::topLevelWidgets().indexOf(w) < 0);
}

TEST_F(Windows, AboutStartParametersFollowTheBatchCommands)
{
    auto *w = new TfmAbout;
    w->show();
    // Each command of the batch with its required and [optional] parameters.
    const struct {
        const char *keyword;
        int required, optional;
    } commands[] = {
        {"SAVELOGINDATA", 0, 0}, {"USELOGINDATA", 0, 0},   {"CLEARLOGINDATA", 0, 0},   {"LANGUAGE", 1, 0},
        {"LARGERB", 1, 1},       {"RESTRICTEDLOGIN", 1, 1}, {"CONNECT", 2, 1},         {"OWNER", 1, 0},
        {"SCRIPT", 2, 0},        {"GRANT", 2, 0},           {"COMPARE", 2, 1},         {"CHECK_TABLES", 0, 3},
        {"SISTEM", 0, 1},        {"IZVEDISQL", 1, 0},       {"REFRESH", 1, 0},         {"LASTVERSIONCHECK", 1, 0},
        {"IMPORT", 1, 0},        {"VERSION", 2, 1},         {"ERRORS", 0, 1},          {"SHOWLOG", 1, 0},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.keyword);
        const QList<QTreeWidgetItem *> found =
            w->twStart->findItems(QLatin1String(c.keyword) + QLatin1Char(' '), Qt::MatchStartsWith) +
            w->twStart->findItems(QLatin1String(c.keyword), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        const QStringList words = found[0]->text(0).split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1);
        int required = 0, optional = 0;
        for (const QString &word : words)
            ++(word.startsWith(QLatin1Char('[')) ? optional : required);
        EXPECT_EQ(required, c.required);
        EXPECT_EQ(optional, c.optional);
    }
    // The second file of COMPARE is where the current structure is dumped, not an owner.
    const QString compare = w->twStart->findItems(QStringLiteral("COMPARE "), Qt::MatchStartsWith).value(0)->text(0);
    EXPECT_EQ(compare.split(QLatin1Char(' ')).value(2), QStringLiteral("dumpfile"));
}

// --- system parameters ---

TEST_F(Windows, ParametersCopyToAPartnerTwiceChangesNothing)
{
    const QString rows = QStringLiteral("select param_ime, param_tip, param_nabor, param_vnos_vrednosti, param_vred1 "
                                        "from sistemski_parametri where param_partner='KOPIJA' order by param_ime");
    KopijaDefinicij first = kopirajDefinicije(*fm->osOracle, QStringLiteral("KOPIJA"));
    fm->osOracle->Commit();
    EXPECT_EQ(first.novih, 3);
    const QString after = readBack(rows);
    EXPECT_EQ(after, "IZPIS_RACUNA|C|A4,A5|1|;OPOMBA_NA_RACUNU|C||M|;ROK_PLACILA|N||1|");
    KopijaDefinicij second = kopirajDefinicije(*fm->osOracle, QStringLiteral("KOPIJA"));
    fm->osOracle->Commit();
    EXPECT_EQ(second.novih + second.spremenjenih, 0);
    EXPECT_EQ(readBack(rows), after);
    // A changed SETUP list reaches the partner; its values stay.
    utilExec(QStringLiteral("update sistemski_parametri set param_vred1='A5' where param_partner='KOPIJA' and param_ime='IZPIS_RACUNA'"));
    utilExec(QStringLiteral("update sistemski_parametri set param_nabor='A3,A4,A5' where param_partner='SETUP' and param_ime='IZPIS_RACUNA'"));
    KopijaDefinicij third = kopirajDefinicije(*fm->osOracle, QStringLiteral("KOPIJA"));
    fm->osOracle->Commit();
    EXPECT_EQ(third.spremenjenih, 1);
    EXPECT_EQ(readBack(rows), "IZPIS_RACUNA|C|A3,A4,A5|1|A5;OPOMBA_NA_RACUNU|C||M|;ROK_PLACILA|N||1|");
    utilExec(QStringLiteral("update sistemski_parametri set param_nabor='A4,A5' where param_partner='SETUP' and param_ime='IZPIS_RACUNA'"));
}

TEST_F(Windows, ParametersValueCheckedBeforeEveryPost)
{
    auto *w = new TfmSistemskiParametri(*fm);
    w->show();
    EXPECT_GE(w->quSisPar->RecordCount(), 3);  // the definitions
    w->pcSisPar->setCurrentWidget(w->tabVnos);
    w->edPartner->setText(QStringLiteral("PREVERI"));
    w->btNovPartner->click();
    ASSERT_EQ(w->quSisPar->RecordCount(), 3);
    ASSERT_TRUE(selectRow(w->DBGrid2, QStringLiteral("PARAM_IME"), QStringLiteral("IZPIS_RACUNA")));
    typeInto(w->dbeParVred1, QStringLiteral("A6"));
    ASSERT_EQ(w->quSisPar->State(), db::TOracleDataSet::dsEdit);
    const QString stored = QStringLiteral("select param_vred1 from sistemski_parametri "
                                          "where param_partner='PREVERI' and param_ime='IZPIS_RACUNA'");
    // The navigator's Post, a row change and closing are all refused; the row stays in editing.
    w->DBNVnos->click(TDBNavigator::nbPost);
    EXPECT_TRUE(selectRow(w->DBGrid2, QStringLiteral("PARAM_IME"), QStringLiteral("IZPIS_RACUNA")));
    EXPECT_FALSE(selectRow(w->DBGrid2, QStringLiteral("PARAM_IME"), QStringLiteral("ROK_PLACILA")));
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->quSisPar->State(), db::TOracleDataSet::dsEdit);
    EXPECT_EQ(messages, QStringList(3, QStringLiteral("Vrednost:  'A6'  ni v definiranih vrednostih!")));
    EXPECT_EQ(readBack(stored), "");
    typeInto(w->dbeParVred1, QStringLiteral("A5"));
    w->DBNVnos->click(TDBNavigator::nbPost);
    EXPECT_EQ(w->quSisPar->State(), db::TOracleDataSet::dsBrowse);
    EXPECT_EQ(readBack(stored), "A5");
    // A number parameter refuses "12x".
    messages.clear();
    ASSERT_TRUE(selectRow(w->DBGrid2, QStringLiteral("PARAM_IME"), QStringLiteral("ROK_PLACILA")));
    typeInto(w->dbeParVred1, QStringLiteral("12x"));
    w->DBNVnos->click(TDBNavigator::nbPost);
    EXPECT_EQ(messages, QStringList{"Vrednost:  '12x'   ni tipa N!"});
    w->DBNVnos->click(TDBNavigator::nbCancel);
    w->close();
    QApplication::processEvents();
}

TEST_F(Windows, ParametersShowTheValueFieldsOfTheDefinition)
{
    utilExec(QStringLiteral("insert into sistemski_parametri (param_partner, param_ime, param_tip, param_vnos_vrednosti) "
                            "values ('POLJA', 'ENA_IN_MEMO', 'C', '1M')"));
    utilExec(QStringLiteral("insert into sistemski_parametri (param_partner, param_ime, param_tip, param_vnos_vrednosti) "
                            "values ('POLJA', 'TRI', 'C', '123')"));
    auto *w = new TfmSistemskiParametri(*fm);
    w->show();
    w->pcSisPar->setCurrentWidget(w->tabVnos);
    w->edPartner->setText(QStringLiteral("POLJA"));
    w->btVnosOsvezi->click();
    ASSERT_TRUE(selectRow(w->DBGrid2, QStringLiteral("PARAM_IME"), QStringLiteral("ENA_IN_MEMO")));
    EXPECT_TRUE(w->dbeParVred1->isVisible());
    EXPECT_FALSE(w->dbeParVred2->isVisible());
    EXPECT_FALSE(w->dbeParVred3->isVisible());
    EXPECT_TRUE(w->DBEParMemo->isVisible());
    ASSERT_TRUE(selectRow(w->DBGrid2, QStringLiteral("PARAM_IME"), QStringLiteral("TRI")));
    EXPECT_TRUE(w->dbeParVred3->isVisible());
    EXPECT_FALSE(w->DBEParMemo->isVisible());
}

TEST_F(Windows, ParametersNewDefinitionIsStampedAndCommitted)
{
    auto *w = new TfmSistemskiParametri(*fm);
    w->show();
    w->dbnSisPar->click(TDBNavigator::nbInsert);
    ASSERT_EQ(w->quSisPar->State(), db::TOracleDataSet::dsInsert);
    EXPECT_EQ(w->dbePartner->text(), "SETUP");
    typeInto(w->dbeParIme, QStringLiteral("NOV_PARAMETER"));
    w->dbeParTip->setCurrentIndex(1);
    emit w->dbeParTip->activated(1);
    typeInto(w->dbeVnosDef, QStringLiteral("1"));
    w->dbnSisPar->click(TDBNavigator::nbPost);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(readBack(QStringLiteral("select param_partner, param_tip, user_ipl, to_char(datumipl, 'DD.MM.YYYY') "
                                      "from sistemski_parametri where param_ime='NOV_PARAMETER'")),
              "SETUP|N|TLV|01.01.2011");
    utilExec(QStringLiteral("delete from sistemski_parametri where param_ime='NOV_PARAMETER'"));
}

// --- installation register ---

TEST_F(Windows, RegisterFilterListsDescriptionsThatBeginWithIt)
{
    utilExec(QStringLiteral("insert into vesk_inst (inst_desc, inst_instance) values ('ABC BOLNICA', 'ABC')"));
    utilExec(QStringLiteral("insert into vesk_inst (inst_desc, inst_instance) values ('XAB', 'XAB')"));
    auto *w = new TfmInstUsers(*fm);
    w->show();
    EXPECT_GE(w->quInstUsers->RecordCount(), 3);
    w->edUpor->setText(QStringLiteral("AB"));
    w->btRefresh->click();
    ASSERT_EQ(w->quInstUsers->RecordCount(), 1);
    EXPECT_EQ(w->dbeDesc->text(), "ABC BOLNICA");
    w->edUpor->setText(QStringLiteral("'; delete from vesk_inst --"));
    w->btRefresh->click();
    EXPECT_EQ(w->quInstUsers->RecordCount(), 0);
    EXPECT_TRUE(messages.isEmpty());
    utilExec(QStringLiteral("delete from vesk_inst where inst_instance in ('ABC', 'XAB')"));
}

TEST_F(Windows, RegisterRefreshWaitsForAnOpenTransaction)
{
    auto *w = new TfmInstUsers(*fm);
    w->show();
    wbtest::exec(*fm->osOracle, QStringLiteral("update vesk_util.talvoresys set sysopis = sysopis where 1 = 0"));
    wbtest::exec(*fm->osOracle, QStringLiteral("insert into vesk_util.talvoresys values ('x', 'y', 'z')"));
    ASSERT_TRUE(fm->osOracle->InTransaction());
    w->pcInstalations->setCurrentWidget(w->tabSave);
    w->edUpor->setText(QStringLiteral("NIČ"));
    w->btRefresh->click();
    EXPECT_EQ(messages, QStringList{"Finish Transaction!"});
    EXPECT_EQ(w->pcInstalations->currentWidget(), w->tabParam);
    EXPECT_GE(w->quInstUsers->RecordCount(), 1);  // not reopened
    fm->osOracle->Rollback();
}

TEST_F(Windows, RegisterOsTemplateOnlyForARowBeingEdited)
{
    utilExec(QStringLiteral("insert into vesk_inst (inst_desc, inst_instance) values ('PRAZEN OS', 'POS')"));
    auto *w = new TfmInstUsers(*fm);
    w->show();
    w->edUpor->setText(QStringLiteral("PRAZEN"));
    w->btRefresh->click();
    ASSERT_EQ(w->quInstUsers->RecordCount(), 1);
    w->pcInstalations->setCurrentWidget(w->tabOraOS);  // browse state: nothing written, no error
    EXPECT_EQ(w->dbmOS->toPlainText(), QString());
    EXPECT_TRUE(messages.isEmpty());
    w->pcInstalations->setCurrentWidget(w->tabParam);
    w->DBNavigator1->click(TDBNavigator::nbEdit);
    w->pcInstalations->setCurrentWidget(w->tabOraOS);
    EXPECT_EQ(w->dbmOS->toPlainText(), "OS                   :   \nHARD DISK    :   \nMEMORY        :  \n");
    w->DBNavigator1->click(TDBNavigator::nbPost);
    EXPECT_EQ(readBack(QStringLiteral("select inst_os from vesk_inst where inst_instance='POS'")), instOsTemplate());
    utilExec(QStringLiteral("delete from vesk_inst where inst_instance='POS'"));
}

TEST_F(Windows, RegisterInsertIsCommitted)
{
    auto *w = new TfmInstUsers(*fm);
    w->show();
    // Without automatic edit typing changes nothing.
    typeInto(w->dbeVersion, QStringLiteral("X"));
    EXPECT_EQ(w->quInstUsers->State(), db::TOracleDataSet::dsBrowse);
    w->DBNavigator1->click(TDBNavigator::nbInsert);
    typeInto(w->dbeDesc, QStringLiteral("nova stranka"));
    typeInto(w->dbeInstance, QStringLiteral("nov1"));
    typeInto(w->dbeLast, QStringLiteral("02.03.2024"));
    w->dbeLast->editingFinished();
    w->DBNavigator1->click(TDBNavigator::nbPost);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(readBack(QStringLiteral("select inst_desc, inst_instance, to_char(inst_last, 'DD.MM.YYYY') from vesk_inst "
                                      "where inst_instance='NOV1'")),
              "NOVA STRANKA|NOV1|02.03.2024");
    utilExec(QStringLiteral("delete from vesk_inst where inst_instance='NOV1'"));
}

// Each window of the room, its buttons pressed while the database refuses:
// every handler catches its own errors.
TEST_F(Windows, NoHandlerLetsADatabaseErrorReachTheLastGuard)
{
    const std::function<QWidget *()> windows[] = {[&] { return new TFmSetup(*fm, {}, fm.get()); }, [&] { return new TfmComments(*fm, fm.get()); },
                                                  [&] { return new TfmInstUsers(*fm, fm.get()); }, [&] { return new TfmSistemskiParametri(*fm, fm.get()); },
                                                  [&] { return new TfmAbout(fm.get()); }};
    wbtest::sweepWindows(windows);
}
