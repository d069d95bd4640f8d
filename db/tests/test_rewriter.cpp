// Oracle SQL as the tools write it, run on the local database: each statement
// goes through the rewriter and SQLite and must give Oracle's rows or a clear
// ORA error.
#include "db/local/local.h"
#include "db/oracle.h"
#include "local_session.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk::db;
using localtest::run;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

class Rewriter : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        folder = dir->path() + QStringLiteral("/RW");
        local::createDatabase(folder, {{QStringLiteral("RW"), QStringLiteral("rw"), false},
                                       {QStringLiteral("TLVR"), QStringLiteral("tlvr"), false}});
        TOracleSession t;
        logon(t, "tlvr");
        for (const char *sql : {
                 "create table veskSemaphor (conn_sem number(10), user_sem varchar2(30))",
                 "insert into veskSemaphor values (1, 'A')",
                 "insert into veskSemaphor values (2, 'B')",
                 "grant select, update on veskSemaphor to rw"})
            run(t, sql);
        t.Commit();
        TOracleSession s;
        logon(s, "rw");
        for (const char *sql : {
                 "create table ka116pal (sifra116 number(10), code_116 varchar2(10), sifra031 number(10))",
                 "create table kr031org (sifra031 number(10), code_031 varchar2(10))",
                 "create table po116nhc (sifra116 number(10), sifra011 number(10))",
                 "create table ka011nhc (sifra011 number(10), code_011 varchar2(10), sifra010 number(10))",
                 "create table ka010res (sifra010 number(10), code_010 varchar2(10))",
                 "create table vesk_lock (lockdate date, lockmess varchar2(100))",
                 "create table vesk_hist (hist_ukaz varchar2(2000), hist_datum date)",
                 "create table names_a (name varchar2(10))",
                 "create table names_b (name varchar2(10))",
                 "create sequence seq_rw",
                 "insert into ka116pal values (1, 'A1', 10)",
                 "insert into ka116pal values (2, 'B2', null)",
                 "insert into ka116pal values (3, 'C3', 30)",
                 "insert into kr031org values (10, 'ORG10')",
                 "insert into po116nhc values (1, 100)",
                 "insert into po116nhc values (1, 101)",
                 "insert into ka011nhc values (100, 'S100', 7)",
                 "insert into ka011nhc values (101, 'S101', null)",
                 "insert into ka010res values (7, 'R7')",
                 "insert into vesk_lock values (to_date('02.03.2024 10:20:00', 'DD.MM.YYYY HH24:MI:SS'), 'a')",
                 "insert into vesk_lock values (to_date('02.03.2024 10:40:00', 'DD.MM.YYYY HH24:MI:SS'), 'b')",
                 "insert into vesk_hist values ('select *' || chr(10) || 'from dual', "
                 "to_date('01.02.2024 06:30', 'DD.MM.YYYY HH24:MI'))",
                 "insert into vesk_hist values ('commit', to_date('03.02.2024 18:00', 'DD.MM.YYYY HH24:MI'))",
                 "insert into names_a values ('x')",
                 "insert into names_a values ('y')",
                 "insert into names_a values ('z')",
                 "insert into names_b values ('y')"})
            run(s, sql);
        s.Commit();
    }
    static void TearDownTestSuite() { delete dir; }

    // Each user's password is its name.
    static void logon(TOracleSession &s, const char *user) {
        localtest::logOn(s, folder, QString::fromLatin1(user), QString::fromLatin1(user));
    }
    // Rows as "a|b;c|d", or the ORA code of the failure as "ORA-nnnnn".
    static QString rows(TOracleSession &s, const QString &sql) {
        TOracleQuery q(&s);
        q.SQL = sql;
        try {
            q.Execute();
        } catch (const EOracleError &e) {
            return e.Message().left(9);
        }
        return localtest::joinedRows(q);
    }
    static QTemporaryDir *dir;
    static QString folder;
};
QTemporaryDir *Rewriter::dir = nullptr;
QString Rewriter::folder;

} // namespace

