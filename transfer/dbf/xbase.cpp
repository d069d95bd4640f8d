#include "transfer/dbf/xbase.h"

#include "transfer/dbf/dbfValues.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>

#include <fcntl.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

constexpr std::uint32_t kWindowBytes = 256 * 1024;

const char *errorText(int code)
{
    switch (code) {
    case 0: return "DBF FILE ALREADY OPEN ! ";
    case 1: return "File Open : SetFileName not allowed ";
    case 2: return "FillHeaderInfo  : SIZE   Read Field  # ";
    case 3: return "ReadARecord     : OUT OF RANGE   Rec # ";
    case 4: return "WriteARecord    : OUT OF RANGE   Rec # ";
    case 6: return "GetFieldName    : Bad FIELD number   # ";
    case 7: return "GetFieldType    : Bad FIELD number   # ";
    case 8: return "GetFieldSize    : Bad FIELD number   # ";
    case 9: return "GetFieldDecimal : Bad FIELD number   # ";
    case 10: return "Information for Debugging ! Field not found ";
    case 11: return "UpdateMEMOData  : Bad FIELD number   # ";
    case 12: return "GetFieldByNumber: Bad FIELD number   # ";
    case 13: return "GetFieldByName  : FIELD NOT Found ";
    case 14: return "UpdateFieldData : Bad FIELD number   # ";
    case 16: return "GetMEMOData     : READ FILE    field # ";
    case 17: return "PutFieldByName  : FIELD NOT Found ";
    case 20: return "DBF FILE CLOSED : New Close Impossible ! ";
    case 21: return "DECIMAL POINT OUT OF GOOD POSITION  field # ";
    case 50: return "DBase3 FILE NOT OPEN ";
    case 51: return "FillHeaderInfo  : HEADER Read Fail   # ";
    case 52: return "FillHeaderInfo  : BUFF   Read Field  # ";
    case 53: return "ReadARecord     : READBUFFER  Record # ";
    case 54: return "WriteARecord    : WRITE ERROR Record # ";
    case 55: return "AppendBlank     : WRITE ERROR Record # ";
    case 56: return "PutFieldByNumber: NOT A DATE   field # ";
    case 60: return "DBF FILE NOT EXISTING ; OPEN impossible ";
    }
    return "";
}

bool isAscii(std::string_view s)
{
    const char *p = s.data();
    std::size_t n = s.size();
    std::uint64_t any = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        any |= w;
    }
    for (; n; ++p, --n)
        any |= static_cast<unsigned char>(*p);
    return (any & 0x8080808080808080ull) == 0;
}

// Field bytes -> UTF-8; plain ASCII needs no table walk.
std::string toUtf8(std::string_view bytes, CodePage cp)
{
    if (isAscii(bytes))
        return std::string(bytes);
    return ansiToUtf8(bytes, cp);
}

// UTF-8 -> field bytes; `scratch` holds the result when a conversion is needed.
std::string_view toAnsi(std::string_view utf8, std::string &scratch, CodePage cp)
{
    if (isAscii(utf8))
        return utf8;
    scratch = utf8ToAnsi(utf8, cp);
    return scratch;
}

// Bytes of a field in UTF-8 cut to `size` bytes keep no part of a character:
// the start of the cut (from the right end) or its end moves to a boundary.
std::string_view utf8Cut(std::string_view s, std::size_t size, bool keepRight)
{
    auto continuation = [&s](std::size_t i) { return (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; };
    if (keepRight) {
        std::size_t from = s.size() - size;
        while (from < s.size() && continuation(from))
            ++from;
        return s.substr(from);
    }
    std::size_t end = size;
    while (end > 0 && continuation(end))
        --end;
    return s.substr(0, end);
}

std::string hex2(unsigned v)
{
    const char *digits = "0123456789ABCDEF";
    return std::string("0x") + digits[(v >> 4) & 15] + digits[v & 15];
}

// The version bytes of the dBase family (dBase II to 7, FoxBASE, FoxPro, Visual FoxPro).
bool knownVersion(std::uint8_t v)
{
    static const std::uint8_t known[] = {0x02, 0x03, 0x04, 0x05, 0x30, 0x31, 0x32, 0x43, 0x63, 0x7B,
                                         0x83, 0x84, 0x8B, 0x8E, 0xB3, 0xCB, 0xE5, 0xF5, 0xFB};
    return std::find(std::begin(known), std::end(known), v) != std::end(known);
}

// The code page a ".cpg" file names ("UTF-8", "1250", "ANSI 1252", "ISO-8859-1", ...).
bool codePageByName(std::string_view text, CodePage &cp)
{
    std::string n;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)))
            n += char(std::toupper(static_cast<unsigned char>(c)));
    for (const char *prefix : {"WINDOWS", "ANSI", "CP"})
        if (n.rfind(prefix, 0) == 0 && n.size() > std::strlen(prefix) &&
            std::isdigit(static_cast<unsigned char>(n[std::strlen(prefix)])))
            n.erase(0, std::strlen(prefix));
    if (n == "UTF8")
        cp = CodePage::Utf8;
    else if (n == "1250")
        cp = CodePage::Windows1250;
    else if (n == "1252")
        cp = CodePage::Windows1252;
    else if (n == "88591" || n == "ISO88591" || n == "LATIN1" || n == "28591")
        cp = CodePage::Latin1;
    else
        return false;
    return true;
}

// The code page of a language-driver byte, as dBase and ESRI tools number them.
bool codePageByDriver(std::uint8_t id, CodePage &cp)
{
    switch (id) {
    case 0x03: case 0x58: case 0x59: cp = CodePage::Windows1252; return true;
    // "ANSI" without a number (ESRI): the ANSI code page of the system that wrote it, ours.
    case 0x57: cp = ansiCodePage(); return true;
    case 0xC8: cp = CodePage::Windows1250; return true;
    }
    return false;
}

// The high bit of every byte above 0x20 (what trimming keeps), eight bytes at once.
std::uint64_t aboveBlank(std::uint64_t w)
{
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kLift = 0x5F5F5F5F5F5F5F5Full;
    return (((w & kLow7) + kLift) | w) & 0x8080808080808080ull;
}

std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32)
        s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s)
{
    s = trimRight(s);
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32)
        s.remove_prefix(1);
    return s;
}

