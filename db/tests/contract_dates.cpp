// Driver contract: a DATE stays a date wherever it flows (columns, function
// results, CASE/DECODE/NVL, UNION branches, views, subqueries, CAST, binds,
// PL/SQL variables and parameters), and meets texts and numbers as Oracle
// converts them. The session's date format is DD-MON-RR unless a case sets it.
#include "contract.h"

#include <QDateTime>
#include <QScopeGuard>
#include <ctime>

using namespace vesk::db;

namespace {

using namespace contractcase;

// ct_dt(code VARCHAR2(10), v VARCHAR2(40), n NUMBER, d DATE): codes '01', '10', '9'.
void table(DriverContract *, TOracleSession &s, void (*run)(TOracleSession &, const QString &)) {
    // The session format comes first because the cases compare dates with texts such as
    // '07-JUN-02', which read back as dates only under DD-MON-RR; RR takes 02 as 2002. The inserts
    // below name their own formats and do not depend on it.
    run(s, QStringLiteral("alter session set nls_date_format = 'DD-MON-RR'"));
    // Column v starts out NULL in the three rows, so a text found there later was put there by the
    // case itself. The codes look like numbers on purpose: comparing code with a number converts
    // each of them, and a non-numeric code would raise ORA-01722.
    run(s, QStringLiteral("create table ct_dt (code varchar2(10), v varchar2(40), n number, d date)"));
    // Midnight exactly, so this row equals the text '07-JUN-02' as a date. Its n of 3 is the only
    // one not above 5, which the CASE expressions rely on.
    run(s, QStringLiteral("insert into ct_dt values ('01', null, 3, to_date('2002-06-07', 'YYYY-MM-DD'))"));
    // The same day as row '01' but at 10:30: it prints as 07-JUN-02 under the session format, yet
    // does not equal that text when the text becomes a date. Cases tell text comparison from date
    // comparison by whether this row matches.
    run(s, QStringLiteral("insert into ct_dt values ('10', null, 7, to_date('2002-06-07 10:30', 'YYYY-MM-DD HH24:MI'))"));
    // The only date after 1 January 2003. As a text, '9' sorts after '01' and '10', so ordering by
    // code gives 01, 10, 9.
    run(s, QStringLiteral("insert into ct_dt values ('9', null, 9, to_date('2003-01-15', 'YYYY-MM-DD'))"));
}

} // namespace