TEST_F(Rewriter, StatementsOfTheToolsGiveOraclesRows) {
    TOracleSession s;
    logon(s, "rw");
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    struct Case {
        const char *sql;
        QString expected;
    } cases[] = {
        // outer joins with (+)
        {"select pal.*,odd.code_031 from ka116pal pal,kr031org odd\n  where instr('A1,B2,' ,code_116||',')>0\n"
         "   and odd.sifra031(+)=pal.sifra031 order by code_116",
         "1|A1|10|ORG10;2|B2||"},
        {"select pov.*,sto.code_011 from po116nhc pov,ka011nhc sto where sifra116=1 and sto.sifra011(+)=pov.sifra011 "
         "order by 2",
         "1|100|S100;1|101|S101"},
        {"select sto.code_011,art.code_010 from ka011nhc sto,ka010res art where sifra011 in "
         "(select sifra011 from po116nhc where sifra116=1 group by sifra011) and art.sifra010(+)=sto.sifra010 "
         "order by 1",
         "S100|R7;S101|"},
        {"select p.code_116, o.code_031 from ka116pal p, kr031org o where p.sifra031 = o.sifra031(+) "
         "and o.code_031(+) = 'NONE' order by 1",
         "A1|;B2|;C3|"},
        {"select p.code_116 from ka116pal p, kr031org o where p.sifra031 = o.sifra031(+) and o.sifra031 is null "
         "order by 1",
         "B2;C3"},
        {"select p.code_116 from ka116pal p, kr031org o where o.sifra031(+) = p.sifra031 or p.sifra116 = 1",
         "ORA-01719"},
        {"select p.code_116 from ka116pal p, kr031org o where p.sifra031 = o.sifra031(+) "
         "and (o.code_031(+) = 'X' or p.sifra116 = 1)",
         "ORA-01719"},
        // || takes a CASE expression as an operand, and null as ''
        {"select '#' || case when sifra116 = 1 then 'I' else 'D' end || '#' || null from ka116pal where sifra116 < 3 "
         "order by 1",
         "#D#;#I#"},
        // ROWNUM in simple filters
        {"select * from ka116pal where rownum=1", "1|A1|10"},
        {"select count(*) from ka116pal where rownum<=2", "2"},
        {"select code_116 from ka116pal where sifra116 > 1 and rownum < 2", "B2"},
        {"select * from ka116pal where rownum > 1", "ORA-03001"},
        // AND binds before OR: this ROWNUM limits one branch, not the rows
        {"select * from ka116pal where sifra116 > 2 or sifra116 = 1 and rownum <= 1", "ORA-03001"},
        {"select code_116 from ka116pal p where rownum <= 2 order by code_116 desc", "B2;A1"},
        // functions and date masks
        {"select decode(instr(hist_ukaz,chr(10)),0,hist_ukaz,substr(hist_ukaz,1,instr(hist_ukaz,chr(10))-1)||'  ...') "
         "SQL from vesk_hist order by hist_datum",
         "select *  ...;commit"},
        {"select to_char(sysdate,'DD.MM.YYYY') datum from dual", today},
        {"select /*+ first_rows */to_char(max(vesk_lock.lockdate) -(15/1440),'HH24:MI') as TIME, "
         "to_char(max(vesk_lock.lockdate),'DD.MM.YYYY') as LDATE from vesk_lock where lockmess is not null",
         "10:25|02.03.2024"},
        {"select to_char(lockDate,'DD.MM.YYYY HH24:MI') cas, count(*) stevilo from vesk_lock "
         "where to_char(lockdate,'DD.MM.YYYY HH24:MI')>='02.03.2024 10:30' group by to_char(lockDate,'DD.MM.YYYY HH24:MI')",
         "02.03.2024 10:40|1"},
        {"select to_date(to_char(max(lockdate),'DD.MM.YYYY HH24:MI'),'DD.MM.YYYY HH24:MI') - min(lockdate) d from vesk_lock",
         QString::number(20.0 / 1440, 'g', 15)},
        {"select trunc(max(hist_datum)) datum from vesk_hist where hist_ukaz is not null", "03.02.2024 00:00:00"},
        {"select count(*) from vesk_hist where hist_datum < sysdate and hist_datum >= to_date('01.02.2024','DD.MM.YYYY')",
         "2"},
        {"select nvl(null, 'n'), nvl2(1, 'a', 'b'), lpad('7', 3, '0'), rpad('ab', 4, '.'), trim('  x  '), "
         "ltrim('xxy', 'x'), rtrim('yxx', 'x'), substr('abcdef', -2), instr('a,b,c', ',', 1, 2) from dual",
         "n|a|007|ab..|x|y|y|ef|4"},
        {"select user, uid - uid from dual", "RW|0"},
        // MINUS, sequences, strings and comments left alone
        {"select name from names_a minus select name from names_b order by 1", "x;z"},
        {"select seq_rw.nextval from dual", "1"},
        {"select seq_rw.nextval, seq_rw.currval from dual", "2|2"},
        {"select 'a(+)b -- rownum=1 sysdate' txt /* rownum = 1 */ from dual", "a(+)b -- rownum=1 sysdate"},
        {"select \"ROWNUM\" from (select 1 \"ROWNUM\" from dual)", "1"},
        // other schemas by owner.name, unique, FOR UPDATE
        {"select count(*) stevilo from tlvr.veskSemaphor", "2"},
        {"select unique user_sem from TLVR.VESKSEMAPHOR where conn_sem = 1 for update", "A"},
        {"select * from nosuch.table_x", "ORA-00942"},
        {"select level from dual connect by level < 3", "ORA-03001"},
        // Oracle syntax SQLite has no form of: named, not a syntax error
        {"select name from names_a fetch first 1 rows only", "ORA-03001"},
        {"select listagg(name, ',') within group (order by name) from names_a", "ORA-03001"},
        {"select max(name) keep (dense_rank first order by name) from names_a", "ORA-03001"},
        {"select name, count(*) from names_a group by rollup(name)", "ORA-03001"},
        {"select sysdate + interval '1' day from dual", "ORA-03001"},
        {"select count(*) from names_a a cross apply (select * from dual) b", "ORA-03001"},
        {"insert all into names_a values ('q') select * from dual", "ORA-03001"},
        {"select n'x' || 'y' from dual", "xy"},
        {"select * from zgodovina@dorlin where proces not in ('LOGOUT','LOGIN')", "ORA-02019"},
        {"select * from names_a x y", "ORA-00933"},
        {"begin\n  null\nend;", "ORA-06550"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rows(s, QString::fromUtf8(c.sql)), c.expected) << c.sql;
    EXPECT_TRUE(s.InTransaction()) << "FOR UPDATE begins a transaction";
    s.Rollback();
}

TEST_F(Rewriter, CreateTableAsSelectWithRownum) {
    TOracleSession s;
    logon(s, "rw");
    run(s, " create table rw.pal_copy as select * from ka116pal where rownum<3");
    EXPECT_EQ(rows(s, QStringLiteral("select count(*) from pal_copy")), QStringLiteral("2"));
    EXPECT_EQ(rows(s, QStringLiteral("select column_name from user_tab_columns where table_name = 'PAL_COPY' "
                                     "order by column_id")),
              QStringLiteral("SIFRA116;CODE_116;SIFRA031"));
    run(s, "drop table pal_copy");
}

TEST_F(Rewriter, SequencesServeInsertsAndRowidFindsTheRow) {
    TOracleSession s;
    logon(s, "rw");
    run(s, "create table seq_t (id number(10), txt varchar2(10))");
    run(s, "create sequence seq_t_id start with 10 increment by 5");
    run(s, "insert into seq_t values (seq_t_id.nextval, 'a')");
    run(s, "insert into seq_t values (seq_t_id.nextval, 'b')");
    EXPECT_EQ(rows(s, QStringLiteral("select id, txt from seq_t order by id")), QStringLiteral("10|a;15|b"));
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("insert into seq_t values (seq_t_id.nextval, 'c') returning rowid, id into :rid, :id");
    q.DeclareVariable(QStringLiteral("rid"), otString);
    q.DeclareVariable(QStringLiteral("id"), otInteger);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("id")).toLongLong(), 20);
    TOracleQuery r(&s);
    r.SQL = QStringLiteral("select txt from seq_t where rowid = :rid");
    r.DeclareVariable(QStringLiteral("rid"), otString);
    r.SetVariable(QStringLiteral("rid"), q.GetVariable(QStringLiteral("rid")));
    r.Execute();
    EXPECT_EQ(r.FieldAsString(0), QStringLiteral("c"));
    s.Rollback();
    run(s, "drop table seq_t");
    run(s, "drop sequence seq_t_id");
}

