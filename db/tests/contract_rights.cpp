// Driver contract: whose rights a stored unit runs with (AUTHID DEFINER, the
// default, or AUTHID CURRENT_USER), and how SQL names a stored function
// (owner.f, a bare f, owner.f() from another user's block).
#include "contract.h"

using namespace vesk::db;

namespace {

using namespace contractcase;

// The cases of a table with %1 standing for the owner's name.
void checkAll(TOracleSession &s, const std::vector<Expect> &cases, const QString &owner) {
    // Replacing the marker covers a text that names the owner several times and leaves one without
    // %1 as it is, where QString::arg would warn about a missing marker. A lone % of a LIKE
    // pattern is not touched either.
    for (const Expect &c : cases) {
        // The finished text is kept in a named QByteArray because the Expect built from it holds
        // only the pointer from constData(); the bytes have to stay alive until check returns.
        const QByteArray sql = QString::fromUtf8(c.sql).replace(QStringLiteral("%1"), owner).toUtf8();
        check(s, {sql.constData(), c.rows, c.code});
    }
}

} // namespace

// An invoker-rights unit resolves the names of its statements as its caller
// and with its caller's rights; a definer-rights one as its owner; an
// invoker-rights unit called from a definer-rights unit as that unit's owner.
TEST_P(DriverContract, InvokerRightsUnitsReadTheCallersTables) {
    auto s = logon();
    auto other = logonOther();
    // The skip stands before the first DDL, so a target with one user is left as it was.
    if (!other)
        GTEST_SKIP() << "the target has no second user";
    // The name goes into double quotes in one case below, and a quoted name is matched letter for
    // letter, so it has to be in the upper case in which Oracle keeps an ordinary user name.
    const QString me = s->LogonUsername.toUpper();
    // Leftovers of an interrupted run would make the plain CREATE TABLE statements fail. The drops
    // run in both schemas because both get a ct_ir, and they go through tryRun since on a first
    // run there is nothing to drop.
    for (const char *drop : {"drop function ct_ir_f", "drop function ct_ir_q", "drop function ct_dr_g",
                             "drop function ct_ir_nest", "drop package ct_ir_p", "drop table ct_ir"}) {
        tryRun(*s, QString::fromLatin1(drop));
        tryRun(*other, QString::fromLatin1(drop));
    }
    // Both users get a table of the same name, and its single row says whose it is. The text a
    // function returns therefore tells which schema its bare ct_ir was resolved in.
    run(*s, QStringLiteral("create table ct_ir (v varchar2(10))"));
    run(*s, QStringLiteral("insert into ct_ir values ('owner')"));
    // The owner's row has to be committed before the second session can read it through the
    // owner's units.
    s->Commit();
    run(*other, QStringLiteral("create table ct_ir (v varchar2(10))"));
    run(*other, QStringLiteral("insert into ct_ir values ('caller')"));
    other->Commit();
    // The body is shared by the invoker-rights function, the definer-rights one and the packaged
    // one, so their results can differ only through AUTHID. It starts after the word "is" and ends
    // with the function's own "end;".
    const char *body = "  r varchar2(10);\nbegin\n  select v into r from ct_ir;\n  return r;\nend;";
    run(*s, QStringLiteral("create or replace function ct_ir_f return varchar2 authid current_user is\n") + QLatin1String(body));
    run(*s, QStringLiteral("create or replace function ct_dr_g return varchar2 authid definer is\n") + QLatin1String(body));
    // Here the table is named with its owner, so the name means the same table for everyone and
    // only the rights on it can make a call fail.
    run(*s, QStringLiteral("create or replace function ct_ir_q return varchar2 authid current_user is\n  r varchar2(10);\n"
                           "begin\n  select v into r from %1.ct_ir;\n  return r;\nend;").arg(me));
    // Without an AUTHID clause this unit has definer rights. It calls ct_ir_f, which then sees the
    // owner as its invoker even when another user started the call.
    run(*s, QStringLiteral("create or replace function ct_ir_nest return varchar2 is\nbegin\n  return ct_ir_f;\nend;"));
    // The AUTHID clause belongs to the package specification; the body created next has none and
    // follows it.
    run(*s, QStringLiteral("create or replace package ct_ir_p authid current_user as\n  function f return varchar2;\nend;"));
    // The shared body closes only the function, so one more "end;" is appended to close the
    // package body.
    run(*s, QStringLiteral("create or replace package body ct_ir_p as\n  function f return varchar2 is\n") + QLatin1String(body) +
                QStringLiteral("\nend;"));
    // Only EXECUTE is granted. The second user has no right on the owner's table yet, which is
    // what the 942 cases below depend on.
    for (const char *unit : {"ct_ir_f", "ct_dr_g", "ct_ir_q", "ct_ir_nest", "ct_ir_p"})
        run(*s, QStringLiteral("grant execute on %1 to %2").arg(QLatin1String(unit), other->LogonUsername));
    // Called by the second user, ct_ir_f finds that user's row and gives "caller", while
    // ct_ir_nest runs the same function as the owner and gives "owner". ct_ir_q may be executed
    // but fails with 942 on the table inside it, just as the direct SELECT does.
    checkAll(*other,
             {
                 {"select %1.ct_ir_f() from dual", "caller", 0},
                 {"select %1.ct_dr_g() from dual", "owner", 0},
                 {"select %1.ct_ir_p.f() from dual", "caller", 0},
                 {"select %1.ct_ir_nest() from dual", "owner", 0},
                 // the caller's rights: the owner's table named by its owner, no grant on it
                 {"select %1.ct_ir_q() from dual", nullptr, 942},
                 {"select count(*) from \"%1\".ct_ir", nullptr, 942},
             },
             me);
    // When the owner calls, invoker and definer are the same user, so the four functions agree on
    // "owner". The dictionary case checks that the AUTHID clause is kept in the stored source.
    checkAll(*s,
             {
                 {"select ct_ir_f() || ' ' || ct_dr_g() || ' ' || ct_ir_p.f() || ' ' || ct_ir_q() from dual",
                  "owner owner owner owner", 0},
                 {"select count(*) from user_source where name = 'CT_IR_F' and upper(text) like '%AUTHID CURRENT_USER%'", "1", 0},
             },
             me);
    // This grant is the one thing that changes before ct_ir_q is called again, so its move from
    // 942 to "owner" comes from the caller's right on the table.
    run(*s, QStringLiteral("grant select on ct_ir to ") + other->LogonUsername);
    // The block gets "caller" from the function and inserts "caller2" into the caller's own ct_ir,
    // so the last query finds two rows there and none of the owner's.
    checkAll(*other,
             {
                 {"select %1.ct_ir_q() from dual", "owner", 0},
                 {"declare\n  r varchar2(10);\nbegin\n  r := %1.ct_ir_f;\n  insert into ct_ir values (r || '2');\nend;", "", 0},
                 {"select v from ct_ir order by v", "caller;caller2", 0},
             },
             me);
    // With the caller's table gone, a bare ct_ir must not fall back to the owner's, although
    // SELECT on that one is now granted. The definer-rights function goes on reading its owner's
    // table.
    run(*other, QStringLiteral("drop table ct_ir"));
    EXPECT_EQ(codeOf(*other, QStringLiteral("select %1.ct_ir_f() from dual").arg(me)), 942)
        << "the caller has no table of that name";
    EXPECT_EQ(codeOf(*other, QStringLiteral("select count(*) from ct_ir")), 942) << "nor finds the owner's by that name";
    EXPECT_EQ(queryRows(*other, QStringLiteral("select %1.ct_dr_g() from dual").arg(me)), QStringLiteral("owner"));
    for (const char *drop : {"drop function ct_ir_f", "drop function ct_ir_q", "drop function ct_dr_g",
                             "drop function ct_ir_nest", "drop package ct_ir_p", "drop table ct_ir"})
        run(*s, QString::fromLatin1(drop));
}

