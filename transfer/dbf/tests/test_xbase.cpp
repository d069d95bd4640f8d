#include "helpers.h"

#include "common/ansi.h"

#include <ctime>

using namespace dbftest;
using vesk::EXBaseException;
using vesk::TXBase;

namespace {

std::vector<std::uint8_t> today()
{
    std::uint8_t d[3];
    TXBase::DBFSetDateAMJ(d);
    return {d[0], d[1], d[2]};
}

class XBase : public TempDir {};

TEST_F(XBase, CreateWritesTheGoldenLayout)
{
    const std::string file = path("T.DBF");
    ASSERT_TRUE(TXBase().DBFCreate(file, {"koda=C10", "ZNESEK=N12,2"}));
    auto b = readBytes(file);
    ASSERT_EQ(b.size(), 97u); // 32 x 2 + 33, no records, no end-of-file byte
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 1, b.begin() + 4), today());
    EXPECT_EQ(u32(b, 4), 0u);
    EXPECT_EQ(u16(b, 8), 97);
    EXPECT_EQ(u16(b, 10), 23);
    for (std::size_t i = 12; i < 32; ++i)
        EXPECT_EQ(b[i], 0) << i;
    const std::uint8_t koda[32] = {'K', 'O', 'D', 'A', 0, 0, 0, 0, 0, 0, 0, 'C', 0, 0, 0, 0, 10, 0,
                                   0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 32, b.begin() + 64), std::vector<std::uint8_t>(koda, koda + 32));
    EXPECT_EQ(std::string(b.begin() + 64, b.begin() + 70), std::string("ZNESEK"));
    EXPECT_EQ(b[75], 'N');
    EXPECT_EQ(u32(b, 76), 10u); // offset of the second field
    EXPECT_EQ(b[80], 12);
    EXPECT_EQ(b[81], 2);
    EXPECT_EQ(b[96], 0x0D);
}

TEST_F(XBase, CreateReadsDefinitionLines)
{
    struct Case {
        std::string line, name;
        char type;
        int size, decimals;
    } cases[] = {
        {"KODA=C10", "KODA", 'C', 10, 0},
        {"ZNESEK=N12,2", "ZNESEK", 'N', 12, 2},
        {"DATUM=D", "DATUM", 'D', 8, 0},
        {"POPRAVI=C1", "POPRAVI", 'C', 1, 0},
        {"X=N20,19", "X", 'N', 18, 16},
        {"E=", "E", 'C', 10, 0},
        {"MEMO=M", "MEMO", 'M', 10, 0},
        {" dolgo ime polja = n 2 , 1", "DOLGO IME ", 'N', 2, 0},
        {"L=L5", "L", 'L', 1, 0},
        {"S=C300,4", "S", 'C', 255, 0},
        {"Z=C0", "Z", 'C', 1, 0},
        {"A=N5,-3", "A", 'N', 5, 0},
        {"B=Qx", "B", 'C', 8, 0},
        {"X", "FIELD13", 'C', 8, 0}, // "X" is the size text and no number
    };
    std::vector<std::string> lines;
    for (const auto &c : cases)
        lines.push_back(c.line);
    const std::string file = path("T.DBF");
    TXBase t;
    ASSERT_TRUE(t.DBFCreate(file, lines));
    t.SetFilename(file);
    t.Open();
    ASSERT_EQ(t.FieldCount(), int(std::size(cases)));
    int recordLen = 1;
    for (int i = 0; i < t.FieldCount(); ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(t.GetFieldName(i + 1), cases[i].name);
        EXPECT_EQ(t.GetFieldTypeChar(i + 1), cases[i].type);
        EXPECT_EQ(t.GetFieldSize(i + 1), cases[i].size);
        EXPECT_EQ(t.GetFieldDecimals(i + 1), cases[i].decimals);
        recordLen += cases[i].size;
    }
    EXPECT_EQ(t.RecordLength(), recordLen);
}

TEST_F(XBase, CreateLimits)
{
    const std::string empty = path("E.DBF"), wide = path("W.DBF");
    ASSERT_TRUE(TXBase().DBFCreate(empty, {}));
    auto b = readBytes(empty);
    ASSERT_EQ(b.size(), 33u);
    EXPECT_EQ(u16(b, 8), 33);
    EXPECT_EQ(u16(b, 10), 1);

    ASSERT_TRUE(TXBase().DBFCreate(wide, std::vector<std::string>(130, "C2")));
    TXBase t;
    t.SetFilename(wide);
    t.Open();
    EXPECT_EQ(t.FieldCount(), 128);
    EXPECT_EQ(t.GetFieldName(128), "FIELD127");

    EXPECT_FALSE(TXBase().DBFCreate(path("missing/dir/X.DBF"), {"A=C1"}));
}

