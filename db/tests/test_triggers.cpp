// The local database's row triggers: the forms of DML they run under, and what
// a trigger body may use.
#include "db/local/local.h"
#include "db/oracle.h"
#include "local_session.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk::db;
using localtest::run;

namespace {
class Triggers : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/T");
    std::unique_ptr<TOracleSession> s;
    void SetUp() override {
        local::createDatabase(folder, {{QStringLiteral("APP"), QStringLiteral("app"), false},
                                       {QStringLiteral("OTHER"), QStringLiteral("other"), false}});
        s = logon();
    }
    std::unique_ptr<TOracleSession> logon(const char *user = "app") {
        auto x = std::make_unique<TOracleSession>();
        localtest::logOn(*x, folder, QString::fromLatin1(user), QString::fromLatin1(user));
        return x;
    }
    QString rows(const QString &sql, TOracleSession *on = nullptr) {
        TOracleQuery q(on ? on : s.get());
        q.SQL = sql;
        q.Execute();
        return localtest::joinedRows(q);
    }
    QString error(const QString &sql) {
        try {
            run(*s, sql);
        } catch (const EOracleError &e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    }
};
}

TEST_F(Triggers, ExpressionsOverNewAndOldAndTheEventWords) {
    run(*s, QStringLiteral("create table t (id number(6), name varchar2(20))"));
    run(*s, QStringLiteral("create table log (line varchar2(200))"));
    run(*s, QStringLiteral("create or replace trigger t_audit after insert or update or delete on t for each row\n"
                           "declare\n  n integer;\nbegin\n"
                           "  insert into log values ('A#' || user || '#' || nvl(:new.name, :old.name) || '#' ||\n"
                           "                         case when inserting then 'I' when updating then 'U' else 'D' end || '#');\n"
                           "end;"));
    run(*s, QStringLiteral("insert into t values (1, 'a')"));
    run(*s, QStringLiteral("update t set name = 'b'"));
    run(*s, QStringLiteral("delete t"));
    EXPECT_EQ(rows(QStringLiteral("select line from log")), QStringLiteral("A#APP#a#I#;A#APP#b#U#;A#APP#b#D#"));
}

TEST_F(Triggers, KeysToAnotherSchemaAreEnforcedByTheDriver) {
    auto o = logon("other");
    run(*o, QStringLiteral("create table par (id number(6) primary key, name varchar2(10))"));
    run(*o, QStringLiteral("insert into par values (1, 'one')"));
    run(*o, QStringLiteral("insert into par values (2, 'two')"));
    run(*o, QStringLiteral("grant references on par to app"));
    o->Commit();
    run(*s, QStringLiteral("create table chi (id number(6), par number(6), "
                           "constraint chi_fk foreign key (par) references other.par (id) on delete cascade)"));
    run(*s, QStringLiteral("grant select on chi to other"));
    run(*s, QStringLiteral("create table nul (id number(6), par number(6), "
                           "constraint nul_fk foreign key (par) references other.par on delete set null)"));
    EXPECT_EQ(rows(QStringLiteral("select constraint_name, r_owner, r_constraint_name, delete_rule, status from user_constraints "
                                  "where constraint_type = 'R' order by 1")),
              QStringLiteral("CHI_FK|OTHER|%1|CASCADE|ENABLED;NUL_FK|OTHER|%1|SET NULL|ENABLED")
                  .arg(rows(QStringLiteral("select constraint_name from all_constraints where owner = 'OTHER' and table_name = 'PAR' "
                                  "and constraint_type = 'P'"))));
    run(*s, QStringLiteral("insert into chi values (10, 1)"));
    run(*s, QStringLiteral("insert into chi values (20, 2)"));
    run(*s, QStringLiteral("insert into chi values (30, null)"));
    run(*s, QStringLiteral("insert into nul values (10, 1)"));
    EXPECT_EQ(error(QStringLiteral("insert into chi values (40, 9)")),
              QStringLiteral("ORA-02291: integrity constraint (APP.CHI_FK) violated - parent key not found"));
    EXPECT_EQ(error(QStringLiteral("update chi set par = 9 where id = 10")),
              QStringLiteral("ORA-02291: integrity constraint (APP.CHI_FK) violated - parent key not found"));
    s->Commit();
    // the parent's side: a key in use cannot change, a delete cascades or sets null
    EXPECT_EQ(rows(QStringLiteral("select count(*) from app.chi"), o.get()), QStringLiteral("3"));
    try {
        run(*o, QStringLiteral("update par set id = 5 where id = 1"));
        ADD_FAILURE() << "the key of a parent row in use changed";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ORA-02292: integrity constraint (APP.CHI_FK) violated - child record found"));
    }
    run(*o, QStringLiteral("delete from par where id = 1"));
    o->Commit();
    EXPECT_EQ(rows(QStringLiteral("select id, par from chi order by id")), QStringLiteral("20|2;30|"));
    EXPECT_EQ(rows(QStringLiteral("select id, par from nul order by id")), QStringLiteral("10|"));
    // switched off, it lets orphans in; switched on, it finds them
    run(*s, QStringLiteral("alter table chi disable constraint chi_fk"));
    run(*s, QStringLiteral("insert into chi values (40, 9)"));
    EXPECT_TRUE(error(QStringLiteral("alter table chi enable constraint chi_fk")).startsWith(QLatin1String("ORA-02298: cannot validate (APP.CHI_FK)")));
    run(*s, QStringLiteral("delete from chi where id = 40"));
    run(*s, QStringLiteral("alter table chi enable constraint chi_fk"));
    EXPECT_EQ(error(QStringLiteral("insert into chi values (40, 9)")),
              QStringLiteral("ORA-02291: integrity constraint (APP.CHI_FK) violated - parent key not found"));
}

