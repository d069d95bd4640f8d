#pragma once
// The icon buttons on the tool bar of the script tool windows.
#include <QBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace vesk::devtools {

// An auto-raised icon button of `window` added to `bar`; tests find it by `name`.
inline QToolButton *addToolButton(QWidget *window, QBoxLayout *bar, const char *name, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(window);
    b->setObjectName(QLatin1String(name));
    b->setIcon(window->style()->standardIcon(icon));
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

} // namespace vesk::devtools
