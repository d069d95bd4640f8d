#pragma once
// The remembered login: user configuration key "Software\KVTTalvore\Vesk_Sql\LoginData"
// with "Username" and "Password" DES-enciphered and "Alias" plain.
#include <QString>

namespace vesk {

struct LoginData {
    QString user, password, alias;
};

// Throws TKriptError when a stored value cannot be deciphered, std::runtime_error
// when the configuration cannot be written.
void SaveLoginData(const QString &AUser, const QString &APassword, const QString &AAlias);
LoginData ReadLoginData();
void ClearLoginData();

} // namespace vesk
