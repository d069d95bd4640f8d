// Writes, then reads every field of every record of a table of 20 mixed fields,
// with TXBase and with shapelib's DBF functions (dates written by its date
// writer into date fields, so both files hold the same records; every TXBase
// record written when posted); reads are also set against a plain read of
// the file, and against that read summing every field as the engines'
// readers do (the same work at the floor). Prints records per second, the
// ratios, and whether the two files hold the same records.
// Usage: bench_dbf [records] [directory]      everything in one process
//        bench_dbf write txbase|shapelib RECORDS FILE
//        bench_dbf read txbase|txbasestr|shapelib|raw|rawfields FILE
//        (txbase reads views of the fields, txbasestr a string per field)
//        bench_dbf same FILE1 FILE2           exit 0 when the records agree
// (one side per process, for timing the pairs from outside)
#include "transfer/dbf/xbase.h"

#include <shapefil.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Chooses the write call for a field. Int and Num both become DBF type N and differ in their
// decimals only.
enum Kind { Char, Int, Num, Date, Logic };
struct Def {
    const char *name;
    Kind kind;
    int size, decimals;
};
// The position in this table is the field's number in the files and its index in Values, and the
// loops count to 20 by hand, so a change here has to be made there too. The widths add up to 266,
// which with the deletion flag makes records of 267 bytes.
const Def kFields[20] = {
    {"KODA", Char, 10, 0},     {"NAZIV", Char, 40, 0},   {"ZNESEK", Num, 12, 2},  {"KOLICINA", Int, 8, 0},
    {"DATUM", Date, 8, 0},     {"OK", Logic, 1, 0},      {"ULICA", Char, 30, 0},  {"POSTA", Int, 4, 0},
    {"KRAJ", Char, 20, 0},     {"CENA", Num, 10, 3},     {"DDV", Num, 6, 2},      {"KONTO", Char, 6, 0},
    {"VALUTA", Date, 8, 0},    {"PLACANO", Logic, 1, 0}, {"OPOMBA", Char, 60, 0}, {"STEVEC", Int, 10, 0},
    {"TECAJ", Num, 15, 6},     {"SIFRA", Char, 12, 0},   {"ROK", Int, 3, 0},      {"OZNAKA", Char, 2, 0},
};
// Record i takes the values at i % kPool, so record 997 repeats record 0.
constexpr int kPool = 997;

// Values prepared once, so both engines get the same inputs for free.
struct Values {
    // First index the field, second the pool position. Each list gets an entry for every field,
    // whatever its kind, so one position p fits them all; the writers read only the list that
    // suits the kind.
    std::vector<std::string> text[20];
    std::vector<long long> ints[20];
    std::vector<double> nums[20];
    std::vector<int> dates[20]; // yyyymmdd
    Values()
    {
        for (int f = 0; f < 20; ++f)
            for (int i = 0; i < kPool; ++i) {
                const Def &d = kFields[f];
                std::string s;
                // For i = 30 a date is 19900101 + 0 + 600 + 2 = 19900703. The month stays within 1
                // to 12 and the day within 1 to 28, so every date exists. Int and Num fields get
                // an empty text.
                if (d.kind == Char)
                    s.append(d.name).append(1, ' ').append(std::to_string(i * 7919 % 100000));
                else if (d.kind == Date)
                    s = std::to_string(19900101 + (i % 30) * 10000 + (i % 12) * 100 + i % 28);
                else if (d.kind == Logic)
                    s.assign(1, i % 3 ? 'T' : 'F');
                dates[f].push_back(d.kind == Date ? std::atoi(s.c_str()) : 0);
                // Cuts the text to the field's width and never pads it: OZNAKA, two wide, keeps
                // just "OZ".
                s.resize(std::min<std::size_t>(s.size(), std::size_t(d.size)));
                text[f].push_back(s);
                long long mod = 1;
                for (int k = 0; k < d.size - 1; ++k)
                    mod *= 10;
                // An Int field of 4 columns gets values below 1000: i = 1 gives 104729 % 1000 =
                // 729.
                ints[f].push_back((i * 104729LL) % mod);
                // Runs from 0.00 to 999.99, and i = 13 gives 24.01. The largest value takes six
                // characters, which just fills DDV (6,2), the narrowest Num field.
                nums[f].push_back(double((i * 7877LL) % 100000) / 100.0);
            }
    }
};

double seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Sum of the bytes of a field text without its surrounding blanks, the same
// whichever reader trims what.
unsigned long long textSum(const char *p, std::size_t n)
{
    // Bytes up to the space count as blanks, control characters and NUL included. The length is
    // part of the sum: " AB " gives 2 + 65 + 66 = 133, and a blank field gives 0. Adding up does
    // not notice fields or records that changed places; sameRecords does.
    while (n && static_cast<unsigned char>(*p) <= ' ')
        ++p, --n;
    while (n && static_cast<unsigned char>(p[n - 1]) <= ' ')
        --n;
    unsigned long long s = n;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<unsigned char>(p[i]);
    return s;
}

void writeTXBase(const std::string &file, long records, const Values &v)
{
    std::vector<std::string> defs;
    for (const Def &d : kFields) {
        char t = d.kind == Char ? 'C' : d.kind == Date ? 'D' : d.kind == Logic ? 'L' : 'N';
        // Builds one definition per field, such as "ZNESEK=N12,2" or "KODA=C10,0".
        defs.push_back(std::string(d.name) + "=" + t + std::to_string(d.size) + "," + std::to_string(d.decimals));
    }
    vesk::TXBase t;
    if (!t.DBFCreate(file, defs))
        std::exit(1);
    t.SetFilename(file);
    t.Open();
    for (long i = 0; i < records; ++i) {
        int p = int(i % kPool);
        // The fields are set between AppendBlank and Post, and there is one Post for each record,
        // so its cost is part of every record's time.
        t.AppendBlank();
        for (int f = 0; f < 20; ++f) {
            const Def &d = kFields[f];
            if (d.kind == Int)
                t.UpdFieldInt(d.name, v.ints[f][p]);
            else if (d.kind == Num)
                t.UpdFieldNum(d.name, v.nums[f][p]);
            else
                t.PutFieldByName(d.name, v.text[f][p]);
        }
        t.Post();
    }
    t.Close();
}

// Every field's text as a view (`copies`: as a string of its own).
unsigned long long readTXBase(const std::string &file, bool copies = false)
{
    unsigned long long check = 0;
    vesk::TXBase t;
    t.SetFilename(file);
    t.Open();
    // Field numbers looked up once, as the transfers and shapelib's readers do.
    int no[20];
    for (int f = 0; f < 20; ++f)
        no[f] = t.GetFieldNumberFromName(kFields[f].name);
    std::string scratch;
    for (t.GotoBOF(); !t.Eof(); t.GotoNext())
        for (int f = 0; f < 20; ++f) {
            if (copies) {
                std::string s = t.GetFieldByNumber(no[f]);
                check += textSum(s.data(), s.size());
            } else {
                // The view is summed before the next call receives the same scratch string, so it
                // need not outlive this step.
                std::string_view s = t.GetFieldView(no[f], scratch);
                check += textSum(s.data(), s.size());
            }
        }
    t.Close();
    return check;
}

#ifdef HAVE_DBF_WRITE_DATE
void writeDate(DBFHandle h, int record, int field, int yyyymmdd)
{
    // Takes the date apart by its decimal digits: 19900703 gives 1990, then 199007 % 100 = 7, then
    // 3.
    SHPDate d{yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100};
    DBFWriteDateAttribute(h, record, field, &d);
}
#else
// shapelib before 1.6 has no date writer: this is what 1.6's DBFWriteDateAttribute does.
void writeDate(DBFHandle h, int record, int field, int yyyymmdd)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
    // Stores the eight digits as they stand, without formatting them as a number or a string
    // first.
    DBFWriteAttributeDirectly(h, record, field, text);
}
#endif

