/*
 * Moves active forms (KA900REP) with their details (KA901RAT and KA902RPR) out to three DBF files
 * and from there into a schema. prepareForms turns the filter into an SQL condition, writes each
 * form followed by its details, and commits the new files only after a complete copy. refreshForms
 * describes the three tables for Osvezitev and starts the form table, which brings its two detail
 * tables along. The column lists at the top feed the copying, the comparing and the binding of
 * variables, so they have to agree with the SQL texts further down.
 */
#include "transfer/app/obrazci.h"

#include "transfer/app/druzine.h"
#include "transfer/app/familyRefresh.h"

namespace vesk::qmt {

using namespace db;

// Returns true with an empty condition for an empty filter or "%", which selects all active forms.
// " 12, 007" gives "sifra900 in (12,7) and ". A filter such as "12," fails, because its empty last
// item is not a number, and pogoj is then left empty.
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
        // Written back from the parsed number, so the SQL gets digits and not the text that was
        // typed.
        nums << QString::number(v);
    }
    // The trailing "and " lets the caller put its status test straight after the condition,
    // whether that is empty or not.
    pogoj = QStringLiteral("sifra900 in (") + nums.join(QLatin1Char(',')) + QStringLiteral(") and ");
    return true;
}

namespace {
// The columns copied into the files. The status columns are absent because only rows with status
// '1' are selected, and the refresh inserts its rows with '1'. SIFRA900 is in all three lists, as
// it ties the details to their form inside the files.
const char *const k900[] = {"SIFRA900", "DESC_900", "LEFT_900", "TOP_900", "RELX_900", "RELY_900", "SIFRAX03",
                            "CODE_900", "CLASS900", "NAME_900", "ACTIV900", "NAME2900", "PARAM900"};
const char *const k901[] = {"SIFRA900", "SIFRA901", "TYPE_901", "AXISX901", "AXISY901", "LENG_901", "PICT_901",
                            "FONT_901", "COND_901", "ORDIN901", "DEFLT901", "INFO901", "DESC_901", "RATID901"};
const char *const k902[] = {"SIFRA900", "SIFRA902", "DESC_902", "INIT_902", "LEFT_902", "TOP__902", "RELX_902",
                            "RELY_902"};
// Columns compared with the found row and written by the update. The ones a row is matched by are
// left out: DESC_900 for forms, ORDIN901 for fields, DESC_902 for elements. A column added here
// also needs its place in the matching update text, and for KA901RAT in the insert text as well.
const char *const kPrimerjava900[] = {"LEFT_900", "TOP_900",  "RELX_900", "RELY_900", "SIFRAX03", "CODE_900",
                                      "CLASS900", "NAME_900", "ACTIV900", "NAME2900", "PARAM900"};
const char *const kPrimerjava901[] = {"TYPE_901", "AXISX901", "AXISY901", "LENG_901", "PICT_901", "FONT_901",
                                      "COND_901", "DEFLT901", "DESC_901", "INFO901",  "RATID901"};
const char *const kPrimerjava902[] = {"INIT_902", "LEFT_902", "TOP__902", "RELX_902", "RELY_902"};
// A new form or element takes its description with the compared columns.
const char *const kVstavi900[] = {"DESC_900", "LEFT_900", "TOP_900",  "RELX_900", "RELY_900", "SIFRAX03",
                                  "CODE_900", "CLASS900", "NAME_900", "ACTIV900", "NAME2900", "PARAM900"};
const char *const kVstavi902[] = {"DESC_902", "INIT_902", "LEFT_902", "TOP__902", "RELX_902", "RELY_902"};
// One list for all three tables, as the column names do not overlap. A column that is missing here
// is bound as text.
const char *const kCela[] = {"LEFT_900", "TOP_900",  "RELX_900", "RELY_900", "SIFRAX03", "AXISX901",
                             "AXISY901", "LENG_901", "LEFT_902", "TOP__902", "RELX_902", "RELY_902"};

// Compares the characters, not the pointers, because equal literals in different arrays need not
// share an address. The match is case-sensitive, so the column lists have to stay in capitals.
bool celo(const char *f)
{
    for (const char *x : kCela)
        if (qstrcmp(x, f) == 0)
            return true;
    return false;
}
} // namespace

