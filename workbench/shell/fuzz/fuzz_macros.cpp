// libFuzzer target: macro files of the editors.
#include "common/qtext.h"
#include "shell/services.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk::MainState st;
    st.currMacros = vesk::fromAnsi(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    (void)vesk::parseMacros(st);
    // The tables stay within their limits, one body per key and per title.
    if (st.mcMacro.size() > 50 || st.stMacro.size() > 25 || st.mcMacroHeader.size() != st.stMacro.size())
        __builtin_trap();
    int pos = -1;
    (void)vesk::NajdiLastnikPred(st, st.currMacros.left(200), true, pos);
    return 0;
}
