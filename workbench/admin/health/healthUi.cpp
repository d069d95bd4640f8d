/*
 * Shared helpers of the health windows for language, message box, upper-case typing and label
 * colours.
 */
#include "admin/health/healthUi.h"

#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>

namespace vesk::health {

QString lang()
{
    return fmMain ? fmMain->currLanguage : QString();
}

void message(const QString &text, TMsgDlgType type)
{
    ShowMsgBox(text, type, msgButtons({mbOK}), 0, lang());
}

void upperCase(QLineEdit *e)
{
    // textEdited comes from typing, not from setText, so the slot does not call itself. The cursor
    // is put back because setText moves it to the end.
    QObject::connect(e, &QLineEdit::textEdited, e, safeSlot([e](const QString &t) {
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
    }));
}

void colour(QLabel *label, const QColor &text, const QColor &background)
{
    QString style;
    if (text.isValid())
        style += QStringLiteral("color: %1;").arg(text.name());
    if (background.isValid())
        style += QStringLiteral("background-color: %1;").arg(background.name());
    label->setStyleSheet(style);
}

} // namespace vesk::health
