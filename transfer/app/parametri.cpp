/*
 * Carries parameter definitions, their values and the extensions of those values through three DBF
 * files and adds to a schema the definitions it lacks. The prepare walks the three levels with
 * nested queries, and the refresh walks the same tree through linked table descriptions. The
 * source key numbers are stored so that the levels can be joined in the files, while inserted rows
 * get new numbers from sequences. A definition with everything below it is one transaction.
 * osveziParametre is the outer entry, which keeps the triggers of the three tables disabled while
 * refreshParameters writes.
 */
#include "transfer/app/parametri.h"

#include "transfer/app/druzine.h"
#include "transfer/app/familyRefresh.h"

namespace vesk::qmt {

using namespace db;

// Builds the endings of two queries. filter007 has to bring its own "where", because it is placed
// right after the table name, while filter107 is a bare condition. With filter107 "wksid107='A'"
// the values get " and wksid107='A' " and the definitions are limited to those having such a
// value.
PogojiParametrov pogojiParametrov(const QString &filter007, const QString &filter107)
{
    PogojiParametrov p;
    QString defPogoj;
    // For values, "%" is the mark for no filter, so a caller without a condition has to pass it;
    // for definitions an empty text works as well.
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
// These lists name the columns copied into the DBF files. SIFRA007 in the values and SIFRA107 in
// the extensions keep the source numbers, by which the refresh finds the rows below a parent.
const char *const k007[] = {"ATTR_007", "SIFRA007", "APP__007", "CLASS007", "DESC_007",
                            "DEPEN007", "PCODE007", "DESCL007", "DATUMIPL", "USER_IPL"};
const char *const k107[] = {"SIFRA007", "APP__007", "CLASS007", "ATTR_007", "DEPEN107", "WKSID107", "SIFRAX31",
                            "USERDEF1", "TIP__X31", "SIFRA107", "VAL1_107", "DATUMIPL", "USER_IPL"};
const char *const k207[] = {"SIFRA107", "VAL1_207", "DATUMIPL", "USER_IPL"};
} // namespace

// Writes definitions, values and extensions depth first. A definition with no matching value under
// samoDefault is still exported by itself.
void prepareParameters(QmtContext &c, const ParametriPriprava &p)
{
    // Cleared first so that a return before the loops doesn't leave the counts of an earlier run
    // on the screen.
    for (const char *f : {"ed007PrPar", "ed107PrPar", "ed207PrPar"})
        c.ui.progress(QString::fromLatin1(f), QString());
    // Slots 0, 2 and 3 are also the dbf numbers of the refresh descriptions; slot 1 is not used
    // for parameters.
    TXBase &t007 = c.taDBF(0), &t107 = c.taDBF(2), &t207 = c.taDBF(3);
    // The tables may still be open from earlier work, and their files are about to be set aside
    // and generated anew.
    t007.Close();
    t107.Close();
    t207.Close();
    DbfSetAside aside(c, {c.st.currSaveDir + QStringLiteral("KA007PAR"), c.st.currSaveDir + QStringLiteral("PR107PAR"),
                          c.st.currSaveDir + QStringLiteral("PR207EXT")});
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
    // samoDefault narrows the values to depen107 '0000'. Extensions need no filter of their own,
    // since they are read just for values that passed.
    vals.SQL = QStringLiteral("select * from tlvr.pr107par where sifra007=:sifra007 and stat_107='1' ") +
               (p.samoDefault ? QStringLiteral(" and depen107='0000' ") : QString()) + pogoji.vrednosti +
               QStringLiteral("  order by sifra107");
    vals.DeclareVariable(QStringLiteral("sifra007"), otInteger);
    exts.SQL = QStringLiteral("select * from tlvr.pr207ext where sifra107=:sifra107 and stat_207='1' order by sifra107");
    exts.DeclareVariable(QStringLiteral("sifra107"), otInteger);
    int n007 = 0, n107 = 0, n207 = 0;
    QStringList odrezane;
    // The lambda covers the whole fill, so a failure on any of the three levels gives false and
    // the new files are not committed.
    const bool ok = pripraviVarno(c, QStringLiteral("PARAMETROV"), [&] {
    for (defs.Execute(); !defs.Eof(); defs.Next()) {
        c.ui.progress(QStringLiteral("ed007PrPar"), QString::number(++n007));
        prepisiZaPopravek(t007, defs, k007, &odrezane);
        // Bound anew before each Execute. For definition 12 with values 30 and 31, the value query
        // runs once with 12 and the extension query twice, with 30 and then 31.
        vals.SetVariable(QStringLiteral("sifra007"), defs.FieldAsInteger(QStringLiteral("SIFRA007")));
        for (vals.Execute(); !vals.Eof(); vals.Next()) {
            c.ui.progress(QStringLiteral("ed107PrPar"), QString::number(++n107));
            prepisiZaPopravek(t107, vals, k107, &odrezane);
            exts.SetVariable(QStringLiteral("sifra107"), vals.FieldAsInteger(QStringLiteral("SIFRA107")));
            for (exts.Execute(); !exts.Eof(); exts.Next()) {
                c.ui.progress(QStringLiteral("ed207PrPar"), QString::number(++n207));
                prepisiZaPopravek(t207, exts, k207, &odrezane);
            }
            exts.Close();
        }
        vals.Close();
        // Once per definition, so that the window keeps responding during a long export.
        c.ui.processEvents();
    }
    defs.Close();
    });
    if (!ok)
        return;
    // Closed before the commit, so that the files are complete and no longer held open when they
    // take the place of the previous set.
    t007.Close();
    t107.Close();
    t207.Close();
    if (aside.commit())
        porociOdrezane(c, odrezane);
}

// mode is the keyword ENABLE or DISABLE, appended directly to the text because DDL takes no bind
// variables; the trailing blank in each name separates the two.
void nastaviTrigerjeParametrov(QmtContext &c, const QString &mode)
{
    for (const char *t : {"ALTER TRIGGER BTKA007PAR ", "ALTER TRIGGER BTPR107PAR ", "ALTER TRIGGER BTPR207EXT "}) {
        // The try stands inside the loop, so an error on one trigger still lets the others be
        // switched.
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
        // Needed before the exception leaves. The switch object is declared outside the try, so it
        // is still alive here and switches the triggers on only after this rollback. In the
        // opposite order its ALTER would commit the half-written definition.
        c.session.Rollback();
        throw;
    }
}

namespace {
const QString kVprasanje = QStringLiteral("NAPAKA \r\n");

// The descriptions point at one another and a lambda holds a reference to the whole struct, so it
// must stay in place until the run ends and can't be copied or moved once filled.
struct TabeleParametrov {
    TabelaDruzine t007, t107, t207;
};

// Only definitions missing in the schema are added, each with all its values
// and their extensions, together: a failure rolls the definition back.
void opisiParametre(TabeleParametrov &t)
{
    const auto vprasanje = [](const Zapis &, Korak) { return kVprasanje; };
    // Extensions are looked up under STEVILKA107, the number from the file, because SIFRA107 of
    // the parent is replaced by a sequence number. If value 30 is inserted as 900, its extensions
    // are still found under 30. There is no lookup query here or for the values: their definition
    // is new, so nothing can exist below it.
    t.t207 = {
        .tabela = "PR207EXT",
        .dbf = 3,
        .polja = {.vseh = "edSt207", .novih = "edIns207", .napak = "edErr207"},
        .podPolje = "SIFRA107",
        .samoPrvi = true,
        .podKljuc = [](const Zapis &gospodar) { return gospodar.kljuc("STEVILKA107"); },
        .novKljuc = zaporedje("SIFRA207", "PR207EXT"),
        .vstavi = QStringLiteral("insert into tlvr.pr207ext (SIFRA207, VAL1_207, SIFRA107, STAT_207,USER_IPL,DATUMIPL)"
                                 "   values(:SIFRA207,:VAL1_207,:SIFRA107,'1','TLV',sysdate)"),
        .vstaviVars = {{.ime = "SIFRA207", .tip = otInteger}, {"VAL1_207"}, {"SIFRA107"}},
        .vprasanje = vprasanje,
    };
    t.t107 = {
        .tabela = "PR107PAR",
        .dbf = 2,
        .polja = {.vseh = "edSt107", .novih = "edIns107", .napak = "edErr107"},
        .podPolje = "SIFRA007",
        .podrejene = {&t.t207},
        .podrejeneVedno = false,
        // A value whose number fields are no numbers is an error of the value.
        .predVstavi = [&t](Osvezitev &o, Zapis &z) {
            // Runs before the insert. "abc" in a number field raises a conversion error, which is
            // reported against this value, and false keeps the row from being inserted.
            try {
                const QString x31 = z["SIFRAX31"];
                // A blank field becomes null, while " 12 " becomes the number 12.
                z.postavi("SIFRAX31", x31.trimmed().isEmpty() ? QVariant() : QVariant(trimmedStrToInt(x31)));
                // Keeps the source number before novKljuc supplies the new SIFRA107; without it
                // the extensions could not be matched.
                z.postavi("STEVILKA107", QString::number(trimmedStrToInt(z["SIFRA107"])));
            } catch (const QmtConversionError &e) {
                o.napaka(t.t107, z, Korak::Novo, QString::fromUtf8(e.what()));
                return false;
            }
            return true;
        },
        .novKljuc = zaporedje("SIFRA107", "PR107PAR"),
        // The stamps are supplied in the order the column list names them.
        .vstavi = QStringLiteral("insert into tlvr.pr107par (SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, WKSID107, SIFRAX31,"
                                 "USERDEF1, VAL1_107, TIP__X31, SIFRA107, DATUMIPL, USER_IPL, STAT_107) "
                                 "values (:SIFRA007,:APP__007,:CLASS007,:ATTR_007,:DEPEN107,:WKSID107,:SIFRAX31,"
                                 ":USERDEF1,:VAL1_107,:TIP__X31,:SIFRA107,sysdate,'TLV','1') "),
        .vstaviVars = {{.ime = "SIFRA007", .tip = otInteger}, {"APP__007"}, {"CLASS007"}, {"ATTR_007"}, {"DEPEN107"},
                       {"WKSID107"}, {.ime = "SIFRAX31", .tip = otInteger}, {"USERDEF1"}, {"VAL1_107"}, {"TIP__X31"},
                       {.ime = "SIFRA107", .tip = otInteger}},
        .vrstice = [](const Zapis &z, Korak) {
            return QStringList{QStringLiteral("NOVO(107): ") + z["ATTR_007"] + QStringLiteral("  ") + z["VAL1_107"]};
        },
        .vprasanje = vprasanje,
    };
    // A definition counts as present when an active row has the same class and attribute; one with
    // another stat_007 doesn't. The count query returns a row even when nothing matches, so najden
    // tests the number and not just the end of the result. podrejeneVedno is false, so the values
    // of a definition already present are left alone.
    t.t007 = {
        .tabela = "KA007PAR",
        .dbf = 0,
        .polja = {.vseh = "edSt007", .novih = "edIns007", .napak = "edErr007"},
        .podrejene = {&t.t107},
        .podrejeneVedno = false,
        .poPodrejenih = [](Osvezitev &o, Zapis &) {
            // Called once the values and extensions are done. As refreshParameters turns off the
            // commit after each row, this decides for the whole definition: a failure anywhere
            // below it cancels everything, otherwise it is all committed.
            if (o.neuspeh())
                o.preklici();
            else
                o.potrdi();
        },
        .lookup = QStringLiteral("select count(*) vseh from tlvr.ka007par where class007=:class007 and attr_007=:attr_007 and stat_007='1'"),
        .iskanje = {{.ime = "class007", .polje = "CLASS007"}, {.ime = "attr_007", .polje = "ATTR_007"}},
        .najden = [](TOracleQuery &q) { return !q.Eof() && q.FieldAsInteger(QStringLiteral("vseh")) > 0; },
        .predVstavi = [](Osvezitev &o, Zapis &) {
            // Clears the failure left by the previous definition; otherwise one bad definition
            // would make every later one roll back.
            o.pocistiNeuspeh();
            return true;
        },
        .novKljuc = zaporedje("SIFRA007", "KA007PAR"),
        .vstavi = QStringLiteral("insert into tlvr.ka007par (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007,USER_IPL,DATUMIPL) "
                                 " values(:SIFRA007,:APP__007,:CLASS007,:ATTR_007,:DESC_007,:DEPEN007,:PCODE007,:DESCL007, '1','TLV',sysdate) "),
        .vstaviVars = {{.ime = "SIFRA007", .tip = otInteger}, {"APP__007"}, {"CLASS007"}, {"ATTR_007"}, {"DESC_007"},
                       {"DEPEN007"}, {"PCODE007"}, {"DESCL007"}},
        .vrstice = [](const Zapis &z, Korak) {
            return QStringList{QStringLiteral("NOVO(007): ") + z["ATTR_007"] + QStringLiteral("  ") + z["CLASS007"]};
        },
        .vprasanje = vprasanje,
    };
}
} // namespace

// Does the refresh without touching the triggers, so a caller that needs them off goes through
// osveziParametre. With samoPreveri set the run is a check, and the closing text says so.
QString refreshParameters(QmtContext &c, bool samoPreveri)
{
    c.uraStart();
    TabeleParametrov t;
    opisiParametre(t);
    Osvezitev r(c, samoPreveri);
    // Commits are left to poPodrejenih of the definitions; a commit after each row would make it
    // impossible to take back a half-written definition.
    r.potrdiVsako(false);
    // The fields given with slots 2 and 3 are the ones by which the descriptions find rows below a
    // parent, so they must match podPolje there. If the start fails, all three tables are still
    // handed over for the refusal result.
    if (!r.zacni({.datoteke = {{0, "KA007PAR"}, {2, "PR107PAR", "SIFRA007"}, {3, "PR207EXT", "SIFRA107"}},
                  .tabele = {&t.t007, &t.t107, &t.t207},
                  .rez = QStringLiteral("PARAM.rez"),
                  .naslov = QStringLiteral("PARAMETRI (KA007PAR,PR107PAR,PR207EXT)"),
                  .preveri = {"KA007PAR.DBF", "PR107PAR.DBF", "PR207EXT.DBF"}}))
        return r.zavrni({&t.t007, &t.t107, &t.t207}, QStringLiteral("PARAMETRI"), false);
    // Only the top table is prepared and run directly; values and extensions are reached through
    // its podrejene links.
    r.pripravi({&t.t007});
    r.tabela(t.t007);

    // zPopravki is off because this refresh adds rows and has no update statement. All three
    // tables go into the closing call, though only the first was run from here.
    KonecOsvezevanja k;
    k.vrsta = QStringLiteral("PARAMETRI");
    k.napakaText = QStringLiteral("NAPAKA pri osveževanju PARAMETROV!");
    k.napakaVedno = true;
    k.zPopravki = false;
    k.konecText = samoPreveri ? QStringLiteral("Konec preverjanja PARAMETROV ") : QStringLiteral("Konec osveževanja PARAMETROV ");
    k.brezSprememb = QStringLiteral("Konec osveževanju PARAMETROV!");
    return r.koncaj({&t.t007, &t.t107, &t.t207}, k);
}

} // namespace vesk::qmt
