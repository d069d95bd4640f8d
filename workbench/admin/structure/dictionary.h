#pragma once
// The one place the structure tools read the data dictionary: typed calls for
// users, tables, columns, constraints, indexes and triggers of any schema the
// session can see, optionally through a database link.
//
//   admin::Dictionary dict(session, QStringLiteral("DORLIN"));
//   for (const auto &c : dict.columns(QStringLiteral("TLVR"), QStringLiteral("KT")))
//       ...
//
// Values are bound; a link name, which cannot be bound, is checked to be a
// plain link name first. What the windows show and how they order it is theirs.
#include <QString>
#include <QStringList>
#include <vector>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::admin {

struct TableInfo {
    QString owner, name, tablespace;
};

struct ColumnInfo {
    QString owner, table, name, dataType;
    int length = 0, precision = 0, scale = 0; // precision and scale 0 when NULL
    bool hasPrecision = false, hasScale = false;
    bool nullable = true;
    int columnId = 0;
    QString defaultValue, comment;
};

struct ConstraintInfo {
    QString owner, name, table;
    QString type;            // P, U, R, C
    QString status;          // ENABLED / DISABLED
    QString validated;       // VALIDATED / NOT VALIDATED
    QString deleteRule;      // NO ACTION, CASCADE, SET NULL ("" for non-keys)
    QString rOwner, rConstraint;
    QString searchCondition;
    QStringList columns;     // in position order
};

struct IndexInfo {
    QString owner, name, tableOwner, table, uniqueness;
    QStringList columns;     // in position order
};

struct TriggerInfo {
    QString owner, name, tableOwner, table;
    QString type, event, status, referencing, whenClause, description, body;
};

struct ViewInfo {
    QString owner, name, text;
};

struct DbLinkInfo {
    QString owner, name, userName, host;
};

// True when `link` may be written after "@" in a statement.
bool isLinkName(const QString &link);

class Dictionary {
public:
    // `link` empty reads the session's own database. Throws std::invalid_argument
    // for a link name that is not a plain name.
    explicit Dictionary(db::TOracleSession &session, const QString &link = {});

    const QString &link() const { return link_; }
    // A dictionary view name with the link appended ("ALL_TABLES@DORLIN").
    QString view(const QString &name) const;

    QStringList users() const;
    std::vector<DbLinkInfo> links() const;
    // LIKE patterns for owner and table, as the user typed them ("%" added by the caller).
    std::vector<TableInfo> tables(const QString &ownerLike, const QString &tableLike) const;
    std::vector<ColumnInfo> columns(const QString &owner, const QString &table) const;
    std::vector<ColumnInfo> columnsLike(const QString &ownerLike, const QString &tableLike,
                                        const QString &columnLike) const;
    std::vector<ConstraintInfo> constraints(const QString &owner, const QString &table) const;
    // Every foreign key that references a key of owner.table (owner of the key
    // and of the referencing table may differ).
    std::vector<ConstraintInfo> referencingKeys(const QString &owner, const QString &table) const;
    // The constraint owner.name (none or one).
    std::vector<ConstraintInfo> constraintNamed(const QString &owner, const QString &name) const;
    // Constraints of an owner by type and status ("" = any; an empty owner: every owner).
    std::vector<ConstraintInfo> constraintsOf(const QString &owner, const QString &type,
                                              const QString &status) const;
    std::vector<IndexInfo> indexes(const QString &owner, const QString &table) const;
    // Indexes of an owner whose names are LIKE `nameLike`.
    std::vector<IndexInfo> indexesOf(const QString &owner, const QString &nameLike) const;
    // Indexes that bear the name of no constraint of their owner, by owner ("" =
    // every owner) and LIKE patterns of index and table name; table, index order.
    std::vector<IndexInfo> unconstrainedIndexes(const QString &owner, const QString &indexLike,
                                                const QString &tableLike) const;
    std::vector<TriggerInfo> triggers(const QString &owner, const QString &table) const;
    // Triggers of an owner by status ("" = any).
    std::vector<TriggerInfo> triggersOf(const QString &owner, const QString &status) const;

    // Views (or materialised views) of the owners LIKE `ownerLike`. With
    // `mentioning` given, only those whose text mentions it ("*": all), found by
    // the application's search function TLVR.pckVeskMemo.instrAllViews.
    std::vector<ViewInfo> views(const QString &ownerLike, const QString &mentioning, bool materialized) const;

private:
    std::vector<ConstraintInfo> readConstraints(const QString &where, const QStringList &binds) const;
    std::vector<IndexInfo> readIndexes(const QString &where, const QStringList &binds) const;
    std::vector<TriggerInfo> readTriggers(const QString &where, const QStringList &binds) const;
    std::vector<ColumnInfo> readColumns(const QString &where, const QStringList &binds) const;

    db::TOracleSession &session_;
    QString link_;
};

} // namespace vesk::admin
