#pragma once
// Tool windows are no dialogs, so Qt gives them no default button. This is the
// one way a tool window gets one: Return or Enter that no child of `window`
// takes presses `button` (a line edit or a grid passes the key on; an open cell
// editor, a text editor or an open list keeps it). As in a dialog, a focused
// push button is pressed itself. A hidden or disabled default does nothing.
//   setDefaultButton(this, btRefresh);
class QPushButton;
class QWidget;

namespace vesk {

void setDefaultButton(QWidget *window, QPushButton *button);

} // namespace vesk
