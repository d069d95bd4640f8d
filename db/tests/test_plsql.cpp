// The local database's PL/SQL: built-ins registered in C++, stored units,
// grants and users, pipes and jobs.
#include "db/local/local.h"
#include "db/local/registry.h"
#include "db/oracle.h"
#include "local_session.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace vesk::db;
using localtest::run;

namespace {
// The tests drive a local database through the client classes a program would use: they send SQL
// and PL/SQL text and compare rows, bind values and error numbers. The fixture makes a fresh
// database with the users APP, UTIL and ADM before a test, and the sessions that logon returns
// share it, so one can check what another committed, locked or sent. Some tests first register C++
// functions and then call them from blocks and SQL. The static helpers reduce a statement to its
// first value or its error number, where 0 means that it ended without an error.
class Plsql : public ::testing::Test {
protected:
    // Declared before folder, whose initializer calls dir.path(), since members are built in the
    // order they are declared. The sessions are locals of the test body, so they end before the
    // fixture's destructor removes the directory.
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/P");
    void SetUp() override {
        // ADM alone is created with true. The tests use it for what APP and UTIL are not asked to
        // do, such as creating users and granting roles.
        local::createDatabase(folder, {{QStringLiteral("APP"), QStringLiteral("app"), false},
                                       {QStringLiteral("UTIL"), QStringLiteral("util"), false},
                                       {QStringLiteral("ADM"), QStringLiteral("adm"), true}});
        // they read DBA_ and V$ views, which need the right as on Oracle
        run(*logon("adm", "adm"), QStringLiteral("grant select any dictionary to app, util"));
    }
    // The caller owns the session, and two calls give two independent ones even for the same user.
    // The password does not follow the user name: both have to be passed for anyone but APP, as in
    // logon("util", "util").
    std::unique_ptr<TOracleSession> logon(const char *user = "app", const char *password = "app") {
        auto s = std::make_unique<TOracleSession>();
        localtest::logOn(*s, folder, QString::fromLatin1(user), QString::fromLatin1(password));
        return s;
    }
    // Gives the first column of the first row and ignores the rest, so a query that can return
    // several rows needs an order or a filter. The result is an invalid QVariant when there is no
    // row. The package test below expects the same for a null column, so a caller can't tell the
    // two apart.
    static QVariant value(TOracleSession &s, const QString &sql) {
        TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
        return q.Eof() ? QVariant() : q.Field(0);
    }
    // Turns a failure into its number so that a test can compare it in one line. Any other
    // exception type passes through and fails the test. The statement runs without declared binds,
    // so text with a :x in it ends in 1008.
    static int errorCode(TOracleSession &s, const QString &sql) {
        try {
            run(s, sql);
        } catch (const EOracleError &e) {
            return e.ErrorCode();
        }
        return 0;
    }
    // Runs sql on another thread and breaks it until it ends: the error it ended with.
    static int errorCodeUnderBreaks(TOracleSession &s, const QString &sql) {
        // Written by the worker and read by the loop below, hence atomic. 0 stands for "no error
        // yet", so a statement that ends without an error looks the same as one still running and
        // the loop goes on to its deadline.
        std::atomic<int> code{0};
        std::thread t([&] {
            try {
                run(s, sql);
            } catch (const EOracleError &e) {
                code = e.ErrorCode();
            }
        });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (code == 0 && std::chrono::steady_clock::now() < deadline) {
            // Sent again every 5 ms, because a single break could come before the other thread has
            // started the statement.
            s.BreakExecution();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The thread uses s and code by reference, so it has to end before this function returns.
        // The join also makes sure the value returned is the final one.
        t.join();
        return code;
    }
};

// What one session keeps for the registered package pckLogParam. In a session that has not called
// initParam, user is still a null string.
struct LogParam {
    QString user;
};
}

TEST_F(Plsql, RegisteredFunctionsAndProceduresServeBlocksAndSql) {
    // Static because the registered lambda captures nothing and can be called for as long as it
    // stays registered. The increment comes before the return, so the first call gives 101 and the
    // second 102.
    static std::atomic<int> next{100};
    local::registerFunction(QStringLiteral("getSequence"), 1, 1, [](local::Session &, local::Args &a) -> QVariant {
        if (a[0].toString() != QLatin1String("T"))
            local::Session::raise(20001, QStringLiteral("unknown table ") + a[0].toString());
        return ++next;
    }, otInteger);
    // The dotted name makes this callable as a package procedure. initParam and getUser share one
    // object because both ask the session for the same key with the same type; changing either in
    // one of them would separate what is written from what is read.
    local::registerProcedure(QStringLiteral("pckLogParam.initParam"), 1, 1, [](local::Session &s, local::Args &a) {
        s.state<LogParam>(QStringLiteral("PCKLOGPARAM")).user = a[0].toString();
    });
    local::registerFunction(QStringLiteral("pckLogParam.getUser"), 0, 0, [](local::Session &s, local::Args &) -> QVariant {
        return s.state<LogParam>(QStringLiteral("PCKLOGPARAM")).user;
    });
    // Elements 1 and 2 of the arguments are assigned, which is how the procedure hands back its
    // out values. For 'x,y,z' the first section is 'x', and everything from the second on is
    // 'y,z'. The list of names is what lets a caller write text => and head =>.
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
    // Both functions run inside a SQL statement here. It is the second call of getSequence, so the
    // row gets 102, and getUser returns the 'TLV' that the block before it left in the session.
    run(*a, QStringLiteral("insert into t values (getSequence('T'), pckLogParam.getUser)"));
    EXPECT_EQ(value(*a, QStringLiteral("select usr || ':' || id from t")).toString(), QStringLiteral("TLV:102"));
    EXPECT_FALSE(value(*b, QStringLiteral("select pckLogParam.getUser from dual")).isValid())
        << "package state belongs to the session";

    TOracleQuery p(a.get());
    // The named arguments come in another order than the registered list, so they have to be
    // matched by name. One out value goes straight to a bind and the other through a local
    // variable that is then copied to :h.
    p.SQL = QStringLiteral("declare h varchar2(10); begin split(tail => :t, text => 'x,y,z', head => h); :h := h; end;");
    p.DeclareVariable(QStringLiteral("t"), otString);
    p.DeclareVariable(QStringLiteral("h"), otString);
    p.Execute();
    EXPECT_EQ(p.GetVariable(QStringLiteral("h")).toString(), QStringLiteral("x"));
    EXPECT_EQ(p.GetVariable(QStringLiteral("t")).toString(), QStringLiteral("y,z"));

    TOraclePackage pkg(a.get());
    pkg.PackageName = QStringLiteral("pckLogParam");
    // Calls through TOraclePackage reach the same session state as blocks do, so this sees the
    // value set by initParam above.
    EXPECT_EQ(pkg.CallStringFunction(QStringLiteral("getUser")), QStringLiteral("TLV"));

    // The bind is missing and the table is unknown. 1008 rather than 20001 shows that binds are
    // checked before the block runs.
    EXPECT_EQ(errorCode(*a, QStringLiteral("begin :x := getSequence('U'); end;")), 1008);
    try {
        TOracleQuery e(a.get());
        e.SQL = QStringLiteral("begin\n  :x := getSequence('U');\nend;");
        e.DeclareVariable(QStringLiteral("x"), otInteger);
        e.Execute();
        FAIL();
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode(), 20001);
        // The line is counted within the block's own text: the failing call stands on its second
        // line.
        EXPECT_EQ(e.ErrorLine(), 2);
    }
    try {
        run(*a, QStringLiteral("begin\n  no_such_thing(1);\nend;"));
        FAIL();
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode(), 6550);
        EXPECT_EQ(e.ErrorLine(), 2);
        // Columns count from 1, so after two blanks the name starts at 3.
        EXPECT_EQ(e.ErrorPosition(), 3);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("PLS-00201"))) << e.Message().toStdString();
    }
}

