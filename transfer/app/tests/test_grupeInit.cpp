/*
 * Checks the text functions behind the group refreshes; no database is involved. preberiInitGrupe
 * turns lines into blocks: "###" starts the next numbered block, the line after it is the head and
 * the rest are activities. Lines before the first "###" form block 0. blokGrupe and blokPalete
 * then pick a block for a code, and vseAktivnosti and vzemiAktivnost answer from that block. The
 * remaining tests cover the date texts and the summary table.
 */
#include "transfer/app/grupeInit.h"

#include <gtest/gtest.h>

using namespace vesk::qmt;

namespace {
QStringList L(std::initializer_list<const char *> l)
{
    QStringList r;
    for (const char *s : l)
        r << QString::fromUtf8(s);
    return r;
}
} // namespace

TEST(GrupeInit, ExampleBlock)
{
    // The head is split at the blank: K12 becomes the group and STORITVE sets the flag.
    GrupeInit g = preberiInitGrupe(L({"###", "K12 STORITVE", "A100", "A200"}));
    ASSERT_EQ(g.count, 1);
    EXPECT_EQ(g.blok(1).grupa, "K12");
    EXPECT_TRUE(g.blok(1).storitve);
    EXPECT_EQ(g.blok(1).aktivnosti, "A100,A200,");
    EXPECT_EQ(g.seznam, "K12,");
}

TEST(GrupeInit, BlocksAndCounts)
{
    struct Case {
        const char *name;
        QStringList lines;
        // Block 0 is not counted, and neither is a "###" followed by nothing or by an empty head:
        // "###", "G1", "###", "" gives 1.
        int count;
        // Heads in order, each closed by a comma, block 0 included. An empty head line still adds
        // its comma, hence "G1,,", while a "###" at the very end adds nothing.
        QString seznam;
        QString blok0;
        // Blank activity lines are dropped, and so are the lines from POLJA up to the next "###",
        // here X and Y.
        QString aktBlok0;
    } cases[] = {
        {"empty text", {}, 0, "", "", ""},
        {"no separator", L({"  G1 x ", "A1", "", "A2"}), 0, "G1,", "G1", "A1,A2,"},
        {"leading, two blocks, trailing", L({"###", "G1", "###", "G2 STORITVE", "###"}), 2, "G1,G2,", "", ""},
        {"trailing separator with empty head", L({"###", "G1", "###", ""}), 1, "G1,,", "", ""},
        {"first line empty", L({"", "A7", "###", "G2"}), 1, ",G2,", "", "A7,"},
        {"POLJA section skipped", L({"G1", "A1", "POLJA", "X", "Y", "###", "G2", "B1"}), 1, "G1,G2,", "G1", "A1,"},
        {"control characters trimmed", L({"\tG1\r", "\tA1 \r", "###\r", "G2\r"}), 1, "G1,G2,", "G1", "A1,"},
    };
    for (const Case &c : cases) {
        GrupeInit g = preberiInitGrupe(c.lines);
        EXPECT_EQ(g.count, c.count) << c.name;
        EXPECT_EQ(g.seznam, c.seznam) << c.name;
        EXPECT_EQ(g.blok(0).grupa, c.blok0) << c.name;
        EXPECT_EQ(g.blok(0).aktivnosti, c.aktBlok0) << c.name;
        EXPECT_FALSE(g.prevec) << c.name;
    }
}

TEST(GrupeInit, MoreThan99BlocksIsReported)
{
    QStringList lines;
    for (int i = 1; i <= 101; ++i)
        lines << "###" << QStringLiteral("G%1").arg(i);
    GrupeInit g = preberiInitGrupe(lines);
    EXPECT_TRUE(g.prevec);
    // Blocks 100 and 101 are dropped and must not overwrite block 99; prevec is how the caller
    // learns of it.
    EXPECT_EQ(g.count, 99);
    EXPECT_EQ(g.blok(99).grupa, "G99");
}

TEST(GrupeInit, BlockOfAGroupAndActivityTest)
{
    // K12 has no activity lines and K13 has "*"; both mean that all activities are taken.
    GrupeInit g = preberiInitGrupe(L({"###", "K12", "###", "K13", "*", "###", "K14 STORITVE", "A1"}));
    EXPECT_EQ(blokGrupe(g, "K13").grupa, "K13");
    EXPECT_TRUE(vseAktivnosti(blokGrupe(g, "K12")));
    EXPECT_TRUE(vseAktivnosti(blokGrupe(g, "K13")));
    // code 12 matches no block and takes the last block's flags
    EXPECT_EQ(blokGrupe(g, "12").grupa, "K14");
    const tipGrupaStr &k14 = blokGrupe(g, "K14");
    EXPECT_TRUE(k14.storitve);
    // The answers are those of a text search in "A1,": "A" and "1" occur in it, "A10" does not.
    for (auto [code, taken] : {std::pair{"A1", true}, {"A", true}, {"1", true}, {"A10", false}})
        EXPECT_EQ(vzemiAktivnost(k14, QString::fromLatin1(code)), taken) << code;
}