// Each early return comes before the commit, so the new files take effect only when all three were
// created, opened and filled. Progress fields are cleared first so that they don't show the
// numbers of an earlier run.
void prepareForms(QmtContext &c, const QString &filter)
{
    // The numbers 0, 2 and 3 are used again as .dbf and in datoteke by the refresh; taDBF(1) has
    // no part in this family.
    TXBase &t900 = c.taDBF(0), &t901 = c.taDBF(2), &t902 = c.taDBF(3);
    t900.Close();
    t901.Close();
    t902.Close();
    for (const char *f : {"ed900PrObr", "ed901PrObr", "ed902PrObr"})
        c.ui.progress(QString::fromLatin1(f), QString());
    QString pogoj;
    // Checked before anything is set aside, so a mistyped filter leaves the prepared files alone.
    if (!pogojObrazcev(filter, pogoj)) {
        c.ui.inform(QStringLiteral("Filter naj bo seznam številk obrazcev: ") + filter);
        return;
    }
    // Comes after the tables were closed above, as their files are now replaced by newly generated
    // ones.
    DbfSetAside aside(c, {c.st.currSaveDir + QStringLiteral("KA900REP"), c.st.currSaveDir + QStringLiteral("KA901RAT"),
                          c.st.currSaveDir + QStringLiteral("KA902RPR")});
    for (const char *t : {"KA900REP", "KA901RAT", "KA902RPR"})
        if (!generirajDBF(c, QStringLiteral("TLVR"), QString::fromLatin1(t)))
            return;
    if (!c.openSavedDbf(t900, QStringLiteral("KA900REP"), QString()) ||
        !c.openSavedDbf(t901, QStringLiteral("KA901RAT"), QString()) ||
        !c.openSavedDbf(t902, QStringLiteral("KA902RPR"), QString()))
        return;
    c.ui.processEvents();

    TOracleQuery forms(&c.session), fields(&c.session), elements(&c.session);
    // With the filter "12,7" the text reads "where sifra900 in (12,7) and stat_900='1'", and
    // without a filter "where stat_900='1'".
    forms.SQL = QStringLiteral("select * from tlvr.ka900rep where ") + pogoj + QStringLiteral("stat_900='1' order by sifra900");
    fields.SQL = QStringLiteral("select * from tlvr.ka901rat where sifra900=:sifra900 and stat_901='1' order by sifra901");
    // Declared once; the loop only sets a new value for each form and executes again.
    fields.DeclareVariable(QStringLiteral("sifra900"), otInteger);
    elements.SQL = QStringLiteral("select * from tlvr.ka902rpr where sifra900=:sifra900 and stat_902='1' order by sifra902");
    elements.DeclareVariable(QStringLiteral("sifra900"), otInteger);
    // The counters run on across forms: two forms with three fields each end at 2 and 6.
    int n900 = 0, n901 = 0, n902 = 0;
    QStringList odrezane;
    const bool ok = pripraviVarno(c, QStringLiteral("OBRAZCEV"), [&] {
    // The form's row is written before its details, and both detail queries are closed before the
    // next form sets their variable again.
    for (forms.Execute(); !forms.Eof(); forms.Next()) {
        c.ui.progress(QStringLiteral("ed900PrObr"), QString::number(++n900));
        prepisiZaPopravek(t900, forms, k900, &odrezane);
        const qlonglong key = forms.FieldAsInteger(QStringLiteral("SIFRA900"));
        fields.SetVariable(QStringLiteral("sifra900"), key);
        for (fields.Execute(); !fields.Eof(); fields.Next()) {
            c.ui.progress(QStringLiteral("ed901PrObr"), QString::number(++n901));
            prepisiZaPopravek(t901, fields, k901, &odrezane);
        }
        fields.Close();
        elements.SetVariable(QStringLiteral("sifra900"), key);
        for (elements.Execute(); !elements.Eof(); elements.Next()) {
            c.ui.progress(QStringLiteral("ed902PrObr"), QString::number(++n902));
            prepisiZaPopravek(t902, elements, k902, &odrezane);
        }
        elements.Close();
        // Lets the window show the new counts after each form instead of at the end of the whole
        // copy.
        c.ui.processEvents();
    }
    forms.Close();
    });
    if (!ok)
        return;
    // The tables are closed before the commit, so that it deals with finished files that are no
    // longer open here.
    t900.Close();
    t901.Close();
    t902.Close();
    if (aside.commit())
        porociOdrezane(c, odrezane);
}

