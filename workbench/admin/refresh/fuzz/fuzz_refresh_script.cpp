// libFuzzer target: ".QMT" refresh scripts, each block turned into a refresh
// block, and the text read as pipe messages.
#include "admin/refresh/refreshBlock.h"
#include "admin/refresh/refreshScript.h"
#include "common/qtext.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk::admin;
    const QString text = vesk::decodeTextFile(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QStringList lines = text.split(QLatin1Char('\n'));
    int last = 0;
    for (const QmtBlock &b : parseQmtScript(lines)) {
        if (b.endLine <= last || b.endLine > lines.size())
            __builtin_trap();  // blocks end on their own "#" line, in order
        last = b.endLine;
        RefreshSettings s;
        s.source = b.ownerRead + QLatin1Char('.') + b.tableRead + QLatin1Char('@') + b.link;
        s.dest = b.ownerWritten + QLatin1Char('.') + b.tableWritten;
        for (const QString &item : b.unique.value_or(QStringList()))
            s.key.push_back(parseKeyItem(item));
        for (const QString &f : b.fields.value_or(QStringList()))
            s.columns.push_back({f, true});
        s.deletes = b.deleteRows;
        s.sequence = b.sequence;
        s.seqField = b.seqField;
        s.seqName = b.seqName;
        if (buildRefreshBlock(s).last() != QLatin1String("END;"))
            __builtin_trap();
    }
    for (const QString &l : lines)
        (void)parsePipeMessage(l.mid(2, 100));
    return 0;
}
