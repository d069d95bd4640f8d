// What a table's records hold as other dBase tools define it: deleted
// records, dates, memos that cannot be read, code pages.
#include "helpers.h"

#include "common/ansi.h"

#include <cstdio>
#include <cstring>

using namespace dbftest;
using vesk::CodePage;
using vesk::EXBaseException;
using vesk::TXBase;

namespace {

// Gives what the command prints, or an empty text if it cannot be started. The exit status is
// dropped, so a failing command shows up only as output that does not match.
std::string run(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// dbfread's view of a table: one line per record it reads, fields joined by "|".
std::string dbfread(const std::string &file, const std::string &encoding)
{
    // PYTHONIOENCODING fixes the output to UTF-8 whatever the locale. Strict decoding makes a byte
    // that is wrong for the encoding an error instead of a replacement character, and 2>&1 brings
    // the Python error text into the comparison, where it can be read.
    return run("PYTHONIOENCODING=utf-8 /usr/bin/python3 -c \"import dbfread, sys\n"
               "for r in dbfread.DBF(sys.argv[1], encoding='" +
               encoding +
               "', char_decode_errors='strict'):\n"
               "    print('|'.join(str(x) for x in r.values()))\" " +
               file + " 2>&1");
}

class Records : public TempDir {
protected:
    // Six records K = 1..6, those in `deleted` flagged deleted.
    std::string sixRecords(const std::vector<int> &deleted)
    {
        const std::string file = path("S.DBF");
        makeTable(file, {"K=N3"}, {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}});
        TXBase t;
        t.SetFilename(file);
        t.Open();
        for (int r : deleted) {
            // Records are reached by number, which works for deleted ones too. There is no Post:
            // the next move or Close has to write the flag.
            t.GotoRecord(std::uint32_t(r));
            t.SetDeleted(true);
        }
        t.Close();
        return file;
    }
    // K is right-aligned in three bytes, so substr(2) keeps its last digit and the walk reads as a
    // string such as 245. That serves for keys 1 to 9. GotoBOF stands on the first visible record,
    // not before it, so the loop reads before it moves.
    static std::string walk(TXBase &t)
    {
        std::string out;
        for (t.GotoBOF(); !t.Eof(); t.GotoNext())
            out += t.GetFieldByName("K").substr(2);
        return out;
    }
};

TEST_F(Records, DeletedRecordsAreAbsent)
{
    const std::string file = sixRecords({1, 3, 6});
    TXBase t;
    t.SetFilename(file);
    t.Open();
    EXPECT_EQ(t.Recno(), 2u); // the first live record
    EXPECT_EQ(walk(t), "245");
    // GotoEOF goes to the last live record, 5, because 6 is deleted. It does not go past the end.
    t.GotoEOF();
    EXPECT_EQ(t.Recno(), 5u);
    t.GotoPrev();
    EXPECT_EQ(t.Recno(), 4u);
    t.GotoPrev();
    EXPECT_EQ(t.Recno(), 2u);
    // Only deleted record 1 lies before 2, so the move runs off the front: Bof is set and the
    // number becomes 0.
    t.GotoPrev();
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.Recno(), 0u);

    t.SetSearchField("K");
    // Seek gives the record number or -1, and a miss leaves the table at Eof. The key is written
    // as stored, right-aligned to the field's three bytes.
    EXPECT_EQ(t.Seek("  3", true), -1);
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.Seek("  5", true), 5);
    t.GotoRecord(3); // a record by its number, deleted or not
    EXPECT_TRUE(t.Deleted());
    EXPECT_EQ(t.GetFieldByName("K"), "  3");
    // Standing on deleted record 3 does not help: the search still passes over it.
    EXPECT_EQ(t.Seek("  3", false), -1);

    // The handler is asked once for each move requested, not for each record passed: GotoRecord(2)
    // and the GotoNext from 2 to 4 make two.
    int asked = 0;
    t.OnChanging = [&asked](TXBase &, bool &) { ++asked; };
    t.GotoRecord(2);
    t.GotoNext(); // passes record 3 in one move
    EXPECT_EQ(t.Recno(), 4u);
    EXPECT_EQ(asked, 2);
    // A refused move leaves the position as it was, at record 4.
    t.OnChanging = [](TXBase &, bool &allowed) { allowed = false; };
    t.GotoNext();
    EXPECT_EQ(t.Recno(), 4u);
    // The refusing handler has to go before the next walk. With it in place GotoNext would never
    // advance and the loop would not reach Eof.
    t.OnChanging = nullptr;

    // The switch takes effect on the open table, and the walk now shows the three flagged records
    // as well.
    t.SetSkipDeleted(false);
    EXPECT_EQ(walk(t), "123456");
    EXPECT_EQ(t.RecordCount(), 6u);
    t.Close();

    // dbfread, as shapelib and GDAL, leaves them out too.
    EXPECT_EQ(dbfread(file, "ascii"), "2\n4\n5\n");

    // This rebuilds S.DBF under the same name, which is why the first table was closed above. With
    // no live record left, Open goes straight to Eof and walk never takes substr of a field.
    const std::string gone = sixRecords({1, 2, 3, 4, 5, 6});
    TXBase all;
    all.SetFilename(gone);
    all.Open();
    EXPECT_TRUE(all.Eof());
    EXPECT_EQ(walk(all), "");
}

