/*
 * Runs a login through one round: SaveLoginData writes it, a separate QSettings reads the raw
 * entry, ReadLoginData brings it back, and ClearLoginData removes it. All of them meet in the same
 * settings store, so the raw check must come before the clear.
 */
#include "shell/loginData.h"

#include "common/iKript.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk;

TEST(LoginData, SavedEncipheredReadBackAndCleared)
{
    QTemporaryDir dir;
    // QSettings::setPath affects only objects created afterwards, so it has to precede the save.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    SaveLoginData(QStringLiteral("TLVR"), QStringLiteral("Secret1"), QStringLiteral("PROD"));

    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KVTTalvore"), QStringLiteral("Vesk_Sql"));
    raw.beginGroup(QStringLiteral("LoginData"));
    const QString stored = raw.value(QStringLiteral("Password")).toString();
    EXPECT_NE(stored, "Secret1");
    EXPECT_EQ(TKript::ADDecryptString(stored, QStringLiteral("Kw7tZq2M")), "Secret1");
    EXPECT_EQ(raw.value(QStringLiteral("Alias")).toString(), "PROD");

    LoginData d = ReadLoginData();
    EXPECT_EQ(d.user, "TLVR");
    EXPECT_EQ(d.password, "Secret1");
    EXPECT_EQ(d.alias, "PROD");

    ClearLoginData();
    d = ReadLoginData();
    EXPECT_TRUE(d.user.isEmpty());
    EXPECT_TRUE(d.password.isEmpty());
    EXPECT_TRUE(d.alias.isEmpty());
}
