// Driver contract: how deep statements and calls nest, and what a failure
// leaves of the transaction (deferred keys, a failed block, savepoints).
#include "contract.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace vesk::db;
using contractcase::codeOf;

// Provokes server errors on a live session and checks both the error code and what is left in the
// tables. Each test logs on, drops tables left by an earlier run, builds its own, and then reads
// the result through a second session, which sees only committed rows. The statements run in order
// on one session, so an open transaction carries over from one check to the next until a commit, a
// rollback or DDL ends it. Being parameterised, the same expectations hold for each driver the
// suite is instantiated with.
TEST_P(DriverContract, RecursionEndsWithAnErrorAndTheSessionGoesOn) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_rec"));
    run(*s, QStringLiteral("create table ct_rec (n number)"));
    // each level a statement: Oracle stops at 50 recursive SQL levels
    run(*s, QStringLiteral("create or replace function ct_rec_sql(n number) return number is r number;\n"
                           "begin\n  if n <= 0 then return 0; end if;\n"
                           "  select ct_rec_sql(n - 1) + 1 into r from dual;\n  return r;\nend;"));
    // Each level adds 1 to the result of the one below and level 0 returns 0, so the result equals
    // the depth: 20 nested selects stay under the limit of 50, 1000 do not.
    EXPECT_EQ(queryRows(*s, QStringLiteral("select ct_rec_sql(20) from dual")), QStringLiteral("20"));
    EXPECT_EQ(codeOf(*s, QStringLiteral("select ct_rec_sql(1000) from dual")), 36);
    // calls without a statement between them go far deeper
    run(*s, QStringLiteral("create or replace function ct_rec_call(n number) return number is\n"
                           "begin\n  if n <= 0 then return 0; end if;\n  return ct_rec_call(n - 1) + 1;\nend;"));
    EXPECT_EQ(queryRows(*s, QStringLiteral("select ct_rec_call(1000) from dual")), QStringLiteral("1000"));
    // a statement trigger that fires itself
    run(*s, QStringLiteral("create or replace trigger ct_rec_ai after insert on ct_rec\n"
                           "begin\n  insert into ct_rec values (2);\nend;"));
    EXPECT_EQ(codeOf(*s, QStringLiteral("insert into ct_rec values (1)")), 36);
    // The trigger has to go first, or the next insert would recurse into error 36 again.
    run(*s, QStringLiteral("drop trigger ct_rec_ai"));
    run(*s, QStringLiteral("insert into ct_rec values (3)"));
    s->Commit();
    auto other = logon();
    // Only 3 is there: neither the 1 of the failed insert nor any 2 from its trigger survived.
    EXPECT_EQ(queryRows(*other, QStringLiteral("select n from ct_rec")), QStringLiteral("3"));
    run(*s, QStringLiteral("drop table ct_rec"));
    run(*s, QStringLiteral("drop function ct_rec_sql"));
    run(*s, QStringLiteral("drop function ct_rec_call"));
}

