// Directory aliases, project files and the generated script.
#include "devtools/editor/projectText.h"

#include <gtest/gtest.h>

using namespace vesk::devtools;

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

} // namespace

// Resolving goes in two steps: "#pkg" gives "#DRIVE\PROJ\PKG", then #DRIVE gives "D:", and the
// name with ".SQL" makes D:\PROJ\PKG\PCK_A.SQL. Aliases are found in any case.
TEST(ProjectAliases, FoldersResolveThroughAliasesAndTheDrive)
{
    DirAliases a;
    a.load({{S("#DRIVE"), S("D:")}, {S("#pkg"), S("#DRIVE\\PROJ\\PKG")}, {S("#LIB"), S("c:\\lib")},
            {S("#SQL"), S("C:\\SQL")}});
    EXPECT_EQ(a.dirStevec(), 3) << "#DRIVE is no alias of its own";
    struct Case {
        const char *why, *fileDir, *name, *file;
    } cases[] = {
        {"alias with the drive prefix, any case", "#pkg", "PCK_A", "D:\\PROJ\\PKG\\PCK_A.SQL"},
        {"plain folder in capitals", "c:\\work", "P_X", "C:\\WORK\\P_X.SQL"},
        {"unknown alias stays as it is", "#NONE", "Q", "#NONE\\Q.SQL"},
        {"alias folder in capitals", "#lib", "L", "C:\\LIB\\L.SQL"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(projectFile(a, S(c.fileDir), S(c.name)), S(c.file)) << c.why;
    // The way back from folder to alias also ignores case; a folder without an alias is returned
    // in capitals.
    EXPECT_EQ(a.dajAlias(S("c:\\sql")), S("#SQL"));
    EXPECT_EQ(a.dajAlias(S("c:\\other")), S("C:\\OTHER"));

    DirAliases noDrive;
    noDrive.load({{S("#X"), S("#DRIVE\\X")}});
    EXPECT_EQ(noDrive.pretvoriDirektorij(S("#X")), S("\\X")) << "without #DRIVE the prefix is empty";
}

// The cut is at the last separator of either kind, and the name loses its extension but keeps its
// case.
TEST(ProjectAliases, InsertedFilesSplitIntoFolderAndName)
{
    struct Case {
        const char *path, *folder, *name;
    } cases[] = {
        {"C:\\SQL\\PCK_A.sql", "C:\\SQL", "PCK_A"},
        {"/home/u/x/p_b.sql", "/home/u/x", "p_b"},
        {"lonely.sql", "", "lonely"},
    };
    for (const Case &c : cases) {
        QString folder, name;
        splitInsertedFile(S(c.path), folder, name);
        EXPECT_EQ(folder, S(c.folder)) << c.path;
        EXPECT_EQ(name, S(c.name)) << c.path;
    }
    // The last backslash is at index 6, so 7 is where the name begins. Without a backslash the
    // result is -1, not 0.
    EXPECT_EQ(desnaPozicija(S("C:\\SQL\\A.SQL")), 7);
    EXPECT_EQ(desnaPozicija(S("A.SQL")), -1);
    // Only a one-letter folder right below the root counts as a drive; "unc" does not, and that
    // path comes back unchanged. The root may end with a slash or not.
    EXPECT_EQ(windowsPath(S("/r/vesk/c/sql/PCK_A.sql"), S("/r/vesk/")), S("C:\\sql\\PCK_A.sql"));
    EXPECT_EQ(windowsPath(S("/r/vesk/unc/srv/a.sql"), S("/r/vesk")), S("/r/vesk/unc/srv/a.sql")) << "no drive letter";
    EXPECT_EQ(windowsPath(S("/tmp/a.sql"), S("/r/vesk")), S("/tmp/a.sql"));
    // The limit is inclusive and goes by size without sign: 100 and -100 are skipped, 99 and -99
    // are not.
    EXPECT_TRUE(positionSkipped(100) && positionSkipped(-100) && positionSkipped(-1000));
    EXPECT_FALSE(positionSkipped(99) || positionSkipped(-99));
}

// CR LF and LF files split alike, and the line break at the end of the first file leaves no empty
// line before its "/".
TEST(ProjectScript, FilesEachFollowedByASlashLine)
{
    const QStringList a = fileLines(S("create procedure a is\r\nbegin null; end;\r\n"));
    const QStringList b = fileLines(S("create function b return number is\nbegin return 1; end;"));
    EXPECT_EQ(scriptLines({a, b}).join(QLatin1Char('\n')),
              S("create procedure a is\nbegin null; end;\n/\ncreate function b return number is\nbegin return 1; end;\n/"));
    EXPECT_EQ(scriptLines({fileLines(QString())}), QStringList{S("/")}) << "an empty file still gets its \"/\"";
    EXPECT_EQ(scriptPasses(S("PROCEDURE")), QStringList{S("PROCEDURE")});
    EXPECT_EQ(scriptPasses(QString()),
              QStringList({S("PACKAGE"), S("FUNCTION"), S("PROCEDURE"), S("TRIGGER"), S("ALL")}));
    EXPECT_EQ(scriptTarget(S("C:\\"), S("GEN")), S("C:\\GEN.SQL")) << "a drive root gets no second \"\\\"";
    EXPECT_EQ(scriptTarget(S("C:\\OUT"), S("GEN")), S("C:\\OUT\\GEN.SQL"));
}