// TO_CHAR of a date with any date format; the value, never the format, says it is a date.
TEST_P(DriverContract, DatesAreDatesInFunctionsAndExpressions) {
    auto s = logon();
    // A run that stopped on an exception never reaches its closing drop, so the leftover table
    // would make the create fail. tryRun swallows the error raised when there is nothing to drop.
    tryRun(*s, QStringLiteral("drop table ct_dt"));
    // The helper is a free function and cannot reach the fixture's protected run, so the test,
    // which derives from the fixture, hands it over as a pointer.
    table(this, *s, &DriverContract::run);
    // 7 June 2002 is a Friday, day 6 when weeks begin on Sunday, hence 06, 07 and 6 joined to
    // 06076. The cast to varchar2 drops the time, so rows 01 and 10 both match. A to_date of a
    // date passes through the session format and loses 13:14, leaving 00:00. The last case finds
    // '01' only because the code is converted to a number to meet 1.
    const Expect cases[] = {
        {"select to_char(d, 'MM') || to_char(d, 'DD') || to_char(d, 'D') from ct_dt where code = '01'", "06076", 0},
        {"select to_char(case when n > 5 then null else d end, 'YYYY-MM-DD') from ct_dt order by code", "2002-06-07;;", 0},
        {"select to_char(decode(code, '10', null, d)) from ct_dt where code = '01'", "07-JUN-02", 0},
        {"select decode(d, '07-JUN-02', 'yes', 'no') from ct_dt where code = '01'", "yes", 0},
        {"select code from ct_dt where greatest(d, '01-JAN-03') = d", "9", 0},
        {"select code from ct_dt where least(d, '01-JAN-03') = d order by code", "01;10", 0},
        {"select count(*) from ct_dt where nvl(d, '01-JAN-00') < '01-JAN-03'", "2", 0},
        {"select to_char(cast('07-JUN-02' as date), 'YYYY-MM-DD') from dual", "2002-06-07", 0},
        {"select code from ct_dt where cast(d as varchar2(20)) = '07-JUN-02' order by code", "01;10", 0},
        {"select to_char(to_date(to_date('2020-01-02 13:14', 'YYYY-MM-DD HH24:MI')), 'HH24:MI') from dual", "00:00", 0},
        {"select to_char(to_date(20240101, 'YYYYMMDD'), 'YYYY-MM-DD') from dual", "2024-01-01", 0},
        {"select to_char(d + 1, 'YYYY-MM-DD') || ' ' || (d - to_date('2002-06-01', 'YYYY-MM-DD')) from ct_dt where code = '01'",
         "2002-06-08 6", 0},
        {"select to_char(add_months(d, 1), 'YYYY-MM-DD') || ' ' || to_char(last_day(d), 'DD') || ' ' || "
         "to_char(trunc(d, 'MM'), 'YYYY-MM-DD') || ' ' || months_between(to_date('2002-08-07', 'YYYY-MM-DD'), d) "
         "from ct_dt where code = '01'",
         "2002-07-07 30 2002-06-01 2", 0},
        {"select to_char(max(d), 'YYYY-MM-DD') || ' ' || to_char(min(d), 'YYYY-MM-DD') from ct_dt", "2003-01-15 2002-06-07", 0},
        {"select code from ct_dt where d in (select '07-JUN-02' from dual)", "01", 0},
        {"select code from ct_dt where code in (select 1 from dual)", "01", 0},
    };
    // The checks use EXPECT and not ASSERT, so a failing statement does not stop the ones after
    // it, and the trace set in check names the SQL that failed.
    for (const Expect &c : cases)
        check(*s, c);
    // Only the column types matter here, so the returned rows are dropped. queryRows appends to
    // the vector in column order, which is why it starts empty.
    std::vector<TOracleType> types;
    queryRows(*s, QStringLiteral("select case when n > 5 then null else d end, decode(code, '10', null, d), nvl(d, sysdate) "
                                 "from ct_dt where code = '01'"), &types);
    // DECODE answers in its first result's type: a text when that is NULL
    EXPECT_EQ(types, (std::vector<TOracleType>{otDate, otString, otDate}));
    run(*s, QStringLiteral("drop table ct_dt"));
}

