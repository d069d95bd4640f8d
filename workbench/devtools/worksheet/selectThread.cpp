#include "devtools/worksheet/selectThread.h"

#include "db/types.h"

#include <QMetaObject>

namespace vesk::devtools {

TWorkerThread::TWorkerThread(QObject *form, Work work, HandBack deloKoncano)
    : formaT(form), work_(std::move(work)), deloKoncano_(std::move(deloKoncano))
{
    start();
}

TWorkerThread::~TWorkerThread()
{
    wait();
}

void TWorkerThread::run()
{
    try {
        work_(*this);
    } catch (const db::EOracleError &e) {
        napakaT = true;
        errorL = e.ErrorLine();
        errorP = e.ErrorPosition();
        errorMSG = e.Message();
    } catch (const std::exception &e) {
        napakaT = true;
        errorMSG = db::errorText(e);
    }
    QObject *form = formaT.data();
    if (!form)
        return;
    // The hand-back waits for the thread's end, so the window sees every field set.
    QMetaObject::invokeMethod(form, [this] {
        wait();
        deloKoncano_(*this);
    }, Qt::QueuedConnection);
}

} // namespace vesk::devtools
