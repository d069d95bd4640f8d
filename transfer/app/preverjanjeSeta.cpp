/*
 * Checks an open DBF table step by step and answers with the first fault as a message, or with an
 * empty text when it finds none. preveriDBF compares the file's length with its header, then looks
 * at the needed fields and their types, then at the memo layout, and only after that reads
 * records. Within a record the bytes are checked as text before beriKot tries the values, so a
 * number or date is parsed from text already found valid. The list of field numbers and kinds
 * built during the shape check drives the value check.
 */
#include "transfer/app/preverjanjeSeta.h"

#include "transfer/dbf/dbfValues.h"
#include "transfer/dbf/xbase.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QTime>

namespace vesk {

namespace {

QString imeDatoteke(const TXBase &t)
{
    return QDir::toNativeSeparators(QString::fromStdString(t.Filename()));
}

bool jeDatum(const QString &text)
{
    // "DD.MM.YYYY" or "DDMMYYYY" (the program's text fields), a time optionally after it.
    static const QRegularExpression re(QStringLiteral("^(\\d\\d)\\.?(\\d\\d)\\.?(\\d{4})(?: (\\d\\d):(\\d\\d)(?::(\\d\\d))?)?$"));
    // The two dots are optional independently of each other, so the pattern settles the digits'
    // places and nothing about their ranges. "31.02.2024" matches here and is refused by QDate
    // below.
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    if (!QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()).isValid())
        return false;
    // A missing time is fine, and missing seconds count as 0: "05.03.2024 14:30" is tested as
    // 14:30:00. An hour of 24 is refused by QTime.
    return m.captured(4).isEmpty() ||
           QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt()).isValid();
}

QString imeKodneStrani(CodePage cp)
{
    switch (cp) {
    case CodePage::Windows1250: return QStringLiteral("windows-1250");
    case CodePage::Windows1252: return QStringLiteral("windows-1252");
    case CodePage::Latin1: return QStringLiteral("ISO-8859-1");
    case CodePage::Utf8: return QStringLiteral("UTF-8");
    }
    // Reached for a value outside the listed ones; the message then shows empty parentheses.
    return QString();
}

const char *opisVrste(VrstaPolja v)
{
    switch (v) {
    case VrstaPolja::Stevilo: return "številka";
    case VrstaPolja::Celo: return "celo število";
    case VrstaPolja::Datum: return "datum";
    default: return "besedilo";
    }
}

// A field of this type can carry a value of that kind.
bool uporabenTip(char tip, VrstaPolja v)
{
    // A date may stand in a C or D field but not in a numeric one, and a number never in a D
    // field. Logical and memo fields serve only where plain text is asked for.
    switch (v) {
    case VrstaPolja::Stevilo:
    case VrstaPolja::Celo: return tip == 'C' || tip == 'N' || tip == 'F';
    case VrstaPolja::Datum: return tip == 'C' || tip == 'D';
    default: return tip == 'C' || tip == 'N' || tip == 'F' || tip == 'D' || tip == 'L' || tip == 'M';
    }
}

} // namespace

bool beriKot(VrstaPolja v, const QString &text)
{
    const QString t = text.trimmed();
    // Blank passes for every kind, so a caller that needs a filled field must test that itself.
    if (t.isEmpty())
        return true;
    std::string canonical;
    switch (v) {
    case VrstaPolja::Stevilo: {
        // Tried first as written. Only a text refused here gets the second try with a decimal
        // comma, and only when it holds exactly one: "12,5" is retried as "12.5".
        if (dbfv::readNumber(t.toStdString(), canonical) != dbfv::Read::Invalid)
            return true;
        // A copy, because replace changes the string in place.
        QString pika = t;
        return t.count(QLatin1Char(',')) == 1 &&
               dbfv::readNumber(pika.replace(QLatin1Char(','), QLatin1Char('.')).toStdString(), canonical) ==
                   dbfv::Read::Value;
    }
    // There is no second try with a comma here. Wholeness is judged on the canonical form that
    // readNumber fills in, not on the typed text.
    case VrstaPolja::Celo:
        return dbfv::readNumber(t.toStdString(), canonical) != dbfv::Read::Invalid &&
               canonical.find('.') == std::string::npos;
    case VrstaPolja::Datum: return jeDatum(t);
    default: return true;
    }
}