TEST_F(XBase, EmptyFileOpensOnTheEndPosition)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"KODA=C10"}, {});
    TXBase t;
    t.SetFilename(file);
    t.Open();
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.Recno(), 1u);
    EXPECT_EQ(t.GetFieldByName("KODA"), "");
    t.SetSearchField("KODA");
    EXPECT_EQ(t.Seek("", true), -1);
}

TEST_F(XBase, AppendPutPostAndReadBack)
{
    const std::string file = path("t"); // ".DBF" is added
    makeTable(file, {"KODA=C10", "ZNESEK=N10,2", "DATUM=D"},
              {{"A1", "12.50", "20240305"}, {" lead", "-3.00", "19991231"}});
    TXBase t;
    t.SetFilename(file);
    EXPECT_EQ(t.Filename(), file + ".DBF");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 2u);
    EXPECT_EQ(t.GetFieldByName("KODA"), "A1");
    EXPECT_EQ(t.FieldByName("ZNESEK"), "     12.50");
    t.GotoNext();
    EXPECT_EQ(t.GetFieldByName("koda"), " lead"); // leading blanks stay
    EXPECT_EQ(t.GetFieldByName("DATUM"), "19991231");
    EXPECT_TRUE(t.LastRec());
    t.GotoNext();
    EXPECT_TRUE(t.Eof());
    auto b = readBytes(file + ".DBF");
    EXPECT_EQ(b.size(), 97u + 32u + 2u * 29u);
    EXPECT_EQ(b.back(), '1'); // no end-of-file byte
}

TEST_F(XBase, PutFieldAlignsAndCuts)
{
    struct Case {
        std::string def, value, stored;
        bool pointError;
    } cases[] = {
        {"F=N5,1", "12.5", " 12.5", false},
        {"F=N4,0", "123456", "3456", false},
        {"F=C4", "ABCDEFG", "ABCD", false},
        {"F=C4", "AB", "AB  ", false},
        {"F=N6,2", "0683", "  0683", true},
        {"F=N10,2", "0683.56", "   0683.56", false},
        {"F=M", "7", "         7", false},
        {"F=D", "2024030599", "20240305", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.def + " <- " + c.value);
        const std::string file = path("P.DBF");
        makeTable(file, {c.def}, {{}});
        TXBase t;
        ErrorLog log;
        log.attach(t);
        t.SetFilename(file);
        t.Open();
        t.PutFieldByName("F", c.value);
        EXPECT_EQ(log.has(21), c.pointError);
        t.Close();
        auto b = readBytes(file);
        EXPECT_EQ(std::string(b.begin() + 66, b.end()), c.stored);
    }
}

TEST_F(XBase, PutFieldIntegerAndBadTargets)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"N=N6"}, {{}});
    TXBase t;
    ErrorLog log;
    log.attach(t);
    t.SetFilename(file);
    t.Open();
    t.PutFieldByName("N", std::int64_t(-42));
    EXPECT_EQ(t.GetFieldByName("N"), "   -42");
    t.PutFieldByName("NONE", "1");
    EXPECT_TRUE(log.has(17));
    t.PutFieldByNumber(2, "1");
    EXPECT_TRUE(log.has(14));
    EXPECT_EQ(t.GetFieldByName("NONE"), "");
    EXPECT_TRUE(log.has(13));
}

TEST_F(XBase, FieldLookupRules)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"KODA=C2", "Naziv=C2"}, {});
    TXBase t;
    t.SetFilename(file);
    t.Open();
    struct Case {
        std::string name;
        int number;
    } cases[] = {{"KODA", 1}, {"koda", 1}, {"Koda", 0}, {"KODA XYZ", 1},  {"koda xyz", 1},
                 {"", 0},     {" KODA", 0}, {"NAZIV", 2}, {"KODAX", 0},  {"KODAKODAKODA", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(t.GetFieldNumberFromName(c.name), c.number) << '"' << c.name << '"';

    ErrorLog log;
    log.attach(t);
    EXPECT_EQ(t.GetFieldNumberFromName("Koda"), 0);
    EXPECT_TRUE(log.has(10)); // reported only in debugging mode
}

TEST_F(XBase, SeekWalksForwardOnly)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"K=C3"}, {{"A"}, {"A"}, {"B"}, {"C"}, {"C"}});
    TXBase t;
    t.SetFilename(file);
    t.Open();
    t.SetSearchField("K");
    EXPECT_EQ(t.Seek("A", false), 1);
    EXPECT_EQ(t.Seek("A", false), 1); // the current record is compared first
    EXPECT_EQ(t.Seek("C", false), 4);
    EXPECT_EQ(t.Seek("B", false), -1); // never backwards
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.Seek("B", true), 3);
    EXPECT_EQ(t.Seek("B ", true), -1); // padded keys never match
    EXPECT_EQ(t.Seek("Š", true), -1);
}

