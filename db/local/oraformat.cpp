#include "db/local/oraformat.h"

#include "db/types.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace vesk::db::local {

namespace {
const char *const months[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                              "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char *const days[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

// Mask elements, longest first.
const char *const elements[] = {"SSSSS", "MONTH", "HH24", "HH12", "YYYY", "RRRR", "SYYYY", "A.M.", "P.M.",
                                "DDD", "DAY", "MON", "YYY", "RR", "YY", "MM", "DD", "DY", "HH", "MI",
                                "SS", "AM", "PM", "FM", "IW", "WW", "Q", "D", "J", "Y"};

QString cased(const QString &word, const QString &maskWord) {
    if (maskWord.size() > 1 && maskWord[0].isUpper() && maskWord[1].isLower())
        return word.left(1) + word.mid(1).toLower();
    if (maskWord[0].isLower())
        return word.toLower();
    return word;
}

[[noreturn]] void bad(int code, const char *text) {
    throw EOracleError(code, EOracleError::format(code, QLatin1String(text)));
}

struct Elem {
    QString el;      // upper-cased element, or empty for literal
    QString raw;     // as written
};

std::vector<Elem> split(const QString &mask) {
    std::vector<Elem> out;
    int i = 0;
    while (i < mask.size()) {
        if (mask[i] == QLatin1Char('"')) {
            int e = mask.indexOf(QLatin1Char('"'), i + 1);
            if (e < 0)
                e = int(mask.size());
            out.push_back({QString(), mask.mid(i + 1, e - i - 1)});
            i = e + 1;
            continue;
        }
        bool found = false;
        for (const char *el : elements) {
            int n = int(strlen(el));
            if (mask.mid(i, n).compare(QLatin1String(el), Qt::CaseInsensitive) == 0) {
                out.push_back({QString::fromLatin1(el), mask.mid(i, n)});
                i += n;
                found = true;
                break;
            }
        }
        if (!found) {
            QChar c = mask[i];
            if (c.isLetterOrNumber())
                bad(1821, "date format not recognized");
            out.push_back({QString(), QString(c)});
            ++i;
        }
    }
    return out;
}

// A mask split once per thread: a loop converts with the same few masks row after row.
const std::vector<Elem> &splitKept(const QString &mask) {
    thread_local QHash<QString, std::vector<Elem>> kept;
    if (auto hit = kept.constFind(mask); hit != kept.cend())
        return *hit;
    std::vector<Elem> elems = split(mask);  // a bad mask throws and is not kept
    if (kept.size() >= 64)
        kept.clear();
    return *kept.insert(mask, std::move(elems));
}
} // namespace

QString formatDate(const QDateTime &dt, const QString &maskIn) {
    QString mask = maskIn.isEmpty() ? QStringLiteral("DD.MM.YYYY") : maskIn;
    QDate d = dt.date();
    QTime t = dt.time();
    bool fm = false;
    QString out;
    auto num = [&](qint64 v, int width) {
        QString s = QString::number(v);
        return fm ? s : s.rightJustified(width, QLatin1Char('0'));
    };
    for (const Elem &e : splitKept(mask)) {
        const QString &el = e.el;
        if (el.isEmpty())
            out += e.raw;
        else if (el == QLatin1String("FM"))
            fm = !fm;
        else if (el == QLatin1String("YYYY") || el == QLatin1String("RRRR") || el == QLatin1String("SYYYY"))
            out += num(d.year(), 4);
        else if (el == QLatin1String("YYY"))
            out += num(d.year() % 1000, 3);
        else if (el == QLatin1String("YY") || el == QLatin1String("RR"))
            out += num(d.year() % 100, 2);
        else if (el == QLatin1String("Y"))
            out += num(d.year() % 10, 1);
        else if (el == QLatin1String("MM"))
            out += num(d.month(), 2);
        else if (el == QLatin1String("MONTH")) {
            QString m = cased(QString::fromLatin1(months[d.month() - 1]), e.raw);
            out += fm ? m : m.leftJustified(9);
        } else if (el == QLatin1String("MON"))
            out += cased(QString::fromLatin1(months[d.month() - 1]).left(3), e.raw);
        else if (el == QLatin1String("DD"))
            out += num(d.day(), 2);
        else if (el == QLatin1String("DDD"))
            out += num(d.dayOfYear(), 3);
        else if (el == QLatin1String("D"))
            out += QString::number(d.dayOfWeek() % 7 + 1);
        else if (el == QLatin1String("DAY")) {
            QString s = cased(QString::fromLatin1(days[d.dayOfWeek() - 1]), e.raw);
            out += fm ? s : s.leftJustified(9);
        } else if (el == QLatin1String("DY"))
            out += cased(QString::fromLatin1(days[d.dayOfWeek() - 1]).left(3), e.raw);
        else if (el == QLatin1String("HH24"))
            out += num(t.hour(), 2);
        else if (el == QLatin1String("HH") || el == QLatin1String("HH12"))
            out += num(t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2);
        else if (el == QLatin1String("MI"))
            out += num(t.minute(), 2);
        else if (el == QLatin1String("SS"))
            out += num(t.second(), 2);
        else if (el == QLatin1String("SSSSS"))
            out += num(t.msecsSinceStartOfDay() / 1000, 5);
        else if (el == QLatin1String("AM") || el == QLatin1String("PM"))
            out += cased(QLatin1String(t.hour() < 12 ? "AM" : "PM"), e.raw);
        else if (el == QLatin1String("A.M.") || el == QLatin1String("P.M."))
            out += cased(QLatin1String(t.hour() < 12 ? "A.M." : "P.M."), e.raw);
        else if (el == QLatin1String("Q"))
            out += QString::number((d.month() - 1) / 3 + 1);
        else if (el == QLatin1String("IW"))
            out += num(d.weekNumber(), 2);
        else if (el == QLatin1String("WW"))
            out += num((d.dayOfYear() - 1) / 7 + 1, 2);
        else if (el == QLatin1String("J"))
            out += QString::number(d.toJulianDay());
    }
    return out;
}

QDateTime parseDate(const QString &text, const QString &maskIn) {
    QString mask = maskIn;
    if (mask.isEmpty()) {
        for (const char *m : {"DD.MM.YYYY HH24:MI:SS", "DD.MM.YYYY", "YYYY-MM-DD HH24:MI:SS", "YYYY-MM-DD", "DD-MON-RR",
                              "DD-MON-YYYY"}) {
            try {
                return parseDate(text, QLatin1String(m));
            } catch (const EOracleError &) {
                // Not this mask: the next one is tried, and ORA-01861 when none fits.
            }
        }
        bad(1861, "literal does not match format string");
    }
    // the current year and month stand in for those the mask leaves out
    const auto today = [] { return QDate::currentDate(); };
    int year = 0, month = 0, day = 1, hour = 0, minute = 0, second = 0;
    bool hasYear = false, hasMonth = false;
    bool pm = false, ampm = false;
    int i = 0;
    const QString s = text.trimmed();
    auto digits = [&](int maxLen, bool sign = false) {
        while (i < s.size() && s[i].isSpace())
            ++i;
        int st = i;
        bool neg = sign && i < s.size() && s[i] == QLatin1Char('-');
        if (neg)
            ++i;
        while (i < s.size() && i - st < maxLen + (neg ? 1 : 0) && s[i].isDigit())
            ++i;
        if (i == st || (neg && i == st + 1))
            bad(1858, "a non-numeric character was found where a numeric was expected");
        return s.mid(st, i - st).toInt();
    };
    auto monthName = [&]() {
        for (int m = 0; m < 12; ++m) {
            QString full = QString::fromLatin1(months[m]);
            for (const QString &cand : {full, full.left(3)})
                if (s.mid(i, cand.size()).compare(cand, Qt::CaseInsensitive) == 0) {
                    month = m + 1;
                    hasMonth = true;
                    i += int(cand.size());
                    return;
                }
        }
        bad(1843, "not a valid month");
    };
    static const QSet<QString> timeElements{QStringLiteral("HH24"), QStringLiteral("HH12"), QStringLiteral("HH"),
                                            QStringLiteral("MI"), QStringLiteral("SS"), QStringLiteral("SSSSS"),
                                            QStringLiteral("AM"), QStringLiteral("PM"), QStringLiteral("A.M."),
                                            QStringLiteral("P.M."), QStringLiteral("FM")};
    for (const Elem &e : splitKept(mask)) {
        const QString &el = e.el;
        if (el.isEmpty()) {
            const bool quoted = e.raw.size() != 1 || e.raw[0].isLetterOrNumber();
            if (quoted && i < s.size()) {
                // text quoted in the mask stands for itself
                if (s.mid(i, e.raw.size()).compare(e.raw, Qt::CaseInsensitive) != 0)
                    bad(1861, "literal does not match format string");
                i += int(e.raw.size());
                continue;
            }
            // punctuation matches any punctuation or blank, and may be left out before digits
            for (QChar c : e.raw) {
                Q_UNUSED(c);
                if (i >= s.size() || s[i].isDigit())
                    break;
                if (s[i].isLetter())
                    bad(1861, "literal does not match format string");
                ++i;
            }
            continue;
        }
        if (el == QLatin1String("FM"))
            continue;
        if (i >= s.size()) {
            // time fields at the end may be left out, the date's may not
            if (timeElements.contains(el))
                continue;
            bad(1840, "input value not long enough for date format");
        }
        if (el == QLatin1String("YYYY") || el == QLatin1String("RRRR") || el == QLatin1String("SYYYY")) {
            int st = i;
            year = digits(4, el == QLatin1String("SYYYY"));
            hasYear = true;
            if (i - st <= 2 && el == QLatin1String("RRRR"))
                year += year < 50 ? 2000 : 1900;
        } else if (el == QLatin1String("YY") || el == QLatin1String("RR")) {
            // a year of four digits is taken as it is
            int st = i;
            year = digits(4);
            if (i - st <= 2)
                year += (el == QLatin1String("RR") ? (year < 50 ? 2000 : 1900) : (today().year() / 100) * 100);
            hasYear = true;
        } else if (el == QLatin1String("MM")) {
            if (s[i].isLetter()) {
                monthName();
            } else {
                month = digits(2);
                hasMonth = true;
            }
        } else if (el == QLatin1String("MON") || el == QLatin1String("MONTH")) {
            monthName();
        } else if (el == QLatin1String("DD"))
            day = digits(2);
        else if (el == QLatin1String("HH24"))
            hour = digits(2);
        else if (el == QLatin1String("HH") || el == QLatin1String("HH12"))
            hour = digits(2), ampm = true;
        else if (el == QLatin1String("MI"))
            minute = digits(2);
        else if (el == QLatin1String("SS"))
            second = digits(2);
        else if (el == QLatin1String("SSSSS")) {
            int v = digits(5);
            hour = v / 3600, minute = v / 60 % 60, second = v % 60;
        } else if (el == QLatin1String("AM") || el == QLatin1String("PM") || el == QLatin1String("A.M.") ||
                   el == QLatin1String("P.M.")) {
            pm = s.mid(i, 1).compare(QLatin1String("P"), Qt::CaseInsensitive) == 0;
            i += int(el.size());
            ampm = true;
        } else if (el == QLatin1String("J")) {
            QDate jd = QDate::fromJulianDay(digits(7));
            year = jd.year(), month = jd.month(), day = jd.day();
            hasYear = hasMonth = true;
        } else if (el == QLatin1String("DY") || el == QLatin1String("DAY")) {
            while (i < s.size() && s[i].isLetter())
                ++i;
        } else {
            bad(1821, "date format not recognized");
        }
    }
    while (i < s.size() && s[i].isSpace())
        ++i;
    if (i < s.size())
        bad(1830, "date format picture ends before converting entire input string");
    if (!hasYear || !hasMonth) {
        const QDate now = today();
        year = hasYear ? year : now.year();
        month = hasMonth ? month : now.month();
    }
    if (ampm) {
        if (hour < 1 || hour > 12)
            bad(1849, "hour must be between 1 and 12");
        hour = hour % 12 + (pm ? 12 : 0);
    }
    if (year == 0 || year < -4712 || year > 9999)
        bad(1841, "(full) year must be between -4713 and +9999, and not be 0");
    if (month < 1 || month > 12)
        bad(1843, "not a valid month");
    if (hour > 23)
        bad(1850, "hour must be between 0 and 23");
    if (minute > 59)
        bad(1851, "minutes must be between 0 and 59");
    if (second > 59)
        bad(1852, "seconds must be between 0 and 59");
    if (day < 1 || day > 31)
        bad(1847, "day of month must be between 1 and last day of month");
    if (day > QDate(year, month, 1).daysInMonth())
        bad(1839, "date not valid for month specified");
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

void checkDateFormat(const QString &mask) {
    if (mask.trimmed().isEmpty())
        bad(1821, "date format not recognized");
    splitKept(mask);
}

QDateTime truncDate(const QDateTime &dt, const QString &maskIn) {
    QString m = maskIn.toUpper();
    QDate d = dt.date();
    if (m.isEmpty() || m == QLatin1String("DD") || m == QLatin1String("DDD") || m == QLatin1String("J"))
        return QDateTime(d, QTime(0, 0));
    if (m == QLatin1String("MM") || m == QLatin1String("MON") || m == QLatin1String("MONTH"))
        return QDateTime(QDate(d.year(), d.month(), 1), QTime(0, 0));
    if (m == QLatin1String("YYYY") || m == QLatin1String("YY") || m == QLatin1String("YEAR") ||
        m == QLatin1String("RRRR") || m == QLatin1String("Y"))
        return QDateTime(QDate(d.year(), 1, 1), QTime(0, 0));
    if (m == QLatin1String("Q"))
        return QDateTime(QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1), QTime(0, 0));
    if (m == QLatin1String("HH") || m == QLatin1String("HH24"))
        return QDateTime(d, QTime(dt.time().hour(), 0));
    if (m == QLatin1String("MI"))
        return QDateTime(d, QTime(dt.time().hour(), dt.time().minute()));
    if (m == QLatin1String("IW") || m == QLatin1String("D") || m == QLatin1String("DY") || m == QLatin1String("DAY"))
        return QDateTime(d.addDays(-(d.dayOfWeek() - 1)), QTime(0, 0));
    bad(1898, "too many precision specifiers");
}

QDateTime roundDate(const QDateTime &dt, const QString &maskIn) {
    const QString m = maskIn.toUpper();
    const QDate d = dt.date();
    const QTime t = dt.time();
    const int secs = t.msecsSinceStartOfDay() / 1000;
    if (m.isEmpty() || m == QLatin1String("DD") || m == QLatin1String("DDD") || m == QLatin1String("J"))
        return QDateTime(secs >= 12 * 3600 ? d.addDays(1) : d, QTime(0, 0));
    if (m == QLatin1String("MM") || m == QLatin1String("MON") || m == QLatin1String("MONTH")) {
        const QDate first(d.year(), d.month(), 1);
        return QDateTime(d.day() >= 16 ? first.addMonths(1) : first, QTime(0, 0));
    }
    if (m == QLatin1String("YYYY") || m == QLatin1String("YY") || m == QLatin1String("YEAR") ||
        m == QLatin1String("RRRR") || m == QLatin1String("Y") || m == QLatin1String("YYY") ||
        m == QLatin1String("SYYYY") || m == QLatin1String("SYEAR"))
        return QDateTime(QDate(d.month() >= 7 ? d.year() + 1 : d.year(), 1, 1), QTime(0, 0));
    if (m == QLatin1String("Q")) {
        const QDate first(d.year(), (d.month() - 1) / 3 * 3 + 1, 1);
        const int into = d.month() - first.month();  // 0, 1 or 2
        return QDateTime(into == 2 || (into == 1 && d.day() >= 16) ? first.addMonths(3) : first, QTime(0, 0));
    }
    if (m == QLatin1String("HH") || m == QLatin1String("HH24") || m == QLatin1String("HH12"))
        return QDateTime(d, QTime(t.hour(), 0)).addSecs(t.minute() >= 30 ? 3600 : 0);
    if (m == QLatin1String("MI"))
        return QDateTime(d, QTime(t.hour(), t.minute())).addSecs(t.second() >= 30 ? 60 : 0);
    if (m == QLatin1String("IW") || m == QLatin1String("D") || m == QLatin1String("DY") || m == QLatin1String("DAY")) {
        const QDate monday = d.addDays(-(d.dayOfWeek() - 1));
        const double into = (d.dayOfWeek() - 1) + secs / 86400.0;
        return QDateTime(into >= 3.5 ? monday.addDays(7) : monday, QTime(0, 0));
    }
    bad(1898, "too many precision specifiers");
}

QString numberText(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qlonglong(v));
    QString s = QString::number(v, 'g', 15);
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

QString formatNumber(double v, const QString &maskIn) {
    QString mask = maskIn.toUpper();
    bool fm = mask.startsWith(QLatin1String("FM"));
    if (fm)
        mask.remove(0, 2);
    int dot = mask.indexOf(QLatin1Char('.'));
    if (dot < 0)
        dot = mask.indexOf(QLatin1Char('D'));
    QString intPart = dot < 0 ? mask : mask.left(dot);
    QString fracPart = dot < 0 ? QString() : mask.mid(dot + 1);
    int decimals = int(fracPart.count(QLatin1Char('9')) + fracPart.count(QLatin1Char('0')));
    for (QChar c : intPart + fracPart)
        if (!QStringLiteral("90,G$").contains(c))
            bad(1481, "invalid number format model");
    QString digits = QString::number(std::fabs(v), 'f', decimals);
    QString ip = digits.section(QLatin1Char('.'), 0, 0);
    QString fp = digits.section(QLatin1Char('.'), 1, 1);
    int slotCount = int(intPart.count(QLatin1Char('9')) + intPart.count(QLatin1Char('0')));
    int zeroFrom = intPart.indexOf(QLatin1Char('0'));
    if (ip == QLatin1String("0") && zeroFrom < 0)
        ip.clear();
    if (ip.size() > slotCount)
        return QString(mask.size() + 1, QLatin1Char('#'));
    // lay the digits into the mask from the right
    QString out;
    int di = int(ip.size()) - 1;
    int slotIndex = slotCount;
    for (int k = int(intPart.size()) - 1; k >= 0; --k) {
        QChar c = intPart[k];
        if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            --slotIndex;
            int pos = k;
            if (di >= 0)
                out.prepend(ip[di--]);
            else if (zeroFrom >= 0 && pos >= zeroFrom)
                out.prepend(QLatin1Char('0'));
            else
                out.prepend(QLatin1Char(' '));
        } else if (c == QLatin1Char(',') || c == QLatin1Char('G')) {
            out.prepend(di >= 0 || (zeroFrom >= 0 && k > zeroFrom) ? QLatin1Char(',') : QLatin1Char(' '));
        } else if (c == QLatin1Char('$')) {
            out.prepend(QLatin1Char('$'));
        }
    }
    if (decimals > 0 || dot >= 0)
        out += QLatin1Char('.') + fp;
    out = out.trimmed();
    if (v < 0)
        out.prepend(QLatin1Char('-'));
    else if (!fm)
        out.prepend(QLatin1Char(' '));
    if (!fm)
        out = out.rightJustified(int(mask.size()) + 1);
    return out;
}

} // namespace vesk::db::local
