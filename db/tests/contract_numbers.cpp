// Driver contract: numbers and operators as Oracle computes them. NUMBER is
// decimal, so sums and products of decimal fractions are exact; || has the
// precedence of + and -, below * and /, in SQL and in PL/SQL alike.
#include "contract.h"

using namespace vesk::db;

namespace {

using namespace contractcase;

void tables(DriverContract *, TOracleSession &s) {
    TOracleQuery q(&s);
    for (const char *t : {"ct_num_emp", "ct_num_v", "ct_num_out"}) {
        q.SQL = QStringLiteral("drop table %1").arg(QLatin1String(t));
        try {
            q.Execute();
        } catch (const EOracleError &) {
        }
    }
    for (const char *sql : {"create table ct_num_emp (last_name varchar2(25), salary number(8,2), code varchar2(10))",
                            "insert into ct_num_emp values ('Whalen', 4400, '12')",
                            "insert into ct_num_emp values ('Hartstein', 13000, 'x')",
                            "create table ct_num_v (v number, w number(6,3))",
                            "create table ct_num_out (n number, s varchar2(40), r number(5,2))"}) {
        q.SQL = QString::fromUtf8(sql);
        q.Execute();
    }
    q.SQL = QStringLiteral("insert into ct_num_v values (0.1, 1.005)");
    for (int i = 0; i < 10; ++i)
        q.Execute();
}

} // namespace

