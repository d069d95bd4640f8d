#pragma once
// One engine for the refreshes of the fixed families. A family describes each
// of its tables once (`TabelaDruzine`: counter edits, lookup, compared columns,
// key of a new row, statements, result-file lines, details under a master) and
// `Osvezitev` runs the same steps over every record: resolve links, look up,
// compare, count, insert or update with a commit per row, report. Where a
// family really differs the description names a hook.
//
//   Osvezitev o(c, samoPreveri);
//   if (!o.zacni({...})) return QStringLiteral("N");
//   o.tabela(glave);
//   return o.koncaj(tabele, konec);
#include "transfer/app/druzine.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vesk::qmt {

// Counter edits of a table on its refresh page; empty where the page has none.
struct PoljaStevcev {
    QByteArray vseh{}, novih{}, popr{}, napak{};
};

// How a bind value is made from its DBF text.
enum class Vir {
    Besedilo, // NULL for an empty text
    Celo,     // a whole number, NULL for an empty text (celoStevilo)
    Stevilka, // a whole number; anything else ends the run with a conversion error
    Realno,   // a decimal number (point or comma), NULL for an empty text
    Datum,    // "DD.MM.YYYY HH:MM:SS" for either layout, NULL for an empty text
};

// A bind variable. Its value is the record's key of the same name when the
// record holds one, else the DBF field `polje` (the name in upper case when null).
struct Vez {
    QByteArray ime;
    db::TOracleType tip = db::otString;
    Vir vir = Vir::Besedilo;
    const char *polje = nullptr;
};

// The record in hand.
struct Zapis {
    TXBase &dbf;
    const Zapis *gospodar = nullptr;     // the master record of a detail
    std::map<QString, QVariant> kljuci{};  // keys: the master's, resolved codes, the found row's, the new one
    std::map<QString, QString> vrstica{};  // compared columns of the found row, as text
    bool zapisan = true;                 // false once its insert failed
    bool preskocen = false;              // its details are not visited
    QString kljuc(const char *ime) const;
    void postavi(const char *ime, const QVariant &v) { kljuci[QString::fromLatin1(ime).toUpper()] = v; }
    QString operator[](const char *field) const { return polje(dbf, field); }
};

enum class Korak { Novo, Popravek };

// A code of the record resolved to a key of the schema: the first column of
// `sql` (its one variable named as the field in lower case), `manjka` when no row.
// With `porocilo` a missing key makes the record an error: counted, and
// `porocilo` + code listed in the memo.
struct Koda {
    const char *polje;
    const char *kljuc;
    QString sql;
    const char *porocilo = nullptr;
    bool prazenBrezKljuca = false; // an empty code is no key (NULL) and not looked up
};

// The key of a new row.
struct NovKljuc {
    const char *ime = nullptr; // the variable; nullptr: the insert makes its own key
    QString sql{};               // a "begin :naslednji:=..." block, or a max query when `maks`
    bool maks = false;         // keys count on from the maximum read when the run starts
};

// A new key from the schema's key sequence of the table.
NovKljuc zaporedje(const char *ime, const char *tabela);

class Osvezitev;

struct TabelaDruzine {
    const char *tabela = nullptr; // schema table of the log line
    int dbf = 0;                  // taDBF index of its file
    PoljaStevcev polja{};
    bool vsehPrej = false;        // the record counter shows the records handled before this one

    // A detail table: the records whose `podPolje` text equals the master's,
    // found by a seek (the file holds them together); `samoPrvi`: only the first.
    const char *podPolje = nullptr;
    bool samoPrvi = false;
    std::function<QString(const Zapis &)> podKljuc{}; // the master's seek text; default its `podPolje`
    // When set and the master's insert failed, a record is an error with this result line.
    std::function<QString(const Zapis &)> brezGospodarja{};
    std::vector<TabelaDruzine *> podrejene{}; // details of each record, in this order
    bool podrejeneVedno = true;             // false: details only under a new master, after its insert
    std::function<void(Osvezitev &, Zapis &)> poPodrejenih{}; // after the details of a record
    bool sporocila = false;                 // pending messages are processed after each record
    bool zapri = false;                     // its file is closed when its records are done, however they end
    // The table's trigger (without owner): off while its rows are written, on
    // while a box waits, and on again when the table is done, whatever happened.
    const char *sprozilec = nullptr;

