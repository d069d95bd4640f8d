// The PL/SQL editor, its trees and the block browser on a demo database.
#include "devtools/editor/fmEditPL.h"
#include "devtools/editor/fmplSQLStru.h"
#include "devtools/editor/tabConte.h"
#include "devtools/editor/tableRef.h"

#include "common/IDialogs.h"
#include "common/profile.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"
#include "devtools/worksheet/tests/everyHandler.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QAction>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QDir>
#include <QFileDialog>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::devtools;
using namespace vesk::wbtest;

namespace {

// The application, the temporary folder and the database are shared by the whole suite, while each
// test gets a fresh main window with its own session. Objects a test creates stay in the database
// for the tests after it, so a new test must not count on a name being free.
class EditPL : public ::testing::Test {
public:
    // The order matters: the platform plugin reads its environment when the application is
    // constructed, so the screen has to be described before startApplication, and the tables need
    // the demo database first.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        // A screen of a usual size (the offscreen one is 800 pixels wide, narrower than the editor).
        if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
            const QString config = dir->filePath(QStringLiteral("screen.json"));
            QFile f(config);
            if (f.open(QIODevice::WriteOnly))
                f.write(R"({"screens": [{"name": "S", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
                        R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            // Closing flushes the description to disk before the plugin reads it.
            f.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
        }
        app = startApplication(*dir, "devtools_editor_tests");
        server::createDemoDatabase(dir->filePath(QStringLiteral("dbroot/EDDB")));
        db::TOracleSession t;
        logOn(t, QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("EDDB"));
        // The tests rest on these shapes: ED_CHILD has two keys to ED_PARENT, one of them
        // cascading, and ED_LONE has a unique key but no primary key.
        for (const char *sql : {
                 "create table ed_parent (id number(6) not null, constraint ed_parent_pk primary key (id))",
                 "create table ed_child (cid number(6) not null, pid number(6), qid number(6), code varchar2(5),"
                 " constraint ed_child_pk primary key (cid),"
                 " constraint ed_child_fk1 foreign key (pid) references ed_parent (id),"
                 " constraint ed_child_fk2 foreign key (qid) references ed_parent (id) on delete cascade,"
                 " constraint ed_child_uk unique (code))",
                 "create index ed_child_i1 on ed_child (pid, qid)",
                 "create table ed_lone (x number(6) not null, y varchar2(3), constraint ed_lone_uk unique (y))",
             })
            exec(t, QString::fromLatin1(sql));
        t.Commit();
        // From here on message boxes are answered No and their texts collected in messages, where
        // a test can check what was asked or reported.
        answerMessageBoxes(messages, mbNo, mrNo);
    }
    static void TearDownTestSuite()
    {
        setMsgBoxResponder({});
        // The application goes before the folder, because the database and the files it works with
        // lie in there.
        delete app;
        delete dir;
    }
    void SetUp() override
    {
        // Emptied for each test, so messages[0] is the first box of the test itself.
        messages.clear();
        fm = std::make_unique<TfmMain>(QStringList());
        logOn(*fm->osOracle, QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("EDDB"));
        // logOn is given the session alone, so the main window's own record of user and server is
        // set by hand.
        fm->connUser = QStringLiteral("TLVR");
        fm->connServer = QStringLiteral("EDDB");
    }
    // The window under test holds a reference to the main window and therefore goes first. If the
    // test has already deleted it, the QPointer is null and the delete does nothing. Other editors
    // created with fm as parent go with fm.
    void TearDown() override
    {
        delete window.data();
        fm.reset();
    }

    // Writes the bytes unchanged, without text mode, so line ends and encoding reach the editor
    // exactly as given. An existing file of that name is replaced.
    QString writeFile(const char *name, const QByteArray &bytes)
    {
        const QString path = dir->filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }

    // Status of an object, read through a second session.
    static QString status(const char *object)
    {
        // The logon is made anew for each call, so the answer does not depend on the state of the
        // main session. The name must be in capitals, as the dictionary keeps it.
        db::TOracleSession s;
        logOn(s, QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("EDDB"));
        db::TOracleQuery q(&s);
        q.SQL = QStringLiteral("select status from all_objects where owner = 'TLVR' and object_name = :n");
        q.DeclareVariable(QStringLiteral("n"), db::otString);
        q.SetVariable(QStringLiteral("n"), QString::fromLatin1(object));
        q.Execute();
        // An empty string means there is no such object, which one test uses to show that nothing
        // was created under a wrong name.
        return q.Eof() ? QString() : q.FieldAsString(0);
    }

