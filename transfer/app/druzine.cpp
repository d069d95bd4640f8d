/*
 * Helpers shared by the code that prepares DBF files from the database and refreshes a schema from
 * them. One group reads and writes DBF fields and collects values that did not fit; another turns
 * field texts into values for binding, with blanks becoming NULL. The rest sets up and runs
 * queries, opens groups of tables, and turns exceptions into messages and return values.
 * koncajOsvezevanje() closes a refresh by writing the log, storing the result flag and offering
 * the result file.
 */
#include "transfer/app/druzine.h"

#include "transfer/dbf/dbfValues.h"

#include <QFileInfo>

namespace vesk::qmt {

// The text is interpreted by field type. The view may point into scratch or typed, so both must
// live until the QString has been made from it.
QString polje(const TXBase &t, const char *name)
{
    const int no = t.GetFieldNumberFromName(name);
    if (no < 1)
        return QString::fromStdString(t.GetFieldByName(name)); // the engine's error of a missing field
    std::string scratch, typed;
    const std::string_view text = dbfv::typedText(t.GetFieldTypeChar(no), t.GetFieldView(no, scratch), typed);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void zapisiPolje(TXBase &t, const char *name, const QString &value) { t.PutFieldByName(name, value.toStdString()); }

// Writes first, then reads the field back to see what was kept. "ABCDEF" in a C field of size 4
// comes back as "ABCD", and a line saying 6 characters against 4 is added to odrezane. Without a
// list the check is skipped.
void zapisiPolje(TXBase &t, const char *name, const QString &value, const QString &vrstica, QStringList *odrezane)
{
    zapisiPolje(t, name, value);
    const int no = t.GetFieldNumberFromName(name);
    if (!odrezane || no < 1)
        return;
    // A text field keeps its leading blanks, a number field is aligned: what
    // counts is whether the field holds the whole value (in its code page too).
    const char type = t.GetFieldTypeChar(no);
    if (type != 'C' && type != 'N')
        return;
    // Trailing blanks are dropped before the comparison, so that "ABC  " stored as "ABC" is not
    // reported as cut off.
    QString v = type == 'N' ? value.trimmed() : value;
    while (!v.isEmpty() && v.back() <= QLatin1Char(' '))
        v.chop(1);
    const QString stored = QString::fromStdString(t.GetFieldByNumber(no));
    if ((type == 'N' ? stored.trimmed() : stored) == v)
        return;
    // Named as the file will be called, not as the copy being filled aside ("~").
    QString ime = QFileInfo(QString::fromStdString(t.Filename())).completeBaseName();
    if (ime.startsWith(QLatin1Char('~')))
        ime.remove(0, 1);
    *odrezane << QStringLiteral("%1 %2: %3 ima %4 znakov, polje DBF %5")
                     .arg(ime, vrstica, QString::fromLatin1(name))
                     .arg(v.size())
                     .arg(t.GetFieldSize(no));
}

// A field of type D gets the date text unchanged; for other types it is first converted by
// datumZaDBF().
void zapisiDatum(TXBase &t, const char *name, const QString &datum)
{
    const int no = t.GetFieldNumberFromName(name);
    zapisiPolje(t, name, no > 0 && t.GetFieldTypeChar(no) == 'D' ? datum : datumZaDBF(datum));
}

// Appends one record marked "*" for update. The first name in fields also identifies the row in
// the reports of cut-off values, so the key belongs there.
void prepisiZaPopravek(TXBase &t, db::TOracleQuery &q, std::span<const char *const> fields, QStringList *odrezane)
{
    t.AppendBlank();
    zapisiPolje(t, "POPRAVI", QStringLiteral("*"));
    const QString vrstica = fields.empty() ? QString() : q.FieldAsString(QString::fromLatin1(fields[0]));
    for (const char *f : fields)
        zapisiPolje(t, f, q.FieldAsString(QString::fromLatin1(f)), vrstica, odrezane);
    t.Post();
}

// Runs delo and turns a std::exception into a message and false. The tables are closed before the
// message appears. The caller must not commit its new files after false.
bool pripraviVarno(QmtContext &c, const QString &kaj, const std::function<void()> &delo)
{
    try {
        delo();
        return true;
    } catch (const std::exception &e) {
        c.zapriTabele();
        c.ui.inform(QStringLiteral("NAPAKA pri pripravi ") + kaj + QStringLiteral(", datoteke so ostale nespremenjene:") +
                    c.st.p_crlf + db::errorText(e));
        return false;
    }
}

void porociOdrezane(QmtContext &c, const QStringList &odrezane)
{
    if (odrezane.isEmpty())
        return;
    c.ui.inform(QStringLiteral("NAPAKA: %1 vrednosti je daljših od polj DBF in so odrezane:").arg(odrezane.size()) +
                c.st.p_crlf + odrezane.join(c.st.p_crlf));
}

QStringList datotekeShrambe(const QmtContext &c, std::span<const char *const> imena)
{
    QStringList r;
    for (const char *ime : imena)
        r << c.st.currSaveDir + QString::fromLatin1(ime);
    return r;
}

// Blank text becomes a null value. Text that is not a whole number is passed on as text, not
// turned into 0.
QVariant celoStevilo(const QString &text)
{
    QString s = text.trimmed();
    std::string canonical;
    const dbfv::Read r = dbfv::readNumber(s.toStdString(), canonical);
    if (r == dbfv::Read::Null)  // blank, or "*" only as other dBase tools write NULL
        return {};
    if (r == dbfv::Read::Value)
        s = QString::fromStdString(canonical);
    bool ok = false;
    qlonglong v = s.toLongLong(&ok);
    return ok ? QVariant(v) : QVariant(s);
}

QVariant realnoStevilo(const QString &text)
{
    QString s = text.trimmed();
    std::string canonical;
    const dbfv::Read r = dbfv::readNumber(s.toStdString(), canonical);
    if (r == dbfv::Read::Null)  // blank, or "*" only as other dBase tools write NULL
        return {};
    if (r == dbfv::Read::Value)
        s = QString::fromStdString(canonical);
    bool ok = false;
    // A decimal comma is accepted: "3,5" gives 3.5. The replacement is made on a copy, so text
    // that still fails to convert keeps its comma.
    double v = QString(s).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? QVariant(v) : QVariant(s);
}

// Empty text becomes a null value, while text of blanks alone stays text.
QVariant besedilo(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// Old variables are removed before the new ones are declared, so one query object can be reused
// for different statements.
void pripravi(QmtContext &c, db::TOracleQuery &q, const QString &sql,
              std::initializer_list<std::pair<const char *, db::TOracleType>> vars)
{
    q.Session = &c.session;
    q.SQL = c.zamenjave(sql);
    q.DeleteVariables();
    for (const auto &v : vars)
        q.DeclareVariable(QString::fromLatin1(v.first), v.second);
}

// Any answer other than Yes means stop.
bool nadaljujPoNapaki(QmtContext &c, const QString &text, TMsgDlgType type)
{
    return c.ui.ask(text, type, msgButtons({mbYes, mbNo})) == mrYes;
}

bool datotekaObstaja(QmtContext &c, const QString &name)
{
    QString path = c.st.currSaveDir + name;
    if (QFileInfo::exists(QmtContext::dbfPath(path)))
        return true;
    c.ui.inform(QStringLiteral("Datoteka ") + path + QStringLiteral(" ne obstaja"));
    return false;
}

// Returns the flag that is also stored: "D" when the refresh had an error, otherwise "N".
QString koncajOsvezevanje(QmtContext &c, ResultFile &rez, const KonecOsvezevanja &k)
{
    QString flag = QStringLiteral("N");
    if (k.napaka) {
        if (k.napakaVedno)
            c.ui.inform(k.napakaText);
        else
            c.infoMessage(k.napakaText);
        flag = QStringLiteral("D");
    }
    c.st.meDyn = refreshLogLines(c.st.currUser, k.log, k.zPopravki);
    c.DajVLog();
    // The name is taken before the result file is closed, and the file is closed before it is
    // offered to the user.
    const QString file = rez.fileName();
    rez.close();
    try {
        // A database error while storing the flag is shown, but the refresh still finishes and
        // returns the same flag.
        c.shranivVESKQMT(k.vrsta, flag);
    } catch (const db::EOracleError &e) {
        c.ui.inform(e.Message());
    }
    // With changes the result file is offered; without them a message appears unless pAutomatika
    // is set.
    if (k.spremenjeno)
        offerResultFile(c, k.konecText, file);
    else if (!c.st.pAutomatika)
        c.ui.inform(k.brezSprememb);
    return flag;
}

} // namespace vesk::qmt

#include "common/qtext.h"

#include <QDir>
#include <QFile>

namespace vesk::qmt {

// Each statement is its own transaction, committed or rolled back at once. nadaljuj is set to
// false when the user declines and is never set to true here, so the caller must start it as true.
// The result is false after an error even if the user chose to continue.
bool izvediInPotrdi(QmtContext &c, db::TOracleQuery &q, Stevec &napak, const QString &polje,
                    const QString &vprasanje, bool &nadaljuj, QStringList *memo)
{
    try {
        c.beforeWrite();
        q.Execute();
        c.session.Commit();
        return true;
    } catch (const db::EOracleError &e) {
        c.session.Rollback();
        napak.dodaj();
        c.ui.progress(polje, napak.text);
        const QString text = vprasanje + e.Message();
        if (!nadaljujPoNapaki(c, text, mtWarning))
            nadaljuj = false;
        if (memo)
            *memo << text;
        return false;
    }
}

// The files take consecutive table slots: prvi = 3 with two names uses 3 and 4. Each slot is
// closed before it gets its new file name. With prazni the table is emptied, so its existing
// records are lost.
void odpriDBFDruzine(QmtContext &c, int prvi, std::span<const char *const> datoteke, bool prazni)
{
    for (const char *ime : datoteke) {
        TXBase &t = c.taDBF(prvi++);
        t.Close();
        t.SetFilename(QmtContext::dbfPath(c.st.currSaveDir + QString::fromLatin1(ime)).toStdString());
        t.Open();
        if (prazni)
            t.DBFZap(0);
        t.GotoBOF();
    }
}

// A relative name is placed in the current directory, and an existing file is overwritten. Each
// line ends in CR LF, the last one too; a short write gives false.
bool shraniVrstice(const QString &fileName, const QStringList &lines)
{
    QFile f(QDir::current().filePath(fileName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray out;
    for (const QString &l : lines)
        out += toAnsi(l) + "\r\n";
    return f.write(out) == out.size();
}

// Expects a query whose first column is the key. Both no row and a NULL, as max() gives on an
// empty table, yield manjka. The query is closed again, ready for the next run.
qlonglong prviKljuc(db::TOracleQuery &q, qlonglong manjka)
{
    q.Execute();
    qlonglong r = q.Eof() || q.FieldIsNull(0) ? manjka : q.FieldAsInteger(0);
    q.Close();
    return r;
}

} // namespace vesk::qmt
