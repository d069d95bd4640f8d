#include "transfer/app/grupe023.h"

#include "transfer/app/druzine.h"

#include <QDate>
#include <QDir>

namespace vesk::qmt {

using namespace db;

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

void odpriDBFGrupe023(QmtContext &c, bool prazni)
{
    const char *const imena[] = {"xgk23grp.dbf", "xgp11hc0.dbf", "xgp23grp.dbf"};
    odpriDBFDruzine(c, 1, imena, prazni);
}

namespace {
void prepisi(TXBase &t, TOracleQuery &q, std::initializer_list<const char *> fields)
{
    t.AppendBlank();
    for (const char *f : fields)
        zapisiPolje(t, f, q.FieldAsString(QString::fromLatin1(f)));
    zapisiPolje(t, "DATUMIPL", datumZaDBF(q.FieldAsString(QStringLiteral("DATIPL"))));
    zapisiPolje(t, "DATUMCRE", datumZaDBF(q.FieldAsString(QStringLiteral("DATUMCRE"))));
    t.Post();
}
} // namespace

int pripraviGrupe023(QmtContext &c, const QStringList &seznam)
{
    const QString L = sqlLiteral(preberiInitGrupe023(seznam));
    odpriDBFGrupe023(c, true);
    TXBase &grupe = c.taDBF(1), &hc = c.taDBF(2), &sto = c.taDBF(3);
    TOracleQuery q(&c.session);
    q.SQL = c.zamenjave(QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,"
                                       "to_char(grp.datumcre,'DD.MM.YYYY HH24:MI:SS') datumcre from tlvr.ka023grp grp "
                                       "where code_023 is not null and instr('") +
                        L + QStringLiteral("' ,code_023||',')>0"));
    for (q.Execute(); !q.Eof(); q.Next())
        prepisi(grupe, q, {"SIFRA023", "CODE_023", "DESC_023", "TYPE_023", "STAT_023", "USER_CRE", "USER_IPL"});
    q.Close();
    q.SQL = c.zamenjave(QStringLiteral("select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,"
                                       "to_char(hc.datumcre,'DD.MM.YYYY HH24:MI:SS') datumcre, kat.code_055,grp.code_023  "
                                       "from tlvr.po011hc0 hc, tlvr.ka055hc0 kat , tlvr.ka023grp grp where hc.sifra023 in "
                                       "(select sifra023 from tlvr.ka023grp where instr('") +
                        L + QStringLiteral("' ,code_023||',')>0 )        and kat.sifra055=hc.sifra055  and grp.sifra023=hc.sifra023"));
    for (q.Execute(); !q.Eof(); q.Next())
        prepisi(hc, q, {"SIFRA023", "CODE_023", "SIFRA055", "CODE_055", "ORDIN011", "CARD_011", "INF__011", "STAT_011",
                        "USER_IPL", "USER_CRE"});
    q.Close();
    q.SQL = c.zamenjave(QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,"
                                       "to_char(grp.datumcre,'DD.MM.YYYY HH24:MI:SS') datumcre, hc.code_011, kat.code_023  "
                                       "from tlvr.po023grp grp, tlvr.ka011nhc hc, tlvr.ka023grp kat  where grp.sifra023 in "
                                       "(select sifra023 from tlvr.ka023grp where instr('") +
                        L + QStringLiteral("' ,code_023||',')>0 )        and hc.sifra011=grp.sifra011  and kat.sifra023=grp.sifra023 "));
    for (q.Execute(); !q.Eof(); q.Next())
        prepisi(sto, q, {"SIFRA023", "CODE_023", "SIFRA011", "CODE_011", "STAT_023", "USER_CRE", "USER_IPL"});
    q.Close();
    grupe.Close();
    hc.Close();
    sto.Close();
    if (!c.st.p_autoPrepare)
        c.ui.inform(QStringLiteral("KONČANA PRIPRAVA GRUP 023!"));
    return -1;
}