namespace {
const QString kVprasanje = QStringLiteral("NAPAKA \r\n");

// Integers for the position and size columns, texts for the rest.
std::vector<Vez> vezi(std::initializer_list<Vez> kljuci, std::span<const char *const> polja)
{
    // The hand-described keys come first, then one variable for each column. For the form insert
    // that makes 1 + 12 = 13, the number of placeholders in its values list. LEFT_900 is bound as
    // an integer, NAME_900 as text.
    std::vector<Vez> v(kljuci);
    for (const char *f : polja)
        v.push_back(celo(f) ? Vez{.ime = f, .tip = otInteger, .vir = Vir::Celo} : Vez{.ime = f});
    return v;
}

// t900 holds the addresses of t901 and t902 in the same object, so the struct must not be copied
// or moved once opisiObrazce has filled it.
struct TabeleObrazcev {
    TabelaDruzine t901, t902, t900;
};

void opisiObrazce(TabeleObrazcev &o)
{
    const auto vprasanje = [](const Zapis &, Korak) { return kVprasanje; };
    // A field is matched by its form and its ORDIN901 among the active rows, so SIFRA901 from the
    // file does not identify it. A new field gets its key from a sequence, and an update addresses
    // the found row by SIFRA900 and SIFRA901 together.
    o.t901 = {
        .tabela = "KA901RAT",
        .dbf = 2,
        .polja = {.vseh = "edSt901", .novih = "edIns901", .popr = "edUp901", .napak = "edErr901"},
        .podPolje = "SIFRA900",
        // Their form is missing: writing them under its key would attach them to another form.
        .brezGospodarja = [](const Zapis &z) {
            return QStringLiteral("NAPAKA(901): ") + z.kljuc("SIFRA900") + QStringLiteral("  ") + z["ORDIN901"];
        },
        .lookup = QStringLiteral("select * from tlvr.ka901rat where sifra900=:sifra900 and ordin901=:ordin901 and stat_901='1'"),
        .iskanje = {{.ime = "sifra900", .tip = otInteger}, {.ime = "ordin901", .tip = otInteger, .vir = Vir::Stevilka}},
        .izVrstice = {"SIFRA901"},
        .primerjava = {std::begin(kPrimerjava901), std::end(kPrimerjava901)},
        .samoOznaceni = true,
        .novKljuc = zaporedje("sifra901", "KA901RAT"),
        .vstavi = QStringLiteral("insert into tlvr.ka901rat (sifra900,sifra901,desc_901,type_901,axisx901,axisy901,\n"
                                 "leng_901,pict_901,font_901,cond_901,ordin901,stat_901,deflt901,info901,ratid901) \n"
                                 "values (:sifra900,:sifra901,:desc_901,:type_901,:axisx901,:axisy901,\n"
                                 ":leng_901,:pict_901,:font_901,:cond_901,:ordin901,'1',:deflt901,:info901,:ratid901) "),
        .vstaviVars = vezi({{.ime = "sifra900", .tip = otInteger},
                            {.ime = "sifra901", .tip = otInteger},
                            {.ime = "ordin901", .tip = otInteger, .vir = Vir::Stevilka}},
                           kPrimerjava901),
        .popravi = QStringLiteral("update tlvr.ka901rat set type_901=:type_901,axisx901=:axisx901,axisy901=:axisy901,\n"
                                  " leng_901=:leng_901,pict_901=:pict_901,font_901=:font_901,cond_901=:cond_901,\n"
                                  " deflt901=:deflt901,info901=:info901,desc_901=:desc_901 ,ratid901=:ratid901\n"
                                  " where sifra900=:sifra900 and  sifra901=:sifra901"),
        .popraviVars = vezi({{.ime = "sifra900", .tip = otInteger}, {.ime = "sifra901", .tip = otInteger}}, kPrimerjava901),
        .vrstice = [](const Zapis &z, Korak k) {
            return QStringList{k == Korak::Novo ? QStringLiteral("NOVO(901): ") + z.kljuc("SIFRA900") + QStringLiteral("  ") + z["ORDIN901"]
                                                : QStringLiteral("POPR(901): ") + z.kljuc("SIFRA900") + QStringLiteral("  ") + z["SIFRA901"]};
        },
        .vprasanje = [](const Zapis &z, Korak) {
            return kVprasanje + QStringLiteral("   900: ") + z.kljuc("SIFRA900") + QStringLiteral("    901: ") +
                   z.kljuc("SIFRA901") + QStringLiteral("\r\n\r\n");
        },
    };
    // An element is matched by its form and its DESC_902. A changed description therefore finds no
    // row and leads to a new element, and the update has no need to write DESC_902. New keys are
    // based on the highest SIFRA902 in the table, not on a sequence as for KA901RAT.
    o.t902 = {
        .tabela = "KA902RPR",
        .dbf = 3,
        .polja = {.vseh = "edSt902", .novih = "edIns902", .popr = "edUp902", .napak = "edErr902"},
        .podPolje = "SIFRA900",
        .brezGospodarja = [](const Zapis &z) {
            return QStringLiteral("NAPAKA(902): ") + z.kljuc("SIFRA900") + QStringLiteral("  ") + z["DESC_902"];
        },
        .lookup = QStringLiteral("select * from tlvr.ka902rpr where sifra900=:sifra900 and desc_902=:desc_902 and stat_902='1'"),
        .iskanje = {{.ime = "sifra900", .tip = otInteger}, {.ime = "desc_902", .vir = Vir::Besedilo}},
        .izVrstice = {"SIFRA902"},
        .primerjava = {std::begin(kPrimerjava902), std::end(kPrimerjava902)},
        .samoOznaceni = true,
        .novKljuc = {.ime = "sifra902", .sql = QStringLiteral("select max(sifra902)zadnja from tlvr.ka902rpr"), .maks = true},
        .vstavi = QStringLiteral("insert into tlvr.ka902rpr (sifra902,sifra900,desc_902,init_902,left_902,top__902,\n"
                                 "  relx_902,rely_902,stat_902,datumipl,user_ipl) \n"
                                 "   values(:sifra902,:sifra900,:desc_902,:init_902,:left_902,:top__902,\n"
                                 "    :relx_902,:rely_902,'1',sysdate,'TLV') "),
        .vstaviVars = vezi({{.ime = "sifra902", .tip = otInteger}, {.ime = "sifra900", .tip = otInteger}}, kVstavi902),
        .popravi = QStringLiteral("update tlvr.ka902rpr set init_902=:init_902,left_902=:left_902,\n"
                                  " top__902=:top__902,relx_902=:relx_902,rely_902=:rely_902 \n"
                                  " where sifra900=:sifra900 and sifra902=:sifra902"),
        .popraviVars = vezi({{.ime = "sifra900", .tip = otInteger}, {.ime = "sifra902", .tip = otInteger}}, kPrimerjava902),
        .vrstice = [](const Zapis &z, Korak k) {
            // A new element is reported by its description, an updated one by SIFRA902.
            return QStringList{(k == Korak::Novo ? QStringLiteral("NOVO(902): ") : QStringLiteral("POPR(902): ")) +
                               z.kljuc("SIFRA900") + QStringLiteral("  ") + z[k == Korak::Novo ? "DESC_902" : "SIFRA902"]};
        },
        .vprasanje = vprasanje,
    };
    // The master of the family: podrejene hangs both detail tables on it. Forms are matched by
    // DESC_900 among the active rows, so the same form may have different numbers in the two
    // schemas, and the details have to follow the number of the target.
    o.t900 = {
        .tabela = "KA900REP",
        .dbf = 0,
        .polja = {.vseh = "edSt900", .novih = "edIns900", .popr = "edUp900", .napak = "edErr900"},
        .podrejene = {&o.t901, &o.t902},
        // Until the form is found or inserted its details go under the file's number.
        .povezave = [](Osvezitev &, Zapis &z) {
            z.postavi("SIFRA900", trimmedStrToInt(z["SIFRA900"]));
            // A form depends on no other table, so no record is turned away at this step.
            return true;
        },
        .lookup = QStringLiteral("select * from tlvr.ka900rep where desc_900=:desc_900 and stat_900='1'"),
        .iskanje = {{.ime = "desc_900", .vir = Vir::Besedilo}},
        .izVrstice = {"SIFRA900"},
        .primerjava = {std::begin(kPrimerjava900), std::end(kPrimerjava900)},
        .samoOznaceni = true,
        .novKljuc = {.ime = "sifra900", .sql = QStringLiteral("select max(sifra900)zadnja from tlvr.ka900rep"), .maks = true},
        .vstavi = QStringLiteral("insert into tlvr.ka900rep (sifra900,desc_900,left_900,top_900,relx_900,rely_900,stat_900,SIFRAX03,CODE_900,CLASS900,NAME_900,ACTIV900,NAME2900,PARAM900) \n"
                                 " values(:sifra900,:desc_900,:left_900,:top_900,:relx_900,:rely_900,'1',:SIFRAX03,:CODE_900,:CLASS900,:NAME_900,:ACTIV900,:NAME2900,:PARAM900) "),
        .vstaviVars = vezi({{.ime = "sifra900", .tip = otInteger}}, kVstavi900),
        .popravi = QStringLiteral("update tlvr.ka900rep set left_900=:left_900,\n"
                                  " top_900=:top_900,relx_900=:relx_900,rely_900=:rely_900,\n"
                                  " SIFRAX03=:SIFRAX03,CODE_900=:CODE_900,CLASS900=:CLASS900,NAME_900=:NAME_900,ACTIV900=:ACTIV900,NAME2900=:NAME2900,PARAM900=:PARAM900\n"
                                  " where sifra900=:sifra900"),
        .popraviVars = vezi({{.ime = "sifra900", .tip = otInteger}}, kPrimerjava900),
        .vrstice = [](const Zapis &z, Korak k) {
            // A new form is named by the first 20 characters of its description, an updated one by
            // its key.
            return QStringList{k == Korak::Novo ? QStringLiteral("NOVO(900): ") + z["DESC_900"].left(20)
                                                : QStringLiteral("POPR(900): ") + z.kljuc("SIFRA900")};
        },
        .vprasanje = vprasanje,
    };
}
} // namespace

