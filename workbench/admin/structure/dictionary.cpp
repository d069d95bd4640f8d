/*
 * Builds select statements on Oracle's ALL_ views and turns their rows into plain structs. The
 * public calls mostly supply a condition and its values; a private reader per kind of object adds
 * the select list, the joins and the order, and the helper each() binds, executes and walks the
 * result. View names go through view(), which appends the link checked in the constructor.
 * Constraint and index readers get one row per column and fold neighbouring rows into one entry,
 * so their order by is part of how they work. Nothing is cached: each call asks the database
 * again.
 */
#include "admin/structure/dictionary.h"

#include "db/oracle.h"
#include "shell/queryBind.h"

#include <QRegularExpression>
#include <stdexcept>

namespace vesk::admin {

// The first part must start with a letter, later parts may start with a digit: DORLIN and
// DORLIN.1A pass, 1DORLIN, A..B and A@B do not. An empty text fails as well, so callers for whom
// empty means "no link" must test that first.
bool isLinkName(const QString &link)
{
    // Oracle link names: a name, optionally qualified by domain parts.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*(\\.[A-Za-z0-9_$#]+)*$"));
    return re.match(link).hasMatch();
}

// Keeps a reference to the session, which must therefore outlive this object. The link is trimmed
// and upper-cased before the check, so " dorlin " is accepted and stored as DORLIN.
Dictionary::Dictionary(db::TOracleSession &session, const QString &link)
    : session_(session), link_(link.trimmed().toUpper())
{
    // Checked once here because link_ is later pasted into statement text; it is not changed
    // afterwards in this code, so the readers need no check of their own.
    if (!link_.isEmpty() && !isLinkName(link_))
        throw std::invalid_argument("not a database link name: " + link.toStdString());
}

// `name` goes into the statement unchecked, so pass only literals. In a join each view needs its
// own call, or one side would be read from the session's own database.
QString Dictionary::view(const QString &name) const
{
    return link_.isEmpty() ? name : name + QLatin1Char('@') + link_;
}

namespace {

// Runs `sql` with :p1..:pn bound to `binds` and calls `row` for every row.
template <class Row>
void each(db::TOracleSession &s, const QString &sql, const QStringList &binds, Row row)
{
    // The query lives only for this call and the callback sees it standing on the current row, so
    // a callback must copy what it wants to keep.
    db::TOracleQuery q(&s);
    q.SQL = sql;
    // Binds by name, counting from 1: binds[0] becomes :p1. A statement may use the same name
    // several times, as in "(:p1 is null or owner = :p1)", and still needs just one entry.
    for (int i = 0; i < binds.size(); ++i)
        bindString(q, QStringLiteral("p%1").arg(i + 1), binds[i]);
    q.Execute();
    for (; !q.Eof(); q.Next())
        row(q);
}

// NULL becomes a null QString, which compares equal to "". Where the difference matters, as for
// precision and scale, the caller asks FieldIsNull itself.
QString str(const db::TOracleQuery &q, int i) { return q.FieldIsNull(i) ? QString() : q.FieldAsString(i); }

} // namespace

QStringList Dictionary::users() const
{
    QStringList out;
    each(session_, QStringLiteral("select username from ") + view(QStringLiteral("ALL_USERS")) +
                       QStringLiteral(" order by username"),
         {}, [&](const db::TOracleQuery &q) { out << str(q, 0); });
    return out;
}

std::vector<DbLinkInfo> Dictionary::links() const
{
    std::vector<DbLinkInfo> out;
    // The structs are filled by position here and in the other short readers: a change to the
    // select list must be matched by the order of the struct's members, since all of them are
    // strings and the compiler would not notice a swap.
    each(session_, QStringLiteral("select owner, db_link, username, host from ") + view(QStringLiteral("ALL_DB_LINKS")) +
                       QStringLiteral(" order by db_link"),
         {}, [&](const db::TOracleQuery &q) { out.push_back({str(q, 0), str(q, 1), str(q, 2), str(q, 3)}); });
    return out;
}

// Both arguments are LIKE patterns without an escape character, so the underscore in "KT_A" also
// matches "KTXA".
std::vector<TableInfo> Dictionary::tables(const QString &ownerLike, const QString &tableLike) const
{
    std::vector<TableInfo> out;
    each(session_,
         QStringLiteral("select owner, table_name, tablespace_name from ") + view(QStringLiteral("ALL_TABLES")) +
             QStringLiteral(" where owner like :p1 and table_name like :p2 order by owner, table_name"),
         {ownerLike, tableLike}, [&](const db::TOracleQuery &q) { out.push_back({str(q, 0), str(q, 1), str(q, 2)}); });
    return out;
}

// `where` is joined in as text and must use the alias c; its values belong in `binds`. The left
// join keeps columns that have no comment row, and the order gives the columns of a table in their
// defined sequence.
std::vector<ColumnInfo> Dictionary::readColumns(const QString &where, const QStringList &binds) const
{
    std::vector<ColumnInfo> out;
    const QString sql =
        QStringLiteral("select c.owner, c.table_name, c.column_name, c.data_type, c.data_length, c.data_precision, "
                       "c.data_scale, c.nullable, c.column_id, c.data_default, m.comments from ") +
        view(QStringLiteral("ALL_TAB_COLUMNS")) + QStringLiteral(" c left join ") + view(QStringLiteral("ALL_COL_COMMENTS")) +
        QStringLiteral(" m on m.owner = c.owner and m.table_name = c.table_name and m.column_name = c.column_name where ") +
        where + QStringLiteral(" order by c.owner, c.table_name, c.column_id");
    each(session_, sql, binds, [&](const db::TOracleQuery &q) {
        ColumnInfo c;
        c.owner = str(q, 0);
        c.table = str(q, 1);
        c.name = str(q, 2);
        c.dataType = str(q, 3);
        c.length = int(q.FieldAsInteger(4));
        // The flags keep NUMBER apart from NUMBER(10,0): the first has no precision in the
        // dictionary, the second has 10 and a scale of 0. The numbers alone would show scale 0 for
        // both.
        c.hasPrecision = !q.FieldIsNull(5);
        c.precision = c.hasPrecision ? int(q.FieldAsInteger(5)) : 0;
        c.hasScale = !q.FieldIsNull(6);
        c.scale = c.hasScale ? int(q.FieldAsInteger(6)) : 0;
        // Only a plain "N" makes the column mandatory; any other value, NULL included, counts as
        // nullable.
        c.nullable = str(q, 7) != QLatin1String("N");
        c.columnId = int(q.FieldAsInteger(8));
        c.defaultValue = str(q, 9);
        c.comment = str(q, 10);
        out.push_back(std::move(c));
    });
    return out;
}

// Compared exactly, so both names must be written as the dictionary stores them, normally in
// capitals.
std::vector<ColumnInfo> Dictionary::columns(const QString &owner, const QString &table) const
{
    return readColumns(QStringLiteral("c.owner = :p1 and c.table_name = :p2"), {owner, table});
}

std::vector<ColumnInfo> Dictionary::columnsLike(const QString &ownerLike, const QString &tableLike,
                                                const QString &columnLike) const
{
    return readColumns(QStringLiteral("c.owner like :p1 and c.table_name like :p2 and c.column_name like :p3"),
                       {ownerLike, tableLike, columnLike});
}

// The join returns one row per column of a constraint, and a single row with a NULL column when
// none is recorded. `where` must use the alias c, because k has owner and constraint_name too.
std::vector<ConstraintInfo> Dictionary::readConstraints(const QString &where, const QStringList &binds) const
{
    std::vector<ConstraintInfo> out;
    const QString sql =
        QStringLiteral("select c.owner, c.constraint_name, c.table_name, c.constraint_type, c.status, c.validated, "
                       "c.delete_rule, c.r_owner, c.r_constraint_name, c.search_condition, k.column_name from ") +
        view(QStringLiteral("ALL_CONSTRAINTS")) + QStringLiteral(" c left join ") + view(QStringLiteral("ALL_CONS_COLUMNS")) +
        QStringLiteral(" k on k.owner = c.owner and k.constraint_name = c.constraint_name where ") + where +
        QStringLiteral(" order by c.owner, c.table_name, c.constraint_name, k.position");
    each(session_, sql, binds, [&](const db::TOracleQuery &q) {
        const QString owner = str(q, 0), name = str(q, 1);
        // A new entry starts when owner or name changes. A key PK_KT on (ID, KODA) arrives as two
        // rows: the first creates the entry with ID, the second only adds KODA. This works because
        // the order by keeps its rows together and sorts them by position.
        if (out.empty() || out.back().owner != owner || out.back().name != name) {
            ConstraintInfo c;
            c.owner = owner;
            c.name = name;
            c.table = str(q, 2);
            c.type = str(q, 3);
            c.status = str(q, 4);
            c.validated = str(q, 5);
            c.deleteRule = str(q, 6);
            c.rOwner = str(q, 7);
            c.rConstraint = str(q, 8);
            c.searchCondition = str(q, 9);
            out.push_back(std::move(c));
        }
        // Keeps the column list empty, instead of holding one blank name, when the join found no
        // column.
        if (!q.FieldIsNull(10))
            out.back().columns << str(q, 10);
    });
    return out;
}

std::vector<ConstraintInfo> Dictionary::constraints(const QString &owner, const QString &table) const
{
    return readConstraints(QStringLiteral("c.owner = :p1 and c.table_name = :p2"), {owner, table});
}

// The subquery follows r_owner and r_constraint_name to the referenced key and tests that key's
// table. The entries returned are the foreign keys themselves, so their table and columns are
// those of the referencing side; a table that refers to itself is included.
std::vector<ConstraintInfo> Dictionary::referencingKeys(const QString &owner, const QString &table) const
{
    return readConstraints(
        QStringLiteral("c.constraint_type = 'R' and exists (select 1 from ") + view(QStringLiteral("ALL_CONSTRAINTS")) +
            QStringLiteral(" p where p.owner = c.r_owner and p.constraint_name = c.r_constraint_name "
                           "and p.owner = :p1 and p.table_name = :p2)"),
        {owner, table});
}

std::vector<ConstraintInfo> Dictionary::constraintNamed(const QString &owner, const QString &name) const
{
    return readConstraints(QStringLiteral("c.owner = :p1 and c.constraint_name = :p2"), {owner, name});
}

// Oracle treats an empty string as NULL, so an empty argument makes its "is null" half true and
// switches that condition off. ("", "R", "DISABLED") gives the disabled foreign keys of all
// visible owners.
std::vector<ConstraintInfo> Dictionary::constraintsOf(const QString &owner, const QString &type,
                                                      const QString &status) const
{
    return readConstraints(QStringLiteral("(:p1 is null or c.owner = :p1) and (:p2 is null or c.constraint_type = :p2) "
                                          "and (:p3 is null or c.status = :p3)"),
                           {owner, type, status});
}

// Folds column rows as readConstraints does and depends in the same way on the order: owner and
// index name keep the rows of an index together, column_position sorts them. `where` must use the
// alias i.
std::vector<IndexInfo> Dictionary::readIndexes(const QString &where, const QStringList &binds) const
{
    std::vector<IndexInfo> out;
    const QString sql =
        QStringLiteral("select i.owner, i.index_name, i.table_owner, i.table_name, i.uniqueness, k.column_name from ") +
        view(QStringLiteral("ALL_INDEXES")) + QStringLiteral(" i left join ") + view(QStringLiteral("ALL_IND_COLUMNS")) +
        QStringLiteral(" k on k.index_owner = i.owner and k.index_name = i.index_name where ") + where +
        QStringLiteral(" order by i.owner, i.index_name, k.column_position");
    each(session_, sql, binds, [&](const db::TOracleQuery &q) {
        const QString owner = str(q, 0), name = str(q, 1);
        if (out.empty() || out.back().owner != owner || out.back().name != name)
            out.push_back({owner, name, str(q, 2), str(q, 3), str(q, 4), {}});
        if (!q.FieldIsNull(5))
            out.back().columns << str(q, 5);
    });
    return out;
}

// Selects by the owner of the table; the index itself may belong to another schema. indexesOf goes
// by the owner of the index instead.
std::vector<IndexInfo> Dictionary::indexes(const QString &owner, const QString &table) const
{
    return readIndexes(QStringLiteral("i.table_owner = :p1 and i.table_name = :p2"), {owner, table});
}

std::vector<IndexInfo> Dictionary::indexesOf(const QString &owner, const QString &nameLike) const
{
    return readIndexes(QStringLiteral("i.owner = :p1 and i.index_name like :p2"), {owner, nameLike});
}

// The test is by name only: an index that serves a constraint of a different name is still listed.
// The columns are not read and stay empty, so there is one row per index and no folding.
std::vector<IndexInfo> Dictionary::unconstrainedIndexes(const QString &owner, const QString &indexLike,
                                                        const QString &tableLike) const
{
    std::vector<IndexInfo> out;
    each(session_,
         QStringLiteral("select owner, index_name, table_owner, table_name, uniqueness from ") +
             view(QStringLiteral("ALL_INDEXES")) +
             QStringLiteral(" i where (:p1 is null or owner = :p1) and (:p2 is null or index_name like :p2) "
                            "and (:p3 is null or table_name like :p3) and not exists (select constraint_name from ") +
             view(QStringLiteral("ALL_CONSTRAINTS")) +
             QStringLiteral(" c where c.owner = i.owner and c.constraint_name = i.index_name) "
                            "order by table_name, index_name"),
         {owner, indexLike, tableLike},
         [&](const db::TOracleQuery &q) { out.push_back({str(q, 0), str(q, 1), str(q, 2), str(q, 3), str(q, 4), {}}); });
    return out;
}

// There is no join, so conditions use bare column names. The eleven selected columns match the
// eleven members of TriggerInfo one by one.
std::vector<TriggerInfo> Dictionary::readTriggers(const QString &where, const QStringList &binds) const
{
    std::vector<TriggerInfo> out;
    each(session_,
         QStringLiteral("select owner, trigger_name, table_owner, table_name, trigger_type, triggering_event, status, "
                        "referencing_names, when_clause, description, trigger_body from ") +
             view(QStringLiteral("ALL_TRIGGERS")) + QStringLiteral(" where ") + where +
             QStringLiteral(" order by owner, trigger_name"),
         binds, [&](const db::TOracleQuery &q) {
             out.push_back({str(q, 0), str(q, 1), str(q, 2), str(q, 3), str(q, 4), str(q, 5), str(q, 6), str(q, 7),
                            str(q, 8), str(q, 9), str(q, 10)});
         });
    return out;
}

// Goes by the owner of the table, so triggers that another schema put on it are found too;
// triggersOf goes by the trigger's own owner.
std::vector<TriggerInfo> Dictionary::triggers(const QString &owner, const QString &table) const
{
    return readTriggers(QStringLiteral("table_owner = :p1 and table_name = :p2"), {owner, table});
}

std::vector<TriggerInfo> Dictionary::triggersOf(const QString &owner, const QString &status) const
{
    return readTriggers(QStringLiteral("owner = :p1 and (:p2 is null or status = :p2)"), {owner, status});
}

std::vector<ViewInfo> Dictionary::views(const QString &ownerLike, const QString &mentioning, bool materialized) const
{
    // Column and view names cannot be bound, so they are chosen from fixed literals; ordinary and
    // materialised views name both columns differently.
    const QString name = materialized ? QStringLiteral("mview_name") : QStringLiteral("view_name");
    const QString text = materialized ? QStringLiteral("query") : QStringLiteral("text");
    QString sql = QStringLiteral("select owner, ") + name + QStringLiteral(", ") + text + QStringLiteral(" from ") +
                  view(materialized ? QStringLiteral("ALL_MVIEWS") : QStringLiteral("ALL_VIEWS")) +
                  QStringLiteral(" where owner like :p1");
    QStringList binds{ownerLike};
    // :p2 exists in the statement only when this condition is added, so its value must be appended
    // in the same branch to keep placeholders and binds in step.
    if (!mentioning.isEmpty()) {
        sql += QStringLiteral(" and (:p2 = '*' or TLVR.pckVeskMemo.instrAllViews(:p1, ") + name +
               QStringLiteral(", :p2) > 0)");
        binds << mentioning;
    }
    std::vector<ViewInfo> out;
    each(session_, sql + QStringLiteral(" order by owner, ") + name, binds,
         [&](const db::TOracleQuery &q) { out.push_back({str(q, 0), str(q, 1), str(q, 2)}); });
    return out;
}

} // namespace vesk::admin
