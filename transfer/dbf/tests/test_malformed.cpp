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
    // Opening must refuse with error 51 and leave a table that can only be closed.
    void expectRefused(const std::vector<std::uint8_t> &bytes)
    {
        const std::string file = path("B.DBF");
        writeBytes(file, bytes);
        TXBase t;
        t.SetFilename(file);
        try {
            t.Open();
            FAIL() << "opened";
        } catch (const EXBaseException &e) {
            EXPECT_EQ(std::string(e.what()).rfind("ERROR:51 *\rFillHeaderInfo  : HEADER Read Fail   # 32\r", 0), 0u);
        }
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

TEST_F(Malformed, HeadersAreRefused)
{
    const auto g = good();
    struct Case {
        const char *what;
        std::function<void(std::vector<std::uint8_t> &)> damage;
    } cases[] = {
        {"truncated header", [](auto &b) { b.resize(10); }},
        {"empty file", [](auto &b) { b.clear(); }},
        {"129 descriptors", [](auto &b) { b[8] = (32 * 129 + 33) & 0xFF, b[9] = (32 * 129 + 33) >> 8; }},
        {"record length over 4800", [](auto &b) { b[10] = 4801 & 0xFF, b[11] = 4801 >> 8; }},
        {"record length 0", [](auto &b) { b[10] = 0, b[11] = 0; }},
        {"field past the record", [](auto &b) { b[10] = 4; }},
        {"header length below 32", [](auto &b) { b[8] = 16, b[9] = 0; }},
        {"huge field size", [](auto &b) { b[32 + 16] = 255; }},
        {"first record truncated", [](auto &b) { b.resize(66); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto b = g;
        c.damage(b);
        expectRefused(b);
    }
}

TEST_F(Malformed, CountBeyondTheRecordsPresent)
{
    auto b = good();
    b[4] = 0xFF, b[5] = 0xFF, b[6] = 0xFF, b[7] = 0xFF; // claims 4294967295 records
    const std::string file = path("B.DBF");
    writeBytes(file, b);
    TXBase t;
    t.SetFilename(file);
    t.Open();
    EXPECT_EQ(t.GetFieldByName("K"), "a");
    t.GotoRecord(3);
    EXPECT_EQ(t.GetFieldByName("K"), "c");
    EXPECT_THROW(t.GotoNext(), EXBaseException);
    EXPECT_EQ(t.Recno(), 4u);
    try {
        t.AppendBlank();
        FAIL() << "appended";
    } catch (const EXBaseException &e) {
        EXPECT_NE(std::string(e.what()).find("ERROR:55 *"), std::string::npos);
    }
    EXPECT_EQ(t.RecordCount(), 0xFFFFFFFFu);
    t.Close();
    EXPECT_EQ(readBytes(file).size(), b.size()); // nothing written past the end
}

TEST_F(Malformed, RecordCutShortReportsTheRecord)
{
    auto b = good();
    b.resize(b.size() - 2);
    const std::string file = path("B.DBF");
    writeBytes(file, b);
    TXBase t;
    t.SetFilename(file);
    t.Open();
    t.GotoNext();
    try {
        t.GotoNext();
        FAIL() << "read";
    } catch (const EXBaseException &e) {
        EXPECT_NE(std::string(e.what()).find("READBUFFER  Record # 3"), std::string::npos);
    }
    EXPECT_EQ(t.Recno(), 3u);
    EXPECT_EQ(t.GetFieldByName("K"), "c");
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
    EXPECT_EQ(t.GetFieldName(1), "ABCDEFGHIJ");
    EXPECT_EQ(t.GetFieldNumberFromName("abcdefghij"), 1);
    EXPECT_EQ(t.GetFieldByNumber(1), "a");
    t.Close();

    b = good();
    b[32 + 11] = 'N', b[32 + 17] = 9; // 9 decimals in a field of 4
    writeBytes(file, b);
    ErrorLog log;
    log.attach(t);
    t.Open();
    t.PutFieldByNumber(1, "1.5");
    EXPECT_TRUE(log.has(21));
    EXPECT_EQ(t.GetFieldByNumber(1), " 1.5");
}

} // namespace
