// Tables behind database links: a statement's conditions on such a table go to
// the other side, which reads only the rows they select; the results stay those
// of the same statement on a local copy of the table.
#include "db/local/local.h"
#include "db/local/testhooks.h"
#include "local_session.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk::db;

namespace {

// Both copies of KT get this many rows, and an expected read count of kRows means the whole table
// crossed the link. Other expectations have the 60 worked in: "id > 50" reads 10 rows (51 to 60)
// and "qty >= 20" reads 21 (40 to 60), so a new value means working those out again.
constexpr int kRows = 60;

// HOME.KT is a copy of FAR.KT, which HOME reads through the link FAR.
// KT: id 1..60, code 'C'||id (NULL for every tenth), name 'n'||id (NULL for
// every seventh), qty id/2, made 2020-01-01 + id days; the view KV on it, and
// KQ with names in mixed case. LOC: (id, tag) here.
class LinkLookup : public ::testing::Test {
protected:
    // FAR and HOME get the same tables, index, view and rows from the same statements. That lets
    // the tests run one query through the link and again on HOME's copy and expect equal answers.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        const QString home = dir_->path() + QStringLiteral("/HOME"), far = dir_->path() + QStringLiteral("/FAR");
        local::createDatabase(home, {{QStringLiteral("HOME"), QStringLiteral("home"), true}});
        local::createDatabase(far, {{QStringLiteral("FAR"), QStringLiteral("far"), false}});
        // The nulls are there to be compared: row 7 has no name and row 10 has no code. Row 3 gets
        // the quantity 1.5, which the lookup with a quoted number looks for.
        const QString fill = QStringLiteral(
            "begin\n  for i in 1 .. %1 loop\n    insert into kt values (i, case when mod(i, 10) = 0 then null "
            "else 'C' || i end,\n      case when mod(i, 7) = 0 then null else 'n' || i end, i / 2,\n"
            "      to_date('2020-01-01', 'YYYY-MM-DD') + i);\n  end loop;\nend;").arg(kRows);
        const QString table = QStringLiteral("create table kt (id number primary key, code varchar2(10), "
                                             "name varchar2(20), qty number(10,2), made date)");
        for (const auto &[folder, user] : {std::pair{far, QStringLiteral("FAR")}, std::pair{home, QStringLiteral("HOME")}}) {
            TOracleSession s;
            localtest::logOn(s, folder, user, user.toLower());
            localtest::run(s, table);
            localtest::run(s, QStringLiteral("create index kt_code on kt (code)"));
            localtest::run(s, fill);
            localtest::run(s, QStringLiteral("create view kv as select id, name, qty * 2 dbl from kt"));
            // The quoted names keep their case, so a condition on "Id" has to stay quoted on its
            // way to the other side, where an unquoted Id would mean ID.
            localtest::run(s, QStringLiteral("create table kq (\"Id\" number(5), \"nm\" varchar2(5))"));
            localtest::run(s, QStringLiteral("insert into kq values (1, 'a')"));
            localtest::run(s, QStringLiteral("insert into kq values (2, 'b')"));
            // The rows are read later from other sessions, so they must be committed before this
            // one goes out of scope at the end of the loop body.
            s.Commit();
        }
        home_ = new TOracleSession;
        localtest::logOn(*home_, home, QStringLiteral("HOME"), QStringLiteral("home"));
        // The link's USING text is the path of the FAR folder, so both ends of the link are local
        // databases in one temporary directory.
        localtest::run(*home_, QStringLiteral("create database link far connect to far identified by far using '%1'").arg(far));
        localtest::run(*home_, QStringLiteral("create table loc (id number, tag varchar2(5))"));
        // Ids 5, 40 and 45 have a partner in KT and 70 has none, which gives the outer joins
        // exactly one row without a match.
        for (const char *row : {"5, 'a'", "40, 'b'", "45, 'c'", "70, 'd'"})
            localtest::run(*home_, QStringLiteral("insert into loc values (%1)").arg(QLatin1String(row)));
        // Committed so that these four rows outlast the Rollback after each lookup.
        home_->Commit();
    }
    // The session goes first, as it works on files in the directory that the second delete
    // removes.
    static void TearDownTestSuite() {
        delete home_;
        delete dir_;
    }
    // The hooks' counts are global, so they are cleared here for whichever test runs next.
    void TearDown() override { local::testing::clear(); }

