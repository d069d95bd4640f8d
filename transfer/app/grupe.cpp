#include "transfer/app/grupe.h"

#include "transfer/app/druzine.h"
#include "transfer/app/familyRefresh.h"

#include "common/paths.h"
#include "common/qtext.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vesk::qmt {

using namespace db;

const char *const kGrupeDatoteke[10] = {"xgk61grp.dbf", "xgk60ak0.dbf", "xgo61grp.dbf", "xgo61spg.dbf", "xgo65hc0.dbf",
                                        "xgo55shc.dbf", "xgk55hc0.dbf", "xgk62nhc.dbf", "xgk55lab.dbf", "xgk62nhh.dbf"};

namespace {
enum { T61GRP, T60AK0, TO61GRP, TO61SPG, TO65HC0, TO55SHC, T55HC0, T62NHC, T55LAB, T62NHH };

const char *const kGrupa[] = {"CODE_061", "DESC_061", "LEVEL231", "EMPTY061", "TYPE_061", "STAT_061", "SIFRA038"};
const char *const kAktivnost[] = {"CODE_060", "CODE_031", "SIFR1061", "TIP__060", "OPIS_060", "TIPIZ060", "DOD__060",
                                  "IZVID060", "TRAJ_060", "SOCT_060", "CASE_060", "SSIF_NE4", "PREV_060", "EXSTC060",
                                  "STAT_060", "TR_TP060", "TR_PA060", "TRTPR060", "TRTEX060", "TRTAD060", "TEZ__060",
                                  "TTER_060", "INFO_060", "SIFR2060"};
const char *const kOddelek[] = {"CODE_031", "ORDR_061", "PERF_061", "LABG_061"};
const char *const kHcPovezava[] = {"ORDIN065", "CODE_055", "CARD_065"};
const char *const kHc[] = {"KONC_055", "STRU_055", "SIFRA000", "TYPE_055", "VALID055", "DESC_055", "STAT_055",
                           "INFO_055", "CRIT_055", "COTX_055", "COTXD055", "COTXL055"};
const char *const kStoritevAkt[] = {"CODE_011", "KOL1_062", "STAT_062", "OBV__110", "DAY__231", "TYPE_231", "TYPES231"};
const char *const kLab[] = {"IZVID055", "SSIF_GP1", "REF__055", "REFMI055", "REFMA055", "VRMIN055", "VRMAX055", "VRED_055",
                            "TOL__055", "OPOZ_055", "PREV_055", "STIZP055", "STDEC055", "RESUL055", "SIFRA031", "SIFRA",
                            "INSTRU",   "INSTR",    "LAB",      "ULAB",     "TIP_IZPIS", "SK_IZPIS", "RSIFRA",  "PIKE",
                            "RED",      "VKLOP",    "RMIMO055", "RMAMO055", "RMIZE055", "RMAZE055", "SIFRA069"};
const char *const kStoritevHc[] = {"SIFRA062", "KOL1_062", "STAT_062", "CODE_011"};

const QString kDatipl = QStringLiteral("to_char(%1.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl");
} // namespace

std::vector<std::vector<std::string>> grupeDbfPolja()
{
    return {
        {"POPRAVI=C1", "CODE_061=C20", "DESC_061=C60", "LEVEL231=C10", "EMPTY061=C1", "TYPE_061=C1", "STAT_061=C1",
         "SIFRA038=C12", "DATUMIPL=C19", "USER_IPL=C30"},
        {"POPRAVI=C1", "CODE_060=C20", "CODE_031=C20", "SIFR1061=C12", "TIP__060=C10", "OPIS_060=C60", "TIPIZ060=C10",
         "DOD__060=C10", "IZVID060=C10", "TRAJ_060=C12", "SOCT_060=C10", "CASE_060=C10", "SSIF_NE4=C10", "PREV_060=C10",
         "EXSTC060=C10", "STAT_060=C1", "TR_TP060=C12", "TR_PA060=C12", "TRTPR060=C12", "TRTEX060=C12", "TRTAD060=C12",
         "TEZ__060=C12", "TTER_060=C10", "INFO_060=C100", "SIFR2060=C12", "DATUMIPL=C19", "USER_IPL=C30"},
        {"POPRAVI=C1", "CODE_061=C20", "CODE_060=C20", "DATUMIPL=C19", "USER_IPL=C30"},
        {"POPRAVI=C1", "CODE_061=C20", "CODE_031=C20", "ORDR_061=C12", "PERF_061=C10", "LABG_061=C10",
         "DATUMIPL=C19", "USER_IPL=C30"},
        {"POPRAVI=C1", "CODE_061=C20", "ORDIN065=C12", "CODE_055=C20", "CARD_065=C12", "DATUMIPL=C19", "USER_IPL=C30"},
        {"POPRAVI=C1", "CODE_055=C20", "CODEN055=C20", "ORDIN055=C12", "CARD_055=C12", "DATUMIPL=C19", "USER_IPL=C30"},
        {"POPRAVI=C1", "KONC_055=C10", "STRU_055=C10", "SIFRA000=C20", "TYPE_055=C10", "VALID055=C10", "DESC_055=C60",
         "STAT_055=C1", "CODE_055=C20", "INFO_055=C100", "CRIT_055=C20", "COTX_055=C20", "COTXD055=C20", "COTXL055=C12",
         "DATUMIPL=C19", "USER_IPL=C30"},
        {"POPRAVI=C1", "CODE_060=C20", "CODE_011=C20", "KOL1_062=C12", "STAT_062=C1", "OBV__110=C10", "DAY__231=C10",
         "TYPE_231=C10", "TYPES231=C10", "DATUMIPL=C19", "USER_IPL=C30"},
        {"POPRAVI=C1", "IZVID055=C20", "SSIF_GP1=C10", "REF__055=C40", "REFMI055=C15", "REFMA055=C15", "VRMIN055=C15",
         "VRMAX055=C15", "VRED_055=C40", "TOL__055=C15", "OPOZ_055=C15", "PREV_055=C10", "STIZP055=C10", "STDEC055=C12",
         "CODE_055=C20", "RESUL055=C40", "SIFRA031=C12", "SIFRA=C15", "INSTRU=C15", "INSTR=C15", "LAB=C15", "ULAB=C15",
         "TIP_IZPIS=C15", "SK_IZPIS=C15", "RSIFRA=C20", "PIKE=C15", "RED=C15", "VKLOP=C15", "RMIMO055=C15",
         "RMAMO055=C15", "RMIZE055=C15", "RMAZE055=C15", "SIFRA069=C12", "DATUMIPL=C19", "USER_IPL=C30"},
        {"POPRAVI=C1", "CODE_055=C20", "SIFRA062=C12", "KOL1_062=C15", "STAT_062=C1", "DATUMIPL=C19", "USER_IPL=C30",
         "CODE_011=C20"},
    };
}

