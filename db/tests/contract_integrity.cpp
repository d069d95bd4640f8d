// Driver contract: row triggers and constraints that switch on and off.
#include "contract.h"

using namespace vesk::db;

namespace {

// Outcome of a statement that is expected to fail. A code of 0 stands for success, so comparing
// with an ORA number also catches a statement that wrongly went through.
struct Failure {
    int code = 0;
    QString message;
};
// Runs one statement and turns an EOracleError into a value, so that a test can go on and check
// the code, the message and the state left behind. Other exception types pass through. It neither
// commits nor rolls back, so earlier work of the session remains pending.
Failure failureOf(TOracleSession &s, const QString &sql) {
    TOracleQuery q(&s);
    q.SQL = sql;
    try {
        q.Execute();
    } catch (const EOracleError &e) {
        return {e.ErrorCode(), e.Message()};
    }
    // The text shows up in the output of a failed message check, making clear that the statement
    // succeeded.
    return {0, QStringLiteral("no error")};
}

} // namespace

// Follows two rows through insert, update and delete with three triggers on the table. BEFORE
// triggers change :new, and the AFTER trigger logs what was finally stored, so the log shows bobx!
// and not bobx.
TEST_P(DriverContract, RowTriggersSeeAndChangeNewAndOld) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_trg"));
    tryRun(*s, QStringLiteral("drop table ct_trg_log"));
    run(*s, QStringLiteral("create table ct_trg (id number(6), name varchar2(20), stamp varchar2(20))"));
    run(*s, QStringLiteral("create table ct_trg_log (seq number(6), ev varchar2(1), old_name varchar2(20), new_name varchar2(20))"));
    run(*s, QStringLiteral("create or replace trigger ct_trg_bi before insert or update on ct_trg for each row\n"
                           "begin\n  :new.stamp := 'S' || :new.id;\nend;"));
    // :old is NULL on insert and :new is NULL on delete, which gives the empty columns in I||ann
    // and D|annx|. The sequence number is the log's current row count plus one, so within the
    // two-row update the second firing must already see the first one's log row.
    run(*s, QStringLiteral("create or replace trigger ct_trg_au after insert or update or delete on ct_trg for each row\n"
                           "declare\n  e varchar2(1);\nbegin\n"
                           "  if inserting then e := 'I'; elsif updating then e := 'U'; else e := 'D'; end if;\n"
                           "  insert into ct_trg_log values ((select count(*) from ct_trg_log) + 1, e, :old.name, :new.name);\n"
                           "end;"));
    // fires only when the name is assigned, and only for large ids
    run(*s, QStringLiteral("create or replace trigger ct_trg_bn before update of name on ct_trg for each row\n"
                           "when (new.id > 100)\nbegin\n  :new.name := :new.name || '!';\nend;"));
    run(*s, QStringLiteral("insert into ct_trg (id, name) values (1, 'ann')"));
    // INSERT with a SELECT must fire the row triggers just as VALUES does.
    run(*s, QStringLiteral("insert into ct_trg (id, name) select 200, 'bob' from dual"));
    run(*s, QStringLiteral("update ct_trg set name = name || 'x'"));
    // The name is not assigned, yet the AFTER trigger still fires and logs annx as both old and
    // new name. The BEFORE trigger also replaces 'kept' with S1.
    run(*s, QStringLiteral("update ct_trg set stamp = 'kept' where id = 1"));
    run(*s, QStringLiteral("delete from ct_trg where id = 1"));
    s->Commit();

    auto other = logon();
    EXPECT_EQ(queryRows(*other, QStringLiteral("select id, name, stamp from ct_trg order by id")),
              QStringLiteral("200|bobx!|S200"));
    EXPECT_EQ(queryRows(*other, QStringLiteral("select ev, old_name, new_name from ct_trg_log order by seq")),
              QStringLiteral("I||ann;I||bob;U|ann|annx;U|bob|bobx!;U|annx|annx;D|annx|"));
    run(*s, QStringLiteral("drop table ct_trg"));
    run(*s, QStringLiteral("drop table ct_trg_log"));
}