    static QTemporaryDir *dir_;
    // One logged-on session serves all tests of the suite. A test has to end its transactions on
    // it and drop the tables it made, or the next test starts from a changed HOME.
    static TOracleSession *home_;
};
QTemporaryDir *LinkLookup::dir_ = nullptr;
TOracleSession *LinkLookup::home_ = nullptr;

struct Bound {
    const char *name;
    TOracleType type;
    QVariant value;
};

struct Lookup {
    const char *sql;  // %1: the table KT, %2 after another table: "@far" or nothing
    std::vector<Bound> binds;
    // A NULL shows as nothing between the separators, so row 7 with its null name is "7|". An
    // empty text stands for no rows, and also for the insert, which returns none.
    const char *rows;  // as "a|b;c|d"
    int read;          // rows read through the link
};

// Runs a query; its rows as "a|b;c|d" and the types of its columns.
QString rowsOf(TOracleSession &s, const QString &sql, const std::vector<Bound> &binds, QList<int> *types = nullptr) {
    TOracleQuery q(&s);
    q.SQL = sql;
    for (const Bound &b : binds) {
        // The declared type matters as much as the value: the lookups bind 12 as a number and as
        // the text "12" against the numeric id and expect the same row.
        q.DeclareVariable(QLatin1String(b.name), b.type);
        q.SetVariable(QLatin1String(b.name), b.value);
    }
    q.Execute();
    // The types are appended, not replaced, so the caller hands in an empty list for each run.
    if (types)
        for (int i = 0; i < q.FieldCount(); ++i)
            *types << int(q.FieldType(i));
    return localtest::joinedRows(q);
}

} // namespace

