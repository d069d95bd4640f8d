// Driver contract: the query semantics every user meets: LIKE, the place of
// NULLs in a sort, scalar subqueries of one row, what a grouped query may
// select; and what follows the session's date format (indexes, autonomous units).
#include "contract.h"

using namespace vesk::db;

using contractcase::expectCases;

// LIKE compares case for case, on literals, columns and binds; ESCAPE takes
// the wildcards literally.
TEST_P(DriverContract, LikeIsCaseSensitive) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_like"));
    run(*s, QStringLiteral("create table ct_like (id number(3), name varchar2(20))"));
    // Rows 1 and 2 differ in case alone and row 3 starts in lower case. Row 4 holds both wildcards
    // as data; row 5 differs from it only where the underscore stands, which tells a literal
    // underscore from a wildcard.
    run(*s, QStringLiteral("insert into ct_like values (1, 'Smith')"));
    run(*s, QStringLiteral("insert into ct_like values (2, 'SMITH')"));
    run(*s, QStringLiteral("insert into ct_like values (3, 'smithers')"));
    run(*s, QStringLiteral("insert into ct_like values (4, 'A_B%')"));
    run(*s, QStringLiteral("insert into ct_like values (5, 'AxB%')"));
    // With an index on the column, a pattern with a fixed start such as 'S%' may be answered from
    // the index. The rows have to be the same as without it.
    run(*s, QStringLiteral("create index ct_like_name on ct_like (name)"));
    // NOT LIKE '%mith%' drops Smith and smithers and keeps SMITH, hence 2;4;5. Escaping the
    // underscore leaves row 4 alone, while escaping the percent sign leaves 4 and 5, since both
    // names end in a real one. ESCAPE must be one character (1425) and must stand before a
    // wildcard or itself (1424). The backslashes are doubled for C++; Oracle receives one.
    expectCases(*s, {
        {"select id from ct_like where name like 'S%' order by id", "1;2", 0},
        {"select id from ct_like where name like 's%' order by id", "3", 0},
        {"select id from ct_like where name like '%ith' order by id", "1", 0},
        {"select id from ct_like where name not like '%mith%' order by id", "2;4;5", 0},
        {"select id from ct_like where name like 'SMITH'", "2", 0},
        {"select id from ct_like where name like '_MITH'", "2", 0},
        {"select count(*) from dual where 'abc' like 'A%'", "0", 0},
        {"select count(*) from dual where 'abc' like 'a_c'", "1", 0},
        // one column against another
        {"select a.id from ct_like a, ct_like b where b.id = 1 and a.name like b.name || '%' order by a.id", "1", 0},
        // ESCAPE: the wildcard after it is a plain character
        {"select id from ct_like where name like 'A\\_B%' escape '\\' order by id", "4", 0},
        {"select id from ct_like where name like 'A_B\\%' escape '\\' order by id", "4;5", 0},
        {"select id from ct_like where name like 'A_B%' order by id", "4;5", 0},
        {"select id from ct_like where name like 'A\\xB%' escape '\\'", nullptr, 1424},
        {"select id from ct_like where name like 'A%' escape 'ab'", nullptr, 1425},
        // a number is compared as its text
        {"select count(*) from dual where 12.5 like '12%'", "1", 0},
        {"select count(*) from dual where null like '%'", "0", 0},
    });
    // a date is compared as the session's date format writes it
    run(*s, QStringLiteral("alter session set nls_date_format = 'DD-MON-RR'"));
    // Under this format 7 June 2002 is written 07-JUN-02, so '%JUN%' finds it and '%jun%' does
    // not. TO_DATE has its own format and is unaffected. NVL keeps the type of its first argument,
    // so its result is still a date and is written the same way.
    expectCases(*s, {
        {"select count(*) from dual where to_date('07.06.2002', 'DD.MM.YYYY') like '%JUN%'", "1", 0},
        {"select count(*) from dual where to_date('07.06.2002', 'DD.MM.YYYY') like '%jun%'", "0", 0},
        {"select count(*) from dual where nvl(to_date('07.06.2002', 'DD.MM.YYYY'), sysdate) like '07-%'", "1", 0},
    });
    TOracleQuery q(s.get());
    q.SQL = QStringLiteral("select id from ct_like where name like :p order by id");
    q.DeclareVariable(QStringLiteral("p"), otString);
    // With a bind the statement is parsed without its pattern, which comes only with the value.
    // '%MITH' fits SMITH but neither Smith nor smithers, so row 2 remains.
    q.SetVariable(QStringLiteral("p"), QStringLiteral("%MITH"));
    q.Execute();
    EXPECT_EQ(localtest::joinedRows(q), QStringLiteral("2"));
    run(*s, QStringLiteral("drop table ct_like"));
}

