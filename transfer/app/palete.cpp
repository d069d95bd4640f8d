/*
 * Moves pallets, their service links and their services between Oracle schemas by way of three DBF
 * files. The prepare reads the pallets that an init text lists and fills the files; the refresh
 * reads the same files and inserts the rows the connected schema lacks. Both open the files
 * through one function, so pallets sit in table slot 0, links in slot 1 and services in slot 2.
 * Links and departments travel as codes, because key numbers differ between schemas, and the
 * refresh turns each code back into a local key. The refresh itself is driven by table
 * descriptions that the Osvezitev object runs in order.
 */
#include "transfer/app/palete.h"

#include "transfer/app/druzine.h"
#include "transfer/app/familyRefresh.h"

#include <QDate>
#include <QDir>
#include <QFile>

namespace vesk::qmt {

using namespace db;

// The outer order (pallets, links, services) is that of kDatoteke and of the table slots, so the
// three must change together. Quantities and dates are kept as text here, for example KOL__011 in
// C10 and DATOD011 in C19; the refresh binds them as an integer and a date.
std::vector<std::vector<std::string>> paleteDbfPolja()
{
    return {
        {"POPRAVI=C1", "CODE_116=C20", "DESC_116=C60", "SERV_116=C1", "STAT_116=C1", "CODE_031=C20"},
        {"POPRAVI=C1", "CODE_116=C20", "CODE_011=C20"},
        {"POPRAVI=C1", "CODE_011=C20", "TYPE_011=C10", "OPIS_011=C100", "SSIF_K05=C10", "KOL__011=C10",
         "SSIF_P23=C10", "SIFRA081=C10", "SSIF_P11=C10", "SSIF_Z07=C10", "CODE_170=C20", "SSIF_Z17=C10",
         "COEF_011=C20", "SIFRA013=C10", "KONTO011=C20", "DATOD011=C19", "DATDO011=C19", "SSIF_Z68=C10",
         "SSIF_Z67=C10", "DODOP011=C10", "DEJOB011=C10", "CODE_010=C20", "STAT_011=C1", "DECL_011=C10",
         "SSIF_P20=C10", "INFO_011=C100"},
    };
}

QString paleteInitFile(const QmtContext &c) { return c.savePath(QStringLiteral("\\xp_palet.str")); }

// The three arguments share a type, so the compiler can't catch a swapped order: pallets, links,
// services. Pallet counters {5, 2, 0, 1} give a line of 16 blanks, "palete  ", two tabs, then 5,
// 2, 0 and 1 separated by tabs.
QString povzetekPalet(const StevciPalet &palete, const StevciPalet &povezave, const StevciPalet &storitve)
{
    const QString b16(16, QLatin1Char(' '));
    const QString crlf = QStringLiteral("\r\n");
    // The labels are padded to eight characters, like "tabela  " in the heading, so that the tab
    // stops line up.
    auto row = [&](const char *label, const StevciPalet &s) {
        return b16 + QString::fromLatin1(label) + QStringLiteral("\t\t") + QString::number(s.vseh) + QLatin1Char('\t') +
               QString::number(s.novih) + QLatin1Char('\t') + QString::number(s.popr) + QLatin1Char('\t') +
               QString::number(s.napak) + crlf;
    };
    return crlf + b16 + QStringLiteral("tabela  \t\tvseh\tnovih\tpopr\tnapak") + crlf + QString(68, QLatin1Char('-')) + crlf +
           row("palete  ", palete) + row("povez.  ", povezave) + row("storitve", storitve);
}

namespace {
// Each name is used both as a column of the pallet query and as a DBF field, so it has to exist in
// both. CODE_031 comes from the joined department table.
const char *const kPaletaPolja[] = {"CODE_116", "DESC_116", "SERV_116", "STAT_116", "CODE_031"};
// CODE_010 and CODE_170 come from joined tables and stand in for SIFRA010 and SIFRA170, whose
// numbers mean nothing in another schema.
const char *const kStoritevPolja[] = {"CODE_011", "TYPE_011", "OPIS_011", "SSIF_K05", "KOL__011", "SSIF_P23", "SIFRA081",
                                      "SSIF_P11", "SSIF_Z07", "CODE_170", "SSIF_Z17", "COEF_011", "SIFRA013", "KONTO011",
                                      "DATOD011", "DATDO011", "SSIF_Z68", "SSIF_Z67", "DODOP011", "DEJOB011", "CODE_010",
                                      "STAT_011", "DECL_011", "SSIF_P20", "INFO_011"};
// The position in this list is the table slot: 0 pallets, 1 links, 2 services.
const char *const kDatoteke[] = {"xp116pal.dbf", "xp116nhc.dbf", "xp011nhc.dbf"};
} // namespace

// The prepare passes true for prazni to start from empty files; the refresh passes false because
// it has to read the stored rows.
void odpriDBFPalete(QmtContext &c, bool prazni)
{
    odpriDBFDruzine(c, 0, kDatoteke, prazni);
}

// Makes one pass over the listed pallets. A pallet row is written first; its links and services
// follow if its init block asks for them. Every early return comes before the commit of the
// set-aside files.
void pripraviPalete(QmtContext &c, const QStringList &initLines)
{
    const GrupeInit init = preberiInitGrupe(initLines);
    // Too many blocks end the run before any file is touched.
    if (init.prevec) {
        c.ui.inform(QStringLiteral("Preveč blokov v inicializaciji palet (največ %1)!").arg(GrupeInit::kMaxBlokov));
        return;
    }
    // The run fills files that are already placed in the save folder, so all three have to be
    // there before the set-aside begins.
    for (const char *ime : kDatoteke)
        if (!datotekaObstaja(c, QString::fromLatin1(ime)))
            return;
    // Filled aside: a prepare that fails leaves the previous set as it was.
    DbfSetAside aside(c, datotekeShrambe(c, kDatoteke), true);
    if (!aside.ready())
        return;
    QStringList odrezane;
    const bool ok = pripraviVarno(c, QStringLiteral("PALET"), [&] {
        odpriDBFPalete(c, true);
        TXBase &palete = c.taDBF(0), &povezave = c.taDBF(1), &storitve = c.taDBF(2);
        // The Seek in the service loop below searches by this field, so it has to be set before
        // the first pallet is read.
        storitve.SetSearchField("CODE_011");

        TOracleQuery qPal(&c.session), qPov(&c.session), qSto(&c.session);
        // A pallet is picked when its code followed by a comma occurs in the list: 'A1,B2,' finds
        // A1 through 'A1,'. The last code of the list therefore needs its comma too. The outer
        // join keeps a pallet that has no department, with an empty CODE_031.
        qPal.SQL = QStringLiteral("select pal.*,odd.code_031 from tlvr.ka116pal pal,tlvr.kr031org odd\n  where instr('") +
                   sqlLiteral(init.seznam) + QStringLiteral("' ,code_116||',')>0\n   and odd.sifra031(+)=pal.sifra031 ");
        qPov.SQL = QStringLiteral("select pov.*,sto.code_011 from tlvr.po116nhc pov,tlvr.ka011nhc sto\n  where sifra116=:PALETA and \n"
                                  "       sto.sifra011(+)=pov.sifra011 ");
        qPov.DeclareVariable(QStringLiteral("PALETA"), otInteger);
        // The subquery yields each service number once per pallet, and the outer joins keep
        // services without an article or a tax row. Repeats between pallets are left to the Seek
        // below.
        qSto.SQL = QStringLiteral("select sto.*,art.code_010,dav.code_170 from tlvr.ka011nhc sto,tlvr.ka010res art,tlvr.pr170dk0 dav\n"
                                  " where sifra011 in (select sifra011 from tlvr.po116nhc where sifra116=:PALETA group by sifra011) \n"
                                  "      and art.sifra010(+)=sto.sifra010 and dav.sifra170(+)=sto.sifra170 ");
        qSto.DeclareVariable(QStringLiteral("PALETA"), otInteger);

        for (qPal.Execute(); !qPal.Eof(); qPal.Next()) {
            const QString code = qPal.FieldAsString(QStringLiteral("CODE_116"));
            palete.AppendBlank();
            for (const char *f : kPaletaPolja)
                zapisiPolje(palete, f, qPal.FieldAsString(QString::fromLatin1(f)), code, &odrezane);
            palete.Post();
            // The pallet row is already posted here, so a pallet without a block, or with a block
            // that doesn't ask for services, is still exported, just without links and services.
            const tipGrupaStr *blok = blokPalete(init, code);
            if (!blok || !blok->storitve)
                continue;
            // The source key serves to bind the two inner queries and isn't written to the files.
            const qlonglong kljuc = qPal.FieldAsInteger(QStringLiteral("SIFRA116"));
            qPov.SetVariable(QStringLiteral("PALETA"), kljuc);
            for (qPov.Execute(); !qPov.Eof(); qPov.Next()) {
                povezave.AppendBlank();
                zapisiPolje(povezave, "CODE_116", code);
                zapisiPolje(povezave, "CODE_011", qPov.FieldAsString(QStringLiteral("CODE_011")));
                povezave.Post();
            }
            qPov.Close();
            qSto.SetVariable(QStringLiteral("PALETA"), kljuc);
            for (qSto.Execute(); !qSto.Eof(); qSto.Next()) {
                const QString storitev = qSto.FieldAsString(QStringLiteral("CODE_011"));
                // A result of zero or more means that an earlier pallet already stored this
                // service. If P1 and P2 both use S5, the files get two link rows but one S5 row.
                if (storitve.Seek(storitev.toStdString(), true) >= 0)
                    continue;
                storitve.AppendBlank();
                for (const char *f : kStoritevPolja)
                    zapisiPolje(storitve, f, qSto.FieldAsString(QString::fromLatin1(f)), storitev, &odrezane);
                storitve.Post();
            }
            qSto.Close();
        }
        qPal.Close();
    });
    // A failed commit is treated like a failed fill: no report of values and no closing message.
    if (!ok || !aside.commit())
        return;
    porociOdrezane(c, odrezane);
    // An automatic prepare skips this closing box; the message about too many blocks above doesn't
    // depend on that flag.
    if (!c.st.p_autoPrepare)
        c.ui.inform(QStringLiteral("PRIPRAVA PALET NAREJENA!"));
}

namespace {
struct TabelePalet {
    TabelaDruzine palete, storitve, povezave;
};

// Gives the 25 bind variables of the service insert: 20 plain texts, one whole number, two keys
// and two dates. The other three columns are filled in the statement by the sequence, sysdate and
// a fixed user. A column added to the insert as a bind needs an entry here.
std::vector<Vez> storitevVars()
{
    std::vector<Vez> v;
    for (const char *f : {"TYPE_011", "OPIS_011", "SSIF_K05", "SSIF_P23", "SIFRA081", "SSIF_P11", "SSIF_Z07", "CODE_011",
                          "SSIF_Z17", "COEF_011", "SIFRA013", "KONTO011", "SSIF_Z68", "SSIF_Z67", "DODOP011", "DEJOB011",
                          "STAT_011", "DECL_011", "SSIF_P20", "INFO_011"})
        v.push_back({f});
    v.push_back({.ime = "KOL__011", .tip = otInteger, .vir = Vir::Celo});
    // SIFRA170 and SIFRA010 are not in the DBF file; they come from resolving CODE_170 and
    // CODE_010 through the kode entries of the service description.
    v.push_back({.ime = "SIFRA170", .tip = otInteger});
    v.push_back({.ime = "SIFRA010", .tip = otInteger});
    for (const char *f : {"DATOD011", "DATDO011"})
        v.push_back({.ime = f, .tip = otDate, .vir = Vir::Datum});
    return v;
}

// Each description names the file slot, the codes to resolve into keys, the query that tells
// whether the row exists and the insert for a missing one. None of them has an update statement,
// so rows the schema already holds are not changed.
void opisiPalete(TabelePalet &t)
{
    t.palete = {
        .tabela = "KA116PAL",
        .dbf = 0,
        .polja = {.vseh = "edPalVseh", .novih = "edPalN", .napak = "edPalNap"},
        .sporocila = true,
        .zapri = true,
        .kode = {{"CODE_031", "SIFRA031", QStringLiteral("select sifra031 from tlvr.kr031org where code_031=:code_031"), "Ni oddelka "}},
        .lookup = QStringLiteral("select * from tlvr.ka116pal where code_116=:code_116"),
        .iskanje = {{.ime = "code_116", .polje = "CODE_116"}},
        .vstavi = QStringLiteral("insert into tlvr.ka116pal\n (SIFRA116, DATUMIPL, USER_IPL, CODE_116, DESC_116, SERV_116, STAT_116, SIFRA031)\n"
                                 "  values\n (tlvr.getSequence('KA116PAL'),sysdate,'TLV',:CODE_116,:DESC_116,:SERV_116,:STAT_116,:SIFRA031)"),
        .vstaviVars = {{"CODE_116"}, {"DESC_116"}, {"SERV_116"}, {"STAT_116"}, {.ime = "SIFRA031", .tip = otInteger}},
        .vprasanje = [](const Zapis &, Korak) { return QStringLiteral("PALETE:"); },
    };
    // Slot 2 follows the file order, although services run second. CODE_010 is marked as allowed
    // to be empty without a key, since the prepare also writes services that have no article;
    // CODE_170 carries no such mark.
    t.storitve = {
        .tabela = "KA011NHC",
        .dbf = 2,
        .polja = {.vseh = "ed011Vseh", .novih = "ed011N", .napak = "ed011Nap"},
        .sporocila = true,
        .zapri = true,
        .kode = {{.polje = "CODE_010", .kljuc = "SIFRA010",
                  .sql = QStringLiteral("select sifra010 from tlvr.ka010res where code_010=:code_010"),
                  .porocilo = "Ni artikla ", .prazenBrezKljuca = true},
                 {"CODE_170", "SIFRA170", QStringLiteral("select sifra170 from tlvr.pr170dk0 where code_170=:code_170"), "Ni davka "}},
        .lookup = QStringLiteral("select * from tlvr.ka011nhc where code_011=:code_011"),
        .iskanje = {{.ime = "code_011", .polje = "CODE_011"}},
        .vstavi = QStringLiteral("insert into tlvr.ka011nhc\n"
                                 " (SIFRA011, TYPE_011, OPIS_011, SSIF_K05, KOL__011, SSIF_P23, SIFRA081,\n"
                                 "  SSIF_P11, SSIF_Z07, CODE_011, SIFRA170, SSIF_Z17, COEF_011, SIFRA013,\n"
                                 "  KONTO011, DATUMIPL, USER_IPL, DATOD011, DATDO011, SSIF_Z68, SSIF_Z67,\n"
                                 "  DODOP011, DEJOB011, SIFRA010, STAT_011, DECL_011, SSIF_P20, INFO_011)\n"
                                 "  values\n"
                                 " (tlvr.getSequence('KA011NHC'),:TYPE_011,:OPIS_011,:SSIF_K05,:KOL__011,:SSIF_P23,:SIFRA081,\n"
                                 "  :SSIF_P11, :SSIF_Z07,:CODE_011,:SIFRA170,:SSIF_Z17,:COEF_011,:SIFRA013,\n"
                                 "  :KONTO011,sysdate,'TLV',:DATOD011,:DATDO011,:SSIF_Z68,:SSIF_Z67,\n"
                                 "  :DODOP011,:DEJOB011,:SIFRA010,:STAT_011,:DECL_011,:SSIF_P20,:INFO_011 )"),
        .vstaviVars = storitevVars(),
        .vprasanje = [](const Zapis &, Korak) { return QStringLiteral("STORITVE:"); },
    };
    // Both codes have to be resolved first, because the lookup and the insert work with the keys
    // sifra116 and sifra011. This also means that the pallet and the service must already be in
    // the schema when a link is handled.
    t.povezave = {
        .tabela = "PO116NHC",
        .dbf = 1,
        .polja = {.vseh = "ed116Vseh", .novih = "ed116N", .napak = "ed116Nap"},
        .sporocila = true,
        .zapri = true,
        .kode = {{"CODE_011", "SIFRA011", QStringLiteral("select sifra011 from tlvr.ka011nhc where code_011=:code_011"), "Ni storitve "},
                 {"CODE_116", "SIFRA116", QStringLiteral("select sifra116 from tlvr.ka116pal where code_116=:code_116"), "Ni palete "}},
        .lookup = QStringLiteral("select * from tlvr.po116nhc where sifra116=:sifra116 and sifra011=:sifra011"),
        .iskanje = {{.ime = "sifra116", .tip = otInteger}, {.ime = "sifra011", .tip = otInteger}},
        .vstavi = QStringLiteral("insert into tlvr.po116nhc\n (SIFRA116, SIFRA011, IDPO_116)\n  values\n"
                                 " (:SIFRA116,:SIFRA011,tlvr.getSequence('PO116NHC'))"),
        .vstaviVars = {{"SIFRA116"}, {"SIFRA011"}},
        .vprasanje = [](const Zapis &, Korak) { return QStringLiteral("PO116NHC:"); },
    };
}

// The values are matched by position, so their order must stay that of the StevciPalet members.
StevciPalet izStevcev(const StevciTabele &s) { return {s.vseh.n, s.novih.n, s.popr.n, s.napak.n}; }
} // namespace

// Runs without a check-only mode: the false given to Osvezitev means that missing rows are really
// inserted. All three tables are prepared before the first one runs.
QStringList osveziPalete(QmtContext &c)
{
    odpriDBFPalete(c, false);
    QStringList memo;
    TabelePalet t;
    opisiPalete(t);
    Osvezitev r(c, false, &memo);
    r.ustaviNaGumb(false);
    r.pripravi({&t.palete, &t.storitve, &t.povezave});
    // Services before the links, so that links of the run's new services resolve.
    for (TabelaDruzine *x : {&t.palete, &t.storitve, &t.povezave})
        r.tabela(*x);

    // Has to be read before the summary is appended, since after that the memo is never empty and
    // the choice of box below would always be the result file.
    const bool imaVrstice = !memo.isEmpty();
    const QString povzetek = povzetekPalet(izStevcev(r.stevci(t.palete)), izStevcev(r.stevci(t.povezave)),
                                           izStevcev(r.stevci(t.storitve)));
    memo << povzetek;
    // Written even when the run reported no lines; the file then holds just the summary. The name
    // is relative, and the box below looks for it in the current folder.
    shraniVrstice(QStringLiteral("napGrupe.txt"), memo);
    c.st.meDyn = QStringList{QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" REFRESH PALETE : ") + povzetek};
    c.DajVLog();
    // An automatic run opens no box here; the caller gets the lines as the return value, and the
    // log entry is made either way.
    if (!c.st.pAutomatika) {
        if (imaVrstice)
            c.ui.showResultFile(QDir::current().filePath(QStringLiteral("napGrupe.txt")));
        else
            c.ui.inform(QStringLiteral("KONEC osveževanja PALET !"));
    }
    return memo;
}

} // namespace vesk::qmt
