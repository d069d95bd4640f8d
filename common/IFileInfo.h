#pragma once
// Version strings, version parts and date of a file, for the main windows'
// captions. Linux has no version resource: the program's own executable
// carries the version compiled in, any other file has none.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace vesk {

// The ten strings of a version resource.
struct TFileVersionStrings {
    QString companyName, fileDescription, fileVersion, internalName, legalCopyright,
        legalTrademarks, originalFilename, productName, productVersion, comments;
};

class TIFileInfo {
public:
    explicit TIFileInfo(const QString &fileName);
    // Strings given instead of read (nullopt: the file has no version information).
    TIFileInfo(const QString &fileName, const std::optional<TFileVersionStrings> &strings);

    static QString noFileInfo() { return QStringLiteral("No file info."); }
    // The strings of the running program: the version the build compiled in.
    static TFileVersionStrings ownVersionStrings();
    // "     Ver.%s (%s) " with the file version and the short date.
    static QString captionText(const QString &fileVersion, const QDateTime &fileDate);

    QString fileName() const { return FsFileName; }
    QString aiCompanyName() const { return FsCompanyName; }
    QString aiFileDescription() const { return FsFileDescription; }
    QString aiFileVersion() const { return FsFileVersion; }
    QString aiInternalName() const { return FsInternalName; }
    QString aiLegalCopyright() const { return FsLegalCopyright; }
    QString aiLegalTrademarks() const { return FsLegalTrademarks; }
    QString aiOriginalFilename() const { return FsOriginalFilename; }
    QString aiProductName() const { return FsProductName; }
    QString aiProductVersion() const { return FsProductVersion; }
    QString aiComments() const { return FsComments; }

    QString aiVersion() const;
    QString aiRelease() const { return GetaiPart({2}); }
    QString aiBuild() const { return GetaiPart({3}); }

    // Invalid when the file does not exist.
    QDateTime aiFileDate() const { return m_fileDate; }
    QString aiFileDateString() const;
    QString aiFileTimeString() const;
    QString captionText() const { return captionText(FsFileVersion, m_fileDate); }

private:
    QString GetaiPart(const QList<int> &indices) const;

    QString FsFileName;
    QString FsCompanyName, FsFileDescription, FsFileVersion, FsInternalName, FsLegalCopyright,
        FsLegalTrademarks, FsOriginalFilename, FsProductName, FsProductVersion, FsComments;
    QDateTime m_fileDate;
};

} // namespace vesk
