// The Oracle-supplied packages the programs call, as built-ins: DBMS_OUTPUT,
// DBMS_PIPE, DBMS_LOCK, RAISE_APPLICATION_ERROR; DBMS_JOB and DBMS_SCHEDULER
// are in jobs.cpp.
#include "db/local/catalog.h"
#include "db/local/connection.h"
#include "db/local/jobs.h"
#include "db/local/registry.h"
#include "db/local/sqlite.h"

#include <QSet>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vesk::db::local {

namespace {

struct PipeBuffers {
    QStringList out;  // packed, not yet sent
    QStringList in;   // received, not yet unpacked
};
const QChar itemSeparator(0x1e);

void registerAll() {
    // DBMS_OUTPUT
    registerProcedure(QStringLiteral("DBMS_OUTPUT.ENABLE"), 0, 1, [](Session &s, Args &a) {
        auto &c = s.connection();
        c.outputEnabled = true;
        c.outputLimit = a.value(0).isValid() ? std::max(2000, a[0].toInt()) : 1000000;
    }, {QStringLiteral("BUFFER_SIZE")});
    registerProcedure(QStringLiteral("DBMS_OUTPUT.DISABLE"), 0, 0, [](Session &s, Args &) {
        auto &c = s.connection();
        c.outputEnabled = false;
        c.outputLines.clear();
        c.outputPartial.clear();
        c.outputBytes = 0;
    });
    registerProcedure(QStringLiteral("DBMS_OUTPUT.PUT_LINE"), 1, 1, [](Session &s, Args &a) {
        s.putLine(variantToString(a[0]));
    }, {QStringLiteral("A")});
    registerProcedure(QStringLiteral("DBMS_OUTPUT.PUT"), 1, 1, [](Session &s, Args &a) {
        if (s.connection().outputEnabled)
            s.connection().outputPartial += variantToString(a[0]);
    }, {QStringLiteral("A")});
    registerProcedure(QStringLiteral("DBMS_OUTPUT.NEW_LINE"), 0, 0, [](Session &s, Args &) { s.putLine(QString()); });
    registerProcedure(QStringLiteral("DBMS_OUTPUT.GET_LINE"), 2, 2, [](Session &s, Args &a) {
        auto &c = s.connection();
        if (c.outputLines.isEmpty()) {
            a[0] = QVariant();
            a[1] = 1;
            return;
        }
        QString line = c.outputLines.takeFirst();
        c.outputBytes -= int(line.toUtf8().size());
        a[0] = line;
        a[1] = 0;
    }, {QStringLiteral("LINE"), QStringLiteral("STATUS")});

    registerProcedure(QStringLiteral("RAISE_APPLICATION_ERROR"), 2, 3, [](Session &, Args &a) {
        int code = -a[0].toInt();
        if (code < 20000 || code > 20999)
            Session::raise(21000, QStringLiteral("error number argument to raise_application_error of %1 is out of range").arg(a[0].toInt()));
        Session::raise(code, a[1].toString());
    });
    registerProcedure(QStringLiteral("DBMS_LOCK.SLEEP"), 1, 1, [](Session &s, Args &a) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(a[0].toDouble() * 1000));
        while (std::chrono::steady_clock::now() < until) {
            s.connection().checkBreak();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }, {QStringLiteral("SECONDS")});

    // DBMS_PIPE
    registerProcedure(QStringLiteral("DBMS_PIPE.PACK_MESSAGE"), 1, 1, [](Session &s, Args &a) {
        s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE")).out << variantToString(a[0]);
    }, {QStringLiteral("ITEM")});
    registerProcedure(QStringLiteral("DBMS_PIPE.UNPACK_MESSAGE"), 1, 1, [](Session &s, Args &a) {
        auto &b = s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE"));
        if (b.in.isEmpty())
            Session::raise(6556, QStringLiteral("the pipe is empty, cannot fulfill the unpack_message request"));
        QString item = b.in.takeFirst();
        a[0] = item.isEmpty() ? QVariant() : QVariant(item);
    }, {QStringLiteral("ITEM")});
    registerProcedure(QStringLiteral("DBMS_PIPE.RESET_BUFFER"), 0, 0, [](Session &s, Args &) {
        s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE")) = PipeBuffers{};
    });
    registerProcedure(QStringLiteral("DBMS_PIPE.PURGE"), 1, 1, [](Session &s, Args &a) {
        Stmt d(s.connection().catalog(), QStringLiteral("delete from pipes where name=?"));
        d.bind(1, a[0].toString().toUpper());
        d.run();
    }, {QStringLiteral("PIPENAME")});
    registerFunction(QStringLiteral("DBMS_PIPE.SEND_MESSAGE"), 1, 3, [](Session &s, Args &a) -> QVariant {
        auto &b = s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE"));
        s.sendPipe(a[0].toString(), b.out.join(itemSeparator));
        b.out.clear();
        return 0;
    }, otInteger);
    registerFunction(QStringLiteral("DBMS_PIPE.RECEIVE_MESSAGE"), 1, 2, [](Session &s, Args &a) -> QVariant {
        int timeout = a.value(1).isValid() ? a[1].toInt() : 86400000;
        QString msg;
        if (!s.receivePipe(a[0].toString(), timeout, msg))
            return 1;
        s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE")).in = msg.split(itemSeparator);
        return 0;
    }, otInteger);
    registerFunction(QStringLiteral("DBMS_PIPE.CREATE_PIPE"), 1, 3, [](Session &, Args &) -> QVariant { return 0; }, otInteger);
    registerFunction(QStringLiteral("DBMS_PIPE.REMOVE_PIPE"), 1, 1, [](Session &s, Args &a) -> QVariant {
        Stmt d(s.connection().catalog(), QStringLiteral("delete from pipes where name=?"));
        d.bind(1, a[0].toString().toUpper());
        d.run();
        return 0;
    }, otInteger);
    registerFunction(QStringLiteral("DBMS_PIPE.UNIQUE_SESSION_NAME"), 0, 0, [](Session &s, Args &) -> QVariant {
        return QStringLiteral("ORA$PIPE$%1").arg(s.sessionId(), 8, 16, QLatin1Char('0')).toUpper();
    });

    registerJobBuiltins();
}

} // namespace

void ensureStandardBuiltins() {
    static std::once_flag once;
    std::call_once(once, registerAll);
}

} // namespace vesk::db::local