TEST_P(DriverContract, ADeferredKeyBrokenAtCommitRollsTheTransactionBack) {
    auto s = logon();
    // Child before parent, as Oracle refuses to drop a table that a foreign key still references.
    tryRun(*s, QStringLiteral("drop table ct_dfc"));
    tryRun(*s, QStringLiteral("drop table ct_dfp"));
    run(*s, QStringLiteral("create table ct_dfp (id number(6) constraint ct_dfp_pk primary key)"));
    run(*s, QStringLiteral("create table ct_dfc (id number(6), par number(6), constraint ct_dfc_fk foreign key (par) "
                           "references ct_dfp (id) deferrable initially deferred)"));
    EXPECT_EQ(queryRows(*s, QStringLiteral("select deferred from all_constraints where constraint_name = 'CT_DFC_FK'")),
              QStringLiteral("DEFERRED"));
    // The primary key was declared without a deferrable clause, so it shows the default beside the
    // deferred key.
    EXPECT_EQ(queryRows(*s, QStringLiteral("select deferred from all_constraints where constraint_name = 'CT_DFP_PK'")),
              QStringLiteral("IMMEDIATE"));
    // the parent may come later in the same transaction
    run(*s, QStringLiteral("insert into ct_dfc values (1, 1)"));
    run(*s, QStringLiteral("insert into ct_dfp values (1)"));
    s->Commit();
    // A valid row, put in the doomed transaction to show that it is lost along with the bad one.
    run(*s, QStringLiteral("insert into ct_dfp values (2)"));
    // Parent 9 does not exist, yet the insert itself passes, because the key is checked only at
    // commit.
    run(*s, QStringLiteral("insert into ct_dfc values (2, 9)"));
    try {
        s->Commit();
        ADD_FAILURE() << "a commit over a broken deferred key";
    } catch (const EOracleError &e) {
        // 2091 reports the rollback, not the broken key, so the constraint has to be found by its
        // name in the message text.
        EXPECT_EQ(e.ErrorCode(), 2091);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("CT_DFC_FK"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(s->InTransaction());
    // the whole transaction is gone, and the session goes on
    auto other = logon();
    // Parent 2 would make this 2 had the rollback taken only the offending child row.
    EXPECT_EQ(queryRows(*other, QStringLiteral("select count(*) from ct_dfp")), QStringLiteral("1"));
    EXPECT_EQ(queryRows(*other, QStringLiteral("select count(*) from ct_dfc")), QStringLiteral("1"));
    run(*s, QStringLiteral("insert into ct_dfc values (3, 1)"));
    EXPECT_EQ(codeOf(*s, QStringLiteral("commit")), 0);
    // a disabled and enabled key stays deferred
    run(*s, QStringLiteral("alter table ct_dfc disable constraint ct_dfc_fk"));
    // Enabling checks the rows already stored; (1, 1) and (3, 1) both have parent 1, so it
    // succeeds.
    run(*s, QStringLiteral("alter table ct_dfc enable constraint ct_dfc_fk"));
    EXPECT_EQ(queryRows(*s, QStringLiteral("select deferred from all_constraints where constraint_name = 'CT_DFC_FK'")),
              QStringLiteral("DEFERRED"));
    run(*s, QStringLiteral("drop table ct_dfc"));
    run(*s, QStringLiteral("drop table ct_dfp"));
}

TEST_P(DriverContract, ABlockThatFailsUndoesItsOwnWorkOnly) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_atom"));
    run(*s, QStringLiteral("create table ct_atom (n number)"));
    // Reads through the session under test, so its uncommitted rows count too; the order by keeps
    // the joined text stable.
    auto rows = [&] { return queryRows(*s, QStringLiteral("select n from ct_atom order by n")); };
    run(*s, QStringLiteral("insert into ct_atom values (1)"));
    EXPECT_EQ(codeOf(*s, QStringLiteral("begin insert into ct_atom values (2); raise_application_error(-20001, 'x'); end;")),
              20001);
    EXPECT_EQ(rows(), QStringLiteral("1")) << "the block's row is undone, the one before it kept";
    // Row 1 is still uncommitted, so undoing the block must not end the transaction it belongs to.
    EXPECT_TRUE(s->InTransaction());
    // what the block committed stays; what it did after is undone
    EXPECT_EQ(codeOf(*s, QStringLiteral("begin insert into ct_atom values (3); commit; insert into ct_atom values (4);\n"
                                         "  raise_application_error(-20001, 'x'); end;")),
              20001);
    // Proves that 1 and 3 were committed by the block: a rollback would otherwise remove them.
    run(*s, QStringLiteral("rollback"));
    EXPECT_EQ(rows(), QStringLiteral("1;3"));
    // a handled error undoes nothing
    run(*s, QStringLiteral("begin insert into ct_atom values (5); raise no_data_found; exception when no_data_found then null; end;"));
    EXPECT_EQ(rows(), QStringLiteral("1;3;5"));
    // savepoints within the block, and one it never set
    run(*s, QStringLiteral("begin savepoint a; insert into ct_atom values (6); rollback to a; end;"));
    EXPECT_EQ(rows(), QStringLiteral("1;3;5"));
    EXPECT_EQ(codeOf(*s, QStringLiteral("rollback to ct_never_set")), 1086);
    // The failing rollback takes row 7 with it, while row 5, still uncommitted from an earlier
    // block, stays.
    EXPECT_EQ(codeOf(*s, QStringLiteral("begin insert into ct_atom values (7); rollback to ct_never_set; end;")), 1086);
    EXPECT_EQ(rows(), QStringLiteral("1;3;5"));
    s->Commit();
    auto other = logon();
    EXPECT_EQ(queryRows(*other, QStringLiteral("select n from ct_atom order by n")), QStringLiteral("1;3;5"));
    run(*s, QStringLiteral("drop table ct_atom"));
}

// A write that waits for another session's lock is broken as any statement
// is, and the session goes on. (The local database has one writer per schema:
// there any write waits for another session's open transaction on the schema.)
TEST_P(DriverContract, AWriteWaitingForAnotherSessionIsBroken) {
    auto s = logon();
    auto holder = logon();
    tryRun(*s, QStringLiteral("drop table ct_wait"));
    run(*s, QStringLiteral("create table ct_wait (id number(6), n number(6))"));
    run(*s, QStringLiteral("insert into ct_wait values (1, 0)"));
    // Without this commit the holder would not see the row, and its update would match nothing and
    // lock no row.
    s->Commit();
    run(*holder, QStringLiteral("update ct_wait set n = 1 where id = 1"));
    // Set before the worker starts, since two threads then use the session: the worker executes
    // while this one calls Busy and BreakExecution.
    s->ThreadSafe = true;
    // -1 means the update has not returned yet; codeOf gives 0 for success or the error's code.
    std::atomic<int> code{-1};
    std::thread worker([&] {
        code = codeOf(*s, QStringLiteral("update ct_wait set n = 2 where id = 1"));
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (code.load() == -1 && std::chrono::steady_clock::now() < deadline) {
        // The worker may not have started its call yet, so the break is sent only while the
        // session is busy, and again every 20 ms until the code changes.
        if (s->Busy())
            s->BreakExecution();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The lambda holds s and code by reference, so the worker must end before either is used here
    // again.
    worker.join();
    EXPECT_EQ(code.load(), 1013);
    // Releases the row lock; otherwise the next update would wait just as the broken one did.
    holder->Rollback();
    run(*s, QStringLiteral("update ct_wait set n = 3 where id = 1"));
    s->Commit();
    EXPECT_EQ(queryRows(*holder, QStringLiteral("select n from ct_wait")), QStringLiteral("3"));
    run(*s, QStringLiteral("drop table ct_wait"));
}
