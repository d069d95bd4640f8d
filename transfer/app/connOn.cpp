/*
 * Asks for user, password and database and logs in through prijava(). Each showing refills the
 * fields from the program state; if a password is there and automatic login is on, a timer presses
 * the connect button. A failed attempt leaves the dialog open, while success sets lConnect,
 * optionally saves the settings and accepts. A supervised run, which has no user to answer, is
 * ended with kExitNoLogin where the dialog would otherwise wait.
 */
#include "connOn.h"

#include "common/IDialogs.h"
#include "common/iKript.h"
#include "common/profile.h"
#include "common/supervised.h"
#include "qmtContext.h"
#include "qmtStartup.h"

#include "db/oci/logon_names.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

// Builds the widgets and connections but puts no login data into them; that happens in
// FormActivate() on showing. The widgets are owned by the dialog through their Qt parent.
TfmConnectOn::TfmConnectOn(QmtContext &c, QWidget *parent) : QDialog(parent), c_(c)
{
    setObjectName(QStringLiteral("fmConnectOn"));
    setWindowTitle(QStringLiteral("Connect"));
    // A supervised run never leaves it waiting (FormActivate, btConnectClick).
    setProperty("veskAnswersItself", true);
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    cbDatabases = new QComboBox(this);
    cbDatabases->setObjectName(QStringLiteral("cbDatabases"));
    cbDatabases->setEditable(true);
    cbShraniNastavitev = new QCheckBox(QStringLiteral("Shrani nastavitev"), this);
    cbShraniNastavitev->setObjectName(QStringLiteral("cbShraniNastavitev"));
    btConnect = new QPushButton(QStringLiteral("&Prijava"), this);
    btConnect->setObjectName(QStringLiteral("btConnect"));
    btConnect->setDefault(true);
    btExit = new QPushButton(QStringLiteral("&Izhod"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    tiAuto = new QTimer(this);
    tiAuto->setInterval(500);
    // Single shot, so one showing makes at most one automatic attempt, and a failed login is not
    // repeated every half second.
    tiAuto->setSingleShot(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Uporabnik:"), edUser);
    form->addRow(QStringLiteral("Geslo:"), edPassword);
    form->addRow(QStringLiteral("Baza:"), cbDatabases);
    form->addRow(QString(), cbShraniNastavitev);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btConnect);
    buttons->addWidget(btExit);
    auto *l = new QVBoxLayout(this);
    l->addLayout(form);
    l->addLayout(buttons);

    // Opens at a size where every field and button can be read, and never smaller.
    edUser->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 18);
    l->setSizeConstraint(QLayout::SetMinimumSize);
    resize(sizeHint());

    connect(btConnect, &QPushButton::clicked, this, &TfmConnectOn::btConnectClick);
    connect(btExit, &QPushButton::clicked, this, &TfmConnectOn::btExitClick);
    connect(tiAuto, &QTimer::timeout, this, &TfmConnectOn::tiAutoTimer);
}

// Each show event refills the fields, so text typed before the dialog was hidden is replaced by
// the values of the state.
void TfmConnectOn::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormActivate();
}

void TfmConnectOn::FormActivate()
{
    const QmtState &st = c_.st;
    lConnect = false;
    edUser->setText(st.currUser);
    edPassword->setText(st.currPassword);
    // Without this a second showing would list the database names twice.
    cbDatabases->clear();
    cbDatabases->addItems(db::logonDatabaseNames());
    // The local demo database serves a user without an Oracle client.
    const QString server = st.currServer.isEmpty() ? QStringLiteral("DEMO") : st.currServer;
    // The match ignores case, so "demo" selects a listed "DEMO". A server that is not in the list
    // is put into the edit field instead.
    int i = cbDatabases->findText(server, Qt::MatchFixedString);
    if (i >= 0)
        cbDatabases->setCurrentIndex(i);
    else
        cbDatabases->setEditText(server);
    // No event loop here: a close that arrived while the dialog is still being
    // shown would come before exec()'s loop and leave it waiting for ever.
    if (!edPassword->text().isEmpty() && st.p_autoConnect)
        tiAuto->start();
    else if (supervisedRun())
        endSupervisedRun(kExitNoLogin, QStringLiteral("Connect: no automatic login for ") + edUser->text() +
                                           QLatin1Char('@') + cbDatabases->currentText() +
                                           QStringLiteral(", the dialog would wait for a user"));
}

// Goes through the button's handler, so automatic and manual logins share the same error messages
// and the same end of a supervised run.
void TfmConnectOn::tiAutoTimer()
{
    tiAuto->stop();
    btConnectClick();
}

// Works from what the fields hold now, not from the state, so the user's edits count. After a
// failed login it returns without closing the dialog.
void TfmConnectOn::btConnectClick()
{
    lConnect = false;
    const QString user = edUser->text(), password = edPassword->text(), database = cbDatabases->currentText();
    QString err;
    if (!prijava(c_, user, password, database, &err)) {
        c_.ui.inform(QStringLiteral("NEDOVOLJEN DOSTOP") + c_.st.p_crlf + err);
        if (supervisedRun())
            endSupervisedRun(kExitNoLogin, QStringLiteral("Connect: the login of ") + user + QLatin1Char('@') +
                                               database + QStringLiteral(" failed"));
        return;
    }
    // Set before the settings are saved: a problem with saving is reported, but the login stands
    // and accept() is still reached.
    lConnect = true;
    if (cbShraniNastavitev->isChecked()) {
        // A failed save is not a failed login: say what failed.
        bool saved = false;
        QString why;
        try {
            ProfileFile ini(TKript::iniFileName());
            // The password is stored only after the settings have been saved.
            saved = ShraniNastavitev(c_.st, ini);
            if (saved)
                TKript::shraniGeslo(database, user, password, QStringLiteral("*"));
        } catch (const TKriptError &e) {
            // shraniGeslo() may throw after saved has become true, so it is reset here. If
            // ShraniNastavitev() merely returns false, why stays empty and the message names just
            // the file.
            saved = false;
            why = e.message();
        }
        if (!saved)
            c_.ui.inform(QStringLiteral("Nastavitve ni mogoče shraniti v ") + TKript::iniFileName() +
                         (why.isEmpty() ? QString() : c_.st.p_crlf + why));
    }
    accept();
}

// lConnect is false here, since a successful login has already closed the dialog through accept().
void TfmConnectOn::btExitClick()
{
    reject();
}

} // namespace vesk
