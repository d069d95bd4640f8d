#pragma once
// Running a refresh block: a worker thread executes the block on the refresh
// window's own session while the caller's thread reads the pipe "REFRESH" on
// another session and hands each message on.
//
//   admin::RefreshWorkerState state;
//   admin::TExecSqlThread worker(&quDyn, &state);
//   worker.start();
//   admin::pollRefreshPipe(mainSession, state, hooks);
//   worker.wait();   // then state.SQLNapaka / state.SQLErr
//
// runRefreshBlock does those four steps. The window keeps the counters and the
// messages; no widgets here.
#include "admin/refresh/refreshScript.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

namespace vesk::db {
class TOracleQuery;
class TOracleSession;
}

namespace vesk::admin {

// What the worker leaves for the poll. SQLErr is written before either flag
// is raised (the flags are the signal).
struct RefreshWorkerState {
    std::atomic<bool> SQLNapaka{false};
    std::atomic<bool> ended{false};
    QString SQLErr;
    void reset()
    {
        SQLNapaka = false;
        ended = false;
        SQLErr.clear();
    }
};

class TExecSqlThread : public QThread {
    Q_OBJECT
public:
    TExecSqlThread(db::TOracleQuery *quDyn, RefreshWorkerState *state);

protected:
    void run() override;

private:
    db::TOracleQuery *quDynT;
    RefreshWorkerState *state_;
};

struct RefreshPollHooks {
    std::function<void(const PipeReport &)> report;  // each message read
    std::function<void()> processEvents;             // between reads
};

// Reads the pipe on `main` until the block's final message ("/"), a failure of
// the worker, or the worker's end with the pipe drained (a block without the
// final message, e.g. one that only creates a procedure). Returns whether the
// final message came.
bool pollRefreshPipe(db::TOracleSession &main, const RefreshWorkerState &state, const RefreshPollHooks &hooks);

// Executes `block` on `thread` in a worker and polls the pipe on `main` until
// both are done. The outcome is in `state`.
void runRefreshBlock(db::TOracleSession &thread, db::TOracleSession &main, const QString &block,
                     RefreshWorkerState &state, const RefreshPollHooks &hooks);

} // namespace vesk::admin
