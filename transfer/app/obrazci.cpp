#include "transfer/app/obrazci.h"

#include "transfer/app/druzine.h"

namespace vesk::qmt {

using namespace db;

bool pogojObrazcev(const QString &filter, QString &pogoj)
{
    pogoj.clear();
    const QString f = filter.trimmed();
    if (f.isEmpty() || f == QLatin1String("%"))
        return true;
    QStringList nums;
    for (const QString &item : f.split(QLatin1Char(','))) {
        bool ok = false;
        qlonglong v = item.trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        nums << QString::number(v);
    }
    pogoj = QStringLiteral("sifra900 in (") + nums.join(QLatin1Char(',')) + QStringLiteral(") and ");
    return true;
}

namespace {
const char *const k900[] = {"SIFRA900", "DESC_900", "LEFT_900", "TOP_900", "RELX_900", "RELY_900", "SIFRAX03",
                            "CODE_900", "CLASS900", "NAME_900", "ACTIV900", "NAME2900", "PARAM900"};
const char *const k901[] = {"SIFRA900", "SIFRA901", "TYPE_901", "AXISX901", "AXISY901", "LENG_901", "PICT_901",
                            "FONT_901", "COND_901", "ORDIN901", "DEFLT901", "INFO901", "DESC_901", "RATID901"};
const char *const k902[] = {"SIFRA900", "SIFRA902", "DESC_902", "INIT_902", "LEFT_902", "TOP__902", "RELX_902",
                            "RELY_902"};
const char *const kPrimerjava900[] = {"LEFT_900", "TOP_900",  "RELX_900", "RELY_900", "SIFRAX03", "CODE_900",
                                      "CLASS900", "NAME_900", "ACTIV900", "NAME2900", "PARAM900"};
const char *const kPrimerjava901[] = {"TYPE_901", "AXISX901", "AXISY901", "LENG_901", "PICT_901", "FONT_901",
                                      "COND_901", "DEFLT901", "DESC_901", "INFO901",  "RATID901"};
const char *const kPrimerjava902[] = {"INIT_902", "LEFT_902", "TOP__902", "RELX_902", "RELY_902"};
// A new form or element takes its description with the compared columns.
const char *const kVstavi900[] = {"DESC_900", "LEFT_900", "TOP_900",  "RELX_900", "RELY_900", "SIFRAX03",
                                  "CODE_900", "CLASS900", "NAME_900", "ACTIV900", "NAME2900", "PARAM900"};
const char *const kVstavi902[] = {"DESC_902", "INIT_902", "LEFT_902", "TOP__902", "RELX_902", "RELY_902"};
const char *const kCela[] = {"LEFT_900", "TOP_900",  "RELX_900", "RELY_900", "SIFRAX03", "AXISX901",
                             "AXISY901", "LENG_901", "LEFT_902", "TOP__902", "RELX_902", "RELY_902"};

bool celo(const char *f)
{
    for (const char *x : kCela)
        if (qstrcmp(x, f) == 0)
            return true;
    return false;
}

bool enako(TOracleQuery &q, const TXBase &t, std::span<const char *const> fields)
{
    for (const char *f : fields)
        if (q.FieldAsString(QString::fromLatin1(f)) != polje(t, f))
            return false;
    return true;
}

// Sets the variables named like DBF fields: integers for the position and size
// columns (NULL when empty), texts for the rest.
void izPolj(TOracleQuery &q, const TXBase &t, std::span<const char *const> fields)
{
    for (const char *f : fields) {
        const QString v = polje(t, f);
        q.SetVariable(QString::fromLatin1(f), celo(f) ? celoStevilo(v) : besedilo(v));
    }
}

void deklariraj(TOracleQuery &q, std::span<const char *const> names)
{
    for (const char *n : names)
        q.DeclareVariable(QString::fromLatin1(n), celo(n) ? otInteger : otString);
}
} // namespace

void prepareForms(QmtContext &c, const QString &filter)
{
    TXBase &t900 = c.taDBF(0), &t901 = c.taDBF(2), &t902 = c.taDBF(3);
    t900.Close();
    t901.Close();
    t902.Close();
    for (const char *f : {"ed900PrObr", "ed901PrObr", "ed902PrObr"})
        c.ui.progress(QString::fromLatin1(f), QString());
    QString pogoj;
    if (!pogojObrazcev(filter, pogoj)) {
        c.ui.inform(QStringLiteral("Filter naj bo seznam številk obrazcev: ") + filter);
        return;
    }
    for (const char *t : {"KA900REP", "KA901RAT", "KA902RPR"})
        if (!generirajDBF(c, QStringLiteral("TLVR"), QString::fromLatin1(t)))
            return;
    if (!c.openSavedDbf(t900, QStringLiteral("KA900REP"), QString()) ||
        !c.openSavedDbf(t901, QStringLiteral("KA901RAT"), QString()) ||
        !c.openSavedDbf(t902, QStringLiteral("KA902RPR"), QString()))
        return;
    c.ui.processEvents();

    TOracleQuery forms(&c.session), fields(&c.session), elements(&c.session);
    forms.SQL = QStringLiteral("select * from tlvr.ka900rep where ") + pogoj + QStringLiteral("stat_900='1' order by sifra900");
    fields.SQL = QStringLiteral("select * from tlvr.ka901rat where sifra900=:sifra900 and stat_901='1' order by sifra901");
    fields.DeclareVariable(QStringLiteral("sifra900"), otInteger);
    elements.SQL = QStringLiteral("select * from tlvr.ka902rpr where sifra900=:sifra900 and stat_902='1' order by sifra902");
    elements.DeclareVariable(QStringLiteral("sifra900"), otInteger);
    int n900 = 0, n901 = 0, n902 = 0;
    for (forms.Execute(); !forms.Eof(); forms.Next()) {
        c.ui.progress(QStringLiteral("ed900PrObr"), QString::number(++n900));
        prepisiZaPopravek(t900, forms, k900);
        const qlonglong key = forms.FieldAsInteger(QStringLiteral("SIFRA900"));
        fields.SetVariable(QStringLiteral("sifra900"), key);
        for (fields.Execute(); !fields.Eof(); fields.Next()) {
            c.ui.progress(QStringLiteral("ed901PrObr"), QString::number(++n901));
            prepisiZaPopravek(t901, fields, k901);
        }
        fields.Close();
        elements.SetVariable(QStringLiteral("sifra900"), key);
        for (elements.Execute(); !elements.Eof(); elements.Next()) {
            c.ui.progress(QStringLiteral("ed902PrObr"), QString::number(++n902));
            prepisiZaPopravek(t902, elements, k902);
        }
        elements.Close();
        c.ui.processEvents();
    }
    forms.Close();
    t900.Close();
    t901.Close();
    t902.Close();
}

QString refreshForms(QmtContext &c, bool samoPreveri)
{
    c.uraStart();
    TXBase &t900 = c.taDBF(0), &t901 = c.taDBF(2), &t902 = c.taDBF(3);
    if (!c.openSavedDbf(t900, QStringLiteral("KA900REP"), QString()) ||
        !c.openSavedDbf(t901, QStringLiteral("KA901RAT"), QStringLiteral("SIFRA900")) ||
        !c.openSavedDbf(t902, QStringLiteral("KA902RPR"), QStringLiteral("SIFRA900")))
        return QStringLiteral("N");
    c.st.pKonec = false;
    bool nadaljuj = true, spremenjeno = false;
    const QString vprasanje = QStringLiteral("NAPAKA \r\n");
    StevciTabele s900, s901, s902;
    for (const char *t : {"900", "901", "902"})
        for (const char *f : {"edIns", "edUp", "edErr", "edSt"})
            c.ui.progress(QString::fromLatin1(f) + QString::fromLatin1(t), QString());
    auto show = [&](const char *f, const char *t, const Stevec &s) {
        c.ui.progress(QString::fromLatin1(f) + QString::fromLatin1(t), s.text);
    };
    c.ui.processEvents();
    ResultFile rez;
    rez.create(c, QStringLiteral("OBR.rez"));
    rez.writeLine(QStringLiteral("OBRAZCI (KA900REP,KA901RAT,KA902RPR)"));
    for (const char *f : {"KA900REP.DBF", "KA901RAT.DBF", "KA902RPR.DBF"})
        if (!datotekaObstaja(c, QString::fromLatin1(f))) {
            rez.close();
            return QStringLiteral("N");
        }

    TOracleQuery formLookup, maxQ, kljuc, fieldLookup, elemLookup, ins900, ins901, ins902, upd900, upd901, upd902;
    pripravi(c, formLookup, QStringLiteral("select * from tlvr.ka900rep where desc_900=:desc_900 and stat_900='1'"),
             {{"desc_900", otString}});
    pripravi(c, maxQ, QStringLiteral("select max(sifra900)zadnja from tlvr.ka900rep"));
    maxQ.Execute();
    qlonglong zadnjaForma = maxQ.Eof() ? 0 : maxQ.FieldAsInteger(QStringLiteral("zadnja"));
    pripravi(c, maxQ, QStringLiteral("select max(sifra902)zadnja from tlvr.ka902rpr"));
    maxQ.Execute();
    qlonglong zadnjiElement = maxQ.Eof() ? 0 : maxQ.FieldAsInteger(QStringLiteral("zadnja"));
    maxQ.Close();
    pripravi(c, kljuc, QStringLiteral("begin :naslednji:=tlvr.getSequence('KA901RAT'); end;"), {{"naslednji", otInteger}});
    pripravi(c, fieldLookup,
             QStringLiteral("select * from tlvr.ka901rat where sifra900=:sifra900 and ordin901=:ordin901 and stat_901='1'"),
             {{"sifra900", otInteger}, {"ordin901", otInteger}});
    pripravi(c, elemLookup,
             QStringLiteral("select * from tlvr.ka902rpr where sifra900=:sifra900 and desc_902=:desc_902 and stat_902='1'"),
             {{"sifra900", otInteger}, {"desc_902", otString}});
    pripravi(c, ins900,
             QStringLiteral("insert into tlvr.ka900rep (sifra900,desc_900,left_900,top_900,relx_900,rely_900,stat_900,SIFRAX03,CODE_900,CLASS900,NAME_900,ACTIV900,NAME2900,PARAM900) \n"
                            " values(:sifra900,:desc_900,:left_900,:top_900,:relx_900,:rely_900,'1',:SIFRAX03,:CODE_900,:CLASS900,:NAME_900,:ACTIV900,:NAME2900,:PARAM900) "),
             {{"sifra900", otInteger}});
    deklariraj(ins900, kVstavi900);
    pripravi(c, ins901,
             QStringLiteral("insert into tlvr.ka901rat (sifra900,sifra901,desc_901,type_901,axisx901,axisy901,\n"
                            "leng_901,pict_901,font_901,cond_901,ordin901,stat_901,deflt901,info901,ratid901) \n"
                            "values (:sifra900,:sifra901,:desc_901,:type_901,:axisx901,:axisy901,\n"
                            ":leng_901,:pict_901,:font_901,:cond_901,:ordin901,'1',:deflt901,:info901,:ratid901) "),
             {{"sifra900", otInteger}, {"sifra901", otInteger}, {"ordin901", otInteger}});
    deklariraj(ins901, kPrimerjava901);
    pripravi(c, ins902,
             QStringLiteral("insert into tlvr.ka902rpr (sifra902,sifra900,desc_902,init_902,left_902,top__902,\n"
                            "  relx_902,rely_902,stat_902,datumipl,user_ipl) \n"
                            "   values(:sifra902,:sifra900,:desc_902,:init_902,:left_902,:top__902,\n"
                            "    :relx_902,:rely_902,'1',sysdate,'TLV') "),
             {{"sifra902", otInteger}, {"sifra900", otInteger}});
    deklariraj(ins902, kVstavi902);
    pripravi(c, upd900,
             QStringLiteral("update tlvr.ka900rep set left_900=:left_900,\n"
                            " top_900=:top_900,relx_900=:relx_900,rely_900=:rely_900,\n"
                            " SIFRAX03=:SIFRAX03,CODE_900=:CODE_900,CLASS900=:CLASS900,NAME_900=:NAME_900,ACTIV900=:ACTIV900,NAME2900=:NAME2900,PARAM900=:PARAM900\n"
                            " where sifra900=:sifra900"),
             {{"sifra900", otInteger}});
    deklariraj(upd900, kPrimerjava900);
    pripravi(c, upd901,
             QStringLiteral("update tlvr.ka901rat set type_901=:type_901,axisx901=:axisx901,axisy901=:axisy901,\n"
                            " leng_901=:leng_901,pict_901=:pict_901,font_901=:font_901,cond_901=:cond_901,\n"
                            " deflt901=:deflt901,info901=:info901,desc_901=:desc_901 ,ratid901=:ratid901\n"
                            " where sifra900=:sifra900 and  sifra901=:sifra901"),
             {{"sifra900", otInteger}, {"sifra901", otInteger}});
    deklariraj(upd901, kPrimerjava901);
    pripravi(c, upd902,
             QStringLiteral("update tlvr.ka902rpr set init_902=:init_902,left_902=:left_902,\n"
                            " top__902=:top__902,relx_902=:relx_902,rely_902=:rely_902 \n"
                            " where sifra900=:sifra900 and sifra902=:sifra902"),
             {{"sifra900", otInteger}, {"sifra902", otInteger}});
    deklariraj(upd902, kPrimerjava902);

    auto write = [&](TOracleQuery &q, Stevec &err, const char *t, const QString &text) {
        return izvediInPotrdi(c, q, err, QStringLiteral("edErr") + QString::fromLatin1(t), text, nadaljuj);
    };

    int st900 = 0, st901 = 0, st902 = 0;
    t900.GotoBOF();
    while (!t900.Eof() && nadaljuj && !c.stopRequested()) {
        c.ui.progress(QStringLiteral("edSt900"), QString::number(++st900));
        const QString stevilkaText = polje(t900, "SIFRA900");
        const qlonglong stevilka = trimmedStrToInt(stevilkaText);
        const QString desc = polje(t900, "DESC_900");
        qlonglong forma = stevilka;
        bool formaZapisana = true; // false when the new form could not be inserted
        formLookup.SetVariable(QStringLiteral("desc_900"), desc);
        formLookup.Execute();
        if (formLookup.Eof()) {
            s900.novih.dodaj();
            show("edIns", "900", s900.novih);
            rez.writeLine(QStringLiteral("NOVO(900): ") + desc.left(20));
            spremenjeno = true;
            if (!samoPreveri) {
                forma = ++zadnjaForma;
                ins900.SetVariable(QStringLiteral("sifra900"), forma);
                izPolj(ins900, t900, kVstavi900);
                formaZapisana = write(ins900, s900.napak, "900", vprasanje);
            }
        } else {
            forma = formLookup.FieldAsInteger(QStringLiteral("SIFRA900"));
            if (!enako(formLookup, t900, kPrimerjava900)) {
                s900.popr.dodaj();
                show("edUp", "900", s900.popr);
                rez.writeLine(QStringLiteral("POPR(900): ") + QString::number(forma));
                spremenjeno = true;
                if (!samoPreveri && polje(t900, "POPRAVI") == QLatin1String("*")) {
                    upd900.SetVariable(QStringLiteral("sifra900"), forma);
                    izPolj(upd900, t900, kPrimerjava900);
                    write(upd900, s900.napak, "900", vprasanje);
                }
            }
        }
        formLookup.Close();
        const QString formaText = QString::number(forma);

        // Fields of the form: together in the file, from its first record on.
        if (t901.Seek(stevilkaText.toStdString(), true) >= 0) {
            while (!t901.Eof() && polje(t901, "SIFRA900") == stevilkaText) {
                c.ui.progress(QStringLiteral("edSt901"), QString::number(++st901));
                const QString ordin = polje(t901, "ORDIN901");
                if (!formaZapisana) {
                    // Their form is missing: writing them under its key would attach them to another form.
                    s901.napak.dodaj();
                    show("edErr", "901", s901.napak);
                    rez.writeLine(QStringLiteral("NAPAKA(901): ") + formaText + QStringLiteral("  ") + ordin);
                    t901.GotoNext();
                    continue;
                }
                fieldLookup.SetVariable(QStringLiteral("sifra900"), forma);
                fieldLookup.SetVariable(QStringLiteral("ordin901"), trimmedStrToInt(ordin));
                fieldLookup.Execute();
                if (fieldLookup.Eof()) {
                    s901.novih.dodaj();
                    show("edIns", "901", s901.novih);
                    rez.writeLine(QStringLiteral("NOVO(901): ") + formaText + QStringLiteral("  ") + ordin);
                    spremenjeno = true;
                    if (!samoPreveri) {
                        kljuc.Execute();
                        const QVariant novi = kljuc.GetVariable(QStringLiteral("naslednji"));
                        ins901.SetVariable(QStringLiteral("sifra900"), forma);
                        ins901.SetVariable(QStringLiteral("sifra901"), novi);
                        ins901.SetVariable(QStringLiteral("ordin901"), trimmedStrToInt(ordin));
                        izPolj(ins901, t901, kPrimerjava901);
                        write(ins901, s901.napak, "901",
                              vprasanje + QStringLiteral("   900: ") + formaText + QStringLiteral("    901: ") +
                                  novi.toString() + QStringLiteral("\r\n\r\n"));
                    }
                } else if (!enako(fieldLookup, t901, kPrimerjava901)) {
                    s901.popr.dodaj();
                    show("edUp", "901", s901.popr);
                    rez.writeLine(QStringLiteral("POPR(901): ") + formaText + QStringLiteral("  ") + polje(t901, "SIFRA901"));
                    spremenjeno = true;
                    if (!samoPreveri && polje(t901, "POPRAVI") == QLatin1String("*")) {
                        const qlonglong vrstica = fieldLookup.FieldAsInteger(QStringLiteral("SIFRA901"));
                        upd901.SetVariable(QStringLiteral("sifra900"), forma);
                        upd901.SetVariable(QStringLiteral("sifra901"), vrstica);
                        izPolj(upd901, t901, kPrimerjava901);
                        write(upd901, s901.napak, "901",
                              vprasanje + QStringLiteral("   900: ") + formaText + QStringLiteral("    901: ") +
                                  QString::number(vrstica) + QStringLiteral("\r\n\r\n"));
                    }
                }
                fieldLookup.Close();
                t901.GotoNext();
            }
        }

        if (t902.Seek(stevilkaText.toStdString(), true) >= 0) {
            while (!t902.Eof() && polje(t902, "SIFRA900") == stevilkaText) {
                c.ui.progress(QStringLiteral("edSt902"), QString::number(++st902));
                const QString opis = polje(t902, "DESC_902");
                if (!formaZapisana) {
                    s902.napak.dodaj();
                    show("edErr", "902", s902.napak);
                    rez.writeLine(QStringLiteral("NAPAKA(902): ") + formaText + QStringLiteral("  ") + opis);
                    t902.GotoNext();
                    continue;
                }
                elemLookup.SetVariable(QStringLiteral("sifra900"), forma);
                elemLookup.SetVariable(QStringLiteral("desc_902"), opis);
                elemLookup.Execute();
                if (elemLookup.Eof()) {
                    s902.novih.dodaj();
                    show("edIns", "902", s902.novih);
                    rez.writeLine(QStringLiteral("NOVO(902): ") + formaText + QStringLiteral("  ") + opis);
                    spremenjeno = true;
                    if (!samoPreveri) {
                        ins902.SetVariable(QStringLiteral("sifra902"), ++zadnjiElement);
                        ins902.SetVariable(QStringLiteral("sifra900"), forma);
                        izPolj(ins902, t902, kVstavi902);
                        write(ins902, s902.napak, "902", vprasanje);
                    }
                } else if (!enako(elemLookup, t902, kPrimerjava902)) {
                    s902.popr.dodaj();
                    show("edUp", "902", s902.popr);
                    rez.writeLine(QStringLiteral("POPR(902): ") + formaText + QStringLiteral("  ") + polje(t902, "SIFRA902"));
                    spremenjeno = true;
                    if (!samoPreveri && polje(t902, "POPRAVI") == QLatin1String("*")) {
                        upd902.SetVariable(QStringLiteral("sifra900"), forma);
                        upd902.SetVariable(QStringLiteral("sifra902"), elemLookup.FieldAsInteger(QStringLiteral("SIFRA902")));
                        izPolj(upd902, t902, kPrimerjava902);
                        write(upd902, s902.napak, "902", vprasanje);
                    }
                }
                elemLookup.Close();
                t902.GotoNext();
            }
        }
        t900.GotoNext();
    }

    KonecOsvezevanja k;
    k.vrsta = QStringLiteral("OBR");
    k.napaka = !s900.napak.text.isEmpty() || !s901.napak.text.isEmpty() || !s902.napak.text.isEmpty();
    k.napakaText = QStringLiteral("NAPAKA pri osveževanju OBRAZCEV!");
    k.napakaVedno = true;
    k.log = {{QStringLiteral("KA900REP"), s900.novih.text, s900.popr.text, s900.napak.text},
             {QStringLiteral("KA901RAT"), s901.novih.text, s901.popr.text, s901.napak.text},
             {QStringLiteral("KA902RPR"), s902.novih.text, s902.popr.text, s902.napak.text}};
    k.spremenjeno = spremenjeno;
    k.konecText = samoPreveri ? QStringLiteral("Konec preverjanja OBRAZCEV ") : QStringLiteral("Konec osveževanja OBRAZCEV ");
    k.brezSprememb = QStringLiteral("Konec osveževanju OBRAZCEV!");
    QString flag = koncajOsvezevanje(c, rez, k);
    t900.Close();
    t901.Close();
    t902.Close();
    return flag;
}

} // namespace vesk::qmt
