#pragma once
// The plain rules of the table structure browser (TfmTableStru): the owner
// combo's order, the favourites of section "SELECTED", the data statement and
// its filter, the title-click filter extension, the grid rows of columns and
// constraints, and the statements of the constraint, index and trigger actions.
//
//   const QString base = admin::dataStatement(owner, table, link, marked);
//   ds.SQL = admin::withFilter(base, admin::upperOutsideLiterals(filter));
//
// No database and no widgets here: the window reads the dictionary and shows.
#include "admin/structure/dictionary.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vesk {
class ProfileFile;
}

namespace vesk::admin {

// The owner combo: the fixed application schemas first (`siteSchema`, the
// site's own, last of them when not empty), then every other user in the
// given order, the fixed ones left out without regard to case.
QStringList ownerComboItems(const QStringList &users, const QString &siteSchema);

// One favourite: "S_TAB" (table, a dot, owner), "S_COL" and "S_FILT".
struct Favourite {
    QString table, columns, filter;
    bool operator==(const Favourite &) const = default;
};
std::vector<Favourite> readFavourites(const ProfileFile &ini);
// Writes the favourites with a non-empty table text as 1..n and "S_STEVILO" = n;
// keys above n stay in the file. False when the file cannot be written.
bool saveFavourites(ProfileFile &ini, const std::vector<Favourite> &favourites);
// "EMP.TLVR" -> table EMP, owner TLVR (at most 30 characters); without a dot
// the whole text is the table and `owner` stays.
void splitFavourite(const QString &text, QString &table, QString &owner);
// Whether `column` is one of the favourite's comma-separated columns.
bool favouriteHasColumn(const QString &columns, const QString &column);

// The data page's statement without filter. Without a link: the marked columns
// as XX."NAME" (a line break after every seventh), ROWID, alias XX; through a
// link: the names alone or "*", no ROWID, "@" + link after the table.
QString dataStatement(const QString &owner, const QString &table, const QString &link, const QStringList &marked);
// The statement run: the whole base statement, then the filter on a line of its
// own; a blank filter or a bare "WHERE" / "ORDER BY" adds nothing.
QString withFilter(const QString &base, const QString &filter);
// Upper case outside single-quoted literals; quotes and literal text as typed.
QString upperOutsideLiterals(const QString &text);

// What a click on a data grid title does: extend the filter, or show the cell.
struct TitleClick {
    bool extend = false;
    QString filter; // the new filter when extend
};
TitleClick titleClick(const QString &filter, const QString &fieldName);

// Whether a column's data type is one of the LOB types ("CLOB,BLOB,LOB").
bool isLobType(const QString &dataType);

// The Columns grid: show mark, name, type, two size cells, nullable, comment,
// id, default.
QStringList columnGridRow(const ColumnInfo &c, bool marked);
// The Columns page's orders: "Column_name", "Column_id", "Data_length",
// "Data_type", "Nullable" (anything else: column id).
void sortColumns(std::vector<ColumnInfo> &columns, const QString &orderBy);
// The Constraints grid: name, value, kind, status (primary-key columns in one
// row, other constraints one row per column).
std::vector<QStringList> constraintGridRows(const std::vector<ConstraintInfo> &constraints);
// The Indexes grid: index name, its columns joined by ", ".
QStringList indexGridRow(const IndexInfo &i);

// Statements of the popup actions, every name quoted.
QString switchConstraintSql(const QString &owner, const QString &table, const QString &name, bool enable);
QString dropConstraintSql(const QString &owner, const QString &table, const QString &name);
QString dropIndexSql(const QString &owner, const QString &index);
QString switchTriggerSql(const QString &owner, const QString &trigger, bool enable);
// owner.name with both parts quoted.
QString qualifiedName(const QString &owner, const QString &name);

} // namespace vesk::admin
