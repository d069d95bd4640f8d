#pragma once
// The rules of projects of script files: directory aliases (the rows of the
// pseudo-project "DIRECTORY", with "#DRIVE" as the drive prefix of the other
// aliases), the file a project row names, and the script made of a project's
// files, each followed by a line "/".
//
//   DirAliases a;  a.load({{"#DRIVE", "D:"}, {"#PKG", "#DRIVE\\PROJ\\PKG"}});
//   projectFile(a, "#pkg", "PCK_A");   // "D:\PROJ\PKG\PCK_A.SQL"
//
// No database and no widgets here.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace vesk::devtools {

class DirAliases {
public:
    // (NAME, FILE_DIR) of each alias row, "#DRIVE" among them or not.
    void load(const std::vector<std::pair<QString, QString>> &rows);
    // The folder in capitals; an alias name ("#...") becomes its folder, a name
    // no alias has stays as it is.
    QString pretvoriDirektorij(const QString &folder) const;
    // The reverse: the name of the first alias of that folder, else the folder in capitals.
    QString dajAlias(const QString &folder) const;
    int dirStevec() const { return int(dirBuf.size()); }

    // (alias name, folder), both in capitals.
    std::vector<std::pair<QString, QString>> dirBuf;
    QString drive;
};

// 1-based position of the last "\" (or "/") in the text; -1 when there is none.
int desnaPozicija(const QString &text);

// The file of a project row: its folder (alias resolved), "\", NAME and ".SQL".
QString projectFile(const DirAliases &aliases, const QString &fileDir, const QString &name);

// Rows at position 100 or more (either sign) are listed but neither compiled
// nor put into scripts.
inline bool positionSkipped(int position) { return position >= 100 || position <= -100; }

// A native path under the drives root in its Windows form ("~/vesk/c/sql/a.sql"
// -> "C:\sql\a.sql"), so projects stay usable by the Windows peers; other
// paths as they are.
QString windowsPath(const QString &nativeOrWindows, const QString &drivesRoot);

// Folder (without the last separator) and file name of an inserted file, the
// name at most 100 characters and without its extension (last four characters).
void splitInsertedFile(const QString &path, QString &folder, QString &name);

// The lines of a text file as a memo loads them: CR LF, LF or CR end a line,
// a final line end adds no empty line.
QStringList fileLines(const QString &text);

// The script: each file's lines, then a line "/".
QStringList scriptLines(const std::vector<QStringList> &files);

} // namespace vesk::devtools

namespace vesk::devtools {

// The types collected into a script: the type box's, or with an empty box the
// four types and then "ALL" (which lists every file once more).
QStringList scriptPasses(const QString &typeBox);

// The saved script: folder, a "\" unless it ends in one, the name and ".SQL".
QString scriptTarget(const QString &folder, const QString &name);

} // namespace vesk::devtools