std::uint32_t getU32(const std::uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t getU16(const std::uint8_t *p) { return std::uint16_t(p[0] | p[1] << 8); }
void putU32(std::uint8_t *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}
void putU16(std::uint8_t *p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

// Whole read or write at an offset; returns the bytes done, -1 on an error before any.
long long preadAll(int fd, void *buf, std::uint64_t len, std::uint64_t off)
{
    std::uint64_t done = 0;
    while (done < len) {
        ssize_t r = ::pread(fd, static_cast<char *>(buf) + done, len - done, off_t(off + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return done ? (long long)done : -1;
        }
        if (r == 0)
            break;
        done += std::uint64_t(r);
    }
    return (long long)done;
}

// Bytes written at an offset before the first failure (errno tells it).
std::uint64_t pwriteUpTo(int fd, const void *buf, std::uint64_t len, std::uint64_t off)
{
    std::uint64_t done = 0;
    while (done < len) {
        ssize_t r = ::pwrite(fd, static_cast<const char *>(buf) + done, len - done, off_t(off + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            if (r == 0)
                errno = EIO;
            break;
        }
        done += std::uint64_t(r);
    }
    return done;
}

bool pwriteAll(int fd, const void *buf, std::uint64_t len, std::uint64_t off)
{
    return pwriteUpTo(fd, buf, len, off) == len;
}

[[noreturn]] void ioError(const std::string &what, const std::string &file, std::string reason = {})
{
    std::string why = std::strerror(errno);
    throw EXBaseException(what + " " + file + ": " + why, reason.empty() ? reason : reason + ": " + why);
}

// Integer text as the platform's strict conversion reads it (blanks around allowed).
bool parseInt(std::string_view s, std::int64_t &out)
{
    s = trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::size_t lastComponentStart(std::string_view path)
{
    std::size_t p = path.find_last_of("/\\");
    return p == std::string_view::npos ? 0 : p + 1;
}

std::size_t codePoints(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Byte index of code point k (or the size when there are fewer).
std::size_t codePointOffset(std::string_view s, std::size_t k)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == k)
            return i;
    return s.size();
}

// Read and write when allowed; a read-only file or medium still opens for reading.
int openReadWrite(const std::string &name)
{
    int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
}

constexpr std::uint32_t kNameHashBasis = 2166136261u;
std::uint32_t nameHashStep(std::uint32_t h, std::uint8_t c) { return (h ^ c) * 16777619u; }
std::uint32_t nameHashEnd(std::uint32_t h) { return h ^ (h >> 8) ^ (h >> 16); }

std::uint32_t nameHash(const std::uint8_t *name, std::size_t len)
{
    std::uint32_t h = kNameHashBasis;
    for (std::size_t i = 0; i < len; ++i)
        h = nameHashStep(h, name[i]);
    return nameHashEnd(h);
}

// The first `len` (at most 10) bytes of a descriptor's name and of a
// 16-byte buffer are equal.
bool sameName(const std::uint8_t *raw, const char *buf, std::size_t len)
{
    std::uint64_t a[2], b[2];
    std::memcpy(a, raw, 16);
    std::memcpy(b, buf, 16);
    std::uint64_t lo = len >= 8 ? ~0ull : (1ull << (8 * len)) - 1;
    std::uint64_t hi = len > 8 ? (1ull << (8 * (len - 8))) - 1 : 0;
    return (((a[0] ^ b[0]) & lo) | ((a[1] ^ b[1]) & hi)) == 0;
}

std::string memoName(const std::string &table)
{
    std::size_t start = lastComponentStart(table);
    std::size_t dot = table.find('.', start);
    std::string base = (dot == std::string::npos || dot == start) ? table : table.substr(0, dot);
    return base + ".DBT";
}

} // namespace

TXBase::TXBase() : RecordBuffer(MaxRecordLen, ' ') {}

TXBase::~TXBase()
{
    dropSpare();
    unmapHeader();
    if (DBFile >= 0)
        ::close(DBFile);
    if (MemoFile >= 0)
        ::close(MemoFile);
}

void TXBase::ReportError(int code, std::int64_t number, const std::string &reason) const
{
    std::string text = errorText(code);
    std::string msg = "ERROR:" + std::to_string(code) + " *\r" + text;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "# ") == 0 && number >= 0)
        msg += std::to_string(number);
    msg += "\r on File " + FFileName;
    if (!reason.empty())
        msg += "\r " + reason;
    if (FDebugErr) {
        if (OnDebugMessage)
            OnDebugMessage(msg);
        else
            std::cerr << msg << '\n';
        return;
    }
    if (code >= 50)
        throw EXBaseException(msg, reason);
}

// ---- properties ----

void TXBase::SetFilename(std::string_view name)
{
    if (FActive) {
        ReportError(1);
        return;
    }
    FFileName = StandardDBFName(name);
}

void TXBase::SetActive(bool on)
{
    if (on)
        openTable();
    else
        closeTable();
}

std::uint32_t TXBase::RecordCount() const { return getU32(Header + 4); }
int TXBase::RecordLength() const { return getU16(Header + 10); }
void TXBase::setRecordCount(std::uint32_t n) { putU32(Header + 4, n); }

bool TXBase::Deleted() const { return FActive && RecordBuffer[0] == '*'; }

void TXBase::SetDeleted(bool on)
{
    if (!FActive)
        return;
    bool allowed = true;
    if (OnDeleting)
        OnDeleting(*this, allowed);
    if (!allowed)
        return;
    RecordBuffer[0] = on ? '*' : ' ';
    touchRecord();
    FModified = true;
}

// ---- open and close ----

void TXBase::openTable()
{
    if (FActive) {
        ReportError(0);
        return;
    }
    struct stat st{};
    if (::stat(FFileName.c_str(), &st) != 0) {
        ReportError(60, -1, "ne obstaja");
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ioError("Cannot open", FFileName, "ni datoteka dBase");
    }
    int fd = openReadWrite(FFileName);
    if (fd < 0)
        ioError("Cannot open", FFileName, "ni je mogoče odpreti");
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISREG(st.st_mode) ? errno : EISDIR;
        ioError("Cannot open", FFileName, "ni datoteka dBase");
    }
    DBFile = fd;
    fileSize_ = std::uint64_t(st.st_size);
    memoPath_.clear();
    FActive = true;
    FDBFUpdated = false;
    FBroken = false;
    spare_ = false;
    appended_ = 0;
    FModified = false;
    dropWindow();

    std::string refused;
    try {
        refused = readHeaderInfo();
        if (refused.empty())
            refused = findCodePage();
        if (refused.empty()) {
            FCurrentRecord = 1;
            readCurrent();
            passDeleted(1);
        }
    } catch (const EXBaseException &) {
        // An unreadable first record: the table is refused below with error 51.
        refused = "zapisa ni mogoče prebrati";
    }
    if (refused.empty() && (::fcntl(DBFile, F_GETFL) & O_ACCMODE) == O_RDWR && fileSize_ >= 32) {
        void *m = ::mmap(nullptr, 32, PROT_READ | PROT_WRITE, MAP_SHARED, DBFile, 0);
        headerMap_ = m == MAP_FAILED ? nullptr : static_cast<std::uint8_t *>(m);
    }
    if (!refused.empty()) {
        // The table stays open for the caller to close; nothing else may use it.
        FBroken = true;
        NumFields = 0;
        std::memset(nameSlots_, 0, sizeof nameSlots_);
        FCurrentRecord = 0;
        ReportError(51, 32, refused);
        return;
    }

    if (Header[0] == 0x83 || Header[0] == 0x84) {
        std::string name = memoName(FFileName);
        memoPath_ = name;
        int mfd = openReadWrite(name);
        if (mfd < 0 && errno == ENOENT) {
            const std::string lower = name.substr(0, name.size() - 4) + ".dbt";
            mfd = openReadWrite(lower);
            if (mfd >= 0)
                memoPath_ = lower;
        }
        if (mfd < 0) {
            int err = errno;
            closeTable();
            errno = err;
            ioError("Cannot open memo file", name,
                    err == ENOENT ? "manjka datoteka memo " + name : "datoteke memo " + name + " ni mogoče odpreti");
        }
        MemoFile = mfd;
        std::memset(DBTHeader, 0, sizeof DBTHeader);
        if (preadAll(MemoFile, DBTHeader, sizeof DBTHeader, 0) < 0) {
            int err = errno;
            closeTable();
            errno = err;
            ioError("Cannot read memo file", name, "datoteke memo " + name + " ni mogoče brati");
        }
    }
}

