#include "db/oci/oci_driver.h"
#include "server/local/demo.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Names no local database claims go to the Oracle client, loaded at the first such logon.
    vesk::db::oci::registerOciDriver();
    vesk::server::registerLocalServerObjects();
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("vesk_qmt"));
    w.resize(900, 600);
    w.show();
    // Smoke runs ask the window to close by itself.
    if (qEnvironmentVariableIsSet("VESK_SMOKE_CLOSE"))
        QTimer::singleShot(0, &w, &QWidget::close);
    return app.exec();
}
