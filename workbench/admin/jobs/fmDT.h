#pragma once
// "Calculate Tables size": the console of the daily table-size count
// (VESK_DT_COUNT) with its settings in VESK_UTIL.VMON_PARAM and the growth
// overview over vesk_dt_main and vesk_dt_col.
#include "admin/jobs/jobWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace vesk {

class VmonParamEditor;

class TFmDolTabel : public TJobWindow {
    Q_OBJECT
public:
    explicit TFmDolTabel(QWidget *parent = nullptr);

    QTabWidget *pcMain;
    QLineEdit *dbeJob, *dbeBroken, *dbeUser, *dbeLast, *dbeNext;
    QPushButton *btStart, *btStop, *btJobRefresh, *btOsvezi, *btExit;
    VmonParamEditor *onParam;
    QTableWidget *sgRez;
    QLabel *laSetup;
    QLineEdit *edDatumOD, *edDatumDo, *edTabela, *edZapisov;
    bool p_jobIsRunning = false;
    int iTrenutnaVrsta = 0;
    QString nizStartGrant, nizStartError, nizKillMess, nizKillUser, nizStartJobYN;
    QString nizWrongHour, nizWrongDate, nizWrongRecords;

public slots:
    void btStartClick();
    void btStopClick();
    void btJobRefreshClick();
    void btOsveziClick();
    void RefreshJobs();

private:
    void buildUi();
    void setLanguage();
    void dodajVrstico(const QStringList &cells);
};

} // namespace vesk