QStringList osveziGrupe023(QmtContext &c)
{
    c.uraStart();
    odpriDBFGrupe023(c, false);
    TXBase &grupe = c.taDBF(1), &hc = c.taDBF(2), &sto = c.taDBF(3);
    bool nadaljuj = true;
    QStringList memo;
    StevciTabele s023, s011, sPo023;
    for (const char *t : {"ed023", "edPo011", "edPo023"})
        for (const char *f : {"Vseh", "Novih", "Popr", "Nap"})
            c.ui.progress(QString::fromLatin1(t) + QString::fromLatin1(f), QString());
    auto show = [&](const char *t, const char *f, const Stevec &s) {
        c.ui.progress(QString::fromLatin1(t) + QString::fromLatin1(f), s.text);
    };
    auto novejsi = [](TOracleQuery &row, const TXBase &t) {
        return datumZaPrimerjavo(row.FieldAsString(QStringLiteral("DATIPL"))) < datumZaPrimerjavo(polje(t, "DATUMIPL"));
    };

    TOracleQuery grupa, insGrupa, updGrupa, kljucGrupe, kljucHc, kljucSto, povHc, insHc, updHc, povSto, insSto, updSto;
    pripravi(c, grupa,
             QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tlvr.ka023grp grp where code_023=:code_023"),
             {{"code_023", otString}});
    pripravi(c, insGrupa,
             QStringLiteral("insert into tlvr.ka023grp\n (SIFRA023, DESC_023, CODE_023, STAT_023, TYPE_023,DATUMCRE,USER_CRE)\n  values\n"
                            " (tlvr.getSequence('KA023GRP'),:DESC_023,:CODE_023,:STAT_023, :TYPE_023,sysdate,tlvr.pckLogParam.getUser)"),
             {{"DESC_023", otString}, {"CODE_023", otString}, {"STAT_023", otString}, {"TYPE_023", otString}});
    pripravi(c, updGrupa,
             QStringLiteral("update tlvr.ka023grp set \n  DESC_023=:DESC_023, TYPE_023=:TYPE_023, STAT_023=:STAT_023,\n"
                            "  DATUMIPL=sysdate, USER_IPL=tlvr.pckLogParam.getUser \n WHERE SIFRA023=:SIFRA023"),
             {{"DESC_023", otString}, {"TYPE_023", otString}, {"STAT_023", otString}, {"SIFRA023", otInteger}});
    pripravi(c, kljucGrupe, QStringLiteral("select sifra023 from tlvr.ka023grp where code_023=:code_023"), {{"code_023", otString}});
    pripravi(c, kljucHc, QStringLiteral("select sifra055 from tlvr.ka055hc0 where code_055=:code_055"), {{"code_055", otString}});
    pripravi(c, kljucSto, QStringLiteral("select sifra011 from tlvr.ka011nhc where code_011=:code_011"), {{"code_011", otString}});
    pripravi(c, povHc,
             QStringLiteral("select po.*,to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl  from tlvr.po011hc0 po where po.sifra023=:sifra023 and po.sifra055=:SIFRA055"),
             {{"sifra023", otInteger}, {"SIFRA055", otInteger}});
    pripravi(c, insHc,
             QStringLiteral("insert into tlvr.po011hc0\n (IDPO_011, SIFRA023, SIFRA055, ORDIN011, CARD_011, INF__011, STAT_011, DATUMCRE,USER_CRE)\n"
                            "  values\n (tlvr.getSequence('PO011HC0'),:SIFRA023,:SIFRA055,:ORDIN011,:CARD_011,:INF__011,:STAT_011,sysdate,tlvr.pckLogParam.getUser)"),
             {{"SIFRA023", otInteger}, {"SIFRA055", otInteger}, {"ORDIN011", otInteger}, {"CARD_011", otInteger},
              {"INF__011", otString}, {"STAT_011", otString}});
    pripravi(c, updHc,
             QStringLiteral("update tlvr.po011hc0 set \n  ORDIN011=:ORDIN011, CARD_011=:CARD_011,INF__011=:INF__011,STAT_011=:STAT_011\n WHERE IDPO_011=:IDPO_011"),
             {{"ORDIN011", otInteger}, {"CARD_011", otInteger}, {"INF__011", otString}, {"STAT_011", otString},
              {"IDPO_011", otInteger}});
    pripravi(c, povSto,
             QStringLiteral("select po.*,to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl  from tlvr.po023grp po where po.sifra023=:sifra023 and po.sifra011=:SIFRA011"),
             {{"sifra023", otInteger}, {"SIFRA011", otInteger}});
    pripravi(c, insSto,
             QStringLiteral("insert into tlvr.po023grp\n (IDPO_023, SIFRA023, SIFRA011, STAT_023, DATUMCRE,USER_CRE)\n  values\n"
                            " (tlvr.getSequence('PO023GRP'),:SIFRA023,:SIFRA011,:STAT_023,sysdate,:USER_CRE)"),
             {{"SIFRA023", otInteger}, {"SIFRA011", otInteger}, {"STAT_023", otString}, {"USER_CRE", otString}});
    pripravi(c, updSto, QStringLiteral("update tlvr.po023grp set \n  STAT_023=:STAT_023\n WHERE IDPO_023=:IDPO_023"),
             {{"STAT_023", otString}, {"IDPO_023", otInteger}});

    auto kljuc = [](TOracleQuery &q, const QString &code) {
        q.SetVariable(q.VariableNames().value(0), code);
        return prviKljuc(q, -1);
    };
    auto obvesti = [&](const QString &text) {
        if (!c.st.p_autoPrepare)
            c.ui.inform(text);
    };

    for (grupe.GotoBOF(); nadaljuj && !grupe.Eof(); grupe.GotoNext()) {
        s023.vseh.dodaj();
        show("ed023", "Vseh", s023.vseh);
        grupa.SetVariable(QStringLiteral("code_023"), polje(grupe, "CODE_023"));
        grupa.Execute();
        if (grupa.Eof()) {
            s023.novih.dodaj();
            show("ed023", "Novih", s023.novih);
            for (const char *f : {"DESC_023", "CODE_023", "STAT_023", "TYPE_023"})
                insGrupa.SetVariable(QString::fromLatin1(f), besedilo(polje(grupe, f)));
            grupa.Close();
            izvediInPotrdi(c, insGrupa, s023.napak, QStringLiteral("ed023Nap"), QStringLiteral("GRUPE:"), nadaljuj, &memo);
        } else {
            const bool popravi = novejsi(grupa, grupe);
            const qlonglong sifra = grupa.FieldAsInteger(QStringLiteral("SIFRA023"));
            grupa.Close();
            if (popravi) {
                s023.popr.dodaj();
                show("ed023", "Popr", s023.popr);
                for (const char *f : {"DESC_023", "TYPE_023", "STAT_023"})
                    updGrupa.SetVariable(QString::fromLatin1(f), besedilo(polje(grupe, f)));
                updGrupa.SetVariable(QStringLiteral("SIFRA023"), sifra);
                izvediInPotrdi(c, updGrupa, s023.napak, QStringLiteral("ed023Nap"), QStringLiteral("GRUPE023:"), nadaljuj, &memo);
            }
        }
        c.ui.processEvents();
    }
    grupe.Close();

    for (hc.GotoBOF(); nadaljuj && !hc.Eof(); hc.GotoNext()) {
        const QString codeGrupe = polje(hc, "CODE_023"), codeHc = polje(hc, "CODE_055");
        const qlonglong sifra023 = kljuc(kljucGrupe, codeGrupe), sifra055 = kljuc(kljucHc, codeHc);
        s011.vseh.dodaj();
        show("edPo011", "Vseh", s011.vseh);
        if (sifra023 == -1 || sifra055 == -1) {
            // A link that is not active is counted but not reported.
            const bool aktivna = polje(hc, "STAT_011") == QLatin1String("1");
            s011.napak.dodaj(aktivna);
            if (aktivna) {
                show("edPo011", "Nap", s011.napak);
                if (sifra055 == -1)
                    obvesti(QStringLiteral("NAPAKA : NE OBSTAJA HC ") + codeHc);
                if (sifra023 == -1)
                    obvesti(QStringLiteral("NAPAKA : NE OBSTAJA GRUPA ") + codeGrupe);
            }
        } else {
            povHc.SetVariable(QStringLiteral("sifra023"), sifra023);
            povHc.SetVariable(QStringLiteral("SIFRA055"), sifra055);
            povHc.Execute();
            auto nastavi = [&](TOracleQuery &q) {
                q.SetVariable(QStringLiteral("ORDIN011"), celoStevilo(polje(hc, "ORDIN011")));
                q.SetVariable(QStringLiteral("CARD_011"), celoStevilo(polje(hc, "CARD_011")));
                q.SetVariable(QStringLiteral("INF__011"), besedilo(polje(hc, "INF__011")));
                q.SetVariable(QStringLiteral("STAT_011"), besedilo(polje(hc, "STAT_011")));
            };
            if (povHc.Eof()) {
                povHc.Close();
                s011.novih.dodaj();
                show("edPo011", "Novih", s011.novih);
                insHc.SetVariable(QStringLiteral("SIFRA023"), sifra023);
                insHc.SetVariable(QStringLiteral("SIFRA055"), sifra055);
                nastavi(insHc);
                izvediInPotrdi(c, insHc, s011.napak, QStringLiteral("edPo011Nap"), QStringLiteral("PO011HC0:"), nadaljuj, &memo);
            } else {
                const bool popravi = novejsi(povHc, hc);
                const QVariant id = povHc.Field(QStringLiteral("IDPO_011"));
                povHc.Close();
                if (popravi) {
                    s011.popr.dodaj();
                    show("edPo011", "Popr", s011.popr);
                    nastavi(updHc);
                    updHc.SetVariable(QStringLiteral("IDPO_011"), id);
                    izvediInPotrdi(c, updHc, s011.napak, QStringLiteral("edPo011Nap"), QStringLiteral("PO011HC0:"), nadaljuj, &memo);
                }
            }
        }
        c.ui.processEvents();
    }
    hc.Close();

    for (sto.GotoBOF(); nadaljuj && !sto.Eof(); sto.GotoNext()) {
        const QString codeGrupe = polje(sto, "CODE_023"), codeSto = polje(sto, "CODE_011");
        const qlonglong sifra023 = kljuc(kljucGrupe, codeGrupe), sifra011 = kljuc(kljucSto, codeSto);
        sPo023.vseh.dodaj();
        show("edPo023", "Vseh", sPo023.vseh);
        if (sifra023 == -1 || sifra011 == -1) {
            sPo023.napak.dodaj();
            show("edPo023", "Nap", sPo023.napak);
            if (sifra011 == -1)
                obvesti(QStringLiteral("NAPAKA : NE OBSTAJA STORITEV ") + codeSto);
            if (sifra023 == -1)
                obvesti(QStringLiteral("NAPAKA : NE OBSTAJA GRUPA ") + codeGrupe);
        } else {
            povSto.SetVariable(QStringLiteral("sifra023"), sifra023);
            povSto.SetVariable(QStringLiteral("SIFRA011"), sifra011);
            povSto.Execute();
            if (povSto.Eof()) {
                povSto.Close();
                sPo023.novih.dodaj();
                show("edPo023", "Novih", sPo023.novih);
                insSto.SetVariable(QStringLiteral("SIFRA023"), sifra023);
                insSto.SetVariable(QStringLiteral("SIFRA011"), sifra011);
                insSto.SetVariable(QStringLiteral("STAT_023"), besedilo(polje(sto, "STAT_023")));
                insSto.SetVariable(QStringLiteral("USER_CRE"), besedilo(polje(sto, "USER_CRE")));
                izvediInPotrdi(c, insSto, sPo023.napak, QStringLiteral("edPo023Nap"), QStringLiteral("PO023GRP:"), nadaljuj, &memo);
            } else {
                const bool popravi = novejsi(povSto, sto);
                const QVariant id = povSto.Field(QStringLiteral("IDPO_023"));
                povSto.Close();
                if (popravi) {
                    sPo023.popr.dodaj();
                    show("edPo023", "Popr", sPo023.popr);
                    updSto.SetVariable(QStringLiteral("STAT_023"), besedilo(polje(sto, "STAT_023")));
                    updSto.SetVariable(QStringLiteral("IDPO_023"), id);
                    izvediInPotrdi(c, updSto, sPo023.napak, QStringLiteral("edPo023Nap"), QStringLiteral("PO023GRP:"), nadaljuj, &memo);
                }
            }
        }
        c.ui.processEvents();
    }
    sto.Close();

    const bool imaVrstice = !memo.isEmpty();
    const QString povzetek = povzetekGrup({{QStringLiteral("KA023GRP      "), &s023},
                                           {QStringLiteral("PO023GRP "), &sPo023},
                                           {QStringLiteral("PO011HC0 "), &s011}});
    memo << povzetek;
    c.session.Commit();
    if (!shraniVrstice(QStringLiteral("napGrupe023.txt"), memo))
        c.ui.inform(QStringLiteral("Napaka pri pisanju v LOG datoteko"));
    c.st.meDyn = QStringList{QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" REFRESH GRUPE023 : ") + povzetek};
    c.DajVLog();
    if (!c.st.pAutomatika) {
        if (imaVrstice)
            c.ui.showResultFile(QDir::current().filePath(QStringLiteral("napGrupe023.txt")));
        else if (!c.st.p_autoPrepare)
            c.ui.inform(QStringLiteral("KONEC osveževanja GRUP !"));
    }
    return memo;
}

} // namespace vesk::qmt
