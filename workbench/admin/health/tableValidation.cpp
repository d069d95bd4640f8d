/*
 * Checks the structure of an owner's tables with ANALYZE and gathers what the server finds. The
 * invalid_rows table has to be ready before the first analysis, because the statement names no
 * other table for its findings. Listing gives the names to analyze one by one, and the collected
 * rows are read afterwards through the same session.
 */
#include "admin/health/tableValidation.h"

#include "db/oracle.h"
#include "shell/queryBind.h"

namespace vesk::health {

QString analyzeStatement(const QString &owner, const QString &table, bool cascade)
{
    return QStringLiteral("ANALYZE TABLE ") + owner + QLatin1Char('.') + table + QStringLiteral(" VALIDATE STRUCTURE ") +
           (cascade ? QStringLiteral(" CASCADE") : QString());
}

void prepareInvalidRows(db::TOracleSession &session)
{
    db::TOracleQuery q(&session);
    // Both statements are DDL and so commit any open transaction. If the create fails too, its
    // error goes to the caller.
    try {
        q.SQL = QStringLiteral("truncate table invalid_rows");
        q.Execute();
    } catch (const db::EOracleError &) {
        // Not there yet: make it.
        q.SQL = QStringLiteral("create table invalid_rows (owner_name varchar2(30), table_name varchar2(30), "
                               "partition_name varchar2(30), subpartition_name varchar2(30), head_rowid rowid, "
                               "analyze_timestamp date)");
        q.Execute();
    }
}

QStringList listTables(db::TOracleSession &session, const QString &owner, const QString &prefix)
{
    db::TOracleQuery q(&session);
    q.SQL = QStringLiteral("select table_name from all_tables where owner=:upor and table_name like :tabFilter "
                           "order by table_name");
    bindString(q, QStringLiteral("upor"), owner);
    // An empty prefix leaves just "%", which matches all tables of the owner.
    bindString(q, QStringLiteral("tabFilter"), prefix + QLatin1Char('%'));
    QStringList out;
    for (q.Execute(); !q.Eof(); q.Next())
        out << q.FieldAsString(0);
    return out;
}

QString analyzeTable(db::TOracleSession &session, const QString &owner, const QString &table, bool cascade)
{
    // Failures come back as text, so a loop over many tables can go on after a damaged one.
    try {
        db::TOracleQuery q(&session);
        q.SQL = analyzeStatement(owner, table, cascade);
        q.Execute();
        return {};
    } catch (const std::exception &e) {
        return db::errorText(e);
    }
}

RowSet invalidRows(db::TOracleSession &session)
{
    db::TOracleQuery q(&session);
    q.SQL = QStringLiteral("select * from invalid_rows");
    q.Execute();
    RowSet r;
    // Column names are taken before the first row is read, so an empty table still gives its
    // headings.
    for (int i = 0; i < q.FieldCount(); ++i)
        r.columns << q.FieldName(i);
    for (; !q.Eof(); q.Next()) {
        QStringList row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row << q.FieldAsString(i);
        r.rows << row;
    }
    return r;
}

} // namespace vesk::health
