#pragma once
// What the system check reads of the machine it runs on: environment values,
// the space of a drive, files of a folder and a search over drives. Drive
// letters are the folders of the drives root (common/paths.h: "c:" is
// <drives root>/c), so a drive's space is that of the file system holding its
// folder, and a drive whose folder is missing is absent.
//
//   const health::DiskSpace c = health::PlatformInfo().diskSpace(QLatin1Char('C'));
//
// The base class reads this machine; tests override what they fake.
#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace vesk::health {

struct DiskSpace {
    qint64 total = 0, free = 0;   // bytes; total 0 for an absent drive
};

struct FoundFile {
    QString path;                 // as shown: drive letter and "\" ("C:\BACKUP\SHRANI.HST")
    QString nativePath;           // where it is read
    QDateTime modified;
};

class PlatformInfo {
public:
    virtual ~PlatformInfo() = default;
    virtual QString environment(const QString &name) const;
    virtual DiskSpace diskSpace(QChar drive) const;
    // Every file named `name` (any case) under the drives in order, each
    // drive's folders walked depth first: a folder's own file before those
    // of its subfolders, subfolders by name.
    virtual std::vector<FoundFile> findFiles(const QString &name, const QString &drives) const;
    // Total size of the files directly in a folder (a Windows path).
    virtual qint64 folderSize(const QString &folder) const;
    // Throws std::runtime_error when it cannot be read.
    virtual QByteArray readFile(const QString &nativePath) const;
    // The drive letter of a path (upper case): "X:..." gives X, a path under
    // the drives root the letter of its folder; anything else lies on no drive
    // and gives an empty text.
    virtual QString driveOf(const QString &path) const;
};

} // namespace vesk::health
