/*
 * Turns project rows into file paths and file texts into script lines. DirAliases::load has to run
 * before the two lookups, which scan the table it fills; names and folders are stored in capitals,
 * so each lookup raises its argument to capitals and compares exactly. splitInsertedFile builds on
 * desnaPozicija, and scriptLines ends each file with the "/" at which splitBlocks cuts.
 */
#include "devtools/editor/projectText.h"

namespace vesk::devtools {

void DirAliases::load(const std::vector<std::pair<QString, QString>> &rows)
{
    dirBuf.clear();
    drive.clear();
    for (const auto &[name, folder] : rows) {
        if (name.toUpper() == QLatin1String("#DRIVE"))
            drive = folder.toUpper();
        else
            dirBuf.emplace_back(name.toUpper(), folder.toUpper());
    }
    // A second pass, because the "#DRIVE" row may come after aliases that use it. With drive "D:",
    // "#DRIVE\PROJ" becomes "D:\PROJ"; with no such row the prefix is simply dropped. The result
    // is cut to 100 characters.
    for (auto &[name, folder] : dirBuf)
        if (folder.left(6) == QLatin1String("#DRIVE"))
            folder = (drive + folder.mid(6)).left(100);
}

QString DirAliases::pretvoriDirektorij(const QString &folder) const
{
    const QString up = folder.toUpper();
    if (!up.startsWith(QLatin1Char('#')))
        return up;
    // One step only: the folder found is not looked up again.
    for (const auto &[name, dir] : dirBuf)
        if (name == up)
            return dir;
    return up;
}

QString DirAliases::dajAlias(const QString &folder) const
{
    const QString up = folder.toUpper();
    for (const auto &[name, dir] : dirBuf)
        if (dir == up)
            return name;
    return up;
}

int desnaPozicija(const QString &text)
{
    const int at = int(std::max(text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char('/'))));
    // The 1-based result doubles as the 0-based index of the file name: "C:\A.SQL" gives 3, and
    // mid(3) is "A.SQL".
    return at < 0 ? -1 : at + 1;
}

QString projectFile(const DirAliases &aliases, const QString &fileDir, const QString &name)
{
    return aliases.pretvoriDirektorij(fileDir) + QLatin1Char('\\') + name + QStringLiteral(".SQL");
}

QString windowsPath(const QString &path, const QString &drivesRoot)
{
    QString root = drivesRoot;
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // Comparing with the "/" added keeps a sibling folder whose name merely starts like the root
    // from matching.
    if (root.isEmpty() || !path.startsWith(root + QLatin1Char('/')))
        return path;
    const QString rest = path.mid(root.size() + 1);  // "c/sql/a.sql"
    // The first folder must be a single letter, the drive. "c/sql/a.sql" becomes "C:\sql\a.sql",
    // and "c" alone becomes "C:\".
    if (rest.size() < 1 || !rest[0].isLetter() || (rest.size() > 1 && rest[1] != QLatin1Char('/')))
        return path;
    QString tail = rest.mid(1);
    tail.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return rest[0].toUpper() + QLatin1Char(':') + (tail.isEmpty() ? QStringLiteral("\\") : tail);
}

void splitInsertedFile(const QString &path, QString &folder, QString &name)
{
    const int at = desnaPozicija(path);
    folder = at < 0 ? QString() : path.left(at - 1);
    const QString file = (at < 0 ? path : path.mid(at)).left(100);
    name = file.left(std::max<qsizetype>(0, file.size() - 4));
}

QStringList fileLines(const QString &text)
{
    QString t = text;
    // CR LF must go first, or the next replacement would turn each pair into two line ends.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Without this, split() would return one empty line for an empty text.
    if (t.isEmpty())
        return {};
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t.split(QLatin1Char('\n'));
}

QStringList scriptLines(const std::vector<QStringList> &files)
{
    QStringList out;
    for (const QStringList &f : files) {
        out += f;
        // Added for an empty file too, which then gives an empty block.
        out << QStringLiteral("/");
    }
    return out;
}

} // namespace vesk::devtools

namespace vesk::devtools {

QStringList scriptPasses(const QString &typeBox)
{
    if (!typeBox.isEmpty())
        return {typeBox};
    return {QStringLiteral("PACKAGE"), QStringLiteral("FUNCTION"), QStringLiteral("PROCEDURE"),
            QStringLiteral("TRIGGER"), QStringLiteral("ALL")};
}

QString scriptTarget(const QString &folder, const QString &name)
{
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('\\')) && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('\\');
    return dir + name + QStringLiteral(".SQL");
}

} // namespace vesk::devtools