std::string TXBase::readHeaderInfo()
{
    std::memset(Header, 0, sizeof Header);
    std::memset(nameSlots_, 0, sizeof nameSlots_);
    FieldStruct.clear();
    NumFields = 0;
    const std::string notDbf = "ni datoteka dBase";
    if (preadAll(DBFile, Header, 32, 0) != 32 || !knownVersion(Header[0]))
        return notDbf;
    hdrLen_ = getU16(Header + 8);
    recLen_ = getU16(Header + 10);
    if (hdrLen_ < 33 || recLen_ < 1)
        return notDbf;
    int n = int((hdrLen_ - 32) / 32);
    if (n > MaxFields)
        return "preveč polj (" + std::to_string(n) + ", največ " + std::to_string(MaxFields) + ")";
    if (recLen_ > std::uint32_t(MaxRecordLen))
        return "predolg zapis (dolžina " + std::to_string(recLen_) + ", največ " + std::to_string(MaxRecordLen) + ")";
    // Nothing is read as a record before the file is known to hold every
    // record its header counts; an end mark 0x1A or more may follow them.
    const std::uint64_t need = hdrLen_ + std::uint64_t(RecordCount()) * recLen_;
    if (fileSize_ < need)
        return "dolžina datoteke " + std::to_string(fileSize_) + " se ne ujema z glavo, ki zahteva " +
               std::to_string(need) + " (glava " + std::to_string(hdrLen_) + " + število zapisov " +
               std::to_string(RecordCount()) + " × dolžina zapisa " + std::to_string(recLen_) + ")";
    winCap_ = std::max<std::uint32_t>(1, kWindowBytes / recLen_);

    std::vector<std::uint8_t> desc(std::size_t(n) * 32);
    if (n && preadAll(DBFile, desc.data(), desc.size(), 32) != (long long)desc.size())
        return notDbf;
    // The terminator 0x0D ends the descriptors where the header holds more
    // (Visual FoxPro keeps 263 bytes after it).
    for (int i = 0; i < n; ++i)
        if (desc[std::size_t(i) * 32] == 0x0D) {
            n = i;
            break;
        }
    FieldStruct.resize(std::size_t(n));
    std::uint32_t pos = 1;
    for (int i = 1; i <= n; ++i) {
        Field &f = FieldStruct[std::size_t(i - 1)];
        std::memcpy(f.raw, desc.data() + std::size_t(i - 1) * 32, 32);
        for (int k = 0; k < 11; ++k)
            if (f.raw[k] >= 'a' && f.raw[k] <= 'z')
                f.raw[k] = std::uint8_t(f.raw[k] - 32);
        f.nameLen = 10;
        for (std::uint8_t k = 0; k < 10; ++k)
            if (f.raw[k] == 0) {
                f.nameLen = k;
                break;
            }
        f.type = char(f.raw[11]);
        f.size = f.raw[16];
        f.decimals = f.raw[17];
        f.pos = pos;
        pos += f.size;
        // A field reaching past the record would read or write outside the buffer.
        if (pos > recLen_) {
            FieldStruct.clear();
            return "polje " + std::to_string(i) + " sega čez konec zapisa (dolžina zapisa " + std::to_string(recLen_) + ")";
        }
    }
    NumFields = n;
    indexNames();
    return {};
}

