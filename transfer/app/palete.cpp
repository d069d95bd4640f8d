#include "transfer/app/palete.h"

#include "transfer/app/druzine.h"

#include <QDate>
#include <QDir>
#include <QFile>

namespace vesk::qmt {

using namespace db;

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

QString povzetekPalet(const StevciPalet &palete, const StevciPalet &povezave, const StevciPalet &storitve)
{
    const QString b16(16, QLatin1Char(' '));
    const QString crlf = QStringLiteral("\r\n");
    auto row = [&](const char *label, const StevciPalet &s) {
        return b16 + QString::fromLatin1(label) + QStringLiteral("\t\t") + QString::number(s.vseh) + QLatin1Char('\t') +
               QString::number(s.novih) + QLatin1Char('\t') + QString::number(s.popr) + QLatin1Char('\t') +
               QString::number(s.napak) + crlf;
    };
    return crlf + b16 + QStringLiteral("tabela  \t\tvseh\tnovih\tpopr\tnapak") + crlf + QString(68, QLatin1Char('-')) + crlf +
           row("palete  ", palete) + row("povez.  ", povezave) + row("storitve", storitve);
}

namespace {
const char *const kPaletaPolja[] = {"CODE_116", "DESC_116", "SERV_116", "STAT_116", "CODE_031"};
const char *const kStoritevPolja[] = {"CODE_011", "TYPE_011", "OPIS_011", "SSIF_K05", "KOL__011", "SSIF_P23", "SIFRA081",
                                      "SSIF_P11", "SSIF_Z07", "CODE_170", "SSIF_Z17", "COEF_011", "SIFRA013", "KONTO011",
                                      "DATOD011", "DATDO011", "SSIF_Z68", "SSIF_Z67", "DODOP011", "DEJOB011", "CODE_010",
                                      "STAT_011", "DECL_011", "SSIF_P20", "INFO_011"};
const char *const kDatoteke[] = {"xp116pal.dbf", "xp116nhc.dbf", "xp011nhc.dbf"};
} // namespace

void odpriDBFPalete(QmtContext &c, bool prazni)
{
    odpriDBFDruzine(c, 0, kDatoteke, prazni);
}

void pripraviPalete(QmtContext &c, const QStringList &initLines)
{
    const GrupeInit init = preberiInitGrupe(initLines);
    if (init.prevec) {
        c.ui.inform(QStringLiteral("Preveč blokov v inicializaciji palet (največ %1)!").arg(GrupeInit::kMaxBlokov));
        return;
    }
    odpriDBFPalete(c, true);
    TXBase &palete = c.taDBF(0), &povezave = c.taDBF(1), &storitve = c.taDBF(2);
    storitve.SetSearchField("CODE_011");

    TOracleQuery qPal(&c.session), qPov(&c.session), qSto(&c.session);
    qPal.SQL = QStringLiteral("select pal.*,odd.code_031 from tlvr.ka116pal pal,tlvr.kr031org odd\n  where instr('") +
               sqlLiteral(init.seznam) + QStringLiteral("' ,code_116||',')>0\n   and odd.sifra031(+)=pal.sifra031 ");
    qPov.SQL = QStringLiteral("select pov.*,sto.code_011 from tlvr.po116nhc pov,tlvr.ka011nhc sto\n  where sifra116=:PALETA and \n"
                              "       sto.sifra011(+)=pov.sifra011 ");
    qPov.DeclareVariable(QStringLiteral("PALETA"), otInteger);
    qSto.SQL = QStringLiteral("select sto.*,art.code_010,dav.code_170 from tlvr.ka011nhc sto,tlvr.ka010res art,tlvr.pr170dk0 dav\n"
                              " where sifra011 in (select sifra011 from tlvr.po116nhc where sifra116=:PALETA group by sifra011) \n"
                              "      and art.sifra010(+)=sto.sifra010 and dav.sifra170(+)=sto.sifra170 ");
    qSto.DeclareVariable(QStringLiteral("PALETA"), otInteger);

    for (qPal.Execute(); !qPal.Eof(); qPal.Next()) {
        const QString code = qPal.FieldAsString(QStringLiteral("CODE_116"));
        palete.AppendBlank();
        for (const char *f : kPaletaPolja)
            zapisiPolje(palete, f, qPal.FieldAsString(QString::fromLatin1(f)));
        palete.Post();
        const tipGrupaStr *blok = blokPalete(init, code);
        if (!blok || !blok->storitve)
            continue;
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
            if (storitve.Seek(storitev.toStdString(), true) >= 0)
                continue;
            storitve.AppendBlank();
            for (const char *f : kStoritevPolja)
                zapisiPolje(storitve, f, qSto.FieldAsString(QString::fromLatin1(f)));
            storitve.Post();
        }
        qSto.Close();
    }
    qPal.Close();
    palete.Close();
    povezave.Close();
    storitve.Close();
    if (!c.st.p_autoPrepare)
        c.ui.inform(QStringLiteral("PRIPRAVA PALET NAREJENA!"));
}

