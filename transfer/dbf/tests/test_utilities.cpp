/*
 * Checks the table operations around plain reading and writing: field information, typed getters
 * and setters, copying, packing and memo texts. Utilities tests build a small table in a temporary
 * directory, work on it through TXBase and compare the results with the stored bytes or with
 * keys(), which reads the file again through a second object. The table is closed before that
 * where changes have to be on disk. Memo tests start from a table whose field 1 is a memo and
 * check how texts are placed in the 512-byte blocks of the file beside it. Some misuse is only
 * logged, so an ErrorLog is attached where its codes matter; other misuse throws.
 */
#include "helpers.h"

#include <cmath>

using namespace dbftest;
using vesk::EXBaseException;
using vesk::TFieldType;
using vesk::TXBase;

namespace {

class Utilities : public TempDir {
protected:
    // Five records K = 1..5; `deleted` lists those flagged "*".
    std::string fiveRecords(std::vector<int> deleted)
    {
        // Three bytes of K, four of T and the flag make records of 8 bytes after a 97-byte header.
        // The size checks below rest on these numbers.
        const std::string file = path("F.DBF");
        makeTable(file, {"K=N3", "T=C4"}, {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}});
        TXBase t;
        t.SetFilename(file);
        t.Open();
        for (int r : deleted) {
            t.GotoRecord(std::uint32_t(r));
            t.SetDeleted(true);
        }
        t.Close();
        return file;
    }
    // Every record as stored, deleted ones too.
    std::vector<std::int64_t> keys(const std::string &file)
    {
        TXBase t;
        // Set before Open, because Open already looks for the first visible record and would pass
        // over a deleted one.
        t.SetSkipDeleted(false);
        t.SetFilename(file);
        t.Open();
        std::vector<std::int64_t> out;
        for (t.GotoBOF(); !t.Eof(); t.GotoNext())
            out.push_back(t.GetFieldInt("K"));
        return out;
    }
};

TEST_F(Utilities, FieldInformation)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"KODA=C10", "ZNESEK=N12,2", "DATUM=D", "OK=L", "OPIS=M"}, {});
    TXBase t;
    ErrorLog log;
    t.SetFilename(file);
    t.Open();
    // The order matches the field list above. Field numbers start at 1, hence i - 1 when the array
    // is read.
    const TFieldType types[] = {TFieldType::xbfChar, TFieldType::xbfNumber, TFieldType::xbfDate,
                                TFieldType::xbfLogic, TFieldType::xbfMemo};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(t.GetFieldType(i), types[i - 1]);
    EXPECT_EQ(t.GetFieldName(2), "ZNESEK");
    EXPECT_EQ(t.GetFieldDecimals(2), 2);
    // A D field has 8 bytes without being given a size.
    EXPECT_EQ(t.GetFieldSize(3), 8);

    // Attached after the valid calls, and messages[0] is checked below, so the first bad call has
    // to be the one with field 0. A wrong number does not throw here: the getters answer with an
    // empty text, a blank, 0 or the unknown type.
    log.attach(t);
    EXPECT_EQ(t.GetFieldName(0), "");
    EXPECT_EQ(t.GetFieldType(6), TFieldType::xbfUnknown);
    EXPECT_EQ(t.GetFieldTypeChar(-1), ' ');
    EXPECT_EQ(t.GetFieldSize(9), 0);
    EXPECT_EQ(t.GetFieldDecimals(9), 0);
    EXPECT_EQ(t.GetFieldByNumber(9), "");
    for (int code : {6, 7, 8, 9, 12})
        EXPECT_TRUE(log.has(code)) << code;
    EXPECT_NE(log.messages[0].find("Bad FIELD number   # 0\r on File "), std::string::npos);
}

