#pragma once
// Password store in "ZOVAROD.INI" (sections "BAZA_" + instance, one scrambled
// password per user) and the DES string cipher for the remembered login.
#include <QString>
#include <stdexcept>

namespace vesk {

// Refused scrambler input, a bad DES key or ciphertext, an unwritable file.
class TKriptError : public std::runtime_error {
public:
    explicit TKriptError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

class TKript {
public:
    // "ZOVAROD.INI" in appDir().
    static QString iniFileName();

    static QString kriptiraj(const QString &instance, const QString &key, const QString &plain);
    static QString deKriptiraj(const QString &instance, const QString &key, const QString &scrambled);

    static QString vzemiGeslo(const QString &instance, const QString &user);
    static void shraniGeslo(const QString &instance, const QString &user, const QString &password,
                            const QString &currentUser);
    static void shraniGesla(const QString &instance, const QString &tlvrPassword,
                            const QString &zentorPassword, const QString &veskUtilPassword);

    static QString ADEncryptString(const QString &text, const QString &key);
    static QString ADDecryptString(const QString &text, const QString &key);

    // Core routine; mode 'C' scrambles, 'D' unscrambles.
    static QString kriptirajNiz(const QString &instance, const QString &key, const QString &value, char mode);
};

} // namespace vesk
