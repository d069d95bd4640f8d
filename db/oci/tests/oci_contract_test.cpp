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
#include <dlfcn.h>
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
        local::createDatabase(f, {{QStringLiteral("CT"), QStringLiteral("secret"), false},
                                  {QStringLiteral("ADMIN"), QStringLiteral("admin"), true}});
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
    // The rights and link cases need a second scratch user of the same database.
    QString otherUser, otherPassword, otherDatabase;
    const QString other = qEnvironmentVariable("VESK_TEST_ORACLE_OTHER");
    if (!other.isEmpty() && oci::parseLogonString(other + QLatin1Char('@') + database, otherUser, otherPassword, otherDatabase))
        t->configureOther = [otherUser, otherPassword, database](TOracleSession &s) {
            oci::registerOciDriver();
            s.LogonUsername = otherUser;
            s.LogonPassword = otherPassword;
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

#ifdef STUB
// What the contract cannot see: every statement handle, LOB locator and
// parameter descriptor the driver takes is given back once its query is gone,
// also after errors and cursors left half read, while the session goes on.
TEST(OciOverStandIn, HandlesAndDescriptorsAreGivenBack)
{
    TOracleSession s;
    target()->configure(s);
    s.LogOn();
    void *lib = dlopen(STUB, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(lib);
    const auto live = reinterpret_cast<int (*)(int)>(dlsym(lib, "ociStubLive"));
    ASSERT_TRUE(live);
    const int statements = live(0), locators = live(1);
    auto run = [&s](const QString &sql) {
        TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
    };
    try {
        run(QStringLiteral("drop table ct_handles"));
    } catch (const EOracleError &) {
    }
    run(QStringLiteral("create table ct_handles (k number(5), c clob, b blob)"));
    {
        TOracleQuery ins(&s);
        ins.SQL = QStringLiteral("insert into ct_handles values (:k, :c, :b)");
        ins.DeclareVariable(QStringLiteral("k"), otInteger);
        ins.DeclareVariable(QStringLiteral("c"), otCLOB);
        ins.DeclareVariable(QStringLiteral("b"), otBLOB);
        for (int k = 1; k <= 3; ++k) {
            ins.SetVariable(QStringLiteral("k"), k);
            ins.SetVariable(QStringLiteral("c"), k == 2 ? QVariant() : QVariant(QStringLiteral("text %1").arg(k)));
            ins.SetVariable(QStringLiteral("b"), QByteArray(k * 10, 'b'));
            ins.Execute();
        }
        TOracleQuery all(&s);
        all.SQL = QStringLiteral("select k, c, b from ct_handles order by k");
        all.Execute();
        TOracleQuery half(&s);
        half.SQL = QStringLiteral("begin open :r for select c from ct_handles order by k; end;");
        half.DeclareVariable(QStringLiteral("r"), otCursor);
        half.Execute();
        auto rows = half.CursorVariable(QStringLiteral("r"));
        EXPECT_EQ(rows->FieldAsString(0), QStringLiteral("text 1"));
        TOracleQuery bad(&s);
        bad.SQL = QStringLiteral("select nosuch from ct_handles");
        EXPECT_THROW(bad.Execute(), EOracleError);
        EXPECT_GT(live(0), statements);
        EXPECT_GT(live(1), locators);
    }
    EXPECT_EQ(live(0), statements);
    EXPECT_EQ(live(1), locators);
    EXPECT_EQ(live(2), 0);
    run(QStringLiteral("drop table ct_handles"));
    dlclose(lib);
}

// The client's statement cache: one text executed again and again is parsed
// once; two open queries of one text each get their own statement.
TEST(OciOverStandIn, OneTextIsParsedOnce)
{
    TOracleSession s;
    target()->configure(s);
    s.LogOn();
    void *lib = dlopen(STUB, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(lib);
    const auto count = reinterpret_cast<long (*)(int)>(dlsym(lib, "ociStubCount"));
    const auto live = reinterpret_cast<int (*)(int)>(dlsym(lib, "ociStubLive"));
    ASSERT_TRUE(count && live);
    auto run = [&s](const QString &sql) {
        TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
    };
    try {
        run(QStringLiteral("drop table ct_cache"));
    } catch (const EOracleError &) {
    }
    run(QStringLiteral("create table ct_cache (k number(5))"));
    const int statements = live(0);
    const long prepares = count(0), executes = count(1);
    TOracleQuery ins(&s);
    ins.SQL = QStringLiteral("insert into ct_cache values (:k)");
    ins.DeclareVariable(QStringLiteral("k"), otInteger);
    for (int k = 1; k <= 1000; ++k) {
        ins.SetVariable(QStringLiteral("k"), k);
        ins.Execute();
    }
    EXPECT_EQ(count(0) - prepares, 1);
    EXPECT_EQ(count(1) - executes, 1000);

    const QString text = QStringLiteral("select k from ct_cache where k <= 2 order by k");
    TOracleQuery a(&s), b(&s);
    a.SQL = b.SQL = text;
    a.Execute();
    b.Execute();
    EXPECT_EQ(a.FieldAsInteger(0), 1);
    a.Next();
    EXPECT_EQ(a.FieldAsInteger(0), 2);
    EXPECT_EQ(b.FieldAsInteger(0), 1);
    a.Close();
    b.Close();
    EXPECT_EQ(count(0) - prepares, 3);
    EXPECT_EQ(live(0), statements);
    run(QStringLiteral("drop table ct_cache"));
    s.LogOff();
    dlclose(lib);
}

TEST(OciOverStandIn, SysdbaLogonReachesTheServer)
{
    TOracleSession s;
    target()->configure(s);
    s.ConnectAs = driver::ConnectMode::SysDBA;
    try {
        s.LogOn();
        FAIL() << "a user without the privilege logged on as SYSDBA";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode(), 1031);
    }
    s.LogonUsername = QStringLiteral("admin");
    s.LogonPassword = QStringLiteral("admin");
    s.LogOn();
    EXPECT_TRUE(s.Connected());
}
#endif

INSTANTIATE_TEST_SUITE_P(Oci, DriverContract, ::testing::Values(target()),
                         [](const auto &info) { return info.param->name; });