TEST_F(XBase, GotoOutOfRange)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"K=C3"}, {{"A"}, {"B"}});
    TXBase t;
    ErrorLog log;
    t.SetFilename(file);
    t.Open();
    t.GotoRecord(0);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.GetFieldByName("K"), "");
    t.GotoRecord(7);
    EXPECT_EQ(t.Recno(), 3u);
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.GetFieldByName("K"), "");
    log.attach(t);
    t.GotoRecord(9);
    EXPECT_TRUE(log.has(3));
    t.GotoRecord(2);
    EXPECT_EQ(t.GetFieldByName("K"), "B");
}

TEST_F(XBase, PutThenAppendLosesThePutUnlessPosted)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"K=C3"}, {{"A"}});
    TXBase t;
    t.SetFilename(file);
    t.Open();
    t.PutFieldByName("K", "X");
    t.AppendBlank();
    t.GotoBOF();
    EXPECT_EQ(t.GetFieldByName("K"), "A");
    t.PutFieldByName("K", "Y");
    t.Post();
    t.AppendBlank();
    t.GotoBOF();
    EXPECT_EQ(t.GetFieldByName("K"), "Y");
    EXPECT_EQ(t.RecordCount(), 3u);
}

TEST_F(XBase, MovesWritePendingChangesOnlyWithAutoUpdate)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"K=C3"}, {{"A"}, {"B"}});
    TXBase t;
    t.SetFilename(file);
    t.Open();
    t.PutFieldByName("K", "X");
    t.GotoNext();
    t.SetAutoUpDate(false);
    t.PutFieldByName("K", "Y");
    t.GotoBOF();
    EXPECT_EQ(t.GetFieldByName("K"), "X");
    t.GotoNext();
    EXPECT_EQ(t.GetFieldByName("K"), "B");
}

TEST_F(XBase, EventsCanVeto)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"K=C3"}, {{"A"}, {"B"}});
    TXBase t;
    t.SetFilename(file);
    t.Open();
    int appended = 0;
    bool allow = false;
    t.OnChanging = [&](TXBase &, bool &allowed) { allowed = allow; };
    t.OnAppended = [&](TXBase &) { ++appended; };
    t.PutFieldByName("K", "X");
    t.GotoNext();
    EXPECT_EQ(t.Recno(), 1u);
    EXPECT_FALSE(t.Modified()); // written before asking
    t.SetSearchField("K");
    EXPECT_EQ(t.Seek("B", false), -1); // a vetoed move ends the search
    allow = true;
    t.AppendBlank();
    EXPECT_EQ(appended, 1);
    t.GotoRecord(1);
    EXPECT_EQ(t.GetFieldByName("K"), "X");
}

TEST_F(XBase, CloseRewritesTheDateOnlyAfterAWrite)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"K=C3"}, {{"A"}});
    auto b = readBytes(file);
    b[1] = 99, b[2] = 1, b[3] = 2, b[12] = 0x5A; // old date, a byte it does not interpret
    writeBytes(file, b);
    {
        TXBase t;
        t.SetFilename(file);
        t.Open();
        EXPECT_EQ(t.GetFieldByName("K"), "A");
        t.Close();
    }
    EXPECT_EQ(readBytes(file), b);
    TXBase t;
    t.SetFilename(file);
    t.Open();
    t.PutFieldByName("K", "B");
    t.Post();
    t.Close();
    auto after = readBytes(file);
    EXPECT_EQ(std::vector<std::uint8_t>(after.begin() + 1, after.begin() + 4), today());
    EXPECT_EQ(after[12], 0x5A);
}

TEST_F(XBase, ZapEmptiesTheFile)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"K=C3"}, {{"A"}, {"B"}, {"C"}});
    TXBase t;
    t.SetFilename(file);
    t.Open();
    ASSERT_TRUE(t.DBFZap(0));
    EXPECT_TRUE(t.Active());
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(readBytes(file).size(), 65u);
    t.AppendBlank();
    t.PutFieldByName("K", "N");
    t.Close();
    t.Open();
    EXPECT_EQ(t.RecordCount(), 1u);
    EXPECT_EQ(t.GetFieldByName("K"), "N");
}

