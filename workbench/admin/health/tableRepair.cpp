/*
 * Builds the SQL and PL/SQL texts for rescuing a damaged Oracle table and runs them on one
 * session. The free functions only compose statements or search; TableRepair holds the table's
 * name, key index and row count and does the database work. Loading comes first, because the
 * search, the copies and the DBMS_REPAIR calls all use the names and the count it stores. The copy
 * route then creates the new table from the rows before the damage, and a second pass adds the
 * rest by key. Each copy pass is one transaction, rolled back on an Oracle error.
 */
#include "admin/health/tableRepair.h"

#include "db/oracle.h"
#include "shell/queryBind.h"

namespace vesk::health {

// Trace for 10 rows with row 7 unreadable: 5 reads, so the step is +2; 7 fails, so the step is -1;
// 6 reads, and the next step of +1 returns 7 without asking again. No rows asks position 0 and
// returns 1 when that reads.
int findFirstUnreadable(int rows, const std::function<bool(int)> &canRead, std::vector<int> *tried)
{
    // The arithmetic is 64-bit so that n + 1 and the doubling divisor cannot overflow for a row
    // count near the int limit. A negative count is taken as 0.
    const qint64 n = qMax(0, rows);
    qint64 d = 2;
    qint64 position = (n + 1) / 2;
    qint64 limit = n;
    for (;;) {
        if (tried)
            tried->push_back(int(position));
        const bool ok = canRead(int(position));
        const qint64 direction = ok ? 1 : -1;
        if (!ok)
            limit = position;
        d *= 2;
        qint64 step = direction * (n / d);
        // Rounds n / d to the nearest whole number, an exact half going down: 10 / 16 becomes 1,
        // while 10 / 4 stays 2. As d doubles each round the step must reach 0, which guarantees
        // the loop ends.
        if (n % d > d / 2)
            step += direction;
        // Once the step is 0 the position can no longer move.
        if (step == 0)
            return int(qMax<qint64>(1, ok ? position + 1 : position));
        position += step;
        if (step == 1 || position > limit)
            return int(qMax<qint64>(1, position));
    }
}

QString countStatement(const QString &table)
{
    return QStringLiteral("select count(*) vseh from ") + table;
}

QString countThroughIndexStatement(const QString &table, const QString &index)
{
    // An INDEX hint takes the table name without its schema, so "TLVR.KT" becomes "KT". Without a
    // dot indexOf gives -1 and the whole name is kept.
    const QString name = table.mid(table.indexOf(QLatin1Char('.')) + 1);
    return QStringLiteral("select /*+INDEX(") + name + QLatin1Char(',') + index + QStringLiteral(")*/ ") +
           QStringLiteral("count(*) vseh from ") + table;
}

QString countUpToStatement(const QString &table, int position)
{
    // The rownum limit ends the count after `position` rows, so damage further on need not make it
    // fail. The search relies on that.
    return QStringLiteral("select count(*) from ") + table + QStringLiteral(" where rownum<=") + QString::number(position);
}

QString copyBeforeBlock(const QString &table, const QString &newTable, int before)
{
    // The bound is exclusive: 5 moves four rows and 1 moves none. The cursor reads from the state
    // at its opening, so the deletes inside the loop do not shift which rows it returns. The block
    // does not commit; its caller does.
    return QStringList{
        QStringLiteral("BEGIN"),
        QStringLiteral("   FOR r IN (select rowid rid from ") + table + QStringLiteral(" where rownum<") +
            QString::number(before) + QStringLiteral(") LOOP"),
        QStringLiteral("      INSERT INTO ") + newTable + QStringLiteral(" select * from ") + table +
            QStringLiteral(" where rowid=r.rid;"),
        QStringLiteral("      DELETE ") + table + QStringLiteral(" WHERE rowid=r.rid;"),
        QStringLiteral("   END loop;"),
        QStringLiteral("END;"),
    }.join(QLatin1Char('\n'));
}

QString copyRestBlock(const QString &table, const QString &index, const QStringList &columns, const QString &newTable)
{
    // Columns ID and NR give "ID=row.ID and NR=row.NR". The list must not be empty, since the
    // cursor's select list and both where clauses are built from it, and the columns must identify
    // a single row.
    QStringList condition;
    for (const QString &c : columns)
        condition << c + QStringLiteral("=row.") + c;
    const QString where = condition.join(QStringLiteral(" and "));
    // The handler sits inside the loop, so an error on one row lets the next key go on. An error
    // of the cursor itself leaves the block and reaches the caller.
    return QStringList{
        QStringLiteral("BEGIN"),
        QStringLiteral("   FOR row IN (select /*+INDEX(") + table + QLatin1Char(',') + index + QStringLiteral(")*/ ") +
            columns.join(QLatin1Char(',')) + QStringLiteral(" from ") + table + QStringLiteral(" ) LOOP "),
        QStringLiteral("     BEGIN"),
        QStringLiteral("        INSERT INTO ") + newTable + QStringLiteral(" select * from ") + table +
            QStringLiteral(" where ") + where + QLatin1Char(';'),
        QStringLiteral("        DELETE ") + table + QStringLiteral(" WHERE ") + where + QLatin1Char(';'),
        QStringLiteral("     EXCEPTION"),
        QStringLiteral("        WHEN OTHERS THEN NULL;"),
        QStringLiteral("     END;"),
        QStringLiteral("   END loop;"),
        QStringLiteral("END;"),
    }.join(QLatin1Char('\n'));
}

QString qualifiedNewTable(const QString &owner, const QString &name)
{
    // Trimmed before joining so that typed blanks do not end up inside the name: " KT_NEW" for
    // TLVR gives "TLVR.KT_NEW".
    const QString n = name.trimmed();
    return n.contains(QLatin1Char('.')) ? n : owner + QLatin1Char('.') + n;
}

QString fixCorruptBlocksBlock(const QString &countVariable)
{
    // `countVariable` is given without its colon and must be the name the caller declares. The
    // procedure also needs REPAIR_TABLE to exist, which adminTablesBlock creates under the same
    // name.
    return QStringLiteral("DECLARE\n  num_fix INT;\nBEGIN\n  num_fix := 0;\n"
                          "  DBMS_REPAIR.FIX_CORRUPT_BLOCKS(SCHEMA_NAME => :upor, OBJECT_NAME => :tabela,\n"
                          "    OBJECT_TYPE => DBMS_REPAIR.TABLE_OBJECT, REPAIR_TABLE_NAME => 'REPAIR_TABLE',\n"
                          "    FIX_COUNT => num_fix);\n  :") +
           countVariable + QStringLiteral(" := num_fix;\nEND;");
}

QString rebuildFreelistsBlock()
{
    return QStringLiteral("BEGIN\n  DBMS_REPAIR.REBUILD_FREELISTS(SCHEMA_NAME => :upor, OBJECT_NAME => :tabela,\n"
                          "    OBJECT_TYPE => DBMS_REPAIR.TABLE_OBJECT);\nEND;");
}

QString skipCorruptBlocksBlock()
{
    // Sets a lasting property of the table: later scans pass over blocks marked corrupt instead of
    // failing, so their rows are missing from results.
    return QStringLiteral("BEGIN\n  DBMS_REPAIR.SKIP_CORRUPT_BLOCKS(SCHEMA_NAME => :upor, OBJECT_NAME => :tabela,\n"
                          "    OBJECT_TYPE => DBMS_REPAIR.TABLE_OBJECT, FLAGS => DBMS_REPAIR.SKIP_FLAG);\nEND;");
}

QString adminTablesBlock()
{
    // Has no bind variables, unlike the blocks that repairCall runs with an owner and a table.
    return QStringLiteral("BEGIN\n"
                          "  DBMS_REPAIR.ADMIN_TABLES(TABLE_NAME => 'REPAIR_TABLE', TABLE_TYPE => DBMS_REPAIR.REPAIR_TABLE,\n"
                          "    ACTION => DBMS_REPAIR.CREATE_ACTION, TABLESPACE => 'USERS');\n"
                          "  DBMS_REPAIR.ADMIN_TABLES(TABLE_NAME => 'ORPHAN_KEY_TABLE', TABLE_TYPE => DBMS_REPAIR.ORPHAN_TABLE,\n"
                          "    ACTION => DBMS_REPAIR.CREATE_ACTION, TABLESPACE => 'USERS');\n"
                          "END;");
}

// --- TableRepair ---

bool TableRepair::works(const QString &sql)
{
    // Any EOracleError counts as a no, whatever its cause; other exceptions pass through.
    try {
        db::TOracleQuery q(&session_);
        q.SQL = sql;
        q.Execute();
        q.Close();
        return true;
    } catch (const db::EOracleError &) {
        // The failure is the answer: this way through the table does not work.
        return false;
    }
}

// The names are bound into dictionary queries as given, so they must be in the dictionary's case,
// upper case for unquoted names.
bool TableRepair::load(const QString &owner, const QString &table)
{
    owner_ = owner;
    tableName_ = table;
    table_ = owner + QLatin1Char('.') + table;
    index_.clear();
    columns_.clear();
    rows_ = 0;
    // Only a failed count clears these flags. When the plain count succeeds, the one through the
    // key is not tried and keyOk_ stays true.
    tableOk_ = keyOk_ = true;
    // An empty table passes, since the query succeeds without returning a row.
    if (!works(QStringLiteral("select * from ") + table_ + QStringLiteral(" where rownum=1"))) {
        table_.clear();
        return false;
    }
    {
        db::TOracleQuery q(&session_);
        // The escape makes the underscore literal, so HD_PARTS_PK matches by its ending. Of
        // several matches the first by name is taken; with none, the index and its columns stay
        // empty.
        q.SQL = QStringLiteral("select index_name from all_indexes where owner=:lastnik and table_name=:tabela "
                               "and (index_name like 'PK\\_%' escape '\\' or index_name like '%\\_PK' escape '\\') "
                               "order by index_name");
        bindString(q, QStringLiteral("lastnik"), owner);
        bindString(q, QStringLiteral("tabela"), table);
        q.Execute();
        if (!q.Eof())
            index_ = q.FieldAsString(0);
    }
    if (!index_.isEmpty()) {
        db::TOracleQuery q(&session_);
        q.SQL = QStringLiteral("select column_name from all_ind_columns where index_owner=:lastnik "
                               "and index_name=:konstraint order by column_position");
        bindString(q, QStringLiteral("lastnik"), owner);
        bindString(q, QStringLiteral("konstraint"), index_);
        for (q.Execute(); !q.Eof(); q.Next())
            columns_ << q.FieldAsString(0);
    }
    auto count = [this](const QString &sql) {
        db::TOracleQuery q(&session_);
        q.SQL = sql;
        q.Execute();
        return int(q.FieldAsInteger(0));
    };
    // When both counts fail, rows_ stays 0 and the load still returns true, so callers must look
    // at the flags.
    try {
        rows_ = count(countStatement(table_));
    } catch (const db::EOracleError &) {
        tableOk_ = false;
        try {
            rows_ = count(countThroughIndexStatement(table_, index_));
        } catch (const db::EOracleError &) {
            keyOk_ = false;
        }
    }
    return true;
}

int TableRepair::findFirstUnreadable(std::vector<int> *tried)
{
    return health::findFirstUnreadable(
        rows_, [this](int pos) { return works(countUpToStatement(table_, pos)); }, tried);
}

void TableRepair::copyBefore(const QString &newTable, int before)
{
    const QString target = qualifiedNewTable(owner_, newTable);
    db::TOracleQuery q(&session_);
    q.SQL = QStringLiteral(" create table ") + target + QStringLiteral(" as select * from ") + table_ +
            QStringLiteral(" where 1=0");
    // Runs outside the try on purpose: if the name is already taken this throws, and the existing
    // table must not reach the drop below. Being DDL, it also commits whatever the session had
    // pending.
    q.Execute();
    try {
        q.SQL = copyBeforeBlock(table_, target, before);
        q.Execute();
        session_.Commit();
    } catch (const db::EOracleError &) {
        // Must come before the drop, because DDL commits and would make a half-finished move
        // permanent.
        session_.Rollback();
        try {
            q.SQL = QStringLiteral("drop table ") + target;
            q.Execute();
        } catch (const db::EOracleError &) {
            // The copy's own error is the one to report.
        }
        throw;
    }
}

void TableRepair::copyRest(const QString &newTable, const QString &index, const QStringList &columns)
{
    // The target must already exist, normally from copyBefore.
    db::TOracleQuery q(&session_);
    q.SQL = copyRestBlock(table_, index, columns, qualifiedNewTable(owner_, newTable));
    try {
        q.Execute();
        session_.Commit();
    } catch (const db::EOracleError &) {
        session_.Rollback();
        throw;
    }
}

int TableRepair::repairCall(const QString &block, const QString &variable)
{
    db::TOracleQuery q(&session_);
    q.SQL = block;
    // Every block passed here must use both :upor and :tabela. DBMS_REPAIR takes schema and object
    // apart, hence not the joined table_.
    bindString(q, QStringLiteral("upor"), owner_);
    bindString(q, QStringLiteral("tabela"), tableName_);
    if (!variable.isEmpty()) {
        q.DeclareVariable(variable, db::otInteger);
        q.SetVariable(variable, QVariant());
    }
    q.Execute();
    return variable.isEmpty() ? 0 : q.GetVariable(variable).toInt();
}

int TableRepair::fixCorruptBlocks()
{
    return repairCall(fixCorruptBlocksBlock(QStringLiteral("napak")), QStringLiteral("napak"));
}

void TableRepair::rebuildFreelists()
{
    repairCall(rebuildFreelistsBlock(), {});
}

void TableRepair::skipCorruptBlocks()
{
    repairCall(skipCorruptBlocksBlock(), {});
}

} // namespace vesk::health