    // Records passed over before they are counted.
    std::function<bool(const Zapis &)> izpusti{};
    // Codes resolved into keys of the record before the links are checked.
    std::vector<Koda> kode{};
    qlonglong manjka = 0;
    // Links: checks (or resolves) the record's keys; false makes it an error
    // (counted and reported by the hook) and nothing more happens to it.
    std::function<bool(Osvezitev &, Zapis &)> povezave{};

    // The lookup: bound from `iskanje`; found when it returns a row (or by `najden`).
    // `izVrstice` columns become keys of the record, `primerjava` columns are
    // compared as text with the same DBF fields; `spremenjen` decides instead.
    QString lookup{};
    std::vector<Vez> iskanje{};
    std::function<bool(db::TOracleQuery &)> najden{};
    std::vector<const char *> izVrstice{};
    std::vector<const char *> primerjava{};
    std::function<bool(db::TOracleQuery &, Zapis &)> spremenjen{};
    bool samoOznaceni = false; // updates only from records marked "POPRAVI" "*"

    // Before the key and insert of a new record; false skips the rest of it.
    std::function<bool(Osvezitev &, Zapis &)> predVstavi{};
    NovKljuc novKljuc{};
    QString vstavi{};
    std::vector<Vez> vstaviVars{};
    QString popravi{}; // empty: found rows stay as they are
    std::vector<Vez> popraviVars{};

    // Result-file lines of a new or changed record, and of a failed write.
    std::function<QStringList(const Zapis &, Korak)> vrstice{};
    std::function<QString(const Zapis &, Korak)> napakaVrstica{};
    // Text before the database error in the question of a failed write.
    std::function<QString(const Zapis &, Korak)> vprasanje{};
    TMsgDlgType tipNovo = mtWarning; // box of the question after a failed insert

    // A family whose record takes other steps than look up, insert or update.
    std::function<void(Osvezitev &, Zapis &)> zapis{};
};

// A file of the set and the field it is searched by (nullptr: none).
struct DatotekaDruzine {
    int dbf;
    const char *ime;
    const char *iskalnoPolje = nullptr;
};

struct ZacetekOsvezitve {
    std::vector<DatotekaDruzine> datoteke{};
    std::vector<const TabelaDruzine *> tabele{}; // their counters are emptied
    QString rez{};                               // result file under "rezultati"
    QString naslov{};                            // its first line
    std::vector<const char *> preveri{};         // DBF files that must exist
    // Fields read by hooks, besides those the tables describe: (taDBF index, field).
    std::vector<std::pair<int, const char *>> dodatnaPolja{};
};

class Osvezitev {
public:
    Osvezitev(QmtContext &c, bool samoPreveri, QStringList *memo = nullptr);
    ~Osvezitev();
    Osvezitev(const Osvezitev &) = delete;
    Osvezitev &operator=(const Osvezitev &) = delete;

    QmtContext &c() { return c_; }
    QStringList *memo() { return memo_; }
    bool samoPreveri() const { return samoPreveri_; }
    bool nadaljuj() const { return nadaljuj_; }
    bool spremenjeno() const { return spremenjeno_; }
    // Unattended questions: a failed write is counted and listed only.
    void brezSporocil(bool b) { brezSporocil_ = b; }
    // Writes commit each row (default), or the family commits with potrdi()
    // (or rolls back with preklici()); the log counts committed rows only.
    void potrdiVsako(bool b) { potrdiVsako_ = b; }
    void potrdi();
    void preklici();
    // A write failed since the flag was last cleared.
    bool neuspeh() const { return neuspeh_; }
    void pocistiNeuspeh() { neuspeh_ = false; }
    // Loops end at the stop button too (default).
    void ustaviNaGumb(bool b) { ustaviNaGumb_ = b; }