// A stored function named without brackets (owner.f, or a bare f where no
// column has that name) is called; another user needs EXECUTE on it alone.
TEST_P(DriverContract, StoredFunctionsAreCalledHoweverSqlNamesThem) {
    // A missing second user does not end this test at once: the owner's half runs first and the
    // skip comes after it.
    auto s = logon();
    auto other = logonOther();
    tryRun(*s, QStringLiteral("drop function ct_nf"));
    tryRun(*s, QStringLiteral("drop table ct_nf_t"));
    run(*s, QStringLiteral("create or replace function ct_nf return varchar2 is\nbegin\n  return 'f';\nend;"));
    // The column has the function's name and its row holds "column" where the function returns
    // "f", so each result shows which of the two the name was taken for.
    run(*s, QStringLiteral("create table ct_nf_t (id number, ct_nf varchar2(10))"));
    run(*s, QStringLiteral("insert into ct_nf_t values (1, 'column')"));
    s->Commit();
    const QString me = s->LogonUsername.toUpper();
    // A column wins over a function, also from an outer query: in (select ct_nf from dual) the
    // inner DUAL has no such column, but the enclosing ct_nf_t has, so the answer is "column" and
    // not "f". A name that is neither fails with 904, with or without brackets.
    checkAll(*s,
             {
                 {"select ct_nf from dual", "f", 0},
                 {"select ct_nf || ct_nf() || %1.ct_nf || %1.ct_nf() from dual", "ffff", 0},
                 {"select count(*) from dual where ct_nf = 'f'", "1", 0},
                 {"select ct_nf from ct_nf_t", "column", 0},
                 {"select id from ct_nf_t where ct_nf = 'column'", "1", 0},
                 {"select (select ct_nf from dual) from ct_nf_t", "column", 0},
                 {"select ct_nf_x from dual", nullptr, 904},
                 {"select %1.ct_nf_x() from dual", nullptr, 904},
             },
             me);
    if (!other)
        GTEST_SKIP() << "the target has no second user";
    tryRun(*other, QStringLiteral("drop table ct_nf_log"));
    run(*other, QStringLiteral("create table ct_nf_log (v varchar2(10))"));
    // Without EXECUTE the existing ct_nf fails with the same code as the missing ct_nf_x: 904 in
    // plain SQL, and 6550 in a block because the block does not compile. Nothing reaches ct_nf_log
    // here.
    checkAll(*other,
             {
                 {"select %1.ct_nf from dual", nullptr, 904},
                 {"select %1.ct_nf() from dual", nullptr, 904},
                 {"begin\n  insert into ct_nf_log values (%1.ct_nf());\nend;", nullptr, 6550},
                 {"begin\n  insert into ct_nf_log values (%1.ct_nf_x());\nend;", nullptr, 6550},
             },
             me);
    run(*s, QStringLiteral("grant execute on ct_nf to ") + other->LogonUsername);
    // The first block writes "f", "fx" and "f", the second "fy", which sorted gives "f;f;fx;fy". A
    // further row would mean that one of the refused blocks above had written something.
    checkAll(*other,
             {
                 {"select %1.ct_nf || %1.ct_nf() from dual", "ff", 0},
                 {"select count(*) from dual where %1.ct_nf = 'f'", "1", 0},
                 {"begin\n  insert into ct_nf_log values (%1.ct_nf());\n  insert into ct_nf_log select %1.ct_nf || 'x' from dual;\n"
                  "  insert into ct_nf_log values (%1.ct_nf);\nend;", "", 0},
                 {"declare\n  r varchar2(10) := %1.ct_nf();\nbegin\n  insert into ct_nf_log values (r || 'y');\nend;", "", 0},
                 {"select v from ct_nf_log order by v", "f;f;fx;fy", 0},
             },
             me);
    run(*other, QStringLiteral("drop table ct_nf_log"));
    run(*s, QStringLiteral("drop function ct_nf"));
    run(*s, QStringLiteral("drop table ct_nf_t"));
}