TEST_F(Records, DateFieldsHoldEightDigits)
{
    struct Case {
        const char *value;
        const char *stored;
    } cases[] = {
        {"01.01.2020 00:00:00", "20200101"}, // a DATE column as the program selects it
        {"5.3.2024", "20240305"},
        {"2024-03-05 13:45:00", "20240305"},
        {"20240305", "20240305"},
        {"", "        "},
    };
    const std::string file = path("D.DBF");
    // The one empty row gives a record of blanks, which the cases below overwrite in turn.
    makeTable(file, {"D=D", "C=C8"}, {{}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        TXBase t;
        t.SetFilename(file);
        t.Open();
        t.PutFieldByName("D", c.value);
        t.PutFieldByName("C", c.value); // a text field keeps what it is given
        t.Close();
        auto b = readBytes(file);
        // The header is 32 + 2 × 32 + 1 = 97 bytes and the deletion flag is byte 97, so D fills 98
        // to 105 and C runs from 106 to the end. PadRight also cuts: of the first value both sides
        // keep 01.01.20.
        EXPECT_EQ(std::string(b.begin() + 98, b.begin() + 106), c.stored);
        EXPECT_EQ(std::string(b.begin() + 106, b.end()), TXBase::PadRight(c.value, 8));
    }
    // The empty value comes last in the table of cases, so the file now holds a blank date, which
    // dbfread shows as None. Reordering the cases would change this line.
    EXPECT_EQ(dbfread(file, "ascii"), "None|\n");

    TXBase t;
    t.SetFilename(file);
    t.Open();
    t.PutFieldByName("D", "5.3.2024");
    // Posting clears the modified state, so the Modified check below can show that a refused value
    // changed nothing.
    t.Post();
    // These are a two-digit year, a day that February does not have, and a word. Each must throw
    // before the field's old text is touched.
    for (const char *bad : {"01.01.20", "31.02.2024", "jutri"}) {
        SCOPED_TRACE(bad);
        try {
            t.PutFieldByName("D", bad);
            FAIL() << "stored";
        } catch (const EXBaseException &e) {
            EXPECT_NE(std::string(e.what()).find("ERROR:56 *\rPutFieldByNumber: NOT A DATE   field # 1"),
                      std::string::npos);
        }
        EXPECT_EQ(t.GetFieldByName("D"), "20240305");
        EXPECT_FALSE(t.Modified());
    }
    t.Close();
    EXPECT_EQ(dbfread(file, "ascii"), "2024-03-05|\n");
}

class UnreadableMemo : public TempDir {
protected:
    void SetUp() override
    {
        TempDir::SetUp();
        table = path("X.DBF");
        memo = path("X.DBT");
        // XML is field 2, the number the memo calls below use. An assertion failing here ends
        // SetUp and keeps the tests from running on a missing table.
        ASSERT_TRUE(TXBase().DBFCreate(table, {"KODA=C4", "XML=M"}));
        announceMemo(table, memo);
        TXBase t;
        t.SetFilename(table);
        t.Open();
        for (const char *k : {"A", "B"}) {
            t.AppendBlank();
            t.PutFieldByName("KODA", k);
            // Texts go into 512-byte blocks after the header block, so A is in block 1 and B in
            // block 2, which starts at byte 1024. The cut sizes in the test below rest on this.
            t.UpdateMemoData(2, std::string("<xml>") + k + "</xml>");
            t.Post();
        }
        t.Close();
    }
    // Record 2's memo read through its field.
    std::string readSecond()
    {
        // A new object for each call means the files are read again as they are on disk now, after
        // the damage.
        TXBase t;
        t.SetFilename(table);
        t.Open();
        t.GotoNext();
        return t.GetMemoField(2);
    }
    void setSecondField(const std::string &text)
    {
        TXBase t;
        t.SetFilename(table);
        t.Open();
        t.GotoRecord(2);
        // This writes the field's own ten bytes, the block number, and leaves the memo text alone.
        // That is how a pointer to nowhere, or one that is no number, gets into the record.
        t.PutFieldByNumber(2, text);
        t.Close();
    }
    std::string table, memo;
};

TEST_F(UnreadableMemo, IsAnErrorNamingFileAndRecord)
{
    EXPECT_EQ(readSecond(), "<xml>B</xml>");
    struct Case {
        const char *what;
        // Block 40 would start at byte 20480, far past the end. Cutting to 1024 + 5 leaves just
        // the opening tag of B's text with no end mark; cutting to 1024 removes its block
        // altogether. The length in the first message is taken before any damage, and that case
        // does not change the memo file.
        std::function<void()> damage;
        std::string why;
    } cases[] = {
        {"pointer past the end", [&] { setSecondField("40"); },
         "blok je za koncem datoteke (dolžina datoteke " + std::to_string(std::filesystem::file_size(memo)) + ")"},
        {"memo file cut short",
         [&] { std::filesystem::resize_file(memo, 1024 + 5); },
         "datoteka se konča pred koncem besedila"},
        {"memo file cut before the block", [&] { std::filesystem::resize_file(memo, 1024); },
         "blok je za koncem datoteke (dolžina datoteke 1024)"},
        {"no block number", [&] { setSecondField("x1"); }, "polje XML ne hrani številke bloka (\"x1\")"},
    };
    // Both files are kept as they were and put back before each case, so one case's damage cannot
    // cause the next one's error.
    const auto dbf = readBytes(table), dbt = readBytes(memo);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(table, dbf);
        writeBytes(memo, dbt);
        c.damage();
        try {
            readSecond();
            FAIL() << "read";
        } catch (const EXBaseException &e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("Memo zapisa 2 tabele " + table), std::string::npos) << m;
            EXPECT_NE(m.find(c.why), std::string::npos) << m;
        }
    }
    writeBytes(table, dbf);
    writeBytes(memo, dbt);
    setSecondField("");
    EXPECT_EQ(readSecond(), ""); // a blank memo field holds no memo
    // A block number of 0 in the field means no memo, just as blanks do, and gives an empty text.
    setSecondField("0");
    EXPECT_EQ(readSecond(), "");
    TXBase t;
    t.SetFilename(table);
    t.Open();
    // Asking for block 0 directly is an error, since that block is the memo file's header.
    EXPECT_THROW(t.GetMemoData(0), EXBaseException);
}

