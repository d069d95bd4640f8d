/*
 * Runs one SQL statement in a worker thread while the calling thread keeps handling events.
 * runInWorker clears the shared fields, starts the thread and loops until threadNadaljuj is set.
 * run catches the failure as text and queues DeloKoncano, which copies the outcome to those
 * fields.
 */
#include "devtools/scripts/execSqlThread.h"

#include "db/oracle.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace vesk::devtools {

TExecSqlThread::TExecSqlThread(db::TOracleSession *session, const QString &sql, ThreadShared *form,
                               QObject *receiver)
    : osOracleThreadT(session), sqlT(sql), AFormT(form), receiverT(receiver)
{
}

void TExecSqlThread::run()
{
    err.clear();
    napaka = false;
    try {
        db::TOracleQuery quDynT(osOracleThreadT);
        quDynT.SQL = sqlT;
        quDynT.Execute();
    } catch (const std::exception &e) {
        napaka = true;
        err = db::errorText(e);
    }
    // Queued to the thread that owns the receiver, so the shared fields are written there without
    // a lock; the event also wakes the waiting loop.
    QMetaObject::invokeMethod(receiverT, [this] { DeloKoncano(); }, Qt::QueuedConnection);
}

void TExecSqlThread::DeloKoncano()
{
    AFormT->threadsqlNapaka = napaka;
    AFormT->threadSQLErr = err;
    AFormT->threadNadaljuj = true;
}

QString runInWorker(db::TOracleSession &session, const QString &sql, ThreadShared &shared)
{
    QObject receiver;
    shared.threadSQLErr.clear();
    shared.threadsqlNapaka = false;
    shared.threadNadaljuj = false;
    TExecSqlThread thread(&session, sql, &shared, &receiver);
    thread.start(QThread::LowestPriority);
    while (!shared.threadNadaljuj)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // The flag can be set before run has returned, and a QThread must not be destroyed while
    // running.
    thread.wait();
    return shared.threadSQLErr;
}

} // namespace vesk::devtools
