#pragma once
// Login dialog of vesk_qmt ("Connect").
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vesk {
class QmtContext;

class TfmConnectOn : public QDialog {
    Q_OBJECT
public:
    explicit TfmConnectOn(QmtContext &c, QWidget *parent = nullptr);

    QLineEdit *edUser;
    QLineEdit *edPassword;
    QComboBox *cbDatabases;
    QCheckBox *cbShraniNastavitev;
    QPushButton *btConnect;
    QPushButton *btExit;
    QTimer *tiAuto;
    bool lConnect = false;

    // Fills the fields from the state, as each showing of the dialog does.
    void FormActivate();

public slots:
    void btConnectClick();
    void btExitClick();
    void tiAutoTimer();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QmtContext &c_;
};

} // namespace vesk
