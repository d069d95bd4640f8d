// libFuzzer target: script files with their directives (#DECLARE, #IF n,
// #IFNOT n, #ENDIF, #PL/SQL#, #ENABLE#, #DISABLE#), cut into statements.
#include "devtools/scripts/scriptCutter.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk::devtools;
    const QString text = decodeScriptFile(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QStringList lines = scriptLines(text);
    int conditions = 0, stored = 0;
    CutterHooks hooks;
    hooks.transform = [](const QString &s) { return s; };
    // Conditions alternate, so both branches of the directives are walked.
    hooks.condition = [&conditions](const QString &, bool) { return ++conditions % 2 == 0; };
    hooks.store = [&stored](int counter, const QString &statement, QString &) {
        if (counter <= stored)
            __builtin_trap();  // counters only grow
        stored = counter;
        (void)DopustnaNapaka(statement);
        (void)f_pocistiNiz(statement);
        return true;
    };
    hooks.plsqlFile = [](const QString &s) {
        QString file;
        (void)parsePlsqlFile(s, file);
    };
    (void)cutScript(lines, hooks);
    for (const QString &l : lines) {
        QString a, b, owner, table;
        (void)isTerminatorLine(l);
        (void)parseDeclare(l, a, b);
        IfDirective d;
        (void)parseIf(l, d);
        if (parseEnableDisable(l, a, b))
            splitOwnerTable(a, QStringLiteral("TLVR"), owner, table);
        (void)retriesFor(l);
        (void)replacePlaceholders(l, {QStringLiteral("A"), QStringLiteral("AB")}, {QStringLiteral("x"), QString()});
    }
    return 0;
}
