#pragma once
// Controls the tool windows build alike.
#include <QBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace vesk {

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

// Owner and script names are typed in capitals; the caret stays where it was.
inline void typeInCapitals(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &t) {
        const int pos = edit->cursorPosition();
        edit->setText(t.toUpper());
        edit->setCursorPosition(pos);
    });
}

} // namespace vesk