// Switches the trigger off in two ways, by its own name and through its table, with one insert
// after each switch. Ids 1 and 3 are inserted while it is off and keep an empty stamp; ids 2 and 4
// are stamped.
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
    // The dictionary stores unquoted names in upper case, so the lookup must use CT_TRD_BI. It
    // confirms that the table-wide switch changes the status of the trigger itself.
    EXPECT_EQ(queryRows(*s, QStringLiteral("select status from user_triggers where trigger_name = 'CT_TRD_BI'")),
              QStringLiteral("DISABLED"));
    run(*s, QStringLiteral("insert into ct_trd (id) values (3)"));
    run(*s, QStringLiteral("alter table ct_trd enable all triggers"));
    run(*s, QStringLiteral("insert into ct_trd (id) values (4)"));
    s->Commit();
    auto other = logon();
    EXPECT_EQ(queryRows(*other, QStringLiteral("select id, stamp from ct_trd order by id")),
              QStringLiteral("1|;2|by trigger;3|;4|by trigger"));
    run(*s, QStringLiteral("drop table ct_trd"));
}

// A trigger another session creates or drops holds at the next run of a
// statement this session ran before.
TEST_P(DriverContract, TriggersOfAnotherSessionHoldAtTheNextRun) {
    auto s = logon();
    auto other = logon();
    tryRun(*s, QStringLiteral("drop table ct_trx"));
    run(*s, QStringLiteral("create table ct_trx (id number(6), stamp varchar2(20))"));
    // The same text is run three times by the other session. Keeping it identical matters, because
    // the case is about a statement that session has already run, not about a new one.
    const QString insert = QStringLiteral("insert into ct_trx (id) values (1)");
    run(*other, insert);
    run(*s, QStringLiteral("create or replace trigger ct_trx_bi before insert on ct_trx for each row\n"
                           "begin\n  :new.stamp := 'by trigger';\nend;"));
    run(*other, insert);
    run(*s, QStringLiteral("drop trigger ct_trx_bi"));
    run(*other, insert);
    other->Commit();
    // The three rows share one id, so they are told apart by the stamp alone: NULL before the
    // trigger existed and after it was dropped, stamped in between. Sorting by the replaced value
    // keeps the expected text independent of the order in which rows are returned.
    EXPECT_EQ(queryRows(*s, QStringLiteral("select nvl(stamp, '-') from ct_trx order by 1")),
              QStringLiteral("-;-;by trigger"));
    run(*s, QStringLiteral("drop table ct_trx"));
}

// A trigger error must undo its whole statement but not the transaction, so the row inserted
// earlier can still be committed.
TEST_P(DriverContract, AnErrorInATriggerFailsOnlyItsStatement) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_tre"));
    run(*s, QStringLiteral("create table ct_tre (id number(6))"));
    run(*s, QStringLiteral("create or replace trigger ct_tre_bi before insert on ct_tre for each row\n"
                           "begin\n  if :new.id < 0 then\n    raise_application_error(-20077, 'negative id');\n  end if;\nend;"));
    run(*s, QStringLiteral("insert into ct_tre values (1)"));
    // The first source row, 2, is acceptable and the second, -3, raises the error. Row 2 must
    // vanish with it, which a single-row insert could not show.
    const Failure f = failureOf(*s, QStringLiteral("insert into ct_tre select 2 from dual union all select -3 from dual"));
    // The trigger raises -20077, while ErrorCode gives the number without its sign. The message
    // must carry the raised text and also the ORA-04088 line naming the trigger.
    EXPECT_EQ(f.code, 20077);
    EXPECT_TRUE(f.message.contains(QStringLiteral("negative id"))) << f.message.toStdString();
    EXPECT_TRUE(f.message.contains(QStringLiteral("ORA-04088: error during execution of trigger"))) << f.message.toStdString();
    EXPECT_TRUE(f.message.contains(QStringLiteral("CT_TRE_BI"))) << f.message.toStdString();
    s->Commit();
    auto other = logon();
    EXPECT_EQ(queryRows(*other, QStringLiteral("select id from ct_tre")), QStringLiteral("1"))
        << "the failed statement is undone, the one before it is kept";
    run(*s, QStringLiteral("drop table ct_tre"));
}

