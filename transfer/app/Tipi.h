#pragma once
// Records of a transfer structure (".str" / ".mst") and of DBF field lists.
#include <QString>
#include <array>

namespace vesk {
class TXBase;
namespace db {
class TOracleQuery;
}

struct tipKljuc {
    QString imePolja;  // column name
    QString tipPolja;  // type, upper case
};

struct tipKolone {
    QString imePolja;
    bool update = false;  // a refresh updates this column
    QString tipPolja;     // upper case
    int dolzina = 0;      // length
    int decMest = 0;      // decimals
    int pozOd = 0;        // running position (1 for the first column)
    QString mKolona;      // master column
    QString mTabela;      // master table (name of the master DBF)
    // Working state of a refresh: the open master DBF and its lookup query.
    TXBase *taDBF = nullptr;
    db::TOracleQuery *quOra = nullptr;
};

// Working form of a key column (general refresh).
struct tipKljucTxt {
    QString imePolja;
    QString tipPolja;
    int pozicija = 0;
    int dolzina = 0;
    QString mKolona;
    QString mTabela;
    TXBase *taDBF = nullptr;
    db::TOracleQuery *quOra = nullptr;
};

// One field of a DBF to create.
struct tipDBFStruktura {
    QString polje;   // field name
    QString tip;     // type letter
    int dolzina = 0;
    int decimalk = 0;
};

constexpr int kMaxKeys = 6;       // keys a structure file may name
constexpr int kMaxColumns = 101;  // body columns a structure file may hold
constexpr int kRefreshKeys = 5;   // keys the general refresh uses
constexpr int kRefreshColumns = 100;
constexpr int kMasterSlots = 4;

// A parsed transfer structure (the fields `tabela`, `aKljuc`, `aKolone`,
// `poljeAuto`, `sekAuto` of the main window). Lists end at their first empty name.
struct TransferStructure {
    QString tabela;
    std::array<tipKljuc, kMaxKeys> aKljuc;
    std::array<tipKolone, kMaxColumns> aKolone;
    QString poljeAuto;
    QString sekAuto;

    void clearNames()
    {
        for (auto &k : aKljuc)
            k.imePolja.clear();
        for (auto &c : aKolone)
            c.imePolja.clear();
    }
    int keyCount() const
    {
        int n = 0;
        while (n < kMaxKeys && !aKljuc[n].imePolja.isEmpty())
            ++n;
        return n;
    }
    int columnCount() const
    {
        int n = 0;
        while (n < kMaxColumns && !aKolone[n].imePolja.isEmpty())
            ++n;
        return n;
    }
};

} // namespace vesk