TEST_F(UnreadableMemo, TableWithoutItsMemoFile)
{
    std::filesystem::remove(memo);
    TXBase t;
    t.SetFilename(table);
    try {
        t.Open();
        FAIL() << "opened";
    } catch (const EXBaseException &e) {
        EXPECT_EQ(e.reason().rfind("manjka datoteka memo " + memo, 0), 0u) << e.reason();
    }
    // Without its memo file the table is not left half open, and the same object can open it again
    // below.
    EXPECT_FALSE(t.Active());

    // A table that announces no memo file: its memo fields cannot be read.
    auto b = readBytes(table);
    // Version byte 3 announces no memo file, so Open succeeds without one. The XML field still
    // holds block 1, and only reading it fails, with a message naming record, table and block.
    b[0] = 3;
    writeBytes(table, b);
    t.Open();
    try {
        t.GetMemoField(2);
        FAIL() << "read";
    } catch (const EXBaseException &e) {
        EXPECT_NE(std::string(e.what()).find("Memo zapisa 1 tabele " + table + " (blok 1) ni mogoče prebrati: "
                                             "tabela nima datoteke memo"),
                  std::string::npos)
            << e.what();
    }
}

class CodePages : public TempDir {
protected:
    void SetUp() override
    {
        TempDir::SetUp();
        // The ANSI code page is set for the whole program, not for one table. TearDown puts it
        // back so that later tests do not depend on the order of these.
        before = vesk::ansiCodePage();
    }
    void TearDown() override
    {
        vesk::setAnsiCodePage(before);
        TempDir::TearDown();
    }
    // T=C10 holding `bytes`, language-driver byte `ldid`, and a ".cpg" holding `cpg` unless it is null.
    std::string table(const std::string &bytes, std::uint8_t ldid, const char *cpg)
    {
        const std::string file = path("CP.DBF");
        // The cases share one path, so a .cpg left by an earlier case would otherwise decide the
        // code page of one that should have none.
        std::filesystem::remove(path("CP.cpg"));
        makeTable(file, {"T=C10"}, {{"x"}});
        auto b = readBytes(file);
        b[29] = ldid;
        std::string field = bytes;
        field.resize(10, ' ');
        // 66 is the 65-byte header plus the deletion flag. The text was brought to exactly ten
        // bytes first, as the copy writes all of it and must end with the field.
        std::copy(field.begin(), field.end(), b.begin() + 66);
        writeBytes(file, b);
        // An empty text still creates an empty .cpg, which is a case of its own; null creates
        // none. strlen keeps the closing NUL out of the file.
        if (cpg)
            writeBytes(path("CP.cpg"), std::vector<std::uint8_t>(cpg, cpg + std::strlen(cpg)));
        return file;
    }
    CodePage before = CodePage::Windows1250;
};