void writeShapelib(const std::string &file, long records, const Values &v)
{
    DBFHandle h = DBFCreate(file.c_str());
    if (!h)
        std::exit(1);
    for (const Def &d : kFields) {
        // The decimals tell the two number types apart: every Num field in kFields has some and no
        // Int field has any.
        DBFFieldType t = d.kind == Char ? FTString : d.kind == Date ? FTDate : d.kind == Logic ? FTLogical
                         : d.decimals ? FTDouble : FTInteger;
        DBFAddField(h, d.name, t, d.size, d.decimals);
    }
    // shapelib has no call to append: writing to the record number just past the last one adds a
    // record, so the records must be written in ascending order.
    for (long i = 0; i < records; ++i) {
        int p = int(i % kPool);
        for (int f = 0; f < 20; ++f) {
            const Def &d = kFields[f];
            // The cast to int loses nothing, as no Int value exceeds 996 * 104729 = 104,310,084.
            if (d.kind == Int)
                DBFWriteIntegerAttribute(h, int(i), f, int(v.ints[f][p]));
            else if (d.kind == Num)
                DBFWriteDoubleAttribute(h, int(i), f, v.nums[f][p]);
            else if (d.kind == Logic)
                DBFWriteLogicalAttribute(h, int(i), f, v.text[f][p][0]);
            else if (d.kind == Date)
                writeDate(h, int(i), f, v.dates[f][p]);
            else
                DBFWriteStringAttribute(h, int(i), f, v.text[f][p].c_str());
        }
    }
    // Closing writes the last record, still held in memory, and the final record count in the
    // header, so it belongs to the measured time.
    DBFClose(h);
}

unsigned long long readShapelib(const std::string &file)
{
    unsigned long long check = 0;
    DBFHandle h = DBFOpen(file.c_str(), "rb");
    if (!h)
        std::exit(1);
    int n = DBFGetRecordCount(h);
    for (int i = 0; i < n; ++i)
        for (int f = 0; f < 20; ++f) {
            // The string lies in a buffer of the handle that the next read overwrites, so it is
            // summed at once.
            const char *s = DBFReadStringAttribute(h, i, f);
            check += textSum(s, std::strlen(s));
        }
    DBFClose(h);
    return check;
}

// The floor of any reader: the file's bytes from the page cache.
unsigned long long readRaw(const std::string &file)
{
    int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0)
        std::exit(1);
    // Reads in pieces of 1 MB and returns the number of bytes, not a checksum, so its result
    // cannot be compared with those of the other readers.
    std::vector<char> buf(1 << 20);
    unsigned long long total = 0;
    for (ssize_t r; (r = ::read(fd, buf.data(), buf.size())) > 0;)
        total += std::uint64_t(r);
    ::close(fd);
    return total;
}

// The floor of a reader that checks what it reads: the plain read, each
// field's text summed as the readers above sum theirs, from the offsets of the
// header. The same checksum as the engines.
unsigned long long readRawFields(const std::string &file)
{
    int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0)
        std::exit(1);
    unsigned char head[32];
    if (::read(fd, head, 32) != 32)
        std::exit(1);
    // Both numbers are stored low byte first: the header's length, which is also where the records
    // start, and the length of one record. The bytes 0x0B 0x01 mean 267.
    const unsigned hdr = unsigned(head[8] | head[9] << 8), rl = unsigned(head[10] | head[11] << 8);
    std::vector<unsigned> at, size;
    // Walks the 32-byte field descriptors, whose byte 16 is the width, until the 0x0D that ends
    // them. Positions start at 1 because byte 0 of a record is its deletion flag. KODA, 10 wide,
    // lies at 1 and NAZIV at 11.
    for (unsigned off = 32, pos = 1; off + 32 <= hdr; off += 32) {
        unsigned char d[32];
        if (::pread(fd, d, 32, off) != 32 || d[0] == 0x0D)
            break;
        at.push_back(pos);
        size.push_back(d[16]);
        pos += d[16];
    }
    std::vector<char> buf(std::size_t(rl) * (1 << 20) / rl);
    unsigned long long check = 0;
    std::size_t have = 0;
    ::lseek(fd, hdr, SEEK_SET);
    for (ssize_t r; (r = ::read(fd, buf.data() + have, buf.size() - have)) > 0;) {
        have += std::size_t(r);
        // Only whole records are summed. A full buffer of 1,048,576 bytes holds 3927 records of
        // 267 bytes; the other 67 bytes move to the front and the next read continues behind them.
        // What follows the last whole record in the file is never summed.
        std::size_t whole = have / rl * rl;
        for (std::size_t rec = 0; rec < whole; rec += rl)
            for (std::size_t f = 0; f < at.size(); ++f)
                check += textSum(buf.data() + rec + at[f], size[f]);
        std::memmove(buf.data(), buf.data() + whole, have - whole);
        have -= whole;
    }
    ::close(fd);
    return check;
}