TEST_F(Utilities, TypedGetters)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"I=N8", "F=N10,3", "C=C6"}, {{"  -17", "  1234.500", "x12"}, {"", "", "12 3"}});
    TXBase t;
    t.SetFilename(file);
    t.Open();
    EXPECT_EQ(t.GetFieldInt("I"), -17);
    EXPECT_DOUBLE_EQ(t.GetFieldNum("F"), 1234.5);
    // The whole text must be a number: x12 gives 0, and so does 12 3 in the second record, not 12.
    // Blank number fields give 0 as well.
    EXPECT_EQ(t.GetFieldInt("C"), 0);
    EXPECT_EQ(t.GetFieldStr("C"), "x12");
    t.GotoNext();
    EXPECT_EQ(t.GetFieldInt("I"), 0);
    EXPECT_EQ(t.GetFieldNum("F"), 0);
    EXPECT_EQ(t.GetFieldInt("C"), 0);
    EXPECT_EQ(t.GetFieldNum("C"), 0);
}

TEST_F(Utilities, NumberSetters)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"A=N10,3", "B=N12,2", "I=N5"}, {{}});
    TXBase t;
    ErrorLog log;
    t.SetFilename(file);
    t.Open();
    // UpdFieldNum rounds to the field's own decimals, here 3, and aligns right in its width of 10.
    t.UpdFieldNum("A", 3.14159);
    EXPECT_EQ(t.GetFieldByName("A"), "     3.142");
    t.UpdFieldNum2D("B", -2.5);
    EXPECT_EQ(t.GetFieldByName("B"), "       -2.50");
    // The 5D form writes five decimals even in a field declared with two. Infinity has no digits
    // to store and becomes zero.
    t.UpdFieldNum5D("B", 1.0 / 0.0);
    EXPECT_EQ(t.GetFieldByName("B"), "     0.00000");
    // Not-a-number becomes zero too, written with two decimals although A has three.
    t.UpdFieldNum("A", std::nan(""));
    EXPECT_EQ(t.GetFieldByName("A"), "      0.00");
    t.UpdFieldInt("I", 77);
    EXPECT_EQ(t.GetFieldByName("I"), "   77");
    log.attach(t);
    // An unknown field name is logged as code 14 and does not throw.
    t.UpdFieldNum("NONE", 1);
    EXPECT_TRUE(log.has(14));
}

TEST_F(Utilities, DatesInTheSetOrder)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"D=D"}, {{}});
    TXBase t;
    t.SetFilename(file);
    t.Open();
    // UpdFieldDat puts parts into range instead of refusing them, unlike PutFieldByName. With
    // order D, 32.13.2024 becomes day 31 of month 12, a missing year becomes 0000, and 24 stays
    // year 0024 with no century added. Day and month 0 are raised to 1, 99999 ends as 9999, and
    // the x before a number is ignored.
    struct Case {
        char order;
        std::string typed, stored;
    } cases[] = {
        {'D', "5.3.2024", "20240305"}, {'D', "32.13.2024", "20241231"}, {'D', "5.3", "00000305"},
        {'D', "x5/3/24", "00240305"},  {'M', "3-5-2024", "20240305"},   {'Y', "2024-03-05", "20240305"},
        {'Q', "0.0.99999", "99990101"}, {'d', "", "00000101"},
    };
    for (const auto &c : cases) {
        t.DateOrder = c.order;
        t.UpdFieldDat("D", c.typed);
        EXPECT_EQ(t.GetFieldByName("D"), c.stored) << c.order << ' ' << c.typed;
    }
    // Stored in the field's own form, so what is shown below depends only on the order and
    // separator set there.
    t.PutFieldByName("D", "20240305");
    // A blank separator is shown as a slash, as in the last case.
    struct Shown {
        char order, sep;
        std::string text;
    } shown[] = {{'Y', '-', "2024-03-05"}, {'D', '.', "05.03.2024"}, {'M', '/', "03/05/2024"}, {'D', ' ', "05/03/2024"}};
    for (const auto &s : shown) {
        t.DateOrder = s.order;
        t.DateSeparator = s.sep;
        EXPECT_EQ(t.GetFieldDat("D"), s.text);
    }
}

