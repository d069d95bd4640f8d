// The local database's PL/SQL: built-ins registered in C++, stored units,
// grants and users, pipes and jobs.
#include "db/local/local.h"
#include "db/local/registry.h"
#include "db/oracle.h"
#include "local_session.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace vesk::db;
using localtest::run;

namespace {
class Plsql : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/P");
    void SetUp() override {
        local::createDatabase(folder, {{QStringLiteral("APP"), QStringLiteral("app"), false},
                                       {QStringLiteral("UTIL"), QStringLiteral("util"), false},
                                       {QStringLiteral("ADM"), QStringLiteral("adm"), true}});
    }
    std::unique_ptr<TOracleSession> logon(const char *user = "app", const char *password = "app") {
        auto s = std::make_unique<TOracleSession>();
        localtest::logOn(*s, folder, QString::fromLatin1(user), QString::fromLatin1(password));
        return s;
    }
    static QVariant value(TOracleSession &s, const QString &sql) {
        TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
        return q.Eof() ? QVariant() : q.Field(0);
    }
    static int errorCode(TOracleSession &s, const QString &sql) {
        try {
            run(s, sql);
        } catch (const EOracleError &e) {
            return e.ErrorCode();
        }
        return 0;
    }
};

struct LogParam {
    QString user;
};
}

TEST_F(Plsql, RegisteredFunctionsAndProceduresServeBlocksAndSql) {
    static std::atomic<int> next{100};
    local::registerFunction(QStringLiteral("getSequence"), 1, 1, [](local::Session &, local::Args &a) -> QVariant {
        if (a[0].toString() != QLatin1String("T"))
            local::Session::raise(20001, QStringLiteral("unknown table ") + a[0].toString());
        return ++next;
    }, otInteger);
    local::registerProcedure(QStringLiteral("pckLogParam.initParam"), 1, 1, [](local::Session &s, local::Args &a) {
        s.state<LogParam>(QStringLiteral("PCKLOGPARAM")).user = a[0].toString();
    });
    local::registerFunction(QStringLiteral("pckLogParam.getUser"), 0, 0, [](local::Session &s, local::Args &) -> QVariant {
        return s.state<LogParam>(QStringLiteral("PCKLOGPARAM")).user;
    });
    local::registerProcedure(QStringLiteral("split"), 3, 3, [](local::Session &, local::Args &a) {
        a[1] = a[0].toString().section(QLatin1Char(','), 0, 0);
        a[2] = a[0].toString().section(QLatin1Char(','), 1);
    }, {QStringLiteral("TEXT"), QStringLiteral("HEAD"), QStringLiteral("TAIL")});

    auto a = logon();
    auto b = logon();
    TOracleQuery q(a.get());
    q.SQL = QStringLiteral("begin :x := getSequence('T'); end;");
    q.DeclareVariable(QStringLiteral("x"), otInteger);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("x")).toLongLong(), 101);

    run(*a, QStringLiteral("begin APP.pckLogParam.initParam('TLV'); end;"));
    run(*a, QStringLiteral("create table t (id number(10), usr varchar2(30))"));
    run(*a, QStringLiteral("insert into t values (getSequence('T'), pckLogParam.getUser)"));
    EXPECT_EQ(value(*a, QStringLiteral("select usr || ':' || id from t")).toString(), QStringLiteral("TLV:102"));
    EXPECT_FALSE(value(*b, QStringLiteral("select pckLogParam.getUser from dual")).isValid())
        << "package state belongs to the session";

    TOracleQuery p(a.get());
    p.SQL = QStringLiteral("declare h varchar2(10); begin split(tail => :t, text => 'x,y,z', head => h); :h := h; end;");
    p.DeclareVariable(QStringLiteral("t"), otString);
    p.DeclareVariable(QStringLiteral("h"), otString);
    p.Execute();
    EXPECT_EQ(p.GetVariable(QStringLiteral("h")).toString(), QStringLiteral("x"));
    EXPECT_EQ(p.GetVariable(QStringLiteral("t")).toString(), QStringLiteral("y,z"));

    TOraclePackage pkg(a.get());
    pkg.PackageName = QStringLiteral("pckLogParam");
    EXPECT_EQ(pkg.CallStringFunction(QStringLiteral("getUser")), QStringLiteral("TLV"));

    EXPECT_EQ(errorCode(*a, QStringLiteral("begin :x := getSequence('U'); end;")), 1008);
    try {
        TOracleQuery e(a.get());
        e.SQL = QStringLiteral("begin\n  :x := getSequence('U');\nend;");
        e.DeclareVariable(QStringLiteral("x"), otInteger);
        e.Execute();
        FAIL();
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode(), 20001);
        EXPECT_EQ(e.ErrorLine(), 2);
    }
    try {
        run(*a, QStringLiteral("begin\n  no_such_thing(1);\nend;"));
        FAIL();
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode(), 6550);
        EXPECT_EQ(e.ErrorLine(), 2);
        EXPECT_EQ(e.ErrorPosition(), 3);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("PLS-00201"))) << e.Message().toStdString();
    }
}