TEST_F(Plsql, StoredUnitsKeepSourceStatusAndErrors) {
    auto s = logon();
    run(*s, QStringLiteral("create or replace procedure good_one(p number) is\nbegin\n  null;\nend good_one;\n/"));
    try {
        // The closing parenthesis and the end are missing on purpose. The statement raises 24344,
        // yet the unit is stored, and the queries below find it as INVALID with one error row.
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
    // The stored text begins at the word procedure, without "create or replace", and a line keeps
    // its newline.
    EXPECT_EQ(value(*s, QStringLiteral("select text from all_source where owner = user and name = 'GOOD_ONE' and line = 1"))
                  .toString(), QStringLiteral("procedure good_one(p number) is\n"));
    // Four lines from the header to "end good_one;". The slash that closed the statement is not
    // part of the source.
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from all_source where name = 'GOOD_ONE'")).toLongLong(), 4);
    // compile errors through the old dictionary tables
    EXPECT_EQ(value(*s, QStringLiteral("select o.name from sys.obj$ o, sys.error$ e where o.obj# = e.obj# "
                                       "and o.type# in (4,7,8,9,11,12) and o.owner# = userenv('SCHEMAID')")).toString(),
              QStringLiteral("BAD_ONE"));
    EXPECT_EQ(errorCode(*s, QStringLiteral("alter function bad_one compile")), 24344);
    run(*s, QStringLiteral("alter procedure good_one compile"));
    EXPECT_EQ(errorCode(*s, QStringLiteral("begin good_one(1); end;")), 0) << "a valid unit runs when called";
    // The undeclared bind is reported first, although bad_one is invalid too. The next check uses
    // a local variable instead, to get past the binds and reach the error of the unit.
    EXPECT_EQ(errorCode(*s, QStringLiteral("begin :x := bad_one; end;")), 1008);
    EXPECT_EQ(errorCode(*s, QStringLiteral("declare x number; begin x := bad_one; end;")), 6550)
        << "an invalid unit that does not recompile fails the call";
    run(*s, QStringLiteral("drop function bad_one"));
    // No condition on the name is needed: BAD_ONE was the one unit with errors, and dropping it
    // removes its error rows as well.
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
    // The old password has to be refused after the change. The same session object is then used
    // again with the new one, so a failed logon must leave it usable.
    EXPECT_THROW(n.LogOn(), EOracleError);
    n.LogonPassword = QStringLiteral("pw2");
    n.LogOn();
    run(n, QStringLiteral("create table mine (x number)"));
    // One statement grants two privileges, which the dictionary lists as two rows. The grant
    // option shows up as YES in both.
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
    // Two rows minus the revoked UPDATE. The SELECT that remains is what lets APP read the table
    // at the end of the test.
    EXPECT_EQ(value(*adm, QStringLiteral("select count(*) from dba_tab_privs where grantee = 'APP'")).toLongLong(), 1);
    EXPECT_EQ(errorCode(n, QStringLiteral("grant select on mine to nobody")), 1917);
    // other users' objects as owner.name
    auto app = logon();
    run(n, QStringLiteral("insert into mine values (5)"));
    // The row is committed before APP reads it, since another session doesn't see uncommitted
    // changes.
    n.Commit();
    EXPECT_EQ(value(*app, QStringLiteral("select x from newbie.mine")).toLongLong(), 5);
}

// A definer-rights unit reads a third user's table with its owner's grant, not
// its caller's; an invoker-rights unit with its caller's.
TEST_F(Plsql, StoredUnitsUseTheRightsOfWhoseRightsTheyRunWith) {
    auto adm = logon("adm", "adm");
    run(*adm, QStringLiteral("create user third identified by third"));
    auto util = logon("util", "util");
    run(*util, QStringLiteral("create table u_t (v varchar2(10))"));
    run(*util, QStringLiteral("insert into u_t values ('util')"));
    util->Commit();
    run(*util, QStringLiteral("grant select on u_t to app"));
    auto app = logon();
    // Both functions get the same body, so the authid clause is the one thing that can make their
    // results differ.
    const QString body = QStringLiteral(" is\n  r varchar2(10);\nbegin\n  select v into r from util.u_t;\n  return r;\nend;");
    run(*app, QStringLiteral("create function app_dr return varchar2") + body);
    run(*app, QStringLiteral("create function app_ir return varchar2 authid current_user") + body);
    run(*app, QStringLiteral("grant execute on app_dr to third"));
    run(*app, QStringLiteral("grant execute on app_ir to third"));
    TOracleSession third;
    localtest::logOn(third, folder, QStringLiteral("third"), QStringLiteral("third"));
    EXPECT_EQ(value(third, QStringLiteral("select app.app_dr() from dual")).toString(), QStringLiteral("util"));
    // At this point APP holds the grant on the table and THIRD doesn't. The definer-rights call
    // above therefore returns the row, while this one fails with 942, like the direct query below
    // it.
    EXPECT_EQ(errorCode(third, QStringLiteral("select app.app_ir() from dual")), 942);
    EXPECT_EQ(errorCode(third, QStringLiteral("select count(*) from util.u_t")), 942);
    // The grants now change places and both results turn round, though neither function was
    // created again. The rights that count are those held at the time of the call, not those at
    // creation.
    run(*util, QStringLiteral("grant select on u_t to third"));
    run(*util, QStringLiteral("revoke select on u_t from app"));
    EXPECT_EQ(errorCode(third, QStringLiteral("select app.app_dr() from dual")), 942);
    EXPECT_EQ(value(third, QStringLiteral("select app.app_ir() from dual")).toString(), QStringLiteral("util"));
}

TEST_F(Plsql, PipesCarryMessagesBetweenSessions) {
    auto a = logon();
    auto b = logon("util", "util");
    // Both items go into one message, which a single send delivers. They have to be unpacked in
    // the order they were packed: first the string, then the number.
    run(*a, QStringLiteral("declare s integer; begin dbms_pipe.pack_message('hello'); dbms_pipe.pack_message(42); "
                           "s := dbms_pipe.send_message('REFRESH'); end;"));
    // The pipe was not created beforehand: the send made it, and a session of another user finds
    // it.
    EXPECT_EQ(value(*b, QStringLiteral("select name from v$db_pipes")).toString(), QStringLiteral("REFRESH"));
    TOracleQuery r(b.get());
    // The lower-case name reaches the pipe listed as REFRESH, so case doesn't matter. Unpacking
    // depends on status 0, because after a timeout there is no message to take items from.
    r.SQL = QStringLiteral("declare s integer; begin s := dbms_pipe.receive_message('refresh', 1); :status := s; "
                           "if s = 0 then dbms_pipe.unpack_message(:m1); dbms_pipe.unpack_message(:m2); end if; end;");
    r.DeclareVariable(QStringLiteral("status"), otInteger);
    r.DeclareVariable(QStringLiteral("m1"), otString);
    r.DeclareVariable(QStringLiteral("m2"), otInteger);
    r.Execute();
    EXPECT_EQ(r.GetVariable(QStringLiteral("status")).toInt(), 0);
    EXPECT_EQ(r.GetVariable(QStringLiteral("m1")).toString(), QStringLiteral("hello"));
    EXPECT_EQ(r.GetVariable(QStringLiteral("m2")).toInt(), 42);
    // The first run consumed the message, so the same block now waits out its timeout of one
    // second and reports status 1.
    r.Execute();
    EXPECT_EQ(r.GetVariable(QStringLiteral("status")).toInt(), 1) << "timed out on an empty pipe";
}

TEST_F(Plsql, JobsAreQueuedListedAndRun) {
    // The registered procedure runs SQL in the session that called it, with its argument passed as
    // a bind. The row it writes is how the test can tell that a job has run.
    local::registerProcedure(QStringLiteral("note"), 1, 1, [](local::Session &s, local::Args &a) {
        s.execute(QStringLiteral("insert into notes values (:t)"), {{QStringLiteral("t"), a[0]}});
    });
    auto s = logon();
    run(*s, QStringLiteral("create table notes (t varchar2(20))"));
    TOracleQuery q(s.get());
    // The next date is a day ahead, so that the row in notes comes from the explicit run below and
    // not from the queue. The doubled quotes become single ones in the stored text.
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
    // The first removal took the job off the queue, so its number is unknown now and removing it
    // again gives 23421.
    EXPECT_EQ(errorCode(*s, QStringLiteral("begin dbms_job.remove(%1); end;").arg(job)), 23421);
    // Ends the transaction that holds the row in notes. The scheduler job writes to the same
    // schema from a session of its own, and a schema has one writer at a time, so an open change
    // here would stand in its way.
    s->Commit();

    // a scheduler job runs in its own session in the background
    run(*s, QStringLiteral("begin sys.dbms_scheduler.create_job(job_name => 'APP.NOTE_JOB', job_type => 'PLSQL_BLOCK', "
                           "job_action => 'BEGIN note(''scheduled''); END;', start_date => sysdate, enabled => false, "
                           "auto_drop => false); end;"));
    EXPECT_EQ(value(*s, QStringLiteral("select state from all_scheduler_jobs where job_name = 'NOTE_JOB'")).toString(),
              QStringLiteral("DISABLED"));
    run(*s, QStringLiteral("begin dbms_scheduler.enable('APP.NOTE_JOB'); end;"));
    // Waits for the background session by asking for the state, with up to 1000 pauses of 10 ms,
    // or about ten seconds plus the queries. The job is created with auto_drop false so that it is
    // still listed once it has finished. Running out of time is reported by the check that
    // follows.
    for (int i = 0; i < 1000 && value(*s, QStringLiteral("select state from all_scheduler_jobs")).toString() != QLatin1String("SUCCEEDED"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(value(*s, QStringLiteral("select state from user_scheduler_jobs")).toString(), QStringLiteral("SUCCEEDED"));
    // Filtered by text, because the row from the dbms_job part is still in the table.
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from notes where t = 'scheduled'")).toLongLong(), 1);
}

namespace {
// One block and what it leaves in :r, or the error it fails with.
struct BlockCase {
    const char *block;
    const char *result;  // :r as text
    // Rows that leave this out expect success. When it is set, the result text is not compared.
    int error = 0;
};
}

TEST_F(Plsql, InterpreterRules) {
    auto s = logon();
    run(*s, QStringLiteral("create table items (id number(10) primary key, name varchar2(20), qty number)"));
    run(*s, QStringLiteral("insert into items values (1, 'one', 10)"));
    // The null quantity is there for the cursor loop, where nvl turns it into -1.
    run(*s, QStringLiteral("insert into items values (2, 'two', null)"));
    run(*s, QStringLiteral("insert into items values (3, 'three', 30)"));
    // The cases share this session and table, and those that update end with a rollback. Without
    // the commit, the first of those rollbacks would take the three rows away from the cases after
    // it.
    s->Commit();
    // Some results worth tracing: the reversed loop builds 3, 32, 321. The loop that exits at 4
    // hands over to the while loop, which goes 6, 8, 10. With the labelled loops, i = 1 counts
    // five passes, as continue skips nothing after the count, and i = 2 adds two before the exit
    // of the outer loop: 7. The update that sets qty to itself still counts both matching rows,
    // hence "2f".
    const BlockCase cases[] = {
        {"declare t integer := 0; begin for i in reverse 1..3 loop t := t * 10 + i; end loop; :r := t; end;", "321"},
        {"declare n integer := 0; begin loop n := n + 1; exit when n = 4; end loop; while n < 9 loop n := n + 2; end loop; :r := n; end;", "10"},
        {"declare n integer := 0; begin <<outer>> for i in 1..5 loop for j in 1..5 loop n := n + 1; exit outer when j = 2 and i = 2; "
         "continue when j > 1; end loop; end loop; :r := n; end;", "7"},
        {"begin if null = null then :r := 'eq'; elsif null is null then :r := 'null'; else :r := 'ne'; end if; end;", "null"},
        {"begin :r := 'a' || null || 'b' || 1.5; end;", "ab1.5"},
        {"declare x varchar2(5) := 'b'; begin :r := case x when 'a' then 'A' when 'b' then 'B' end; end;", "B"},
        {"declare x integer := 3; begin case when x < 2 then :r := 'small'; end case; end;", "", 6592},
        {"declare cursor c(lo number) is select name from items where id >= lo order by id; v varchar2(20); "
         "begin open c(2); loop fetch c into v; exit when c%notfound; :r := :r || v; end loop; "
         ":r := :r || c%rowcount; close c; if not c%isopen then :r := :r || '.'; end if; end;", "twothree2."},
        {"begin for r in (select id, qty from items order by id) loop :r := :r || r.id || '=' || nvl(r.qty, -1) || ';'; end loop; end;",
         "1=10;2=-1;3=30;"},
        {"declare r items%rowtype; begin select * into r from items where id = 3; :r := r.name || r.qty; end;", "three30"},
        {"declare v items.name%type; begin select name into v from items where id = 9; exception when no_data_found then :r := 'none'; end;", "none"},
        {"declare v number; begin select id into v from items; end;", "", 1422},
        {"begin update items set qty = qty where id > 1; :r := sql%rowcount; if sql%found then :r := :r || 'f'; end if; rollback; end;", "2f"},
        {"declare e exception; pragma exception_init(e, -20005); begin raise_application_error(-20005, 'mine'); "
         "exception when e then :r := sqlcode || ' ' || sqlerrm; end;", "-20005 ORA-20005: mine"},
        {"declare e exception; begin raise e; exception when others then :r := sqlcode; end;", "1"},
        {"begin raise_application_error(-20001, 'stop'); end;", "", 20001},
        {"declare v varchar2(20); begin execute immediate 'select name from items where id = :1' into v using 2; :r := v; end;", "two"},
        {"declare v varchar2(3); begin v := 'toolong'; end;", "", 6502},
        {"declare x number; begin x := 1 / 0; end;", "", 1476},
        {"declare x number; begin x := 'abc'; exception when value_error then :r := 'bad'; end;", "bad"},
        {"declare function f(n integer) return integer is begin if n <= 1 then return 1; end if; return n * f(n - 1); end; "
         "begin :r := f(5); end;", "120"},
        {"declare type t is table of varchar2(10) index by binary_integer; a t; i integer; begin a(3) := 'c'; a(1) := 'a'; "
         "i := a.first; while i is not null loop :r := :r || a(i); i := a.next(i); end loop; :r := :r || a.count; end;", "ac2"},
        {"declare procedure p(a in integer, b out integer, c in out varchar2) is begin b := a * 2; c := c || '!'; end; "
         "x integer; y varchar2(5) := 'y'; begin p(c => y, a => 4, b => x); :r := x || y; end;", "8y!"},
        {"begin begin raise no_data_found; exception when too_many_rows then :r := 'wrong'; end; "
         "exception when no_data_found then :r := 'outer'; end;", "outer"},
        {"declare cursor c is select id from items where id = 1 for update; begin for r in c loop "
         "update items set qty = 99 where current of c; end loop; select qty into :r from items where id = 1; rollback; end;", "99"},
    };
    for (const BlockCase &c : cases) {
        // A new query for each case, so :r starts out null. Several blocks rely on that: they
        // append to :r without setting it first, and null joined to a text adds nothing.
        TOracleQuery q(s.get());
        q.SQL = QString::fromUtf8(c.block);
        q.DeclareVariable(QStringLiteral("r"), otString);
        int code = 0;
        try {
            q.Execute();
        } catch (const EOracleError &e) {
            code = e.ErrorCode();
            // Repeats the check made after the handler in order to print the message while the
            // exception is at hand. The later one is still needed for a case that should fail but
            // doesn't, where code stays 0.
            EXPECT_EQ(code, c.error) << c.block << "\n" << e.Message().toStdString();
        }
        EXPECT_EQ(code, c.error) << c.block;
        if (!c.error) {
            EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toString(), QString::fromUtf8(c.result)) << c.block;
        }
    }
}

TEST_F(Plsql, UnknownConstructsAreCompileErrorsWithTheirPlace) {
    auto s = logon();
    struct Case {
        const char *block;
        int line, column;
        const char *pls;
    };
    const Case cases[] = {
        {"begin\n  nul;\nend;", 2, 3, "PLS-00201"},
        {"begin\n  for i in 1..2 loop\n    goto x;\n  end loop;\nend;", 3, 5, "PLS-00999"},
        {"declare\n  x number;\nbegin\n  if x = 1 then\n    null;\n  end;\nend;", 6, 6, "PLS-00103"},
        {"declare\n  x number;\nbegin\n  x := y + 1;\nend;", 4, 8, "PLS-00201"},
        {"begin\n  forall i in 1..2 delete from t;\nend;", 2, 3, "PLS-00999"},
    };
    for (const Case &c : cases) {
        try {
            run(*s, QString::fromUtf8(c.block));
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error: " << c.block;
        } catch (const EOracleError &e) {
            EXPECT_EQ(e.ErrorCode(), 6550) << c.block;
            EXPECT_EQ(e.ErrorLine(), c.line) << c.block << "\n" << e.Message().toStdString();
            EXPECT_EQ(e.ErrorPosition(), c.column) << c.block << "\n" << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.pls))) << e.Message().toStdString();
        }
    }
}