    std::unique_ptr<TfmMain> fm;
    QPointer<QWidget> window;
    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    // Static, because the responder installed once for the suite writes to it during every test.
    static inline QStringList messages;
};

// Cancels every file dialog that opens while it lives, and counts them.
struct FileDialogCanceller {
    // Must be alive before the click that opens the dialog: a modal dialog keeps that click from
    // returning, and the timer still fires inside the dialog's own event loop. The timer is a
    // member, so the polling ends with the object.
    int count = 0;
    QTimer poll;
    FileDialogCanceller()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            // Other modal windows fail the cast and are left alone.
            if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                ++count;
                d->reject();
            }
        });
        poll.start(20);
    }
};

const char kTwoUnits[] =
    "create or replace procedure tlvr.ed_ok(p number) is\r\n"  // 1
    "begin\r\n"                                                // 2
    "  null;\r\n"                                              // 3
    "end ed_ok;\r\n"                                           // 4
    "/\r\n"                                                    // 5
    "\r\n"                                                     // 6
    "create or replace function tlvr.ed_bad return number is\r\n"  // 7
    "begin\r\n"                                                // 8
    "\r\n"                                                     // 9
    "  return (1;\r\n"                                         // 10
    "end;\r\n"                                                 // 11
    "/\r\n";                                                   // 12

} // namespace

// One bad unit must not stop the good one before it, and its error has to be given in lines of the
// whole text, not of the unit.
TEST_F(EditPL, CompilesTwoUnitsAndListsTheErrorAtItsEditorLine)
{
    auto *ed = new TfmEditPL(*fm, fm.get());
    window = ed;
    ed->show();
    ASSERT_TRUE(ed->naloziFile(writeFile("two.sql", kTwoUnits)));
    ed->spCompileClick();
    EXPECT_EQ(ed->edStatus->text(), QStringLiteral("NOK"));
    ASSERT_EQ(ed->stNapak, 1) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ed->laError->text(), QStringLiteral("ED_BAD"));
    EXPECT_TRUE(ed->meError->text().startsWith(QStringLiteral("10/"))) << ed->meError->text().toStdString();
    EXPECT_TRUE(ed->paPLSQLError->isVisible());
    int line = 0, index = 0;
    ed->mePLSQL->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 9) << "the caret is on the failing line";
    EXPECT_EQ(status("ED_OK"), QStringLiteral("VALID"));
    EXPECT_EQ(status("ED_BAD"), QStringLiteral("INVALID"));
    // Compile errors belong in the error panel and raise no message box.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// The two windows take the same steps and differ in their source: one has a unit with an error,
// the other compiles.
TEST_F(EditPL, AutoCompileClosesOnlyAfterACleanCompile)
{
    auto *ed = new TfmEditPL(*fm, fm.get());
    window = ed;
    ASSERT_TRUE(ed->naloziFile(writeFile("bad.sql", kTwoUnits)));
    ed->AutoCompile = true;
    ed->show();
    ed->spCompileClick();
    EXPECT_TRUE(ed->isVisible()) << "errors keep the window open";

    auto *ok = new TfmEditPL(*fm, fm.get());
    // The editor deletes itself after closing, so only a QPointer can be asked about it
    // afterwards.
    QPointer<TfmEditPL> guard(ok);
    bool closed = false;
    QObject::connect(ok, &TfmEditPL::closed, [&closed] { closed = true; });
    ASSERT_TRUE(ok->naloziFile(writeFile("ok.sql", "create or replace procedure ed_ok2 is\nbegin\n  null;\nend;\n/\n")));
    ok->AutoCompile = true;
    ok->show();
    ok->spCompileClick();
    EXPECT_TRUE(closed);
    EXPECT_EQ(status("ED_OK2"), QStringLiteral("VALID"));
    // Deferred deletions wait for an event loop, and none is running in the test, so they are
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// The middle block fails when it is executed, not when it is compiled, so the error comes as a
// message box. The good block after it must run and yet not turn the status back to OK.
TEST_F(EditPL, AFailedBlockLeavesNokAndTheNextBlockStillCompiles)
{
    auto *ed = new TfmEditPL(*fm, fm.get());
    window = ed;
    ed->setEditorText(QStringLiteral("create or replace procedure ed_x is begin null; end;\n/\n"
                                     "drop table no_such_table_here\n/\n"
                                     "create or replace procedure ed_y is\nbegin\n  null;\nend;\n/\n"));
    // With AutoCompile on, a failure forgotten after the last block would show as a closed window.
    ed->AutoCompile = true;
    ed->show();
    ed->spCompileClick();
    EXPECT_EQ(ed->edStatus->text(), QStringLiteral("NOK"));
    EXPECT_TRUE(ed->isVisible());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("ORA-00942"))) << messages[0].toStdString();
    EXPECT_EQ(status("ED_Y"), QStringLiteral("VALID"));
}

