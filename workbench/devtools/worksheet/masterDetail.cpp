#include "devtools/worksheet/masterDetail.h"

namespace vesk::devtools {

QString writeMdq(const MdqFile &file)
{
    QString out;
    auto line = [&out](const QString &l) { out += l + QStringLiteral("\r\n"); };
    for (const MdqLevel &l : file) {
        line(l.owner);
        line(l.master);
        line(l.table);
        for (const QString &q : l.query)
            line(q);
        line(QStringLiteral("#"));
    }
    return out;
}

MdqFile readMdq(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    MdqFile file;
    int i = 0;
    for (MdqLevel &l : file) {
        if (i >= lines.size())
            break;
        l.owner = lines.value(i++);
        l.master = lines.value(i++);
        l.table = lines.value(i++);
        while (i < lines.size() && lines[i] != QLatin1String("#"))
            l.query << lines[i++];
        ++i; // the "#"
    }
    return file;
}

namespace {

bool nameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

} // namespace

bool scanBindVariables(const QString &query, std::vector<BindVariable> &out, QString &bad)
{
    out.clear();
    bool inString = false;
    for (int i = 0; i < query.size(); ++i) {
        const QChar c = query[i];
        if (c == QLatin1Char('\'')) {
            inString = !inString;
            continue;
        }
        if (inString || c != QLatin1Char(':') || i + 1 >= query.size() || !query[i + 1].isLetter())
            continue;
        int j = i + 1;
        while (j < query.size() && nameChar(query[j]))
            ++j;
        const QString name = query.mid(i + 1, j - i - 1).toUpper();
        const QChar kind = name[0];
        if (kind != QLatin1Char('I') && kind != QLatin1Char('S')) {
            bad = name;
            return false;
        }
        bool known = false;
        for (const BindVariable &v : out)
            known = known || v.name == name;
        if (!known)
            out.push_back({name, kind == QLatin1Char('I')});
        i = j - 1;
    }
    return true;
}

QString toggleColumn(const QString &list, const QString &column)
{
    const QString trimmed = list.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("*"))
        return column;
    QStringList names = trimmed.split(QLatin1Char(','));
    for (QString &n : names)
        n = n.trimmed();
    const int at = int(names.indexOf(column));
    if (at < 0)
        names << column;
    else
        names.removeAt(at);
    return names.isEmpty() ? QStringLiteral("*") : names.join(QLatin1Char(','));
}

QString linkClause(const QStringList &keyColumns)
{
    QStringList parts;
    for (const QString &c : keyColumns)
        parts << c + QStringLiteral("=:") + c;
    return parts.isEmpty() ? QString() : QStringLiteral("WHERE ") + parts.join(QStringLiteral(" and "));
}

QStringList defaultQuery(const QString &owner, const QString &table, const QString &where)
{
    QStringList q{QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM ") + owner + QLatin1Char('.') + table};
    if (!where.isEmpty())
        q << where;
    return q;
}

} // namespace vesk::devtools
