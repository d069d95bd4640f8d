/*
 * Registers, under action names, the functions that create the job consoles, each with the main
 * window as its parent.
 */
#include "admin/jobs/jobsTools.h"

#include "admin/jobs/Kocka.h"
#include "admin/jobs/LOCK.h"
#include "admin/jobs/VESK_ANALYZE.h"
#include "admin/jobs/audit.h"
#include "admin/jobs/fmDT.h"
#include "admin/jobs/fmVeskMon.h"
#include "admin/jobs/jobRules.h"
#include "shell/fmMain.h"

namespace vesk {

void registerJobsOpeners(TfmMain &main)
{
    // The main window keeps one lock and one audit console per run.
    main.setOpener(QStringLiteral("mmLock"), [](TfmMain &m) -> QWidget * {
        // The version is read each time the opener runs, not at registration, so the choice
        // follows the main window's value at that moment. The audit opener below does the same,
        // and both variants of a console must therefore work as a plain QWidget for the caller.
        if (jobs::isSchedulerVersion(m.ORACLEVersion))
            return new TfmLockOra19(&m);
        return new TfmLock(&m);
    });
    main.setOpener(QStringLiteral("mmAudit"), [](TfmMain &m) -> QWidget * {
        if (jobs::isSchedulerVersion(m.ORACLEVersion))
            return new TfmAuditOra19(&m);
        return new TfmAudit(&m);
    });
    // The other consoles come anew on each request.
    main.setOpener(QStringLiteral("mmKocka"), [](TfmMain &m) -> QWidget * { return new TfmKocka(&m); });
    main.setOpener(QStringLiteral("mmAnalyzeTable"), [](TfmMain &m) -> QWidget * { return new TfmAly(&m); });
    main.setOpener(QStringLiteral("mmTableLength"), [](TfmMain &m) -> QWidget * { return new TFmDolTabel(&m); });
    main.setOpener(QStringLiteral("mmZovarod"), [](TfmMain &m) -> QWidget * { return new TfmVeskZovarod(&m); });
}

} // namespace vesk
