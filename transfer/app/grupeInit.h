#pragma once
// The group init text ("xg_grupe.str"), shared by the groups and the pallets
// transfers, and the small text helpers of the groups families.
#include <QString>
#include <QStringList>
#include <vector>

namespace vesk::qmt {

// One block of the group init text.
struct tipGrupaStr {
    QString grupa;        // code named by the block's head
    bool storitve = false; // the head holds "STORITVE"
    QString aktivnosti;   // activity lines, each followed by ",": "A1,A2,"
};

// The parsed text: entry 0 is the block before the first "###", entries 1..count
// follow the "###" lines. Holds at most kMaxBlokov + 1 entries.
struct GrupeInit {
    static constexpr int kMaxBlokov = 99;
    std::vector<tipGrupaStr> bloki; // size count + 1 (entry 0 always present)
    int count = 0;
    QString seznam;                 // every head's code followed by ",": "G1,G2,"
    bool prevec = false;            // more than kMaxBlokov blocks: the rest was not read

    const tipGrupaStr &blok(int i) const { return bloki[size_t(i)]; }
};

// Parses the lines of a group (or pallet) init text.
GrupeInit preberiInitGrupe(const QStringList &lines);

// The block whose flags a group takes: the first of the entries 0..count-1 with
// the group's code, else the entry count.
const tipGrupaStr &blokGrupe(const GrupeInit &init, const QString &code);
// True when the block takes every activity (no activity line, or the single line "*").
bool vseAktivnosti(const tipGrupaStr &blok);
// True when the block takes the activity (a plain substring test of the list).
bool vzemiAktivnost(const tipGrupaStr &blok, const QString &codeAktivnosti);

// The block of a pallet: the first of 1..count with the code; without any "###"
// line the head of the first line stands for every pallet. Null: no services.
const tipGrupaStr *blokPalete(const GrupeInit &init, const QString &code);

// Groups 023 list: ",A,B," from the lines A and B.
QString preberiInitGrupe023(const QStringList &lines);

// Text inside a single-quoted SQL literal.
QString sqlLiteral(const QString &s);

// Change date "DD.MM.YYYY HH:MM:SS" as a prepared file carries it: the digits
// without dots, then the time unless it is midnight.
QString datumZaDBF(const QString &t);
// A change date as an ordinal text "YYYY.MM.DD[ HH:MM:SS]" (no time at midnight).
// Reads the database's dotted text and the undotted text of the prepared files.
QString datumZaPrimerjavo(const QString &t);
// A date text of either layout as "DD.MM.YYYY HH:MM:SS" for to_date; other text unchanged.
QString datumZaBazo(const QString &t);
// The lines of an init text file; none when it does not exist.
QStringList preberiInit(const QString &path);
// "0" for an empty text.
QString niclaZaPrazno(const QString &t);

} // namespace vesk::qmt

namespace vesk::qmt {

// One counter of a refresh page: its number and the text its edit shows (empty
// until the counter is first shown).
struct Stevec {
    int n = 0;
    QString text;
    void dodaj(bool prikazi = true)
    {
        ++n;
        if (prikazi)
            text = QString::number(n);
    }
};

struct StevciTabele {
    Stevec vseh, novih, popr, napak;
};

struct VrsticaPovzetka {
    QString oznaka;           // label with its trailing blanks
    const StevciTabele *s;
    bool dvaTaba = false;     // two tabs after the label
};

// Summary table of the groups refreshes: vseh, novih and popr through
// niclaZaPrazno, napak as its edit shows it.
QString povzetekGrup(const std::vector<VrsticaPovzetka> &vrstice);

} // namespace vesk::qmt
