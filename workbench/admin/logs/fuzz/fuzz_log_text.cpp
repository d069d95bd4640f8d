// libFuzzer target: a server log text handed over in pieces, listed and saved.
#include "admin/logs/logText.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk::logs;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first character chooses the piece size, so lines and CR LF fall across pieces.
    const qsizetype step = text.isEmpty() ? 1 : 1 + text.at(0).unicode() % 97;
    LogText t;
    for (qsizetype at = 0; at < text.size(); at += step)
        t.append(text.mid(at, step));
    t.finish();
    for (int row = 0; row < t.count(); ++row) {
        (void)rowCells(t.entry(row), QStringLiteral("03"), QStringLiteral("2025"));
        (void)t.description(row);
    }
    qsizetype saved = 0;
    forEachSaveLine(t, QStringLiteral("03"), QStringLiteral("2025"), {}, [&](const QString &l) { saved += l.size(); });
    return 0;
}
