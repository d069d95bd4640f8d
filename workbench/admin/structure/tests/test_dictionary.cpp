// The dictionary service on the demo database: what each typed call returns.
#include "admin/structure/dictionary.h"

#include "server/tests/demoFixture.h"

#include <gtest/gtest.h>

namespace {

using vesk::admin::ConstraintInfo;
using vesk::admin::Dictionary;

class DictionaryOnDemo : public vesk::servertest::DemoDatabase {
protected:
    static void SetUpTestSuite()
    {
        DemoDatabase::SetUpTestSuite();
        auto s = logon();
        for (const char *sql : {
                 "create table DT_PARENT (ID number(8) not null, NAME varchar2(30), constraint DT_PARENT_PK primary key (ID))",
                 "create table DT_CHILD (ID number(8) not null, PARENT_ID number(8), QTY number(10,2), "
                 "constraint DT_CHILD_PK primary key (ID), "
                 "constraint DT_CHILD_FK foreign key (PARENT_ID) references DT_PARENT (ID))",
                 "create index DT_CHILD_I1 on DT_CHILD (PARENT_ID, QTY)",
                 "comment on column DT_CHILD.QTY is 'Quantity'",
                 "create or replace trigger DT_CHILD_BI before insert on DT_CHILD for each row begin null; end;",
             })
            value(*s, QString::fromLatin1(sql));
    }
};

TEST_F(DictionaryOnDemo, TablesMatchOwnerAndTablePatterns)
{
    auto s = logon();
    Dictionary d(*s);
    std::vector<QString> names;
    for (const auto &x : d.tables(QStringLiteral("TLV%"), QStringLiteral("DT_%")))
        names.push_back(x.name);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("DT_CHILD"), QStringLiteral("DT_PARENT")}));
    EXPECT_TRUE(d.tables(QStringLiteral("ZENTOR"), QStringLiteral("DT_%")).empty());
}

TEST_F(DictionaryOnDemo, ColumnsComeInColumnOrderWithTypesAndComments)
{
    auto s = logon();
    const auto cols = Dictionary(*s).columns(QStringLiteral("TLVR"), QStringLiteral("DT_CHILD"));
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].name, QStringLiteral("ID"));
    EXPECT_FALSE(cols[0].nullable);
    EXPECT_EQ(cols[2].name, QStringLiteral("QTY"));
    EXPECT_EQ(cols[2].dataType, QStringLiteral("NUMBER"));
    EXPECT_EQ(cols[2].precision, 10);
    EXPECT_EQ(cols[2].scale, 2);
    EXPECT_EQ(cols[2].comment, QStringLiteral("Quantity"));
    EXPECT_EQ(cols[2].columnId, 3);
}

TEST_F(DictionaryOnDemo, ConstraintsCarryTheirColumnsAndReferences)
{
    auto s = logon();
    Dictionary d(*s);
    const auto cons = d.constraints(QStringLiteral("TLVR"), QStringLiteral("DT_CHILD"));
    const ConstraintInfo *fk = nullptr;
    for (const auto &c : cons)
        if (c.name == QLatin1String("DT_CHILD_FK"))
            fk = &c;
    ASSERT_NE(fk, nullptr);
    EXPECT_EQ(fk->type, QStringLiteral("R"));
    EXPECT_EQ(fk->rConstraint, QStringLiteral("DT_PARENT_PK"));
    EXPECT_EQ(fk->deleteRule, QStringLiteral("NO ACTION"));
    EXPECT_EQ(fk->columns, QStringList{QStringLiteral("PARENT_ID")});

    const auto refs = d.referencingKeys(QStringLiteral("TLVR"), QStringLiteral("DT_PARENT"));
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].table, QStringLiteral("DT_CHILD"));
}

TEST_F(DictionaryOnDemo, IndexesListTheirColumnsInPositionOrder)
{
    auto s = logon();
    for (const auto &i : Dictionary(*s).indexes(QStringLiteral("TLVR"), QStringLiteral("DT_CHILD")))
        if (i.name == QLatin1String("DT_CHILD_I1")) {
            EXPECT_EQ(i.columns, (QStringList{QStringLiteral("PARENT_ID"), QStringLiteral("QTY")}));
            return;
        }
    FAIL() << "index DT_CHILD_I1 not listed";
}

TEST_F(DictionaryOnDemo, TriggersOfTableAndOfOwnerByStatus)
{
    auto s = logon();
    Dictionary d(*s);
    const auto t = d.triggers(QStringLiteral("TLVR"), QStringLiteral("DT_CHILD"));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].name, QStringLiteral("DT_CHILD_BI"));
    EXPECT_EQ(t[0].status, QStringLiteral("ENABLED"));
    bool listed = false;
    for (const auto &x : d.triggersOf(QStringLiteral("TLVR"), QStringLiteral("ENABLED")))
        listed = listed || x.name == QLatin1String("DT_CHILD_BI");
    EXPECT_TRUE(listed);
    for (const auto &x : d.triggersOf(QStringLiteral("TLVR"), QStringLiteral("DISABLED")))
        EXPECT_NE(x.name, QStringLiteral("DT_CHILD_BI"));
}

TEST(DictionaryLink, OnlyPlainLinkNamesReachTheStatement)
{
    struct Case {
        const char *link;
        bool ok;
    } cases[] = {{"DORLIN", true},       {"dorlin.world", true},       {"VESK_AUDT$1", true},
                 {"", false},            {"X Y", false},              {"DORLIN; drop table KT", false},
                 {"1ABC", false},        {"A@B", false},              {"A..B", false}};
    for (const auto &c : cases)
        EXPECT_EQ(vesk::admin::isLinkName(QString::fromLatin1(c.link)), c.ok) << c.link;
}

TEST_F(DictionaryOnDemo, ViewNamesGetTheLinkAndBadLinksAreRefused)
{
    auto s = logon();
    EXPECT_EQ(Dictionary(*s, QStringLiteral("dorlin")).view(QStringLiteral("ALL_TABLES")),
              QStringLiteral("ALL_TABLES@DORLIN"));
    EXPECT_EQ(Dictionary(*s).view(QStringLiteral("ALL_TABLES")), QStringLiteral("ALL_TABLES"));
    EXPECT_THROW(Dictionary(*s, QStringLiteral("X) union select")), std::invalid_argument);
}

} // namespace
