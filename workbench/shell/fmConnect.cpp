#include "shell/fmConnect.h"

#include "common/IDialogs.h"
#include "common/supervised.h"
#include "common/iKript.h"
#include "common/paths.h"
#include "common/profile.h"
#include "db/oracle.h"
#include "db/oci/logon_names.h"
#include "shell/fmMain.h"
#include "shell/mainDb.h"
#include "shell/windowPlacement.h"
#include "shell/slotGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

namespace {
AliasListFn g_aliasList = nullptr;
} // namespace

void setAliasListProvider(AliasListFn fn) { g_aliasList = fn; }

QStringList aliasList() { return g_aliasList ? g_aliasList() : db::logonDatabaseNames(); }

QString logonDatabase(const QString &aliasFile, const QString &alias)
{
    const QString file = resolvePath(aliasFile);
    if (!QFileInfo(file).isFile())
        return alias;
    const QString db = ProfileFile(file).readString(QStringLiteral("ALIAS"), alias);
    return db.isEmpty() ? alias : db;
}

TfmConnect::TfmConnect(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmConnect"));
    setWindowTitle(QStringLiteral("Connect"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);

    edUser = new QLineEdit(this);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    cbDatabases = new QComboBox(this);
    cbDatabases->setEditable(false);
    cbConnect = new QCheckBox(QStringLiteral("Save "), this);
    cbSysdba = new QCheckBox(QStringLiteral("Sysdba"), this);
    btConnect = new QPushButton(QStringLiteral("&Connect"), this);
    btConnect->setDefault(true);
    btExit = new QPushButton(QStringLiteral("&Exit"), this);
    laUser = new QLabel(QStringLiteral("User:"), this);
    laPassword = new QLabel(QStringLiteral("Password:"), this);
    laDatabase = new QLabel(QStringLiteral("Database:"), this);
    for (QWidget *w : {static_cast<QWidget *>(edUser), static_cast<QWidget *>(edPassword),
                       static_cast<QWidget *>(cbDatabases)})
        w->setMinimumWidth(200);
    edUser->setObjectName(QStringLiteral("edUser"));
    edPassword->setObjectName(QStringLiteral("edPassword"));
    cbDatabases->setObjectName(QStringLiteral("cbDatabases"));
    btConnect->setObjectName(QStringLiteral("btConnect"));
    btExit->setObjectName(QStringLiteral("btExit"));

    auto *form = new QFormLayout;
    form->addRow(laUser, edUser);
    form->addRow(laPassword, edPassword);
    form->addRow(laDatabase, cbDatabases);
    auto *checks = new QHBoxLayout;
    checks->addWidget(cbConnect);
    checks->addWidget(cbSysdba);
    checks->addStretch();
    form->addRow(QString(), checks);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(btConnect, QDialogButtonBox::AcceptRole);
    buttons->addButton(btExit, QDialogButtonBox::RejectRole);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // A supervised run never leaves it waiting (showEvent, btConnectClick).
    setProperty("veskAnswersItself", true);
    tiAuto = new QTimer(this);
    tiAuto->setInterval(1000);
    tiAuto->setSingleShot(true);
    connect(tiAuto, &QTimer::timeout, this, safeSlot(this, &TfmConnect::tiAutoTimer));
    connect(btConnect, &QPushButton::clicked, this, safeSlot(this, &TfmConnect::btConnectClick));
    connect(btExit, &QPushButton::clicked, this, safeSlot(this, &TfmConnect::btExitClick));
    FormCreate();
}

void TfmConnect::FormCreate()
{
    napakaConn = QStringLiteral("ACCESS DENIED ");
    if (fmMain && fmMain->currLanguage == QLatin1String("SLO")) {
        cbConnect->setText(QStringLiteral("Shrani:"));
        laUser->setText(QStringLiteral("Uporabnik:"));
        laPassword->setText(QStringLiteral("Geslo:"));
        laDatabase->setText(QStringLiteral("Baza:"));
        btConnect->setText(QStringLiteral("Prijava"));
        btExit->setText(QStringLiteral("Izhod"));
        napakaConn = QStringLiteral("NEDOVOLJEN DOSTOP ");
    }
    FSaveLoginData = false;
}

void TfmConnect::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
    if (!m_activated) {
        m_activated = true;
        FormActivate();
        // Without an automatic login the dialog would wait for a user.
        if (supervisedRun() && !tiAuto->isActive()) {
            endSupervisedRun(kExitNoLogin, QStringLiteral("Connect: no automatic login for ") + edUser->text() +
                                               QStringLiteral(", the dialog would wait for a user"));
            QTimer::singleShot(0, this, &QDialog::reject);
        }
    }
}

