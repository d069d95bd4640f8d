// Foreign-key trees and the reference switch scripts: the walk and the texts
// on tables of cases, then the same on the demo database.
#include "admin/structure/refTree.h"

#include "server/tests/demoFixture.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace vesk::admin;

QString s(const char *t) { return QString::fromUtf8(t); }

// A graph of tables: table -> the tables its keys reference (owner TLVR, key
// name <TABLE>_PK, one column ID).
ReferenceLevel graph(const QMap<QString, QStringList> &edges)
{
    // The map is captured by value, so the function stays usable after the argument is gone. A
    // table without an entry yields an empty list and becomes a leaf, which is how the walk ends
    // on C or D.
    return [edges](const QString &, const QString &table) {
        std::vector<ReferenceLink> out;
        for (const QString &to : edges.value(table))
            out.push_back({s("TLVR"), to + s("_PK"), s("TLVR"), to, {s("ID")}});
        return out;
    };
}

// The tree as indented lines, two blanks per level.
QStringList flat(const std::vector<TreeNode> &nodes, int depth = 0)
{
    QStringList out;
    for (const TreeNode &n : nodes) {
        // The node text brings its own two-character start, blanks or "* " for a table already
        // met. A repeated table one level down therefore reads "  * A_PK".
        out << QString(depth * 2, QLatin1Char(' ')) + n.text;
        out << flat(n.children, depth + 1);
    }
    return out;
}