TEST(GrupeInit, BlockOfAPallet)
{
    // Without a "###" the single head serves a pallet it does not even name, so ANY gets the flag
    // of P1.
    GrupeInit only = preberiInitGrupe(L({"P1 STORITVE", "ignored"}));
    ASSERT_NE(blokPalete(only, "ANY"), nullptr);
    EXPECT_TRUE(blokPalete(only, "ANY")->storitve);

    // Once there are numbered blocks, only those are searched. P0 stands in seznam but yields a
    // null pointer, which callers have to check for.
    GrupeInit g = preberiInitGrupe(L({"P0 STORITVE", "###", "P1", "###", "P2 STORITVE"}));
    EXPECT_EQ(g.seznam, "P0,P1,P2,");
    EXPECT_EQ(blokPalete(g, "P0"), nullptr); // the head before "###" has no block number
    EXPECT_FALSE(blokPalete(g, "P1")->storitve);
    EXPECT_TRUE(blokPalete(g, "P2")->storitve);
}

TEST(GrupeInit, List023)
{
    // The leading comma puts a comma on both sides of each code, so a search for ",A," finds the
    // whole code. Unlike activities, an empty line is kept as an empty entry.
    EXPECT_EQ(preberiInitGrupe023(L({"A", "B"})), ",A,B,");
    EXPECT_EQ(preberiInitGrupe023(L({" A\t", "", "B"})), ",A,,B,");
    EXPECT_EQ(preberiInitGrupe023({}), ",");
}

TEST(GrupeInit, DateTexts)
{
    // The DBF form drops the dots, and also the time when it is midnight.
    struct Case {
        const char *in, *dbf;
    } toDbf[] = {
        {"05.03.2021 14:22:01", "05032021 14:22:01"},
        {"05.03.2021 00:00:00", "05032021"},
        {"05.03.2021", "05032021"},
        {"", ""},
    };
    for (auto c : toDbf)
        EXPECT_EQ(datumZaDBF(c.in), c.dbf) << c.in;

    // With the year first, comparing texts compares dates. Day first, "31.12.1999" would sort
    // after "05.03.2021".
    struct Cmp {
        const char *in, *cmp;
    } cmp[] = {
        {"05.03.2021 14:22:01", "2021.03.05 14:22:01"},
        {"05.03.2021", "2021.03.05"},
        {"05.03.2021 00:00:00", "2021.03.05"},
        {"05032021 14:22:01", "2021.03.05 14:22:01"},
        {"05032021", "2021.03.05"},
    };
    for (auto c : cmp)
        EXPECT_EQ(datumZaPrimerjavo(c.in), c.cmp) << c.in;

    // a prepared date compares equal to the database's text it came from
    for (const char *db : {"05.03.2021 14:22:01", "31.12.1999 00:00:00"})
        EXPECT_EQ(datumZaPrimerjavo(datumZaDBF(db)), datumZaPrimerjavo(db)) << db;
    // and an earlier database date is older than the record
    EXPECT_LT(datumZaPrimerjavo("04.03.2021 23:59:59"), datumZaPrimerjavo(datumZaDBF("05.03.2021 00:00:00")));
    // Midnight is dropped on the left, leaving "2021.03.05", which sorts before the longer
    // "2021.03.05 00:00:01".
    EXPECT_LT(datumZaPrimerjavo("05.03.2021 00:00:00"), datumZaPrimerjavo(datumZaDBF("05.03.2021 00:00:01")));

    // The way back writes midnight out again, so a date without a time gets 00:00:00; an empty
    // text stays empty.
    EXPECT_EQ(datumZaBazo("05032021"), "05.03.2021 00:00:00");
    EXPECT_EQ(datumZaBazo("05032021 14:22:01"), "05.03.2021 14:22:01");
    EXPECT_EQ(datumZaBazo("05.03.2021 14:22:01"), "05.03.2021 14:22:01");
    EXPECT_EQ(datumZaBazo(""), "");
    EXPECT_EQ(niclaZaPrazno(""), "0");
    EXPECT_EQ(niclaZaPrazno("7"), "7");
}

TEST(GrupeInit, SummaryTable)
{
    StevciTabele a, b;
    a.vseh.dodaj();
    a.vseh.dodaj();
    a.novih.dodaj();
    b.napak.dodaj(false); // counted but never shown
    // The third value, true, adds a second tab after the name. Zeros are printed in the first
    // three columns, but the last stays blank for both rows: a had no error and b's was counted
    // without being shown.
    QString s = povzetekGrup({{"GRUPE      ", &a}, {"HC-ji      ", &b, true}});
    const QString b16(16, ' ');
    EXPECT_EQ(s, "\r\n" + b16 + "tabela\t             vseh\tnovih\tpopr\tnapak\r\n" + b16 + QString(94, '-') +
                     "\r\n" + b16 + "GRUPE      \t2\t1\t0\t\r\n" + b16 + "HC-ji      \t\t0\t0\t0\t\r\n");
}
