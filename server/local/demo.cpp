#include "server/local/demo.h"

#include "db/local/local.h"

#include <QDir>

namespace vesk::server {

void registerLocalServerObjects() {}

void createDemoDatabase(const QString &folder)
{
    registerLocalServerObjects();
    QDir(folder).removeRecursively();
    db::local::createDatabase(folder, {{QStringLiteral("TLVR"), QString::fromLatin1(kTlvrPassword), false},
                                       {QStringLiteral("ZENTOR"), QString::fromLatin1(kZentorPassword), false},
                                       {QStringLiteral("VESK_UTIL"), QString::fromLatin1(kVeskUtilPassword), false},
                                       {QStringLiteral("SYSTEM"), QString::fromLatin1(kSystemPassword), true}});
}

} // namespace vesk::server
