// libFuzzer target: the trigger statements of an import log.
#include "common/qtext.h"
#include "shell/hosting/hostingRules.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk::hosting;
    const QString text = vesk::fromAnsi(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // popraviIzLoga reports a failed statement by its header alone, so the header has to be the
    // start of the statement.
    for (const ProzilecIzLoga &t : prozilciIzLoga(lines))
        if (!t.text.startsWith(t.header))
            __builtin_trap();
    // The result may be at most one character longer than the line.
    for (const QString &l : lines)
        if (brezNarekovajev(l).size() > l.size() + 1)
            __builtin_trap();
    return 0;
}