TEST_F(Plsql, StoredUnitsCallEachOtherAndKeepPackageStatePerSession) {
    auto a = logon();
    auto b = logon();
    run(*a, QStringLiteral("create or replace function twice(n number) return number is begin return n * 2; end;"));
    run(*a, QStringLiteral("create or replace package counter is\n  total integer := 0;\n  procedure add(n integer default 1);\n"
                           "  function get return integer;\nend counter;"));
    run(*a, QStringLiteral("create or replace package body counter is\n  procedure add(n integer default 1) is\n  begin\n"
                           "    total := total + twice(n);\n  end;\n  function get return integer is begin return total; end;\nend counter;"));
    // The first call takes the default of 1 and the second passes 5. The body doubles them, so
    // total becomes 2 and then 12.
    run(*a, QStringLiteral("begin counter.add; counter.add(n => 5); end;"));
    // An ordinary query between the blocks, to show that the package variables outlast a change of
    // statement.
    EXPECT_EQ(value(*a, QStringLiteral("select 1 from dual")).toInt(), 1);
    TOracleQuery q(a.get());
    q.SQL = QStringLiteral("begin :r := app.counter.get; end;");
    q.DeclareVariable(QStringLiteral("r"), otInteger);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toInt(), 12);
    TOracleQuery other(b.get());
    other.SQL = QStringLiteral("begin :r := counter.get; end;");
    other.DeclareVariable(QStringLiteral("r"), otInteger);
    other.Execute();
    // The other session can call the same stored package, but its total starts from the initial 0.
    EXPECT_EQ(other.GetVariable(QStringLiteral("r")).toInt(), 0) << "package state belongs to the session";

    // a dropped dependency makes the caller INVALID; it recompiles when called again once the dependency is back
    run(*a, QStringLiteral("drop function twice"));
    EXPECT_EQ(value(*a, QStringLiteral("select status from user_objects where object_name = 'COUNTER' "
                                       "and object_type = 'PACKAGE BODY'")).toString(), QStringLiteral("INVALID"));
    // The call tries to compile the body again, and that fails because twice is gone. The attempt
    // leaves the error row that the next check reads, with the missing name in it.
    EXPECT_EQ(errorCode(*a, QStringLiteral("begin counter.add; end;")), 6550);
    EXPECT_TRUE(value(*a, QStringLiteral("select text from user_errors where name = 'COUNTER'")).toString()
                    .contains(QLatin1String("TWICE")));
    run(*a, QStringLiteral("create or replace function twice(n number) return number is begin return n + n; end;"));
    // No explicit compile is needed: the call itself recompiles the body, and the status is VALID
    // afterwards.
    EXPECT_EQ(errorCode(*a, QStringLiteral("begin counter.add(2); end;")), 0);
    EXPECT_EQ(value(*a, QStringLiteral("select status from user_objects where object_name = 'COUNTER' "
                                       "and object_type = 'PACKAGE BODY'")).toString(), QStringLiteral("VALID"));
    run(*a, QStringLiteral("alter package counter compile"));
}

