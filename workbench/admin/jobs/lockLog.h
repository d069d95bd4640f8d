#pragma once
// The lock server's log VESK_UTIL.VESK_LOCK as the lock console's page
// "Action history" reads it: the search's filter texts, the lock message's
// items, the printable report, the list of locks never released and the
// per-minute counts. No database and no widgets here.
//
//   OpenLockTracker t;
//   for (const LockLogRow &r : rowsOldestFirst) t.add(r);
//   meTmp->setPlainText(t.lines().join("\n"));
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace vesk::jobs {

// The codes of a lock message in the order in which the search joins them.
struct LockCode {
    const char *code;
    bool alarm;           // on the page of alarm boxes
    const char *box;      // the check box
    const char *eng;
    const char *slo;
    const char *report;   // text of the report
};
const std::vector<LockCode> &lockCodes();
// Report text of a code; empty when unknown.
QString lockCodeReportText(const QString &code);

// :vrsta of the search: ticked codes of the chosen kind, each with "#", or "*".
QString lockKindFilter(const QStringList &tickedCodes, bool alarm);
// :dol, the length of a code with its "#".
int lockCodeLength(bool alarm);

struct LockSearchError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The date line of the search ("DD.MM.YYYY" and "HH:MM" or "HH:MM:SS").
// Throws LockSearchError for an empty date or start time, or a date that is no date.
QString lockDateCondition(const QString &date, const QString &timeFrom, const QString &timeTo);
// A search within the last month is sorted; an older one is not.
QString lockOrderClause(const QDate &historyDate, const QDate &today);
// The connection and user lines; empty when the edit is empty.
QString lockConnFilter(const QString &connections);
QString lockUserFilter(const QString &users);
// The 14 lines of the search with the variable lines filled.
QStringList lockSearchSql(const QString &connLine, const QString &dateLine, const QString &userLine,
                          const QString &orderLine);

// Type and value of a lock message: its last two items.
void razcleniSporocilo(const QString &message, QString &type, QString &value);
// Connection and user as the open-lock list reads them (at most ten characters each).
QString lockMessageConnection(const QString &message);
QString lockMessageUser(const QString &message);

struct LockLogRow {
    QDateTime lockDate;
    QString lockMess;
    QString lockResp;
};
QString lockDateText(const QDateTime &d);
QString lockReportHeader();
QString lockReportLine(const LockLogRow &row);

// The log rows in the order they happened: oldest first, and within one
// second a lock before the unlocks (the server stamps a whole block of
// requests with one time).
void sortOldestFirst(std::vector<LockLogRow> &rows);

// Locks taken and not released, by walking the log oldest first.
class OpenLockTracker {
public:
    static constexpr int kMaxEntries = 2000;
    struct Entry {
        QString datum, upor, sUpor, vred, uporUkini, sUporUkini, datumUkini;
    };
    void add(const LockLogRow &row);
    QStringList lines() const;
    const std::vector<Entry> &entries() const { return entries_; }
    int used() const { return n_; }

private:
    std::vector<Entry> entries_ = std::vector<Entry>(kMaxEntries);
    int n_ = 0;
};

// The per-minute counts with the running sum; `counts` are (minute, count).
QStringList lockStatisticsLines(const QList<QPair<QString, qlonglong>> &counts);

// The four texts tried for the newest log row: today, 30 days, 365 days, all.
QStringList lastLockTimeSql();

} // namespace vesk::jobs