std::string TXBase::findCodePage()
{
    cp_ = ansiCodePage();
    // A ".cpg" file beside the table names it first, as shapelib and GDAL read it.
    const std::size_t start = lastComponentStart(FFileName);
    const std::size_t dot = FFileName.rfind('.');
    const std::string base = dot == std::string::npos || dot < start ? FFileName : FFileName.substr(0, dot);
    for (const char *ext : {".cpg", ".CPG"}) {
        std::string text;
        int fd = ::open((base + ext).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buf[64];
        long long r = preadAll(fd, buf, sizeof buf, 0);
        ::close(fd);
        if (r > 0)
            text.assign(buf, std::size_t(r));
        if (std::string_view t = trim(text); !t.empty()) {
            if (!codePageByName(t, cp_))
                return "kodne strani \"" + toUtf8(t.substr(0, 32), CodePage::Latin1) + "\" iz " + base + ext +
                       " ni mogoče brati";
            return {};
        }
    }
    if (std::uint8_t id = Header[29]; id != 0 && !codePageByDriver(id, cp_))
        return "kodne strani (bajt jezikovnega gonilnika " + hex2(id) + ") ni mogoče brati";
    return {};
}

void TXBase::indexNames()
{
    std::memset(nameSlots_, 0, sizeof nameSlots_);
    // In field order, so a name held twice finds its first field as a linear walk would.
    for (int i = 0; i < NumFields; ++i) {
        const Field &f = FieldStruct[std::size_t(i)];
        std::uint32_t h = nameHash(f.raw, f.nameLen);
        while (nameSlots_[h & 0xFF])
            ++h;
        nameSlots_[h & 0xFF] = std::uint8_t(i + 1);
    }
}

void TXBase::closeTable()
{
    if (!FActive) {
        ReportError(20);
        return;
    }
    auto release = [this] {
        dropSpare();
        unmapHeader();
        if (DBFile >= 0)
            ::close(DBFile);
        if (MemoFile >= 0)
            ::close(MemoFile);
        DBFile = MemoFile = -1;
        FActive = false;
        dropWindow();
    };
    try {
        if (!FBroken) {
            if (FAutoUpdate && FModified)
                writeCurrent();
            if (FDBFUpdated) {
                stampDate();
                writeHeaderNow();
            }
        }
    } catch (...) {
        release();
        throw;
    }
    release();
}

void TXBase::stampDate() { DBFSetDateAMJ(Header + 1); }

void TXBase::writeHeaderNow()
{
    if (!putHeader())
        ioError("Cannot write the header of", FFileName);
}

bool TXBase::putHeader()
{
    if (headerMap_) {
        std::memcpy(headerMap_, Header, 32);
        return true;
    }
    return pwriteAll(DBFile, Header, 32, 0);
}

void TXBase::unmapHeader()
{
    if (headerMap_)
        ::munmap(headerMap_, 32);
    headerMap_ = nullptr;
}

bool TXBase::requireOpen() const
{
    if (!FActive) {
        ReportError(50);
        return false;
    }
    if (FBroken) {
        ReportError(51, 32);
        return false;
    }
    return true;
}

// ---- buffered record I/O ----

std::uint64_t TXBase::recordOffset(std::uint32_t n) const
{
    return hdrLen_ + std::uint64_t(recLen_) * std::uint32_t(n - 1);
}

void TXBase::dropWindow() { winCount_ = 0; }

void TXBase::dropSpare()
{
    if (spare_ && DBFile >= 0 && ::ftruncate(DBFile, off_t(fileSize_ - recLen_)) == 0)
        fileSize_ -= recLen_;
    spare_ = false;
}

bool TXBase::loadRecord(std::uint32_t n, char *dst)
{
    if (winCount_ && n >= winFirst_ && n - winFirst_ < winCount_) {
        std::memcpy(dst, win_.data() + std::size_t(n - winFirst_) * recLen_, recLen_);
        return true;
    }
    std::uint32_t first = n;
    // Walking backwards: keep the records before n in the window.
    if (winCount_ && n < winFirst_ && winFirst_ - n < winCap_)
        first = n >= winCap_ ? n - winCap_ + 1 : 1;
    std::uint64_t want = std::min<std::uint64_t>(winCap_, std::uint64_t(RecordCount()) - first + 1);
    win_.resize(std::size_t(winCap_) * recLen_);
    winCount_ = 0;
    long long got = preadAll(DBFile, win_.data(), want * recLen_, recordOffset(first));
    if (got < 0)
        return false;
    winFirst_ = first;
    winCount_ = std::uint32_t(std::uint64_t(got) / recLen_);
    if (n - first < winCount_) {
        std::memcpy(dst, win_.data() + std::size_t(n - first) * recLen_, recLen_);
        return true;
    }
    long long have = got - (long long)(n - first) * recLen_;
    if (have > 0)
        std::memcpy(dst, win_.data() + std::size_t(n - first) * recLen_, std::size_t(have));
    return false;
}

// One write per record; on failure the file is cut back to where it ended,
// so no part of the record is left behind it. Posting a record just appended
// at the end of the file writes a blank record after it in the same write:
// the next append then finds its record on disk and only counts it.
bool TXBase::storeRecord(std::uint32_t n, const char *src)
{
    std::uint64_t off = recordOffset(n);
    // Never leave a hole: a record starts at the latest at the end of the file.
    if (off > fileSize_)
        return false;
    const char *data = src;
    std::uint64_t len = recLen_;
    if (n == appended_ && n == RecordCount() && off + recLen_ == fileSize_) {
        if (pair_.size() != 2 * std::size_t(recLen_))
            pair_.assign(2 * std::size_t(recLen_), ' ');
        std::memcpy(pair_.data(), src, recLen_);
        data = pair_.data();
        len = 2 * std::uint64_t(recLen_);
    }
    std::uint64_t done = pwriteUpTo(DBFile, data, len, off);
    if (done < recLen_) {
        int err = errno;
        if (off + done > fileSize_ && ::ftruncate(DBFile, off_t(fileSize_)) != 0) {
            // Cutting back failed too: the record count still ends before these bytes.
        }
        errno = err;
        return false;
    }
    if (len > recLen_) {
        fileSize_ = off + done;
        spare_ = done == len;
        // The blank did not fit: the record alone stays.
        if (!spare_ && ::ftruncate(DBFile, off_t(off + recLen_)) == 0)
            fileSize_ = off + recLen_;
    }
    fileSize_ = std::max(fileSize_, off + recLen_);
    if (winCount_ && n >= winFirst_ && n - winFirst_ < winCount_)
        std::memcpy(win_.data() + std::size_t(n - winFirst_) * recLen_, src, recLen_);
    return true;
}

void TXBase::readCurrent()
{
    std::uint32_t n = FCurrentRecord;
    std::uint32_t count = RecordCount();
    FModified = false;
    if (n >= 1 && n <= count) {
        touchRecord();
        if (!loadRecord(n, RecordBuffer.data()))
            ReportError(53, n);
        return;
    }
    std::memset(RecordBuffer.data(), ' ', recLen_);
    touchRecord();
    if (n != 0 && std::uint64_t(n) != std::uint64_t(count) + 1) {
        FCurrentRecord = count + 1;
        ReportError(3, n);
    }
}

void TXBase::writeCurrent()
{
    std::uint32_t n = FCurrentRecord;
    if (n >= 1 && n <= RecordCount()) {
        if (!storeRecord(n, RecordBuffer.data())) {
            ReportError(54, n);
            return;
        }
        FDBFUpdated = true;
        FModified = false;
        return;
    }
    FModified = false;
    ReportError(4, n);
}

// ---- navigation ----

void TXBase::GotoRecord(std::uint32_t Recnum) { gotoRecord(Recnum); }

bool TXBase::gotoRecord(std::uint32_t Recnum)
{
    if (!requireOpen())
        return false;
    if (FAutoUpdate && FModified)
        writeCurrent();
    bool allowed = true;
    if (OnChanging)
        OnChanging(*this, allowed);
    if (!allowed)
        return false;
    FCurrentRecord = Recnum;
    readCurrent();
    return true;
}

void TXBase::move(std::uint32_t Recnum, int step)
{
    if (gotoRecord(Recnum))
        passDeleted(step);
}

// Deleted records are absent to the moves, as shapelib and GDAL treat them;
// one move asks OnChanging once, however many it passes.
void TXBase::passDeleted(int step)
{
    if (!skipDeleted_)
        return;
    while (FCurrentRecord >= 1 && FCurrentRecord <= RecordCount() && RecordBuffer[0] == '*') {
        FCurrentRecord += std::uint32_t(step);
        readCurrent();
    }
}

void TXBase::RefreshRecord()
{
    if (!requireOpen())
        return;
    readCurrent();
}

std::int64_t TXBase::Seek(std::string_view key, bool fromstart)
{
    if (!requireOpen())
        return -1;
    if (fromstart)
        GotoBOF();
    std::string scratch;
    std::string_view keyBytes = toAnsi(key, scratch, cp_);
    // A key the code page cannot hold matches no field.
    bool matchable = isAscii(key) || toUtf8(keyBytes, cp_) == key;
    int no = GetFieldNumberFromName(FSearchField);
    while (!Eof()) {
        std::string_view text;
        if (no == 0)
            ReportError(13);
        else
            text = fieldText(FieldStruct[std::size_t(no - 1)]);
        // GotoRecord may have left a deleted record current.
        if (matchable && text == keyBytes && !(skipDeleted_ && RecordBuffer[0] == '*'))
            return FCurrentRecord;
        std::uint32_t before = FCurrentRecord;
        GotoNext();
        if (FCurrentRecord == before) // the move was vetoed
            return -1;
    }
    return -1;
}

// ---- fields ----

const TXBase::Field *TXBase::field(int no) const
{
    if (no < 1 || no > NumFields)
        return nullptr;
    return &FieldStruct[std::size_t(no - 1)];
}

std::string_view TXBase::slice(const Field &f) const
{
    return std::string_view(RecordBuffer.data() + f.pos, f.size);
}

void TXBase::scanRecord() const
{
    const char *p = RecordBuffer.data();
    // Whole blocks of 64 bytes: the buffer's size is a multiple of 64.
    static_assert(MaxRecordLen % 64 == 0);
    const std::size_t blocks = (recLen_ + 63) / 64;
#ifdef __SSE2__
    const __m128i blank = _mm_set1_epi8(0x20), zero = _mm_setzero_si128();
    __m128i any = zero;
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint64_t bits = 0;
        for (int k = 0; k < 4; ++k) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 64 * i + 16 * k));
            any = _mm_or_si128(any, v);
            // Saturated v - 0x20 is zero exactly for the bytes up to blank.
            unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, blank), zero)));
            bits |= std::uint64_t(~blanks & 0xFFFFu) << (16 * k);
        }
        textBits_[i] = bits;
    }
    recAscii_ = _mm_movemask_epi8(any) == 0;
