// The script cutter, its directives and the executor's text rules.
#include "devtools/scripts/scriptCutter.h"

#include <QHash>
#include <QStringList>
#include <gtest/gtest.h>

using namespace vesk::devtools;

namespace {

struct Stored {
    int counter;
    QString text;
};

// Cuts `text`; conditions answer from `answers` (query trimmed -> outcome,
// missing queries are false) and every call is logged.
struct CutRun {
    QList<Stored> stored;
    QStringList queries;
    CutResult res;
};

CutRun cut(const QString &text, const QHash<QString, bool> &answers = {}, int failAt = 0)
{
    CutRun r;
    CutterHooks h;
    h.condition = [&](const QString &q, bool rezultat) {
        r.queries << q.trimmed() + (rezultat ? QStringLiteral(" [R]") : QString());
        return answers.value(q.trimmed(), false);
    };
    h.store = [&](int counter, const QString &t, QString &error) {
        if (counter == failAt) {
            error = QStringLiteral("ORA-01401: inserted value too large for column");
            return false;
        }
        r.stored << Stored{counter, t};
        return true;
    };
    r.res = cutScript(scriptLines(text), h);
    return r;
}

QStringList texts(const CutRun &r)
{
    QStringList t;
    for (const Stored &s : r.stored)
        t << s.text;
    return t;
}

struct Case {
    const char *name;
    QString script;
    QHash<QString, bool> answers;
    QStringList expected;
};

} // namespace

TEST(ScriptCutter, ScriptsCutAsStored)
{
    const QList<Case> cases = {
        {"crlf file", "create table a (x number)\r\n/\r\ninsert into a values (1)\r\n/\r\n", {},
         {"create table a (x number)", "insert into a values (1)"}},
        {"lf file", "create table a (x number)\n/\ninsert into a values (1)\n/\n", {},
         {"create table a (x number)", "insert into a values (1)"}},
        {"multi-line statement keeps CR LF", "select 1\nfrom dual\n/\n", {}, {"select 1\r\nfrom dual"}},
        {"no final slash: last statement dropped", "select 1 from dual\n/\nselect 2 from dual\n", {},
         {"select 1 from dual"}},
        {"only comments and slashes", "-- a\n/\n-- b\n/\n", {}, {}},
        {"dash lines dropped, indented kept", "-- note\nselect 1 from dual\n  -- kept\n/\n", {},
         {"select 1 from dual\r\n  -- kept"}},
        {"indented slash ends a statement", "select 1 from dual\n   /\n", {}, {"select 1 from dual"}},
        {"a /* line ends a statement and is lost", "select 1 from dual\n/* comment */\nselect 2 from dual\n/\n", {},
         {"select 1 from dual", "select 2 from dual"}},
        {"short statements dropped without a number", "commit\n/\nx\n/\nselect 1 from dual\n/\n", {},
         {"commit", "select 1 from dual"}},
        {"five characters are too short", "abcde\n/\nabcdef\n/\n", {}, {"abcdef"}},
        {"#IF2 true stores the guarded and the next", "#IF2 select 1 from dual\n#ENDIF\nstmt A1\n/\nstmt B1\n/\nstmt C1\n/\n",
         {{"select 1 from dual", true}}, {"stmt A1", "stmt B1", "stmt C1"}},
        {"#IF2 false skips two", "#IF2 select 1 from dual\n#ENDIF\nstmt A1\n/\nstmt B1\n/\nstmt C1\n/\n", {},
         {"stmt C1"}},
        {"#IF followed by a blank covers one", "#IF 3 select\n#ENDIF\nstmt A1\n/\nstmt B1\n/\n", {}, {"stmt B1"}},
        {"#IFNOT1 with a failing query stores", "#IFNOT1 select * from missing\n#ENDIF\ncreate table t (x number)\n/\n",
         {}, {"create table t (x number)"}},
        {"#IFNOT true condition skips", "#ifnot1 q1\n#endif\nstmt A1\n/\nstmt B1\n/\n", {{"q1", true}}, {"stmt B1"}},
        {"#IF0 stores everything", "#IF0 q1\n#ENDIF\nstmt A1\n/\nstmt B1\n/\n", {}, {"stmt A1", "stmt B1"}},
        {"nested #IF replaces the pending guard",
         "#IF3 q1\n#ENDIF\nstmt A1\n/\n#IF1 q2\n#ENDIF\nstmt B1\n/\nstmt C1\n/\nstmt D1\n/\n", {{"q2", true}},
         {"stmt B1", "stmt C1", "stmt D1"}},
        {"declare inside a guard is not counted",
         "#IF2 q1\n#ENDIF\nstmt A1\n/\n#DECLARE VAR_X 1\n/\nstmt B1\n/\nstmt C1\n/\n", {}, {"stmt C1"}},
        {"text after #ENDIF loses its first character", "#IF1 q1\n#ENDIF xselect 1 from dual\n/\n", {{"q1", true}},
         {"select 1 from dual"}},
        {"placeholder replaced, declaration not stored",
         "#DECLARE VAR_T TLVR\n/\ngrant select on :VAR_T:.x to :var_t:\n/\n", {}, {"grant select on TLVR.x to TLVR"}},
        {"quoted value with blanks", "#DECLARE VAR_W \"a b c\" tail\n/\nselect ':VAR_W:' from dual\n/\n", {},
         {"select 'a b c' from dual"}},
        {"no :VAR_ in upper case: nothing replaced", "#DECLARE VAR_T X\n/\nselect ':var_t:' from dual\n/\n", {},
         {"select ':var_t:' from dual"}},
        {"self-referencing value is inserted once", "#DECLARE VAR_A x:VAR_A:y\n/\nselect ':VAR_A:' from dual\n/\n",
         {}, {"select 'x:VAR_A:y' from dual"}},
        {"directives stored as written", "#ENABLE# TLVR.T1\n/\n#PL/SQL# c:\\x\\p.sql\n/\n", {},
         {"#ENABLE# TLVR.T1", "#PL/SQL# c:\\x\\p.sql"}},
    };
    for (const Case &c : cases) {
        const CutRun r = cut(c.script, c.answers);
        EXPECT_EQ(texts(r), c.expected) << c.name << ": " << texts(r).join(" | ").toStdString();
        for (int i = 0; i < r.stored.size(); ++i)
            EXPECT_EQ(r.stored[i].counter, i + 1) << c.name;
    }
}