void TfmConnect::FormActivate()
{
    if (!fmMain)
        return;
    edUser->setText(fmMain->connUser);
    edPassword->setText(fmMain->connUser.toUpper() == QLatin1String("VESK_UTIL") ? fmMain->connPasswordUtil
                                                                                : fmMain->connPassword);
    cbDatabases->clear();
    for (const QString &a : aliasList())
        cbDatabases->addItem(a.toUpper());
    cbDatabases->setCurrentIndex(cbDatabases->count() > 0 ? 0 : -1);
    if (!fmMain->connServer.isEmpty())
        cbDatabases->setCurrentIndex(cbDatabases->findText(fmMain->connServer, Qt::MatchFixedString));
    else if (const int demo = cbDatabases->findText(QStringLiteral("DEMO"), Qt::MatchFixedString); demo >= 0)
        cbDatabases->setCurrentIndex(demo);  // the local demo database (scripts/demo) when no alias is configured
    if (!edUser->text().isEmpty())
        edPassword->setFocus();
}

void TfmConnect::tiAutoTimer()
{
    tiAuto->stop();
    btConnect->click();
}

void TfmConnect::btConnectClick()
{
    // A supervised run has no user to try again.
    if (!tryConnect() && supervisedRun()) {
        endSupervisedRun(kExitNoLogin, QStringLiteral("Connect: the login of ") + edUser->text() + QLatin1Char('@') +
                                           cbDatabases->currentText() + QStringLiteral(" failed"));
        reject();
    }
}

bool TfmConnect::tryConnect()
{
    const QString lang = fmMain ? fmMain->currLanguage : QString();
    const QString user = edUser->text();
    const QString password = edPassword->text();
    const QString alias = cbDatabases->currentIndex() >= 0 ? cbDatabases->currentText() : QString();
    if (password.isEmpty() || alias.isEmpty()) {
        ShowMsgBox(QStringLiteral("Prazno geslo ali baza!"), mtError, msgButtons({mbOK}), 0, lang);
        return false;
    }
    const QString aliasDir = fmMain ? fmMain->currTALVOREDir : withTrailingSlash(appDir());
    const QString database = logonDatabase(aliasDir + QStringLiteral("TNSNAMES.INI"), alias);
    const QString brk = QStringLiteral("\r\n\r\n");

    db::TOracleSession &s = *doaOracle;
    try {
        s.LogOff();
        s.LogonUsername = user;
        s.LogonPassword = password;
        s.LogonDatabase = database;
        s.ConnectAs = cbSysdba->isChecked() ? db::driver::ConnectMode::SysDBA : db::driver::ConnectMode::Normal;
        s.LogOn();
    } catch (const db::EOracleError &e) {
        ShowMsgBox(napakaConn + brk + e.Message(), mtError, msgButtons({mbOK}), 0, lang);
        return false;
    }

    if (fmMain && !jePrivilegiranUporabnik(s.LogonUsername, fmMain->privilegedExtra)) {
        const AdminCheck check = preveriAdmina(*fmMain->osOracle, s.LogonUsername);
        if (check.result == AdminCheck::Refused) {
            ShowMsgBox(napakaConn + brk + QStringLiteral("Uporabnik ") + s.LogonUsername
                           + QStringLiteral(" nima pravice za dostop."),
                       mtError, msgButtons({mbOK}), 0, lang);
            s.LogOff();
            return false;
        }
        if (check.result == AdminCheck::QueryFailed)
            ShowMsgBox(napakaConn + brk + check.error, mtError, msgButtons({mbOK}), 0, lang);
    }

    if (fmMain) {
        if (fmMain->currOwner.isEmpty())
            fmMain->currOwner = user;
        if (QStringLiteral("TLVR,ZENTOR,VESK_UTIL,").contains(user + QLatin1Char(',')))
            fmMain->currOwner = user;
        if (cbConnect->isChecked()) {
            ProfileFile ini(TKript::iniFileName());
            ini.writeString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_USER"), user);
            ini.writeString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_SERVER"), alias);
            try {
                TKript::shraniGeslo(alias, user, password, fmMain->connUser);
            } catch (const TKriptError &e) {
                ShowMsgBox(e.message(), mtError, msgButtons({mbOK}), 0, lang);
            }
        }
        if (doaOracle != fmMain->osOracle) {
            if (connForm)
                connForm->setWindowTitle(connForm->property("sCaption").toString() + QStringLiteral("  (") + user
                                         + QLatin1Char('@') + alias + QLatin1Char(')'));
        } else {
            fmMain->setWindowTitle(fmMain->mainString + QStringLiteral("  (") + user + QLatin1Char('@') + alias
                                   + QLatin1Char(')'));
            fmMain->connUser = user.toUpper();
            if (fmMain->connUser == QLatin1String("VESK_UTIL"))
                fmMain->connPasswordUtil = password;
            else
                fmMain->connPassword = password;
            fmMain->connServer = alias;
            if (FSaveLoginData)
                fmMain->SaveLoginData(user, password, alias);
        }
    }
    accept();
    return true;
}

void TfmConnect::btExitClick()
{
    if (fmMain && doaOracle == fmMain->osOracle)
        fmMain->koncajProgram();
    reject();
}

} // namespace vesk
