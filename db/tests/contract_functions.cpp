// Driver contract: Oracle's regular expression, statistical, byte and
// conversion functions, with the errors Oracle gives for their arguments.
#include "contract.h"

using namespace vesk::db;

namespace {

struct Case {
    const char *sql;
    const char *rows;  // nullptr: fails with `code`
    int code;
};

void expectCases(TOracleSession &s, std::initializer_list<Case> cases) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        try {
            const QString rows = queryRows(s, sql);
            if (c.rows)
                EXPECT_EQ(rows, QString::fromUtf8(c.rows));
            else
                ADD_FAILURE() << "ran, expected ORA-" << c.code << ": " << rows.toStdString();
        } catch (const EOracleError &e) {
            if (c.rows)
                ADD_FAILURE() << e.Message().toStdString();
            else
                EXPECT_EQ(e.ErrorCode(), c.code) << e.Message().toStdString();
        }
    }
}

} // namespace

// POSIX brackets and classes, back references, positions and occurrences,
// empty matches, NULL arguments, and the errors of a bad pattern or argument.
TEST_P(DriverContract, RegularExpressionsFollowOraclesRules) {
    auto s = logon();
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
    q.SQL = QStringLiteral("begin if regexp_like('abc', '^a') and not regexp_like('abc', 'x') then :r := "
                           "regexp_replace('a.b', '\\.', '-'); end if; end;");
    q.DeclareVariable(QStringLiteral("r"), otString);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("a-b"));
}

// A pattern that differs row by row is compiled for each, a constant one once;
// both answer alike.
TEST_P(DriverContract, RegularExpressionPatternsMayComeFromColumns) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_re"));
    run(*s, QStringLiteral("create table ct_re (id number(3), txt varchar2(20), pat varchar2(20))"));
    run(*s, QStringLiteral("insert into ct_re values (1, 'abc', '^a')"));
    run(*s, QStringLiteral("insert into ct_re values (2, 'abc', 'c$')"));
    run(*s, QStringLiteral("insert into ct_re values (3, 'abc', '^b')"));
    run(*s, QStringLiteral("insert into ct_re values (4, 'ABC', '^a')"));
    expectCases(*s, {
        {"select id from ct_re where regexp_like(txt, pat) order by id", "1;2", 0},
        {"select id from ct_re where regexp_like(txt, pat, 'i') order by id", "1;2;4", 0},
        {"select id, regexp_instr(txt, pat) from ct_re order by id", "1|1;2|3;3|0;4|0", 0},
    });
    run(*s, QStringLiteral("drop table ct_re"));
}
