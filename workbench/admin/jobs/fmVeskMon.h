/*
 * Declares the monitor console as a TJobWindow with its controls public, so code outside the class
 * can reach them directly. Three result lists follow one pattern: a data set the window owns, a
 * model, a grid and a refresh slot. The job fields and their start, stop and refresh buttons stand
 * apart from those lists.
 */
#pragma once
// "VeskMon": the console of the five-minute monitor (VESK_UTIL.VESK_ZOVAROD):
// its job, its settings in VESK_UTIL.VMON_PARAM, and what it wrote: warnings,
// transactions and long queries.
#include "admin/jobs/jobWindow.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vesk::db {
class DataSetModel;
class TOracleDataSet;
}

namespace vesk {

class TThemedDBGrid;
class VmonParamEditor;

class TfmVeskZovarod : public TJobWindow {
    Q_OBJECT
public:
    explicit TfmVeskZovarod(QWidget *parent = nullptr);
    // TOracleDataSet is only forward-declared here, so the destructor has to be defined where that
    // type is complete; otherwise the unique_ptr members cannot delete their data sets.
    ~TfmVeskZovarod() override;

    QString p_poizvedba;
    QTabWidget *pcMain;
    QLineEdit *dbeJob, *dbeBroken, *dbeUser, *dbeLast, *dbeNext, *dbeFailures;
    QPushButton *btStart, *btStop, *btJobRefresh;
    VmonParamEditor *onParam;
    QComboBox *cbTip;
    QLineEdit *edDatumOD, *edPogoj;
    QCheckBox *cbBrisani;
    QPushButton *btRFWarnings, *btRefreshTrans, *btOsveziDQ, *btKonec;
    // longQueryOrder tells these choices apart by name as text, and a name it does not list, rbQU
    // included, sorts by QU.
    QRadioButton *rbQU, *rbExecutions, *rbRowsperexec, *rbBufferGets, *rbRowsProcessed;
    TThemedDBGrid *dbgWarnings, *dbgTrans, *dbgLongQU;
    QPlainTextEdit *meTables, *meQU;
    std::unique_ptr<db::TOracleDataSet> quWarnings, quTrans, quLongQU;
    db::DataSetModel *mdWarnings, *mdTrans, *mdLongQU;

public slots:
    void FormActivate() override;
    void btStartClick();
    void btStopClick();
    void btJobRefreshClick();
    void btRFWarningsClick();
    void btRefreshTransClick();
    void btOsveziDQClick();

private:
    void buildUi();
    QWidget *buildWarningsPage();
    QWidget *buildTransPage();
    QWidget *buildLongQueryPage();
    QString chosenOrder() const;
};

} // namespace vesk
