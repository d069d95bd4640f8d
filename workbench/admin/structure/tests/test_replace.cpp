// The key-replacement lists, the ".rpl" file and the script; the orphan-row
// query of a disabled foreign key.
#include "admin/structure/fmDisRefQuery.h"
#include "admin/structure/fmGenReplProcScript.h"

#include <gtest/gtest.h>

using namespace vesk::admin;

namespace {
// The order of the braces is owner, table, column, and the text is read as Latin-1, so names
// outside that set would need another helper. An empty owner is allowed and stands for a list
// entry that has no schema.
ReplColumn col(const char *o, const char *t, const char *c)
{
    return {QString::fromLatin1(o), QString::fromLatin1(t), QString::fromLatin1(c)};
}
ReplCandidate cand(const char *o, const char *t, const char *c, const char *type, const char *len)
{
    return {col(o, t, c), QString::fromLatin1(type), QString::fromLatin1(len)};
}
// Owner, table, column and constraint are fixed, so a candidate row TLVR.KUPCI.SIFRA is the key's
// own column. Tests vary just the type and the length, the two values that candidates are matched
// on.
ReplKey key(const char *type, const char *len)
{
    ReplKey k;
    k.owner = QStringLiteral("TLVR");
    k.table = QStringLiteral("KUPCI");
    k.column = QStringLiteral("SIFRA");
    k.constraint = QStringLiteral("KUPCI_PK");
    k.type = QString::fromLatin1(type);
    k.length = QString::fromLatin1(len);
    return k;
}
} // namespace

// The middle entry has no owner, and the expected script holds no update for RACUNI: an entry
// without a schema is passed over, while the order of the others is kept.
TEST(ReplaceScript, NumberKeyDeclaresBothValuesAndUpdatesEachListedColumn)
{
    const QStringList got = replaceScriptLines(QStringLiteral("NUMBER"), QStringLiteral("6"), QStringLiteral("100"),
                                               QStringLiteral("200"),
                                               {col("TLVR", "NAROCILA", "KUPEC"), col("", "RACUNI", "KUPEC"),
                                                col("ZENTOR", "IZDAJE", "SIFRA")});
    // The declaration says noviNiz and the updates say NoviNiz. PL/SQL ignores the case of
    // unquoted names, so both are one variable, but this comparison is exact and a change of case
    // or blanks in the generator fails here.
    EXPECT_EQ(got, QStringList({"DECLARE", "  stariNiz NUMBER(6):=100;", "  noviNiz  NUMBER(6):=200;", "BEGIN",
                                "    update TLVR.NAROCILA set KUPEC=NoviNiz where KUPEC=stariNiz;",
                                "    update ZENTOR.IZDAJE set SIFRA=NoviNiz where SIFRA=stariNiz;", "END;"}));
    EXPECT_EQ(replScriptFileName(QStringLiteral("TLVR"), QStringLiteral("KUPCI")), QStringLiteral("TLVR_KUPCI.sql"));
}

// The value is pasted into the declaration without conversion, so the check decides by the key's
// type what may stand there. Blanks around a number are tolerated and the type name matches in any
// case, as "number" with ".5" shows. Text and date keys are tested just for being empty, which
// leaves quotes and expressions such as to_date(...) to the user.
TEST(ReplaceScript, AValueMustStandInTheScriptAsTyped)
{
    struct Case {
        const char *type, *value;
        ReplValue fit;
    } const cases[] = {
        {"NUMBER", "100", ReplValue::Fits},
        {"NUMBER", " -1.5 ", ReplValue::Fits},
        {"number", ".5", ReplValue::Fits},
        {"NUMBER", "", ReplValue::Empty},
        {"NUMBER", "   ", ReplValue::Empty},
        {"NUMBER", "abc", ReplValue::NotANumber},
        {"NUMBER", "1e3", ReplValue::NotANumber},   // written as typed, so plain digits only
        {"NUMBER", "'100'", ReplValue::NotANumber},
        {"INTEGER", "12a", ReplValue::NotANumber},
        {"VARCHAR2", "'A1'", ReplValue::Fits},      // a character key takes its quotes as typed
        {"CHAR", "", ReplValue::Empty},
        {"DATE", "to_date('1.1.2026','DD.MM.YYYY')", ReplValue::Fits},
    };
    // The brackets in the message make a value of blanks visible when a case fails.
    for (const Case &c : cases)
        EXPECT_EQ(checkReplValue(QString::fromLatin1(c.type), QString::fromLatin1(c.value)), c.fit)
            << c.type << " [" << c.value << "]";
}

