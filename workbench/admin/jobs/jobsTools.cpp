#include "admin/jobs/jobsTools.h"

#include "admin/jobs/LOCK.h"
#include "admin/jobs/audit.h"
#include "admin/jobs/jobRules.h"
#include "shell/fmMain.h"

namespace vesk {

void registerJobsOpeners(TfmMain &main)
{
    // The main window keeps one lock and one audit console per run.
    main.setOpener(QStringLiteral("mmLock"), [](TfmMain &m) -> QWidget * {
        if (jobs::isSchedulerVersion(m.ORACLEVersion))
            return new TfmLockOra19(&m);
        return new TfmLock(&m);
    });
    main.setOpener(QStringLiteral("mmAudit"), [](TfmMain &m) -> QWidget * {
        if (jobs::isSchedulerVersion(m.ORACLEVersion))
            return new TfmAuditOra19(&m);
        return new TfmAudit(&m);
    });
}

} // namespace vesk