// The two files differ in both encoding and line ends and go through the same window one after the
// other, so anything remembered from the first would spoil the second.
TEST_F(EditPL, FilesKeepTheirEncodingOnSave)
{
    auto *ed = new TfmEditPL(*fm, fm.get());
    window = ed;
    // "Š" in windows-1250 is no UTF-8 lead byte: the file is taken as ANSI.
    const QByteArray ansi = toAnsi(QStringLiteral("-- Šola čaj\r\nbegin null; end;\r\n"));
    const QString a = writeFile("ansi.sql", ansi);
    ASSERT_TRUE(ed->naloziFile(a));
    EXPECT_TRUE(ed->mePLSQL->text().startsWith(QStringLiteral("-- Šola čaj")));
    // Decoding the file must not count as an edit.
    EXPECT_FALSE(ed->spremembe());
    ed->spSaveClick();
    QFile f(a);
    f.open(QIODevice::ReadOnly);
    // The comparison is on raw bytes, since decoded text would hide a changed encoding or line
    // end.
    EXPECT_EQ(f.readAll(), ansi) << "ANSI and CR LF as it was";

    const QByteArray utf = QStringLiteral("-- čšž\nbegin null; end;\n").toUtf8();
    const QString u = writeFile("utf.sql", utf);
    ASSERT_TRUE(ed->naloziFile(u));
    ed->spSaveClick();
    QFile g(u);
    g.open(QIODevice::ReadOnly);
    EXPECT_EQ(g.readAll(), utf) << "UTF-8 and LF as it was";

    EXPECT_FALSE(ed->naloziFile(dir->filePath(QStringLiteral("missing.sql"))));
    // Being the first message of the test, it also shows that the two saves before it asked and
    // reported nothing.
    EXPECT_EQ(messages.value(0), QStringLiteral("File does not exists"));
    EXPECT_EQ(ed->CurrentFile, u) << "a missing file changes nothing";
}

// FormActivate is called directly, so the dialog never has to be shown. The expected texts are
// compared with their exact spacing.
TEST_F(EditPL, ConstraintTreeListsEveryKind)
{
    TfmTableContent w(*fm);
    w.cUpor = QStringLiteral("TLVR");
    w.cTabela = QStringLiteral("ED_CHILD");
    w.FormActivate();
    // Collects the first column of a root's direct children, in tree order.
    auto texts = [](QTreeWidgetItem *root) {
        QStringList out;
        for (int i = 0; i < root->childCount(); ++i)
            out << root->child(i)->text(0);
        return out;
    };
    EXPECT_EQ(texts(w.tnPK), QStringList{QStringLiteral("TLVR.ED_CHILD_PK    (CID)")});
    EXPECT_EQ(texts(w.tnUnique), QStringList{QStringLiteral("TLVR.ED_CHILD_UK  (CODE)")});
    // ED_CHILD has two foreign keys, so this looks for one entry among several. The cascade rule
    // has to appear at its end.
    EXPECT_TRUE(texts(w.tnRef).contains(QStringLiteral("TLVR.ED_CHILD_FK2      (QID)   ED_PARENT_PK  (CASCADE)")))
        << texts(w.tnRef).join(QLatin1Char('|')).toStdString();
    // The index was created on (pid, qid), and the columns have to come in that order.
    EXPECT_TRUE(texts(w.tnIndices).contains(QStringLiteral("TLVR.ED_CHILD_I1  (PID,QID)")))
        << texts(w.tnIndices).join(QLatin1Char('|')).toStdString();
    // The constraint was declared without a name, so it is recognized by its condition alone.
    bool notNull = false;
    for (const QString &t : texts(w.tnCheck))
        notNull = notNull || t.contains(QStringLiteral("\"CID\" IS NOT NULL"));
    EXPECT_TRUE(notNull) << "a NOT NULL column is a check constraint";

    // A table without a primary key leaves that root empty, and its unique key must not be taken
    // for one.
    TfmTableContent lone(*fm);
    lone.cUpor = QStringLiteral("TLVR");
    lone.cTabela = QStringLiteral("ED_LONE");
    lone.FormActivate();
    EXPECT_EQ(lone.tnPK->childCount(), 0);
    EXPECT_EQ(texts(lone.tnUnique), QStringList{QStringLiteral("TLVR.ED_LONE_UK  (Y)")});
}

