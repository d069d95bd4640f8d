#include "admin/structure/tabStru.h"

#include "common/profile.h"
#include "db/ident.h"

#include <algorithm>

namespace vesk::admin {

namespace {

const QString kSection = QStringLiteral("SELECTED");

QString num(int v, bool has) { return has ? QString::number(v) : QString(); }

} // namespace

QStringList ownerComboItems(const QStringList &users, const QString &siteSchema)
{
    QStringList fixed{QStringLiteral("TLVR"),        QStringLiteral("ZENTOR"),    QStringLiteral("TALVORE_PRENOS"),
                      QStringLiteral("VESK_SERVIS"), QStringLiteral("VESK_UTIL"), QStringLiteral("VESK_AUDIT")};
    if (!siteSchema.trimmed().isEmpty())
        fixed << siteSchema.trimmed().toUpper();
    QStringList out = fixed;
    for (const QString &u : users)
        if (!fixed.contains(u, Qt::CaseInsensitive))
            out << u;
    return out;
}

std::vector<Favourite> readFavourites(const ProfileFile &ini)
{
    std::vector<Favourite> out;
    const int n = ini.readInteger(kSection, QStringLiteral("S_STEVILO"), 0);
    for (int i = 1; i <= n; ++i) {
        const QString k = QString::number(i);
        out.push_back({ini.readString(kSection, QStringLiteral("S_TAB") + k),
                       ini.readString(kSection, QStringLiteral("S_COL") + k),
                       ini.readString(kSection, QStringLiteral("S_FILT") + k)});
    }
    return out;
}

bool saveFavourites(ProfileFile &ini, const std::vector<Favourite> &favourites)
{
    std::vector<const Favourite *> kept;
    for (const Favourite &f : favourites)
        if (!f.table.isEmpty())
            kept.push_back(&f);
    if (!ini.writeInteger(kSection, QStringLiteral("S_STEVILO"), int(kept.size())))
        return false;
    for (size_t i = 0; i < kept.size(); ++i) {
        const QString k = QString::number(i + 1);
        if (!ini.writeString(kSection, QStringLiteral("S_TAB") + k, kept[i]->table) ||
            !ini.writeString(kSection, QStringLiteral("S_COL") + k, kept[i]->columns) ||
            !ini.writeString(kSection, QStringLiteral("S_FILT") + k, kept[i]->filter))
            return false;
    }
    return true;
}

void splitFavourite(const QString &text, QString &table, QString &owner)
{
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        table = text;
        return;
    }
    table = text.left(dot);
    owner = text.mid(dot + 1, 30);
}

