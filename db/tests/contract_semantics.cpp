// Driver contract: Oracle's implicit conversions and session settings, as the
// tools observe them. Each case sets the session's date format itself, so the
// same cases hold on a server whatever its client's default.
#include "contract.h"

using namespace vesk::db;

namespace {

using namespace contractcase;

// Creates ct_sem_d with three uncommitted rows: 1 is 5 June 2026 and 2 is 31 December 1999, both
// at midnight, and 3 is 1 January 2000 at 10:30. The table must not exist yet, so callers drop it
// first.
void dates(DriverContract *, TOracleSession &s) {
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("create table ct_sem_d (id number(3), d date, t varchar2(30))");
    q.Execute();
    // The dates are given with an explicit format, so the rows are the same whatever date format
    // the session has.
    q.SQL = QStringLiteral("insert into ct_sem_d values (1, to_date('05.06.2026', 'DD.MM.YYYY'), null)");
    q.Execute();
    q.SQL = QStringLiteral("insert into ct_sem_d values (2, to_date('31.12.1999', 'DD.MM.YYYY'), null)");
    q.Execute();
    // The time of day is there on purpose: this row is not equal to the text '01.01.2000' and
    // matches it only through TRUNC.
    q.SQL = QStringLiteral("insert into ct_sem_d values (3, to_date('01.01.2000 10:30', 'DD.MM.YYYY HH24:MI'), null)");
    q.Execute();
}

} // namespace

// A text meets a DATE through the session's date format: in comparisons, in
// TO_CHAR and TO_DATE without a format, joined with ||.
TEST_P(DriverContract, TextAndDatesMeetThroughTheSessionDateFormat) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_sem_d"));
    dates(this, *s);
    // The format is set after the rows are stored. It changes how texts are read and dates shown,
    // not the stored values.
    run(*s, QStringLiteral("alter session set nls_date_format = 'DD.MM.YYYY'"));
    // A text without a time means midnight. '01.01.2000' is therefore earlier than row 3 at 10:30,
    // so "<=" finds only row 2, while BETWEEN from the same text takes row 3 in. ADD_MONTHS from
    // 31 January gives 28 February, the last day of the shorter month.
    const Expect cases[] = {
        {"select id from ct_sem_d where d <= '01.01.2000' order by id", "2", 0},
        {"select id from ct_sem_d where d = '05.06.2026'", "1", 0},
        {"select id from ct_sem_d where '05.06.2026' = d", "1", 0},
        {"select id from ct_sem_d where d > '31.12.1999' order by id", "1;3", 0},
        {"select id from ct_sem_d where d between '01.01.2000' and '31.12.2026' order by id", "1;3", 0},
        {"select id from ct_sem_d where d in ('31.12.1999', '05.06.2026') order by id", "1;2", 0},
        {"select id from ct_sem_d where trunc(d) = '01.01.2000'", "3", 0},
        // through aliases, joins, views of a query and WITH
        {"select a.id from ct_sem_d a, ct_sem_d b where a.id = b.id and b.d = '05.06.2026'", "1", 0},
        {"select a.id from ct_sem_d a join ct_sem_d b on b.d = '31.12.1999' and a.id = b.id", "2", 0},
        {"select id from (select id, d when_made from ct_sem_d) where when_made = '05.06.2026'", "1", 0},
        {"with q as (select id, d from ct_sem_d) select id from q where d < '01.01.2000'", "2", 0},
        {"select id from ct_sem_d x where exists (select 1 from dual where x.d = '05.06.2026')", "1", 0},
        {"select id from ct_sem_d where nvl(d, sysdate) = '31.12.1999'", "2", 0},
        {"select count(*) from user_objects where object_name = 'CT_SEM_D' and created > '01.01.2000'", "1", 0},
        {"select to_char(d) from ct_sem_d where id = 1", "05.06.2026", 0},
        {"select 'on ' || d from ct_sem_d where id = 1", "on 05.06.2026", 0},
        {"select to_char(to_date('05.06.2026'), 'YYYY-MM-DD') from dual", "2026-06-05", 0},
        {"select to_char(add_months('31.01.2026', 1), 'YYYY-MM-DD') from dual", "2026-02-28", 0},
        // a text that does not fit the format
        {"select id from ct_sem_d where d = '32.01.2026'", nullptr, 1847},
        {"select id from ct_sem_d where d = '01.13.2026'", nullptr, 1843},
        {"select id from ct_sem_d where d = '30.02.2026'", nullptr, 1839},
        {"select id from ct_sem_d where d = '05.06.2026 10:00'", nullptr, 1830},
        {"select id from ct_sem_d where d = 'yesterday'", nullptr, 1858},
        // any punctuation stands for the format's, and a month's name for its number
        {"select id from ct_sem_d where d = '05/06/2026'", "1", 0},
        {"select to_char(to_date('05-JUN-2026'), 'YYYY-MM-DD') from dual", "2026-06-05", 0},
    };
    // The refusals differ by what is wrong with the text: day 32 gives 1847, month 13 gives 1843,
    // 30 February has a valid day and month that do not go together and gives 1839, text left over
    // after the format gives 1830, and a letter where a digit is due gives 1858.
    for (const Expect &c : cases)
        check(*s, c);

    // the format the workbench sets, in double quotes
    run(*s, QStringLiteral("alter session set nls_date_format = \"YYYY-MM-DD HH24:MI:SS\""));
    // The same rows are read again under another format in the same session, so a conversion fixed
    // by the first format would show here. '2000-01-01' is shorter than the format and accepted as
    // midnight, which leaves row 3 out of the "<" case.
    const Expect other[] = {
        {"select to_char(d) from ct_sem_d where id = 3", "2000-01-01 10:30:00", 0},
        {"select id from ct_sem_d where d = '2000-01-01 10:30:00'", "3", 0},
        {"select id from ct_sem_d where d < '2000-01-01' order by id", "2", 0},
        {"select d || '' from ct_sem_d where id = 2", "1999-12-31 00:00:00", 0},
    };
    for (const Expect &c : other)
        check(*s, c);
    run(*s, QStringLiteral("drop table ct_sem_d"));
}