TEST_F(XBase, ErrorsAndStates)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"K=C3"}, {{"A"}});
    TXBase t;
    t.SetFilename(file);
    try {
        t.GotoNext();
        FAIL() << "no exception";
    } catch (const EXBaseException &e) {
        EXPECT_EQ(std::string(e.what()), "ERROR:50 *\rDBase3 FILE NOT OPEN \r on File " + file);
    }
    EXPECT_THROW(t.AppendBlank(), EXBaseException);
    EXPECT_THROW(t.DBFZap(0), EXBaseException);
    t.Close(); // error 20 is silent
    t.Open();
    t.Open(); // error 0 is silent
    t.SetFilename(path("OTHER"));
    EXPECT_EQ(t.Filename(), file);
    t.Close();

    TXBase missing;
    missing.SetFilename(path("NONE.DBF"));
    try {
        missing.Open();
        FAIL() << "no exception";
    } catch (const EXBaseException &e) {
        EXPECT_NE(std::string(e.what()).find("ERROR:60 *\rDBF FILE NOT EXISTING ; OPEN impossible \r"), std::string::npos);
    }
    EXPECT_FALSE(missing.Active());
}

TEST_F(XBase, StandardNames)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", "WORK.DBF"},         {"   ", "WORK.DBF"},          {" a ", "a.DBF"},
        {"a.dbf", "a.dbf"},       {"dir.v1/file", "dir.v1/file.DBF"}, {"C:\\x.y\\T", "C:\\x.y\\T.DBF"},
        {"dir/.hidden", "dir/.hidden"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TXBase::StandardDBFName(c.in), c.out) << c.in;
    EXPECT_EQ(TXBase::PadLeft("abc", 5), "  abc");
    EXPECT_EQ(TXBase::PadLeft("abcdef", 4), "cdef");
    EXPECT_EQ(TXBase::PadRight("abcdef", 4), "abcd");
    EXPECT_EQ(TXBase::PadRight("čž", 3), "čž ");
    EXPECT_EQ(TXBase::PadLeft("ščž", 2), "čž");
}

TEST_F(XBase, TextIsStoredInTheAnsiCodePage)
{
    vesk::setAnsiCodePage(vesk::CodePage::Windows1250);
    const std::string file = path("T.DBF");
    makeTable(file, {"IME=C6"}, {{"Šček"}});
    auto b = readBytes(file);
    EXPECT_EQ(std::vector<std::uint8_t>(b.end() - 6, b.end()),
              (std::vector<std::uint8_t>{0x8A, 0xE8, 'e', 'k', ' ', ' '}));
    TXBase t;
    t.SetFilename(file);
    t.Open();
    EXPECT_EQ(t.GetFieldByName("IME"), "Šček");
    t.SetSearchField("IME");
    EXPECT_EQ(t.Seek("Šček", true), 1);
}

// Enough records for several I/O windows; walks in every direction and edits.
TEST_F(XBase, ManyRecordsSurviveMovesAndEdits)
{
    const std::string file = path("BIG.DBF");
    ASSERT_TRUE(TXBase().DBFCreate(file, {"N=N8", "T=C200"}));
    const int n = 3000;
    {
        TXBase t;
        t.SetFilename(file);
        t.Open();
        for (int i = 1; i <= n; ++i) {
            t.AppendBlank();
            t.PutFieldByName("N", std::int64_t(i));
            t.PutFieldByName("T", std::string(i % 200, 'x'));
            t.Post();
        }
        // Destruction writes what was posted.
    }
    TXBase t;
    t.SetFilename(file);
    t.Open();
    ASSERT_EQ(t.RecordCount(), std::uint32_t(n));
    for (int i = n; i >= 1; --i) {
        t.GotoRecord(std::uint32_t(i));
        ASSERT_EQ(t.GetFieldInt("N"), i);
    }
    for (int i = 1; i <= n; i += 7) {
        t.GotoRecord(std::uint32_t(i));
        t.PutFieldByName("N", std::int64_t(-i));
    }
    t.GotoEOF();
    for (int i = n; i >= 1; --i, t.GotoPrev())
        ASSERT_EQ(t.Recno(), std::uint32_t(i));
    t.Close();
    EXPECT_EQ(readBytes(file).size(), 97u + std::size_t(n) * 209u);
    t.Open();
    for (int i = 1; !t.Eof(); t.GotoNext(), ++i) {
        ASSERT_EQ(t.GetFieldInt("N"), i % 7 == 1 ? -i : i);
        ASSERT_EQ(t.GetFieldByName("T"), std::string(i % 200, 'x'));
    }
}

} // namespace

