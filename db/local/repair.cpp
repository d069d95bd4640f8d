// Validation and repair of tables: ANALYZE ... VALIDATE STRUCTURE runs SQLite's
// integrity check of the table's b-tree (and with CASCADE of its indexes), and
// DBMS_REPAIR rebuilds a damaged table from the rows that can still be read.
#include "db/local/builtins.h"
#include "db/local/catalog.h"
#include "db/local/session.h"
#include "db/local/ddl.h"
#include "db/local/registry.h"
#include "db/local/rights.h"
#include "db/local/sqlite.h"
#include "db/local/system.h"

#include <QRegularExpression>
#include <limits>

namespace vesk::db::local {

namespace {

// Finds damage in a table's b-trees and rebuilds the table from what can still be read. ANALYZE
// and the DBMS_REPAIR procedures both resolve the owner to an attached SQLite schema, look up the
// stored table name and let check() fill a Damage. A repair goes further: readable() collects rows
// around the damage, then rebuild() writes them to a new table, swaps it in under the old name and
// makes the indexes again, all in one transaction. The caller must have ended its own transaction
// before that. Schema and table names cannot be bound as parameters, so they are quoted into the
// SQL text, with inner quotes doubled.
QString quoted(const QString &name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

// The SQLite name of a table of a schema (names keep the case they were created with).
QString tableName(sqlite3 *db, const QString &schema, const QString &table) {
    // The stored spelling matters because later queries compare tbl_name exactly. An empty result
    // means there is no such table; the callers raise the error.
    Stmt q(db, QStringLiteral("select name from %1.sqlite_master where type='table' and upper(name)=upper(?)").arg(quoted(schema)));
    q.bind(1, table);
    return q.step() ? q.text(0) : QString();
}

struct Damage {
    // Both lists empty means the table passed. When this one is filled the indexes have not been
    // looked at.
    QStringList table;    // of the table's own b-tree
    QStringList indexes;  // of its indexes, or rows missing from them
};

// The check of one table: its b-tree must read to its end, and each of its
// indexes must hold one entry per row. (SQLite's integrity check stops at the
// first page it cannot read, so the trees are walked here one by one.)
Damage check(sqlite3 *db, const QString &schema, const QString &table) {
    Damage d;
    const QString from = quoted(schema) + QLatin1Char('.') + quoted(table);
    qlonglong rows = 0;
    try {
        // NOT INDEXED makes SQLite read the table's own tree. Without it the count could come from
        // an index, and a damaged table would pass.
        Stmt scan(db, QStringLiteral("select count(*) from (select rowid from %1 not indexed)").arg(from));
        scan.step();
        rows = scan.integer(0);
    } catch (const EOracleError &) {
        d.table << QStringLiteral("table %1: %2").arg(table, QString::fromUtf8(sqlite3_errmsg(db)));
        // Without a row count there is nothing to measure the indexes against.
        return d;
    }
    Stmt idx(db, QStringLiteral("select name, sql from %1.sqlite_master where type='index' and tbl_name=?").arg(quoted(schema)));
    idx.bind(1, table);
    // The names are collected first and the query is reset, so no read of the schema stays open
    // while the pages are examined.
    std::vector<QString> names;
    while (idx.step())
        if (!idx.text(1).contains(QLatin1String(" WHERE "), Qt::CaseInsensitive))  // a partial index holds fewer
            names.push_back(idx.text(0));
    idx.reset();
    for (const QString &index : names) {
        // an index b-tree keeps one key per row in its cells, interior ones included
        Stmt cells(db, QStringLiteral("select coalesce(sum(ncell), 0) from dbstat(?) where name=?"));
        cells.bind(1, schema).bind(2, index);
        cells.step();
        // Too many entries are as wrong as too few, so the test is for inequality. The other
        // indexes are still checked after a mismatch.
        if (cells.integer(0) != rows)
            d.indexes << QStringLiteral("wrong # of entries in index %1").arg(index);
    }
    return d;
}

// The rows that can be read, by rowid, and how many damaged stretches were skipped.
struct Readable {
    // In rising rowid order, all held in memory until they are written. Each list has the column
    // values in table order, without the rowid.
    std::vector<std::pair<qlonglong, QVariantList>> rows;
    int skipped = 0;
};

// Tells whether a search for this rowid can get down the tree. It need not find a row: a rowid
// past the last one also counts as seekable, and that lets the search in readable() end when the
// damage is near the end.
bool seekable(sqlite3 *db, const QString &from, qlonglong rowid) {
    Stmt q(db, QStringLiteral("select rowid from %1 where rowid >= ? order by rowid limit 1").arg(from));
    q.bind(1, rowid);
    try {
        q.step();
        return true;
    } catch (const EOracleError &) {
        return false;  // a damaged page under this rowid: the caller skips past it
    }
}

// Reads in batches, each starting with a new search from start. When a read fails, the rows
// already taken stay, the first seekable rowid after the damage is looked for, and reading goes on
// from there. start only moves forward, so no row is read twice.
Readable readable(sqlite3 *db, const QString &from, int columns) {
    Readable out;
    constexpr qlonglong kMin = std::numeric_limits<qlonglong>::min(), kMax = std::numeric_limits<qlonglong>::max();
    qlonglong start = kMin;  // the next rowid to read from (a seek to it must not touch the damage)
    for (;;) {
        Stmt q(db, QStringLiteral("select rowid, * from %1 where rowid >= ? order by rowid limit 500").arg(from));
        q.bind(1, start);
        int n = 0;
        bool damaged = false;
        try {
            while (q.step()) {
                QVariantList row;
                for (int i = 1; i <= columns; ++i) {
                    // SQLite types belong to the value and not to the column, so each is fetched
                    // in its own storage class and can be written back the same way.
                    switch (sqlite3_column_type(q.get(), i)) {
                    case SQLITE_NULL: row << QVariant(); break;
                    case SQLITE_INTEGER: row << q.integer(i); break;
                    case SQLITE_FLOAT: row << q.real(i); break;
                    case SQLITE_BLOB:
                        row << QByteArray(static_cast<const char *>(sqlite3_column_blob(q.get(), i)), sqlite3_column_bytes(q.get(), i));
                        break;
                    default: row << q.text(i);
                    }
                }
                const qlonglong rowid = q.integer(0);
                out.rows.emplace_back(rowid, row);
                ++n;
                // This is the highest possible rowid; adding 1 to it would overflow.
                if (rowid == kMax)
                    return out;
                start = rowid + 1;
            }
        } catch (const EOracleError &) {
            damaged = true;
        }
        if (!damaged) {
            // A batch that is not full was the last. 1200 rows take batches of 500, 500 and 200,
            // and exactly 1000 take a third, empty one.
            if (n < 500)
                return out;
            continue;
        }
        // the first rowid past the damage: jumps that double, then halving back
        ++out.skipped;
        // bad is taken to lie in the damage and good, once set, past it. With rowids 101 to 140
        // unreadable and start at 101, the probes are 102, 104, 108, 116, 132 and 164; the last
        // one works. Halving between 132 and 164 then tries 148, 140, 144, 142 and 141, and stops
        // with bad at 140 and good at 141.
        qlonglong bad = start == kMin ? kMin / 2 : start, good = 0, step = 1;
        bool found = false;
        while (!found) {
            // No rowid up to the top could be reached, so what was read before is the result.
            // Written as a subtraction because bad + step could overflow.
            if (bad > kMax - step)
                return out;
            const qlonglong probe = bad + step;
            if (seekable(db, from, probe)) {
                good = probe;
                found = true;
            } else {
                bad = probe;
                // The cap keeps the doubling itself from overflowing.
                step = step > kMax / 4 ? kMax / 2 : step * 2;
            }
        }
        // Ends when the two are neighbours, so good is the nearest rowid found past the damage and
        // as few rows as possible are given up.
        while (good - bad > 1) {
            const qlonglong mid = bad + (good - bad) / 2;
            (seekable(db, from, mid) ? good : bad) = mid;
        }
        start = good;
    }
}

struct Target {
    // The schema is the name SQLite knows it by: main for the session's own, else the name it is
    // attached under.
    QString schema, table;  // table as SQLite keeps it
};

// Resolves the first two arguments of a DBMS_REPAIR call. The order counts: the name must be a
// known schema before it is attached, and it must be attached before its tables can be looked up.
Target target(Session &s, const QVariant &schemaArg, const QVariant &objectArg) {
    LocalSession &c = s.connection();
    const QString schema = schemaArg.toString().trimmed().toUpper();
    if (!c.isSchema(schema))
        Session::raise(1918, QStringLiteral("user '%1' does not exist").arg(schema));
    c.attachSchema(schema);
    const QString alias = schema == c.user() ? QStringLiteral("main") : schema;
    const QString table = tableName(c.db(), alias, objectArg.toString().trimmed());
    if (table.isEmpty())
        Session::raise(942, QStringLiteral("table or view does not exist"));
    return {alias, table};
}

// The procedures below call this before they look at their arguments, so a session without the
// privilege learns nothing about which tables exist.
void needRepairRights(Session &s) {
    if (!hasSysPrivilege(s.connection(), QStringLiteral("EXECUTE ANY PROCEDURE")))
        Session::raise(1031, QStringLiteral("insufficient privileges"));
}

// Rebuilds a damaged table from its readable rows under the same name, rowids
// kept, indexes made anew; the damaged pages are left to the next VACUUM.
int rebuild(LocalSession &c, const Target &t) {
    sqlite3 *db = c.db();
    const QString from = quoted(t.schema) + QLatin1Char('.') + quoted(t.table);
    // Both the reading of the rows and the building of the insert go by this one number.
    Stmt cols(db, QStringLiteral("select count(*) from pragma_table_info(?, ?)"));
    cols.bind(1, t.table).bind(2, t.schema);
    cols.step();
    const int columns = int(cols.integer(0));
    cols.reset();
    Readable r = readable(db, from, columns);
    // Damage to indexes alone does not lead to a rebuild, as just the table part of the check is
    // asked. 0 tells the caller that nothing was changed.
    if (r.skipped == 0 && check(db, t.schema, t.table).table.isEmpty())
        return 0;
    QString tableSql;
    QStringList others;  // indexes and triggers of the table
    // Indexes that SQLite made for a UNIQUE or PRIMARY KEY constraint have no SQL text and are
    // left out; they come back with the CREATE TABLE statement. Trigger rows are read but not
    // collected, since they are never removed.
    Stmt q(db, QStringLiteral("select type, sql from %1.sqlite_master where tbl_name=? and sql is not null").arg(quoted(t.schema)));
    q.bind(1, t.table);
    while (q.step()) {
        if (q.text(0) == QLatin1String("table"))
            tableSql = q.text(1);
        else if (q.text(0) == QLatin1String("index"))
            others << q.text(1);
    }
    q.reset();
    // Captures the table name, quoted or bare, so that it alone can be replaced. A statement of
    // another form, such as one for a virtual table, does not match and is refused before anything
    // is changed.
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(\"(?:[^\"]|\"\")*\"|\\S+?)\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = head.match(tableSql);
    if (!m.hasMatch())
        Session::raise(3001, QStringLiteral("unimplemented feature: the local database cannot rebuild table %1").arg(t.table));
    const QString fresh = QStringLiteral("vesk$repair");
    // With schema main, CREATE TABLE T (A) becomes CREATE TABLE "main"."vesk$repair" (A).
    // Everything after the name is kept, constraints included.
    const QString create = tableSql.left(int(m.capturedStart(1))) + quoted(t.schema) + QLatin1Char('.') + quoted(fresh) +
                           tableSql.mid(int(m.capturedEnd(1)));
    // Fails if a transaction is already open, hence the commit in FIX_CORRUPT_BLOCKS.
    exec(db, QStringLiteral("begin"));
    try {
        exec(db, QStringLiteral("drop table if exists %1.%2").arg(quoted(t.schema), quoted(fresh)));
        exec(db, create);
        // The first mark is the rowid and one more follows for each column: two columns give ?,?,?
        // with the rowid at 1 and the values at 2 and 3.
        QString marks = QStringLiteral("?");
        for (int i = 0; i < columns; ++i)
            marks += QStringLiteral(",?");
        Stmt put(db, QStringLiteral("insert into %1.%2(rowid, %3) values(%4)")
                         .arg(quoted(t.schema), quoted(fresh), [&] {
                             QStringList names;
                             // In cid order the names line up with the values that readable() took
                             // from the select of all columns.
                             Stmt n(db, QStringLiteral("select name from pragma_table_info(?, ?) order by cid"));
                             n.bind(1, t.table).bind(2, t.schema);
                             while (n.step())
                                 names << quoted(n.text(0));
                             return names.join(QLatin1Char(','));
                         }(), marks));
        for (const auto &[rowid, row] : r.rows) {
            put.bind(1, rowid);
            for (int i = 0; i < columns; ++i)
                put.bind(i + 2, row[i]);
            put.run();
            put.reset();
        }
        // the damaged tree cannot be walked to drop it: its schema entries go
        exec(db, QStringLiteral("pragma writable_schema=on"));
        // Takes out the automatic index entries as well, as they would point at pages of the old
        // table. Triggers are not among the types, so they stay.
        Stmt del(db, QStringLiteral("delete from %1.sqlite_master where tbl_name=? and type in ('table','index')").arg(quoted(t.schema)));
        del.bind(1, t.table);
        del.run();
        // Besides ending the write access, reset makes SQLite read the schema again. Until then it
        // still knows the old table, and the rename below would find the name taken.
        exec(db, QStringLiteral("pragma writable_schema=reset"));
        exec(db, QStringLiteral("alter table %1.%2 rename to %3").arg(quoted(t.schema), quoted(fresh), quoted(t.table)));
        // the indexes anew, in the table's schema (triggers stay with the table's name)
        static const QRegularExpression idx(QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s+"),
                                            QRegularExpression::CaseInsensitiveOption);
        // Runs after the rename because the statements refer to the table by its real name. In
        // SQLite the schema goes before the index name: CREATE INDEX I ON T(A) becomes CREATE
        // INDEX "main".I ON T(A). Without it an index of an attached schema would be looked for in
        // the wrong database.
        for (QString sql : others) {
            const auto im = idx.match(sql);
            if (im.hasMatch())
                sql.insert(int(im.capturedEnd()), quoted(t.schema) + QLatin1Char('.'));
            exec(db, sql);
        }
        exec(db, QStringLiteral("commit"));
    } catch (...) {
        // Plain SQLite calls whose results are ignored, so that the first error is the one passed
        // on. The rollback brings the old schema entries back with everything else.
        sqlite3_exec(db, "pragma writable_schema=off", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
        throw;
    }
    // Must come after the commit, as VACUUM cannot run inside a transaction. Its result is
    // ignored: the rebuilt table is already stored, and a failure merely leaves the abandoned
    // pages in the file.
    sqlite3_exec(db, QStringLiteral("vacuum %1").arg(quoted(t.schema)).toUtf8().constData(), nullptr, nullptr, nullptr);
    // The check can find damage where the reading skipped nothing; at least 1 is then reported,
    // since the table was rebuilt.
    return std::max(1, r.skipped);
}

void registerRepair() {
    // The package constants become functions without arguments, so PL/SQL can read them by name.
    // The value is copied into each lambda, which outlives the loop.
    for (auto [name, value] : {std::pair{"TABLE_OBJECT", 1}, {"INDEX_OBJECT", 2}, {"CLUSTER_OBJECT", 4}, {"SKIP_FLAG", 1},
                               {"NOSKIP_FLAG", 2}, {"REPAIR_TABLE", 1}, {"ORPHAN_TABLE", 2}, {"CREATE_ACTION", 1},
                               {"PURGE_ACTION", 2}, {"DROP_ACTION", 3}})
        registerFunction(QStringLiteral("DBMS_REPAIR.") + QLatin1String(name), 0, 0,
                         [v = value](Session &, Args &) -> QVariant { return v; }, otInteger);
    registerProcedure(QStringLiteral("DBMS_REPAIR.ADMIN_TABLES"), 1, 4, [](Session &s, Args &a) {
        needRepairRights(s);
        const QString name = a[0].toString().trimmed().toUpper();
        // value() gives an invalid variant when the argument was not passed, so a[1] is touched
        // only when it exists. Missing or NULL means a repair table here and the create action
        // below.
        const int type = a.value(1).isValid() && !a[1].isNull() ? a[1].toInt() : 1;
        const int action = a.value(2).isValid() && !a[2].isNull() ? a[2].toInt() : 1;
        if (type == 1 && !name.startsWith(QLatin1String("REPAIR_")))
            Session::raise(24129, QStringLiteral("table name %1 does not start with REPAIR_ prefix").arg(name));
        if (type == 2 && !name.startsWith(QLatin1String("ORPHAN_")))
            Session::raise(24129, QStringLiteral("table name %1 does not start with ORPHAN_ prefix").arg(name));
        // Purge and drop work on either type of table; only creation needs to know which columns
        // to make.
        if (action == 2)
            s.execute(QStringLiteral("delete from %1").arg(name));
        else if (action == 3)
            s.execute(QStringLiteral("drop table %1").arg(name));
        else if (type == 1)
            s.execute(QStringLiteral("create table %1 (object_id number, tablespace_id number, relative_file_id number, "
                                     "block_id number, corrupt_type number, schema_name varchar2(30), object_name varchar2(30), "
                                     "baseobject_name varchar2(30), partition_name varchar2(30), corrupt_description varchar2(2000), "
                                     "repair_description varchar2(200), marked_corrupt varchar2(10), check_timestamp date, "
                                     "fix_timestamp date, reformat_timestamp date)").arg(name));
        else
            s.execute(QStringLiteral("create table %1 (schema_name varchar2(30), index_name varchar2(30), ipart_name varchar2(30), "
                                     "index_id number, table_name varchar2(30), part_name varchar2(30), table_id number, "
                                     "keyrowid varchar2(18), key varchar2(18), dump_timestamp date)").arg(name));
    }, {QStringLiteral("TABLE_NAME"), QStringLiteral("TABLE_TYPE"), QStringLiteral("ACTION"), QStringLiteral("TABLESPACE")});
    registerProcedure(QStringLiteral("DBMS_REPAIR.CHECK_OBJECT"), 2, 10, [](Session &s, Args &a) {
        needRepairRights(s);
        const Target t = target(s, a[0], a[1]);
        const Damage d = check(s.connection().db(), t.schema, t.table);
        // Used when the fifth argument is missing or NULL. The table must exist already, normally
        // made by ADMIN_TABLES.
        const QString repairTable = a.value(4).isValid() && !a[4].isNull() ? a[4].toString() : QStringLiteral("REPAIR_TABLE");
        // check() stops at the first failure of the table's tree, so this adds one row at most.
        // Index mismatches are not written here.
        for (const QString &m : d.table)
            s.execute(QStringLiteral("insert into %1 (schema_name, object_name, corrupt_description, repair_description, "
                                     "marked_corrupt, check_timestamp) values (:o, :t, :d, 'mark block software corrupt', 'FALSE', sysdate)")
                          .arg(repairTable),
                      {{QStringLiteral("o"), a[0].toString().toUpper()}, {QStringLiteral("t"), t.table.toUpper()}, {QStringLiteral("d"), m.left(2000)}});
        // Callers may pass as few as two arguments, and the count is handed back in the tenth, so
        // the list is filled up to that length first.
        while (a.size() < 10)
            a << QVariant();
        a[9] = int(d.table.size());
    }, {QStringLiteral("SCHEMA_NAME"), QStringLiteral("OBJECT_NAME"), QStringLiteral("PARTITION_NAME"), QStringLiteral("OBJECT_TYPE"),
        QStringLiteral("REPAIR_TABLE_NAME"), QStringLiteral("FLAGS"), QStringLiteral("RELATIVE_FNO"), QStringLiteral("BLOCK_START"),
        QStringLiteral("BLOCK_END"), QStringLiteral("CORRUPT_COUNT")});
    registerProcedure(QStringLiteral("DBMS_REPAIR.FIX_CORRUPT_BLOCKS"), 2, 7, [](Session &s, Args &a) {
        needRepairRights(s);
        const Target t = target(s, a[0], a[1]);
        // rebuild() opens its own transaction and SQLite does not nest them. The caller's pending
        // changes are therefore made permanent, even if the rebuild then fails. It comes after
        // target(), so a wrong name commits nothing.
        s.connection().commit();
        const int fixed = rebuild(s.connection(), t);
        while (a.size() < 7)
            a << QVariant();
        // 0 when the table was sound, else the number of damaged stretches skipped, and at least
        // 1. It does not count lost rows.
        a[6] = fixed;
    }, {QStringLiteral("SCHEMA_NAME"), QStringLiteral("OBJECT_NAME"), QStringLiteral("PARTITION_NAME"), QStringLiteral("OBJECT_TYPE"),
        QStringLiteral("REPAIR_TABLE_NAME"), QStringLiteral("FLAGS"), QStringLiteral("FIX_COUNT")});
    registerProcedure(QStringLiteral("DBMS_REPAIR.REBUILD_FREELISTS"), 2, 4, [](Session &s, Args &a) {
        needRepairRights(s);
        // The call is for its errors alone: a wrong schema or table is still reported.
        target(s, a[0], a[1]);  // SQLite keeps its own free list
    }, {QStringLiteral("SCHEMA_NAME"), QStringLiteral("OBJECT_NAME"), QStringLiteral("PARTITION_NAME"), QStringLiteral("OBJECT_TYPE")});
    registerProcedure(QStringLiteral("DBMS_REPAIR.SKIP_CORRUPT_BLOCKS"), 2, 4, [](Session &s, Args &a) {
        needRepairRights(s);
        target(s, a[0], a[1]);  // a rebuilt table has no damaged blocks left to skip
    }, {QStringLiteral("SCHEMA_NAME"), QStringLiteral("OBJECT_NAME"), QStringLiteral("OBJECT_TYPE"), QStringLiteral("FLAGS")});
}

} // namespace

void registerRepairBuiltins() { registerRepair(); }

// ANALYZE TABLE|INDEX [schema.]name VALIDATE STRUCTURE [CASCADE] [ONLINE|OFFLINE]
// checks; the statistics forms are accepted (the local database keeps none).
void analyze(LocalSession &c, const std::vector<Token> &sig) {
    // Past the end this gives a blank token that equals no word, so the look-ahead below needs no
    // bounds checks. The token is static because a reference to it is returned.
    auto at = [&](size_t i) -> const Token & {
        static const Token none{Token::Space, 0, QString()};
        return i < sig.size() ? sig[i] : none;
    };
    const bool index = at(1).word("INDEX");
    if (!at(1).word("TABLE") && !index)
        c.fail(3001, QStringLiteral("unimplemented feature: ANALYZE %1 is not supported by the local database").arg(at(1).upper()), at(1).pos);
    // k walks over the name. In ANALYZE TABLE HR.EMP VALIDATE STRUCTURE CASCADE the dot is at 3,
    // so the name is taken from 4, the verb is at 5 and CASCADE is looked for at 7.
    size_t k = 2;
    QString owner = c.user(), name = at(k).name();
    if (at(k + 1).op(".")) {
        owner = name.toUpper();
        name = at(k + 2).name();
        k += 2;
    }
    ++k;
    const Token &verb = at(k);
    // Returns before the name is looked up, so statistics for a table that does not exist raise no
    // error.
    if ((verb.word("COMPUTE") || verb.word("ESTIMATE") || verb.word("DELETE")) && at(k + 1).word("STATISTICS"))
        return;
    if (!verb.word("VALIDATE") || !at(k + 1).word("STRUCTURE"))
        c.fail(3001, QStringLiteral("unimplemented feature: this ANALYZE is not supported by the local database"), verb.pos);
    // Only this one place is looked at. What else follows STRUCTURE, such as ONLINE or OFFLINE,
    // changes nothing.
    const bool cascade = at(k + 2).word("CASCADE");
    if (!c.isSchema(owner))
        c.fail(1918, QStringLiteral("user '%1' does not exist").arg(owner), at(2).pos);
    // Needed before the lookups below, which read the sqlite_master of that schema.
    c.attachSchema(owner);
    const QString schema = owner == c.user() ? QStringLiteral("main") : owner;
    QString table;
    if (index) {
        // check() works on a table, so an index is first traced to the table it belongs to.
        Stmt q(c.db(), QStringLiteral("select tbl_name from %1.sqlite_master where type='index' and upper(name)=upper(?)").arg(quoted(schema)));
        q.bind(1, name);
        if (!q.step())
            c.fail(1418, QStringLiteral("specified index does not exist"), at(2).pos);
        table = q.text(0);
    } else {
        table = tableName(c.db(), schema, name);
        if (table.isEmpty())
            c.fail(942, QStringLiteral("table or view does not exist"), at(2).pos);
    }
    const Damage d = check(c.db(), schema, table);
    if (!index && !d.table.isEmpty())
        c.fail(1498, QStringLiteral("block check failure - see trace file (local database: %1)").arg(d.table.first()));
    // The index counts are made in any case, but a plain ANALYZE TABLE does not report them; that
    // takes CASCADE or the INDEX form.
    if ((cascade || index) && !d.indexes.isEmpty())
        c.fail(1499, QStringLiteral("table/index cross reference failure - see trace file (local database: %1)").arg(d.indexes.first()));
}

} // namespace vesk::db::local
