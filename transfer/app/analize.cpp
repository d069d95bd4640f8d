/*
 * Copies the active rows of tlvr.pr908cxr and the tlvr.i_xml_x03 rows they point to into two DBF
 * files, and later writes such files back into a schema. Preparation fills new files in table
 * slots 0 and 2 and commits them after the last row has been written and both tables are closed.
 * The refresh describes both tables as data for Osvezitev, which walks the PR908CXR records;
 * analiza() then finds the XML record through SIFRAX03 and writes both rows. How the XML text is
 * stored is worked out from the DBF itself, and a set with an unreadable memo is refused before
 * the first write.
 */
#include "transfer/app/analize.h"

#include "transfer/app/druzine.h"
#include "transfer/app/familyRefresh.h"

#include "common/paths.h"

#include <QFile>
#include <QFileInfo>

namespace vesk::qmt {

using namespace db;

// Builds a fragment that is placed directly after "where". Quotes around an item are taken off
// before new ones are added, so quoted and bare codes may be mixed: 'POR', AND gives the same list
// as POR,AND.
QString pogojAnaliz(const QString &filter)
{
    const QString f = filter.trimmed();
    if (f.isEmpty() || f == QLatin1String("%"))
        return {};
    QStringList items;
    for (QString item : f.split(QLatin1Char(','))) {
        item = item.trimmed();
        // The size test keeps a single quote character from counting as both the opening and the
        // closing one.
        if (item.size() >= 2 && item.startsWith(QLatin1Char('\'')) && item.endsWith(QLatin1Char('\'')))
            item = item.mid(1, item.size() - 2);
        items << QLatin1Char('\'') + sqlLiteral(item) + QLatin1Char('\'');
    }
    // The trailing "and" belongs to the fragment, so the caller's next condition follows without a
    // test for an empty filter.
    return QStringLiteral("code_908 in (") + items.join(QLatin1Char(',')) + QStringLiteral(") and");
}

namespace {
// Judges by the version byte that zagotoviMemo() writes and does not look for the .DBT. A file
// that cannot be opened or is empty counts as having no memo.
bool imaMemoDatoteko(const QString &dbfPath)
{
    QFile f(dbfPath);
    char v = 0;
    return f.open(QIODevice::ReadOnly) && f.getChar(&v) && (quint8(v) == 0x83 || quint8(v) == 0x84);
}
} // namespace

// Works on the bytes of the file, not through a TXBase, so it has to run before the table is
// opened. A short file, a table without an M field and a table that already has records are left
// unchanged and give false.
bool zagotoviMemo(const QString &dbfPath)
{
    QFile f(dbfPath);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray head = f.read(32);
    if (head.size() < 32)
        return false;
    if (quint8(head[0]) == 0x83 || quint8(head[0]) == 0x84)
        return true;
    // The header length is stored low byte first and includes the first 32 bytes. With two fields
    // it is 32 + 2 * 32 + 1 = 97, so 65 more bytes are read here.
    const int headerLen = quint8(head[8]) | (quint8(head[9]) << 8);
    QByteArray fields = f.read(headerLen - 32);
    bool memo = false;
    // Each field descriptor takes 32 bytes with the type letter at offset 11, and a carriage
    // return ends the list. For the 65 bytes of two fields the loop runs at 0 and 32 and stops at
    // 64, where no whole descriptor is left.
    for (int i = 0; i + 32 <= fields.size() && fields[i] != '\r'; i += 32)
        memo = memo || fields[i + 11] == 'M';
    // The record count is four bytes, low byte first; the top one is made unsigned before the
    // shift so that it cannot run into a sign bit. The count must be zero because the .DBT is
    // truncated below, and no record may point into it.
    const quint32 records = quint8(head[4]) | (quint8(head[5]) << 8) | (quint8(head[6]) << 16) | (quint32(quint8(head[7])) << 24);
    if (!memo || records != 0)
        return false;
    QFileInfo fi(dbfPath);
    QFile dbt(fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".DBT"));
    if (!dbt.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Block 0 is this 512-byte header itself, so the first text goes to block 1. That is why
    // memoBesedilo() treats block 0 as an invalid pointer.
    QByteArray h(512, '\0');
    h[0] = 1; // the next free block
    if (dbt.write(h) != h.size())
        return false;
    // The version byte is changed last: if creating the .DBT fails, the DBF is not marked as
    // having one. The seek is needed because the reads above have moved the position.
    dbt.close();
    f.seek(0);
    return f.putChar(char(0x83));
}

// The order of steps matters: close the tables, set the old files aside, create new ones, add the
// memo file, open, fill, close, commit. A failure at any checked step returns before
// aside.commit().
void prepareMedicalAnalyses(QmtContext &c, const AnalizePriprava &p)
{
    TXBase &t908 = c.taDBF(0), &tXml = c.taDBF(2);
    t908.Close();
    tXml.Close();
    DbfSetAside aside(c, {c.st.currSaveDir + QStringLiteral("PR908CXR"), c.st.currSaveDir + QStringLiteral("I_XML_X03")});
    if (!generirajDBF(c, QStringLiteral("TLVR"), QStringLiteral("PR908CXR")) ||
        !generirajDBF(c, QStringLiteral("TLVR"), QStringLiteral("I_XML_X03")))
        return;
    // The result is not tested here; the flag memo below reads the version byte back and chooses
    // how the text is written.
    zagotoviMemo(QmtContext::dbfPath(c.st.currSaveDir + QStringLiteral("I_XML_X03")));
    if (!c.openSavedDbf(t908, QStringLiteral("PR908CXR"), QString()) ||
        !c.openSavedDbf(tXml, QStringLiteral("I_XML_X03"), QString()))
        return;
    c.ui.processEvents();
    c.ui.progress(QStringLiteral("edAHC908"), QString());
    c.ui.progress(QStringLiteral("edAHCXML"), QString());
    // analiza() updates an existing row only when its record carries "*". Without the mark the
    // record can still insert a new analysis, but leaves an existing one as it is.
    const QString oznaka = p.tudiUpdate ? QStringLiteral("*") : QString();
    // Field numbers start at 1, so a missing field fails the first test. The memo path needs both
    // an M field and a file marked as having a memo.
    const int xmlPolje = tXml.GetFieldNumberFromName("XML__003");
    const bool memo = xmlPolje > 0 && tXml.GetFieldTypeChar(xmlPolje) == 'M' &&
                      imaMemoDatoteko(QString::fromStdString(tXml.Filename()));

    TOracleQuery an(&c.session), xml(&c.session);
    // The join supplies CODE_055, by which the refresh finds SIFRA055 in the target schema. An
    // analysis whose sifra055 has no row in ka055hc0 is not exported.
    an.SQL = QStringLiteral("select cxr.*,hc.code_055 from tlvr.pr908cxr cxr, tlvr.ka055hc0 hc where ") + pogojAnaliz(p.filter) +
             QStringLiteral(" stat_908='1' and code_908 IS NOT NULL  and hc.sifra055=cxr.sifra055 order by sifra908");
    xml.SQL = QStringLiteral("select * from tlvr.i_xml_x03 where sifrax03=:sifrax03 and stat_x03='1' ");
    xml.DeclareVariable(QStringLiteral("sifrax03"), otInteger);
    // Takes the dots out of a date text: 05.03.2020 becomes 05032020.
    auto brezPik = [](const QString &s) { return QString(s).remove(QLatin1Char('.')); };
    int n908 = 0, nXml = 0;
    // An exception from a query or a table write ends the whole loop; pripraviVarno() then closes
    // the tables, reports it and returns false.
    const bool ok = pripraviVarno(c, QStringLiteral("ANALIZ"), [&] {
    for (an.Execute(); !an.Eof(); an.Next()) {
        c.ui.progress(QStringLiteral("edAHC908"), QString::number(++n908));
        t908.AppendBlank();
        zapisiPolje(t908, "POPRAVI", oznaka);
        for (const char *f : {"SIFRA908", "SIFRD908", "SIFRA055", "SIFRAX03", "DESC_908", "TYPE_908", "FILTR908",
                              "USER_IPL", "CODE_908", "CODE_055"})
            zapisiPolje(t908, f, an.FieldAsString(QString::fromLatin1(f)));
        zapisiPolje(t908, "DATE_908", brezPik(an.FieldAsString(QStringLiteral("DATE_908"))));
        zapisiPolje(t908, "STAT_908", QStringLiteral("1"));
        zapisiPolje(t908, "DATUMIPL", brezPik(an.FieldAsString(QStringLiteral("DATUMIPL"))));
        t908.Post();
        // The XML query is declared once and run again for each analysis with that row's key.
        xml.SetVariable(QStringLiteral("sifrax03"), an.FieldAsInteger(QStringLiteral("SIFRAX03")));
        for (xml.Execute(); !xml.Eof(); xml.Next()) {
            c.ui.progress(QStringLiteral("edAHCXML"), QString::number(++nXml));
            tXml.AppendBlank();
            zapisiPolje(tXml, "POPRAVI", oznaka);
            for (const char *f : {"SIFRAX03", "TYPE_X03", "USER_IPL"})
                zapisiPolje(tXml, f, xml.FieldAsString(QString::fromLatin1(f)));
            zapisiPolje(tXml, "STAT_X03", QStringLiteral("1"));
            zapisiPolje(tXml, "DATUMIPL", brezPik(xml.FieldAsString(QStringLiteral("DATUMIPL"))));
            const QString text = xml.FieldAsString(QStringLiteral("XML__003"));
            // With a memo file the whole text goes there and the field refers to it. Otherwise the
            // field itself takes the text, as far as it can hold it.
            if (memo)
                tXml.UpdateMemoData(xmlPolje, text.toStdString());
            else
                zapisiPolje(tXml, "XML__003", text);
            tXml.Post();
        }
        xml.Close();
        c.ui.processEvents();
    }
    an.Close();
    });
    if (!ok)
        return;
    // Both tables are closed before the commit, so that the new files are complete when they are
    // accepted.
    t908.Close();
    tXml.Close();
    aside.commit();
}

namespace {
// State shared by the two table descriptions and analiza(). At most one of memo and odrezano is
// true; when both are false, XML__003 is an ordinary field that holds its text directly.
struct TabeleAnaliz {
    TabelaDruzine t908, xml;
    bool memo = false;     // the XML texts are in the memo file
    bool odrezano = false; // a memo field without its memo file holds only the last characters of the text
};

// The memo text of the current record; throws EXBaseException, naming the file
// and the record, when it cannot be read whole.
QString memoBesedilo(TXBase &tXml)
{
    // The field holds a block number as text, and blanks mean that the record has no memo, which
    // is not an error. A value of 5 stands for the block at byte 5 * 512 = 2560, so the .DBT must
    // be longer than 2560 bytes. A .DBT that does not exist has size 0, which refuses every block.
    const QString ptr = polje(tXml, "XML__003").trimmed();
    if (ptr.isEmpty())
        return {};
    bool ok = false;
    const uint block = ptr.toUInt(&ok);
    const QFileInfo dbf(QString::fromStdString(tXml.Filename()));
    const QString dbt = findExisting(dbf.path() + QLatin1Char('/') + dbf.completeBaseName() + QStringLiteral(".DBT"));
    const QString where = QStringLiteral("zapis %1 datoteke %2").arg(tXml.Recno()).arg(dbf.fileName());
    if (!ok || block == 0)
        throw EXBaseException(QStringLiteral("Kazalec memo polja XML__003 (%1) ni veljaven: %2").arg(ptr, where).toStdString());
    // A block past the end of the memo file would read as an empty text.
    if (quint64(block) * 512 >= quint64(QFileInfo(dbt).size()))
        throw EXBaseException(
            QStringLiteral("Memo blok %1 je za koncem datoteke %2: %3").arg(block).arg(QFileInfo(dbt).fileName(), where).toStdString());
    return QString::fromStdString(tXml.GetMemoData(block));
}

QString xmlBesedilo(const TabeleAnaliz &t, TXBase &tXml)
{
    return t.memo ? memoBesedilo(tXml) : polje(tXml, "XML__003");
}

// Every memo of the set is read before anything is written: a set with one
// that cannot be read is refused whole. Empty when all can be read.
QString neberljivMemo(TXBase &tXml)
{
    // The texts are read for their exceptions alone and then dropped. The scan stops at the first
    // bad record, so one message is returned even if several are damaged.
    try {
        for (tXml.GotoBOF(); !tXml.Eof(); tXml.GotoNext())
            memoBesedilo(tXml);
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

// One record refreshes both tables: the XML text first, whose key the analysis takes.
void analiza(TabeleAnaliz &t, Osvezitev &o, Zapis &z)
{
    // Counts the record and shows progress before any test, so skipped records are in the total
    // too.
    o.stej(t.t908, &StevciTabele::vseh);
    o.c().ui.progress(QString::fromLatin1(t.xml.polja.vseh), o.stevci(t.t908).vseh.text);
    bool spremenjen = false;
    const bool obstaja = o.poisci(t.t908, z, spremenjen);
    o.kode(t.t908, z);
    TXBase &tXml = o.c().taDBF(t.xml.dbf);
    // Without an XML record for its SIFRAX03, or with "0" as the key of SIFRA055, the record goes
    // no further and neither table is written.
    const bool imaXml = tXml.Seek(z["SIFRAX03"].toStdString(), true) >= 0;
    if (!imaXml || z.kljuc("SIFRA055") == QLatin1String("0"))
        return;
    o.oznaciSpremembo();
    Zapis x{tXml, &z, z.kljuci};
    auto odrezanXml = [&] {
        o.stej(t.xml, &StevciTabele::napak);
        o.vrstica(QStringLiteral("NAPAKA XML : ") + z["CODE_908"]);
    };
    // A failed write leaves one extra blank at the end of its log line: "POPR : POR" becomes "POPR
    // : POR ".
    auto neuspel = [](bool ok) { return ok ? QString() : QStringLiteral(" "); };
    if (obstaja) {
        o.stej(t.t908, &StevciTabele::popr);
        o.stej(t.xml, &StevciTabele::popr);
        // An existing analysis has been counted in both tables by now, whether or not it is
        // marked. A check run and an unmarked record stop here, before the first write.
        if (o.samoPreveri() || z["POPRAVI"] != QLatin1String("*"))
            return;
        o.vrstica(QStringLiteral("POPR : ") + z["CODE_908"] + neuspel(o.popraviZapis(t.t908, z)));
        // With cut-off text the analysis row is still updated, but the XML row keeps the text it
        // has and an error is counted.
        if (t.odrezano)
            return odrezanXml();
        x.postavi("XML__003", besedilo(xmlBesedilo(t, tXml)));
        o.popraviZapis(t.xml, x);
        return;
    }
    o.stej(t.xml, &StevciTabele::novih);
    if (o.samoPreveri())
        return;
    // For a new analysis cut-off text stops both inserts, so no analysis is created without its
    // XML.
    if (t.odrezano)
        return odrezanXml();
    z.postavi("SIFRA908", o.naslednjiKljuc(t.t908));
    z.postavi("SIFRAX03", o.naslednjiKljuc(t.xml));
    // x was built before the new keys were drawn, so it takes them over now; the XML row needs the
    // new SIFRAX03.
    x.kljuci = z.kljuci;
    x.postavi("XML__003", besedilo(xmlBesedilo(t, tXml)));
    // If the XML row cannot be inserted, the analysis is left out as well, since its SIFRAX03
    // would point to a missing row.
    if (!o.vstaviZapis(t.xml, x))
        return;
    o.stej(t.t908, &StevciTabele::novih);
    o.vrstica(QStringLiteral("NOVO : ") + z["CODE_055"] + neuspel(o.vstaviZapis(t.t908, z)));
}

// Fills both descriptions in place. The zapis callback keeps a reference to t, so t must stay
// where it is until the refresh has ended.
void opisiAnalize(TabeleAnaliz &t)
{
    // These fields are shared by insert and update. CODE_908 is added for the insert alone,
    // because it is the search key by which an existing row is found and the update leaves it
    // unchanged.
    const std::vector<Vez> podatki = {{"DESC_908"}, {"TYPE_908"}, {"FILTR908"},
                                      {.ime = "DATE_908", .tip = otDate, .vir = Vir::Datum},
                                      {.ime = "DATUMIPL", .tip = otDate, .vir = Vir::Datum}, {"USER_IPL"}};
    std::vector<Vez> vstavi = {{.ime = "SIFRA908", .tip = otInteger}, {.ime = "SIFRA055", .tip = otInteger},
                               {.ime = "SIFRAX03", .tip = otInteger}, {"CODE_908"}};
    vstavi.insert(vstavi.end(), podatki.begin(), podatki.end());
    std::vector<Vez> popravi = podatki;
    popravi.push_back({.ime = "sifra908", .tip = otInteger});
    // SIFRA055 is looked up through CODE_055 in the target schema. The slot numbers 0 and 2 must
    // agree with the list of files given to zacni().
    t.t908 = {
        .tabela = "PR908CXR",
        .dbf = 0,
        .polja = {.vseh = "ed908Vseh", .novih = "ed908Novih", .popr = "ed908Popr", .napak = "ed908Nap"},
        .kode = {{"CODE_055", "SIFRA055", QStringLiteral("select sifra055 from tlvr.ka055hc0 where code_055=:code_055")}},
        .lookup = QStringLiteral("select sifra908,sifrax03 from tlvr.pr908cxr where code_908=:code_908 and stat_908='1' "),
        .iskanje = {{.ime = "code_908", .polje = "CODE_908"}},
        .izVrstice = {"SIFRA908", "SIFRAX03"},
        .novKljuc = zaporedje(nullptr, "PR908CXR"),
        .vstavi = QStringLiteral("insert into tlvr.pr908cxr (SIFRA908,SIFRA055,SIFRAX03,DESC_908,TYPE_908,FILTR908,DATE_908,STAT_908,DATUMIPL,USER_IPL,CODE_908)  "
                                 "values(:SIFRA908,:SIFRA055,:SIFRAX03,:DESC_908,:TYPE_908,:FILTR908,:DATE_908,'1',:DATUMIPL,:USER_IPL,:CODE_908) "),
        .vstaviVars = vstavi,
        .popravi = QStringLiteral("update tlvr.pr908cxr set DESC_908=:DESC_908,TYPE_908=:TYPE_908,FILTR908=:FILTR908,DATE_908=:DATE_908,"
                                  "DATUMIPL=:DATUMIPL,USER_IPL=:USER_IPL     where sifra908=:sifra908"),
        .popraviVars = popravi,
        .zapis = [&t](Osvezitev &o, Zapis &z) { analiza(t, o, z); },
    };
    // The text is bound whole; the layer passes it as a character large object.
    const std::vector<Vez> xml = {{"TYPE_X03"}, {.ime = "XML__003", .tip = otCLOB},
                                  {.ime = "DATUMIPL", .tip = otDate, .vir = Vir::Datum}, {"USER_IPL"}};
    // Insert and update bind the same four data fields and differ in the key: SIFRAX03 comes first
    // for the insert, and sifrax03 last for the where clause of the update.
    std::vector<Vez> xmlVstavi = xml, xmlPopravi = xml;
    xmlVstavi.insert(xmlVstavi.begin(), {.ime = "SIFRAX03", .tip = otInteger});
    xmlPopravi.push_back({.ime = "sifrax03", .tip = otInteger});
    // This description has no zapis callback and no lookup: its rows are written from analiza(),
    // which already knows the key.
    t.xml = {
        .tabela = "I_XML_X03",
        .dbf = 2,
        .polja = {.vseh = "edXMLVseh", .novih = "edXMLNovih", .popr = "edXMLPopr", .napak = "edXMLNap"},
        .novKljuc = zaporedje(nullptr, "I_XML_X03"),
        .vstavi = QStringLiteral("insert into tlvr.i_xml_x03 ( SIFRAX03, TYPE_X03, XML__003, STAT_X03,DATUMIPL, USER_IPL) "
                                 "values (:SIFRAX03,:TYPE_X03,:XML__003,'1'    ,:DATUMIPL,:USER_IPL)"),
        .vstaviVars = xmlVstavi,
        .popravi = QStringLiteral("update tlvr.i_xml_x03 set TYPE_X03=:TYPE_X03, XML__003=:XML__003,DATUMIPL=:DATUMIPL, "
                                  "USER_IPL=:USER_IPL    where sifrax03=:sifrax03"),
        .popraviVars = xmlPopravi,
    };
}
} // namespace

QString refreshMedicalAnalyses(QmtContext &c, bool samoPreveri)
{
    c.uraStart();
    TabeleAnaliz t;
    opisiAnalize(t);
    Osvezitev r(c, samoPreveri);
    if (!r.zacni({.datoteke = {{0, "PR908CXR"}, {2, "I_XML_X03", "SIFRAX03"}},
                  .tabele = {&t.t908, &t.xml},
                  .rez = QStringLiteral("ANALIZEHC.rez"),
                  .naslov = QStringLiteral("ANALIZE MED.PODATKOV (PR908CXR,I_XML_X03)")}))
        return r.zavrni({&t.t908, &t.xml}, QStringLiteral("MEDANALIZE"), false);
    // The field type and file name come from the opened table, so this has to follow a successful
    // zacni().
    TXBase &tXml = c.taDBF(t.xml.dbf);
    const int xmlPolje = tXml.GetFieldNumberFromName("XML__003");
    const bool memoPolje = xmlPolje > 0 && tXml.GetFieldTypeChar(xmlPolje) == 'M';
    // Three cases: an M field in a file marked for memo is read from the .DBT, an M field in an
    // unmarked file counts as cut off, and another field type is read directly.
    t.memo = memoPolje && imaMemoDatoteko(QString::fromStdString(tXml.Filename()));
    t.odrezano = memoPolje && !t.memo;
    if (t.memo) {
        const QString napaka = neberljivMemo(tXml);
        if (!napaka.isEmpty()) {
            // Refused whole: nothing was written, and the run says why.
            r.stej(t.xml, &StevciTabele::napak);
            r.vrstica(QStringLiteral("NAPAKA XML : ") + napaka);
            c.ui.inform(QStringLiteral("NAPAKA pri branju memo datoteke, nič ni osveženo:") + c.st.p_crlf + napaka);
            KonecOsvezevanja k;
            k.vrsta = QStringLiteral("MEDANALIZE");
            k.napakaText = QStringLiteral("NAPAKA pri osveževanju ANALIZ MEDICINSKIH ANALIZ!");
            k.zPopravki = false;
            k.brezSprememb = QStringLiteral("Konec osveževanja !");
            return r.koncaj({&t.t908, &t.xml}, k);
        }
    }
    r.pripravi({&t.t908, &t.xml});
    // Walks PR908CXR alone; an XML record is reached through the analysis that names it.
    r.tabela(t.t908);

    KonecOsvezevanja k;
    k.vrsta = QStringLiteral("MEDANALIZE");
    k.napakaText = QStringLiteral("NAPAKA pri osveževanju ANALIZ MEDICINSKIH ANALIZ!");
    // Makes koncajOsvezevanje() show the error text with c.ui.inform() instead of c.infoMessage().
    k.napakaVedno = true;
    k.zPopravki = false;
    k.konecText = samoPreveri ? QStringLiteral("Konec preverjanja DEFINICIJ ANALIZ MED.PODATKOV ")
                              : QStringLiteral("Konec osveževanja DEFINICIJ ANALIZ MED.PODATKOV ");
    k.brezSprememb = QStringLiteral("Konec osveževanja !");
    return r.koncaj({&t.t908, &t.xml}, k);
}

} // namespace vesk::qmt
