// The worksheet's statement generators and the master-detail rules on tables of cases.
#include "devtools/worksheet/generators.h"
#include "devtools/worksheet/masterDetail.h"

#include <gtest/gtest.h>

using namespace vesk::devtools;

TEST(CallBlock, ProcedureWithTwoInArguments)
{
    const QString block = buildCallBlock(QStringLiteral("tlvr.p_test"),
                                         {{"P_ID", "number", "IN", ""}, {"P_NAME", "varchar2", "IN", "x"}}, true, "\n");
    EXPECT_EQ(block, QStringLiteral("-- tlvr.p_test\nbegin \n  tlvr.p_test(\n        P_ID=> NULL,\n        P_NAME=> 'x');\nend;"));
}

TEST(CallBlock, FunctionWithoutArgumentsPrintsItsConvertedResult)
{
    const QString block = buildCallBlock(QStringLiteral("tlvr.f_count"), {{"", "number", "OUT", ""}}, true, "\n");
    EXPECT_EQ(block, QStringLiteral("-- tlvr.f_count\nbegin \n  dbms_output.put_line( to_char(tlvr.f_count(\n  )));\nend;"));
    EXPECT_EQ(block.count('('), block.count(')'));
}

TEST(CallBlock, OutArgumentsAreDeclaredAndPassedByName)
{
    const QString block = buildCallBlock(
        QStringLiteral("tlvr.pck.get"),
        {{"", "VARCHAR2", "OUT", ""}, {"N", "NUMBER", "OUT", ""}, {"S", "VARCHAR2", "IN/OUT", "a"}, {"D", "DATE", "IN", "1.2.2024"}},
        true, "\n");
    EXPECT_EQ(block, QStringLiteral("-- tlvr.pck.get\nDECLARE \n  N NUMBER :=0;\n  S VARCHAR2(200):='a' ;\nbegin \n"
                                    "  dbms_output.put_line( tlvr.pck.get(\n        N=> N,\n        S=> S,\n"
                                    "        D=> to_date('1.2.2024','DD.MM.YYYY')  ));\nend;"));
    // Building twice gives the same text.
    EXPECT_EQ(block, buildCallBlock(QStringLiteral("tlvr.pck.get"),
                                    {{"", "VARCHAR2", "OUT", ""}, {"N", "NUMBER", "OUT", ""}, {"S", "VARCHAR2", "IN/OUT", "a"},
                                     {"D", "DATE", "IN", "1.2.2024"}},
                                    true, "\n"));
}

TEST(CallBlock, ADefaultedArgumentLeftEmptyIsLeftOutOfTheCall)
{
    struct Case {
        const char *why;
        std::vector<CallArgument> args;
        const char *call;
    } cases[] = {
        {"empty: the default applies", {{"A", "NUMBER", "IN", "1"}, {"B", "VARCHAR2", "IN", "", true}},
         "  tlvr.p(\n        A=> 1);"},
        {"a typed value is passed", {{"A", "NUMBER", "IN", "1"}, {"B", "VARCHAR2", "IN", "y", true}},
         "  tlvr.p(\n        A=> 1,\n        B=> 'y');"},
        {"an OUT argument always goes in", {{"C", "NUMBER", "IN/OUT", "", true}}, "  tlvr.p(\n        C=> C);"},
    };
    for (const Case &c : cases) {
        const QStringList lines = buildCallBlock(QStringLiteral("tlvr.p"), c.args, true, "\n").split('\n');
        const int begin = int(lines.indexOf(QStringLiteral("begin ")));
        ASSERT_GE(begin, 0) << c.why;
        EXPECT_EQ(lines.mid(begin + 1, lines.size() - begin - 2).join('\n'), QString::fromLatin1(c.call)) << c.why;
    }
}

TEST(CallBlock, WithoutArgumentGridTheCallHasEmptyParentheses)
{
    EXPECT_EQ(buildCallBlock(QStringLiteral("tlvr.p"), {}, false, "\n"), QStringLiteral("-- tlvr.p\nbegin \n  tlvr.p();\nend;"));
}

