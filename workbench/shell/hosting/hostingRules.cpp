/*
 * Builds names, SQL texts and plans for hosted installations from plain values, and cuts trigger
 * statements out of import logs; nothing here runs a statement or keeps state between calls. User
 * names and passwords become part of the statement text, so jeIdentifikator is their gate, and the
 * builders of CREATE and ALTER USER expect callers to have used it. The script page's condition
 * instead carries its values as binds. Statement lists are in running order: a user or role is
 * created before anything is granted to it.
 */
#include "shell/hosting/hostingRules.h"

#include <QDate>

namespace vesk::hosting {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Dictionary names as they may stand in a statement: plain upper-case names as
// they are, anything else quoted.
QString imeObjekta(const QString &name)
{
    if (jeIdentifikator(name) && name == name.toUpper())
        return name;
    QString n = name;
    // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the quoted name
    // early.
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace

// Letters are tested by ASCII range, so a name with č is refused. The empty text is turned away
// first because the first character is read right after.
bool jeIdentifikator(const QString &text)
{
    if (text.isEmpty() || text.size() > 30)
        return false;
    const auto letter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    if (!letter(text[0]))
        return false;
    for (QChar c : text)
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'_' && c != u'$' && c != u'#')
            return false;
    return true;
}

QString napakaIdentifikatorja(const QString &what, const QString &text)
{
    if (jeIdentifikator(text))
        return {};
    return what + QStringLiteral(" \"") + text +
           QStringLiteral("\" ni dovoljen: le črke, številke, _, $ in # (začetek s črko, največ 30 znakov)");
}

// Highest index 7 gives 8, ZOZU8 twice and DEZA8. Full name and both passwords stay empty for the
// user to fill in.
Instalacija novaInstalacija(int highestIndex, const QString &highestInstance)
{
    Instalacija r;
    r.userIndex = highestIndex + 1;
    const QString n = QString::number(r.userIndex);
    r.instance = highestInstance;
    r.userName = QStringLiteral("ZOZU") + n;
    r.userTlvr = QStringLiteral("ZOZU") + n;
    r.userZentor = QStringLiteral("DEZA") + n;
    return r;
}

QString vlogaInstalacije(const QString &userTlvr)
{
    return QStringLiteral("G") + userTlvr.mid(1);
}

QString kopiranUporabnik(int userIndex, const QString &isecUser)
{
    return (QStringLiteral("i") + QString::number(userIndex) + isecUser).toUpper();
}

// User and password stand unquoted in the text, so both must have passed jeIdentifikator. The
// grants need the user made by the first statement.
QStringList stavkiShemskegaUporabnika(const QString &user, const QString &password)
{
    return {QStringLiteral("CREATE USER ") + user + QStringLiteral(" IDENTIFIED BY ") + password +
                QStringLiteral(" default tablespace tlvr_pr  temporary tablespace temp"),
            QStringLiteral("GRANT CONNECT,ZDR,DBA TO ") + user,
            QStringLiteral("GRANT EXECUTE ANY PROCEDURE,SELECT ANY DICTIONARY,SELECT ANY TABLE,UNLIMITED "
                           "TABLESPACE,UPDATE ANY TABLE,DELETE ANY TABLE, INSERT ANY TABLE, CREATE SEQUENCE, "
                           "DROP ANY SEQUENCE TO ") +
                user};
}

QStringList stavkiAplikacijskegaUporabnika(const QString &user)
{
    return {QStringLiteral("create user ") + user + QStringLiteral(" identified by ") + user +
                QStringLiteral(" default tablespace tlvr_pr  temporary tablespace temp"),
            QStringLiteral("grant connect to ") + user};
}

// A password counts as changed on any difference, letter case included. If only passZentor goes
// from A1 to B2, the list holds one statement, for userZentor.
QStringList stavkiSpremembeGesel(const Instalacija &row, const QString &staroGesloTlvr,
                                 const QString &staroGesloZentor)
{
    QStringList out;
    const auto one = [&out](const QString &user, const QString &pass, const QString &old) {
        if (!user.isEmpty() && pass != old)
            out << QStringLiteral("ALTER USER ") + user + QStringLiteral(" IDENTIFIED BY ") + pass;
    };
    one(row.userTlvr, row.passTlvr, staroGesloTlvr);
    one(row.userZentor, row.passZentor, staroGesloZentor);
    return out;
}

// For ZOZU7 and the letters GX: CREATE ROLE GOZU7, the grants to IOZU7 and FOZU7, then the object
// grants. These statements are groups of one, so a role that already exists does not stop the
// grants after it.
QList<QStringList> planPravic(const QString &vUporabnik, const QString &narediGrupe,
                              const QVector<ObjektSheme> &objekti, const QStringList &uporabniki)
{
    QList<QStringList> plan;
    const QString rest = vUporabnik.mid(1);
    const QString role = vlogaInstalacije(vUporabnik);
    if (narediGrupe.contains(QLatin1Char('G'))) {
        plan << QStringList{QStringLiteral("CREATE ROLE ") + role};
        const QStringList two{QStringLiteral("I") + rest, QStringLiteral("F") + rest};
        for (const QString &u : two)
            plan << QStringList{QStringLiteral("GRANT ") + role + QStringLiteral(" TO ") + u};
        for (const QString &u : two)
            plan << QStringList{QStringLiteral("GRANT iGrupa TO ") + u};
        for (const QString &u : two)
            plan << QStringList{QStringLiteral("REVOKE ZDR FROM ") + u};
    }
    if (narediGrupe.contains(QLatin1Char('X'))) {
        static const QStringList types{QStringLiteral("TABLE"),        QStringLiteral("PROCEDURE"),
                                       QStringLiteral("FUNCTION"),     QStringLiteral("PACKAGE"),
                                       QStringLiteral("PACKAGE BODY"), QStringLiteral("VIEW")};
        for (const ObjektSheme &o : objekti) {
            if (!types.contains(o.type) || o.name.compare(QLatin1String("PCKSEMAPHORSERVER"), Qt::CaseInsensitive) == 0)
                continue;
            const bool all = o.type == QLatin1String("TABLE") || o.type == QLatin1String("VIEW");
            plan << QStringList{(all ? QStringLiteral("GRANT ALL ON ") : QStringLiteral("GRANT EXECUTE ON ")) +
                                imeObjekta(o.name) + QStringLiteral(" TO ") + role};
        }
    }
    // Both grants of one user share a group, so when the role cannot be granted, iGrupa is not
    // tried either. Names that are no plain identifier are passed over without a message.
    if (narediGrupe.contains(QLatin1Char('U')))
        for (const QString &u : uporabniki)
            if (jeIdentifikator(u))
                plan << QStringList{QStringLiteral("GRANT ") + role + QStringLiteral(" TO ") + u,
                                    QStringLiteral("GRANT iGrupa TO ") + u};
    return plan;
}

BrisanjeInstalacije planBrisanja(const Instalacija &inst, const QStringList &uporabniki)
{
    BrisanjeInstalacije b;
    b.userIndex = inst.userIndex;
    b.lastnikSkript = inst.userName;
    for (const QString &u : uporabniki) {
        if (jeIdentifikator(u))
            b.dropUser << QStringLiteral("DROP USER ") + u;
        else
            b.zavrnjeni << u;
    }
    return b;
}

QDate datumIzBesedila(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
}

QString skripteVVprasanju(const QStringList &names)
{
    constexpr int kShown = 10;
    QString list = names.mid(0, kShown).join(QStringLiteral(", "));
    if (names.size() > kShown)
        list += QStringLiteral(", ...");
    // The number is filled in before the names, so a % inside a script name is not taken for a
    // placeholder.
    return QStringLiteral("Skript: %1 (%2)").arg(names.size()).arg(list);
}

// On a bad date this returns before `where` is built, although binds may already be filled.
// Callers must look at `napaka` first, because an empty `where` selects every script.
PogojBrisanja pogojBrisanja(const QString &manjse, const QString &enaka, const QString &od)
{
    PogojBrisanja p;
    QStringList parts;
    const auto set = [](const QString &t) { return !t.isEmpty() && t != QLatin1String("%"); };
    if (set(manjse)) {
        parts << QStringLiteral("script_name <= :manjse");
        p.binds.append({QStringLiteral("manjse"), manjse});
    }
    if (set(enaka)) {
        parts << QStringLiteral(" script_name like :enaka || '%'");
        p.binds.append({QStringLiteral("enaka"), enaka});
    }
    if (set(od)) {
        // As the database reads DD.MM.YYYY: one or two digits for day and month.
        const QDate d = datumIzBesedila(od);
        if (!d.isValid()) {
            p.napaka = QStringLiteral("Izvedeno OD:  '") + od + QStringLiteral("'  ni datum (DD.MM.YYYY)!");
            return p;
        }
        // The whole day counts: a statement run at noon of that day goes too.
        parts << QStringLiteral(" script_date < to_date(:od,'DD.MM.YYYY') + 1");
        // The parsed date is written out again with two digits: 5.3.2024 is bound as 05.03.2024
        // and fits the mask in the condition.
        p.binds.append({QStringLiteral("od"), d.toString(QStringLiteral("dd.MM.yyyy"))});
    }
    if (!parts.isEmpty())
        p.where = QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
    return p;
}

QString enakaIzManjse(const QString &manjse)
{
    return manjse.left(1) + QLatin1Char('%');
}

// PACKAGE BODY ends in COMPILE BODY, PACKAGE in COMPILE PACKAGE, which takes specification and
// body together; other types end in COMPILE and a blank.
QString prevediStavek(const QString &type, const QString &owner, const QString &name)
{
    QString t = type, suffix;
    if (type == QLatin1String("PACKAGE BODY")) {
        t = QStringLiteral("PACKAGE");
        suffix = QStringLiteral("BODY");
    } else if (type == QLatin1String("PACKAGE")) {
        suffix = QStringLiteral("PACKAGE");
    }
    return QStringLiteral("ALTER ") + t + QLatin1Char(' ') + imeObjekta(owner) + QLatin1Char('.') + imeObjekta(name) +
           QStringLiteral(" COMPILE ") + suffix;
}

// No source gives an empty text instead of a bare CREATE OR REPLACE. The first line must begin
// with the object type.
QString ddlIzVira(const QStringList &sourceLines)
{
    if (sourceLines.isEmpty())
        return {};
    QString t = QStringLiteral("CREATE OR REPLACE ");
    for (const QString &l : sourceLines) {
        QString line = l;
        // Line ends that come with the source go before CRLF is added, or line breaks would be
        // doubled.
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        t += line + kCrLf;
    }
    return t;
}

QString ddlProzilca(const QString &description, const QString &body)
{
    return QStringLiteral("CREATE OR REPLACE TRIGGER ") + description + kCrLf + body;
}

QString ddlPogleda(const QString &viewName, const QString &text)
{
    return QStringLiteral("CREATE OR REPLACE VIEW ") + viewName + QStringLiteral(" AS ") + text;
}

// The line "BEGIN" in quotes gives BEGIN, and abc" gives aabc. The last character is dropped
// whatever it is, and quotes inside the line go too.
QString brezNarekovajev(const QString &line)
{
    if (line.isEmpty())
        return {};
    // The first character is kept twice (unless a quote): the continuation of a
    // cut line starts at the second character.
    QString r;
    if (line[0] != u'"')
        r += line[0];
    for (int i = 0; i < line.size() - 1; ++i)
        if (line[i] != u'"')
            r += line[i];
    return r;
}

QString brezVodilnihPresledkov(const QString &text)
{
    if (text.isEmpty() || text[0] != u' ')
        return text;
    int i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return text.mid(i, 100);
}

// Works in two states: looking for a header, then collecting up to the outermost END;. `depth`
// rises on a line with BEGIN and falls on one with END;, so with one nested block it goes 1, 2, 1
// and the second END; closes the statement. A statement still open when the lines run out is not
// returned.
QVector<ProzilecIzLoga> prozilciIzLoga(const QStringList &lines)
{
    QVector<ProzilecIzLoga> out;
    bool collecting = false, wrapped = false;
    int depth = 0;
    QString text, header;
    for (QString line : lines) {
        if (!collecting) {
            if (line.contains(QLatin1String("CREATE TRIGGER"))) {
                text = brezNarekovajev(line);
                header = text;
                collecting = true;
                depth = 0;
                wrapped = false;
            }
            continue;
        }
        if (line.contains(QLatin1String("BEGIN"), Qt::CaseInsensitive))
            ++depth;
        line = brezNarekovajev(line);
        bool ended = false;
        const bool hasEnd = line.contains(QLatin1String("END;"), Qt::CaseInsensitive);
        if (hasEnd) {
            ended = depth == 1;
            --depth;
        }
        // A line after a cut one is joined without a break, and mid(1) takes away the first
        // character that brezNarekovajev doubled. A line with END; starts on its own line even
        // after a cut.
        if (wrapped && !hasEnd)
            text += brezVodilnihPresledkov(line.mid(1, 100));
        else
            text += kCrLf + line;
        // Measured on the stripped line: from 77 characters on, the next line is taken as its
        // continuation.
        wrapped = line.size() >= 77;
        if (ended) {
            out.append({header, text});
            collecting = false;
            text.clear();
        }
    }
    return out;
}

// `dir` must end with its separator, as nothing is put between. ZOZU7 gives ZOZU7.log in pass 1
// and fOZU7.log in any other pass.
QString imeLogDatoteke(const QString &dir, const QString &userTlvr, int pass)
{
    if (pass == 1)
        return dir + userTlvr + QStringLiteral(".log");
    return dir + QStringLiteral("f") + userTlvr.mid(1) + QStringLiteral(".log");
}

QStringList datotekeAudit()
{
    return {QStringLiteral("bt107par.sql"), QStringLiteral("PckaudclMU.sql"), QStringLiteral("PcbaudclMU.sql"),
            QStringLiteral("au101up0.sql"), QStringLiteral("AU210REQ.sql"),   QStringLiteral("au231con.sql"),
            QStringLiteral("au232po0.sql"), QStringLiteral("au260ak0.sql"),   QStringLiteral("AU262ST0.SQL"),
            QStringLiteral("AU267PS0.SQL"), QStringLiteral("au500DG0.sql"),   QStringLiteral("au500HC0.SQL"),
            QStringLiteral("au500lab.sql"), QStringLiteral("au513pb0.sql")};
}

// btOsveziClick joins the result into its order by, where a bind cannot stand, so it must stay one
// of these fixed names. INDEX and unknown texts give UserIndex.
QString stolpecZaporedja(const QString &zap)
{
    if (zap == QLatin1String("UPORABNIK"))
        return QStringLiteral("userName");
    if (zap == QLatin1String("ZADNJA SKRIPTA"))
        return QStringLiteral("LastScriptDate");
    if (zap == QLatin1String("INSTANCA"))
        return QStringLiteral("Instance");
    return QStringLiteral("UserIndex");
}

// The queries look SCRIPT_STAT up in this text with instr. The last two boxes give EN; with no box
// set the text is empty and no script matches.
QString statusiSkript(bool izvedeno, bool napake, bool neizvedeno)
{
    QString s;
    if (izvedeno)
        s += QLatin1Char('X');
    if (napake)
        s += QLatin1Char('E');
    if (neizvedeno)
        s += QLatin1Char('N');
    return s;
}

} // namespace vesk::hosting
