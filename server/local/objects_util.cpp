// The server objects of the utility schema (VESK_UTIL) as built-ins of the
// local database.
#include "server/local/objects.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStorageInfo>

namespace vesk::server {

using db::local::Args;
using db::local::Session;

namespace {

QStringList words(const QString &text) {
    static const QRegularExpression sep(QStringLiteral("[\\s,;()]+"));
    QStringList out;
    for (const QString &w : text.toUpper().split(sep, Qt::SkipEmptyParts))
        if (w != QLatin1String("....."))
            out << w;
    return out;
}

// The five-minute monitor: the sessions at work now, and a warning when the
// disk of the database runs short of the configured space.
void zovarod(Session &s) {
    auto param = s.query(QStringLiteral("select ts_malameja from vesk_util.vmon_param"));
    s.execute(QStringLiteral("delete from vesk_util.vmon_trans"));
    s.execute(QStringLiteral("insert into vesk_util.vmon_trans (writedate, sid, username, osuser, machine, start_time, used_ublk, tables) "
                             "select sysdate, sid, username, osuser, machine, to_char(logon_time, 'DD.MM.YYYY HH24:MI:SS'), 0, null "
                             "from v$session where username is not null and status = 'ACTIVE'"));
    qlonglong limitMb = param.empty() ? 0 : param[0].value(0).toLongLong();
    if (limitMb > 0) {
        QStorageInfo disk(s.databaseFolder());
        qlonglong freeMb = disk.bytesAvailable() / (1024 * 1024);
        if (disk.isValid() && freeMb < limitMb)
            s.execute(QStringLiteral("insert into vesk_util.vmon_warning (messtype, writedate, priority, deleted, messtxt) "
                                     "values ('TS_FREESPACE', sysdate, 1, 'N', :t)"),
                      binds({{"t", QStringLiteral("Prostora na disku baze je le še %1 Mb (meja %2 Mb)").arg(freeMb).arg(limitMb)}}));
    }
}

// The daily count: the row counts of the owners' tables above the configured
// size, and of the predefined tables always, under a new count index.
void dtCount(Session &s) {
    auto param = s.query(QStringLiteral("select dt_owners, dt_records, dt_view_tables from vesk_util.vmon_param"));
    QStringList owners = param.empty() ? QStringList() : words(param[0].value(0).toString());
    qlonglong minimum = param.empty() ? 0 : param[0].value(1).toLongLong();
    QStringList always = param.empty() ? QStringList() : words(param[0].value(2).toString());
    for (const auto &r : s.query(QStringLiteral("select dt_owner, dt_table from vesk_util.vesk_dt_param")))
        always << r.value(1).toString().toUpper();
    if (owners.isEmpty())
        owners << QStringLiteral("TLVR");
    auto idx = s.query(QStringLiteral("select nvl(max(idxofdt), 0) + 1 from vesk_util.vesk_dt_main"));
    qlonglong id = idx[0].value(0).toLongLong();
    s.execute(QStringLiteral("insert into vesk_util.vesk_dt_main (idxofdt, dateofdt) values (:i, sysdate)"), binds({{"i", id}}));
    for (const QString &owner : owners)
        for (const auto &t : s.query(QStringLiteral("select table_name from all_tables where owner = :o order by table_name"),
                                     binds({{"o", owner}}))) {
            const QString table = t.value(0).toString();
            auto n = s.query(QStringLiteral("select count(*) from %1.%2").arg(owner, table));
            qlonglong rows = n.empty() ? 0 : n[0].value(0).toLongLong();
            if (rows > minimum || always.contains(table))
                s.execute(QStringLiteral("insert into vesk_util.vesk_dt_col (idxofdt, tableofdt, recofdt) values (:i, :t, :n)"),
                          binds({{"i", id}, {"t", table}, {"n", rows}}));
        }
}

// The analyze job: statistics of the application schema. The local database
// keeps none, so the tables are analyzed as Oracle would be asked to.
void analyze(Session &s) {
    for (const auto &t : s.query(QStringLiteral("select table_name from all_tables where owner = 'TLVR' order by table_name")))
        s.execute(QStringLiteral("analyze table TLVR.\"%1\" compute statistics").arg(t.value(0).toString()));
}

} // namespace

void registerUtilObjects() {

    // The refresh's progress channel. A message sent with a leading "#" arrives
    // without it, so that the last message ("#/...") reads like the others.
    proc(QStringLiteral("sendtoPipe"), 2, 2, [](Session &s, Args &a) {
        QString message = a[1].toString();
        if (message.startsWith(QLatin1Char('#')))
            message.remove(0, 1);
        s.sendPipe(a[0].toString().toUpper(), message);
    }, {QStringLiteral("PIPENAME"), QStringLiteral("MESSAGE")});
    proc(QStringLiteral("readPipe"), 3, 3, [](Session &s, Args &a) {
        QString message;
        if (!s.receivePipe(a[0].toString().toUpper(), std::max(0.0, a[1].toDouble()), message))
            message.clear();
        a[2] = message;
    }, {QStringLiteral("PIPENAME"), QStringLiteral("TIMEOUT"), QStringLiteral("MESSAGE")});

    // "T" when the statement text of a stored script row holds the filter.
    func(QStringLiteral("getMemoFiltExs"), 2, 2, [](Session &s, Args &a) -> QVariant {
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
    proc(QStringLiteral("activateLARGERB"), 2, 2, [](Session &, Args &a) {
        QString segment = a[0].toString().trimmed();
        QString mode = a[1].toString().trimmed().toUpper();
        if (segment.isEmpty())
            Session::raise(1534, QStringLiteral("rollback segment '' doesn't exist"));
        if (mode != QLatin1String("ONLINE") && mode != QLatin1String("OFFLINE"))
            Session::raise(20001, QStringLiteral("activateLARGERB: ONLINE or OFFLINE expected, not '%1'").arg(a[1].toString()));
    });

    // The monitor, table-size and analyze jobs.
    proc(QStringLiteral("VESK_ZOVAROD"), 0, 0, [](Session &s, Args &) { zovarod(s); });
    proc(QStringLiteral("VESK_DT_COUNT"), 0, 0, [](Session &s, Args &) { dtCount(s); });
    proc(QStringLiteral("VESK_ANALYZE"), 0, 0, [](Session &s, Args &) { analyze(s); });
}

} // namespace vesk::server