QStringList osveziPalete(QmtContext &c)
{
    odpriDBFPalete(c, false);
    TXBase &palete = c.taDBF(0), &povezave = c.taDBF(1), &storitve = c.taDBF(2);
    QStringList memo;
    bool nadaljuj = true;
    StevciPalet sPal, sPov, sSto;
    auto show = [&](const char *f, int n) { c.ui.progress(QString::fromLatin1(f), QString::number(n)); };

    TOracleQuery oddelek, paleta, paletaKljuc, storitev, storitevKljuc, povezava, davek, artikel;
    pripravi(c, oddelek, QStringLiteral("select sifra031 from tlvr.kr031org where code_031=:code_031"), {{"code_031", otString}});
    pripravi(c, paleta, QStringLiteral("select * from tlvr.ka116pal where code_116=:code_116"), {{"code_116", otString}});
    pripravi(c, paletaKljuc, QStringLiteral("select sifra116 from tlvr.ka116pal where code_116=:code_116"), {{"code_116", otString}});
    pripravi(c, storitev, QStringLiteral("select * from tlvr.ka011nhc where code_011=:code_011"), {{"code_011", otString}});
    pripravi(c, storitevKljuc, QStringLiteral("select sifra011 from tlvr.ka011nhc where code_011=:code_011"), {{"code_011", otString}});
    pripravi(c, povezava, QStringLiteral("select * from tlvr.po116nhc where sifra116=:sifra116 and sifra011=:sifra011"),
             {{"sifra116", otInteger}, {"sifra011", otInteger}});
    pripravi(c, davek, QStringLiteral("select sifra170 from tlvr.pr170dk0 where code_170=:code_170"), {{"code_170", otString}});
    pripravi(c, artikel, QStringLiteral("select sifra010 from tlvr.ka010res where code_010=:code_010"), {{"code_010", otString}});

    TOracleQuery insPal, insPov, insSto;
    pripravi(c, insPal,
             QStringLiteral("insert into tlvr.ka116pal\n (SIFRA116, DATUMIPL, USER_IPL, CODE_116, DESC_116, SERV_116, STAT_116, SIFRA031)\n"
                            "  values\n (tlvr.getSequence('KA116PAL'),sysdate,'TLV',:CODE_116,:DESC_116,:SERV_116,:STAT_116,:SIFRA031)"),
             {{"CODE_116", otString}, {"DESC_116", otString}, {"SERV_116", otString}, {"STAT_116", otString},
              {"SIFRA031", otInteger}});
    pripravi(c, insPov,
             QStringLiteral("insert into tlvr.po116nhc\n (SIFRA116, SIFRA011, IDPO_116)\n  values\n"
                            " (:SIFRA116,:SIFRA011,tlvr.getSequence('PO116NHC'))"),
             {{"SIFRA116", otString}, {"SIFRA011", otString}});
    pripravi(c, insSto,
             QStringLiteral("insert into tlvr.ka011nhc\n"
                            " (SIFRA011, TYPE_011, OPIS_011, SSIF_K05, KOL__011, SSIF_P23, SIFRA081,\n"
                            "  SSIF_P11, SSIF_Z07, CODE_011, SIFRA170, SSIF_Z17, COEF_011, SIFRA013,\n"
                            "  KONTO011, DATUMIPL, USER_IPL, DATOD011, DATDO011, SSIF_Z68, SSIF_Z67,\n"
                            "  DODOP011, DEJOB011, SIFRA010, STAT_011, DECL_011, SSIF_P20, INFO_011)\n"
                            "  values\n"
                            " (tlvr.getSequence('KA011NHC'),:TYPE_011,:OPIS_011,:SSIF_K05,:KOL__011,:SSIF_P23,:SIFRA081,\n"
                            "  :SSIF_P11, :SSIF_Z07,:CODE_011,:SIFRA170,:SSIF_Z17,:COEF_011,:SIFRA013,\n"
                            "  :KONTO011,sysdate,'TLV',:DATOD011,:DATDO011,:SSIF_Z68,:SSIF_Z67,\n"
                            "  :DODOP011,:DEJOB011,:SIFRA010,:STAT_011,:DECL_011,:SSIF_P20,:INFO_011 )"));
    for (const char *f : {"TYPE_011", "OPIS_011", "SSIF_K05", "SSIF_P23", "SIFRA081", "SSIF_P11", "SSIF_Z07", "CODE_011",
                          "SSIF_Z17", "COEF_011", "SIFRA013", "KONTO011", "SSIF_Z68", "SSIF_Z67", "DODOP011", "DEJOB011",
                          "STAT_011", "DECL_011", "SSIF_P20", "INFO_011"})
        insSto.DeclareVariable(QString::fromLatin1(f), otString);
    for (const char *f : {"KOL__011", "SIFRA170", "SIFRA010"})
        insSto.DeclareVariable(QString::fromLatin1(f), otInteger);
    for (const char *f : {"DATOD011", "DATDO011"})
        insSto.DeclareVariable(QString::fromLatin1(f), otDate);

    // A failed insert counts with the codes not found.
    auto zapisi = [&](TOracleQuery &q, const char *vrsta, int &napak, const char *field) {
        Stevec s;
        s.n = napak;
        izvediInPotrdi(c, q, s, QString::fromLatin1(field), QString::fromLatin1(vrsta) + QLatin1Char(':'), nadaljuj,
                       &memo);
        napak = s.n;
    };
    auto kljucPo = [](TOracleQuery &q, const char *var, const QString &code) {
        q.SetVariable(QString::fromLatin1(var), code);
        return prviKljuc(q);
    };

    // Pallets.
    for (palete.GotoBOF(); !palete.Eof() && nadaljuj; palete.GotoNext()) {
        show("edPalVseh", ++sPal.vseh);
        const QString enota = polje(palete, "CODE_031");
        const qlonglong sifra031 = kljucPo(oddelek, "code_031", enota);
        if (sifra031 != 0) {
            paleta.SetVariable(QStringLiteral("code_116"), polje(palete, "CODE_116"));
            paleta.Execute();
            const bool obstaja = !paleta.Eof();
            paleta.Close();
            if (!obstaja) {
                show("edPalN", ++sPal.novih);
                for (const char *f : {"CODE_116", "DESC_116", "SERV_116", "STAT_116"})
                    insPal.SetVariable(QString::fromLatin1(f), besedilo(polje(palete, f)));
                insPal.SetVariable(QStringLiteral("SIFRA031"), sifra031);
                zapisi(insPal, "PALETE", sPal.napak, "edPalNap");
            }
        } else {
            show("edPalNap", ++sPal.napak);
            memo << QStringLiteral("Ni oddelka ") + enota;
        }
        c.ui.processEvents();
    }
    palete.Close();

    // Services before the links, so that links of the run's new services resolve.
    for (storitve.GotoBOF(); !storitve.Eof() && nadaljuj; storitve.GotoNext()) {
        const QString davekCode = polje(storitve, "CODE_170"), artikelCode = polje(storitve, "CODE_010");
        const qlonglong sifra170 = kljucPo(davek, "code_170", davekCode);
        const qlonglong sifra010 = artikelCode.isEmpty() ? 0 : kljucPo(artikel, "code_010", artikelCode);
        show("ed011Vseh", ++sSto.vseh);
        if (sifra170 != 0 && (artikelCode.isEmpty() || sifra010 != 0)) {
            storitev.SetVariable(QStringLiteral("code_011"), polje(storitve, "CODE_011"));
            storitev.Execute();
            const bool obstaja = !storitev.Eof();
            storitev.Close();
            if (!obstaja) {
                show("ed011N", ++sSto.novih);
                for (const char *f : {"TYPE_011", "OPIS_011", "SSIF_K05", "SSIF_P23", "SIFRA081", "SSIF_P11", "SSIF_Z07",
                                      "CODE_011", "SSIF_Z17", "COEF_011", "SIFRA013", "KONTO011", "SSIF_Z68", "SSIF_Z67",
                                      "DODOP011", "DEJOB011", "STAT_011", "DECL_011", "SSIF_P20", "INFO_011"})
                    insSto.SetVariable(QString::fromLatin1(f), besedilo(polje(storitve, f)));
                insSto.SetVariable(QStringLiteral("KOL__011"), celoStevilo(polje(storitve, "KOL__011")));
                insSto.SetVariable(QStringLiteral("SIFRA170"), sifra170);
                insSto.SetVariable(QStringLiteral("SIFRA010"), artikelCode.isEmpty() ? QVariant() : QVariant(sifra010));
                for (const char *f : {"DATOD011", "DATDO011"}) {
                    const QString d = polje(storitve, f);
                    insSto.SetVariable(QString::fromLatin1(f), d.isEmpty() ? QVariant() : QVariant(datumZaBazo(d)));
                }
                zapisi(insSto, "STORITVE", sSto.napak, "ed011Nap");
            }
        } else {
            show("ed011Nap", ++sSto.napak);
            if (!artikelCode.isEmpty() && sifra010 == 0)
                memo << QStringLiteral("Ni artikla ") + artikelCode;
            if (sifra170 == 0)
                memo << QStringLiteral("Ni davka ") + davekCode;
        }
        c.ui.processEvents();
    }
    storitve.Close();

    for (povezave.GotoBOF(); !povezave.Eof() && nadaljuj; povezave.GotoNext()) {
        const QString stCode = polje(povezave, "CODE_011"), palCode = polje(povezave, "CODE_116");
        const qlonglong sifra011 = kljucPo(storitevKljuc, "code_011", stCode);
        const qlonglong sifra116 = kljucPo(paletaKljuc, "code_116", palCode);
        show("ed116Vseh", ++sPov.vseh);
        if (sifra011 != 0 && sifra116 != 0) {
            povezava.SetVariable(QStringLiteral("sifra116"), sifra116);
            povezava.SetVariable(QStringLiteral("sifra011"), sifra011);
            povezava.Execute();
            const bool obstaja = !povezava.Eof();
            povezava.Close();
            if (!obstaja) {
                show("ed116N", ++sPov.novih);
                insPov.SetVariable(QStringLiteral("SIFRA116"), QString::number(sifra116));
                insPov.SetVariable(QStringLiteral("SIFRA011"), QString::number(sifra011));
                zapisi(insPov, "PO116NHC", sPov.napak, "ed116Nap");
            }
        } else {
            show("ed116Nap", ++sPov.napak);
            if (sifra011 == 0)
                memo << QStringLiteral("Ni storitve ") + stCode;
            if (sifra116 == 0)
                memo << QStringLiteral("Ni palete ") + palCode;
        }
        c.ui.processEvents();
    }
    povezave.Close();

    const bool imaVrstice = !memo.isEmpty();
    const QString povzetek = povzetekPalet(sPal, sPov, sSto);
    memo << povzetek;
    shraniVrstice(QStringLiteral("napGrupe.txt"), memo);
    c.st.meDyn = QStringList{QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" REFRESH PALETE : ") + povzetek};
    c.DajVLog();
    if (!c.st.pAutomatika) {
        if (imaVrstice)
            c.ui.showResultFile(QDir::current().filePath(QStringLiteral("napGrupe.txt")));
        else
            c.ui.inform(QStringLiteral("KONEC osveževanja PALET !"));
    }
    return memo;
}

} // namespace vesk::qmt