// Checks two things for each lookup: that the answer through the link equals the one on the copy,
// and that the number of rows fetched shows which conditions were applied on the far side.
TEST_F(LinkLookup, ConditionsOnTheRemoteTableSelectTheRowsRead) {
    const QVariant none;
    // 2020-01-01 plus 52 days: 31 lead to 1 February and 21 more to 22 February, so this is the
    // date of row 52.
    const QDateTime day52(QDate(2020, 2, 22), QTime(0, 0));
    // A read count above the number of result rows shows a condition that was applied here: "id <
    // 5 and upper(name) = 'N3'" fetches 4 rows and keeps one. In the left join, "k.name is null"
    // has to stay here. Sent over, it would fetch rows 7, 14 and so on, and the tags a, b and c
    // would look unmatched beside d.
    const std::vector<Lookup> cases{
        {"select id, name from %1 where id = 7", {}, "7|", 1},
        {"select id, name from %1 where id = :k", {{"k", otInteger, 12}}, "12|n12", 1},
        {"select id, name from %1 where :k = id", {{"k", otString, QStringLiteral("12")}}, "12|n12", 1},
        {"select id, name from %1 where id = :k", {{"k", otInteger, none}}, "", 0},
        {"select id, name from %1 where id = '8'", {}, "8|n8", 1},
        {"select name from %1 where kt.id = 9", {}, "n9", 1},
        {"select id, name from %1 where id between 10 and 13", {}, "10|n10;11|n11;12|n12;13|n13", 4},
        {"select id, name from %1 where id > :lo and id <= :hi", {{"lo", otInteger, 57}, {"hi", otFloat, 60.0}},
         "58|n58;59|n59;60|n60", 3},
        {"select id, name from %1 where code = 'C5' and name like 'n%'", {}, "5|n5", 1},
        {"select id, name from %1 where code = :c", {{"c", otString, none}}, "", 0},
        {"select id, name from %1 where id in (3, :k, 70)", {{"k", otInteger, 5}}, "3|n3;5|n5", 2},
        {"select id, name from %1 where name is null and id < 20", {}, "7|;14|", 2},
        {"select id from %1 where code is not null and id >= 55", {}, "55;56;57;58;59", 5},
        {"select count(*), sum(qty) from %1 where qty between 1 and 5", {}, "9|27", 9},
        {"select id from %1 where id > -1 and id < 3 and - 2 < id", {}, "1;2", 2},
        {"select id, name from %1 where id = :k + 10", {{"k", otInteger, 2}}, "12|n12", 1},
        {"select id from %1 where id between 2 * 3 and 7 - - 1", {}, "6;7;8", 3},
        {"select id from %1 where name = 'n' || :k", {{"k", otInteger, 8}}, "8", 1},
        // with conditions that stay here
        {"select id, name from %1 where id < 5 and upper(name) = 'N3'", {}, "3|n3", 4},
        {"select id, name from %1 where id not between 3 and 58 and mod(id, 2) = 0", {}, "2|n2;60|n60", 4},
        {"select id from %1 where id > 50 and rownum <= 2", {}, "51;52", 10},
        // texts and numbers that could convert by the session's settings stay here
        {"select id from %1 where qty = '1.5' and id < 10", {}, "3", 9},
        {"select id from %1 where to_char(id) > :c and id < 4", {{"c", otFloat, 2.5}}, "3", 3},
        {"select id, dbl from kv%2 where id = 4", {}, "4|4", 1},
        {"select \"nm\" from kq%2 q where q.\"Id\" = 2", {}, "b", 1},
        {"select table_name from user_tables%2 where table_name = 'KQ'", {}, "KQ", 1},
        {"select id, name from %1 where made = :d and id > 50", {{"d", otDate, day52}}, "52|n52", 10},
        {"select id, name from %1 where id = 3 or id = 4", {}, "3|n3;4|n4", kRows},
        {"select a.id from %1 a, %1 b where a.id = b.id + 1 and b.id = 3", {}, "4", kRows},
        // with local tables
        {"select l.tag, k.name from loc l, %1 k where k.id = l.id and k.qty >= 20 order by l.tag", {}, "b|n40;c|n45", 21},
        {"select l.tag, k.code from loc l join %1 k on k.id = l.id where k.id < 10", {}, "a|C5", 9},
        {"select l.tag, k.name from loc l left join %1 k on k.id = l.id where k.name is null order by l.tag", {}, "d|",
         kRows},
        {"select l.tag, k.name from loc l, %1 k where k.id(+) = l.id and k.name is null order by l.tag", {}, "d|", kRows},
        {"select tag from loc where id in (select id from %1 where code = 'C45')", {}, "c", 1},
        {"select tag from loc l where exists (select 1 from %1 k where k.id = l.id and k.qty < 3) order by tag", {}, "a", 5},
        {"select tag from loc where exists (select 1 from %1 where id = 5 and tag = 'a')", {}, "a", kRows},
        {"insert into loc select id, code from %1 where id = :k", {{"k", otInteger, 33}}, "", 1},
    };
    for (const Lookup &c : cases) {
        const QString sql = QString::fromLatin1(c.sql);
        // Both forms end in the table name KT, so a condition written as "kt.id = 9" fits either
        // text without an alias.
        const QString throughLink =
            QString(sql).replace(QLatin1String("%1"), QLatin1String("far.kt@far")).replace(QLatin1String("%2"), QLatin1String("@far"));
        const QString onCopy = QString(sql).replace(QLatin1String("%1"), QLatin1String("kt")).remove(QLatin1String("%2"));
        SCOPED_TRACE(c.sql);
        QList<int> linkTypes, copyTypes;
        // The count of rows read adds up over statements, so it starts from zero for each lookup.
        local::testing::clear();
        EXPECT_EQ(rowsOf(*home_, throughLink, c.binds, &linkTypes).toStdString(), c.rows);
        EXPECT_EQ(local::testing::linkRowsRead(), c.read);
        EXPECT_EQ(rowsOf(*home_, onCopy, c.binds, &copyTypes).toStdString(), c.rows) << "the same on the copy";
        // The joined texts would look alike if a number came back as a string, so the column types
        // are compared as well.
        EXPECT_EQ(linkTypes, copyTypes);
        // Undoes the insert into LOC, which has run twice by now, once through the link and once
        // from the copy.
        home_->Rollback();
    }
}

