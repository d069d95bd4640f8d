// Constraints of the local database: parsed from the CREATE TABLE text,
// switched off and on by editing that text, named in Oracle's errors.
#include "db/local/integrity.h"

#include "db/local/catalog.h"
#include "db/local/session.h"
#include "db/local/lexer.h"
#include "db/local/sqlite.h"

#include <QSet>
#include <set>

namespace vesk::db::local {

namespace {

// Nothing about a constraint is stored outside its table's CREATE TABLE text, so the code here
// parses that text again for each question. tableConstraints splits the text into items, parseItem
// turns an item into ConstraintDefs with offsets, and definition writes one back in a form the
// same parser reads. Changes pair cut with an insertion before the closing parenthesis, and
// offsets go stale after each edit, so the text is parsed again before the next. Unnamed
// constraints get a name hashed from owner, table and content, which lets repeated parses agree.
// The error functions match what SQLite reports against the same parsed list.
QString sysName(const QString &owner, const QString &table, const QString &what) {
    return QStringLiteral("SYS_C%1").arg(qHash(owner + QLatin1Char('.') + table + QLatin1Char('.') + what) % 10000000, 7, 10,
                                         QLatin1Char('0'));
}

// Opens the comments that carry constraint state. Text after it without a colon is a list of flags
// for the surrounding item; with a colon, the part before it is flags and the part after it a
// whole constraint.
const QString kMark = QStringLiteral("/*vesk:");

// The constraints of one item (a column definition or a table constraint) of
// significant tokens d, whose positions are offsets in src; src starts at
// `offset` in the CREATE TABLE text.
void parseItem(const std::vector<Token> &d, const QString &src, int offset, const QString &owner, const QString &table,
               const QSet<QString> &flags, std::vector<ConstraintDef> &out) {
    // An empty item, as from an empty column list, yields nothing; the reads of d[0] below depend
    // on this.
    if (d.empty())
        return;
    // Reads a parenthesised name list and leaves k just past the ")". Without a "(" at k it
    // returns an empty list and does not move, which is how a REFERENCES without columns ends up
    // with empty rColumns.
    auto names = [&](size_t &k) {
        QStringList l;
        if (k < d.size() && d[k].op("(")) {
            for (++k; k < d.size() && !d[k].op(")"); ++k)
                if (!d[k].op(","))
                    l << d[k].name().toUpper();
            ++k;
        }
        return l;
    };
    // A first token that is one of these keywords makes the item a table constraint; otherwise it
    // is a column definition, its first token is the column's name and the scan starts after it.
    const bool tableLevel = d[0].word("CONSTRAINT") || d[0].word("PRIMARY") || d[0].word("UNIQUE") ||
                            d[0].word("FOREIGN") || d[0].word("CHECK");
    const QString column = tableLevel ? QString() : d[0].name().toUpper();
    QString pendingName;
    size_t pendingStart = 0;
    bool named = false;
    for (size_t k = tableLevel ? 0 : 1; k < d.size(); ++k) {
        const Token &t = d[k];
        // The name is held until the constraint it belongs to is recognised. Its position is held
        // too, so that from covers the word CONSTRAINT and a later cut leaves no dangling name
        // behind.
        if (t.word("CONSTRAINT") && k + 1 < d.size()) {
            pendingName = d[k + 1].name().toUpper();
            pendingStart = k;
            named = true;
            ++k;
            continue;
        }
        const size_t start = named ? pendingStart : k;
        ConstraintDef c;
        c.owner = owner;
        c.table = table;
        c.tableLevel = tableLevel;
        if (t.word("PRIMARY") || t.word("UNIQUE")) {
            c.type = t.word("PRIMARY") ? QStringLiteral("P") : QStringLiteral("U");
            // Skips PRIMARY KEY (two tokens) or UNIQUE (one) to reach the column list. Each branch
            // must end with k on the constraint's last token, because the loop adds one and the
            // end offset is taken from k; hence the --k.
            k += t.word("PRIMARY") ? 2 : 1;
            c.columns = tableLevel ? names(k) : QStringList{column};
            --k;
        } else if (t.word("FOREIGN") || t.word("REFERENCES")) {
            c.type = QStringLiteral("R");
            if (t.word("FOREIGN")) {
                // Past FOREIGN KEY to the child columns. A column-level REFERENCES has no such
                // list and uses the column itself.
                k += 2;
                c.columns = names(k);
            } else {
                c.columns = {column};
            }
            if (k < d.size() && d[k].word("REFERENCES"))
                ++k;
            // An unqualified parent belongs to the child's own schema. In REFERENCES HR.DEPT (ID)
            // the dot after HR makes HR the owner and moves k on to DEPT.
            c.rOwner = owner;
            if (k + 2 < d.size() && d[k + 1].op(".")) {
                c.rOwner = d[k].name().toUpper();
                k += 2;
            }
            c.rTable = k < d.size() ? d[k].name().toUpper() : QString();
            ++k;
            c.rColumns = names(k);
            // Stays in force for ON DELETE forms other than the two below, and definition leaves
            // it out when writing.
            c.deleteRule = QStringLiteral("NO ACTION");
            if (k + 2 < d.size() && d[k].word("ON") && d[k + 1].word("DELETE")) {
                if (d[k + 2].word("CASCADE")) {
                    c.deleteRule = QStringLiteral("CASCADE");
                    k += 3;
                } else if (k + 3 < d.size() && d[k + 2].word("SET") && d[k + 3].word("NULL")) {
                    c.deleteRule = QStringLiteral("SET NULL");
                    k += 4;
                }
            }
            // [NOT] DEFERRABLE and INITIALLY DEFERRED | IMMEDIATE, in either order
            for (;;) {
                if (k < d.size() && d[k].word("DEFERRABLE")) {
                    c.deferrable = true;
                    k += 1;
                } else if (k + 1 < d.size() && d[k].word("NOT") && d[k + 1].word("DEFERRABLE")) {
                    k += 2;
                } else if (k + 1 < d.size() && d[k].word("INITIALLY") &&
                           (d[k + 1].word("DEFERRED") || d[k + 1].word("IMMEDIATE"))) {
                    c.deferred = d[k + 1].word("DEFERRED");
                    k += 2;
                } else {
                    break;
                }
            }
            --k;
        } else if (t.word("CHECK")) {
            c.type = QStringLiteral("C");
            // Finds the ")" that matches the first "(" by depth, so CHECK ((A + 1) > 0) ends at
            // the outer one. An unclosed condition ends the whole item.
            size_t s = k + 1, e = s;
            int depth = 0;
            for (; e < d.size(); ++e) {
                if (d[e].op("("))
                    ++depth;
                else if (d[e].op(")") && --depth == 0)
                    break;
            }
            if (e >= d.size())
                return;
            // Sliced from the source between the outer parentheses, not joined from tokens, so
            // literals and spacing survive: CHECK (A > 0) gives A > 0.
            c.condition = src.mid(d[s + 1].pos, d[e].pos - d[s + 1].pos).trimmed();
            c.columns = tableLevel ? QStringList() : QStringList{column};
            k = e;
        } else if (t.word("NOT") && k + 1 < d.size() && d[k + 1].word("NULL") && !tableLevel) {
            // KEYNOTNULL suppresses an unnamed NOT NULL only; one with a CONSTRAINT name is still
            // reported.
            if (flags.contains(QStringLiteral("KEYNOTNULL")) && !named) {
                ++k;  // made NOT NULL by its primary key, without a constraint of its own
                continue;
            }
            c.type = QStringLiteral("C");
            // NOT NULL is modelled as a check on the column. When definition writes it back after
            // a disable, it therefore returns as CHECK ("A" IS NOT NULL) at table level, not as
            // NOT NULL on the column.
            c.condition = QStringLiteral("\"%1\" IS NOT NULL").arg(column);
            c.columns = {column};
            ++k;
        } else {
            continue;
        }
        // On a truncated definition k can run past the last token, so it is clamped before
        // indexing.
        const size_t end = std::min(k, d.size() - 1);
        // Token positions count from the start of src, and offset moves them into the full text.
        // In T (ID INT UNIQUE) the body starts at 3 and UNIQUE stands at 7 in it, so from is 10
        // and to is 16, one past the end.
        c.from = offset + d[start].pos;
        c.to = offset + d[end].pos + int(d[end].text.size());
        // The flag is needed because a generated name is written out explicitly once definition
        // has rewritten the constraint; from then on the text alone would look as if a user had
        // named it.
        c.generated = !named || flags.contains(QStringLiteral("GENERATED"));
        c.name = named ? pendingName : sysName(owner, table, c.type + c.columns.join(QLatin1Char(',')) + c.condition);
        c.validated = !flags.contains(QStringLiteral("NOVALIDATE"));
        // A name covers one constraint. In A INT CONSTRAINT NN NOT NULL UNIQUE the NOT NULL takes
        // NN and the UNIQUE gets a generated name.
        named = false;
        out.push_back(c);
    }
}

QString quoted(const QStringList &names) {
    QStringList q;
    for (const QString &n : names)
        q << QLatin1Char('"') + n + QLatin1Char('"');
    return q.join(QStringLiteral(", "));
}

// The constraint as a table constraint of CREATE TABLE.
QString definition(const ConstraintDef &c) {
    // The name is written even when generated, so it no longer depends on the hash. What is
    // written here must parse back to the same constraint, since a disabled or cross-schema one
    // exists solely as this text inside a comment.
    QString s = QStringLiteral("CONSTRAINT \"%1\" ").arg(c.name);
    if (c.type == QLatin1String("P"))
        return s + QStringLiteral("PRIMARY KEY (%1)").arg(quoted(c.columns));
    if (c.type == QLatin1String("U"))
        return s + QStringLiteral("UNIQUE (%1)").arg(quoted(c.columns));
    if (c.type == QLatin1String("C"))
        return s + QStringLiteral("CHECK (%1)").arg(c.condition);
    s += QStringLiteral("FOREIGN KEY (%1) REFERENCES ").arg(quoted(c.columns));
    // SQLite takes no schema in REFERENCES, so the parent is qualified just for another schema, a
    // form that the callers keep inside a comment.
    if (c.rOwner != c.owner)
        s += QLatin1Char('"') + c.rOwner + QStringLiteral("\".");
    s += QLatin1Char('"') + c.rTable + QLatin1Char('"');
    if (!c.rColumns.isEmpty())
        s += QStringLiteral(" (%1)").arg(quoted(c.rColumns));
    if (c.deleteRule != QLatin1String("NO ACTION") && !c.deleteRule.isEmpty())
        s += QStringLiteral(" ON DELETE ") + c.deleteRule;
    if (c.deferrable)
        s += c.deferred ? QStringLiteral(" DEFERRABLE INITIALLY DEFERRED") : QStringLiteral(" DEFERRABLE");
    return s;
}

// The pointer refers into the vector passed in and is good only while that vector lives unchanged;
// null when no constraint has the name.
const ConstraintDef *findByName(const std::vector<ConstraintDef> &all, const QString &name) {
    for (const ConstraintDef &c : all)
        if (c.name == name)
            return &c;
    return nullptr;
}

// The text without the constraint (and the comma of a table constraint).
QString cut(const QString &sql, const ConstraintDef &c) {
    int from = c.from, to = c.to;
    // A live table constraint has to take its leading comma along. A commented one was inserted
    // without a comma, and a column-level one is part of its column's item, so for both just the
    // span goes.
    if (c.tableLevel && !c.comment) {
        int k = from - 1;
        for (;;) {  // back over blanks and marker comments to the comma
            while (k >= 0 && sql[k].isSpace())
                --k;
            if (k >= 1 && sql.mid(k - 1, 2) == QLatin1String("*/")) {
                const int open = int(sql.lastIndexOf(kMark, k));
                if (open >= 0) {
                    k = open - 1;
                    continue;
                }
            }
            break;
        }
        // With no comma before it, as for the first item, from stays at the constraint itself.
        if (k >= 0 && sql[k] == QLatin1Char(','))
            from = k;
    }
    return sql.left(from) + sql.mid(to);
}

} // namespace

QString withoutConstraint(const QString &sql, const ConstraintDef &c) { return cut(sql, c); }

namespace {

// Takes the last ")" of the text as the end of the column list, the same rule tableConstraints
// uses for the body, so inserted text is found again by the next parse.
QString beforeClose(const QString &sql, const QString &text) {
    const int close = int(sql.lastIndexOf(QLatin1Char(')')));
    return sql.left(close) + text + sql.mid(close);
}

// The schema is attached first so that its sqlite_master can be queried; the session user's own
// schema is main. An unknown table gives an empty string, from which tableConstraints reads no
// constraints.
QString tableSql(LocalSession &c, const QString &owner, const QString &table) {
    c.attachSchema(owner);
    Stmt q(c.db(), QStringLiteral("select sql from %1.sqlite_master where type='table' and upper(name)=?")
                       .arg(owner == c.user() ? QStringLiteral("main") : QLatin1Char('"') + owner + QLatin1Char('"')));
    q.bind(1, table.toUpper());
    return q.step() ? q.text(0) : QString();
}

// Runs through the session, not a bare Stmt, and gives the first column of the first row, or 0
// when there is no cursor or no row.
qlonglong count(LocalSession &c, const QString &sql) {
    LocalSession::RightsExempt exempt(c);  // validating a key reads the parent without rights on it
    std::vector<driver::Bind> none;
    int rows = 0;
    auto cur = c.run(sql, none, rows, -1);
    return cur && cur->next() ? cur->intValue(0) : 0;
}

// For columns A and B, prefix "c." and test "is not null" this gives: c.A is not null and c.B is
// not null.
QString joinedConditions(const QStringList &cols, const QString &prefix, const QString &test) {
    QStringList out;
    for (const QString &col : cols)
        out << QStringLiteral("%1%2 %3").arg(prefix, col, test);
    return out.join(QStringLiteral(" and "));
}

// Fails with Oracle's error when existing rows break the constraint.
void check(LocalSession &c, const ConstraintDef &k, bool fully) {
    // The counts below run before any text is edited, so a failure here leaves the table as it
    // was. References must already have their rColumns filled in.
    const QString table = QStringLiteral("%1.%2").arg(k.owner, k.table);
    const QString full = k.owner + QLatin1Char('.') + k.name;
    if (k.type == QLatin1String("P") || k.type == QLatin1String("U")) {
        // the key's unique index is built in any case
        if (k.type == QLatin1String("P") &&
            count(c, QStringLiteral("select count(*) from %1 where %2").arg(table, joinedConditions(k.columns, QString(), QStringLiteral("is null")).replace(QStringLiteral(" and "), QStringLiteral(" or ")))) > 0)
            c.fail(1449, QStringLiteral("column contains NULL values; cannot alter to NOT NULL"));
        // Rows with a null in the key are left out, so for a unique key they never count as
        // duplicates of each other.
        if (count(c, QStringLiteral("select count(*) from (select 1 from %1 where %2 group by %3 having count(*) > 1)")
                         .arg(table, joinedConditions(k.columns, QString(), QStringLiteral("is not null")), k.columns.join(QStringLiteral(", ")))) > 0) {
            if (k.type == QLatin1String("P"))
                c.fail(2437, QStringLiteral("cannot validate (%1) - primary key violated").arg(full));
            c.fail(2299, QStringLiteral("cannot validate (%1) - duplicate keys found").arg(full));
        }
        return;
    }
    // NOVALIDATE stops here: checks and foreign keys accept the existing rows, while the keys
    // above were tested regardless.
    if (!fully)
        return;
    if (k.type == QLatin1String("C")) {
        // A condition that comes out as NULL makes "not" NULL too and is not counted, in line with
        // SQL, where a CHECK fails on false alone.
        if (count(c, QStringLiteral("select count(*) from %1 where not (%2)").arg(table, k.condition)) > 0)
            c.fail(2293, QStringLiteral("cannot validate (%1) - check constraint violated").arg(full));
        return;
    }
    // R: every row whose key is complete has its parent
    QStringList pairs;
    // Child and parent columns pair up by position, so DEPT_ID referencing ID becomes p.ID =
    // c.DEPT_ID; the two lists must be in the same order.
    for (int i = 0; i < k.columns.size(); ++i)
        pairs << QStringLiteral("p.%1 = c.%2").arg(k.rColumns.value(i), k.columns[i]);
    if (count(c, QStringLiteral("select count(*) from %1 c where %2 and not exists (select 1 from %3.%4 p where %5)")
                     .arg(table, joinedConditions(k.columns, QStringLiteral("c."), QStringLiteral("is not null")),
                          k.rOwner, k.rTable, pairs.join(QStringLiteral(" and ")))) > 0)
        c.fail(2298, QStringLiteral("cannot validate (%1) - parent keys not found").arg(full));
}

// Every table constraint of the database, references resolved.
std::vector<ConstraintDef> allConstraints(LocalSession &c) {
    std::vector<ConstraintDef> all;
    Stmt u(c.catalog(), QStringLiteral("select username from users"));
    QStringList owners;
    while (u.step())
        owners << u.text(0);
    // The names are collected and the read of the catalog ended before the loop starts attaching
    // schemas.
    u.reset();
    for (const QString &owner : owners) {
        if (!c.isSchema(owner))
            continue;
        c.attachSchema(owner);
        Stmt q(c.db(), QStringLiteral("select name, sql from %1.sqlite_master where type='table' and sql is not null "
                                      "and name not like 'sqlite_%' and name <> 'vesk$rebuild'")
                           .arg(owner == c.user() ? QStringLiteral("main") : QLatin1Char('"') + owner + QLatin1Char('"')));
        while (q.step()) {
            auto t = tableConstraints(owner, q.text(0).toUpper(), q.text(1));
            all.insert(all.end(), t.begin(), t.end());
        }
    }
    // Has to wait until each schema is read, because a parent may stand in a schema that comes
    // later in the list than its child.
    resolveReferences(all);
    return all;
}

} // namespace

namespace {

// "REFERENCES OWNER.T" naming the table's own owner: SQLite takes no schema
// there, and an unqualified parent is the table's own schema.
QString ownReferencesUnqualified(const QString &owner, const QString &sql) {
    const std::vector<Token> toks = tokenize(sql);
    std::vector<size_t> sig;
    for (size_t i = 0; i < toks.size(); ++i)
        if (!toks[i].blank())
            sig.push_back(i);
    QString out = sql;
    // Goes from the last token to the first, so a removal never shifts the positions of tokens
    // still to be looked at. With owner HR, REFERENCES HR.DEPT (ID) becomes REFERENCES DEPT (ID).
    for (size_t k = sig.size(); k-- > 0;) {
        if (k + 3 >= sig.size() || !toks[sig[k]].word("REFERENCES"))
            continue;
        const Token &o = toks[sig[k + 1]];
        if ((o.is(Token::Ident) || o.is(Token::Quoted)) && o.name() == owner && toks[sig[k + 2]].op("."))
            out.remove(o.pos, toks[sig[k + 3]].pos - o.pos);
    }
    return out;
}

} // namespace

QString crossKeysAside(const QString &owner, const QString &table, const QString &sql) {
    QString out = ownReferencesUnqualified(owner, sql);
    // Moves one key per round and parses again, since a cut and an insertion invalidate the other
    // offsets. The loop ends because a moved key is read back as a comment and is not picked
    // again.
    for (;;) {
        const ConstraintDef *x = nullptr;
        const auto all = tableConstraints(owner, table, out);
        for (const ConstraintDef &k : all)
            if (k.type == QLatin1String("R") && !k.comment && k.rOwner != owner)
                x = &k;
        if (!x)
            return out;
        out = cut(out, *x);
        const int close = int(out.lastIndexOf(QLatin1Char(')')));
        // The key goes in as a comment before the closing parenthesis, where SQLite ignores it and
        // tableConstraints still reports it as enabled.
        out = out.left(close) + QStringLiteral(" %1XREF: %2*/").arg(kMark, definition(*x)) + out.mid(close);
    }
}

std::vector<ConstraintDef> crossSchemaKeys(LocalSession &c) {
    std::vector<ConstraintDef> keys;
    Stmt u(c.catalog(), QStringLiteral("select username from users"));
    QStringList owners;
    while (u.step())
        owners << u.text(0);
    u.reset();
    for (const QString &owner : owners) {
        sqlite3 *db = nullptr;
        // Each schema file is opened on a read-only connection of its own, so the search does not
        // attach every schema to the session.
        if (sqlite3_open_v2(schemaFile(c.folder(), owner).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // sqlite3_open_v2 can hand back a handle even when it fails, and that handle must be
            // closed as well.
            sqlite3_close_v2(db);
            continue;
        }
        DbCloser closer{db};
        sqlite3_busy_timeout(db, 5000);
        try {
            // The pattern needs XREF directly after the mark, so code that writes such a comment
            // must put it before other flags, as in XREF NOVALIDATE. A disabled key starts with
            // DISABLED and is passed over unless its table has another XREF; the test on enabled
            // below covers that case.
            Stmt q(db, QStringLiteral("select name, sql from sqlite_master where type='table' and sql like '%/*vesk:XREF%'"));
            while (q.step())
                for (ConstraintDef &k : tableConstraints(owner, q.text(0).toUpper(), q.text(1)))
                    if (k.comment && k.enabled && k.type == QLatin1String("R"))
                        keys.push_back(k);
        } catch (const EOracleError &) {
            // A schema file that cannot be read holds no key this check could use.
        }
    }
    // Only the columns are completed; rName stays empty here, as resolveReferences is not run on
    // this list.
    for (ConstraintDef &k : keys) {  // the parent's key columns when the reference names none
        if (!k.rColumns.isEmpty())
            continue;
        for (const ConstraintDef &p : tableConstraints(k.rOwner, k.rTable, tableSql(c, k.rOwner, k.rTable)))
            if (p.type == QLatin1String("P"))
                k.rColumns = p.columns;
    }
    return keys;
}

std::vector<ConstraintDef> tableConstraints(const QString &owner, const QString &table, const QString &sql) {
    std::vector<ConstraintDef> out;
    // The outermost parentheses bound the column list. Text without them, such as the empty string
    // for an unknown table, has no constraints.
    const int open = int(sql.indexOf(QLatin1Char('('))), close = int(sql.lastIndexOf(QLatin1Char(')')));
    if (open < 0 || close < open)
        return out;
    const QString body = sql.mid(open + 1, close - open - 1);
    const int offset = open + 1;
    std::vector<Token> item;
    QSet<QString> flags;
    int depth = 0;
    // Marker flags hold for the item they stand in, so they are cleared with it; otherwise a
    // NOVALIDATE would carry over to the next item.
    auto flush = [&] {
        parseItem(item, body, offset, owner, table, flags, out);
        item.clear();
        flags.clear();
    };
    for (const Token &t : tokenize(body)) {
        // Comments are looked at before blanks are dropped, because they carry state; those
        // without the mark are skipped.
        if (t.is(Token::Comment)) {
            if (!t.text.startsWith(kMark))
                continue;
            // Drops the mark and the closing two characters. For a comment holding DISABLED
            // GENERATED: CONSTRAINT ... the first colon is at 18, flags before it and the
            // definition after. Later colons belong to the definition.
            const QString inner = t.text.mid(kMark.size(), t.text.size() - kMark.size() - 2);
            const int colon = int(inner.indexOf(QLatin1Char(':')));
            if (colon < 0) {  // a marker of the item
                for (const QString &w : inner.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    flags.insert(w.toUpper());
                continue;
            }
            // a constraint kept as a comment
            QSet<QString> own;
            for (const QString &w : inner.left(colon).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                own.insert(w.toUpper());
            const QString def = inner.mid(colon + 1);
            std::vector<ConstraintDef> one;
            // Parsed at offset 0 because the positions inside the definition are of no use: from
            // and to are set below to the whole comment, so that cut removes it entirely.
            parseItem(significant(def), def, 0, owner, table, own, one);
            for (ConstraintDef &c : one) {
                c.comment = true;
                c.tableLevel = true;
                // Being a comment does not mean being disabled: a cross-schema key is a comment
                // too and counts as enabled unless the DISABLED flag is there. A disabled
                // constraint is never validated.
                c.enabled = !own.contains(QStringLiteral("DISABLED"));
                c.validated = c.enabled && !own.contains(QStringLiteral("NOVALIDATE"));
                c.from = offset + t.pos;
                c.to = offset + t.pos + int(t.text.size());
                out.push_back(c);
            }
            continue;
        }
        if (t.blank())
            continue;
        if (t.op("("))
            ++depth;
        else if (t.op(")"))
            --depth;
        // Only a comma outside parentheses ends an item: ID INT, N NUMBER(10,2), CHECK (N > 0)
        // gives three items, not four.
        if (depth == 0 && t.op(",")) {
            flush();
            continue;
        }
        item.push_back(t);
    }
    // The last item has no comma after it.
    flush();
    return out;
}

// Links a foreign key to the parent's primary key when it names no columns, else to a primary or
// unique key with the same columns in the same order. Disabled keys match as well. Without a match
// rName stays empty, which switchConstraint reports as ORA-02270 on enabling.
void resolveReferences(std::vector<ConstraintDef> &all) {
    for (ConstraintDef &c : all) {
        if (c.type != QLatin1String("R"))
            continue;
        for (const ConstraintDef &k : all)
            if ((k.type == QLatin1String("P") || k.type == QLatin1String("U")) && k.owner == c.rOwner &&
                k.table == c.rTable && (c.rColumns.isEmpty() ? k.type == QLatin1String("P") : k.columns == c.rColumns)) {
                c.rName = k.name;
                if (c.rColumns.isEmpty())
                    c.rColumns = k.columns;
                break;
            }
    }
}

void switchConstraint(LocalSession &c, const QString &owner, const QString &table, const QString &name, bool enable,
                      bool validate, bool cascade, const Rebuild &rebuild) {
    const QString upperTable = table.toUpper();
    // The constraints of all schemas are needed, not just this table's: rName is resolved against
    // them, and children of a key may live in other schemas.
    std::vector<ConstraintDef> all = allConstraints(c);
    const ConstraintDef *k = nullptr;
    for (const ConstraintDef &x : all)
        if (x.owner == owner && x.table == upperTable && x.name == name)
            k = &x;
    if (!k)
        c.fail(enable ? 2430 : 2431, QStringLiteral("cannot %1 constraint (%2) - no such constraint")
                                         .arg(enable ? QStringLiteral("enable") : QStringLiteral("disable"), name));
    const ConstraintDef key = *k;
    // The constraint is looked up again in the text that rebuild hands over, as the offsets found
    // earlier may not fit it. If the name is no longer there, the text goes back unchanged.
    auto edit = [&](const std::function<QString(const QString &, const ConstraintDef &)> &change) {
        rebuild(owner, upperTable, [&](const QString &sql) {
            const auto now = tableConstraints(owner, upperTable, sql);
            const ConstraintDef *x = findByName(now, name);
            return x ? change(sql, *x) : sql;
        });
    };
    auto markers = [](bool novalidate, bool generated) {
        QStringList w;
        if (novalidate)
            w << QStringLiteral("NOVALIDATE");
        if (generated)
            w << QStringLiteral("GENERATED");
        return w.isEmpty() ? QString() : kMark + w.join(QLatin1Char(' ')) + QStringLiteral("*/ ");
    };
    if (!enable) {
        if (!key.enabled)
            return;
        // Enabled foreign keys that point at this key would lose their parent, so they block the
        // change, or with CASCADE are disabled first, each through its own rebuild. A foreign key
        // has no dependents, hence no cascade in the inner call.
        if (key.type == QLatin1String("P") || key.type == QLatin1String("U")) {
            std::vector<ConstraintDef> children;
            for (const ConstraintDef &x : all)
                if (x.type == QLatin1String("R") && x.enabled && x.rOwner == owner && x.rTable == upperTable && x.rName == name)
                    children.push_back(x);
            if (!children.empty() && !cascade)
                c.fail(2297, QStringLiteral("cannot disable constraint (%1.%2) - dependencies exist").arg(owner, name));
            for (const ConstraintDef &x : children)
                switchConstraint(c, x.owner, x.table, x.name, false, false, false, rebuild);
        }
        edit([&](const QString &sql, const ConstraintDef &x) {
            return beforeClose(cut(sql, x), QStringLiteral(" %1DISABLED%2: %3*/")
                                                .arg(kMark, x.generated ? QStringLiteral(" GENERATED") : QString(), definition(x)));
        });
        return;
    }
    // Nothing to do unless it is disabled, or enabled with NOVALIDATE and now to be validated.
    if (key.enabled && (key.validated || !validate))
        return;
    if (key.type == QLatin1String("R") && key.rName.isEmpty())
        c.fail(2270, QStringLiteral("no matching unique or primary key for this column-list"));
    check(c, key, validate);
    // a CHECK enabled without validation keeps rows that break it
    exec(c.db(), QStringLiteral("pragma ignore_check_constraints=%1").arg(validate ? 0 : 1));
    try {
        edit([&](const QString &sql, const ConstraintDef &x) {
            // A key to another schema cannot become live SQL and goes back as an XREF comment.
            // Everything else is appended as a table constraint after a comma, even if it first
            // stood in a column's definition.
            if (x.rOwner != x.owner && x.type == QLatin1String("R"))
                return beforeClose(cut(sql, x), QStringLiteral(" %1XREF%2: %3*/")
                                                    .arg(kMark, validate ? QString() : QStringLiteral(" NOVALIDATE"), definition(x)));
            return beforeClose(cut(sql, x), QStringLiteral(", %1%2").arg(markers(!validate, x.generated), definition(x)));
        });
    } catch (...) {
        exec(c.db(), QStringLiteral("pragma ignore_check_constraints=0"));
        throw;
    }
    exec(c.db(), QStringLiteral("pragma ignore_check_constraints=0"));
}

// The definition is wrapped as the body of a dummy table so the normal parser can read it; the
// first constraint found counts, and a text without one gives an empty name. A generated name uses
// the real owner and table, so it equals the one a later parse of the table yields.
QString addedConstraint(LocalSession &c, const QString &owner, const QString &table, const QString &def,
                        bool enable, bool validate) {
    auto parsed = tableConstraints(owner, table, QStringLiteral("x (") + def + QLatin1Char(')'));
    if (parsed.empty())
        return QString();
    ConstraintDef k = parsed.front();
    // The check joins on rColumns, so a reference without columns first takes those of the
    // parent's primary key.
    if (k.type == QLatin1String("R") && k.rColumns.isEmpty())
        for (const ConstraintDef &p : tableConstraints(k.rOwner, k.rTable, tableSql(c, k.rOwner, k.rTable)))
            if (p.type == QLatin1String("P"))
                k.rColumns = p.columns;
    if (enable)
        check(c, k, validate);
    return k.name;
}

namespace {
// INSERT INTO / UPDATE / DELETE [FROM] [owner.]table of a statement.
bool dmlTarget(LocalSession &c, QString &verb, QString &owner, QString &table) {
    const auto sig = significant(c.statementText());
    if (sig.empty())
        return false;
    verb = sig[0].upper();
    // Index of the table name: 2 after INSERT INTO or DELETE FROM, 1 after UPDATE or a DELETE
    // without FROM. A following dot means that name was the owner.
    size_t k = (verb == QLatin1String("INSERT") || (sig.size() > 1 && sig[1].word("FROM"))) ? 2 : 1;
    if (k >= sig.size())
        return false;
    owner = c.user();
    table = sig[k].name().toUpper();
    if (k + 2 < sig.size() && sig[k + 1].op(".")) {
        owner = table;
        table = sig[k + 2].name().toUpper();
    }
    return true;
}

using Violation = std::tuple<QString, qlonglong, int>;  // table, rowid, key id
std::set<Violation> violations(LocalSession &c, const QString &schema) {
    std::set<Violation> out;
    Stmt q(c.db(), QStringLiteral("pragma %1.foreign_key_check").arg(schema));
    while (q.step())
        out.insert({q.text(0), q.integer(1), int(q.integer(3))});
    return out;
}
} // namespace

namespace {
// Owner.name of the foreign key SQLite numbers `id` on a child table of `owner`; the owner alone when unknown.
QString foreignKeyName(LocalSession &c, const QString &owner, const QString &child, int id) {
    // SQLite knows the key by number alone, so its child columns, in order, and its parent table
    // are read and compared with the parsed constraints. The schema is a bound value here and must
    // not be quoted, unlike in violations.
    Stmt fk(c.db(), QStringLiteral("select \"from\", \"table\" from pragma_foreign_key_list(?, ?) where id=? order by seq"));
    fk.bind(1, child).bind(2, owner == c.user() ? QStringLiteral("main") : owner).bind(3, id);
    QStringList cols;
    QString parent;
    while (fk.step()) {
        cols << fk.text(0).toUpper();
        parent = fk.text(1).toUpper();
    }
    for (const ConstraintDef &k : tableConstraints(owner, child.toUpper(), tableSql(c, owner, child)))
        if (k.type == QLatin1String("R") && k.enabled && k.columns == cols && k.rTable == parent)
            return owner + QLatin1Char('.') + k.name;
    return owner;
}
} // namespace

void failDeferredKeys(LocalSession &c) {
    QString name = c.user();
    try {
        Stmt schemas(c.db(), QStringLiteral("select name from pragma_database_list where name <> 'temp'"));
        // Stops at the first schema that yields a name; as long as name is still the bare user,
        // nothing has been found.
        while (schemas.step() && name == c.user()) {
            const QString schema = schemas.text(0);
            const QString owner = schema == QLatin1String("main") ? c.user() : schema;
            const auto broken = violations(c, QLatin1Char('"') + schema + QLatin1Char('"'));
            if (!broken.empty())
                name = foreignKeyName(c, owner, std::get<0>(*broken.begin()), std::get<2>(*broken.begin()));
        }
    } catch (const EOracleError &) {
        // The rollback and ORA-02091 below are what matters; the key's name is a help.
    }
    // Comes after the search, because the rollback removes the very rows that show which key is
    // broken.
    c.rollback();
    throw EOracleError(2091, EOracleError::format(2091, QStringLiteral("transaction rolled back")) + QLatin1Char('\n') +
                                 EOracleError::format(2291, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(name)));
}

void failForeignKey(LocalSession &c, sqlite3_stmt *st) {
    QString verb, owner, table;
    if (!dmlTarget(c, verb, owner, table))
        c.fail(2291, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(c.user()));
    const QString schema = owner == c.user() ? QStringLiteral("main") : QLatin1Char('"') + owner + QLatin1Char('"');
    // run it again with the keys checked only at the end, and see what it breaks
    std::set<Violation> before = violations(c, schema), after;
    exec(c.db(), QStringLiteral("savepoint vesk_fk; pragma defer_foreign_keys=1"));
    // A reset keeps the bound values, so the second run does the same work as the failed one; rows
    // it returns are dropped.
    sqlite3_reset(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    try {
        after = violations(c, schema);
    } catch (...) {
        // Without the list the caller still gets ORA-02291 / ORA-02292 below, only without the key's name.
    }
    // Undoes the second run and ends the deferral before an error is raised, so the trial leaves
    // no changes.
    sqlite3_exec(c.db(), "rollback to vesk_fk; release vesk_fk; pragma defer_foreign_keys=0", nullptr, nullptr, nullptr);
    for (const auto &[child, rowid, id] : after) {
        if (before.count({child, rowid, id}))
            continue;
        const QString name = foreignKeyName(c, owner, child, id);
        // A new broken row in the table being inserted into or updated lacks its parent. For a
        // DELETE, or when the row is in another table, a parent was taken from under it: deleting
        // from DEPT while EMP refers to it gives ORA-02292. A DELETE on a self-referencing table
        // falls there too.
        if (child.toUpper() == table && verb != QLatin1String("DELETE"))
            c.fail(2291, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(name));
        c.fail(2292, QStringLiteral("integrity constraint (%1) violated - child record found").arg(name));
    }
    // No new violation was found, so the verb alone decides the error and the owner stands in for
    // the name.
    if (verb == QLatin1String("DELETE"))
        c.fail(2292, QStringLiteral("integrity constraint (%1) violated - child record found").arg(owner));
    c.fail(2291, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(owner));
}

QString uniqueKeyName(LocalSession &c, const QString &message) {
    QString verb, owner, table;
    if (!dmlTarget(c, verb, owner, table))
        owner = c.user();
    // "UNIQUE constraint failed: T.A, T.B"
    const QString list = message.section(QLatin1Char(':'), 1).trimmed();
    QStringList cols;
    QString failedTable = table;
    // The table comes from the message, not the statement: for T.A, T.B it is T, with columns A
    // and B.
    for (const QString &p : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        failedTable = p.trimmed().section(QLatin1Char('.'), 0, 0).toUpper();
        cols << p.trimmed().section(QLatin1Char('.'), 1).toUpper();
    }
    const QString sql = tableSql(c, owner, failedTable);
    // Compared as sets, so the order of the columns in the message does not matter.
    QSet<QString> want(cols.begin(), cols.end());
    for (const ConstraintDef &k : tableConstraints(owner, failedTable, sql))
        if ((k.type == QLatin1String("P") || k.type == QLatin1String("U")) && k.enabled &&
            QSet<QString>(k.columns.begin(), k.columns.end()) == want)
            return owner + QLatin1Char('.') + k.name;
    // a unique index of its own
    const QString schema = owner == c.user() ? QStringLiteral("main") : owner;
    // Origin c limits this to indexes made by CREATE INDEX; those behind PRIMARY KEY and UNIQUE
    // were covered by the constraints above.
    Stmt il(c.db(), QStringLiteral("select name from pragma_index_list(?, ?) where \"unique\" = 1 and origin = 'c'"));
    il.bind(1, failedTable).bind(2, schema);
    while (il.step()) {
        Stmt ic(c.db(), QStringLiteral("select name from pragma_index_info(?, ?)"));
        ic.bind(1, il.text(0)).bind(2, schema);
        QSet<QString> have;
        while (ic.step())
            have.insert(ic.text(0).toUpper());
        if (have == want)
            return owner + QLatin1Char('.') + il.text(0).toUpper();
    }
    // Without a match the name is made up from the table, for example HR.SYS_C_EMP.
    return owner + QStringLiteral(".SYS_C_") + failedTable;
}

} // namespace vesk::db::local
