#include "common/ansi.h"
#include "common/iKript.h"
#include "common/profile.h"
#include "common/qtext.h"

#include <QFile>
#include <array>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nettle/des.h>

using namespace vesk;

namespace {

class KriptStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("VESK_HOME", dir.path().toUtf8());
    }
    void TearDown() override { qunsetenv("VESK_HOME"); }
    QString raw(const QString &section, const QString &key) const
    {
        return ProfileFile(TKript::iniFileName()).readString(section, key, QStringLiteral("<none>"));
    }
    QTemporaryDir dir;
};

TEST_F(KriptStore, StoredPasswordsReadBackPerInstanceAndUser)
{
    struct Case {
        const char *instance, *user, *password, *readInstance, *readUser, *expected;
    } cases[] = {
        {"orcl", "scott", "Tiger", "ORCL", "SCOTT", "TIGER"},
        {"prod.world", "Ab", "x1", "prod.world", "ab", "X1"},
        {"t", "VESK_UTIL", "abcdefghijklmnopqrst", "T", "vesk_util", "ABCDEFGHIJKLMNO"},
        {"orcl", "tlvr", "pass word", "orcl", "tlvr", "PASS WORD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        TKript::shraniGeslo(QString::fromUtf8(c.instance), QString::fromUtf8(c.user), QString::fromUtf8(c.password),
                            QString());
        const QString stored = raw(QStringLiteral("BAZA_") + QString::fromUtf8(c.instance).toUpper(),
                                   QString::fromUtf8(c.user));
        EXPECT_EQ(stored.size(), 15);
        EXPECT_NE(stored, QString::fromUtf8(c.expected));
        EXPECT_EQ(TKript::vzemiGeslo(QString::fromUtf8(c.readInstance), QString::fromUtf8(c.readUser)),
                  QString::fromUtf8(c.expected));
    }
    // Instances keep their own passwords.
    TKript::shraniGeslo("other", "scott", "lion", QString());
    EXPECT_EQ(TKript::vzemiGeslo("orcl", "scott"), "TIGER");
    EXPECT_EQ(TKript::vzemiGeslo("other", "scott"), "LION");
    EXPECT_EQ(TKript::vzemiGeslo("orcl", "nobody"), "");
}

TEST_F(KriptStore, StarKeepsEmptyClearsAndKeyFallsBack)
{
    TKript::shraniGeslo("orcl", "scott", "tiger", QString());
    const QString before = raw("BAZA_ORCL", "scott");
    TKript::shraniGeslo("orcl", "scott", "*", QString());
    EXPECT_EQ(raw("BAZA_ORCL", "scott"), before);
    TKript::shraniGeslo("orcl", "scott", "", QString());
    EXPECT_EQ(raw("BAZA_ORCL", "scott"), "");
    EXPECT_EQ(TKript::vzemiGeslo("orcl", "scott"), "");

    TKript::shraniGeslo("orcl", "", "", QString());
    EXPECT_EQ(raw("BAZA_ORCL", "*****"), "");
    TKript::shraniGeslo("orcl", "", "", "current");
    EXPECT_EQ(raw("BAZA_ORCL", "current"), "");
}

TEST_F(KriptStore, SchemaUsersAreStoredTogether)
{
    TKript::shraniGeslo("orcl", "ZENTOR", "old", QString());
    TKript::shraniGesla("orcl", "t1", "*", "u1");
    EXPECT_EQ(TKript::vzemiGeslo("orcl", "TLVR"), "T1");
    EXPECT_EQ(TKript::vzemiGeslo("orcl", "ZENTOR"), "OLD");
    EXPECT_EQ(TKript::vzemiGeslo("orcl", "VESK_UTIL"), "U1");
}

TEST_F(KriptStore, InputOutsideTheScramblerIsRefusedAndStoresNothing)
{
    EXPECT_THROW(TKript::shraniGeslo("", "scott", "tiger", QString()), TKriptError);
    EXPECT_THROW(TKript::shraniGeslo("orcl", "s", "tiger", QString()), TKriptError);
    EXPECT_THROW(TKript::shraniGeslo("orcl", "", "tiger", "current"), TKriptError);
    EXPECT_FALSE(QFile::exists(TKript::iniFileName()));
    EXPECT_THROW(TKript::kriptiraj("orcl", "s", "x"), TKriptError);
    EXPECT_THROW(TKript::deKriptiraj("", "scott", "x"), TKriptError);

    // A damaged stored value (longer than 15 characters) gives an error, not a guess.
    ProfileFile ini(TKript::iniFileName());
    ASSERT_TRUE(ini.writeString("BAZA_ORCL", "scott", "0123456789abcdefXYZ"));
    try {
        TKript::vzemiGeslo("orcl", "scott");
        FAIL() << "no error";
    } catch (const TKriptError &e) {
        EXPECT_TRUE(e.message().contains("damaged"));
    }
}

TEST_F(KriptStore, PasswordThatWouldNotSurviveTheFileIsRefusedAndOldOneKept)
{
    // Some scrambled values start or end with a blank, which the file drops;
    // find one and check it is refused instead of stored damaged.
    QString user, password;
    for (const QString u : {"scott", "tlvr", "zentor", "system", "ab"}) {
        for (char16_t c = u'!'; c <= u'Z' && password.isEmpty(); ++c) {
            const QString p = QString(QChar(c)) + "PW";
            const QString s = TKript::kriptiraj("ORCL", u.toUpper(), p);
            if (s.front().isSpace() || s.back().isSpace()) {
                user = u;
                password = p;
            }
        }
    }
    ASSERT_FALSE(password.isEmpty());
    TKript::shraniGeslo("orcl", user, "good", QString());
    EXPECT_THROW(TKript::shraniGeslo("orcl", user, password, QString()), TKriptError);
    EXPECT_EQ(TKript::vzemiGeslo("orcl", user), "GOOD");
}

