#include "common/iKript.h"

#include "common/paths.h"
#include "common/profile.h"
#include "common/qtext.h"

#include <QByteArray>
#include <QDir>

#include <nettle/des.h>

#include <array>

namespace vesk {

namespace {

const QString kMix = QStringLiteral("*K+P-Q=W?Z~B^N;");
constexpr int kLen = 15;
// Offsets of the scrambler, T[1..15]; stored values are readable only with
// this table, so it never changes. Chosen so that names and passwords of
// letters and digits scramble to printable characters that survive the
// profile file wherever possible.
constexpr std::array<int, kLen> kOffsets = {-12, -3, 7, -3, 4, 2, 6, -9, 3, -6, 5, 11, -1, 4, 9};

QString section(const QString &instance) { return QStringLiteral("BAZA_") + instance; }

// A value is written as "key=value" in the ANSI code page and read back trimmed,
// with enclosing quotes dropped: only values that come back unchanged may be stored.
bool survivesProfile(const QString &value)
{
    if (value.isEmpty())
        return true;
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')) || value.contains(QChar(0)))
        return false;
    if (value.trimmed() != value)
        return false;
    const QChar q = value.front();
    if (value.size() >= 2 && (q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q)
        return false;
    return fromAnsi(toAnsi(value)) == value;
}

QString trimLow(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

struct Des {
    des_ctx ctx;
    explicit Des(const QString &key)
    {
        const QString k = trimLow(key);
        if (k.size() != 8)
            throw TKriptError(QStringLiteral("TADSI encryption key must be 8 chars/bytes!"));
        uint8_t raw[8];
        for (int i = 0; i < 8; ++i)
            raw[i] = uint8_t(k[i].unicode() & 0xFF);
        des_set_key(&ctx, raw); // weak keys are accepted as the Windows programs accept them
    }
};

void writeChecked(ProfileFile &ini, const QString &sec, const QString &key, const QString &value)
{
    if (!ini.writeString(sec, key, value))
        throw TKriptError(QStringLiteral("Cannot write %1.").arg(ini.fileName()));
}

} // namespace

QString TKript::iniFileName()
{
    return withTrailingSlash(appDir()) + QStringLiteral("ZOVAROD.INI");
}

QString TKript::kriptirajNiz(const QString &instance, const QString &key, const QString &value, char mode)
{
    QString v = value;
    if (mode == 'C' && !v.isEmpty())
        v = (v + QString(kLen, QLatin1Char(' '))).left(kLen).toUpper();
    if (v.isEmpty())
        return QString();
    // The mix takes instance positions modulo its length and K needs 15 characters.
    if (instance.isEmpty())
        throw TKriptError(QStringLiteral("A password cannot be scrambled without a database name."));
    if (key.size() < 2)
        throw TKriptError(QStringLiteral("A password cannot be scrambled for a user name of fewer than 2 characters."));
    if (v.size() > kLen)
        throw TKriptError(QStringLiteral("The stored password is damaged (more than 15 characters)."));

    QString mix;
    for (qsizetype i = key.size(); i >= 1; --i) {
        mix += key[i - 1];
        mix += instance[i % instance.size()];
    }
    const QString k = mix.repeated(5).left(kLen).toUpper();

    QString out(v.size(), Qt::Uninitialized);
    for (qsizetype i = 1; i <= v.size(); ++i) {
        const quint16 x = k[i - 1].unicode() ^ kMix[i - 1].unicode();
        const int o = kOffsets[size_t(i % kLen)];
        const quint16 c = v[i - 1].unicode();
        const quint16 r = mode == 'C' ? quint16(quint16(c + o) ^ x) : quint16((c ^ x) - o);
        out[i - 1] = QChar(r);
    }
    if (mode == 'D') {
        qsizetype n = out.size();
        while (n > 0 && out[n - 1] == QLatin1Char(' '))
            --n;
        out.truncate(n);
    }
    return out;
}

QString TKript::kriptiraj(const QString &instance, const QString &key, const QString &plain)
{
    return kriptirajNiz(instance, key, plain, 'C');
}

QString TKript::deKriptiraj(const QString &instance, const QString &key, const QString &scrambled)
{
    return kriptirajNiz(instance, key, scrambled, 'D');
}

QString TKript::vzemiGeslo(const QString &instance, const QString &user)
{
    const QString v = ProfileFile(iniFileName()).readString(section(instance), user);
    if (v.isEmpty())
        return QString();
    return deKriptiraj(instance, user, v);
}

void TKript::shraniGeslo(const QString &instance, const QString &user, const QString &password,
                         const QString &currentUser)
{
    if (password == QLatin1String("*"))
        return;
    const QString value = password.isEmpty() ? QString() : kriptiraj(instance, user.toUpper(), password);
    if (!survivesProfile(value))
        throw TKriptError(QStringLiteral("This password cannot be saved for user %1; choose another password.")
                              .arg(user));
    QString key = user;
    if (key.isEmpty())
        key = currentUser;
    if (key.isEmpty())
        key = QStringLiteral("*****");
    ProfileFile ini(iniFileName());
    writeChecked(ini, section(instance.toUpper()), key, value);
}

void TKript::shraniGesla(const QString &instance, const QString &tlvrPassword, const QString &zentorPassword,
                         const QString &veskUtilPassword)
{
    const QString inst = instance.toUpper();
    const std::array<std::pair<QString, QString>, 3> users = {{
        {QStringLiteral("TLVR"), tlvrPassword},
        {QStringLiteral("VESK_UTIL"), veskUtilPassword},
        {QStringLiteral("ZENTOR"), zentorPassword},
    }};
    // Scramble all first: a refused password leaves every stored one as it was.
    std::array<QString, 3> values;
    for (size_t i = 0; i < users.size(); ++i) {
        if (users[i].second == QLatin1String("*"))
            continue;
        values[i] = kriptiraj(inst, users[i].first, users[i].second);
        if (!survivesProfile(values[i]))
            throw TKriptError(QStringLiteral("This password cannot be saved for user %1; choose another password.")
                                  .arg(users[i].first));
    }
    ProfileFile ini(iniFileName());
    for (size_t i = 0; i < users.size(); ++i)
        if (users[i].second != QLatin1String("*"))
            writeChecked(ini, section(inst), users[i].first, values[i]);
}

QString TKript::ADEncryptString(const QString &text, const QString &key)
{
    const Des des(key);
    QByteArray data = toAnsi(text);
    const qsizetype rest = data.size() % 8;
    data.append(QByteArray(8 - rest, '\0'));
    data[data.size() - 1] = char(rest);
    QByteArray out(data.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); i += 8)
        des_encrypt(&des.ctx, 8, reinterpret_cast<uint8_t *>(out.data() + i),
                    reinterpret_cast<const uint8_t *>(data.constData() + i));
    return QString::fromLatin1(out.toBase64());
}

QString TKript::ADDecryptString(const QString &text, const QString &key)
{
    if (text.isEmpty())
        return QString();
    const Des des(key);
    const auto decoded = QByteArray::fromBase64Encoding(toAnsi(text), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray &data = decoded.decoded;
    if (!decoded || data.isEmpty() || data.size() % 8 != 0)
        throw TKriptError(QStringLiteral("The encrypted text is damaged."));
    QByteArray plain(data.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); i += 8)
        des_decrypt(&des.ctx, 8, reinterpret_cast<uint8_t *>(plain.data() + i),
                    reinterpret_cast<const uint8_t *>(data.constData() + i));
    const int rest = uchar(plain.back());
    if (rest > 7)
        throw TKriptError(QStringLiteral("The encrypted text is damaged, or the key is wrong."));
    plain.truncate(plain.size() - 8 + rest);
    return fromAnsi(plain);
}

} // namespace vesk