// The walk starts with ED_CHILD in tabTabela. The first key adds ED_PARENT and gets a blank, and
// the second finds it there and gets a star.
TEST_F(EditPL, ReferenceTreeMarksTablesShownBefore)
{
    TfmRef w(*fm);
    w.currUser = QStringLiteral("TLVR");
    w.currTable = QStringLiteral("ED_CHILD");
    // Showing comes before the click, because the show event copies currUser and currTable into
    // the edits that the handler reads.
    w.show();
    w.btPrikaziClick();
    ASSERT_EQ(w.tvRef->topLevelItemCount(), 2);
    QStringList marks;
    for (int i = 0; i < 2; ++i)
        marks << w.tvRef->topLevelItem(i)->text(0).left(1);
    // The query does not order the keys, so which of them comes first is left open. Sorting puts
    // the blank before the star.
    marks.sort();
    EXPECT_EQ(marks, QStringList({QStringLiteral(" "), QStringLiteral("*")})) << "the second key to ED_PARENT";
    EXPECT_TRUE(w.tvRef->topLevelItem(0)->text(0).contains(QStringLiteral("ED_PARENT (TLVR)  ID")))
        << w.tvRef->topLevelItem(0)->text(0).toStdString();

    w.edTabela->setText(QStringLiteral("ED_PARENT"));
    w.btDepClick();
    ASSERT_EQ(w.tvRef->topLevelItemCount(), 1);
    EXPECT_EQ(w.tvRef->topLevelItem(0)->text(0), QStringLiteral("ED_PARENT_PK (TLVR)   ID"));
    // Both foreign keys belong to ED_CHILD, which is therefore listed once for each.
    EXPECT_EQ(w.tvRef->topLevelItem(0)->childCount(), 2);
    w.edTabela->setText(QStringLiteral("ED_CHILD"));
    w.btDepClick();
    // The primary key itself is still shown when nothing refers to it.
    ASSERT_EQ(w.tvRef->topLevelItemCount(), 1);
    EXPECT_EQ(w.tvRef->topLevelItem(0)->childCount(), 0) << "nobody refers to ED_CHILD";
}

// The dictionary keeps a source without its CREATE OR REPLACE, so the browser has to add that and
// the owner before the text can be compiled again. The procedure is created without an owner, and
// the expected first line has it as TLVR.
TEST_F(EditPL, BlockBrowserHandsACompilableSourceToTheEditor)
{
    exec(*fm->osOracle, QStringLiteral("create or replace procedure ed_browse(a number) is\nbegin\n  null;\nend;"));
    fm->currOwner = QStringLiteral("tlvr");
    auto *b = new TfmplSQLStru(*fm, fm.get());
    window = b;
    // The start of a name is enough to find ED_BROWSE, and the count below holds as long as no
    // other procedure of this owner begins with ED_BR.
    b->edObjekt->setText(QStringLiteral("ED_BR"));
    b->btRefreshClick();
    ASSERT_EQ(b->tnProc->childCount(), 1);
    EXPECT_EQ(b->tnTrigger->childCount(), 0);
    b->tvSQLClick(b->tnProc->child(0));
    EXPECT_TRUE(b->meSource->text().startsWith(QStringLiteral("procedure ed_browse"))) << b->meSource->text().toStdString();
    QPointer<TfmEditPL> ed = b->SpeedButton1Click();
    ASSERT_TRUE(ed);
    EXPECT_EQ(ed->editorLines().value(0), QStringLiteral("CREATE OR REPLACE  PROCEDURE TLVR.ED_BROWSE(A NUMBER) IS"));
    // The compile shows that the rebuilt header is valid, not just that it looks as expected.
    ed->spCompileClick();
    EXPECT_EQ(ed->edStatus->text(), QStringLiteral("OK")) << messages.join(QLatin1Char('\n')).toStdString();

    // The name filter stays set, so the two filters apply together: the procedure stays while its
    // text matches and goes when it does not.
    b->edFilter->setText(QStringLiteral("%null%"));
    b->btRefreshClick();
    EXPECT_EQ(b->tnProc->childCount(), 1) << "a source line matches the text filter";
    b->edFilter->setText(QStringLiteral("nothing like this"));
    b->btRefreshClick();
    EXPECT_EQ(b->tnProc->childCount(), 0);
    b->tvSQLClick(b->tnProc);
    EXPECT_TRUE(b->meSource->text().isEmpty()) << "a root clears the pane";
    ed->AutoCompile = false;
    // window tracks the browser, so the editor it opened is deleted here.
    delete ed.data();
}

