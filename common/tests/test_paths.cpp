/*
 * Checks how Windows-style paths become native ones, how existing entries are found whatever their
 * case, and where the program folder comes from. The mapping and the folder depend on environment
 * variables, which each test sets before its calls and unsets afterwards so that later tests don't
 * inherit them.
 */
#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk;

TEST(Paths, WindowsPathsMapByOneRule)
{
    // A fixed root makes the expected results literal: "C:\prenos" becomes "/drives/c/prenos",
    // with the drive letter in lower case. Relative and already native paths must not get the
    // root.
    qputenv("VESK_DRIVES", "/drives");
    const struct { const char *in, *out; } cases[] = {
        {"d:\\talvore\\qmt\\", "/drives/d/talvore/qmt/"},
        {"C:\\prenos\\vesk_sql.err", "/drives/c/prenos/vesk_sql.err"},
        {"c:rel.txt", "/drives/c/rel.txt"},
        {"\\\\server\\share\\a.dbf", "/drives/unc/server/share/a.dbf"},
        {"sub\\file.str", "sub/file.str"},
        {"/tmp/x.txt", "/tmp/x.txt"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nativePath(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    qunsetenv("VESK_DRIVES");
}

TEST(Paths, FindsExistingEntriesRegardlessOfCase)
{
    QTemporaryDir dir;
    // The folders are created in mixed case so that the lookups below can't succeed by an exact
    // match on a case-sensitive file system.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Talvore/QMT")));
    QFile f(dir.filePath(QStringLiteral("Talvore/QMT/Sifranti.DBF")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    EXPECT_EQ(findExisting(dir.path() + QStringLiteral("/talvore/qmt/SIFRANTI.dbf")),
              dir.path() + QStringLiteral("/Talvore/QMT/Sifranti.DBF"));
    // A missing name keeps its case; found folders above it are still corrected.
    EXPECT_EQ(findExisting(dir.path() + QStringLiteral("/TALVORE/New.txt")),
              dir.path() + QStringLiteral("/Talvore/New.txt"));

    // Joins both steps: "D:\TALVORE\" maps to "d/TALVORE/" under the temporary root, then the case
    // is corrected to the folder on disk. The trailing slash must survive.
    qputenv("VESK_DRIVES", dir.path().toUtf8());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("d/Talvore")));
    EXPECT_EQ(resolvePath(QStringLiteral("D:\\TALVORE\\")), dir.path() + QStringLiteral("/d/Talvore/"));
    qunsetenv("VESK_DRIVES");
}

TEST(Paths, AppDirFollowsVeskHome)
{
    qputenv("VESK_HOME", "/opt/vesk/");
    EXPECT_EQ(appDir(), QStringLiteral("/opt/vesk"));
    qunsetenv("VESK_HOME");
    EXPECT_EQ(withTrailingSlash(QStringLiteral("a")), QStringLiteral("a/"));
    // A backslash already counts as a trailing separator, so no slash is added.
    EXPECT_EQ(withTrailingSlash(QStringLiteral("a\\")), QStringLiteral("a\\"));
}
