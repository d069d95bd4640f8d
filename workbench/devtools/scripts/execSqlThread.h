#pragma once
// The worker thread of the script executor: runs exactly one statement on the
// main session (thread-safe mode) and hands its outcome back to the
// user-interface thread, which waits for it in a message loop.
#include <QObject>
#include <QString>
#include <QThread>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::devtools {

// The fields of the window the thread touches.
struct ThreadShared {
    bool threadNadaljuj = true;   // true while no worker runs
    bool threadsqlNapaka = false;
    QString threadSQLErr;
};

class TExecSqlThread : public QThread {
    Q_OBJECT
public:
    // `receiver` lives on the user-interface thread; the hand-back runs there.
    TExecSqlThread(db::TOracleSession *session, const QString &sql, ThreadShared *form, QObject *receiver);

protected:
    void run() override;

private:
    void DeloKoncano();
    db::TOracleSession *osOracleThreadT;
    QString sqlT;
    ThreadShared *AFormT;
    QObject *receiverT;
    bool napaka = false;
    QString err;
};

// Starts a worker for `sql`, processes messages until it handed back, and
// returns its error text (empty on success).
QString runInWorker(db::TOracleSession &session, const QString &sql, ThreadShared &shared);

} // namespace vesk::devtools