QString grupeInitFile(const QmtContext &c) { return c.savePath(QStringLiteral("\\xg_grupe.str")); }

void odpriDBFGrupe(QmtContext &c, bool prazni)
{
    odpriDBFDruzine(c, 0, kGrupeDatoteke, prazni);
}

namespace {

// True when a record of the file has these texts in these fields.
bool imaZapis(TXBase &t, std::initializer_list<std::pair<const char *, QString>> kljuc)
{
    for (std::uint32_t r = 1; r <= t.RecordCount(); ++r) {
        t.GotoRecord(r);
        bool vsi = true;
        for (const auto &k : kljuc)
            vsi = vsi && polje(t, k.first) == k.second;
        if (vsi)
            return true;
    }
    return false;
}

// The fields of the row named `vrstica`; values cut to fit are listed in `odrezane`.
template <size_t N>
void prepisi(TXBase &t, TOracleQuery &q, const char *const (&fields)[N], const QString &vrstica, QStringList &odrezane)
{
    for (const char *f : fields)
        zapisiPolje(t, f, q.FieldAsString(QString::fromLatin1(f)), vrstica, &odrezane);
}

void zakljuci(TXBase &t, TOracleQuery &q, bool datumZDBF = true)
{
    const QString d = q.FieldAsString(QStringLiteral("DATIPL"));
    if (datumZDBF)
        zapisiDatum(t, "DATUMIPL", d);
    else
        zapisiPolje(t, "DATUMIPL", d);
    zapisiPolje(t, "USER_IPL", q.FieldAsString(QStringLiteral("USER_IPL")));
    t.Post();
}

struct Priprava {
    QmtContext &c_;
    QStringList &odrezane;
    TXBase &t(int i) { return c_.taDBF(i); }

    void query(TOracleQuery &q, const QString &sql, const char *var, qlonglong value)
    {
        q.Session = &c_.session;
        q.SQL = c_.zamenjave(sql);
        q.DeclareVariable(QString::fromLatin1(var), otInteger);
        q.SetVariable(QString::fromLatin1(var), value);
        q.Execute();
    }

    void zapisiHC(TOracleQuery &vir, const QString &code)
    {
        TXBase &hc = t(T55HC0);
        if (imaZapis(hc, {{"CODE_055", code}}))
            return;
        hc.AppendBlank();
        prepisi(hc, vir, kHc, code, odrezane);
        zapisiPolje(hc, "CODE_055", code);
        zakljuci(hc, vir);

        TOracleQuery kljuc(&c_.session);
        kljuc.SQL = c_.zamenjave(QStringLiteral("select sifra055 from tlvr.ka055hc0 where code_055=:code_055 order by stat_055 desc"));
        kljuc.DeclareVariable(QStringLiteral("code_055"), otString);
        kljuc.SetVariable(QStringLiteral("code_055"), code);
        const qlonglong sifra055 = prviKljuc(kljuc);
        TOracleQuery lab;
        query(lab, QStringLiteral("select lab.*,") + kDatipl.arg(QStringLiteral("lab")) +
                       QStringLiteral(" from tlvr.ka055lab lab where sifra055=:sifra055"),
              "sifra055", sifra055);
        if (!lab.Eof()) {
            TXBase &l = t(T55LAB);
            l.AppendBlank();
            prepisi(l, lab, kLab, code, odrezane);
            zapisiPolje(l, "CODE_055", code);
            zakljuci(l, lab);
            TOracleQuery sto;
            query(sto, QStringLiteral("select nhh.*,") + kDatipl.arg(QStringLiteral("nhh")) +
                           QStringLiteral(",sto.code_011 from tlvr.ka062nhh nhh,tlvr.ka011nhc sto "
                                          "where sto.sifra011=nhh.sifra011 and nhh.sifra055=:sifra055 order by stat_062 desc"),
                  "sifra055", sifra055);
            for (; !sto.Eof(); sto.Next()) {
                TXBase &n = t(T62NHH);
                n.AppendBlank();
                prepisi(n, sto, kStoritevHc, code, odrezane);
                zapisiPolje(n, "CODE_055", code);
                zakljuci(n, sto);
            }
        }
    }

    void zapisiHCPoSifri(qlonglong kljuc)
    {
        TOracleQuery hc;
        query(hc, QStringLiteral("select hc.*,") + kDatipl.arg(QStringLiteral("hc")) +
                      QStringLiteral(" from tlvr.ka055hc0 hc where hc.sifra055=:sifra055 order by stat_055 desc"),
              "sifra055", kljuc);
        if (!hc.Eof())
            zapisiHC(hc, hc.FieldAsString(QStringLiteral("CODE_055")));
    }

