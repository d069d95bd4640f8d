#include "transfer/app/parametri.h"

#include "transfer/app/druzine.h"

namespace vesk::qmt {

using namespace db;

PogojiParametrov pogojiParametrov(const QString &filter007, const QString &filter107)
{
    PogojiParametrov p;
    QString defPogoj;
    if (filter107 != QLatin1String("%")) {
        p.vrednosti = QStringLiteral(" and ") + filter107 + QLatin1Char(' ');
        defPogoj = QStringLiteral(" and sifra007 in (select sifra007 from pr107par where ") + filter107 + QLatin1Char(')');
    }
    if (filter007 == QLatin1String("%") || filter007.isEmpty())
        p.definicije = QStringLiteral(" where stat_007='1' ") + defPogoj;
    else
        p.definicije = QLatin1Char(' ') + filter007 + QStringLiteral(" and stat_007='1' ") + defPogoj;
    return p;
}

namespace {
const char *const k007[] = {"ATTR_007", "SIFRA007", "APP__007", "CLASS007", "DESC_007",
                            "DEPEN007", "PCODE007", "DESCL007", "DATUMIPL", "USER_IPL"};
const char *const k107[] = {"SIFRA007", "APP__007", "CLASS007", "ATTR_007", "DEPEN107", "WKSID107", "SIFRAX31",
                            "USERDEF1", "TIP__X31", "SIFRA107", "VAL1_107", "DATUMIPL", "USER_IPL"};
const char *const k207[] = {"SIFRA107", "VAL1_207", "DATUMIPL", "USER_IPL"};
} // namespace

void prepareParameters(QmtContext &c, const ParametriPriprava &p)
{
    for (const char *f : {"ed007PrPar", "ed107PrPar", "ed207PrPar"})
        c.ui.progress(QString::fromLatin1(f), QString());
    TXBase &t007 = c.taDBF(0), &t107 = c.taDBF(2), &t207 = c.taDBF(3);
    t007.Close();
    t107.Close();
    t207.Close();
    for (const char *t : {"KA007PAR", "PR107PAR", "PR207EXT"})
        if (!generirajDBF(c, QStringLiteral("TLVR"), QString::fromLatin1(t)))
            return;
    if (!c.openSavedDbf(t007, QStringLiteral("KA007PAR"), QString()) ||
        !c.openSavedDbf(t107, QStringLiteral("PR107PAR"), QString()) ||
        !c.openSavedDbf(t207, QStringLiteral("PR207EXT"), QString()))
        return;
    c.ui.processEvents();
    const PogojiParametrov pogoji = pogojiParametrov(p.filter007, p.filter107);

    TOracleQuery defs(&c.session), vals(&c.session), exts(&c.session);
    defs.SQL = QStringLiteral("select * from tlvr.ka007par ") + pogoji.definicije + QStringLiteral(" order by sifra007");
    vals.SQL = QStringLiteral("select * from tlvr.pr107par where sifra007=:sifra007 and stat_107='1' ") +
               (p.samoDefault ? QStringLiteral(" and depen107='0000' ") : QString()) + pogoji.vrednosti +
               QStringLiteral("  order by sifra107");
    vals.DeclareVariable(QStringLiteral("sifra007"), otInteger);
    exts.SQL = QStringLiteral("select * from tlvr.pr207ext where sifra107=:sifra107 and stat_207='1' order by sifra107");
    exts.DeclareVariable(QStringLiteral("sifra107"), otInteger);
    int n007 = 0, n107 = 0, n207 = 0;
    for (defs.Execute(); !defs.Eof(); defs.Next()) {
        c.ui.progress(QStringLiteral("ed007PrPar"), QString::number(++n007));
        prepisiZaPopravek(t007, defs, k007);
        vals.SetVariable(QStringLiteral("sifra007"), defs.FieldAsInteger(QStringLiteral("SIFRA007")));
        for (vals.Execute(); !vals.Eof(); vals.Next()) {
            c.ui.progress(QStringLiteral("ed107PrPar"), QString::number(++n107));
            prepisiZaPopravek(t107, vals, k107);
            exts.SetVariable(QStringLiteral("sifra107"), vals.FieldAsInteger(QStringLiteral("SIFRA107")));
            for (exts.Execute(); !exts.Eof(); exts.Next()) {
                c.ui.progress(QStringLiteral("ed207PrPar"), QString::number(++n207));
                prepisiZaPopravek(t207, exts, k207);
            }
            exts.Close();
        }
        vals.Close();
        c.ui.processEvents();
    }
    defs.Close();
    t007.Close();
    t107.Close();
    t207.Close();
}

void nastaviTrigerjeParametrov(QmtContext &c, const QString &mode)
{
    for (const char *t : {"ALTER TRIGGER BTKA007PAR ", "ALTER TRIGGER BTPR107PAR ", "ALTER TRIGGER BTPR207EXT "}) {
        try {
            TOracleQuery q(&c.session);
            q.SQL = QString::fromLatin1(t) + mode;
            q.Execute();
        } catch (const EOracleError &) {
            // A schema without the trigger has nothing to switch.
        }
    }
}

QString osveziParametre(QmtContext &c, bool samoPreveri)
{
    // Off while the refresh writes, on whenever a box waits and at the end.
    // The switch is DDL, which commits: a half-written definition is rolled
    // back before any box (the refresh does) and before the last switch here.
    DegradedSwitch triggers(
        c,
        [&c] {
            nastaviTrigerjeParametrov(c, QStringLiteral("DISABLE"));
            return QStringList();
        },
        [&c] {
            nastaviTrigerjeParametrov(c, QStringLiteral("ENABLE"));
            return QStringList();
        });
    try {
        return refreshParameters(c, samoPreveri);
    } catch (...) {
        c.session.Rollback();
        throw;
    }
}

QString refreshParameters(QmtContext &c, bool samoPreveri)
{
    c.uraStart();
    TXBase &t007 = c.taDBF(0), &t107 = c.taDBF(2), &t207 = c.taDBF(3);
    if (!c.openSavedDbf(t007, QStringLiteral("KA007PAR"), QString()) ||
        !c.openSavedDbf(t107, QStringLiteral("PR107PAR"), QStringLiteral("SIFRA007")) ||
        !c.openSavedDbf(t207, QStringLiteral("PR207EXT"), QStringLiteral("SIFRA107")))
        return QStringLiteral("N");
    c.st.pKonec = false;
    bool nadaljuj = true, spremenjeno = false;
    const QString vprasanje = QStringLiteral("NAPAKA \r\n");
    StevciTabele s007, s107, s207;
    for (const char *t : {"007", "107", "207"})
        for (const char *f : {"edIns", "edErr", "edSt"})
            c.ui.progress(QString::fromLatin1(f) + QString::fromLatin1(t), QString());
    auto show = [&](const char *f, const char *t, const Stevec &s) {
        c.ui.progress(QString::fromLatin1(f) + QString::fromLatin1(t), s.text);
    };
    c.ui.processEvents();
    ResultFile rez;
    rez.create(c, QStringLiteral("OBR.rez"));
    rez.writeLine(QStringLiteral("PARAMETRI (KA007PAR,PR107PAR,PR207EXT)"));
    for (const char *f : {"KA007PAR.DBF", "PR107PAR.DBF", "PR207EXT.DBF"})
        if (!datotekaObstaja(c, QString::fromLatin1(f))) {
            rez.close();
            return QStringLiteral("N");
        }

    TOracleQuery prisotna, k007, k107, k207, ins007, ins107, ins207;
    pripravi(c, prisotna,
             QStringLiteral("select count(*) vseh from tlvr.ka007par where class007=:class007 and attr_007=:attr_007 and stat_007='1'"),
             {{"class007", otString}, {"attr_007", otString}});
    pripravi(c, k007, QStringLiteral("begin :naslednji:=tlvr.getSequence('KA007PAR'); end;"), {{"naslednji", otInteger}});
    pripravi(c, k107, QStringLiteral("begin :naslednji:=tlvr.getSequence('PR107PAR'); end;"), {{"naslednji", otInteger}});
    pripravi(c, k207, QStringLiteral("begin :naslednji:=tlvr.getSequence('PR207EXT'); end;"), {{"naslednji", otInteger}});
    pripravi(c, ins007,
             QStringLiteral("insert into tlvr.ka007par (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007,USER_IPL,DATUMIPL) "
                            " values(:SIFRA007,:APP__007,:CLASS007,:ATTR_007,:DESC_007,:DEPEN007,:PCODE007,:DESCL007, '1','TLV',sysdate) "),
             {{"SIFRA007", otInteger}, {"APP__007", otString}, {"CLASS007", otString}, {"ATTR_007", otString},
              {"DESC_007", otString}, {"DEPEN007", otString}, {"PCODE007", otString}, {"DESCL007", otString}});
    // The stamps are supplied in the order the column list names them.
    pripravi(c, ins107,
             QStringLiteral("insert into tlvr.pr107par (SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, WKSID107, SIFRAX31,"
                            "USERDEF1, VAL1_107, TIP__X31, SIFRA107, DATUMIPL, USER_IPL, STAT_107) "
                            "values (:SIFRA007,:APP__007,:CLASS007,:ATTR_007,:DEPEN107,:WKSID107,:SIFRAX31,"
                            ":USERDEF1,:VAL1_107,:TIP__X31,:SIFRA107,sysdate,'TLV','1') "),
             {{"SIFRA007", otInteger}, {"APP__007", otString}, {"CLASS007", otString}, {"ATTR_007", otString},
              {"DEPEN107", otString}, {"WKSID107", otString}, {"SIFRAX31", otInteger}, {"USERDEF1", otString},
              {"VAL1_107", otString}, {"TIP__X31", otString}, {"SIFRA107", otInteger}});
    pripravi(c, ins207,
             QStringLiteral("insert into tlvr.pr207ext (SIFRA207, VAL1_207, SIFRA107, STAT_207,USER_IPL,DATUMIPL)"
                            "   values(:SIFRA207,:VAL1_207,:SIFRA107,'1','TLV',sysdate)"),
             {{"SIFRA207", otInteger}, {"VAL1_207", otString}, {"SIFRA107", otString}});

    bool neuspeh = false;
    // A failure drops the definition: it is rolled back now, before the
    // question (which switches the triggers on, a commit), and again at its end.
    auto failed = [&](const QString &text, Stevec &err, const char *t) {
        c.session.Rollback();
        err.dodaj();
        show("edErr", t, err);
        if (!nadaljujPoNapaki(c, vprasanje + text, mtWarning))
            nadaljuj = false;
        neuspeh = true;
    };
    auto write = [&](TOracleQuery &q, Stevec &err, const char *t) {
        try {
            c.beforeWrite();
            q.Execute();
        } catch (const EOracleError &e) {
            failed(e.Message(), err, t);
        }
    };
    auto naslednji = [&](TOracleQuery &k) {
        k.Execute();
        return k.GetVariable(QStringLiteral("naslednji"));
    };

    int st007 = 0, st107 = 0, st207 = 0;
    t007.GotoBOF();
    while (!t007.Eof() && nadaljuj && !c.stopRequested()) {
        c.ui.progress(QStringLiteral("edSt007"), QString::number(++st007));
        prisotna.SetVariable(QStringLiteral("class007"), polje(t007, "CLASS007"));
        prisotna.SetVariable(QStringLiteral("attr_007"), polje(t007, "ATTR_007"));
        prisotna.Execute();
        const bool obstaja = !prisotna.Eof() && prisotna.FieldAsInteger(QStringLiteral("vseh")) > 0;
        prisotna.Close();
        if (!obstaja) {
            s007.novih.dodaj();
            show("edIns", "007", s007.novih);
            rez.writeLine(QStringLiteral("NOVO(007): ") + polje(t007, "ATTR_007") + QStringLiteral("  ") +
                          polje(t007, "CLASS007"));
            spremenjeno = true;
            if (!samoPreveri) {
                neuspeh = false;
                const QVariant sifra007 = naslednji(k007);
                ins007.SetVariable(QStringLiteral("SIFRA007"), sifra007);
                for (const char *f : {"APP__007", "CLASS007", "ATTR_007", "DESC_007", "DEPEN007", "PCODE007", "DESCL007"})
                    ins007.SetVariable(QString::fromLatin1(f), besedilo(polje(t007, f)));
                write(ins007, s007.napak, "007");
                const QString defText = polje(t007, "SIFRA007");
                if (t107.Seek(defText.toStdString(), true) >= 0) {
                    while (!t107.Eof() && polje(t107, "SIFRA007") == defText) {
                        ++st107;
                        c.ui.progress(QStringLiteral("edSt107"), QString::number(st107));
                        s107.novih.dodaj();
                        show("edIns", "107", s107.novih);
                        rez.writeLine(QStringLiteral("NOVO(107): ") + polje(t107, "ATTR_007") + QStringLiteral("  ") +
                                      polje(t107, "VAL1_107"));
                        // A value whose number fields are no numbers is an error of the value.
                        QVariant sifrax31;
                        QString valText;
                        try {
                            const QString x31 = polje(t107, "SIFRAX31");
                            if (!x31.trimmed().isEmpty())
                                sifrax31 = trimmedStrToInt(x31);
                            valText = QString::number(trimmedStrToInt(polje(t107, "SIFRA107")));
                        } catch (const QmtConversionError &e) {
                            failed(QString::fromUtf8(e.what()), s107.napak, "107");
                            t107.GotoNext();
                            continue;
                        }
                        const QVariant sifra107 = naslednji(k107);
                        ins107.SetVariable(QStringLiteral("SIFRA007"), sifra007);
                        ins107.SetVariable(QStringLiteral("SIFRA107"), sifra107);
                        ins107.SetVariable(QStringLiteral("SIFRAX31"), sifrax31);
                        for (const char *f : {"APP__007", "CLASS007", "ATTR_007", "DEPEN107", "WKSID107", "USERDEF1",
                                              "VAL1_107", "TIP__X31"})
                            ins107.SetVariable(QString::fromLatin1(f), besedilo(polje(t107, f)));
                        write(ins107, s107.napak, "107");
                        if (t207.Seek(valText.toStdString(), true) >= 0) {
                            ++st207;
                            c.ui.progress(QStringLiteral("edSt207"), QString::number(st207));
                            s207.novih.dodaj();
                            show("edIns", "207", s207.novih);
                            ins207.SetVariable(QStringLiteral("SIFRA207"), naslednji(k207));
                            ins207.SetVariable(QStringLiteral("VAL1_207"), besedilo(polje(t207, "VAL1_207")));
                            ins207.SetVariable(QStringLiteral("SIFRA107"), sifra107.toString());
                            write(ins207, s207.napak, "207");
                        }
                        t107.GotoNext();
                    }
                }
                if (neuspeh)
                    c.session.Rollback();
                else
                    c.session.Commit();
            }
        }
        t007.GotoNext();
    }

    KonecOsvezevanja k;
    k.vrsta = QStringLiteral("PARAMETRI");
    k.napaka = !s007.napak.text.isEmpty() || !s107.napak.text.isEmpty() || !s207.napak.text.isEmpty();
    k.napakaText = QStringLiteral("NAPAKA pri osveževanju PARAMETROV!");
    k.napakaVedno = true;
    k.log = {{QStringLiteral("KA007PAR"), s007.novih.text, QString(), s007.napak.text},
             {QStringLiteral("PR107PAR"), s107.novih.text, QString(), s107.napak.text},
             {QStringLiteral("PR207EXT"), s207.novih.text, QString(), s207.napak.text}};
    k.zPopravki = false;
    k.spremenjeno = spremenjeno;
    k.konecText = samoPreveri ? QStringLiteral("Konec preverjanja PARAMETROV ") : QStringLiteral("Konec osveževanja PARAMETROV ");
    k.brezSprememb = QStringLiteral("Konec osveževanju PARAMETROV!");
    QString flag = koncajOsvezevanje(c, rez, k);
    t007.Close();
    t107.Close();
    t207.Close();
    return flag;
}

} // namespace vesk::qmt
