#pragma once
#include "transfer/dbf/xbase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dbftest {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "dbf_test_XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string &name) const { return (dir / name).string(); }

    fs::path dir;
};

inline std::vector<std::uint8_t> readBytes(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string &file, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::uint32_t u32(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
inline std::uint16_t u16(const std::vector<std::uint8_t> &b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }

// Marks `dbf` as a table with a memo file and writes that file empty (its
// next free block is 1).
inline void announceMemo(const std::string &dbf, const std::string &dbt)
{
    auto b = readBytes(dbf);
    b[0] = 0x83;
    writeBytes(dbf, b);
    std::vector<std::uint8_t> head(512, 0);
    head[0] = 1;
    writeBytes(dbt, head);
}

// Creates `file` from definition lines and appends one record per row (values by field order).
inline void makeTable(const std::string &file, const std::vector<std::string> &defs,
                      const std::vector<std::vector<std::string>> &rows)
{
    vesk::TXBase t;
    ASSERT_TRUE(t.DBFCreate(file, defs));
    t.SetFilename(file);
    t.Open();
    for (const auto &row : rows) {
        t.AppendBlank();
        for (std::size_t i = 0; i < row.size(); ++i)
            t.PutFieldByNumber(int(i + 1), row[i]);
        t.Post();
    }
    t.Close();
}

// Collects the messages of the debugging mode, where no error raises.
struct ErrorLog {
    std::vector<std::string> messages;
    void attach(vesk::TXBase &t)
    {
        t.SetDebugErr(true);
        t.OnDebugMessage = [this](const std::string &m) { messages.push_back(m); };
    }
    bool has(int code) const
    {
        std::string head = "ERROR:" + std::to_string(code) + " *";
        for (const auto &m : messages)
            if (m.rfind(head, 0) == 0)
                return true;
        return false;
    }
};

} // namespace dbftest
