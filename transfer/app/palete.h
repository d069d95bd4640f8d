#pragma once
// Pallets (KA116PAL), their service links (PO116NHC) and services (KA011NHC):
// prepare the pallets listed in "xp_palet.str" into three DBF files placed in
// the save folder, and insert what a schema lacks.
#include "transfer/app/grupeInit.h"

#include <QStringList>
#include <string>
#include <vector>

namespace vesk {
class QmtContext;
}

namespace vesk::qmt {

// Field lists (TXBase::DBFCreate lines) of "xp116pal.dbf", "xp116nhc.dbf" and
// "xp011nhc.dbf": the layout the files placed in the save folder must hold.
std::vector<std::vector<std::string>> paleteDbfPolja();

// The init text file of the save folder.
QString paleteInitFile(const QmtContext &c);

// Summary table of the pallets refresh.
struct StevciPalet {
    int vseh = 0, novih = 0, popr = 0, napak = 0;
};
QString povzetekPalet(const StevciPalet &palete, const StevciPalet &povezave, const StevciPalet &storitve);

// Throws EXBaseException when a file is missing.
void odpriDBFPalete(QmtContext &c, bool prazni);

// The prepare over the lines of the init text.
void pripraviPalete(QmtContext &c, const QStringList &init);

// Counters: edPalVseh, edPalN, edPalNap; ed116Vseh, ed116N, ed116Nap;
// ed011Vseh, ed011N, ed011Nap. Returns the memo lines written to "napGrupe.txt".
QStringList osveziPalete(QmtContext &c);

} // namespace vesk::qmt