// A line is the mark, then owner, table and column with one blank between them. The entry "GONE"
// has no owner and is not written, so the lists read back are compared with the two surviving
// columns and not with the lists that were saved.
TEST(ReplaceScript, ColumnListFileKeepsRemovedThenAddedColumns)
{
    const ReplLists lists{{col("TLVR", "A", "X"), col("", "GONE", "X")}, {col("ZENTOR", "B", "Y")}};
    const QStringList lines = rplFileLines(lists);
    EXPECT_EQ(lines, QStringList({"-TLVR A X", "+ZENTOR B Y"}));
    const ReplLists back = parseRplLines(lines);
    EXPECT_EQ(back.removed, std::vector<ReplColumn>{col("TLVR", "A", "X")});
    EXPECT_EQ(back.added, std::vector<ReplColumn>{col("ZENTOR", "B", "Y")});
    EXPECT_EQ(rplFileName(QStringLiteral("TLVR"), QStringLiteral("KUPCI")), QStringLiteral("TLVR_KUPCI.rpl"));

    struct Case {
        const char *why;
        QString line;
        bool removed;
        ReplColumn column;
    };
    // In the last case the cut is counted after the mark: "TLVR T " takes 7 of the 100 characters,
    // so 93 of the 120 letters C are left for the column. The third case shows that splitting
    // stops after the second word, which keeps the blank inside "C D".
    const Case cases[] = {
        {"any mark other than - adds", QStringLiteral("*TLVR T C"), false, col("TLVR", "T", "C")},
        {"blanks between the words", QStringLiteral("-TLVR    T   C  "), true, col("TLVR", "T", "C")},
        {"the rest of the line is the column", QStringLiteral("+TLVR T C D"), false, col("TLVR", "T", "C D")},
        {"only 100 characters after the mark", QStringLiteral("+TLVR T ") + QString(120, QLatin1Char('C')), false,
         {QStringLiteral("TLVR"), QStringLiteral("T"), QString(93, QLatin1Char('C'))}},
    };
    for (const Case &c : cases) {
        // The second, empty line must add nothing to either list. The size check below and the
        // check that the other list is empty would both notice a stray entry.
        const ReplLists got = parseRplLines({c.line, QString()});
        const auto &list = c.removed ? got.removed : got.added;
        // An assertion that ends the test is needed here, because list[0] on an empty vector is
        // undefined.
        ASSERT_EQ(list.size(), 1u) << c.why;
        EXPECT_EQ(list[0], c.column) << c.why;
        EXPECT_TRUE((c.removed ? got.added : got.removed).empty()) << c.why;
    }
}

// The rows are filtered by type, length and the removed list, then the added columns are joined to
// the result. An added column is not held against the key's type: ZENTOR.DODAJ comes in with no
// candidate row at all.
TEST(ReplaceScript, ListedColumnsFitTheKeyAndTheHandMadeLists)
{
    const std::vector<ReplCandidate> rows = {
        cand("TLVR", "KUPCI", "SIFRA", "VARCHAR2", "10"),     // the key column itself
        cand("TLVR", "NAROCILA", "KUPEC", "VARCHAR2", "10"),
        cand("TLVR", "RACUNI", "SIFRA", "CHAR", "10"),
        cand("TLVR", "STARO", "SIFRA", "VARCHAR2", "12"),     // other length
        cand("TLVR", "ODSTRANI", "SIFRA", "VARCHAR2", "10"),  // removed by hand
        cand("TLVR", "POGLED", "SIFRA", "VARCHAR", "10"),     // "VARCHAR" is not "VARCHAR2"
    };
    const auto got = listReplColumns(rows, key("VARCHAR2", "10"), {col("TLVR", "ODSTRANI", "SIFRA")},
                                     {col("ZENTOR", "DODAJ", "SIFRA"), col("TLVR", "RACUNI", "SIFRA")});
    // RACUNI is both a candidate row and an added column, yet it must appear once, since a
    // duplicate would give the script two updates of the same column. It also stands before DODAJ,
    // although the added list names DODAJ first.
    EXPECT_EQ(got, (std::vector<ReplColumn>{col("TLVR", "NAROCILA", "KUPEC"), col("TLVR", "RACUNI", "SIFRA"),
                                            col("ZENTOR", "DODAJ", "SIFRA")}));
    EXPECT_TRUE(listReplColumns({cand("TLVR", "X", "SIFRA", "NUMBER", "6")}, key("NUMBER", "6"), {}, {}).size() == 1);
    // Equal length is not enough: a CHAR column of 6 does not go with a NUMBER key of 6.
    EXPECT_TRUE(listReplColumns({cand("TLVR", "X", "SIFRA", "CHAR", "6")}, key("NUMBER", "6"), {}, {}).empty());
}

