// libFuzzer target: the group init texts of the groups, groups 023 and
// pallets transfers.
#include "common/qtext.h"
#include "grupeInit.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk::qmt;
    QString text = vesk::fromAnsi(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const GrupeInit init = preberiInitGrupe(lines);
    if (init.count < 0 || init.count > GrupeInit::kMaxBlokov || int(init.bloki.size()) != init.count + 1)
        __builtin_trap();
    for (const QString &code : init.seznam.split(QLatin1Char(','))) {
        const tipGrupaStr &b = blokGrupe(init, code);
        (void)vseAktivnosti(b);
        (void)vzemiAktivnost(b, code);
        if (const tipGrupaStr *p = blokPalete(init, code))
            (void)vseAktivnosti(*p);
    }
    (void)blokGrupe(init, QStringLiteral("NOSUCH"));
    (void)preberiInitGrupe023(lines);
    for (const QString &l : lines) {
        (void)datumZaDBF(l);
        (void)datumZaPrimerjavo(l);
        (void)datumZaBazo(l);
    }
    return 0;
}
