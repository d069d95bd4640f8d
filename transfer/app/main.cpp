#include "server/local/demo.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
