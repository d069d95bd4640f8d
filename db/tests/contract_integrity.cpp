// Driver contract: row triggers and constraints that switch on and off.
#include "contract.h"

using namespace vesk::db;

namespace {

QString rows(TOracleSession &s, const QString &sql) {
    TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
    QStringList out;
    for (; !q.Eof(); q.Next()) {
        QStringList f;
        for (int i = 0; i < q.FieldCount(); ++i)
            f << q.FieldAsString(i);
        out << f.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(';'));
}

struct Failure {
    int code = 0;
    QString message;
};
Failure failureOf(TOracleSession &s, const QString &sql) {
    TOracleQuery q(&s);
    q.SQL = sql;
    try {
        q.Execute();
    } catch (const EOracleError &e) {
        return {e.ErrorCode(), e.Message()};
    }
    return {0, QStringLiteral("no error")};
}

} // namespace

TEST_P(DriverContract, RowTriggersSeeAndChangeNewAndOld) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_trg"));
    tryRun(*s, QStringLiteral("drop table ct_trg_log"));
    run(*s, QStringLiteral("create table ct_trg (id number(6), name varchar2(20), stamp varchar2(20))"));
    run(*s, QStringLiteral("create table ct_trg_log (seq number(6), ev varchar2(1), old_name varchar2(20), new_name varchar2(20))"));
    run(*s, QStringLiteral("create or replace trigger ct_trg_bi before insert or update on ct_trg for each row\n"
                           "begin\n  :new.stamp := 'S' || :new.id;\nend;"));
    run(*s, QStringLiteral("create or replace trigger ct_trg_au after insert or update or delete on ct_trg for each row\n"
                           "declare\n  e varchar2(1);\nbegin\n"
                           "  if inserting then e := 'I'; elsif updating then e := 'U'; else e := 'D'; end if;\n"
                           "  insert into ct_trg_log values ((select count(*) from ct_trg_log) + 1, e, :old.name, :new.name);\n"
                           "end;"));
    // fires only when the name is assigned, and only for large ids
    run(*s, QStringLiteral("create or replace trigger ct_trg_bn before update of name on ct_trg for each row\n"
                           "when (new.id > 100)\nbegin\n  :new.name := :new.name || '!';\nend;"));
    run(*s, QStringLiteral("insert into ct_trg (id, name) values (1, 'ann')"));
    run(*s, QStringLiteral("insert into ct_trg (id, name) select 200, 'bob' from dual"));
    run(*s, QStringLiteral("update ct_trg set name = name || 'x'"));
    run(*s, QStringLiteral("update ct_trg set stamp = 'kept' where id = 1"));
    run(*s, QStringLiteral("delete from ct_trg where id = 1"));
    s->Commit();

    auto other = logon();
    EXPECT_EQ(rows(*other, QStringLiteral("select id, name, stamp from ct_trg order by id")),
              QStringLiteral("200|bobx!|S200"));
    EXPECT_EQ(rows(*other, QStringLiteral("select ev, old_name, new_name from ct_trg_log order by seq")),
              QStringLiteral("I||ann;I||bob;U|ann|annx;U|bob|bobx!;U|annx|annx;D|annx|"));
    run(*s, QStringLiteral("drop table ct_trg"));
    run(*s, QStringLiteral("drop table ct_trg_log"));
}

TEST_P(DriverContract, DisabledTriggersDoNotFire) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_trd"));
    run(*s, QStringLiteral("create table ct_trd (id number(6), stamp varchar2(20))"));
    run(*s, QStringLiteral("create or replace trigger ct_trd_bi before insert on ct_trd for each row\n"
                           "begin\n  :new.stamp := 'by trigger';\nend;"));
    run(*s, QStringLiteral("alter trigger ct_trd_bi disable"));
    run(*s, QStringLiteral("insert into ct_trd (id) values (1)"));
    run(*s, QStringLiteral("alter trigger ct_trd_bi enable"));
    run(*s, QStringLiteral("insert into ct_trd (id) values (2)"));
    run(*s, QStringLiteral("alter table ct_trd disable all triggers"));
    EXPECT_EQ(rows(*s, QStringLiteral("select status from user_triggers where trigger_name = 'CT_TRD_BI'")),
              QStringLiteral("DISABLED"));
    run(*s, QStringLiteral("insert into ct_trd (id) values (3)"));
    run(*s, QStringLiteral("alter table ct_trd enable all triggers"));
    run(*s, QStringLiteral("insert into ct_trd (id) values (4)"));
    s->Commit();
    auto other = logon();
    EXPECT_EQ(rows(*other, QStringLiteral("select id, stamp from ct_trd order by id")),
              QStringLiteral("1|;2|by trigger;3|;4|by trigger"));
    run(*s, QStringLiteral("drop table ct_trd"));
}

TEST_P(DriverContract, AnErrorInATriggerFailsOnlyItsStatement) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_tre"));
    run(*s, QStringLiteral("create table ct_tre (id number(6))"));
    run(*s, QStringLiteral("create or replace trigger ct_tre_bi before insert on ct_tre for each row\n"
                           "begin\n  if :new.id < 0 then\n    raise_application_error(-20077, 'negative id');\n  end if;\nend;"));
    run(*s, QStringLiteral("insert into ct_tre values (1)"));
    const Failure f = failureOf(*s, QStringLiteral("insert into ct_tre select 2 from dual union all select -3 from dual"));
    EXPECT_EQ(f.code, 20077);
    EXPECT_TRUE(f.message.contains(QStringLiteral("negative id"))) << f.message.toStdString();
    EXPECT_TRUE(f.message.contains(QStringLiteral("ORA-04088: error during execution of trigger"))) << f.message.toStdString();
    EXPECT_TRUE(f.message.contains(QStringLiteral("CT_TRE_BI"))) << f.message.toStdString();
    s->Commit();
    auto other = logon();
    EXPECT_EQ(rows(*other, QStringLiteral("select id from ct_tre")), QStringLiteral("1"))
        << "the failed statement is undone, the one before it is kept";
    run(*s, QStringLiteral("drop table ct_tre"));
}