    void zapisiSestavljeneHC(qlonglong kljuc)
    {
        zapisiHCPoSifri(kljuc);
        TOracleQuery clani;
        query(clani,
              QStringLiteral("select to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,po.user_ipl, po.sifra055,po.ordin055,card_055,"
                             "hc1.code_055 code_055,hc2.code_055  coden055\n"
                             "from tlvr.po055shc po, tlvr.ka055hc0 hc1,tlvr.ka055hc0 hc2\n"
                             "where po.sifna055=:sifna055\n"
                             "and hc1.sifra055=po.sifra055 and hc2.sifra055=po.sifna055"),
              "sifna055", kljuc);
        for (; !clani.Eof(); clani.Next()) {
            TXBase &s = t(TO55SHC);
            const QString clan = clani.FieldAsString(QStringLiteral("CODE_055"));
            const QString sestavljen = clani.FieldAsString(QStringLiteral("CODEN055"));
            if (imaZapis(s, {{"CODEN055", sestavljen}, {"CODE_055", clan}}))
                continue;
            s.AppendBlank();
            for (const char *f : {"CODE_055", "CODEN055", "ORDIN055", "CARD_055"})
                zapisiPolje(s, f, clani.FieldAsString(QString::fromLatin1(f)));
            zakljuci(s, clani);
            const qlonglong sifra = clani.FieldAsInteger(QStringLiteral("SIFRA055"));
            zapisiHCPoSifri(sifra);
            zapisiSestavljeneHC(sifra);
        }
        clani.Close();
    }
};

} // namespace

namespace {
// The ten files the prepare fills are empty templates of the save folder; one
// that is missing is made from the program's own field lists, and the user is told.
bool predlogeGrup(QmtContext &c)
{
    const auto polja = grupeDbfPolja();
    QStringList narejene;
    for (std::size_t i = 0; i < std::size(kGrupeDatoteke); ++i) {
        const QString ime = QString::fromLatin1(kGrupeDatoteke[i]);
        const QString pot = QmtContext::dbfPath(c.st.currSaveDir + ime);
        if (QFileInfo::exists(pot))
            continue;
        TXBase t;
        if (!t.DBFCreate(pot.toStdString(), polja[i])) {
            c.ui.inform(QStringLiteral("Neuspešno kreiranje tabele:") + QDir::toNativeSeparators(pot));
            return false;
        }
        narejene << ime;
    }
    if (!narejene.isEmpty())
        c.infoMessage(QStringLiteral("Predloge DBF za skupine v mapi ") + QDir::toNativeSeparators(resolvePath(c.st.currSaveDir)) +
                      QStringLiteral(" so manjkale in so narejene prazne: ") + narejene.join(QStringLiteral(", ")));
    return true;
}
} // namespace

