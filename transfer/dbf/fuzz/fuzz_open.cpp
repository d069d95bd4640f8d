// libFuzzer target: open and walk an arbitrary table file (and memo file).
#include "transfer/dbf/dbfValues.h"
#include "transfer/dbf/xbase.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process id keeps fuzzers running side by side off each other's files.
std::string tempBase()
{
    static std::string base = [] {
        const char *dir = std::getenv("TMPDIR");
        return std::string(dir ? dir : "/tmp") + "/dbf_fuzz_" + std::to_string(::getpid());
    }();
    return base;
}

void writeFile(const std::string &name, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(name.c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// A missing file gives -1, which passes the size checks at the end.
long long fileSize(const std::string &name)
{
    struct stat st{};
    return ::stat(name.c_str(), &st) == 0 ? st.st_size : -1;
}

// Swallows the table's own exception only; any other one escapes and stops the fuzzer as a
// finding.
template <class F> void guarded(F f)
{
    try {
        f();
    } catch (const vesk::EXBaseException &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string dbf = tempBase() + ".DBF", dbt = tempBase() + ".DBT", copy = tempBase() + "_C.DBF";
    writeFile(dbf, data, size);
    // The memo file is the tail of the input, so both files vary.
    size_t memoAt = size / 2;
    // The table gets the whole input and the memo file its second half again: of 5 bytes, the memo
    // file holds the last 3.
    writeFile(dbt, data + memoAt, size - memoAt);
    const long long dbfBefore = (long long)size, dbtBefore = (long long)(size - memoAt);

    vesk::TXBase t;
    t.SetFilename(dbf);
    bool open = false;
    try {
        t.Open();
        open = true;
    } catch (const vesk::EXBaseException &) {
        // Open may throw with the table already active, so it is closed here before the next
        // input.
        if (t.Active())
            guarded([&] { t.Close(); });
    }
    if (open) {
        guarded([&] {
            int seen = 0;
            // The cap bounds the time spent on one input, whatever number of records the table
            // reports.
            for (t.GotoBOF(); !t.Eof() && seen < 200; t.GotoNext(), ++seen) {
                for (int i = 1; i <= t.FieldCount(); ++i) {
                    std::string name = t.GetFieldName(i);
                    (void)t.GetFieldByNumber(i);
                    (void)t.GetFieldByName(name);
                    (void)t.GetFieldInt(name);
                    (void)t.GetFieldNum(name);
                    (void)t.GetFieldDat(name);
                    // Has its own guard, so a bad memo does not end the walk over the other
                    // fields.
                    if (t.GetFieldType(i) == vesk::TFieldType::xbfMemo)
                        guarded([&] { (void)t.GetMemoField(i); });
                    // Every text goes to every reader regardless of the field's type, so they also
                    // meet bytes that were never meant for them.
                    std::string text = t.GetFieldByNumber(i), canonical;
                    vesk::dbfv::Date d;
                    bool logical = false;
                    (void)vesk::dbfv::readNumber(text, canonical);
                    (void)vesk::dbfv::readDate(text, d);
                    (void)vesk::dbfv::parseDateText(text, d);
                    (void)vesk::dbfv::readLogical(text, logical);
                }
                (void)t.Deleted();
            }
        });
        guarded([&] {
            t.GotoBOF();
            // Odd fields get a number and even ones a date with a time, whatever their type. Each
            // put is guarded, so one refusal does not keep the rest from being tried.
            for (int i = 1; i <= t.FieldCount(); ++i)
                guarded([&] { t.PutFieldByNumber(i, i % 2 ? "12.5" : "05.03.2024 10:00:00"); });
            t.Post();
            t.SetSearchField(t.GetFieldName(1));
            (void)t.Seek("12.5", true);
        });
        guarded([&] {
            t.AppendBlank();
            if (t.FieldCount() > 0 && t.GetFieldType(1) == vesk::TFieldType::xbfMemo)
                t.UpdateMemoData(1, "memo text");
            t.Post();
        });
        // Runs after the changes above, so the copy is taken from a table that has already been
        // written to.
        guarded([&] {
            std::vector<std::string> list;
            t.DBFExtractStruct(&list, true);
            t.GotoPrev();
            t.GotoEOF();
            t.SetDeleted(true);
            t.DBFCopyFile(copy, 0, false);
        });
        guarded([&] { t.DBFPack(); });
        guarded([&] { t.Close(); });
    }
    // Writes stay inside the files: at most one appended record and one memo.
    if (fileSize(dbf) > dbfBefore + 2 * vesk::TXBase::MaxRecordLen)
        std::abort();
    if (fileSize(dbt) > dbtBefore + 1024 + 16)
        std::abort();
    // The table and memo files may stay, since the next input overwrites them; the copy goes, so
    // that each input starts without one.
    std::remove(copy.c_str());
    return 0;
}
