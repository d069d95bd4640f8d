#pragma once
// The login dialog of every interactive or batch logon of vesk_sql.
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vesk::db {
class TOracleSession;
}

namespace vesk {

// The net service names the dialog offers; the program's entry file may replace it.
using AliasListFn = QStringList (*)();
void setAliasListProvider(AliasListFn fn);
QStringList aliasList();

// The logon database of an alias: its key in section "ALIAS" of `aliasFile`, else the alias.
QString logonDatabase(const QString &aliasFile, const QString &alias);

class TfmConnect : public QDialog {
    Q_OBJECT
public:
    explicit TfmConnect(QWidget *parent = nullptr);

    QLineEdit *edUser;
    QLineEdit *edPassword;
    QComboBox *cbDatabases;
    QCheckBox *cbConnect;
    QCheckBox *cbSysdba;
    QPushButton *btConnect;
    QPushButton *btExit;
    QLabel *laUser, *laPassword, *laDatabase;
    QTimer *tiAuto;

    QString napakaConn;
    bool FSaveLoginData = false;
    db::TOracleSession *doaOracle = nullptr;
    // The opener; a worksheet keeps its caption stem in the property "sCaption".
    QPointer<QWidget> connForm;

public slots:
    void btConnectClick();
    void btExitClick();
    void tiAutoTimer();

protected:
    void showEvent(QShowEvent *e) override;

private:
    // One press of Connect; false when no login came of it.
    bool tryConnect();
    void FormCreate();
    void FormActivate();
    bool m_activated = false;
};

} // namespace vesk
