/*
 * Asks the user for a name and, where needed, a reason, and hands both back as a TConfirmOutput.
 * GetConfirmation sets FNeededReason on a fresh dialog and runs it modally; each edit of a text
 * calls CanConfirm, which enables or disables btOK by the rule in jobs::canConfirm. A responder,
 * when set, takes the place of the dialog altogether.
 */
#include "admin/jobs/dConfirm.h"

#include "admin/jobs/jobRules.h"
#include "shell/slotGuard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vesk {

std::function<TConfirmOutput(bool)> TdlgConfirm::responder;

TdlgConfirm::TdlgConfirm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgConfirm"));
    setWindowTitle(QStringLiteral("Confirmation"));
    auto *grid = new QGridLayout(this);
    laNameSurname = new QLabel(QStringLiteral("Priimek in ime:"), this);
    laReason = new QLabel(QStringLiteral("Razlog:"), this);
    edNameSurname = new QLineEdit(this);
    edNameSurname->setObjectName(QStringLiteral("edNameSurname"));
    edReason = new QLineEdit(this);
    edReason->setObjectName(QStringLiteral("edReason"));
    for (QLineEdit *e : {edNameSurname, edReason}) {
        e->setMaxLength(200);
        e->setMinimumWidth(320);
        connect(e, &QLineEdit::textChanged, this, safeSlot(this, &TdlgConfirm::CanConfirm));
    }
    btOK = new QPushButton(QStringLiteral("V redu"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    // No textChanged comes for the fields as they start out empty, so the button has to begin
    // disabled; CanConfirm enables it later.
    btOK->setEnabled(false);
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Prekliči"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(laNameSurname, 0, 0);
    grid->addWidget(edNameSurname, 0, 1);
    grid->addWidget(laReason, 1, 0);
    grid->addWidget(edReason, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    // A dialog's border: neither sized nor minimised nor maximised.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void TdlgConfirm::CanConfirm()
{
    btOK->setEnabled(jobs::canConfirm(edNameSurname->text(), edReason->text(), FNeededReason));
}

TConfirmOutput TdlgConfirm::GetConfirmation(bool ANeededReason)
{
    // Has to come before the dialog is built, so that a set responder needs no window.
    if (responder)
        return responder(ANeededReason);
    TdlgConfirm dlg;
    dlg.FNeededReason = ANeededReason;
    const bool ok = dlg.exec() == QDialog::Accepted;
    // The texts come back after a cancel too, so Confirm must be looked at before they are used.
    return {ok, dlg.edNameSurname->text(), dlg.edReason->text()};
}

} // namespace vesk
