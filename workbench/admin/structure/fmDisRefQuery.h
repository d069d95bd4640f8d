#pragma once
// The query of the rows that keep a disabled foreign key from being enabled:
// rows whose key columns are all set and have no row with the same values in
// the referenced table. No database and no widgets here.
#include <QString>
#include <QStringList>

namespace vesk::admin {

struct OrphanKey {
    QString owner, table;          // the table of the foreign key
    QStringList columns;           // its columns in position order
    QString refOwner, refTable;    // the referenced table
    QStringList refColumns;        // the referenced key's columns in position order
};

// "select * from OWNER.TABLE tbl  where COL is not null and not exists
//   (select * from ROWNER.RTABLE where RCOL=tbl.COL)". A key of several
// columns is checked only when every one of them is set, as the server does.
QString orphanQuery(const OrphanKey &key);

// What the statements say of a disabled key's table: owner + "." + table.
inline QString qualified(const QString &owner, const QString &name) { return owner + QLatin1Char('.') + name; }

// "alter table OWNER.TABLE ENABLE constraint NAME".
QString enableConstraintSql(const QString &owner, const QString &table, const QString &constraint);
// "alter trigger OWNER.NAME ENABLE" or "... DISABLE".
QString switchTriggerSql(const QString &owner, const QString &trigger, const QString &word);

} // namespace vesk::admin
