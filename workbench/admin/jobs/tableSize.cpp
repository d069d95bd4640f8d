/*
 * Turns count rows into grid lines without touching a database. Neighbouring rows with the same
 * table name form one group, and a group gives a summary of its first and last count, preceded in
 * Detail mode by a line for each later count.
 */
#include "admin/jobs/tableSize.h"

namespace vesk::jobs {

GrowthMode growthMode(const QString &tables)
{
    return tables == QLatin1String("*") || tables == QLatin1String("X") ? GrowthMode::Summary : GrowthMode::Detail;
}

QStringList growthHeader()
{
    return {QStringLiteral("Tabela"), QStringLiteral("Vseh zapisov"), QStringLiteral("Vseh tednov"), QStringLiteral("Novih zapisov"),
            QStringLiteral("Povprečno na teden")};
}

QList<QStringList> growthOverview(const std::vector<TableCount> &counts, GrowthMode mode, qlonglong threshold)
{
    QList<QStringList> out;
    size_t i = 0;
    while (i < counts.size()) {
        size_t end = i;
        // Grouping compares neighbours, so rows of one table that are not adjacent would give
        // several summaries.
        while (end < counts.size() && counts[end].table == counts[i].table)
            ++end;
        const TableCount &base = counts[i], &last = counts[end - 1];
        if (mode == GrowthMode::Detail)
            for (size_t k = i + 1; k < end; ++k)
                out << QStringList{k == i + 1 ? base.table : QString(), counts[k].rowsText, QString::number(k - i),
                                   QString::number(counts[k].rows - counts[k - 1].rows), QString()};
        const qlonglong n = qlonglong(end - i), growth = last.rows - base.rows;
        const bool lastTable = end == counts.size();
        QStringList summary{base.table, last.rowsText, QString::number(n), QString::number(growth), QString()};
        // In Detail the threshold applies to the last table alone; in Summary it filters each one.
        if (mode == GrowthMode::Detail && !lastTable) {
            out << summary;  // between tables: no average, no threshold
        } else {
            if (mode == GrowthMode::Detail)
                out << QStringList(5, QString());
            // Integer division: counts of 100, 130 and 200 rows give growth 100 over n = 3, so 33.
            summary[4] = QString::number(growth / n);
            if (growth >= threshold)
                out << summary;
        }
        i = end;
    }
    return out;
}

} // namespace vesk::jobs
