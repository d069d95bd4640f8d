// Projects of script files on a demo database: rows, compile all, search and
// the generated script.
#include "devtools/editor/fmCreateScript.h"
#include "devtools/editor/fmEditPL.h"
#include "devtools/editor/fmProject.h"

#include "common/IDialogs.h"
#include "common/paths.h"
#include "shell/CThemedDBGrid.h"
#include "db/dataset.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::devtools;
using namespace vesk::wbtest;

namespace {

// The source already ends with its own "/" line, which matters to the expected text of the
// generated script.
const char kGood[] = "create or replace procedure ed_pa is\r\nbegin\r\n  null;\r\nend;\r\n/\r\n";
// The fourth line can't be compiled, so the first error reported for this file has to begin with
// "4/".
const char kBad[] = "create or replace procedure ed_pb is\r\nbegin\r\n  null;\r\n  x := ;\r\nend;\r\n/\r\n";

// The application, the temporary folder and the demo database are made once and shared by the
// tests of the suite; the main form, the messages and the answers are new for each test. Rows a
// test stores therefore stay for the tests after it.
class Project : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // Everything on disk lives below this folder. VESK_DRIVES maps drive letters into it, so
        // C:\VESK\PROC is drives/c/vesk/proc here.
        dir = new QTemporaryDir;
        qputenv("VESK_DRIVES", dir->filePath(QStringLiteral("drives")).toUtf8());
        app = startApplication(*dir, "devtools_editor_project_tests");
        server::createDemoDatabase(dir->filePath(QStringLiteral("dbroot/PRDB")));
        // The demo's alias #PROC is C:\VESK\PROC.
        const QString proc = dir->filePath(QStringLiteral("drives/c/vesk/proc"));
        QDir().mkpath(proc);
        for (auto [name, text] : {std::pair{"ED_PA.sql", kGood}, std::pair{"ED_PB.sql", kBad}}) {
            QFile f(proc + QLatin1Char('/') + QLatin1String(name));
            // Opened without the Text flag, so the CR LF pairs reach the disk unchanged. Leaving
            // the loop body closes the file and flushes it.
            f.open(QIODevice::WriteOnly);
            f.write(text);
        }
    }
    static void TearDownTestSuite()
    {
        // The folder is deleted last, because its destructor removes the files that the
        // application and the database worked with.
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }
    void SetUp() override
    {
        messages.clear();
        answers.clear();
        // Message boxes are answered without a window: the text is recorded, and the reply is the
        // next entry of answers, or OK once that list is empty. A test that needs Yes or Cancel
        // must fill answers before the click. The lambda can do without captures because both
        // lists are static.
        setMsgBoxResponder([](const MsgBoxRequest &r) {
            messages << r.text;
            return answers.isEmpty() ? int(mrOk) : answers.takeFirst();
        });
        fm = std::make_unique<TfmMain>(QStringList());
        logOn(*fm->osOracle, QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("PRDB"));
        fm->connUser = QStringLiteral("TLVR");
        fm->connServer = QStringLiteral("PRDB");
        fm->CurrentActiveProject = QStringLiteral("EDPRJ");
        fm->CurrentActiveType = QStringLiteral("PROCEDURE");
    }
    void TearDown() override
    {
        // The windows go before fm, on which the project window is built. QPointer is needed
        // because deleting one window may also delete another in the list; its entry then turns
        // null, and deleting null does nothing.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfmEditPL *>(w) || qobject_cast<TfmProject *>(w))
                windows << w;
        qDeleteAll(windows);
        fm.reset();
    }

    // Reads through a session of its own, so a test compares what is stored in the database and
    // not what the window's dataset holds. A row becomes one string with "|" between its columns.
    static QStringList rows(const char *sql)
    {
        db::TOracleSession s;
        logOn(s, QStringLiteral("VESK_UTIL"), QStringLiteral("VESK_UTIL"), QStringLiteral("PRDB"));
        db::TOracleQuery q(&s);
        q.SQL = QString::fromLatin1(sql);
        QStringList out;
        for (q.Execute(); !q.Eof(); q.Next()) {
            QStringList cols;
            for (int i = 0; i < q.FieldCount(); ++i)
                cols << q.FieldAsString(i);
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }

    // The project with both files, inserted as the dialog would choose them.
    TfmProject *withFiles()
    {
        auto *p = new TfmProject(*fm, fm.get());
        const QString proc = dir->filePath(QStringLiteral("drives/c/vesk/proc/"));
        // The rows outlive the test that inserted them, so the files are added only while the
        // project has none; otherwise later tests would see more than two rows.
        if (p->quVESK_PL->RecordCount() == 0)
            p->vstaviDatoteke({proc + QStringLiteral("ED_PA.sql"), proc + QStringLiteral("ED_PB.sql")});
        p->show();
        return p;
    }

    // Takes only visible editors, since a closed one can still be among the top-level widgets
    // until it is deleted.
    static QList<TfmEditPL *> editors()
    {
        QList<TfmEditPL *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<TfmEditPL *>(w); e && e->isVisible())
                out << e;
        return out;
    }

    std::unique_ptr<TfmMain> fm;
    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    static inline QStringList messages;
    static inline QList<int> answers;
};

} // namespace