TEST_F(Utilities, PrevEofRefreshAndDeleted)
{
    const std::string file = fiveRecords({});
    TXBase t;
    t.SetFilename(file);
    t.Open();
    // The last record is still a record, so Eof stays false after this.
    t.GotoEOF();
    EXPECT_EQ(t.Recno(), 5u);
    EXPECT_FALSE(t.Eof());
    t.GotoRecord(1);
    t.GotoPrev();
    EXPECT_EQ(t.Recno(), 0u);
    EXPECT_TRUE(t.Bof());
    t.GotoRecord(2);
    t.PutFieldByName("T", "zz");
    // Reads the record again and so drops the change that was never posted: T is b, not zz.
    t.RefreshRecord();
    EXPECT_EQ(t.GetFieldByName("T"), "b");
    EXPECT_FALSE(t.Deleted());
    bool allow = false;
    // The handler holds allow by reference, so setting the variable later changes its answer
    // without attaching it again.
    t.OnDeleting = [&](TXBase &, bool &allowed) { allowed = allow; };
    t.SetDeleted(true);
    EXPECT_FALSE(t.Deleted());
    allow = true;
    t.SetDeleted(true);
    EXPECT_TRUE(t.Deleted());
    char buf[16] = {};
    // The result is the record length, 8, not the buffer's 16. The bytes are the flag, K
    // right-aligned and T padded, and the flag set just above is already among them.
    EXPECT_EQ(t.DBFReadRecordToBuffer(buf, 16), 8);
    EXPECT_EQ(std::string(buf, 8), "*  2b   ");
    t.Close();
    // A closed table answers Deleted with false, but refreshing a record that is not there throws.
    EXPECT_FALSE(t.Deleted());
    EXPECT_THROW(t.RefreshRecord(), EXBaseException);
}

TEST_F(Utilities, ExtractAndCopyStruct)
{
    const std::string file = path("T.DBF");
    makeTable(file, {"KODA=C10", "ZNESEK=N12,2"}, {{"x", "1.00"}});
    TXBase t;
    std::vector<std::string> list{"stale"};
    // With no table open, or with no list to fill, the answer is false and nothing is thrown.
    EXPECT_FALSE(t.DBFExtractStruct(&list, false));
    t.SetFilename(file);
    t.Open();
    EXPECT_FALSE(t.DBFExtractStruct(nullptr, false));
    // The list is replaced, not added to, so the stale entry is gone.
    ASSERT_TRUE(t.DBFExtractStruct(&list, false));
    EXPECT_EQ(list, (std::vector<std::string>{"KODA=C10,0", "ZNESEK=N12,2"}));
    // The second argument asks for fixed columns: names padded to ten, sizes and decimals with
    // zeros to three digits.
    ASSERT_TRUE(t.DBFExtractStruct(&list, true));
    EXPECT_EQ(list, (std::vector<std::string>{"KODA      =C010,000", "ZNESEK    =N012,002"}));

    const std::string copy = path("COPY");
    // The name has no extension; .DBF is added to it.
    ASSERT_TRUE(t.DBFCopyStruct(copy));
    auto a = readBytes(file), b = readBytes(copy + ".DBF");
    // 32 + 2 × 32 + 1 = 97 bytes: header and descriptors with no record. The comparison starts at
    // 32 because the first 32 bytes hold the record count, 1 in the source and 0 in the copy.
    ASSERT_EQ(b.size(), 97u);
    EXPECT_EQ(std::vector<std::uint8_t>(a.begin() + 32, a.begin() + 97),
              std::vector<std::uint8_t>(b.begin() + 32, b.end()));
}

TEST_F(Utilities, CopyFile)
{
    const std::string file = fiveRecords({2, 4});
    TXBase t;
    EXPECT_THROW(t.DBFCopyFile(path("C.DBF"), 0, false), EXBaseException);
    t.SetFilename(file);
    t.Open();
    struct Case {
        // Count 0 means all, and one larger than the table stops at its end. It counts records
        // copied, not records read: 2 without deleted ones gives 1 and 3, though 2 lies between
        // them.
        std::int64_t count;
        bool deleted;
        std::vector<std::int64_t> keys;
    } cases[] = {{0, false, {1, 3, 5}}, {0, true, {1, 2, 3, 4, 5}}, {2, false, {1, 3}}, {9, true, {1, 2, 3, 4, 5}}};
    for (const auto &c : cases) {
        const std::string copy = path("C.DBF");
        ASSERT_TRUE(t.DBFCopyFile(copy, c.count, c.deleted));
        EXPECT_EQ(keys(copy), c.keys);
        auto b = readBytes(copy);
        // The header's count and the file length must both fit what was copied, or the copy would
        // not open.
        EXPECT_EQ(u32(b, 4), c.keys.size());
        EXPECT_EQ(b.size(), 97u + 8u * c.keys.size());
    }
    EXPECT_THROW(t.DBFCopyFile(file, 0, true), EXBaseException); // never onto itself
    EXPECT_EQ(keys(file).size(), 5u);
}