QString preveriDBF(TXBase &t, const std::vector<PotrebnoPolje> &polja)
{
    const QString ime = imeDatoteke(t);
    // The header's count against the file's length: no record past the count.
    const std::uint64_t dolzina = t.HeaderLength() + std::uint64_t(t.RecordCount()) * std::uint64_t(t.RecordLength());
    // Less than one record's length of extra bytes is tolerated, such as an end-of-file mark. With
    // a header of 97 bytes and 10 records of 20, 298 bytes pass; 317 are refused, and the message
    // gives (317 - 97) / 20 = 11 stored records.
    if (t.RecordLength() > 0 && t.FileLength() >= dolzina + std::uint64_t(t.RecordLength()))
        return QStringLiteral("%1: glava šteje %2 zapisov, datoteka jih hrani %3 (dolžina %4 bajtov)")
            .arg(ime)
            .arg(t.RecordCount())
            .arg((t.FileLength() - t.HeaderLength()) / std::uint64_t(t.RecordLength()))
            .arg(t.FileLength());

    // Field numbers with the kind to be read, so the record loop need not look up names again.
    // Plain text fields are left out because the byte check already covers them.
    std::vector<std::pair<int, VrstaPolja>> brati;
    for (const PotrebnoPolje &p : polja) {
        const int no = t.GetFieldNumberFromName(p.ime.toStdString());
        if (no < 1)
            return QStringLiteral("%1: manjka polje %2").arg(ime, p.ime);
        const char tip = t.GetFieldTypeChar(no);
        if (!uporabenTip(tip, p.vrsta))
            return QStringLiteral("%1: polje %2 je tipa %3, ne more hraniti: %4")
                .arg(ime, p.ime, QString(QLatin1Char(tip)), QString::fromUtf8(opisVrste(p.vrsta)));
        if (p.vrsta != VrstaPolja::Besedilo)
            brati.emplace_back(no, p.vrsta);
    }
    bool memo = false;
    for (int no = 1; no <= t.FieldCount(); ++no)
        memo = memo || t.GetFieldTypeChar(no) == 'M';
    // dBase IV and later keep their memos in another layout than dBase III.
    if (memo && t.Version() != 0x83 && t.Version() != 0x03)
        return QStringLiteral("%1: memo polj datoteke z različico 0x%2 (dBase IV ali novejši) ne berem; "
                              "pričakujem dBase III (0x83) z datoteko .DBT")
            .arg(ime, QString::number(t.Version(), 16).toUpper().rightJustified(2, QLatin1Char('0')));

    // Deleted records are passed over, so a bad value in one does not refuse the set. The caller's
    // setting is kept here and put back after the pass.
    const bool preskoci = t.SkipDeleted();
    t.SetSkipDeleted(true);
    QString napaka;
    // A read error inside the pass becomes the returned message, so the caller gets a refusal
    // naming the file and the skip setting is still restored.
    try {
        for (t.GotoBOF(); !t.Eof() && napaka.isEmpty(); t.GotoNext()) {
            for (int no = 1; no <= t.FieldCount() && napaka.isEmpty(); ++no) {
                const char tip = t.GetFieldTypeChar(no);
                if (tip == 'M') {
                    // Only a table with a memo file holds memo texts; a lone M field is read as it stands.
                    if (t.Version() == 0x83 && !t.ValidText(t.GetMemoField(no)))
                        napaka = QStringLiteral("%1: zapis %2, memo polja %3 ni besedilo kodne strani tabele (%4)")
                                     .arg(ime)
                                     .arg(t.Recno())
                                     .arg(QString::fromStdString(t.GetFieldName(no)), imeKodneStrani(t.FileCodePage()));
                    // The record's own bytes of a memo field are a reference into the memo file,
                    // not text, so they skip the byte check below.
                    continue;
                }
                if (!t.ValidText(t.GetFieldBytes(no)))
                    napaka = QStringLiteral("%1: zapis %2, polje %3 ni besedilo kodne strani tabele (%4)")
                                 .arg(ime)
                                 .arg(t.Recno())
                                 .arg(QString::fromStdString(t.GetFieldName(no)), imeKodneStrani(t.FileCodePage()));
            }
            for (const auto &[no, vrsta] : brati) {
                // Keeps the first fault: without this stop, a value check could overwrite the
                // message of the text check or of an earlier field.
                if (!napaka.isEmpty())
                    break;
                // Buffers for the views taken below; they must live until the text is copied into
                // v, since a view may point into them.
                std::string scratch, typed;
                const std::string_view text = dbfv::typedText(t.GetFieldTypeChar(no), t.GetFieldView(no, scratch), typed);
                const QString v = QString::fromUtf8(text.data(), qsizetype(text.size()));
                if (!beriKot(vrsta, v))
                    napaka = QStringLiteral("%1: zapis %2, polje %3 (\"%4\") ni %5")
                                 .arg(ime)
                                 .arg(t.Recno())
                                 .arg(QString::fromStdString(t.GetFieldName(no)), v.trimmed(),
                                      QString::fromUtf8(opisVrste(vrsta)));
            }
        }
    } catch (const std::exception &e) {
        napaka = ime + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
    t.SetSkipDeleted(preskoci);
    t.GotoBOF();
    return napaka;
}

} // namespace vesk