// Text written to a DATE column, by a literal, a bind or an update, is read
// with the session's format; what does not fit is refused and nothing is written.
TEST_P(DriverContract, TextWrittenToADateIsReadWithTheSessionDateFormat) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_sem_d"));
    dates(this, *s);
    // This format has a time part, so a text may carry hours and minutes, and one without them is
    // stored at midnight.
    run(*s, QStringLiteral("alter session set nls_date_format = 'DD.MM.YYYY HH24:MI'"));
    // Three ways of writing a literal follow: INSERT with VALUES adds row 4, UPDATE replaces the
    // date of row 3, and INSERT with SELECT adds row 5, whose text has no time.
    run(*s, QStringLiteral("insert into ct_sem_d (id, d) values (4, '24.12.2026 18:00')"));
    run(*s, QStringLiteral("update ct_sem_d set d = '02.01.2000 08:15' where id = 3"));
    run(*s, QStringLiteral("insert into ct_sem_d (id, d) select 5, '01.02.2003' from dual"));
    {
        TOracleQuery q(s.get());
        q.SQL = QStringLiteral("insert into ct_sem_d (id, d) values (6, :d)");
        // The variable is declared as a string, not as a date, so the text itself has to be
        // converted for the DATE column.
        q.DeclareVariable(QStringLiteral("d"), otString);
        q.SetVariable(QStringLiteral("d"), QStringLiteral("07.08.2009 10:11"));
        q.Execute();
        // The same statement is executed again with another value. Read as day and month, 07.13
        // asks for month 13 and must give 1843.
        q.SetVariable(QStringLiteral("d"), QStringLiteral("07.13.2009"));
        // The code stays 0 if Execute does not throw, so a text accepted by mistake fails the
        // comparison below.
        int code = 0;
        try {
            q.Execute();
        } catch (const EOracleError &e) {
            code = e.ErrorCode();
        }
        EXPECT_EQ(code, 1843) << "a bound text that does not fit the format";
        // Here the bound text is compared with the column instead of being stored in it; it has to
        // be read with the same format to find row 4.
        TOracleQuery f(s.get());
        f.SQL = QStringLiteral("select id from ct_sem_d where d = :d");
        f.DeclareVariable(QStringLiteral("d"), otString);
        f.SetVariable(QStringLiteral("d"), QStringLiteral("24.12.2026 18:00"));
        f.Execute();
        // ASSERT leaves the test when no row came back, so the field is not read from an empty
        // result.
        ASSERT_FALSE(f.Eof());
        EXPECT_EQ(f.FieldAsInteger(0), 4) << "a bound text compared with a DATE";
    }
    // The last refusal is for the hour: 25 gives 1850. Row 1 must keep its date and no row 7 may
    // appear, which the final query checks.
    const Expect refused[] = {
        {"insert into ct_sem_d (id, d) values (7, '31.04.2026')", nullptr, 1839},
        {"insert into ct_sem_d (id, d) values (7, 'soon')", nullptr, 1858},
        {"update ct_sem_d set d = '01.01.2000 25:00' where id = 1", nullptr, 1850},
    };
    for (const Expect &c : refused)
        check(*s, c);
    s->Commit();
    // A new session sees only what was committed and does not have the format set above, hence the
    // explicit format in its TO_CHAR. Row 6 appears once, with the first bound text read as 7
    // August 2009; the second execution added nothing.
    auto other = logon();
    EXPECT_EQ(queryRows(*other, QStringLiteral("select id, to_char(d, 'YYYY-MM-DD HH24:MI') from ct_sem_d order by id")),
              QStringLiteral("1|2026-06-05 00:00;2|1999-12-31 00:00;3|2000-01-02 08:15;4|2026-12-24 18:00;"
                             "5|2003-02-01 00:00;6|2009-08-07 10:11"));
    run(*s, QStringLiteral("drop table ct_sem_d"));
}