TEST_F(Triggers, AddedConstraintsHoldForTheRowsAlreadyThere) {
    run(*s, QStringLiteral("create table p (id number(6) primary key)"));
    run(*s, QStringLiteral("create table c (id number(6), p number(6), amount number(6))"));
    run(*s, QStringLiteral("insert into p values (1)"));
    run(*s, QStringLiteral("insert into c values (1, 1, 5)"));
    run(*s, QStringLiteral("insert into c values (2, 7, -5)"));
    run(*s, QStringLiteral("insert into c values (2, null, 0)"));
    struct Case {
        const char *ddl;
        const char *result;  // error text start, or the constraint's status
    } cases[] = {
        {"alter table c add constraint c_fk foreign key (p) references p", "ORA-02298: cannot validate (APP.C_FK) - parent keys not found"},
        {"alter table c add constraint c_pk primary key (id)", "ORA-02437: cannot validate (APP.C_PK) - primary key violated"},
        {"alter table c add constraint c_uk unique (id)", "ORA-02299: cannot validate (APP.C_UK) - duplicate keys found"},
        {"alter table c add constraint c_ck check (amount >= 0)", "ORA-02293: cannot validate (APP.C_CK) - check constraint violated"},
        {"alter table c add constraint c_fk foreign key (p) references p disable", "DISABLED|NOT VALIDATED"},
        {"alter table c add constraint c_ck check (amount >= 0) enable novalidate", "ENABLED|NOT VALIDATED"},
    };
    for (const Case &k : cases) {
        const QString e = error(QString::fromLatin1(k.ddl));
        const QString name = QString::fromLatin1(k.ddl).section(QLatin1Char(' '), 5, 5).toUpper();
        const QString got = e == QLatin1String("no error")
                                ? rows(QStringLiteral("select status, validated from user_constraints where constraint_name = '%1'").arg(name))
                                : e;
        EXPECT_TRUE(got.startsWith(QLatin1String(k.result))) << k.ddl << " -> " << got.toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("select count(*) from c")), QStringLiteral("3")) << "a refused key loses no row";
}

// The session's own DDL between two runs of one insert: tables, indexes and
// sequences leave the triggers as they were, a trigger's own DDL holds at once.
TEST_F(Triggers, OwnDdlBetweenRunsOfOneInsert) {
    run(*s, QStringLiteral("create table t (id number(6), stamp varchar2(20))"));
    run(*s, QStringLiteral("create or replace trigger t_bi before insert on t for each row\n"
                           "begin\n  :new.stamp := 'T';\nend;"));
    const QString insert = QStringLiteral("insert into t (id) values (1)");
    const char *const between[] = {
        "create index t_id on t (id)",
        "alter trigger t_bi disable",
        "create table u (n number)",
        "create sequence sq",
        "alter trigger t_bi enable",
        "create unique index u_n on u (n)",
        "drop trigger t_bi",
        "comment on table t is 'x'",
    };
    run(*s, insert);
    for (const char *ddl : between) {
        run(*s, QString::fromLatin1(ddl));
        run(*s, insert);
    }
    EXPECT_EQ(rows(QStringLiteral("select nvl(stamp, '-') from t")), QStringLiteral("T;T;-;-;-;T;T;-;-"));
}