TEST(KriptScrambler, EveryStoredCharacterRoundTrips)
{
    const QString plain = "AZ09 _#$-.!%&*+";
    for (const QString user : {"scott", "Ab", "VESK_UTIL", "č€x"}) {
        const QString s = TKript::kriptiraj("orcl", user, plain);
        EXPECT_EQ(s.size(), 15);
        EXPECT_EQ(TKript::deKriptiraj("ORCL", user.toLower(), s), plain);
    }
}

// Known answers worked out by hand from the rules: K is the mix of user and
// instance repeated (e.g. "scott"/"orcl": t+r, t+o, o+l, c+c, s+r -> "TRTOOLCCSR",
// so K = "TRTOOLCCSRTRTOO"); each character is (V[i] + T[(i mod 15) + 1]) xor
// (K[i] xor M[i]). First character of the first case: ('T' - 3) xor ('T' xor '*')
// = 0x51 xor 0x7E = 0x2F.
TEST(KriptScrambler, KnownAnswers)
{
    struct Case {
        const char *instance, *user, *plain, *back;
        std::array<char16_t, 15> codes;
    } const cases[] = {
        {"orcl", "scott", "tiger", "TIGER",
         {0x2F, 0x49, 0x3B, 0x56, 0x36, 0x3B, 0x69, 0x37, 0x76, 0x2D, 0x01, 0x0F, 0x2E, 0x28, 0x60}},
        // K = "LRIPTDUO_RKPSDE": a user longer than the instance name
        {"PROD", "VESK_UTIL", "Geslo#1", "GESLO#1",
         {0x22, 0x55, 0x32, 0x50, 0x28, 0x3C, 0x40, 0x3B, 0x7A, 0x2D, 0x1E, 0x0D, 0x29, 0x23, 0x6A}},
        // K = "BDABBDABBDABBDA"; only the first 15 characters are kept
        {"db", "ab", "123456789012345678", "123456789012345",
         {0x46, 0x36, 0x5A, 0x2A, 0x58, 0x29, 0x52, 0x2E, 0x4E, 0x2B, 0x03, 0x31, 0x2B, 0x37, 0x53}},
    };
    for (const Case &c : cases) {
        const QString expected = QString::fromUtf16(c.codes.data(), 15);
        EXPECT_EQ(TKript::kriptiraj(c.instance, c.user, c.plain), expected) << c.plain;
        EXPECT_EQ(TKript::deKriptiraj(c.instance, c.user, expected), c.back) << c.plain;
    }
}

QByteArray nettleEcb(const QByteArray &key, const QByteArray &padded)
{
    des_ctx ctx;
    des_set_key(&ctx, reinterpret_cast<const uint8_t *>(key.constData()));
    QByteArray out(padded.size(), '\0');
    des_encrypt(&ctx, size_t(padded.size()), reinterpret_cast<uint8_t *>(out.data()),
                reinterpret_cast<const uint8_t *>(padded.constData()));
    return out.toBase64();
}

TEST(KriptDes, MatchesRawEcbOnPaddedBytesAndRoundTrips)
{
    setAnsiCodePage(CodePage::Windows1250);
    struct Case {
        QString text;
        QByteArray padded;
    } cases[] = {
        {"", QByteArray(8, '\0')},
        {"abcdefg", QByteArray("abcdefg\x07", 8)},
        {"abcdefgh", QByteArray("abcdefgh\0\0\0\0\0\0\0\0", 16)},
        {"abcdefghi", QByteArray("abcdefghi\0\0\0\0\0\0\x01", 16)},
        {QString::fromUtf8("čas"), QByteArray("\xe8" "as\0\0\0\0\x03", 8)},
    };
    const QString key = "Kw7tZq2M";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString enc = TKript::ADEncryptString(c.text, key);
        EXPECT_EQ(enc, QString::fromLatin1(nettleEcb(key.toLatin1(), c.padded)));
        EXPECT_EQ(TKript::ADDecryptString(enc, " " + key + " "), c.text);
    }
}

TEST(KriptDes, KeyMustHaveEightCharacters)
{
    EXPECT_EQ(TKript::ADDecryptString("", "abcde"), "");
    for (const QString key : {"abcde", "abcdefghi", "", "  abc  "}) {
        try {
            TKript::ADEncryptString("x", key);
            FAIL() << key.toStdString();
        } catch (const TKriptError &e) {
            EXPECT_EQ(e.message(), "TADSI encryption key must be 8 chars/bytes!");
        }
    }
    const QString enc = TKript::ADEncryptString("secret", "Kw7tZq2M");
    EXPECT_THROW(TKript::ADDecryptString(enc, "Kw7tZq2"), TKriptError);
}

TEST(KriptDes, DamagedTextOrWrongKeyNeverPassesAsTheText)
{
    for (const QString bad : {"abc", "QUJD", "QUJDREVGRw==", "!!!!!!!!!!!!"})
        EXPECT_THROW(TKript::ADDecryptString(bad, "Kw7tZq2M"), TKriptError) << bad.toStdString();
    const QString enc = TKript::ADEncryptString("secret text", "Kw7tZq2M");
    try {
        EXPECT_NE(TKript::ADDecryptString(enc, "Kw7tZq2N"), "secret text");
    } catch (const TKriptError &) {
    }
}

} // namespace