// ALTER SESSION SET NLS_DATE_FORMAT takes a format Oracle knows, refuses
// another with ORA-01821 and keeps the one before; an unknown setting is ORA-02248.
TEST_P(DriverContract, AlterSessionSetsTheDateFormatOrRefusesIt) {
    auto s = logon();
    // The cases depend on their order, as each setting lasts until the next one succeeds. After
    // 'NONSENSE' is refused, the same date still comes out as "05.06.2026 00:00" in the earlier
    // format. The queries give TO_DATE its own format, except the last, which reads a month name
    // in lower case through DD-MON-YYYY. With the fm prefix the leading zeros go, giving
    // "5.6.2026".
    const Expect cases[] = {
        {"alter session set nls_date_format = 'DD.MM.YYYY HH24:MI'", "", 0},
        {"select to_char(to_date('2026-06-05 07:08', 'YYYY-MM-DD HH24:MI')) from dual", "05.06.2026 07:08", 0},
        {"alter session set nls_date_format = 'NONSENSE'", nullptr, 1821},
        {"select to_char(to_date('2026-06-05', 'YYYY-MM-DD')) from dual", "05.06.2026 00:00", 0},
        {"alter session set no_such_setting = 1", nullptr, 2248},
        {"alter session set nls_date_format = 'fmDD.MM.YYYY'", "", 0},
        {"select to_char(to_date('2026-06-05', 'YYYY-MM-DD')) from dual", "5.6.2026", 0},
        {"alter session set nls_date_format = 'DD-MON-YYYY'", "", 0},
        {"select to_char(to_date('2026-06-05', 'YYYY-MM-DD')) from dual", "05-JUN-2026", 0},
        {"select to_char(to_date('05-jun-2026'), 'YYYY-MM-DD') from dual", "2026-06-05", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
    // The second session sets a format of its own. The first must go on using DD-MON-YYYY, the
    // last one it accepted.
    auto other = logon();
    run(*other, QStringLiteral("alter session set nls_date_format = 'YYYY'"));
    EXPECT_EQ(queryRows(*other, QStringLiteral("select to_char(to_date('05.06.2026', 'DD.MM.YYYY')) from dual")),
              QStringLiteral("2026"));
    EXPECT_EQ(queryRows(*s, QStringLiteral("select to_char(to_date('05.06.2026', 'DD.MM.YYYY')) from dual")),
              QStringLiteral("05-JUN-2026"))
        << "the format belongs to the session";
}

// A NUMBER column takes a number or a text that is one; NUMBER(p,s) rounds to
// s places and refuses more than p digits; CHAR(n) is blank-padded.
TEST_P(DriverContract, NumberAndCharColumnsKeepValuesAsDeclared) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_sem_n"));
    run(*s, QStringLiteral("create table ct_sem_n (k number(3), n number, p number(5,2), i number(4), c char(5))"));
    // Rounding comes before the check of digits: 999.995 becomes 1000.00, which has six digits
    // where NUMBER(5,2) allows five, and is refused, while 1234.5 becomes 1235 and fits NUMBER(4).
    // It works on decimal digits too: 1.005 gives 1.01, where a binary double, slightly below
    // 1.005, would give 1.00.
    const Expect cases[] = {
        {"insert into ct_sem_n (k, n) values (1, '100abc')", nullptr, 1722},
        {"insert into ct_sem_n (k, n) values (1, ' 42 ')", "", 0},
        {"insert into ct_sem_n (k, p) values (2, 123.456)", "", 0},
        {"insert into ct_sem_n (k, p) values (3, '1.005')", "", 0},
        {"insert into ct_sem_n (k, i) values (4, 1234.5)", "", 0},
        {"insert into ct_sem_n (k, p) values (5, 999.995)", nullptr, 1438},
        {"insert into ct_sem_n (k, p) values (5, 1000)", nullptr, 1438},
        {"insert into ct_sem_n (k, i) values (5, 12345)", nullptr, 1438},
        {"insert into ct_sem_n (k, c) values (6, 'ab')", "", 0},
        {"insert into ct_sem_n (k, c) values (7, 'abcdefg')", nullptr, 12899},
        {"update ct_sem_n set n = 'x1' where k = 1", nullptr, 1722},
        {"update ct_sem_n set p = p * 10 where k = 2", nullptr, 1438},
        {"insert into ct_sem_n (k, n) select 8, 'abc' from dual", nullptr, 1722},
        {"select n from ct_sem_n where k = 1", "42", 0},
        {"select p from ct_sem_n where k in (2, 3) order by k", "123.46;1.01", 0},
        {"select i from ct_sem_n where k = 4", "1235", 0},
        {"select length(c), c || '|' from ct_sem_n where k = 6", "5|ab   |", 0},
        {"select k from ct_sem_n where c = 'ab'", "6", 0},
    };
    // Blanks around a number are accepted, so ' 42 ' is stored as 42, but letters after the digits
    // are not. The CHAR(5) value 'ab' is kept with three blanks, and the comparison with the
    // literal 'ab' still matches because the shorter side is padded.
    for (const Expect &c : cases)
        check(*s, c);
    // A bound text goes through the same conversion: "7.125" is rounded to 7.13, and "7,5" is
    // refused because the comma is not read as a decimal sign.
    TOracleQuery q(s.get());
    q.SQL = QStringLiteral("insert into ct_sem_n (k, p) values (9, :v)");
    q.DeclareVariable(QStringLiteral("v"), otString);
    q.SetVariable(QStringLiteral("v"), QStringLiteral("7.125"));
    q.Execute();
    q.SetVariable(QStringLiteral("v"), QStringLiteral("7,5"));
    int code = 0;
    try {
        q.Execute();
    } catch (const EOracleError &e) {
        code = e.ErrorCode();
    }
    EXPECT_EQ(code, 1722) << "a bound text that is no number";
    s->Commit();
    auto other = logon();
    // Keys 5, 7 and 8 were used only by refused inserts and must be missing. Key 9 was tried twice
    // and appears once.
    EXPECT_EQ(queryRows(*other, QStringLiteral("select k from ct_sem_n order by k")), QStringLiteral("1;2;3;4;6;9"));
    EXPECT_EQ(queryRows(*other, QStringLiteral("select p from ct_sem_n where k = 9")), QStringLiteral("7.13"));
    run(*s, QStringLiteral("drop table ct_sem_n"));
}

// A VARCHAR2(n), NVARCHAR2(n) or VARCHAR(n) column takes a value of up to n
// characters and refuses a longer one with ORA-12899, whichever way it is
// written; the refused row is not written.
TEST_P(DriverContract, TextColumnsRefuseValuesLongerThanDeclared) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_sem_v"));
    tryRun(*s, QStringLiteral("drop table ct_sem_x"));
    run(*s, QStringLiteral("create table ct_sem_v (k number(3), v varchar2(10), nv nvarchar2(4), w varchar(5))"));
    run(*s, QStringLiteral("create table ct_sem_x (a varchar2(20), b varchar2(20))"));
    // The two rows differ in what fits: the 12 characters of the first are too long for v, while
    // the 10 of the second just fit. A query over the whole table must fail, and one limited to a
    // = 'ab' must succeed.
    run(*s, QStringLiteral("insert into ct_sem_x values ('1', 'abcdefghijkl')"));
    run(*s, QStringLiteral("insert into ct_sem_x values ('ab', 'abcdefghij')"));
    // Length is counted in characters: 'žluť' has four and fits NVARCHAR2(4), although it takes
    // six bytes in UTF-8. A number is measured as its text, so 123456 is too long for VARCHAR(5)
    // and 12345 fits. An empty text is stored as NULL and has no length to refuse.
    const Expect cases[] = {
        {"insert into ct_sem_v (k, v) values (1, 'abcdefghij')", "", 0},
        {"insert into ct_sem_v (k, v) values (2, 'abcdefghijk')", nullptr, 12899},
        {"insert into ct_sem_v values (2, 'abc', 'wxyz', 'vwxyz')", "", 0},
        {"insert into ct_sem_v values (3, 'abc', 'vwxyz', 'v')", nullptr, 12899},
        {"insert into ct_sem_v (k, w) values (3, '123456')", nullptr, 12899},
        {"insert into ct_sem_v (k, w) values (3, 123456)", nullptr, 12899},
        {"insert into ct_sem_v (k, w) values (3, 12345)", "", 0},
        {"insert into ct_sem_v (k, v, w) values (4, null, '')", "", 0},
        {"insert into ct_sem_v (k, nv) values (5, 'žluť')", "", 0},
        {"insert into ct_sem_v (k, nv) values (6, 'žluťo')", nullptr, 12899},
        // insert ... select: from an expression, from a wider column, trimmed to fit
        {"insert into ct_sem_v (k, v) select 6, v || 'x' from ct_sem_v where k = 1", nullptr, 12899},
        {"insert into ct_sem_v (k, w) select 6, v from ct_sem_v where k = 1", nullptr, 12899},
        {"insert into ct_sem_v (k, w) select 6, substr(v, 1, 5) from ct_sem_v where k = 1", "", 0},
        {"insert into ct_sem_v (k, v) select 7, 'abc' from dual union all select 8, 'abcdefghijkl' from dual",
         nullptr, 12899},
        // update: by a literal, by an expression of the row
        {"update ct_sem_v set w = 'abcdef' where k = 2", nullptr, 12899},
        {"update ct_sem_v set v = v || '!' where k = 1", nullptr, 12899},
        {"update ct_sem_v set v = v || '!' where k = 2", "", 0},
        {"update ct_sem_v set (v, w) = (select 'abc', 'abcdef' from dual) where k = 2", nullptr, 12899},
        // from PL/SQL: a variable, an expression
        {"declare\n  t varchar2(20) := 'abcdefghijk';\nbegin\n  insert into ct_sem_v (k, v) values (12, t);\nend;",
         nullptr, 12899},
        {"begin\n  update ct_sem_v set w = rpad(w, 6, '.') where k = 2;\nend;", nullptr, 12899},
        // insert ... select * from a table of wider columns, through a query in FROM, a WITH query
        {"insert into ct_sem_v (v, w) select * from ct_sem_x", nullptr, 12899},
        {"insert into ct_sem_v (w, v) select x.* from ct_sem_x x", nullptr, 12899},
        {"insert into ct_sem_v (k, v) select 1, b from (select * from ct_sem_x)", nullptr, 12899},
        {"insert into ct_sem_v (k, v) with q as (select b from ct_sem_x) select 1, b from q", nullptr, 12899},
        {"insert into ct_sem_v (k, w, v) select 11, x.* from ct_sem_x x where a = 'ab'", "", 0},
        {"select k, v, nv, w from ct_sem_v order by k", "1|abcdefghij||;2|abc!|wxyz|vwxyz;3|||12345;4|||;5||žluť|;6|||abcde;11|abcdefghij||ab", 0},
    };
    // A refused statement writes none of its rows: in the UNION ALL the row 7 would fit, but row 8
    // does not, so neither is in the final list. That list also shows row 1 unchanged, since its
    // ten characters plus '!' make eleven, and row 2 with "abc!" from the update that fitted.
    for (const Expect &c : cases)
        check(*s, c);

    // The error text contains the table's owner in quotes, so the name is asked from the server in
    // the form in which the server keeps it.
    const QString user = queryRows(*s, QStringLiteral("select user from dual"));
    // The message stays empty if the insert is accepted, which fails the comparison. The text
    // written has 16 characters against a limit of 10, the two numbers expected in the message.
    QString message;
    try {
        run(*s, QStringLiteral("insert into ct_sem_v (k, v) values (9, 'abcdefghijklmnop')"));
    } catch (const EOracleError &e) {
        message = e.Message();
    }
    EXPECT_EQ(message, QStringLiteral("ORA-12899: value too large for column \"%1\".\"CT_SEM_V\".\"V\" (actual: 16, maximum: 10)")
                           .arg(user));

    TOracleQuery q(s.get());
    q.SQL = QStringLiteral("insert into ct_sem_v (k, v) values (10, :v)");
    q.DeclareVariable(QStringLiteral("v"), otString);
    // The first value has exactly ten characters and is the longest accepted; the next adds one.
    q.SetVariable(QStringLiteral("v"), QStringLiteral("0123456789"));
    q.Execute();
    q.SetVariable(QStringLiteral("v"), QStringLiteral("0123456789A"));
    int code = 0;
    try {
        q.Execute();
    } catch (const EOracleError &e) {
        code = e.ErrorCode();
    }
    EXPECT_EQ(code, 12899) << "a bound text one longer than the column";
    s->Commit();
    // This session runs the same update before and after the column is widened by the other one.
    // The limit must be the column's present one: seven characters fail against 5 and pass against
    // 8, and nine still fail.
    auto other = logon();
    EXPECT_EQ(codeOf(*other, QStringLiteral("update ct_sem_v set w = 'abcdefg' where k = 2")), 12899);
    run(*s, QStringLiteral("alter table ct_sem_v modify (w varchar2(8))"));
    EXPECT_EQ(codeOf(*other, QStringLiteral("update ct_sem_v set w = 'abcdefg' where k = 2")), 0);
    EXPECT_EQ(codeOf(*other, QStringLiteral("update ct_sem_v set w = 'abcdefghi' where k = 2")), 12899);
    // The accepted update is still uncommitted. Rolling it back undoes it and releases its lock on
    // the table, which would otherwise stand in the way of the DROP from the first session.
    other->Rollback();
    // Keys 7, 8, 9 and 12 belong to refused statements alone and must not be there.
    EXPECT_EQ(queryRows(*other, QStringLiteral("select k from ct_sem_v order by k")), QStringLiteral("1;2;3;4;5;6;10;11"));
    EXPECT_EQ(queryRows(*other, QStringLiteral("select v from ct_sem_v where k = 10")), QStringLiteral("0123456789"));
    run(*s, QStringLiteral("drop table ct_sem_v"));
    run(*s, QStringLiteral("drop table ct_sem_x"));
}