// A trigger runs with its owner's rights: the table its body names is its
// owner's, whoever's statement fired it.
TEST_P(DriverContract, ATriggerWritesItsOwnersTable) {
    auto s = logon();
    auto other = logonOther();
    if (!other)
        GTEST_SKIP() << "the target has no second user";
    const QString me = s->LogonUsername.toUpper();
    // Dropping ct_tro also removes its trigger, so a trigger left by an earlier run needs no drop
    // of its own.
    tryRun(*s, QStringLiteral("drop table ct_tro"));
    tryRun(*s, QStringLiteral("drop table ct_tro_log"));
    tryRun(*other, QStringLiteral("drop table ct_tro_log"));
    run(*s, QStringLiteral("create table ct_tro (v varchar2(10))"));
    run(*s, QStringLiteral("create table ct_tro_log (v varchar2(10))"));
    // The second user has a log table of the same name, so a trigger body resolved in the wrong
    // schema would write there and be noticed by the count below.
    run(*other, QStringLiteral("create table ct_tro_log (v varchar2(10))"));
    run(*s, QStringLiteral("create or replace trigger ct_tro_ai after insert on ct_tro for each row\nbegin\n"
                           "  insert into ct_tro_log values (:new.v);\nend;"));
    // The grant covers ct_tro alone. The second user has no right on the owner's log, so the row
    // can get there only with the trigger owner's rights.
    run(*s, QStringLiteral("grant insert on ct_tro to ") + other->LogonUsername);
    run(*other, QStringLiteral("insert into %1.ct_tro values ('fired')").arg(me));
    // The trigger's row belongs to the transaction of the insert, so the owner's session sees it
    // only after this commit.
    other->Commit();
    EXPECT_EQ(queryRows(*s, QStringLiteral("select v from ct_tro_log")), QStringLiteral("fired"));
    EXPECT_EQ(queryRows(*other, QStringLiteral("select count(*) from ct_tro_log")), QStringLiteral("0"));
    run(*other, QStringLiteral("drop table ct_tro_log"));
    run(*s, QStringLiteral("drop table ct_tro"));
    run(*s, QStringLiteral("drop table ct_tro_log"));
}
