/*
 * Answers questions about the machine by mapping drive letters to folders under drivesRoot().
 * Searches and sizes look at those folders, and driveOf goes the other way, from a path back to
 * its letter. Absent drives give zeros or no files, while an unreadable file throws.
 */
#include "admin/health/platformInfo.h"

#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <sys/statvfs.h>

namespace vesk::health {

namespace {

// Depth first, never through a symbolic link, so a loop of links cannot keep it going.
void walk(const QString &folder, const QString &shown, const QString &name, std::vector<FoundFile> &out)
{
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &f : files)
        if (f.fileName().compare(name, Qt::CaseInsensitive) == 0)
            out.push_back({shown + QLatin1Char('\\') + f.fileName(), f.absoluteFilePath(), f.lastModified()});
    const QFileInfoList subs =
        dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &s : subs)
        walk(s.absoluteFilePath(), shown + QLatin1Char('\\') + s.fileName(), name, out);
}

} // namespace

QString PlatformInfo::environment(const QString &name) const
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

DiskSpace PlatformInfo::diskSpace(QChar drive) const
{
    const QString folder = drivesRoot() + QLatin1Char('/') + drive.toLower();
    if (!QFileInfo(folder).isDir())
        return {};
    struct statvfs st {};
    if (statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return {};
    // Both block counts are in units of f_frsize, and widening them first keeps the product in 64
    // bits: 1,000,000 blocks of 4096 give 4,096,000,000 bytes. f_bavail is the space open to
    // ordinary users.
    return {qint64(st.f_blocks) * qint64(st.f_frsize), qint64(st.f_bavail) * qint64(st.f_frsize)};
}

std::vector<FoundFile> PlatformInfo::findFiles(const QString &name, const QString &drives) const
{
    std::vector<FoundFile> out;
    for (const QChar letter : drives) {
        const QString folder = drivesRoot() + QLatin1Char('/') + letter.toLower();
        if (QFileInfo(folder).isDir())
            walk(folder, QString(letter.toUpper()) + QLatin1Char(':'), name, out);
    }
    return out;
}

qint64 PlatformInfo::folderSize(const QString &folder) const
{
    qint64 total = 0;
    // Subfolders are not added, and a missing folder lists nothing and gives 0.
    for (const QFileInfo &f : QDir(resolvePath(folder)).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        total += f.size();
    return total;
}

QByteArray PlatformInfo::readFile(const QString &nativePath) const
{
    QFile f(nativePath);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error((nativePath + QStringLiteral(": ") + f.errorString()).toStdString());
    return f.readAll();
}

QString PlatformInfo::driveOf(const QString &path) const
{
    if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter())
        return path.left(1).toUpper();
    const QString root = drivesRoot() + QLatin1Char('/');
    const QString p = QDir::cleanPath(path);
    // The letter must be the whole folder name: with a root of /drives, /drives/c/x gives C, but
    // /drives/cd/x gives an empty text. cleanPath has already resolved any ".." by then.
    if (p.startsWith(root) && p.size() > root.size() && p[root.size()].isLetter() &&
        (p.size() == root.size() + 1 || p[root.size() + 1] == QLatin1Char('/')))
        return p.mid(root.size(), 1).toUpper();
    return {};
}

} // namespace vesk::health
