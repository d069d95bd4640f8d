#include "defaultButton.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace vesk {

namespace {

// Sees the key presses the window's children ignored: they travel up to the window.
class DefaultButtonFilter : public QObject {
public:
    DefaultButtonFilter(QWidget *window, QPushButton *button) : QObject(button), window_(window), button_(button) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o != window_ || e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) ||
            (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QPushButton *target = qobject_cast<QPushButton *>(window_->focusWidget());
        if (!target || !window_->isAncestorOf(target))
            target = button_;
        if (!target->isVisible() || !target->isEnabled())
            return false;
        target->click();
        return true;
    }

private:
    QPointer<QWidget> window_;
    QPushButton *button_;
};

} // namespace

void setDefaultButton(QWidget *window, QPushButton *button)
{
    button->setDefault(true);
    window->installEventFilter(new DefaultButtonFilter(window, button));
}

} // namespace vesk
