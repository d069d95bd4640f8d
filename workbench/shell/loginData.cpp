/*
 * Stores the last login in the per-user configuration through QSettings and reads it back. Saving
 * enciphers user and password and hands the results to one private writer. Reading deciphers them
 * with the same key, so both sides must agree on key, group and entry names.
 */
#include "shell/loginData.h"

#include "common/iKript.h"

#include <QSettings>
#include <memory>
#include <stdexcept>

namespace vesk {

namespace {
const QString kKey = QStringLiteral("Kw7tZq2M");

// QSettings can be neither copied nor moved, so it travels in a unique_ptr and closes at the end
// of the caller's scope.
std::unique_ptr<QSettings> settings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("KVTTalvore"), QStringLiteral("Vesk_Sql"));
}

void write(const QString &user, const QString &password, const QString &alias)
{
    auto ps = settings();
    QSettings &s = *ps;
    s.beginGroup(QStringLiteral("LoginData"));
    s.setValue(QStringLiteral("Username"), user);
    s.setValue(QStringLiteral("Password"), password);
    s.setValue(QStringLiteral("Alias"), alias);
    s.endGroup();
    // QSettings buffers its writes; without this sync, status() below could miss a failed one.
    s.sync();
    if (s.status() != QSettings::NoError)
        throw std::runtime_error("cannot write " + s.fileName().toStdString());
}
} // namespace

void SaveLoginData(const QString &AUser, const QString &APassword, const QString &AAlias)
{
    write(TKript::ADEncryptString(AUser, kKey), TKript::ADEncryptString(APassword, kKey), AAlias);
}

LoginData ReadLoginData()
{
    auto ps = settings();
    QSettings &s = *ps;
    s.beginGroup(QStringLiteral("LoginData"));
    LoginData d;
    d.user = TKript::ADDecryptString(s.value(QStringLiteral("Username")).toString(), kKey);
    d.password = TKript::ADDecryptString(s.value(QStringLiteral("Password")).toString(), kKey);
    d.alias = s.value(QStringLiteral("Alias")).toString();
    s.endGroup();
    return d;
}

void ClearLoginData()
{
    write(QString(), QString(), QString());
}

} // namespace vesk