// Oracle counts the error lines of a trigger from the start of its body. The error is on the
// second line of the body and four lines stand above it, so the editor has to show 4 + 2 = 6. The
// empty line in the header counts as well.
TEST_F(EditPL, TriggerErrorsLandOnTheirBodyLine)
{
    auto *ed = new TfmEditPL(*fm, fm.get());
    window = ed;
    ed->setEditorText(QStringLiteral("create or replace trigger tlvr.ed_trg\n"  // 1
                                     "before insert on ed_parent\n"             // 2
                                     "\n"                                       // 3
                                     "for each row\n"                           // 4
                                     "begin\n"                                  // 5
                                     "  :new.id := no_such_thing;\n"            // 6
                                     "end;\n/\n"));
    ed->show();
    ed->spCompileClick();
    ASSERT_EQ(ed->stNapak, 1) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ed->laError->text(), QStringLiteral("ED_TRG"));
    EXPECT_TRUE(ed->meError->text().startsWith(QStringLiteral("6/"))) << ed->meError->text().toStdString();
    EXPECT_EQ(status("ED_TRG"), QStringLiteral("INVALID"));
}

// The errors of a unit are found by its name. A name misread from the source would find none, and
// the failed compile would look like a good one. Each source therefore contains a dot or a line
// break that could mislead the reading of the name.
TEST_F(EditPL, AUnitThatFailsIsNeverShownAsCompiled)
{
    struct Case {
        const char *why, *object, *source;
    } cases[] = {
        {"a dot on the second line is no owner", "ED_DOT",
         "create or replace procedure ed_dot is\n  v number := 1.5;\nbegin\n  x := v;\nend;\n/\n"},
        {"an owner-qualified name over two lines", "ED_TWO",
         "create or replace procedure\ntlvr.ed_two is\nbegin\n  y := 2.5;\nend;\n/\n"},
    };
    for (const Case &c : cases) {
        auto *ed = new TfmEditPL(*fm, fm.get());
        window = ed;
        ed->show();
        ed->setEditorText(QString::fromLatin1(c.source));
        // A real click also tests the button's connection, which calling the handler would pass
        // by.
        QTest::mouseClick(ed->spCompile, Qt::LeftButton);
        // The database is asked first, to prove that the unit really failed before the editor's
        // display is judged.
        EXPECT_EQ(status(c.object), QStringLiteral("INVALID")) << c.why;
        EXPECT_EQ(ed->edStatus->text(), QStringLiteral("NOK")) << c.why;
        // One mistake may be reported as more than one error, so the exact count is left open.
        EXPECT_GE(ed->stNapak, 1) << c.why;
        EXPECT_EQ(ed->laError->text(), QString::fromLatin1(c.object)) << c.why;
        delete ed;
    }
}

TEST_F(EditPL, TheStatusBoxShowsEveryStateWhole)
{
    auto *ed = new TfmEditPL(*fm, fm.get());
    window = ed;
    ed->show();
    // Lets the layout settle, so the width measured below is the one on the screen.
    QApplication::processEvents();
    QLineEdit *box = ed->edStatus;
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
    // The line edit keeps two pixels each side besides its frame and text margins.
    const QMargins m = box->textMargins();
    // What is left for the text: a box 50 pixels wide with a frame of 2 and no text margins has 50
    // - 4 - 4 = 42.
    const int room = box->width() - 2 * frame - 4 - m.left() - m.right();
    for (const char *state : {"OK", "NOK", "COMP"})
        EXPECT_GE(room, box->fontMetrics().horizontalAdvance(QString::fromLatin1(state))) << state;
}

