// The Oracle driver over the stand-in client library, which answers from a
// scripted connection: handle life cycle, binds of every type in and out,
// array fetch across several round trips, LOB reads and writes, cursor
// variables, errors with line and position, break from another thread.
#include "db/oci/oci_api.h"
#include "db/oci/oci_driver.h"
#include "db/oci/tests/stub_backend.h"
#include "db/oracle.h"

#include <QDate>
#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <thread>

using namespace vesk::db;

namespace {
struct FakeCursor : driver::Cursor {
    std::vector<driver::Column> cols;
    int n, i = -1;
    int longSize = 0; // > 0: every LONG value has that many bytes
    explicit FakeCursor(int rows)
        : n(rows)
    {
        cols = { { "ID", otInteger, 0, 10, 0 }, { "NAME", otString, 20, 0, 0 }, { "AMOUNT", otFloat, 0, 0, 0 },
            { "D", otDate, 0, 0, 0 }, { "TXT", otCLOB, 0, 0, 0 }, { "BIN", otBLOB, 0, 0, 0 },
            { "L", otLong, 0, 0, 0 } };
    }
    const std::vector<driver::Column>& columns() const override { return cols; }
    bool next() override { return ++i < n; }
    QVariant value(int c) const override
    {
        switch (c) {
        case 0:
            return qlonglong(i + 1);
        case 1:
            return i % 3 == 0 ? QVariant() : QVariant(QString::fromUtf8("čšž %1").arg(i));
        case 2:
            return i * 1.5;
        case 3:
            return QDateTime(QDate(1999, 12, 31), QTime(23, 59, i % 60));
        case 4:
            return i == 1 ? QVariant(QString(100000, QChar(u'é'))) : QVariant();
        case 5:
            return QByteArray("\0\1\2", 3);
        default:
            return longSize ? QString(longSize, 'L') : QString("long %1").arg(i);
        }
    }
};
std::atomic<bool> waiting { false }, broken { false };
struct FakeConn : driver::Connection {
    bool tx = false;
    std::unique_ptr<driver::Cursor> execute(const QString& sql, std::vector<driver::Bind>& binds, int& rows) override
    {
        rows = 0;
        if (sql.startsWith("select long ")) {
            auto c = std::make_unique<FakeCursor>(6);
            c->longSize = sql.mid(12).toInt();
            return c;
        }
        if (sql.startsWith("select"))
            return std::make_unique<FakeCursor>(sql.mid(7).toInt());
        if (sql.startsWith("bad"))
            throw EOracleError(942, "ORA-00942: table or view does not exist", 2, 4);
        if (sql == "wait") {
            waiting = true;
            while (!broken)
                std::this_thread::yield();
            broken = false;
            waiting = false;
            throw EOracleError(1013, "ORA-01013: user requested cancel of current operation");
        }
        if (sql.startsWith("update")) {
            rows = 7;
            tx = true;
            return nullptr;
        }
        if (sql.startsWith("begin")) {
            for (auto& b : binds) {
                if (b.type == otCursor) {
                    b.cursor = std::make_shared<FakeCursor>(3);
                    b.value = QVariant::fromValue(b.cursor);
                } else if (b.type == otInteger)
                    b.value = b.value.toLongLong() * 2;
                else if (b.type == otFloat)
                    b.value = b.value.toDouble() / 2;
                else if (b.type == otDate)
                    b.value = b.value.toDateTime().addDays(1);
                else if (b.type == otBLOB)
                    b.value = b.value.toByteArray() + QByteArray("!");
                else
                    b.value = b.value.isValid() ? QVariant(b.value.toString() + "+") : QVariant(QString(5000, 'x'));
            }
            return nullptr;
        }
        throw EOracleError(900, "ORA-00900: invalid SQL statement", 1, 1);
    }
    void commit() override { tx = false; }
    void rollback() override { tx = false; }
    bool inTransaction() const override { return tx; }
    void breakExecution() override
    {
        if (waiting)
            broken = true;
    }
    QString serverVersion() override { return "fake"; }
};
struct FakeDriver : driver::Driver {
    bool claims(const QString& db) const override { return db == "FAKE"; }
    std::unique_ptr<driver::Connection> logon(
        const QString& u, const QString& p, const QString&, driver::ConnectMode) override
    {
        if (u != "scott" || p != "tiger")
            throw EOracleError(1017, "ORA-01017: invalid username/password; logon denied");
        return std::make_unique<FakeConn>();
    }
};
} // namespace

