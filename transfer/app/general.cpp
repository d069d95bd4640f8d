#include "general.h"

#include "Dodatki.h"
#include "db/ident.h"
#include "db/oracle.h"
#include "preverjanjeSeta.h"
#include "qmtContext.h"
#include "transfer/dbf/dbfValues.h"
#include "transfer/dbf/xbase.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <memory>

namespace vesk {

namespace {

const QString kDateFormat = QStringLiteral("'DD.MM.YYYY HH24:MI:SS'");
// A change listed for a record that is not applied.
const QString kNotMarked = QStringLiteral("       NI ZAPISANO: zapis ni označen za popravek (POPRAVI ni \"*\")");

bool partOf(const QString &type, const char *text)
{
    return !type.isEmpty() && QLatin1String(text).contains(type);
}

// A date of a DBF set: "DD.MM.YYYY" alone is midnight.
QString fullDate(const QString &text)
{
    QString t = text.trimmed();
    if (t.size() == 10)
        t += QStringLiteral(" 00:00:00");
    return t;
}

QString trimRight(const QString &s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// Both texts the same number, exactly, or both NULL (blank, or "*" only as
// other dBase tools write a NULL number).
bool sameNumber(const QString &a, const QString &b)
{
    const std::string x = a.toStdString(), y = b.toStdString();
    std::string cx, cy;
    const dbfv::Read rx = dbfv::readNumber(x, cx), ry = dbfv::readNumber(y, cy);
    if (rx == dbfv::Read::Null || ry == dbfv::Read::Null)
        return rx == ry;
    return dbfv::sameNumber(x, y);
}

// A number as a column of `scale` decimals stores it (-1: any scale): a
// decimal comma read as a point, rounded half away from zero; the text as it
// stands when it is no number.
QString storedNumber(const QString &text, int scale)
{
    QString t = text.trimmed();
    if (t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.')))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    std::string canonical;
    if (dbfv::readNumber(t.toStdString(), canonical) != dbfv::Read::Value)
        return text;
    const bool negative = canonical.front() == '-';
    std::string digits = negative ? canonical.substr(1) : canonical;
    const std::size_t dot = digits.find('.');
    if (scale < 0 || dot == std::string::npos || int(digits.size() - dot - 1) <= scale)
        return QString::fromStdString(canonical);
    const bool up = digits[dot + 1 + std::size_t(scale)] >= '5';
    std::string kept = digits.substr(0, dot) + digits.substr(dot + 1, std::size_t(scale));
    if (up) {
        int i = int(kept.size()) - 1;
        for (; i >= 0 && kept[std::size_t(i)] == '9'; --i)
            kept[std::size_t(i)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[std::size_t(i)];
    }
    const std::size_t whole = kept.size() - std::size_t(scale);
    std::string out = (negative ? "-" : "") + kept.substr(0, whole) + (scale > 0 ? "." + kept.substr(whole) : "");
    std::string again;
    return dbfv::readNumber(out, again) == dbfv::Read::Value ? QString::fromStdString(again) : QString::fromStdString(out);
}

// The scale a number column stores: INTEGER none, NUMBER(p,s) s, NUMBER of no size any.
int scaleOf(const tipKolone &k)
{
    if (partOf(k.tipPolja, "INTEGER"))
        return 0;
    return k.dolzina > 0 ? k.decMest : -1;
}

// A date field's "YYYYMMDD" as "DD.MM.YYYY"; any other text as it stands.
QString dottedIfDateField(const QString &text)
{
    const QString t = text.trimmed();
    dbfv::Date d;
    if (t.size() == 8 && dbfv::readDate(t.toStdString(), d) == dbfv::Read::Value)
        return QString::fromStdString(dbfv::dottedDate(d));
    return text;
}

QString count(int n)
{
    return n ? QString::number(n) : QString();
}

} // namespace

// The variable type of a structure column type.
db::TOracleType declareVariableForType(QmtContext &c, db::TOracleQuery &q, const QString &name, const QString &type)
{
    bool known = false;
    db::TOracleType t = db::otString;
    if (partOf(type, "CHAR,VARCHAR2"))
        t = db::otString, known = true;
    if (partOf(type, "INTEGER"))
        t = db::otInteger, known = true;
    if (partOf(type, "NUMBER"))
        t = db::otFloat, known = true;
    if (type == QLatin1String("DATE"))
        t = db::otString, known = true;
    if (partOf(type, "CLOB,BLOB"))
        t = db::otString, known = true;
    if (!known)
        c.ui.inform(QStringLiteral("NAPAČEN TIP : ") + type);
    q.DeclareVariable(name, t);
    return t;
}

QString padVarcharValue(const QString &text, int length, const QString &type)
{
    if (type.startsWith(QLatin1String("VARCHAR")))
        return text;
    int add = std::min(length - int(text.size()), 17);
    return add > 0 ? text + QString(add, QLatin1Char(' ')) : text;
}

// Sets a variable from a DBF text by the column's type; throws QmtConversionError.
void setVariableFromDbfByType(db::TOracleQuery &q, const QString &name, bool pad, int length, const QString &type,
                              const QString &text)
{
    if (partOf(type, "NUMBER,INTEGER")) {
        std::string canonical;
        const dbfv::Read r = dbfv::readNumber(text.toStdString(), canonical);
        if (r == dbfv::Read::Null)
            q.SetVariable(name, QVariant());
        else if (r == dbfv::Read::Invalid && !partOf(type, "INTEGER"))
            q.SetVariable(name, trimmedStrToFloat(text));  // a decimal comma, or the text named
        else if (r == dbfv::Read::Invalid)
            throw QmtConversionError(text.trimmed());
        else if (partOf(type, "INTEGER"))
            q.SetVariable(name, trimmedStrToInt(QString::fromStdString(canonical)));
        else
            q.SetVariable(name, trimmedStrToFloat(QString::fromStdString(canonical)));
    } else if (type == QLatin1String("DATE")) {
        const QString t = dottedIfDateField(text);
        q.SetVariable(name, t.trimmed().isEmpty() ? QVariant() : QVariant(fullDate(t)));
    } else {
        // A text is never cut to fit: its record is refused as Oracle refuses a
        // value too large for its column (ORA-12899), and the refresh lists it.
        if (length > 0 && trimRight(text).size() > length)
            throw QmtConversionError(text, QStringLiteral("%1 ima %2 znakov, stolpec %3")
                                               .arg(name).arg(trimRight(text).size()).arg(length));
        QString v = text;
        if (pad)
            v = padVarcharValue(v, length, type);
        q.SetVariable(name, v);
    }
}

int preberiStrukturo(QmtContext &c, const QString &structureFile)
{
    c.st.str.clearNames();
    if (!loadTextLines(structureFile, c.st.meDyn)) {
        c.ui.inform(QStringLiteral("NE MOREM ODPRETI datoteke: ") + structureFile);
        return kStructureRefused;
    }
    c.ui.processEvents();
    int r;
    try {
        r = readTransferStructure(c);
    } catch (const std::exception &e) {
        c.ui.inform(db::errorText(e));
        return kStructureRefused;
    }
    const QString &t = c.st.str.tabela;
    int dot = t.indexOf(QLatin1Char('.'));
    c.st.currTabela = dot < 0 ? t : t.mid(dot + 1, 100);
    return r;
}

QStringList nastaviTrigerje(QmtContext &c, const QString &owner, const QString &table, const QString &action)
{
    if (!c.st.p_replikacija && !c.st.currReplikacija)
        return {};
    QStringList names;
    auto list = [&](const char *view) {
        db::TOracleQuery q(&c.session);
        q.SQL = QStringLiteral("select trigger_name from %1 where table_owner=:lastnik and table_name=:tabela")
                    .arg(QLatin1String(view));
        q.DeclareVariable(QStringLiteral("lastnik"), db::otString);
        q.DeclareVariable(QStringLiteral("tabela"), db::otString);
        q.SetVariable(QStringLiteral("lastnik"), owner);
        q.SetVariable(QStringLiteral("tabela"), table);
        q.Execute();
        for (; !q.Eof(); q.Next())
            names << q.FieldAsString(0);
    };
    try {
        try {
            list("dba_triggers");
        } catch (const db::EOracleError &e) {
            // Without the right to read dba_triggers: the triggers this user can see.
            if (e.ErrorCode() != 942)
                throw;
            list("all_triggers");
        }
    } catch (const std::exception &e) {
        return {QStringLiteral("select trigger_name from dba_triggers where table_owner='") + owner +
                QStringLiteral("' and table_name='") + table + QStringLiteral("'") + c.st.p_crlf +
                db::errorText(e)};
    }
    // Every trigger is tried, also after one failed.
    QStringList failed;
    for (const QString &n : names) {
        try {
            db::TOracleQuery q(&c.session);
            q.SQL = QStringLiteral("alter trigger ") + db::quoteIdentifier(n) + QLatin1Char(' ') + action;
            q.Execute();
        } catch (const db::EOracleError &e) {
            failed << e.Message();
        }
    }
    return failed;
}

namespace {

struct Column {
    tipKolone *k;
    QString name;     // upper case: the variable's name
    bool master = false;
    bool narrow = false;  // the DBF field cannot carry the column's whole text
    bool key = false;
    bool inInsert = false, inUpdate = false;  // a variable of that statement
    int field = 0;        // DBF field number, 0 when the DBF has none
    std::unique_ptr<db::TOracleQuery> lookup;
    QString value;    // translated master key of the current record
    QString stored;   // the found row's value, as text
};

struct KeyEntry {
    tipKljucTxt t;
    Column *col = nullptr;
    db::TOracleType varType = db::otString;
};

class GeneralRefresh {
public:
    GeneralRefresh(QmtContext &c, const GeneralRefreshOptions &o) : c_(c), o_(o), s_(c.st.str), t_(c.taDBF()) {}
    ~GeneralRefresh()
    {
        // The look-ups die with the run; the master tables stay open in the context.
        for (auto &col : cols_)
            col->k->quOra = nullptr;
    }
    GeneralRefreshResult run();

private:
    bool setUp();
    bool takeColumns();
    bool openMasters();
    bool openTable();
    void markNarrowColumns();
    bool takeKeys();
    bool prepareAuto();
    void buildStatements();
    // The key of the record at hand as the result file and the error box show it.
    struct CurrentRecord {
        bool marked = false;  // POPRAVI holds "*": the record may be written
        QString keyText, logText;
    };
    void record();
    QString fieldText(int no) const;
    void bindRecord(bool &failed);
    void bindKeys(CurrentRecord &cur, bool failed);
    void insertNew(const CurrentRecord &cur);
    bool bindAutoNumber();
    void compareAndUpdate(const CurrentRecord &cur);
    QStringList differences();
    void bindUpdate();
    bool writeRow(db::TOracleQuery &q, int &counter, const QString &counterField, const QString &keyText);
    QString lookupMasterKey(Column &col, bool &failed);
    void countFailure(const QString &resultLine = QString());
    void writeFailed(const db::EOracleError &e, const QString &keyText);
    void showCounters();
    void finish(bool regular);

    QmtContext &c_;
    const GeneralRefreshOptions &o_;
    TransferStructure &s_;
    TXBase &t_;
    GeneralRefreshResult r_;
    ResultFile rf_;
    QString owner_, table_;
    std::vector<std::unique_ptr<Column>> cols_;
    std::vector<KeyEntry> keys_;
    Column *autoCol_ = nullptr;
    int popravi_ = 0;  // field number of POPRAVI
    enum class Auto { None, PerRowBlock, PerRowQuery, Max } auto_ = Auto::None;
    qlonglong held_ = -1;
    db::TOracleQuery quInsert_{&c_.session}, quUpdate_{&c_.session}, quDyn_{&c_.session}, quDyn1_{&c_.session};
    bool hasUpdate_ = false;
    bool cont_ = true;
    bool fileRefused_ = false; // a DBF of the set was missing or refused at open
    QString refusal_;          // why the set was refused before anything was written
    bool checkSet();
    void refuse(const QString &why);
    void listDuplicateKeys();
    void writeLogAndBookkeeping();
};

GeneralRefreshResult GeneralRefresh::run()
{
    c_.uraStart();
    r_.napaka = QStringLiteral("N");
    if (!setUp()) {
        rf_.close();
        if (fileRefused_) {
            // Refused before anything was written: the log and the bookkeeping say so.
            r_.napaka = QStringLiteral("D");
            r_.napak = 1;
            writeLogAndBookkeeping();
        }
        return r_;
    }
    r_.finished = true;
    bool regular = true;
    try {
        while (cont_ && !c_.st.pKonec && !t_.Eof()) {
            record();
            t_.GotoNext();
        }
        c_.session.Commit();
    } catch (const std::exception &e) {
        // The run ends here; what it did stands, and it is reported as failed.
        regular = false;
        r_.napaka = QStringLiteral("D");
        ++r_.napak;
        const QString msg = db::errorText(e);
        rf_.writeLine(QStringLiteral("NAPAKA: ") + msg);
        c_.ui.inform(QStringLiteral("NAPAKA ") + c_.st.p_crlf + msg);
    }
    finish(regular);
    return r_;
}

bool GeneralRefresh::setUp()
{
    const QString &tabela = s_.tabela;
    int dot = tabela.indexOf(QLatin1Char('.'));
    owner_ = dot < 0 ? QString() : tabela.left(dot + 1);
    table_ = dot < 0 ? tabela : tabela.mid(dot + 1, 100);
    if (!takeColumns())
        return false;
    if (!openMasters() || !openTable()) {
        fileRefused_ = true;
        if (refusal_.isEmpty())
            refusal_ = QStringLiteral("NE MOREM ODPRETI tabele: ") + QString::fromStdString(t_.Filename());
        return false;
    }
    popravi_ = t_.GetFieldNumberFromName("POPRAVI");
    for (auto &col : cols_)
        col->field = t_.GetFieldNumberFromName(col->k->imePolja.toStdString());
    // The whole set is read before anything is written: a fault refuses it all.
    if (!checkSet()) {
        fileRefused_ = true;
        return false;
    }

    r_.resultFile = c_.st.currSaveDir + QStringLiteral("rezultati\\") + table_ + QStringLiteral(".rez");
    // Nothing is written whose changes could not be reported.
    if (!rf_.create(c_, table_ + QStringLiteral(".rez"))) {
        refusal_ = QStringLiteral("NE MOREM KREIRATI datoteke ") + r_.resultFile;
        fileRefused_ = true;
        return false;
    }
    rf_.writeLine(QStringLiteral("TABELA :") + tabela);
    showCounters();
    for (auto &col : cols_)
        if (!col->master && col->field < 1 && col.get() != autoCol_ && col->name.size() > 10) {
            col->narrow = true;
            rf_.writeLine(QStringLiteral("IZPUŠČENO: ") + col->k->imePolja +
                          QStringLiteral(" (ime je daljše od 10 znakov, DBF ga ne more imeti)"));
        }
    if (popravi_ < 1) {
        rf_.writeLine(QStringLiteral("DATOTEKA NIMA POLJA POPRAVI: noben zapis ni označen za popravek, nič se ne zapiše."));
        if (!o_.samoPregled)
            c_.ui.inform(QStringLiteral("Datoteka ") + QString::fromStdString(t_.Filename()) +
                         QStringLiteral(" nima polja POPRAVI: noben zapis ni označen za popravek, nič se ne zapiše."));
    }
    markNarrowColumns();
    if (!takeKeys())
        return false;
    listDuplicateKeys();
    for (auto &col : cols_)
        if (!s_.poljeAuto.isEmpty() && col->name == s_.poljeAuto.toUpper())
            autoCol_ = col.get();

    if (!prepareAuto())
        return false;
    buildStatements();
    t_.GotoBOF();
    return true;
}

// Every column the refresh reads has its field, of a usable type, and every
// value of the set reads as its column's type; the masters hold their code
// columns. False after the refusal was named to the user.
bool GeneralRefresh::checkSet()
{
    std::vector<PotrebnoPolje> need;
    for (auto &col : cols_) {
        if (col.get() == autoCol_ || (s_.poljeAuto.size() && col->name == s_.poljeAuto.toUpper()))
            continue;
        // A column whose name no DBF field can carry (more than 10 characters) is left alone.
        if (col->field < 1 && col->name.size() > 10)
            continue;
        const QString &type = col->k->tipPolja;
        VrstaPolja v = VrstaPolja::Besedilo;
        if (!col->master && partOf(type, "INTEGER"))
            v = VrstaPolja::Celo;
        else if (!col->master && partOf(type, "NUMBER"))
            v = VrstaPolja::Stevilo;
        else if (!col->master && type == QLatin1String("DATE"))
            v = VrstaPolja::Datum;
        need.push_back({col->k->imePolja.toUpper(), v});
    }
    QString why = preveriDBF(t_, need);
    for (auto &col : cols_)
        if (why.isEmpty() && col->master && col->k->taDBF)
            why = preveriDBF(*col->k->taDBF, {{col->k->mKolona.trimmed().toUpper()}});
    if (why.isEmpty())
        return true;
    refuse(why);
    return false;
}

// Records of the set with one key: each is applied in turn, so the last wins; the result file says so.
void GeneralRefresh::listDuplicateKeys()
{
    if (keys_.empty())
        return;
    std::map<QString, std::uint32_t> first;
    for (t_.GotoBOF(); !t_.Eof(); t_.GotoNext()) {
        QString key;
        for (const KeyEntry &k : keys_)
            key += k.t.imePolja + QStringLiteral(" (") + fieldText(k.col->field).trimmed() + QStringLiteral(") ");
        const auto [it, added] = first.emplace(key, t_.Recno());
        if (!added)
            rf_.writeLine(QStringLiteral("DVOJNI KLJUČ: ") + key +
                          QStringLiteral("v zapisih %1 in %2: velja zadnji").arg(it->second).arg(t_.Recno()));
    }
    t_.GotoBOF();
}

void GeneralRefresh::refuse(const QString &why)
{
    refusal_ = why;
    c_.ui.inform(QStringLiteral("ZAVRNJENO, baza ni spremenjena:") + c_.st.p_crlf + why);
}

// The structure's columns; a MEMO column refuses the structure.
bool GeneralRefresh::takeColumns()
{
    const int nCols = std::min(s_.columnCount(), kRefreshColumns);
    for (int i = 0; i < nCols; ++i) {
        tipKolone &k = s_.aKolone[std::size_t(i)];
        if (k.tipPolja == QLatin1String("MEMO")) {
            c_.ui.inform(QStringLiteral("Polje ") + k.imePolja +
                         QStringLiteral(" je tipa MEMO: takšne strukture ne morem osvežiti."));
            return false;
        }
        auto col = std::make_unique<Column>();
        col->k = &k;
        col->name = k.imePolja.toUpper();
        col->master = !k.mKolona.trimmed().isEmpty();
        cols_.push_back(std::move(col));
    }
    return true;
}

// Masters: their DBFs and look-ups.
bool GeneralRefresh::openMasters()
{
    int slot = 0;
    for (auto &col : cols_) {
        if (!col->master)
            continue;
        if (slot >= kMasterSlots) {
            c_.ui.inform(QStringLiteral("PREVEČ MASTER/DETAIL polj (>4)"));
            return false;
        }
        TXBase &m = c_.taDBF(1 + slot);
        if (!c_.openSavedDbf(m, detailDbfName(col->k->mTabela, true), col->k->imePolja)) {
            refusal_ = QStringLiteral("NE MOREM ODPRETI tabele ") + detailDbfName(col->k->mTabela, true);
            return false;
        }
        col->k->taDBF = &m;
        col->lookup = std::make_unique<db::TOracleQuery>(&c_.session);
        col->lookup->SQL = QStringLiteral("select ") + col->k->imePolja + QStringLiteral(" SIFRA from ") + owner_ +
                           col->k->mTabela + QStringLiteral("  where ") + col->k->mKolona + QStringLiteral(" =:KODA");
        col->lookup->DeclareVariable(QStringLiteral("KODA"), db::otString);
        col->k->quOra = col->lookup.get();
        ++slot;
    }
    return true;
}

// The table's DBF, named after the structure file.
bool GeneralRefresh::openTable()
{
    QString base = o_.structureFile.left(o_.structureFile.size() - 4);
    t_.Close();
    try {
        t_.SetFilename(QmtContext::dbfPath(base).toStdString());
        t_.Open();
    } catch (const std::exception &e) {
        refusal_ = db::errorText(e);
        c_.ui.inform(refusal_);
        return false;
    }
    if (!t_.Active()) {
        refusal_ = QStringLiteral("NE MOREM ODPRETI tabele: ") + base;
        c_.ui.inform(refusal_);
        return false;
    }
    return true;
}

// Text columns whose DBF field cannot carry their text (an M field without its memo): left alone, and said so.
void GeneralRefresh::markNarrowColumns()
{
    QStringList narrow;
    for (auto &col : cols_) {
        const QString &type = col->k->tipPolja;
        if (col->master || partOf(type, "NUMBER,INTEGER") || type == QLatin1String("DATE"))
            continue;
        const int no = col->field;
        if (no < 1)
            continue;
        // A narrower character field cuts nothing when read; a memo number is no text.
        if (t_.GetFieldTypeChar(no) == 'M') {
            col->narrow = true;
            narrow << col->k->imePolja;
            rf_.writeLine(QStringLiteral("IZPUŠČENO: ") + col->k->imePolja +
                          QStringLiteral(" (polje DBF je tipa M, stolpec %1 znakov)").arg(col->k->dolzina));
        }
    }
    if (!narrow.isEmpty())
        c_.infoMessage(QStringLiteral("Polja ") + narrow.join(QStringLiteral(", ")) +
                       QStringLiteral(" so v DBF polja M brez besedila in se ne osvežijo."));
}

// Keys: each must be a body column.
bool GeneralRefresh::takeKeys()
{
    const int nKeys = std::min(s_.keyCount(), kRefreshKeys);
    for (int i = 0; i < nKeys; ++i) {
        const tipKljuc &kl = s_.aKljuc[std::size_t(i)];
        KeyEntry e;
        for (auto &col : cols_)
            if (col->k->imePolja == kl.imePolja)
                e.col = col.get();
        if (!e.col) {
            c_.ui.inform(QStringLiteral("Ključno polje ") + kl.imePolja + QStringLiteral(" ni med polji strukture."));
            return false;
        }
        e.col->key = true;
        e.t.imePolja = kl.imePolja;
        e.t.tipPolja = e.col->k->tipPolja;
        e.t.pozicija = e.col->k->pozOd;
        e.t.dolzina = e.col->k->dolzina;
        e.t.mKolona = e.col->k->mKolona;
        e.t.mTabela = e.col->k->mTabela;
        e.t.taDBF = e.col->k->taDBF;
        e.t.quOra = e.col->k->quOra;
        e.varType = (partOf(kl.tipPolja, "CHAR,VARCHAR2") || partOf(kl.tipPolja, "DATE")) ? db::otString
                                                                                         : db::otInteger;
        keys_.push_back(e);
    }
    return true;
}

bool GeneralRefresh::prepareAuto()
{
    if (s_.poljeAuto.isEmpty())
        return true;
    const QString up = s_.sekAuto.toUpper();
    quDyn1_.SQL = s_.sekAuto;
    if (up.contains(QLatin1String("GETSEQUENCE"))) {
        auto_ = Auto::PerRowBlock;
        quDyn1_.DeclareVariable(QStringLiteral("naslednji"), db::otInteger);
    } else if (up.contains(QLatin1String("NEXTVAL"))) {
        auto_ = Auto::PerRowQuery;
    } else if (up.contains(QLatin1String("MAX("))) {
        auto_ = Auto::Max;
        try {
            quDyn1_.Execute();
            held_ = quDyn1_.FieldAsInteger(QStringLiteral("naslednji"));
            quDyn1_.Close();
        } catch (const db::EOracleError &e) {
            c_.ui.inform(QStringLiteral("Napaka v stavku za automatično šifriranje") + c_.st.p_crlf + c_.st.p_crlf +
                         e.Message());
            return false;
        }
    } else {
        c_.ui.inform(QStringLiteral("Stavek za automatično številčenje mora vsebovati NEXTVAL,GETSEQUENCE ali MAX!"));
        return false;
    }
    return true;
}

void GeneralRefresh::buildStatements()
{
    QStringList names, values;
    if (!s_.poljeAuto.isEmpty()) {
        names << s_.poljeAuto;
        values << QLatin1Char(':') + s_.poljeAuto;
        quInsert_.DeclareVariable(s_.poljeAuto, db::otInteger);
    }
    QStringList setList, cond;
    auto isKey = [&](const Column &col) {
        for (const KeyEntry &k : keys_)
            if (col.name == k.t.imePolja.toUpper())
                return true;
        return false;
    };
    for (auto &col : cols_) {
        const QString &type = col->k->tipPolja;
        const bool date = type == QLatin1String("DATE");
        if (col.get() != autoCol_ && !col->narrow) {
            names << col->name;
            values << (date ? QStringLiteral("to_date(:") + col->name + QLatin1Char(',') + kDateFormat + QLatin1Char(')')
                            : QLatin1Char(':') + col->name);
            declareVariableForType(c_, quInsert_, col->name, type);
        }
        if (isKey(*col)) {
            cond << col->name + (date ? QStringLiteral("=to_date(:") + col->name + QLatin1Char(',') + kDateFormat +
                                            QLatin1Char(')')
                                      : QStringLiteral("=:") + col->name);
            declareVariableForType(c_, quUpdate_, col->name, type);
        } else if (col->k->update && !col->narrow) {
            setList << col->name + (date ? QStringLiteral("=to_date(:") + col->name + QLatin1Char(',') + kDateFormat +
                                               QLatin1Char(')')
                                         : QStringLiteral("=:") + col->name);
            declareVariableForType(c_, quUpdate_, col->name, type);
        }
    }
    quInsert_.SQL = QStringLiteral("insert into ") + s_.tabela + QStringLiteral("\n (") + names.join(QLatin1Char(',')) +
                    QStringLiteral(") \n values(") + values.join(QLatin1Char(',')) + QStringLiteral(") ");
    hasUpdate_ = !setList.isEmpty() && !cond.isEmpty();
    quUpdate_.SQL = QStringLiteral("update ") + s_.tabela + QStringLiteral("\n set ") + setList.join(QLatin1Char(',')) +
                    QStringLiteral(" \n  where ") + cond.join(QStringLiteral(" and "));

    QStringList sel;
    for (const KeyEntry &k : keys_) {
        const QString n = k.t.imePolja;
        sel << (k.t.tipPolja == QLatin1String("DATE") || k.col->k->tipPolja == QLatin1String("DATE")
                    ? n + QStringLiteral("=to_date(:") + n + QLatin1Char(',') + kDateFormat + QLatin1Char(')')
                    : n + QStringLiteral("=:") + n);
        quDyn_.DeclareVariable(n, k.varType);
    }
    quDyn_.SQL = QStringLiteral("select * from ") + s_.tabela + QStringLiteral(" where ") + sel.join(QStringLiteral(" and "));
    for (auto &col : cols_) {
        col->inInsert = quInsert_.VariableExists(col->name);
        col->inUpdate = quUpdate_.VariableExists(col->name);
    }
}

QString GeneralRefresh::lookupMasterKey(Column &col, bool &failed)
{
    QString v = trimRight(fieldText(col.field));
    if (t_.GetFieldType(col.field) == TFieldType::xbfNumber)
        v = v.trimmed();  // right-aligned by other dBase tools; the master set holds it as text
    if (v.trimmed().isEmpty())
        return QString();
    TXBase &m = *col.k->taDBF;
    const std::string key = v.toStdString();
    // Forward from where the last look-up stopped; once more from the start.
    if (m.Seek(key, false) < 0 && m.Seek(key, true) < 0) {
        failed = true;
        rf_.writeLine(QStringLiteral("NAPAKA: ") + col.k->imePolja + QStringLiteral(" (") + v +
                      QStringLiteral(") ni v ") + col.k->mTabela);
        return QString();
    }
    db::TOracleQuery &q = *col.lookup;
    q.SetVariable(QStringLiteral("KODA"), QString::fromStdString(m.GetFieldByName(col.k->mKolona.toStdString())));
    q.Execute();
    QString sifra = q.Eof() ? QString() : q.FieldAsString(QStringLiteral("SIFRA"));
    q.Close();
    if (sifra.isEmpty()) {
        failed = true;
        rf_.writeLine(QStringLiteral("NAPAKA: ") + col.k->imePolja + QStringLiteral(" (") + v +
                      QStringLiteral(") nima šifre v ") + owner_ + col.k->mTabela);
    }
    return sifra;
}

// A record that was not applied: counted, the run marked failed, and the line
// (when given) written to the result file.
void GeneralRefresh::countFailure(const QString &resultLine)
{
    ++r_.napak;
    r_.napaka = QStringLiteral("D");
    if (!resultLine.isEmpty())
        rf_.writeLine(resultLine);
    showCounters();
}

void GeneralRefresh::writeFailed(const db::EOracleError &e, const QString &keyText)
{
    // The row the database refused, and why, also when nobody is asked.
    countFailure(QStringLiteral("NAPAKA: ") + keyText + e.Message());
    if (!c_.st.pAutomatika &&
        c_.ui.ask(QStringLiteral("NAPAKA ") + c_.st.p_crlf + keyText + c_.st.p_crlf + c_.st.p_crlf + e.Message() +
                      c_.st.p_crlf + c_.st.p_crlf + QStringLiteral("NADALJEVANJE?"),
                  mtWarning, msgButtons({mbYes, mbNo})) == mrNo)
        cont_ = false;
}

void GeneralRefresh::showCounters()
{
    c_.ui.progress(QStringLiteral("edOsSplNovih"), count(r_.novih));
    c_.ui.progress(QStringLiteral("edOsSplPopr"), count(r_.popr));
    c_.ui.progress(QStringLiteral("edOsSplInsert"), count(r_.insert));
    c_.ui.progress(QStringLiteral("edOsSplUpdate"), count(r_.update));
    c_.ui.progress(QStringLiteral("edOsSplError"), count(r_.napak));
    c_.ui.progress(QStringLiteral("edOsSplStevec"), count(r_.stevec));
}

void GeneralRefresh::record()
{
    ++r_.stevec;
    if (r_.stevec % 100 == 0) {
        c_.ui.progress(QStringLiteral("edOsSplStevec"), QString::number(r_.stevec));
        c_.ui.processEvents();
    }
    CurrentRecord cur;
    cur.marked = fieldText(popravi_) == QLatin1String("*");
    bool failed = false;
    try {
        bindRecord(failed);
        bindKeys(cur, failed);
    } catch (const QmtConversionError &e) {
        // The key is not read yet when a value fails: the record's number names it.
        const QString which = cur.keyText.isEmpty() ? QStringLiteral("zapis %1 ").arg(t_.Recno()) : cur.keyText;
        countFailure(QStringLiteral("NAPAKA: ") + which + db::errorText(e));
        return;
    }
    if (failed) {
        // A reference its master set does not hold: counted, reported, not applied.
        countFailure();
        return;
    }
    bool isNew = keys_.empty();
    if (!isNew) {
        quDyn_.Execute();
        isNew = quDyn_.Eof();
    }
    if (isNew)
        insertNew(cur);
    else
        compareAndUpdate(cur);
}

QString GeneralRefresh::fieldText(int no) const
{
    if (no < 1)
        return QString();
    std::string scratch, typed;
    // Typed fields of other dBase tools: a date as the program writes it, NULL as empty.
    const std::string_view text = dbfv::typedText(t_.GetFieldTypeChar(no), t_.GetFieldView(no, scratch), typed);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The insert's variables from the record; master columns go to both statements.
void GeneralRefresh::bindRecord(bool &failed)
{
    for (auto &col : cols_) {
        if (col->narrow)
            continue;
        if (col->master) {
            col->value = lookupMasterKey(*col, failed);
            const QVariant v = col->value.isEmpty() ? QVariant() : QVariant(col->value);
            if (col->inInsert)
                quInsert_.SetVariable(col->name, v);
            if (col->inUpdate)
                quUpdate_.SetVariable(col->name, v);
        } else if (col.get() != autoCol_) {
            setVariableFromDbfByType(quInsert_, col->name, false, col->k->dolzina, col->k->tipPolja,
                                     fieldText(col->field));
        }
    }
}

// The look-up's variables, and the key as the result file and the error box show it.
void GeneralRefresh::bindKeys(CurrentRecord &cur, bool failed)
{
    quDyn_.Close();
    for (KeyEntry &k : keys_) {
        QString value;
        if (k.col->master)
            value = trimRight(k.col->value);
        else if (partOf(k.t.tipPolja, "CHAR"))
            value = padVarcharValue(fieldText(k.col->field), k.t.dolzina, k.t.tipPolja);
        else
            value = fieldText(k.col->field);
        if (failed)
            continue;
        cur.keyText += k.t.imePolja + QStringLiteral(" (") + value + QStringLiteral(") ");
        cur.logText += QLatin1Char(' ') + k.t.imePolja + QStringLiteral("  ") + value;
        if (k.varType == db::otString)
            quDyn_.SetVariable(k.t.imePolja, k.t.tipPolja == QLatin1String("DATE") ? fullDate(value) : value);
        else
            quDyn_.SetVariable(k.t.imePolja, trimmedStrToInt(value));
    }
}

void GeneralRefresh::insertNew(const CurrentRecord &cur)
{
    ++r_.novih;
    c_.ui.progress(QStringLiteral("edOsSplNovih"), QString::number(r_.novih));
    if (!cur.logText.isEmpty()) {
        rf_.writeLine(QStringLiteral("NOVO: ") + cur.logText);
        r_.changed = true;
    }
    if (o_.samoPregled)
        return;
    if (!cur.marked) {
        if (!cur.logText.isEmpty())
            rf_.writeLine(kNotMarked);
        return;
    }
    if (auto_ != Auto::None && !bindAutoNumber())
        return;
    if (c_.st.pKonec || !cont_)
        return;
    if (!writeRow(quInsert_, r_.insert, QStringLiteral("edOsSplInsert"), cur.keyText))
        return;
    if (auto_ == Auto::Max)
        ++held_;
    else if (auto_ != Auto::None)
        held_ = -1;
}

// Per-row modes fetch a number when none is held (a failed insert keeps it).
// False, with the run stopped, when no number comes.
bool GeneralRefresh::bindAutoNumber()
{
    if (held_ < 0 && auto_ == Auto::PerRowBlock) {
        quDyn1_.Execute();
        held_ = quDyn1_.GetVariable(QStringLiteral("naslednji")).toLongLong();
    } else if (held_ < 0 && auto_ == Auto::PerRowQuery) {
        quDyn1_.Execute();
        held_ = quDyn1_.Eof() ? 0 : quDyn1_.FieldAsInteger(QStringLiteral("naslednji"));
        quDyn1_.Close();
    }
    if (held_ < 1) {
        c_.ui.inform(QStringLiteral(" AUTOMATSKO ŠTEVILČENJE NE DELA !") + c_.st.p_crlf + c_.st.p_crlf + s_.sekAuto);
        c_.st.pKonec = true;
        held_ = -1;
        return false;
    }
    quInsert_.SetVariable(s_.poljeAuto, held_);
    return true;
}

// An existing row: compare the columns a refresh updates, report and write the differences.
void GeneralRefresh::compareAndUpdate(const CurrentRecord &cur)
{
    const QStringList diff = differences();
    quDyn_.Close();
    if (diff.isEmpty())
        return;
    ++r_.popr;
    c_.ui.progress(QStringLiteral("edOsSplPopr"), QString::number(r_.popr));
    r_.changed = true;
    rf_.writeLine(QStringLiteral("POPR: ") + cur.logText);
    for (const QString &d : diff)
        rf_.writeLine(d);
    if (!o_.samoPregled && !cur.marked)
        rf_.writeLine(kNotMarked);
    rf_.writeLine(QString());
    if (o_.samoPregled || !cur.marked || !hasUpdate_)
        return;
    try {
        bindUpdate();
    } catch (const QmtConversionError &e) {
        countFailure(QStringLiteral("NAPAKA: ") + cur.keyText + db::errorText(e));
        return;
    }
    writeRow(quUpdate_, r_.update, QStringLiteral("edOsSplUpdate"), cur.keyText);
}

// The result file's lines for the updated columns where the row and the record differ.
QStringList GeneralRefresh::differences()
{
    QStringList diff;
    for (auto &col : cols_) {
        if (!col->k->update || col->narrow)
            continue;
        int idx = quDyn_.FieldIndex(col->name);
        QString row = idx < 0 ? QString() : trimRight(quDyn_.FieldAsString(idx));
        QString dbf;
        if (col->master)
            dbf = trimRight(col->value);
        else
            dbf = trimRight(fieldText(col->field));
        col->stored = row;
        if (col->k->tipPolja == QLatin1String("DATE")) {
            // A day alone (a D field holds no time) leaves the stored time of that day as it is.
            if (dbf.size() == 10 && row.left(10) == dbf)
                continue;
            if (!dbf.isEmpty() && !row.isEmpty() && fullDate(row) == fullDate(dbf))
                continue;
        }
        // A number compares as the column stores it: "  5" written right-aligned
        // is the stored 5, and 1.50049 into two decimals the stored 1.5.
        if (!col->master && partOf(col->k->tipPolja, "NUMBER,INTEGER")) {
            dbf = storedNumber(dbf, scaleOf(*col->k));
            if (sameNumber(row, dbf))
                continue;
        }
        if (row != dbf)
            diff << QString(13, QLatin1Char(' ')) + col->k->imePolja + QStringLiteral("  staro:") + row +
                        QStringLiteral("  novo:") + dbf;
    }
    return diff;
}

// The update's variables: the changed columns and the key; throws QmtConversionError.
void GeneralRefresh::bindUpdate()
{
    for (auto &col : cols_) {
        if (!col->k->update || col->narrow || !col->inUpdate || col->key)
            continue;
        const QString text = fieldText(col->field);
        if (col->master)
            quUpdate_.SetVariable(col->name, col->value.isEmpty() ? QVariant() : QVariant(trimRight(col->value)));
        else if (col->k->tipPolja == QLatin1String("DATE") && text.trimmed().size() == 10 &&
                 col->stored.left(10) == text.trimmed())
            quUpdate_.SetVariable(col->name, fullDate(col->stored)); // the same day keeps its time
        else
            setVariableFromDbfByType(quUpdate_, col->name, false, col->k->dolzina, col->k->tipPolja,
                                     fieldText(col->field));
    }
    for (const KeyEntry &k : keys_)
        if (!k.col->master)
            setVariableFromDbfByType(quUpdate_, k.col->name, true, k.t.dolzina, k.t.tipPolja,
                                     fieldText(k.col->field));
}

// One row written and committed on its own, so that a stopped run can go on
// from where it stopped. False when the write failed (counted and reported).
bool GeneralRefresh::writeRow(db::TOracleQuery &q, int &counter, const QString &counterField, const QString &keyText)
{
    try {
        c_.beforeWrite();
        q.Execute();
        c_.session.Commit();
    } catch (const db::EOracleError &e) {
        writeFailed(e, keyText);
        return false;
    }
    ++counter;
    c_.ui.progress(counterField, QString::number(counter));
    return true;
}

void GeneralRefresh::finish(bool regular)
{
    // Triggers back on before the counts are final: a failed switch is an error of the run.
    if (c_.degraded) {
        c_.degraded->restore();
        for (const QString &m : c_.degraded->failures()) {
            ++r_.napak;
            r_.napaka = QStringLiteral("D");
            rf_.writeLine(QStringLiteral("NAPAKA: ") + m);
        }
    }
    t_.Close();
    showCounters();
    rf_.close();
    if (regular && !c_.st.pAutomatika) {
        if (r_.changed) {
            const QString text = o_.samoPregled ? QStringLiteral("Konec preverjanja tabele ")
                                                : QStringLiteral("Konec osveževanja tabele ");
            offerResultFile(c_, text + s_.tabela, r_.resultFile);
        } else {
            c_.ui.inform(QStringLiteral("Konec osveževanja ") + s_.tabela);
        }
    }
    writeLogAndBookkeeping();
}

void GeneralRefresh::writeLogAndBookkeeping()
{
    c_.st.meDyn = QStringList{QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("  REFRESH:") +
                              QLatin1Char(' ') + c_.st.currUser + QStringLiteral("  ") + s_.tabela.toUpper() +
                              QStringLiteral("  INS:") + QString::number(r_.insert) + QStringLiteral("  UPD:") +
                              QString::number(r_.update) + QStringLiteral("  ERR:") + QString::number(r_.napak)};
    if (!refusal_.isEmpty()) {
        c_.st.meDyn << QString(21, QLatin1Char(' ')) + QStringLiteral("NAPAKA: ") + refusal_;
        if (c_.st.neuspelKorak.isEmpty())
            c_.st.neuspelKorak = s_.tabela + QStringLiteral(": ") + refusal_;
    }
    c_.DajVLog();
    try {
        c_.shranivVESKQMT(s_.tabela, r_.napaka);
    } catch (const db::EOracleError &e) {
        c_.ui.inform(e.Message());
    }
}

} // namespace

GeneralRefreshResult refreshGeneralTable(QmtContext &c, const GeneralRefreshOptions &o)
{
    GeneralRefresh r(c, o);
    return r.run();
}

GeneralRefreshResult osveziSplosno(QmtContext &c, const GeneralRefreshOptions &o)
{
    if (o.structureFile.isEmpty()) {
        c.ui.inform(QStringLiteral("Izberi strukturno datoteko"));
        return {};
    }
    c.st.pKonec = false;
    // In replication mode the table's triggers are off while it is written and
    // on while a box waits; a failed switch is shown, counted, and the run goes
    // on. They go back on whatever happened to the run.
    DegradedSwitch triggers(
        c, [&c] { return nastaviTrigerje(c, c.st.currUser, c.st.currTabela, QStringLiteral("DISABLE")); },
        [&c] { return nastaviTrigerje(c, c.st.currUser, c.st.currTabela, QStringLiteral("ENABLE")); });
    triggers.beforeWrite();
    return refreshGeneralTable(c, o);
}

namespace {

// The replication condition goes before an ORDER BY of the filter.
QString withReplicationCondition(const QString &filter, const QString &condition)
{
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = orderBy.match(filter);
    QString head = m.hasMatch() ? filter.left(m.capturedStart()) : filter;
    QString tail = m.hasMatch() ? filter.mid(m.capturedStart()) : QString();
    QString out = head.trimmed().isEmpty() ? head + QStringLiteral(" where ") + condition
                                           : head + QStringLiteral(" and ") + condition;
    if (!tail.isEmpty())
        out += QLatin1Char(' ') + tail;
    return out;
}

} // namespace

int prepareGeneralTable(QmtContext &c, GeneralPrepareOptions &o)
{
    TransferStructure &s = c.st.str;
    TXBase &t = c.taDBF();
    const QString base = detailDbfName(o.structureFile.left(o.structureFile.size() - 4), o.detail);
    t.Close();
    if (!QFileInfo::exists(QmtContext::dbfPath(base))) {
        c.ui.inform(QStringLiteral("NE MOREM ODPRETI tabele: ") + QDir::toNativeSeparators(QmtContext::dbfPath(base)) +
                    QStringLiteral(" (ne obstaja)"));
        return -1;
    }
    // Filled aside: the old file stays as it was unless the new one is complete.
    DbfSetAside aside(c, {base}, true);
    if (!aside.ready())
        return -1;
    try {
        t.SetFilename(QmtContext::dbfPath(base).toStdString());
        t.Open();
        if (!t.Active())
            throw EXBaseException("ERROR:60 * cannot open " + base.toStdString());
        t.DBFZap(0);
    } catch (const std::exception &e) {
        c.ui.inform(db::errorText(e));
        t.Close();
        return -1;
    }

    if (c.st.p_replikacija) {
        checkColumnExists(c, c.st.currUser, s.tabela, QStringLiteral("#####"), false);
        bool has = false;
        try {
            has = checkColumnExists(c, c.st.currUser, s.tabela, QStringLiteral("DATUMIPL"), false);
        } catch (const db::EOracleError &) {
            // The column cannot be checked: the rows are taken without a date condition.
            has = false;
        }
        if (has) {
            QString datum = c.najdizadnjiRefresh(s.tabela.toUpper());
            if (datum == QLatin1String("1.1.1900"))
                datum = QStringLiteral("01.01.1900 00:00");
            o.filter = withReplicationCondition(o.filter, QStringLiteral(" datumipl>= to_date('") + datum +
                                                              QStringLiteral("','DD.MM.YYYY HH24:MI')"));
        }
    }

    struct Out {
        int field;  // DBF field number
        int column; // dataset column, -1 when none
        bool date;
    };
    int n = 0;
    QStringList odrezane;
    try {
        db::TOracleQuery q(&c.session);
        q.SQL = QStringLiteral("select * from ") + s.tabela + QLatin1Char(' ');
        if (!o.filter.isEmpty())
            q.SQL += QLatin1Char('\n') + o.filter;
        q.Execute();
        c.ui.processEvents();
        std::vector<Out> outs;
        for (int i = 0; i < s.columnCount(); ++i) {
            const tipKolone &k = s.aKolone[std::size_t(i)];
            int f = t.GetFieldNumberFromName(k.imePolja.toStdString());
            if (f < 1)
                continue;  // a name the DBF cannot hold
            outs.push_back({f, q.FieldIndex(k.imePolja), k.tipPolja == QLatin1String("DATE")});
        }
        const int popravi = o.detail ? 0 : t.GetFieldNumberFromName("POPRAVI");
        auto bajtov = [&t](const QString &v) {
            return t.FileCodePage() == CodePage::Utf8 ? int(v.toUtf8().size()) : int(v.size());
        };
        for (; !q.Eof() && !c.st.pKonec; q.Next()) {
            t.Insert();
            if (popravi > 0)
                t.PutFieldByNumber(popravi, "*");
            for (const Out &out : outs) {
                if (out.column < 0)
                    continue;
                QString v = q.FieldAsString(out.column);
                if (out.date)
                    v = trimRight(v);
                // A text longer than its field is cut by the file: the prepare says which.
                if (t.GetFieldTypeChar(out.field) == 'C' && bajtov(trimRight(v)) > t.GetFieldSize(out.field))
                    odrezane << QStringLiteral("%1 zapis %2, polje %3: %4 znakov, polje ima %5")
                                    .arg(s.tabela)
                                    .arg(n + 1)
                                    .arg(QString::fromStdString(t.GetFieldName(out.field)))
                                    .arg(trimRight(v).size())
                                    .arg(t.GetFieldSize(out.field));
                t.PutFieldByNumber(out.field, v.toStdString());
            }
            t.Post();
            ++n;
            if (n % 100 == 0) {
                c.ui.progress(QStringLiteral("edPrStevec"), QString::number(n));
                c.ui.processEvents();
            }
        }
        q.Close();
    } catch (const std::exception &e) {
        t.Close();
        c.ui.progress(QStringLiteral("edPrStevec"), QString());
        c.ui.inform(QStringLiteral("NAPAKA pri pripravi tabele ") + s.tabela +
                    QStringLiteral(", datoteka je ostala nespremenjena:") + c.st.p_crlf + db::errorText(e));
        return -1;
    }
    c.ui.progress(QStringLiteral("edPrStevec"), QString::number(n));
    t.Close();
    if (c.st.pKonec) {
        // A stopped prepare is no set: the previous file stays as it was.
        c.ui.inform(QStringLiteral("PRIPRAVA PREKINJENA: datoteka ") + QDir::toNativeSeparators(QmtContext::dbfPath(base)) +
                    QStringLiteral(" je ostala nespremenjena."));
        return -1;
    }
    if (!aside.commit())
        return -1;
    if (!odrezane.isEmpty())
        c.ui.inform(QStringLiteral("NAPAKA: %1 vrednosti je daljših od polj DBF in so odrezane:").arg(odrezane.size()) +
                    c.st.p_crlf + odrezane.mid(0, 50).join(c.st.p_crlf));
    if (!c.st.pAutomatika)
        c.ui.inform(QStringLiteral("PODATKI SO PRIPRAVLJENI"));
    return n;
}

} // namespace vesk
