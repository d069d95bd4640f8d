// The driver contract against the Oracle driver. Built twice:
//  - with STUB: over the stand-in client library, which answers from a local
//    database made here, so the driver's own OCI calls run the whole contract;
//  - without: over the installed client against the database that
//    VESK_TEST_ORACLE names (user/password@database); skipped when it is unset.
#include "db/oci/oci_driver.h"
#include "db/tests/contract.h"

#ifdef STUB
#include "db/local/local.h"
#include "db/local/testhooks.h"
#include "db/oci/tests/stub_backend.h"

#include <QTemporaryDir>
#endif

#include <cstdlib>

using namespace vesk::db;

namespace {

#ifdef STUB

QString databaseFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString f = dir.path() + QStringLiteral("/OCI");
        local::createDatabase(f, {{QStringLiteral("CT"), QStringLiteral("secret"), false}});
        return f;
    }();
    return folder;
}

ContractTargetPtr target()
{
    auto t = std::make_shared<ContractTarget>();
    t->name = "OciOverStandIn";
    t->configure = [](TOracleSession &s) {
        setenv("VESK_OCI_LIB", STUB, 1);
        oci::registerOciDriver();
        s.LogonUsername = QStringLiteral("ct");
        s.LogonPassword = QStringLiteral("secret");
        s.LogonDatabase = QStringLiteral("oci-stub:") + databaseFolder();
    };
    t->slowStatement = [] {
        local::testing::blockNext(QStringLiteral("vesk_slow"));
        return QStringLiteral("select 'vesk_slow' from dual");
    };
    return t;
}

#else

ContractTargetPtr target()
{
    auto t = std::make_shared<ContractTarget>();
    t->name = "Oracle";
    QString user, password, database;
    const QString logon = qEnvironmentVariable("VESK_TEST_ORACLE");
    if (logon.isEmpty())
        t->unavailable = "VESK_TEST_ORACLE is not set: set it to user/password@database of a scratch "
                         "schema of a real Oracle database to run the driver contract there";
    else if (!oci::parseLogonString(logon, user, password, database))
        t->unavailable = "VESK_TEST_ORACLE must read user/password@database";
    t->configure = [user, password, database](TOracleSession &s) {
        oci::registerOciDriver();
        s.LogonUsername = user;
        s.LogonPassword = password;
        s.LogonDatabase = database;
    };
    // Busy for up to a minute, so a break that does not arrive fails the case instead of hanging it.
    t->slowStatement = [] {
        return QStringLiteral("declare t date := sysdate + 60 / 86400; begin while sysdate < t loop null; "
                              "end loop; end;");
    };
    return t;
}

#endif

} // namespace

#ifdef STUB
// The stand-in asks here which driver serves "oci-stub:NAME": the local one.
std::shared_ptr<driver::Driver> vesk::db::oci::stub::backend(const QString &database)
{
    if (local::folderFor(database).isEmpty())
        throw EOracleError(12154, EOracleError::format(12154, QStringLiteral("TNS:could not resolve the "
                                                                              "connect identifier specified")));
    return local::localDriver();
}
#endif

INSTANTIATE_TEST_SUITE_P(Oci, DriverContract, ::testing::Values(target()),
                         [](const auto &info) { return info.param->name; });
