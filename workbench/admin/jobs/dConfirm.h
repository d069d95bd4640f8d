#pragma once
// "Confirmation": who starts or stops the lock or audit server, and why.
// The texts are Slovene in both interface languages.
//
//   TConfirmOutput c = TdlgConfirm::GetConfirmation(true);
//   if (c.Confirm) log(c.SurnameName, c.Reason);
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vesk {

struct TConfirmOutput {
    bool Confirm = false;
    QString SurnameName;
    QString Reason;
};

class TdlgConfirm : public QDialog {
    Q_OBJECT
public:
    explicit TdlgConfirm(QWidget *parent = nullptr);

    // Shows the dialog modally; a reason is needed for a stop.
    static TConfirmOutput GetConfirmation(bool ANeededReason);
    // When set, GetConfirmation asks it instead of showing the dialog (tests).
    static std::function<TConfirmOutput(bool neededReason)> responder;

    QLabel *laNameSurname, *laReason;
    QLineEdit *edNameSurname, *edReason;
    QPushButton *btOK, *btCancel;
    bool FNeededReason = false;

public slots:
    void CanConfirm();
};

} // namespace vesk
