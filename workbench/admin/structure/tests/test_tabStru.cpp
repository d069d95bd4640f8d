// The plain rules of the table structure browser.
#include "admin/structure/tabStru.h"

#include "common/profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace vesk::admin;
using vesk::ProfileFile;

// UTF-8 matters for the filter test, whose literals contain č and š; a Latin-1 conversion would
// turn each into two characters.
QString s(const char *t) { return QString::fromUtf8(t); }

// The fixed names are listed even when the database has no such user, as TALVORE_PRENOS shows. The
// site schema is upper-cased and follows them, then come the remaining users in their given order.
// Names already listed are skipped whatever their case, so "tlvr" does not come a second time.
TEST(TabStru, OwnerComboStartsWithTheFixedSchemas)
{
    const QStringList users{s("AAA"), s("tlvr"), s("SYSTEM"), s("VESK_UTIL"), s("ZENTOR"), s("SITE_APP")};
    EXPECT_EQ(ownerComboItems(users, s("site_app")),
              (QStringList{s("TLVR"), s("ZENTOR"), s("TALVORE_PRENOS"), s("VESK_SERVIS"), s("VESK_UTIL"),
                           s("VESK_AUDIT"), s("SITE_APP"), s("AAA"), s("SYSTEM")}));
    // Without a site schema the six fixed names lead.
    EXPECT_EQ(ownerComboItems(users, {}).mid(6), (QStringList{s("AAA"), s("SYSTEM"), s("SITE_APP")}));
}

TEST(TabStru, FavouritesRoundTripAndOldKeysStay)
{
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath(s("ZOVAROD.INI")));
    std::vector<Favourite> four;
    for (int i = 1; i <= 4; ++i)
        four.push_back({s("T%1.TLVR").arg(i), s("A,B"), s("WHERE A = 'x'")});
    // Commas, quotes and an equals sign in the values must survive the file, as the columns and
    // the filter are stored as plain text.
    ASSERT_TRUE(saveFavourites(ini, four));
    EXPECT_EQ(readFavourites(ini), four);

    // Two saved after four: the count says 2, keys 3 and 4 stay and are ignored;
    // a node without text is not saved.
    std::vector<Favourite> two{{s("EMP.ZENTOR"), {}, {}}, {{}, s("X"), {}}, {s("DEPT"), s("ID"), s("ORDER BY ID")}};
    // The node without text sits in the middle, so this also checks the numbering: the third
    // favourite must be saved under number 2, without a gap. Otherwise a count of 2 would read an
    // empty or old entry in its place.
    ASSERT_TRUE(saveFavourites(ini, two));
    // A second object on the same file shows that the values were written out and do not merely
    // live in the first one.
    ProfileFile again(ini.fileName());
    // The default of -1 tells a missing count from a stored one.
    EXPECT_EQ(again.readInteger(s("SELECTED"), s("S_STEVILO"), -1), 2);
    EXPECT_EQ(again.readString(s("SELECTED"), s("S_TAB4")), s("T4.TLVR"));
    EXPECT_EQ(readFavourites(again), (std::vector<Favourite>{two[0], two[2]}));
}

// The owner is both input and output: it is left alone when the text has no dot, so the caller's
// current owner stays in force. The long name is cut to 30 characters, which here ends just after
// "THIRTY_".
TEST(TabStru, FavouriteTextSplitsIntoTableAndOwner)
{
    struct Case {
        const char *text, *table, *owner;
    } cases[] = {
        {"EMP.ZENTOR", "EMP", "ZENTOR"},
        {"EMP", "EMP", "KEEP"},                                   // no dot: the owner stays
        {"EMP.A.B", "EMP", "A.B"},                                // split at the first dot
        {"T.OWNER_NAME_LONGER_THAN_THIRTY_CHARS", "T", "OWNER_NAME_LONGER_THAN_THIRTY_"},
    };
    for (const auto &c : cases) {
        // The owner is set anew for each case, so a result from the case before cannot pass for a
        // kept value.
        QString table, owner = s("KEEP");
        splitFavourite(s(c.text), table, owner);
        EXPECT_EQ(table, s(c.table)) << c.text;
        EXPECT_EQ(owner, s(c.owner)) << c.text;
    }
}

// ID is contained in PARENT_ID but is not an item of the list, so a plain text search would give a
// wrong yes. Blanks after the comma do not count.
TEST(TabStru, FavouriteColumnsAreAListNotAText)
{
    EXPECT_TRUE(favouriteHasColumn(s("PARENT_ID,QTY"), s("QTY")));
    EXPECT_TRUE(favouriteHasColumn(s("PARENT_ID, QTY"), s("PARENT_ID")));
    EXPECT_FALSE(favouriteHasColumn(s("PARENT_ID,QTY"), s("ID")));
    EXPECT_FALSE(favouriteHasColumn({}, s("ID")));
}

