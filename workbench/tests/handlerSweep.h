#pragma once
// A sweep over a window's handlers while the database refuses: on every page
// of its tab widgets each visible, enabled button is pressed once with the next
// statement failing. No error may get past the handlers to the application's
// last guard, and no wait cursor may stay. Dialogs other than message boxes
// (file choosers, confirmations) are cancelled as they open; buttons that close
// the window are left out.
//   wbtest::sweepHandlers(window);
// sweepWindows does it for each window a list opens, one after the other.
#include "common/guardedApplication.h"
#include "db/local/testhooks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <span>

namespace vesk::wbtest {

inline void sweepHandlers(QWidget *window, const QStringList &skip = {})
{
    const int before = GuardedApplication::escapedCount();
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
    closer.start(10);
    static const QRegularExpression closing(QStringLiteral("exit|konec|izhod|close|zapri"),
                                            QRegularExpression::CaseInsensitiveOption);
    QPointer<QWidget> w(window);
    QSet<QAbstractButton *> pressed;
    const auto sweepShown = [&] {
        if (!w)
            return;
        QList<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            buttons << b;
        for (const QPointer<QAbstractButton> &b : buttons) {
            if (!w || !b || pressed.contains(b) || !b->isVisible() || !b->isEnabled() ||
                skip.contains(b->objectName()) || closing.match(b->objectName()).hasMatch() ||
                closing.match(b->text()).hasMatch())
                continue;
            pressed.insert(b);
            SCOPED_TRACE(b->objectName().toStdString() + " " + b->text().toStdString());
            db::local::testing::failNext(QString(), 942, QStringLiteral("table or view does not exist"));
            b->click();
            QCoreApplication::processEvents();
            db::local::testing::clear();
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(GuardedApplication::escapedCount(), before);
        }
    };
    sweepShown();
    QList<QPointer<QTabWidget>> tabs;
    if (w)
        for (QTabWidget *t : w->findChildren<QTabWidget *>())
            tabs << t;
    for (const QPointer<QTabWidget> &t : tabs)
        for (int i = 0; t && w && i < t->count(); ++i) {
            t->setCurrentIndex(i);
            QCoreApplication::processEvents();
            sweepShown();
        }
    EXPECT_EQ(GuardedApplication::escapedCount(), before);
}

inline void sweepWindows(std::span<const std::function<QWidget *()>> windows)
{
    for (const auto &open : windows) {
        QPointer<QWidget> w = open();
        SCOPED_TRACE(w->metaObject()->className());
        w->show();
        QCoreApplication::processEvents();
        sweepHandlers(w);
        delete w.data();
        QCoreApplication::processEvents();
    }
}

} // namespace vesk::wbtest
