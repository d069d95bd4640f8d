/*
 * Exercises ProfileFile against real INI files in a temporary folder, comparing both the values it
 * reads and the exact bytes it leaves on disk. Each test gets its own folder and file name from
 * the fixture, which also fixes the ANSI code page on which the byte comparisons depend. Typically
 * a test writes raw bytes, opens a ProfileFile on them, changes or queries it, and reads the file
 * back.
 */
#include "common/ansi.h"
#include "common/profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

QByteArray readAll(const QString &name)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// A failed ASSERT returns only from this helper, not from the calling test. The file is closed
// when f goes out of scope, so the data is on disk before a ProfileFile opens it.
void writeAll(const QString &name, const QByteArray &data)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// QTemporaryDir removes the folder with the fixture, so files don't leak from one test to the
// next.
class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        setAnsiCodePage(CodePage::Windows1250);
        ASSERT_TRUE(dir.isValid());
        name = dir.filePath(QStringLiteral("ZOVAROD.INI"));
    }
    QTemporaryDir dir;
    QString name;
};

} // namespace

TEST_F(Profile, ReadsWithWindowsSemantics)
{
    // Mixes LF and CRLF line ends, a repeated key, a repeated section, a line without "=" and an
    // unclosed section header, all in one file.
    writeAll(name, "[PL/SQL]\nFontSize = 10 \nPath=d:\\my dir\\x\n"
                   "[zovarod]\r\nKey=first\r\nkey=second\r\nConn=a=b=c\r\nQ=\"quoted value\"\r\n"
                   "no equals sign here\r\n[ZOVAROD]\r\nKey=third section\r\n[broken\r\nX=1\r\n");
    ProfileFile p(name);
    const struct { const char *section, *key, *expected; } cases[] = {
        {"PL/SQL", "fontsize", "10"},               // section with "/" and case-insensitive key
        {"pl/sql", "PATH", "d:\\my dir\\x"},        // inner blanks kept
        {"ZOVAROD", "KEY", "first"},                // first match wins, over keys and sections
        {"Zovarod", "Conn", "a=b=c"},               // value with "=" in it
        {"ZOVAROD", "q", "quoted value"},           // enclosing quotes dropped
        {"ZOVAROD", "X", "(default)"},              // X stands in the second ZOVAROD: only the first counts
        {"missing", "Key", "(default)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(p.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("(default)")),
                  QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(p.readInteger(QStringLiteral("PL/SQL"), QStringLiteral("FontSize"), 8), 10);
    EXPECT_EQ(p.readInteger(QStringLiteral("PL/SQL"), QStringLiteral("Path"), 8), 8); // not a number
    // The repeated "key" is listed once, with its first spelling. The line without "=" gives no
    // key, and the second ZOVAROD section adds nothing.
    EXPECT_EQ(p.readSection(QStringLiteral("zovarod")), (QStringList{"Key", "Conn", "Q"}));
}

TEST_F(Profile, MissingFileReadsDefaultsAndIsCreatedOnWrite)
{
    // Reading must not need the file; the first write creates it, section header included.
    ProfileFile p(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_EQ(p.readString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_FALSE(p.readBool(QStringLiteral("A"), QStringLiteral("B"), false));
    EXPECT_TRUE(p.writeString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("x")));
    EXPECT_EQ(readAll(p.fileName()), QByteArray("[A]\r\nB=x\r\n"));
}

TEST_F(Profile, WritingKeepsOtherLinesAndOrder)
{
    writeAll(name, "; comment\n[One]\nA=1\nB=2\n\n[Two]\nC=3\n");
    ProfileFile p(name);
    // Section and key match regardless of case, but the line is rewritten with the key as passed:
    // "B=2" becomes "b=twenty two".
    ASSERT_TRUE(p.writeString(QStringLiteral("one"), QStringLiteral("b"), QStringLiteral("twenty two")));
    // A new key goes after the last key of its section and before the blank line, so the gap ahead
    // of [Two] stays.
    ASSERT_TRUE(p.writeString(QStringLiteral("One"), QStringLiteral("New"), QStringLiteral("n")));
    ASSERT_TRUE(p.writeString(QStringLiteral("Three"), QStringLiteral("D"), QStringLiteral("Čas")));
    // Every line now ends in CRLF, though the input had LF. The literal is split after \xC8
    // because the "a" would otherwise be read as another hex digit.
    EXPECT_EQ(readAll(name), QByteArray("; comment\r\n[One]\r\nA=1\r\nb=twenty two\r\nNew=n\r\n\r\n[Two]\r\nC=3\r\n"
                                        "[Three]\r\nD=\xC8" "as\r\n"));
    // A second object proves that the value comes back from the disk and not from the memory of
    // the first.
    ProfileFile again(name);
    EXPECT_EQ(again.readString(QStringLiteral("THREE"), QStringLiteral("d")), QStringLiteral("Čas"));
}

TEST_F(Profile, DeleteKeyAndEraseSection)
{
    writeAll(name, "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
    ProfileFile p(name);
    ASSERT_TRUE(p.deleteKey(QStringLiteral("a"), QStringLiteral("X")));
    ASSERT_TRUE(p.eraseSection(QStringLiteral("b")));
    EXPECT_EQ(readAll(name), QByteArray("[A]\r\ny=2\r\n"));
    EXPECT_FALSE(p.sectionExists(QStringLiteral("B")));
    EXPECT_TRUE(p.valueExists(QStringLiteral("A"), QStringLiteral("Y")));
}

TEST_F(Profile, UnwritableFileReportsFailureAndKeepsText)
{
    // The parent folders don't exist, so the file can't be created. The failed write must also
    // leave no value behind in the object.
    const QString sub = dir.filePath(QStringLiteral("no/such/dir/x.ini"));
    ProfileFile p(sub);
    EXPECT_FALSE(p.writeString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("c")));
    EXPECT_FALSE(p.valueExists(QStringLiteral("A"), QStringLiteral("B")));
}
