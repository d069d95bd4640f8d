#include "Dodatki.h"

#include <cerrno>
#include <cstring>

#include "common/paths.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "qmtContext.h"
#include "transfer/dbf/xbase.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace vesk {

namespace {

bool strictInt(const QString &s, int &v)
{
    bool ok = false;
    v = s.trimmed().toInt(&ok);
    return ok;
}

} // namespace

bool checkColumnExists(QmtContext &c, const QString &owner, const QString &table, const QString &column,
                       bool showMessage)
{
    QString o = owner, t = table;
    int dot = table.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        o = table.left(dot).trimmed();
        t = table.mid(dot + 1, 30).trimmed();
    }
    if (column == QLatin1String("#####")) {
        c.st.chkLastnik = o;
        c.st.chkTabela = t;
        return false;
    }
    auto count = [&](const char *view) {
        db::TOracleQuery q(&c.session);
        q.SQL = QStringLiteral("select count(*) obstaja from %1 where owner=:lastnik  and table_name=:tabela "
                               "and column_name=:kolona")
                    .arg(QLatin1String(view));
        q.DeclareVariable(QStringLiteral("lastnik"), db::otString);
        q.DeclareVariable(QStringLiteral("tabela"), db::otString);
        q.DeclareVariable(QStringLiteral("kolona"), db::otString);
        q.SetVariable(QStringLiteral("lastnik"), c.st.chkLastnik);
        q.SetVariable(QStringLiteral("tabela"), c.st.chkTabela);
        q.SetVariable(QStringLiteral("kolona"), column);
        q.Execute();
        return q.FieldAsInteger(QStringLiteral("obstaja"));
    };
    qlonglong n;
    try {
        n = count("dba_tab_columns");
    } catch (const db::EOracleError &e) {
        // A user without the DBA views checks the tables it can see.
        if (e.ErrorCode() != 942)
            throw;
        n = count("all_tab_columns");
    }
    if (n == 1)
        return true;
    if (showMessage)
        c.ui.inform(c.st.chkLastnik + QLatin1Char('.') + c.st.chkTabela + QStringLiteral("  polje: ") + column +
                    QStringLiteral("  NE OBSTAJA!"));
    return false;
}

