#pragma once
// A window test of the handlers' boundary: every button and menu item of a
// window is pressed as a user would, while the database fails under it.
// Each handler must end on its own (its error shown in the message box),
// never by an exception that leaves it through Qt's frames.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace vesk::devtools::handlertest {

// Presses every visible, enabled button and triggers every enabled menu item of
// `window` whose object name or text is not in `skip` (those that open a file
// dialog or a modal window, or close the window). Returns what was pressed.
inline QStringList pressEveryHandler(QWidget *window, const QStringList &skip)
{
    QStringList pressed;
    const auto skipped = [&skip](const QString &name, const QString &text) {
        QString plain = text;
        plain.remove(QLatin1Char('&'));
        return name.isEmpty() && plain.trimmed().isEmpty() ? true
                                                          : skip.contains(name) || skip.contains(plain.trimmed());
    };
    // Watched from the start: a handler may delete widgets the list still names.
    QList<QPointer<QAbstractButton>> buttons;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        buttons << b;
    QList<QPointer<QAction>> actions;
    for (QAction *a : window->findChildren<QAction *>())
        actions << a;
    for (const QPointer<QAbstractButton> &b : std::as_const(buttons)) {
        if (!b || !window->isVisible() || !b->isVisibleTo(window) || !b->isEnabled() || skipped(b->objectName(), b->text()))
            continue;
        pressed << (b->objectName().isEmpty() ? b->text() : b->objectName());
        b->click();
        QApplication::processEvents();
    }
    for (const QPointer<QAction> &a : std::as_const(actions)) {
        if (!a || !window->isVisible() || !a->isEnabled() || a->menu() || a->isSeparator() ||
            skipped(a->objectName(), a->text()))
            continue;
        pressed << a->text();
        a->trigger();
        QApplication::processEvents();
    }
    return pressed;
}

} // namespace vesk::devtools::handlertest
