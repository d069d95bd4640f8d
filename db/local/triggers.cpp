// Row triggers: which tables have them (cached per session), and DML on those
// tables run row by row: the rows are read first (the statement sees the table
// as it was), then each row goes through the BEFORE triggers, is written, and
// goes through the AFTER triggers.
#include "db/local/values.h"
#include "db/local/triggers.h"

#include "db/local/catalog.h"
#include "db/local/session.h"
#include "db/local/integrity.h"
#include "db/local/plsql.h"
#include "db/local/rewriter.h"
#include "db/local/sqlite.h"

#include <QHash>
#include <optional>

namespace vesk::db::local {

// What the session knows of the database's triggers; reloaded when another
// session changed the catalog or this one ran DDL.
struct RowRules {
    // Stamps of the last load. rules() compares them with the session's present figures and
    // reloads the part that differs; -1 stands for nothing loaded yet.
    qlonglong dataVersion = -1;
    int ddlCount = -1;
    int keysDdlCount = -1;
    int triggersDdlCount = -1;
    bool keyWithoutParent = false;  // a key whose parent table is gone: any DDL may bring it back
    QHash<QString, std::vector<TriggerDef>> byTable;  // "OWNER.TABLE", creation order
    QHash<QString, QString> invalid;                   // "OWNER.TABLE" -> an invalid trigger on it
    // foreign keys between schemas, by their child and by their parent table
    QHash<QString, std::vector<ConstraintDef>> asChild, asParent;
};

namespace {

// Joins the names without changing case, so whoever fills or searches the maps has to bring them
// in the same case.
QString key(const QString &owner, const QString &table) { return owner + QLatin1Char('.') + table; }

// Brings the session's cache up to date and returns it. Keys and triggers are reloaded separately,
// as each has its own DDL count; a new catalog version reloads both. The reference shows later
// reloads too, so what must outlast nested statements has to be copied.
RowRules &rules(LocalSession &c) {
    if (!c.rowRules)
        c.rowRules = std::make_shared<RowRules>();
    RowRules &r = *c.rowRules;
    const qlonglong v = c.catalogVersion();
    // the keys are read from every schema file: only when they may have changed
    const bool keys = v != r.dataVersion || c.keysDdlCount != r.keysDdlCount ||
                      (r.keyWithoutParent && c.ddlCount != r.ddlCount);
    const bool triggers = v != r.dataVersion || c.triggersDdlCount != r.triggersDdlCount;
    // The stamps move on only after both decisions above, which compare with the old ones.
    r.dataVersion = v;
    r.ddlCount = c.ddlCount;
    r.keysDdlCount = c.keysDdlCount;
    r.triggersDdlCount = c.triggersDdlCount;
    if (keys) {
        r.asChild.clear();
        r.asParent.clear();
        r.keyWithoutParent = false;
        for (ConstraintDef &k : crossSchemaKeys(c)) {
            // A key without parent columns is one whose parent was not found. Noting it makes the
            // next DDL of the session reload the keys.
            r.keyWithoutParent |= k.rColumns.isEmpty();
            // The copy for the parent side has to come first, because the next line moves the key
            // away.
            r.asParent[key(k.rOwner, k.rTable)].push_back(k);
            r.asChild[key(k.owner, k.table)].push_back(std::move(k));
        }
    }
    if (!triggers)
        return r;
    r.byTable.clear();
    r.invalid.clear();
    // The source is stored line by line. Ordering by object and then by line keeps the lines of a
    // trigger together and puts the triggers in creation order, which is also the order they fire
    // in. Disabled triggers are left out here and so cost nothing later.
    Stmt q(c.catalog(), QStringLiteral("select o.owner, o.object_name, o.status, s.text from objects o "
                                       "join source s on s.owner=o.owner and s.name=o.object_name and s.type='TRIGGER' "
                                       "where o.object_type='TRIGGER' and o.enabled='ENABLED' "
                                       "order by o.object_id, s.line"));
    QString owner, name, status, text;
    // Closes the trigger gathered so far. One whose header names no table event, such as INSTEAD
    // OF, is dropped. One with a status other than VALID goes to the invalid map, where it makes
    // rowDml() refuse DML on its table.
    auto flush = [&] {
        if (name.isEmpty())
            return;
        TriggerDef t = parseTrigger(owner, name, text);
        if (!t.valid)
            return;
        if (status != QLatin1String("VALID"))
            r.invalid.insert(key(t.tableOwner, t.table), key(owner, name));
        else
            r.byTable[key(t.tableOwner, t.table)].push_back(std::move(t));
    };
    while (q.step()) {
        if (q.text(0) != owner || q.text(1) != name) {
            flush();
            owner = q.text(0);
            name = q.text(1);
            status = q.text(2);
            text.clear();
        }
        text += q.text(3);
    }
    // The loop closes a trigger when the next one begins, so the last one has to be closed here.
    flush();
    return r;
}

} // namespace

// Reads the header of a trigger and cuts the condition and body out of the source by token
// position, so their text stays as written. The result has valid set only when a body was reached
// and at least one event was named; an early return leaves it false. Without a schema before the
// table name, the table belongs to the trigger's owner.
TriggerDef parseTrigger(const QString &owner, const QString &name, const QString &source) {
    TriggerDef d;
    d.owner = owner;
    d.name = name;
    d.tableOwner = owner;
    const std::vector<Token> t = significant(source);
    auto at = [&](size_t k) -> const Token & {
        static const Token none{Token::Space, 0, QString()};
        return k < t.size() ? t[k] : none;
    };
    // The source starts at the word TRIGGER, so the name is token 1. For TRIGGER hr.trg token 2 is
    // the dot, and the timing word is then token 4.
    size_t k = 2;  // TRIGGER name
    if (at(k).op("."))
        k += 2;
    if (at(k).word("BEFORE"))
        d.before = true;
    else if (at(k).word("AFTER"))
        d.after = true;
    else
        return d;  // INSTEAD OF and system triggers never fire on table DML
    ++k;
    // INSERT OR UPDATE OF a, b OR DELETE ON t sets all three events and gives the update columns A
    // and B.
    for (; k < t.size() && !at(k).word("ON"); ++k) {
        if (at(k).word("INSERT"))
            d.onInsert = true;
        else if (at(k).word("DELETE"))
            d.onDelete = true;
        else if (at(k).word("UPDATE")) {
            d.onUpdate = true;
            if (at(k + 1).word("OF"))
                for (k += 2; k < t.size() && !at(k).word("ON") && !at(k).word("OR"); ++k)
                    if (!at(k).op(","))
                        d.updateColumns << at(k).name().toUpper();
            // The column list stopped at ON. Without this break the loop's step would pass it, and
            // the table would not be found.
            if (at(k).word("ON"))
                break;
        }
    }
    if (!at(k).word("ON"))
        return d;
    d.table = at(k + 1).name().toUpper();
    k += 2;
    // For ON hr.emp the first name was taken as the table; the dot shows that it was the schema.
    if (at(k).op(".")) {
        d.tableOwner = d.table;
        d.table = at(k + 1).name().toUpper();
        k += 2;
    }
    for (; k < t.size(); ++k) {
        const Token &x = at(k);
        if (x.word("REFERENCING")) {
            // Takes the pairs in any order, with or without AS: NEW AS n OLD o gives the names N
            // and O. A PARENT name is stepped over.
            for (++k; at(k).word("NEW") || at(k).word("OLD") || at(k).word("PARENT");) {
                const bool isNew = at(k).word("NEW"), isOld = at(k).word("OLD");
                size_t n = at(k + 1).word("AS") ? k + 2 : k + 1;
                if (isNew)
                    d.newName = at(n).name().toUpper();
                else if (isOld)
                    d.oldName = at(n).name().toUpper();
                k = n + 1;
            }
            // The inner loop stands on the first token after the clause; stepping back makes up
            // for the outer loop's step.
            --k;
        } else if (x.word("FOR") && at(k + 1).word("EACH") && at(k + 2).word("ROW")) {
            d.row = true;
            k += 2;
        } else if (x.word("WHEN") && at(k + 1).op("(")) {
            // Counts parentheses to find the end of the condition. WHEN (nvl(new.a, 0) > 0) gives
            // nvl(new.a, 0) > 0, without the outer pair. If the closing one is missing, the
            // trigger stays not valid.
            int depth = 0;
            size_t e = k + 1;
            for (; e < t.size(); ++e) {
                if (at(e).op("("))
                    ++depth;
                else if (at(e).op(")") && --depth == 0)
                    break;
            }
            if (e >= t.size())
                return d;
            d.when = source.mid(at(k + 2).pos, at(e).pos - at(k + 2).pos).trimmed();
            k = e;
        } else if (x.word("DECLARE") || x.word("BEGIN")) {
            d.body = source.mid(x.pos);
            d.valid = d.onInsert || d.onUpdate || d.onDelete;
            return d;
        }
    }
    return d;
}

// Finds the triggers by parsing their headers, since the query yields no table name. Disabled ones
// are parsed too, or they could not be switched on again. The owner is compared as given, the
// table in upper case.
void switchTableTriggers(LocalSession &c, const QString &owner, const QString &table, bool enable) {
    Stmt q(c.catalog(), QStringLiteral("select o.owner, o.object_name, group_concat(s.text, '') from objects o "
                                       "join source s on s.owner=o.owner and s.name=o.object_name and s.type='TRIGGER' "
                                       "where o.object_type='TRIGGER' group by o.owner, o.object_name"));
    std::vector<std::pair<QString, QString>> hits;
    while (q.step()) {
        TriggerDef t = parseTrigger(q.text(0), q.text(1), q.text(2));
        if (t.tableOwner == owner && t.table == table.toUpper())
            hits.push_back({t.owner, t.name});
    }
    // Ends the query before the updates change the table it reads. The names were collected for
    // that reason.
    q.reset();
    for (const auto &[o, n] : hits) {
        Stmt u(c.catalog(), QStringLiteral("update objects set enabled=? where owner=? and object_name=? and object_type='TRIGGER'"));
        u.bind(1, enable ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")).bind(2, o).bind(3, n);
        u.run();
    }
}

namespace {

enum class Event { Insert, Update, Delete };

// The columns of a table as the row machinery needs them.
struct Table {
    // The four lists run in parallel: entry i of each describes the same column, and loadTable()
    // appends to all of them together. The rows passed between the methods use the same index.
    QString owner, name, schema;  // schema: "main" or the quoted owner, for SQLite statements
    QStringList columns;          // upper case, in order
    std::vector<TOracleType> types;
    std::vector<ColumnType> declared;
    QStringList defaults;         // SQLite expressions, empty when none
    int index(const QString &col) const { return int(columns.indexOf(col.toUpper())); }
};

// A value read from SQLite as the driver hands it out.
QVariant sqliteValue(sqlite3_stmt *st, int i, TOracleType type) {
    // Goes by how SQLite stored this value, not by the declared type, because a column may hold
    // any storage class. Dates are day numbers; one without a time part can arrive as an integer,
    // so both number cases test for a date.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER:
        if (type == otDate)
            return fromDays(sqlite3_column_double(st, i));
        return qlonglong(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        if (type == otDate)
            return fromDays(sqlite3_column_double(st, i));
        return sqlite3_column_double(st, i);
    case SQLITE_BLOB:
        return decodeValue(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default:
        return convertTo(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                           sqlite3_column_bytes(st, i)), type == otDate ? otDate : otString);
    }
}

// Takes the bind type from the value itself. A null value has none of the listed types and is
// bound as a string.
TOracleType bindTypeOf(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate: return otDate;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool: return otInteger;
    case QMetaType::Double: return otFloat;
    case QMetaType::QByteArray: return otBLOB;
    default: return otString;
    }
}

// Runs one DML statement row by row. parse() has to succeed before run(), which uses the parts it
// cut out. The tokens and binds are held by reference and must outlive the object; the triggers
// and keys are its own copies.
class RowStatement {
public:
    RowStatement(LocalSession &c, const std::vector<Token> &sig, std::vector<driver::Bind> &binds,
                 std::vector<TriggerDef> triggers, std::vector<ConstraintDef> childKeys,
                 std::vector<ConstraintDef> parentKeys)
        : c_(c), sig_(sig), binds_(binds), triggers_(std::move(triggers)), childKeys_(std::move(childKeys)),
          parentKeys_(std::move(parentKeys)) {}

    // Parses the statement; false when it is no form this runner knows.
    bool parse();
    int run();
    const QString &owner() const { return t_.owner; }
    const QString &tableName() const { return t_.name; }

    // The target of a DML statement: verb, owner, table; false when none is plain.
    static bool target(LocalSession &c, const std::vector<Token> &sig, Event &ev, QString &owner, QString &table,
                       size_t &after);

private:
    LocalSession &c_;
    const std::vector<Token> &sig_;
    std::vector<driver::Bind> &binds_;
    std::vector<TriggerDef> triggers_;
    std::vector<ConstraintDef> childKeys_, parentKeys_;  // keys to other schemas the driver enforces
    Event ev_ = Event::Insert;
    Table t_;
    QString qualified_;        // [owner.]table as written
    QString alias_;            // alias or table name, for column references
    QString source_;           // INSERT: the query of the new rows
    bool oneRow_ = false;      // INSERT ... VALUES: its row triggers may read the table
    QStringList insertCols_;   // INSERT: the columns given (upper case)
    QStringList setCols_;      // UPDATE: columns assigned, in the order of setExprs_
    QStringList setExprs_;
    QString where_;            // UPDATE / DELETE: text after WHERE
    QString returning_;        // expressions after RETURNING
    // These point at elements of the caller's binds, so that vector must not grow between parse()
    // and the end of run().
    std::vector<driver::Bind *> into_;

    const Token &at(size_t k) const {
        static const Token none{Token::Space, 0, QString()};
        return k < sig_.size() ? sig_[k] : none;
    }
    // Token positions are offsets into the session's statement text, so the slice keeps the
    // spacing and case of the original. It reaches up to the start of token to, or to the end of
    // the text when there is no such token.
    QString text(size_t from, size_t to) const {  // statement text of significant tokens [from, to)
        const QString &s = c_.statementText();
        if (from >= sig_.size() || from >= to)
            return QString();
        const int b = sig_[from].pos, e = to < sig_.size() ? sig_[to].pos : int(s.size());
        return s.mid(b, e - b).trimmed();
    }
    // Without a match this gives the number of tokens, an index that at() answers with an empty
    // token.
    size_t closing(size_t open) const {  // index of the ")" matching the "(" at open
        int depth = 0;
        for (size_t k = open; k < sig_.size(); ++k) {
            if (at(k).op("("))
                ++depth;
            else if (at(k).op(")") && --depth == 0)
                return k;
        }
        return sig_.size();
    }
    // Splits only at commas outside parentheses: a, nvl(b, 0) gives two ranges. An empty stretch
    // still gives one empty range.
    std::vector<std::pair<size_t, size_t>> commaSplit(size_t from, size_t to) const {
        std::vector<std::pair<size_t, size_t>> out;
        int depth = 0;
        size_t s = from;
        for (size_t k = from; k < to; ++k) {
            if (at(k).op("("))
                ++depth;
            else if (at(k).op(")"))
                --depth;
            else if (depth == 0 && at(k).op(",")) {
                out.push_back({s, k});
                s = k + 1;
            }
        }
        out.push_back({s, to});
        return out;
    }
    // Index of the first top-level word of `words` at or after from, else sig_.size().
    size_t topLevel(size_t from, std::initializer_list<const char *> words) const {
        int depth = 0;
        for (size_t k = from; k < sig_.size(); ++k) {
            if (at(k).op("("))
                ++depth;
            else if (at(k).op(")"))
                --depth;
            else if (depth == 0)
                for (const char *w : words)
                    if (at(k).word(w))
                        return k;
        }
        return sig_.size();
    }
    bool parseReturning(size_t k);
    void loadTable();

    std::vector<std::pair<qlonglong, QVariantList>> readRows(const QString &sql, int skip,
                                                             std::vector<QVariantList> *extras = nullptr);
    void fire(bool before, bool row, Event ev, const QVariantList *oldRow, QVariantList *newRow);
    bool fires(const TriggerDef &t, bool before, bool row, Event ev) const;
    qlonglong write(Event ev, qlonglong rowid, const QVariantList *oldRow, const QVariantList &newRow);
    void returnValues(qlonglong rowid);
    // The values as the table's columns keep them (dates, NUMBER(p,s), CHAR(n)).
    void keep(QVariantList &row) const;
    void checkParents(const QVariantList &row, const QVariantList *old);
    void handleChildren(const QVariantList &old, const QVariantList *newRow);
    // "c1 = :K0 and c2 = :K1" over the values of cols in row; false when one is null.
    bool keyMatch(const QStringList &cols, const QStringList &valueCols, const QVariantList &row, QString &where,
                  std::vector<driver::Bind> &b) const;
};

// Pairs the two column lists by position: cols are named in the other table, valueCols supply the
// values from this row. A key with a null part refers to nothing and is not checked; an empty
// string counts as null, as in Oracle. For columns A and B the text is A = :K0 and B = :K1. where
// is set only on success.
bool RowStatement::keyMatch(const QStringList &cols, const QStringList &valueCols, const QVariantList &row, QString &where,
                            std::vector<driver::Bind> &b) const {
    QStringList parts;
    for (int i = 0; i < cols.size(); ++i) {
        const QVariant v = row.value(t_.index(valueCols.value(i)));
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
            return false;
        b.push_back({QStringLiteral("K%1").arg(i), bindTypeOf(v), v, {}});
        parts << QStringLiteral("%1 = :K%2").arg(cols[i]).arg(i);
    }
    where = parts.join(QStringLiteral(" and "));
    return true;
}

// Looks up the parent row of each key in its own schema, which must exist before the child row is
// written. For an UPDATE old is given, and a key whose columns keep their values is passed over
// without a query.
void RowStatement::checkParents(const QVariantList &row, const QVariantList *old) {
    LocalSession::RightsExempt exempt(c_);  // keys need no rights on the parent
    for (const ConstraintDef &k : childKeys_) {
        QString where;
        std::vector<driver::Bind> b;
        if (!keyMatch(k.rColumns, k.columns, row, where, b))
            continue;
        if (old) {
            bool same = true;
            for (const QString &col : k.columns)
                same &= old->value(t_.index(col)) == row.value(t_.index(col));
            if (same)
                continue;
        }
        int rows = 0;
        auto cur = c_.run(QStringLiteral("select count(*) from %1.%2 where %3").arg(k.rOwner, k.rTable, where), b, rows, -1);
        if (!cur || !cur->next() || cur->intValue(0) == 0)
            c_.fail(2291, QStringLiteral("integrity constraint (%1.%2) violated - parent key not found").arg(k.owner, k.name));
    }
}

// Deals with the rows of other schemas that refer to old, before old itself is deleted or changed.
// newRow is null for a DELETE, and only then does the delete rule apply. An UPDATE that leaves the
// key alone passes; one that changes it is refused while children exist, whatever the rule.
void RowStatement::handleChildren(const QVariantList &old, const QVariantList *newRow) {
    LocalSession::RightsExempt exempt(c_);  // nor on the children they delete or update
    for (const ConstraintDef &k : parentKeys_) {
        QString where;
        std::vector<driver::Bind> b;
        if (!keyMatch(k.columns, k.rColumns, old, where, b))
            continue;
        const QString child = QStringLiteral("%1.%2").arg(k.owner, k.table);
        int rows = 0;
        if (newRow) {
            bool same = true;
            for (const QString &col : k.rColumns)
                same &= old.value(t_.index(col)) == newRow->value(t_.index(col));
            if (same)
                continue;
        } else if (k.deleteRule == QLatin1String("CASCADE")) {
            c_.run(QStringLiteral("delete from %1 where %2").arg(child, where), b, rows, -1);
            continue;
        } else if (k.deleteRule == QLatin1String("SET NULL")) {
            QStringList sets;
            for (const QString &col : k.columns)
                sets << col + QStringLiteral(" = null");
            c_.run(QStringLiteral("update %1 set %2 where %3").arg(child, sets.join(QStringLiteral(", ")), where), b, rows, -1);
            continue;
        }
        // Reached by a changed key and by a DELETE without CASCADE or SET NULL: one child row is
        // enough to refuse it.
        auto cur = c_.run(QStringLiteral("select count(*) from %1 where %2").arg(child, where), b, rows, -1);
        if (cur && cur->next() && cur->intValue(0) > 0)
            c_.fail(2292, QStringLiteral("integrity constraint (%1.%2) violated - child record found").arg(k.owner, k.name));
    }
}

// Static, so that rowDml() can find the table and decide whether there is anything to do before it
// builds a RowStatement. False leaves the statement to the ordinary path, for example a table
// behind a database link or an owner that is no schema here.
bool RowStatement::target(LocalSession &c, const std::vector<Token> &sig, Event &ev, QString &owner,
                          QString &table, size_t &after) {
    auto at = [&](size_t k) -> const Token & {
        static const Token none{Token::Space, 0, QString()};
        return k < sig.size() ? sig[k] : none;
    };
    size_t k = 1;
    if (at(0).word("INSERT")) {
        if (!at(1).word("INTO"))
            return false;
        ev = Event::Insert;
        k = 2;
    } else if (at(0).word("UPDATE")) {
        ev = Event::Update;
    } else if (at(0).word("DELETE")) {
        ev = Event::Delete;
        if (at(1).word("FROM"))
            k = 2;
    } else {
        return false;
    }
    if (!(at(k).is(Token::Ident) || at(k).is(Token::Quoted)))
        return false;
    owner = c.user();
    table = at(k).name().toUpper();
    if (at(k + 1).op(".")) {
        if (!c.isSchema(table))
            return false;
        owner = table;
        table = at(k + 2).name().toUpper();
        k += 2;
    }
    if (at(k + 1).op("@"))
        return false;
    // The index of the first token behind the table name: 2 for UPDATE emp SET, 5 for DELETE FROM
    // hr.emp.
    after = k + 1;
    return true;
}

// k is the RETURNING word. The expressions are kept as text, and each target is looked up among
// the binds by its name without the colon, in upper case.
bool RowStatement::parseReturning(size_t k) {
    // RETURNING e, ... INTO :a, ...
    size_t into = topLevel(k, {"INTO"});
    if (into >= sig_.size())
        return false;
    returning_ = text(k + 1, into);
    for (size_t j = into + 1; j < sig_.size(); ++j) {
        if (at(j).op(","))
            continue;
        if (!at(j).is(Token::Bind))
            c_.fail(3001, QStringLiteral("unimplemented feature: RETURNING INTO takes bind variables in the local database"), at(j).pos);
        const QString name = at(j).text.mid(1).toUpper();
        driver::Bind *b = nullptr;
        for (auto &x : binds_)
            if (x.name == name)
                b = &x;
        if (!b)
            c_.fail(1008, QStringLiteral("not all variables bound"), at(j).pos);
        into_.push_back(b);
    }
    return true;
}

// Cuts the statement into the pieces run() needs. False means a form that is not handled, which
// rowDml() reports as unimplemented; a mistake within a known form, such as an unknown column, is
// raised here at its own position.
bool RowStatement::parse() {
    size_t k = 0;
    if (!target(c_, sig_, ev_, t_.owner, t_.name, k))
        return false;
    const size_t nameStart = ev_ == Event::Insert ? 2 : (at(1).word("FROM") ? 2 : 1);
    qualified_ = text(nameStart, k);
    alias_ = t_.name;
    // A name behind the table is its alias unless it begins the next clause: in UPDATE emp e SET
    // it is e, in UPDATE emp SET there is none.
    auto isKeyword = [](const Token &x) {
        return x.word("SET") || x.word("WHERE") || x.word("VALUES") || x.word("SELECT") || x.word("WITH") ||
               x.word("RETURNING") || x.word("RETURN");
    };
    if ((at(k).is(Token::Ident) || at(k).is(Token::Quoted)) && !isKeyword(at(k))) {
        alias_ = at(k).name();
        ++k;
    }
    // Loaded before the column lists are read, because they are checked against the table's
    // columns.
    loadTable();
    const size_t ret = topLevel(k, {"RETURNING", "RETURN"});
    if (ret < sig_.size() && !parseReturning(ret))
        return false;
    // Without RETURNING this is the number of tokens, so the clauses below end at the same
    // variable in both cases.
    const size_t end = ret;
    if (ev_ == Event::Insert) {
        // A parenthesis here opens either a column list or a query in parentheses; the word behind
        // it tells which.
        if (at(k).op("(") && !at(k + 1).word("SELECT") && !at(k + 1).word("WITH")) {
            const size_t close = closing(k);
            for (auto [a, b] : commaSplit(k + 1, close)) {
                // A column is one token, or three when it is qualified: emp.sal covers a to a + 3,
                // and its last token is the column.
                if (b != a + 1 && !(b == a + 3 && at(a + 1).op(".")))
                    return false;
                const QString col = at(b - 1).name().toUpper();
                if (t_.index(col) < 0)
                    c_.fail(904, QStringLiteral("\"%1\": invalid identifier").arg(col), at(b - 1).pos);
                insertCols_ << col;
            }
            k = close + 1;
        } else {
            insertCols_ = t_.columns;
        }
        if (at(k).word("VALUES")) {
            // The value list has to reach up to RETURNING or the end; anything left behind it
            // makes the form unsupported.
            if (!at(k + 1).op("(") || closing(k + 1) + 1 != end)
                return false;
            // VALUES (1, sysdate) becomes select 1, sysdate from dual, so run() reads both forms
            // of INSERT in the same way.
            source_ = QStringLiteral("select ") + text(k + 2, closing(k + 1)) + QStringLiteral(" from dual");
            oneRow_ = true;
        } else if (at(k).word("SELECT") || at(k).word("WITH") || at(k).op("(")) {
            source_ = text(k, end);
        } else {
            return false;
        }
        return true;
    }
    if (ev_ == Event::Update) {
        if (!at(k).word("SET"))
            return false;
        const size_t where = topLevel(k + 1, {"WHERE"});
        for (auto [a, b] : commaSplit(k + 1, std::min(where, end))) {
            if (at(a).op("(")) {  // (c1, c2) = (select e1, e2 from ...)
                const size_t close = closing(a);
                QStringList cols;
                for (auto [x, y] : commaSplit(a + 1, close))
                    cols << at(y - 1).name().toUpper();
                if (!at(close + 1).op("=") || !at(close + 2).op("(") || !at(close + 3).word("SELECT"))
                    return false;
                const size_t subClose = closing(close + 2);
                // Looks for the FROM that ends the select list. One inside parentheses, as in
                // extract(year from d), belongs to an expression and is passed over.
                size_t from = close + 4;
                int depth = 0;
                for (; from < subClose; ++from) {
                    if (at(from).op("("))
                        ++depth;
                    else if (at(from).op(")"))
                        --depth;
                    else if (depth == 0 && at(from).word("FROM"))
                        break;
                }
                auto items = commaSplit(close + 4, from);
                // Checked before the split below, which takes one item for each column.
                if (items.size() != size_t(cols.size()))
                    c_.fail(items.size() < size_t(cols.size()) ? 947 : 913,
                            items.size() < size_t(cols.size()) ? QStringLiteral("not enough values") : QStringLiteral("too many values"),
                            at(close + 3).pos);
                const QString rest = text(from, subClose);
                // Turns one subquery into a scalar one per column: (a, b) = (select x, y from t)
                // becomes (select x from t) for A and (select y from t) for B.
                for (int i = 0; i < cols.size(); ++i) {
                    setCols_ << cols[i];
                    setExprs_ << QStringLiteral("(select %1 %2)").arg(text(items[size_t(i)].first, items[size_t(i)].second), rest);
                }
                continue;
            }
            // The first equals sign ends the target; later ones belong to the expression. The
            // column is the token before it, so e.sal = 1 gives SAL.
            size_t eq = a;
            while (eq < b && !at(eq).op("="))
                ++eq;
            if (eq >= b)
                return false;
            const QString col = at(eq - 1).name().toUpper();
            if (t_.index(col) < 0)
                c_.fail(904, QStringLiteral("\"%1\": invalid identifier").arg(col), at(eq - 1).pos);
            setCols_ << col;
            setExprs_ << text(eq + 1, b);
        }
        if (where < end)
            where_ = text(where + 1, end);
        return true;
    }
    if (at(k).word("WHERE"))
        where_ = text(k + 1, end);
    else if (k != end)
        return false;
    return true;
}

void RowStatement::loadTable() {
    if (t_.owner != c_.user())
        c_.attachSchema(t_.owner);
    t_.schema = t_.owner == c_.user() ? QStringLiteral("main") : QLatin1Char('"') + t_.owner + QLatin1Char('"');
    Stmt q(c_.db(), QStringLiteral("select name, type, dflt_value from pragma_table_info(?, ?) order by cid"));
    q.bind(1, t_.name).bind(2, t_.owner == c_.user() ? QStringLiteral("main") : t_.owner);
    while (q.step()) {
        t_.columns << q.text(0).toUpper();
        const QString decl = q.text(1).toUpper();
        // Chosen by the start of the declared type: NUMBER(10,2) and INTEGER count as floating
        // numbers, TIMESTAMP(6) as a date. BLOB and RAW may stand anywhere in it, and what fits
        // nothing is a string.
        TOracleType type = otString;
        if (decl.startsWith(QLatin1String("DATE")) || decl.startsWith(QLatin1String("TIMESTAMP")))
            type = otDate;
        else if (decl.startsWith(QLatin1String("NUMBER")) || decl.startsWith(QLatin1String("INT")) ||
                 decl.startsWith(QLatin1String("NUMERIC")) || decl.startsWith(QLatin1String("FLOAT")) ||
                 decl.startsWith(QLatin1String("DECIMAL")) || decl.startsWith(QLatin1String("REAL")) ||
                 decl.startsWith(QLatin1String("SMALLINT")))
            type = otFloat;
        else if (decl.contains(QLatin1String("BLOB")) || decl.contains(QLatin1String("RAW")))
            type = otBLOB;
        t_.types.push_back(type);
        t_.declared.push_back(columnType(decl));
        t_.defaults << (q.null(2) ? QString() : q.text(2));
    }
    if (t_.columns.isEmpty())
        c_.fail(942, QStringLiteral("table or view does not exist"), at(ev_ == Event::Insert ? 2 : 1).pos);
}

// Rows of a query: ROWID first when skip is 1, then the table's columns, then
// any extra columns (the new values of an UPDATE).
std::vector<std::pair<qlonglong, QVariantList>> RowStatement::readRows(const QString &sql, int skip,
                                                                       std::vector<QVariantList> *extras) {
    std::vector<std::pair<qlonglong, QVariantList>> out;
    int rows = 0;
    auto cur = c_.run(sql, binds_, rows, -1);
    if (!cur)
        return out;
    const int n = int(cur->columns().size());
    while (cur->next()) {
        // Lets the user cancel while many rows are being read.
        c_.checkBreak();
        QVariantList row;
        // With skip 1, three table columns and two new values there are six result columns: 0 is
        // the ROWID, 1 to 3 are the row, 4 and 5 go to extras.
        const int width = extras ? skip + int(t_.columns.size()) : n;
        for (int i = skip; i < width; ++i)
            row << cur->value(i);
        if (extras) {
            QVariantList more;
            for (int i = width; i < n; ++i)
                more << cur->value(i);
            extras->push_back(more);
        }
        out.push_back({skip ? cur->value(0).toLongLong() : 0, row});
    }
    return out;
}

// Both the level and the timing have to fit before the event is looked at.
bool RowStatement::fires(const TriggerDef &t, bool before, bool row, Event ev) const {
    if (t.row != row || (before ? !t.before : !t.after))
        return false;
    switch (ev) {
    case Event::Insert: return t.onInsert;
    case Event::Delete: return t.onDelete;
    case Event::Update:
        if (!t.onUpdate)
            return false;
        if (t.updateColumns.isEmpty())
            return true;
        // Goes by the columns named in SET, not by changed values: UPDATE OF sal fires for SET sal
        // = sal, but not when a BEFORE trigger alone changes SAL.
        for (const QString &col : t.updateColumns)
            if (setCols_.contains(col))
                return true;
        return false;
    }
    return false;
}

// Until the interpreter runs trigger bodies itself (runTriggerBody), the body
// runs as an anonymous block with :NEW.col / :OLD.col turned into binds.
struct BodyAdapter {
    // Holds references into the locals of fire(), so it must not outlive the trigger call it was
    // made for. The two names are in upper case, as parseTrigger() leaves them.
    const TriggerCall &call;
    const std::vector<TOracleType> &types;  // of the row's columns
    const QString &newName, &oldName;       // REFERENCING names

    // The text with :NEW.col / :OLD.col (NEW.col in SQL) as binds and INSERTING /
    // UPDATING / DELETING as truth values.
    QString text(const QString &src, bool plsql, std::vector<driver::Bind> &binds) const {
        // Blanks are kept as tokens, so whatever is not replaced comes out as written.
        const std::vector<Token> toks = tokenize(src);
        QString out;
        auto next = [&](size_t i) {
            for (++i; i < toks.size() && toks[i].blank(); ++i) {
            }
            return i;
        };
        // PL/SQL has boolean literals; SQL text gets a comparison instead.
        auto truth = [plsql](bool b) {
            return plsql ? (b ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) : (b ? QStringLiteral("(1=1)") : QStringLiteral("(1=0)"));
        };
        for (size_t i = 0; i < toks.size(); ++i) {
            const Token &x = toks[i];
            QString which;
            // In a body :NEW is a bind token. In a WHEN condition it is the bare word NEW, which
            // counts only when no dot precedes it, since x.new would be a column.
            if (plsql && x.is(Token::Bind))
                which = x.text.mid(1).toUpper();
            else if (!plsql && x.is(Token::Ident) && (i == 0 || !toks[i - 1].op(".")))
                which = x.upper();
            const bool isNew = !which.isEmpty() && which == newName, isOld = !which.isEmpty() && which == oldName;
            const size_t dot = next(i), col = next(dot);
            if ((isNew || isOld) && dot < toks.size() && toks[dot].op(".") && col < toks.size() &&
                (toks[col].is(Token::Ident) || toks[col].is(Token::Quoted))) {
                const TriggerRow *row = isNew ? call.newRow : call.oldRow;
                // The column's position can be taken from either row. An INSERT trigger that reads
                // :OLD.sal thus gets a null bind, while a statement trigger has neither row and is
                // refused.
                const TriggerRow *any = call.newRow ? call.newRow : call.oldRow;
                const int idx = any ? int(any->columns.indexOf(toks[col].name().toUpper())) : -1;
                if (idx < 0)
                    throw EOracleError(4082, EOracleError::format(4082, QStringLiteral("NEW or OLD references not allowed in table level triggers")));
                // The column's index is part of the name: the third column gives TRG_NEW_2. run()
                // reads the index back from it.
                const QString name = QStringLiteral("TRG_%1_%2").arg(isNew ? QStringLiteral("NEW") : QStringLiteral("OLD")).arg(idx);
                bool have = false;
                // All mentions of a column share one bind, so the body reads what it assigned
                // earlier and there is one value to take back.
                for (const auto &b : binds)
                    have |= b.name == name;
                if (!have)
                    binds.push_back({name, types[size_t(idx)], row ? row->values.value(idx) : QVariant(), {}});
                out += QLatin1Char(':') + name;
                i = col;
                continue;
            }
            if (x.is(Token::Ident) && (i == 0 || !toks[i - 1].op("."))) {
                if (x.word("INSERTING") || x.word("DELETING")) {
                    out += truth(x.word("INSERTING") ? call.event == TriggerEvent::Inserting : call.event == TriggerEvent::Deleting);
                    continue;
                }
                if (x.word("UPDATING")) {
                    // UPDATING alone asks for the event; UPDATING('SAL') also asks whether SET
                    // names the column. In the second form the whole call is replaced, up to its
                    // closing parenthesis.
                    const size_t open = next(i), arg = next(open), close = next(arg);
                    if (open < toks.size() && toks[open].op("(") && arg < toks.size() && toks[arg].is(Token::String) &&
                        close < toks.size() && toks[close].op(")")) {
                        const QString c = toks[arg].text.mid(1, toks[arg].text.size() - 2).toUpper();
                        out += truth(call.event == TriggerEvent::Updating && call.updatedColumns.contains(c));
                        i = close;
                    } else {
                        out += truth(call.event == TriggerEvent::Updating);
                    }
                    continue;
                }
            }
            out += x.text;
        }
        return out;
    }

    // Runs the body under the trigger owner's name and afterwards copies the :NEW binds into the
    // row. The prefix TRG_NEW_ has 8 characters, so mid(8) of TRG_NEW_12 gives 12. Whether the
    // changes are used is decided by fire().
    void run(LocalSession &c) const {
        std::vector<driver::Bind> binds;
        const QString body = text(call.body, true, binds);
        runPlsql(c, body, tokenize(body), binds, call.owner);
        if (call.newRow)
            for (const auto &b : binds)
                if (b.name.startsWith(QLatin1String("TRG_NEW_")))
                    call.newRow->values[b.name.mid(8).toInt()] = b.value;
    }

    // Lets SQL evaluate the condition. One that comes out as null falls to the else branch and
    // does not hold, so the trigger is skipped.
    bool holds(LocalSession &c, const QString &condition) const {
        std::vector<driver::Bind> binds;
        const QString sql = QStringLiteral("select case when ") + text(condition, false, binds) +
                            QStringLiteral(" then 1 else 0 end from dual");
        int rows = 0;
        auto cur = c.run(sql, binds, rows, -1);
        return cur && cur->next() && cur->value(0).toInt() == 1;
    }
};

// Runs the triggers that fit this moment, in creation order. Each gets fresh copies of the rows,
// and a BEFORE trigger's changes are written back before the next one starts, so that one sees
// them. For statement triggers both rows are null.
void RowStatement::fire(bool before, bool row, Event ev, const QVariantList *oldRow, QVariantList *newRow) {
    for (const TriggerDef &t : triggers_) {
        if (!fires(t, before, row, ev))
            continue;
        TriggerRow oldValues{t_.columns, oldRow ? *oldRow : QVariantList()};
        TriggerRow newValues{t_.columns, newRow ? *newRow : QVariantList()};
        TriggerCall call;
        call.owner = t.owner;
        call.name = t.name;
        call.body = t.body;
        call.event = ev == Event::Insert ? TriggerEvent::Inserting : ev == Event::Update ? TriggerEvent::Updating
                                                                                         : TriggerEvent::Deleting;
        call.updatedColumns = setCols_;
        call.newRow = row && newRow ? &newValues : nullptr;
        call.oldRow = row && oldRow ? &oldValues : nullptr;
        const BodyAdapter body{call, t_.types, t.newName, t.oldName};
        // a row trigger of a statement that changes many rows sees its table half changed: Oracle refuses it
        std::optional<LocalSession::MutatingScope> mutating;
        // The scope lasts until the end of this pass, so it covers the WHEN condition as well as
        // the body and is gone before the next trigger starts.
        if (row && !oneRow_)
            mutating.emplace(c_, t_.owner, t_.name);
        if (row && !t.when.isEmpty() && !body.holds(c_, t.when))
            continue;
        try {
            body.run(c_);
        } catch (const EOracleError &e) {
            // Keeps the original error first and its code on the new exception, so callers still
            // see what went wrong in the body. The trigger's name and line follow as ORA-06512,
            // then ORA-04088.
            QString msg = e.Message();
            if (e.ErrorLine() > 0)
                msg += QStringLiteral("\nORA-06512: at \"%1.%2\", line %3").arg(t.owner, t.name).arg(e.ErrorLine());
            msg += QLatin1Char('\n') + EOracleError::format(4088, QStringLiteral("error during execution of trigger '%1.%2'")
                                                                      .arg(t.owner, t.name));
            throw EOracleError(e.ErrorCode(), msg);
        }
        if (newRow && t.before)  // a BEFORE trigger's changes of :NEW
            *newRow = newValues.values;
    }
}

// Writes one row as SQLite text that needs no rewriting, naming the table by its attached schema.
// It returns the row's ROWID, which for an INSERT is known only afterwards.
qlonglong RowStatement::write(Event ev, qlonglong rowid, const QVariantList *oldRow, const QVariantList &newRow) {
    Rewritten rw;
    if (t_.owner != c_.user())
        rw.schemas.insert(t_.owner);
    std::vector<driver::Bind> b;
    // Adds the bind for column i and returns its placeholder, so a value is bound only when the
    // text uses it.
    auto value = [&](int i) {
        const QString name = QStringLiteral("V%1").arg(i);
        b.push_back({name, bindTypeOf(newRow.value(i)), newRow.value(i), {}});
        return QLatin1Char(':') + name;
    };
    const QString table = QStringLiteral("%1.\"%2\"").arg(t_.schema, t_.name);
    if (ev == Event::Insert) {
        QStringList cols, vals;
        for (int i = 0; i < t_.columns.size(); ++i) {
            cols << QLatin1Char('"') + t_.columns[i] + QLatin1Char('"');
            vals << value(i);
        }
        rw.sql = QStringLiteral("insert into %1 (%2) values (%3)").arg(table, cols.join(QLatin1Char(',')), vals.join(QLatin1Char(',')));
    } else if (ev == Event::Update) {
        QStringList sets;
        for (int i = 0; i < t_.columns.size(); ++i) {
            const QVariant &o = oldRow->value(i), &n = newRow.value(i);
            // Beyond the columns of SET this picks up those a BEFORE trigger changed. Nullness is
            // compared on its own, so a change to or from null is not missed.
            if (setCols_.contains(t_.columns[i]) || o.isNull() != n.isNull() || o != n)
                sets << QStringLiteral("\"%1\"=%2").arg(t_.columns[i], value(i));
        }
        if (sets.isEmpty())
            return rowid;
        rw.sql = QStringLiteral("update %1 set %2 where rowid=:RID").arg(table, sets.join(QLatin1Char(',')));
    } else {
        rw.sql = QStringLiteral("delete from %1 where rowid=:RID").arg(table);
    }
    b.push_back({QStringLiteral("RID"), otInteger, rowid, {}});
    int rows = 0;
    c_.runPrepared(rw, b, rows);
    // Read straight after the insert; an AFTER trigger that inserts elsewhere would change the
    // connection's last ROWID.
    return ev == Event::Insert ? qlonglong(sqlite3_last_insert_rowid(c_.db())) : rowid;
}

// Reads the row again by its ROWID, so the row must exist at the time of the call. The results are
// converted to the type of each target bind; when no row is found the targets become null.
void RowStatement::returnValues(qlonglong rowid) {
    // A copy, because adding to binds_ itself could move the elements that into_ points at.
    std::vector<driver::Bind> b = binds_;
    b.push_back({QStringLiteral("VESK_RID"), otInteger, rowid, {}});
    int rows = 0;
    auto cur = c_.run(QStringLiteral("select %1 from %2 where rowid = :VESK_RID").arg(returning_, qualified_), b, rows, -1);
    const bool found = cur && cur->next();
    for (size_t i = 0; i < into_.size(); ++i)
        into_[i]->value = found && int(i) < int(cur->columns().size()) ? convertTo(cur->value(int(i)), into_[i]->type) : QVariant();
}

void RowStatement::keep(QVariantList &row) const {
    for (int i = 0; i < row.size() && i < int(t_.declared.size()); ++i)
        row[i] = toColumn(c_, row[i], t_.declared[size_t(i)], t_.owner, t_.name, t_.columns[i]);
}

// Fires the statement triggers around the row loop and returns the number of rows handled. The
// AFTER statement triggers fire even when no row was found.
int RowStatement::run() {
    // Comes before the rows are read, so what a BEFORE statement trigger changes is seen by the
    // query.
    fire(true, false, ev_, nullptr, nullptr);
    int count = 0;
    qlonglong last = 0;
    if (ev_ == Event::Insert) {
        auto rows = readRows(source_, 0);
        for (auto &[unused, values] : rows) {
            if (values.size() != insertCols_.size())
                c_.fail(values.size() < insertCols_.size() ? 947 : 913,
                        values.size() < insertCols_.size() ? QStringLiteral("not enough values") : QStringLiteral("too many values"));
            QVariantList row;
            for (int i = 0; i < t_.columns.size(); ++i) {
                // Brings the values into table order. With columns A, B and INSERT INTO t(b), B
                // takes the first value, and A its default or null. A default is evaluated anew
                // for each row.
                const int given = int(insertCols_.indexOf(t_.columns[i]));
                if (given >= 0) {
                    row << values[given];
                } else if (!t_.defaults[i].isEmpty()) {
                    Stmt d(c_.db(), QStringLiteral("select ") + t_.defaults[i]);
                    d.step();
                    row << sqliteValue(d.get(), 0, t_.types[size_t(i)]);
                } else {
                    row << QVariant();
                }
            }
            // Called before and after the trigger: first so that it sees the values as the column
            // will hold them, then because it may have assigned some that still need fitting.
            keep(row);
            fire(true, true, ev_, nullptr, &row);
            keep(row);
            // Checked after the BEFORE triggers, since they may fill in or change the key.
            checkParents(row, nullptr);
            last = write(ev_, 0, nullptr, row);
            fire(false, true, ev_, nullptr, &row);
            ++count;
        }
    } else {
        // UPDATE EMP E SET SAL = SAL * 2 reads select E.rowid, E.*, SAL * 2 from EMP E. The new
        // values are thus computed from the rows as they were before the first one is written.
        QString sql = QStringLiteral("select %1.rowid, %1.*").arg(alias_);
        for (const QString &e : setExprs_)
            sql += QStringLiteral(", ") + e;
        sql += QStringLiteral(" from %1 %2").arg(qualified_, alias_ == t_.name ? QString() : alias_);
        if (!where_.isEmpty())
            sql += QStringLiteral(" where ") + where_;
        std::vector<QVariantList> extras;
        auto rows = readRows(sql, 1, &extras);
        for (size_t r = 0; r < rows.size(); ++r) {
            const qlonglong rowid = rows[r].first;
            QVariantList &old = rows[r].second;
            if (ev_ == Event::Delete) {
                fire(true, true, ev_, &old, nullptr);
                // The children go first, so a restricting key stops the statement before the
                // parent row is deleted.
                handleChildren(old, nullptr);
                // A deleted row can no longer be read, so RETURNING is served before the write,
                // for each row in turn; the last one's values remain.
                if (!into_.empty())
                    returnValues(rowid);
                write(ev_, rowid, &old, old);
                fire(false, true, ev_, &old, nullptr);
            } else {
                // Starts from the old row, so columns outside SET keep their values. extras holds
                // the new values in the order of setCols_.
                QVariantList row = old;
                for (int i = 0; i < setCols_.size(); ++i) {
                    const int idx = t_.index(setCols_[i]);
                    row[idx] = extras[r].value(i);
                }
                keep(row);
                fire(true, true, ev_, &old, &row);
                keep(row);
                checkParents(row, &old);
                handleChildren(old, &row);
                write(ev_, rowid, &old, row);
                fire(false, true, ev_, &old, &row);
            }
            last = rowid;
            ++count;
        }
    }
    fire(false, false, ev_, nullptr, nullptr);
    // INSERT and UPDATE return the last row written, read after the AFTER triggers and so with
    // their changes. With no row the targets are set to null instead of keeping what the caller
    // had in them.
    if (!into_.empty() && ev_ != Event::Delete) {
        if (count)
            returnValues(last);
        else
            for (auto *b : into_)
                b->value = QVariant();
    } else if (!into_.empty() && !count) {
        for (auto *b : into_)
            b->value = QVariant();
    }
    return count;
}

} // namespace

// False means that the statement was not touched and the caller should run it the ordinary way: it
// has no plain target, or its table has neither triggers nor keys to other schemas. True means
// that it has been run and rows is set.
bool rowDml(LocalSession &c, const std::vector<Token> &tokens, std::vector<driver::Bind> &binds, int &rows,
            const std::vector<Token> *significantTokens) {
    std::vector<Token> own;
    // own has to live as long as sig, which refers to it when the caller passes no significant
    // tokens.
    const std::vector<Token> &sig = significantTokens ? *significantTokens : (own = significant(tokens));
    Event ev;
    QString owner, table;
    size_t after = 0;
    if (!RowStatement::target(c, sig, ev, owner, table, after))
        return false;
    RowRules &r = rules(c);
    const QString k = key(owner, table);
    // One invalid trigger stops DML on its table, whatever event that trigger is for.
    if (auto bad = r.invalid.constFind(k); bad != r.invalid.constEnd())
        c.fail(4098, QStringLiteral("trigger '%1' is invalid and failed re-validation").arg(*bad));
    auto found = r.byTable.constFind(k);
    auto child = r.asChild.constFind(k), parent = r.asParent.constFind(k);
    if (found == r.byTable.constEnd() && child == r.asChild.constEnd() && parent == r.asParent.constEnd())
        return false;
    // The lists are copied out of the cache, because statements run by a trigger may come back
    // here and reload it.
    RowStatement st(c, sig, binds, found == r.byTable.constEnd() ? std::vector<TriggerDef>() : *found,
                    child == r.asChild.constEnd() ? std::vector<ConstraintDef>() : *child,
                    parent == r.asParent.constEnd() ? std::vector<ConstraintDef>() : *parent);
    if (!st.parse())
        c.fail(3001, QStringLiteral("unimplemented feature: this form of DML on a table with triggers or keys to other schemas "
                                    "is not supported by the local database"),
               sig[0].pos);
    // the statement is undone alone when a row or a trigger fails
    const bool began = !c.inTransaction();
    // Without an open transaction the savepoint would be the outermost one, and SQLite commits
    // when that is released. The explicit begin leaves the work uncommitted after success.
    if (began)
        exec(c.db(), QStringLiteral("begin"));
    exec(c.db(), QStringLiteral("savepoint vesk_rows"));
    try {
        rows = st.run();
    } catch (...) {
        // A transaction begun here is dropped whole; an older one keeps its earlier work. Rolling
        // back to a savepoint leaves it open, so it is released as well. The results are ignored,
        // so that the first error is the one passed on.
        if (began)
            sqlite3_exec(c.db(), "rollback", nullptr, nullptr, nullptr);
        else
            sqlite3_exec(c.db(), "rollback to vesk_rows; release vesk_rows", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(c.db(), "release vesk_rows", nullptr, nullptr, nullptr);
    return true;
}

} // namespace vesk::db::local