int readTransferStructure(QmtContext &c, QString *why)
{
    TransferStructure &s = c.st.str;
    const QStringList &lines = c.st.meDyn;
    bool failed = false;
    auto refuse = [&](const QString &text) {
        c.ui.inform(text);
        if (why)
            *why = text;
        return kStructureRefused;
    };
    // Nothing of the structure read before carries over: a file without
    // "KLJUC" or "AUTO" has no keys or automatic number.
    s.poljeAuto.clear();
    s.sekAuto.clear();
    for (auto &k : s.aKljuc)
        k = {};
    int i = 0;
    bool body = false;
    for (; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.contains(QLatin1String("STRUKTURA"))) {
            body = true;
            ++i;
            break;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? QString() : line.left(eq).trimmed();
        const QString value =
            c.zamenjave(QLatin1Char(' ') + (eq < 0 ? QString() : line.mid(eq + 1, 100))).trimmed();
        if (key == QLatin1String("TABELA")) {
            s.tabela = value;
            if (!value.contains(QLatin1Char('.')))
                checkColumnExists(c, c.st.currUser, s.tabela, QStringLiteral("#####"), false);
            else
                checkColumnExists(c, value.left(value.indexOf(QLatin1Char('.'))).trimmed(),
                                  value.mid(value.indexOf(QLatin1Char('.')) + 1, 30).trimmed(),
                                  QStringLiteral("#####"), false);
        } else if (key == QLatin1String("KLJUC")) {
            QString v = value;
            if (v != QLatin1String(","))
                v += QLatin1Char(',');
            int k = 0;
            while (!v.isEmpty()) {
                int comma = v.indexOf(QLatin1Char(','));
                QString piece = (comma < 0 ? v : v.left(comma)).trimmed();
                v = comma < 0 ? QString() : v.mid(comma + 1);
                if (k >= kMaxKeys)
                    return refuse(QStringLiteral("Struktura ima preveč ključnih polj (največ %1): ").arg(kMaxKeys) +
                                  line);
                int blank = piece.indexOf(QLatin1Char(' '));
                tipKljuc &kl = s.aKljuc[std::size_t(k++)];
                kl.imePolja = blank < 0 ? QString() : piece.left(blank).trimmed();
                kl.tipPolja = blank < 0 ? QString() : piece.mid(blank + 1, 100).trimmed().toUpper();
                if (!checkColumnExists(c, c.st.currUser, s.tabela, kl.imePolja, true))
                    failed = true;
            }
            for (int r = k; r < kMaxKeys; ++r)
                s.aKljuc[std::size_t(r)] = {};
        } else if (key == QLatin1String("AUTO")) {
            int blank = value.indexOf(QLatin1Char(' '));
            s.poljeAuto = (blank < 0 ? value : value.left(blank)).trimmed();
            s.sekAuto = blank < 0 ? QString() : value.mid(blank + 1).trimmed().left(100).toUpper();
            if (!checkColumnExists(c, c.st.currUser, s.tabela, s.poljeAuto, true))
                failed = true;
        } else {
            s.poljeAuto.clear();
            s.sekAuto.clear();
        }
    }
    for (auto &col : s.aKolone)
        col = tipKolone{};
    int n = 0;
    int pos = 1;
    for (; body && i < lines.size(); ++i) {
        QString line = lines.at(i);
        QString items[8];
        for (QString &it : items)
            takeNextCsvItem(line, it);
        if (items[0].isEmpty())
            break;
        if (n >= kMaxColumns)
            return refuse(QStringLiteral("Struktura ima preveč polj (največ %1).").arg(kMaxColumns));
        tipKolone &col = s.aKolone[std::size_t(n)];
        col.imePolja = items[0];
        col.update = items[1] == QLatin1String("U");
        col.tipPolja = items[2].toUpper();
        if (!strictInt(items[3], col.dolzina))
            return refuse(QStringLiteral("Napačna dolžina polja ") + items[0] + QStringLiteral(": '") + items[3] +
                          QLatin1Char('\''));
        if (items[4].isEmpty())
            col.decMest = 0;
        else if (!strictInt(items[4], col.decMest))
            return refuse(QStringLiteral("Napačno število decimalk polja ") + items[0] + QStringLiteral(": '") +
                          items[4] + QLatin1Char('\''));
        col.pozOd = pos;
        pos += col.dolzina;
        col.mKolona = items[6];
        col.mTabela = items[7];
        ++n;
        if (!checkColumnExists(c, c.st.currUser, s.tabela, col.imePolja, true))
            failed = true;
    }
    return failed ? -1 : n;
}

QString padRight(const QString &text, int width)
{
    int add = std::min(width - int(text.size()), 22);
    return add > 0 ? text + QString(add, QLatin1Char(' ')) : text;
}

QString trimBoth(const QString &text)
{
    int a = 0, b = int(text.size());
    while (a < b && text.at(a) <= QLatin1Char(' '))
        ++a;
    while (b > a && text.at(b - 1) <= QLatin1Char(' '))
        --b;
    return text.mid(a, b - a);
}

void takeNextCsvItem(QString &line, QString &item)
{
    int p = line.indexOf(QLatin1Char(','));
    if (p < 0) {
        item = line.trimmed();
        line.clear();
        return;
    }
    item = line.left(p).trimmed();
    line = line.mid(p + 1, 100);
}

QString detailDbfName(const QString &name, bool detail)
{
    if (!detail)
        return name;
    int p = name.indexOf(QLatin1Char('.'));
    return p < 0 ? name : name.left(p + 1);
}

// --- editors