// A date of unknown static type (a NULL first branch, a view of an
// expression) is still a date when compared with a text.
TEST_P(DriverContract, DatesFlowThroughUnionsAndViews) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop view ct_dt_v"));
    tryRun(*s, QStringLiteral("drop table ct_dt"));
    table(this, *s, &DriverContract::run);
    // Adding 0 leaves the value alone but makes dd an expression, so its type has to be worked out
    // and cannot be copied from a table column.
    run(*s, QStringLiteral("create view ct_dt_v as select code, d + 0 dd from ct_dt"));
    // The NULL row of the first branch equals nothing, so the count of 1 comes from row '01'
    // alone. In the view, row '10' is left out because its 10:30 differs from midnight.
    const Expect cases[] = {
        {"select count(*) from (select null x from dual union all select d from ct_dt where code = '01') "
         "where x = '07-JUN-02'", "1", 0},
        {"select code from ct_dt_v where dd = '07-JUN-02'", "01", 0},
        {"select to_char(dd, 'YYYY-MM-DD') from ct_dt_v where code = '9'", "2003-01-15", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
    run(*s, QStringLiteral("drop view ct_dt_v"));
    run(*s, QStringLiteral("drop table ct_dt"));
}

// A date whose type the statement does not show (a view's or a UNION's
// computed column, a stored function's result) never meets a number: ORA-00932,
// never a comparison that silently matches no row.
TEST_P(DriverContract, DatesOfComputedColumnsNeverMatchNumbers) {
    auto s = logon();
    // ct_dt_vv reads ct_dt_v, so it goes first, and the base table goes last; the cleanup at the
    // end keeps the same order.
    tryRun(*s, QStringLiteral("drop view ct_dt_vv"));
    tryRun(*s, QStringLiteral("drop view ct_dt_u"));
    tryRun(*s, QStringLiteral("drop view ct_dt_v"));
    tryRun(*s, QStringLiteral("drop function ct_dt_f"));
    tryRun(*s, QStringLiteral("drop table ct_dt_t"));
    tryRun(*s, QStringLiteral("drop table ct_dt"));
    table(this, *s, &DriverContract::run);
    run(*s, QStringLiteral("create view ct_dt_v as select code, d + 0 dd, n + 0 nn from ct_dt"));
    // A view over a view puts the computed date one level further from the column it came from.
    run(*s, QStringLiteral("create view ct_dt_vv as select dd from ct_dt_v"));
    // The first branch supplies a single NULL and no date, so the type of x can come only from the
    // second branch, which adds the three dates.
    run(*s, QStringLiteral("create view ct_dt_u as select null x from ct_dt where code = '9' union all select d from ct_dt"));
    run(*s, QStringLiteral("create function ct_dt_f return date is begin return sysdate; end;"));
    // Here the expression's type becomes the declared type of a stored column, so the new table
    // must have recorded dd as a date.
    run(*s, QStringLiteral("create table ct_dt_t as select code, d + 0 dd from ct_dt"));
    // The refusals come first, then comparisons that must still work on the same objects, so
    // refusing everything would fail too. Of the three dates only 2003-01-15 lies after 01-JAN-03,
    // and only row '01' has nn equal to 3. The length case turns the function's date into a text,
    // which is allowed.
    const Expect cases[] = {
        {"select count(*) from ct_dt_v where dd = 5", nullptr, 932},
        {"select count(*) from ct_dt_v where 5 < dd", nullptr, 932},
        {"select count(*) from ct_dt_v where dd = nn", nullptr, 932},
        {"select count(*) from ct_dt_vv where dd = 5", nullptr, 932},
        {"select count(*) from ct_dt_u where x = 5", nullptr, 932},
        {"select count(*) from (select null x from dual union all select d from ct_dt) where x = 5", nullptr, 932},
        {"select count(*) from dual where ct_dt_f() = 5", nullptr, 932},
        {"select count(*) from dual where ct_dt_f() between 1 and 2", nullptr, 932},
        {"select count(*) from ct_dt_t where dd = 5", nullptr, 932},
        {"select count(*) from ct_dt_v where dd = '07-JUN-02'", "1", 0},
        {"select count(*) from ct_dt_vv where dd > '01-JAN-03'", "1", 0},
        {"select count(*) from ct_dt_u where x = '07-JUN-02'", "1", 0},
        {"select count(*) from ct_dt_v where nn = 3", "1", 0},
        {"select count(*) from dual where length(ct_dt_f()) > 0", "1", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
    run(*s, QStringLiteral("drop function ct_dt_f"));
    run(*s, QStringLiteral("drop table ct_dt_t"));
    run(*s, QStringLiteral("drop view ct_dt_u"));
    run(*s, QStringLiteral("drop view ct_dt_vv"));
    run(*s, QStringLiteral("drop view ct_dt_v"));
    run(*s, QStringLiteral("drop table ct_dt"));
}

// Writing a value to a column of another type converts it as Oracle does, or refuses it.
TEST_P(DriverContract, ValuesWrittenToColumnsConvertAsOracleDoes) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_dt"));
    table(this, *s, &DriverContract::run);
    // Each of these must fail as a whole. The PL/SQL case takes its number from a variable, so the
    // refusal has to come from the variable's declared type and not from a literal in the
    // statement. The dates stay as they were, which the update of v from d further down depends
    // on.
    const Expect cases[] = {
        {"insert into ct_dt (n) values (sysdate)", nullptr, 932},
        {"insert into ct_dt (d) values (5)", nullptr, 932},
        {"begin\n  declare vn number := 1;\n  begin\n    update ct_dt set d = vn;\n  end;\nend;", nullptr, 932},
    };
    for (const Expect &c : cases)
        check(*s, c);
    // The literal is a number before it becomes a text, so 1.0 is stored as 1, and the 0.5 of the
    // next insert as .5 without a leading zero.
    run(*s, QStringLiteral("insert into ct_dt (code, v) values ('a', 1.0)"));
    run(*s, QStringLiteral("insert into ct_dt (code, v) values ('b', 0.5)"));
    run(*s, QStringLiteral("update ct_dt set v = d where code = '9'"));
    // The digit '9' sorts before the letters, so the date's text comes first, written in the
    // session format.
    EXPECT_EQ(queryRows(*s, QStringLiteral("select v from ct_dt where code in ('a', 'b', '9') order by code")),
              QStringLiteral("15-JAN-03;1;.5"));
    run(*s, QStringLiteral("drop table ct_dt"));
}

// PL/SQL variables and parameters of type DATE stay dates when statements use them.
TEST_P(DriverContract, PlsqlDatesStayDatesInStatements) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_dt"));
    tryRun(*s, QStringLiteral("drop table ct_dt_log"));
    table(this, *s, &DriverContract::run);
    run(*s, QStringLiteral("create table ct_dt_log (t varchar2(40))"));
    // The variable is converted to text on its way into v, by the session format still in force,
    // so '07-JUN-02' is expected and not the form used in to_date.
    run(*s, QStringLiteral("declare\n  vd date := to_date('2002-06-07', 'YYYY-MM-DD');\nbegin\n"
                           "  update ct_dt set v = vd where code = '01';\nend;"));
    EXPECT_EQ(queryRows(*s, QStringLiteral("select v from ct_dt where code = '01'")), QStringLiteral("07-JUN-02"));
    // to_char has no format here, so the text depends on the session's setting when the procedure
    // runs. No drop is needed beforehand because the statement replaces an existing procedure.
    run(*s, QStringLiteral("create or replace procedure ct_dt_p (p date) is\nbegin\n"
                           "  insert into ct_dt_log values (to_char(p));\nend;"));
    // Changed after the procedure was created and before it is called: the logged text 2020-03-04
    // shows that the parameter arrived as a date and was formatted at run time with the new
    // setting.
    run(*s, QStringLiteral("alter session set nls_date_format = 'YYYY-MM-DD'"));
    run(*s, QStringLiteral("begin\n  ct_dt_p(to_date('04.03.2020', 'DD.MM.YYYY'));\nend;"));
    EXPECT_EQ(queryRows(*s, QStringLiteral("select t from ct_dt_log")), QStringLiteral("2020-03-04"));
    TOracleQuery q(s.get());
    // With vn a number, the codes are converted and '01' equals 1, giving a count of 1. Were vn
    // turned into the text '1' instead, no code would match and the count would be 0.
    q.SQL = QStringLiteral("declare\n  vn number := 1;\n  c number;\nbegin\n"
                           "  select count(*) into c from ct_dt where code = vn;\n  :r := c;\nend;");
    // The block assigns :r, so the variable has to be declared with its type before Execute and is
    // read back only afterwards.
    q.DeclareVariable(QStringLiteral("r"), otInteger);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toLongLong(), 1);
    run(*s, QStringLiteral("drop procedure ct_dt_p"));
    run(*s, QStringLiteral("drop table ct_dt_log"));
    run(*s, QStringLiteral("drop table ct_dt"));
}