// NULLs sort last ascending and first descending; NULLS FIRST / LAST says
// otherwise; the same in an analytic ORDER BY and by position or alias.
TEST_P(DriverContract, NullsSortLastAscendingAndFirstDescending) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_nulls"));
    run(*s, QStringLiteral("create table ct_nulls (id number(3), v number(5), t varchar2(5))"));
    // The order of v is 3, 1, 2, unlike the order in which the rows go in, so a sort that did
    // nothing would show.
    run(*s, QStringLiteral("insert into ct_nulls values (1, 20, 'b')"));
    // Both sort columns are NULL in this row, which covers numbers and texts. In the expected rows
    // a NULL reads as empty text, as in '2|'.
    run(*s, QStringLiteral("insert into ct_nulls values (2, null, null)"));
    run(*s, QStringLiteral("insert into ct_nulls values (3, 10, 'a')"));
    // ROW_NUMBER by v numbers row 3 first, row 1 second and the NULL row third, which in id order
    // reads 1|2;2|3;3|1. PARTITION BY 1 puts all rows in one partition. ROWNUM outside the sorted
    // subquery cuts after the sort, so the NULL row falls away. The UNION ends in a bare separator
    // because its last row is NULL. In the grouped query the NULL group comes first when
    // descending: 2, then 1 for 'b' and 3 for 'a'.
    expectCases(*s, {
        {"select id from ct_nulls order by v", "3;1;2", 0},
        {"select id from ct_nulls order by v asc", "3;1;2", 0},
        {"select id from ct_nulls order by v desc", "2;1;3", 0},
        {"select id from ct_nulls order by v nulls first", "2;3;1", 0},
        {"select id from ct_nulls order by v desc nulls last", "1;3;2", 0},
        {"select id, t from ct_nulls order by 2, 1", "3|a;1|b;2|", 0},
        {"select id, v as w from ct_nulls order by w desc", "2|;1|20;3|10", 0},
        {"select t, id from ct_nulls order by t, id desc", "a|3;b|1;|2", 0},
        {"select id, row_number() over (order by v) from ct_nulls order by id", "1|2;2|3;3|1", 0},
        {"select id, row_number() over (order by v desc) from ct_nulls order by id", "1|2;2|1;3|3", 0},
        {"select id, rank() over (partition by 1 order by t nulls first) from ct_nulls order by id", "1|3;2|1;3|2", 0},
        {"select id from (select id, v from ct_nulls order by v) where rownum <= 2", "3;1", 0},
        {"select v from ct_nulls union select 15 from dual order by 1", "10;15;20;", 0},
        {"select max(id) from ct_nulls group by t order by t desc", "2;1;3", 0},
    });
    run(*s, QStringLiteral("drop table ct_nulls"));
}

// A scalar subquery of more than one row is ORA-01427 wherever it stands;
// IN, EXISTS, ANY and a subquery in FROM take many rows.
TEST_P(DriverContract, ScalarSubqueryOfManyRowsIsRefused) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_sub"));
    run(*s, QStringLiteral("create table ct_sub (id number(3), grp number(3), name varchar2(10))"));
    // Group 1 has two rows, group 2 one and group 3 none, so a subquery on grp can return too many
    // rows, exactly one or no row.
    run(*s, QStringLiteral("insert into ct_sub values (1, 1, 'one')"));
    run(*s, QStringLiteral("insert into ct_sub values (2, 1, 'two')"));
    run(*s, QStringLiteral("insert into ct_sub values (3, 2, 'three')"));
    // No row is not an error: the subquery is then NULL, which NVL replaces with 'none'. With b.id
    // = a.id + 1 each outer row finds one row at most, and id 3 finds none. With b.grp = a.grp the
    // outer rows of group 1 find two, which fails the whole query although row 3 alone would pass.
    // ROWNUM = 1 counts only rows that also have grp = 2, so it gives 'three'. The last two cases
    // belong together: the refused UPDATE has left the name as it was.
    expectCases(*s, {
        {"select (select name from ct_sub) from dual", nullptr, 1427},
        {"select id from ct_sub where id = (select id from ct_sub where grp = 1)", nullptr, 1427},
        {"select id from ct_sub where name = (select name from ct_sub where grp = 2)", "3", 0},
        {"select (select name from ct_sub where grp = 3) from dual", "", 0},
        {"select nvl((select name from ct_sub where id = 9), 'none') from dual", "none", 0},
        // correlated: one row for some outer rows, two for others
        {"select a.id, (select b.name from ct_sub b where b.id = a.id + 1) from ct_sub a order by a.id",
         "1|two;2|three;3|", 0},
        {"select a.id, (select b.name from ct_sub b where b.grp = a.grp) from ct_sub a order by a.id", nullptr, 1427},
        {"select id from ct_sub a where 'two' = (select b.name from ct_sub b where b.grp = a.grp) order by id", nullptr,
         1427},
        // an aggregate without GROUP BY is always one row
        {"select (select max(id) from ct_sub), (select count(*) from ct_sub) from dual", "3|3", 0},
        {"select (select name from ct_sub where rownum = 1 and grp = 2) from dual", "three", 0},
        // many rows where many are allowed
        {"select id from ct_sub where id in (select id from ct_sub where grp = 1) order by id", "1;2", 0},
        {"select count(*) from dual where exists (select id from ct_sub)", "1", 0},
        {"select count(*) from (select id from ct_sub)", "3", 0},
        {"select count(*) from (select name from ct_sub union select 'x' from dual)", "4", 0},
        {"update ct_sub set name = (select name from ct_sub where grp = 1) where id = 3", nullptr, 1427},
        {"select name from ct_sub where id = 3", "three", 0},
    });
    run(*s, QStringLiteral("drop table ct_sub"));
}

