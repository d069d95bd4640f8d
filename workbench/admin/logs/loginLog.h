#pragma once
// The log of application logins: what the filter panel asks of the server
// (loginQuery), the grid lines made of the rows it returns, in detail or summed
// per user or per workstation (aggregateLogins), and the database calls of the
// window (reading the rows, the session check, closing a login row).
//
//   LoginQuery q = loginQuery(filter);
//   LoginLines l = aggregateLogins(readLogins(session, q), q.mode);
//
// The calls throw EOracleError; the window shows it.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::logs {

// What the filter panel holds.
struct LoginFilter {
    QString user, dateFrom, station, module;
    QString inactiveSince;  // "Neprijav.OD:"
    bool sumPerUser = false, sumPerStation = false;
    QChar status = QLatin1Char('A');  // X, K, O, P or A (all)
    bool notEqual = false;             // "#": every status but the one ticked
    QString sort = QStringLiteral("UPORABNIK");
};

enum class LoginMode { Detail, PerUser, PerStation };

// The binds of the server procedure and the mode of the grid.
struct LoginQuery {
    QString terminate, dateFrom, userIpl, postaja, modul, notEQ, ord;
    LoginMode mode = LoginMode::Detail;
};
LoginQuery loginQuery(const LoginFilter &f);

// One row of the server's cursor, as text.
struct LoginRow {
    QString counter, iplUser, osUser, station, dateFrom, dateTo, terminate, module, version, time, loginFrom;
    QString blockGets, blockChanges, consistentGets, consistentChanges, physicalReads, conn;
};

// The grid's columns.
enum LoginColumn {
    lcCnt, lcUser, lcOsUser, lcStation, lcDateFrom, lcDateTo, lcStat, lcModule, lcTime, lcLoginFrom,
    lcBlockGets, lcBlockChanges, lcConsGets, lcConsChanges, lcPhyReads, lcConn, lcCounter, lcColumnCount
};

struct LoginLines {
    QVector<QStringList> lines;  // lcColumnCount cells each
    QList<int> failedSums;       // 1-based lines whose numbers could not be added up
};
// Detail: a line per row. Sums: rows still logged in ("P") are left out, and a
// line per run of rows with the same user (or workstation) adds up the count,
// the time and the statistics and takes the last row's DateTO. An empty number
// counts as 0; a number that is none is reported by its line and the walk goes on.
LoginLines aggregateLogins(const QVector<LoginRow> &rows, LoginMode mode);

// Headers of the grid in the language ("SLO" Slovene).
QStringList loginHeaders(const QString &currLanguage);

// --- database ---
QVector<LoginRow> readLogins(db::TOracleSession &s, const LoginQuery &q);
// Whether the session of a login still exists: its id, the OS user and the logon moment ("DD.MM.YYYY HH24:MI:SS").
bool sessionAlive(db::TOracleSession &s, const QString &conn, const QString &osUser, const QString &loginFrom);
// Closes a login row with a status (no commit).
void logOut(db::TOracleSession &s, const QString &counter, const QString &status);

} // namespace vesk::logs
