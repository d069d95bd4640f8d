#pragma once
// The pages of the general tables in the main window: "Priprava" >
// "Splošne tabele" (tabPrSplosne) and "Osveževanje" > "Splošne tabele"
// (tabOsSplosno), and the menu items that open the structure editors.
#include "general.h"

#include <QObject>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace vesk {

class TfmQMT;

class GeneralPages : public QObject {
    Q_OBJECT
public:
    explicit GeneralPages(TfmQMT &w);

    // Prepare page
    QWidget *tabPrSplosne;
    QLabel *laSplosne;
    QLineEdit *edSplFile;
    QToolButton *spGetStr;
    QCheckBox *cbDetail;
    QGroupBox *gbSplosni;
    QLineEdit *edKljuc, *edAutoPolje, *edPrStevec;
    QLineEdit *edSplosnoFilter;
    QPushButton *btPrSplosno, *btPrekini, *btDBFPregled;

    // Refresh page
    QWidget *tabOsSplosno;
    QLineEdit *edOsvFile;
    QToolButton *sbOsvGetStr;
    QCheckBox *cbSamoPregled;
    QGroupBox *gbOsvOst;
    QLineEdit *edOsvKljuc, *edOsvAuto;
    QLineEdit *edOsSplStevec, *edOsSplNovih, *edOsSplInsert, *edOsSplPopr, *edOsSplUpdate, *edOsSplError;
    QPushButton *btOsSplosno, *btOsvPrekini;

    // Loading a chosen structure file (what the open dialogs do after a choice).
    void naloziStrukturoZaPripravo(const QString &file);
    void naloziStrukturoZaOsvezevanje(const QString &file);

public slots:
    void mmPriprSplosnoClick();
    void mmOsvSplosneClick();
    void mmKrStruktureClick();
    void mmKreiranjeMasterDetailstruktureClick();
    void spGetStrClick();
    void btPrSplosnoClick();
    void btDBFPregledClick();
    void sbOsvGetStrClick();
    void btOsSplosnoClick();
    void btPrekiniClick();

private:
    void buildPrepare();
    void buildRefresh();
    void keyAndAutoTexts(QLineEdit *keys, QLineEdit *autoText, const QString &keySeparator);

    TfmQMT &w_;
};

} // namespace vesk