// The folder of an inserted file is stored as the alias that stands for it, and the name without
// its extension. The test then goes on with alias rows and with the check made before an insert.
TEST_F(Project, InsertedFilesAreStoredWithTheirAlias)
{
    TfmProject *p = withFiles();
    EXPECT_EQ(rows("select name, file_dir, position, description, type from vesk_pl where project = 'EDPRJ' order by name"),
              QStringList({QStringLiteral("ED_PA|#PROC|1|desc|PROCEDURE"), QStringLiteral("ED_PB|#PROC|1|desc|PROCEDURE")}));
    ASSERT_EQ(p->quVESK_PL->RecordCount(), 2);
    // Record numbers count from 0, so this is the first row. The click handlers are called
    // directly here, without mouse events.
    p->quVESK_PL->SetRecNo(0);
    p->dbgProjectCellClick();
    EXPECT_TRUE(p->meFileCont->toPlainText().contains(QStringLiteral("ed_pa"))) << "the file of the row is shown";

    // A new row of DIRECTORY is an alias.
    p->cbActiveProject->setEditText(QStringLiteral("directory"));
    p->cbActiveProjectChange();
    EXPECT_EQ(p->cbType->currentText(), QStringLiteral("ALL"));
    p->quVESK_PL->Append();
    // Posting under DIRECTORY changes the row: LIB becomes #LIB, the folder is raised to capitals
    // and the position is set to -1000. The LIKE pattern below finds the name with or without the
    // "#".
    p->quVESK_PL->SetField(QStringLiteral("NAME"), QStringLiteral("LIB"));
    p->quVESK_PL->SetField(QStringLiteral("FILE_DIR"), QStringLiteral("c:\\lib"));
    p->quVESK_PL->Post();
    EXPECT_EQ(rows("select name, position, file_dir, project from vesk_pl where name like '%LIB'"),
              QStringList{QStringLiteral("#LIB|-1000|C:\\LIB|DIRECTORY")});

    // Insert needs a project and a type.
    p->cbActiveProject->setEditText(QString());
    p->cbType->setEditText(QString());
    // Earlier steps may have recorded messages, and the comparison below is with the full list.
    messages.clear();
    p->tbInsertClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("DEFINE ACTIVE PROJECT  ACTIVE TYPE ")});
}

