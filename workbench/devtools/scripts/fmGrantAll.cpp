#include "devtools/scripts/fmGrantAll.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/qtext.h"
#include "common/supervised.h"
#include "devtools/scripts/grantAll.h"
#include "shell/fmMain.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace vesk {

using devtools::guard;

TfmGrantAll::TfmGrantAll(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmGrantAll"));
    setAttribute(Qt::WA_DeleteOnClose);
    edOwner = new QLineEdit;
    edOwner->setReadOnly(true);
    edFilter = new QLineEdit(QStringLiteral("%"));
    edTip = new QLineEdit(QStringLiteral("TABLE,PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY"));
    edPravice = new QLineEdit(QStringLiteral("ALL"));
    edUporabnik = new QLineEdit(QStringLiteral("ZDR"));
    rbGrant = new QRadioButton(QStringLiteral("Grant"));
    rbGrant->setChecked(true);
    rbRevoke = new QRadioButton(QStringLiteral("Revoke"));
    btGrantee = new QPushButton(QStringLiteral("Start"));
    btExit = new QPushButton(QStringLiteral("Exit"));
    laAction = new QLabel;
    meError = new QPlainTextEdit;
    meError->setReadOnly(true);
    meError->hide();
    tiAuto = new QTimer(this);
    tiAuto->setInterval(1000);
    tiAuto->setSingleShot(true);

    auto *l = new QGridLayout(this);
    const char *labels[] = {"Owner:", "Filter:", "Type:", "Rights:", "User:"};
    QLineEdit *edits[] = {edOwner, edFilter, edTip, edPravice, edUporabnik};
    for (int i = 0; i < 5; ++i) {
        auto *lab = new QLabel(QLatin1String(labels[i]));
        lab->setObjectName(QStringLiteral("la%1").arg(i));
        l->addWidget(lab, i, 0);
        l->addWidget(edits[i], i, 1, 1, 2);
    }
    l->addWidget(rbGrant, 5, 0);
    l->addWidget(rbRevoke, 5, 1);
    l->addWidget(laAction, 6, 0, 1, 3);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(btGrantee);
    b->addWidget(btExit);
    l->addLayout(b, 7, 0, 1, 3);
    l->addWidget(meError, 8, 0, 1, 3);
    connect(btGrantee, &QPushButton::clicked, this, guard(this, &TfmGrantAll::btGranteeClick));
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(tiAuto, &QTimer::timeout, this, guard(this, &TfmGrantAll::tiAutoTimer));

    // The type list shows whole, however wide the font draws it.
    edTip->setMinimumWidth(edTip->fontMetrics().horizontalAdvance(edTip->text() + QStringLiteral("  ")) + 8);

    // FormCreate
    laAction->clear();
    resize(460, 252);
    setLanguage();
    if (edOwner->text().isEmpty() && fmMain)
        edOwner->setText(fmMain->currOwner.toUpper());
    pAuto = false;
}

void TfmGrantAll::setLanguage()
{
    const QString lg = fmMain ? fmMain->currLanguage : QString();
    setWindowTitle(langText(lg, "Grant/Revoke Rights ", "Pravice"));
    if (!isSlovene(lg))
        return;
    const char *slo[] = {"Lastnik:", "Filter:", "Tip:", "Pravice:", "Uporabnik:"};
    for (int i = 0; i < 5; ++i)
        if (auto *lab = findChild<QLabel *>(QStringLiteral("la%1").arg(i)))
            lab->setText(QString::fromUtf8(slo[i]));
    rbGrant->setText(QStringLiteral("Dodaj"));
    rbRevoke->setText(QStringLiteral("Odvzemi"));
    if (fmMain) {
        btGrantee->setText(fmMain->nizStart);
        btExit->setText(fmMain->nizExit);
    }
}

void TfmGrantAll::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (pAuto)
        tiAuto->start();
}

void TfmGrantAll::tiAutoTimer()
{
    tiAuto->stop();
    btGranteeClick();
    // An unattended run that met errors stays open with their list, as other
    // jobs do; a supervised run writes the list to its log and goes on.
    if (laAction->text() == QLatin1String("OK")) {
        close();
    } else if (supervisedRun()) {
        superviseLog(QStringLiteral("GRANT ") + edOwner->text() + QLatin1Char(' ') + edUporabnik->text() +
                     QStringLiteral(" failed:\n") + meError->toPlainText());
        close();
    }
}

void TfmGrantAll::btGranteeClick()
{
    meError->clear();
    meError->hide();
    resize(width(), 252);
    if (!fmMain)
        return;
    devtools::GrantRequest req;
    req.filter = edFilter->text();
    req.action = rbGrant->isChecked() ? QStringLiteral("GRANT") : QStringLiteral("REVOKE");
    req.grantee = edUporabnik->text();
    req.types = edTip->text();
    req.rights = edPravice->text();
    req.owner = edOwner->text().toUpper();
    laAction->setText(QStringLiteral("WORKING"));
    QApplication::processEvents();
    const QString out = devtools::runGrants(*fmMain->osOracle, fmMain->connUser, req);
    if (out == QLatin1String("OK")) {
        laAction->setText(QStringLiteral("OK"));
    } else {
        laAction->setText(QStringLiteral("ERRORS"));
        meError->setPlainText(out);
        meError->show();
        resize(width(), 520);
    }
}

} // namespace vesk