// A grouped query selects, orders and filters by grouped expressions and
// aggregates only: ORA-00937 without GROUP BY, ORA-00979 with one.
TEST_P(DriverContract, GroupedQuerySelectsOnlyGroupedExpressions) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_grp"));
    run(*s, QStringLiteral("create table ct_grp (dept number(3), job varchar2(10), sal number(7))"));
    // Department 10 has two jobs and CLERK occurs in two departments, so neither column settles
    // the other and a job selected per department has no single value.
    run(*s, QStringLiteral("insert into ct_grp values (10, 'CLERK', 100)"));
    run(*s, QStringLiteral("insert into ct_grp values (10, 'BOSS', 300)"));
    run(*s, QStringLiteral("insert into ct_grp values (20, 'CLERK', 200)"));
    // MIN(job) is BOSS in department 10 and CLERK in 20, so HAVING keeps 20|200. dept * 2 +
    // SUM(sal) is 20 + 400 = 420 and 40 + 200 = 240, sorted 240;420. Constants need no grouping,
    // and neither does a subquery that uses no column of the outer query. COUNT(*) OVER () is
    // analytic and not an aggregate, so sal may stand beside it and all three rows remain. ORDER
    // BY may name a grouped column that is not selected.
    expectCases(*s, {
        {"select dept, count(*) from ct_grp", nullptr, 937},
        {"select job, sum(sal) from ct_grp group by dept", nullptr, 979},
        {"select dept, sum(sal) from ct_grp group by dept having min(job) = 'CLERK' order by dept", "20|200", 0},
        {"select dept from ct_grp group by dept having job = 'CLERK'", nullptr, 979},
        {"select dept, count(*) from ct_grp group by dept order by job", nullptr, 979},
        {"select dept, count(*) from ct_grp g group by dept order by g.dept desc", "20|1;10|2", 0},
        {"select g.dept, count(*) from ct_grp g group by g.dept order by 1", "10|2;20|1", 0},
        {"select dept + 1 d1, count(*) n from ct_grp group by dept order by d1", "11|2;21|1", 0},
        {"select dept * 2 + sum(sal) from ct_grp group by dept order by 1", "240;420", 0},
        {"select dept + sal from ct_grp group by dept + sal order by 1", "110;220;310", 0},
        {"select upper(job), count(*) from ct_grp group by upper(job) order by 1", "BOSS|1;CLERK|2", 0},
        {"select count(*), 'x', 5 from ct_grp", "3|x|5", 0},
        {"select count(*) from ct_grp where sal > 100", "2", 0},
        {"select dept, (select count(*) from ct_grp b where b.dept = 10) from ct_grp group by dept order by dept",
         "10|2;20|2", 0},
        {"select dept, row_number() over (order by dept) from ct_grp group by dept order by dept", "10|1;20|2", 0},
        {"select sal, count(*) over () from ct_grp order by sal", "100|3;200|3;300|3", 0},
        {"select distinct dept from ct_grp order by dept", "10;20", 0},
        {"select max(sal) from ct_grp group by dept order by dept", "300;200", 0},
    });
    run(*s, QStringLiteral("drop table ct_grp"));
}

