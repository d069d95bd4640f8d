/*
 * Drives a table refresh from descriptions: the DBF files are opened and checked as a set, then
 * each record has its codes resolved, its row looked up and compared, and is inserted or updated
 * before its details follow. zacni() has to succeed first and pripravi() must come before
 * tabela(); koncaj() ends a normal run and zavrni() a refused one. Queries and counters sit in
 * stavki_ under the address of the description, so a description must stay where it is for the
 * whole run. Failed writes meet in napaka(), which rolls back and may clear nadaljuj_, the flag
 * that stops the record loops.
 */
#include "transfer/app/familyRefresh.h"

#include "transfer/app/preverjanjeSeta.h"
#include "transfer/dbf/dbfValues.h"

#include <QSet>

#include <optional>

namespace vesk::qmt {

using namespace db;

namespace {
QString s(const char *t) { return QString::fromLatin1(t); }
const QString kNiOznacen = QStringLiteral("       NI ZAPISANO: zapis ni označen za popravek (POPRAVI ni \"*\")");

// Gives a null QVariant for a blank date, so datumZaBazo() is never handed blank text. A
// conversion may throw: inside zapisi() that fails one row, while in poisci() nothing catches it
// and it leaves the run.
QVariant izBesedila(Vir v, const QString &text)
{
    switch (v) {
    case Vir::Celo: return celoStevilo(text);
    case Vir::Stevilka: return trimmedStrToInt(text);
    case Vir::Realno: return realnoStevilo(text);
    case Vir::Datum: return text.trimmed().isEmpty() ? QVariant() : QVariant(datumZaBazo(text.trimmed()));
    default: return besedilo(text);
    }
}

// A number column compares by value: "  5" or "5.0" in the file is the stored 5.
bool enakaVrednost(const TOracleQuery &q, const QString &column, const QString &staro, const QString &novo)
{
    // A column the query does not return has index below 0 and is treated as text, which means an
    // exact comparison, spaces included.
    const int i = q.FieldIndex(column);
    const TOracleType tip = i < 0 ? otString : q.FieldType(i);
    if (tip != otInteger && tip != otFloat)
        return staro == novo;
    const std::string a = staro.toStdString(), b = novo.toStdString();
    std::string ca, cb;
    const dbfv::Read ra = dbfv::readNumber(a, ca), rb = dbfv::readNumber(b, cb);
    // NULL equals only NULL, so an empty field against a stored 0 counts as a change.
    if (ra == dbfv::Read::Null || rb == dbfv::Read::Null)
        return ra == rb;
    // Only two readable numbers are compared in their normalised form; if either side is
    // unreadable, the trimmed texts decide.
    return ra == dbfv::Read::Value && rb == dbfv::Read::Value ? ca == cb : staro.trimmed() == novo.trimmed();
}

// Names and types are declared once per prepared statement; vezi() later sets only the values
// under these same names for each record.
void deklariraj(TOracleQuery &q, const std::vector<Vez> &vars)
{
    for (const Vez &v : vars)
        q.DeclareVariable(QString::fromLatin1(v.ime), v.tip);
}
} // namespace

// A key that is absent and a key that is NULL both come back as empty text, so a caller that must
// tell them apart has to look in kljuci itself.
QString Zapis::kljuc(const char *ime) const
{
    auto it = kljuci.find(QString::fromLatin1(ime).toUpper());
    return it == kljuci.end() ? QString() : it->second.toString();
}

// The table name is pasted into the block rather than bound, so it must be a constant of the
// description. With tabela "ABC" the text becomes begin :naslednji:=tlvr.getSequence('ABC'); end;
// and naslednjiKljuc() reads the result from that variable.
NovKljuc zaporedje(const char *ime, const char *tabela)
{
    return {.ime = ime, .sql = QStringLiteral("begin :naslednji:=tlvr.getSequence('") + s(tabela) + QStringLiteral("'); end;")};
}

// Working state of one table. The entries of kode run parallel to the kode list of the description
// and are found by index, so both must keep the same order.
struct Osvezitev::Stavki {
    StevciTabele s;
    TOracleQuery lookup, ins, upd, kljuc;
    std::vector<std::unique_ptr<TOracleQuery>> kode;
    qlonglong zadnji = 0; // the last key of new rows counted from a maximum
    int vstavljenih = 0, popravljenih = 0; // rows the writes changed, committed
    int cakaVstavljenih = 0, cakaPopravljenih = 0; // written, not yet committed (the family commits)
};

Osvezitev::Osvezitev(QmtContext &c, bool samoPreveri, QStringList *memo)
    : c_(c), samoPreveri_(samoPreveri), memo_(memo)
{
}

// Defined here because the map owns Stavki through unique_ptr, and deleting them needs the
// complete type, which the header only declares.
Osvezitev::~Osvezitev() = default;

// The entry is made on first use, so counters work even before pripravi(), but its queries are
// then still unprepared. A copy of a description has another address and would get an empty entry
// of its own.
Osvezitev::Stavki &Osvezitev::stavki(const TabelaDruzine &t)
{
    auto &p = stavki_[&t];
    if (!p)
        p = std::make_unique<Stavki>();
    return *p;
}

StevciTabele &Osvezitev::stevci(const TabelaDruzine &t) { return stavki(t).s; }

namespace {
// Chooses the kind of check a field gets before the run from the way it will be bound later, so
// that bad values are found before the first write.
VrstaPolja vrstaVira(Vir v)
{
    switch (v) {
    case Vir::Celo:
    case Vir::Stevilka: return VrstaPolja::Celo;
    case Vir::Realno: return VrstaPolja::Stevilo;
    case Vir::Datum: return VrstaPolja::Datum;
    default: return VrstaPolja::Besedilo;
    }
}

using PoljaDatotek = std::map<int, std::map<QString, VrstaPolja>>;

// The fields a table reads from its file: looked up, compared, coded, bound.
// A variable named as a key the record gets (a code resolved, a row found, a
// new key, the master's) is no field.
void potrebnaPolja(const TabelaDruzine &t, QSet<QString> kljuci, PoljaDatotek &out)
{
    // The key set is taken by value: names added for this table reach its details through the
    // recursion but not its sibling tables.
    if (t.novKljuc.ime)
        kljuci.insert(s(t.novKljuc.ime).toUpper());
    for (const Koda &k : t.kode)
        kljuci.insert(s(k.kljuc).toUpper());
    for (const char *f : t.izVrstice)
        kljuci.insert(s(f).toUpper());
    auto &polja = out[t.dbf];
    // Text is the weakest demand and gives way to a stricter one. A field first listed for
    // comparison (Besedilo) and later bound as Vir::Celo ends as Celo; between two stricter kinds
    // the first one stays.
    auto dodaj = [&polja](const QString &ime, VrstaPolja v) {
        auto [it, novo] = polja.emplace(ime, v);
        if (!novo && it->second == VrstaPolja::Besedilo)
            it->second = v;
    };
    for (const char *f : t.primerjava)
        dodaj(s(f), VrstaPolja::Besedilo);
    for (const Koda &k : t.kode)
        dodaj(s(k.polje), VrstaPolja::Besedilo);
    if (t.podPolje)
        dodaj(s(t.podPolje), VrstaPolja::Besedilo);
    for (const std::vector<Vez> *vars : {&t.iskanje, &t.vstaviVars, &t.popraviVars})
        for (const Vez &v : *vars) {
            const QString ime = s(v.ime).toUpper();
            // Skipped even when the variable names a field, because vezi() prefers a key of that
            // name over the file.
            if (kljuci.contains(ime))
                continue;
            dodaj(v.polje ? s(v.polje) : ime, vrstaVira(v.vir));
        }
    for (const TabelaDruzine *d : t.podrejene)
        potrebnaPolja(*d, kljuci, out);
}
} // namespace

// Records of a table's file with one key (the texts its lookup is bound from):
// each is applied in turn, so the last wins; the result file says so.
void Osvezitev::dvojniKljuci(const TabelaDruzine &t)
{
    // Details are left out, as are tables without a lookup, where no key decides which row is hit.
    if (t.podPolje || t.lookup.isEmpty() || t.iskanje.empty())
        return;
    TXBase &dbf = c_.taDBF(t.dbf);
    std::vector<int> polja;
    for (const Vez &v : t.iskanje) {
        const int no = dbf.GetFieldNumberFromName(v.polje ? v.polje : s(v.ime).toUpper().toStdString());
        if (no < 1)
            return; // bound from a key the record gets, not from the file
        polja.push_back(no);
    }
    // Holds the first record number of each key and is not overwritten. For one key in records 3,
    // 7 and 9 the result file gets a line for 3 and 7 and another for 3 and 9.
    std::map<QString, std::uint32_t> prvi;
    for (dbf.GotoBOF(); !dbf.Eof(); dbf.GotoNext()) {
        QString kljuc;
        for (int no : polja)
            kljuc += QString::fromStdString(dbf.GetFieldName(no)) + QStringLiteral(" (") +
                     QString::fromStdString(dbf.GetFieldByNumber(no)).trimmed() + QStringLiteral(") ");
        const auto [it, dodan] = prvi.emplace(kljuc, dbf.Recno());
        if (!dodan)
            vrstica(QStringLiteral("DVOJNI KLJUČ ") + s(t.tabela) + QStringLiteral(": ") + kljuc +
                    QStringLiteral("v zapisih %1 in %2: velja zadnji").arg(it->second).arg(dbf.Recno()));
    }
    dbf.GotoBOF();
}

// On a false return the files opened so far stay open, and razlog_ and zavrnjena_ keep the cause;
// zavrni() closes the files and reports it.
bool Osvezitev::zacni(const ZacetekOsvezitve &z)
{
    for (const DatotekaDruzine &d : z.datoteke) {
        if (!c_.openSavedDbf(c_.taDBF(d.dbf), s(d.ime), d.iskalnoPolje ? s(d.iskalnoPolje) : QString())) {
            zavrnjena_ = d.dbf;
            razlog_ = QStringLiteral("NE MOREM ODPRETI tabele ") + s(d.ime);
            return false;
        }
        odprte_.push_back(d.dbf);
    }
    // The whole set is read before anything is written: a fault refuses it all.
    PoljaDatotek polja;
    for (const TabelaDruzine *t : z.tabele)
        potrebnaPolja(*t, {}, polja);
    // Fields read by hooks are asked for as text; emplace leaves a stricter kind from a table
    // description in place.
    for (const auto &[dbf, ime] : z.dodatnaPolja)
        polja[dbf].emplace(s(ime), VrstaPolja::Besedilo);
    for (const DatotekaDruzine &d : z.datoteke) {
        std::vector<PotrebnoPolje> p;
        for (const auto &[ime, vrsta] : polja[d.dbf])
            p.push_back({ime, vrsta});
        if (QString why = preveriDBF(c_.taDBF(d.dbf), p); !why.isEmpty()) {
            zavrnjena_ = d.dbf;
            razlog_ = why;
            c_.ui.inform(QStringLiteral("ZAVRNJENO, baza ni spremenjena:") + c_.st.p_crlf + why);
            return false;
        }
    }
    if (ustaviNaGumb_)
        c_.st.pKonec = false; // a stop pressed in an earlier run does not stop this one
    for (const TabelaDruzine *t : z.tabele)
        for (const QByteArray *f : {&t->polja.vseh, &t->polja.novih, &t->polja.popr, &t->polja.napak})
            if (!f->isEmpty())
                c_.ui.progress(QString::fromLatin1(*f), QString());
    c_.ui.processEvents();
    // Without a result file name the start is complete here, so neither the scan for duplicate
    // keys nor the check of z.preveri takes place.
    if (z.rez.isEmpty())
        return true;
    // Nothing is written whose changes could not be reported.
    if (!rez_.create(c_, z.rez)) {
        razlog_ = QStringLiteral("NE MOREM KREIRATI datoteke ") + rez_.fileName();
        return false;
    }
    rez_.writeLine(z.naslov);
    for (const TabelaDruzine *t : z.tabele)
        dvojniKljuci(*t);
    for (const char *f : z.preveri)
        if (!datotekaObstaja(c_, s(f))) {
            razlog_ = QStringLiteral("Datoteka ") + s(f) + QStringLiteral(" ne obstaja");
            rez_.close();
            return false;
        }
    return true;
}

// Call it once per table: code queries are appended to st.kode, and kode() takes them by index
// from the front. Details are prepared by the recursion and need not be listed by the caller.
void Osvezitev::pripravi(const std::vector<TabelaDruzine *> &tabele)
{
    for (TabelaDruzine *t : tabele) {
        Stavki &st = stavki(*t);
        for (const Koda &k : t->kode) {
            st.kode.push_back(std::make_unique<TOracleQuery>());
            qmt::pripravi(c_, *st.kode.back(), k.sql);
            st.kode.back()->DeclareVariable(s(k.polje).toLower(), otString);
        }
        if (!t->lookup.isEmpty()) {
            qmt::pripravi(c_, st.lookup, t->lookup);
            deklariraj(st.lookup, t->iskanje);
        }
        if (!t->novKljuc.sql.isEmpty()) {
            qmt::pripravi(c_, st.kljuc, t->novKljuc.sql);
            // The maximum is read once, before the rows of the run are written, and new keys are
            // counted on in memory: a maximum of 40 gives 41, then 42.
            if (t->novKljuc.maks) {
                st.zadnji = prviKljuc(st.kljuc);
            } else {
                st.kljuc.DeclareVariable(QStringLiteral("naslednji"), otInteger);
            }
        }
        if (!t->vstavi.isEmpty()) {
            qmt::pripravi(c_, st.ins, t->vstavi);
            deklariraj(st.ins, t->vstaviVars);
        }
        if (!t->popravi.isEmpty()) {
            qmt::pripravi(c_, st.upd, t->popravi);
            deklariraj(st.upd, t->popraviVars);
        }
        pripravi(t->podrejene);
    }
}

void Osvezitev::prikazi(const QByteArray &field, const Stevec &st)
{
    if (!field.isEmpty())
        c_.ui.progress(QString::fromLatin1(field), st.text);
}

// The member pointer picks the counter and, by comparison, the edit that belongs to it; whatever
// is not vseh, novih or popr goes to the error edit.
void Osvezitev::stej(const TabelaDruzine &t, Stevec StevciTabele::*kateri)
{
    StevciTabele &st = stevci(t);
    (st.*kateri).dodaj();
    const QByteArray &field = kateri == &StevciTabele::vseh    ? t.polja.vseh
                              : kateri == &StevciTabele::novih ? t.polja.novih
                              : kateri == &StevciTabele::popr  ? t.polja.popr
                                                               : t.polja.napak;
    prikazi(field, st.*kateri);
}

void Osvezitev::vrstica(const QString &line) { rez_.writeLine(line); }

// A key wins over the file even when it is NULL: the variable is then bound as NULL and the DBF
// field of the same name is not read.
void Osvezitev::vezi(TOracleQuery &q, const std::vector<Vez> &vars, const Zapis &z)
{
    for (const Vez &v : vars) {
        const QString ime = QString::fromLatin1(v.ime);
        auto it = z.kljuci.find(ime.toUpper());
        if (it == z.kljuci.end()) {
            q.SetVariable(ime, izBesedila(v.vir, polje(z.dbf, v.polje ? v.polje : ime.toUpper().toLatin1().constData())));
        } else if (v.tip == otString && !it->second.isNull()) {
            q.SetVariable(ime, it->second.toString()); // a key bound into a text variable goes as its text
        } else {
            q.SetVariable(ime, it->second);
        }
    }
}

// A number handed out is not taken back when the insert fails, so keys may have gaps. The call
// lies outside the try block of zapisi(), so a database error here leaves the run instead of
// counting as a failed row.
QVariant Osvezitev::naslednjiKljuc(const TabelaDruzine &t)
{
    Stavki &st = stavki(t);
    if (t.novKljuc.maks)
        return ++st.zadnji;
    st.kljuc.Execute();
    return st.kljuc.GetVariable(QStringLiteral("naslednji"));
}

bool Osvezitev::zapisi(const TabelaDruzine &t, TOracleQuery &q, const Zapis &z, Korak k, const std::vector<Vez> *vars)
{
    try {
        // A value the column cannot take fails its own row, as a write does.
        if (vars)
            vezi(q, *vars, z);
        c_.beforeWrite();
        q.Execute();
        // Inside the try block, so a commit that fails is handled like a failed statement and the
        // row is not counted as written.
        if (potrdiVsako_)
            c_.session.Commit();
    } catch (const EOracleError &e) {
        napaka(t, z, k, db::errorText(e));
        return false;
    } catch (const QmtConversionError &e) {
        napaka(t, z, k, db::errorText(e));
        return false;
    }
    Stavki &w = stavki(t);
    if (potrdiVsako_)
        (k == Korak::Novo ? w.vstavljenih : w.popravljenih) += 1;
    else
        (k == Korak::Novo ? w.cakaVstavljenih : w.cakaPopravljenih) += 1;
    return true;
}

// One commit covers the whole session, so the waiting counts of all tables move to the committed
// ones together.
void Osvezitev::potrdi()
{
    c_.session.Commit();
    for (auto &[t, w] : stavki_) {
        w->vstavljenih += w->cakaVstavljenih;
        w->popravljenih += w->cakaPopravljenih;
        w->cakaVstavljenih = w->cakaPopravljenih = 0;
    }
}

void Osvezitev::preklici()
{
    c_.session.Rollback();
    for (auto &[t, w] : stavki_)
        w->cakaVstavljenih = w->cakaPopravljenih = 0;
}

// Rolls back before the question is shown, so no transaction stays open while the box waits. When
// the family commits itself, this also drops its earlier uncommitted rows: with three inserts
// waiting and a fourth failing, none of the three reaches the log count.
void Osvezitev::napaka(const TabelaDruzine &t, const Zapis &z, Korak k, const QString &message)
{
    preklici();
    neuspeh_ = true;
    stej(t, &StevciTabele::napak);
    if (t.napakaVrstica)
        vrstica(t.napakaVrstica(z, k));
    const QString text = (t.vprasanje ? t.vprasanje(z, k) : QString()) + message;
    const TMsgDlgType tip = k == Korak::Novo ? t.tipNovo : mtWarning;
    // With brezSporocil_ set the question is not asked and the run goes on; otherwise a refusal
    // clears nadaljuj_, which nothing here sets again, so later tables process no records either.
    if (!brezSporocil_ && !nadaljujPoNapaki(c_, text, tip))
        nadaljuj_ = false;
    if (memo_)
        *memo_ << text;
}

namespace {
// A trigger switch; its failure is shown (by the switch) and the run goes on.
QStringList izvediDDL(QmtContext &c, const QString &sql)
{
    // Returns the error texts, an empty list meaning success. Oracle commits the open transaction
    // around DDL, so a family that commits itself should settle its rows with potrdi() or
    // preklici() before the trigger is switched.
    try {
        TOracleQuery q(&c.session);
        q.SQL = c.zamenjave(sql);
        q.Execute();
    } catch (const EOracleError &e) {
        return {db::errorText(e)};
    }
    return {};
}
} // namespace

void Osvezitev::tabela(TabelaDruzine &t)
{
    // Declared before the loop so that it outlives both the records and the closing of the file;
    // its destructor runs on a normal return and on an exception alike.
    std::optional<DegradedSwitch> off;
    if (t.sprozilec) {
        const QString trigger = QStringLiteral("ALTER TRIGGER TLVR.") + s(t.sprozilec);
        // The lambdas copy the trigger text because the switch keeps them after this block, and
        // the local string, are gone.
        off.emplace(
            c_, [this, trigger] { return izvediDDL(c_, trigger + QStringLiteral(" DISABLE")); },
            [this, trigger] { return izvediDDL(c_, trigger + QStringLiteral(" ENABLE")); });
        off->beforeWrite();
    }
    if (!t.zapri)
        return zanka(t);
    // The file is closed on an exception too, and the rethrow passes the same error on to the
    // caller.
    try {
        zanka(t);
    } catch (...) {
        c_.taDBF(t.dbf).Close();
        throw;
    }
    c_.taDBF(t.dbf).Close();
}

void Osvezitev::zanka(TabelaDruzine &t)
{
    TXBase &dbf = c_.taDBF(t.dbf);
    int pred = 0;
    // The flags are tested between records only: after a refusal or a stop, the record in hand
    // still finishes with its details, since podrejene() does not test them.
    for (dbf.GotoBOF(); !dbf.Eof() && nadaljuj_ && !(ustaviNaGumb_ && c_.stopRequested()); dbf.GotoNext()) {
        if (t.vsehPrej)
            c_.ui.progress(QString::fromLatin1(t.polja.vseh), QString::number(pred++));
        Zapis z{dbf};
        zapis(t, z);
        if (t.sporocila)
            c_.ui.processEvents();
    }
}

// The order matters: codes and links supply keys that the lookup binds, and the lookup supplies
// keys for the update and the details. A zapis hook replaces all of it, counting included.
void Osvezitev::zapis(TabelaDruzine &t, Zapis &z)
{
    if (t.zapis) {
        t.zapis(*this, z);
        return;
    }
    if (t.izpusti && t.izpusti(z))
        return;
    // With vsehPrej the record edit is filled by zanka() instead, and this counter stays
    // untouched.
    if (!t.vsehPrej)
        stej(t, &StevciTabele::vseh);
    if (!kode(t, z))
        return;
    if (t.povezave && !t.povezave(*this, z))
        return;
    bool spremenjen = false;
    const bool najden = poisci(t, z, spremenjen);
    if (!najden)
        novo(t, z);
    else if (spremenjen)
        popravek(t, z);
    // With podrejeneVedno details are visited under found and new masters, also in a check.
    // Without it they need a new master in a writing run. A preskocen master has none visited.
    if (!z.preskocen && (t.podrejeneVedno || (!najden && !samoPreveri_)))
        podrejene(t, z);
    // preskocen does not hold this hook back, so a hook that depends on the master row must look
    // at z.preskocen and z.zapisan itself.
    if (t.poPodrejenih && (t.podrejeneVedno || (!najden && !samoPreveri_)))
        t.poPodrejenih(*this, z);
}

bool Osvezitev::poisci(const TabelaDruzine &t, Zapis &z, bool &spremenjen)
{
    spremenjen = false;
    // Without a lookup each record counts as not found and takes the path of a new row.
    if (t.lookup.isEmpty())
        return false;
    TOracleQuery &q = stavki(t).lookup;
    vezi(q, t.iskanje, z);
    q.Execute();
    const bool najden = t.najden ? t.najden(q) : !q.Eof();
    if (najden) {
        for (const char *f : t.izVrstice)
            z.postavi(f, q.Field(s(f)));
        // The loop does not stop at the first difference, because the result lines may need the
        // stored text of every compared column from z.vrstica.
        for (const char *f : t.primerjava) {
            const QString staro = q.FieldAsString(s(f));
            z.vrstica[s(f)] = staro;
            spremenjen = spremenjen || !enakaVrednost(q, s(f), staro, z[f]);
        }
        // The hook overrules the comparison above, but runs after it, so z.vrstica and the keys of
        // the row are already filled.
        if (t.spremenjen)
            spremenjen = t.spremenjen(q, z);
    }
    q.Close();
    return najden;
}

bool Osvezitev::vstaviZapis(const TabelaDruzine &t, const Zapis &z)
{
    return zapisi(t, stavki(t).ins, z, Korak::Novo, &t.vstaviVars);
}

bool Osvezitev::popraviZapis(const TabelaDruzine &t, const Zapis &z)
{
    return zapisi(t, stavki(t).upd, z, Korak::Popravek, &t.popraviVars);
}

// Goes through all codes before deciding, so the memo names each missing one while the record
// counts as a single error. Nothing has been written yet, hence no rollback and no question as in
// napaka().
bool Osvezitev::kode(const TabelaDruzine &t, Zapis &z)
{
    QStringList manjka;
    for (size_t i = 0; i < t.kode.size(); ++i) {
        const Koda &k = t.kode[i];
        const QString code = z[k.polje];
        if (k.prazenBrezKljuca && code.isEmpty()) {
            // The NULL key is stored on purpose: without an entry vezi() would fall back to a DBF
            // field of that name.
            z.postavi(k.kljuc, QVariant());
            continue;
        }
        TOracleQuery &q = *stavki(t).kode[i];
        q.SetVariable(s(k.polje).toLower(), code);
        const qlonglong kljuc = prviKljuc(q, t.manjka);
        z.postavi(k.kljuc, kljuc);
        // With manjka 0, a code without a row gets key 0. If porocilo is set the record is
        // refused; if not, it goes on and 0 is what gets bound.
        if (kljuc == t.manjka && k.porocilo)
            manjka << s(k.porocilo) + code;
    }
    if (manjka.isEmpty())
        return true;
    stej(t, &StevciTabele::napak);
    if (memo_)
        *memo_ << manjka;
    return false;
}

// Called before the write, so these counters show what was found, in a check as well, and a row
// whose write then fails is in both the new or changed counter and the error counter.
void Osvezitev::zabelezi(TabelaDruzine &t, const Zapis &z, Korak k)
{
    stej(t, k == Korak::Novo ? &StevciTabele::novih : &StevciTabele::popr);
    if (t.vrstice)
        for (const QString &l : t.vrstice(z, k))
            vrstica(l);
    spremenjeno_ = true;
}

void Osvezitev::novo(TabelaDruzine &t, Zapis &z)
{
    zabelezi(t, z, Korak::Novo);
    if (samoPreveri_)
        return;
    // The hook runs before the key is drawn, so a record it turns down uses up no key, though it
    // has already been counted and listed as new.
    if (t.predVstavi && !t.predVstavi(*this, z)) {
        z.preskocen = true;
        return;
    }
    // The key must be in the record before the insert binds its variables; details receive it as
    // well, through their copy of the master's keys.
    if (t.novKljuc.ime)
        z.postavi(t.novKljuc.ime, naslednjiKljuc(t));
    z.zapisan = vstaviZapis(t, z);
}

void Osvezitev::popravek(TabelaDruzine &t, Zapis &z)
{
    zabelezi(t, z, Korak::Popravek);
    if (samoPreveri_)
        return;
    // A check returns above, so the line about the missing mark appears only in a writing run.
    if (t.samoOznaceni && z["POPRAVI"] != QLatin1String("*")) {
        // Listed as a change, so say why it is not made.
        vrstica(kNiOznacen);
        return;
    }
    // The result is not kept in z.zapisan: after a failed update the master row still exists, so
    // its details can be handled as usual.
    popraviZapis(t, z);
}

// Relies on the detail file holding equal keys together: it seeks the first match and reads on
// until the text differs. The seek moves the cursor of that file, so a detail must not share the
// file its master is being read from.
void Osvezitev::podrejene(TabelaDruzine &t, const Zapis &gospodar)
{
    for (TabelaDruzine *d : t.podrejene) {
        TXBase &dbf = c_.taDBF(d->dbf);
        const QString kljuc = d->podKljuc ? d->podKljuc(gospodar) : gospodar[d->podPolje];
        if (dbf.Seek(kljuc.toStdString(), true) < 0)
            continue;
        for (; !dbf.Eof() && polje(dbf, d->podPolje) == kljuc; dbf.GotoNext()) {
            // The keys are copied, so what a detail adds or replaces does not reach its master or
            // the next detail.
            Zapis z{dbf, &gospodar, gospodar.kljuci};
            // The record is counted and listed as an error without going through zapis(), so its
            // own details are not visited either.
            if (!gospodar.zapisan && d->brezGospodarja) {
                stej(*d, &StevciTabele::vseh);
                stej(*d, &StevciTabele::napak);
                vrstica(d->brezGospodarja(z));
            } else {
                zapis(*d, z);
            }
            if (d->samoPrvi)
                break;
        }
    }
}

QString Osvezitev::koncaj(const std::vector<const TabelaDruzine *> &tabele, KonecOsvezevanja k)
{
    for (const TabelaDruzine *t : tabele) {
        const StevciTabele &st = stevci(*t);
        k.napaka = k.napaka || !st.napak.text.isEmpty();
        // The log counts the rows written; the counters on the page count what was found.
        const Stavki &w = stavki(*t);
        // Example: five new rows found and two failed inserts, each row committed, give 5 on the
        // page, 3 in the log and 2 errors. A count of zero is written as empty text; a check
        // reports the found counts, as it has no written ones.
        auto pisanih = [this](int n, const Stevec &najdenih) {
            return samoPreveri_ ? najdenih.text : (n ? QString::number(n) : QString());
        };
        k.log.append({s(t->tabela), pisanih(w.vstavljenih, st.novih), k.zPopravki ? pisanih(w.popravljenih, st.popr) : QString(),
                      st.napak.text});
    }
    k.spremenjeno = spremenjeno_;
    const QString flag = koncajOsvezevanje(c_, rez_, k);
    // Comes after the closing report, so the DBF files are still open while koncajOsvezevanje()
    // runs.
    zapriDatoteke();
    return flag;
}

QString Osvezitev::zavrni(const std::vector<const TabelaDruzine *> &tabele, const QString &vrsta, bool zPopravki)
{
    zapriDatoteke();
    rez_.close();
    // The error stands on the line of the table whose file was refused, else on the first.
    const TabelaDruzine *kriva = tabele.empty() ? nullptr : tabele.front();
    for (const TabelaDruzine *t : tabele)
        if (t->dbf == zavrnjena_)
            kriva = t;
    QVector<RefreshLogTable> log;
    for (const TabelaDruzine *t : tabele)
        log.append({s(t->tabela), QString(), QString(), t == kriva ? QStringLiteral("1") : QString()});
    c_.st.meDyn = refreshLogLines(c_.st.currUser, log, zPopravki);
    if (!razlog_.isEmpty()) {
        c_.st.meDyn << QString(21, QLatin1Char(' ')) + QStringLiteral("NAPAKA: ") + razlog_;
        // An earlier failed step is kept; this reason is entered only when none stands there yet.
        if (c_.st.neuspelKorak.isEmpty())
            c_.st.neuspelKorak = vrsta + QStringLiteral(": ") + razlog_;
    }
    c_.DajVLog();
    // If the bookkeeping row cannot be stored, the user is told and the caller still gets "D".
    try {
        c_.shranivVESKQMT(vrsta, QStringLiteral("D"));
    } catch (const EOracleError &e) {
        c_.ui.inform(e.Message());
    }
    return QStringLiteral("D");
}

// Covers every file zacni() opened, including those tabela() has already closed because of zapri.
void Osvezitev::zapriDatoteke()
{
    for (int i : odprte_)
        c_.taDBF(i).Close();
}

} // namespace vesk::qmt