int pripraviGrupe(QmtContext &c, const QStringList &initLines)
{
    const GrupeInit init = preberiInitGrupe(initLines);
    if (init.prevec) {
        c.ui.inform(QStringLiteral("Preveč blokov v inicializaciji grup (največ %1)!").arg(GrupeInit::kMaxBlokov));
        return -1;
    }
    if (!predlogeGrup(c))
        return -1;
    // Filled aside: a prepare that fails leaves the previous set as it was.
    DbfSetAside aside(c, datotekeShrambe(c, kGrupeDatoteke), true);
    if (!aside.ready())
        return -1;
    QStringList odrezane;
    const bool ok = pripraviVarno(c, QStringLiteral("GRUP"), [&] {
        odpriDBFGrupe(c, true);
        Priprava p{c, odrezane};

        TOracleQuery grupe(&c.session);
        grupe.SQL = c.zamenjave(QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tlvr.ka061grp grp "
                                               "where code_061 is not null and instr('") +
                                sqlLiteral(init.seznam) + QStringLiteral("' ,code_061||',')>0"));
        for (grupe.Execute(); !grupe.Eof(); grupe.Next()) {
            const QString code = grupe.FieldAsString(QStringLiteral("CODE_061"));
            const qlonglong sifra061 = grupe.FieldAsInteger(QStringLiteral("SIFRA061"));
            TXBase &g = p.t(T61GRP);
            g.AppendBlank();
            prepisi(g, grupe, kGrupa, code, odrezane);
            zakljuci(g, grupe);

            const tipGrupaStr &blok = blokGrupe(init, code);

            TOracleQuery akt;
            p.query(akt,
                    QStringLiteral("select ak.*,to_char(ak.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,odd.code_031 from tlvr.ka060ak0 ak,tlvr.kr031org odd\n"
                                   "  where sifra060 in \n"
                                   "    ( select sifra060 from tlvr.po061grp where sifra061=:grupa group by sifra060)\n"
                                   "   and odd.sifra031(+)=ak.sifra031   order by ak.stat_060 desc"),
                    "grupa", sifra061);
            for (; !akt.Eof(); akt.Next()) {
                const QString codeAkt = akt.FieldAsString(QStringLiteral("CODE_060"));
                if (!vzemiAktivnost(blok, codeAkt))
                    continue;
                TXBase &a = p.t(T60AK0);
                if (imaZapis(a, {{"CODE_060", codeAkt}}))
                    continue;
                a.AppendBlank();
                prepisi(a, akt, kAktivnost, codeAkt, odrezane);
                zakljuci(a, akt);
                if (!blok.storitve)
                    continue;
                TOracleQuery sto;
                p.query(sto,
                        QStringLiteral("select nhc.*,") + kDatipl.arg(QStringLiteral("nhc")) +
                            QStringLiteral(",sto.code_011 from tlvr.ka062nhc nhc,tlvr.ka011nhc sto "
                                           "where sto.sifra011=nhc.sifra011 and nhc.sifra060=:aktivnost order by stat_062 desc"),
                        "aktivnost", akt.FieldAsInteger(QStringLiteral("SIFRA060")));
                for (; !sto.Eof(); sto.Next()) {
                    TXBase &n = p.t(T62NHC);
                    const QString codeSto = sto.FieldAsString(QStringLiteral("CODE_011"));
                    if (imaZapis(n, {{"CODE_060", codeAkt}, {"CODE_011", codeSto}}))
                        continue;
                    n.AppendBlank();
                    prepisi(n, sto, kStoritevAkt, codeAkt, odrezane);
                    zapisiPolje(n, "CODE_060", codeAkt);
                    zakljuci(n, sto);
                }
            }
            akt.Close();

            TOracleQuery pov;
            p.query(pov,
                    QStringLiteral("select code_060,to_char(datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,user_ipl from tlvr.ka060ak0 where sifra060 in "
                                   "(select sifra060 from tlvr.po061grp where sifra061=:grupa group by sifra060) "),
                    "grupa", sifra061);
            for (; !pov.Eof(); pov.Next()) {
                const QString codeAkt = pov.FieldAsString(QStringLiteral("CODE_060"));
                if (!vzemiAktivnost(blok, codeAkt))
                    continue;
                TXBase &l = p.t(TO61GRP);
                l.AppendBlank();
                zapisiPolje(l, "CODE_061", code);
                zapisiPolje(l, "CODE_060", codeAkt);
                zakljuci(l, pov, false);
            }
            pov.Close();

            TOracleQuery odd;
            p.query(odd,
                    QStringLiteral("select spg.ordr_061,spg.perf_061,spg.labg_061,") + kDatipl.arg(QStringLiteral("spg")) +
                        QStringLiteral(",spg.user_ipl,org.code_031 from tlvr.po061spg spg,tlvr.kr031org org "
                                       "where org.sifra031=spg.sifra031 and spg.sifra061=:grupa"),
                    "grupa", sifra061);
            for (; !odd.Eof(); odd.Next()) {
                TXBase &o = p.t(TO61SPG);
                o.AppendBlank();
                zapisiPolje(o, "CODE_061", code);
                prepisi(o, odd, kOddelek, code, odrezane);
                zakljuci(o, odd);
            }
            odd.Close();

            const QString tip = grupe.FieldAsString(QStringLiteral("TYPE_061"));
            if (tip != QLatin1String("H") && tip != QLatin1String("L") && tip != QLatin1String("T"))
                continue;

            TOracleQuery hcji;
            p.query(hcji,
                    QStringLiteral("select hc.*,") + kDatipl.arg(QStringLiteral("hc")) +
                        QStringLiteral(" from tlvr.ka055hc0 hc where hc.sifra055 in (select sifra055 from tlvr.po065hc0 where sifra061=:grupa) "
                                       "or hc.sifra055 in (select sifna055 from tlvr.po055shc where sifra055 in "
                                       "(select sifra055 from tlvr.po065hc0 where sifra061=:grupa)) order by stat_055 desc"),
                    "grupa", sifra061);
            for (; !hcji.Eof(); hcji.Next())
                p.zapisiHC(hcji, hcji.FieldAsString(QStringLiteral("CODE_055")));
            hcji.Close();

            TOracleQuery hcPov;
            p.query(hcPov,
                    QStringLiteral("select po.ordin065,po.card_065,po.sifra055,") + kDatipl.arg(QStringLiteral("po")) +
                        QStringLiteral(",po.user_ipl,hc.code_055 from tlvr.po065hc0 po,tlvr.ka055hc0 hc "
                                       "where hc.sifra055=po.sifra055 and po.sifra061=:grupa"),
                    "grupa", sifra061);
            for (; !hcPov.Eof(); hcPov.Next()) {
                TXBase &h = p.t(TO65HC0);
                h.AppendBlank();
                zapisiPolje(h, "CODE_061", code);
                prepisi(h, hcPov, kHcPovezava, code, odrezane);
                zakljuci(h, hcPov);
                p.zapisiSestavljeneHC(hcPov.FieldAsInteger(QStringLiteral("SIFRA055")));
            }
            hcPov.Close();
        }
        grupe.Close();
    });
    if (!ok || !aside.commit())
        return -1;
    porociOdrezane(c, odrezane);
    if (!c.st.p_autoPrepare)
        c.ui.inform(QStringLiteral("PRIPRAVA GRUP NAREJENA!"));
    return -1;
}

} // namespace vesk::qmt

