#include "shell/CThemedDBGrid.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace vesk;

TEST(GridWheel, StepsByModifiers)
{
    struct Case {
        bool down;
        Qt::KeyboardModifiers mods;
        int step;
    } cases[] = {
        {true, Qt::NoModifier, 2},
        {true, Qt::ShiftModifier, 1},
        {true, Qt::ControlModifier, 9},
        {true, Qt::ControlModifier | Qt::ShiftModifier, 9},
        {false, Qt::NoModifier, -2},
        {false, Qt::ShiftModifier, -1},
        {false, Qt::ControlModifier, -9},
        {false, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {false, Qt::ControlModifier | Qt::AltModifier, -2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wheelStep(c.down, c.mods, 10), c.step) << c.down << " " << int(c.mods);
}

namespace {
class EditModel : public QStandardItemModel {
    Q_OBJECT
public:
    using QStandardItemModel::QStandardItemModel;
    int state = dsBrowse;
    int cancels = 0;
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Vertical && role == RowStateRole)
            return state;
        return QStandardItemModel::headerData(section, o, role);
    }
    Q_INVOKABLE void Cancel()
    {
        ++cancels;
        state = dsBrowse;
    }
};

int argc = 1;
char arg0[] = "grid_test";
char *argv[] = {arg0, nullptr};
} // namespace

TEST(GridWheel, TurnCancelsPendingEditThenMoves)
{
    QApplication app(argc, argv);
    EditModel model(30, 2);
    TThemedDBGrid grid;
    grid.setModel(&model);
    grid.resize(300, 200);
    grid.show();
    grid.setCurrentIndex(model.index(5, 1));
    model.state = dsEdit;

    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &down);
    EXPECT_EQ(model.cancels, 1);
    EXPECT_EQ(grid.currentIndex().row(), 7);
    EXPECT_EQ(grid.currentIndex().column(), 1);

    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ShiftModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &up);
    EXPECT_EQ(model.cancels, 1);   // browse state: nothing to cancel
    EXPECT_EQ(grid.currentIndex().row(), 6);

    for (int i = 0; i < 10; ++i)
        QApplication::sendEvent(grid.viewport(), &up);
    EXPECT_EQ(grid.currentIndex().row(), 0);   // stops at the first row
    EXPECT_FALSE(grid.FAllowTitleClick);
    EXPECT_TRUE(TThemedDBGrid::Create(nullptr)->FAllowTitleClick);
    (void)grid.grab();   // paints titles and indicator without failing
}

TEST(GridTitles, HotAndPressedTitleCells)
{
    QApplication app(argc, argv);
    QStandardItemModel model(5, 3);
    std::unique_ptr<TThemedDBGrid> coded(TThemedDBGrid::Create(nullptr));
    TThemedDBGrid laidOut;
    for (TThemedDBGrid *grid : {coded.get(), &laidOut}) {
        SCOPED_TRACE(grid->FAllowTitleClick ? "created in code" : "laid out");
        grid->setModel(&model);
        grid->resize(400, 200);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid));
        QWidget *titles = grid->horizontalHeader()->viewport();
        const int x = grid->horizontalHeader()->sectionViewportPosition(1) + 20;
        QTest::mouseMove(titles, QPoint(10, 5));
        EXPECT_EQ(grid->FPaintInfo.MouseInCol, 0);
        QTest::mouseMove(titles, QPoint(x, 5));
        EXPECT_EQ(grid->FPaintInfo.MouseInCol, 1);
        QTest::mousePress(titles, Qt::LeftButton, Qt::NoModifier, QPoint(x, 5));
        EXPECT_EQ(grid->FPaintInfo.ColPressed, grid->FAllowTitleClick);
        EXPECT_EQ(grid->FPaintInfo.ColPressedIdx, grid->FAllowTitleClick ? 1 : -1);
        (void)grid->grab();   // paints the pressed or hot title
        QTest::mouseRelease(titles, Qt::LeftButton, Qt::NoModifier, QPoint(x, 5));
        EXPECT_FALSE(grid->FPaintInfo.ColPressed);
        EXPECT_EQ(grid->FPaintInfo.ColPressedIdx, -1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(grid->horizontalHeader(), &leave);
        EXPECT_EQ(grid->FPaintInfo.MouseInCol, -1);
        grid->hide();
    }
}

namespace {
// A result model that knows its fields' display widths (in characters), as the
// worksheet's does; -1 leaves a column to be measured.
class WidthModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    QList<int> chars;
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == DisplayWidthRole && section < chars.size() && chars[section] >= 0)
            return chars[section];
        return QStandardItemModel::headerData(section, o, role);
    }
};
} // namespace

TEST(GridColumns, SizedByDisplayWidthAndTitleWithinTheView)
{
    QApplication app(argc, argv);
    TThemedDBGrid grid;
    grid.resize(800, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    WidthModel model(0, 5);
    model.setHorizontalHeaderLabels({"SCRIPT_COUNTER", "S", "OBJECT_TYPE", "NOTE", "SCRIPT_CONT"});
    model.chars = {10, 1, 19, -1, 4000};
    model.appendRow({new QStandardItem("1"), new QStandardItem("N"), new QStandardItem("PACKAGE BODY"),
                     new QStandardItem("a note of some forty characters, or so .."), new QStandardItem("x")});
    grid.setModel(&model);
    const QFontMetrics cell = grid.fontMetrics(), title = grid.horizontalHeader()->fontMetrics();
    auto whole = [&](int column, const QString &text, const QFontMetrics &fm) {
        return grid.columnWidth(column) >= fm.horizontalAdvance(text);
    };
    EXPECT_TRUE(whole(0, "SCRIPT_COUNTER", title));                 // the title is wider than the field
    EXPECT_TRUE(whole(2, "PACKAGE BODY", cell));                   // the field's width
    EXPECT_GE(grid.columnWidth(2), 19 * cell.averageCharWidth());
    EXPECT_TRUE(whole(3, "a note of some forty characters, or so ..", cell));   // measured
    EXPECT_LT(grid.columnWidth(1), grid.columnWidth(0));
    EXPECT_LE(grid.columnWidth(4), grid.viewport()->width());      // a long field stays within the view

    // The user's width stays until the model is reset.
    grid.setColumnWidth(2, 33);
    model.appendRow(new QStandardItem("2"));
    EXPECT_EQ(grid.columnWidth(2), 33);
}

#include "test_grid.moc"
