#pragma once
// "Kocka strežnik": the console of the nightly cube load over the link DORLIN:
// the load's job, its process history, and the running process followed
// through the pipe "VESK_KOCKA_MESS".
#include "admin/jobs/jobWindow.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vesk::db {
class DataSetModel;
class TOracleDataSet;
}

namespace vesk {

class TThemedDBGrid;

class TfmKocka : public TJobWindow {
    Q_OBJECT
public:
    explicit TfmKocka(QWidget *parent = nullptr);
    ~TfmKocka() override;

    qlonglong nJobZadnji = 0;
    QLineEdit *dbeJob, *dbeNext, *dbeBroken, *dbeUser, *dbeLast, *dbeFailures, *dbeTotal, *dbeWhat;
    QLineEdit *edPodjetje, *edDatum;
    QPushButton *btStart, *btJobRefresh, *btStopJob;
    QLineEdit *edDatOD, *edDatDO, *edCas, *edAktivnost;
    QCheckBox *cbStatus, *cbZadnjiProces, *cbAutoOsvezi;
    QPushButton *btRefreshZgod, *btRZadnji, *btUstaviProces, *btKonec;
    QLineEdit *edID, *edStatus, *edAkcija, *edStevec;
    TThemedDBGrid *dbgZgod;
    std::unique_ptr<db::TOracleDataSet> quZgod;
    db::DataSetModel *mdZgod;
    QTimer *tiOsvezi, *tiPipe;

public slots:
    void FormCreate();
    void btStartClick();
    void btJobRefreshClick();
    void btStopJobClick();
    void btRefreshZgodClick();
    void btRZadnjiClick();
    void btUstaviProcesClick();
    void cbAutoOsveziClick();
    void tiPipeTimer();
    void RefreshJobs();

private:
    void buildUi();
    void popraviStatusProcesa();
    // The process in edID is recorded as running.
    bool processRunning();
};

} // namespace vesk