bool favouriteHasColumn(const QString &columns, const QString &column)
{
    // A list, not a text: ID is not chosen by PARENT_ID.
    for (const QString &c : columns.split(QLatin1Char(',')))
        if (c.trimmed().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString dataStatement(const QString &owner, const QString &table, const QString &link, const QStringList &marked)
{
    const QString from = QStringLiteral(" FROM ") + qualifiedName(owner, table);
    if (!link.isEmpty()) {
        QStringList names;
        for (const QString &m : marked)
            names << db::quoteIdentifier(m);
        return QStringLiteral("SELECT ") + (names.isEmpty() ? QStringLiteral("*") : names.join(QLatin1Char(','))) +
               from + QLatin1Char('@') + link.toUpper();
    }
    QString list;
    for (int i = 0; i < marked.size(); ++i) {
        if (i > 0)
            list += QLatin1Char(',');
        list += QStringLiteral("XX.") + db::quoteIdentifier(marked[i]) + QLatin1Char(' ');
        if ((i + 1) % 7 == 0)
            list += QStringLiteral("\r\n");
    }
    list = marked.isEmpty() ? QStringLiteral("XX.*,ROWID") : list + QStringLiteral(",ROWID");
    return QStringLiteral("SELECT ") + list + from + QStringLiteral(" XX");
}

QString withFilter(const QString &base, const QString &filter)
{
    // Entering the box fills in "WHERE ": a keyword alone is no filter yet.
    const QString f = filter.simplified().toUpper();
    if (f.isEmpty() || f == QLatin1String("WHERE") || f == QLatin1String("ORDER BY"))
        return base;
    return base + QStringLiteral("\r\n") + filter;
}

QString upperOutsideLiterals(const QString &text)
{
    QString out = text;
    bool literal = false;
    for (QChar &c : out) {
        if (c == QLatin1Char('\''))
            literal = !literal;
        else if (!literal)
            c = c.toUpper();
    }
    return out;
}

TitleClick titleClick(const QString &filter, const QString &fieldName)
{
    const QString up = filter.toUpper();
    int at = up.indexOf(QLatin1String("ORDER BY"));
    const bool orderBy = at >= 0;
    if (orderBy) {
        at += 8;
    } else {
        at = up.indexOf(QLatin1String("WHERE"));
        if (at < 0)
            return {};
        at += 5;
    }
    const QString part = up.mid(at);
    QString sep;
    // Any text after the keyword wants a separator, a short one too ("ORDER BY ID").
    if (!part.trimmed().isEmpty()) {
        if (orderBy)
            sep = QStringLiteral(",");
        else
            sep = part.trimmed().endsWith(QLatin1String(" AND")) ? QStringLiteral(" ") : QStringLiteral(" AND ");
    }
    if (filter.isEmpty() || part.contains(fieldName.toUpper()))
        return {};
    return {true, filter + QLatin1Char(' ') + sep + fieldName + (orderBy ? QString() : QStringLiteral("="))};
}

bool isLobType(const QString &dataType)
{
    return !dataType.isEmpty() && QStringLiteral("CLOB,BLOB,LOB").contains(dataType);
}

QStringList columnGridRow(const ColumnInfo &c, bool marked)
{
    const bool number = !c.dataType.isEmpty() && QStringLiteral("NUMBER").contains(c.dataType);
    return {marked ? QStringLiteral("+") : QStringLiteral(" "),
            c.name,
            c.dataType,
            number ? num(c.precision, c.hasPrecision) : QString::number(c.length),
            number ? num(c.scale, c.hasScale) : num(c.precision, c.hasPrecision),
            c.nullable ? QStringLiteral("Y") : QStringLiteral("N"),
            c.comment,
            QString::number(c.columnId),
            c.defaultValue};
}

void sortColumns(std::vector<ColumnInfo> &columns, const QString &orderBy)
{
    const QString by = orderBy.toLower();
    auto less = [&by](const ColumnInfo &a, const ColumnInfo &b) {
        if (by == QLatin1String("column_name"))
            return a.name < b.name;
        if (by == QLatin1String("data_length"))
            return a.length < b.length;
        if (by == QLatin1String("data_type"))
            return a.dataType < b.dataType;
        if (by == QLatin1String("nullable"))
            return !a.nullable && b.nullable; // N before Y
        return a.columnId < b.columnId;
    };
    std::stable_sort(columns.begin(), columns.end(), less);
}

std::vector<QStringList> constraintGridRows(const std::vector<ConstraintInfo> &constraints)
{
    std::vector<QStringList> out;
    for (const ConstraintInfo &c : constraints) {
        if (c.type == QLatin1String("P")) {
            out.push_back({c.name, c.columns.join(QLatin1Char(',')), QStringLiteral("PK"), c.status});
            continue;
        }
        const QStringList cols = c.columns.isEmpty() ? QStringList{QString()} : c.columns;
        for (const QString &col : cols) {
            if (c.type == QLatin1String("C"))
                out.push_back({c.name, c.searchCondition, QStringLiteral("Cons."), c.status});
            else
                out.push_back({c.name, c.rConstraint + QStringLiteral("  -  ") + col,
                               c.type == QLatin1String("R") ? QStringLiteral("Ref.") : c.type, c.status});
        }
    }
    return out;
}

QStringList indexGridRow(const IndexInfo &i)
{
    return {i.name, i.columns.join(QStringLiteral(", "))};
}

QString qualifiedName(const QString &owner, const QString &name)
{
    return db::quoteIdentifier(owner) + QLatin1Char('.') + db::quoteIdentifier(name);
}

QString switchConstraintSql(const QString &owner, const QString &table, const QString &name, bool enable)
{
    return QStringLiteral("alter table ") + qualifiedName(owner, table) +
           (enable ? QStringLiteral(" enable constraint ") : QStringLiteral(" disable constraint ")) +
           db::quoteIdentifier(name);
}

QString dropConstraintSql(const QString &owner, const QString &table, const QString &name)
{
    return QStringLiteral("alter table ") + qualifiedName(owner, table) + QStringLiteral(" drop constraint ") +
           db::quoteIdentifier(name);
}

QString dropIndexSql(const QString &owner, const QString &index)
{
    return QStringLiteral("drop index ") + qualifiedName(owner, index);
}

QString switchTriggerSql(const QString &owner, const QString &trigger, bool enable)
{
    return QStringLiteral("alter trigger ") + qualifiedName(owner, trigger) +
           (enable ? QStringLiteral(" enable") : QStringLiteral(" disable"));
}

} // namespace vesk::admin
