#pragma once
// Common code lists (KA000HED heads, KG000SS0 items): prepare into the DBF pair
// of the save folder and refresh a schema from it.
#include <QString>

namespace vesk {
class QmtContext;
}

namespace vesk::qmt {

// "(sifra000 like 'Z%' or sifra000 like 'P1%')" from the filter "Z%,P1%".
QString filterSKS(const QString &filter);

// Counters shown on the prepare page: edGlav, edVred.
void prepareCommonCodeLists(QmtContext &c, const QString &filter);

struct SksOsvezitev {
    bool samoPregled = false;  // cbSKSsamoPreverjanje
    bool brezSporocil = false; // cbBrez
};
// Counters shown on the refresh page: edStGlSKS, edInsGlSKS, edUpdGlSKS,
// edErrGlSKS and the same with Vr for the items. Returns the error flag.
QString refreshCommonCodeLists(QmtContext &c, const SksOsvezitev &o);

} // namespace vesk::qmt
