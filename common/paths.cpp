#include "common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vesk {

QString drivesRoot()
{
    const QString env = qEnvironmentVariable("VESK_DRIVES");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return QDir::homePath() + QLatin1String("/vesk");
}

QString nativePath(const QString &p)
{
    QString s = p.trimmed();
    if (s.isEmpty())
        return s;
    if (s.startsWith(QLatin1String("\\\\")) || s.startsWith(QLatin1String("//"))) {
        QString rest = s.mid(2);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return drivesRoot() + QLatin1String("/unc/") + rest;
    }
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (s.size() >= 2 && s[1] == QLatin1Char(':') && s[0].isLetter()) {
        QString rest = s.mid(2);
        if (!rest.startsWith(QLatin1Char('/')))
            rest.prepend(QLatin1Char('/'));
        return drivesRoot() + QLatin1Char('/') + s[0].toLower() + rest;
    }
    return s;
}

QString findExisting(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString cur = absolute ? QStringLiteral("/") : QString();
    bool found = true;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        QString next = cur.isEmpty() ? part : (cur.endsWith(QLatin1Char('/')) ? cur + part : cur + QLatin1Char('/') + part);
        if (found && !QFileInfo::exists(next)) {
            QDir dir(cur.isEmpty() ? QStringLiteral(".") : cur);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            QString match;
            for (const QString &e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    match = e;
                    break;
                }
            }
            if (!match.isEmpty())
                next = cur.isEmpty() ? match : (cur.endsWith(QLatin1Char('/')) ? cur + match : cur + QLatin1Char('/') + match);
            else
                found = false;
        }
        cur = next;
    }
    if (path.endsWith(QLatin1Char('/')) && !cur.endsWith(QLatin1Char('/')))
        cur += QLatin1Char('/');
    return cur;
}

QString resolvePath(const QString &path) { return findExisting(nativePath(path)); }

QString appDir()
{
    const QString env = qEnvironmentVariable("VESK_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString withTrailingSlash(const QString &dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        return dir;
    return dir + QLatin1Char('/');
}

} // namespace vesk
