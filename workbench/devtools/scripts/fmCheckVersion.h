#pragma once
// "Check VERSION of PL/SQL BLOCKS and EXISTENCE of OBJECTS": compares the
// objects of a schema with a version file, writes such a file, lists versions.
#include "devtools/scripts/verFile.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace vesk {

class TfmCheckVersion : public QWidget {
    Q_OBJECT
public:
    explicit TfmCheckVersion(QWidget *parent = nullptr);

    QLineEdit *edOwner, *edVerFile, *edType;
    QCheckBox *cbTimestamp;
    QPushButton *btStart, *btCrVerFile, *brShowVersion, *btExit;
    QTableWidget *sgRes;
    QLabel *laStat, *laOwner, *laVersionFile, *laType;
    QTimer *tiEnd;
    bool firstTime = true;
    bool vseOK = false;
    bool pAuto = false;
    QString pFile, pUser, pObjects;
    QVector<devtools::VerEntry> aVerzije;
    QString nizPrep, nizPreparing, nizNeObstaja, nizCreating, MessCre, nizEnaka, nizNoOwner, nizNoFile;

    void FormActivate();

public slots:
    void btStartClick();
    void btCrVerFileClick();
    void brShowVersionClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void setLanguage();
    bool preberiVerzije();
    void showRows(const QVector<devtools::VerRow> &rows);
};

} // namespace vesk