#else
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t any = 0;
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint64_t bits = 0;
        for (int k = 0; k < 8; ++k) {
            std::uint64_t w;
            std::memcpy(&w, p + 64 * i + 8 * k, 8);
            any |= w;
            // The eight high bits gathered into one byte, byte j to bit j.
            bits |= (((aboveBlank(w) >> 7) * 0x0102040810204080ull) >> 56) << (8 * k);
        }
        textBits_[i] = bits;
    }
    recAscii_ = (any & 0x8080808080808080ull) == 0;
#endif
    scanned_ = true;
}

std::string_view TXBase::fieldText(const Field &f) const
{
    if (!scanned_)
        scanRecord();
    // From the bits of the scan, at most 64 bytes at a time from the field's end.
    std::size_t len = f.size;
    while (len) {
        std::size_t n = std::min<std::size_t>(len, 64);
        if (std::size_t k = textLength(f.pos + len - n, n)) {
            len -= n - k;
            break;
        }
        len -= n;
    }
    return std::string_view(RecordBuffer.data() + f.pos, len);
}

int TXBase::GetFieldNumberFromName(std::string_view name) const
{
    if (name.empty())
        return 0;
    std::string scratch;
    std::string_view bytes = isAscii(name) ? name : toAnsi(name, scratch, cp_);
    // One pass: the name ends at a blank after its first character; a name
    // that starts in lower case is looked up in upper case.
    bool upper = static_cast<unsigned char>(bytes[0]) >= 0x61;
    char buf[16] = {};
    std::size_t len = 0;
    std::uint32_t h = kNameHashBasis;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == ' ' && i > 0)
            break;
        if (len == 10) {
            len = 0; // longer than any field name
            break;
        }
        if (upper && c >= 'a' && c <= 'z')
            c = char(c - 32);
        buf[len++] = c;
        h = nameHashStep(h, static_cast<std::uint8_t>(c));
    }
    if (len) {
        for (h = nameHashEnd(h);; ++h) {
            int no = nameSlots_[h & 0xFF];
            if (no == 0)
                break;
            const Field &f = FieldStruct[std::size_t(no - 1)];
            if (f.nameLen == len && sameName(f.raw, buf, len))
                return no;
        }
    }
    if (FDebugErr)
        ReportError(10);
    return 0;
}

std::string TXBase::GetFieldByName(std::string_view name) const
{
    int no = GetFieldNumberFromName(name);
    if (no == 0) {
        ReportError(13);
        return {};
    }
    return GetFieldByNumber(no);
}

std::string_view TXBase::GetFieldBytes(int FieldNum) const
{
    const Field *f = field(FieldNum);
    if (!f) {
        ReportError(12, FieldNum);
        return {};
    }
    return fieldText(*f);
}

bool TXBase::ValidText(std::string_view bytes) const
{
    if (isAscii(bytes))
        return true;
    switch (cp_) {
    case CodePage::Latin1: return true;
    case CodePage::Windows1250:
    case CodePage::Windows1252: {
        // Bytes the page leaves undefined: no writer of that page puts them in a text.
        const std::string_view undefined = cp_ == CodePage::Windows1250 ? std::string_view("\x81\x83\x88\x90\x98")
                                                                        : std::string_view("\x81\x8D\x8F\x90\x9D");
        return bytes.find_first_of(undefined) == std::string_view::npos;
    }
    case CodePage::Utf8: break;
    }
    // Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing above U+10FFFF.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        std::size_t len = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (len == 0 || i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        if ((b == 0xE0 && p[i + 1] < 0xA0) || (b == 0xED && p[i + 1] > 0x9F) || (b == 0xF0 && p[i + 1] < 0x90) ||
            (b == 0xF4 && p[i + 1] > 0x8F))
            return false;
        i += len;
    }
    return true;
}

std::string_view TXBase::fieldView(int FieldNum, std::string &scratch) const
{
    const Field *f = field(FieldNum);
    if (!f) {
        ReportError(12, FieldNum);
        return {};
    }
    std::string_view bytes = fieldText(*f);
    if (recAscii_ || isAscii(bytes))
        return bytes;
    scratch = ansiToUtf8(bytes, cp_);
    return scratch;
}

void TXBase::PutFieldByName(std::string_view name, std::string_view data)
{
    int no = GetFieldNumberFromName(name);
    if (no == 0) {
        ReportError(17);
        return;
    }
    PutFieldByNumber(no, data);
}

void TXBase::PutFieldByName(std::string_view name, std::int64_t data)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, data);
    PutFieldByName(name, std::string_view(buf, std::size_t(r.ptr - buf)));
}

void TXBase::PutFieldByNumber(int FieldNo, std::string_view text)
{
    if (!field(FieldNo)) {
        ReportError(14, FieldNo);
        return;
    }
    std::string scratch;
    putBytes(FieldNo, toAnsi(text, scratch, cp_));
}

