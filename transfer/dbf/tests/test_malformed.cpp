/*
 * Builds a small good table, damages or alters its bytes and checks what opening makes of the
 * result: a refusal with a reason, or records read as the header counts them. The tests take the
 * image from good(), change a copy, write it under another name and open it through TXBase. The
 * bytes they change are little-endian header fields: record count at 4, header length at 8, record
 * length at 10, and the first field descriptor from 32. expectRefused holds the rules shared by
 * the refusals, including that the file is left byte for byte as it was.
 */
#include "helpers.h"

using namespace dbftest;
using vesk::EXBaseException;
using vesk::TXBase;

namespace {

class Malformed : public TempDir {
protected:
    // Three records of "K=C4".
    std::vector<std::uint8_t> good()
    {
        const std::string file = path("G.DBF");
        makeTable(file, {"K=C4"}, {{"a"}, {"b"}, {"c"}});
        return readBytes(file);
    }
    // Opening must refuse with error 51, giving `reason`, before it reads a
    // record, and leave a table that can only be closed.
    void expectRefused(const std::vector<std::uint8_t> &bytes, const std::string &reason)
    {
        const std::string file = path("B.DBF");
        writeBytes(file, bytes);
        TXBase t;
        t.SetFilename(file);
        int moves = 0;
        // The handler only counts. It stays at 0 as long as opening never gets to positioning on a
        // record.
        t.OnChanging = [&moves](TXBase &, bool &) { ++moves; };
        try {
            t.Open();
            FAIL() << "opened";
        } catch (const EXBaseException &e) {
            // rfind with start 0 matches at the front or not at all, so this is a prefix test;
            // text may follow the reason.
            EXPECT_EQ(std::string(e.what()).rfind("ERROR:51 *\rFillHeaderInfo  : HEADER Read Fail   # 32\r", 0), 0u);
            EXPECT_EQ(e.reason().rfind(reason, 0), 0u) << e.reason();
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos);
        }
        EXPECT_EQ(moves, 0);
        // A refused header leaves the table active with no fields, unlike a missing file, so Close
        // is still needed. Moves, appends and zapping throw, while field access by number does
        // nothing and gives an empty text.
        EXPECT_TRUE(t.Active());
        EXPECT_EQ(t.FieldCount(), 0);
        EXPECT_THROW(t.GotoNext(), EXBaseException);
        EXPECT_THROW(t.AppendBlank(), EXBaseException);
        EXPECT_THROW(t.DBFZap(0), EXBaseException);
        t.PutFieldByNumber(1, "x");
        EXPECT_EQ(t.GetFieldByNumber(1), "");
        t.Close();
        EXPECT_FALSE(t.Active());
        EXPECT_EQ(readBytes(file), bytes);
    }
};

TEST_F(Malformed, FilesAreRefusedWholeWithTheReason)
{
    // 65 is 32 for the file header, 32 for one descriptor and 1 end byte; 5 is the deletion flag
    // plus K's 4 bytes. The whole file is 65 + 3 × 5 = 80 bytes, with no end mark.
    const auto g = good(); // header 65 bytes, 3 records of 5
    const std::string notDbf = "ni datoteka dBase", length = "dolžina datoteke";
    struct Case {
        const char *what;
        // Two-byte values go in low byte first: 32 × 129 + 33 = 4161 is 0x41 in byte 8 and 0x10 in
        // byte 9. A record length of 4 fails because the flag and K need 5.
        std::function<void(std::vector<std::uint8_t> &)> damage;
        std::string reason;
    } cases[] = {
        {"truncated header", [](auto &b) { b.resize(10); }, notDbf},
        {"empty file", [](auto &b) { b.clear(); }, notDbf},
        {"a text file", [](auto &b) { std::string t(80, 'x'); b.assign(t.begin(), t.end()); }, notDbf},
        {"version byte 0", [](auto &b) { b[0] = 0; }, notDbf},
        {"129 descriptors", [](auto &b) { b[8] = (32 * 129 + 33) & 0xFF, b[9] = (32 * 129 + 33) >> 8; },
         "preveč polj (129, največ 128)"},
        {"record length over 4800", [](auto &b) { b[10] = 4801 & 0xFF, b[11] = 4801 >> 8; },
         "predolg zapis (dolžina 4801, največ 4800)"},
        {"record length 0", [](auto &b) { b[10] = 0, b[11] = 0; }, notDbf},
        {"field past the record", [](auto &b) { b[10] = 4; }, "polje 1 sega čez konec zapisa (dolžina zapisa 4)"},
        {"header length below 33", [](auto &b) { b[8] = 16, b[9] = 0; }, notDbf},
        {"huge field size", [](auto &b) { b[32 + 16] = 255; }, "polje 1 sega čez konec zapisa"},
        {"first record truncated", [](auto &b) { b.resize(66); }, length},
        {"last record cut short", [](auto &b) { b.resize(b.size() - 2); },
         "dolžina datoteke 78 se ne ujema z glavo, ki zahteva 80 (glava 65 + število zapisov 3 × dolžina zapisa 5)"},
        {"header counting 1000 records", [](auto &b) { b[4] = 1000 & 0xFF, b[5] = 1000 >> 8; }, length},
        {"header counting 4294967295 records", [](auto &b) { b[4] = b[5] = b[6] = b[7] = 0xFF; }, length},
        {"an unknown code page", [](auto &b) { b[29] = 0x64; },
         "kodne strani (bajt jezikovnega gonilnika 0x64) ni mogoče brati"},
    };
    // The count 4294967295 also guards the arithmetic: in 32 bits 65 + 5 × 4294967295 wraps to 60,
    // which the 80-byte file would satisfy, so the needed length has to be worked out in a wider
    // type.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto b = g;
        c.damage(b);
        expectRefused(b, c.reason);
    }
}

