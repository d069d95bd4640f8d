/*
 * Works out which columns hold a table's key and turns them into the text of a PL/SQL block,
 * without any widget. The dictionary gives the key and the candidate columns; listReplColumns
 * filters these by type and length, leaves out the removed ones and appends the added ones, and
 * replaceScriptLines writes an update for each. The removed and added lists are kept as text with
 * one marked line per column. An empty owner marks an entry as deleted, and it is skipped when
 * files, lists and scripts are put together.
 */
#include "admin/structure/fmGenReplProcScript.h"

#include "admin/structure/dictionary.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace vesk::admin {

namespace {

// A column with a precision is measured by it and others by their length, so a NUMBER(10) gives
// "10". fitsKey compares these texts.
QString lengthText(const ColumnInfo &c)
{
    return QString::number(c.hasPrecision ? c.precision : c.length);
}

ReplCandidate candidate(const ColumnInfo &c)
{
    return {{c.owner, c.table, c.name}, c.dataType, lengthText(c)};
}

bool contains(const std::vector<ReplColumn> &list, const ReplColumn &c)
{
    return std::find(list.begin(), list.end(), c) != list.end();
}

// The next blank-delimited word of `s` from `pos`, which moves past it and the blanks after it.
QString nextWord(const QString &s, qsizetype &pos)
{
    const qsizetype start = pos;
    while (pos < s.size() && s[pos] != QLatin1Char(' '))
        ++pos;
    const QString word = s.mid(start, pos - start);
    while (pos < s.size() && s[pos] == QLatin1Char(' '))
        ++pos;
    return word;
}

} // namespace

QString rplFileName(const QString &owner, const QString &table) { return owner + QLatin1Char('_') + table + QStringLiteral(".rpl"); }

QString replScriptFileName(const QString &owner, const QString &table)
{
    return owner + QLatin1Char('_') + table + QStringLiteral(".sql");
}

// Writes the removed columns first, then the added ones, each as a mark and three words, for
// example -SALES ORDERS CUST_ID.
QStringList rplFileLines(const ReplLists &lists)
{
    QStringList out;
    for (const auto &[mark, list] : {std::pair{QLatin1Char('-'), &lists.removed}, std::pair{QLatin1Char('+'), &lists.added}})
        for (const ReplColumn &c : *list)
            if (!c.owner.isEmpty())
                out << mark + c.owner + QLatin1Char(' ') + c.table + QLatin1Char(' ') + c.column;
    return out;
}

ReplLists parseRplLines(const QStringList &lines)
{
    ReplLists out;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // For -SALES ORDERS CUST_ID this drops the mark, and the words become owner, table and
        // column. At most 100 characters after the mark are read. A line that does not begin with
        // a minus goes to the added list, whatever its first character is.
        const QString rest = line.mid(1, 100);
        qsizetype pos = 0;
        ReplColumn c;
        c.owner = nextWord(rest, pos);
        c.table = nextWord(rest, pos);
        c.column = rest.mid(pos).trimmed();
        (line.startsWith(QLatin1Char('-')) ? out.removed : out.added).push_back(c);
    }
    return out;
}

// Owner SALES with owners "hr, sales" gives SALES, HR: items are trimmed, put in capitals and kept
// once, and empty ones between commas are dropped.
QStringList listedSchemas(const QString &owner, const QString &owners)
{
    QStringList out;
    for (const QString &item : (owner + QLatin1Char(',') + owners).split(QLatin1Char(','))) {
        const QString s = item.trimmed().toUpper();
        if (!s.isEmpty() && !out.contains(s))
            out << s;
    }
    return out;
}

// CHAR and VARCHAR2 stand in for each other, so a CHAR key also finds VARCHAR2 columns of its
// length; other types match only themselves. The type is expected in capitals.
QString acceptedTypes(const QString &keyType)
{
    if (keyType == QLatin1String("CHAR") || keyType == QLatin1String("VARCHAR2"))
        return QStringLiteral("CHAR,VARCHAR2");
    return keyType;
}

bool fitsKey(const ReplCandidate &c, const ReplKey &key)
{
    // Whole items of the list: "VARCHAR" is no "VARCHAR2".
    return acceptedTypes(key.type).split(QLatin1Char(',')).contains(c.dataType) && c.length == key.length;
}

// Candidates come first, without the key column itself, and the added columns follow unless
// already present. Removal applies to candidates only: a column in both lists is still appended,
// so whoever removes one must also take it out of the added list.
std::vector<ReplColumn> listReplColumns(const std::vector<ReplCandidate> &candidates, const ReplKey &key,
                                        const std::vector<ReplColumn> &removed, const std::vector<ReplColumn> &added)
{
    std::vector<ReplColumn> out;
    const ReplColumn self{key.owner, key.table, key.column};
    for (const ReplCandidate &c : candidates)
        if (!(c.column == self) && fitsKey(c, key) && !contains(removed, c.column))
            out.push_back(c.column);
    for (const ReplColumn &c : added)
        if (!c.owner.isEmpty() && !contains(out, c))
            out.push_back(c);
    return out;
}

ReplValue checkReplValue(const QString &type, const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return ReplValue::Empty;
    static const QStringList numeric{QStringLiteral("NUMBER"), QStringLiteral("INTEGER"), QStringLiteral("INT"),
                                     QStringLiteral("SMALLINT"), QStringLiteral("DECIMAL"), QStringLiteral("NUMERIC"),
                                     QStringLiteral("FLOAT")};
    // Takes 12, -3.5, 7. and .5 but not 1e5 or 1,5, so an exponent or a decimal comma counts as no
    // number.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    // Only the numeric types are tested for their form; with other types any text that is not
    // blank passes.
    if (numeric.contains(type.trimmed().toUpper()) && !number.match(v).hasMatch())
        return ReplValue::NotANumber;
    return ReplValue::Fits;
}

