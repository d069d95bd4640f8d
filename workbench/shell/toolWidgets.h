#pragma once
// Controls the tool windows build alike.
#include <QBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>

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

// The edit is at least wide enough to show `sample` (its longest usual content) whole.
inline void widenFor(QLineEdit *edit, const QString &sample)
{
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    const QMargins m = edit->textMargins();
    // 2 px of the edit's own margin on each side and one for the caret.
    const int text = edit->fontMetrics().horizontalAdvance(sample) + 2 * 2 + 1 + m.left() + m.right();
    const QSize size =
        edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(text, edit->sizeHint().height()), edit);
    edit->setMinimumWidth(std::max(size.width(), text + 2 * opt.lineWidth));
}

} // namespace vesk
