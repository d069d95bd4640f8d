/*
 * Builds, as plain text, the statements that find orphaned rows, enable a constraint and switch a
 * trigger; names go in as given, neither quoted nor changed in case.
 */
#include "admin/structure/fmDisRefQuery.h"

namespace vesk::admin {

QString orphanQuery(const OrphanKey &key)
{
    QStringList set, pairs;
    for (const QString &c : key.columns)
        set << c + QStringLiteral(" is not null");
    // Pairs the columns by position and stops at the shorter list, so no index runs past an end:
    // columns A, B with refColumns X, Y give X=tbl.A and Y=tbl.B. The alias tbl ties the inner
    // select to the outer row.
    for (qsizetype i = 0; i < key.refColumns.size() && i < key.columns.size(); ++i)
        pairs << key.refColumns[i] + QStringLiteral("=tbl.") + key.columns[i];
    return QStringLiteral("select * from ") + qualified(key.owner, key.table) + QStringLiteral(" tbl  where ") +
           set.join(QStringLiteral(" and ")) + QStringLiteral(" and not exists ") + QStringLiteral("  (select * from ") +
           qualified(key.refOwner, key.refTable) + QStringLiteral(" where ") + QLatin1Char(' ') +
           pairs.join(QStringLiteral(" and ")) + QLatin1Char(')');
}

QString enableConstraintSql(const QString &owner, const QString &table, const QString &constraint)
{
    return QStringLiteral("alter table ") + qualified(owner, table) + QStringLiteral(" ENABLE constraint ") + constraint;
}

QString switchTriggerSql(const QString &owner, const QString &trigger, const QString &word)
{
    return QStringLiteral("alter trigger ") + qualified(owner, trigger) + QLatin1Char(' ') + word;
}

} // namespace vesk::admin
