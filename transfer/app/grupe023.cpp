/*
 * Carries a chosen set of groups with their HC and service links between schemas by way of three
 * DBF files. The prepare turns the listed codes into one comma-separated text, selects with it the
 * groups and then both kinds of links, and copies the rows into files that are kept only on
 * commit. The refresh opens the same files unemptied and hands Osvezitev a description of each
 * table. Both directions share taDBF(1) to taDBF(3) and the session of the context. Groups have to
 * be refreshed before links, because a link finds its keys by code in the target tables.
 */
#include "transfer/app/grupe023.h"

#include "transfer/app/druzine.h"
#include "transfer/app/familyRefresh.h"

#include <QDate>
#include <QDir>

namespace vesk::qmt {

using namespace db;

// The lists stand in the order of kDatoteke023. Link files carry the codes beside the numeric
// keys, because the refresh looks the keys up again by code. The date columns are text, 19
// characters being the length of "DD.MM.YYYY HH:MM:SS".
std::vector<std::vector<std::string>> grupe023DbfPolja()
{
    return {
        {"SIFRA023=C12", "CODE_023=C20", "DESC_023=C60", "TYPE_023=C10", "STAT_023=C1", "USER_CRE=C30",
         "USER_IPL=C30", "DATUMIPL=C19", "DATUMCRE=C19"},
        {"SIFRA023=C12", "CODE_023=C20", "SIFRA055=C12", "CODE_055=C20", "ORDIN011=C12", "CARD_011=C12",
         "INF__011=C40", "STAT_011=C1", "USER_IPL=C30", "USER_CRE=C30", "DATUMIPL=C19", "DATUMCRE=C19"},
        {"SIFRA023=C12", "CODE_023=C20", "SIFRA011=C12", "CODE_011=C20", "STAT_023=C1", "USER_CRE=C30",
         "USER_IPL=C30", "DATUMIPL=C19", "DATUMCRE=C19"},
    };
}

QString grupe023InitFile(const QmtContext &c) { return c.savePath(QStringLiteral("\\xg_023.str")); }

namespace {
// The position decides the table: entry 0 opens as taDBF(1), entry 2 as taDBF(3). The .dbf numbers
// in opisiGrupe023 and the references in the prepare rely on this order.
const char *const kDatoteke023[] = {"xgk23grp.dbf", "xgp11hc0.dbf", "xgp23grp.dbf"};
}

void odpriDBFGrupe023(QmtContext &c, bool prazni)
{
    odpriDBFDruzine(c, 1, kDatoteke023, prazni);
}

namespace {
// Appends one record to t from the current row of q. Each name in fields has to exist both in the
// file and in the select, and each select must also deliver CODE_023, DATIPL and DATUMCRE.
void prepisi(TXBase &t, TOracleQuery &q, std::initializer_list<const char *> fields, QStringList &odrezane)
{
    t.AppendBlank();
    const QString vrstica = q.FieldAsString(QStringLiteral("CODE_023"));
    for (const char *f : fields)
        zapisiPolje(t, f, q.FieldAsString(QString::fromLatin1(f)), vrstica, &odrezane);
    // The select gives the text form of this date under the alias DATIPL, while the file's column
    // is DATUMIPL, so it can't go through the loop above.
    zapisiDatum(t, "DATUMIPL", q.FieldAsString(QStringLiteral("DATIPL")));
    zapisiDatum(t, "DATUMCRE", q.FieldAsString(QStringLiteral("DATUMCRE")));
    t.Post();
}
} // namespace

// Success and failure both return -1, so the caller can't tell them apart by the value; a finished
// interactive run shows the closing message.
int pripraviGrupe023(QmtContext &c, const QStringList &seznam)
{
    // Lines A and O'B become ",A,O''B,", ready to stand between quotes in the three selects. A row
    // is taken when its code followed by a comma occurs in that text.
    const QString L = sqlLiteral(preberiInitGrupe023(seznam));
    // Opening throws on a missing file, so existence is checked before anything is set aside.
    for (const char *ime : kDatoteke023)
        if (!datotekaObstaja(c, QString::fromLatin1(ime)))
            return -1;
    // Filled aside: a prepare that fails leaves the previous set as it was.
    DbfSetAside aside(c, datotekeShrambe(c, kDatoteke023), true);
    if (!aside.ready())
        return -1;
    // Declared outside the lambda because the report is made after the commit.
    QStringList odrezane;
    const bool ok = pripraviVarno(c, QStringLiteral("GRUP 023"), [&] {
        odpriDBFGrupe023(c, true);
        TXBase &grupe = c.taDBF(1), &hc = c.taDBF(2), &sto = c.taDBF(3);
        // One query object serves the three selects in turn and is closed before it gets the next
        // text.
        TOracleQuery q(&c.session);
        // Oracle treats null||',' as ',', which occurs in the list text whatever it holds. Without
        // the null test, groups that have no code would be copied.
        q.SQL = c.zamenjave(QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,"
                                           "to_char(grp.datumcre,'DD.MM.YYYY HH24:MI:SS') datumcre from tlvr.ka023grp grp "
                                           "where code_023 is not null and instr('") +
                            L + QStringLiteral("' ,code_023||',')>0"));
        for (q.Execute(); !q.Eof(); q.Next())
            prepisi(grupe, q, {"SIFRA023", "CODE_023", "DESC_023", "TYPE_023", "STAT_023", "USER_CRE", "USER_IPL"}, odrezane);
        q.Close();
        // The joins add the codes of both ends, which the link table itself is not asked for and
        // the refresh needs. As inner joins they also leave out a link whose HC or group row is
        // missing.
        q.SQL = c.zamenjave(QStringLiteral("select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,"
                                           "to_char(hc.datumcre,'DD.MM.YYYY HH24:MI:SS') datumcre, kat.code_055,grp.code_023  "
                                           "from tlvr.po011hc0 hc, tlvr.ka055hc0 kat , tlvr.ka023grp grp where hc.sifra023 in "
                                           "(select sifra023 from tlvr.ka023grp where instr('") +
                            L + QStringLiteral("' ,code_023||',')>0 )        and kat.sifra055=hc.sifra055  and grp.sifra023=hc.sifra023"));
        for (q.Execute(); !q.Eof(); q.Next())
            prepisi(hc, q, {"SIFRA023", "CODE_023", "SIFRA055", "CODE_055", "ORDIN011", "CARD_011", "INF__011", "STAT_011",
                            "USER_IPL", "USER_CRE"}, odrezane);
        q.Close();
        // The aliases change roles here: grp is the link table, kat the group table that supplies
        // CODE_023, and hc the service table that supplies CODE_011.
        q.SQL = c.zamenjave(QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,"
                                           "to_char(grp.datumcre,'DD.MM.YYYY HH24:MI:SS') datumcre, hc.code_011, kat.code_023  "
                                           "from tlvr.po023grp grp, tlvr.ka011nhc hc, tlvr.ka023grp kat  where grp.sifra023 in "
                                           "(select sifra023 from tlvr.ka023grp where instr('") +
                            L + QStringLiteral("' ,code_023||',')>0 )        and hc.sifra011=grp.sifra011  and kat.sifra023=grp.sifra023 "));
        for (q.Execute(); !q.Eof(); q.Next())
            prepisi(sto, q, {"SIFRA023", "CODE_023", "SIFRA011", "CODE_011", "STAT_023", "USER_CRE", "USER_IPL"}, odrezane);
        q.Close();
    });
    // The commit is tried only after a complete copy; short-circuiting skips it when the lambda
    // did not finish.
    if (!ok || !aside.commit())
        return -1;
    porociOdrezane(c, odrezane);
    if (!c.st.p_autoPrepare)
        c.ui.inform(QStringLiteral("KONČANA PRIPRAVA GRUP 023!"));
    return -1;
}

