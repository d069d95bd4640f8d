/*
 * Turns the lock console's inputs into search SQL and the log rows that come back into readable
 * text. The filter functions each yield one fragment, and lockSearchSql sets these between fixed
 * lines, so their leading and trailing "and" must fit their places. Messages are items split by
 * "#", which the report and the open-lock list take apart by different routes. For open locks,
 * rows go through sortOldestFirst, then one by one into OpenLockTracker::add, and lines() prints
 * what is left.
 */
#include "admin/jobs/lockLog.h"

#include "admin/jobs/iVeskSQLUtils.h"

#include <algorithm>

namespace vesk::jobs {

// The order of the rows is the order in which lockKindFilter joins codes. Ordinary codes have one
// letter and alarm codes two, and lockCodeLength relies on that, so a longer code needs a change
// there too.
const std::vector<LockCode> &lockCodes()
{
    static const std::vector<LockCode> codes{
        {"Z", false, "cbLock", "Lock (Z#)", "Zakleni (Z#)", "Lock "},
        {"O", false, "cbUnlock", "Unlock (O#)", "Odkleni (O#)", "Unlock "},
        {"D", false, "cbUnlockI", "Unlock Immediate (D#)", "Odkleni nasilno (D#)", "Unlock Immediate"},
        {"F", false, "cbUnlockAll", "Unlock All (F#)", "Odkleni vse  (F#)", "Unlock all"},
        {"S", false, "cbCheck", "Check (S#)", "Preveri status semaforjev (S#)", "Semaphor Check "},
        {"P", false, "cbShow", "Show (P#)", "Prikaz semaforjev  (P#)", "Semaphor SHOW"},
        {"K", false, "cbEnd", "End (K#)", " (K#)", "Semaphor END"},
        {"AI", true, "cbAInterest", "Interest (AI#)", "Notifikacija (AI#)", "Notify Interest"},
        {"AB", true, "cbADelete", "Delete (AB#)", "Brisanje notifikacije (AB#)", "Notify Delete"},
        {"AE", true, "cbAEnable", "Enable Alarm (AE#)", "Alarmi vklopljeni (AE#)", "Notify Enable"},
        {"AD", true, "cbADisable", "DisableAlarm (AD#)", "Alarmi izklopljeni (AD#)", "Notify Disable"},
        {"AS", true, "cbAShow", "Show (AS#)", "Prikaz alarmov (AS#)", "Notify SHOW"},
        {"AA", true, "cbANotify", "Notify (AA#)", "Notify (AA#)", ""},
    };
    return codes;
}

// An empty result can mean an unknown code or "AA", whose report text is empty.
QString lockCodeReportText(const QString &code)
{
    for (const LockCode &c : lockCodes())
        if (code == QLatin1String(c.code))
            return QString::fromUtf8(c.report);
    return QString();
}

// Ticks of the other kind are ignored, and the order of ticking does not matter: S and Z ticked
// give "Z#S#". With nothing ticked, "*" switches the test off in the search, so messages of both
// kinds come back.
QString lockKindFilter(const QStringList &tickedCodes, bool alarm)
{
    QString out;
    for (const LockCode &c : lockCodes())
        if (c.alarm == alarm && tickedCodes.contains(QLatin1String(c.code)))
            out += QLatin1String(c.code) + QLatin1Char('#');
    return out.isEmpty() ? QStringLiteral("*") : out;
}

int lockCodeLength(bool alarm)
{
    return alarm ? 3 : 2;
}

namespace {

QDateTime moment(const QString &date, const QString &time)
{
    const QDate d = QDate::fromString(date.trimmed(), QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        throw LockSearchError(QStringLiteral("'%1' is not a valid date").arg(date).toStdString());
    // Seconds are tried first; "8:15" fails that form and is read by the next one as 08:15:00.
    QTime t = QTime::fromString(time.trimmed(), QStringLiteral("H:m:s"));
    if (!t.isValid())
        t = QTime::fromString(time.trimmed(), QStringLiteral("H:m"));
    if (!t.isValid())
        throw LockSearchError(QStringLiteral("'%1' is not a valid time").arg(time).toStdString());
    return QDateTime(d, t);
}

QString dayText(const QDateTime &m) { return m.toString(QStringLiteral("dd.MM.yyyy")); }
QString momentText(const QDateTime &m) { return m.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")); }

} // namespace

// Only reformatted values enter the SQL, not the typed text: "5.3.2024" with "8:15" gives
// '05.03.2024 08:15:00'. An empty end time leaves the range open upwards. Each part ends in "and",
// because the duration condition follows it in the search.
QString lockDateCondition(const QString &date, const QString &timeFrom, const QString &timeTo)
{
    if (date.trimmed().isEmpty())
        throw LockSearchError("Datum ne sme biti prazen!");
    if (timeFrom.trimmed().isEmpty())
        throw LockSearchError("Ura od ne sme biti prazna!");
    const QDateTime from = moment(date, timeFrom);
    QString out = QStringLiteral(" trunc(lockdate)>=to_date('%1', 'DD.MM.YYYY') and  lockdate >= to_date('%2', 'DD.MM.YYYY HH24:MI:SS') and ")
                      .arg(dayText(from), momentText(from));
    if (!timeTo.trimmed().isEmpty()) {
        const QDateTime to = moment(date, timeTo);
        // The day bound is one day wider than needed; the exact time after it sets the real limit.
        out += QStringLiteral(" trunc(lockdate) <= to_date('%1', 'DD.MM.YYYY') + 1 and lockdate <= to_date('%2', 'DD.MM.YYYY HH24:MI:SS') and ")
                   .arg(dayText(to), momentText(to));
    }
    return out;
}

QString lockOrderClause(const QDate &historyDate, const QDate &today)
{
    // The comparison is strict: with today 15 March, 16 February is sorted and 15 February is not.
    // The other text is a condition that is always true, which may stand after the user line.
    return historyDate > today.addMonths(-1) ? QStringLiteral(" order by LockDate desc, lockmess") : QStringLiteral(" and 1=1");
}

QString lockConnFilter(const QString &connections)
{
    if (connections.isEmpty())
        return QString();
    // Ends in "and" since more conditions follow it, while the user filter starts with "and"
    // because it comes after the last fixed condition.
    return QStringLiteral(" lockConn in (") + TVeskSqlHelper::String2SQlString(connections, QLatin1Char(',')) +
           QStringLiteral(") and");
}

QString lockUserFilter(const QString &users)
{
    if (users.isEmpty())
        return QString();
    // Names are put in upper case before the list is built, so the comparison expects lockUser in
    // upper case.
    return QStringLiteral(" and lockUser in (") + TVeskSqlHelper::String2SQlString(users.toUpper(), QLatin1Char(',')) +
           QStringLiteral(")");
}

QStringList lockSearchSql(const QString &connLine, const QString &dateLine, const QString &userLine, const QString &orderLine)
{
    // Binds :vrsta, :dol, :tip, :vred and :traja must be set by the caller; "*" or 0 turns a
    // condition off. :traja is in seconds, so 30 becomes 30/86400 of a day. A row without
    // lockrespdate has no duration and passes only when :traja is 0. Empty fragments still take up
    // their line, which keeps the positions fixed.
    return {QStringLiteral("select /*+ first_rows */ lockDate,lockMess,lockResp,"),
            QStringLiteral("(lockrespdate-lockdate)* (24*60*60) durationInSec, lockHash, lockUser, lockSeja, lockConn, lockseri"),
            QStringLiteral("  from vesk_util.vesk_lock"),
            QStringLiteral("where "),
            QStringLiteral("     (:vrsta='*' or instr(:vrsta,substr(lockmess,1,:dol))>0 ) and "),
            connLine,
            QStringLiteral("     (:tip='*' or instr(lockmess,:tip)>0 ) and "),
            QStringLiteral("     (:vred='*' or instr(lockmess,:vred)>0) and"),
            dateLine,
            QStringLiteral("     (:traja=0 or lockrespdate-lockdate>=:traja/(24*60*60)) "),
            userLine,
            orderLine,
            QString(),
            QString()};
}

void razcleniSporocilo(const QString &message, QString &type, QString &value)
{
    QString m = message;
    // Only one closing "#" is dropped: "Z#LOCK12#ANA#KIND#55#" gives type KIND and value 55. A
    // message with a single item has that item as value and an empty type.
    if (m.endsWith(QLatin1Char('#')))
        m.chop(1);
    const QStringList items = m.split(QLatin1Char('#'));
    value = items.value(items.size() - 1);
    type = items.size() > 1 ? items.value(items.size() - 2) : QString();
}

namespace {

// The rest of the message after its first "#".
QString afterCode(const QString &message)
{
    const int hash = int(message.indexOf(QLatin1Char('#')));
    return hash < 0 ? QString() : message.mid(hash + 1);
}

// Position after the connection item ("LOCK12#"): the user starts there.
int connectionEnd(const QString &rest, QString *conn)
{
    const int lock = int(rest.indexOf(QLatin1String("#LOCK")));
    // For "#LOCK12#ANA#" the item starts at 0, so start is 5, the next "#" is at 7, the connection
    // is "12" and the result is 8, where "ANA" begins. Without a closing "#" the result lies past
    // the end, and reading the user from there gives an empty text.
    const int start = lock >= 0 ? lock + 5 : 5;  // "#" and a four-letter pipe prefix
    int end = int(rest.indexOf(QLatin1Char('#'), start));
    if (end < 0)
        end = int(rest.size());
    if (conn)
        *conn = rest.mid(start, std::min(end - start, 10));
    return end + 1;
}

} // namespace

QString lockMessageConnection(const QString &message)
{
    // "#LOCK" is searched from the first "#" on, so the pipe item itself is found.
    const int hash = int(message.indexOf(QLatin1Char('#')));
    QString conn;
    connectionEnd(hash < 0 ? QString() : message.mid(hash), &conn);
    return conn;
}

QString lockMessageUser(const QString &message)
{
    const int hash = int(message.indexOf(QLatin1Char('#')));
    const QString rest = hash < 0 ? QString() : message.mid(hash);
    const int start = connectionEnd(rest, nullptr);
    int end = int(rest.indexOf(QLatin1Char('#'), start));
    if (end < 0)
        end = int(rest.size());
    // Long names are cut to ten characters. If start is past the end of the text, mid() returns an
    // empty string, so a message without a user needs no test of its own.
    return rest.mid(start, std::min(end - start, 10));
}

QString lockDateText(const QDateTime &d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString lockReportHeader()
{
    return QStringLiteral("DATE    \t\t\tTYPE\tCONN\tUSER\tKIND\tVALUE\t\t\t\tRESPONSE\n") + QString(220, QLatin1Char('-'));
}

QString lockReportLine(const LockLogRow &row)
{
    const QStringList items = row.lockMess.split(QLatin1Char('#'));
    const QString code = items.value(0);
    QString conn = items.value(1);
    // Drops the pipe prefix, five characters after "ALA" and four otherwise, so "LOCK12" becomes
    // "12". Items missing from a short message come out empty.
    conn = conn.mid(conn.startsWith(QLatin1String("ALA")) ? 5 : 4);
    QString type, value;
    razcleniSporocilo(row.lockMess, type, value);
    return lockDateText(row.lockDate) + QStringLiteral("\t\t") + lockCodeReportText(code) + QStringLiteral(" \t") + conn +
           QStringLiteral(" \t") + items.value(2) + QStringLiteral(" \t") + type + QStringLiteral(" \t") + value +
           QStringLiteral(" \t \t\t") + row.lockResp;
}

void sortOldestFirst(std::vector<LockLogRow> &rows)
{
    const auto unlock = [](const LockLogRow &r) { return !r.lockMess.startsWith(QLatin1Char('Z')); };
    // The sort is stable, so rows equal in time and kind keep their incoming order. If an unlock
    // came before its lock of the same second, the tracker would find nothing to release and then
    // list the lock as open.
    std::stable_sort(rows.begin(), rows.end(), [&](const LockLogRow &a, const LockLogRow &b) {
        if (a.lockDate != b.lockDate)
            return a.lockDate < b.lockDate;
        return !unlock(a) && unlock(b);
    });
}

// Expects rows oldest first and follows only messages starting with Z, O or D. A lock fills a
// slot, and a matching unlock empties it. If connection 12 holds 55 and connection 15 then locks
// 55, the slot of 12 is marked as overridden by 15, and 15 gets its own slot. An unlock by 15
// frees only the second; an overridden slot is no longer matched and stays listed.
void OpenLockTracker::add(const LockLogRow &row)
{
    const QString code = row.lockMess.left(1);
    if (code != QLatin1String("Z") && code != QLatin1String("O") && code != QLatin1String("D"))
        return;
    const QString conn = lockMessageConnection(row.lockMess), user = lockMessageUser(row.lockMess);
    QString type, value;
    razcleniSporocilo(row.lockMess, type, value);
    const QString date = lockDateText(row.lockDate);
    if (code == QLatin1String("Z")) {
        int chosen = -1, firstFree = -1;
        // Runs one slot beyond the used ones, so a fresh slot is found when there are no holes,
        // while the second test keeps the index inside the table.
        for (int i = 0; i <= n_ && i < kMaxEntries; ++i) {
            Entry &e = entries_[i];
            if (e.vred.isEmpty()) {
                if (firstFree < 0)
                    firstFree = i;
                continue;
            }
            if (e.vred != value || !e.uporUkini.isEmpty())
                continue;
            if (e.upor != conn) {
                e.uporUkini = conn;
                e.sUporUkini = user;
                e.datumUkini = date;
            } else {
                // The same connection locking the same value again reuses its slot, which then
                // takes the newer date.
                chosen = i;
                break;
            }
        }
        if (chosen < 0)
            chosen = firstFree;
        if (chosen < 0)
            return;  // the table is full: this lock is not listed
        entries_[chosen] = Entry{date, conn, user, value, {}, {}, {}};
        if (chosen >= n_)
            n_ = chosen + 1;
        return;
    }
    for (int i = 0; i < n_; ++i) {
        Entry &e = entries_[i];
        if (e.vred == value && e.upor == conn && e.uporUkini.isEmpty() && !e.vred.isEmpty()) {
            e = Entry{};
            // A slot freed in the middle stays as a hole for a later lock, and only freeing the
            // last one lowers n_. Thus n_ bounds the slots in use and does not count open locks.
            if (i == n_ - 1)
                --n_;
            return;
        }
    }
}

QStringList OpenLockTracker::lines() const
{
    QStringList out;
    for (int i = 0; i < n_; ++i) {
        const Entry &e = entries_[i];
        if (e.vred.isEmpty())
            continue;
        // A lock that no other connection has overridden shows empty brackets at the end.
        out << e.datum + QStringLiteral(" \t") + e.sUpor + QLatin1Char('(') + e.upor + QStringLiteral(")  \t") + e.vred +
                   QStringLiteral("  \t") + e.sUporUkini + QLatin1Char('(') + e.uporUkini + QStringLiteral(")  ") + e.datumUkini;
    }
    return out;
}

QStringList lockStatisticsLines(const QList<QPair<QString, qlonglong>> &counts)
{
    QStringList out;
    qlonglong sum = 0;
    int n = 0;
    for (const auto &[minute, count] : counts) {
        out << minute + QStringLiteral("\t\t\t") + QString::number(count);
        sum += count;
        // Sets a blank line after each tenth count, so 25 rows get one after the 10th and the
        // 20th. An empty list still yields the total, as 0.
        if (++n % 10 == 0)
            out << QString();
    }
    out << QString() << QString(42, QLatin1Char('_')) << QStringLiteral("  SKUPAJ : ") + QString::number(sum);
    return out;
}

QStringList lastLockTimeSql()
{
    const QString head = QStringLiteral(
        "select /*+ first_rows */to_char(max(vesk_util.vesk_lock.lockdate) -(15/1440),'HH24:MI') as TIME, "
        "to_char(max(vesk_util.vesk_lock.lockdate),'DD.MM.YYYY') as LDATE from vesk_util.vesk_lock where");
    // An aggregate without grouping returns one row even when nothing matches, so an empty period
    // shows as null columns and not as a missing row. TIME is fifteen minutes before the newest
    // entry: 09:20 gives 09:05.
    return {head + QStringLiteral(" trunc(lockdate)>=trunc(sysdate) "),
            head + QStringLiteral(" trunc(lockdate)>=trunc(sysdate)-30"),
            head + QStringLiteral(" trunc(lockdate)>=trunc(sysdate)-365"),
            QStringLiteral("select to_char(max(vesk_util.vesk_lock.lockdate) -(15/1440),'HH24:MI') as TIME, "
                           "to_char(max(vesk_util.vesk_lock.lockdate),'DD.MM.YYYY') as LDATE from vesk_util.vesk_lock")};
}

} // namespace vesk::jobs