TEST_F(Utilities, PackRemovesDeletedRecordsInPlace)
{
    const std::string file = fiveRecords({2, 4});
    const auto before = readBytes(file).size();
    TXBase t;
    t.SetFilename(file);
    t.Open();
    t.GotoRecord(1);
    t.PutFieldByName("T", "new"); // a pending change is posted first
    // The result is the number of records before packing, 5, not the 3 that stay. The table then
    // stands on no record.
    EXPECT_EQ(t.DBFPack(), 5u);
    EXPECT_EQ(t.RecordCount(), 3u);
    EXPECT_EQ(t.Recno(), 0u);
    t.Close();
    // The file keeps its 137 bytes although three records need only 121. The shorter count in the
    // header ends the reading, and a file longer than its header asks for still opens.
    EXPECT_EQ(readBytes(file).size(), before);
    EXPECT_EQ(keys(file), (std::vector<std::int64_t>{1, 3, 5}));
    t.Open();
    // The change to record 1 was never posted by hand, so finding it here shows that packing wrote
    // it.
    EXPECT_EQ(t.GetFieldByName("T"), "new");
}

TEST_F(Utilities, PackOfManyRecords)
{
    const std::string file = path("P.DBF");
    ASSERT_TRUE(TXBase().DBFCreate(file, {"K=N8", "T=C200"}));
    TXBase t;
    t.SetFilename(file);
    t.Open();
    // 4000 records of 209 bytes are 836,000 bytes, far more than the five-record table moves.
    // Every third is deleted, 1333 in all, which leaves 2667.
    for (int i = 1; i <= 4000; ++i) {
        t.AppendBlank();
        t.PutFieldByName("K", std::int64_t(i));
        t.SetDeleted(i % 3 == 0);
        t.Post();
    }
    EXPECT_EQ(t.DBFPack(), 4000u);
    t.Close();
    auto k = keys(file);
    ASSERT_EQ(k.size(), 2667u);
    // Each pair of kept keys is followed by a gap, which i / 2 counts: i = 0 to 4 gives 1, 2, 4,
    // 5, 7.
    for (std::size_t i = 0; i < k.size(); ++i)
        ASSERT_EQ(k[i], std::int64_t(i + i / 2 + 1));
}

class Memo : public TempDir {
protected:
    // A table announcing a memo file, and an empty memo file (header only).
    void SetUp() override
    {
        TempDir::SetUp();
        table = path("M.DBF");
        makeTable(table, {"OPIS=M", "KODA=C4"}, {{"", "a"}, {"", "b"}});
        announceMemo(table, path("M.DBT"));
    }
    std::string table;
};

TEST_F(Memo, TextsDoNotOverwriteEachOther)
{
    // 1500 bytes and the end mark need three 512-byte blocks, so the next text must start at block
    // 4 and not at 2.
    const std::string longText(1500, 'L');
    {
        TXBase t;
        t.SetFilename(table);
        t.Open();
        t.UpdateMemoData(1, longText);
        t.GotoNext();
        t.UpdateMemoData(1, "kratko");
        t.Close();
    }
    // The table was closed first, so the next free block is in the memo file's header by now.
    auto memo = readBytes(path("M.DBT"));
    EXPECT_EQ(u32(memo, 0), 5u); // 1 + 3 blocks + 1 block, written back
    TXBase t;
    t.SetFilename(table);
    t.Open();
    EXPECT_EQ(t.GetFieldByName("OPIS"), "         1");
    // GetMemoData takes a block number, while UpdateMemoData takes a field number. The 1 in each
    // call below means different things.
    EXPECT_EQ(t.GetMemoData(std::uint32_t(t.GetFieldInt("OPIS"))), longText);
    t.GotoNext();
    EXPECT_EQ(t.GetFieldInt("OPIS"), 4);
    EXPECT_EQ(t.GetMemoData(4), "kratko");
    // A new text for record 2 goes to the end, block 5, and is not written over its old block 4.
    t.UpdateMemoData(1, "tretji");
    EXPECT_EQ(t.GetFieldInt("OPIS"), 5);
    EXPECT_EQ(t.GetMemoData(1), longText);
}