void TXBase::putBytes(int FieldNo, std::string_view bytes)
{
    const Field &f = FieldStruct[std::size_t(FieldNo - 1)];
    char *dst = RecordBuffer.data() + f.pos;
    std::size_t size = f.size;
    std::string date;
    // A date field holds eight digits, year, month, day: a date in another
    // layout ("DD.MM.YYYY HH24:MI:SS") is written in this one, a text that
    // leaves no eight digits not at all.
    if (f.type == 'D' && size == 8) {
        auto digits = [](std::string_view s) {
            return s.size() >= 8 && std::all_of(s.begin(), s.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
        };
        dbfv::Date d;
        if (!digits(bytes) && dbfv::parseDateText(bytes, d) == dbfv::Read::Value)
            bytes = date = dbfv::dateText(d);
        else if (!digits(bytes) && !trim(bytes).empty()) {
            ReportError(56, FieldNo);
            return;
        }
    }
    if (cp_ == CodePage::Utf8 && bytes.size() > size)
        bytes = utf8Cut(bytes, size, f.type == 'N' || f.type == 'M');
    touchRecord();
    if (f.type == 'N' || f.type == 'M') {
        if (bytes.size() >= size) {
            std::memcpy(dst, bytes.data() + (bytes.size() - size), size);
        } else {
            std::memset(dst, ' ', size - bytes.size());
            std::memcpy(dst + (size - bytes.size()), bytes.data(), bytes.size());
        }
    } else {
        std::size_t n = std::min(size, bytes.size());
        std::memcpy(dst, bytes.data(), n);
        std::memset(dst + n, ' ', size - n);
    }
    FModified = true;
    if (f.type == 'N' && f.decimals > 0) {
        int point = int(size) - int(f.decimals); // from 1
        if (point < 1 || dst[point - 1] != '.')
            ReportError(21, FieldNo);
    }
}

// ---- field information ----

std::string TXBase::GetFieldName(int FieldNo) const
{
    const Field *f = field(FieldNo);
    if (!f) {
        ReportError(6, FieldNo);
        return {};
    }
    return toUtf8(std::string_view(reinterpret_cast<const char *>(f->raw), f->nameLen), cp_);
}

TFieldType TXBase::GetFieldType(int FieldNo) const
{
    const Field *f = field(FieldNo);
    if (!f) {
        ReportError(7, FieldNo);
        return TFieldType::xbfUnknown;
    }
    switch (f->type) {
    case 'C': return TFieldType::xbfChar;
    case 'D': return TFieldType::xbfDate;
    case 'N': return TFieldType::xbfNumber;
    case 'L': return TFieldType::xbfLogic;
    case 'M': return TFieldType::xbfMemo;
    }
    return TFieldType::xbfUnknown;
}

char TXBase::GetFieldTypeChar(int FieldNo) const
{
    const Field *f = field(FieldNo);
    if (!f) {
        ReportError(7, FieldNo);
        return ' ';
    }
    return f->type;
}

int TXBase::GetFieldSize(int FieldNo) const
{
    const Field *f = field(FieldNo);
    if (!f) {
        ReportError(8, FieldNo);
        return 0;
    }
    return f->size;
}

int TXBase::GetFieldDecimals(int FieldNo) const
{
    const Field *f = field(FieldNo);
    if (!f) {
        ReportError(9, FieldNo);
        return 0;
    }
    return f->decimals;
}

// ---- typed access ----

std::int64_t TXBase::GetFieldInt(std::string_view name) const
{
    int no = GetFieldNumberFromName(name);
    if (no == 0) {
        ReportError(13);
        return 0;
    }
    std::int64_t v = 0;
    return parseInt(slice(FieldStruct[std::size_t(no - 1)]), v) ? v : 0;
}

double TXBase::GetFieldNum(std::string_view name) const
{
    int no = GetFieldNumberFromName(name);
    if (no == 0) {
        ReportError(13);
        return 0;
    }
    std::string_view s = trim(slice(FieldStruct[std::size_t(no - 1)]));
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return 0;
    return v;
}

std::string TXBase::GetFieldDat(std::string_view name) const
{
    std::string text = GetFieldByName(name).substr(0, 12);
    auto part = [&](std::size_t at, std::size_t len) { return at < text.size() ? text.substr(at, len) : std::string(); };
    std::string y = part(0, 4), m = part(4, 2), d = part(6, 2);
    char sep = (DateSeparator == '/' || DateSeparator == '-' || DateSeparator == '.') ? DateSeparator : '/';
    switch (std::toupper(static_cast<unsigned char>(DateOrder))) {
    case 'M': return m + sep + d + sep + y;
    case 'Y': return y + sep + m + sep + d;
    }
    return d + sep + m + sep + y;
}

void TXBase::UpdFieldInt(std::string_view name, std::int64_t data) { PutFieldByName(name, data); }

void TXBase::updNum(int FieldNo, double data, int decimals)
{
    char buf[64];
    int n = -1;
    decimals = std::clamp(decimals, 0, 18);
    if (std::isfinite(data)) {
        if (std::fabs(data) >= 1e18) {
            n = std::snprintf(buf, sizeof buf, "%.17E", data);
        } else {
            // Rounds as printf does, without its cost.
            auto r = std::to_chars(buf, buf + sizeof buf, data, std::chars_format::fixed, decimals);
            n = r.ec == std::errc() ? int(r.ptr - buf) : -1;
        }
    }
    std::string_view text(buf, n > 0 ? std::size_t(n) : 0);
    if (n <= 0 || n > 23)
        text = decimals == 5 ? "0.00000" : "0.00";
    PutFieldByNumber(FieldNo, text);
}

void TXBase::UpdFieldNum(std::string_view name, double data)
{
    int no = GetFieldNumberFromName(name);
    updNum(no, data, no ? FieldStruct[std::size_t(no - 1)].decimals : 2);
}

void TXBase::UpdFieldNum2D(std::string_view name, double data) { updNum(GetFieldNumberFromName(name), data, 2); }
void TXBase::UpdFieldNum5D(std::string_view name, double data) { updNum(GetFieldNumberFromName(name), data, 5); }

void TXBase::UpdFieldDat(std::string_view name, std::string_view data)
{
    std::int64_t group[4] = {0, 0, 0, 0};
    int g = 1;
    bool seenDigit = false;
    for (char c : data) {
        bool digit = c >= '0' && c <= '9';
        if (!seenDigit && !digit)
            c = '0', digit = true; // everything before the first digit reads as 0
        else if (digit)
            seenDigit = true;
        if (!digit) {
            ++g;
        } else if (g <= 3) {
            group[g] = std::min<std::int64_t>(group[g] * 10 + (c - '0'), 100000000);
        }
    }
    std::int64_t d, m, y;
    switch (std::toupper(static_cast<unsigned char>(DateOrder))) {
    case 'M': m = group[1], d = group[2], y = group[3]; break;
    case 'Y': y = group[1], m = group[2], d = group[3]; break;
    default: d = group[1], m = group[2], y = group[3]; break;
    }
    d = std::clamp<std::int64_t>(d, 1, 31);
    m = std::clamp<std::int64_t>(m, 1, 12);
    y = std::clamp<std::int64_t>(y, 0, 9999);
    char buf[8];
    auto digits = [&buf](int at, std::int64_t v, int width) {
        for (int i = at + width - 1; i >= at; --i, v /= 10)
            buf[i] = char('0' + v % 10);
    };
    digits(0, y, 4);
    digits(4, m, 2);
    digits(6, d, 2);
    PutFieldByName(name, std::string_view(buf, 8));
}

// ---- records ----

void TXBase::AppendBlank()
{
    if (!requireOpen())
        return;
    std::uint32_t n = RecordCount();
    std::uint64_t sizeBefore = fileSize_;
    setRecordCount(n + 1);
    FCurrentRecord = n + 1;
    std::memset(RecordBuffer.data(), ' ', recLen_);
    touchRecord();
    FModified = true;
    // The record goes to disk before the count that claims it.
    bool spare = spare_;
    spare_ = false;
    appended_ = n + 1;
    bool ok = (spare || storeRecord(n + 1, RecordBuffer.data())) && putHeader();
    bool counted = ok;
    if (ok) {
        FModified = false;
        FDBFUpdated = true;
        try {
            if (OnAppended)
                OnAppended(*this);
        } catch (...) {
            // A handler that refuses the append: undone and reported as error 55 below.
            ok = false;
        }
    }
    if (!ok) {
        setRecordCount(n);
        FModified = false;
        if (counted)
            putHeader();
        appended_ = 0;
        // The blank record found on disk goes too: a handler may have changed it.
        std::uint64_t keep = spare ? recordOffset(n + 1) : sizeBefore;
        if (fileSize_ > keep && ::ftruncate(DBFile, off_t(keep)) == 0)
            fileSize_ = keep;
        ReportError(55, std::int64_t(n) + 1);
    }
}

void TXBase::PostChanges()
{
    if (FModified)
        writeCurrent();
}

int TXBase::DBFReadRecordToBuffer(char *BUFFER, int CPT) const
{
    int n = std::min({CPT, int(recLen_), MaxRecordLen});
    if (n <= 0 || !BUFFER)
        return 0;
    std::memcpy(BUFFER, RecordBuffer.data(), std::size_t(n));
    return n;
}

// ---- memo file ----

void TXBase::memoError(std::uint32_t block, const std::string &why) const
{
    throw EXBaseException("Memo zapisa " + std::to_string(FCurrentRecord) + " tabele " + FFileName + " (blok " +
                          std::to_string(block) + ") ni mogoče prebrati" +
                          (memoPath_.empty() ? std::string() : " iz " + memoPath_) + ": " + why);
}

std::string TXBase::GetMemoData(std::uint32_t block)
{
    if (MemoFile < 0)
        memoError(block, "tabela nima datoteke memo");
    struct stat st{};
    if (::fstat(MemoFile, &st) != 0)
        memoError(block, std::strerror(errno));
    const std::uint64_t size = std::uint64_t(st.st_size);
    if (block == 0)
        memoError(block, "blok 0 je glava datoteke memo");
    std::uint64_t off = 512ull * block;
    if (off >= size)
        memoError(block, "blok je za koncem datoteke (dolžina datoteke " + std::to_string(size) + ")");
    std::string out;
    char piece[512];
    for (;;) {
        long long r = preadAll(MemoFile, piece, sizeof piece, off);
        if (r < 0)
            memoError(block, std::strerror(errno));
        std::size_t from = out.empty() ? 0 : out.size() - 1; // terminator split across pieces
        out.append(piece, std::size_t(r));
        std::size_t end = out.find("\x1A\x1A", from);
        if (end != std::string::npos) {
            out.resize(end);
            break;
        }
        if (r < long(sizeof piece)) {
            // Some writers end the last memo with one 0x1A; without any the text is cut short.
            end = out.find('\x1A');
            if (end == std::string::npos)
                memoError(block, "datoteka se konča pred koncem besedila");
            out.resize(end);
            break;
        }
        off += sizeof piece;
    }
    std::replace(out.begin(), out.end(), '\x8D', '\r');
    return toUtf8(out, cp_);
}

std::string TXBase::GetMemoField(int FieldNo)
{
    const Field *f = field(FieldNo);
    if (!f) {
        ReportError(12, FieldNo);
        return {};
    }
    std::string_view text = trim(slice(*f));
    std::int64_t block = 0;
    if (text.empty())
        return {};
    if (!parseInt(text, block) || block < 0 || block > 0xFFFFFFFFll)
        throw EXBaseException("Memo zapisa " + std::to_string(FCurrentRecord) + " tabele " + FFileName + ": polje " +
                              GetFieldName(FieldNo) + " ne hrani številke bloka (\"" + toUtf8(text, cp_) + "\")");
    // Block 0 is the memo file's header: no memo.
    return block == 0 ? std::string() : GetMemoData(std::uint32_t(block));
}

void TXBase::UpdateMemoData(int FieldNo, std::string_view text)
{
    if (!field(FieldNo)) {
        ReportError(11, FieldNo);
        return;
    }
    if (MemoFile < 0)
        throw EXBaseException("No memo file is open for " + FFileName);
    struct stat st{};
    if (::fstat(MemoFile, &st) != 0)
        ioError("Cannot read memo file of", FFileName);
    std::uint32_t next = getU32(DBTHeader);
    std::uint64_t blocksInFile = (std::uint64_t(st.st_size) + 511) / 512;
    // Block 0 is the header; a block past the end would leave a hole.
    if (next < 1 || next > std::max<std::uint64_t>(blocksInFile, 1))
        throw EXBaseException("Memo file of " + FFileName + " has a damaged header");
    std::string scratch;
    std::string data(toAnsi(text, scratch, cp_));
    data += "\x1A\x1A";
    PutFieldByNumber(FieldNo, std::to_string(next));
    if (!pwriteAll(MemoFile, data.data(), data.size(), 512ull * next))
        ioError("Cannot write memo file of", FFileName);
    std::uint64_t used = (data.size() + 511) / 512;
    putU32(DBTHeader, std::uint32_t(std::min<std::uint64_t>(next + used, 0xFFFFFFFFu)));
    if (!pwriteAll(MemoFile, DBTHeader, 4, 0))
        ioError("Cannot write memo file of", FFileName);
    FModified = true;
}

// ---- whole-file operations ----

bool TXBase::DBFZap(std::int64_t CPTREC)
{
    if (!requireOpen())
        return false;
    std::uint64_t keep = hdrLen_;
    if (CPTREC > 0)
        keep += std::uint64_t(std::min<std::int64_t>(CPTREC, 0xFFFFFFFFll)) * recLen_;
    dropWindow();
    setRecordCount(0);
    stampDate();
    writeHeaderNow();
    closeTable();
    struct stat st{};
    if (::stat(FFileName.c_str(), &st) == 0 && std::uint64_t(st.st_size) > keep &&
        ::truncate(FFileName.c_str(), off_t(keep)) != 0)
        ioError("Cannot truncate", FFileName);
    openTable();
    FDBFUpdated = true;
    return true;
}

std::uint32_t TXBase::DBFPack(int)
{
    if (!requireOpen())
        return 0;
    PostChanges();
    dropSpare();
    appended_ = 0;
    std::uint32_t count = RecordCount();
    std::uint32_t read = 0, next = 1;
    bool removed = false;
    std::vector<char> out;
    std::uint32_t outFirst = 1;
    auto flushOut = [&] {
        if (!out.empty() && !pwriteAll(DBFile, out.data(), out.size(), recordOffset(outFirst)))
            ReportError(54, read);
        outFirst = next;
        out.clear();
    };
    touchRecord();
    for (std::uint32_t i = 1; i <= count; ++i) {
        if (!loadRecord(i, RecordBuffer.data())) {
            flushOut();
            dropWindow();
            ReportError(54, read);
            return read;
        }
        ++read;
        if (RecordBuffer[0] == '*') {
            if (!removed)
                outFirst = next;
            removed = true;
            continue;
        }
        if (removed) {
            out.insert(out.end(), RecordBuffer.data(), RecordBuffer.data() + recLen_);
            if (out.size() >= kWindowBytes) {
                ++next;
                flushOut();
                continue;
            }
        }
        ++next;
    }
    flushOut();
    dropWindow();
    setRecordCount(next - 1);
    stampDate();
    writeHeaderNow();
    if (removed)
        FDBFUpdated = true;
    FCurrentRecord = 0;
    FModified = false;
    return read;
}

bool TXBase::DBFCopyFile(std::string_view DBFName, std::int64_t CPTREC, bool CopyDELETED)
{
    if (!requireOpen())
        return false;
    std::uint32_t count = RecordCount();
    std::uint64_t toCopy = CPTREC < 1 ? count : std::min<std::uint64_t>(std::uint64_t(CPTREC), count);
    std::string name(DBFName);
    struct stat src{}, dst{};
    if (::fstat(DBFile, &src) == 0 && ::stat(name.c_str(), &dst) == 0 && src.st_dev == dst.st_dev &&
        src.st_ino == dst.st_ino)
        throw EXBaseException("Cannot copy " + FFileName + " onto itself");
    std::vector<char> head(hdrLen_);
    if (preadAll(DBFile, head.data(), hdrLen_, 0) != (long long)hdrLen_)
        ioError("Cannot read", FFileName);
    // Written under a temporary name and renamed when complete: a failed copy
    // leaves no half file, and a file of that name stays as it was.
    std::string temp = name + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        ioError("Cannot create", name);
    ::fchmod(fd, 0644);
    std::vector<char> out(head.begin(), head.end());
    std::vector<char> rec(recLen_);
    std::uint64_t written = 0, outAt = 0;
    bool ok = true;
    for (std::uint32_t i = 1; i <= count && written < toCopy && ok; ++i) {
        if (!loadRecord(i, rec.data())) {
            errno = EIO;
            ok = false;
            break;
        }
        if (rec[0] == '*' && !CopyDELETED)
            continue;
        out.insert(out.end(), rec.begin(), rec.end());
        ++written;
        if (out.size() >= kWindowBytes) {
            ok = pwriteAll(fd, out.data(), out.size(), outAt);
            outAt += out.size();
            out.clear();
        }
    }
    std::uint8_t countBytes[4];
    putU32(countBytes, std::uint32_t(written));
    ok = ok && pwriteAll(fd, out.data(), out.size(), outAt) && pwriteAll(fd, countBytes, 4, 4);
    int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), name.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = err;
        ioError("Cannot copy to", name);
    }
    return true;
}