// A file that cannot be opened gives an empty vector, which sameRecords reports as missing.
std::vector<unsigned char> slurp(const std::string &file)
{
    std::vector<unsigned char> b;
    if (FILE *f = std::fopen(file.c_str(), "rb")) {
        unsigned char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            b.insert(b.end(), buf, buf + n);
        std::fclose(f);
    }
    return b;
}

// Same fields (name, type, size, decimals), same count, same record bytes.
bool sameRecords(const std::string &a, const std::string &b, std::string &why)
{
    auto x = slurp(a), y = slurp(b);
    // Each failing check sets `why` and returns false through the comma operator; when the records
    // agree, `why` stays as it was.
    if (x.size() < 32 || y.size() < 32)
        return why = "a file is missing", false;
    auto u16 = [](const std::vector<unsigned char> &v, int at) { return unsigned(v[at] | v[at + 1] << 8); };
    auto u32 = [](const std::vector<unsigned char> &v, int at) {
        return unsigned(v[at] | v[at + 1] << 8 | v[at + 2] << 16 | unsigned(v[at + 3]) << 24);
    };
    // The date of the last update, bytes 1 to 3 of the header, is left out of the comparison, so
    // files written on different days can still agree.
    unsigned hx = u16(x, 8), hy = u16(y, 8), rl = u16(x, 10), n = u32(x, 4);
    if (hx != hy || rl != u16(y, 10) || n != u32(y, 4))
        return why = "header lengths or record counts differ", false;
    // The first 12 bytes of a descriptor are the name and the type, bytes 16 and 17 the size and
    // the decimals. The rest of it may differ between the two writers and is not compared.
    for (unsigned i = 32; i + 32 <= hx; i += 32)
        if (std::memcmp(&x[i], &y[i], 12) || x[i + 16] != y[i + 16] || x[i + 17] != y[i + 17])
            return why = "field " + std::to_string(i / 32) + " differs", false;
    // Computed in size_t because the product can pass 32 bits: 20 million records of 267 bytes are
    // over 5 GB. Bytes after this end are ignored, so the files may finish differently.
    std::size_t end = hx + std::size_t(rl) * n;
    if (x.size() < end || y.size() < end)
        return why = "records missing", false;
    // Compares whole records, the deletion flag and the padding of each field included, which is
    // stricter than the checksums. Records are reported counting from 1.
    for (std::size_t i = hx; i < end; i += rl)
        if (std::memcmp(&x[i], &y[i], rl))
            return why = "record " + std::to_string((i - hx) / rl + 1) + " differs", false;
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: bench_dbf [records] [dir] | write txbase|shapelib N FILE | "
                         "read txbase|txbasestr|shapelib|raw|rawfields FILE | same FILE1 FILE2\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 5) {
        Values v;
        std::string who = argv[2];
        if (who == "txbase")
            writeTXBase(argv[4], std::atol(argv[3]), v);
        else if (who == "shapelib")
            writeShapelib(argv[4], std::atol(argv[3]), v);
        else
            return usage();
        return 0;
    }
    if (mode == "read" && argc == 4) {
        std::string who = argv[2];
        // An unknown name ends the process with usage's code 2 inside the last branch; the 0ull
        // only gives that branch a type.
        unsigned long long c = who == "txbase" ? readTXBase(argv[3]) : who == "txbasestr" ? readTXBase(argv[3], true)
                               : who == "shapelib" ? readShapelib(argv[3])
                               : who == "raw" ? readRaw(argv[3]) : who == "rawfields" ? readRawFields(argv[3])
                               : (std::exit(usage()), 0ull);
        std::printf("%llu\n", c);
        return 0;
    }
    if (mode == "same" && argc == 4) {
        std::string why;
        bool same = sameRecords(argv[2], argv[3], why);
        std::printf("%s\n", same ? "same records" : ("DIFFERENT: " + why).c_str());
        return same ? 0 : 1;
    }
    // Gets here for unknown words and for a known mode with the wrong number of arguments. A first
    // argument that starts with a digit is the record count of a full run.
    if (argc > 1 && !std::isdigit(static_cast<unsigned char>(argv[1][0])))
        return usage();

    long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::string dir = argc > 2 ? argv[2] : "/tmp";
    // Built before the first clock starts, so preparing the values counts for neither writer.
    Values v;
    std::string ours = dir + "/bench_txbase.dbf", theirs = dir + "/bench_shapelib.dbf";
    auto t0 = std::chrono::steady_clock::now();
    writeTXBase(ours, records, v);
    double wOurs = seconds(t0);
    t0 = std::chrono::steady_clock::now();
    writeShapelib(theirs, records, v);
    double wTheirs = seconds(t0);
    std::string why;
    // Runs before the reads are timed and goes through both files in full, so neither reader is
    // the first to touch its file.
    bool same = sameRecords(ours, theirs, why);
    t0 = std::chrono::steady_clock::now();
    unsigned long long cOurs = readTXBase(ours);
    double rOurs = seconds(t0);
    t0 = std::chrono::steady_clock::now();
    unsigned long long cTheirs = readShapelib(theirs);
    double rTheirs = seconds(t0);
    t0 = std::chrono::steady_clock::now();
    unsigned long long bytes = readRaw(ours);
    double rRaw = seconds(t0);
    t0 = std::chrono::steady_clock::now();
    unsigned long long cRawFields = readRawFields(ours);
    double rRawFields = seconds(t0);
    // Both files go even when they differ; to look into a difference, create them with the write
    // mode, which keeps them.
    std::remove(ours.c_str());
    std::remove(theirs.c_str());

    std::printf("%ld records of 20 fields (%llu bytes)\n", records, bytes);
    std::printf("%-22s %12s %12s\n", "", "seconds", "rec/s");
    std::printf("%-22s %12.3f %12.0f\n", "write TXBase", wOurs, records / wOurs);
    std::printf("%-22s %12.3f %12.0f\n", "write shapelib", wTheirs, records / wTheirs);
    std::printf("%-22s %12.3f %12.0f\n", "read TXBase", rOurs, records / rOurs);
    std::printf("%-22s %12.3f %12.0f\n", "read shapelib", rTheirs, records / rTheirs);
    std::printf("%-22s %12.3f %12.0f\n", "read raw (page cache)", rRaw, records / rRaw);
    std::printf("%-22s %12.3f %12.0f\n", "read raw + field sums", rRawFields, records / rRawFields);
    // These are ratios of times, so a value below 1 means TXBase was the faster: 0.80 is four
    // fifths of the other's time.
    std::printf("ratio write TXBase/shapelib %.2f, read TXBase/raw %.2f, read TXBase/(raw + field sums) %.2f, "
                "read TXBase/shapelib %.2f\n",
                wOurs / wTheirs, rOurs / rRaw, rOurs / rRawFields, rOurs / rTheirs);
    std::printf("files: %s; field text checksums: %llu TXBase, %llu shapelib, %llu raw (%s)\n",
                same ? "same records" : ("DIFFERENT, " + why).c_str(), cOurs, cTheirs, cRawFields,
                cOurs == cTheirs && cOurs == cRawFields ? "agree" : "DIFFER");
    // Success needs equal records and three equal checksums. The raw one comes from the TXBase
    // file alone; sameRecords ties the shapelib file to it.
    return same && cOurs == cTheirs && cOurs == cRawFields ? 0 : 1;
}