TEST(SelectBuilder, ListsFiltersAndLiveForm)
{
    struct Case {
        std::vector<QueryColumn> cols;
        bool live;
        QStringList lines;
    } cases[] = {
        {{{false, "ID", "NUMBER", ""}}, true, {"select ", "xxx.*,rowid", " from TLVR.KT xxx"}},
        {{{false, "ID", "NUMBER", ""}}, false, {"select ", "*", " from TLVR.KT"}},
        {{{true, "ID", "NUMBER", ">5"}, {true, "NAME", "VARCHAR2", "A%"}},
         false,
         {"select ", "id,name", " from TLVR.KT", "where ID>5 and NAME like 'A%'"}},
        {{{false, "CODE", "CHAR", "X"}, {false, "D", "DATE", "1.1.2024"}},
         true,
         {"select ", "xxx.*,rowid", " from TLVR.KT xxx", "where CODE='X' and to_char(D,'DD.MM.YYYY')='1.1.2024'"}},
        // A date filter with its own comparison keeps it before the quoted text.
        {{{false, "D", "DATE", ">=1.1.2024"}},
         false,
         {"select ", "*", " from TLVR.KT", "where to_char(D,'DD.MM.YYYY')>='1.1.2024'"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(buildSelect("TLVR", "KT", c.cols, c.live), c.lines);
}

TEST(SelectBuilder, LongListsWrapAtNinetyCharacters)
{
    std::vector<QueryColumn> cols;
    for (int i = 0; i < 60; ++i)
        cols.push_back({true, QStringLiteral("COLUMN_NUMBER_%1").arg(i), "NUMBER", ""});
    const QStringList lines = buildSelect("TLVR", "WIDE", cols, false);
    ASSERT_GT(lines.size(), 4);
    for (int i = 1; i < lines.size() - 1; ++i)
        EXPECT_LE(lines[i].size(), 90) << lines[i].toStdString();
    EXPECT_EQ(lines.mid(1, lines.size() - 2).join(QString()).count(','), 59);
}

TEST(DelphiString, PiecesBecomeLines)
{
    QStringList lines;
    ASSERT_TRUE(convertDelphiString(QStringLiteral("'select a'#$D#$A'from t'#$D#$A'where x = 1'"), lines));
    EXPECT_EQ(lines, (QStringList{"select a", "from t", "where x = 1"}));
    ASSERT_TRUE(convertDelphiString(QStringLiteral("'a'#$D#$A'b'#$A'c' "), lines));
    EXPECT_EQ(lines, (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(convertDelphiString(QStringLiteral("'select 1 from dual'"), lines));
}

TEST(MasterDetail, QueryFileRoundTripsByteForByte)
{
    const QString text = QStringLiteral("TLVR\r\n\r\nKT\r\nSELECT\r\n*\r\nFROM TLVR.KT\r\nwhere x = :SNAME\r\n#\r\n"
                                        "TLVR\r\nKT\r\nKT_D\r\nSELECT\r\n*\r\nFROM TLVR.KT_D\r\nWHERE ID=:ID\r\n#\r\n"
                                        "\r\n\r\n\r\n#\r\n");
    const MdqFile f = readMdq(text);
    EXPECT_EQ(f[0].table, QStringLiteral("KT"));
    EXPECT_EQ(f[1].master, QStringLiteral("KT"));
    EXPECT_EQ(f[1].query.last(), QStringLiteral("WHERE ID=:ID"));
    EXPECT_TRUE(f[2].empty());
    EXPECT_EQ(writeMdq(f), text);
    EXPECT_EQ(writeMdq(readMdq(QString(text).replace("\r\n", "\n"))), text);
}

TEST(MasterDetail, BindVariables)
{
    struct Case {
        const char *query;
        bool ok;
        QStringList names;
        const char *bad;
    } cases[] = {
        {"select * from t where name like :SNAME and age > :IAGE", true, {"SNAME", "IAGE"}, ""},
        {"select * from t where id in (:IA,:IB)", true, {"IA", "IB"}, ""},
        {"select * from t where a = :sa and b = :SA", true, {"SA"}, ""},
        {"select * from t where x = :X", false, {}, "X"},
        {"select to_char(d,'HH24:MI') from t where id = :ID", true, {"ID"}, ""},
        {"select * from t", true, {}, ""},
    };
    for (const auto &c : cases) {
        std::vector<BindVariable> vars;
        QString bad;
        EXPECT_EQ(scanBindVariables(QString::fromLatin1(c.query), vars, bad), c.ok) << c.query;
        QStringList names;
        for (const auto &v : vars)
            names << v.name;
        if (c.ok)
            EXPECT_EQ(names, c.names) << c.query;
        else
            EXPECT_EQ(bad, QLatin1String(c.bad));
    }
    std::vector<BindVariable> vars;
    QString bad;
    scanBindVariables(QStringLiteral(":SNAME :IAGE"), vars, bad);
    EXPECT_EQ(vars[0].label(), QStringLiteral("NAME:"));
    EXPECT_EQ(vars[0].defaultValue(), QStringLiteral("%"));
    EXPECT_EQ(vars[1].label(), QStringLiteral("AGE:"));
    EXPECT_EQ(vars[1].defaultValue(), QStringLiteral("0"));
}

TEST(MasterDetail, ColumnToggleWorksOnWholeNames)
{
    struct Case {
        const char *list, *column, *result;
    } cases[] = {
        {"*", "ID", "ID"},       {"ID", "NAME", "ID,NAME"},       {"ID,NAME", "ID", "NAME"},
        {"ID,NAME", "NAME", "ID"}, {"ID", "ID", "*"},              {"ID_X,ID", "ID", "ID_X"},
        {"NAME_ID,NAME", "NAME", "NAME_ID"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toggleColumn(QLatin1String(c.list), QLatin1String(c.column)), QLatin1String(c.result))
            << c.list << " " << c.column;
}

TEST(MasterDetail, LinkClauseAndDefaultQuery)
{
    EXPECT_EQ(linkClause({"ID", "YEAR"}), QStringLiteral("WHERE ID=:ID and YEAR=:YEAR"));
    EXPECT_EQ(linkClause({}), QString());
    EXPECT_EQ(defaultQuery("TLVR", "KT_D", "WHERE ID=:ID"),
              (QStringList{"SELECT", "*", "FROM TLVR.KT_D", "WHERE ID=:ID"}));
}
