#pragma once
// "Grant/Revoke Rights": grants or revokes rights on all objects of one owner,
// filtered by name and type, to one grantee.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace vesk {

class TfmGrantAll : public QWidget {
    Q_OBJECT
public:
    explicit TfmGrantAll(QWidget *parent = nullptr);

    QLineEdit *edOwner, *edFilter, *edTip, *edPravice, *edUporabnik;
    QRadioButton *rbGrant, *rbRevoke;
    QPushButton *btGrantee, *btExit;
    QLabel *laAction;
    QPlainTextEdit *meError;
    QTimer *tiAuto;
    bool pAuto = false;

public slots:
    void btGranteeClick();
    void tiAutoTimer();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void setLanguage();
};

} // namespace vesk