// A program's thread may have a small stack (1 MiB on Windows): deep calls and
// recursive statements still end with Oracle's answer, never with a crash.
TEST_F(Plsql, DeepCallsEndAsOracleOnASmallStack) {
    auto s = logon();
    run(*s, QStringLiteral("create table t (n number)"));
    run(*s, QStringLiteral("create function calls(n number) return number is begin "
                           "if n <= 0 then return 0; end if; return calls(n - 1) + 1; end;"));
    // Unlike calls, this one goes through a new SQL statement at each level, so it meets the limit
    // on recursive SQL and not the one on call depth.
    run(*s, QStringLiteral("create function selects(n number) return number is r number; begin "
                           "if n <= 0 then return 0; end if; select selects(n - 1) + 1 into r from dual; return r; end;"));
    // The insert in the trigger fires the trigger again, so the recursion has no end of its own.
    run(*s, QStringLiteral("create trigger t_again after insert on t begin insert into t values (1); end;"));
    // and so does a block nested as deep as Oracle allows, or deeper
    auto repeated = [](const char *piece, int n) { return QString::fromLatin1(piece).repeated(n); };
    const QString nestedBlocks = QStringLiteral("begin ") + repeated("begin ", 250) + QStringLiteral("null; ") +
                                 repeated("end; ", 250) + QStringLiteral("end;");
    // x stays 0 until the innermost level, so all 250 conditions hold and the assignment is
    // reached.
    const QString nestedIfs = QStringLiteral("declare x number := 0; begin ") + repeated("if x = 0 then ", 250) +
                              QStringLiteral("x := 1; ") + repeated("end if; ", 250) + QStringLiteral("end;");
    // 1 plus 999 ones makes 1000. A wrong sum raises an exception, which would show as a code
    // other than 0.
    const QString longChain = QStringLiteral("declare x number; begin x := 1") + repeated("+1", 999) +
                              QStringLiteral("; if x <> 1000 then raise no_data_found; end if; end;");
    const QString tooDeep = QStringLiteral("declare x number; begin x := ") + repeated("(", 20000) + QStringLiteral("1") +
                            repeated(")", 20000) + QStringLiteral("; end;");
    const QString tooLong = QStringLiteral("declare x number; begin x := 1") + repeated("+1", 20000) + QStringLiteral("; end;");
    std::vector<int> nesting;
    QVariant deep, sqlLevels;
    int runaway = 0, sqlPast = 0, triggers = 0;
    // A QThread because its stack size can be set, which std::thread doesn't offer. The thread
    // just fills local variables, and the checks on them are made after it has ended.
    std::unique_ptr<QThread> t(QThread::create([&] {
        // The order matches the list of codes compared below: three blocks that must run, then two
        // that must be refused.
        for (const QString &block : {nestedBlocks, nestedIfs, longChain, tooDeep, tooLong})
            nesting.push_back(errorCode(*s, block));
        deep = value(*s, QStringLiteral("select calls(3000) from dual"));
        // The outer select plus 50 nested ones is the deepest that works. With 51 below, there is
        // one more level and the answer is error 36.
        sqlLevels = value(*s, QStringLiteral("select selects(50) from dual"));
        runaway = errorCode(*s, QStringLiteral("begin if calls(1000000) > 0 then null; end if; end;"));
        sqlPast = errorCode(*s, QStringLiteral("select selects(51) from dual"));
        triggers = errorCode(*s, QStringLiteral("insert into t values (0)"));
    }));
    // Has to be set before start, as it has no effect on a thread that is already running.
    t->setStackSize(1024 * 1024);
    t->start();
    t->wait();
    EXPECT_EQ(nesting, (std::vector<int>{0, 0, 0, 6550, 6550}));  // PLS-00102 past Oracle's nesting
    EXPECT_EQ(deep.toInt(), 3000);
    EXPECT_EQ(sqlLevels.toInt(), 50);
    EXPECT_EQ(runaway, 6500);
    EXPECT_EQ(sqlPast, 36);
    EXPECT_EQ(triggers, 36);
    // The failed insert takes the rows of its triggers with it, so nothing is left from any level.
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from t")).toInt(), 0);
}