QString autoCandidate(const QString &table, EditorKind kind)
{
    if (kind == EditorKind::MasterDetail)
        return QStringLiteral("SIFRA") + table.mid(2, 3);
    for (int i = 0; i + 1 < table.size(); ++i)
        if (table.at(i).isDigit())
            return QStringLiteral("SIFRA") + table.mid(i, 3);
    return QStringLiteral("XXXXXXXX");
}

QString statusCandidate(const QString &table)
{
    for (int i = 0; i + 1 < table.size(); ++i)
        if (table.at(i).isDigit())
            return QStringLiteral("STAT_") + table.mid(i, 3);
    return QStringLiteral("XXXXXXXX");
}

EditorProposal proposeStructure(const QString &table, const QVector<DictColumn> &cols, EditorKind kind,
                                bool replication)
{
    EditorProposal p;
    const bool general = kind == EditorKind::General;
    const QString autoName = autoCandidate(table, kind);
    const QString statName = general ? statusCandidate(table) : QStringLiteral("XXXXXXXX");
    QString key;
    bool first = true;
    for (const DictColumn &dc : cols) {
        StructureRow r;
        const bool stamp = QStringLiteral("DATUMIPL,USER_IPL").contains(dc.name);
        r.pr = r.upd = !stamp || (general && replication);
        r.kolona = dc.name;
        r.tip = dc.dataType;
        if (dc.precision >= 0)
            r.dol = QString::number(dc.precision + (dc.scale >= 1 ? 1 : 0));
        else if (dc.dataType == QLatin1String("DATE"))
            r.dol = general ? QStringLiteral("19") : QStringLiteral("10");
        else
            r.dol = QString::number(dc.length);
        r.dec = dc.scale >= 0 ? QString::number(dc.scale) : QString();
        r.nullable = dc.nullable;
        if (general && (first || dc.name.startsWith(QLatin1String("CODE_"))))
            key = dc.name + QLatin1Char(' ') + dc.dataType;
        first = false;
        if (dc.name == autoName) {
            if (dc.dataType == QLatin1String("NUMBER") && general)
                p.autoColumn = dc.name;
            if (general || dc.dataType == QLatin1String("NUMBER"))
                r.pr = r.upd = false;
        }
        if (general && dc.name == statName) {
            r.pr = true;
            r.upd = replication;
        }
        p.rows << r;
    }
    if (general && !cols.isEmpty()) {
        p.keyLine = key;
        if (!p.autoColumn.isEmpty() && key.contains(autoName))
            p.autoColumn.clear();
        else
            p.autoLines = QStringList{QStringLiteral("begin"), QStringLiteral(":naslednji:="),
                                      QStringLiteral("   tlvr.getSequence('") + table.toUpper() +
                                          QStringLiteral("');"),
                                      QStringLiteral("end;")};
    }
    return p;
}

QString writtenType(const QString &tip, const QString &dec)
{
    if (tip == QLatin1String("NUMBER") && (dec.trimmed().isEmpty() || dec.trimmed() == QLatin1String("0")))
        return QStringLiteral("INTEGER");
    return tip;
}

namespace {
bool partOf(const QString &type, const char *text)
{
    return !type.isEmpty() && QString::fromLatin1(text).contains(type);
}
bool isNumber(const QString &type)
{
    return type == QLatin1String("INTEGER") || type == QLatin1String("NUMBER");
}
} // namespace

void prirediTip(QString &type, int &length, int &decimals)
{
    if (isNumber(type)) {
        // One character for the sign, one more for the point.
        length += 1 + (decimals != 0 ? 1 : 0);
        type = QStringLiteral("C");
    } else if (type == QLatin1String("DATE")) {
        type = QStringLiteral("C");
        length = 19;
    } else if (type == QLatin1String("VARCHAR2") && length >= 256) {
        type = QStringLiteral("C");
    } else if (partOf(type, "LONG,CLOB,BLOB")) {
        type = QStringLiteral("M");
        length = 10;
    } else {
        type = QStringLiteral("C");
    }
    decimals = 0;
}

