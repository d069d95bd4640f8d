#pragma once
// The fixed families in vesk_qmt: their "PREPARE"/"REFRESH" script names and
// their prepare and refresh pages of the main window.
#include <QString>
#include <QStringList>

namespace vesk::qmt {

// What the pages hold that a script run of a family reads too (filters,
// check boxes); the pages keep it current.
struct NastavitveDruzin {
    QString filterSKS = QStringLiteral("%");
    bool brezSporocil = false;
    QString filterObr = QStringLiteral("%");
    QString filter007 = QStringLiteral("%");
    QString filter107 = QStringLiteral("%");
    bool samoDefault = false;
    QString filterAnaliz = QStringLiteral("%");
    bool tudiUpdateAnaliz = true;
};
NastavitveDruzin &nastavitveDruzin();

// Registers the script names "SKS", "OBR", "PARAM", "ANALIZEHC", "PALETE",
// "GRUPE", "GRUPE023" and the page installer. Idempotent.
void registerFixedFamilies();

} // namespace vesk::qmt
