// The last-version store, the version file comparison and the object-status
// and grant statement texts.
#include "devtools/scripts/grantAll.h"
#include "devtools/scripts/lastVer.h"
#include "devtools/scripts/objectStatus.h"
#include "devtools/scripts/verFile.h"

#include <gtest/gtest.h>

using namespace vesk::devtools;

TEST(LastVer, StoreAndRead)
{
    bool changed = false;
    QString v = storeLastVer("#prod/tlvr/UPG_1#", "TEST", "TLVR", "UPG_2", changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(v, "#prod/tlvr/UPG_1##TEST/TLVR/UPG_2#");   // appended, the old text keeps its case
    EXPECT_EQ(lastVerOf(v, "prod", "TLVR"), "UPG_1");

    const QString same = storeLastVer(v, "test", "tlvr", "upg_2", changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(same, v);

    v = storeLastVer(v, "PROD", "TLVR", "UPG_7", changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(v, "#TEST/TLVR/UPG_2##PROD/TLVR/UPG_7#");   // moved to the end, all upper case
    EXPECT_EQ(lastVerOf(v, "PROD", "TLVR"), "UPG_7");
    EXPECT_EQ(lastVerOf(v, "PROD", "ZENTOR"), "");
    EXPECT_EQ(lastVerOf("#A/B/OPEN", "A", "B"), "OPEN");
}

namespace {
VerEntry entry(const char *type, const char *name, const char *version, const char *ts = "2024-01-02:10:00:00")
{
    VerEntry e;
    e.type = type;
    e.name = name;
    e.version = version;
    e.timestamp = ts;
    return e;
}
}

TEST(VersionFile, Comparison)
{
    QVector<VerEntry> db = {
        entry("PACKAGE", "PCK_A", "V01.00"),
        entry("PACKAGE BODY", "PCK_A", "V01.01"),
        entry("PROCEDURE", "P_EQ", "V02.00", "2024-01-01:00:00:00"),
        entry("PROCEDURE", "P_NOVER", kNoVersion),
        entry("FUNCTION", "F_EXTRA", "V03.00"),
        entry("FUNCTION", "F_EXTRA_NOVER", kNoVersion),
        entry("TRIGGER", "TRG_LATER", "V01.00", "2024-05-01:00:00:00"),
    };
    const QStringList file = {
        "PACKAGE#PCK_A#V01.00#2024-01-02:10:00:00#",
        "PACKAGE BODY#PCK_A#V01.02#2024-01-02:10:00:00#",
        "PROCEDURE#P_EQ#V02.00#2024-03-01:00:00:00#",
        "PROCEDURE#P_NOVER#V09.99#2024-03-01:00:00:00#",
        "FUNCTION#F_MISSING#V01.00#x#",
        "FUNCTION#F_OPTIONAL#V00.00#x#",
        "FUNCTION#F_BLANK#      #x#",
        "TRIGGER#TRG_LATER#V01.00#2024-03-01:00:00:00#",
        "VIEW#V_IGNORED#V01.00#x#",
    };
    QVector<VerEntry> plain = db;
    // Slovene: only the installed object missing from the file takes the window's text.
    const QVector<VerRow> rows = compareVersions(file, plain, kDefaultVerTypes, false, "ne OBSTAJA");
    const QVector<VerRow> expected = {
        {"PACKAGE BODY", "PCK_A", "V01.02", "V01.01"},
        {"FUNCTION", "F_MISSING", "V01.00", "not EXIST"},
        {"FUNCTION", "F_EXTRA", "ne OBSTAJA", "V03.00"},
    };
    EXPECT_EQ(rows, expected);

    QVector<VerEntry> timed = db;
    const QVector<VerRow> withTime = compareVersions(file, timed, kDefaultVerTypes, true, "not EXIST");
    ASSERT_EQ(withTime.size(), 4);
    EXPECT_EQ(withTime[1], (VerRow{"PROCEDURE", "P_EQ", "2024-03-01:00:00:00", "2024-01-01:00:00:00"}));

    // A type list without functions ignores them on both sides.
    QVector<VerEntry> some = db;
    EXPECT_EQ(compareVersions(file, some, "PACKAGE BODY", false, "x").size(), 1);
}

TEST(VersionFile, WrittenFileComparesEqual)
{
    QVector<VerEntry> db = {entry("PACKAGE", "A", "V01.00"), entry("PROCEDURE", "B", kNoVersion)};
    const QStringList lines = versionFileLines(db);
    EXPECT_EQ(lines[1], "PROCEDURE#B#      #2024-01-02:10:00:00#");
    EXPECT_TRUE(compareVersions(lines, db, kDefaultVerTypes, true, "x").isEmpty());
}

TEST(VersionFile, FieldsAndVersionsOnLines)
{
    EXPECT_EQ(splitVersionLine("PACKAGE#P#V01.00#TS#"), QStringList({"PACKAGE", "P", "V01.00", "TS"}));
    EXPECT_EQ(splitVersionLine("PACKAGE#P"), QStringList({"PACKAGE", "P", "", ""}));
    EXPECT_EQ(versionOnLine("  c_ver constant varchar2(20) := 'V07.01'; -- VESK_VERSION"), "V07.01");
    EXPECT_EQ(versionOnLine("-- VESK_VERSION 7"), "-- VES");
    EXPECT_EQ(versionOnLine("'V1"), "V1    ");
    EXPECT_TRUE(typeListed("PACKAGE", "PACKAGE BODY,PACKAGE"));
    EXPECT_FALSE(typeListed("PACKAGE", "PACKAGE BODY"));
}

TEST(VersionFile, ListRowsShowEachTypeOnce)
{
    QVector<VerEntry> db = {entry("PACKAGE", "A", "V1"), entry("PACKAGE", "B", "V2"), entry("TRIGGER", "T", "V3")};
    const QVector<VerRow> rows = versionListRows(db, kDefaultVerTypes);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].type, "PACKAGE");
    EXPECT_EQ(rows[1].type, "");
    EXPECT_EQ(rows[2].type, "TRIGGER");
    EXPECT_EQ(rows[1].found, "V2");
}

TEST(ObjectStatus, CompileStatements)
{
    EXPECT_EQ(compileStatement("PACKAGE BODY     ", "TLVR", "PCK"), "ALTER PACKAGE TLVR.PCK COMPILE BODY");
    EXPECT_EQ(compileStatement("PACKAGE", "TLVR", "PCK"), "ALTER PACKAGE TLVR.PCK COMPILE PACKAGE");
    EXPECT_EQ(compileStatement("TRIGGER", "TLVR", "TRG"), "ALTER TRIGGER TLVR.TRG COMPILE ");
}

TEST(Grants, Statements)
{
    EXPECT_EQ(grantStatement("GRANT", "ALL", "TABLE", "T1", "ZDR"), "GRANT ALL ON T1 TO ZDR");
    EXPECT_EQ(grantStatement("REVOKE", "SELECT", "TABLE", "T1", "ZDR"), "REVOKE SELECT ON T1 FROM ZDR");
    EXPECT_EQ(grantStatement("GRANT", "ALL", "PACKAGE BODY", "P", "ZDR"), "GRANT EXECUTE ON P TO ZDR");
}
