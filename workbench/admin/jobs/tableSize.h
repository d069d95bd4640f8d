#pragma once
// The growth overview of the daily table-size count (VESK_UTIL.vesk_dt_col):
// per table its rows, counts and growth between two count runs. No database
// and no widgets here.
//
//   auto lines = growthOverview(rows, GrowthMode::Summary, 1000);
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace vesk::jobs {

struct TableCount {
    QString table;
    qlonglong rows = 0;
    QString rowsText;  // the count as the server formatted it
};

enum class GrowthMode { Summary, Detail };

// "*" and "X" give a summary of all or of the predefined tables, anything else
// the detail of the tables named.
GrowthMode growthMode(const QString &tables);

// The header of the grid.
QStringList growthHeader();
// Grid lines of five cells for `counts`, ordered by table and count run;
// `threshold` is the least growth a table's summary needs to be listed.
QList<QStringList> growthOverview(const std::vector<TableCount> &counts, GrowthMode mode, qlonglong threshold);

} // namespace vesk::jobs
