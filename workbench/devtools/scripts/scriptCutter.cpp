#include "devtools/scripts/scriptCutter.h"

#include "common/qtext.h"

#include <QStringDecoder>

namespace vesk::devtools {

namespace {

// Trims blanks and control characters at both ends.
QString trimControl(const QString &s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a).unicode() <= 32)
        ++a;
    while (b > a && s.at(b - 1).unicode() <= 32)
        --b;
    return s.mid(a, b - a);
}

} // namespace

QStringList scriptLines(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the line break of the last line ends no further line
    return lines;
}

QString decodeScriptFile(const QByteArray &bytes)
{
    if (auto enc = QStringConverter::encodingForData(bytes)) {
        QStringDecoder dec(*enc);
        QString s = dec.decode(bytes);
        if (!s.isEmpty() && s.at(0) == QChar(0xFEFF))
            s.remove(0, 1);
        return s;
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    return fromAnsi(bytes);
}

bool isTerminatorLine(const QString &line)
{
    for (QChar c : line) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        return c == QLatin1Char('/');
    }
    return false;
}

bool parseDeclare(const QString &text, QString &name, QString &value)
{
    if (text.left(8).toUpper() != QLatin1String("#DECLARE"))
        return false;
    QString rest = text.mid(9, 200);
    qsizetype i = 0;
    while (i < rest.size() && rest.at(i) == QLatin1Char(' '))
        ++i;
    rest = rest.mid(i);
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        // A declaration without a value: the name becomes the value.
        name.clear();
        value = rest;
    } else {
        name = rest.left(blank).toUpper();
        value = rest.mid(blank + 1).trimmed();
    }
    const qsizetype q = value.indexOf(QLatin1Char('"'));
    if (q >= 0) {
        const qsizetype end = value.indexOf(QLatin1Char('"'), q + 1);
        value = end < 0 ? value.mid(q + 1) : value.mid(q + 1, end - q - 1);
    }
    return true;
}

QString replacePlaceholders(const QString &text, const QStringList &names, const QStringList &values)
{
    if (!text.contains(QLatin1String(":VAR_")) || names.isEmpty())
        return text;
    QString t = text;
    for (qsizetype v = 0; v < names.size(); ++v) {
        if (names[v].isEmpty())
            continue;
        const QString ph = QLatin1Char(':') + names[v] + QLatin1Char(':');
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = t.indexOf(ph, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            t.replace(at, ph.size(), values.value(v));
            from = at + values.value(v).size();
        }
    }
    return t;
}

bool parseIf(const QString &text, IfDirective &out)
{
    if (text.left(3).toUpper() != QLatin1String("#IF"))
        return false;
    out = IfDirective();
    out.negate = text.left(6).toUpper() == QLatin1String("#IFNOT");
    QString rest = text.mid(out.negate ? 6 : 3);
    qsizetype end = 0;
    while (end < rest.size() && rest.at(end) != QLatin1Char(' ') && rest.at(end) != QLatin1Char('\r'))
        ++end;
    bool ok = false;
    const int n = rest.left(end).toInt(&ok);
    out.count = ok ? n : 1;
    rest = rest.mid(end);
    const qsizetype endif = rest.indexOf(QLatin1String("#ENDIF"), 0, Qt::CaseInsensitive);
    if (endif < 0) {
        // Without "#ENDIF" the whole text is the query and nothing is guarded.
        out.query = rest;
        out.statement.clear();
        return true;
    }
    out.query = rest.left(endif);
    out.statement = rest.mid(endif + 8).trimmed();
    return true;
}

CutResult cutScript(const QStringList &lines, const CutterHooks &hooks)
{
    CutResult res;
    QStringList names, values;
    int counter = 0;
    int pending = 0;
    bool condition = true;
    QStringList current;

    auto process = [&]() -> bool {
        QString text;
        for (const QString &l : current)
            text += l + QLatin1String("\r\n");
        if (hooks.transform)
            text = hooks.transform(text);
        text = trimControl(text);

        QString name, value;
        if (parseDeclare(text, name, value)) {
            if (names.size() >= kMaxDeclared) {
                res.failed = true;
                res.failedCounter = counter + 1;
                res.failedLines = current.join(QLatin1String("\r\n"));
                res.error = QStringLiteral("more than %1 #DECLARE statements").arg(kMaxDeclared);
                return false;
            }
            names << name;
            values << value;
            return true;
        }
        text = replacePlaceholders(text, names, values);

        IfDirective dir;
        if (parseIf(text, dir)) {
            bool outcome = hooks.condition
                               ? hooks.condition(dir.query, dir.query.toUpper().contains(QLatin1String("REZULTAT")))
                               : false;
            condition = dir.negate ? !outcome : outcome;
            pending = dir.count;
            text = dir.statement;
        }

        if ((pending <= 0 || condition) && text.size() > 5) {
            if (text.startsWith(QLatin1String("#PL/SQL#")) && hooks.plsqlFile)
                hooks.plsqlFile(text);
            ++counter;
            QString error;
            if (hooks.store && !hooks.store(counter, text, error)) {
                res.failed = true;
                res.failedCounter = counter;
                res.failedLines = current.join(QLatin1String("\r\n"));
                res.error = error;
                return false;
            }
            ++res.stored;
        }
        if (pending > 0)
            --pending;
        return true;
    };

    for (const QString &line : lines) {
        if (isTerminatorLine(line)) {
            const bool go = process();
            current.clear();
            if (!go)
                break;
            continue;
        }
        if (line.startsWith(QLatin1String("--")))
            continue;
        current << line;
    }
    return res;
}

// --- executor rules ---

bool DopustnaNapaka(const QString &statement)
{
    const QString u = statement.toUpper();
    for (const char *w : {"DROP CONSTRAINT", "DROP TABLE ", "DROP INDEX"}) {
        if (u.contains(QLatin1String(w))) {
            if (u.contains(QLatin1String("DROP TABLE ")))
                return u.contains(QLatin1String("TMP_"));
            return true;
        }
    }
    return false;
}

QString f_pocistiNiz(const QString &text)
{
    const qsizetype semi = text.lastIndexOf(QLatin1Char(';'));
    if (semi < 0)
        return text;
    const qsizetype from = qMax<qsizetype>(0, semi - 11);
    if (text.mid(from, semi - from).toUpper().contains(QLatin1String("END")))
        return text.left(semi + 1);
    return text;
}

int retriesFor(const QString &message)
{
    if (message.contains(QLatin1String("ORA-04068")))
        return 1;
    if (message.contains(QLatin1String("ORA-01555")))
        return 4;
    return 0;
}

bool parseEnableDisable(const QString &text, QString &name, QString &action)
{
    if (text.startsWith(QLatin1String("#ENABLE#"))) {
        action = QStringLiteral("ENABLE");
        name = text.mid(8, 20).trimmed();
        return true;
    }
    if (text.startsWith(QLatin1String("#DISABLE#"))) {
        action = QStringLiteral("DISABLE");
        name = text.mid(9, 20).trimmed();
        return true;
    }
    return false;
}

void splitOwnerTable(const QString &name, const QString &defaultOwner, QString &owner, QString &table)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        owner = defaultOwner.trimmed().toUpper();
        table = name.left(20).trimmed().toUpper();
    } else {
        owner = name.left(dot).trimmed().toUpper();
        table = name.mid(dot + 1, 20).trimmed().toUpper();
    }
}

bool parsePlsqlFile(const QString &text, QString &file)
{
    if (!text.startsWith(QLatin1String("#PL/SQL#")))
        return false;
    file = text.mid(8, 100).trimmed();
    return true;
}

} // namespace vesk::devtools