namespace {
// A row is updated when the record changed after it.
bool novejsi(TOracleQuery &row, const Zapis &z)
{
    // The comparison is strict, so equal dates leave the row alone. A row at "05.03.2024 14:30:00"
    // against a record at "05032024 15:00:00" compares "2024.03.05 14:30:00" with "2024.03.05
    // 15:00:00" and is updated. An empty row date turns into "..", which sorts before any year, so
    // a dated record wins.
    return datumZaPrimerjavo(row.FieldAsString(QStringLiteral("DATIPL"))) < datumZaPrimerjavo(z["DATUMIPL"]);
}

// Shared by both link tables: translates the file's CODE_023 into the SIFRA023 of the target
// schema.
const Koda kGrupa023{"CODE_023", "SIFRA023", QStringLiteral("select sifra023 from tlvr.ka023grp where code_023=:code_023")};

struct Tabele023 {
    TabelaDruzine grupe, hc, sto;
};

// The link lambdas keep references to t and c, so both must stay alive and in place until the
// refresh has ended.
void opisiGrupe023(QmtContext &c, Tabele023 &t)
{
    auto obvesti = [&c](const QString &text) {
        if (!c.st.p_autoPrepare)
            c.ui.inform(text);
    };
    // Groups are matched by CODE_023. The insert draws SIFRA023 from the sequence, so the key in
    // the file does not reach the target; the update uses the key named in izVrstice.
    t.grupe = {
        .tabela = "KA023GRP",
        .dbf = 1,
        .polja = {.vseh = "ed023Vseh", .novih = "ed023Novih", .popr = "ed023Popr", .napak = "ed023Nap"},
        .sporocila = true,
        .zapri = true,
        .lookup = QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tlvr.ka023grp grp where code_023=:code_023"),
        .iskanje = {{.ime = "code_023", .polje = "CODE_023"}},
        .izVrstice = {"SIFRA023"},
        .spremenjen = novejsi,
        .vstavi = QStringLiteral("insert into tlvr.ka023grp\n (SIFRA023, DESC_023, CODE_023, STAT_023, TYPE_023,DATUMCRE,USER_CRE)\n  values\n"
                                 " (tlvr.getSequence('KA023GRP'),:DESC_023,:CODE_023,:STAT_023, :TYPE_023,sysdate,tlvr.pckLogParam.getUser)"),
        .vstaviVars = {{"DESC_023"}, {"CODE_023"}, {"STAT_023"}, {"TYPE_023"}},
        .popravi = QStringLiteral("update tlvr.ka023grp set \n  DESC_023=:DESC_023, TYPE_023=:TYPE_023, STAT_023=:STAT_023,\n"
                                  "  DATUMIPL=sysdate, USER_IPL=tlvr.pckLogParam.getUser \n WHERE SIFRA023=:SIFRA023"),
        .popraviVars = {{"DESC_023"}, {"TYPE_023"}, {"STAT_023"}, {.ime = "SIFRA023", .tip = otInteger}},
        .vprasanje = [](const Zapis &, Korak k) { return k == Korak::Novo ? QStringLiteral("GRUPE:") : QStringLiteral("GRUPE023:"); },
    };
    // A link is identified by the pair of resolved keys, and the update addresses it by its own
    // IDPO_011. A code that finds no row leaves -1 in its key field, which povezave tests for.
    t.hc = {
        .tabela = "PO011HC0",
        .dbf = 2,
        .polja = {.vseh = "edPo011Vseh", .novih = "edPo011Novih", .popr = "edPo011Popr", .napak = "edPo011Nap"},
        .sporocila = true,
        .zapri = true,
        .kode = {kGrupa023, {"CODE_055", "SIFRA055", QStringLiteral("select sifra055 from tlvr.ka055hc0 where code_055=:code_055")}},
        .manjka = -1,
        .povezave = [&t, obvesti](Osvezitev &o, Zapis &z) {
            // The text "-1" has to agree with manjka above. With a known CODE_055 and an unknown
            // CODE_023, hc is true and grupa false, so the link is refused.
            const bool grupa = z.kljuc("SIFRA023") != QLatin1String("-1"), hc = z.kljuc("SIFRA055") != QLatin1String("-1");
            if (grupa && hc)
                return true;
            // A link that is not active is counted but not reported.
            const bool aktivna = z["STAT_011"] == QLatin1String("1");
            // The number grows in both cases, but the shown text changes only for an active link.
            // Two inactive failures followed by an active one take the text from empty straight to
            // "3".
            o.stevci(t.hc).napak.dodaj(aktivna);
            if (aktivna) {
                o.prikazi(t.hc.polja.napak, o.stevci(t.hc).napak);
                // The two tests are independent, so a link lacking both ends gives two messages.
                if (!hc)
                    obvesti(QStringLiteral("NAPAKA : NE OBSTAJA HC ") + z["CODE_055"]);
                if (!grupa)
                    obvesti(QStringLiteral("NAPAKA : NE OBSTAJA GRUPA ") + z["CODE_023"]);
            }
            return false;
        },
        .lookup = QStringLiteral("select po.*,to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl  from tlvr.po011hc0 po where po.sifra023=:sifra023 and po.sifra055=:SIFRA055"),
        .iskanje = {{.ime = "sifra023", .tip = otInteger}, {.ime = "SIFRA055", .tip = otInteger}},
        .izVrstice = {"IDPO_011"},
        .spremenjen = novejsi,
        .vstavi = QStringLiteral("insert into tlvr.po011hc0\n (IDPO_011, SIFRA023, SIFRA055, ORDIN011, CARD_011, INF__011, STAT_011, DATUMCRE,USER_CRE)\n"
                                 "  values\n (tlvr.getSequence('PO011HC0'),:SIFRA023,:SIFRA055,:ORDIN011,:CARD_011,:INF__011,:STAT_011,sysdate,tlvr.pckLogParam.getUser)"),
        .vstaviVars = {{.ime = "SIFRA023", .tip = otInteger}, {.ime = "SIFRA055", .tip = otInteger},
                       {.ime = "ORDIN011", .tip = otInteger, .vir = Vir::Celo}, {.ime = "CARD_011", .tip = otInteger, .vir = Vir::Celo},
                       {"INF__011"}, {"STAT_011"}},
        .popravi = QStringLiteral("update tlvr.po011hc0 set \n  ORDIN011=:ORDIN011, CARD_011=:CARD_011,INF__011=:INF__011,STAT_011=:STAT_011\n WHERE IDPO_011=:IDPO_011"),
        .popraviVars = {{.ime = "ORDIN011", .tip = otInteger, .vir = Vir::Celo}, {.ime = "CARD_011", .tip = otInteger, .vir = Vir::Celo},
                        {"INF__011"}, {"STAT_011"}, {.ime = "IDPO_011", .tip = otInteger}},
        .vprasanje = [](const Zapis &, Korak) { return QStringLiteral("PO011HC0:"); },
    };
    // Built like the HC links, with two differences: a new row takes USER_CRE from the file and
    // not from the session's user, and an update changes nothing but STAT_023.
    t.sto = {
        .tabela = "PO023GRP",
        .dbf = 3,
        .polja = {.vseh = "edPo023Vseh", .novih = "edPo023Novih", .popr = "edPo023Popr", .napak = "edPo023Nap"},
        .sporocila = true,
        .zapri = true,
        .kode = {kGrupa023, {"CODE_011", "SIFRA011", QStringLiteral("select sifra011 from tlvr.ka011nhc where code_011=:code_011")}},
        .manjka = -1,
        .povezave = [&t, obvesti](Osvezitev &o, Zapis &z) {
            const bool grupa = z.kljuc("SIFRA023") != QLatin1String("-1"), sto = z.kljuc("SIFRA011") != QLatin1String("-1");
            if (grupa && sto)
                return true;
            // Status plays no part here: a service link with a missing end is counted and reported
            // even when it is not active.
            o.stej(t.sto, &StevciTabele::napak);
            if (!sto)
                obvesti(QStringLiteral("NAPAKA : NE OBSTAJA STORITEV ") + z["CODE_011"]);
            if (!grupa)
                obvesti(QStringLiteral("NAPAKA : NE OBSTAJA GRUPA ") + z["CODE_023"]);
            return false;
        },
        .lookup = QStringLiteral("select po.*,to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl  from tlvr.po023grp po where po.sifra023=:sifra023 and po.sifra011=:SIFRA011"),
        .iskanje = {{.ime = "sifra023", .tip = otInteger}, {.ime = "SIFRA011", .tip = otInteger}},
        .izVrstice = {"IDPO_023"},
        .spremenjen = novejsi,
        .vstavi = QStringLiteral("insert into tlvr.po023grp\n (IDPO_023, SIFRA023, SIFRA011, STAT_023, DATUMCRE,USER_CRE)\n  values\n"
                                 " (tlvr.getSequence('PO023GRP'),:SIFRA023,:SIFRA011,:STAT_023,sysdate,:USER_CRE)"),
        .vstaviVars = {{.ime = "SIFRA023", .tip = otInteger}, {.ime = "SIFRA011", .tip = otInteger}, {"STAT_023"}, {"USER_CRE"}},
        .popravi = QStringLiteral("update tlvr.po023grp set \n  STAT_023=:STAT_023\n WHERE IDPO_023=:IDPO_023"),
        .popraviVars = {{"STAT_023"}, {.ime = "IDPO_023", .tip = otInteger}},
        .vprasanje = [](const Zapis &, Korak) { return QStringLiteral("PO023GRP:"); },
    };
}
} // namespace