namespace {

TEST_F(Rewriter, QuotedOwnerAndTableNamesAreResolved) {
    TOracleSession s;
    logon(s, "rw");
    for (const char *sql : {"select count(*) from \"RW\".\"NAMES_A\"", "select count(*) from rw.\"NAMES_A\"",
                            "select count(*) from \"RW\".names_a"})
        EXPECT_EQ(rows(s, QString::fromLatin1(sql)), QStringLiteral("3")) << sql;
}

TEST_F(Rewriter, ATableNamedLikeAFunctionIsTheTable) {
    TOracleSession t;
    logon(t, "tlvr");
    run(t, "create table round (n number)");
    run(t, "grant select, insert, update, delete on round to rw");
    TOracleSession s;
    logon(s, "rw");
    const std::pair<const char *, const char *> cases[] = {{"insert into tlvr.round (n) values (0.5)", ""},
                                                           {"update tlvr.round set n = n + 1", ""},
                                                           {"update tlvr.round set n = n + 1", ""},
                                                           {"select n from tlvr.round", "2.5"},
                                                           {"select round(n) from tlvr.round", "3"},
                                                           {"select count(*) from tlvr.round r join tlvr.round q on 1 = 1", "1"},
                                                           {"delete from tlvr.round", ""},
                                                           {"select count(*) from tlvr.round", "0"}};
    for (const auto &[sql, expected] : cases)
        EXPECT_EQ(rows(s, QString::fromLatin1(sql)), QString::fromLatin1(expected)) << sql;
    s.Commit();
    run(t, "drop table round");
}

TEST_F(Rewriter, ConcatenationWithoutItsOperandIsAnError) {
    TOracleSession s;
    logon(s, "rw");
    // A statement that begins with one is no statement at all, as in Oracle.
    const std::pair<const char *, const char *> cases[] = {{"select 1 from dual where 'a' = 'b' ||", "ORA-00936"},
                                                           {"select 'a' || -", "ORA-00936"},
                                                           {"|| 'a'", "ORA-00900"},
                                                           {"||", "ORA-00900"}};
    for (const auto &[sql, code] : cases)
        EXPECT_EQ(rows(s, QString::fromLatin1(sql)), QString::fromLatin1(code)) << sql;
}

// Signs and stars that are no operators stay what they are beside the operators
// that become calls: SELECT *, t.*, COUNT(*), (+), exponents, hints, CASE,
// subqueries, analytic calls.
TEST_F(Rewriter, OperatorsAreTakenApartFromTheSignsAroundThem) {
    TOracleSession s;
    logon(s, "rw");
    const std::pair<const char *, const char *> cases[] = {
        {"select pal.*, sifra116 * 2 from ka116pal pal where sifra116 = 3", "3|C3|30|6"},
        {"select count(*) * 2, - count(*) from ka116pal", "6|-3"},
        {"select /*+ first_rows */ 1e-2 * 100, 2.5E+1 - 5 from dual", "1|20"},
        {"select p.code_116 from ka116pal p, kr031org o where o.sifra031(+) = p.sifra031 - 0 order by 1", "A1;B2;C3"},
        {"select case when sifra116 > 1 then -sifra116 else sifra116 * 10 end from ka116pal order by 1", "-3;-2;10"},
        {"select (select max(sifra116) from ka116pal) * 2 - 1, 3 - (select min(sifra116) from ka116pal) from dual", "5|2"},
        {"select 'n' || - sifra116 || '/' || + sifra116 from ka116pal where sifra116 = 2", "n-2/2"},
        {"select sum(sifra116) over (order by sifra116) * 2 from ka116pal order by 1", "2;6;12"},
        {"select code_116 || sifra031 / 10 from ka116pal where sifra031 is not null order by 1", "A11;C33"},
        {"select to_date('2024-01-02', 'YYYY-MM-DD') - to_date('2024-01-01', 'YYYY-MM-DD'), 10 / 4 from dual",
         "1|2.5"},
    };
    for (const auto &[sql, expected] : cases)
        EXPECT_EQ(rows(s, QString::fromLatin1(sql)), QString::fromLatin1(expected)) << sql;
}

} // namespace