// Binds of kind date and integer from the driver meet columns as Oracle's do.
TEST_P(DriverContract, DateAndNumberBindsMeetColumnsAsOracleDoes) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_dt"));
    table(this, *s, &DriverContract::run);
    // Midnight, to agree with the date of row '01'. The same value is bound for the write to v and
    // for the date arithmetic at the end.
    const QDateTime when(QDate(2002, 6, 7), QTime(0, 0));
    {
        TOracleQuery q(s.get());
        q.SQL = QStringLiteral("update ct_dt set v = :d where code = '9'");
        q.DeclareVariable(QStringLiteral("d"), otDate);
        q.SetVariable(QStringLiteral("d"), when);
        q.Execute();
    }
    EXPECT_EQ(queryRows(*s, QStringLiteral("select v from ct_dt where code = '9'")), QStringLiteral("07-JUN-02"));
    {
        TOracleQuery q(s.get());
        // The bind's declared type decides the refusal. The failure line after Execute is reached
        // only if the statement is accepted, and any other ORA code fails the check in the
        // handler.
        q.SQL = QStringLiteral("update ct_dt set d = :n where code = '9'");
        q.DeclareVariable(QStringLiteral("n"), otInteger);
        q.SetVariable(QStringLiteral("n"), 5);
        try {
            q.Execute();
            ADD_FAILURE() << "a number written to a DATE column";
        } catch (const EOracleError &e) {
            EXPECT_EQ(e.ErrorCode(), 932);
        }
    }
    {
        TOracleQuery q(s.get());
        // An integer bind makes the codes convert to numbers, so 1 finds '01'. Sent as the text
        // '1' it would find nothing.
        q.SQL = QStringLiteral("select count(*) from ct_dt where code = :n");
        q.DeclareVariable(QStringLiteral("n"), otInteger);
        q.SetVariable(QStringLiteral("n"), 1);
        q.Execute();
        EXPECT_EQ(q.FieldAsString(0), QStringLiteral("1"));
    }
    {
        TOracleQuery q(s.get());
        // No column is involved, so only the declared type of the bind tells that :d + 1 is a
        // date. Both the reported field type and the value, 8 June 2002, are checked.
        q.SQL = QStringLiteral("select :d + 1 from dual");
        q.DeclareVariable(QStringLiteral("d"), otDate);
        q.SetVariable(QStringLiteral("d"), when);
        q.Execute();
        EXPECT_EQ(q.FieldType(0), otDate);
        EXPECT_EQ(q.Field(0).toDateTime(), when.addDays(1));
    }
    run(*s, QStringLiteral("drop table ct_dt"));
}

