/*
 * Turns the values of the filter panel into the binds of a server procedure, reads its cursor as
 * rows of text and shapes those into grid lines. Data runs from loginQuery through readLogins to
 * aggregateLogins, which must get the mode of the same LoginQuery, because loginQuery can override
 * what was ticked. Summing compares a row only with the last line made, so the order of the cursor
 * decides how many lines come out. Nothing is kept between calls, and database errors pass through
 * to the caller.
 */
#include "admin/logs/loginLog.h"

#include "common/qtext.h"
#include "db/oracle.h"
#include "shell/queryBind.h"

namespace vesk::logs {

namespace {

// Makes a prefix pattern: "ANA " becomes "ANA%". A blank field gives the word ALL instead of a
// pattern, and wildcards typed by the user stay in force.
QString likeOrAll(const QString &edit)
{
    const QString t = edit.trimmed();
    return t.isEmpty() ? QStringLiteral("ALL") : t + QLatin1Char('%');
}

// Adds `add` to the number in `cell`; false (cell unchanged) when either is no number.
bool addTo(QString &cell, const QString &add)
{
    // Both flags start as true because an empty text skips the conversion and counts as 0: "" plus
    // "15" gives "15", while "12" plus "1.5" fails and leaves "12".
    bool okA = true, okB = true;
    const qlonglong a = cell.trimmed().isEmpty() ? 0 : cell.trimmed().toLongLong(&okA);
    const qlonglong b = add.trimmed().isEmpty() ? 0 : add.trimmed().toLongLong(&okB);
    if (!okA || !okB)
        return false;
    cell = QString::number(a + b);
    return true;
}

// aggregateLogins pairs these columns by index with its array of added values, so both lists must
// keep the same order and length.
constexpr LoginColumn kSummed[] = {lcTime, lcBlockGets, lcBlockChanges, lcConsGets, lcConsChanges, lcPhyReads};

void putStatistics(QStringList &line, const LoginRow &r)
{
    // The summing modes skip "P" rows before they make a line, so this blanking shows only in
    // Detail.
    const bool open = r.terminate == QLatin1String("P");
    line[lcBlockGets] = open ? QString() : r.blockGets;
    line[lcBlockChanges] = open ? QString() : r.blockChanges;
    line[lcConsGets] = open ? QString() : r.consistentGets;
    line[lcConsChanges] = open ? QString() : r.consistentChanges;
    line[lcPhyReads] = open ? QString() : r.physicalReads;
}

// Fills a line of full width, so that every LoginColumn below lcColumnCount is a valid index even
// where the mode leaves the cell empty. For a summed line this is the first row of the run: its
// DateFrom, LoginFrom, connection and counter stay, since later rows change only the count, DateTO
// and the summed columns.
QStringList newLine(const LoginRow &r, LoginMode mode)
{
    QStringList l;
    for (int i = 0; i < lcColumnCount; ++i)
        l << QString();
    // The row itself is the first one counted; aggregateLogins raises this number for each row it
    // merges.
    l[lcCnt] = QStringLiteral("1");
    l[lcDateFrom] = r.dateFrom;
    l[lcDateTo] = r.dateTo;
    l[lcTime] = r.time;
    l[lcLoginFrom] = r.loginFrom;
    l[lcConn] = r.conn;
    l[lcCounter] = r.counter;
    if (mode == LoginMode::Detail) {
        l[lcStat] = r.terminate;
        l[lcUser] = r.iplUser;
        l[lcOsUser] = r.osUser;
        l[lcStation] = r.station;
        l[lcModule] = r.module + QStringLiteral("  ") + r.version;
    } else if (mode == LoginMode::PerUser) {
        l[lcUser] = r.iplUser;
        // Taken from the first row of the run; a different OS user in later rows of the same user
        // does not show.
        l[lcOsUser] = r.osUser;
    } else {
        l[lcStation] = r.station;
    }
    putStatistics(l, r);
    return l;
}

} // namespace

LoginQuery loginQuery(const LoginFilter &f)
{
    LoginQuery q;
    // Per user wins when both sums are ticked.
    q.mode = f.sumPerUser ? LoginMode::PerUser : f.sumPerStation ? LoginMode::PerStation : LoginMode::Detail;
    q.terminate = f.status;
    const QString inactive = f.inactiveSince.trimmed();
    if (!inactive.isEmpty()) {
        // Users not seen since a date: their last login, summed per user.
        q.terminate = QStringLiteral("?");
        q.mode = LoginMode::PerUser;
    }
    // The procedure takes a single date, so the inactive-since date displaces the panel's own
    // start date. The user, station and module patterns still apply.
    q.dateFrom = inactive.isEmpty() ? f.dateFrom.trimmed() : inactive;
    q.userIpl = likeOrAll(f.user);
    q.postaja = likeOrAll(f.station);
    q.modul = likeOrAll(f.module);
    q.ord = f.sort;
    q.notEQ = f.notEqual ? QStringLiteral("D") : QStringLiteral("N");
    return q;
}

LoginLines aggregateLogins(const QVector<LoginRow> &rows, LoginMode mode)
{
    LoginLines out;
    // The column compared here must hold the same value that rowKey takes from the row below, or
    // no two rows would ever merge.
    const int key = mode == LoginMode::PerStation ? lcStation : lcUser;
    for (const LoginRow &r : rows) {
        if (mode == LoginMode::Detail) {
            out.lines << newLine(r, mode);
            continue;
        }
        if (r.terminate == QLatin1String("P"))
            continue;  // still logged in: no time to add up yet
        const QString &rowKey = mode == LoginMode::PerStation ? r.station : r.iplUser;
        // Only neighbours merge: closed rows of users A, A, B, A give three lines with counts 2, 1
        // and 1. A skipped "P" row between two rows of A does not split their run, since the
        // comparison is with the last line made.
        if (out.lines.isEmpty() || out.lines.last()[key] != rowKey) {
            out.lines << newLine(r, mode);
            continue;
        }
        QStringList &l = out.lines.last();
        l[lcCnt] = QString::number(l[lcCnt].toInt() + 1);
        l[lcDateTo] = r.dateTo;
        const QString adds[] = {r.time, r.blockGets, r.blockChanges, r.consistentGets, r.consistentChanges, r.physicalReads};
        bool ok = true;
        // addTo stands before "&& ok" so that the remaining columns are still added after one has
        // failed.
        for (size_t i = 0; i < std::size(kSummed); ++i)
            ok = addTo(l[kSummed[i]], adds[i]) && ok;
        // The current line is the last one, so the size is its 1-based number. Each further row
        // that fails adds the same number again.
        if (!ok)
            out.failedSums << int(out.lines.size());
    }
    return out;
}

QStringList loginHeaders(const QString &currLanguage)
{
    const bool slo = isSlovene(currLanguage);
    QStringList h;
    // Headers follow the order of LoginColumn, one for each column; the closing empty one belongs
    // to lcCounter.
    h << (slo ? QStringLiteral("Štev") : QStringLiteral("Cnt")) << (slo ? QStringLiteral("Upor") : QStringLiteral("User"))
      << (slo ? QStringLiteral("OSupor") : QStringLiteral("OSuser")) << (slo ? QStringLiteral("Postaja") : QStringLiteral("Station"))
      << (slo ? QStringLiteral("DatumOD") : QStringLiteral("DateFrom")) << (slo ? QStringLiteral("DatumDO") : QStringLiteral("DateTO"))
      << QStringLiteral("Stat") << (slo ? QStringLiteral("Modul(Ver)") : QStringLiteral("Module(Ver)"))
      << (slo ? QStringLiteral("Trajanje") : QStringLiteral("Time")) << QStringLiteral("LoginFrom")
      << QStringLiteral("Block_gets") << QStringLiteral("Block_chg") << QStringLiteral("Cons_gets")
      << QStringLiteral("Cons_chg") << QStringLiteral("Phy_reads")
      << (slo ? QStringLiteral("Povezava") : QStringLiteral("Log_conn")) << QString();
    return h;
}

QVector<LoginRow> readLogins(db::TOracleSession &s, const LoginQuery &q)
{
    db::TOracleQuery proc(&s);
    proc.SQL = QStringLiteral("begin\ntlvr.pckVeskLog.getTerminate(:terminate,:dateFrom,:userIpl,:postaja,:modul,:notEQ,:ord,:curs);\nend;");
    bindString(proc, QStringLiteral("terminate"), q.terminate);
    bindString(proc, QStringLiteral("dateFrom"), q.dateFrom);
    bindString(proc, QStringLiteral("userIpl"), q.userIpl);
    bindString(proc, QStringLiteral("postaja"), q.postaja);
    bindString(proc, QStringLiteral("modul"), q.modul);
    bindString(proc, QStringLiteral("notEQ"), q.notEQ);
    bindString(proc, QStringLiteral("ord"), q.ord);
    proc.DeclareVariable(QStringLiteral("curs"), db::otCursor);
    proc.Execute();
    auto c = proc.CursorVariable(QStringLiteral("curs"));
    QVector<LoginRow> rows;
    for (; !c->Eof(); c->Next()) {
        auto f = [&c](const char *name) { return c->FieldAsString(QLatin1String(name)); };
        // The values are matched to LoginRow by position. All its members are strings, so a
        // changed order would compile and put values in the wrong cells.
        rows.push_back({f("LOG_COUNTER"), f("LOG_IPLUSER"), f("LOG_OSUSER"), f("LOG_STATION"), f("LOG_DATEFROM"),
                        f("LOG_DATETO"), f("LOG_TERMINATE"), f("LOG_MODULE"), f("LOG_VERSION"), f("LOG_TIME"),
                        f("LOG_LOGINFROM"), f("LOG_BLOCK_GETS"), f("LOG_BLOCK_CHANGES"), f("LOG_CONSISTENT_GETS"),
                        f("LOG_CONSISTENT_CHANGES"), f("LOG_PHYSICAL_READS"), f("LOG_CONN")});
    }
    return rows;
}

bool sessionAlive(db::TOracleSession &s, const QString &conn, const QString &osUser, const QString &loginFrom)
{
    // The grid holds the OS user of the login, so that is what the session must show.
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("select count(*) obstaja from v$session where sid=:povezava and osUser=:userName and "
                           "logon_time=to_date(:datum,'DD.MM.YYYY HH24:MI:SS')");
    // Oracle gives session ids out again after a session ends, so the id alone could match a later
    // login; the OS user and the logon moment tell them apart.
    bindString(q, QStringLiteral("povezava"), conn);
    bindString(q, QStringLiteral("userName"), osUser);
    bindString(q, QStringLiteral("datum"), loginFrom);
    q.Execute();
    return !q.Eof() && q.FieldAsInteger(0) > 0;
}

void logOut(db::TOracleSession &s, const QString &counter, const QString &status)
{
    db::TOracleQuery q(&s);
    // logOut is a function, which PL/SQL cannot call as a bare statement, hence the local variable
    // that takes its result.
    q.SQL = QStringLiteral("declare rez VARCHAR2(100); begin rez:=tlvr.pckVeskLog.logOut(:stevec,:status); end;");
    bindString(q, QStringLiteral("stevec"), counter);
    bindString(q, QStringLiteral("status"), status);
    q.Execute();
}

} // namespace vesk::logs