// Values that live in the block, namely a cursor parameter, a local variable and a field of a
// loop's record, must reach the far side as conditions. The read count would be far higher if they
// did not.
TEST_F(LinkLookup, PlsqlVariablesAreHandedOverAndAnOpenLoopKeepsItsRows) {
    TOracleQuery q(home_);
    // The last loop queries the same remote table that its own cursor is still reading. If the
    // inner rows replaced the outer ones, the loop could not go on through ids 1 to 5.
    q.SQL = QStringLiteral(
        "declare\n  cursor c(k number) is select name from far.kt@far where id = k;\n  v varchar2(20);\n"
        "  s varchar2(400);\n  lo number := 20;\nbegin\n"
        "  for i in 1 .. 3 loop\n    open c(i * 2);\n    fetch c into v;\n    close c;\n    s := s || v || ',';\n  end loop;\n"
        "  select count(*) into :n from far.kt@far where id > lo;\n"
        "  for r in (select id from far.kt@far where id <= 5) loop\n"
        "    select name into v from far.kt@far where id = r.id + 10;\n    s := s || v || ',';\n  end loop;\n"
        "  :s := s;\nend;");
    q.DeclareVariable(QStringLiteral("n"), otInteger);
    q.DeclareVariable(QStringLiteral("s"), otString);
    local::testing::clear();
    q.Execute();
    // The cursor is opened with 2, 4 and 6, then the loop looks up 11 to 15. Row 14 has a null
    // name, which leaves nothing between two commas.
    EXPECT_EQ(q.GetVariable(QStringLiteral("s")).toString().toStdString(), "n2,n4,n6,n11,n12,n13,,n15,");
    EXPECT_EQ(q.GetVariable(QStringLiteral("n")).toInt(), kRows - 20);
    // Three cursor rows, the 40 rows above 20 that are counted, five loop rows and five inner
    // lookups make 53.
    EXPECT_EQ(local::testing::linkRowsRead(), 3 + (kRows - 20) + 5 + 5);
}

// A CHAR column compares blank-padded on either side of the link; a table
// dropped and made again over there with another column type is read as it
// now is, not as this session first saw it.
TEST_F(LinkLookup, ACharColumnAndARemadeTableAnswerAsOverThere) {
    TOracleSession far;
    localtest::logOn(far, dir_->path() + QStringLiteral("/FAR"), QStringLiteral("FAR"), QStringLiteral("far"));
    // The same table is made on both sides, so HOME's own answer serves as the expected one.
    for (TOracleSession *s : {&far, home_}) {
        localtest::run(*s, QStringLiteral("create table kc (id number(3), ch char(5))"));
        localtest::run(*s, QStringLiteral("insert into kc values (1, 'ab')"));
        localtest::run(*s, QStringLiteral("insert into kc values (2, 'abc')"));
        s->Commit();
    }
    for (const char *sql : {"select id from %1 where ch = 'ab'", "select id from %1 where ch = :c",
                            "select id from %1 where ch in ('abc', 'x')"}) {
        SCOPED_TRACE(sql);
        // The bind carries the full five characters of the CHAR column, so it equals the stored
        // 'ab' whether or not the comparison pads. The literal 'ab' in the first query does depend
        // on padding.
        const std::vector<Bound> binds{{"c", otString, QStringLiteral("ab   ")}};
        // The variable is declared just for the text that contains it.
        const std::vector<Bound> used = QByteArray(sql).contains(":c") ? binds : std::vector<Bound>{};
        const QString onCopy = rowsOf(*home_, QString::fromLatin1(sql).arg(QLatin1String("kc")), used);
        // Without this check, two empty answers would count as agreement.
        EXPECT_FALSE(onCopy.isEmpty());
        EXPECT_EQ(rowsOf(*home_, QString::fromLatin1(sql).arg(QLatin1String("far.kc@far")), used), onCopy);
    }
    localtest::run(far, QStringLiteral("create table kx (id number(3), v number(5))"));
    localtest::run(far, QStringLiteral("insert into kx values (1, 7)"));
    far.Commit();
    EXPECT_EQ(rowsOf(*home_, QStringLiteral("select v from far.kx@far where v = 7"), {}), QStringLiteral("7"));
    // V is a number here, so '007' is converted and finds the 7. The same text is run again after
    // the table is made anew with a text column.
    EXPECT_EQ(rowsOf(*home_, QStringLiteral("select v from far.kx@far where v = '007'"), {}), QStringLiteral("7"));
    // Ends HOME's transaction before the far session drops the table it has read.
    home_->Commit();
    localtest::run(far, QStringLiteral("drop table kx"));
    localtest::run(far, QStringLiteral("create table kx (id number(3), v varchar2(10))"));
    localtest::run(far, QStringLiteral("insert into kx values (1, '007')"));
    far.Commit();
    QList<int> types;
    // A column type remembered from the first table would turn the value into 7; read as text it
    // keeps its zeros.
    EXPECT_EQ(rowsOf(*home_, QStringLiteral("select v from far.kx@far where v = '007'"), {}, &types), QStringLiteral("007"));
    EXPECT_EQ(types, QList<int>{int(otString)});
    home_->Commit();
    // Both databases serve the whole suite, so the tables made here are dropped on either side.
    localtest::run(far, QStringLiteral("drop table kx"));
    localtest::run(far, QStringLiteral("drop table kc"));
    localtest::run(*home_, QStringLiteral("drop table kc"));
}