// Compiles a good and a bad file in one run. ED_PB still appears in all_objects, as Oracle stores
// a procedure that has errors and marks it INVALID.
TEST_F(Project, CompileAllShowsTheFailedFileInItsEditor)
{
    TfmProject *p = withFiles();
    ASSERT_EQ(p->quVESK_PL->RecordCount(), 2);
    p->quVESK_PL->SetRecNo(0);
    p->btCompileAllClick();
    // Each failed path is followed by a CR, and the same text is shown as the message.
    EXPECT_EQ(p->neuspesni, QStringLiteral("C:\\VESK\\PROC\\ED_PB.SQL\r"));
    // value(0) gives an empty string if no message came, so the test fails here instead of reading
    // beyond the list.
    EXPECT_EQ(messages.value(0), p->neuspesni);
    const auto open = editors();
    ASSERT_EQ(open.size(), 1) << "only the failed file is opened";
    EXPECT_EQ(open[0]->stNapak, 1);
    EXPECT_EQ(open[0]->laError->text(), QStringLiteral("ED_PB"));
    EXPECT_TRUE(open[0]->meError->text().startsWith(QStringLiteral("4/"))) << open[0]->meError->text().toStdString();
    EXPECT_EQ(rows("select object_name, status from all_objects where owner = 'TLVR' and object_name like 'ED_P_' order by 1"),
              QStringList({QStringLiteral("ED_PA|VALID"), QStringLiteral("ED_PB|INVALID")}));
}

// BitBtn1Click returns only when the search is over, and meanwhile it runs events while an editor
// is open. The windows therefore have to be closed from a timer. Both files contain "null" in
// small letters, so being asked about both also shows that the search ignores case.
TEST_F(Project, SearchWaitsForTheEditorAndEndsWithEitherWindow)
{
    TfmProject *p = withFiles();
    p->edSearch->setText(QStringLiteral("NULL"));
    // Yes for the first file; its editor is closed while the search waits; then Cancel.
    answers = {mrYes, mrCancel};
    bool closedWhileWaiting = false;
    QTimer poll;
    auto once = QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto open = editors();
        if (open.size() != 1)
            return;
        // Stopped before the close so that no further tick can act on the same editor.
        poll.stop();
        closedWhileWaiting = true;
        open[0]->close();
    });
    poll.start(10);
    // A deadline, so a wait that does not end fails instead of hanging.
    QTimer::singleShot(10000, p, [p] { p->close(); });
    p->BitBtn1Click();
    EXPECT_TRUE(closedWhileWaiting);
    // The same timer is used again below. With the first handler still connected, it would close
    // the editor and the project window would no longer be what ends the wait.
    QObject::disconnect(once);
    EXPECT_EQ(messages, QStringList({QStringLiteral("EDIT : ED_PA"), QStringLiteral("EDIT : ED_PB")}));

    // Closing the project window ends a wait for its editor.
    messages.clear();
    // One answer is enough: if the search went on to ED_PB it would record a second message, and
    // the comparison below would fail.
    answers = {mrYes};
    QPointer<TfmProject> guard(p);
    bool closedProject = false;
    QObject::connect(&poll, &QTimer::timeout, p, [&] {
        if (editors().size() != 1 || closedProject)
            return;
        poll.stop();
        closedProject = true;
        p->close();
    });
    poll.start(10);
    p->BitBtn1Click();
    EXPECT_TRUE(closedProject);
    EXPECT_EQ(messages, QStringList{QStringLiteral("EDIT : ED_PA")}) << "the search stops with its window";
    ASSERT_EQ(editors().size(), 1);
    editors()[0]->close();  // its project window is gone: nothing to tell
}