// Takes one foreign key through enabled, disabled, enabled without validation and fully validated,
// checking at the stages both what the dictionary reports and which rows are accepted. Enforcement
// of new rows and validation of existing ones are separate properties.
TEST_P(DriverContract, DisabledForeignKeysAreNotEnforcedAndEnablingChecksTheRows) {
    auto s = logon();
    // The child goes first, here and at the end, because a parent table cannot simply be dropped
    // while a foreign key refers to it.
    tryRun(*s, QStringLiteral("drop table ct_chi"));
    tryRun(*s, QStringLiteral("drop table ct_par"));
    run(*s, QStringLiteral("create table ct_par (id number(6), constraint ct_par_pk primary key (id))"));
    run(*s, QStringLiteral("create table ct_chi (id number(6), par number(6), "
                           "constraint ct_chi_fk foreign key (par) references ct_par (id))"));
    // Reads the dictionary afresh on every call, so it reflects the latest ALTER. The columns are
    // status, validation, referenced constraint and delete rule, as in
    // ENABLED|VALIDATED|CT_PAR_PK|NO ACTION.
    auto state = [&] {
        return queryRows(*s, QStringLiteral("select status, validated, r_constraint_name, delete_rule from user_constraints "
                                       "where constraint_name = 'CT_CHI_FK'"));
    };
    run(*s, QStringLiteral("insert into ct_par values (1)"));
    run(*s, QStringLiteral("insert into ct_chi values (1, 1)"));
    Failure f = failureOf(*s, QStringLiteral("insert into ct_chi values (2, 9)"));
    EXPECT_EQ(f.code, 2291);
    // Oracle puts the schema name before the constraint name. Matching from the dot onwards keeps
    // the check independent of the user the test logs on as.
    EXPECT_TRUE(f.message.contains(QStringLiteral(".CT_CHI_FK) violated - parent key not found"))) << f.message.toStdString();
    f = failureOf(*s, QStringLiteral("delete from ct_par"));
    EXPECT_EQ(f.code, 2292);
    EXPECT_TRUE(f.message.contains(QStringLiteral(".CT_CHI_FK) violated - child record found"))) << f.message.toStdString();
    EXPECT_EQ(state(), QStringLiteral("ENABLED|VALIDATED|CT_PAR_PK|NO ACTION"));

    run(*s, QStringLiteral("alter table ct_chi disable constraint ct_chi_fk"));
    EXPECT_EQ(state(), QStringLiteral("DISABLED|NOT VALIDATED|CT_PAR_PK|NO ACTION"));
    // The same row was refused with 2291 above. It is now accepted and leaves an orphan, par 9,
    // for the enable attempts that follow.
    run(*s, QStringLiteral("insert into ct_chi values (2, 9)"));
    // Plain ENABLE also validates the existing rows, so the orphan makes it fail with 2298.
    f = failureOf(*s, QStringLiteral("alter table ct_chi enable constraint ct_chi_fk"));
    EXPECT_EQ(f.code, 2298);
    EXPECT_TRUE(f.message.contains(QStringLiteral("CT_CHI_FK"))) << f.message.toStdString();
    EXPECT_EQ(state(), QStringLiteral("DISABLED|NOT VALIDATED|CT_PAR_PK|NO ACTION")) << "a failed enable leaves it disabled";

    // NOVALIDATE accepts the orphan already stored but enforces the key from now on, so the insert
    // with par 8 is refused while row 2 stays.
    run(*s, QStringLiteral("alter table ct_chi enable novalidate constraint ct_chi_fk"));
    EXPECT_EQ(state(), QStringLiteral("ENABLED|NOT VALIDATED|CT_PAR_PK|NO ACTION"));
    EXPECT_EQ(failureOf(*s, QStringLiteral("insert into ct_chi values (3, 8)")).code, 2291) << "new rows are checked";
    // The orphan has to go before ENABLE VALIDATE, which checks the stored rows again and would
    // otherwise fail as before.
    run(*s, QStringLiteral("delete from ct_chi where id = 2"));
    run(*s, QStringLiteral("alter table ct_chi enable validate constraint ct_chi_fk"));
    EXPECT_EQ(state(), QStringLiteral("ENABLED|VALIDATED|CT_PAR_PK|NO ACTION"));
    s->Commit();
    auto other = logon();
    EXPECT_EQ(queryRows(*other, QStringLiteral("select id, par from ct_chi order by id")), QStringLiteral("1|1"));
    run(*s, QStringLiteral("drop table ct_chi"));
    run(*s, QStringLiteral("drop table ct_par"));
}

