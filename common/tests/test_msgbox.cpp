/*
 * Checks message boxes at three levels: the request handed to a responder, the form built but not
 * run, and the box shown modally. One table of button sets feeds the first two, so the default and
 * cancel choices are tested both as data and as real button behaviour. The tests need the
 * QApplication that a global test environment creates before they start. The responder is shared
 * by the whole process, so the test that sets it also clears it, which lets the last test reach a
 * real box.
 */
#include "common/IDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace vesk;

namespace {

// QApplication keeps references to argc and argv for its whole life, hence the statics in SetUp.
// TearDown destroys it explicitly, while the process is still intact, rather than during static
// destruction.
class AppEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "common_ui_tests";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }
    std::unique_ptr<QApplication> app;
};
// Runs during static initialization, before the tests start. GoogleTest takes ownership of the
// environment, so nothing here deletes it.
const auto *env = ::testing::AddGlobalTestEnvironment(new AppEnv);

// findChildren returns buttons in child order, which need not be the order on screen. Sorting by x
// gives the row from left to right.
QList<QPushButton *> rowOf(QWidget *form)
{
    QList<QPushButton *> row = form->findChildren<QPushButton *>();
    std::sort(row.begin(), row.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    return row;
}

// A kind of -1 means that no button of the set takes that role.
struct SetCase {
    TMsgDlgButtons buttons;
    QStringList names;
    int defaultKind, cancelKind;
};
// With Abort, Retry and Ignore, Retry is the default and Ignore answers Escape. Abort with All
// yields neither, so both kinds are -1.
const SetCase setCases[] = {
    {msgButtons({mbYes, mbNo, mbCancel}), {"Yes", "No", "Cancel"}, mbYes, mbCancel},
    {msgButtons({mbOK}), {"OK"}, mbOK, mbOK},
    {msgButtons({mbAbort, mbRetry, mbIgnore}), {"Abort", "Retry", "Ignore"}, mbRetry, mbIgnore},
    {msgButtons({mbYes, mbNo}), {"Yes", "No"}, mbYes, mbNo},
    {msgButtons({mbOK, mbCancel, mbHelp}), {"OK", "Cancel", "Help"}, mbOK, mbCancel},
    {msgButtons({mbYes, mbAll, mbPopravi}), {"Yes", "All", "Popravi"}, mbYes, -1},
    {msgButtons({mbAbort, mbAll}), {"Abort", "All"}, -1, -1},
};

TEST(MsgBox, ResponderAnswersWithDefaultAndCancelPerButtonSet)
{
    for (const SetCase &c : setCases) {
        MsgBoxRequest seen{};
        // The lambda refers to the local seen, so it must not stay installed after this loop.
        setMsgBoxResponder([&](const MsgBoxRequest &r) {
            seen = r;
            return int(mrIgnore);
        });
        EXPECT_EQ(ShowMsgBox("Continue?", mtConfirmation, c.buttons, 7, "ENG"), mrIgnore);
        EXPECT_EQ(seen.text, "Continue?");
        EXPECT_EQ(seen.helpCtx, 7);
        EXPECT_EQ(seen.defaultButton, c.defaultKind) << c.names.join(' ').toStdString();
        EXPECT_EQ(seen.cancelButton, c.cancelKind) << c.names.join(' ').toStdString();
    }
    setMsgBoxResponder({});
}

TEST(MsgBox, BuiltFormHasTheButtonRowDefaultAndEscape)
{
    for (const SetCase &c : setCases) {
        SCOPED_TRACE(c.names.join(' ').toStdString());
        std::unique_ptr<TMessageForm> form(BuildMsgBoxForm("Text", mtWarning, c.buttons, {}, "ENG"));
        const QList<QPushButton *> row = rowOf(form.get());
        QStringList names;
        for (QPushButton *b : row) {
            names << b->objectName();
            // The test for defaultKind >= 0 comes first so that -1 is never cast to a button and
            // looked up. With -1, every button must be non-default.
            EXPECT_EQ(b->isDefault(), c.defaultKind >= 0 && b->objectName() == msgButtonInfo(TMsgDlgBtn(c.defaultKind)).name);
        }
        EXPECT_EQ(names, c.names);
        form->show();
        QTest::keyClick(form.get(), Qt::Key_Escape);
        // Without a cancel button Escape must leave the form open; otherwise it closes with the
        // result of that button.
        if (c.cancelKind < 0) {
            EXPECT_TRUE(form->isVisible());
        } else {
            EXPECT_FALSE(form->isVisible());
            EXPECT_EQ(form->result(), msgButtonInfo(TMsgDlgBtn(c.cancelKind)).modalResult);
        }
    }
}

TEST(MsgBox, CaptionsResultsAndOrder)
{
    const TMsgDlgButtons ync = msgButtons({mbYes, mbNo, mbCancel});
    std::unique_ptr<TMessageForm> slo(BuildMsgBoxForm("Shranim?", mtConfirmation, ync, {}, "SLO"));
    QStringList texts;
    for (QPushButton *b : rowOf(slo.get()))
        texts << b->text();
    EXPECT_EQ(texts, QStringList({"&Da", "&Ne", QString::fromUtf8("&Prekliči")}));
    EXPECT_NE(slo->findChild<QLabel *>("Image"), nullptr);
    EXPECT_EQ(slo->findChild<QLabel *>("Message")->text(), "Shranim?");
    // click() works on a form that was never shown, so the result can be checked without an event
    // loop.
    slo->findChild<QPushButton *>("No")->click();
    EXPECT_EQ(slo->result(), mrNo);

    std::unique_ptr<TMessageForm> edit(BuildMsgBoxForm("x", mtCustom, msgButtons({mbPopravi, mbHelp}), {}, "ENG"));
    EXPECT_EQ(edit->findChild<QLabel *>("Image"), nullptr);
    edit->show();
    // Help must not close the form; the Popravi button clicked afterwards still has to set the
    // result.
    edit->findChild<QPushButton *>("Help")->click();
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->findChild<QPushButton *>("Popravi")->text(), "&Edit");
    edit->findChild<QPushButton *>("Popravi")->click();
    EXPECT_EQ(edit->result(), mrRetry);

    // A given order is the row; its first button is the default.
    std::unique_ptr<TMessageForm> ordered(
        BuildMsgBoxForm("x", mtInformation, ync, {mbCancel, mbNo, mbYes}, "ENG"));
    const QList<QPushButton *> row = rowOf(ordered.get());
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(row[0]->objectName(), "Cancel");
    EXPECT_TRUE(row[0]->isDefault());
    EXPECT_EQ(row[2]->objectName(), "Yes");
}

TEST(MsgBox, LongTextWrapsWithinHalfTheScreen)
{
    // 2000 characters, enough to need more than three lines at half the screen width.
    const QString text = QString("word ").repeated(400);
    std::unique_ptr<TMessageForm> form(BuildMsgBoxForm(text, mtError, msgButtons({mbOK}), {}, "ENG"));
    const QLabel *label = form->findChild<QLabel *>("Message");
    EXPECT_LE(label->width(), QGuiApplication::primaryScreen()->geometry().width() / 2);
    EXPECT_GT(label->height(), 3 * label->fontMetrics().height());
    EXPECT_GT(form->findChild<QPushButton *>("OK")->y(), label->geometry().bottom());
}

TEST(MsgBox, ShownBoxIsModalAndAnswersEscape)
{
    // ShowMsgBox blocks, so the key press is queued first and runs inside the event loop of the
    // box. Without it the test would wait forever.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<TMessageForm *>(w); box && box->isVisible())
                QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowMsgBox("Save?", mtConfirmation, msgButtons({mbYes, mbNo, mbCancel}), 0, "ENG"), mrCancel);
}

} // namespace