namespace vesk::qmt {

namespace {

enum class Tip { Besedilo, Celo, Realno, Null };
struct Stolpec {
    const char *ime;
    Tip tip = Tip::Besedilo;
};
enum class Pravilo { Nikoli, Novejsi, Razlicen, Vedno, RazlicenAliUporabnik };

// A table of the set: its statements are made from the column lists, with the
// change stamps (DATUMIPL, USER_IPL) of the record added.
struct TabelaGrup {
    const char *oznaka = nullptr;   // summary label
    bool dvaTaba = false;
    const char *predpona = nullptr; // counter fields: predpona + Vseh / Novih / Popr / Nap
    const char *tabela = nullptr;
    int dbf = 0;
    const char *sprozilec = nullptr; // nullptr: none
    const char *vrsta = nullptr;     // kind text of the question
    std::vector<Koda> kode{};
    QString lookup{};                // row lookup; variables: the keys, or DBF fields by name
    std::vector<const char *> lookupVars{};
    const char *kljuc = nullptr;     // sequence key column; nullptr for none
    std::vector<Stolpec> vstavi{};
    std::vector<Stolpec> popravi{};
    const char *kljucPopravka = nullptr;
    Pravilo pravilo = Pravilo::Nikoli;
};

const QString kGrupaSql = QStringLiteral("select sifra061 from tlvr.ka061grp where code_061=:code_061");
const QString kAktSql = QStringLiteral("select sifra060 from tlvr.ka060ak0 where code_060=:code_060");
const QString kHcSql = QStringLiteral("select sifra055 from tlvr.ka055hc0 where code_055=:code_055");
const QString kStoSql = QStringLiteral("select sifra011 from tlvr.ka011nhc where code_011=:code_011");

QString s(const char *t) { return QString::fromLatin1(t); }

std::vector<TabelaGrup> tabeleGrup()
{
    const Tip B = Tip::Besedilo, C = Tip::Celo, R = Tip::Realno;
    std::vector<Stolpec> akt = {{"TIP__060", B}, {"SIFR1061", B}, {"OPIS_060", B}, {"TIPIZ060", B}, {"DOD__060", B},
                                {"IZVID060", B}, {"TRAJ_060", C}, {"SOCT_060", B}, {"CASE_060", B}, {"CODE_060", B},
                                {"SSIF_NE4", B}, {"PREV_060", B}, {"SIFRA031", C}, {"EXSTC060", B}, {"STAT_060", B},
                                {"TR_TP060", C}, {"TR_PA060", C}, {"TRTPR060", C}, {"TRTEX060", C}, {"TRTAD060", C},
                                {"TEZ__060", C}, {"TTER_060", B}, {"INFO_060", B}, {"SIFR2060", B}};
    std::vector<Stolpec> aktPopr;
    for (const Stolpec &x : akt)
        if (qstrcmp(x.ime, "CODE_060") != 0)
            aktPopr.push_back(x);
    std::vector<Stolpec> grupa = {{"DESC_061", B}, {"LEVEL231", B}, {"CODE_061", B}, {"EMPTY061", B},
                                  {"TYPE_061", B}, {"STAT_061", B}, {"SIFRA038", C}};
    std::vector<Stolpec> hc = {{"KONC_055", B}, {"STRU_055", B}, {"SIFRA000", B}, {"TYPE_055", B}, {"VALID055", B},
                               {"DESC_055", B}, {"STAT_055", B}, {"CODE_055", B}, {"INFO_055", B}, {"CRIT_055", B},
                               {"COTX_055", B}, {"COTXD055", B}, {"COTXL055", C}};
    std::vector<Stolpec> lab = {{"IZVID055", B}, {"SSIF_GP1", B}, {"REF__055", B}, {"VRED_055", B}, {"PREV_055", B},
                                {"STIZP055", B}, {"RESUL055", B}, {"RSIFRA", B},   {"STDEC055", C}, {"REFMI055", R},
                                {"REFMA055", R}, {"VRMIN055", R}, {"VRMAX055", R}, {"TOL__055", R}, {"OPOZ_055", R},
                                {"SIFRA", R},    {"INSTR", R},    {"INSTRU", R},   {"LAB", R},      {"ULAB", R},
                                {"TIP_IZPIS", R}, {"SK_IZPIS", R}, {"PIKE", R},    {"RED", R},      {"VKLOP", R},
                                {"RMIMO055", R}, {"RMAMO055", R}, {"RMIZE055", R}, {"RMAZE055", R}, {"SIFRA069", Tip::Null}};
    std::vector<Stolpec> labVstavi = lab;
    labVstavi.insert(labVstavi.begin(), {"SIFRA055", C});
    const QString dat = QStringLiteral(",to_char(x.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl");
    return {
        {.oznaka = "GRUPE      ", .predpona = "edGrupe", .tabela = "KA061GRP", .dbf = T61GRP, .sprozilec = "BTKA061GRP",
         .vrsta = "GRUPE",
         .lookup = QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tlvr.ka061grp grp where code_061=:code_061 order by stat_061 desc"),
         .lookupVars = {"CODE_061"}, .kljuc = "SIFRA061", .vstavi = grupa, .popravi = grupa,
         .kljucPopravka = "SIFRA061", .pravilo = Pravilo::Novejsi},
        {.oznaka = "AKTIVNOSTI ", .predpona = "edAkt", .tabela = "KA060AK0", .dbf = T60AK0, .sprozilec = "BTKA060AK0",
         .vrsta = "AKTIVNOSTI",
         .kode = {{.polje = "CODE_031", .kljuc = "SIFRA031",
                   .sql = QStringLiteral("select sifra031 from tlvr.kr031org where code_031=:code_031 and stat_031='1'"),
                   .porocilo = "Ni oddelka ", .prazenBrezKljuca = true}},
         .lookup = QStringLiteral("select ak.*,to_char(ak.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tlvr.ka060ak0 ak where code_060=:code_060 order by stat_060 desc"),
         .lookupVars = {"CODE_060"}, .kljuc = "SIFRA060", .vstavi = akt, .popravi = aktPopr,
         .kljucPopravka = "SIFRA060", .pravilo = Pravilo::Novejsi},
        {.oznaka = "PO061GRP ", .predpona = "ed061", .tabela = "PO061GRP", .dbf = TO61GRP, .vrsta = "PO061GRP",
         .kode = {{"CODE_060", "SIFRA060", kAktSql, "Ni aktivnosti "}, {"CODE_061", "SIFRA061", kGrupaSql, "Ni grupe "}},
         .lookup = QStringLiteral("select * from tlvr.po061grp where sifra061=:sifra061 and sifra060=:sifra060"),
         .lookupVars = {"SIFRA061", "SIFRA060"}, .kljuc = "IDPO_061", .vstavi = {{"SIFRA061", C}, {"SIFRA060", C}},
         .kljucPopravka = "IDPO_061", .pravilo = Pravilo::Nikoli},
        {.oznaka = "PO061SPG ", .predpona = "ed061S", .tabela = "PO061SPG", .dbf = TO61SPG, .sprozilec = "BTPO061SPG",
         .vrsta = "PO061SPG",
         .kode = {{"CODE_031", "SIFRA031", QStringLiteral("select sifra031 from tlvr.kr031org where code_031=:code_031"), "Ni oddelka "},
                  {"CODE_061", "SIFRA061", kGrupaSql, "Ni grupe "}},
         .lookup = QStringLiteral("select x.*") + dat + QStringLiteral(" from tlvr.po061spg x where sifra061=:sifra061 and sifra031=:sifra031"),
         .lookupVars = {"SIFRA061", "SIFRA031"}, .kljuc = "IDPO_061",
         .vstavi = {{"SIFRA061", C}, {"SIFRA031", C}, {"ORDR_061", B}, {"PERF_061", B}, {"LABG_061", B}},
         .popravi = {{"ORDR_061", B}, {"PERF_061", B}, {"LABG_061", B}}, .kljucPopravka = "IDPO_061", .pravilo = Pravilo::Novejsi},
        {.oznaka = "HC-ji      ", .dvaTaba = true, .predpona = "ed055K", .tabela = "KA055HC0", .dbf = T55HC0,
         .sprozilec = "BTKA055HC0", .vrsta = "KA055HC0",
         .lookup = QStringLiteral("select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tlvr.ka055hc0 hc where code_055=:code_055 order by stat_055 desc"),
         .lookupVars = {"CODE_055"}, .kljuc = "SIFRA055", .vstavi = hc, .popravi = hc, .kljucPopravka = "SIFRA055",
         .pravilo = Pravilo::Vedno},
        {.oznaka = "PO065HC0 ", .predpona = "ed065", .tabela = "PO065HC0", .dbf = TO65HC0, .sprozilec = "BTPO065HC0",
         .vrsta = "PO065HC0",
         .kode = {{"CODE_055", "SIFRA055", kHcSql, "Ni HC-ja "}, {"CODE_061", "SIFRA061", kGrupaSql, "Ni grupe "}},
         .lookup = QStringLiteral("select x.*") + dat + QStringLiteral(" from tlvr.po065hc0 x where sifra061=:sifra061 and sifra055=:sifra055"),
         .lookupVars = {"SIFRA061", "SIFRA055"}, .kljuc = "IDPO_065",
         .vstavi = {{"SIFRA055", C}, {"SIFRA061", C}, {"ORDIN065", C}, {"CARD_065", C}},
         .popravi = {{"ORDIN065", C}, {"CARD_065", C}}, .kljucPopravka = "IDPO_065", .pravilo = Pravilo::Novejsi},
        {.oznaka = "PO055SHC ", .predpona = "ed055S", .tabela = "PO055SHC", .dbf = TO55SHC, .sprozilec = "BT055SHC",
         .vrsta = "PO055SHC",
         .kode = {{"CODE_055", "SIFRA055", kHcSql, "Ni HC-ja "},
                  {"CODEN055", "SIFNA055", QStringLiteral("select sifra055 from tlvr.ka055hc0 where code_055=:coden055"), "Ni HC-ja "}},
         .lookup = QStringLiteral("select x.*") + dat + QStringLiteral(" from tlvr.po055shc x where sifra055=:sifra055 and sifna055=:sifna055"),
         .lookupVars = {"SIFRA055", "SIFNA055"}, .kljuc = "IDPO_055",
         .vstavi = {{"SIFNA055", C}, {"SIFRA055", C}, {"ORDIN055", C}, {"CARD_055", C}},
         .popravi = {{"ORDIN055", C}, {"CARD_055", C}}, .kljucPopravka = "IDPO_055", .pravilo = Pravilo::Novejsi},
        {.oznaka = "KA062NHC ", .predpona = "ed062", .tabela = "KA062NHC", .dbf = T62NHC, .sprozilec = "BTKA062NHC",
         .vrsta = "KA062NHC",
         .kode = {{"CODE_060", "SIFRA060", kAktSql, "Ni aktivnosti "}, {"CODE_011", "SIFRA011", kStoSql, "Ni storitve "}},
         .lookup = QStringLiteral("select x.*") + dat + QStringLiteral(" from tlvr.ka062nhc x where sifra060=:sifra060 and sifra011=:sifra011"),
         .lookupVars = {"SIFRA060", "SIFRA011"}, .kljuc = "SIFRA062",
         .vstavi = {{"SIFRA060", C}, {"SIFRA011", C}, {"KOL1_062", C}, {"STAT_062", B}, {"OBV__110", B}, {"DAY__231", B},
                    {"TYPE_231", B}, {"TYPES231", B}},
         .popravi = {{"KOL1_062", C}, {"STAT_062", B}, {"OBV__110", B}, {"DAY__231", B}, {"TYPE_231", B}, {"TYPES231", B}},
         .kljucPopravka = "SIFRA062", .pravilo = Pravilo::Novejsi},
        {.oznaka = "KA055LAB ", .predpona = "edLab", .tabela = "KA055LAB", .dbf = T55LAB, .sprozilec = "BTKA055LAB",
         .vrsta = "KA055LAB", .kode = {{"CODE_055", "SIFRA055", kHcSql, "Ni HCja "}},
         .lookup = QStringLiteral("select x.*") + dat + QStringLiteral(" from tlvr.ka055lab x where sifra055=:sifra055"),
         .lookupVars = {"SIFRA055"}, .vstavi = labVstavi, .popravi = lab, .kljucPopravka = "SIFRA055",
         .pravilo = Pravilo::Razlicen},
        {.oznaka = "KA062NHH ", .predpona = "edNhh", .tabela = "KA062NHH", .dbf = T62NHH, .sprozilec = "BTKA062NHH",
         .vrsta = "KA062NHH",
         .kode = {{"CODE_055", "SIFRA055", kHcSql, "Ni HCja "}, {"CODE_011", "SIFRA011", kStoSql, "Ni storitve "}},
         .lookup = QStringLiteral("select x.*") + dat + QStringLiteral(" from tlvr.ka062nhh x where sifra055=:sifra055 and sifra011=:sifra011"),
         .lookupVars = {"SIFRA055", "SIFRA011"}, .kljuc = "SIFRA062",
         .vstavi = {{"SIFRA055", C}, {"SIFRA011", C}, {"KOL1_062", R}, {"STAT_062", B}},
         .popravi = {{"KOL1_062", R}, {"STAT_062", B}}, .kljucPopravka = "SIFRA062", .pravilo = Pravilo::RazlicenAliUporabnik},
    };
}

// True when the variable is a key resolved from a code (else a DBF field).
bool jeKljuc(const TabelaGrup &t, const char *var)
{
    for (const Koda &k : t.kode)
        if (qstrcmp(k.kljuc, var) == 0)
            return true;
    return false;
}

QString vstaviSql(const TabelaGrup &t)
{
    QStringList cols, vals;
    for (const Stolpec &x : t.vstavi) {
        cols << s(x.ime);
        vals << (x.tip == Tip::Null ? QStringLiteral("NULL") : QLatin1Char(':') + s(x.ime));
    }
    cols << QStringLiteral("DATUMIPL") << QStringLiteral("USER_IPL");
    vals << QStringLiteral("to_date(:DATUMIPL,'DD.MM.YYYY HH24:MI:SS')") << QStringLiteral(":USER_IPL");
    if (t.kljuc) {
        cols << s(t.kljuc);
        vals << QStringLiteral("tlvr.getSequence('") + s(t.tabela) + QStringLiteral("')");
    }
    return QStringLiteral("insert into tlvr.") + s(t.tabela).toLower() + QStringLiteral("\n (") + cols.join(QStringLiteral(", ")) +
           QStringLiteral(")\n values\n (") + vals.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString popraviSql(const TabelaGrup &t)
{
    QStringList sets;
    for (const Stolpec &x : t.popravi)
        sets << s(x.ime) + QLatin1Char('=') + (x.tip == Tip::Null ? QStringLiteral("NULL") : QLatin1Char(':') + s(x.ime));
    sets << QStringLiteral("DATUMIPL=to_date(:DATUMIPL,'DD.MM.YYYY HH24:MI:SS')") << QStringLiteral("USER_IPL=:USER_IPL");
    return QStringLiteral("update tlvr.") + s(t.tabela).toLower() + QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral("\n where ") + s(t.kljucPopravka) + QStringLiteral("=:K_") + s(t.kljucPopravka);
}

// The bind variables of the columns (the keys from codes), then the change stamps of the record.
std::vector<Vez> vezi(const TabelaGrup &t, const std::vector<Stolpec> &cols)
{
    std::vector<Vez> v;
    for (const Stolpec &x : cols) {
        if (x.tip == Tip::Null || std::any_of(v.begin(), v.end(), [&](const Vez &y) { return y.ime == x.ime; }))
            continue;
        if (jeKljuc(t, x.ime))
            v.push_back({.ime = x.ime, .tip = x.tip == Tip::Realno ? otFloat : x.tip == Tip::Celo ? otInteger : otString});
        else if (x.tip == Tip::Celo)
            v.push_back({.ime = x.ime, .tip = otInteger, .vir = Vir::Celo});
        else if (x.tip == Tip::Realno)
            v.push_back({.ime = x.ime, .tip = otFloat, .vir = Vir::Realno});
        else
            v.push_back({.ime = x.ime});
    }
    v.push_back({.ime = "DATUMIPL", .vir = Vir::Datum});
    v.push_back({"USER_IPL"});
    return v;
}

// Whether a found row is updated from the record.
bool popravi(Pravilo p, TOracleQuery &row, const Zapis &z)
{
    const QString datum = row.FieldIndex(QStringLiteral("DATIPL")) >= 0 ? row.FieldAsString(QStringLiteral("DATIPL")) : QString();
    const QString uporabnik = row.FieldIndex(QStringLiteral("USER_IPL")) >= 0 ? row.FieldAsString(QStringLiteral("USER_IPL")) : QString();
    const QString a = datumZaPrimerjavo(datum), b = datumZaPrimerjavo(z["DATUMIPL"]);
    switch (p) {
    case Pravilo::Nikoli: return false;
    case Pravilo::Novejsi: return a < b;
    case Pravilo::Razlicen: return a != b;
    case Pravilo::Vedno: return true;
    case Pravilo::RazlicenAliUporabnik: return a != b || uporabnik != z["USER_IPL"];
    }
    return false;
}

// The row of the family engine for a table of the set.
TabelaDruzine opisTabele(const TabelaGrup &t)
{
    const QByteArray p(t.predpona);
    TabelaDruzine d{
        .tabela = t.tabela,
        .dbf = t.dbf,
        .polja = {.vseh = p + "Vseh", .novih = p + "Novih", .popr = p + "Popr", .napak = p + "Nap"},
        .sporocila = true,
        .zapri = true,
        .sprozilec = t.sprozilec,
        .kode = t.kode,
        .lookup = t.lookup,
        .spremenjen = [&t](TOracleQuery &row, Zapis &z) {
            const bool da = popravi(t.pravilo, row, z);
            z.postavi(("K_" + QByteArray(t.kljucPopravka)).constData(), row.Field(s(t.kljucPopravka)));
            return da;
        },
        .vstavi = vstaviSql(t),
        .vstaviVars = vezi(t, t.vstavi),
        .vprasanje = [&t](const Zapis &, Korak) { return s(t.vrsta) + QLatin1Char(':'); },
    };
    if (t.dbf == T61GRP)
        d.izpusti = [](const Zapis &z) { return z["CODE_061"].isEmpty(); };
    for (const char *v : t.lookupVars)
        d.iskanje.push_back(jeKljuc(t, v) ? Vez{.ime = v, .tip = otInteger} : Vez{.ime = v});
    if (!t.popravi.empty()) {
        d.popravi = popraviSql(t);
        d.popraviVars = vezi(t, t.popravi);
        d.popraviVars.push_back({.ime = "K_" + QByteArray(t.kljucPopravka), .tip = otInteger});
    }
    return d;
}

// Deletes the links of the listed groups that the prepared set no longer holds.
void pocistiPovezave(QmtContext &c)
{
    odpriDBFGrupe(c, false);
    const GrupeInit init = preberiInitGrupe(preberiInit(grupeInitFile(c)));
    TOracleQuery grupa;
    pripravi(c, grupa, QStringLiteral("select * from tlvr.ka061grp where code_061=:KODA"), {{"KODA", otString}});
    struct Povezava {
        int dbf;
        const char *sql, *kljuc, *tabela, *polje;
    } povezave[] = {
        {TO61GRP, "select grp.idpo_061,akt.code_060 from tlvr.po061grp grp,tlvr.ka060ak0 akt  where sifra061=%1 and akt.sifra060=grp.sifra060 for update",
         "IDPO_061", "po061grp", "CODE_060"},
        {TO61SPG, "select spg.*,org.code_031 from tlvr.po061spg spg,tlvr.kr031org org  where sifra061=%1 and org.sifra031=spg.sifra031 for update",
         "IDPO_061", "po061spg", "CODE_031"},
        {TO65HC0, "select spg.idpo_065,org.code_055 from tlvr.po065hc0 spg,tlvr.ka055hc0 org  where sifra061=%1 and org.sifra055=spg.sifra055 for update",
         "IDPO_065", "po065hc0", "CODE_055"},
    };
    for (int b = 1; b <= init.count; ++b) {
        const QString code = init.blok(b).grupa;
        if (code.isEmpty())
            continue;
        grupa.SetVariable(QStringLiteral("KODA"), code);
        grupa.Execute();
        if (grupa.Eof()) {
            grupa.Close();
            continue;
        }
        const qlonglong sifra061 = grupa.FieldAsInteger(QStringLiteral("SIFRA061"));
        grupa.Close();
        for (const Povezava &p : povezave) {
            TXBase &dbf = c.taDBF(p.dbf);
            if (!imaZapis(dbf, {{"CODE_061", code}}))
                continue;
            TOracleQuery vrstice;
            pripravi(c, vrstice, s(p.sql).arg(sifra061));
            std::vector<QVariant> odvec;
            for (vrstice.Execute(); !vrstice.Eof(); vrstice.Next())
                if (!imaZapis(dbf, {{"CODE_061", code}, {p.polje, vrstice.FieldAsString(s(p.polje))}}))
                    odvec.push_back(vrstice.Field(s(p.kljuc)));
            vrstice.Close();
            TOracleQuery brisi;
            pripravi(c, brisi,
                     QStringLiteral("delete from tlvr.") + s(p.tabela) + QStringLiteral(" where ") + s(p.kljuc) +
                         QStringLiteral("=:k"),
                     {{"k", otInteger}});
            for (const QVariant &k : odvec) {
                brisi.SetVariable(QStringLiteral("k"), k);
                brisi.Execute();
                c.session.Commit();
            }
        }
    }
    for (int i = 0; i < 10; ++i)
        c.taDBF(i).Close();
}

} // namespace

OsvezitevGrup osveziGrupe(QmtContext &c)
{
    OsvezitevGrup r;
    c.uraStart();
    odpriDBFGrupe(c, false);
    const std::vector<TabelaGrup> tabele = tabeleGrup();
    std::vector<TabelaDruzine> opisi;
    for (const TabelaGrup &t : tabele)
        opisi.push_back(opisTabele(t));
    Osvezitev o(c, false, &r.memo);
    o.ustaviNaGumb(false);
    std::vector<const TabelaDruzine *> vse;
    for (const TabelaDruzine &d : opisi)
        vse.push_back(&d);
    o.zacni({.tabele = vse});
    for (size_t i = 0; i < tabele.size() && o.nadaljuj(); ++i) {
        o.pripravi({&opisi[i]});
        if (tabele[i].dbf == T60AK0 && !c.session.Connected())
            c.ui.inform(QStringLiteral("NOT CONNECTED"));
        o.tabela(opisi[i]);
    }
    // Tables never started close here.
    for (int i = 0; i < 10; ++i)
        c.taDBF(i).Close();
    pocistiPovezave(c);
    // Unresolved codes and failed statements are errors of the run.
    for (const TabelaDruzine &d : opisi)
        if (o.stevci(d).napak.n > 0)
            r.napaka = QStringLiteral("D");

    const bool imaVrstice = !r.memo.isEmpty();
    // The summary lists the tables in the order of the page.
    const int red[] = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9};
    std::vector<VrsticaPovzetka> vrstice;
    for (int i : red)
        vrstice.push_back({s(tabele[size_t(i)].oznaka), &o.stevci(opisi[size_t(i)]), tabele[size_t(i)].dvaTaba});
    const QString povzetek = povzetekGrup(vrstice);
    r.memo << povzetek;
    if (!shraniVrstice(QStringLiteral("napGrupe.txt"), r.memo))
        c.ui.inform(QStringLiteral("Napaka pri pisanju v LOG datoteko"));
    c.st.meDyn = QStringList{QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" REFRESH GRUPE : ") + povzetek};
    c.DajVLog();
    try {
        c.shranivVESKQMT(QStringLiteral("GRUPE"), r.napaka);
    } catch (const EOracleError &e) {
        c.ui.inform(db::errorText(e)); // shown after the log and the memo file are safe
    }
    if (!c.st.pAutomatika) {
        if (imaVrstice)
            c.ui.showResultFile(QDir::current().filePath(QStringLiteral("napGrupe.txt")));
        else if (!c.st.p_autoPrepare)
            c.ui.inform(QStringLiteral("KONEC osveževanja GRUP !"));
    }
    return r;
}

} // namespace vesk::qmt
