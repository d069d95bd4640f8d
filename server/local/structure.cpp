// PCKSTRUKTURE: the structure text of a user's objects, prepared at once by
// GETALLSTRUCTURE and handed out line by line by GETFROMTABLE ("NULL" after
// the last line). Blocks start with "###" + type + "#" + name + "#"; a table's
// body lists its columns, then "#CON" and its constraints, then "#IND" and its
// indexes; other objects list their source or definition. The text ends with
// "###END##".
#include "server/local/objects.h"

#include <QHash>
#include <QStringList>
#include <optional>

namespace vesk::server {

using db::local::Args;
using db::local::Session;

namespace {

// The prepared text and the read position, kept as session state between calls. next is the index
// of the line to hand out; it stops at lines.size().
struct Structure {
    QStringList lines;
    int next = 0;
};

// Builds the type as it would be declared: NUMBER with precision 10 and scale 2 gives
// "NUMBER(10,2)", with scale 0 "NUMBER(10)", without precision plain "NUMBER"; VARCHAR2 of length
// 30 gives "VARCHAR2(30)". Types not handled here, such as DATE, keep their bare name.
QString columnType(const QVariantList &r) {
    // r: DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE
    QString type = r.value(0).toString();
    if (type == QLatin1String("NUMBER")) {
        if (r.value(2).isNull() || r.value(2).toString().isEmpty())
            return type;
        QString p = r.value(2).toString();
        return r.value(3).toInt() > 0 ? QStringLiteral("NUMBER(%1,%2)").arg(p, r.value(3).toString())
                                      : QStringLiteral("NUMBER(%1)").arg(p);
    }
    if (type.startsWith(QLatin1String("VARCHAR")) || type == QLatin1String("CHAR") || type == QLatin1String("RAW") ||
        type == QLatin1String("NVARCHAR2") || type == QLatin1String("NCHAR"))
        return QStringLiteral("%1(%2)").arg(type, r.value(1).toString());
    return type;
}

// The dictionary rows of an owner's tables, read once per structure.
struct Dictionary {
    // Each map goes from table name to finished output lines, in the order the queries deliver
    // them.
    QHash<QString, QStringList> columns, constraints, indexes;
};

// An unknown key gives an empty string, so a constraint or index without column rows is shown with
// "()".
QString joined(const QHash<QString, QStringList> &cols, const QString &key) { return cols.value(key).join(QLatin1Char(',')); }

// Reads the whole owner in five queries instead of querying per table. The column lists of
// constraints and indexes are collected first, because the line of each constraint or index needs
// its list complete.
Dictionary readDictionary(Session &s, const QString &owner) {
    Dictionary d;
    const QVariantMap b = binds({{"o", owner}});
    for (const auto &r : s.query(QStringLiteral(
             "select table_name, column_name, data_type, data_length, data_precision, data_scale, nullable, data_default "
             "from all_tab_columns where owner = :o order by table_name, column_id"), b)) {
        // mid(2, 4) moves the four type fields to positions 0 to 3, where columnType expects them.
        // A finished line reads, for example, "QTY NUMBER(10,2) NOT NULL DEFAULT 0".
        QString line = r.value(1).toString() + QLatin1Char(' ') + columnType(r.mid(2, 4));
        if (r.value(6).toString() == QLatin1String("N"))
            line += QStringLiteral(" NOT NULL");
        QString def = r.value(7).toString().trimmed();
        if (!def.isEmpty())
            line += QStringLiteral(" DEFAULT ") + def;
        d.columns[r.value(0).toString()] << line;
    }
    // Keyed by constraint or index name alone, which works because each query is limited to one
    // owner. Ordering by position keeps the columns of a composite key in their declared order.
    QHash<QString, QStringList> consColumns, indColumns;
    for (const auto &r : s.query(QStringLiteral("select constraint_name, column_name from all_cons_columns where owner = :o "
                                                "order by constraint_name, position"), b))
        consColumns[r.value(0).toString()] << r.value(1).toString();
    for (const auto &c : s.query(QStringLiteral(
             "select table_name, constraint_name, constraint_type, search_condition, r_constraint_name, status "
             "from all_constraints where owner = :o order by table_name, constraint_name"), b)) {
        const QString type = c.value(2).toString();
        // Examples of finished lines: "PK_A P (ID,NR) UNIQUE" for a primary key, "FK_B R (A_ID) ->
        // PK_A" for a foreign key, where the arrow names the referenced constraint and not its
        // table. A check constraint appends its condition, with line breaks and repeated blanks
        // reduced to single blanks so that it stays on one line.
        QString line = c.value(1).toString() + QLatin1Char(' ') + type + QStringLiteral(" (") +
                       joined(consColumns, c.value(1).toString()) + QLatin1Char(')');
        if (type == QLatin1String("R"))
            line += QStringLiteral(" -> ") + c.value(4).toString();
        else if (type == QLatin1String("C"))
            line += QLatin1Char(' ') + c.value(3).toString().simplified();
        if (c.value(5).toString() == QLatin1String("DISABLED"))
            line += QStringLiteral(" DISABLED");
        if (type == QLatin1String("P") || type == QLatin1String("U"))
            line += QStringLiteral(" UNIQUE");
        d.constraints[c.value(0).toString()] << line;
    }
    for (const auto &r : s.query(QStringLiteral("select index_name, column_name from all_ind_columns where index_owner = :o "
                                                "order by index_name, column_position"), b))
        indColumns[r.value(0).toString()] << r.value(1).toString();
    // Gives lines such as "IX_A (X,Y) NONUNIQUE", the last word taken as the dictionary has it.
    for (const auto &i : s.query(QStringLiteral("select table_name, index_name, uniqueness from all_indexes where owner = :o "
                                                "order by table_name, index_name"), b))
        d.indexes[i.value(0).toString()] << i.value(1).toString() + QStringLiteral(" (") + joined(indColumns, i.value(1).toString()) +
                                                QStringLiteral(") ") + i.value(2).toString();
    return d;
}

// Both markers are written even when nothing follows them, so a reader can rely on finding "#CON"
// and "#IND" in every table block.
QStringList tableBody(const Dictionary &d, const QString &table) {
    QStringList out = d.columns.value(table);
    out << QStringLiteral("#CON") << d.constraints.value(table);
    out << QStringLiteral("#IND") << d.indexes.value(table);
    return out;
}

// Blocks of the other object types: source lines of stored units, the table
// and uniqueness of an index, the attributes of a sequence; read in one query each.
struct Bodies {
    QHash<QString, QStringList> body;  // key: type + "#" + name
};

// Indexes and sequences are queried only when their type is wanted. The source query always reads
// the owner's stored units, and unwanted types are dropped row by row.
Bodies readBodies(Session &s, const QString &owner, const QStringList &types) {
    Bodies b;
    const QVariantMap o = binds({{"o", owner}});
    if (types.contains(QStringLiteral("INDEX")))
        for (const auto &r : s.query(QStringLiteral("select index_name, table_name, uniqueness from all_indexes where owner = :o"), o))
            b.body[QStringLiteral("INDEX#") + r.value(0).toString()] << r.value(1).toString() + QLatin1Char(' ') + r.value(2).toString();
    if (types.contains(QStringLiteral("SEQUENCE")))
        for (const auto &r : s.query(QStringLiteral("select sequence_name, increment_by, min_value, max_value, cycle_flag "
                                                    "from all_sequences where sequence_owner = :o"), o))
            b.body[QStringLiteral("SEQUENCE#") + r.value(0).toString()]
                << QStringLiteral("INCREMENT BY %1 MINVALUE %2 MAXVALUE %3 CYCLE %4")
                       .arg(r.value(1).toString(), r.value(2).toString(), r.value(3).toString(), r.value(4).toString());
    // Ordering by line within type and name matters: rows are appended as they come, so this order
    // is the order of the source text.
    for (const auto &r : s.query(QStringLiteral("select type, name, text from all_source where owner = :o order by type, name, line"), o)) {
        if (!types.contains(r.value(0).toString()))
            continue;
        // Line ends are stripped because each list element is handed out as one line.
        QString line = r.value(2).toString();
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // "NULL" ends the text for the caller: a source line of that text gets a blank.
        if (line == QLatin1String("NULL"))
            line += QLatin1Char(' ');
        b.body[r.value(0).toString() + QLatin1Char('#') + r.value(1).toString()] << line;
    }
    return b;
}

// Puts the text together: object names first, then a heading and body for each. The pattern is
// used with LIKE, so "A%" takes the names starting with A, and an empty pattern takes all names.
QStringList structure(Session &s, const QString &owner, const QString &pattern, const QString &type) {
    // Sets the order of the blocks when no type is given, and also limits them: objects of types
    // not listed here are left out. A given type replaces the list.
    static const QStringList order{QStringLiteral("TABLE"), QStringLiteral("SEQUENCE"), QStringLiteral("INDEX"),
                                   QStringLiteral("TRIGGER"), QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"),
                                   QStringLiteral("PACKAGE"), QStringLiteral("PACKAGE BODY")};
    const QStringList types = type.isEmpty() ? order : QStringList{type};
    QHash<QString, QStringList> names;  // per type, in name order
    for (const auto &r : s.query(QStringLiteral("select object_type, object_name from all_objects where owner = :o "
                                                "and object_name like :n order by object_name"),
                                 binds({{"o", owner}, {"n", pattern.isEmpty() ? QStringLiteral("%") : pattern}})))
        names[r.value(0).toString()] << r.value(1).toString();
    // Filled on first need, so a request without tables never reads the dictionary, and one with
    // many tables reads it once.
    std::optional<Dictionary> dictionary;
    std::optional<Bodies> bodies;
    QStringList out;
    for (const QString &t : types)
        for (const QString &name : names.value(t)) {
            out << QStringLiteral("###") + t + QLatin1Char('#') + name + QLatin1Char('#');
            if (t == QLatin1String("TABLE")) {
                if (!dictionary)
                    dictionary = readDictionary(s, owner);
                out << tableBody(*dictionary, name);
            } else {
                if (!bodies)
                    bodies = readBodies(s, owner, types);
                // The key must be built as in readBodies, for example "PACKAGE BODY#NAME". An
                // object without an entry gets a heading and no body.
                out << bodies->body.value(t + QLatin1Char('#') + name);
            }
        }
    // Written even when no object matched, so the result has at least this line.
    out << QStringLiteral("###END##");
    return out;
}

} // namespace

// GETALLSTRUCTURE has to run first; GETFROMTABLE then only reads what it stored in the same
// session. Both must use the same state key and type.
void registerStructureObjects() {
    proc(QStringLiteral("PCKSTRUKTURE.GETALLSTRUCTURE"), 2, 3, [](Session &s, Args &a) {
        auto &st = s.state<Structure>(QStringLiteral("PCKSTRUKTURE"));
        // Cleared before the new text is built: if a query fails, the lines of an earlier request
        // are gone and can't be taken for the new ones.
        st = Structure{};
        // Names are matched in upper case. P_TYPE may be omitted; it then reads as empty and
        // selects all types in the list.
        st.lines = structure(s, a[0].toString().trimmed().toUpper(), a[1].toString().trimmed().toUpper(),
                             a.value(2).toString().trimmed().toUpper());
    }, {QStringLiteral("P_USER"), QStringLiteral("P_NAME"), QStringLiteral("P_TYPE")});
    func(QStringLiteral("PCKSTRUKTURE.GETFROMTABLE"), 0, 0, [](Session &s, Args &) -> QVariant {
        auto &st = s.state<Structure>(QStringLiteral("PCKSTRUKTURE"));
        // The position doesn't move past the end, so further calls keep returning "NULL" until a
        // new structure is prepared.
        if (st.next >= st.lines.size())
            return QStringLiteral("NULL");
        return st.lines[st.next++];
    });
}

} // namespace vesk::server