// Operators, clauses, functions and tables Oracle does not know fail as Oracle
// fails them; a name in double quotes is a name, never a text.
TEST_P(DriverContract, WhatOracleDoesNotKnowIsRefused) {
    // The statements work on DUAL, whose one row holds 'X' in DUMMY, so there is nothing to create
    // or drop.
    auto s = logon();
    // The code follows from where parsing stops: a character outside the language is 911, the
    // second = of == stands where an expression is due (936), and LIMIT is taken as an alias of
    // DUAL, leaving the 1 over (933). A condition is no select-list value, so 1 = 1 misses its
    // FROM, and a bare value is no condition (920). The accepted cases guard against refusing too
    // much: ^= is an operator, brackets and NOT may nest, and "DUMMY" finds the column because its
    // name is stored in upper case.
    expectCases(*s, {
        {"select 5 % 2 from dual", nullptr, 911},
        {"select 5 | 2 from dual", nullptr, 911},
        {"select count(*) from dual where 1 == 1", nullptr, 936},
        {"select count(*) from dual where 1 ^= 2", "1", 0},
        {"select dummy from dual limit 1", nullptr, 933},
        {"select 1", nullptr, 923},
        {"select count(*) from dual where exists (select 1)", nullptr, 923},
        {"select count(*) from dual where 1 is not 2", nullptr, 908},
        {"select count(*) from dual where 'a' glob 'a*'", nullptr, 920},
        {"select count(*) from dual where 1", nullptr, 920},
        {"select count(*) from dual where dummy = 'X' and not 1", nullptr, 920},
        {"select count(*) from dual group by dummy having count(*)", nullptr, 920},
        {"select 1 = 1 from dual", nullptr, 923},
        {"select count(*) from dual where (dummy = 'X' or 1 = 2) and 3 between 1 and 5 and not (1 = 2) and "
         "(select count(*) from dual) > 0 and exists (select 1 from dual) and dummy is not null", "1", 0},
        {"select ifnull(null, 1) from dual", nullptr, 904},
        {"select typeof(1) from dual", nullptr, 904},
        {"select max(1, 2) from dual", nullptr, 909},
        {"select count(*) from sqlite_master", nullptr, 942},
        {"select \"abc\" from dual", nullptr, 904},
        {"select count(*) from dual where dummy = \"X\"", nullptr, 904},
        {"select \"DUMMY\" from dual", "X", 0},
    });
}

// A function whose result depends on the session (its date format, its user)
// cannot be indexed; with an explicit format it can.
TEST_P(DriverContract, SessionDependentFunctionsAreNotIndexed) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_pure"));
    run(*s, QStringLiteral("create table ct_pure (v varchar2(20), d date)"));
    run(*s, QStringLiteral("alter session set nls_date_format = 'YYYY-MM-DD'"));
    // Text and date hold the same day, so the expression of either accepted index can be queried
    // for it.
    run(*s, QStringLiteral("insert into ct_pure values ('2002-06-07', to_date('2002-06-07', 'YYYY-MM-DD'))"));
    // TO_DATE and TO_CHAR without a format use the session's, and USER is the session's user: the
    // same row would give different keys in different sessions, hence 1743. A format in the call
    // fixes the result, and the index is accepted.
    expectCases(*s, {
        {"create index ct_pure_1 on ct_pure (to_date(v))", nullptr, 1743},
        {"create index ct_pure_2 on ct_pure (to_char(d))", nullptr, 1743},
        {"create index ct_pure_3 on ct_pure (v, user)", nullptr, 1743},
        {"create index ct_pure_4 on ct_pure (to_date(v, 'YYYY-MM-DD'))", "", 0},
        {"create index ct_pure_5 on ct_pure (to_char(d, 'YYYY'))", "", 0},
    });
    // The format changes once the indexes exist. The one-argument TO_DATE below now reads
    // 07.06.2002, while the indexed expressions must still give the values they were built with.
    run(*s, QStringLiteral("alter session set nls_date_format = 'DD.MM.YYYY'"));
    expectCases(*s, {
        {"select count(*) from ct_pure where to_date(v, 'YYYY-MM-DD') = to_date('07.06.2002')", "1", 0},
        {"select count(*) from ct_pure where to_char(d, 'YYYY') = '2002'", "1", 0},
    });
    run(*s, QStringLiteral("drop table ct_pure"));
}

// An autonomous unit runs in the caller's session: its date format is the one
// the session set.
TEST_P(DriverContract, AnAutonomousUnitUsesTheSessionDateFormat) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_alog"));
    tryRun(*s, QStringLiteral("drop table ct_adate"));
    run(*s, QStringLiteral("create table ct_alog (t varchar2(30))"));
    run(*s, QStringLiteral("create table ct_adate (d date)"));
    run(*s, QStringLiteral("insert into ct_adate values (to_date('04.03.2020', 'DD.MM.YYYY'))"));
    // The procedure works in a transaction of its own and sees only committed rows of ct_adate.
    s->Commit();
    // TO_CHAR without a format makes the stored text show which date format was in force. The
    // COMMIT inside is required: an autonomous unit that returns with its transaction open fails.
    run(*s, QStringLiteral("create or replace procedure ct_alog_put is\n"
                           "  pragma autonomous_transaction;\nbegin\n"
                           "  insert into ct_alog select to_char(d) from ct_adate;\n  commit;\nend;"));
    run(*s, QStringLiteral("alter session set nls_date_format = 'YYYY-MM-DD'"));
    run(*s, QStringLiteral("begin ct_alog_put; end;"));
    // The second call uses the same procedure, not created anew, so the format has to be taken at
    // each call and not kept from the first.
    run(*s, QStringLiteral("alter session set nls_date_format = 'DD/MM/YY'"));
    run(*s, QStringLiteral("begin ct_alog_put; end;"));
    // 4 March 2020 is 2020-03-04 in the first call and 04/03/20 in the second. The rows are sorted
    // as text, which puts the later one first.
    EXPECT_EQ(queryRows(*s, QStringLiteral("select t from ct_alog order by t")), QStringLiteral("04/03/20;2020-03-04"));
    run(*s, QStringLiteral("drop procedure ct_alog_put"));
    run(*s, QStringLiteral("drop table ct_alog"));
    run(*s, QStringLiteral("drop table ct_adate"));
}

