#include "common/ansi.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace vesk {
namespace {

// Upper halves (0x80..0xFF); 0 marks a byte the code page leaves undefined.
constexpr char16_t kCp1250[128] = {
    0x20AC, 0, 0x201A, 0, 0x201E, 0x2026, 0x2020, 0x2021, 0, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
constexpr char16_t kCp1252[128] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

char32_t upperHalf(CodePage cp, unsigned char b)
{
    char16_t u = 0;
    if (cp == CodePage::Windows1250)
        u = kCp1250[b - 0x80];
    else if (cp == CodePage::Windows1252)
        u = b < 0xA0 ? kCp1252[b - 0x80] : char16_t(b);
    else
        u = char16_t(b);
    return u ? char32_t(u) : char32_t(b);
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes one code point; on a malformed sequence consumes one byte and returns false.
bool nextUtf8(std::string_view s, size_t &i, char32_t &c)
{
    unsigned char b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + size_t(n) >= s.size() + (n == 0 ? 1 : 0)) {
        ++i;
        return false;
    }
    c = n == 0 ? b : char32_t(b & (0x3F >> n));
    for (int k = 1; k <= n; ++k) {
        unsigned char cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    i += size_t(n) + 1;
    return true;
}

// Reverse of upperHalf for the Basic Multilingual Plane; 0 = not in the page.
struct Reverse {
    unsigned char byte[0x10000] = {};
    explicit Reverse(CodePage cp)
    {
        for (int k = 0xFF; k >= 0x80; --k)
            byte[upperHalf(cp, static_cast<unsigned char>(k))] = static_cast<unsigned char>(k);
    }
};

// UTF-8 of every upper-half byte, so decoding a byte is one table copy.
struct Forward {
    char utf8[128][4] = {};
    unsigned char len[128] = {};
    explicit Forward(CodePage cp)
    {
        for (int k = 0; k < 128; ++k) {
            std::string s;
            appendUtf8(s, upperHalf(cp, static_cast<unsigned char>(k + 0x80)));
            len[k] = static_cast<unsigned char>(s.size());
            s.copy(utf8[k], s.size());
        }
    }
};

const Forward &forwardFor(CodePage cp)
{
    static const Forward f1250(CodePage::Windows1250), f1252(CodePage::Windows1252), fLatin(CodePage::Latin1);
    return cp == CodePage::Windows1250 ? f1250 : cp == CodePage::Windows1252 ? f1252 : fLatin;
}

const Reverse &reverseFor(CodePage cp)
{
    static const Reverse r1250(CodePage::Windows1250), r1252(CodePage::Windows1252), rLatin(CodePage::Latin1);
    return cp == CodePage::Windows1250 ? r1250 : cp == CodePage::Windows1252 ? r1252 : rLatin;
}

CodePage initialCodePage()
{
    CodePage cp = CodePage::Windows1250;
    if (const char *env = std::getenv("VESK_ANSI_CODEPAGE")) {
        std::string n;
        for (const char *p = env; *p; ++p)
            n += char(std::tolower(static_cast<unsigned char>(*p)));
        if (n == "windows-1252" || n == "cp1252") cp = CodePage::Windows1252;
        else if (n == "latin1" || n == "iso-8859-1") cp = CodePage::Latin1;
        else if (n == "utf-8" || n == "utf8") cp = CodePage::Utf8;
    }
    return cp;
}

std::atomic<CodePage> &current()
{
    static std::atomic<CodePage> cp{initialCodePage()};
    return cp;
}

} // namespace

CodePage ansiCodePage() { return current().load(); }
void setAnsiCodePage(CodePage cp) { current().store(cp); }

bool setAnsiCodePageByName(std::string_view name)
{
    std::string n;
    for (char ch : name)
        n += char(std::tolower(static_cast<unsigned char>(ch)));
    if (n == "windows-1250" || n == "cp1250") setAnsiCodePage(CodePage::Windows1250);
    else if (n == "windows-1252" || n == "cp1252") setAnsiCodePage(CodePage::Windows1252);
    else if (n == "latin1" || n == "iso-8859-1") setAnsiCodePage(CodePage::Latin1);
    else if (n == "utf-8" || n == "utf8") setAnsiCodePage(CodePage::Utf8);
    else return false;
    return true;
}

std::string ansiToUtf8(std::string_view bytes, CodePage cp)
{
    if (cp == CodePage::Utf8)
        return std::string(bytes);
    const Forward &fwd = forwardFor(cp);
    std::string out(bytes.size() * 3 + 1, '\0'); // room for the last 4-byte copy
    char *o = out.data();
    for (char ch : bytes) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            *o++ = ch;
        } else {
            std::memcpy(o, fwd.utf8[b - 0x80], 4);
            o += fwd.len[b - 0x80];
        }
    }
    out.resize(size_t(o - out.data()));
    return out;
}

std::string ansiToUtf8(std::string_view bytes) { return ansiToUtf8(bytes, ansiCodePage()); }

std::string utf8ToAnsi(std::string_view utf8, CodePage cp, char replacement)
{
    if (cp == CodePage::Utf8)
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    const Reverse &rev = reverseFor(cp);
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) { out += char(b); ++i; continue; }
        char32_t c = 0;
        if (!nextUtf8(utf8, i, c)) { out += replacement; continue; }
        unsigned char mapped = c < 0x10000 ? rev.byte[c] : 0;
        out += mapped ? char(mapped) : replacement;
    }
    return out;
}

std::string utf8ToAnsi(std::string_view utf8) { return utf8ToAnsi(utf8, ansiCodePage()); }

} // namespace vesk
