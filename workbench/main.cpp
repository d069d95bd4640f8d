#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("vesk_sql"));
    w.resize(1100, 700);
    w.show();
    if (qEnvironmentVariableIsSet("VESK_SMOKE_CLOSE"))
        QTimer::singleShot(0, &w, &QWidget::close);
    return app.exec();
}
