// The server objects of the utility schema (VESK_UTIL) as built-ins of the
// local database.
#include "server/local/objects.h"

namespace vesk::server {

using db::local::Args;
using db::local::Session;

void registerUtilObjects() {
    using namespace db::local;

    // The refresh's progress channel. A message sent with a leading "#" arrives
    // without it, so that the last message ("#/...") reads like the others.
    registerProcedure(QStringLiteral("sendtoPipe"), 2, 2, [](Session &s, Args &a) {
        QString message = a[1].toString();
        if (message.startsWith(QLatin1Char('#')))
            message.remove(0, 1);
        s.sendPipe(a[0].toString().toUpper(), message);
    }, {QStringLiteral("PIPENAME"), QStringLiteral("MESSAGE")});
    registerProcedure(QStringLiteral("readPipe"), 3, 3, [](Session &s, Args &a) {
        QString message;
        if (!s.receivePipe(a[0].toString().toUpper(), std::max(0, a[1].toInt()), message))
            message.clear();
        a[2] = message;
    }, {QStringLiteral("PIPENAME"), QStringLiteral("TIMEOUT"), QStringLiteral("MESSAGE")});

    // "T" when the statement text of a stored script row holds the filter.
    registerFunction(QStringLiteral("getMemoFiltExs"), 2, 2, [](Session &s, Args &a) -> QVariant {
        QString filter = a[1].toString();
        if (filter.isEmpty() || a[0].toString().isEmpty())
            return QStringLiteral("F");
        auto rows = s.query(QStringLiteral("select script_cont from vesk_util.vesk_exs where rowid = :r"),
                            {{QStringLiteral("r"), a[0].toString()}});
        if (rows.empty())
            return QStringLiteral("F");
        return rows[0].value(0).toString().contains(filter, Qt::CaseInsensitive) ? QStringLiteral("T")
                                                                                 : QStringLiteral("F");
    });

    // The local database has no rollback segments: the switch only checks its request.
    registerProcedure(QStringLiteral("activateLARGERB"), 2, 2, [](Session &, Args &a) {
        QString segment = a[0].toString().trimmed();
        QString mode = a[1].toString().trimmed().toUpper();
        if (segment.isEmpty())
            Session::raise(1534, QStringLiteral("rollback segment '' doesn't exist"));
        if (mode != QLatin1String("ONLINE") && mode != QLatin1String("OFFLINE"))
            Session::raise(20001, QStringLiteral("activateLARGERB: ONLINE or OFFLINE expected, not '%1'").arg(a[1].toString()));
    });
}

} // namespace vesk::server
