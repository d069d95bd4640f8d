// bench_refresh setup DIR [rows]   the demo databases in DIR, `rows` rows (default
//                                  100000) in DORLIN.BR_SRC of the warehouse
// bench_refresh refresh DIR        empties TLVR.BR_DST, then refreshes it from
//                                  DORLIN.BR_SRC@DORLIN with the generated block,
//                                  run as the refresh window runs it (worker on
//                                  a session of its own, pipe read on another)
// bench_refresh delete DIR         the same refresh with "Delete records" on:
//                                  BR_DST starts with 1 % of rows more, which
//                                  have no partner in BR_SRC and go; every
//                                  written row is looked up in BR_SRC@DORLIN
// bench_refresh insert DIR         the peer: empties it, then one INSERT ... SELECT
//                                  over the link
// bench_refresh pipe DIR [msgs]    a block sending `msgs` messages (default
//                                  20000) to the pipe "REFRESH" while the poll
//                                  reads them
// bench_refresh all DIR            refresh, delete, insert and pipe in one process
// Each run prints its own seconds, rows/s (or messages/s) and a check of what
// the copy left (row count and sum of the ids); "all" also the ratios.
#include "admin/refresh/refreshBlock.h"
#include "admin/refresh/refreshRun.h"
#include "db/oracle.h"
#include "server/local/demo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

using namespace vesk;

