/*
 * Moves two linked tables, ka000hed and kg000ss0, between databases through a pair of DBF files.
 * Preparing selects rows by a pattern filter and writes both files as one set. Refreshing reads
 * that set back and lets Osvezitev compare, insert and update, guided by the two table
 * descriptions built here. Both directions use DBF slot 0 for the heads and slot 2 for the items,
 * so a slot number has to change in prepare, in the description and in the refresh together.
 */
#include "transfer/app/skupniSifranti.h"

#include "transfer/app/druzine.h"
#include "transfer/app/familyRefresh.h"

namespace vesk::qmt {

using namespace db;

// The result is wrapped in parentheses because callers append "and" conditions, which would
// otherwise bind to the last pattern only. An empty filter still yields one condition with an
// empty pattern, so the SQL stays well formed.
QString filterSKS(const QString &filter)
{
    // With a closing comma the last piece of the split is empty and can be dropped without a
    // check: "Z%,P1%" becomes "Z%,P1%,", splits into "Z%", "P1%" and "", and two conditions
    // remain. A filter that already ends with a comma gives the same result.
    QString f = filter;
    if (!f.endsWith(QLatin1Char(',')))
        f += QLatin1Char(',');
    QStringList items = f.split(QLatin1Char(','));
    items.removeLast();
    QStringList conds;
    for (const QString &i : items)
        conds << QStringLiteral("sifra000 like '") + sqlLiteral(i.trimmed()) + QLatin1Char('\'');
    return QLatin1Char('(') + conds.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

namespace {
// The columns copied from the queries into the DBF files. TYPE_000 and STAT_000 are not among
// them; the insert statements of the refresh set them as constants.
const char *const kGlava[] = {"SIFRA000", "DOL__000", "DESC_000", "PROD1000", "PROD2000", "PROD3000", "PROD4000"};
const char *const kPostavka[] = {"SIFRA000", "KLJUC000", "OPIS_000", "OPIS1000"};
} // namespace

// Heads are written first, then the items belonging to the same filter. Each early return leaves
// before the commit, so the set written so far does not replace the old one.
void prepareCommonCodeLists(QmtContext &c, const QString &filter)
{
    // Both counters are blanked first, so a run that stops early does not show the numbers of the
    // previous one. If only the item query fails, edGlav already holds the new count and edVred
    // stays blank.
    c.ui.progress(QStringLiteral("edGlav"), QString());
    c.ui.progress(QStringLiteral("edVred"), QString());
    TXBase &glave = c.taDBF(0), &postavke = c.taDBF(2);
    glave.Close();
    postavke.Close();
    // The set is written aside and replaces the old one only when complete.
    DbfSetAside aside(c, {c.st.currSaveDir + QStringLiteral("KA000HED"), c.st.currSaveDir + QStringLiteral("KG000SS0")});
    if (!generirajDBF(c, QStringLiteral("TLVR"), QStringLiteral("KA000HED")) ||
        !generirajDBF(c, QStringLiteral("TLVR"), QStringLiteral("KG000SS0")))
        return;
    if (!c.openSavedDbf(glave, QStringLiteral("KA000HED"), QString()) ||
        !c.openSavedDbf(postavke, QStringLiteral("KG000SS0"), QString()))
        return;
    c.ui.processEvents();
    const QString pogoj = filterSKS(filter);

    TOracleQuery q(&c.session);
    // Gathers the notes of both copy loops; they are reported only once the new set is in place.
    QStringList odrezane;
    try {
        q.SQL = QStringLiteral("select * from tlvr.ka000hed where ") + pogoj + QLatin1Char('\n') +
                (c.st.p_replikacija ? QStringLiteral("   and stat_000='1' order by sifra000")
                                    : QStringLiteral("   and type_000='S' and stat_000='1' order by sifra000"));
        q.Execute();
        int n = 0;
        for (; !q.Eof(); q.Next()) {
            prepisiZaPopravek(glave, q, kGlava, &odrezane);
            ++n;
        }
        q.Close();
        c.ui.progress(QStringLiteral("edGlav"), QString::number(n));
        c.ui.processEvents();

        // Items are chosen through their heads with the same condition, so the filter patterns are
        // matched against the heads' sifra000.
        q.SQL = QStringLiteral("select * from tlvr.kg000ss0 where sifra000 in \n   (select sifra000 from tlvr.ka000hed where ") +
                pogoj + QStringLiteral(" and type_000='S' and stat_000='1') \n   and stat_000='1' order by sifra000,kljuc000");
        q.Execute();
        n = 0;
        for (; !q.Eof(); q.Next()) {
            prepisiZaPopravek(postavke, q, kPostavka, &odrezane);
            ++n;
        }
        q.Close();
        c.ui.progress(QStringLiteral("edVred"), QString::number(n));
    } catch (const std::exception &e) {
        glave.Close();
        postavke.Close();
        c.ui.inform(QStringLiteral("NAPAKA pri pripravi SKUPNIH ŠIFRANTOV, datoteke so ostale nespremenjene:") + c.st.p_crlf +
                    db::errorText(e));
        return;
    }
    // The tables are closed before the commit, which puts the new files in the place of the old
    // ones.
    glave.Close();
    postavke.Close();
    if (aside.commit())
        porociOdrezane(c, odrezane);
}

namespace {
const QString kVprasanje = QStringLiteral("NAPAKA \r\n");

// Describes the heads for Osvezitev. The lookup accepts only rows with stat_000 '1', and SIFRA000
// is the search key, so it is not among the compared columns.
TabelaDruzine glaveSKS()
{
    const QString sql = QStringLiteral("update tlvr.ka000hed set dol__000=:dol__000,\n"
                                       " desc_000=:desc_000,prod1000=:prod1000,prod2000=:prod2000,\n"
                                       " prod3000=:prod3000,prod4000=:prod4000,user_ipl=tlvr.pckLogParam.getUser,datumipl=sysdate \n"
                                       " where sifra000=:sifra000");
    // One binding list serves both statements, since insert and update use the same seven
    // variables. A column added to only one of them needs a list of its own.
    const std::vector<Vez> glava = {{"sifra000"}, {.ime = "dol__000", .tip = otInteger, .vir = Vir::Celo},
                                    {"desc_000"}, {"prod1000"}, {"prod2000"}, {"prod3000"}, {"prod4000"}};
    // Designated initializers must follow the order in which TabelaDruzine declares its members.
    return {
        .tabela = "KA000HED",
        .dbf = 0,
        .polja = {.vseh = "edStGlSKS", .novih = "edInsGlSKS", .popr = "edUpdGlSKS", .napak = "edErrGlSKS"},
        .vsehPrej = true,
        .lookup = QStringLiteral("select * from tlvr.ka000hed where sifra000=:s000 and stat_000='1'"),
        .iskanje = {{.ime = "s000", .polje = "SIFRA000"}},
        .primerjava = {"DOL__000", "DESC_000", "PROD1000", "PROD2000", "PROD3000", "PROD4000"},
        .vstavi = QStringLiteral("insert into tlvr.ka000hed (sifra000,dol__000,desc_000,type_000,prod1000,prod2000,\n"
                                 " prod3000,prod4000,stat_000,datumipl,user_ipl)\n"
                                 " values (:sifra000,:dol__000,:desc_000,'S',:prod1000,:prod2000,:prod3000,:prod4000,'1',sysdate,tlvr.pckLogParam.getUser) "),
        .vstaviVars = glava,
        .popravi = sql,
        .popraviVars = glava,
        .vrstice = [](const Zapis &z, Korak k) {
            return QStringList{(k == Korak::Novo ? QStringLiteral("NOVO: ") : QStringLiteral("POPR: ")) + z["SIFRA000"]};
        },
        .napakaVrstica = [](const Zapis &z, Korak k) {
            return k == Korak::Novo ? QStringLiteral("NAPAKA: dodajanje glave") + z["SIFRA000"]
                                    : QStringLiteral("NAPAKA: popravljanje glave ") + z["SIFRA000"];
        },
        .vprasanje = [](const Zapis &, Korak) { return kVprasanje; },
        .tipNovo = mtInformation,
    };
}

// Describes the items, found by sifra000 and the trimmed kljuc000. Unlike the heads' lookup this
// one has no stat_000 condition and sorts by it descending; an update also sets stat_000 back to
// '1'. Only the insert binds id___000, so an existing row keeps its id.
TabelaDruzine postavkeSKS()
{
    // The callbacks capture this by value because they run after this function has returned.
    auto imeZapisa = [](const Zapis &z) { return z["SIFRA000"] + QStringLiteral("  ") + z["KLJUC000"]; };
    return {
        .tabela = "KG000SS0",
        .dbf = 2,
        .polja = {.vseh = "edStVrSKS", .novih = "edInsVrSKS", .popr = "edUpdVrSKS", .napak = "edErrVrSKS"},
        .lookup = QStringLiteral("select * from tlvr.kg000ss0 where sifra000=:s000 and rTrim(kljuc000)=:kljuc000 order by stat_000 desc"),
        .iskanje = {{.ime = "s000", .polje = "SIFRA000"}, {.ime = "kljuc000", .polje = "KLJUC000"}},
        .primerjava = {"OPIS_000", "OPIS1000"},
        .novKljuc = zaporedje("id___000", "KG000SS0"),
        .vstavi = QStringLiteral("insert into tlvr.kg000ss0 (sifra000,kljuc000,opis_000,opis1000,stat_000,id___000,datumipl,user_ipl) \n"
                                 " values(:sifra000,:kljuc000,:opis_000,:opis1000,'1',:id___000,sysdate,tlvr.pckLogParam.getUser) "),
        .vstaviVars = {{"sifra000"}, {"kljuc000"}, {"opis_000"}, {"opis1000"}, {.ime = "id___000", .tip = otInteger}},
        // The item is found with its key trimmed; the update matches it the same way.
        .popravi = QStringLiteral("update tlvr.kg000ss0 set opis_000=:opis_000,opis1000=:opis1000,stat_000='1' \n"
                                  "  where sifra000=:sifra000 and rTrim(kljuc000)=:kljuc000"),
        .popraviVars = {{"opis_000"}, {"opis1000"}, {"sifra000"}, {"kljuc000"}},
        .vrstice = [imeZapisa](const Zapis &z, Korak k) {
            if (k == Korak::Novo)
                return QStringList{QStringLiteral("NOVO: ") + imeZapisa(z)};
            // A changed item gets a heading line and one line per differing column. If only
            // OPIS_000 goes from "Red" to "Blue", the second line reads "OPIS_000 staro:Red
            // novo:Blue" after its indent, and OPIS1000 adds nothing.
            QStringList l{QStringLiteral("POPR: ") + imeZapisa(z)};
            for (const char *f : {"OPIS_000", "OPIS1000"})
                if (z.vrstica.at(QString::fromLatin1(f)) != z[f])
                    l << QStringLiteral("       ") + QString::fromLatin1(f) + QStringLiteral(" staro:") +
                             z.vrstica.at(QString::fromLatin1(f)) + QStringLiteral("  novo:") + z[f];
            return l;
        },
        .napakaVrstica = [imeZapisa](const Zapis &z, Korak k) {
            return (k == Korak::Novo ? QStringLiteral("NAPAKA: dodajanje ") : QStringLiteral("NAPAKA: popravljanje ")) +
                   imeZapisa(z);
        },
        .vprasanje = [imeZapisa](const Zapis &z, Korak) { return imeZapisa(z) + QStringLiteral("\r\n"); },
    };
}
} // namespace

// The descriptions are locals handed on by pointer, so they have to live until koncaj or zavrni
// has returned.
QString refreshCommonCodeLists(QmtContext &c, const SksOsvezitev &o)
{
    TabelaDruzine glave = glaveSKS(), postavke = postavkeSKS();
    Osvezitev r(c, o.samoPregled);
    r.brezSporocil(o.brezSporocil);
    c.uraStart();
    if (!r.zacni({.datoteke = {{0, "KA000HED"}, {2, "KG000SS0"}},
                  .tabele = {&glave, &postavke},
                  .rez = QStringLiteral("SKS.rez"),
                  .naslov = QStringLiteral("Skupni Šifranti"),
                  .preveri = {"KG000SS0.dbf"}}))
        return r.zavrni({&glave, &postavke}, QStringLiteral("SKS"));
    // Heads are finished before the items are prepared, because an item's sifra000 refers to a
    // head.
    r.pripravi({&glave});
    r.tabela(glave);
    r.pripravi({&postavke});
    r.tabela(postavke);

    KonecOsvezevanja k;
    k.vrsta = QStringLiteral("SKS");
    k.napakaText = QStringLiteral("NAPAKA pri osveževanju SKUPNIH ŠIFRANTOV!");
    // Only the closing text differs between a check and a real refresh; the steps above are the
    // same, and samoPregled reaches them through the constructor of r.
    k.konecText = o.samoPregled ? QStringLiteral("Konec preverjanja SKUPNIH ŠIFRANTOV ")
                                : QStringLiteral("Konec osveževanja SKUPNIH ŠIFRANTOV ");
    k.brezSprememb = QStringLiteral("KONEC osveževanja SKUPNIH ŠIFRANTOV!");
    return r.koncaj({&glave, &postavke}, k);
}

} // namespace vesk::qmt
