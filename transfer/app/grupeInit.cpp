/*
 * Turns init text lines into blocks of group codes and activities, answers which block and which
 * activities apply to a code, and converts change dates between the database layout, the DBF
 * layout and a sortable one. The block lookups return references or pointers into the GrupeInit
 * that preberiInitGrupe builds, so it has to outlive them. datumZaPrimerjavo and datumZaBazo share
 * razcleniDatum, which accepts both layouts. povzetekGrup lays the counters of a refresh out as a
 * text table.
 */
#include "transfer/app/grupeInit.h"

#include "transfer/app/Dodatki.h"

namespace vesk::qmt {

// Lines "G1 STORITVE", "A1", "###", "G2", "A2" give count 1, entry 0 with G1, storitve and "A1,",
// entry 1 with G2 and "A2,", and seznam "G1,G2,".
GrupeInit preberiInitGrupe(const QStringList &lines)
{
    GrupeInit r;
    r.bloki.resize(1);
    bool glava = true;  // the next line is a head
    bool polja = false; // inside a "POLJA" section
    for (const QString &raw : lines) {
        QString t = trimBoth(raw);
        if (t == QLatin1String("###")) {
            if (r.count == GrupeInit::kMaxBlokov) {
                r.prevec = true;
                break;
            }
            ++r.count;
            r.bloki.emplace_back();
            glava = true;
            polja = false;
            continue;
        }
        // Taken anew for each line, since emplace_back may move the blocks.
        tipGrupaStr &b = r.bloki.back();
        if (glava) {
            qsizetype sp = t.indexOf(QLatin1Char(' '));
            b.grupa = sp < 0 ? t : t.left(sp);
            b.storitve = t.contains(QLatin1String("STORITVE"));
            r.seznam += b.grupa + QLatin1Char(',');
            glava = false;
            continue;
        }
        if (polja)
            continue;
        if (t == QLatin1String("POLJA")) {
            polja = true;
            continue;
        }
        if (t.isEmpty())
            continue;
        b.aktivnosti += t + QLatin1Char(',');
    }
    // A closing "###" with no head after it has opened an empty block; dropping it keeps bloki at
    // count + 1 entries.
    if (r.count > 0 && r.bloki.back().grupa.isEmpty()) {
        r.bloki.pop_back();
        --r.count;
    }
    return r;
}

const tipGrupaStr &blokGrupe(const GrupeInit &init, const QString &code)
{
    for (int i = 0; i < init.count; ++i)
        if (init.blok(i).grupa == code)
            return init.blok(i);
    return init.blok(init.count);
}

bool vseAktivnosti(const tipGrupaStr &blok)
{
    // The parser adds a comma to each line, so a lone "*" arrives as "*,"; "*,A1," is not a
    // wildcard.
    return blok.aktivnosti.isEmpty() || blok.aktivnosti == QLatin1String("*,");
}

bool vzemiAktivnost(const tipGrupaStr &blok, const QString &codeAktivnosti)
{
    return vseAktivnosti(blok) || blok.aktivnosti.contains(codeAktivnosti);
}

const tipGrupaStr *blokPalete(const GrupeInit &init, const QString &code)
{
    if (init.count == 0)
        return &init.blok(0);
    for (int i = 1; i <= init.count; ++i)
        if (init.blok(i).grupa == code)
            return &init.blok(i);
    return nullptr;
}

QString preberiInitGrupe023(const QStringList &lines)
{
    QString r = QStringLiteral(",");
    for (const QString &l : lines)
        r += trimBoth(l) + QLatin1Char(',');
    return r;
}

QString sqlLiteral(const QString &s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return r;
}

QString datumZaDBF(const QString &t)
{
    // "05.03.2024 14:30:00" becomes "05032024 14:30:00", and at midnight just "05032024".
    QString r = (t.size() > 10 && t.mid(11, 8) != QLatin1String("00:00:00")) ? t.left(19) : t.left(10);
    r.remove(QLatin1Char('.'));
    return r;
}

namespace {
// Day, month, year and time of either layout; false when the text is neither.
bool razcleniDatum(const QString &t, QString &d, QString &m, QString &y, QString &time)
{
    qsizetype timeAt;
    // The time starts behind the separator: position 11 after ten dotted characters, 9 after eight
    // digits. Testing the size first keeps the indexing within the text.
    if (t.size() >= 10 && t[2] == QLatin1Char('.') && t[5] == QLatin1Char('.')) {
        d = t.mid(0, 2), m = t.mid(3, 2), y = t.mid(6, 4);
        timeAt = 11;
    } else if (t.size() >= 8 && t[2].isDigit() && t[4].isDigit() && t[7].isDigit() &&
               (t.size() == 8 || t[8] == QLatin1Char(' '))) {
        d = t.mid(0, 2), m = t.mid(2, 2), y = t.mid(4, 4);
        timeAt = 9;
    } else {
        return false;
    }
    time = t.size() > timeAt ? t.mid(timeAt, 8) : QString();
    return true;
}
} // namespace

// With the year first, plain text comparison follows time: "05032024" gives "2024.03.05", which
// sorts before "2024.03.05 14:30:00". Empty text gives "..", which sorts before any year.
QString datumZaPrimerjavo(const QString &t)
{
    QString d, m, y, time;
    if (!razcleniDatum(t, d, m, y, time)) {
        // Neither layout: read it as the database's text would be read.
        QString r = t.mid(6, 4) + QLatin1Char('.') + t.mid(3, 2) + QLatin1Char('.') + t.mid(0, 2);
        if (t.size() > 10 && t.mid(11, 8) != QLatin1String("00:00:00"))
            r += t.mid(10, 9);
        return r;
    }
    QString r = y + QLatin1Char('.') + m + QLatin1Char('.') + d;
    if (!time.isEmpty() && time != QLatin1String("00:00:00"))
        r += QLatin1Char(' ') + time;
    return r;
}

QString datumZaBazo(const QString &t)
{
    QString d, m, y, time;
    if (!razcleniDatum(t, d, m, y, time))
        return t;
    return d + QLatin1Char('.') + m + QLatin1Char('.') + y + QLatin1Char(' ') +
           (time.isEmpty() ? QStringLiteral("00:00:00") : time);
}

QStringList preberiInit(const QString &path)
{
    QStringList lines;
    if (!loadTextLines(path, lines))
        lines.clear();
    return lines;
}

QString niclaZaPrazno(const QString &t) { return t.isEmpty() ? QStringLiteral("0") : t; }

} // namespace vesk::qmt

namespace vesk::qmt {

QString povzetekGrup(const std::vector<VrsticaPovzetka> &vrstice)
{
    const QString b16(16, QLatin1Char(' '));
    const QString crlf = QStringLiteral("\r\n");
    QString r = crlf + b16 + QStringLiteral("tabela\t             vseh\tnovih\tpopr\tnapak") + crlf;
    r += b16 + QString(94, QLatin1Char('-')) + crlf;
    // An error counter that was never shown leaves its column blank, while the other three show
    // "0".
    for (const VrsticaPovzetka &v : vrstice)
        r += b16 + v.oznaka + (v.dvaTaba ? QStringLiteral("\t\t") : QStringLiteral("\t")) +
             niclaZaPrazno(v.s->vseh.text) + QLatin1Char('\t') + niclaZaPrazno(v.s->novih.text) +
             QLatin1Char('\t') + niclaZaPrazno(v.s->popr.text) + QLatin1Char('\t') + v.s->napak.text + crlf;
    return r;
}

} // namespace vesk::qmt
