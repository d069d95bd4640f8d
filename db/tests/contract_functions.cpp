// Driver contract: Oracle's regular expression, statistical, byte and
// conversion functions, with the errors Oracle gives for their arguments.
#include "contract.h"

using namespace vesk::db;

using contractcase::expectCases;

// POSIX brackets and classes, back references, positions and occurrences,
// empty matches, NULL arguments, and the errors of a bad pattern or argument.
TEST_P(DriverContract, RegularExpressionsFollowOraclesRules) {
    auto s = logon();
    // An entry gives a statement, its expected text and 0, or nullptr and the ORA number it must
    // fail with. Positions count from the start of the string even when the search begins later:
    // the X found from position 3 of 'aXbXc' is reported as 4. A search resumes after the previous
    // match, so 'ana' counts once in 'banana', and 'x*' matches emptily before a, b and c and at
    // the end, giving -a-b-c-.
    expectCases(*s, {
        {"select regexp_substr('a]b', '[]]') from dual", "]", 0},
        {"select regexp_substr('a\\b', '[\\]') from dual", "\\", 0},
        {"select regexp_substr('ab12', '[[:digit:]]+') from dual", "12", 0},
        {"select regexp_replace('abcabc', '(b)(c)', '\\2\\1') from dual", "acbacb", 0},
        {"select regexp_substr('aXbXc', '[^X]+', 1, 3) from dual", "c", 0},
        {"select regexp_instr('aXbXc', 'X', 3) from dual", "4", 0},
        {"select regexp_instr('abc', 'x') from dual", "0", 0},
        {"select regexp_replace('abc', 'x*', '-') from dual", "-a-b-c-", 0},
        {"select regexp_count('banana', 'ana') from dual", "1", 0},
        {"select regexp_count('a' || chr(10) || 'b', '^b$', 1, 'm') from dual", "1", 0},
        {"select regexp_replace('abc', null, 'x') from dual", "abc", 0},
        {"select count(*) from dual where regexp_like(null, 'a')", "0", 0},
        {"select count(*) from dual where not regexp_like('abc', 'B', 'i')", "0", 0},
        {"select regexp_substr(12345, '3.') from dual", "34", 0},
        {"select regexp_substr('abc', 'b', 1, 0) from dual", nullptr, 1428},
        {"select regexp_substr('abc', '(a)\\2') from dual", nullptr, 12727},
        {"select regexp_substr('abc', '[[:nosuch:]]') from dual", nullptr, 12729},
        {"select regexp_count('abc', 'b', 1, 'y') from dual", nullptr, 1760},
        {"select regexp_count('abc') from dual", nullptr, 909},
    });
    // in PL/SQL REGEXP_LIKE is a BOOLEAN function
    TOracleQuery q(s.get());
    // The variable is assigned only inside the IF, so the single check on it covers both
    // REGEXP_LIKE calls as well as the replacement. If either condition came out wrong, r would
    // stay unassigned and the comparison with a-b would fail.
    q.SQL = QStringLiteral("begin if regexp_like('abc', '^a') and not regexp_like('abc', 'x') then :r := "
                           "regexp_replace('a.b', '\\.', '-'); end if; end;");
    // The block writes to :r, so the variable has to be declared, with a type that can hold the
    // text, before Execute.
    q.DeclareVariable(QStringLiteral("r"), otString);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("a-b"));
}

// A pattern that differs row by row is compiled for each, a constant one once;
// both answer alike.
TEST_P(DriverContract, RegularExpressionPatternsMayComeFromColumns) {
    auto s = logon();
    // The table may not exist yet, so this drop goes through tryRun, while the drop at the end of
    // the test uses run because the table must be there by then.
    tryRun(*s, QStringLiteral("drop table ct_re"));
    run(*s, QStringLiteral("create table ct_re (id number(3), txt varchar2(20), pat varchar2(20))"));
    run(*s, QStringLiteral("insert into ct_re values (1, 'abc', '^a')"));
    run(*s, QStringLiteral("insert into ct_re values (2, 'abc', 'c$')"));
    run(*s, QStringLiteral("insert into ct_re values (3, 'abc', '^b')"));
    // Same pattern as row 1 but upper-case text, so this row matches only once the 'i' flag is
    // given. That is the difference between the expected 1;2 and 1;2;4 below.
    run(*s, QStringLiteral("insert into ct_re values (4, 'ABC', '^a')"));
    // Rows are joined with semicolons and columns with bars. REGEXP_INSTR shows that a row is
    // matched against its own pattern: '^a' is found at 1, 'c$' at 3, while '^b' and the
    // case-sensitive '^a' on 'ABC' give 0.
    expectCases(*s, {
        {"select id from ct_re where regexp_like(txt, pat) order by id", "1;2", 0},
        {"select id from ct_re where regexp_like(txt, pat, 'i') order by id", "1;2;4", 0},
        {"select id, regexp_instr(txt, pat) from ct_re order by id", "1|1;2|3;3|0;4|0", 0},
    });
    run(*s, QStringLiteral("drop table ct_re"));
}