TEST_F(CodePages, TextIsReadInTheTablesCodePage)
{
    // The literal is split because a hex escape takes in every hex digit after it, and the e of ek
    // is one. Byte 0xE8 is č in 1250 but è in 1252, so a wrong page shows in the text. Byte 0xE9
    // is é in both and in Latin-1, so for Café it is FileCodePage that tells them apart.
    const std::string sCaron1250 = "\x8A\xE8" "ek", cafe1252 = "Caf\xE9";
    struct Case {
        const char *what;
        std::string bytes;
        std::uint8_t ldid;
        const char *cpg;
        CodePage program;
        std::string text;
        // A .cpg that names a page comes first, then the language-driver byte, then the program's
        // page. An empty .cpg counts as none.
        CodePage found;
    } cases[] = {
        {".cpg UTF-8", "Šček", 0, "UTF-8\n", CodePage::Windows1250, "Šček", CodePage::Utf8},
        {".cpg ANSI 1250", sCaron1250, 0, "ANSI 1250", CodePage::Windows1252, "Šček", CodePage::Windows1250},
        {".cpg before the byte", sCaron1250, 0x57, "1250", CodePage::Windows1252, "Šček", CodePage::Windows1250},
        {"byte 0xC8", sCaron1250, 0xC8, nullptr, CodePage::Windows1252, "Šček", CodePage::Windows1250},
        // 0x57 names the writer's ANSI page: the program's own.
        {"byte 0x57", sCaron1250, 0x57, nullptr, CodePage::Windows1250, "Šček", CodePage::Windows1250},
        {"byte 0x57, program 1252", cafe1252, 0x57, nullptr, CodePage::Windows1252, "Café", CodePage::Windows1252},
        {"byte 0x03", cafe1252, 0x03, nullptr, CodePage::Windows1250, "Café", CodePage::Windows1252},
        {".cpg ISO-8859-1", cafe1252, 0, "ISO-8859-1", CodePage::Windows1250, "Café", CodePage::Latin1},
        {"empty .cpg", sCaron1250, 0, "", CodePage::Windows1250, "Šček", CodePage::Windows1250},
        {"neither: the program's", sCaron1250, 0, nullptr, CodePage::Windows1250, "Šček", CodePage::Windows1250},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The program's page is set before opening and in most cases differs from the expected
        // one, so the result cannot come from it by chance.
        vesk::setAnsiCodePage(c.program);
        TXBase t;
        t.SetFilename(table(c.bytes, c.ldid, c.cpg));
        t.Open();
        EXPECT_EQ(t.FileCodePage(), c.found);
        EXPECT_EQ(t.GetFieldByName("T"), c.text);
        t.SetSearchField("T");
        // The text sought is UTF-8, as fields are returned, and is not padded to the field's ten
        // bytes; it has to match the bytes stored in the table's page.
        EXPECT_EQ(t.Seek(c.text, true), 1);
    }
}

TEST_F(CodePages, UnknownCodePageIsRefused)
{
    for (const char *cpg : {"big5", "ANSI 852"}) {
        SCOPED_TRACE(cpg);
        TXBase t;
        // The ANSI prefix does not make a number acceptable: 1250 is read with it, 852 is not.
        t.SetFilename(table("abc", 0, cpg));
        try {
            t.Open();
            FAIL() << "opened";
        } catch (const EXBaseException &e) {
            EXPECT_EQ(e.reason(), std::string("kodne strani \"") + cpg + "\" iz " + path("CP.cpg") + " ni mogoče brati");
        }
        // Closing after the refusal must not throw.
        t.Close();
    }
}

TEST_F(CodePages, Utf8TableIsWrittenInUtf8)
{
    // The program's page differs from the table's, so the bytes dbfread reads below show which one
    // was used for writing.
    vesk::setAnsiCodePage(CodePage::Windows1250);
    const std::string file = table("", 0, "UTF-8");
    TXBase t;
    t.SetFilename(file);
    t.Open();
    // The x and four two-byte characters make 9 bytes; a fifth would need 11 of the 10. The last
    // byte stays blank, since half a character would make dbfread's strict decoding fail.
    t.PutFieldByName("T", "xŠčŠčŠč"); // 13 bytes: cut before the character that does not fit
    EXPECT_EQ(t.GetFieldByName("T"), "xŠčŠč");
    t.Post();
    t.AppendBlank();
    t.PutFieldByName("T", "Žaba");
    t.Post();
    t.Close();
    EXPECT_EQ(dbfread(file, "utf-8"), "xŠčŠč\nŽaba\n");
}

} // namespace
