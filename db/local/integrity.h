#pragma once
// Constraints of the local database's tables, read from their CREATE TABLE text.
// An enabled constraint is plain SQL that SQLite enforces. A disabled one stays
// in the text as a comment "/*vesk:DISABLED: CONSTRAINT ...*/", so SQLite no
// longer enforces it while the dictionary still shows it; a marker comment
// "/*vesk:NOVALIDATE*/" or "/*vesk:GENERATED*/" inside an item keeps those states.
#include <QString>
#include <QStringList>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace vesk::db::local {

class LocalSession;

struct ConstraintDef {
    QString owner, table, name, type;  // type: P, U, R or C
    QStringList columns;
    QString condition;                 // C
    QString rOwner, rTable, rName;     // R: the referenced table and its key
    QStringList rColumns;
    QString deleteRule;                // R: NO ACTION, CASCADE or SET NULL
    bool deferrable = false, deferred = false;  // R: checked at COMMIT when deferred (SQLite does it)
    bool generated = false;
    bool enabled = true, validated = true;
    // where it stands in the CREATE TABLE text: [from, to)
    int from = -1, to = -1;
    bool tableLevel = false;  // an item of its own (else part of a column's definition)
    bool comment = false;     // kept as a comment (disabled)
};

// The constraints of one table; references name the key they point at when it
// is among `known` (pass the constraints of every table for that).
std::vector<ConstraintDef> tableConstraints(const QString &owner, const QString &table, const QString &createSql);
void resolveReferences(std::vector<ConstraintDef> &all);

// Foreign keys to another schema are beyond SQLite: they stay in the text as
// "/*vesk:XREF: CONSTRAINT ...*/" and the driver enforces them.
QString crossKeysAside(const QString &owner, const QString &table, const QString &sql);
// The enabled foreign keys between schemas, references resolved.
std::vector<ConstraintDef> crossSchemaKeys(LocalSession &c);

// The CREATE TABLE text without the constraint.
QString withoutConstraint(const QString &sql, const ConstraintDef &c);

// Rebuilds a table with an edited CREATE TABLE text (the DDL's table rebuild).
using Rebuild = std::function<void(const QString &owner, const QString &table,
                                   const std::function<QString(const QString &)> &edit)>;

// ALTER TABLE ... ENABLE [VALIDATE | NOVALIDATE] / DISABLE CONSTRAINT name [CASCADE].
void switchConstraint(LocalSession &c, const QString &owner, const QString &table, const QString &name, bool enable,
                      bool validate, bool cascade, const Rebuild &rebuild);

// A table constraint about to be added (its definition as SQLite takes it):
// when it is to be enabled, the rows already there are checked (fully unless
// NOVALIDATE). Returns its name.
QString addedConstraint(LocalSession &c, const QString &owner, const QString &table, const QString &definition,
                        bool enable, bool validate);

// Oracle's error for SQLite's failed foreign key on the statement st of c (it
// is run again with the check deferred, to see which key and which side failed).
[[noreturn]] void failForeignKey(LocalSession &c, sqlite3_stmt *st);
// COMMIT found a deferred foreign key broken: the transaction is rolled back
// and ORA-02091 names the key, as Oracle does.
[[noreturn]] void failDeferredKeys(LocalSession &c);
// Owner and name of the unique key SQLite's "UNIQUE constraint failed: T.A, T.B" names.
QString uniqueKeyName(LocalSession &c, const QString &sqliteMessage);

} // namespace vesk::db::local
