// Where tool windows and centred dialogs open.
#include "shell/windowPlacement.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST(WindowPlacement, ToolWindowsCascadeInsideTheScreen)
{
    const QRect screen(0, 0, 1280, 1000);
    const QRect main(10, 0, 980, 420);
    struct Case {
        const char *why;
        QSize size;
        int index;
        QRect expected;
    } const cases[] = {
        {"first window: one step from the main window, below its title bar", {700, 520}, 0, {38, 60, 700, 520}},
        {"each next one a step further", {700, 520}, 2, {94, 116, 700, 520}},
        {"the cascade starts over", {700, 520}, kCascadeLength, {38, 60, 700, 520}},
        {"too low: moved up so that its bottom is on the screen", {700, 960}, 5, {178, 40, 700, 960}},
        {"taller than the screen: shrunk below the title bar", {700, 1400}, 0, {38, 32, 700, 968}},
        {"too wide: moved left, then shrunk", {1500, 300}, 0, {0, 60, 1280, 300}},
    };
    for (const Case &c : cases) {
        const QRect r = cascadedToolWindow(screen, main, c.size, c.index);
        EXPECT_EQ(r, c.expected) << c.why;
        EXPECT_TRUE(screen.contains(r.adjusted(0, -kTitleBarAllowance, 0, 0))) << c.why;
    }
    // A second screen to the right: the window stays on it.
    const QRect right(1280, 0, 1024, 768);
    EXPECT_TRUE(right.contains(cascadedToolWindow(right, QRect(1300, 10, 980, 420), {900, 700}, 3)));
}

TEST(WindowPlacement, CentredDialog)
{
    EXPECT_EQ(centredOn(QRect(0, 0, 1280, 1000), QSize(400, 200)), QPoint(440, 400));
    EXPECT_EQ(centredOn(QRect(100, 50, 800, 600), QSize(1000, 200)), QPoint(100, 250));   // wider than the screen
}
