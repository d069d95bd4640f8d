// Rules of the batch interpreter that need neither widgets nor a database.
#include "shell/batch.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk;

TEST(BatchLine, KeywordParametersAndTheirWrittenCase)
{
    struct Case {
        const char *line, *kw, *p1, *p2, *p3, *w1;
    } cases[] = {
        {"import dump/Exp_01.dmp", "IMPORT", "DUMP/EXP_01.DMP", "", "", "dump/Exp_01.dmp"},
        {"SISTEM \"c:\\My Dir\\r.txt\"", "SISTEM", "C:\\MY DIR\\R.TXT", "", "", "c:\\My Dir\\r.txt"},
        {"LARGERB off bigRb", "LARGERB", "OFF", "BIGRB", "", "off"},
        {"", "", "", "", "", ""},
        {" OWNER x", "", "OWNER", "X", "", "OWNER"},
    };
    for (const Case &c : cases) {
        const BatchCommand b = ukazIzVrstice(QString::fromLatin1(c.line), 7);
        EXPECT_EQ(b.keyword, c.kw) << c.line;
        EXPECT_EQ(b.p1, c.p1) << c.line;
        EXPECT_EQ(b.p2, c.p2) << c.line;
        EXPECT_EQ(b.p3, c.p3) << c.line;
        EXPECT_EQ(b.p1AsWritten, c.w1) << c.line;
        EXPECT_EQ(b.lineNo, 7);
    }
}

TEST(BatchResultFiles, NamesFromPathKindAndOrganisation)
{
    struct Case {
        const char *path, *kind, *result;
    } cases[] = {
        {"C:\\PRENOS\\X.TXT", "DF", "C:\\PRENOS\\DF12345!.txt"},
        {"RAZLIKE.TXT", "DF", "a:\\DF12345!.txt"},          // no folder: root of drive a:
        {"a:\\sistem.txt", "SI", "a:\\SI12345"},
        {"D:\\Q\\SUB\\SEL.SQL", "QU", "D:\\Q\\SUB\\QU12345"},
        {"\\\\SRV\\S\\", "SI", "\\\\SRV\\S\\SI12345"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pripraviIzhodnoDatoteko(QString::fromLatin1(c.path), QString::fromLatin1(c.kind),
                                          QStringLiteral("12345")),
                  c.result)
            << c.path;
    EXPECT_EQ(pripraviIzhodnoDatoteko("C:\\X.TXT", "SI", ""), "C:\\SI");
}

TEST(BatchResultFiles, BackupHistoryNameReplacesTheSIOfTheFileName)
{
    struct Case {
        const char *report, *backup;
    } cases[] = {
        {"a:\\SI12345", "a:\\SH12345"},
        // the folder's own "SI" stays
        {"C:\\SISTEM\\SI77", "C:\\SISTEM\\SH77"},
        // at most 20 characters after it
        {"C:\\SI123456789012345678901234", "C:\\SH12345678901234567890"},
        // nothing to replace
        {"C:\\X\\QU1", "C:\\X\\QU1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(imeSHPorocila(QString::fromLatin1(c.report)), c.backup) << c.report;
}

TEST(BatchResultFiles, PassedVersionFileBecomesCOP)
{
    EXPECT_EQ(imeCOPVerzije("C:\\V\\OSN.VER"), "C:\\V\\OSN.COP");
    EXPECT_EQ(imeCOPVerzije("VE"), "COP");
}

TEST(BatchLines, FourWordsWithoutTheConnectPrefixOfStartUp)
{
    MainState st;
    st.runParamType = "VERSION";
    st.runParamValue1 = "1";   // a password code: start-up reads a logon, the batch does not
    st.runParamValue2 = "X";
    EXPECT_EQ(ukaziZagona(st), QStringList({"VERSION 1 X "}));
}

TEST(BatchLines, CommandFileAndMissingFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("cmd.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("OWNER A\r\nIMPORT b\r\n\r\nLARGERB\r\n");
    f.close();
    MainState st;
    st.runParamType = '@' + file;
    QString missing = "x";
    EXPECT_EQ(ukaziZagona(st, &missing), QStringList({"OWNER A", "IMPORT b", "", "LARGERB"}));
    EXPECT_TRUE(missing.isEmpty());

    st.runParamType = '@' + dir.filePath("none.txt");
    EXPECT_TRUE(ukaziZagona(st, &missing).isEmpty());
    EXPECT_EQ(missing, dir.filePath("none.txt"));
}

TEST(BatchLines, InstanceFileGivesAtMost20Aliases)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("instance.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(" DB1 \r\n\r\n");
    for (int i = 2; i <= 25; ++i)
        f.write(QByteArray("DB") + QByteArray::number(i) + "\n");
    f.close();
    const QStringList a = preberiInstance(file);
    ASSERT_EQ(a.size(), 19);   // 20 lines, one of them blank
    EXPECT_EQ(a.first(), "DB1");
    EXPECT_EQ(a.last(), "DB19");
    EXPECT_TRUE(preberiInstance(dir.filePath("missing.txt")).isEmpty());
}

TEST(BatchHosting, GranteeAndErrorsOwnerOfAnInstallation)
{
    EXPECT_EQ(prejemnikVInstalaciji("ZOZU3", "ZDR"), "GOZU3");
    EXPECT_EQ(prejemnikVInstalaciji("ZOZU123456789XYZ", "ZDR"), "GOZU1234567");
    EXPECT_EQ(prejemnikVInstalaciji("ZOZU3", "SCOTT"), "SCOTT");

    MainState st;
    st.connUser = "TLVR";
    st.currUserAsTlvr = "ZOZU2";
    st.currUserAsZentor = "DEZA2";
    struct Case {
        const char *p1;
        bool hosting;
        const char *owner;
    } cases[] = {
        {"", false, "TLVR"},    {"AUDIT", false, "TLVR"}, {"ZENTOR", false, "ZENTOR"},
        {"", true, "ZOZU2"},    {"AUDIT", true, "ZOZU2"}, {"ZENTOR", true, "DEZA2"},
        {"SCOTT", true, "SCOTT"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lastnikNapak(st, QString::fromLatin1(c.p1), c.hosting), c.owner) << c.p1 << c.hosting;
}

TEST(BatchHosting, StatusDateHasTheFixedMask)
{
    const QDateTime t(QDate(2026, 3, 7), QTime(9, 5, 4));
    EXPECT_EQ(datumStatusa(t), "07.03.2026 09:05:04");
}