// The statistical aggregates leave NULLs out; one row gives 0 for VARIANCE and
// STDDEV and NULL for the _SAMP forms; as analytic functions they follow the
// window, a sliding one included.
TEST_P(DriverContract, StatisticalAggregatesFollowOraclesRules) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_stat"));
    run(*s, QStringLiteral("create table ct_stat (id number(3), grp number(3), v number(8,2))"));
    // Group 1 holds 2, 4 and a NULL, group 2 holds 4, 4, 5 and 7, and group 3 a single 9. Group 9
    // is left without rows on purpose of the empty-set case. The expected figures below depend on
    // these values, so a changed row means working them out again.
    for (const char *row : {"1, 1, 2", "2, 1, 4", "3, 1, null", "4, 2, 4", "5, 2, 4", "6, 2, 5", "7, 2, 7", "8, 3, 9"})
        run(*s, QStringLiteral("insert into ct_stat values (%1)").arg(QLatin1String(row)));
    // Group 2 has mean 5 and squared deviations 1+1+0+4 = 6, so VARIANCE is 6/3 = 2, VAR_POP 6/4 =
    // 1.5 and MEDIAN (4+5)/2 = 4.5. The sliding median takes {4,4}, {4,4,5}, {4,5,7} and {5,7},
    // giving 4, 4, 5 and 6. CORR against the constant grp is NULL because grp has no spread.
    // LNNVL(v > 4) keeps the four rows where the test is false and the one where it is unknown,
    // hence 5. NVL over TO_CHAR makes a NULL result visible as text.
    expectCases(*s, {
        {"select variance(v), var_pop(v), var_samp(v), stddev_pop(v), median(v) from ct_stat where grp = 2",
         "2|1.5|2|1.22474487139159|4.5", 0},
        {"select variance(v), stddev(v), nvl(to_char(var_samp(v)), 'null'), nvl(to_char(stddev_samp(v)), 'null') "
         "from ct_stat where grp = 3", "0|0|null|null", 0},
        {"select count(*), nvl(to_char(median(v)), 'null') from ct_stat where grp = 9", "0|null", 0},
        {"select grp, median(v) from ct_stat where grp > 1 group by grp order by grp", "2|4.5;3|9", 0},
        {"select id, median(v) over (order by id rows between 1 preceding and 1 following) from ct_stat "
         "where grp = 2 order by id", "4|4;5|4;6|5;7|6", 0},
        {"select id, variance(v) over (partition by grp) from ct_stat where grp = 1 order by id", "1|2;2|2;3|2", 0},
        {"select covar_pop(v, id), round(covar_samp(v, id), 6), round(corr(v, id), 6) from ct_stat where grp = 2",
         "1.25|1.666667|0.912871", 0},
        {"select nvl(to_char(corr(v, grp)), 'null') from ct_stat where grp = 2", "null", 0},
        {"select id, round(ratio_to_report(v) over (partition by grp), 6) from ct_stat where grp = 1 order by id",
         "1|0.333333;2|0.666667;3|", 0},
        {"select count(*) from ct_stat where lnnvl(v > 4)", "5", 0},
        {"select bitand(12, 10), nvl(to_char(bitand(null, 1)), 'null'), remainder(-11, 4) from dual", "8|null|1", 0},
        {"select median(sysdate) from dual", nullptr, 932},
        {"select remainder(5, 0) from dual", nullptr, 1476},
        {"select ratio_to_report(v) over (order by id) from ct_stat", nullptr, 30487},
    });
    run(*s, QStringLiteral("drop table ct_stat"));
}

