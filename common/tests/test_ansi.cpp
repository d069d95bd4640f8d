#include "common/ansi.h"
#include "common/qtext.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST(Ansi, SloveneLettersRoundTripThroughWindows1250)
{
    const std::string utf8 = "Čšž ČŠŽ ćđ €";
    const std::string bytes = utf8ToAnsi(utf8, CodePage::Windows1250);
    EXPECT_EQ(bytes, std::string("\xC8\x9A\x9E \xC8\x8A\x8E \xE6\xF0 \x80"));
    EXPECT_EQ(ansiToUtf8(bytes, CodePage::Windows1250), utf8);
}

TEST(Ansi, EveryByteRoundTripsInEveryPage)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    for (CodePage cp : {CodePage::Windows1250, CodePage::Windows1252, CodePage::Latin1})
        EXPECT_EQ(utf8ToAnsi(ansiToUtf8(all, cp), cp), all);
}

TEST(Ansi, UnmappableAndMalformedBecomeReplacement)
{
    EXPECT_EQ(utf8ToAnsi("a\xE4\xB8\xAD" "b", CodePage::Windows1250), "a?b"); // CJK not in the page
    EXPECT_EQ(utf8ToAnsi("a\xC3", CodePage::Windows1250), "a?");              // truncated sequence
    EXPECT_EQ(utf8ToAnsi("\xFF" "x", CodePage::Windows1250, '_'), "_x");
}

TEST(Ansi, QtWrappersFollowTheProcessSetting)
{
    const CodePage saved = ansiCodePage();
    setAnsiCodePage(CodePage::Windows1250);
    EXPECT_EQ(toAnsi(QStringLiteral("š")), QByteArray("\x9A"));
    EXPECT_EQ(fromAnsi(QByteArray("\x9A")), QStringLiteral("š"));
    EXPECT_TRUE(setAnsiCodePageByName("windows-1252"));
    EXPECT_EQ(fromAnsi(QByteArray("\x9A")), QStringLiteral("š"));
    EXPECT_EQ(fromAnsi(QByteArray("\xE8")), QStringLiteral("è"));
    EXPECT_FALSE(setAnsiCodePageByName("klingon"));
    EXPECT_EQ(ansiCodePage(), CodePage::Windows1252);
    setAnsiCodePage(saved);
}

TEST(LangText, SloveneOnlyForSlo)
{
    const LangText t{"Connect", "Poveži"};
    EXPECT_EQ(t.in(QStringLiteral("SLO")), QStringLiteral("Poveži"));
    EXPECT_EQ(t.in(QStringLiteral("ANG")), QStringLiteral("Connect"));
    EXPECT_EQ(t.in(QString()), QStringLiteral("Connect"));
}
