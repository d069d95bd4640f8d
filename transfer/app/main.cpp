// vesk_qmt: the composition root. It registers the drivers and the server
// objects of the local database, the transfer families, and creates the main
// window and the DBF viewer.
#include "fmQMT.h"

#include "common/guardedApplication.h"
#include "common/supervised.h"
#include "db/oci/oci_driver.h"
#include "server/local/demo.h"
#include "transfer/app/druzineStrani.h"

#include <QTimer>

int main(int argc, char *argv[])
{
    vesk::GuardedApplication app(argc, argv);
    // vesk_qmt speaks Slovene only.
    app.setLanguage([] { return QStringLiteral("SLO"); });
    QApplication::setApplicationName(QStringLiteral("vesk_qmt"));
    QApplication::setOrganizationName(QStringLiteral("KVTTalvore"));
    // Names no local database claims go to the Oracle client, loaded at the first such logon.
    vesk::db::oci::registerOciDriver();
    vesk::server::registerLocalServerObjects();
    vesk::qmt::registerFixedFamilies();
    // VESK_MSGBOX_LOG=<file>: a supervised run that never waits for a user.
    vesk::installSupervisedRun();

    QStringList args = QApplication::arguments();
    args.removeFirst();
    vesk::TfmQMT w(args);
    // Smoke runs ask the window to close by itself, before any login.
    if (qEnvironmentVariableIsSet("VESK_SMOKE_CLOSE")) {
        w.st.p_prvicNaFormi = false;
        QTimer::singleShot(0, &w, &QWidget::close);
    }
    w.show();
    return vesk::supervisedExitCode(app.exec());
}
