#include "devtools/scripts/lastVer.h"

namespace vesk::devtools {

namespace {
QString keyOf(const QString &alias, const QString &user)
{
    return (QLatin1Char('#') + alias + QLatin1Char('/') + user + QLatin1Char('/')).toUpper();
}
} // namespace

QString storeLastVer(const QString &current, const QString &alias, const QString &user,
                     const QString &version, bool &changed)
{
    const QString old = current.toUpper();
    const QString key = keyOf(alias, user);
    const QString entry = (key + version + QLatin1Char('#')).toUpper();
    changed = false;
    if (old.contains(entry))
        return current;
    changed = true;
    const qsizetype a = old.indexOf(key);
    if (a >= 0) {
        const qsizetype close = old.indexOf(QLatin1Char('#'), a + key.size());
        const QString after = close < 0 ? QString() : old.mid(close + 1);
        return old.left(a) + after + entry;
    }
    return current + entry;
}

QString lastVerOf(const QString &current, const QString &alias, const QString &user)
{
    const QString old = current.toUpper();
    const QString key = keyOf(alias, user);
    const qsizetype a = old.indexOf(key);
    if (a < 0)
        return QString();
    const qsizetype from = a + key.size();
    const qsizetype close = old.indexOf(QLatin1Char('#'), from);
    return close < 0 ? old.mid(from) : old.mid(from, close - from);
}

} // namespace vesk::devtools