void prirediTipMaster(QString &type, int &length, int &decimals)
{
    if (isNumber(type)) {
        length += 1 + (decimals != 0 ? 1 : 0);
        type = QStringLiteral("C");
    } else if (type == QLatin1String("DATE")) {
        type = QStringLiteral("D");
        length = 8;
    } else if (type == QLatin1String("VARCHAR2") && length >= 256) {
        type = QStringLiteral("M");
        length = 10;
    } else if (type == QLatin1String("CLOB")) {
        type = QStringLiteral("C");
    } else if (type.contains(QLatin1String("LONG")) || type.contains(QLatin1String("BLOB"))) {
        type = QStringLiteral("M");
        length = 10;
    } else {
        type = QStringLiteral("C");
    }
    decimals = 0;
}

namespace {
// The editors' "Dol" of a number with decimals already counts its point
// (precision + 1), so the mapping adds only the sign: NUMBER(5,2) is "-999.99", 7.
int editorDecimals(const QString &writtenType, int decimals)
{
    return isNumber(writtenType) ? 0 : decimals;
}

int cellInt(const QString &cell, const QString &column)
{
    if (cell.trimmed().isEmpty())
        return 0;
    int v;
    if (!strictInt(cell, v))
        throw QmtConversionError(column + QStringLiteral(": ") + cell);
    return v;
}
} // namespace

QStringList buildStrText(const QString &owner, const QString &table, const QStringList &keyLines,
                         const QString &autoColumn, const QStringList &autoLines, QVector<StructureRow> &rows,
                         QVector<tipDBFStruktura> &fields, QStringList &masters)
{
    for (const QString &k : keyLines) {
        const QString name = k.trimmed().section(QLatin1Char(' '), 0, 0);
        for (StructureRow &r : rows)
            if (!name.isEmpty() && r.kolona == name) {
                r.pr = true;
                r.upd = false;
            }
    }
    QStringList text{QStringLiteral("TABELA=") + owner + QLatin1Char('.') + table};
    const QString keys = keyLines.join(QLatin1Char(','));
    if (!keys.isEmpty())
        text << QStringLiteral("KLJUC=") + keys;
    if (!autoColumn.trimmed().isEmpty())
        text << QStringLiteral("AUTO=") + autoColumn + QLatin1Char(' ') + autoLines.join(QString());
    text << QStringLiteral("STRUKTURA");
    fields = {{QStringLiteral("POPRAVI"), QStringLiteral("C"), 1, 0}};
    masters.clear();
    for (const StructureRow &r : rows) {
        if (!r.pr)
            continue;
        const QString wt = writtenType(r.tip, r.dec);
        text << r.kolona + QLatin1Char(',') + (r.upd ? QStringLiteral("U") : QString()) + QLatin1Char(',') + wt +
                    QLatin1Char(',') + r.dol + QLatin1Char(',') + r.dec + QStringLiteral(",,") + r.mKolona +
                    QLatin1Char(',') + r.mTabela;
        int len = cellInt(r.dol, r.kolona), dec = editorDecimals(wt, cellInt(r.dec, r.kolona));
        QString type = wt;
        prirediTip(type, len, dec);
        fields.push_back({r.kolona, type, len, dec});
        if (!r.mTabela.isEmpty())
            masters << r.mTabela;
    }
    return text;
}

QStringList buildMstText(const QString &owner, const QString &table, const QVector<StructureRow> &rows,
                         QVector<tipDBFStruktura> &fields)
{
    QStringList text{QStringLiteral("TABELA=") + owner + QLatin1Char('.') + table, QStringLiteral("STRUKTURA")};
    fields.clear();
    for (const StructureRow &r : rows) {
        if (!r.pr)
            continue;
        const QString wt = writtenType(r.tip, r.dec);
        text << r.kolona + QLatin1Char(',') + (r.upd ? QStringLiteral("U") : QString()) + QLatin1Char(',') + wt +
                    QLatin1Char(',') + r.dol + QStringLiteral(",,,,");
        int len = cellInt(r.dol, r.kolona), dec = editorDecimals(wt, cellInt(r.dec, r.kolona));
        QString type = wt;
        prirediTipMaster(type, len, dec);
        fields.push_back({r.kolona, type, len, dec});
    }
    return text;
}

