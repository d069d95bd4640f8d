// libFuzzer target: the tnsnames.ora parser (IFILE entries read nothing: the
// folder does not exist).
#include "db/oci/tnsnames.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const auto r = vesk::db::parseTnsNames(text, "/nonexistent/tns", "fuzz.ora");
    for (const auto &a : r.aliases)
        if (a.empty())
            __builtin_trap();
    (void)vesk::db::sortedUniqueNames(r.aliases);
    return 0;
}