// A value reaches its column through the column's conversion whatever the
// statement's shape: a "*" over a query in FROM, a set operation in FROM, and
// a DEFAULT (of CREATE TABLE, ALTER TABLE ADD and MODIFY), which is kept as written
// in the dictionary.
TEST_P(DriverContract, EveryShapeOfWriteConvertsAsTheColumn) {
    auto s = logon();
    for (const char *t : {"ct_sem_w", "ct_sem_wd", "ct_sem_wd2"})
        tryRun(*s, QStringLiteral("drop table %1").arg(QLatin1String(t)));
    run(*s, QStringLiteral("create table ct_sem_w (n number(5,2), v varchar2(3), c char(3))"));
    // The defaults are chosen so that each needs work to suit its column: 1.234 is rounded to
    // 1.23, 'a' is padded to four characters, the number 0.5 becomes the text ".5", and 1 + 1 is
    // computed.
    run(*s, QStringLiteral("create table ct_sem_wd (k number, n number(5,2) default 1.234, c char(4) default 'a',"
                           " v varchar2(10) default 0.5, m number default 1 + 1)"));
    // In the refused set operation the first branch would convert, '1' to 1, but 'y' in the second
    // does not, so the whole insert fails. The recursive WITH gives 1.004 and 2.004, stored as 1
    // and 2. An oversized default does not stop CREATE TABLE: 'abc' for VARCHAR2(2) fails only
    // when an insert relies on it, and a row that gives its own value goes in.
    const Expect cases[] = {
        {"insert into ct_sem_w select * from (select 1.239, 'abcdef', 'a' from dual)", nullptr, 12899},
        {"insert into ct_sem_w (n) select * from (select 'abc' from dual)", nullptr, 1722},
        {"insert into ct_sem_w (n, c) select * from (select '1' a, 'x' b from dual union all select 'y', 'y' from dual)",
         nullptr, 1722},
        {"insert into ct_sem_w select * from (select 1.239, 'abc', 'a' from dual)", "", 0},
        {"insert into ct_sem_w select x.* from (select 2.555, 'q', 'z' from dual) x", "", 0},
        {"select to_char(n), v, c || '|' from ct_sem_w order by n", "1.24|abc|a  |;2.56|q|z  |", 0},
        {"insert into ct_sem_w with r (i) as (select 1 from dual union all select i + 1 from r where i < 2)"
         " select i + 0.004, 'w' || i, 'w' from r", "", 0},
        {"select to_char(n), c || '|' from ct_sem_w where v like 'w%' order by v", "1|w  |;2|w  |", 0},
        {"insert into ct_sem_wd (k) values (1)", "", 0},
        {"select to_char(n), c || '|', v, m from ct_sem_wd", "1.23|a   ||.5|2", 0},
        {"create table ct_sem_wd2 (k number, v varchar2(2) default 'abc')", "", 0},
        {"insert into ct_sem_wd2 (k) values (1)", nullptr, 12899},
        {"insert into ct_sem_wd2 (k, v) values (1, 'ab')", "", 0},
        {"alter table ct_sem_wd2 add (p number(4,1) default 2.25)", "", 0},
        {"alter table ct_sem_wd2 modify (v default 'x')", "", 0},
        {"insert into ct_sem_wd2 (k) values (2)", "", 0},
        {"alter table ct_sem_wd2 modify (p default 3.33)", "", 0},
        {"insert into ct_sem_wd2 (k) values (3)", "", 0},
        {"select k, v, to_char(p) from ct_sem_wd2 order by k", "1|ab|2.3;2|x|2.3;3|x|3.3", 0},
        {"select column_name, data_default from user_tab_columns where table_name = 'CT_SEM_WD' and column_id in (2, 3)"
         " order by column_id", "N|1.234;C|'a'", 0},
    };
    // ADD with a default also fills the rows already there, so row 1 gets 2.25 rounded to 2.3.
    // MODIFY changes only later inserts: row 2 keeps 2.3 and row 3 gets 3.33 as 3.3. The
    // dictionary shows 1.234 and not the 1.23 that is stored.
    for (const Expect &c : cases)
        check(*s, c);
    for (const char *t : {"ct_sem_w", "ct_sem_wd", "ct_sem_wd2"})
        tryRun(*s, QStringLiteral("drop table %1").arg(QLatin1String(t)));
}

