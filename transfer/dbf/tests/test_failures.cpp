// Failing writes (full disk, read-only files) and what another reader sees.
#include "helpers.h"

#include <algorithm>
#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbftest;
using vesk::EXBaseException;
using vesk::TXBase;

namespace {

// Runs `body` in a child process (its limits and identity stay there) and
// returns its exit status, or -1 when it did not exit normally.
int inChild(const std::function<int()> &body)
{
    pid_t pid = fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        _exit(code);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The file may not grow beyond `bytes`; a write past it fails instead of killing.
void limitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &lim);
}

class Failures : public TempDir {
protected:
    // K N5, T C20: records of 26 bytes after a header of 97.
    std::string table(const std::vector<std::vector<std::string>> &rows = {})
    {
        const std::string file = path("F.DBF");
        makeTable(file, {"K=N5", "T=C20"}, rows);
        return file;
    }
};

TEST_F(Failures, FullDiskNeverCountsARecordThatIsNotThere)
{
    const std::string file = table();
    // Room for 10 records and half of the 11th.
    int appended = inChild([&] {
        limitFileSize(97 + 26 * 10 + 13);
        TXBase t;
        t.SetFilename(file);
        t.Open();
        int n = 0;
        try {
            for (; n < 50; ++n) {
                t.AppendBlank();
                t.PutFieldByName("K", std::int64_t(n + 1));
                t.PutFieldByName("T", "row " + std::to_string(n + 1));
                t.Post();
            }
        } catch (const EXBaseException &e) {
            if (std::string(e.what()).rfind("ERROR:55 *", 0) != 0 || t.RecordCount() != std::uint32_t(n))
                return 97;
            t.Close();
        }
        return n;
    });
    ASSERT_EQ(appended, 10);

    auto bytes = readBytes(file);
    EXPECT_EQ(u32(bytes, 4), 10u);
    EXPECT_EQ(bytes.size(), 97u + 26u * 10u); // the half record was cut off again
    TXBase r;
    r.SetFilename(file);
    r.Open();
    std::uint32_t k = 0;
    for (r.GotoBOF(); !r.Eof(); r.GotoNext())
        EXPECT_EQ(r.GetFieldInt("K"), ++k);
    EXPECT_EQ(k, 10u);
    // The table takes records again once there is room.
    r.AppendBlank();
    r.PutFieldByName("K", std::int64_t(11));
    r.Post();
    r.Close();
    EXPECT_EQ(u32(readBytes(file), 4), 11u);
}

TEST_F(Failures, FailedCopyLeavesNoHalfFile)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 40; ++i)
        rows.push_back({std::to_string(i), "copy me"});
    const std::string file = table(rows);
    const std::string copy = path("C.DBF");
    writeBytes(copy, {'o', 'l', 'd'});

    int code = inChild([&] {
        TXBase t;
        t.SetFilename(file);
        t.Open();
        limitFileSize(97 + 26 * 5);
        try {
            t.DBFCopyFile(copy, 0, true);
        } catch (const EXBaseException &) {
            return 1;
        }
        return 0;
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(readBytes(copy), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(dir))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"C.DBF", "F.DBF"}));

    // Without a limit the copy replaces the old file whole.
    TXBase t;
    t.SetFilename(file);
    t.Open();
    ASSERT_TRUE(t.DBFCopyFile(copy, 0, true));
    auto b = readBytes(copy);
    EXPECT_EQ(u32(b, 4), 40u);
    EXPECT_EQ(b.size(), 97u + 26u * 40u);
}

TEST_F(Failures, PostedRecordsAreOnDiskForASecondReader)
{
    const std::string file = table({{"1", "first"}});
    TXBase w;
    w.SetFilename(file);
    w.Open();
    auto seen = [&] {
        TXBase r;
        r.SetFilename(file);
        r.Open();
        std::vector<std::string> out;
        for (r.GotoBOF(); !r.Eof(); r.GotoNext())
            out.push_back(r.GetFieldByName("T"));
        r.Close();
        return out;
    };
    w.AppendBlank();
    EXPECT_EQ(seen(), (std::vector<std::string>{"first", ""})); // counted at append
    w.PutFieldByName("T", "second");
    EXPECT_EQ(seen(), (std::vector<std::string>{"first", ""})); // not posted yet
    w.Post();
    EXPECT_EQ(seen(), (std::vector<std::string>{"first", "second"}));
    w.GotoBOF();
    w.PutFieldByName("T", "changed");
    w.Post();
    EXPECT_EQ(seen(), (std::vector<std::string>{"changed", "second"}));
    w.Close();
}