TEST(RefTree, WalkCases)
{
    // Every walk starts at A, which counts as met from the beginning. In the fourth case A
    // references B and C, and both are marked before B is expanded. The C below B is therefore
    // starred and ends there, while D hangs under the C that A references directly.
    struct Case {
        const char *why;
        QMap<QString, QStringList> edges;
        QStringList tree;
    } cases[] = {
        {"a cycle A->B->A ends at the repeated table",
         {{s("A"), {s("B")}}, {s("B"), {s("A")}}},
         {s("  B_PK   B (TLVR)  ID"), s("  * A_PK   A (TLVR)  ID")}},
        {"a table referencing itself",
         {{s("A"), {s("A")}}},
         {s("* A_PK   A (TLVR)  ID")}},
        {"the second of two keys to one table is not expanded again",
         {{s("A"), {s("B"), s("B")}}, {s("B"), {s("C")}}},
         {s("  B_PK   B (TLVR)  ID"), s("    C_PK   C (TLVR)  ID"), s("* B_PK   B (TLVR)  ID")}},
        {"a level is marked before it is expanded",
         {{s("A"), {s("B"), s("C")}}, {s("B"), {s("C")}}, {s("C"), {s("D")}}},
         {s("  B_PK   B (TLVR)  ID"), s("  * C_PK   C (TLVR)  ID"), s("  C_PK   C (TLVR)  ID"),
          s("    D_PK   D (TLVR)  ID")}},
        {"no foreign keys", {}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(flat(referencesTree(s("TLVR"), s("A"), graph(c.edges))), c.tree) << c.why;
}

TEST(RefTree, DependenciesShowThePrimaryKeyAndItsReferencingTables)
{
    // P has a primary key over A and B and a unique key over C. Children c1 and c2 reference the
    // primary key, c3 the unique one, so c3 must not appear. A child of another owner is shown by
    // its table name alone.
    ConstraintInfo pk{s("TLVR"), s("P_PK"), s("P"), s("P"), s("ENABLED"), {}, {}, {}, {}, {}, {s("A"), s("B")}};
    ConstraintInfo uq{s("TLVR"), s("P_UQ"), s("P"), s("U"), s("ENABLED"), {}, {}, {}, {}, {}, {s("C")}};
    ConstraintInfo c1{s("TLVR"), s("C1_FK"), s("C1"), s("R"), {}, {}, {}, s("TLVR"), s("P_PK"), {}, {}};
    ConstraintInfo c2{s("ZENTOR"), s("C2_FK"), s("C2"), s("R"), {}, {}, {}, s("TLVR"), s("P_PK"), {}, {}};
    ConstraintInfo c3{s("TLVR"), s("C3_FK"), s("C3"), s("R"), {}, {}, {}, s("TLVR"), s("P_UQ"), {}, {}};
    EXPECT_EQ(flat(dependenciesTree({pk, uq}, {c1, c2, c3})),
              (QStringList{s("P_PK (TLVR)   A,B"), s("  C1"), s("  C2")}));
    EXPECT_TRUE(dependenciesTree({uq}, {c3}).empty()); // no primary key, no tree
}

ConstraintInfo fk(const char *owner, const char *table, const char *name, QStringList cols, const char *rule,
                  const char *status = "ENABLED")
{
    // The parent is not filled in, because switchScripts gets its owner and table as arguments.
    ConstraintInfo c;
    c.owner = s(owner);
    c.table = s(table);
    c.name = s(name);
    c.type = s("R");
    c.columns = cols;
    c.deleteRule = s(rule);
    c.status = s(status);
    return c;
}

TEST(RefTree, SwitchScriptsAsGoldenTexts)
{
    // The three keys differ in delete rule, owner and status. The name "note fk" has small letters
    // and a blank, so it works in SQL only if the script quotes it.
    const std::vector<ConstraintInfo> keys{
        fk("TLVR", "ORD", "ORD_FK", {s("P1"), s("P2")}, "NO ACTION"),
        fk("ZENTOR", "LINE", "LINE_FK", {s("P1"), s("P2")}, "CASCADE"),
        fk("TLVR", "NOTE", "note fk", {s("P1"), s("P2")}, "SET NULL", "DISABLED"),
    };
    struct Case {
        // With drop false the keys are disabled and enabled; with drop true they are dropped and
        // created again. Each statement is followed by a line with a slash.
        bool drop;
        QStringList off, on;
    } cases[] = {
        {false,
         {s("alter table \"TLVR\".\"ORD\" disable constraint \"ORD_FK\""), s("/"),
          s("alter table \"ZENTOR\".\"LINE\" disable constraint \"LINE_FK\""), s("/"),
          s("alter table \"TLVR\".\"NOTE\" disable constraint \"note fk\""), s("/")},
         {s("alter table \"TLVR\".\"ORD\" enable constraint \"ORD_FK\""), s("/"),
          s("alter table \"ZENTOR\".\"LINE\" enable constraint \"LINE_FK\""), s("/"),
          s("alter table \"TLVR\".\"NOTE\" enable constraint \"note fk\""), s("/")}},
        // Drop mode: the delete rule survives, a disabled key comes back disabled.
        {true,
         {s("alter table \"TLVR\".\"ORD\" drop constraint \"ORD_FK\""), s("/"),
          s("alter table \"ZENTOR\".\"LINE\" drop constraint \"LINE_FK\""), s("/"),
          s("alter table \"TLVR\".\"NOTE\" drop constraint \"note fk\""), s("/")},
         {s("alter table \"TLVR\".\"ORD\" add constraint \"ORD_FK\" foreign key(\"P1\",\"P2\") "
            "references \"TLVR\".\"PAR\""),
          s("/"),
          s("alter table \"ZENTOR\".\"LINE\" add constraint \"LINE_FK\" foreign key(\"P1\",\"P2\") "
            "references \"TLVR\".\"PAR\" on delete cascade"),
          s("/"),
          s("alter table \"TLVR\".\"NOTE\" add constraint \"note fk\" foreign key(\"P1\",\"P2\") "
            "references \"TLVR\".\"PAR\" on delete set null disable"),
          s("/")}},
    };
    for (const auto &c : cases) {
        const SwitchScripts got = switchScripts(s("TLVR"), s("PAR"), keys, c.drop);
        EXPECT_EQ(got.off, c.off) << c.drop;
        EXPECT_EQ(got.on, c.on) << c.drop;
    }
    // Without referencing keys there is nothing to restore, and the script is empty.
    EXPECT_TRUE(switchScripts(s("TLVR"), s("PAR"), {}, true).on.isEmpty());
}

TEST(RefTree, RestoreScriptsAreNamedByOwnerAndWholeTable)
{
    QTemporaryDir dir;
    // The first two names differ only in their last character and the third only in its owner. A
    // shortened table name or a missing owner would let one restore script overwrite another.
    const QString a = restoreScriptName(dir.path(), s("TLVR"), s("KA055HC0_LONG_A"));
    const QString b = restoreScriptName(dir.path(), s("TLVR"), s("KA055HC0_LONG_B"));
    const QString c = restoreScriptName(dir.path(), s("ZENTOR"), s("KA055HC0_LONG_A"));
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_TRUE(a.endsWith(s("/TLVR.KA055HC0_LONG_A.SQL"))) << a.toStdString();

    QString error;
    ASSERT_TRUE(saveScript(a, {s("alter table x"), s("/")}, &error)) << error.toStdString();
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The lines are joined with CR LF, and the last one is ended too.
    EXPECT_EQ(f.readAll(), QByteArray("alter table x\r\n/\r\n"));
    // A folder that cannot be made: an error, no success.
    QFile blocker(dir.filePath(s("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(saveScript(dir.filePath(s("file/sub/X.SQL")), {s("/")}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(RefTree, ARestoringScriptWithStatementsIsNeverReplacedByOneWithout)
{
    QTemporaryDir dir;
    // A restore script may be the only record of keys that were dropped. A later run finds no keys
    // any more and must not replace it with a script that restores nothing.
    const QStringList keys{s("alter table \"TLVR\".\"A_CHI\" add constraint \"FK_A_CHI\" foreign key(\"PAR_ID\") "
                             "references \"TLVR\".\"A_PAR\""),
                           s("/")};
    // Blanks and slashes alone count as no statement.
    const QStringList nothing{s(""), s("/"), s("   ")};
    const struct {
        const char *name;
        QByteArray before; // the file as it was; null: no file
        QStringList lines;
        bool saved;
        QByteArray after;
    } cases[] = {
        {"new file with statements", {}, keys, true, keys.join(s("\r\n")).toLatin1() + "\r\n"},
        {"new empty file (table without key)", {}, {}, true, ""},
        {"empty file replaced by an empty one", "", {}, true, ""},
        {"file of slashes replaced by nothing", "/\r\n", nothing, true, "\r\n/\r\n   \r\n"},
        {"statements replaced by statements", "alter table x\r\n/\r\n", keys, true,
         keys.join(s("\r\n")).toLatin1() + "\r\n"},
        {"statements kept against an empty script", "alter table x\r\n/\r\n", {}, false, "alter table x\r\n/\r\n"},
        {"statements kept against blanks and slashes", "alter table x\n/\n", nothing, false, "alter table x\n/\n"},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Every case gets a file name of its own, so what one leaves behind cannot decide the
        // next.
        const QString file = dir.filePath(s("T%1.SQL").arg(++n));
        // A null array means that no file is made, while "" makes an empty one. The two look alike
        // but are separate cases.
        if (!c.before.isNull()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        QString error;
        // Starting from true shows that a successful save really sets the flag to false.
        bool kept = true;
        EXPECT_EQ(saveRestoreScript(file, c.lines, &error, &kept), c.saved) << c.name;
        EXPECT_EQ(kept, !c.saved) << c.name;
        QFile f(file);
        // The file must exist in every case, even when a new script without lines was saved.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(f.readAll(), c.after) << c.name;
    }
}

// The same on the demo database: a parent with a two-column key, children of
// two owners with their delete rules, and a cycle.
class RefTreeOnDemo : public vesk::servertest::DemoDatabase {
protected:
    // The base class makes the database first. The tables are then created once and shared by all
    // tests, so a test that changes a key has to put it back.
    static void SetUpTestSuite()
    {
        DemoDatabase::SetUpTestSuite();
        auto z = logon("ZENTOR", vesk::server::kZentorPassword);
        value(*z, s("create table RT_OTHER (ID number(8) primary key)"));
        auto t = logon();
        // RT_A and RT_B reference each other, so neither can be created complete. RT_A is made
        // without its key, and the last statement adds it once RT_B exists.
        for (const char *sql : {
                 "create table RT_PAR (K1 number(8) not null, K2 number(8) not null, constraint RT_PAR_PK primary key (K1, K2))",
                 "create table RT_CHILD (ID number(8) primary key, P1 number(8), P2 number(8), "
                 "constraint RT_CHILD_FK foreign key (P1, P2) references RT_PAR (K1, K2) on delete cascade)",
                 "create table RT_NOTE (ID number(8) primary key, P1 number(8), P2 number(8), "
                 "constraint RT_NOTE_FK foreign key (P1, P2) references RT_PAR (K1, K2) on delete set null)",
                 "create table RT_A (ID number(8) primary key, B_ID number(8))",
                 "create table RT_B (ID number(8) primary key, A_ID number(8), "
                 "constraint RT_B_A foreign key (A_ID) references RT_A (ID))",
                 "alter table RT_A add constraint RT_A_B foreign key (B_ID) references RT_B (ID)",
             })
            value(*t, s(sql));
    }
};

TEST_F(RefTreeOnDemo, ReferencesTreeEndsACycle)
{
    auto t = logon();
    Dictionary d(*t);
    const QStringList tree = flat(referencesTree(s("TLVR"), s("RT_A"), dictionaryLevel(d)));
    // The primary keys of RT_A and RT_B were given no names, so Oracle generates them. The checks
    // therefore cover only the text around the key name.
    ASSERT_EQ(tree.size(), 2);
    EXPECT_TRUE(tree[0].startsWith(s("  ")) && tree[0].contains(s("   RT_B (TLVR)  ID"))) << tree[0].toStdString();
    EXPECT_TRUE(tree[1].startsWith(s("  * ")) && tree[1].contains(s("   RT_A (TLVR)  ID"))) << tree[1].toStdString();
}

TEST_F(RefTreeOnDemo, DependenciesAndKeysOfThePrimaryKey)
{
    auto t = logon();
    Dictionary d(*t);
    // Children with different delete rules both appear, and the two key columns are joined in key
    // order.
    EXPECT_EQ(flat(dependenciesTree(d, s("TLVR"), s("RT_PAR"))),
              (QStringList{s("RT_PAR_PK (TLVR)   K1,K2"), s("  RT_CHILD"), s("  RT_NOTE")}));
    const auto keys = primaryKeyReferences(d, s("TLVR"), s("RT_PAR"));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].name, s("RT_CHILD_FK"));
    EXPECT_EQ(keys[0].columns, (QStringList{s("P1"), s("P2")}));
    EXPECT_EQ(keys[0].deleteRule, s("CASCADE"));
    EXPECT_EQ(keys[1].deleteRule, s("SET NULL"));
    // An unknown table gives an empty list and not an error.
    EXPECT_TRUE(primaryKeyReferences(d, s("ZENTOR"), s("NO_SUCH")).empty());
}

TEST_F(RefTreeOnDemo, ScriptRunGoesOnAfterAFailureAndReportsIt)
{
    auto t = logon();
    // Of the seven lines only three are statements, as slashes and empty lines are not counted.
    // The second names a table that does not exist. The third must still run, and it also leaves
    // RT_CHILD_FK enabled as it was.
    const ScriptRun r = runScript(*t, {s("alter table RT_CHILD disable constraint RT_CHILD_FK"), s("/"), s(""),
                                       s("alter table RT_NONE disable constraint X"), s("/"),
                                       s("alter table RT_CHILD enable constraint RT_CHILD_FK"), s("/")});
    EXPECT_EQ(r.statements, 3);
    EXPECT_TRUE(r.lastOk); // the outcome of the last statement
    ASSERT_EQ(r.errors.size(), 1);
    // An error entry holds the failed statement, a line break and Oracle's message, so it can be
    // understood without the script.
    EXPECT_TRUE(r.errors[0].startsWith(s("alter table RT_NONE disable constraint X\r\nORA-"))) << r.errors[0].toStdString();
}

TEST_F(RefTreeOnDemo, AScriptWithoutStatementsRunsNothingAndIsNoSuccess)
{
    auto t = logon();
    // The cases are no lines, one empty line, and slashes around a blank line. In each, lastOk
    // must be false, so that a caller does not take an empty script for a finished one.
    for (const QStringList &lines : {QStringList{}, QStringList{s("")}, QStringList{s("/"), s("  "), s("/")}}) {
        const ScriptRun r = runScript(*t, lines);
        EXPECT_EQ(r.statements, 0) << lines.join(s("|")).toStdString();
        EXPECT_FALSE(r.lastOk) << lines.join(s("|")).toStdString();
        EXPECT_TRUE(r.errors.isEmpty());
    }
}

} // namespace