// A stored function runs with its owner's rights: its statements read the
// owner's table, whoever calls it, with no right of the caller on that table.
TEST_P(DriverContract, AStoredFunctionReadsItsOwnersTable) {
    auto s = logon();
    auto other = logonOther();
    // Without a second user nobody but the owner could call the function, and the test would prove
    // nothing about rights.
    if (!other)
        GTEST_SKIP() << "the target has no second user";
    // The dictionary keeps ordinary names in upper case, and this name is compared with
    // all_tables.owner as text further down.
    const QString me = s->LogonUsername.toUpper();
    tryRun(*s, QStringLiteral("drop table ct_dr"));
    run(*s, QStringLiteral("create table ct_dr (v varchar2(10))"));
    run(*s, QStringLiteral("insert into ct_dr values ('owner')"));
    // Another session sees the row only once it is committed.
    s->Commit();
    // The function names ct_dr without a schema, so the name has to be looked up in the owner's
    // schema, not in the caller's.
    run(*s, QStringLiteral("create or replace function ct_dr_f return varchar2 is\n  r varchar2(10);\nbegin\n"
                           "  select v into r from ct_dr;\n  return r;\nend;"));
    // EXECUTE on the function is the one right handed over; nothing is granted on the table.
    run(*s, QStringLiteral("grant execute on ct_dr_f to ") + other->LogonUsername);
    EXPECT_EQ(queryRows(*other, QStringLiteral("select %1.ct_dr_f() from dual").arg(me)), QStringLiteral("owner"));
    // ALL_TABLES lists what the user asking may access. A count of 0 shows that the row read above
    // came through the function's rights and not through the caller's own.
    EXPECT_EQ(queryRows(*other, QStringLiteral("select count(*) from all_tables where table_name = 'CT_DR' and owner = '%1'").arg(me)),
              QStringLiteral("0")) << "the caller holds no right on the table";
    EXPECT_EQ(queryRows(*s, QStringLiteral("select ct_dr_f() from dual")), QStringLiteral("owner"));
    run(*s, QStringLiteral("drop function ct_dr_f"));
    run(*s, QStringLiteral("drop table ct_dr"));
}

// A view of DUAL reads DUAL's one row, by any name it is given there.
TEST_P(DriverContract, ViewsReadDual) {
    auto s = logon();
    const char *views[] = {"ct_vw_dual", "ct_vw_sub", "ct_vw_join"};
    for (const char *v : views)
        tryRun(*s, QStringLiteral("drop view ") + QLatin1String(v));
    tryRun(*s, QStringLiteral("drop table ct_vw_t"));
    run(*s, QStringLiteral("create table ct_vw_t (x number)"));
    run(*s, QStringLiteral("insert into ct_vw_t values (7)"));
    // DUAL is named with its schema here, and its column is read both bare and as dual.dummy: the
    // qualifier works without the SYS in front.
    run(*s, QStringLiteral("create view ct_vw_dual as select sysdate d, 1 n, dummy, dual.dummy q from sys.dual"));
    // DUAL stands inside a subquery under the alias x and again in the second branch. The first
    // branch gives 1 + 1 = 2, the second 5.
    run(*s, QStringLiteral("create view ct_vw_sub as select n + 1 m from (select 1 n from dual x where x.dummy = 'X') "
                           "where n = 1 union all select 5 from dual"));
    // Joined without a condition, the one row of DUAL leaves the one row of ct_vw_t single: 7|X.
    run(*s, QStringLiteral("create view ct_vw_join as select t.x, d.dummy from ct_vw_t t, dual d"));
    // SYSDATE differs at every run, so column d is only compared with a past date, which also
    // shows that it is still a date in the view.
    const contractcase::Expect cases[] = {
        {"select n, dummy, q from ct_vw_dual", "1|X|X", 0},
        {"select count(*) from ct_vw_dual where d > to_date('2000-01-01', 'YYYY-MM-DD')", "1", 0},
        {"select m from ct_vw_sub order by m", "2;5", 0},
        {"select x, dummy from ct_vw_join", "7|X", 0},
    };
    for (const contractcase::Expect &c : cases)
        contractcase::check(*s, c);
    for (const char *v : views)
        run(*s, QStringLiteral("drop view ") + QLatin1String(v));
    run(*s, QStringLiteral("drop table ct_vw_t"));
}