// Describes the tables, lets zacni check the files and start the report, runs the form table and
// closes with koncaj. With samoPreveri set, Osvezitev is created as a check run and the closing
// text speaks of checking.
QString refreshForms(QmtContext &c, bool samoPreveri)
{
    c.uraStart();
    TabeleObrazcev o;
    opisiObrazce(o);
    Osvezitev r(c, samoPreveri);
    // The two detail files name SIFRA900 as their third value, the same field as podPolje, by
    // which details are found for a form. When the start is refused, the function ends through
    // zavrni before any table is run.
    if (!r.zacni({.datoteke = {{0, "KA900REP"}, {2, "KA901RAT", "SIFRA900"}, {3, "KA902RPR", "SIFRA900"}},
                  .tabele = {&o.t900, &o.t901, &o.t902},
                  .rez = QStringLiteral("OBR.rez"),
                  .naslov = QStringLiteral("OBRAZCI (KA900REP,KA901RAT,KA902RPR)"),
                  .preveri = {"KA900REP.DBF", "KA901RAT.DBF", "KA902RPR.DBF"}}))
        return r.zavrni({&o.t900, &o.t901, &o.t902}, QStringLiteral("OBR"));
    // Only the form table is prepared and run here; t901 and t902 are reached through podrejene.
    r.pripravi({&o.t900});
    r.tabela(o.t900);

    KonecOsvezevanja k;
    k.vrsta = QStringLiteral("OBR");
    k.napakaText = QStringLiteral("NAPAKA pri osveževanju OBRAZCEV!");
    k.napakaVedno = true;
    k.konecText = samoPreveri ? QStringLiteral("Konec preverjanja OBRAZCEV ") : QStringLiteral("Konec osveževanja OBRAZCEV ");
    k.brezSprememb = QStringLiteral("Konec osveževanju OBRAZCEV!");
    // All three tables are passed, although only one was run directly, because the details keep
    // counters of their own.
    return r.koncaj({&o.t900, &o.t901, &o.t902}, k);
}

} // namespace vesk::qmt