TEST_F(Failures, ReadOnlyFileOpensForReading)
{
    const std::string file = table({{"1", "one"}, {"2", "two"}});
    const auto before = readBytes(file);
    ::chmod(dir.c_str(), 0755);
    ::chmod(file.c_str(), 0444);
    int code = inChild([&] {
        // Root may write any file: read as somebody else.
        if (geteuid() == 0 && setuid(65534) != 0)
            return 90;
        TXBase t;
        t.SetFilename(file);
        t.Open();
        std::string texts;
        for (t.GotoBOF(); !t.Eof(); t.GotoNext())
            texts += t.GetFieldByName("T") + ";";
        if (texts != "one;two;")
            return 91;
        t.GotoBOF();
        t.PutFieldByName("T", "nope");
        try {
            t.Post();
            return 92;
        } catch (const EXBaseException &e) {
            if (std::string(e.what()).rfind("ERROR:54 *", 0) != 0)
                return 93;
        }
        try {
            t.AppendBlank();
            return 94;
        } catch (const EXBaseException &e) {
            if (std::string(e.what()).rfind("ERROR:55 *", 0) != 0 || t.RecordCount() != 2)
                return 95;
        }
        t.SetAutoUpDate(false);
        t.Close();
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readBytes(file), before);
}

// Appending writes each posted record with a blank one after it, which the
// next append takes: the file ends with that blank while the table is open
// (also after a crash) and exactly after the last record once it is closed.
TEST_F(Failures, AppendsLeaveNoBlankBehindAndLoseNothingInACrash)
{
    const std::string file = table({{"1", "first"}});
    const std::size_t header = 97, rec = 26;
    auto fill = [](TXBase &t, int from, int to) {
        for (int k = from; k <= to; ++k) {
            t.AppendBlank();
            t.PutFieldByName("K", std::int64_t(k));
            t.PutFieldByName("T", "row " + std::to_string(k));
            t.Post();
        }
    };
    auto rows = [&] {
        TXBase r;
        r.SetFilename(file);
        r.Open();
        std::vector<std::string> out;
        for (r.GotoBOF(); !r.Eof(); r.GotoNext())
            out.push_back(std::to_string(r.GetFieldInt("K")) + ":" + r.GetFieldByName("T"));
        r.Close();
        return out;
    };
    // A crash after five posts: the five records are there, and the blank after them.
    ASSERT_EQ(inChild([&] {
                  TXBase t;
                  t.SetFilename(file);
                  t.Open();
                  fill(t, 2, 6);
                  _exit(0);
                  return 1;
              }),
              0);
    auto bytes = readBytes(file);
    EXPECT_EQ(u32(bytes, 4), 6u);
    ASSERT_EQ(bytes.size(), header + 7 * rec);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - rec, bytes.end()), std::vector<std::uint8_t>(rec, ' '));
    EXPECT_EQ(rows(), (std::vector<std::string>{"1:first", "2:row 2", "3:row 3", "4:row 4", "5:row 5", "6:row 6"}));

    // Appending again takes up where the crash left; closing cuts the blank.
    {
        TXBase t;
        t.SetFilename(file);
        t.Open();
        fill(t, 7, 8);
        EXPECT_EQ(readBytes(file).size(), header + 9 * rec);
        EXPECT_EQ(rows().size(), 8u);
        t.Close();
    }
    EXPECT_EQ(readBytes(file).size(), header + 8 * rec);

    // The same bytes as one writer that never crashed.
    const std::string other = path("O.DBF");
    makeTable(other, {"K=N5", "T=C20"}, {{"1", "first"}});
    {
        TXBase t;
        t.SetFilename(other);
        t.Open();
        fill(t, 2, 8);
        // Destroyed without a close: the blank goes all the same.
    }
    EXPECT_EQ(readBytes(other), readBytes(file));

    // An append refused by its handler takes the blank with it; so do a pack and a zap.
    {
        TXBase t;
        t.SetFilename(file);
        t.Open();
        fill(t, 9, 9);
        t.OnAppended = [](TXBase &s) {
            s.PutFieldByName("T", "refused");
            s.Post();
            throw std::runtime_error("no");
        };
        EXPECT_THROW(t.AppendBlank(), EXBaseException);
        EXPECT_EQ(t.RecordCount(), 9u);
        EXPECT_EQ(readBytes(file).size(), header + 9 * rec);
        t.OnAppended = nullptr;
        fill(t, 10, 10);
        t.GotoRecord(2);
        t.SetDeleted(true);
        t.Post();
        EXPECT_EQ(t.DBFPack(), 10u);
        EXPECT_EQ(t.RecordCount(), 9u);
        fill(t, 11, 11);
        t.Close();
        EXPECT_EQ(rows(), (std::vector<std::string>{"1:first", "3:row 3", "4:row 4", "5:row 5", "6:row 6", "7:row 7",
                                                    "8:row 8", "9:row 9", "10:row 10", "11:row 11"}));
        EXPECT_EQ(u32(readBytes(file), 4), 10u);
        t.Open();
        fill(t, 12, 12);
        EXPECT_TRUE(t.DBFZap(0));
        t.Close();
        EXPECT_EQ(readBytes(file).size(), header);
    }
}

} // namespace
