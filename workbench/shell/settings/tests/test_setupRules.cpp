// What the settings dialog decides without widgets.
#include "common/profile.h"
#include "shell/settings/setupRules.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk;

TEST(SetupRules, DescriptorCheck)
{
    struct Case {
        const char *why;
        const char *descriptor;
        bool valid;
    } cases[] = {
        {"plain separator", ",", true},
        {"empty", "", true},
        {"tab by code", "#9", true},
        {"code of up to 10 characters", "#0000000059", true},
        {"a letter after #", "#a", false},
        {"digit then letter", "#9x", false},
        {"# alone", "#", false},
        {"code beyond a character", "#70000", false},
        {"only 10 characters are read: the 11th does not count", "#0000000059x", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(descriptorValid(QString::fromUtf8(c.descriptor)), c.valid);
    }
}

TEST(SetupRules, CommentsFolderGetsItsFinalBackslash)
{
    EXPECT_EQ(withFinalBackslash(QStringLiteral("c:\\kom")), "c:\\kom\\");
    EXPECT_EQ(withFinalBackslash(QStringLiteral("c:\\kom\\")), "c:\\kom\\");
    EXPECT_EQ(withFinalBackslash(QStringLiteral("/home/u/")), "/home/u/");
    EXPECT_EQ(withFinalBackslash(QString()), QString());
}

TEST(SetupRules, PasswordOfTheLoggedOnUser)
{
    MainState st;
    st.connPassword = QStringLiteral("tlvr-pw");
    st.connPasswordUtil = QStringLiteral("util-pw");
    st.connUser = QStringLiteral("TLVR");
    EXPECT_EQ(passwordToStore(st), "tlvr-pw");
    st.connUser = QStringLiteral("VESK_UTIL");
    EXPECT_EQ(passwordToStore(st), "util-pw");
}

TEST(SetupRules, IniKeysInOrderAndOthersKept)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("ZOVAROD.INI"));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[PL/SQL]\r\nCURR_LOADER=imp.sh\r\nMY_KEY=kept\r\ncurr_dir=old\r\n[SELECTED]\r\nT1=D\r\n[BAZA_DEMO]\r\nTLVR=xyz\r\n");
    }
    MainState st;
    st.TmpCurrentEditInitDir = QStringLiteral("c:\\edit\\");
    st.currLoader = QStringLiteral("imp.sh");
    st.currCommentsFile = QStringLiteral("c:\\kom\\");
    st.connUser = QStringLiteral("TLVR");
    st.currShrani = QStringLiteral("N");
    st.currUnicode = true;
    st.currTALVOREDir = QStringLiteral("c:\\talvore\\");
    const QList<IniEntry> entries = setupIniEntries(st, QStringLiteral("12"), QStringLiteral("x3"), QStringLiteral("SLO"));
    QStringList keys;
    for (const IniEntry &e : entries)
        keys << e.key;
    EXPECT_EQ(keys.first(), "CURR_DIR");
    EXPECT_EQ(keys.indexOf("CURR_OWNER") + 1, keys.indexOf("CURR_TALVORE_DIR"));
    EXPECT_EQ(keys.last(), "CURR_UNICODE");
    EXPECT_EQ(keys.size(), 42);

    ProfileFile ini(name);
    ASSERT_TRUE(writeIniEntries(ini, entries));
    ProfileFile back(name);
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"PL/SQL", "CURR_LOADER", "imp.sh"},          // unchanged
        {"PL/SQL", "MY_KEY", "kept"},                 // a key the dialog does not know
        {"PL/SQL", "CURR_DIR", "c:\\edit\\"},         // the existing key, whatever its case
        {"PL/SQL", "CURR_COMMENT_DIR", "c:\\kom\\"},
        {"PL/SQL", "CURR_MIN_TOP", "12"},
        {"PL/SQL", "CURR_MIN_LEFT", "x3"},            // written as typed
        {"PL/SQL", "CURR_LANGUAGE", "SLO"},
        {"PL/SQL", "CURR_PASSWORD", "xxxxx"},
        {"PL/SQL", "CURR_UNICODE", "Y"},
        {"PL/SQL", "VER_OTYPE", ""},
        {"ALIAS", "CURR_TALVORE_DIR", "c:\\talvore\\"},
        {"ZOVAROD", "CURR_SHRANI", "N"},
        {"SELECTED", "T1", "D"},
        {"BAZA_DEMO", "TLVR", "xyz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(back.readString(QLatin1String(c.section), QLatin1String(c.key), QStringLiteral("?")),
                  QLatin1String(c.value));
    }
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("[PL/SQL]\r\nCURR_LOADER=imp.sh\r\nMY_KEY=kept\r\nCURR_DIR=c:\\edit\\\r\nCURR_PART_DIR="));
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    EXPECT_LT(bytes.indexOf("[SELECTED]"), bytes.indexOf("[BAZA_DEMO]"));
}

TEST(SetupRules, MacroFileReport)
{
    MacroFile f;
    for (int i = 0; i < 25; ++i)
        f.popups.append({QStringLiteral("p"), {}});
    EXPECT_EQ(macroFileReport(f, QStringLiteral("ANG")), QString());
    f.popups.append({QStringLiteral("p26"), {}});
    EXPECT_EQ(macroFileReport(f, QStringLiteral("ANG")), "The macro file holds 26 popup macros; only the first 25 are used.");
    for (int i = 0; i < 51; ++i)
        f.shortcuts.append({QStringLiteral("k"), {}});
    EXPECT_EQ(macroFileReport(f, QStringLiteral("SLO")).count(QLatin1Char('\n')), 1);
}