// A Yes to saving that ends without a saved file must act like a cancel. It is tried with a text
// that has no file yet, which needs the Save As dialog, and with one whose file cannot be written.
TEST_F(EditPL, UnsavedTextKeepsItsWindowWhenTheSaveDoesNotHappen)
{
    // Yes to "Save Changes"; any file dialog is cancelled.
    QStringList asked;
    // Boxes that offer Yes get Yes and the others are acknowledged. The responder writes to the
    // local list, so the suite's own responder is put back at the end.
    setMsgBoxResponder([&asked](const MsgBoxRequest &r) {
        asked << r.text;
        return hasButton(r.buttons, mbYes) ? int(mrYes) : int(mrOk);
    });
    FileDialogCanceller dialogs;

    struct Case {
        const char *why;
        bool withFile;
    } cases[] = {{"Save As cancelled", false}, {"the file cannot be written", true}};
    for (const Case &c : cases) {
        auto *ed = new TfmEditPL(*fm, fm.get());
        window = ed;
        if (c.withFile) {
            const QString path = writeFile("gone.sql", "begin null; end;\n");
            ASSERT_TRUE(ed->naloziFile(path));
            QFile::remove(path);
            // A folder in its place makes the open fail for any user, even one whom file
            // permissions would not stop.
            QDir().mkdir(path);  // a folder where the file was: the write fails
        }
        ed->show();
        ed->mePLSQL->setFocus();
        // Typed key by key, so the editor notes the change as it would for a user.
        QTest::keyClicks(ed->mePLSQL, QStringLiteral("-- typed"));
        // Cleared here, so the first entry afterwards is the question that Exit raised.
        asked.clear();
        QTest::mouseClick(ed->spExit, Qt::LeftButton);
        EXPECT_TRUE(ed->isVisible()) << c.why;
        EXPECT_TRUE(ed->mePLSQL->text().contains(QStringLiteral("-- typed"))) << c.why;
        EXPECT_EQ(asked.value(0), QStringLiteral("Save Changes")) << c.why;
        // New and Load keep the text the same way.
        QTest::mouseClick(ed->spNew, Qt::LeftButton);
        EXPECT_TRUE(ed->mePLSQL->text().contains(QStringLiteral("-- typed"))) << c.why;
        delete ed;
    }
    // Exit and New each lead to Save As when there is no file. With a file the save goes straight
    // to its path, so that case adds nothing: 2 + 0 = 2.
    EXPECT_EQ(dialogs.count, 2) << "one Save As for each of the two attempts without a file";
    // Ends the use of the local list and returns to answering No for the tests that follow.
    answerMessageBoxes(messages, mbNo, mrNo);
}

// Deleting redraws the list, and that must not run the whole of Load again with its question about
// unsaved text and its file dialog.
TEST_F(EditPL, DeletingAHistoryEntryShowsTheListAgain)
{
    auto *ed = new TfmEditPL(*fm, fm.get());
    window = ed;
    // History left by earlier tests would change the counts below.
    QFile::remove(TfmEditPL::historyFile());
    {
        ProfileFile ini(TfmEditPL::historyFile());
        ini.writeString(QStringLiteral("EDITPL"), QStringLiteral("HFILE1"), QStringLiteral("ONE.sql/") + dir->path() + QStringLiteral("/2026.01.02 10:00:00"));
        ini.writeString(QStringLiteral("EDITPL"), QStringLiteral("HFILE2"), QStringLiteral("TWO.sql/") + dir->path() + QStringLiteral("/2026.01.01 10:00:00"));
    }
    ed->show();
    ed->setEditorText(QStringLiteral("-- not saved"));
    FileDialogCanceller dialogs;
    messages.clear();
    // The answer No drops the question but not the text, which is still expected in the editor at
    // the end.
    QTest::mouseClick(ed->spLoad, Qt::LeftButton);  // "Save Changes": No
    ASSERT_TRUE(ed->lbHistFile->isVisible());
    ASSERT_EQ(ed->lbHistFile->count(), 2);
    // Forgets the question Load has just asked, so that a second one would show.
    messages.clear();
    QAction *del = ed->findChild<QAction *>(QStringLiteral("Delete1"));
    ASSERT_TRUE(del);
    ed->lbHistFile->setCurrentRow(0);
    del->trigger();
    EXPECT_TRUE(ed->lbHistFile->isVisible());
    EXPECT_EQ(ed->lbHistFile->count(), 1);
    ProfileFile ini(TfmEditPL::historyFile());
    // Getting the default X back shows that the key HFILE2 is gone from the file once a single
    // entry is left.
    EXPECT_EQ(ini.readString(QStringLiteral("EDITPL"), QStringLiteral("HFILE2"), QStringLiteral("X")), QStringLiteral("X"));
    // No row is chosen again before the second delete, which has to work on the list as the first
    // one left it.
    del->trigger();
    EXPECT_FALSE(ed->lbHistFile->isVisible());
    EXPECT_TRUE(messages.isEmpty()) << "no second question: " << messages.join('|').toStdString();
    EXPECT_EQ(dialogs.count, 0) << "the last entry gone is no reason for the file dialog";
    EXPECT_EQ(ed->mePLSQL->text(), QStringLiteral("-- not saved"));
}