// A row takes one value of a sequence however often it names NEXTVAL; NEXTVAL
// stays out of DISTINCT and ORDER BY; a sequence stops at its bounds and keeps
// its CACHE as declared; a key, a check and ORDER BY fail with Oracle's codes.
TEST_P(DriverContract, SequencesKeysAndPositionsFailAsOracleDoes) {
    auto s = logon();
    // The child goes before the parent: a table that a foreign key refers to cannot be dropped
    // while that key exists.
    for (const char *sql : {"drop sequence ct_q_s", "drop sequence ct_q_down", "drop sequence ct_q_nc",
                            "drop sequence ct_q_cyc", "drop table ct_q_child", "drop table ct_q_parent",
                            "drop table ct_q_chk", "drop table ct_q_two"})
        tryRun(*s, QString::fromUtf8(sql));
    // Without options the sequence starts at 1 and has the default cache of 20, the figure
    // expected from USER_SEQUENCES below.
    run(*s, QStringLiteral("create sequence ct_q_s"));
    // Starting at 2 and going down to 1, it has two values to give; the third request fails with
    // 8004.
    run(*s, QStringLiteral("create sequence ct_q_down increment by -1 start with 2 minvalue 1 maxvalue 5"));
    run(*s, QStringLiteral("create table ct_q_two (a number, b number)"));
    run(*s, QStringLiteral("create table ct_q_parent (id number primary key)"));
    run(*s, QStringLiteral("create table ct_q_child (pid number references ct_q_parent (id))"));
    // The constraint is given a name so that the error message can be checked for it.
    run(*s, QStringLiteral("create table ct_q_chk (n number constraint ct_q_pos check (n > 0))"));
    run(*s, QStringLiteral("insert into ct_q_parent values (1)"));
    // The cases depend on their order, since each NEXTVAL moves the sequence on: the query takes 1
    // for both columns, the insert 2 for both. A cycle of 1 to 5 has five values, fewer than CACHE
    // 10, hence 4013. TRUNCATE of the parent is refused for the foreign key alone, as the child
    // has no rows, and the last case finds the parent's row still there. ORDER BY 3 points past
    // the two selected columns.
    expectCases(*s, {
        {"select ct_q_s.nextval, ct_q_s.nextval from dual", "1|1", 0},
        {"insert into ct_q_two values (ct_q_s.nextval, ct_q_s.nextval)", "", 0},
        {"select a, b from ct_q_two", "2|2", 0},
        {"select distinct ct_q_s.nextval from dual", nullptr, 2287},
        {"select ct_q_s.nextval from dual order by 1", nullptr, 2287},
        {"select ct_q_down.nextval from dual", "2", 0},
        {"select ct_q_down.nextval from dual", "1", 0},
        {"select ct_q_down.nextval from dual", nullptr, 8004},
        {"create sequence ct_q_nc nocache", "", 0},
        {"select cache_size from user_sequences where sequence_name in ('CT_Q_NC', 'CT_Q_S') order by 1", "0;20", 0},
        {"create sequence ct_q_cyc cycle maxvalue 5 cache 10", nullptr, 4013},
        {"truncate table ct_q_parent", nullptr, 2266},
        {"truncate table ct_q_child", "", 0},
        {"select a, b from ct_q_two order by 3", nullptr, 1785},
        {"select count(*) from ct_q_parent", "1", 0},
    });
    // This case stands apart from the list because the message is checked as well as the code.
    // ADD_FAILURE is reached only if the insert raises nothing.
    try {
        run(*s, QStringLiteral("insert into ct_q_chk values (-1)"));
        ADD_FAILURE() << "a row that breaks the check was taken";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode(), 2290);
        // Oracle writes the constraint as OWNER.NAME in brackets. The comparison starts at the
        // dot, so it holds whichever user is logged on.
        EXPECT_TRUE(e.Message().contains(QLatin1String(".CT_Q_POS) violated"))) << e.Message().toStdString();
    }
    // ct_q_cyc is missing from this list because its creation is expected to fail.
    for (const char *sql : {"drop sequence ct_q_s", "drop sequence ct_q_down", "drop sequence ct_q_nc",
                            "drop table ct_q_child", "drop table ct_q_parent", "drop table ct_q_chk", "drop table ct_q_two"})
        tryRun(*s, QString::fromUtf8(sql));
}