namespace {

void logOn(db::TOracleSession &s, const QString &user, const QString &where)
{
    s.LogonUsername = user;
    s.LogonPassword = user;
    s.LogonDatabase = where;
    s.LogOn();
}

void exec(db::TOracleSession &s, const QString &sql)
{
    db::TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
}

QString check(db::TOracleSession &s)
{
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("select count(*)||' rows, ids '||sum(id)||', names '||count(naziv) from br_dst");
    q.Execute();
    return q.FieldAsString(0);
}

void setup(const QString &dir, int rows)
{
    const QString demo = QDir(dir).filePath(QStringLiteral("DEMO"));
    server::createDemoDatabase(demo);
    db::TOracleSession dw, tlvr;
    logOn(dw, QStringLiteral("DORLIN"), server::warehouseFolder(demo));
    exec(dw, QStringLiteral("create table br_src (id number primary key, naziv varchar2(40), opis varchar2(40), "
                            "cena number, datum date)"));
    db::TOracleQuery ins(&dw);
    ins.SQL = QStringLiteral("insert into br_src values (:id, 'naziv '||:id, 'opis', :id * 1.5, sysdate)");
    ins.DeclareVariable(QStringLiteral("id"), db::otInteger);
    for (int i = 1; i <= rows; ++i) {
        ins.SetVariable(QStringLiteral("id"), i);
        ins.Execute();
    }
    dw.Commit();
    logOn(tlvr, QStringLiteral("TLVR"), demo);
    exec(tlvr, QStringLiteral("create table br_dst (id number primary key, naziv varchar2(40), opis varchar2(40), "
                              "cena number, datum date)"));
    std::printf("set up %d rows in %s\n", rows, qPrintable(dir));
}

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

int sourceRows(const QString &demo)
{
    db::TOracleSession dw;
    logOn(dw, QStringLiteral("DORLIN"), server::warehouseFolder(demo));
    db::TOracleQuery q(&dw);
    q.SQL = QStringLiteral("select count(*) from br_src");
    q.Execute();
    return int(q.FieldAsInteger(0));
}

// Seconds of the copy; `how` is "refresh", "delete" (the refresh with deletes) or "insert".
double copy(const QString &demo, const QString &how)
{
    db::TOracleSession main, thread;
    logOn(main, QStringLiteral("TLVR"), demo);
    thread.ThreadSafe = true;
    logOn(thread, QStringLiteral("TLVR"), demo);
    exec(main, QStringLiteral("delete from br_dst"));
    const bool deletes = how == QLatin1String("delete");
    if (deletes) {
        const int rows = sourceRows(demo);
        exec(main, QStringLiteral("begin for i in %1 .. %2 loop insert into br_dst (id, naziv) values (i, 'gone'); "
                                  "end loop; end;").arg(rows + 1).arg(rows + rows / 100));
    }
    main.Commit();
    QElapsedTimer t;
    t.start();
    if (how == QLatin1String("refresh") || deletes) {
        admin::RefreshSettings s;
        s.source = QStringLiteral("DORLIN.BR_SRC@DORLIN");
        s.dest = QStringLiteral("TLVR.BR_DST");
        s.key = {{QStringLiteral("ID"), QStringLiteral("NUMBER")}};
        s.deletes = deletes;
        for (const char *c : {"ID", "NAZIV", "OPIS", "CENA", "DATUM"})
            s.columns.push_back({QLatin1String(c), false});
        admin::RefreshWorkerState state;
        int messages = 0;
        admin::RefreshPollHooks hooks;
        hooks.report = [&messages](const admin::PipeReport &) { ++messages; };
        admin::runRefreshBlock(thread, main, admin::buildRefreshBlock(s).join(QLatin1Char('\n')), state, hooks);
        if (state.SQLNapaka) {
            std::fprintf(stderr, "refresh failed: %s\n", qPrintable(state.SQLErr));
            std::exit(1);
        }
        thread.Commit();
        std::printf("refresh: %d pipe messages\n", messages);
    } else {
        exec(thread, QStringLiteral("insert into br_dst select * from dorlin.br_src@dorlin"));
        thread.Commit();
    }
    const double secs = seconds(t);
    const int rows = sourceRows(demo);
    std::printf("%s: %.3f s, %.0f rows/s; %s\n", qPrintable(how), secs, rows / secs, qPrintable(check(main)));
    return secs;
}

double pipe(const QString &demo, int messages)
{
    db::TOracleSession main, thread;
    logOn(main, QStringLiteral("TLVR"), demo);
    thread.ThreadSafe = true;
    logOn(thread, QStringLiteral("TLVR"), demo);
    const QString block = QStringLiteral("begin\n  for i in 1 .. %1 loop\n"
                                         "    sendtoPipe('REFRESH',' ?S'||to_char(i)||'?');\n  end loop;\n"
                                         "  sendtoPipe('REFRESH','#/?S%1?');\nend;")
                              .arg(messages);
    admin::RefreshWorkerState state;
    int read = 0;
    QString last;
    admin::RefreshPollHooks hooks;
    hooks.report = [&](const admin::PipeReport &r) {
        ++read;
        last = r.read.value_or(QString());
    };
    QElapsedTimer t;
    t.start();
    admin::runRefreshBlock(thread, main, block, state, hooks);
    const double secs = seconds(t);
    std::printf("pipe: %d messages read (last S%s) in %.3f s, %.0f messages/s%s\n", read, qPrintable(last), secs,
                read / secs, state.SQLNapaka ? qPrintable(QStringLiteral("; failed: ") + state.SQLErr) : "");
    return secs;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3) {
        std::fprintf(stderr, "usage: bench_refresh setup|refresh|delete|insert|pipe|all DIR [count]\n");
        return 2;
    }
    server::registerLocalServerObjects();
    const QString mode = a[1], dir = a[2];
    const QString demo = QDir(dir).filePath(QStringLiteral("DEMO"));
    if (mode == QLatin1String("setup"))
        setup(dir, a.size() > 3 ? a[3].toInt() : 100000);
    else if (mode == QLatin1String("refresh") || mode == QLatin1String("delete") || mode == QLatin1String("insert"))
        copy(demo, mode);
    else if (mode == QLatin1String("pipe"))
        pipe(demo, a.size() > 3 ? a[3].toInt() : 20000);
    else if (mode == QLatin1String("all")) {
        const double r = copy(demo, QStringLiteral("refresh"));
        const double d = copy(demo, QStringLiteral("delete"));
        const double i = copy(demo, QStringLiteral("insert"));
        std::printf("refresh / insert-select: %.1f\n", r / i);
        std::printf("refresh with deletes / refresh: %.1f\n", d / r);
        pipe(demo, 20000);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", qPrintable(mode));
        return 2;
    }
    return 0;
}
