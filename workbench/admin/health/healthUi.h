#pragma once
// Small helpers the three windows of the room share.
#include "common/IDialogs.h"

class QLineEdit;
class QLabel;

namespace vesk::health {

// fmMain's currLanguage, empty without a main window.
QString lang();
// The program's own box with OK only.
void message(const QString &text, TMsgDlgType type = mtInformation);
// The edit shows what is typed in upper case.
void upperCase(QLineEdit *edit);
// A label's text colour (red or green for verdicts; an invalid colour restores it).
void colour(QLabel *label, const QColor &text, const QColor &background = {});

} // namespace vesk::health