// CHAR values compare blank-padded: columns of two lengths, a literal with
// trailing blanks. ROWNUM ANDed to a WHERE with an OR inside brackets counts
// the rows that pass the whole condition.
TEST_P(DriverContract, CharValuesCompareBlankPadded) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_q_char"));
    run(*s, QStringLiteral("create table ct_q_char (k number, a char(3), b char(5))"));
    // Column a stores 'ab' with one blank and b stores it with three, so the two are equal only if
    // the shorter is padded.
    run(*s, QStringLiteral("insert into ct_q_char values (1, 'ab', 'ab')"));
    run(*s, QStringLiteral("insert into ct_q_char values (2, 'ab', 'abc')"));
    run(*s, QStringLiteral("insert into ct_q_char values (3, 'x', 'y')"));
    run(*s, QStringLiteral("insert into ct_q_char values (4, 'z', 'z')"));
    run(*s, QStringLiteral("insert into ct_q_char values (5, 'w', 'w')"));
    // The literal may be longer than the column: 'ab' with five blanks still equals the CHAR(3)
    // value. In the join, rows 1 and 2 both have 'ab' in a and each meets only row 1 by b, which
    // makes 2. Rows 1, 3, 4 and 5 pass the bracketed OR, and ROWNUM keeps the first two read. Were
    // the brackets lost, ROWNUM would bind to k = 1 alone and rows 4 and 5 would come back too.
    expectCases(*s, {
        {"select k from ct_q_char where a = b order by k", "1;4;5", 0},
        {"select k from ct_q_char where b = a and k < 3", "1", 0},
        {"select k from ct_q_char where a = 'ab     ' order by k", "1;2", 0},
        {"select k from ct_q_char where b = 'ab ' order by k", "1", 0},
        {"select k from ct_q_char where a = 'abcd  '", "", 0},
        {"select count(*) from ct_q_char x, ct_q_char y where x.a = y.b and x.k < 3", "2", 0},
        {"select k from ct_q_char where (k > 2 or k = 1) and rownum <= 2 order by k", "1;3", 0},
    });
    run(*s, QStringLiteral("drop table ct_q_char"));
}

// Statements as Oracle parses them: a DELETE and an UPDATE with an alias,
// names Oracle leaves free (LIMIT, TRANSACTION, DEFERRABLE), DEFERRABLE and
// INITIALLY in either order, a constraint before the columns, ORDER BY after
// FOR UPDATE OF, a sum of 61 operands.
TEST_P(DriverContract, StatementsParseAsOracleParsesThem) {
    auto s = logon();
    for (const char *sql : {"drop table ct_q_kw", "drop table ct_q_d1", "drop table ct_q_d2", "drop table ct_q_d3",
                            "drop table ct_q_p"})
        tryRun(*s, QString::fromUtf8(sql));
    // The text starts with one operand and the loop adds 60 more, so there are 61 ones and the
    // result is 61.
    QString sum = QStringLiteral("select 1");
    for (int i = 1; i < 61; ++i)
        sum += QStringLiteral(" + 1");
    sum += QStringLiteral(" from dual");
    // The case below holds only a pointer into this string, so it needs a named variable that
    // lives until expectCases returns.
    const std::string sumSql = sum.toStdString();
    // The statements build on each other: the UPDATE changes row 1 to 5 and 'z', and the DELETE
    // leaves one row. DEFERRABLE also has to remain a column of USER_CONSTRAINTS, not just a
    // keyword. Both orders of the deferral clause must be recorded alike. The key of ct_q_d3 names
    // id before that column is declared; the second insert with id 1 shows that the key is
    // enforced.
    expectCases(*s, {
        {"create table ct_q_kw (limit number, transaction number, deferrable varchar2(3))", "", 0},
        {"insert into ct_q_kw (limit, transaction, deferrable) values (1, 2, 'x')", "", 0},
        {"insert into ct_q_kw values (2, 3, 'y')", "", 0},
        {"update ct_q_kw k set k.transaction = 5, k.deferrable = 'z' where k.limit = 1", "", 0},
        {"select limit, transaction, deferrable from ct_q_kw order by limit", "1|5|z;2|3|y", 0},
        {"select limit from ct_q_kw for update of transaction order by limit desc", "2;1", 0},
        {"delete from ct_q_kw x where x.limit = 2", "", 0},
        {"select count(*) from ct_q_kw", "1", 0},
        {"select count(deferrable) from user_constraints where table_name = 'CT_Q_KW'", "0", 0},
        {"create table ct_q_p (id number primary key)", "", 0},
        {"create table ct_q_d1 (id number, constraint ct_q_d1_fk foreign key (id) references ct_q_p (id)"
         " initially deferred deferrable)", "", 0},
        {"create table ct_q_d2 (id number, constraint ct_q_d2_fk foreign key (id) references ct_q_p (id)"
         " deferrable initially deferred)", "", 0},
        {"create table ct_q_d3 (constraint ct_q_d3_pk primary key (id), id number, n number)", "", 0},
        {"select constraint_name, deferrable, deferred from user_constraints"
         " where constraint_name in ('CT_Q_D1_FK', 'CT_Q_D2_FK', 'CT_Q_D3_PK') order by 1",
         "CT_Q_D1_FK|DEFERRABLE|DEFERRED;CT_Q_D2_FK|DEFERRABLE|DEFERRED;CT_Q_D3_PK|NOT DEFERRABLE|IMMEDIATE", 0},
        {"insert into ct_q_d3 (id, n) values (1, 1)", "", 0},
        {"insert into ct_q_d3 (id, n) values (1, 2)", nullptr, 1},
        {sumSql.c_str(), "61", 0},
    });
    // ct_q_d1 and ct_q_d2 refer to the key of ct_q_p and are therefore dropped ahead of it.
    for (const char *sql : {"drop table ct_q_kw", "drop table ct_q_d1", "drop table ct_q_d2", "drop table ct_q_d3",
                            "drop table ct_q_p"})
        tryRun(*s, QString::fromUtf8(sql));
}

