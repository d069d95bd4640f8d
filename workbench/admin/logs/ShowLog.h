#pragma once
// "Prijava/Odjava": the application's log of logins and logouts, in detail or
// summed per user or workstation, with the check of the still open logins
// against the database's sessions (the vanished ones are logged out).
#include "admin/logs/loginLog.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace vesk {

class TfmShowLog : public QWidget {
    Q_OBJECT
public:
    explicit TfmShowLog(QWidget *parent = nullptr);

    QString nNoConnection;
    QLineEdit *edIpl, *edDatum, *edPostaja, *edModul, *edDolgo;
    QLabel *laIpl, *laDatum, *laPostaja, *laModul, *laDolgo, *laSort;
    QCheckBox *cbUser, *cbPostaja, *cbEQ;
    QGroupBox *gbStatus;
    QRadioButton *rbX, *rbK, *rbO, *rbP, *rbVsi;
    QComboBox *cbSort;
    QPushButton *btShow, *btCheck, *btClose;
    QTableWidget *sgTerminate;

    // The row of `line` (0-based grid line) still has its database session.
    bool jePrijavljen(int line);

public slots:
    void btShowClick();
    void btCheckClick();
    void cbUserClick();
    void cbPostajaClick();
    void sgTerminateClick();
    void edDolgoClick();
    void btCloseClick();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormCreate();
    void setLanguage();
    void buildUi();
    logs::LoginFilter filter() const;
    void fill(const logs::LoginLines &lines);
};

} // namespace vesk