bool TXBase::DBFExtractStruct(std::vector<std::string> *DBFFields, bool VFIX) const
{
    if (!FActive || !DBFFields)
        return false;
    DBFFields->clear();
    for (int i = 1; i <= NumFields; ++i) {
        const Field &f = FieldStruct[std::size_t(i - 1)];
        std::string name = GetFieldName(i);
        char buf[32];
        if (VFIX) {
            name.resize(std::max<std::size_t>(name.size(), 10), ' ');
            std::snprintf(buf, sizeof buf, "%03d,%03d", f.size, f.decimals);
        } else {
            std::snprintf(buf, sizeof buf, "%d,%d", f.size, f.decimals);
        }
        DBFFields->push_back(name + "=" + toUtf8(std::string_view(&f.type, 1), cp_) + buf);
    }
    return true;
}

bool TXBase::DBFCopyStruct(std::string_view DBFName) const
{
    std::vector<std::string> list;
    if (!DBFExtractStruct(&list, false))
        return false;
    return DBFCreate(DBFName, list);
}

bool TXBase::DBFCreate(std::string_view DBFName, const std::vector<std::string> &DBFFields) const
{
    std::string name = StandardDBFName(DBFName);
    std::size_t n = std::min<std::size_t>(DBFFields.size(), MaxFields);
    std::vector<std::uint8_t> out(32 + 32 * n + 1, 0);
    std::uint32_t recordLen = 1;
    for (std::size_t i = 0; i < n; ++i) {
        std::string scratch1, scratch2;
        std::string_view line = DBFFields[i];
        std::size_t eq = line.find('=');
        std::string fname;
        std::string_view def;
        if (eq == std::string_view::npos) {
            fname = "FIELD" + std::to_string(i);
            def = line;
        } else {
            fname = std::string(toAnsi(trim(line.substr(0, eq)), scratch1, ansiCodePage()));
            def = line.substr(eq + 1);
            def = def.substr(0, codePointOffset(def, 255));
        }
        for (char &c : fname)
            if (c >= 'a' && c <= 'z')
                c = char(c - 32);
        fname.resize(std::min<std::size_t>(fname.size(), 10));

        std::string d = std::string(trim(def)) + " ";
        char type = char(std::toupper(static_cast<unsigned char>(d[0])));
        if (std::strchr("CNDLM", type) && type != 0)
            d.erase(0, 1);
        else
            type = 'C';
        std::string_view rest = d;
        std::size_t comma = rest.find(',');
        std::string_view sizeText = trim(comma == std::string_view::npos ? rest : rest.substr(0, comma));
        std::string_view decText = trim(comma == std::string_view::npos ? std::string_view("0") : rest.substr(comma + 1));
        if (sizeText.empty())
            sizeText = "10";
        if (decText.empty())
            decText = "0";
        std::int64_t size = 8, dec = 0;
        if (!parseInt(sizeText, size) || size < INT32_MIN || size > INT32_MAX)
            size = 8;
        if (!parseInt(decText, dec) || dec < INT32_MIN || dec > INT32_MAX)
            dec = 0;
        size = std::clamp<std::int64_t>(size, 1, 255);
        dec = std::max<std::int64_t>(dec, 0);
        switch (type) {
        case 'C': dec = 0; break;
        case 'D': size = 8, dec = 0; break;
        case 'L': size = 1, dec = 0; break;
        case 'M': size = 10, dec = 0; break;
        case 'N':
            size = std::min<std::int64_t>(size, 18);
            if (size < 3)
                dec = 0;
            else if (dec > 0)
                dec = std::min(dec, size - 2);
            break;
        }
        std::uint8_t *desc = out.data() + 32 * (i + 1);
        std::memcpy(desc, fname.data(), fname.size());
        desc[11] = std::uint8_t(type);
        putU32(desc + 12, recordLen - 1);
        desc[16] = std::uint8_t(size);
        desc[17] = std::uint8_t(dec);
        std::memset(desc + 24, 0xFF, 7);
        recordLen += std::uint32_t(size);
    }
    out[32 + 32 * n] = 0x0D;
    out[0] = 3;
    DBFSetDateAMJ(out.data() + 1);
    putU16(out.data() + 8, std::uint16_t(32 * n + 33));
    putU16(out.data() + 10, std::uint16_t(recordLen));

    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = pwriteAll(fd, out.data(), out.size(), 0);
    return ::close(fd) == 0 && ok;
}

