#include "shell/windowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vesk {

QRect cascadedToolWindow(const QRect &screen, const QRect &anchor, QSize size, int index)
{
    const int step = kCascadeStep * (index % kCascadeLength + 1);
    size.setWidth(std::min(size.width(), screen.width()));
    size.setHeight(std::min(size.height(), screen.height() - kTitleBarAllowance));
    int x = anchor.left() + step, y = anchor.top() + step + kTitleBarAllowance;
    x = std::clamp(x, screen.left(), screen.right() + 1 - size.width());
    y = std::clamp(y, screen.top() + kTitleBarAllowance, screen.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

QPoint centredOn(const QRect &screen, QSize size)
{
    return QPoint(screen.left() + std::max(0, (screen.width() - size.width()) / 2),
                  screen.top() + std::max(0, (screen.height() - size.height()) / 2));
}

void centreOnScreen(QWidget *w)
{
    QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QSize frame = w->frameGeometry().size().expandedTo(w->sizeHint());
    w->move(centredOn(s->availableGeometry(), frame));
}

} // namespace vesk
