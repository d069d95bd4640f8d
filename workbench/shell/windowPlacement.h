#pragma once
// Where new windows open: tool windows cascade from the main window and stay
// whole inside its screen; dialogs laid out "centred" sit in the middle of it.
// Plain geometry, no widgets: the shell applies it when a window first shows.
#include <QRect>
#include <QSize>

class QWidget;

namespace vesk {

// Room kept above a window for the title bar a window manager adds.
constexpr int kTitleBarAllowance = 32;
// Step between cascaded windows, and how many steps before the cascade starts over.
constexpr int kCascadeStep = 28;
constexpr int kCascadeLength = 10;

// The geometry (client area) of the `index`-th tool window of client size `size`,
// cascaded from `anchor` (the main window's frame) and shrunk and moved so that
// it and its title bar lie inside `screen` (the available area).
QRect cascadedToolWindow(const QRect &screen, const QRect &anchor, QSize size, int index);

// The top-left corner that centres a window of frame size `size` on `screen`.
QPoint centredOn(const QRect &screen, QSize size);

// Centres `w` on the screen it is on (the primary screen before it has one).
void centreOnScreen(QWidget *w);

} // namespace vesk