TEST_F(Plsql, ARunawayLoopStopsOnBreak) {
    auto s = logon();
    const int code = errorCodeUnderBreaks(*s, QStringLiteral("declare n integer := 0; begin loop n := n + 1; end loop; end;"));
    EXPECT_EQ(code, 1013);
}

TEST_F(Plsql, LockTableNowaitFailsWhileAnotherSessionHoldsIt) {
    auto a = logon();
    auto b = logon();
    run(*a, QStringLiteral("create table locked (x number)"));
    run(*a, QStringLiteral("lock table locked in exclusive mode nowait"));
    // With nowait the second session is told at once, by error 54, instead of waiting for the
    // first. Here the lock is requested inside a block, further down as a plain statement.
    EXPECT_EQ(errorCode(*b, QStringLiteral("begin lock table app.locked in exclusive mode nowait; end;")), 54);
    // The lock lasts as long as the transaction, so the rollback is what frees the table for the
    // other session.
    a->Rollback();
    EXPECT_EQ(errorCode(*b, QStringLiteral("lock table locked in exclusive mode nowait")), 0);
    b->Rollback();
}

TEST_F(Plsql, AutonomousUnitsShareTheSessionStateButTakeNoLockItsCallerHolds) {
    auto s = logon();
    auto reader = logon();
    auto util = logon("util", "util");
    // This table is in UTIL's schema on purpose: jot has to write outside APP, where its caller
    // has an open change.
    run(*util, QStringLiteral("create table notes (msg varchar2(30))"));
    run(*util, QStringLiteral("grant insert, select on notes to app"));
    run(*s, QStringLiteral("create table work (id number)"));
    run(*s, QStringLiteral("create table applog (msg varchar2(30))"));
    // Counts the calls of jot in package state, which shows whether the autonomous unit works on
    // the caller's session or on a separate one.
    run(*s, QStringLiteral("create or replace package trail is procedure bump; function calls return integer; end;"));
    run(*s, QStringLiteral("create or replace package body trail is n integer := 0; procedure bump is begin n := n + 1; end; "
                           "function calls return integer is begin return n; end; end;"));
    run(*s, QStringLiteral("create or replace procedure jot(m varchar2) is pragma autonomous_transaction; begin "
                           "trail.bump; dbms_output.put_line('noted ' || m); "
                           "insert into util.notes values (m); commit; end;"));
    run(*s, QStringLiteral("create or replace procedure applog_note(m varchar2) is pragma autonomous_transaction; begin "
                           "insert into applog values (m); commit; end;"));

    // the caller's change waits in its schema while the unit commits in another one
    TOracleQuery q(s.get());
    // The insert into work stays open while jot commits twice. Both calls raise the counter,
    // giving 2, and get_line returns the oldest line, so the result is "2 noted a".
    q.SQL = QStringLiteral("declare l varchar2(100); st integer; begin dbms_output.enable; insert into work values (1); "
                           "jot('a'); jot('b'); dbms_output.get_line(l, st); :r := trail.calls || ' ' || l; end;");
    q.DeclareVariable(QStringLiteral("r"), otString);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("2 noted a")) << "package state and output of the session";
    EXPECT_EQ(value(*util, QStringLiteral("select count(*) from notes")).toInt(), 2);
    // The commits inside jot ended their own transactions and not the caller's, so another session
    // still finds work empty.
    EXPECT_EQ(value(*reader, QStringLiteral("select count(*) from work")).toInt(), 0);
    s->Rollback();
    EXPECT_EQ(value(*util, QStringLiteral("select count(*) from notes")).toInt(), 2);

    // one schema is one file with one writer: the unit cannot write where its caller holds changes
    run(*s, QStringLiteral("insert into work values (2)"));
    // The caller can't finish its transaction until the unit returns, and the unit can't write
    // until the caller finishes. Waiting would never end, so the call fails with the deadlock
    // error 60.
    EXPECT_EQ(errorCode(*s, QStringLiteral("begin applog_note('x'); end;")), 60);
    // The failure undoes the unit's work alone, and the caller's insert is still pending in its
    // transaction.
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from work")).toInt(), 1);
    s->Rollback();
    EXPECT_EQ(errorCode(*s, QStringLiteral("begin applog_note('y'); end;")), 0);
    // Seen from another session, so the unit's commit took effect without one from the caller.
    EXPECT_EQ(value(*reader, QStringLiteral("select count(*) from applog")).toInt(), 1);
}

TEST_F(Plsql, BreakStopsARunawayLoopInAnAutonomousUnit) {
    auto s = logon();
    // The loop runs inside the autonomous unit, so a break sent to the calling session has to
    // reach the code running there.
    run(*s, QStringLiteral("create or replace procedure spin is pragma autonomous_transaction; n integer := 0; "
                           "begin loop n := n + 1; end loop; end;"));
    const int code = errorCodeUnderBreaks(*s, QStringLiteral("begin spin; end;"));
    EXPECT_EQ(code, 1013);
    EXPECT_EQ(value(*s, QStringLiteral("select 1 from dual")).toInt(), 1) << "the session goes on";
}