// RAW values from and to hex, the bytes Oracle stores a value in, and the
// conversions of texts of another form.
TEST_P(DriverContract, RawByteAndConversionFunctions) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_bytes"));
    run(*s, QStringLiteral("create table ct_bytes (c char(5), v varchar2(5), r raw(4))"));
    // HEXTORAW gets an odd number of digits and pads on the left, so 'abc' is stored as the two
    // bytes 0A BC. The same text 'ab' goes into both character columns to set the blank-padded
    // CHAR(5), 5 bytes, against the VARCHAR2, 2 bytes.
    run(*s, QStringLiteral("insert into ct_bytes values ('ab', 'ab', hextoraw('abc'))"));
    // SOUNDEX of a text without letters is NULL, which NVL turns into the word null. The failing
    // entries cover a month of 13 and the x in '0x12', which is not a hex digit.
    expectCases(*s, {
        {"select vsize(c), vsize(v), vsize(r), rawtohex(r) from ct_bytes", "5|2|2|0ABC", 0},
        {"select lengthb(c), substrb(v, 2), instrb(v, 'b') from ct_bytes", "5|b|2", 0},
        {"select nvl(soundex('123'), 'null'), soundex('Tymczak') from dual", "null|T522", 0},
        {"select to_char(to_timestamp('2002-09-10 14:10:10.5', 'YYYY-MM-DD HH24:MI:SS.FF'), 'HH24:MI:SS') from dual",
         "14:10:10", 0},
        {"select to_timestamp('2002-13-10', 'YYYY-MM-DD') from dual", nullptr, 1843},
        {"select nvl(to_char(new_time(null, 'GMT', 'EST')), 'null') from dual", "null", 0},
        {"select hextoraw('0x12') from dual", nullptr, 1465},
    });
    TOracleQuery q(s.get());
    // One string collects four results so that a single variable checks them: S530 from SOUNDEX, X
    // from NLS_UPPER, 41 as the hex of the byte for A, and 2 from BITAND(6, 3), together S530X412.
    // The number is converted to text by the concatenation.
    q.SQL = QStringLiteral("begin :r := soundex('Smith') || nls_upper('x') || rawtohex('A') || bitand(6, 3); end;");
    q.DeclareVariable(QStringLiteral("r"), otString);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("S530X412"));
    run(*s, QStringLiteral("drop table ct_bytes"));
}

// Comparisons with ANY, SOME and ALL over lists and subqueries count NULLs as
// Oracle does; EXTRACT and the DATE and TIMESTAMP literals.
TEST_P(DriverContract, QuantifiedComparisonsAndDatetimeLiterals) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_q"));
    run(*s, QStringLiteral("create table ct_q (id number(3), grp number(3), v number(5), d date)"));
    // Row 3 has no date and row 4 no v, which feeds the NULL cases below. Row 4 also puts a
    // TIMESTAMP literal into a DATE column, so its time of day must survive to the second.
    for (const char *row : {"1, 1, 10, date '2001-02-03'", "2, 1, 20, date '2004-05-06'", "3, 2, 30, null",
                            "4, 2, null, timestamp '2009-12-31 23:59:58'"})
        run(*s, QStringLiteral("insert into ct_q values (%1)").arg(QLatin1String(row)));
    // A NULL in an ALL list leaves the comparison unknown unless another element makes it false:
    // 10 < ALL (30, NULL) is not true, so no row comes back until the subquery filters the NULL
    // out. Over an empty subquery ALL is true, even for the row whose v is NULL, hence 1;2;3;4. In
    // the correlated case group 1 yields id 2, and group 2 yields nothing because its own NULL is
    // in the list. EXTRACT of a minute is refused because d is a DATE.
    expectCases(*s, {
        {"select id from ct_q where v > any (15, 25) order by id", "2;3", 0},
        {"select id from ct_q where v + 5 >= all (15, 25) order by id", "2;3", 0},
        {"select count(*) from ct_q where v not in (10, 20) or v = any (10)", "2", 0},
        {"select id from ct_q where v < all (select v from ct_q where grp = 2) order by id", "", 0},
        {"select id from ct_q where v < all (select v from ct_q where grp = 2 and v is not null) order by id",
         "1;2", 0},
        {"select id from ct_q a where v >= all (select b.v from ct_q b where b.grp = a.grp) order by id", "2", 0},
        {"select id from ct_q where v <> all (select v from ct_q where grp = 9) order by id", "1;2;3;4", 0},
        {"select id from ct_q where v = some (select v from ct_q where grp = 1) order by id", "1;2", 0},
        {"select extract(year from d), extract(month from d), extract(day from d) from ct_q where id = 2", "2004|5|6", 0},
        {"select count(*) from ct_q where d < date '2004-05-06'", "1", 0},
        {"select to_char(d, 'HH24:MI:SS') from ct_q where id = 4", "23:59:58", 0},
        {"select nvl(to_char(extract(year from d)), 'null') from ct_q where id = 3", "null", 0},
        {"select extract(minute from d) from ct_q where id = 1", nullptr, 30076},
        {"select timestamp '2009-12-31 24:00:00' from dual", nullptr, 1850},
    });
    TOracleQuery q(s.get());
    // EXTRACT is applied to a PL/SQL variable and to a literal in one expression: month 3 plus day
    // 2 gives the 5 checked below.
    q.SQL = QStringLiteral("declare d date := date '2020-03-31'; begin :m := extract(month from d) + extract(day from "
                           "date '2020-01-02'); end;");
    q.DeclareVariable(QStringLiteral("m"), otInteger);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("m")).toInt(), 5);
    run(*s, QStringLiteral("drop table ct_q"));
}

