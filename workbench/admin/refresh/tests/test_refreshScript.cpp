// ".QMT" refresh scripts and the messages of the pipe "REFRESH".
#include "admin/refresh/refreshScript.h"

#include <gtest/gtest.h>

using namespace vesk::admin;

namespace {
// Splitting on bare LF leaves an empty last line when the text ends in "\n": "TABLES=A\n#\n" gives
// "TABLES=A", "#" and "". With no # after it, that last line must not add a block.
std::vector<QmtBlock> parse(const QString &text) { return parseQmtScript(text.split('\n')); }
} // namespace

TEST(QmtScript, KeysGoToTheirBoxes)
{
    // The first line closes nothing, as no line stands before it, so the script holds one block.
    // The lower-case key, the repeated FIELDS and the blanks around the comma of SEQUENCE are
    // there on purpose; the expectations below rest on them.
    const auto blocks = parse("#refresh\n"
                              "owners=tlvr\nTABLES=KT\nDBLD=DORLIN\nOWNERD=ZENTOR\nTABLED=KT2\n"
                              "FIELDS=NAZIV,OPIS\nFIELDS=CENA\nUPDATE=TRUE\nDELETE=TRUE\nUNIQUE=ID NUMBER,KODA VARCHAR2\n"
                              "SEQUENCE=ID   ,   SEQ_KT\nCOMMIT=TRUE\n#");
    ASSERT_EQ(blocks.size(), 1u);
    const QmtBlock &b = blocks[0];
    EXPECT_EQ(b.endLine, 14);
    EXPECT_EQ(b.ownerWritten, "TLVR");  // every line is upper-cased
    EXPECT_EQ(b.tableWritten, "KT");
    EXPECT_EQ(b.link, "DORLIN");
    EXPECT_EQ(b.ownerRead, "ZENTOR");
    EXPECT_EQ(b.tableRead, "KT2");
    // A second FIELDS line adds to the first: NAZIV and OPIS, then CENA.
    EXPECT_EQ(b.fields, QStringList({"NAZIV", "OPIS", "CENA"}));
    // Only the comma separates entries here; the blank between a column and its type stays inside
    // the entry.
    EXPECT_EQ(b.unique, QStringList({"ID NUMBER", "KODA VARCHAR2"}));
    EXPECT_EQ(b.update, true);
    EXPECT_EQ(b.commit, true);
    EXPECT_TRUE(b.deleteRows);
    EXPECT_TRUE(b.sequence);
    // "ID   ,   SEQ_KT" loses the blanks on both sides of the comma.
    EXPECT_EQ(b.seqField, "ID");
    EXPECT_EQ(b.seqName, "SEQ_KT");
}

TEST(QmtScript, Cases)
{
    struct Case {
        const char *why;
        QString script;
        // Number of blocks closed by a # line, not of blocks begun: the first case begins two and
        // counts one.
        size_t blocks;
        QString ownerWritten;  // of the last block
    };
    const Case cases[] = {
        {"a script without a final # line never runs its last block", "OWNERS=A\n#\nOWNERS=B\n", 1, "A"},
        {"# lines with nothing between them are comments", "#a\n#b\nOWNERS=A\n#c\n#d\n", 1, "A"},
        {"a blank before the key is not recognised", " OWNERS=A\n#\n", 1, ""},
        {"a blank after = is part of the value", "OWNERS= A\n#\n", 1, " A"},
        {"a line naming no key still opens a block and empties the boxes", "OWNERS=A\n#\n.\n#\n", 2, ""},
        {"an empty line opens a block too", "\n#\n", 1, ""},
        {"the value is at most 200 characters", "OWNERS=" + QString(250, 'X') + "\n#\n", 1, QString(200, 'X')},
    };
    for (const Case &c : cases) {
        const auto blocks = parse(c.script);
        // ASSERT and not EXPECT, because back() on an empty vector is undefined. It leaves the
        // whole test, so the cases after a wrong count do not run.
        ASSERT_EQ(blocks.size(), c.blocks) << c.why;
        EXPECT_EQ(blocks.back().ownerWritten, c.ownerWritten) << c.why;
    }
}

