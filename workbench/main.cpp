// vesk_sql: the composition root. It creates the main window and fills its
// opener table and batch interpreter with the tools of every room.
#include "admin/health/healthTools.h"
#include "admin/jobs/jobsTools.h"
#include "admin/logs/logsTools.h"
#include "admin/refresh/refreshTools.h"
#include "admin/structure/structureDumpTools.h"
#include "admin/structure/structureTools.h"
#include "common/guardedApplication.h"
#include "common/supervised.h"
#include "db/oci/oci_driver.h"
#include "devtools/editor/editorTools.h"
#include "devtools/worksheet/worksheetTools.h"
#include "devtools/scripts/fmScript.h"
#include "devtools/scripts/fmtableUtil.h"
#include "devtools/scripts/scriptTools.h"
#include "server/local/demo.h"
#include "shell/batch.h"
#include "shell/fmConnect.h"
#include "shell/fmMain.h"
#include "shell/hosting/hostingTools.h"
#include "shell/settings/settingsTools.h"

#include <QComboBox>
#include <QTimer>

int main(int argc, char *argv[])
{
    vesk::GuardedApplication app(argc, argv);
    // Names no local database claims go to the Oracle client, loaded at the first such logon.
    vesk::db::oci::registerOciDriver();
    vesk::server::registerLocalServerObjects();
    QApplication::setApplicationName(QStringLiteral("vesk_sql"));
    QApplication::setOrganizationName(QStringLiteral("KVTTalvore"));
    QApplication::setQuitOnLastWindowClosed(false);
    // VESK_MSGBOX_LOG=<file>: a supervised run that never waits for a user.
    vesk::installSupervisedRun();

    QStringList args = QApplication::arguments();
    args.removeFirst();
    vesk::TfmMain w(args);
    app.setLanguage([&w] { return w.currLanguage; });
    // Tool openers.
    vesk::registerWorksheetOpeners(w);
    vesk::registerEditorOpeners(w);
    vesk::registerDevtoolsOpeners(w);
    vesk::registerStructureOpeners(w);
    vesk::registerHealthOpeners(w);
    vesk::registerJobsOpeners(w);
    vesk::registerLogsOpeners(w);
    vesk::registerSettingsOpeners(w, {&vesk::TfmtableUtil::GetLastVer, &vesk::TfmtableUtil::ShraniLastVer});
    vesk::registerHostingOpeners(w, [](vesk::TfmMain &, const QString &scriptName) {
        auto *f = new vesk::TfmScript(nullptr);
        f->p_auto = false;
        f->cbAllScripts->setCurrentText(scriptName);
        f->cbAllScriptsClick();
        f->show();
    });
    vesk::registerRefreshOpeners(w);
    vesk::registerCompareOpeners(w);
    // Tool keywords of the batch: vesk::registerBatchKeyword("SCRIPT", ...);
    vesk::registerWorksheetBatchKeywords();
    vesk::registerDevtoolsBatchKeywords();
    vesk::registerHealthBatchKeywords();
    vesk::registerLogsBatchKeywords();
    vesk::registerRefreshBatchKeywords();
    vesk::registerCompareBatchKeywords();
    w.setBatchInterpreter(std::make_unique<vesk::TBatchCommands>());
    w.show();
    if (qEnvironmentVariableIsSet("VESK_SMOKE_CLOSE"))
        QTimer::singleShot(0, &w, &QWidget::close);
    const int rc = vesk::supervisedExitCode(app.exec());
    // Tool windows read through the main session: they go before the main window and its session.
    for (QWidget *tool : QApplication::topLevelWidgets())
        if (tool != &w && tool->parent() == &w)
            delete tool;
    return rc;
}
