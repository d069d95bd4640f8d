#pragma once
// The worksheet's worker threads. A worker runs one statement on the
// worksheet's session and hands its outcome back on the user-interface thread
// (deloKoncano); the window only breaks the statement while the worker runs.
#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>

namespace vesk::devtools {

class TWorkerThread : public QThread {
    Q_OBJECT
public:
    using Work = std::function<void(TWorkerThread &)>;
    using HandBack = std::function<void(TWorkerThread &)>;

    // `work` runs in the thread; `deloKoncano` runs afterwards on the thread of
    // `formaT` unless that object is gone. The thread starts at once.
    TWorkerThread(QObject *formaT, Work work, HandBack deloKoncano);
    ~TWorkerThread() override;

    QPointer<QObject> formaT;
    bool napakaT = false;
    int errorL = 0;
    int errorP = 0;
    QString errorMSG;
    int iRowsProcessed = 0;

protected:
    void run() override;

private:
    Work work_;
    HandBack deloKoncano_;
};

// Opens the result of a query.
class TSelectThread : public TWorkerThread {
    Q_OBJECT
public:
    using TWorkerThread::TWorkerThread;
};

// Executes any other statement and reads its rows processed.
class TSQLThread : public TWorkerThread {
    Q_OBJECT
public:
    using TWorkerThread::TWorkerThread;
};

} // namespace vesk::devtools