TEST(QmtScript, DeleteAndSequenceStartUnsetInEveryBlockUpdateAndCommitCarryOver)
{
    // The first block sets all four switches, the second names only its table, and the third
    // reverses UPDATE and COMMIT. The second therefore shows what is inherited and what starts
    // afresh.
    const auto blocks = parse("TABLES=A\nDELETE=TRUE\nSEQUENCE=ID,SEQ_A\nUPDATE=FALSE\nCOMMIT=TRUE\n#\n"
                              "TABLES=B\n#\n"
                              "TABLES=C\nUPDATE=TRUE\nCOMMIT=NO\n#\n");
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_TRUE(blocks[0].deleteRows);
    EXPECT_TRUE(blocks[0].sequence);
    EXPECT_FALSE(blocks[1].deleteRows);
    EXPECT_FALSE(blocks[1].sequence);
    EXPECT_EQ(blocks[1].seqField, "");
    EXPECT_EQ(blocks[1].seqName, "");
    // An optional without a value equals neither true nor false, so this also proves that the
    // FALSE of the first block arrived, not merely that nothing is ticked.
    EXPECT_EQ(blocks[1].update, false);
    EXPECT_EQ(blocks[1].commit, true);
    EXPECT_EQ(blocks[2].update, true);
    EXPECT_EQ(blocks[2].commit, false);
    // Lists that no line named have no value at all, which is different from an empty list.
    EXPECT_FALSE(blocks[1].fields.has_value());
    EXPECT_FALSE(blocks[1].unique.has_value());
}

TEST(QmtScript, UpdateAndCommitUnsetUntilAScriptNamesThem)
{
    const auto blocks = parse("TABLES=A\n#\n");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FALSE(blocks[0].update.has_value());
    EXPECT_FALSE(blocks[0].commit.has_value());
    EXPECT_EQ(parse("UPDATE= TRUE\n#\n")[0].update, false);  // only TRUE ticks, untrimmed
}

TEST(QmtScript, SequenceValue)
{
    struct Case {
        QString line;
        bool sequence;
        QString field, name;
    };
    // The blanks next to the comma go, the outer ones stay: " ID  ,  S1  " gives " ID" and "S1  ".
    // A name of 60 characters is cut to 50.
    const Case cases[] = {
        {"SEQUENCE=ID", false, "", ""},  // without a comma: nothing
        {"SEQUENCE= ID  ,  S1  ", true, " ID", "S1  "},
        {"SEQUENCE=ID," + QString(60, 'S'), true, "ID", QString(50, 'S')},
    };
    for (const Case &c : cases) {
        const QmtBlock b = parse(c.line + "\n#")[0];
        EXPECT_EQ(b.sequence, c.sequence) << c.line.toStdString();
        EXPECT_EQ(b.seqField, c.field) << c.line.toStdString();
        EXPECT_EQ(b.seqName, c.name) << c.line.toStdString();
    }
}

TEST(PipeMessage, Cases)
{
    struct Case {
        const char *why;
        QString text;  // from the message's third character
        // An empty text stands for a count the message did not report.
        QString read, updated, inserted, deleted;
        QStringList errors;
    };
    const Case cases[] = {
        {"progress of the copy pass", "S101?U3?I2?", "101", "3", "2", "", {}},
        {"progress of the delete pass", "S250?D7?", "250", "", "", "7", {}},
        {"the final message", "S250?U1?I2?D3?", "250", "1", "2", "3", {}},
        {"a failed insert", "+7  AB\r\n    ORA-00001: unique constraint violated?", "", "", "", "",
         {"ERROR ON INSERTING:   7  AB\r\n    ORA-00001: unique constraint violated"}},
        {"a failed delete", "-7\r\n    ORA-02292: child record found?", "", "", "", "",
         {"ERROR ON DELETING:   7\r\n    ORA-02292: child record found"}},
        {"unknown kinds, empty items and text after the last ? are skipped", "X1??S5?U", "5", "", "", "", {}},
    };
    for (const Case &c : cases) {
        const PipeReport r = parsePipeMessage(c.text);
        // value_or turns a count that was not reported into "", the form the table uses for it.
        EXPECT_EQ(r.read.value_or(""), c.read) << c.why;
        EXPECT_EQ(r.updated.value_or(""), c.updated) << c.why;
        EXPECT_EQ(r.inserted.value_or(""), c.inserted) << c.why;
        EXPECT_EQ(r.deleted.value_or(""), c.deleted) << c.why;
        EXPECT_EQ(r.errors, c.errors) << c.why;
    }
}