bool createDbfFromStructure(QmtContext &c, const QString &fileName, const QVector<tipDBFStruktura> &fields)
{
    // The file as the system names it, one kind of separator.
    const QString fail = QStringLiteral("Neuspešno kreiranje tabele:") + QDir::toNativeSeparators(QmtContext::dbfPath(fileName));
    if (fields.size() > TXBase::MaxFields) {
        c.ui.inform(fail + c.st.p_crlf + QStringLiteral("Preveč polj (%1, največ %2).")
                                             .arg(fields.size())
                                             .arg(TXBase::MaxFields));
        return false;
    }
    try {
        std::vector<std::string> lines;
        for (const tipDBFStruktura &f : fields)
            lines.push_back((f.polje + QLatin1Char('=') + f.tip + QString::number(f.dolzina)).toStdString());
        TXBase &t = c.taDBF();
        t.Close();
        errno = 0;
        if (!t.DBFCreate(QmtContext::dbfPath(fileName).toStdString(), lines)) {
            const int err = errno;
            c.ui.inform(fail + (err ? c.st.p_crlf + QString::fromLocal8Bit(std::strerror(err)) : QString()));
            return false;
        }
    } catch (const std::exception &e) {
        c.ui.inform(fail + c.st.p_crlf + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool generirajDBF(QmtContext &c, const QString &owner, const QString &table)
{
    constexpr int kRoom = 251;
    db::TOracleQuery q(&c.session);
    q.SQL = QStringLiteral("select * from all_tab_columns where owner=:upor and table_name=:tabela\norder by column_id");
    q.DeclareVariable(QStringLiteral("upor"), db::otString);
    q.DeclareVariable(QStringLiteral("tabela"), db::otString);
    q.SetVariable(QStringLiteral("upor"), owner);
    q.SetVariable(QStringLiteral("tabela"), table);
    q.Execute();
    QVector<tipDBFStruktura> fields{{QStringLiteral("POPRAVI"), QStringLiteral("C"), 1, 0}};
    for (; !q.Eof(); q.Next()) {
        QString type = q.FieldAsString(QStringLiteral("data_type"));
        int prec = q.FieldIsNull(QStringLiteral("data_precision")) ? 0
                                                                     : int(q.FieldAsInteger(QStringLiteral("data_precision")));
        int len = prec >= 1 ? prec : int(q.FieldAsInteger(QStringLiteral("data_length")));
        int dec = int(q.FieldAsInteger(QStringLiteral("data_scale")));
        prirediTip(type, len, dec);
        fields.push_back({q.FieldAsString(QStringLiteral("column_name")), type, len, dec});
    }
    if (table == QLatin1String("PR908CXR"))
        fields.push_back({QStringLiteral("CODE_055"), QStringLiteral("C"), 10, 0});
    if (fields.size() > kRoom) {
        c.ui.inform(QStringLiteral("Neuspešno kreiranje tabele:") + table + c.st.p_crlf +
                    QStringLiteral("Preveč polj (%1, največ %2).").arg(fields.size()).arg(kRoom));
        return false;
    }
    return createDbfFromStructure(c, c.saveName(table), fields);
}

bool loadTextLines(const QString &fileName, QStringList &lines)
{
    QFile f(resolvePath(fileName));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString text = fromAnsi(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

bool saveTextLines(const QString &fileName, const QStringList &lines)
{
    QSaveFile f(nativePath(fileName));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    for (const QString &l : lines)
        out += toAnsi(l) + "\r\n";
    f.write(out);
    return f.commit();
}

} // namespace vesk