// Runs the same insert of id 1 with the key enabled, disabled and enabled again. Disabling lets a
// duplicate in, and the key can return only once that duplicate is gone.
TEST_P(DriverContract, DisabledPrimaryKeysTakeDuplicatesAndRefuseToComeBackOverThem) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_pk"));
    run(*s, QStringLiteral("create table ct_pk (id number(6), name varchar2(10), constraint ct_pk_pk primary key (id))"));
    run(*s, QStringLiteral("insert into ct_pk values (1, 'a')"));
    Failure f = failureOf(*s, QStringLiteral("insert into ct_pk values (1, 'b')"));
    EXPECT_EQ(f.code, 1);
    EXPECT_TRUE(f.message.contains(QStringLiteral(".CT_PK_PK) violated"))) << f.message.toStdString();
    // Here the key is addressed by its kind and further down by its name; both forms must reach
    // the same constraint.
    run(*s, QStringLiteral("alter table ct_pk disable primary key"));
    run(*s, QStringLiteral("insert into ct_pk values (1, 'b')"));
    f = failureOf(*s, QStringLiteral("alter table ct_pk enable constraint ct_pk_pk"));
    EXPECT_EQ(f.code, 2437);
    EXPECT_TRUE(f.message.contains(QStringLiteral("CT_PK_PK"))) << f.message.toStdString();
    EXPECT_EQ(queryRows(*s, QStringLiteral("select status from user_constraints where constraint_name = 'CT_PK_PK'")),
              QStringLiteral("DISABLED"));
    run(*s, QStringLiteral("delete from ct_pk where name = 'b'"));
    run(*s, QStringLiteral("alter table ct_pk enable constraint ct_pk_pk"));
    // A successful ALTER alone would not prove enforcement, so another duplicate is tried and must
    // fail with ORA-00001, reported as code 1.
    EXPECT_EQ(failureOf(*s, QStringLiteral("insert into ct_pk values (1, 'c')")).code, 1);
    s->Commit();
    auto other = logon();
    EXPECT_EQ(queryRows(*other, QStringLiteral("select id, name from ct_pk")), QStringLiteral("1|a"));
    run(*s, QStringLiteral("drop table ct_pk"));
}

// One parent delete meets two child tables with different delete rules. Removing parent 1 deletes
// row 10 from ct_cas, but in ct_nul row 10 stays with an empty top. The rows under parent 2 must
// be untouched in both.
TEST_P(DriverContract, DeletesCascadeOrSetNullAsTheKeySays) {
    auto s = logon();
    // The tables are listed with the children before ct_top, so the foreign keys are gone by the
    // time the parent is dropped.
    for (const char *t : {"ct_cas", "ct_nul", "ct_top"})
        tryRun(*s, QStringLiteral("drop table %1").arg(QLatin1String(t)));
    run(*s, QStringLiteral("create table ct_top (id number(6) primary key)"));
    run(*s, QStringLiteral("create table ct_cas (id number(6), top number(6), "
                           "constraint ct_cas_fk foreign key (top) references ct_top (id) on delete cascade)"));
    run(*s, QStringLiteral("create table ct_nul (id number(6), top number(6), "
                           "constraint ct_nul_fk foreign key (top) references ct_top (id) on delete set null)"));
    run(*s, QStringLiteral("insert into ct_top select 1 from dual union all select 2 from dual"));
    run(*s, QStringLiteral("insert into ct_cas select 10, 1 from dual union all select 20, 2 from dual"));
    run(*s, QStringLiteral("insert into ct_nul select 10, 1 from dual union all select 20, 2 from dual"));
    run(*s, QStringLiteral("delete from ct_top where id = 1"));
    s->Commit();
    auto other = logon();
    EXPECT_EQ(queryRows(*other, QStringLiteral("select id, top from ct_cas order by id")), QStringLiteral("20|2"));
    EXPECT_EQ(queryRows(*other, QStringLiteral("select id, top from ct_nul order by id")), QStringLiteral("10|;20|2"));
    EXPECT_EQ(queryRows(*other, QStringLiteral("select constraint_name, delete_rule from user_constraints "
                                          "where constraint_name in ('CT_CAS_FK', 'CT_NUL_FK') order by 1")),
              QStringLiteral("CT_CAS_FK|CASCADE;CT_NUL_FK|SET NULL"));
    for (const char *t : {"ct_cas", "ct_nul", "ct_top"})
        run(*s, QStringLiteral("drop table %1").arg(QLatin1String(t)));
}