ReplScript checkReplScript(const QString &type, const QString &length, const std::vector<ReplColumn> &columns)
{
    // none_of is also true for an empty vector, so no entries and only deleted entries both give
    // NoColumn.
    if (std::none_of(columns.begin(), columns.end(), [](const ReplColumn &c) { return !c.owner.isEmpty(); }))
        return ReplScript::NoColumn;
    static const QStringList withLength{QStringLiteral("NUMBER"),   QStringLiteral("VARCHAR2"), QStringLiteral("VARCHAR"),
                                        QStringLiteral("CHAR"),     QStringLiteral("NCHAR"),    QStringLiteral("NVARCHAR2"),
                                        QStringLiteral("RAW"),      QStringLiteral("FLOAT"),    QStringLiteral("NUMERIC"),
                                        QStringLiteral("DECIMAL")};
    bool whole = false;
    const int n = length.trimmed().toInt(&whole);
    // The script declares the type as NAME(length). DATE therefore fails for its type, while
    // "10,2", "0" and an empty text fail as lengths.
    if (!withLength.contains(type.trimmed().toUpper()) || !whole || n <= 0)
        return ReplScript::NoLength;
    return ReplScript::Fits;
}

// Copies type, length and values as they stand, so a character value needs its quotes in the text
// itself. An entry becomes, for example, update SALES.ORDERS set CUST_ID=NoviNiz where
// CUST_ID=stariNiz; PL/SQL ignores the case of names, so NoviNiz is the variable declared as
// noviNiz.
QStringList replaceScriptLines(const QString &type, const QString &length, const QString &oldValue,
                               const QString &newValue, const std::vector<ReplColumn> &columns)
{
    QStringList out{QStringLiteral("DECLARE"),
                    QStringLiteral("  stariNiz ") + type + QLatin1Char('(') + length + QStringLiteral("):=") + oldValue +
                        QLatin1Char(';'),
                    QStringLiteral("  noviNiz  ") + type + QLatin1Char('(') + length + QStringLiteral("):=") + newValue +
                        QLatin1Char(';'),
                    QStringLiteral("BEGIN")};
    for (const ReplColumn &c : columns)
        if (!c.owner.isEmpty())
            out << QStringLiteral("    update ") + c.owner + QLatin1Char('.') + c.table + QStringLiteral(" set ") + c.column +
                       QStringLiteral("=NoviNiz") + QStringLiteral(" where ") + c.column + QStringLiteral("=stariNiz;");
    out << QStringLiteral("END;");
    return out;
}

// Takes the first constraint of type P that has columns, and only its first column even when the
// key has several. Without one just owner and table are set and the other fields stay empty.
ReplKey readReplKey(const Dictionary &dict, const QString &owner, const QString &table)
{
    ReplKey key;
    key.owner = owner;
    key.table = table;
    for (const ConstraintInfo &c : dict.constraints(owner, table)) {
        if (c.type != QLatin1String("P") || c.columns.isEmpty())
            continue;
        for (const ColumnInfo &col : dict.columns(owner, table))
            if (col.name == c.columns.first()) {
                key.column = col.name;
                key.constraint = c.name;
                key.type = col.dataType;
                key.length = lengthText(col);
            }
        break;
    }
    return key;
}

// Draws on two sources: the columns of foreign keys that point at this very constraint, and the
// columns in the given schemas that bear the key column's name. Type and length are not compared
// here; listReplColumns does that.
std::vector<ReplCandidate> readReplCandidates(const Dictionary &dict, const ReplKey &key, const QStringList &schemas)
{
    std::vector<ReplCandidate> out;
    QSet<QString> seen;
    auto add = [&](const ColumnInfo &c) {
        // A foreign key column can also bear the key column's name and so come from both sources;
        // the set keeps it once.
        if (!seen.contains(c.owner + QLatin1Char('.') + c.table + QLatin1Char('.') + c.name)) {
            seen.insert(c.owner + QLatin1Char('.') + c.table + QLatin1Char('.') + c.name);
            out.push_back(candidate(c));
        }
    };
    for (const ConstraintInfo &fk : dict.referencingKeys(key.owner, key.table)) {
        if (fk.rOwner != key.owner || fk.rConstraint != key.constraint)
            continue;
        for (const ColumnInfo &c : dict.columns(fk.owner, fk.table))
            if (fk.columns.contains(c.name))
                add(c);
    }
    // LIKE patterns of the service: an owner or column name with "_" is matched exactly here.
    for (const QString &schema : schemas)
        for (const ColumnInfo &c : dict.columnsLike(schema, QStringLiteral("%"), key.column))
            if (c.owner == schema && c.name == key.column)
                add(c);
    // Merges the finds of both sources into one order by owner, table and column, whichever source
    // gave them.
    std::sort(out.begin(), out.end(), [](const ReplCandidate &a, const ReplCandidate &b) {
        return std::tie(a.column.owner, a.column.table, a.column.column) < std::tie(b.column.owner, b.column.table, b.column.column);
    });
    return out;
}

// The column name stays a pattern here, unlike in readReplCandidates. Only the schema is compared
// exactly, because an underscore in it would match any character in LIKE.
std::vector<ReplCandidate> readSimilarColumns(const Dictionary &dict, const QStringList &schemas, const QString &pattern)
{
    std::vector<ReplCandidate> out;
    for (const QString &schema : schemas)
        for (const ColumnInfo &c : dict.columnsLike(schema, QStringLiteral("%"), pattern))
            if (c.owner == schema)
                out.push_back(candidate(c));
    return out;
}

} // namespace vesk::admin