// MERGE updates the matched rows and inserts the others in one statement:
// triggers fire as for UPDATE and INSERT, a failure of any part undoes all of
// it, a target row two source rows match is ORA-30926; read back by a second session.
TEST_P(DriverContract, MergeUpdatesInsertsAndDeletesAsOneStatement) {
    auto s = logon();
    for (const char *t : {"ct_mlog", "ct_mtgt", "ct_msrc"})
        tryRun(*s, QStringLiteral("drop table %1").arg(QLatin1String(t)));
    run(*s, QStringLiteral("create table ct_msrc (id number(3), v varchar2(5))"));
    run(*s, QStringLiteral("create table ct_mtgt (id number(3) primary key, v number(5), note varchar2(10))"));
    run(*s, QStringLiteral("create table ct_mlog (what varchar2(30))"));
    // The log records which branch fired and with which values, and note is set only on insert.
    // The trigger is created after ct_mlog, which its body writes to.
    run(*s, QStringLiteral("create or replace trigger ct_mtgt_t before insert or update on ct_mtgt for each row begin "
                           "if inserting then insert into ct_mlog values ('ins ' || :new.id); :new.note := 'new'; "
                           "else insert into ct_mlog values ('upd ' || :old.v || '>' || :new.v); end if; end;"));
    // These rows go in with the trigger already in place, so their note is 'new' too; that is why
    // the final check expects it on rows the MERGE did not insert.
    for (const char *row : {"1, 10", "2, 20", "3, 30"})
        run(*s, QStringLiteral("insert into ct_mtgt (id, v) values (%1)").arg(QLatin1String(row)));
    // The source v is text while the target v is a number, so the MERGE has to convert it. The
    // later conversion failure relies on this.
    for (const char *row : {"1, '11'", "2, '99'", "4, '44'", "5, '55'"})
        run(*s, QStringLiteral("insert into ct_msrc values (%1)").arg(QLatin1String(row)));
    // The set-up inserts were logged as well. Emptying the log leaves only what the MERGE itself
    // causes for the check further down.
    run(*s, QStringLiteral("delete from ct_mlog"));
    s->Commit();
    // Id 1 matches and goes from 10 to 11, which is not above 15, so it stays. Id 2 fails s.v < 50
    // and is not updated; since DELETE considers only rows the MERGE updated, it stays although
    // its v is 20. Id 4 is inserted and id 5 is held back by s.id < 5.
    const QString merge = QStringLiteral(
        "merge into ct_mtgt t using ct_msrc s on (t.id = s.id) "
        "when matched then update set t.v = s.v where s.v < 50 delete where t.v > 15 "
        "when not matched then insert (t.id, t.v) values (s.id, s.v) where s.id < 5");
    {
        TOracleQuery q(s.get());
        q.SQL = merge;
        q.Execute();
        EXPECT_EQ(q.RowsProcessed(), 2);  // one row updated, one inserted
    }
    s->Commit();
    // A second session sees only committed work, so reading through it proves that the MERGE and
    // the trigger's log rows were really stored.
    auto other = logon();
    EXPECT_EQ(queryRows(*other, QStringLiteral("select id, v, note from ct_mtgt order by id")),
              QStringLiteral("1|11|new;2|20|new;3|30|new;4|44|new"));
    EXPECT_EQ(queryRows(*other, QStringLiteral("select what from ct_mlog order by what")), QStringLiteral("ins 4;upd 10>11"));
    // a source row that fails its conversion undoes the update before it
    run(*s, QStringLiteral("update ct_msrc set v = 'x' where id = 5"));
    // The new value 12 makes the undo visible: if the update of id 1 outlived the failed insert of
    // id 5, the next query would return 12 instead of 11.
    run(*s, QStringLiteral("update ct_msrc set v = '12' where id = 1"));
    expectCases(*s, {
        {"merge into ct_mtgt t using ct_msrc s on (t.id = s.id) when matched then update set t.v = s.v "
         "when not matched then insert (id, v) values (s.id, s.v)", nullptr, 1722},
        {"select v from ct_mtgt where id = 1", "11", 0},
    });
    // Id 1 now occurs twice in the source, so two rows match one target row. The 'x' of id 5 does
    // no harm here because this MERGE has no insert branch to convert it. The second statement is
    // refused for another reason: it updates a column used in the ON condition.
    run(*s, QStringLiteral("insert into ct_msrc values (1, '13')"));
    expectCases(*s, {
        {"merge into ct_mtgt t using ct_msrc s on (t.id = s.id) when matched then update set t.v = s.v", nullptr, 30926},
        {"merge into ct_mtgt t using ct_msrc s on (t.id = s.id) when matched then update set t.id = s.id", nullptr, 38104},
    });
    s->Rollback();
    for (const char *t : {"ct_mlog", "ct_mtgt", "ct_msrc"})
        run(*s, QStringLiteral("drop table %1").arg(QLatin1String(t)));
}