TEST_F(Plsql, StoredUnitsKeepSourceStatusAndErrors) {
    auto s = logon();
    run(*s, QStringLiteral("create or replace procedure good_one(p number) is\nbegin\n  null;\nend good_one;\n/"));
    try {
        run(*s, QStringLiteral("create or replace function bad_one return number is\nbegin\n  return (1;\n"));
        FAIL() << "an incomplete unit is stored with errors";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode(), 24344);
    }
    TOracleQuery q(s.get());
    q.SQL = QStringLiteral("select object_name, object_type, status from user_objects "
                           "where object_type in ('PROCEDURE','FUNCTION') order by object_name");
    q.Execute();
    QStringList got;
    for (; !q.Eof(); q.Next())
        got << q.FieldAsString(0) + QLatin1Char(' ') + q.FieldAsString(1) + QLatin1Char(' ') + q.FieldAsString(2);
    EXPECT_EQ(got, QStringList({QStringLiteral("BAD_ONE FUNCTION INVALID"), QStringLiteral("GOOD_ONE PROCEDURE VALID")}));
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from user_errors where name = 'BAD_ONE'")).toLongLong(), 1);
    EXPECT_EQ(value(*s, QStringLiteral("select text from all_source where owner = user and name = 'GOOD_ONE' and line = 1"))
                  .toString(), QStringLiteral("procedure good_one(p number) is\n"));
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from all_source where name = 'GOOD_ONE'")).toLongLong(), 4);
    // compile errors through the old dictionary tables
    EXPECT_EQ(value(*s, QStringLiteral("select o.name from sys.obj$ o, sys.error$ e where o.obj# = e.obj# "
                                       "and o.type# in (4,7,8,9,11,12) and o.owner# = userenv('SCHEMAID')")).toString(),
              QStringLiteral("BAD_ONE"));
    EXPECT_EQ(errorCode(*s, QStringLiteral("alter function bad_one compile")), 24344);
    run(*s, QStringLiteral("alter procedure good_one compile"));
    EXPECT_EQ(errorCode(*s, QStringLiteral("begin good_one(1); end;")), 3001)
        << "stored PL/SQL cannot run locally, and says so";
    run(*s, QStringLiteral("drop function bad_one"));
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from user_errors")).toLongLong(), 0);
    EXPECT_EQ(errorCode(*s, QStringLiteral("drop procedure nothing_here")), 4043);
}

TEST_F(Plsql, UsersAndGrants) {
    auto adm = logon("adm", "adm");
    run(*adm, QStringLiteral("create user newbie identified by pw1"));
    EXPECT_EQ(errorCode(*adm, QStringLiteral("create user newbie identified by pw1")), 1920);
    run(*adm, QStringLiteral("alter user newbie identified by pw2"));
    TOracleSession n;
    n.LogonUsername = QStringLiteral("newbie");
    n.LogonPassword = QStringLiteral("pw1");
    n.LogonDatabase = folder;
    EXPECT_THROW(n.LogOn(), EOracleError);
    n.LogonPassword = QStringLiteral("pw2");
    n.LogOn();
    run(n, QStringLiteral("create table mine (x number)"));
    run(n, QStringLiteral("grant select, update on mine to app with grant option"));
    run(*adm, QStringLiteral("grant dba to newbie"));
    TOracleQuery q(adm.get());
    q.SQL = QStringLiteral("select privilege || '/' || grantable from dba_tab_privs where grantee = 'APP' "
                           "and table_name = 'MINE' order by privilege");
    q.Execute();
    QStringList got;
    for (; !q.Eof(); q.Next())
        got << q.FieldAsString(0);
    EXPECT_EQ(got, QStringList({QStringLiteral("SELECT/YES"), QStringLiteral("UPDATE/YES")}));
    EXPECT_EQ(value(*adm, QStringLiteral("select granted_role from dba_role_privs where grantee = 'NEWBIE'")).toString(),
              QStringLiteral("DBA"));
    run(n, QStringLiteral("revoke update on mine from app"));
    EXPECT_EQ(value(*adm, QStringLiteral("select count(*) from dba_tab_privs where grantee = 'APP'")).toLongLong(), 1);
    EXPECT_EQ(errorCode(n, QStringLiteral("grant select on mine to nobody")), 1917);
    // other users' objects as owner.name
    auto app = logon();
    run(n, QStringLiteral("insert into mine values (5)"));
    n.Commit();
    EXPECT_EQ(value(*app, QStringLiteral("select x from newbie.mine")).toLongLong(), 5);
}

