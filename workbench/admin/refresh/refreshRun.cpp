/*
 * Executes a refresh block in a worker thread while the calling thread reads its messages from the
 * pipe. The two sides share only RefreshWorkerState: the worker sets the flags and the error text,
 * the poll reads the flags to decide whether to wait, drain or stop. The state must be reset
 * before the worker starts and outlive it.
 */
#include "admin/refresh/refreshRun.h"

#include "db/oracle.h"

#include <QScopeGuard>

namespace vesk::admin {

TExecSqlThread::TExecSqlThread(db::TOracleQuery *quDyn, RefreshWorkerState *state) : quDynT(quDyn), state_(state) {}

void TExecSqlThread::run()
{
    try {
        quDynT->Execute();
        state_->SQLNapaka = false;
    } catch (const std::exception &e) {
        state_->SQLErr = db::errorText(e);
        state_->SQLNapaka = true;
    }
    // Raised after a failure too, and last, when the outcome is already stored.
    state_->ended = true;
}

namespace {

QString readPipe(db::TOracleSession &main, bool wait)
{
    db::TOracleQuery spReadPipe(&main);
    spReadPipe.SQL = wait ? QStringLiteral("begin readPipe('REFRESH',1,:outniz); end;")
                          : QStringLiteral("begin readPipe('REFRESH',0,:outniz); end;");
    spReadPipe.DeclareVariable(QStringLiteral("outniz"), db::otString);
    spReadPipe.Execute();
    return spReadPipe.GetVariable(QStringLiteral("outniz")).toString();
}

} // namespace

bool pollRefreshPipe(db::TOracleSession &main, const RefreshWorkerState &state, const RefreshPollHooks &hooks)
{
    for (;;) {
        // Read before the pipe: what an ended worker sent is in the pipe by now.
        const bool ended = state.ended;
        // A failure stops the poll without draining; messages still in the pipe are left unread.
        if (state.SQLNapaka)
            return false;
        // Once the worker has ended, nothing more comes: drain without waiting.
        const QString outniz = readPipe(main, !ended);
        if (hooks.processEvents)
            hooks.processEvents();
        if (!outniz.isEmpty()) {
            // Reported before the end check, so the final totals arrive too. "/?S120?U3?" is
            // passed on as "S120?U3?".
            if (hooks.report)
                hooks.report(parsePipeMessage(outniz.mid(2, 100)));
            if (outniz.at(0) == QLatin1Char('/'))
                return true;
        } else if (ended) {
            return false;
        }
    }
}

void runRefreshBlock(db::TOracleSession &thread, db::TOracleSession &main, const QString &block,
                     RefreshWorkerState &state, const RefreshPollHooks &hooks)
{
    db::TOracleQuery quDyn(&thread);
    quDyn.SQL = block;
    state.reset();
    TExecSqlThread worker(&quDyn, &state);
    // The state is reset before this, as an old ended flag would stop the poll at the first empty
    // read.
    worker.start();
    // However the poll ends, the worker is joined before its query goes.
    const auto join = qScopeGuard([&] {
        while (!worker.wait(50))
            if (hooks.processEvents)
                hooks.processEvents();
    });
    pollRefreshPipe(main, state, hooks);
}

} // namespace vesk::admin
