#pragma once
// "Analyze": the console of the analyze job, which gathers the statistics of
// the application schema (VESK_UTIL.VESK_ANALYZE) as a database job.
#include "admin/jobs/jobWindow.h"

class QLineEdit;
class QPushButton;

namespace vesk {

class TfmAly : public TJobWindow {
    Q_OBJECT
public:
    explicit TfmAly(QWidget *parent = nullptr);

    QLineEdit *dbeJob, *dbeBroken, *dbeUser, *dbeStart, *dbeNext, *dbeTotal, *dbeWhat;
    QPushButton *btStart, *btJobRefresh, *btStopJob;
    QString nizStartGrant, nizStartError, nizKillUser, nizKillMess, nizKillJobYes, nizKillJobNo;

public slots:
    void btStartClick();
    void btJobRefreshClick();
    void btStopJobClick();
    void RefreshJobs();

private:
    void setLanguage();
};

} // namespace vesk