// On a screen 1280 pixels wide the window becomes 1280 - 120 = 1160 wide at position 40, which
// leaves about 80 pixels on its right. Opening the panel has to fit the window into the room there
// is.
TEST_F(EditPL, TheToolsPanelKeepsTheWindowOnTheScreen)
{
    auto *ed = new TfmEditPL(*fm, fm.get());
    window = ed;
    ed->show();
    const QRect room = ed->screen()->availableGeometry();
    // A window nearly as wide as the screen: the panel takes what room is left.
    ed->resize(room.width() - 120, ed->height());
    ed->move(room.left() + 40, ed->y());
    // The new size and place must have taken effect before the width is noted for the comparison
    // at the end.
    QApplication::processEvents();
    const int before = ed->width();
    QTest::mouseClick(ed->spDataBase, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(ed->paPLUtil->isVisible());
    EXPECT_GE(ed->frameGeometry().left(), room.left());
    EXPECT_LE(ed->frameGeometry().right(), room.right());
    // The last pixel of a widget is at width - 1, matching QRect::right(), which for a screen from
    // 0 to 1280 is 1279.
    const QPoint exitRight = ed->spExit->mapToGlobal(QPoint(ed->spExit->width() - 1, 0));
    EXPECT_LE(exitRight.x(), room.right()) << "Exit is in sight";
    // Staying on the screen must not be reached by squeezing the panel to nothing.
    EXPECT_GT(ed->paPLUtil->width(), 0);
    // Closing the panel gives the window its width back.
    QTest::mouseClick(ed->spUtilBack, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(ed->paPLUtil->isVisible());
    EXPECT_EQ(ed->width(), before);
}

// Description and body are filled in and the code is left empty, so the missing code is the one
// reason to refuse.
TEST_F(EditPL, ATemplateWithoutItsCodeIsRefusedWithTheReason)
{
    auto *ed = new TfmEditPL(*fm, fm.get());
    window = ed;
    ed->show();
    QTest::mouseClick(ed->spDataBase, Qt::LeftButton);
    QApplication::processEvents();  // the panel is laid out before its buttons are clicked
    QTest::mouseClick(ed->spUtilTemplate, Qt::LeftButton);
    ASSERT_TRUE(ed->btNew->isVisible());
    QTest::mouseClick(ed->btNew, Qt::LeftButton);
    ASSERT_TRUE(ed->btSaveTemplate->isEnabled());
    QTest::keyClicks(ed->edDesc, QStringLiteral("no code"));
    ed->meTemplate->setPlainText(QStringLiteral("begin null; end;"));
    messages.clear();
    QTest::mouseClick(ed->btSaveTemplate, Qt::LeftButton);
    // The whole list is compared, so a second message would fail the test too.
    EXPECT_EQ(messages, QStringList{QStringLiteral("A template needs its code.")});
    EXPECT_EQ(ed->meTemplate->toPlainText(), QStringLiteral("begin null; end;")) << "what was typed stays";
    db::TOracleSession s;
    // Logged on as the owner of the template table, which the query below names without an owner.
    logOn(s, QStringLiteral("VESK_UTIL"), QStringLiteral("VESK_UTIL"), QStringLiteral("EDDB"));
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("select count(*) from vesk_pl_tpl where tpl_desc = 'no code'");
    q.Execute();
    EXPECT_EQ(q.FieldAsInteger(0), 0);
}

// Saving a template has to commit without committing what other windows left open on the main
// session. Each round puts a row there first and rolls it back after the save: the template must
// remain and the row must not.
TEST_F(EditPL, ASavedTemplateIsCommittedOnItsOwn)
{
    auto *ed = new TfmEditPL(*fm, fm.get());
    window = ed;
    ed->show();
    QTest::mouseClick(ed->spDataBase, Qt::LeftButton);
    QApplication::processEvents();
    QTest::mouseClick(ed->spUtilTemplate, Qt::LeftButton);
    // What another session reads: only committed work shows there.
    const auto committed = [](const QString &sql) {
        db::TOracleSession s;
        logOn(s, QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("EDDB"));
        db::TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
        return q.Eof() ? QString() : q.FieldAsString(0);
    };
    // The second round updates the template the first one created, so the order of the cases
    // matters.
    struct Case {
        QPushButton *mode;
        const char *desc;
    } const cases[] = {{ed->btNew, "first"}, {ed->btUpdate, "second"}};
    // Created before the first insert, because in Oracle a create table commits whatever is
    // pending.
    exec(*fm->osOracle, QStringLiteral("create table ed_other (x number(6))"));
    for (const Case &c : cases) {
        // Another window's work waits uncommitted on the main session meanwhile.
        exec(*fm->osOracle, QStringLiteral("insert into ed_other values (77)"));
        QTest::mouseClick(c.mode, Qt::LeftButton);
        ASSERT_TRUE(ed->btSaveTemplate->isEnabled()) << c.desc;
        // The code is typed for the new template alone; the update goes to the one already there.
        if (c.mode == ed->btNew)
            QTest::keyClicks(ed->edTemplate, QStringLiteral("TPL_OWN"));
        // Without this the second round would type on behind the old text and give firstsecond.
        ed->edDesc->setText(QString());
        QTest::keyClicks(ed->edDesc, QString::fromLatin1(c.desc));
        ed->meTemplate->setPlainText(QStringLiteral("select :? from dual"));
        QTest::mouseClick(ed->btSaveTemplate, Qt::LeftButton);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_FALSE(ed->btSaveTemplate->isEnabled()) << c.desc;
        // That window rolls back (its close answered No): the template stays, its row never came.
        fm->osOracle->Rollback();
        // The session belongs to TLVR, so the table is named with its owner.
        EXPECT_EQ(committed("select tpl_desc from vesk_util.vesk_pl_tpl where tpl_sifra = 'TPL_OWN'"), QString::fromLatin1(c.desc));
        // A save that committed the main session would have kept the 77, and the count would be 1.
        EXPECT_EQ(committed("select count(*) from ed_other"), QStringLiteral("0")) << c.desc;
    }
}

// Here the stored header already carries the owner. It must not be put in twice, nor be taken for
// the name of the unit.
TEST_F(EditPL, AnOwnerQualifiedUnitKeepsItsOwnerThroughTheBlockBrowser)
{
    // The specification comes first, since a package body cannot compile without one.
    exec(*fm->osOracle, QStringLiteral("create or replace package tlvr.ed_pq is\n  procedure p;\nend;"));
    exec(*fm->osOracle, QStringLiteral("create or replace package body tlvr.ed_pq is\n  procedure p is\n  begin\n    null;\n  end;\nend;"));
    fm->currOwner = QStringLiteral("tlvr");
    auto *b = new TfmplSQLStru(*fm, fm.get());
    window = b;
    b->edObjekt->setText(QStringLiteral("ED_PQ"));
    b->btRefreshClick();
    ASSERT_EQ(b->tnPackB->childCount(), 1);
    QTreeWidgetItem *body = b->tnPackB->child(0);
    b->tvSQLClick(body);
    QPointer<TfmEditPL> ed = b->SpeedButton1Click();
    ASSERT_TRUE(ed);
    EXPECT_EQ(ed->editorLines().value(0), QStringLiteral("CREATE OR REPLACE  PACKAGE BODY TLVR.ED_PQ IS"));
    ed->spCompileClick();
    EXPECT_EQ(ed->edStatus->text(), QStringLiteral("OK")) << messages.join(QLatin1Char('\n')).toStdString();
    // Reading the header up to the dot would have created a unit called TLVR.
    EXPECT_EQ(status("TLVR"), QString()) << "no unit named after the owner";
    EXPECT_EQ(status("ED_PQ"), QStringLiteral("VALID"));
    delete ed.data();
}

// With the session logged off, a handler that needs the database gets an error and has to report
// it itself instead of letting it out to the application.
TEST_F(EditPL, EveryHandlerEndsOnItsOwnWhenTheSessionIsLost)
{
    // The counter is not reset for each test, so its value is noted now and compared afterwards.
    const int escaped = vesk::wbtest::escapedToLastGuard();
    auto *ed = new TfmEditPL(*fm, fm.get());
    ed->show();
    // Gives the compile handler something to send.
    ed->mePLSQL->setText(QStringLiteral("create or replace procedure ed_lost is\nbegin\n  null;\nend;"));
    QTest::mouseClick(ed->spDataBase, Qt::LeftButton);  // the tools panel, with its pages
    QApplication::processEvents();
    auto *blocks = new TfmplSQLStru(*fm, fm.get());
    blocks->show();
    const QList<QPointer<QWidget>> windows{ed, blocks};
    // Done after both windows are open, so that the handlers fail and not the opening.
    fm->osOracle->LogOff();
    // Buttons that open a file dialog or a modal window, or close the window, are tried elsewhere.
    const QStringList skip{"spLoad", "spSave", "spSaveAs", "btOpenCompare", "btConstraints", "btRef", "btExit",
                           "spDataBase", "spUtilBack", "SpeedButton1", "spButton"};
    for (const QPointer<QWidget> &w : windows) {
        // A handler that closed or deleted its window would show here as a null pointer.
        ASSERT_TRUE(w);
        // An empty result would mean that nothing was pressed and the checks below prove nothing.
        EXPECT_FALSE(devtools::handlertest::pressEveryHandler(w, skip).isEmpty());
    }
    EXPECT_EQ(vesk::wbtest::escapedToLastGuard(), escaped) << "no error reached the last guard";
    // The errors must reach the user as messages and not be swallowed.
    EXPECT_FALSE(messages.isEmpty());
    // Logged on again before the windows are deleted, so that closing them and the teardown find a
    // live session.
    logOn(*fm->osOracle, QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("EDDB"));
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
}
