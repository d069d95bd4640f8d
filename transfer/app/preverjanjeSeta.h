#pragma once
// The check of a DBF set before a refresh writes anything: a file whose shape
// or values cannot be read as the refresh needs them refuses the whole set, so
// that a fault found late never leaves earlier rows written.
//
//   QString why = preveriDBF(t, {{"SIFRA000"}, {"DOL__000", VrstaPolja::Celo}});
//   if (!why.isEmpty()) refuse(why);  // names the file, the field or the record
#include <QString>

#include <vector>

namespace vesk {
class TXBase;

enum class VrstaPolja {
    Besedilo, // any field; a text of the file's code page
    Stevilo,  // a decimal number (point or comma) or empty
    Celo,     // a whole number or empty
    Datum,    // a day (D field, "DD.MM.YYYY[ HH:MM:SS]", "DDMMYYYY[ ...]") or empty
};

struct PotrebnoPolje {
    QString ime;
    VrstaPolja vrsta = VrstaPolja::Besedilo;
};

// Empty when the open table holds every named field with a usable type, its
// length matches its header (no record cut short, none past the count), every
// text is valid in its code page, every named value reads as its kind and every
// memo can be read; else the first fault, naming the file and the field or
// record. The table is left at its first record.
QString preveriDBF(TXBase &t, const std::vector<PotrebnoPolje> &polja);

// The value reads as its kind (empty always does).
bool beriKot(VrstaPolja v, const QString &text);

} // namespace vesk
