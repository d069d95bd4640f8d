#include "common/IFileInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

namespace vesk {

namespace {

bool isOwnExecutable(const QString &fileName)
{
    QString own = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (QCoreApplication::instance())
        own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString f = QFileInfo(fileName).canonicalFilePath();
    return !f.isEmpty() && f == own;
}

} // namespace

TFileVersionStrings TIFileInfo::ownVersionStrings()
{
    TFileVersionStrings s;
    s.fileVersion = s.productVersion = QStringLiteral(VESK_VERSION_STRING);
    return s;
}

TIFileInfo::TIFileInfo(const QString &fileName)
    : TIFileInfo(fileName, isOwnExecutable(fileName) ? std::optional(ownVersionStrings()) : std::nullopt)
{
}

TIFileInfo::TIFileInfo(const QString &fileName, const std::optional<TFileVersionStrings> &strings)
    : FsFileName(fileName)
{
    const TFileVersionStrings s = strings.value_or(TFileVersionStrings{
        noFileInfo(), noFileInfo(), noFileInfo(), noFileInfo(), noFileInfo(), noFileInfo(), noFileInfo(),
        noFileInfo(), noFileInfo(), noFileInfo()});
    FsCompanyName = s.companyName;
    FsFileDescription = s.fileDescription;
    FsFileVersion = s.fileVersion;
    FsInternalName = s.internalName;
    FsLegalCopyright = s.legalCopyright;
    FsLegalTrademarks = s.legalTrademarks;
    FsOriginalFilename = s.originalFilename;
    FsProductName = s.productName;
    FsProductVersion = s.productVersion;
    FsComments = s.comments;
    const QFileInfo fi(fileName);
    if (fi.exists())
        m_fileDate = fi.lastModified();
}

QString TIFileInfo::GetaiPart(const QList<int> &indices) const
{
    if (FsProductVersion == noFileInfo())
        return noFileInfo();
    const QStringList parts = FsFileVersion.split(QLatin1Char('.'));
    QStringList picked;
    for (int i : indices)
        if (i >= 0 && i < parts.size())
            picked << parts[i];
    return picked.join(QLatin1Char('.'));
}

QString TIFileInfo::aiVersion() const
{
    if (FsProductVersion == noFileInfo())
        return noFileInfo();
    const QString major = GetaiPart({0});
    const QString minor = GetaiPart({1});
    if (major.isEmpty() || minor.isEmpty())
        return QString();
    return major + QLatin1Char('.') + minor.rightJustified(2, QLatin1Char('0'));
}

QString TIFileInfo::aiFileDateString() const
{
    return m_fileDate.isValid() ? QLocale().toString(m_fileDate.date(), QLocale::ShortFormat) : QString();
}

QString TIFileInfo::aiFileTimeString() const
{
    return m_fileDate.isValid() ? QLocale().toString(m_fileDate.time(), QLocale::LongFormat) : QString();
}

QString TIFileInfo::captionText(const QString &fileVersion, const QDateTime &fileDate)
{
    const QString date =
        fileDate.isValid() ? QLocale().toString(fileDate.date(), QLocale::ShortFormat) : QString();
    return QStringLiteral("     Ver.%1 (%2) ").arg(fileVersion, date);
}

} // namespace vesk