std::shared_ptr<driver::Driver> vesk::db::oci::stub::backend(const QString& database)
{
    static auto fake = std::make_shared<FakeDriver>();
    if (database == "FAKE")
        return fake;
    throw EOracleError(12154, EOracleError::format(12154, "TNS:could not resolve the connect identifier specified"));
}

namespace {

struct OciOverStub : testing::Test {
    TOracleSession s;
    void SetUp() override
    {
        setenv("VESK_OCI_LIB", STUB, 1);
        oci::registerOciDriver();
        s.LogonUsername = "scott";
        s.LogonPassword = "tiger";
        s.LogonDatabase = "oci-stub:FAKE";
        s.LogOn();
    }
};

TEST_F(OciOverStub, FetchInArrays)
{
    TOracleQuery q(&s);
    q.SQL = "select 250";
    q.Execute();
    int n = 0;
    for (; !q.Eof(); q.Next()) {
        EXPECT_EQ(q.FieldAsInteger(0), n + 1);
        if (n % 3 == 0) {
            EXPECT_TRUE(q.FieldIsNull(1));
        } else {
            EXPECT_EQ(q.FieldAsString(1), QString::fromUtf8("čšž %1").arg(n));
        }
        EXPECT_DOUBLE_EQ(q.FieldAsFloat(2), n * 1.5);
        EXPECT_EQ(q.FieldAsDate(3), QDateTime(QDate(1999, 12, 31), QTime(23, 59, n % 60)));
        if (n == 1) {
            EXPECT_EQ(q.FieldAsString(4), QString(100000, QChar(u'é')));
        }
        EXPECT_EQ(q.FieldAsBlob(5), QByteArray("\0\1\2", 3));
        EXPECT_EQ(q.FieldAsString(6), QString("long %1").arg(n));
        ++n;
    }
    EXPECT_EQ(n, 250);
    EXPECT_EQ(q.FieldName(1), "NAME");
    EXPECT_EQ(q.FieldType(0), otInteger);
    EXPECT_EQ(q.FieldType(4), otCLOB);
}

TEST_F(OciOverStub, LongValuesUpToTheBufferOrAClearError)
{
    // The driver's LONG buffer holds 1 MiB a row; a longer value must not pass for whole.
    TOracleQuery q(&s);
    q.SQL = "select long 1048576";
    q.Execute();
    int n = 0;
    for (; !q.Eof(); q.Next(), ++n)
        EXPECT_EQ(q.FieldAsString(6).size(), 1048576);
    EXPECT_EQ(n, 6);
    q.SQL = "select long 1048577";
    try {
        q.Execute();
        FAIL() << "a cut LONG value passed";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode(), 1406);
        EXPECT_TRUE(e.Message().contains("column L")) << e.Message().toStdString();
    }
}

TEST_F(OciOverStub, BindsInOut)
{
    TOracleQuery q(&s);
    q.SQL = "begin :i := :i; end;";
    for (auto [n, t] : std::vector<std::pair<QString, TOracleType>> { { "i", otInteger }, { "f", otFloat },
             { "d", otDate }, { "s", otString }, { "n", otString }, { "c", otCLOB }, { "b", otBLOB }, { "l", otLong },
             { "cur", otCursor } })
        q.DeclareVariable(n, t);
    q.SetVariable("i", 21);
    q.SetVariable("f", 3.0);
    q.SetVariable("d", QDateTime(QDate(2024, 2, 28), QTime(1, 2, 3)));
    q.SetVariable("s", QString::fromUtf8("ab€"));
    q.SetVariable("c", QString(70000, 'c'));
    q.SetVariable("b", QByteArray("xy"));
    q.SetVariable("l", "long");
    q.Execute();
    EXPECT_EQ(q.GetVariable("i").toLongLong(), 42);
    EXPECT_DOUBLE_EQ(q.GetVariable("f").toDouble(), 1.5);
    EXPECT_EQ(q.GetVariable("d").toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(1, 2, 3)));
    EXPECT_EQ(q.GetVariable("s").toString(), QString::fromUtf8("ab€+"));
    EXPECT_EQ(q.GetVariable("n").toString(), QString(5000, 'x'));
    EXPECT_EQ(q.GetVariable("c").toString(), QString(70000, 'c') + "+");
    EXPECT_EQ(q.GetVariable("b").toByteArray(), QByteArray("xy!"));
    EXPECT_EQ(q.GetVariable("l").toString(), "long+");
    auto c = q.CursorVariable("cur");
    int n = 0;
    for (; !c->Eof(); c->Next())
        ++n;
    EXPECT_EQ(n, 3);
}

