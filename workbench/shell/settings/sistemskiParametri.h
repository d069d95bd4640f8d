#pragma once
// The rules of the system parameters editor over VESK_UTIL.SISTEMSKI_PARAMETRI:
// the check of a typed value against its definition, which value fields a
// definition uses, and the copy of the SETUP definitions to a partner.
//
//   QStringList why = preveriVrednost(value, "N", "1,2,3", "DD.MM.YYYY");
//   if (!why.isEmpty()) refuse(why);
#include <QString>
#include <QStringList>

namespace vesk::db {
class TOracleSession;
}

namespace vesk {

// The messages of a refused value; empty when the value is acceptable. `tip` is
// "C", "N" or "D"; `nabor` the allowed values separated by commas (empty: any);
// `dateFormat` the program's date format ("DD.MM.YYYY").
QStringList preveriVrednost(const QString &value, const QString &tip, const QString &nabor, const QString &dateFormat);

// Which value fields a definition's PARAM_VNOS_VREDNOSTI ("1", "12", "1M", ...) shows.
struct VidnaPolja {
    bool vred1 = false, vred2 = false, vred3 = false, memo = false;
    bool operator==(const VidnaPolja &) const = default;
};
VidnaPolja vidnaPolja(const QString &vnosVrednosti);


struct KopijaDefinicij {
    int novih = 0, spremenjenih = 0, enakih = 0;
};
// Copies every SETUP definition to `partner` (insert a missing row, update the
// type, list and value fields of a different one; values stay). No commit.
KopijaDefinicij kopirajDefinicije(db::TOracleSession &s, const QString &partner);

} // namespace vesk
