#pragma once
// The ANSI code page of the text files shared with the Windows programs
// (DBF contents, profile files, structure and result files).
#include <string>
#include <string_view>

namespace vesk {

enum class CodePage { Windows1250, Windows1252, Latin1, Utf8 };

// Process-wide setting; windows-1250 unless VESK_ANSI_CODEPAGE names another
// ("windows-1250", "windows-1252", "latin1", "utf-8") or setAnsiCodePage is called.
CodePage ansiCodePage();
void setAnsiCodePage(CodePage cp);
// Returns false (and changes nothing) for a name it does not know.
bool setAnsiCodePageByName(std::string_view name);

// Bytes in the code page -> UTF-8. Bytes the code page leaves undefined map to
// U+0080..U+009F as Windows does, so every byte sequence round-trips.
std::string ansiToUtf8(std::string_view bytes, CodePage cp);
std::string ansiToUtf8(std::string_view bytes);

// UTF-8 -> bytes in the code page; characters the page cannot hold become
// `replacement`. Malformed UTF-8 bytes are taken as the replacement too.
std::string utf8ToAnsi(std::string_view utf8, CodePage cp, char replacement = '?');
std::string utf8ToAnsi(std::string_view utf8);

} // namespace vesk