TEST_F(OciOverStub, ErrorsAndDml)
{
    TOracleQuery q(&s);
    q.SQL = "bad\nstatement";
    try {
        q.Execute();
        FAIL();
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 942);
        EXPECT_EQ(e.ErrorLine(), 2);
        EXPECT_EQ(e.ErrorPosition(), 4);
        EXPECT_EQ(e.Message(), "ORA-00942: table or view does not exist");
    }
    q.SQL = "update x";
    q.Execute();
    EXPECT_EQ(q.RowsProcessed(), 7);
    EXPECT_TRUE(s.InTransaction());
    s.Commit();
    EXPECT_FALSE(s.InTransaction());
}

TEST_F(OciOverStub, Break)
{
    std::thread t([&] {
        while (!waiting)
            std::this_thread::yield();
        s.BreakExecution();
    });
    TOracleQuery q(&s);
    q.SQL = "wait";
    try {
        q.Execute();
        FAIL();
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 1013);
    }
    t.join();
}

TEST(Logon, WrongPasswordAndUnknownDatabase)
{
    setenv("VESK_OCI_LIB", STUB, 1);
    oci::registerOciDriver();
    TOracleSession s;
    s.LogonUsername = "scott";
    s.LogonPassword = "x";
    s.LogonDatabase = "oci-stub:FAKE";
    try {
        s.LogOn();
        FAIL();
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 1017);
    }
    EXPECT_FALSE(s.Connected());
    s.LogonPassword = "tiger";
    s.LogonDatabase = "NOWHERE";
    try {
        s.LogOn();
        FAIL();
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 12154);
    }
}

TEST(Logon, LogonStringOfTheTestDatabase)
{
    struct Case {
        QString text;
        bool ok;
        QString user, password, database;
    };
    for (const Case &c : std::vector<Case> {
             { "scott/tiger@PROD", true, "scott", "tiger", "PROD" },
             { "sys/p@ss/w@host:1521/orcl", true, "sys", "p@ss/w", "host:1521/orcl" },
             { "scott@PROD", false, {}, {}, {} },
             { "scott/tiger", false, {}, {}, {} },
             { "/tiger@PROD", false, {}, {}, {} },
             { "scott/@PROD", false, {}, {}, {} },
             { "scott/tiger@", false, {}, {}, {} },
         }) {
        QString u, p, d;
        EXPECT_EQ(oci::parseLogonString(c.text, u, p, d), c.ok) << c.text.toStdString();
        if (c.ok) {
            EXPECT_EQ(u, c.user);
            EXPECT_EQ(p, c.password);
            EXPECT_EQ(d, c.database);
        }
    }
}

TEST(ParseErrorOffset, LineAndCharacterPosition)
{
    // Offsets count bytes of the UTF-8 text; positions count characters.
    const QByteArray sql = QString::fromUtf8("select 'č'\n  from dual\nwhere x").toUtf8();
    struct Case {
        int offset, line, position;
    };
    for (const Case &c : std::vector<Case> { { 0, 1, 1 }, { 11, 1, 11 }, { 12, 2, 1 }, { 14, 2, 3 },
             { 24, 3, 1 }, { 999, 3, 8 } }) {
        int line = 0, position = 0;
        oci::offsetToLinePosition(sql, c.offset, line, position);
        EXPECT_EQ(line, c.line) << c.offset;
        EXPECT_EQ(position, c.position) << c.offset;
    }
}

TEST(Logon, WithoutClientFailsWithAClearMessage)
{
    if (void *installed = dlopen("libclntsh.so", RTLD_LAZY)) {
        dlclose(installed);
        GTEST_SKIP() << "an Oracle client is installed here";
    }
    setenv("VESK_OCI_LIB", "/nonexistent/libclntsh.so", 1);
    unsetenv("ORACLE_HOME");
    // The library stays loaded for the process once found (ctest runs each case alone).
    if (std::string why; oci::loadApi(why))
        GTEST_SKIP() << "a client library was loaded by an earlier case of this process";
    oci::registerOciDriver();
    TOracleSession s;
    s.LogonUsername = "scott";
    s.LogonPassword = "tiger";
    s.LogonDatabase = "PROD";
    try {
        s.LogOn();
        FAIL();
    } catch (const EOracleError &e) {
        EXPECT_TRUE(e.Message().startsWith("No Oracle client library found")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("VESK_OCI_LIB")) << e.Message().toStdString();
    }
}

} // namespace
