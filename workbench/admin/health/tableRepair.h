#pragma once
// Repair of a damaged table without widgets: loading it (row count, primary-key
// index), the halving search for the first row that cannot be read, the copy of
// the readable rows into a new table, and the DBMS_REPAIR calls.
//
//   health::TableRepair r(session);
//   r.load("TLVR", "KT");
//   const int from = r.findFirstUnreadable();
//   r.copyBefore("KT_NEW", from);     // rows 1 .. from-1, in one pass
//   r.copyRest("KT_NEW", r.indexName(), r.indexColumns());
//
// Statements fail with EOracleError; what is committed is said per call.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::health {

// The search of the repair window over `canRead(pos)` (reading rows 1..pos
// succeeds) for a table of `rows` rows: the step halves from rows/2, moving up
// after a success and down after a failure. It ends at a step of +1, past the
// lowest failing position, or at a step of 0 (then the position when reading
// up to it fails, else the next one). The result is at least 1. `tried`, when
// given, gets each position asked.
int findFirstUnreadable(int rows, const std::function<bool(int)> &canRead, std::vector<int> *tried = nullptr);

// The statements of the copy method; `table` is owner.table.
QString countStatement(const QString &table);
QString countThroughIndexStatement(const QString &table, const QString &index);
QString countUpToStatement(const QString &table, int position);
// The block that moves rows 1 .. before-1 of `table` into `newTable` (both
// qualified): each row is inserted and deleted by its own rowid, so exactly the
// copied rows leave the table.
QString copyBeforeBlock(const QString &table, const QString &newTable, int before);
// The block that moves the remaining rows one by one through the key index;
// a row that cannot be read is left where it is. `columns` are the index's.
QString copyRestBlock(const QString &table, const QString &index, const QStringList &columns,
                      const QString &newTable);
// The new table as owner.name; a name typed with its owner is kept.
QString qualifiedNewTable(const QString &owner, const QString &name);

// The DBMS_REPAIR blocks; the count comes back in the variable named.
QString fixCorruptBlocksBlock(const QString &countVariable);
QString rebuildFreelistsBlock();
QString skipCorruptBlocksBlock();
QString adminTablesBlock();

class TableRepair {
public:
    explicit TableRepair(db::TOracleSession &session) : session_(session) {}

    // Reads the table's first row, key index and row count. False when the
    // table cannot be read at all (it then counts as missing).
    bool load(const QString &owner, const QString &table);

    const QString &table() const { return table_; }       // owner.table, empty when missing
    const QString &owner() const { return owner_; }
    const QString &tableName() const { return tableName_; }
    const QString &indexName() const { return index_; }
    const QStringList &indexColumns() const { return columns_; }
    int rows() const { return rows_; }
    bool tableOk() const { return tableOk_; }             // a plain count worked
    bool keyOk() const { return keyOk_; }                 // a count through the key worked

    // The halving search over counts of the first rows.
    int findFirstUnreadable(std::vector<int> *tried = nullptr);
    // Creates owner.newTable with the rows before `before` and removes them from
    // the table; commits. On a failure nothing is moved and the new table is gone.
    void copyBefore(const QString &newTable, int before);
    // Moves the remaining readable rows through the index; commits.
    void copyRest(const QString &newTable, const QString &index, const QStringList &columns);

    // DBMS_REPAIR.FIX_CORRUPT_BLOCKS for the table: the count it returns.
    int fixCorruptBlocks();
    void rebuildFreelists();
    void skipCorruptBlocks();

private:
    bool works(const QString &sql);
    int repairCall(const QString &block, const QString &variable);

    db::TOracleSession &session_;
    QString owner_, tableName_, table_, index_;
    QStringList columns_;
    int rows_ = 0;
    bool tableOk_ = true, keyOk_ = true;
};

} // namespace vesk::health