// Field texts against the plain rule (trailing bytes up to 32 cut, then the
// code page), for fields at every offset and of every size up to 255, up to
// the end of the longest record, with blanks, NULs, control characters and
// code-page letters; views and copies agree, also after a put.
TEST_F(XBase, FieldTextsFollowThePlainRuleEverywhere)
{
    vesk::setAnsiCodePage(vesk::CodePage::Windows1250);
    auto expected = [](std::string_view bytes) {
        while (!bytes.empty() && static_cast<unsigned char>(bytes.back()) <= 32)
            bytes.remove_suffix(1);
        return vesk::ansiToUtf8(bytes);
    };
    const std::vector<std::vector<std::string>> layouts = {
        {"A=C1", "B=C7", "C=C70", "D=C255", "E=N10,2", "F=C60", "G=C64", "H=C63", "I=C65", "J=C8"},
        {"A=C9", "B=C128", "C=C1", "D=C2", "E=C3", "F=C4", "G=C5", "H=C6", "I=C200", "J=C255"},
        // 18 fields of 255 and one of 209: the longest record there is.
        {"F1=C255", "F2=C255", "F3=C255", "F4=C255", "F5=C255", "F6=C255", "F7=C255", "F8=C255", "F9=C255",
         "F10=C255", "F11=C255", "F12=C255", "F13=C255", "F14=C255", "F15=C255", "F16=C255", "F17=C255",
         "F18=C255", "F19=C209"},
    };
    const char alphabet[] = {' ', ' ', ' ', ' ', 'x', 'Y', '7', '\0', '\t', '!', char(0xE8), char(0x8A), char(0x20), char(0x21)};
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (std::size_t l = 0; l < layouts.size(); ++l) {
        const std::string file = path("L" + std::to_string(l) + ".DBF");
        ASSERT_TRUE(TXBase().DBFCreate(file, layouts[l]));
        auto bytes = readBytes(file);
        const std::size_t header = u16(bytes, 8), reclen = u16(bytes, 10);
        const int records = 60;
        for (int r = 0; r < records; ++r) {
            std::vector<std::uint8_t> rec(reclen, ' ');
            // Content of a random length, then blanks, sometimes NULs or a control character.
            for (std::size_t at = 1; at < reclen;) {
                std::size_t run = 1 + next() % 90, end = std::min(reclen, at + run);
                bool text = next() % 3 != 0;
                for (; at < end; ++at)
                    rec[at] = std::uint8_t(text ? alphabet[next() % sizeof alphabet] : (next() % 5 ? ' ' : next() % 2 ? 0 : 10));
            }
            if (r % 4 == 0) // plain ASCII records too
                for (auto &c : rec)
                    c = c >= 0x80 ? 'a' : c;
            bytes.insert(bytes.end(), rec.begin(), rec.end());
        }
        bytes[4] = records;
        writeBytes(file, bytes);

        TXBase t;
        t.SetFilename(file);
        t.Open();
        std::string scratch;
        int r = 0;
        for (t.GotoBOF(); !t.Eof(); t.GotoNext(), ++r) {
            const std::size_t base = header + std::size_t(r) * reclen;
            for (int f = 1, pos = 1; f <= t.FieldCount(); pos += t.GetFieldSize(f), ++f) {
                std::string want = expected(std::string_view(reinterpret_cast<const char *>(&bytes[base + pos]),
                                                             std::size_t(t.GetFieldSize(f))));
                ASSERT_EQ(t.GetFieldByNumber(f), want) << "layout " << l << " record " << r << " field " << f;
                ASSERT_EQ(t.GetFieldView(f, scratch), want) << "layout " << l << " record " << r << " field " << f;
            }
            // A put is seen at once, the other fields unchanged.
            t.PutFieldByNumber(2, "čez  ");
            ASSERT_EQ(t.GetFieldView(2, scratch), "čez");
            ASSERT_EQ(t.GetFieldByNumber(1), expected(std::string_view(reinterpret_cast<const char *>(&bytes[base + 1]),
                                                                       std::size_t(t.GetFieldSize(1)))));
            t.PutFieldByNumber(2, "");
            ASSERT_EQ(t.GetFieldView(2, scratch), "");
        }
        EXPECT_EQ(r, records);
        std::string s = "kept";
        EXPECT_EQ(t.GetFieldView(0, s), "");
        EXPECT_EQ(t.GetFieldView(t.FieldCount() + 1, s), "");
        t.SetAutoUpDate(false);
        t.Close();
    }
}