std::string TXBase::StandardDBFName(std::string_view Text)
{
    std::string name(trim(Text));
    if (name.empty())
        return "WORK.DBF";
    if (name.find('.', lastComponentStart(name)) == std::string::npos)
        name += ".DBF";
    return name;
}

std::string TXBase::PadLeft(std::string_view Text, int CPT)
{
    std::size_t want = std::size_t(std::max(CPT, 0));
    std::size_t have = codePoints(Text);
    if (have >= want)
        return std::string(Text.substr(codePointOffset(Text, have - want)));
    return std::string(want - have, ' ') + std::string(Text);
}

std::string TXBase::PadRight(std::string_view Text, int CPT)
{
    std::size_t want = std::size_t(std::max(CPT, 0));
    std::size_t have = codePoints(Text);
    if (have >= want)
        return std::string(Text.substr(0, codePointOffset(Text, want)));
    return std::string(Text) + std::string(want - have, ' ');
}

void TXBase::DBFSetDateAMJ(std::uint8_t *ZAMJ3)
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    ZAMJ3[0] = std::uint8_t(tm.tm_year % 100);
    ZAMJ3[1] = std::uint8_t(tm.tm_mon + 1);
    ZAMJ3[2] = std::uint8_t(tm.tm_mday);
}

} // namespace vesk