// Expressions with documented results: a text in arithmetic or compared with a
// number is read as a number, a zero divisor fails, ROUND and TRUNC of a date
// give a date.
TEST_P(DriverContract, ExpressionsConvertAsOracleDocuments) {
    auto s = logon();
    // The format includes hours and minutes, so that the results show whether ROUND and TRUNC
    // cleared the time of day.
    run(*s, QStringLiteral("alter session set nls_date_format = 'DD.MM.YYYY HH24:MI'"));
    // 10 > '9' is true only when compared as numbers, since as text "10" sorts before "9". The
    // date cases sit on both sides of each rounding point: 1 July for a year, the 16th for a
    // month, the 16th of the middle month for a quarter, noon for a day. A number added to a date
    // counts days, so 1 / 24 moves 13:45 to 14:45.
    const Expect cases[] = {
        {"select 'abc' + 1 from dual", nullptr, 1722},
        {"select '2' + 1 from dual", "3", 0},
        {"select 3 * '4' from dual", "12", 0},
        {"select case when 10 > '9' then 'yes' else 'no' end from dual", "yes", 0},
        {"select count(*) from dual where 1 = '1'", "1", 0},
        {"select count(*) from dual where 1 = 'one'", nullptr, 1722},
        {"select 1 / 0 from dual", nullptr, 1476},
        {"select 7 / 2 from dual", "3.5", 0},
        {"select to_char(round(to_date('01.07.2026 00:00'), 'YEAR')) from dual", "01.01.2027 00:00", 0},
        {"select to_char(round(to_date('30.06.2026 23:59'), 'YEAR')) from dual", "01.01.2026 00:00", 0},
        {"select to_char(round(to_date('16.06.2026 00:00'), 'MONTH')) from dual", "01.07.2026 00:00", 0},
        {"select to_char(round(to_date('15.06.2026 23:00'), 'MM')) from dual", "01.06.2026 00:00", 0},
        {"select to_char(round(to_date('16.05.2026 00:00'), 'Q')) from dual", "01.07.2026 00:00", 0},
        {"select to_char(round(to_date('15.05.2026 00:00'), 'Q')) from dual", "01.04.2026 00:00", 0},
        {"select to_char(round(to_date('05.06.2026 12:00'), 'DD')) from dual", "06.06.2026 00:00", 0},
        {"select to_char(round(to_date('05.06.2026 11:59'))) from dual", "05.06.2026 00:00", 0},
        {"select to_char(round(to_date('05.06.2026 10:30'), 'HH24')) from dual", "05.06.2026 11:00", 0},
        {"select to_char(trunc(to_date('05.06.2026 13:45'), 'MM')) from dual", "01.06.2026 00:00", 0},
        {"select to_char(trunc(to_date('05.06.2026 13:45'), 'YEAR')) from dual", "01.01.2026 00:00", 0},
        {"select to_char(trunc(to_date('05.06.2026 13:45'))) from dual", "05.06.2026 00:00", 0},
        {"select to_char(to_date('05.06.2026 13:45') + 1) from dual", "06.06.2026 13:45", 0},
        {"select 'at ' || (to_date('05.06.2026 13:45') + 1 / 24) from dual", "at 05.06.2026 14:45", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
    // The printed text could come from a DATE or from a string that looks like one, so the type of
    // the result column is checked as well.
    std::vector<TOracleType> types;
    queryRows(*s, QStringLiteral("select round(to_date('01.07.2026 00:00'), 'YEAR') from dual"), &types);
    // The size is asserted first because types[0] is read next.
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0], otDate);
}