TEST_F(Plsql, PipesCarryMessagesBetweenSessions) {
    auto a = logon();
    auto b = logon("util", "util");
    run(*a, QStringLiteral("declare s integer; begin dbms_pipe.pack_message('hello'); dbms_pipe.pack_message(42); "
                           "s := dbms_pipe.send_message('REFRESH'); end;"));
    EXPECT_EQ(value(*b, QStringLiteral("select name from v$db_pipes")).toString(), QStringLiteral("REFRESH"));
    TOracleQuery r(b.get());
    r.SQL = QStringLiteral("declare s integer; begin s := dbms_pipe.receive_message('refresh', 1); :status := s; "
                           "if s = 0 then dbms_pipe.unpack_message(:m1); dbms_pipe.unpack_message(:m2); end if; end;");
    r.DeclareVariable(QStringLiteral("status"), otInteger);
    r.DeclareVariable(QStringLiteral("m1"), otString);
    r.DeclareVariable(QStringLiteral("m2"), otInteger);
    r.Execute();
    EXPECT_EQ(r.GetVariable(QStringLiteral("status")).toInt(), 0);
    EXPECT_EQ(r.GetVariable(QStringLiteral("m1")).toString(), QStringLiteral("hello"));
    EXPECT_EQ(r.GetVariable(QStringLiteral("m2")).toInt(), 42);
    r.Execute();
    EXPECT_EQ(r.GetVariable(QStringLiteral("status")).toInt(), 1) << "timed out on an empty pipe";
}

TEST_F(Plsql, JobsAreQueuedListedAndRun) {
    local::registerProcedure(QStringLiteral("note"), 1, 1, [](local::Session &s, local::Args &a) {
        s.execute(QStringLiteral("insert into notes values (:t)"), {{QStringLiteral("t"), a[0]}});
    });
    auto s = logon();
    run(*s, QStringLiteral("create table notes (t varchar2(20))"));
    TOracleQuery q(s.get());
    q.SQL = QStringLiteral("begin sys.dbms_job.submit(job => :j, what => 'begin note(''job''); end;', "
                           "next_date => sysdate + 1, interval => 'sysdate+1'); end;");
    q.DeclareVariable(QStringLiteral("j"), otInteger);
    q.Execute();
    qlonglong job = q.GetVariable(QStringLiteral("j")).toLongLong();
    EXPECT_GT(job, 0);
    EXPECT_EQ(value(*s, QStringLiteral("select what from dba_jobs where job = %1").arg(job)).toString(),
              QStringLiteral("begin note('job'); end;"));
    run(*s, QStringLiteral("begin dbms_job.run(%1); end;").arg(job));
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from notes")).toLongLong(), 1);
    run(*s, QStringLiteral("begin dbms_job.remove(%1); end;").arg(job));
    EXPECT_EQ(errorCode(*s, QStringLiteral("begin dbms_job.remove(%1); end;").arg(job)), 23421);
    s->Commit();

    // a scheduler job runs in its own session in the background
    run(*s, QStringLiteral("begin sys.dbms_scheduler.create_job(job_name => 'APP.NOTE_JOB', job_type => 'PLSQL_BLOCK', "
                           "job_action => 'BEGIN note(''scheduled''); END;', start_date => sysdate, enabled => false, "
                           "auto_drop => false); end;"));
    EXPECT_EQ(value(*s, QStringLiteral("select state from all_scheduler_jobs where job_name = 'NOTE_JOB'")).toString(),
              QStringLiteral("DISABLED"));
    run(*s, QStringLiteral("begin dbms_scheduler.enable('APP.NOTE_JOB'); end;"));
    for (int i = 0; i < 1000 && value(*s, QStringLiteral("select state from all_scheduler_jobs")).toString() != QLatin1String("SUCCEEDED"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(value(*s, QStringLiteral("select state from user_scheduler_jobs")).toString(), QStringLiteral("SUCCEEDED"));
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from notes where t = 'scheduled'")).toLongLong(), 1);
}