// After the CRs and the last line break are removed, a and b still end with the "/" of their file.
// The script adds a "/" line after each file regardless, so two of them follow one another in the
// expected text.
TEST_F(Project, GeneratedScriptJoinsTheFiles)
{
    TfmProject *p = withFiles();
    const QString a = QString::fromLatin1(kGood).remove(QLatin1Char('\r')).chopped(1);
    const QString b = QString::fromLatin1(kBad).remove(QLatin1Char('\r')).chopped(1);
    {
        // The box shows no line break after the last "/", but the written file has one, and it
        // uses CR LF throughout. That is why the two expected texts differ.
        TfmCreateScript w(*fm, *p);
        EXPECT_EQ(w.meCreate->toPlainText(), a + QStringLiteral("\n/\n") + b + QStringLiteral("\n/"));
        w.edName->setText(QStringLiteral("GEN"));
        w.dlScript->setText(dir->path());
        w.btCreateClick();
        QFile f(dir->filePath(QStringLiteral("GEN.SQL")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString want = a + QStringLiteral("\n/\n") + b + QStringLiteral("\n/\n");
        want.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        EXPECT_EQ(f.readAll(), want.toLatin1());
        EXPECT_EQ(messages.value(0), QStringLiteral("SCRIPT IS PREPARED"));
    }
    // With an empty type box every file comes twice: its type's pass and the ALL pass.
    p->cbType->setEditText(QString());
    TfmCreateScript all(*fm, *p);
    EXPECT_EQ(all.meCreate->toPlainText(),
              a + QStringLiteral("\n/\n") + b + QStringLiteral("\n/\n") + a + QStringLiteral("\n/\n") + b + QStringLiteral("\n/"));
}

TEST_F(Project, TheGridShowsItsColumnsInTheirOrderAndWidths)
{
    TfmProject *p = withFiles();
    QApplication::processEvents();
    QHeaderView *h = p->dbgProject->horizontalHeader();
    QStringList order;
    QList<int> widths;
    // Goes by visual position and asks for the logical column there, because a header can show its
    // columns in another order than the model has them.
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c))
            continue;
        order << p->dbgProject->model()->headerData(c, Qt::Horizontal).toString().toUpper();
        widths << h->sectionSize(c);
    }
    EXPECT_EQ(order, (QStringList{"POSITION", "NAME", "DESCRIPTION", "FILE_DIR", "TYPE"}));
    // The width of POSITION is left out of the comparison. The extra parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(widths.mid(1), (QList<int>{134, 265, 121, 100}));
}

TEST_F(Project, EditorsOpenedFromTheProjectAreTitledByTheirFile)
{
    TfmProject *p = withFiles();
    ASSERT_EQ(p->quVESK_PL->RecordCount(), 2);
    QAbstractItemView *grid = p->dbgProject;
    // Looked up by its title, so the test does not depend on the order of the model's columns.
    int nameColumn = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString().compare(QStringLiteral("NAME"), Qt::CaseInsensitive) == 0)
            nameColumn = c;
    ASSERT_GE(nameColumn, 0);
    QStringList titles;
    for (int row = 0; row < 2; ++row) {
        // visualRect is in viewport coordinates, so the mouse events must go to the viewport and
        // not to the grid itself.
        const QRect cell = grid->visualRect(grid->model()->index(row, nameColumn));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    for (TfmEditPL *e : editors())
        titles << e->windowTitle();
    // The order of topLevelWidgets is not defined, so the titles are sorted before they are
    // compared.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"C:\\VESK\\PROC\\ED_PA.SQL", "C:\\VESK\\PROC\\ED_PB.SQL"}));
}

TEST_F(Project, TheScriptFolderIsNeverEmpty)
{
    TfmProject *p = withFiles();
    fm->CurrentEditInitDir.clear();
    TfmCreateScript w(*fm, *p);
    // Without an edit folder the script goes beside the project's files.
    EXPECT_EQ(w.dlScript->text(), QStringLiteral("C:\\VESK\\PROC"));
    // With an empty folder the target would become "\NOWHERE.SQL". The checks below look for it
    // both where resolvePath puts that path and in the root of the file system.
    w.edName->setText(QStringLiteral("NOWHERE"));
    w.dlScript->clear();
    messages.clear();
    QTest::mouseClick(w.btCreate, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("DEFINE SCRIPT FOLDER!")});
    EXPECT_FALSE(QFile::exists(resolvePath(QStringLiteral("\\NOWHERE.SQL"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/NOWHERE.SQL")));
}