// CREATE TABLE ... AS SELECT declares each column as the column it copies,
// a date or number expression as a DATE or NUMBER; an expression needs its
// alias, and a query that fails leaves no table.
TEST_P(DriverContract, CreateTableAsSelectKeepsTheTypesOfItsQuery) {
    auto s = logon();
    // The copies have to be gone before the test starts: CREATE TABLE AS SELECT fails on a name in
    // use, and a ct_ctas_bad left over would spoil the count at the end.
    tryRun(*s, QStringLiteral("drop table ct_ctas_copy"));
    tryRun(*s, QStringLiteral("drop table ct_ctas_bad"));
    tryRun(*s, QStringLiteral("drop table ct_ctas"));
    run(*s, QStringLiteral("create table ct_ctas (d date, v varchar2(30), n number(6,2), c char(3))"));
    run(*s, QStringLiteral("insert into ct_ctas values (to_date('2020-03-04', 'YYYY-MM-DD'), 'x', 1.25, 'ab')"));
    // The first four columns are plain copies and must keep length, precision and scale. The two
    // expressions have aliases, which they need in order to become columns.
    run(*s, QStringLiteral("create table ct_ctas_copy as select d, v, n, c, d + 1 dd, n * 2 nn from ct_ctas"));
    // NN is left out here and only its data type is checked afterwards, so the test does not fix a
    // precision or scale for a computed number. For the others, DATE shows 7 bytes and NUMBER 22,
    // whatever precision was declared.
    EXPECT_EQ(queryRows(*s, QStringLiteral("select column_name, data_type, data_length, data_precision, data_scale "
                                           "from user_tab_columns where table_name = 'CT_CTAS_COPY' and column_name <> 'NN' "
                                           "order by column_id")),
              QStringLiteral("D|DATE|7||;V|VARCHAR2|30||;N|NUMBER|22|6|2;C|CHAR|3||;DD|DATE|7||"));
    EXPECT_EQ(queryRows(*s, QStringLiteral("select data_type from user_tab_columns where table_name = 'CT_CTAS_COPY' "
                                           "and column_name = 'NN'")),
              QStringLiteral("NUMBER"));
    // The rows are checked as well as the declarations: 4 March plus one day is 5 March, 1.25 * 2
    // is 2.5, and 'ab' keeps its blank from CHAR(3). The condition on dd uses the new column as a
    // real date.
    EXPECT_EQ(queryRows(*s, QStringLiteral("select to_char(dd, 'YYYY-MM-DD'), nn, c || '|' from ct_ctas_copy "
                                           "where dd > to_date('2020-03-04', 'YYYY-MM-DD')")),
              QStringLiteral("2020-03-05|2.5|ab |"));
    // The expression has no alias, so it fails with 998. The next statement has one and gets past
    // that check, but fails on the division with 1476; the count then shows that neither left a
    // table behind.
    EXPECT_EQ(codeOf(*s, QStringLiteral("create table ct_ctas_bad as select d + 1 from ct_ctas")), 998);
    EXPECT_EQ(codeOf(*s, QStringLiteral("create table ct_ctas_bad as select 1 / 0 x from ct_ctas")), 1476);
    EXPECT_EQ(queryRows(*s, QStringLiteral("select count(*) from user_tables where table_name = 'CT_CTAS_BAD'")),
              QStringLiteral("0"));
    run(*s, QStringLiteral("drop table ct_ctas_copy"));
    run(*s, QStringLiteral("drop table ct_ctas"));
}