    // Opens the files, checks each whole (the fields the tables read, their
    // values, texts and length: preveriDBF), empties the counters, creates the
    // result file with its title and checks the listed files. False when the
    // run cannot start; a refused set has been named to the user (razlog()).
    bool zacni(const ZacetekOsvezitve &z);
    // Prepares the statements of the tables (in this order) and their details.
    void pripravi(const std::vector<TabelaDruzine *> &tabele);
    // Runs every record of the table's file, with their details.
    void tabela(TabelaDruzine &t);
    // One record as the table describes it.
    void zapis(TabelaDruzine &t, Zapis &z);

    StevciTabele &stevci(const TabelaDruzine &t);
    // Counts in the counter and shows it in its edit.
    void stej(const TabelaDruzine &t, Stevec StevciTabele::*kateri);
    void prikazi(const QByteArray &field, const Stevec &s);
    void vrstica(const QString &line);
    // The run changed (or in a check would change) the schema: its end offers the result file.
    void oznaciSpremembo() { spremenjeno_ = true; }
    // Executes one write (commit per row unless the family commits); a failure
    // rolls back, is counted, listed when the table says so, and asked about.
    // `vars` are bound first; a value that cannot be bound fails the row as the write would.
    bool zapisi(const TabelaDruzine &t, db::TOracleQuery &q, const Zapis &z, Korak k,
                const std::vector<Vez> *vars = nullptr);
    // A failed write (or a record that cannot be written): rolled back, counted,
    // listed when the table says so, asked about.
    void napaka(const TabelaDruzine &t, const Zapis &z, Korak k, const QString &message);
    // The lookup of the record: true when found; its keys and compared columns
    // are then in the record and `spremenjen` says whether it differs.
    bool poisci(const TabelaDruzine &t, Zapis &z, bool &spremenjen);
    // Codes into keys; false when the record is an error for a missing one.
    bool kode(const TabelaDruzine &t, Zapis &z);
    bool vstaviZapis(const TabelaDruzine &t, const Zapis &z);
    bool popraviZapis(const TabelaDruzine &t, const Zapis &z);
    // Binds the variables from the record.
    void vezi(db::TOracleQuery &q, const std::vector<Vez> &vars, const Zapis &z);
    QVariant naslednjiKljuc(const TabelaDruzine &t);

    // The end of a run with a result file: log lines of the tables, error flag
    // from their error counters. Returns the flag written.
    QString koncaj(const std::vector<const TabelaDruzine *> &tabele, KonecOsvezevanja k);
    // A run refused before it wrote anything (a file missing or refused at
    // open, the reason already shown): its log lines and a bookkeeping row
    // with the error flag "D". Returns "D".
    QString zavrni(const std::vector<const TabelaDruzine *> &tabele, const QString &vrsta, bool zPopravki = true);
    void zapriDatoteke();
    // Why the set was refused before anything was written; empty otherwise.
    const QString &razlog() const { return razlog_; }

private:
    void dvojniKljuci(const TabelaDruzine &t);
    struct Stavki;
    Stavki &stavki(const TabelaDruzine &t);
    void zanka(TabelaDruzine &t);
    // Counted as new or changed, its report lines written, the run marked changed.
    void zabelezi(TabelaDruzine &t, const Zapis &z, Korak k);
    void novo(TabelaDruzine &t, Zapis &z);
    void popravek(TabelaDruzine &t, Zapis &z);
    void podrejene(TabelaDruzine &t, const Zapis &gospodar);

    QmtContext &c_;
    bool samoPreveri_;
    QStringList *memo_;
    bool nadaljuj_ = true, spremenjeno_ = false, brezSporocil_ = false, potrdiVsako_ = true, neuspeh_ = false,
         ustaviNaGumb_ = true;
    ResultFile rez_;
    QString razlog_;
    int zavrnjena_ = -1; // taDBF index of the file refused
    std::vector<int> odprte_;
    std::map<const TabelaDruzine *, std::unique_ptr<Stavki>> stavki_;
};

} // namespace vesk::qmt