// The key's own schema comes first, then the items of the comma list, trimmed and upper-cased. The
// empty item between the two commas is dropped, and so is TLVR, which is already there. An empty
// list still leaves the own schema.
TEST(ReplaceScript, SchemasAreWholeItemsOfTheList)
{
    EXPECT_EQ(listedSchemas(QStringLiteral("TLVR"), QStringLiteral(" vesk_tlvr, zentor ,,TLVR")),
              QStringList({"TLVR", "VESK_TLVR", "ZENTOR"}));
    EXPECT_EQ(listedSchemas(QStringLiteral("TLVR"), QString()), QStringList({"TLVR"}));
}

TEST(OrphanQuery, OneColumnKey)
{
    // The first three values are the table holding the foreign key, the last three the table it
    // refers to.
    const OrphanKey k{QStringLiteral("SHOP"), QStringLiteral("ORDERS"), {QStringLiteral("CUST_ID")},
                      QStringLiteral("SHOP"), QStringLiteral("CUSTOMERS"), {QStringLiteral("ID")}};
    // The alias tbl lets the inner query reach the outer row. Without it, a column name present in
    // both tables would be taken from the inner table and compared with itself. The blanks are
    // part of the expected text: the two joined literals give three before the bracket.
    EXPECT_EQ(orphanQuery(k), QStringLiteral("select * from SHOP.ORDERS tbl  where CUST_ID is not null and not exists "
                                             "  (select * from SHOP.CUSTOMERS where  ID=tbl.CUST_ID)"));
}

// Oracle does not check a foreign key of several columns when one of them is null, so a row with
// LETO set and STEV null is no orphan. Hence one "is not null" per column, all joined by "and".
// Columns pair up by position, LETO with R_LETO and STEV with R_STEV, so both lists must have the
// same order and length.
TEST(OrphanQuery, KeyOfSeveralColumnsIsCheckedWhenAllAreSet)
{
    const OrphanKey k{QStringLiteral("TLVR"), QStringLiteral("POSTAVKE"), {QStringLiteral("LETO"), QStringLiteral("STEV")},
                      QStringLiteral("ZENTOR"), QStringLiteral("RACUNI"), {QStringLiteral("R_LETO"), QStringLiteral("R_STEV")}};
    EXPECT_EQ(orphanQuery(k), QStringLiteral("select * from TLVR.POSTAVKE tbl  where LETO is not null and STEV is not null "
                                             "and not exists   (select * from ZENTOR.RACUNI where  R_LETO=tbl.LETO and "
                                             "R_STEV=tbl.STEV)"));
    EXPECT_EQ(enableConstraintSql(QStringLiteral("TLVR"), QStringLiteral("POSTAVKE"), QStringLiteral("POSTAVKE_FK")),
              QStringLiteral("alter table TLVR.POSTAVKE ENABLE constraint POSTAVKE_FK"));
    // The last argument is the verb itself and goes into the statement as given. Names stand
    // unquoted here, unlike in the form that takes a bool and quotes them.
    EXPECT_EQ(switchTriggerSql(QStringLiteral("TLVR"), QStringLiteral("BT"), QStringLiteral("DISABLE")),
              QStringLiteral("alter trigger TLVR.BT DISABLE"));
}