// The statements a user meets first: a salary joined to a name, a product
// compared with its decimal value, ROUND and TRUNC of decimal fractions, a sum of tenths.
TEST_P(DriverContract, NumbersComputeInDecimalWithOraclesPrecedence) {
    auto s = logon();
    tables(this, *s);
    const Expect cases[] = {
        {"select last_name || ': ' || salary * 12 from ct_num_emp where last_name = 'Whalen'", "Whalen: 52800", 0},
        {"select 'x' || 2 * 3 from dual", "x6", 0},
        {"select 'a' || 1 + 2 from dual", nullptr, 1722},
        {"select case when 1.1 * 3 = 3.3 then 'eq' else 'ne' end from dual", "eq", 0},
        {"select to_char(round(1.255, 2)) from dual", "1.26", 0},
        {"select trunc(4.35 * 100) from dual", "435", 0},
        {"select case when sum(v) = 1 then 'true' else 'false' end from ct_num_v", "true", 0},
        // precedence and associativity
        {"select 2 + 3 * 4, (2 + 3) * 4, 10 - 2 - 3, 24 / 4 / 2, 2 * -3, 3 - -2 from dual", "14|20|5|3|-6|5", 0},
        {"select 1 || 2 + 3 from dual", "15", 0},
        {"select 'n=' || -2 * 3 || '.' from dual", "n=-6.", 0},
        {"select 10 - 4 || 'x' from dual", "6x", 0},
        {"select - (2 + 3) * 2 from dual", "-10", 0},
        {"select count(*) * 2 from dual", "2", 0},
        {"select to_char(7 / 2), to_char(1 / 4), to_char(1 / 8 * 8) from dual", "3.5|.25|1", 0},
        {"select 1 / 0 from dual", nullptr, 1476},
        {"select 1 / (2 - 2) from dual", nullptr, 1476},
        // texts in arithmetic are read as numbers; NULL joins as empty text
        {"select '5' * 2, code + 1 from ct_num_emp where last_name = 'Whalen'", "10|13", 0},
        {"select code + 1 from ct_num_emp where last_name = 'Hartstein'", nullptr, 1722},
        {"select 'a' || null || 'b', null || null, 'v' || 0.5, 'v' || 1.0 from dual", "ab||v.5|v1", 0},
        {"select 1 + null, null * 2 from dual", "|", 0},
        // decimal results
        {"select case when 0.1 + 0.2 = 0.3 then 'eq' else 'ne' end from dual", "eq", 0},
        {"select to_char(sum(v)), to_char(avg(v)), to_char(sum(w)) from ct_num_v", "1|.1|10.05", 0},
        // a total beyond 64 bits keeps counting
        {"select case when sum(x) > 9000000000000000000 then 'more' else 'less' end,"
         " to_char(avg(x) - 9000000000000000000)"
         " from (select 9000000000000000000 x from dual union all select 9000000000000000002 from dual)", "more|1", 0},
        {"select to_char(round(2.5)), to_char(round(-2.5)), to_char(round(1234.5678, -2)), to_char(trunc(-1.99))"
         " from dual", "3|-3|1200|-1", 0},
        {"select to_char(mod(10.5, 3)), to_char(mod(-11, 4)), to_char(mod(5, 0)), to_char(mod(0.3, 0.1)) from dual",
         "1.5|-3|5|0", 0},
        {"select floor(-1.5), ceil(1.1), to_char(power(1.1, 2)), to_char(round(1.005 * 1000)) from dual",
         "-2|2|1.21|1005", 0},
        {"select to_char(123456789012.34 + 0.01), to_char(99999999999999.9 + 0.1) from dual",
         "123456789012.35|100000000000000", 0},
        {"select to_char(max(x)) from (select sum(v) over (order by v rows between 1 preceding and current row) x"
         " from ct_num_v)", ".2", 0},
        // dates: date +- number is a date, date - date a number of days
        {"select to_char(to_date('2020-01-31', 'YYYY-MM-DD') + 1, 'YYYY-MM-DD') from dual", "2020-02-01", 0},
        {"select to_char(to_date('2020-01-31', 'YYYY-MM-DD') - 0.5, 'YYYY-MM-DD HH24:MI') from dual",
         "2020-01-30 12:00", 0},
        {"select to_date('2020-03-01', 'YYYY-MM-DD') - to_date('2020-01-31', 'YYYY-MM-DD') from dual", "30", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
}

// An expression of several operators keeps its values exact from one operator
// to the next; NULL, texts, dates and errors meet each operator as they meet one alone.
TEST_P(DriverContract, ChainedOperatorsKeepTheirDecimalsBetweenThem) {
    auto s = logon();
    tables(this, *s);
    const Expect cases[] = {
        {"select 2 + 3 * 4 - 6 / 4, -2 * 3 + 1, 10 - 2 * -3, 7 - 2 - 1 * 3 from dual", "12.5|-5|16|2", 0},
        {"select to_char(123456789.123 * 1000000 + 0.001 - 123456789123000) from dual", ".001", 0},
        {"select to_char(0.1 * 3 - 0.3 * 1), to_char(1.1 * 1.1 * 1.1), to_char(-1.5 * -2 / 4) from dual",
         "0|1.331|.75", 0},
        {"select case when 0.1 * 3 + 0.2 = 0.5 then 'eq' else 'ne' end from dual", "eq", 0},
        {"select to_char(sum(v * w + v)), to_char(avg(w - v / 4)), to_char(sum(-v * 2 + w)) from ct_num_v",
         "2.005|.98|8.05", 0},
        {"select to_char(sum(salary * 12 + 0.5)) from ct_num_emp", "208801", 0},
        // SUM and AVG of such an expression: groups, windows, NULLs, no rows, errors
        {"select code, to_char(sum(salary * 12 + 1)), to_char(avg(salary / 4 - 0.5)) from ct_num_emp group by code"
         " order by code", "12|52801|1099.5;x|156001|3249.5", 0},
        {"select to_char(max(x)) from (select sum(v * 2 + w) over (order by v rows between 1 preceding and"
         " current row) x from ct_num_v)", "2.41", 0},
        {"select count(*), sum(salary * 2 + null), avg(salary - 1 * 2) from ct_num_emp where 1 = 0", "0||", 0},
        {"select sum(to_date('2020-01-01', 'YYYY-MM-DD') + 1 - 1) from dual", nullptr, 932},
        {"select sum(code * 2 + 1) from ct_num_emp", nullptr, 1722},
        {"select 1 + null * 2 - 3, 4 / 2 * null from dual", "|", 0},
        {"select 1 + 2 / 0 * 3 from dual", nullptr, 1476},
        {"select '5' * 2 + 1, code * 2 - 1 from ct_num_emp where last_name = 'Whalen'", "11|23", 0},
        {"select code * 2 - 1 from ct_num_emp where last_name = 'Hartstein'", nullptr, 1722},
        {"select to_char(to_date('2020-01-31', 'YYYY-MM-DD') + 1 - 0.5, 'YYYY-MM-DD HH24:MI') from dual",
         "2020-01-31 12:00", 0},
        {"select to_date('2020-03-01', 'YYYY-MM-DD') - to_date('2020-01-31', 'YYYY-MM-DD') + 1 from dual", "31", 0},
        {"select to_date('2020-03-01', 'YYYY-MM-DD') * 2 + 1 from dual", nullptr, 932},
    };
    for (const Expect &c : cases)
        check(*s, c);
}

// A computed value written to a column is stored as computed; the column's
// scale rounds it in decimal.
TEST_P(DriverContract, ComputedNumbersAreStoredAsComputed) {
    auto s = logon();
    tables(this, *s);
    run(*s, QStringLiteral("insert into ct_num_out (n, s, r) values (1.1 * 3, 'x' || 2 * 3, 1.255 * 1)"));
    run(*s, QStringLiteral("update ct_num_out set n = n - 0.3, r = r + 0.001"));
    const Expect cases[] = {
        {"select to_char(n), s, to_char(r) from ct_num_out", "3|x6|1.26", 0},
        {"select count(*) from ct_num_out where n = 3 and r = 1.26", "1", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
}

// PL/SQL expressions follow the same precedence and decimal arithmetic, and
// NUMBER(p,s), INTEGER and %TYPE variables round on assignment as the columns do.
TEST_P(DriverContract, PlsqlExpressionsUseOraclesPrecedenceAndDecimals) {
    auto s = logon();
    tables(this, *s);
    run(*s, QStringLiteral(
                "declare\n"
                "  v varchar2(40);\n"
                "  n number;\n"
                "  p number(5,2);\n"
                "  i integer;\n"
                "  t ct_num_out.r%type;\n"
                "begin\n"
                "  v := 'x' || 2 * 3 || '-' || (10 - 4);\n"
                "  n := 1.1 * 3;\n"
                "  if n = 3.3 then v := v || ' eq'; end if;\n"
                "  p := 1.255;\n"
                "  i := 2.5;\n"
                "  t := 0.125;\n"
                "  insert into ct_num_out (n, s, r) values (p, v, t);\n"
                "  insert into ct_num_out (n, s) values (i, to_char(0.1 + 0.2));\n"
                "end;"));
    check(*s, {"select to_char(n), s, to_char(r) from ct_num_out order by n", "1.26|x6-6 eq|.13;3|.3|", 0});
    // 'a1' + 2: the text is no number, VALUE_ERROR as any conversion in a PL/SQL expression
    check(*s, {"declare v varchar2(40); begin v := 'a' || 1 + 2; end;", nullptr, 6502});
    check(*s, {"declare n number; begin n := 1 / 0; end;", nullptr, 1476});
}

// A number becomes text as Oracle writes it: every digit while the text fits,
// never an exponent a user did not ask for; a function outside its domain and a
// result beyond NUMBER's range fail, a text that is no number is ORA-01722.
TEST_P(DriverContract, NumbersAsTextAndOutOfTheirDomain) {
    auto s = logon();
    tables(this, *s);
    const Expect cases[] = {
        {"select to_char(1e20), to_char(0.00001), 'x' || 0.000001, to_char(-1e20) from dual",
         "100000000000000000000|.00001|x.000001|-100000000000000000000", 0},
        {"select to_char(1.5e-7), 'v' || 123456789012345678 from dual", ".00000015|v123456789012345678", 0},
        {"insert into ct_num_out (s) values (0.000001 * 10)", "", 0},
        {"select s from ct_num_out", ".00001", 0},
        {"select sqrt(-1) from dual", nullptr, 1428},
        {"select sqrt('x') from dual", nullptr, 1722},
        {"select sign('x') from dual", nullptr, 1722},
        {"select sqrt('16'), sign('-2') from dual", "4|-1", 0},
        {"select to_number('inf') from dual", nullptr, 1722},
        {"select to_number('nan') from dual", nullptr, 1722},
        {"select power(10, 126) from dual", nullptr, 1426},
        {"select 1e125 * 10 from dual", nullptr, 1426},
        {"select to_char(power(10, 125) / 1e125) from dual", "1", 0},
    };
    for (const Expect &c : cases)
        check(*s, c);
    check(*s, {"declare n number; begin n := power(10, 126); end;", nullptr, 1426});
    run(*s, QStringLiteral("delete from ct_num_out"));
    run(*s, QStringLiteral("declare v varchar2(40); begin v := 1e20; insert into ct_num_out (s) values (v);"
                           " v := 'x' || 0.000001; insert into ct_num_out (s) values (v); end;"));
    check(*s, {"select s from ct_num_out order by s", "100000000000000000000;x.000001", 0});
}
