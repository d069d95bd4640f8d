#pragma once
// "LOCKING": the lock server console. Starts and stops the lock server and
// its job, lists the current semaphores and alarm registrations, removes all
// semaphores of one connection, edits the locking parameters and the number
// of job queue processes, and searches the server's log (page "Action history").
// TfmLockOra19 is the same console where the server is the scheduler job TLVR.LOCK_JOB.
#include "admin/jobs/serverJobForm.h"

#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QTabWidget;

namespace vesk::db {
class DataSetModel;
class TOracleDataSet;
}

namespace vesk {

class TThemedDBGrid;

class TfmLock : public TServerJobForm {
    Q_OBJECT
public:
    explicit TfmLock(QWidget *parent = nullptr);
    ~TfmLock() override;

    QTabWidget *pcList;
    QWidget *tabList, *tabHist, *tabParam, *tabMemo;
    QWidget *p_lastTab;
    QStringList FLockingModeParams;

    // Browse current actions
    QLineEdit *edConn, *edUpor, *edTip, *edContent;
    QLabel *laUpor, *laVseh;
    QRadioButton *rbSemaphor, *rbAlarm;
    QPushButton *btRefresh, *btList, *btExit, *btCloseConn, *btCheckResults;
    TThemedDBGrid *dbgList;
    std::unique_ptr<db::TOracleDataSet> quList;
    db::DataSetModel *mdList;
    QStringList listLines;  // "Check summary" shows them

    // Action history
    QLineEdit *edLConn, *edLType, *edLValue, *edLDate, *edTimeFrom, *edTimeTo, *edLTraja, *edLUser;
    QRadioButton *rbLSemaphor, *rbLAlarm;
    QPushButton *btLRefresh, *spPrint, *btLogDelete, *btTruncateTable, *btListOpen, *btDetStat;
    TThemedDBGrid *dbgLog;
    std::unique_ptr<db::TOracleDataSet> quLog;
    db::DataSetModel *mdLog;
    QStackedWidget *pcCB;
    QList<QCheckBox *> codeBoxes;  // in the order of the code table
    QLineEdit *edDateDelete, *edDatum, *edOdUra, *edOdMin, *edDoUra, *edDoMin, *edNr;
    QRadioButton *rbVecje, *rbManjse;
    QCheckBox *cbAlarm, *cbSemaphor;

    // Locking parameters
    QComboBox *cbLockingMode, *cbLockEnabled, *cbAlarmEnabled;
    QLineEdit *edDurationTime, *edCleaningPeriod, *edPreserveLocks, *edJob;
    QPushButton *btSaveParam, *btChangeJob;
    TThemedDBGrid *dbgLocking;
    std::unique_ptr<db::TOracleDataSet> quLocking;
    db::DataSetModel *mdLocking;

    // Results
    QPlainTextEdit *meTmp;
    QPushButton *btNazaj;

    QString nizWrongDate, nizPrepare;

public slots:
    void FormShow();
    void FormActivate() override;
    void btJobRefreshClick();
    void pcListChange();
    void btRefreshClick();
    void RefreshSemAlm();
    void btListClick();
    void btCloseConnClick();
    void btCheckResultsClick();
    void rbSemaphorClick();
    void btSaveParamClick();
    void btChangeJobClick();
    void edDurationTimeExit();
    void btNazajClick();
    // Action history
    void btLRefreshClick();
    void rbLSemaphorClick();
    void dbgLogDblClick();
    void spPrintClick();
    void btListOpenClick();
    void btDetStatClick();
    void btLogDeleteClick();
    void btTruncateTableClick();
    void preberiZadnjiCas();

protected:
    TfmLock(bool scheduler, QWidget *parent);
    void showEvent(QShowEvent *e) override;

private:
    void buildUi();
    QWidget *buildListPage();
    QWidget *buildHistoryPage();
    QWidget *buildParamPage();
    QWidget *buildMemoPage();
    void setLanguage();
    QString preberiParameter(const QString &attr);
    void shraniParameter(const QString &attr, const QString &value);
    void shraniLockingMode();
    void osveziJobQueue();
    void showResults(const QStringList &lines, QWidget *back);
    void hideLockingKeys();
    // The shown history with all its rows read; false after its message when
    // none is shown or the rows cannot be read.
    bool fetchWholeLog();
    QString m_durationShown;  // the duration whose message the user has seen
};

class TfmLockOra19 : public TfmLock {
    Q_OBJECT
public:
    explicit TfmLockOra19(QWidget *parent = nullptr);
    void StopServerJob(const QString &actor, const QString &reason) override;
};

} // namespace vesk