TEST(ScriptCutter, ConditionQueriesAndRezultat)
{
    const CutRun r = cut("#IF1 select count(*) rezultat from t\n#ENDIF\nstmt A1\n/\n#IF1 select 1 from dual\n#ENDIF\nstmt B1\n/\n");
    EXPECT_EQ(r.queries, QStringList({"select count(*) rezultat from t [R]", "select 1 from dual"}));
}

TEST(ScriptCutter, FailedStoreStopsCutting)
{
    const CutRun r = cut("stmt A1\n/\nstmt B1\nline 2\n/\nstmt C1\n/\n", {}, 2);
    EXPECT_TRUE(r.res.failed);
    EXPECT_EQ(r.res.failedCounter, 2);
    EXPECT_EQ(r.res.failedLines, "stmt B1\r\nline 2");
    EXPECT_TRUE(r.res.error.contains("ORA-01401"));
    EXPECT_EQ(texts(r), QStringList({"stmt A1"}));
}

TEST(ScriptCutter, TooManyDeclarationsAreRefused)
{
    QString s;
    for (int i = 0; i <= kMaxDeclared; ++i)
        s += QStringLiteral("#DECLARE VAR_%1 v\n/\n").arg(i);
    s += "select 1 from dual\n/\n";
    const CutRun r = cut(s);
    EXPECT_TRUE(r.res.failed);
    EXPECT_TRUE(r.stored.isEmpty());
}

TEST(ScriptCutter, DeclareForms)
{
    QString n, v;
    ASSERT_TRUE(parseDeclare("#declare var_a 12", n, v));
    EXPECT_EQ(n, "VAR_A");
    EXPECT_EQ(v, "12");
    ASSERT_TRUE(parseDeclare("#DECLARE VAR_ONLY", n, v));
    EXPECT_EQ(n, "");
    EXPECT_EQ(v, "VAR_ONLY");
    ASSERT_TRUE(parseDeclare("#DECLARE V \"open", n, v));
    EXPECT_EQ(v, "open");
    EXPECT_FALSE(parseDeclare("#DECLAR X 1", n, v));
}

TEST(ScriptCutter, DecodesFilesByMarkThenUtf8ThenAnsi)
{
    EXPECT_EQ(decodeScriptFile(QByteArray("\xEF\xBB\xBFselect '\xC4\x8D'")), QString::fromUtf8("select 'č'"));
    EXPECT_EQ(decodeScriptFile(QByteArray("select '\xC4\x8D'")), QString::fromUtf8("select 'č'"));
    EXPECT_EQ(decodeScriptFile(QByteArray("select '\xE8'")), QString::fromUtf8("select 'č'"));  // windows-1250
}

TEST(ExecutorRules, ToleratedErrors)
{
    const QList<std::pair<const char *, bool>> cases = {
        {"alter table t drop constraint fk1", true},
        {"drop index i1", true},
        {"DROP TABLE tmp_x", true},
        {"drop table real_t", false},
        {"drop table real_t cascade constraints", false},
        {"create table x (a number)", false},
        {"alter table t drop constraint c; drop table t", false},   // a TABLE drop decides
    };
    for (const auto &[stmt, tolerated] : cases)
        EXPECT_EQ(DopustnaNapaka(QString::fromLatin1(stmt)), tolerated) << stmt;
}

TEST(ExecutorRules, CleaningFileText)
{
    EXPECT_EQ(f_pocistiNiz("begin null;\r\nend;\r\n/\r\n"), "begin null;\r\nend;");
    EXPECT_EQ(f_pocistiNiz("end p;\r\n/"), "end p;");
    EXPECT_EQ(f_pocistiNiz("select 1 from dual;\r\n"), "select 1 from dual;\r\n");
    EXPECT_EQ(f_pocistiNiz("no semicolon"), "no semicolon");
}

TEST(ExecutorRules, RetriesAndDirectives)
{
    EXPECT_EQ(retriesFor("ORA-04068: existing state of packages has been discarded"), 1);
    EXPECT_EQ(retriesFor("ORA-01555: snapshot too old"), 4);
    EXPECT_EQ(retriesFor("ORA-00942: table or view does not exist"), 0);

    QString name, action, owner, table;
    ASSERT_TRUE(parseEnableDisable("#DISABLE# tlvr.t1", name, action));
    EXPECT_EQ(action, "DISABLE");
    splitOwnerTable(name, "ME", owner, table);
    EXPECT_EQ(owner, "TLVR");
    EXPECT_EQ(table, "T1");
    ASSERT_TRUE(parseEnableDisable("#ENABLE#t1", name, action));
    splitOwnerTable(name, "me", owner, table);
    EXPECT_EQ(owner, "ME");
    EXPECT_EQ(table, "T1");
    EXPECT_FALSE(parseEnableDisable("#enable# t1", name, action));
    QString file;
    ASSERT_TRUE(parsePlsqlFile("#PL/SQL#  c:\\pl\\a.sql ", file));
    EXPECT_EQ(file, "c:\\pl\\a.sql");
}
