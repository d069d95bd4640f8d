#pragma once
// Print forms (KA900REP with the details KA901RAT and KA902RPR): prepare into
// three DBF files of the save folder and refresh a schema from them.
#include <QString>

namespace vesk {
class QmtContext;
}

namespace vesk::qmt {

// "sifra900 in (40,41) and " for the filter "40,41"; empty for "%" or an empty
// filter. False when an item is not a whole number (the filter lists form numbers).
bool pogojObrazcev(const QString &filter, QString &pogoj);

// Counters: ed900PrObr, ed901PrObr, ed902PrObr.
void prepareForms(QmtContext &c, const QString &filter);

// Counters: edIns900, edUp900, edErr900, edSt900 and the same for 901, 902.
// Returns the error flag.
QString refreshForms(QmtContext &c, bool samoPreveri);

} // namespace vesk::qmt