QStringList osveziGrupe023(QmtContext &c)
{
    c.uraStart();
    // Opened without emptying, since the files are the source now. A missing file throws here,
    // before any table is refreshed.
    odpriDBFGrupe023(c, false);
    QStringList memo;
    Tabele023 t;
    opisiGrupe023(c, t);
    // The second argument is the check-only switch, off here. memo and t are declared before r and
    // so outlive it, which matters because r works through their addresses.
    Osvezitev r(c, false, &memo);
    r.ustaviNaGumb(false);
    r.zacni({.tabele = {&t.grupe, &t.hc, &t.sto}});
    r.pripravi({&t.grupe, &t.hc, &t.sto});
    // The groups go first: a group inserted in this pass can then be found by the code lookups of
    // its links, which run in the same session.
    for (TabelaDruzine *x : {&t.grupe, &t.hc, &t.sto})
        r.tabela(*x);

    // Must be read before the summary is appended, as memo is not empty after that.
    const bool imaVrstice = !memo.isEmpty();
    const QString povzetek = povzetekGrup({{QStringLiteral("KA023GRP      "), &r.stevci(t.grupe)},
                                           {QStringLiteral("PO023GRP "), &r.stevci(t.sto)},
                                           {QStringLiteral("PO011HC0 "), &r.stevci(t.hc)}});
    memo << povzetek;
    // Committed before the log is written, so a failed log file costs a message and not the
    // refresh.
    c.session.Commit();
    if (!shraniVrstice(QStringLiteral("napGrupe023.txt"), memo))
        c.ui.inform(QStringLiteral("Napaka pri pisanju v LOG datoteko"));
    c.st.meDyn = QStringList{QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" REFRESH GRUPE023 : ") + povzetek};
    c.DajVLog();
    // In an automatic run neither branch is reached. Otherwise report lines open the result file
    // even under p_autoPrepare, while the plain closing message is held back by it.
    if (!c.st.pAutomatika) {
        if (imaVrstice)
            c.ui.showResultFile(QDir::current().filePath(QStringLiteral("napGrupe023.txt")));
        else if (!c.st.p_autoPrepare)
            c.ui.inform(QStringLiteral("KONEC osveževanja GRUP !"));
    }
    return memo;
}

} // namespace vesk::qmt
