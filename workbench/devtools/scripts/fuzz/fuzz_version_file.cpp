// libFuzzer target: version files compared with the installed objects.
#include "devtools/scripts/scriptCutter.h"
#include "devtools/scripts/verFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk::devtools;
    const QString text = decodeScriptFile(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QStringList lines = scriptLines(text);
    QVector<VerEntry> entries(3);
    entries[0].type = QStringLiteral("PACKAGE");
    entries[0].name = QStringLiteral("PCKLOGPARAM");
    entries[0].version = QStringLiteral("V01.02");
    entries[1].type = QStringLiteral("PROCEDURE");
    entries[1].name = QStringLiteral("FILL_ETL_MDW");
    entries[2].type = QStringLiteral("FUNCTION");
    entries[2].name = QStringLiteral("GETSEQUENCE");
    entries[2].timestamp = QStringLiteral("2024-03-05:10:11:12");
    for (bool timestamps : {false, true}) {
        QVector<VerEntry> e = entries;
        (void)compareVersions(lines, e, QStringLiteral("PACKAGE,PROCEDURE,FUNCTION"), timestamps,
                              QStringLiteral("NE OBSTAJA"));
        (void)versionFileLines(e);
        (void)versionListRows(e, QStringLiteral("PACKAGE,FUNCTION"));
    }
    for (const QString &l : lines) {
        (void)splitVersionLine(l);
        (void)versionOnLine(l);
        (void)typeListed(l.left(20), QStringLiteral("PACKAGE,PROCEDURE"));
    }
    return 0;
}