// CAST gives a value of the type it names: a number rounded to its scale, a
// text of at most its length, a CHAR blank-padded; what does not fit fails.
TEST_P(DriverContract, CastGivesAValueOfTheTypeItNames) {
    auto s = logon();
    // A half is rounded away from zero, so -2.5 becomes -3. The number 0.5 turns into ".5" with no
    // leading zero, and joined to "12" it reads ".512". A text too long for the CAST has its own
    // code, 25137, not the 12899 of a column.
    const Expect cases[] = {
        {"select cast(1.7 as integer) || ' ' || cast(-2.5 as number(3)) from dual", "2 -3", 0},
        {"select cast(12.345 as number(5,1)) || ' ' || cast('12.36' as number(4,1)) from dual", "12.3 12.4", 0},
        {"select cast(123456 as number(3)) from dual", nullptr, 1438},
        {"select cast('ab' as char(4)) || '|' from dual", "ab  |", 0},
        {"select cast(0.5 as varchar2(5)) || cast(12 as varchar2(2)) from dual", ".512", 0},
        {"select cast('abcdef' as varchar2(3)) from dual", nullptr, 25137},
        {"select cast(null as number(3)) from dual", "", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
}

// A table with row triggers converts as one without: the trigger sees :NEW as
// the column keeps it.
TEST_P(DriverContract, RowTriggersSeeValuesAsTheColumnsKeepThem) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_sem_t"));
    run(*s, QStringLiteral("create table ct_sem_t (id number(3), d date, p number(5,2), note varchar2(40), tag varchar2(3))"));
    // The trigger writes what it sees in :NEW into note, which makes that visible after the
    // insert. If it ran before the conversion, note would show 2.345 and not the rounded value.
    run(*s, QStringLiteral("create or replace trigger ct_sem_t_bi before insert or update on ct_sem_t for each row\n"
                           "begin\n  :new.note := to_char(:new.d, 'YYYY-MM-DD') || ' ' || to_char(:new.p);\nend;"));
    run(*s, QStringLiteral("alter session set nls_date_format = 'DD.MM.YYYY'"));
    // Both the date and the number are given as text, so each has to be converted to its column's
    // type before the trigger formats it.
    run(*s, QStringLiteral("insert into ct_sem_t (id, d, p) values (1, '05.06.2026', '2.345')"));
    // The same refusals are expected as on a table without triggers, for both INSERT and UPDATE.
    // Row 1 must come through the two failed updates unchanged.
    const Expect refused[] = {
        {"insert into ct_sem_t (id, d) values (2, '05.13.2026')", nullptr, 1843},
        {"insert into ct_sem_t (id, p) values (2, 'two')", nullptr, 1722},
        {"update ct_sem_t set p = 1000 where id = 1", nullptr, 1438},
        {"insert into ct_sem_t (id, tag) values (2, 'abcd')", nullptr, 12899},
        {"update ct_sem_t set tag = 'wxyz' where id = 1", nullptr, 12899},
    };
    for (const Expect &c : refused)
        check(*s, c);
    s->Commit();
    auto other = logon();
    // p and the number inside note must agree: '2.345' is stored as 2.35, and the trigger saw 2.35
    // too.
    EXPECT_EQ(queryRows(*other, QStringLiteral("select id, to_char(d, 'YYYY-MM-DD'), p, note from ct_sem_t")),
              QStringLiteral("1|2026-06-05|2.35|2026-06-05 2.35"));
    run(*s, QStringLiteral("drop table ct_sem_t"));
}

// PL/SQL converts a text assigned to a DATE, and a DATE joined to a text, with
// the session's date format.
TEST_P(DriverContract, PlsqlConvertsDatesWithTheSessionDateFormat) {
    auto s = logon();
    run(*s, QStringLiteral("alter session set nls_date_format = 'DD.MM.YYYY'"));
    TOracleQuery q(s.get());
    // The block mixes explicit formats with the session's: d joined with || and TO_CHAR(d + 1) use
    // DD.MM.YYYY, the others name their own. 5 June is before 1 July, so rounding to the year goes
    // back to 1 January 2026.
    q.SQL = QStringLiteral("declare\n  d date;\nbegin\n  d := '05.06.2026';\n"
                           "  :r := to_char(d, 'YYYY-MM-DD') || ' ' || d || ' ' || to_char(d + 1) || ' ' ||\n"
                           "        to_char(round(d, 'YEAR'), 'YYYY-MM-DD');\nend;");
    // :r is declared as a string and never set before Execute; the block fills it and GetVariable
    // reads it back.
    q.DeclareVariable(QStringLiteral("r"), otString);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("2026-06-05 05.06.2026 06.06.2026 2026-01-01"));
    EXPECT_EQ(codeOf(*s, QStringLiteral("declare\n  d date;\nbegin\n  d := '32.06.2026';\nend;")), 1847);
    // days between dates and dates moved by days, to the second and in decimal
    q.SQL = QStringLiteral("declare\n  a date := to_date('2026-06-05 08:00:00', 'YYYY-MM-DD HH24:MI:SS');\nbegin\n"
                           "  :r := to_char(a - trunc(a), 'FM0.000000000000') || ' ' ||\n"
                           "        to_char(a + 1 / 3, 'HH24:MI:SS') || ' ' || to_char(1.5 + a, 'DD HH24') || ' ' ||\n"
                           "        to_char(a - 1 / 86400, 'HH24:MI:SS');\nend;");
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("0.333333333333 16:00:00 06 20 07:59:59"));
}

// DECODE compares in the type of its first search value and answers in the
// type of its first result (a text in the session's format when that is NULL);
// NVL answers in its first argument's type; the results of a CASE and the
// columns of a set operation's branches agree, or the statement is refused.
TEST_P(DriverContract, ChoosingExpressionsTakeOraclesResultType) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_sem_r"));
    run(*s, QStringLiteral("create table ct_sem_r (k number, numcol number, code varchar2(10), d date)"));
    // The first row has no numcol, so NVL and NVL2 take their substitute there and the real value
    // in the second row.
    run(*s, QStringLiteral("insert into ct_sem_r values (1, null, '10', to_date('2009-01-31', 'YYYY-MM-DD'))"));
    run(*s, QStringLiteral("insert into ct_sem_r values (2, 7, '11', to_date('2009-02-01', 'YYYY-MM-DD'))"));
    // A date written in this format has 16 characters, so a length of 16 below shows that a date
    // was turned into text with the session's format.
    run(*s, QStringLiteral("alter session set nls_date_format = 'YYYY-MM-DD HH24:MI'"));
    // With the number 10 as first search value '010' is read as 10 and matches, but with '010' the
    // comparison is of texts and "10" differs. A default of 'a' fails only when it is reached,
    // while a DATE among number results is refused at once with 932. NVL turns '0.50' into the
    // number 0.5, whose text ".5" has length 2.
    const Expect cases[] = {
        {"select decode('010', 10, 'y', 'n'), decode(10, '010', 'y', 'n') from dual", "y|n", 0},
        {"select decode(2, 1, 1, 'a') from dual", nullptr, 1722},
        {"select decode(1, 1, 1, 'a') from dual", "1", 0},
        {"select decode(1, 1, 1, sysdate) from dual", nullptr, 932},
        {"select decode(code, '10', null, d) from ct_sem_r order by k", ";2009-02-01 00:00", 0},
        {"select length(decode(code, '11', null, d)) from ct_sem_r where k = 1", "16", 0},
        {"select nvl(numcol, 'x') from ct_sem_r", nullptr, 1722},
        {"select length(nvl(numcol, '0.50')) from ct_sem_r order by k", "2;1", 0},
        {"select nvl(code, 5), nvl2(numcol, 'y', 'n') from ct_sem_r order by k", "10|n;11|y", 0},
        {"select length(to_date('2009-01-31', 'YYYY-MM-DD')) from dual", "16", 0},
        {"select case when 1 = 1 then 1 else 'a' end from dual", nullptr, 932},
        {"select case when k = 1 then d else sysdate end - d from ct_sem_r where k = 1", "0", 0},
        {"select case k when 1 then null else 'a' end from ct_sem_r order by k", ";a", 0},
        {"select numcol from ct_sem_r union select 'a' from dual", nullptr, 1790},
        {"select numcol from ct_sem_r union all select sysdate from dual", nullptr, 1790},
        {"select k, code from ct_sem_r union select 3, null from dual order by 1", "1|10;2|11;3|", 0},
    };
    // In a CASE the types are compared before a branch is chosen: 'a' is refused beside 1 although
    // 1 = 1 never reaches it. NULL goes with any type, in a CASE as in a branch of a UNION.
    for (const Expect &c : cases)
        check(*s, c);
    run(*s, QStringLiteral("drop table ct_sem_r"));
}

