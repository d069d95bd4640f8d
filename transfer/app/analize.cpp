#include "transfer/app/analize.h"

#include "transfer/app/druzine.h"

#include <QFile>
#include <QFileInfo>

namespace vesk::qmt {

using namespace db;

QString pogojAnaliz(const QString &filter)
{
    const QString f = filter.trimmed();
    if (f.isEmpty() || f == QLatin1String("%"))
        return {};
    QStringList items;
    for (QString item : f.split(QLatin1Char(','))) {
        item = item.trimmed();
        if (item.size() >= 2 && item.startsWith(QLatin1Char('\'')) && item.endsWith(QLatin1Char('\'')))
            item = item.mid(1, item.size() - 2);
        items << QLatin1Char('\'') + sqlLiteral(item) + QLatin1Char('\'');
    }
    return QStringLiteral("code_908 in (") + items.join(QLatin1Char(',')) + QStringLiteral(") and");
}

namespace {
bool imaMemoDatoteko(const QString &dbfPath)
{
    QFile f(dbfPath);
    char v = 0;
    return f.open(QIODevice::ReadOnly) && f.getChar(&v) && (quint8(v) == 0x83 || quint8(v) == 0x84);
}
} // namespace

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
    const int headerLen = quint8(head[8]) | (quint8(head[9]) << 8);
    QByteArray fields = f.read(headerLen - 32);
    bool memo = false;
    for (int i = 0; i + 32 <= fields.size() && fields[i] != '\r'; i += 32)
        memo = memo || fields[i + 11] == 'M';
    const quint32 records = quint8(head[4]) | (quint8(head[5]) << 8) | (quint8(head[6]) << 16) | (quint32(quint8(head[7])) << 24);
    if (!memo || records != 0)
        return false;
    QFileInfo fi(dbfPath);
    QFile dbt(fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".DBT"));
    if (!dbt.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray h(512, '\0');
    h[0] = 1; // the next free block
    if (dbt.write(h) != h.size())
        return false;
    dbt.close();
    f.seek(0);
    return f.putChar(char(0x83));
}

void prepareMedicalAnalyses(QmtContext &c, const AnalizePriprava &p)
{
    TXBase &t908 = c.taDBF(0), &tXml = c.taDBF(2);
    t908.Close();
    tXml.Close();
    if (!generirajDBF(c, QStringLiteral("TLVR"), QStringLiteral("PR908CXR")) ||
        !generirajDBF(c, QStringLiteral("TLVR"), QStringLiteral("I_XML_X03")))
        return;
    zagotoviMemo(QmtContext::dbfPath(c.st.currSaveDir + QStringLiteral("I_XML_X03")));
    if (!c.openSavedDbf(t908, QStringLiteral("PR908CXR"), QString()) ||
        !c.openSavedDbf(tXml, QStringLiteral("I_XML_X03"), QString()))
        return;
    c.ui.processEvents();
    c.ui.progress(QStringLiteral("edAHC908"), QString());
    c.ui.progress(QStringLiteral("edAHCXML"), QString());
    const QString oznaka = p.tudiUpdate ? QStringLiteral("*") : QString();
    const int xmlPolje = tXml.GetFieldNumberFromName("XML__003");
    const bool memo = xmlPolje > 0 && tXml.GetFieldTypeChar(xmlPolje) == 'M' &&
                      imaMemoDatoteko(QString::fromStdString(tXml.Filename()));

    TOracleQuery an(&c.session), xml(&c.session);
    an.SQL = QStringLiteral("select cxr.*,hc.code_055 from tlvr.pr908cxr cxr, tlvr.ka055hc0 hc where ") + pogojAnaliz(p.filter) +
             QStringLiteral(" stat_908='1' and code_908 IS NOT NULL  and hc.sifra055=cxr.sifra055 order by sifra908");
    xml.SQL = QStringLiteral("select * from tlvr.i_xml_x03 where sifrax03=:sifrax03 and stat_x03='1' ");
    xml.DeclareVariable(QStringLiteral("sifrax03"), otInteger);
    auto brezPik = [](const QString &s) { return QString(s).remove(QLatin1Char('.')); };
    int n908 = 0, nXml = 0;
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
    t908.Close();
    tXml.Close();
}

