// vesk_sql: the composition root. It creates the main window and fills its
// opener table and batch interpreter with the tools of every room.
#include "common/IDialogs.h"
#include "db/oci/oci_driver.h"
#include "devtools/worksheet/worksheetTools.h"
#include "devtools/scripts/scriptTools.h"
#include "server/local/demo.h"
#include "shell/batch.h"
#include "shell/fmConnect.h"
#include "shell/fmMain.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

namespace {

// VESK_MSGBOX_LOG=<file>: every message box is answered with its default button
// (OK when it has none) and its text appended to the file instead of waiting for
// a user. Meant for tests and supervised unattended runs.
void answerBoxesInto(const QString &file)
{
    vesk::setMsgBoxResponder([file](const vesk::MsgBoxRequest &r) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(r.text.toUtf8() + '\n');
        return r.defaultButton >= 0 ? vesk::msgButtonInfo(vesk::TMsgDlgBtn(r.defaultButton)).modalResult
                                    : int(vesk::mrOk);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Names no local database claims go to the Oracle client, loaded at the first such logon.
    vesk::db::oci::registerOciDriver();
    vesk::server::registerLocalServerObjects();
    QApplication::setApplicationName(QStringLiteral("vesk_sql"));
    QApplication::setOrganizationName(QStringLiteral("KVTTalvore"));
    QApplication::setQuitOnLastWindowClosed(false);
    if (qEnvironmentVariableIsSet("VESK_MSGBOX_LOG"))
        answerBoxesInto(qEnvironmentVariable("VESK_MSGBOX_LOG"));

    QStringList args = QApplication::arguments();
    args.removeFirst();
    vesk::TfmMain w(args);
    // Tool openers.
    vesk::registerWorksheetOpeners(w);
    vesk::registerDevtoolsOpeners(w);
    // Tool keywords of the batch: vesk::registerBatchKeyword("SCRIPT", ...);
    vesk::registerWorksheetBatchKeywords();
    vesk::registerDevtoolsBatchKeywords();
    w.setBatchInterpreter(std::make_unique<vesk::TBatchCommands>());
    w.show();
    if (qEnvironmentVariableIsSet("VESK_SMOKE_CLOSE"))
        QTimer::singleShot(0, &w, &QWidget::close);
    const int rc = app.exec();
    // Tool windows read through the main session: they go before the main window and its session.
    for (QWidget *tool : QApplication::topLevelWidgets())
        if (tool != &w && tool->parent() == &w)
            delete tool;
    return rc;
}