// A number and a date never meet: Oracle refuses the comparison whichever side
// the number is on; a difference of dates is a number, a date plus days a date.
TEST_P(DriverContract, NumbersComparedWithDatesFail) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_dt"));
    table(this, *s, &DriverContract::run);
    // A difference of dates is a number of days, so d - d may meet n - n (0 = 0 in the three rows)
    // but not d. In the last case row '01' is exactly 6 days after 1 June, while row '10' is
    // 6.4375 days after it because of its 10:30.
    const Expect cases[] = {
        {"select count(*) from ct_dt where n = d", nullptr, 932},
        {"select count(*) from ct_dt where d = 5", nullptr, 932},
        {"select count(*) from ct_dt t where 5 < t.d", nullptr, 932},
        {"select count(*) from ct_dt where n between d and d + 1", nullptr, 932},
        {"select count(*) from ct_dt where d - d = d", nullptr, 932},
        {"select count(*) from ct_dt where d + 1 = n", nullptr, 932},
        {"select count(*) from ct_dt where d + 1 > d", "3", 0},
        {"select count(*) from ct_dt where d - d = n - n", "3", 0},
        {"select code from ct_dt where d - to_date('2002-06-01', 'YYYY-MM-DD') = 6", "01", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
    run(*s, QStringLiteral("drop table ct_dt"));
}

// Oracle refuses a number compared with a date when it parses the statement:
// no row needs to reach the comparison.
TEST_P(DriverContract, NumbersComparedWithDatesFailBeforeAnyRow) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_de"));
    // The table stays empty. A driver that noticed the mismatch only while comparing rows would
    // return an empty result here, and codeOf would give 0 instead of 932.
    run(*s, QStringLiteral("create table ct_de (code varchar2(10), n number, d date)"));
    // The mismatch is placed in lists, subqueries, CASE, NVL, UPDATE and DELETE, since each has to
    // be typed without data. The closing counts must run and give 0: there the operands are two
    // numbers, two dates, or a text that may be converted to a number.
    const Expect cases[] = {
        {"select * from ct_de where n = d", nullptr, 932},
        {"select * from ct_de where d = 5", nullptr, 932},
        {"select * from ct_de t where 5 < t.d", nullptr, 932},
        {"select * from ct_de where n between d - 1 and d + 1", nullptr, 932},
        {"select * from ct_de where n in (1, d)", nullptr, 932},
        {"select * from ct_de where d in (select n from ct_de)", nullptr, 932},
        {"select * from ct_de where n = (select max(d) from ct_de)", nullptr, 932},
        {"select * from ct_de where case when n > 5 then null else d end = n", nullptr, 932},
        {"select * from ct_de where nvl(d, sysdate) > 0", nullptr, 932},
        {"update ct_de set code = 'x' where d = n", nullptr, 932},
        {"delete from ct_de where months_between(d, d) = d", nullptr, 932},
        {"select count(*) from ct_de where d - d = n", "0", 0},
        {"select count(*) from ct_de where d + n > d", "0", 0},
        {"select count(*) from ct_de where to_char(d, 'J') = n", "0", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
    run(*s, QStringLiteral("drop table ct_de"));
}

// A simple CASE compares a CHAR column with a text blank-padded, as "=" does;
// DECODE compares character data without padding.
TEST_P(DriverContract, CaseOnCharColumnComparesBlankPadded) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_ch"));
    run(*s, QStringLiteral("create table ct_ch (c char(5))"));
    // A char(5) column stores this as 'ab' followed by three blanks, the exact form that the
    // DECODE case needs to match.
    run(*s, QStringLiteral("insert into ct_ch values ('ab')"));
    // Padding 'ab' to five characters makes it equal to c, while 'a' padded still differs in its
    // second character. DECODE does not pad, so 'ab' gives no and 'ab' with its three blanks gives
    // yes, joined to noyes.
    const Expect cases[] = {
        {"select case c when 'ab' then 'yes' else 'no' end from ct_ch", "yes", 0},
        {"select case c when 'x' then 'x' when 'ab' then 'yes' end from ct_ch", "yes", 0},
        {"select case c when 'ab   ' then 'yes' else 'no' end from ct_ch", "yes", 0},
        {"select case c when 'a' then 'yes' else 'no' end from ct_ch", "no", 0},
        {"select count(*) from ct_ch where c = 'ab'", "1", 0},
        {"select decode(c, 'ab', 'yes', 'no') || decode(c, 'ab   ', 'yes', 'no') from ct_ch", "noyes", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
    run(*s, QStringLiteral("drop table ct_ch"));
}

// ROUND and TRUNC of a date without a format: to the day, noon rounding up,
// whether the date comes from a column, an expression of unknown type or PL/SQL.
TEST_P(DriverContract, DatesRoundAndTruncateToTheDay) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_dt"));
    table(this, *s, &DriverContract::run);
    // Noon is the earliest time that rounds up to the next day; the row after it, one second
    // earlier, is the latest that rounds down. Together they fix the boundary from both sides.
    run(*s, QStringLiteral("insert into ct_dt values ('12', null, 1, to_date('2002-06-07 12:00', 'YYYY-MM-DD HH24:MI'))"));
    run(*s, QStringLiteral("insert into ct_dt values ('11', null, 1, to_date('2002-06-07 11:59:59', 'YYYY-MM-DD HH24:MI:SS'))"));
    // Row 12 rounds to 8 June and truncates to 7 June, hence the difference of 1. Adding 0.25
    // moves row 10 from 10:30 to 16:30, past noon. The filter on x removes the NULL branch, which
    // would otherwise add a row. Numbers and numeric texts must still round as numbers, so '2.7'
    // truncates to 2 and 'abc' fails with ORA-01722.
    const Expect cases[] = {
        {"select code || ' ' || to_char(round(d), 'YYYY-MM-DD HH24:MI:SS') || ' ' || to_char(trunc(d), 'YYYY-MM-DD HH24:MI:SS') "
         "from ct_dt where code in ('10', '11', '12') order by code",
         "10 2002-06-07 00:00:00 2002-06-07 00:00:00;11 2002-06-07 00:00:00 2002-06-07 00:00:00;"
         "12 2002-06-08 00:00:00 2002-06-07 00:00:00", 0},
        {"select to_char(round(x), 'YYYY-MM-DD') || ' ' || to_char(trunc(x), 'YYYY-MM-DD') from "
         "(select null x from dual union all select d from ct_dt where code = '12') where x is not null",
         "2002-06-08 2002-06-07", 0},
        {"select to_char(round(d + 0.25), 'YYYY-MM-DD') from ct_dt where code = '10'", "2002-06-08", 0},
        {"select round(d) - trunc(d) from ct_dt where code = '12'", "1", 0},
        {"select code from ct_dt where round(d) = '08-JUN-02'", "12", 0},
        {"select round(2.5) || ' ' || trunc(-2.5) || ' ' || round(1.25, 1) || ' ' || trunc('2.7') from dual", "3 -2 1.3 2", 0},
        {"select trunc('abc') from dual", nullptr, 1722},
        {"select round('abc') from dual", nullptr, 1722},
    };
    for (const Expect &c : cases)
        check(*s, c);
    std::vector<TOracleType> types;
    queryRows(*s, QStringLiteral("select round(d), trunc(d) from ct_dt where code = '12'"), &types);
    EXPECT_EQ(types, (std::vector<TOracleType>{otDate, otDate}));
    TOracleQuery q(s.get());
    // 18:00 is past noon, so ROUND gives the next day and TRUNC the same one. The explicit format
    // with hours shows that the time was really cleared.
    q.SQL = QStringLiteral("declare\n  vd date := to_date('2002-06-07 18:00', 'YYYY-MM-DD HH24:MI');\nbegin\n"
                           "  :r := to_char(round(vd), 'YYYY-MM-DD HH24:MI') || ' ' || to_char(trunc(vd), 'YYYY-MM-DD HH24:MI');\nend;");
    q.DeclareVariable(QStringLiteral("r"), otString);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("2002-06-08 00:00 2002-06-07 00:00"));
    run(*s, QStringLiteral("drop table ct_dt"));
}

// TRUNC and ROUND of a date to each unit (weeks begin on Sunday in the AMERICA
// territory, on Monday for IW, on the weekday of the year's or the month's first
// day for WW and W); MONTHS_BETWEEN counts the time of day in months of 31
// days; DL, DS and TS write the territory's long and short date and its time.
TEST_P(DriverContract, DatesTruncateRoundAndCountToEveryUnit) {
    auto s = logon();
    // A Thursday afternoon. The middle of a week that begins on Monday is Thursday noon, so this
    // time lies just past it and IW rounds up.
    const char *d = "to_date('2009-08-27 14:35:50', 'YYYY-MM-DD HH24:MI:SS')";
    struct Unit {
        const char *format, *trunc, *round;
    } units[] = {
        {"Q", "2009-07-01 00:00:00", "2009-10-01 00:00:00"},
        {"IW", "2009-08-24 00:00:00", "2009-08-31 00:00:00"},
        {"WW", "2009-08-27 00:00:00", "2009-08-27 00:00:00"},
        {"W", "2009-08-22 00:00:00", "2009-08-29 00:00:00"},
        {"DAY", "2009-08-23 00:00:00", "2009-08-30 00:00:00"},
        {"D", "2009-08-23 00:00:00", "2009-08-30 00:00:00"},
        {"HH", "2009-08-27 14:00:00", "2009-08-27 15:00:00"},
        {"MI", "2009-08-27 14:35:00", "2009-08-27 14:36:00"},
        {"MM", "2009-08-01 00:00:00", "2009-09-01 00:00:00"},
        {"YYYY", "2009-01-01 00:00:00", "2010-01-01 00:00:00"},
        {"CC", "2001-01-01 00:00:00", "2001-01-01 00:00:00"},
    };
    for (const Unit &u : units) {
        const QString sql = QStringLiteral("select to_char(trunc(%1, '%2'), 'YYYY-MM-DD HH24:MI:SS'), "
                                           "to_char(round(%1, '%2'), 'YYYY-MM-DD HH24:MI:SS') from dual")
                                .arg(QLatin1String(d), QLatin1String(u.format));
        // The units share one EXPECT line, so the trace is what tells which format failed.
        SCOPED_TRACE(u.format);
        EXPECT_EQ(queryRows(*s, sql), QStringLiteral("%1|%2").arg(QLatin1String(u.trunc), QLatin1String(u.round)));
    }
    // From 1 February 00:00 to 2 February 12:00 is 1.5 days, or 1.5/31 of a month, so multiplying
    // by 31 gives 1.5. Two last days of a month are a whole number of months apart and the 10:00
    // is ignored, giving 1; equal day numbers do the same, giving 2.
    const Expect cases[] = {
        {"select trunc(sysdate, 'XX') from dual", nullptr, 1898},
        {"select months_between(to_date('2009-02-02 12:00', 'YYYY-MM-DD HH24:MI'),"
         " to_date('2009-02-01 00:00', 'YYYY-MM-DD HH24:MI')) * 31 from dual", "1.5", 0},
        {"select months_between(to_date('2009-03-31', 'YYYY-MM-DD'), to_date('2009-02-28 10:00', 'YYYY-MM-DD HH24:MI')),"
         " months_between(to_date('2009-03-15', 'YYYY-MM-DD'), to_date('2009-01-15', 'YYYY-MM-DD')) from dual", "1|2", 0},
        {"select to_char(to_date('2009-08-27', 'YYYY-MM-DD'), 'DL'), to_char(to_date('2009-08-05', 'YYYY-MM-DD'), 'DS')"
         " from dual", "Thursday, August 27, 2009|08/05/2009", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
}

// A DATE is a date and a time of day, never a moment of the local clock: one
// the clock skips (a daylight-saving gap) is stored, read and compared as any other.
TEST_P(DriverContract, ADateInADaylightSavingGapIsAnOrdinaryDate) {
    const QByteArray oldTz = qgetenv("TZ");
    // In this zone the clock went from 02:00 straight to 03:00 on 29 March 2009, so 02:30 never
    // occurred there. tzset makes the C library take up the changed variable.
    qputenv("TZ", "Europe/Ljubljana");
    tzset();
    // The guard also runs when a statement throws, since TZ belongs to the whole process and would
    // affect later cases. It is declared before the session, so the session is destroyed first and
    // spends its whole life in the test zone.
    const auto restore = qScopeGuard([&] {
        qputenv("TZ", oldTz);
        tzset();
    });
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_dt_gap"));
    run(*s, QStringLiteral("create table ct_dt_gap (d date)"));
    run(*s, QStringLiteral("insert into ct_dt_gap values (to_date('2009-03-29 02:30', 'YYYY-MM-DD HH24:MI'))"));
    // Truncating to the hour gives 02:00 and adding 1/24 gives 03:30, plain arithmetic on the
    // stored 02:30. The strict bounds of the second case fail if the value was moved out of the
    // missing hour.
    const Expect cases[] = {
        {"select to_char(d, 'YYYY-MM-DD HH24:MI'), to_char(trunc(d, 'HH'), 'HH24:MI'), to_char(d + 1 / 24, 'HH24:MI')"
         " from ct_dt_gap", "2009-03-29 02:30|02:00|03:30", 0},
        {"select count(*) from ct_dt_gap where d > to_date('2009-03-29 02:00', 'YYYY-MM-DD HH24:MI')"
         " and d < to_date('2009-03-29 03:00', 'YYYY-MM-DD HH24:MI')", "1", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
    // The cases above compare texts made in SQL; this reads the value through the driver's own
    // conversion to QDateTime, where local time could shift it.
    TOracleQuery q(s.get());
    q.SQL = QStringLiteral("select d from ct_dt_gap");
    q.Execute();
    const QDateTime read = q.FieldAsDate(0);
    // Date and time are compared separately, because a local QDateTime built for 02:30 that day as
    // the expected value would itself fall into the gap.
    EXPECT_EQ(read.date(), QDate(2009, 3, 29));
    EXPECT_EQ(read.time(), QTime(2, 30));
    run(*s, QStringLiteral("drop table ct_dt_gap"));
}