namespace {
QVariant datum(const QString &dbfText)
{
    if (dbfText.trimmed().isEmpty())
        return {};
    return datumZaBazo(dbfText.trimmed());
}
} // namespace

QString refreshMedicalAnalyses(QmtContext &c, bool samoPreveri)
{
    c.uraStart();
    TXBase &t908 = c.taDBF(0), &tXml = c.taDBF(2);
    if (!c.openSavedDbf(t908, QStringLiteral("PR908CXR"), QString()) ||
        !c.openSavedDbf(tXml, QStringLiteral("I_XML_X03"), QStringLiteral("SIFRAX03")))
        return QStringLiteral("N");
    c.st.pKonec = false;
    bool nadaljuj = true, spremenjeno = false;
    ResultFile rez;
    rez.create(c, QStringLiteral("OBR.rez"));
    rez.writeLine(QStringLiteral("ANALIZE MED.PODATKOV (PR908CXR,I_XML_X03)"));
    StevciTabele s908, sXml;
    for (const char *t : {"908", "XML"})
        for (const char *f : {"Novih", "Vseh", "Nap", "Popr"})
            c.ui.progress(QStringLiteral("ed") + QString::fromLatin1(t) + QString::fromLatin1(f), QString());
    auto show = [&](const char *t, const char *f, const Stevec &s) {
        c.ui.progress(QStringLiteral("ed") + QString::fromLatin1(t) + QString::fromLatin1(f), s.text);
    };
    c.ui.processEvents();
    const int xmlPolje = tXml.GetFieldNumberFromName("XML__003");
    const bool memo = xmlPolje > 0 && tXml.GetFieldTypeChar(xmlPolje) == 'M' &&
                      imaMemoDatoteko(QString::fromStdString(tXml.Filename()));
    // A memo field without its memo file holds only the last characters of the text.
    const bool odrezano = xmlPolje > 0 && tXml.GetFieldTypeChar(xmlPolje) == 'M' && !memo;

    TOracleQuery najdi, enota, ins908, upd908, insXml, updXml, k908, kXml;
    pripravi(c, najdi, QStringLiteral("select sifra908,sifrax03 from tlvr.pr908cxr where code_908=:code_908 and stat_908='1' "),
             {{"code_908", otString}});
    pripravi(c, enota, QStringLiteral("select sifra055 from tlvr.ka055hc0 where code_055=:code_055"), {{"code_055", otString}});
    pripravi(c, ins908,
             QStringLiteral("insert into tlvr.pr908cxr (SIFRA908,SIFRA055,SIFRAX03,DESC_908,TYPE_908,FILTR908,DATE_908,STAT_908,DATUMIPL,USER_IPL,CODE_908)  "
                            "values(:SIFRA908,:SIFRA055,:SIFRAX03,:DESC_908,:TYPE_908,:FILTR908,:DATE_908,'1',:DATUMIPL,:USER_IPL,:CODE_908) "),
             {{"SIFRA908", otInteger}, {"SIFRA055", otInteger}, {"SIFRAX03", otInteger}, {"DESC_908", otString},
              {"TYPE_908", otString}, {"FILTR908", otString}, {"DATE_908", otDate}, {"DATUMIPL", otDate},
              {"USER_IPL", otString}, {"CODE_908", otString}});
    pripravi(c, upd908,
             QStringLiteral("update tlvr.pr908cxr set DESC_908=:DESC_908,TYPE_908=:TYPE_908,FILTR908=:FILTR908,DATE_908=:DATE_908,"
                            "DATUMIPL=:DATUMIPL,USER_IPL=:USER_IPL     where sifra908=:sifra908"),
             {{"DESC_908", otString}, {"TYPE_908", otString}, {"FILTR908", otString}, {"DATE_908", otDate},
              {"DATUMIPL", otDate}, {"USER_IPL", otString}, {"sifra908", otInteger}});
    // The text is bound whole; the layer passes it as a character large object.
    pripravi(c, insXml,
             QStringLiteral("insert into tlvr.i_xml_x03 ( SIFRAX03, TYPE_X03, XML__003, STAT_X03,DATUMIPL, USER_IPL) "
                            "values (:SIFRAX03,:TYPE_X03,:XML__003,'1'    ,:DATUMIPL,:USER_IPL)"),
             {{"SIFRAX03", otInteger}, {"TYPE_X03", otString}, {"XML__003", otCLOB}, {"DATUMIPL", otDate},
              {"USER_IPL", otString}});
    pripravi(c, updXml,
             QStringLiteral("update tlvr.i_xml_x03 set TYPE_X03=:TYPE_X03, XML__003=:XML__003,DATUMIPL=:DATUMIPL, "
                            "USER_IPL=:USER_IPL    where sifrax03=:sifrax03"),
             {{"TYPE_X03", otString}, {"XML__003", otCLOB}, {"DATUMIPL", otDate}, {"USER_IPL", otString},
              {"sifrax03", otInteger}});
    pripravi(c, k908, QStringLiteral("begin :naslednji:=tlvr.getSequence('PR908CXR'); end;"), {{"naslednji", otInteger}});
    pripravi(c, kXml, QStringLiteral("begin :naslednji:=tlvr.getSequence('I_XML_X03'); end;"), {{"naslednji", otInteger}});

    auto write = [&](TOracleQuery &q, Stevec &err, const char *t) {
        return izvediInPotrdi(c, q, err, QStringLiteral("ed") + QString::fromLatin1(t) + QStringLiteral("Nap"), QString(),
                              nadaljuj);
    };
    auto xmlBesedilo = [&]() {
        if (!memo)
            return polje(tXml, "XML__003");
        const uint block = polje(tXml, "XML__003").trimmed().toUInt();
        return block == 0 ? QString() : QString::fromStdString(tXml.GetMemoData(block));
    };
    auto setXml = [&](TOracleQuery &q) {
        q.SetVariable(QStringLiteral("TYPE_X03"), besedilo(polje(tXml, "TYPE_X03")));
        q.SetVariable(QStringLiteral("XML__003"), besedilo(xmlBesedilo()));
        q.SetVariable(QStringLiteral("DATUMIPL"), datum(polje(tXml, "DATUMIPL")));
        q.SetVariable(QStringLiteral("USER_IPL"), besedilo(polje(tXml, "USER_IPL")));
    };
    auto set908 = [&](TOracleQuery &q) {
        for (const char *f : {"DESC_908", "TYPE_908", "FILTR908", "USER_IPL"})
            q.SetVariable(QString::fromLatin1(f), besedilo(polje(t908, f)));
        q.SetVariable(QStringLiteral("DATE_908"), datum(polje(t908, "DATE_908")));
        q.SetVariable(QStringLiteral("DATUMIPL"), datum(polje(t908, "DATUMIPL")));
    };

    int vseh = 0;
    t908.GotoBOF();
    while (!t908.Eof() && nadaljuj && !c.stopRequested()) {
        ++vseh;
        c.ui.progress(QStringLiteral("ed908Vseh"), QString::number(vseh));
        c.ui.progress(QStringLiteral("edXMLVseh"), QString::number(vseh));
        const QString code = polje(t908, "CODE_908"), enotaCode = polje(t908, "CODE_055");
        najdi.SetVariable(QStringLiteral("code_908"), code);
        najdi.Execute();
        const bool obstaja = !najdi.Eof();
        const qlonglong sifra908 = obstaja ? najdi.FieldAsInteger(QStringLiteral("SIFRA908")) : 0;
        const qlonglong sifrax03 = obstaja ? najdi.FieldAsInteger(QStringLiteral("SIFRAX03")) : 0;
        najdi.Close();
        enota.SetVariable(QStringLiteral("code_055"), enotaCode);
        enota.Execute();
        const qlonglong sifra055 = enota.Eof() ? 0 : enota.FieldAsInteger(QStringLiteral("SIFRA055"));
        enota.Close();
        const bool imaXml = tXml.Seek(polje(t908, "SIFRAX03").toStdString(), true) >= 0;
        if (imaXml && sifra055 != 0) {
            spremenjeno = true;
            auto odrezanXml = [&]() {
                sXml.napak.dodaj();
                show("XML", "Nap", sXml.napak);
                rez.writeLine(QStringLiteral("NAPAKA XML : ") + code);
            };
            if (obstaja) {
                s908.popr.dodaj();
                show("908", "Popr", s908.popr);
                sXml.popr.dodaj();
                show("XML", "Popr", sXml.popr);
                if (!samoPreveri && polje(t908, "POPRAVI") == QLatin1String("*")) {
                    set908(upd908);
                    upd908.SetVariable(QStringLiteral("sifra908"), sifra908);
                    bool ok = write(upd908, s908.napak, "908");
                    rez.writeLine(QStringLiteral("POPR : ") + code + (ok ? QString() : QStringLiteral(" ")));
                    if (odrezano) {
                        odrezanXml();
                    } else {
                        setXml(updXml);
                        updXml.SetVariable(QStringLiteral("sifrax03"), sifrax03);
                        write(updXml, sXml.napak, "XML");
                    }
                }
            } else {
                sXml.novih.dodaj();
                show("XML", "Novih", sXml.novih);
                if (!samoPreveri) {
                    if (odrezano) {
                        odrezanXml();
                    } else {
                        k908.Execute();
                        const QVariant nov908 = k908.GetVariable(QStringLiteral("naslednji"));
                        kXml.Execute();
                        const QVariant novX03 = kXml.GetVariable(QStringLiteral("naslednji"));
                        setXml(insXml);
                        insXml.SetVariable(QStringLiteral("SIFRAX03"), novX03);
                        if (write(insXml, sXml.napak, "XML")) {
                            s908.novih.dodaj();
                            show("908", "Novih", s908.novih);
                            set908(ins908);
                            ins908.SetVariable(QStringLiteral("SIFRA908"), nov908);
                            ins908.SetVariable(QStringLiteral("SIFRA055"), sifra055);
                            ins908.SetVariable(QStringLiteral("SIFRAX03"), novX03);
                            ins908.SetVariable(QStringLiteral("CODE_908"), besedilo(code));
                            bool ok = write(ins908, s908.napak, "908");
                            rez.writeLine(QStringLiteral("NOVO : ") + enotaCode + (ok ? QString() : QStringLiteral(" ")));
                        }
                    }
                }
            }
        }
        t908.GotoNext();
    }

    KonecOsvezevanja k;
    k.vrsta = QStringLiteral("MEDANALIZE");
    k.napaka = !s908.napak.text.isEmpty() || !sXml.napak.text.isEmpty();
    k.napakaText = QStringLiteral("NAPAKA pri osveževanju ANALIZ MEDICINSKIH ANALIZ!");
    k.napakaVedno = true;
    k.log = {{QStringLiteral("PR908CXR"), s908.novih.text, QString(), s908.napak.text},
             {QStringLiteral("I_XML_X03"), sXml.novih.text, QString(), sXml.napak.text}};
    k.zPopravki = false;
    k.spremenjeno = spremenjeno;
    k.konecText = samoPreveri ? QStringLiteral("Konec preverjanja DEFINICIJ ANALIZ MED.PODATKOV ")
                              : QStringLiteral("Konec osveževanja DEFINICIJ ANALIZ MED.PODATKOV ");
    k.brezSprememb = QStringLiteral("Konec osveževanja !");
    QString flag = koncajOsvezevanje(c, rez, k);
    t908.Close();
    tXml.Close();
    return flag;
}

} // namespace vesk::qmt
