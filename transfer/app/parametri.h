#pragma once
// Parameters (KA007PAR definitions, PR107PAR values, PR207EXT extensions):
// prepare into three DBF files and add missing definitions to a schema.
#include <QString>

namespace vesk {
class QmtContext;
}

namespace vesk::qmt {

struct PogojiParametrov {
    QString definicije; // after "select * from tlvr.ka007par "
    QString vrednosti;  // appended to the value query
};
// The filter (007) is a whole WHERE clause or "%"; the filter (107) a condition or "%".
PogojiParametrov pogojiParametrov(const QString &filter007, const QString &filter107);

struct ParametriPriprava {
    QString filter007 = QStringLiteral("%");
    QString filter107 = QStringLiteral("%");
    bool samoDefault = false; // cbSamoDef: only values with depen107 '0000'
};
// Counters: ed007PrPar, ed107PrPar, ed207PrPar.
void prepareParameters(QmtContext &c, const ParametriPriprava &p);

// The before-insert triggers of the three tables, "DISABLE" or "ENABLE"; errors ignored.
void nastaviTrigerjeParametrov(QmtContext &c, const QString &mode);

// The refresh alone. Counters: edIns007, edErr007, edSt007 and the same for 107, 207.
QString refreshParameters(QmtContext &c, bool samoPreveri);

// What the page's button and the script run: triggers off, the refresh, and the
// triggers on again also when the refresh ends with an error.
QString osveziParametre(QmtContext &c, bool samoPreveri);

} // namespace vesk::qmt
