// Writes, then reads every field of every record of a table of 20 mixed fields,
// with TXBase and with shapelib's DBF functions; prints records per second.
// Usage: bench_dbf [records] [directory]
#include "transfer/dbf/xbase.h"

#include <shapefil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum Kind { Char, Int, Num, Date, Logic };
struct Def {
    const char *name;
    Kind kind;
    int size, decimals;
};
const Def kFields[20] = {
    {"KODA", Char, 10, 0},     {"NAZIV", Char, 40, 0},   {"ZNESEK", Num, 12, 2},  {"KOLICINA", Int, 8, 0},
    {"DATUM", Date, 8, 0},     {"OK", Logic, 1, 0},      {"ULICA", Char, 30, 0},  {"POSTA", Int, 4, 0},
    {"KRAJ", Char, 20, 0},     {"CENA", Num, 10, 3},     {"DDV", Num, 6, 2},      {"KONTO", Char, 6, 0},
    {"VALUTA", Date, 8, 0},    {"PLACANO", Logic, 1, 0}, {"OPOMBA", Char, 60, 0}, {"STEVEC", Int, 10, 0},
    {"TECAJ", Num, 15, 6},     {"SIFRA", Char, 12, 0},   {"ROK", Int, 3, 0},      {"OZNAKA", Char, 2, 0},
};
constexpr int kPool = 997;

// Values prepared once, so both engines get the same inputs for free.
struct Values {
    std::vector<std::string> text[20];
    std::vector<long long> ints[20];
    std::vector<double> nums[20];
    Values()
    {
        for (int f = 0; f < 20; ++f)
            for (int i = 0; i < kPool; ++i) {
                const Def &d = kFields[f];
                std::string s;
                if (d.kind == Char)
                    s.append(d.name).append(1, ' ').append(std::to_string(i * 7919 % 100000));
                else if (d.kind == Date)
                    s = std::to_string(19900101 + (i % 30) * 10000 + (i % 12) * 100 + i % 28);
                else if (d.kind == Logic)
                    s.assign(1, i % 3 ? 'T' : 'F');
                s.resize(std::min<std::size_t>(s.size(), std::size_t(d.size)));
                text[f].push_back(s);
                long long mod = 1;
                for (int k = 0; k < d.size - 1; ++k)
                    mod *= 10;
                ints[f].push_back((i * 104729LL) % mod);
                nums[f].push_back(double((i * 7877LL) % 100000) / 100.0);
            }
    }
};

double seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Result {
    double write, read;
    unsigned long long check;
};

Result runTXBase(const std::string &file, long records, const Values &v)
{
    std::vector<std::string> defs;
    for (const Def &d : kFields) {
        char t = d.kind == Char ? 'C' : d.kind == Date ? 'D' : d.kind == Logic ? 'L' : 'N';
        defs.push_back(std::string(d.name) + "=" + t + std::to_string(d.size) + "," + std::to_string(d.decimals));
    }
    Result r{};
    auto t0 = std::chrono::steady_clock::now();
    {
        vesk::TXBase t;
        if (!t.DBFCreate(file, defs))
            std::exit(1);
        t.SetFilename(file);
        t.Open();
        for (long i = 0; i < records; ++i) {
            int p = int(i % kPool);
            t.AppendBlank();
            for (int f = 0; f < 20; ++f) {
                const Def &d = kFields[f];
                if (d.kind == Int)
                    t.UpdFieldInt(d.name, v.ints[f][p]);
                else if (d.kind == Num)
                    t.UpdFieldNum(d.name, v.nums[f][p]);
                else
                    t.PutFieldByNumber(f + 1, v.text[f][p]);
            }
            t.Post();
        }
        t.Close();
    }
    r.write = seconds(t0);
    t0 = std::chrono::steady_clock::now();
    {
        vesk::TXBase t;
        t.SetFilename(file);
        t.Open();
        for (t.GotoBOF(); !t.Eof(); t.GotoNext())
            for (int f = 1; f <= 20; ++f)
                r.check += t.GetFieldByNumber(f).size();
        t.Close();
    }
    r.read = seconds(t0);
    return r;
}

Result runShapelib(const std::string &file, long records, const Values &v)
{
    Result r{};
    auto t0 = std::chrono::steady_clock::now();
    {
        DBFHandle h = DBFCreate(file.c_str());
        if (!h)
            std::exit(1);
        for (const Def &d : kFields) {
            DBFFieldType t = d.kind == Char ? FTString : d.kind == Date ? FTDate : d.kind == Logic ? FTLogical
                             : d.decimals ? FTDouble : FTInteger;
            DBFAddField(h, d.name, t, d.size, d.decimals);
        }
        for (long i = 0; i < records; ++i) {
            int p = int(i % kPool);
            for (int f = 0; f < 20; ++f) {
                const Def &d = kFields[f];
                if (d.kind == Int)
                    DBFWriteIntegerAttribute(h, int(i), f, int(v.ints[f][p]));
                else if (d.kind == Num)
                    DBFWriteDoubleAttribute(h, int(i), f, v.nums[f][p]);
                else if (d.kind == Logic)
                    DBFWriteLogicalAttribute(h, int(i), f, v.text[f][p][0]);
                else
                    DBFWriteStringAttribute(h, int(i), f, v.text[f][p].c_str());
            }
        }
        DBFClose(h);
    }
    r.write = seconds(t0);
    t0 = std::chrono::steady_clock::now();
    {
        DBFHandle h = DBFOpen(file.c_str(), "rb");
        int n = DBFGetRecordCount(h);
        for (int i = 0; i < n; ++i)
            for (int f = 0; f < 20; ++f)
                r.check += std::strlen(DBFReadStringAttribute(h, i, f));
        DBFClose(h);
    }
    r.read = seconds(t0);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::string dir = argc > 2 ? argv[2] : "/tmp";
    Values v;
    std::string ours = dir + "/bench_txbase.dbf", theirs = dir + "/bench_shapelib.dbf";
    Result a = runTXBase(ours, records, v);
    Result b = runShapelib(theirs, records, v);
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    std::printf("%ld records of 20 fields\n", records);
    std::printf("%-10s %15s %15s\n", "", "write rec/s", "read rec/s");
    std::printf("%-10s %15.0f %15.0f\n", "TXBase", records / a.write, records / a.read);
    std::printf("%-10s %15.0f %15.0f\n", "shapelib", records / b.write, records / b.read);
    std::printf("%-10s %15.2f %15.2f\n", "ratio", b.write / a.write, b.read / a.read);
    std::printf("(text bytes read: %llu TXBase, %llu shapelib)\n", a.check, b.check);
    return 0;
}
