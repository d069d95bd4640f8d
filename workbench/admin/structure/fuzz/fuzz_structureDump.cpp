// libFuzzer target: two structure files (the input split at its first NUL),
// compared both ways, and the input read as a ".rpl" column list.
#include "admin/structure/fmGenReplProcScript.h"
#include "admin/structure/structureDump.h"
#include "common/qtext.h"

#include <QRegularExpression>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk::admin;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    const QString a = vesk::decodeTextFile(cut < 0 ? bytes : bytes.left(cut));
    const QString b = vesk::decodeTextFile(cut < 0 ? bytes : bytes.mid(cut + 1));
    for (const auto &[ref, cur] : {std::pair{a, b}, std::pair{b, a}}) {
        const auto out = compareStructures(ref, cur);
        if (out.differences.size() > size_t(kMaxDifferences) || (out.tooMany && out.differences.size() != size_t(kMaxDifferences)))
            __builtin_trap();
        for (const auto &d : out.differences)
            (void)firstLineOf(d.text);
        (void)differenceFileLines({}, out.differences);
    }
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const ReplLists lists = parseRplLines(a.split(lineEnd));
    (void)parseRplLines(rplFileLines(lists));
    return 0;
}