// Oracle does not accept a bare * beside another column, so the row id needs the alias XX in front
// of the star. Through a database link neither is used, and the link name is upper-cased. Marked
// columns keep the order in which they were marked: NAME stays before ID.
TEST(TabStru, DataStatementCases)
{
    // Eight is the smallest number of names that puts one behind the break after the seventh.
    const QStringList eight{s("A"), s("B"), s("C"), s("D"), s("E"), s("F"), s("G"), s("H")};
    struct Case {
        QString link;
        QStringList marked;
        const char *sql;
    } cases[] = {
        {{}, {}, "SELECT XX.*,ROWID FROM \"TLVR\".\"EMP\" XX"},
        {{}, {s("NAME"), s("ID")}, "SELECT XX.\"NAME\" ,XX.\"ID\" ,ROWID FROM \"TLVR\".\"EMP\" XX"},
        // A line break after every seventh name.
        {{},
         eight,
         "SELECT XX.\"A\" ,XX.\"B\" ,XX.\"C\" ,XX.\"D\" ,XX.\"E\" ,XX.\"F\" ,XX.\"G\" \r\n,XX.\"H\" ,ROWID "
         "FROM \"TLVR\".\"EMP\" XX"},
        // Through a link: no alias, no row id.
        {s("dorlin"), {}, "SELECT * FROM \"TLVR\".\"EMP\"@DORLIN"},
        {s("DORLIN"), {s("A"), s("B")}, "SELECT \"A\",\"B\" FROM \"TLVR\".\"EMP\"@DORLIN"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dataStatement(s("TLVR"), s("EMP"), c.link, c.marked), s(c.sql)) << c.sql;
}

// The eight columns give a base statement that already contains a line break. A filter placed
// after the first line would land inside the column list, so it must be appended to the end, on a
// line of its own.
TEST(TabStru, FilterFollowsTheWholeStatement)
{
    const QStringList eight{s("A"), s("B"), s("C"), s("D"), s("E"), s("F"), s("G"), s("H")};
    const QString base = dataStatement(s("TLVR"), s("EMP"), {}, eight);
    // The second line of a long column list is kept; the filter comes after it.
    const QString sql = withFilter(base, s("WHERE H = 1"));
    EXPECT_TRUE(sql.startsWith(base)) << sql.toStdString();
    EXPECT_TRUE(sql.endsWith(s("XX\r\nWHERE H = 1")));
    // A filter with nothing after its opening words would leave a dangling WHERE or ORDER BY that
    // the database refuses, so the statement comes back unchanged. Case and extra blanks make no
    // difference.
    for (const char *none : {"  ", "WHERE ", "where", " ORDER  BY "})
        EXPECT_EQ(withFilter(base, s(none)), base) << none;
}

// Names are stored in upper case as a rule, but a literal must match the data, so text between
// quotes is left alone. The doubled quote in 'it''s Ok' does not end the literal for good: "s Ok"
// keeps its case and "order by c" after it is raised again. The č case shows that letters beyond
// ASCII are raised too.
TEST(TabStru, FilterIsUpperCasedOutsideLiterals)
{
    struct Case {
        const char *typed, *run;
    } cases[] = {
        {"where name = 'Smith'", "WHERE NAME = 'Smith'"},
        {"where a='x' and b = 'it''s Ok' order by c", "WHERE A='x' AND B = 'it''s Ok' ORDER BY C"},
        {"where a = 'open", "WHERE A = 'open"},   // an open literal runs to the end
        {"where č = 'š'", "WHERE Č = 'š'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(upperOutsideLiterals(s(c.typed)), s(c.run)) << c.typed;
}

// The end of the filter decides what is added. A condition gets " AND" unless it already ends in
// AND or nothing follows WHERE yet; with an ORDER BY present the field goes to the sort list with
// a comma, even if a WHERE stands before it. For example "WHERE A = 1 ORDER BY ID" and NAME give
// ",NAME", since a condition there would be invalid SQL.
TEST(TabStru, TitleClickExtendsTheFilterOrShowsTheCell)
{
    struct Case {
        const char *filter, *field;
        bool extend;
        const char *result;
    } cases[] = {
        {"WHERE A = 1", "B", true, "WHERE A = 1  AND B="},
        {"WHERE A = 1 AND", "B", true, "WHERE A = 1 AND  B="},
        {"WHERE ", "B", true, "WHERE  B="},                         // nothing yet: no separator
        {"ORDER BY NAME", "ID", true, "ORDER BY NAME ,ID"},
        {"WHERE A = 1 ORDER BY ID", "NAME", true, "WHERE A = 1 ORDER BY ID ,NAME"}, // a short part too
        {"WHERE A=1", "B", true, "WHERE A=1  AND B="},
        {"WHERE A = 1", "A", false, ""},                            // already in the filter
        {"", "A", false, ""},
        {"ROWNUM < 5", "A", false, ""},                             // neither WHERE nor ORDER BY
    };
    for (const auto &c : cases) {
        const TitleClick t = titleClick(s(c.filter), s(c.field));
        EXPECT_EQ(t.extend, c.extend) << c.filter;
        // When the click does not extend the filter, the returned text is left unchecked, so
        // callers should look at extend first.
        if (c.extend)
            EXPECT_EQ(t.filter, s(c.result)) << c.filter;
    }
}

TEST(TabStru, LobTypes)
{
    for (const char *t : {"CLOB", "BLOB", "LOB"})
        EXPECT_TRUE(isLobType(s(t))) << t;
    // The type must match as a whole: NCLOB contains CLOB and still gives false.
    for (const char *t : {"NUMBER", "VARCHAR2", "LONG", "", "NCLOB"})
        EXPECT_FALSE(isLobType(s(t))) << t;
}

TEST(TabStru, ColumnGridRows)
{
    // With a precision set, the size cell shows 10 and not the length 22. The flags are separate
    // from the numbers so that a missing precision or scale can be told from zero.
    ColumnInfo n;
    n.name = s("QTY");
    n.dataType = s("NUMBER");
    n.length = 22;
    n.precision = 10;
    n.hasPrecision = true;
    n.scale = 2;
    n.hasScale = true;
    n.nullable = false;
    n.columnId = 3;
    n.comment = s("Quantity");
    n.defaultValue = s("0");
    EXPECT_EQ(columnGridRow(n, true), (QStringList{s("+"), s("QTY"), s("NUMBER"), s("10"), s("2"), s("N"),
                                                   s("Quantity"), s("3"), s("0")}));
    // No precision is set here, so the size cell falls back to the length 30 and the scale cell
    // stays empty. Nullable is not set either: the expected "Y" relies on its default being true.
    ColumnInfo v;
    v.name = s("NAME");
    v.dataType = s("VARCHAR2");
    v.length = 30;
    v.columnId = 2;
    EXPECT_EQ(columnGridRow(v, false),
              (QStringList{s(" "), s("NAME"), s("VARCHAR2"), s("30"), s(""), s("Y"), s(""), s("2"), s("")}));
}

// Four constraints give five rows, because a foreign key takes one row for each of its columns. A
// primary key joins its columns in a single row, and a check shows its condition instead of its
// columns.
TEST(TabStru, ConstraintGridRows)
{
    std::vector<ConstraintInfo> cons(4);
    cons[0].name = s("PK");
    cons[0].type = s("P");
    cons[0].status = s("ENABLED");
    cons[0].columns = QStringList{s("A"), s("B"), s("C")};
    cons[1].name = s("CK");
    cons[1].type = s("C");
    cons[1].status = s("DISABLED");
    cons[1].searchCondition = s("QTY > 0");
    cons[1].columns = QStringList{s("QTY")};
    cons[2].name = s("FK");
    cons[2].type = s("R");
    cons[2].status = s("ENABLED");
    cons[2].rConstraint = s("P_PK");
    cons[2].columns = QStringList{s("X"), s("Y")};
    cons[3].name = s("UQ");
    cons[3].type = s("U");
    cons[3].status = s("ENABLED");
    cons[3].columns = QStringList{s("Z")};
    // The unique constraint is built like a foreign key row but has no referenced constraint, so
    // its text begins with the separator. Its type cell shows the raw letter U, while P, C and R
    // have words of their own.
    const std::vector<QStringList> want{
        {s("PK"), s("A,B,C"), s("PK"), s("ENABLED")},
        {s("CK"), s("QTY > 0"), s("Cons."), s("DISABLED")},
        {s("FK"), s("P_PK  -  X"), s("Ref."), s("ENABLED")},
        {s("FK"), s("P_PK  -  Y"), s("Ref."), s("ENABLED")},
        {s("UQ"), s("  -  Z"), s("U"), s("ENABLED")},
    };
    EXPECT_EQ(constraintGridRows(cons), want);
}

// Quoted names are case-sensitive in Oracle, so callers must pass them as the dictionary stores
// them. Quoting also lets unusual names through.
TEST(TabStru, ActionStatementsQuoteTheirNames)
{
    EXPECT_EQ(switchConstraintSql(s("TLVR"), s("EMP"), s("EMP_FK"), false),
              s("alter table \"TLVR\".\"EMP\" disable constraint \"EMP_FK\""));
    EXPECT_EQ(switchConstraintSql(s("TLVR"), s("EMP"), s("EMP_FK"), true),
              s("alter table \"TLVR\".\"EMP\" enable constraint \"EMP_FK\""));
    // A quote inside a name is doubled, so A"B becomes "A""B"; left single, it would end the name
    // early and break the statement.
    EXPECT_EQ(dropConstraintSql(s("TLVR"), s("EMP"), s("A\"B")),
              s("alter table \"TLVR\".\"EMP\" drop constraint \"A\"\"B\""));
    EXPECT_EQ(dropIndexSql(s("TLVR"), s("EMP_I1")), s("drop index \"TLVR\".\"EMP_I1\""));
    EXPECT_EQ(switchTriggerSql(s("TLVR"), s("EMP_BI"), false), s("alter trigger \"TLVR\".\"EMP_BI\" disable"));
    // The grid row takes just the index name and its columns, joined by a comma and a blank,
    // unlike the primary key row, which joins with a bare comma.
    EXPECT_EQ(indexGridRow({s("TLVR"), s("I1"), s("TLVR"), s("EMP"), s("NONUNIQUE"), {s("A"), s("B")}}),
              (QStringList{s("I1"), s("A, B")}));
}

} // namespace
