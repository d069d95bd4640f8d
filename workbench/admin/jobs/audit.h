#pragma once
// "AUDITING": the audit server console. Starts and stops the audit server and
// its job, shows and changes the parameter "Auditing", lists the audit tables
// with the trigger of each source table, and counts, enables or disables the
// audit triggers. TfmAuditOra19 is the same console where the server is the
// scheduler job TLVR.AUDIT_JOB.
#include "admin/jobs/serverJobForm.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace vesk {

class TfmAudit : public TServerJobForm {
    Q_OBJECT
public:
    explicit TfmAudit(QWidget *parent = nullptr);

    QComboBox *cbAudit;
    QPushButton *btChangeAudit, *btRefresh, *btExit, *btEnableTrigg, *btDisableTrigg;
    QPlainTextEdit *meAudit;
    QLabel *laParam, *laEnabledTriggers, *laDisabledTriggers;

public slots:
    void FormActivate() override;
    void btChangeAuditClick();
    void btRefreshClick();
    void btEnableTriggClick();
    void btDisableTriggClick();
    void preberiAuditing();
    void prestejAuditTrigerje();

protected:
    TfmAudit(bool scheduler, QWidget *parent);

private:
    void buildUi();
    void setLanguage();
    void nastaviAuditTrigerje(const QString &word);
};

class TfmAuditOra19 : public TfmAudit {
    Q_OBJECT
public:
    explicit TfmAuditOra19(QWidget *parent = nullptr);
    void StopServerJob(const QString &actor, const QString &reason) override;
};

} // namespace vesk
