#pragma once
// TfmSistemskiParametri: the modal editor of VESK_UTIL.SISTEMSKI_PARAMETRI on
// the main session: definitions (partner "SETUP"), their copy to a partner, and
// a partner's values, checked against the definition before every post.
// The rules are plain code in sistemskiParametri.h.
#include "shell/settings/dbControls.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vesk::db {
class DataSetModel;
}

namespace vesk {

class TfmMain;
class TThemedDBGrid;

class TfmSistemskiParametri : public QDialog {
    Q_OBJECT
public:
    explicit TfmSistemskiParametri(TfmMain &main, QWidget *parent = nullptr);
    ~TfmSistemskiParametri() override;

    std::unique_ptr<db::TOracleDataSet> quSisPar;
    db::DataSetModel *dsSisPar;
    TDataSource *dsSource;
    QTabWidget *pcSisPar;
    QWidget *tabVnos, *tabDefinicija;
    // Definitions.
    TThemedDBGrid *DBGrid1;
    QLineEdit *edParam;
    QPushButton *btOsvezi;
    TDBNavigator *dbnSisPar;
    QLineEdit *dbeParIme, *dbeIzbira, *dbeVnosDef, *dbePartner, *dbeDatum, *dbeUser;
    QComboBox *dbeParTip;
    // Values.
    TThemedDBGrid *DBGrid2;
    QLineEdit *edPartner, *edParamFLT;
    QPushButton *btVnosOsvezi, *btNovPartner;
    TDBNavigator *DBNVnos;
    QLineEdit *dbeVnosIme, *dbeVnosTip, *dbeVnosNabor, *dbeParVred1, *dbeParVred2, *dbeParVred3, *dbeVnosDatum,
        *dbeVnosUser;
    QPlainTextEdit *DBEParMemo;
    QLabel *laVred1, *laVred2, *laVred3, *laMemo;

public slots:
    void btOsveziClick();
    void btVnosOsveziClick();
    void btNovPartnerClick();
    void btKonecClick();
    void pokaziPolja();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QWidget *buildDefinitionPage();
    QWidget *buildValuesPage();
    void odpri(const QString &partner, const QString &filter);
    // Throws EOracleError with the check's messages when a shown value is refused.
    void preveriPredVpisom();
    void dbnSisParClick(TDBNavigator::Button button);

    TfmMain &m_main;
};

} // namespace vesk