// Names as Oracle resolves them: the ORDER BY of a DISTINCT query names what
// it selects, a select-list alias is no name in WHERE, a column of JOIN ...
// USING takes no qualifier; an ambiguous column is ORA-00918.
TEST_P(DriverContract, NamesResolveAsOracleResolvesThem) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_q_na"));
    tryRun(*s, QStringLiteral("drop table ct_q_nb"));
    run(*s, QStringLiteral("create table ct_q_na (id number, n number, g number)"));
    run(*s, QStringLiteral("create table ct_q_nb (id number, n number)"));
    // Column n is 1 here and 5 in the other table, so a result shows which table it was read from;
    // g exists only here.
    run(*s, QStringLiteral("insert into ct_q_na values (1, 1, 7)"));
    run(*s, QStringLiteral("insert into ct_q_nb values (1, 5)"));
    // After DISTINCT a value of g may stand for several rows with different n, so ordering by n
    // has no meaning (1791); alias, column name and position of g all work. WHERE looks at
    // columns, so x is unknown (904), and in the next case id is the table's column although n is
    // selected under that name. USING merges the two id columns into one without a table, whereas
    // n stays separate and may be qualified. Unqualified, n fits both tables: 918.
    expectCases(*s, {
        {"select distinct g from ct_q_na order by n", nullptr, 1791},
        {"select distinct g x from ct_q_na order by x desc", "7", 0},
        {"select distinct ct_q_na.g from ct_q_na order by g", "7", 0},
        {"select distinct g from ct_q_na order by 1", "7", 0},
        {"select n x from ct_q_na where x = 1", nullptr, 904},
        {"select n id from ct_q_na where id = 1", "1", 0},
        {"select ct_q_na.id from ct_q_na join ct_q_nb using (id)", nullptr, 25154},
        {"select id, ct_q_na.n from ct_q_na join ct_q_nb using (id)", "1|1", 0},
        {"select n from ct_q_na, ct_q_nb", nullptr, 918},
    });
    run(*s, QStringLiteral("drop table ct_q_na"));
    run(*s, QStringLiteral("drop table ct_q_nb"));
}

// A view is made of tables that are there (FORCE makes it anyway, INVALID);
// one whose table is dropped is INVALID.
TEST_P(DriverContract, AViewWithoutItsTableIsInvalid) {
    auto s = logon();
    // A table left from an earlier run would let the first CREATE VIEW below succeed, so it is
    // dropped along with the views.
    for (const char *sql : {"drop view ct_q_v", "drop view ct_q_vf", "drop table ct_q_vt"})
        tryRun(*s, QString::fromUtf8(sql));
    // The order carries the test: without the table the plain view is refused and the forced one
    // is made; once the table exists the plain view is VALID. ct_q_v2 shows that a missing column
    // is refused too, with 904 instead of 942. Dropping the table leaves both views in the
    // dictionary, marked INVALID.
    expectCases(*s, {
        {"create view ct_q_v as select id from ct_q_vt", nullptr, 942},
        {"create force view ct_q_vf as select id from ct_q_vt", "", 0},
        {"create table ct_q_vt (id number)", "", 0},
        {"create view ct_q_v as select id from ct_q_vt", "", 0},
        {"create view ct_q_v2 as select nothing_here from ct_q_vt", nullptr, 904},
        {"select status from user_objects where object_name = 'CT_Q_V'", "VALID", 0},
        {"drop table ct_q_vt", "", 0},
        {"select object_name || ' ' || status from user_objects where object_name in ('CT_Q_V', 'CT_Q_VF') order by 1",
         "CT_Q_V INVALID;CT_Q_VF INVALID", 0},
    });
    // The table was dropped by one of the cases and ct_q_v2 was refused, so these two views are
    // what remains.
    for (const char *sql : {"drop view ct_q_v", "drop view ct_q_vf"})
        tryRun(*s, QString::fromUtf8(sql));
}
