// DBMS_PIPE: database pipes between the sessions of a database, kept in its
// catalog so that the sessions of every process share them. A pipe is
// implicit (made by the first message sent, public, gone when empty) or
// explicit (CREATE_PIPE, private to its creator unless made public, kept until
// REMOVE_PIPE). A receiver in this process wakes as soon as a message is sent
// here; a message from another process is seen within a poll interval.
#include "db/local/catalog.h"
#include "db/local/session.h"
#include "db/local/registry.h"
#include "db/local/sqlite.h"
#include "db/local/system.h"

#include <condition_variable>
#include <mutex>

namespace vesk::db::local {

namespace {

constexpr int kDefaultPipeSize = 8192;
constexpr int kBufferSize = 4096;      // the session's pack and unpack buffer
// Ceiling of every wait and the timeout used when none is given. In milliseconds it is 8.64e10,
// too large for 32 bits, so waitFor computes in qint64.
constexpr double kMaxWait = 86400000;  // DBMS_PIPE.MAXWAIT, seconds
// Joins the packed items into one stored message and splits them again on receipt, so sender and
// receiver must agree on it.
const QChar itemSeparator(0x1e);
const QChar dateItem(0x02);  // leads a packed DATE: it unpacks as a date, whatever the sessions' date formats

// One per session, kept in its package state under DBMS_PIPE. The two directions are independent:
// packing a new message leaves the unread items of a received one alone.
struct PipeBuffers {
    QStringList out;  // packed, not yet sent
    // UTF-8 bytes of the items in out plus one per item for its separator; it must change together
    // with out.
    int outBytes = 0;
    QStringList in;   // received, not yet unpacked
};

// Wakes the receivers of this process when a message is sent.
std::mutex signalMutex;
// One condition serves all pipes, so a wake-up only means "look again": each waiter tests its own
// pipe afterwards.
std::condition_variable signal;

struct PipeDef {
    bool exists = false;
    int owner = 0;
    bool isPrivate = false;
    int maxSize = kDefaultPipeSize;
};

// A name without a row gives the defaults with exists false, which callers treat as an implicit
// pipe: open to everyone, with the default size.
PipeDef pipeDef(sqlite3 *cat, const QString &name) {
    Stmt q(cat, QStringLiteral("select owner_id, type, max_size from pipe_defs where name=?"));
    q.bind(1, name);
    PipeDef d;
    if (q.step()) {
        d.exists = true;
        d.owner = int(q.integer(0));
        d.isPrivate = q.text(1) == QLatin1String("PRIVATE");
        d.maxSize = int(q.integer(2));
    }
    return d;
}

// Trims and upper-cases, so " my_pipe " and "MY_PIPE" are the same pipe. The catalog queries
// compare names exactly and depend on this. A null, blank or over 128 character name raises
// ORA-23321.
QString pipeName(const QVariant &v) {
    const QString n = v.toString().trimmed().toUpper();
    if (n.isEmpty() || n.size() > 128)
        Session::raise(23321, QStringLiteral("Pipename may not be null"));
    return n;
}

// A private pipe is its creator's (and SYS's) alone.
void checkAccess(Session &s, const QString &name, const PipeDef &d) {
    // The owner is compared only for private pipes, because a public one is stored with a null
    // owner.
    if (d.exists && d.isPrivate && d.owner != s.connection().userId() && s.user() != QLatin1String("SYS"))
        Session::raise(23322, QStringLiteral("Privilege error accessing pipe %1").arg(name));
}

qlonglong pipeBytes(sqlite3 *cat, const QString &name) {
    // Length of a blob counts bytes where length of a text counts characters, which matches the
    // UTF-8 size the sender compares with. The coalesce turns the null sum of a pipe without
    // messages into 0.
    Stmt q(cat, QStringLiteral("select coalesce(sum(length(cast(message as blob))), 0) from pipes where name=?"));
    q.bind(1, name);
    q.step();
    return q.integer(0);
}

// Waits until `ready` holds, the timeout passes (false) or the session breaks (ORA-01013).
bool waitFor(Session &s, double timeoutSeconds, const std::function<bool()> &ready) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(qint64(std::clamp(timeoutSeconds, 0.0, kMaxWait) * 1000));
    for (;;) {
        // Tested before the clock, so a timeout of 0 still makes one attempt. It runs without
        // signalMutex held, since it works on the catalog.
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        s.connection().checkBreak();
        std::unique_lock l(signalMutex);
        // The 50 ms cap is the poll interval: it picks up messages and freed room from other
        // processes, lets checkBreak run regularly, and bounds the delay if a notification comes
        // between the test and this wait. The earlier of the cap and the deadline wins, so the
        // wait does not overshoot by a whole interval.
        signal.wait_until(l, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
    }
}

double timeoutArg(const QVariant &v) { return v.isValid() && !v.isNull() ? v.toDouble() : kMaxWait; }

void removeMessages(sqlite3 *cat, const QString &name) {
    Stmt d(cat, QStringLiteral("delete from pipes where name=?"));
    d.bind(1, name);
    d.run();
}

void registerPipes() {
    registerProcedure(QStringLiteral("DBMS_PIPE.PACK_MESSAGE"), 1, 1, [](Session &s, Args &a) {
        auto &b = s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE"));
        const bool date = a[0].typeId() == QMetaType::QDateTime || a[0].typeId() == QMetaType::QDate;
        const QString item = date ? dateItem + a[0].toDateTime().toString(Qt::ISODate) : variantToString(a[0]);
        // The extra byte stands for the separator: "abc" costs 4. An item of 4095 bytes just fits
        // an empty buffer, one of 4096 raises ORA-06558 and leaves the buffer as it was.
        const int bytes = int(item.toUtf8().size()) + 1;
        if (b.outBytes + bytes > kBufferSize)
            Session::raise(6558, QStringLiteral("buffer in dbms_pipe package is full. No more items allowed"));
        b.out << item;
        b.outBytes += bytes;
    }, {QStringLiteral("ITEM")});
    registerProcedure(QStringLiteral("DBMS_PIPE.UNPACK_MESSAGE"), 1, 1, [](Session &s, Args &a) {
        auto &b = s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE"));
        if (b.in.isEmpty())
            Session::raise(6556, QStringLiteral("the pipe is empty, cannot fulfill the unpack_message request"));
        const QString item = b.in.takeFirst();
        // Only the leading mark tells a date from text; it is one character, hence mid(1). An
        // empty item comes back as null.
        if (item.startsWith(dateItem))
            a[0] = QDateTime::fromString(item.mid(1), Qt::ISODate);
        else
            a[0] = item.isEmpty() ? QVariant() : QVariant(item);
    }, {QStringLiteral("ITEM")});
    registerProcedure(QStringLiteral("DBMS_PIPE.RESET_BUFFER"), 0, 0, [](Session &s, Args &) {
        // Drops both the items not yet sent and those not yet unpacked.
        s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE")) = PipeBuffers{};
    });
    registerProcedure(QStringLiteral("DBMS_PIPE.PURGE"), 1, 1, [](Session &s, Args &a) {
        // Purging deletes the waiting messages only; an explicit pipe keeps its definition.
        const QString name = pipeName(a[0]);
        sqlite3 *cat = s.connection().catalog();
        checkAccess(s, name, pipeDef(cat, name));
        removeMessages(cat, name);
    }, {QStringLiteral("PIPENAME")});
    registerFunction(QStringLiteral("DBMS_PIPE.SEND_MESSAGE"), 1, 3, [](Session &s, Args &a) -> QVariant {
        const QString name = pipeName(a[0]);
        sqlite3 *cat = s.connection().catalog();
        const PipeDef d = pipeDef(cat, name);
        checkAccess(s, name, d);
        auto &b = s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE"));
        const QString message = b.out.join(itemSeparator);
        const qlonglong size = message.toUtf8().size();
        // The size of an explicit pipe wins over the third argument, which counts only for an
        // implicit one.
        const qlonglong limit = d.exists ? d.maxSize : (a.value(2).isValid() && !a[2].isNull() ? a[2].toLongLong() : kDefaultPipeSize);
        // a full pipe takes the message once there is room (an empty pipe takes any)
        if (!waitFor(s, timeoutArg(a.value(1)), [&] {
                // Measured anew on each try, because receivers drain the pipe meanwhile. With a
                // limit of 8192 and a message of 3000 bytes, 5192 bytes in the pipe let it through
                // and 5193 make it wait.
                const qlonglong used = pipeBytes(cat, name);
                return used == 0 || used + size <= limit;
            }))
            return 1;
        s.sendPipe(name, message);
        // Cleared only after the message is stored. A timeout returns 1 before this point, so the
        // session can send the same packed items again.
        b.out.clear();
        b.outBytes = 0;
        return 0;
    }, otInteger);
    registerFunction(QStringLiteral("DBMS_PIPE.RECEIVE_MESSAGE"), 1, 2, [](Session &s, Args &a) -> QVariant {
        const QString name = pipeName(a[0]);
        checkAccess(s, name, pipeDef(s.connection().catalog(), name));
        QString msg;
        if (!s.receivePipe(name, timeoutArg(a.value(1)), msg))
            return 1;
        // Replaces the list, so items of the previous message that were not unpacked are lost.
        // After a timeout the old list stays.
        s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE")).in = msg.split(itemSeparator);
        return 0;
    }, otInteger);
    registerFunction(QStringLiteral("DBMS_PIPE.CREATE_PIPE"), 1, 3, [](Session &s, Args &a) -> QVariant {
        const QString name = pipeName(a[0]);
        sqlite3 *cat = s.connection().catalog();
        const PipeDef d = pipeDef(cat, name);
        checkAccess(s, name, d);
        // Creating a pipe that is already there and accessible succeeds without changing its size
        // or its type.
        if (d.exists)
            return 0;
        // Private unless the third argument is given, not null and false.
        const bool isPrivate = !a.value(2).isValid() || a[2].isNull() || a[2].toBool();
        Stmt i(cat, QStringLiteral("insert into pipe_defs(name, owner_id, type, max_size) values(?, ?, ?, ?)"));
        i.bind(1, name).bind(2, isPrivate ? QVariant(s.connection().userId()) : QVariant())
            .bind(3, isPrivate ? QStringLiteral("PRIVATE") : QStringLiteral("PUBLIC"))
            .bind(4, a.value(1).isValid() && !a[1].isNull() ? a[1].toLongLong() : kDefaultPipeSize);
        i.run();
        return 0;
    }, otInteger);
    registerFunction(QStringLiteral("DBMS_PIPE.REMOVE_PIPE"), 1, 1, [](Session &s, Args &a) -> QVariant {
        const QString name = pipeName(a[0]);
        sqlite3 *cat = s.connection().catalog();
        checkAccess(s, name, pipeDef(cat, name));
        Stmt d(cat, QStringLiteral("delete from pipe_defs where name=?"));
        d.bind(1, name);
        d.run();
        // Waiting messages go with the definition; otherwise they would live on as those of an
        // implicit pipe of the same name.
        removeMessages(cat, name);
        return 0;
    }, otInteger);
    registerFunction(QStringLiteral("DBMS_PIPE.UNIQUE_SESSION_NAME"), 0, 0, [](Session &s, Args &) -> QVariant {
        // The session id as eight hexadecimal digits with leading zeros: session 26 gives
        // ORA$PIPE$0000001A.
        return QStringLiteral("ORA$PIPE$%1").arg(s.sessionId(), 8, 16, QLatin1Char('0')).toUpper();
    });
}

} // namespace

void registerPipeBuiltins() { registerPipes(); }

// Empties the pipes once no session is left. Dead sessions are cleaned first, since their leftover
// rows would otherwise count as live ones and keep the old pipes.
void clearPipesOfEndedInstance(sqlite3 *catalog) {
    cleanDeadSessions(catalog);
    Stmt q(catalog, QStringLiteral("select 1 from sessions limit 1"));
    if (q.step())
        return;
    // Ends the select before the deletes run on the same connection.
    q.reset();
    exec(catalog, QStringLiteral("delete from pipes; delete from pipe_defs"));
}

void Session::sendPipe(const QString &pipe, const QString &message) {
    Stmt q(c_.catalog(), QStringLiteral("insert into pipes(name, message) values(?, ?)"));
    q.bind(1, pipe.toUpper()).bind(2, message);
    q.run();
    // Notified after the insert, so that a woken receiver has a row to look for.
    std::lock_guard l(signalMutex);
    signal.notify_all();
}

bool Session::receivePipe(const QString &pipe, double timeoutSeconds, QString &message) {
    sqlite3 *cat = c_.catalog();
    const QString name = pipe.toUpper();
    return waitFor(*this, timeoutSeconds, [&] {
        // The lowest id is the oldest message, so a pipe is read first in, first out.
        Stmt q(cat, QStringLiteral("select id, message from pipes where name=? order by id limit 1"));
        q.bind(1, name);
        if (!q.step())
            return false;
        const qlonglong id = q.integer(0);
        const QString text = q.text(1);
        // The id and text are copied out by now; the read is closed before the delete.
        q.reset();
        // another receiver may take it first
        Stmt d(cat, QStringLiteral("delete from pipes where id=?"));
        d.bind(1, id);
        d.run();
        // The delete is the claim on the message: of two receivers that read the same row, only
        // the one whose delete removed it returns it. The other gets false and waitFor tries again
        // until its timeout. The caller's message is set only on success.
        if (sqlite3_changes(cat) == 0)
            return false;
        message = text;
        return true;
    });
}

} // namespace vesk::db::local
