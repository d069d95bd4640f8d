// A tool window's default button: Enter that no child takes presses it.
#include "shell/defaultButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// A tool window as the rooms build one: an edit, a grid, a memo, two buttons.
struct ToolWindow {
    QWidget window;
    QLineEdit *edit = new QLineEdit(&window);
    QTableView *grid = new QTableView(&window);
    QStandardItemModel model{2, 2};
    QPlainTextEdit *memo = new QPlainTextEdit(&window);
    QPushButton *refresh = new QPushButton(QStringLiteral("Refresh"), &window);
    QPushButton *other = new QPushButton(QStringLiteral("Other"), &window);
    int refreshes = 0, others = 0;
    ToolWindow()
    {
        auto *l = new QVBoxLayout(&window);
        for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(grid), static_cast<QWidget *>(memo),
                           static_cast<QWidget *>(refresh), static_cast<QWidget *>(other)})
            l->addWidget(w);
        grid->setModel(&model);
        grid->setCurrentIndex(model.index(0, 0));
        QObject::connect(refresh, &QPushButton::clicked, [this] { ++refreshes; });
        QObject::connect(other, &QPushButton::clicked, [this] { ++others; });
        setDefaultButton(&window, refresh);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

int argc = 1;
char arg0[] = "shell_default_button_tests";
char *argv[] = {arg0, nullptr};

TEST(DefaultButton, EnterThatNoChildTakesPressesTheDefault)
{
    QApplication app(argc, argv);
    struct Case {
        const char *why;
        int key;
        Qt::KeyboardModifiers mods;
        int refreshes, others;
    };
    const Case cases[] = {
        {"Enter in an edit refreshes", Qt::Key_Return, Qt::NoModifier, 1, 0},
        {"keypad Enter too", Qt::Key_Enter, Qt::KeypadModifier, 1, 0},
        {"Ctrl+Enter is another key", Qt::Key_Return, Qt::ControlModifier, 0, 0},
    };
    for (const Case &c : cases) {
        ToolWindow t;
        t.edit->setFocus();
        QTest::keyClick(t.edit, Qt::Key(c.key), c.mods);
        EXPECT_EQ(t.refreshes, c.refreshes) << c.why;
        EXPECT_EQ(t.others, c.others) << c.why;
    }
}

TEST(DefaultButton, WhereTheFocusIsDecides)
{
    QApplication app(argc, argv);
    {
        ToolWindow t; // a grid row chosen, no cell open: the window's default
        t.grid->setFocus();
        QTest::keyClick(t.grid, Qt::Key_Return);
        EXPECT_EQ(t.refreshes, 1);
    }
    {
        ToolWindow t; // a memo takes Enter as a new line
        t.memo->setFocus();
        QTest::keyClick(t.memo, Qt::Key_Return);
        EXPECT_EQ(t.refreshes, 0);
        EXPECT_EQ(t.memo->blockCount(), 2);
    }
    {
        ToolWindow t; // a focused button is pressed itself, as in a dialog
        t.other->setFocus();
        QTest::keyClick(t.other, Qt::Key_Return);
        EXPECT_EQ(t.others, 1);
        EXPECT_EQ(t.refreshes, 0);
    }
    {
        ToolWindow t; // an open cell editor keeps Enter: it commits the typed value
        t.grid->setFocus();
        t.grid->edit(t.model.index(0, 0));
        auto *editor = t.grid->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("x"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view commits a closed editor queued
        EXPECT_EQ(t.model.index(0, 0).data().toString(), QStringLiteral("x"));
        EXPECT_EQ(t.refreshes, 0);
    }
    {
        ToolWindow t; // a disabled default does nothing
        t.refresh->setEnabled(false);
        t.edit->setFocus();
        QTest::keyClick(t.edit, Qt::Key_Return);
        EXPECT_EQ(t.refreshes, 0);
    }
}

} // namespace
