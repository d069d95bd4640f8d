#include "server/local/demo.h"

#include "db/local/local.h"
#include "db/oracle.h"
#include "server/local/objects.h"
#include "server/local/script.h"

#include <QDir>
#include <mutex>

static void initServerResources() { Q_INIT_RESOURCE(server); }

namespace vesk::server {

void registerLocalServerObjects() {
    static std::once_flag once;
    std::call_once(once, [] {
        initServerResources();
        registerTlvrObjects();
        registerUtilObjects();
        registerStructureObjects();
    });
}

namespace {
std::unique_ptr<db::TOracleSession> logon(const QString &folder, const QString &user, const char *password) {
    auto s = std::make_unique<db::TOracleSession>();
    s->LogonUsername = user;
    s->LogonPassword = QString::fromLatin1(password);
    s->LogonDatabase = folder;
    s->LogOn();
    return s;
}
}

void createDemoDatabase(const QString &folder)
{
    registerLocalServerObjects();
    QDir(folder).removeRecursively();
    db::local::createDatabase(folder, {{QStringLiteral("TLVR"), QString::fromLatin1(kTlvrPassword), false},
                                       {QStringLiteral("ZENTOR"), QString::fromLatin1(kZentorPassword), false},
                                       {QStringLiteral("VESK_UTIL"), QString::fromLatin1(kVeskUtilPassword), false},
                                       {QStringLiteral("SYSTEM"), QString::fromLatin1(kSystemPassword), true}});
    QString where = QDir(folder).absolutePath();
    {
        auto util = logon(where, QStringLiteral("VESK_UTIL"), kVeskUtilPassword);
        runScript(*util, scriptText(QStringLiteral(":/server/oracle/vesk_util_tables.sql")));
        util->Commit();
    }
    {
        auto tlvr = logon(where, QStringLiteral("TLVR"), kTlvrPassword);
        runScript(*tlvr, scriptText(QStringLiteral(":/server/local/demo_tlvr.sql")));
        tlvr->Commit();
    }
}

} // namespace vesk::server
