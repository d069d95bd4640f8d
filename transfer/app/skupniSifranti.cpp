#include "transfer/app/skupniSifranti.h"

#include "transfer/app/druzine.h"

namespace vesk::qmt {

using namespace db;

QString filterSKS(const QString &filter)
{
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
const char *const kGlava[] = {"SIFRA000", "DOL__000", "DESC_000", "PROD1000", "PROD2000", "PROD3000", "PROD4000"};
const char *const kPostavka[] = {"SIFRA000", "KLJUC000", "OPIS_000", "OPIS1000"};
} // namespace

void prepareCommonCodeLists(QmtContext &c, const QString &filter)
{
    c.ui.progress(QStringLiteral("edGlav"), QString());
    c.ui.progress(QStringLiteral("edVred"), QString());
    TXBase &glave = c.taDBF(0), &postavke = c.taDBF(2);
    glave.Close();
    postavke.Close();
    if (!generirajDBF(c, QStringLiteral("TLVR"), QStringLiteral("KA000HED")) ||
        !generirajDBF(c, QStringLiteral("TLVR"), QStringLiteral("KG000SS0")))
        return;
    if (!c.openSavedDbf(glave, QStringLiteral("KA000HED"), QString()) ||
        !c.openSavedDbf(postavke, QStringLiteral("KG000SS0"), QString()))
        return;
    c.ui.processEvents();
    const QString pogoj = filterSKS(filter);

    TOracleQuery q(&c.session);
    q.SQL = QStringLiteral("select * from tlvr.ka000hed where ") + pogoj + QLatin1Char('\n') +
            (c.st.p_replikacija ? QStringLiteral("   and stat_000='1' order by sifra000")
                                : QStringLiteral("   and type_000='S' and stat_000='1' order by sifra000"));
    q.Execute();
    int n = 0;
    for (; !q.Eof(); q.Next()) {
        prepisiZaPopravek(glave, q, kGlava);
        ++n;
    }
    q.Close();
    c.ui.progress(QStringLiteral("edGlav"), QString::number(n));
    c.ui.processEvents();

    q.SQL = QStringLiteral("select * from tlvr.kg000ss0 where sifra000 in \n   (select sifra000 from tlvr.ka000hed where ") +
            pogoj + QStringLiteral(" and type_000='S' and stat_000='1') \n   and stat_000='1' order by sifra000,kljuc000");
    q.Execute();
    n = 0;
    for (; !q.Eof(); q.Next()) {
        prepisiZaPopravek(postavke, q, kPostavka);
        ++n;
    }
    q.Close();
    c.ui.progress(QStringLiteral("edVred"), QString::number(n));
    glave.Close();
    postavke.Close();
}

QString refreshCommonCodeLists(QmtContext &c, const SksOsvezitev &o)
{
    TXBase &glave = c.taDBF(0), &postavke = c.taDBF(2);
    if (!c.openSavedDbf(glave, QStringLiteral("KA000HED"), QString()) ||
        !c.openSavedDbf(postavke, QStringLiteral("KG000SS0"), QString()))
        return QStringLiteral("N");
    c.st.pKonec = false;
    bool nadaljuj = true, spremenjeno = false;
    QString vprasanje = QStringLiteral("NAPAKA \r\n");
    c.uraStart();
    StevciTabele gl, vr;
    auto show = [&](const char *field, const Stevec &s) { c.ui.progress(QString::fromLatin1(field), s.text); };
    for (const char *f : {"edStGlSKS", "edInsGlSKS", "edUpdGlSKS", "edErrGlSKS", "edStVrSKS", "edInsVrSKS",
                          "edUpdVrSKS", "edErrVrSKS"})
        c.ui.progress(QString::fromLatin1(f), QString());
    c.ui.processEvents();
    ResultFile rez;
    rez.create(c, QStringLiteral("SKS.rez"));
    rez.writeLine(QStringLiteral("Skupni Šifranti"));
    if (!datotekaObstaja(c, QStringLiteral("KG000SS0.dbf"))) {
        rez.close();
        return QStringLiteral("N");
    }

    TOracleQuery lookup, update, insert;
    pripravi(c, lookup, QStringLiteral("select * from tlvr.ka000hed where sifra000=:s000 and stat_000='1'"),
             {{"s000", otString}});
    pripravi(c, update,
             QStringLiteral("update tlvr.ka000hed set dol__000=:dol__000,\n"
                            " desc_000=:desc_000,prod1000=:prod1000,prod2000=:prod2000,\n"
                            " prod3000=:prod3000,prod4000=:prod4000,user_ipl=tlvr.pckLogParam.getUser,datumipl=sysdate \n"
                            " where sifra000=:sifra000"),
             {{"dol__000", otInteger}, {"desc_000", otString}, {"prod1000", otString}, {"prod2000", otString},
              {"prod3000", otString}, {"prod4000", otString}, {"sifra000", otString}});
    pripravi(c, insert,
             QStringLiteral("insert into tlvr.ka000hed (sifra000,dol__000,desc_000,type_000,prod1000,prod2000,\n"
                            " prod3000,prod4000,stat_000,datumipl,user_ipl)\n"
                            " values (:sifra000,:dol__000,:desc_000,'S',:prod1000,:prod2000,:prod3000,:prod4000,'1',sysdate,tlvr.pckLogParam.getUser) "),
             {{"sifra000", otString}, {"dol__000", otInteger}, {"desc_000", otString}, {"prod1000", otString},
              {"prod2000", otString}, {"prod3000", otString}, {"prod4000", otString}});
    auto setHead = [&](TOracleQuery &q) {
        q.SetVariable(QStringLiteral("sifra000"), besedilo(polje(glave, "SIFRA000")));
        q.SetVariable(QStringLiteral("dol__000"), celoStevilo(polje(glave, "DOL__000")));
        for (const char *f : {"DESC_000", "PROD1000", "PROD2000", "PROD3000", "PROD4000"})
            q.SetVariable(QString::fromLatin1(f), besedilo(polje(glave, f)));
    };
    auto write = [&](TOracleQuery &q, Stevec &err, const QString &line, TMsgDlgType type) {
        try {
            q.Execute();
            c.session.Commit();
        } catch (const EOracleError &e) {
            c.session.Rollback();
            err.dodaj();
            rez.writeLine(line);
            if (!o.brezSporocil && !nadaljujPoNapaki(c, vprasanje + e.Message(), type))
                nadaljuj = false;
        }
    };

    int handled = 0;
    glave.GotoBOF();
    while (!glave.Eof() && nadaljuj && !c.stopRequested()) {
        c.ui.progress(QStringLiteral("edStGlSKS"), QString::number(handled++));
        const QString code = polje(glave, "SIFRA000");
        lookup.SetVariable(QStringLiteral("s000"), code);
        lookup.Execute();
        if (lookup.Eof()) {
            gl.novih.dodaj();
            show("edInsGlSKS", gl.novih);
            rez.writeLine(QStringLiteral("NOVO: ") + code);
            spremenjeno = true;
            if (!o.samoPregled) {
                setHead(insert);
                write(insert, gl.napak, QStringLiteral("NAPAKA: dodajanje glave") + code, mtInformation);
                show("edErrGlSKS", gl.napak);
            }
        } else {
            bool enako = true;
            for (const char *f : {"DOL__000", "DESC_000", "PROD1000", "PROD2000", "PROD3000", "PROD4000"})
                enako = enako && lookup.FieldAsString(QString::fromLatin1(f)) == polje(glave, f);
            if (!enako) {
                gl.popr.dodaj();
                show("edUpdGlSKS", gl.popr);
                rez.writeLine(QStringLiteral("POPR: ") + code);
                spremenjeno = true;
                if (!o.samoPregled) {
                    setHead(update);
                    write(update, gl.napak, QStringLiteral("NAPAKA: popravljanje glave ") + code, mtWarning);
                    show("edErrGlSKS", gl.napak);
                }
            }
        }
        lookup.Close();
        glave.GotoNext();
    }

    TOracleQuery iLookup, iInsert, iUpdate, kljuc;
    pripravi(c, iLookup,
             QStringLiteral("select * from tlvr.kg000ss0 where sifra000=:s000 and rTrim(kljuc000)=:kljuc000 order by stat_000 desc"),
             {{"s000", otString}, {"kljuc000", otString}});
    pripravi(c, iInsert,
             QStringLiteral("insert into tlvr.kg000ss0 (sifra000,kljuc000,opis_000,opis1000,stat_000,id___000,datumipl,user_ipl) \n"
                            " values(:sifra000,:kljuc000,:opis_000,:opis1000,'1',:id___000,sysdate,tlvr.pckLogParam.getUser) "),
             {{"sifra000", otString}, {"kljuc000", otString}, {"opis_000", otString}, {"opis1000", otString},
              {"id___000", otInteger}});
    // The item is found with its key trimmed; the update matches it the same way.
    pripravi(c, iUpdate,
             QStringLiteral("update tlvr.kg000ss0 set opis_000=:opis_000,opis1000=:opis1000,stat_000='1' \n"
                            "  where sifra000=:sifra000 and rTrim(kljuc000)=:kljuc000"),
             {{"opis_000", otString}, {"opis1000", otString}, {"sifra000", otString}, {"kljuc000", otString}});
    pripravi(c, kljuc, QStringLiteral("begin :naslednji:=tlvr.getSequence('KG000SS0'); end;"),
             {{"naslednji", otInteger}});

    int item = 0;
    postavke.GotoBOF();
    while (!postavke.Eof() && nadaljuj && !c.stopRequested()) {
        const QString code = polje(postavke, "SIFRA000"), key = polje(postavke, "KLJUC000");
        const QString opis = polje(postavke, "OPIS_000"), opis1 = polje(postavke, "OPIS1000");
        c.ui.progress(QStringLiteral("edStVrSKS"), QString::number(++item));
        vprasanje = code + QStringLiteral("  ") + key + QStringLiteral("\r\n");
        iLookup.SetVariable(QStringLiteral("s000"), code);
        iLookup.SetVariable(QStringLiteral("kljuc000"), key);
        iLookup.Execute();
        auto setItem = [&](TOracleQuery &q) {
            q.SetVariable(QStringLiteral("sifra000"), besedilo(code));
            q.SetVariable(QStringLiteral("kljuc000"), besedilo(key));
            q.SetVariable(QStringLiteral("opis_000"), besedilo(opis));
            q.SetVariable(QStringLiteral("opis1000"), besedilo(opis1));
        };
        if (iLookup.Eof()) {
            vr.novih.dodaj();
            show("edInsVrSKS", vr.novih);
            rez.writeLine(QStringLiteral("NOVO: ") + code + QStringLiteral("  ") + key);
            spremenjeno = true;
            if (!o.samoPregled) {
                kljuc.Execute();
                setItem(iInsert);
                iInsert.SetVariable(QStringLiteral("id___000"), kljuc.GetVariable(QStringLiteral("naslednji")));
                write(iInsert, vr.napak, QStringLiteral("NAPAKA: dodajanje ") + code + QStringLiteral("  ") + key,
                      mtWarning);
                show("edErrVrSKS", vr.napak);
            }
        } else {
            const QString staro = iLookup.FieldAsString(QStringLiteral("OPIS_000"));
            const QString staro1 = iLookup.FieldAsString(QStringLiteral("OPIS1000"));
            if (staro != opis || staro1 != opis1) {
                vr.popr.dodaj();
                show("edUpdVrSKS", vr.popr);
                rez.writeLine(QStringLiteral("POPR: ") + code + QStringLiteral("  ") + key);
                if (staro != opis)
                    rez.writeLine(QStringLiteral("       OPIS_000 staro:") + staro + QStringLiteral("  novo:") + opis);
                if (staro1 != opis1)
                    rez.writeLine(QStringLiteral("       OPIS1000 staro:") + staro1 + QStringLiteral("  novo:") + opis1);
                spremenjeno = true;
                if (!o.samoPregled) {
                    setItem(iUpdate);
                    write(iUpdate, vr.napak, QStringLiteral("NAPAKA: popravljanje ") + code + QStringLiteral("  ") + key,
                          mtWarning);
                    show("edErrVrSKS", vr.napak);
                }
            }
        }
        iLookup.Close();
        postavke.GotoNext();
    }

    KonecOsvezevanja k;
    k.vrsta = QStringLiteral("SKS");
    k.napaka = !gl.napak.text.isEmpty() || !vr.napak.text.isEmpty();
    k.napakaText = QStringLiteral("NAPAKA pri osveževanju SKUPNIH ŠIFRANTOV!");
    k.log = {{QStringLiteral("KA000HED"), gl.novih.text, gl.popr.text, gl.napak.text},
             {QStringLiteral("KG000SS0"), vr.novih.text, vr.popr.text, vr.napak.text}};
    k.spremenjeno = spremenjeno;
    k.konecText = o.samoPregled ? QStringLiteral("Konec preverjanja SKUPNIH ŠIFRANTOV ")
                                : QStringLiteral("Konec osveževanja SKUPNIH ŠIFRANTOV ");
    k.brezSprememb = QStringLiteral("KONEC osveževanja SKUPNIH ŠIFRANTOV!");
    QString flag = koncajOsvezevanje(c, rez, k);
    glave.Close();
    postavke.Close();
    return flag;
}

} // namespace vesk::qmt