TEST_F(Malformed, LengthsOtherWritersLeaveAreRead)
{
    const auto g = good();
    struct Case {
        const char *what;
        // A file may be longer than its header asks for, never shorter: these have 81 and 85 bytes
        // where 80 are needed, and 80 where two records need 75.
        std::function<void(std::vector<std::uint8_t> &)> change;
    } cases[] = {
        {"end mark 0x1A", [](auto &b) { b.push_back(0x1A); }},
        {"a blank record after the last counted one", [](auto &b) { b.insert(b.end(), 5, ' '); }},
        {"fewer records counted than held", [](auto &b) { b[4] = 2; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto b = g;
        c.change(b);
        const std::string file = path("L.DBF");
        writeBytes(file, b);
        TXBase t;
        t.SetFilename(file);
        t.Open();
        std::string read;
        // There is no GotoBOF here: Open itself must stand on the first record. The header's count
        // ends the loop, so the extra bytes never show up as a record.
        for (; !t.Eof(); t.GotoNext())
            read += t.GetFieldByName("K");
        EXPECT_EQ(read, b[4] == 2 ? "ab" : "abc");
        t.Close();
    }
}

TEST_F(Malformed, MissingFileGivesItsReason)
{
    TXBase t;
    t.SetFilename(path("NONE.DBF"));
    try {
        t.Open();
        FAIL() << "opened";
    } catch (const EXBaseException &e) {
        EXPECT_EQ(e.reason(), "ne obstaja");
    }
    // The failed open leaves the object closed, so the same one can be given another name and
    // tried again.
    EXPECT_FALSE(t.Active());
    // A directory does exist, so it must get the reason for a file that is no table, not the one
    // for a missing file.
    std::filesystem::create_directory(path("DIR.DBF"));
    t.SetFilename(path("DIR.DBF"));
    try {
        t.Open();
        FAIL() << "opened";
    } catch (const EXBaseException &e) {
        EXPECT_EQ(e.reason().rfind("ni datoteka dBase", 0), 0u) << e.reason();
    }
}

TEST_F(Malformed, OddDescriptorsStayInBounds)
{
    auto b = good();
    // Name without a NUL, lower case, and a second file with a point at position 0 of N 1,3.
    for (int i = 0; i < 11; ++i)
        b[32 + i] = std::uint8_t('a' + i);
    const std::string file = path("B.DBF");
    writeBytes(file, b);
    TXBase t;
    t.SetFilename(file);
    t.Open();
    // The 11 name bytes are filled with a to k and no terminator. Ten characters are taken, in
    // upper case, so the k is dropped and reading stops inside the descriptor. The lookup below
    // ignores case.
    EXPECT_EQ(t.GetFieldName(1), "ABCDEFGHIJ");
    EXPECT_EQ(t.GetFieldNumberFromName("abcdefghij"), 1);
    EXPECT_EQ(t.GetFieldByNumber(1), "a");
    t.Close();

    b = good();
    // Offset 11 of a descriptor is the type and 17 the decimals. Nine decimals cannot fit in four
    // bytes, yet the table opens.
    b[32 + 11] = 'N', b[32 + 17] = 9; // 9 decimals in a field of 4
    writeBytes(file, b);
    ErrorLog log;
    log.attach(t);
    t.Open();
    t.PutFieldByNumber(1, "1.5");
    // The mismatch is logged as code 21, not thrown, and 1.5 is stored right-aligned in its four
    // bytes.
    EXPECT_TRUE(log.has(21));
    EXPECT_EQ(t.GetFieldByNumber(1), " 1.5");
}

} // namespace