TEST_F(Memo, ReadsTextsOfOtherWriters)
{
    std::vector<std::uint8_t> memo(512, 0);
    memo[0] = 4;
    // 511 letters put the first end byte at the end of block 1 and the second at the start of
    // block 2. A reader that looks for the pair inside one block misses it.
    std::vector<std::uint8_t> a(511, 'a'); // terminator split across two pieces
    a.insert(a.end(), {0x1A, 0x1A});
    a.resize(1024, 0);
    memo.insert(memo.end(), a.begin(), a.end());
    // This starts at byte 1536, block 3, and the file ends with it, not filled up to a whole
    // block. 0x8D before a line feed becomes a plain return, while 0x8A is the letter Š and must
    // stay one.
    std::vector<std::uint8_t> b = {'x', 0x8D, 0x0A, 'y', 0x8A, 0x1A}; // soft return, a single end byte
    memo.insert(memo.end(), b.begin(), b.end());
    writeBytes(path("m.dbt"), memo);
    // Only the lower-case m.dbt is left, so the memo name has to follow the table's lower-case
    // extension.
    std::filesystem::remove(path("M.DBT"));
    std::filesystem::rename(table, path("m.dbf"));
    TXBase t;
    t.SetFilename(path("m.dbf"));
    t.Open();
    EXPECT_EQ(t.GetMemoData(1), std::string(511, 'a'));
    EXPECT_EQ(t.GetMemoData(3), "x\r\ny\u0160");
}

TEST_F(Memo, MissingOrDamagedMemoFile)
{
    {
        TXBase t;
        ErrorLog log;
        t.SetFilename(table);
        t.Open();
        log.attach(t);
        // Field 3 does not exist in this table of two. That is logged as code 11, not thrown.
        t.UpdateMemoData(3, "x");
        EXPECT_TRUE(log.has(11));
    }
    std::vector<std::uint8_t> head(512, 0);
    // The next free block becomes 0x7FFFFFFF, about a terabyte into a file of 512 bytes. The table
    // opens, but writing there must throw and leave the file at its size.
    head[0] = 0xFF, head[1] = 0xFF, head[2] = 0xFF, head[3] = 0x7F;
    writeBytes(path("M.DBT"), head);
    {
        TXBase t;
        t.SetFilename(table);
        t.Open();
        EXPECT_THROW(t.UpdateMemoData(1, "x"), EXBaseException);
    }
    EXPECT_EQ(readBytes(path("M.DBT")).size(), 512u);
    std::filesystem::remove(path("M.DBT"));
    TXBase t;
    t.SetFilename(table);
    EXPECT_THROW(t.Open(), EXBaseException);
    EXPECT_FALSE(t.Active());
}

TEST_F(Memo, MemoNameUsesTheLastPathComponent)
{
    // The directory name has a point in it. Replacing the extension from the first point of the
    // path would look for the memo file beside v1 instead of inside the directory.
    std::filesystem::create_directory(dir / "v1.2");
    std::filesystem::rename(table, path("v1.2/M.DBF"));
    std::filesystem::rename(path("M.DBT"), path("v1.2/M.DBT"));
    TXBase t;
    t.SetFilename(path("v1.2/M.DBF"));
    t.Open();
    t.UpdateMemoData(1, "ok");
    EXPECT_EQ(t.GetMemoData(1), "ok");
}

} // namespace