// A text is a text of the database's character set (EE8MSWIN1250): ASCII and
// CHR read and write its codes; UPPER changes each character alone; a function
// whose text result is empty answers NULL.
TEST_P(DriverContract, TextsAreOfTheDatabaseCharacterSet) {
    auto s = logon();
    // The codes are those of a one-byte character set: 'Č' is 200 and 'Š' is 138, and CHR turns
    // them back. UPPER leaves 'ß' as it is, since its upper-case form would take two characters.
    // The NVL around TRIM and LTRIM makes an empty result visible as the word null.
    const Expect cases[] = {
        {"select substr(userenv('LANGUAGE'), -12) from dual", "EE8MSWIN1250", 0},
        {"select ascii('Č'), chr(200), ascii('a'), chr(65), ascii('Š'), chr(138) from dual", "200|Č|97|A|138|Š", 0},
        {"select upper('große'), lower('ČŠŽ'), initcap('žabe') from dual", "GROßE|čšž|Žabe", 0},
        {"select nvl(trim(both 'x' from 'xxx'), 'null'), trim('x' from 'xax'), nvl(ltrim('aa', 'a'), 'null') from dual",
         "null|a|null", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
}

// A text written to or compared with a RAW column is read as hexadecimal
// digits, a RAW joined to a text writes its digits, and a RAW's or BLOB's
// bytes read back as bytes whatever they hold.
TEST_P(DriverContract, RawValuesAreBytesWrittenAsHexadecimalText) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_sem_raw"));
    run(*s, QStringLiteral("create table ct_sem_raw (k number, r raw(10), b blob)"));
    // Two hexadecimal digits make one byte, so '4142' is stored as two bytes and has length 2, yet
    // joined to 'x' it gives its four digits again. 'zz' has no hexadecimal digits and fails with
    // 1465.
    const Expect cases[] = {
        {"insert into ct_sem_raw (k, r) values (3, '4142')", "", 0},
        {"select length(r), r || 'x' from ct_sem_raw where r = '4142'", "2|4142x", 0},
        {"select k from ct_sem_raw where r = hextoraw('4142')", "3", 0},
        {"insert into ct_sem_raw (k, r) values (5, 'zz')", nullptr, 1465},
        {"insert into ct_sem_raw (k, r, b) values (4, hextoraw('D7A70000000000000001'), hextoraw('D7A70000000000000001'))",
         "", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
    TOracleQuery q(s.get());
    // The value fills RAW(10) exactly and has zero bytes in the middle, so a read that stopped at
    // a zero or treated the bytes as text would not give it back whole.
    const QByteArray bytes = QByteArray::fromHex("D7A70000000000000001");
    if (GetParam()->name == "Local") {  // read whole (the OCI stand-in streams LOBs)
        for (const char *column : {"r", "b"}) {
            q.SQL = QStringLiteral("select %1 from ct_sem_raw where k = 4").arg(QLatin1String(column));
            q.Execute();
            EXPECT_EQ(q.Field(0).toByteArray(), bytes) << column;
        }
    }
    run(*s, QStringLiteral("drop table ct_sem_raw"));
}

// CREATE TABLE ... AS SELECT * keeps each column's declaration (CHAR(4),
// NUMBER(5,2)); CAST gives the type it names.
TEST_P(DriverContract, CreateTableAsSelectStarKeepsTheDeclarations) {
    auto s = logon();
    for (const char *t : {"ct_ctas_src", "ct_ctas_star", "ct_ctas_cast"})
        tryRun(*s, QStringLiteral("drop table %1").arg(QLatin1String(t)));
    // Each column has a length or precision that a copy could lose, and the value 'a' is shorter
    // than its CHAR(4), so the padding can be checked in the copy too.
    run(*s, QStringLiteral("create table ct_ctas_src (c char(4), n number(5,2), v varchar2(7))"));
    run(*s, QStringLiteral("insert into ct_ctas_src values ('a', 1.5, 'x')"));
    // A missing precision or scale is NULL and joins as nothing, which is why the expected texts
    // for CHAR and VARCHAR2 end in two blanks. In the second copy the CAST comes before s.*, so K
    // is column 1 and the copied columns start at 2, with C still a CHAR of 4.
    const Expect cases[] = {
        {"create table ct_ctas_star as select * from ct_ctas_src", "", 0},
        {"select column_name || ' ' || data_type || ' ' || data_length || ' ' || data_precision || ' ' || data_scale"
         " from user_tab_columns where table_name = 'CT_CTAS_STAR' order by column_id",
         "C CHAR 4  ;N NUMBER 22 5 2;V VARCHAR2 7  ", 0},
        {"select c || '|' from ct_ctas_star", "a   |", 0},
        {"create table ct_ctas_cast as select cast('x' as char(3)) k, s.* from ct_ctas_src s", "", 0},
        {"select column_name || ' ' || data_type || ' ' || data_length from user_tab_columns"
         " where table_name = 'CT_CTAS_CAST' and column_id <= 2 order by column_id", "K CHAR 3;C CHAR 4", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
    for (const char *t : {"ct_ctas_src", "ct_ctas_star", "ct_ctas_cast"})
        tryRun(*s, QStringLiteral("drop table %1").arg(QLatin1String(t)));
}
