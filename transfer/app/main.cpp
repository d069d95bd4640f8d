// vesk_qmt: the composition root. It registers the drivers and the server
// objects of the local database, the transfer families, and creates the main
// window and the DBF viewer.
#include "fmQMT.h"

#ifdef VESK_HAVE_OCI
#include "db/oci/oci_driver.h"
#endif
#include "server/local/demo.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vesk_qmt"));
    QApplication::setOrganizationName(QStringLiteral("KVTTalvore"));
#ifdef VESK_HAVE_OCI
    vesk::db::oci::registerOciDriver();
#endif
    vesk::server::registerLocalServerObjects();

    QStringList args = QApplication::arguments();
    args.removeFirst();
    vesk::TfmQMT w(args);
    // Smoke runs ask the window to close by itself, before any login.
    if (qEnvironmentVariableIsSet("VESK_SMOKE_CLOSE")) {
        w.st.p_prvicNaFormi = false;
        QTimer::singleShot(0, &w, &QWidget::close);
    }
    w.show();
    return app.exec();
}
