// DDL of the local database: tables, indexes, views and sequences in SQLite,
// everything else in the catalog.
#include "db/local/ddl.h"

#include "db/local/catalog.h"
#include "db/local/session.h"
#include "db/local/integrity.h"
#include "db/local/local.h"
#include "db/local/links.h"
#include "db/local/oraformat.h"
#include "db/local/plsql_exec.h"
#include "db/local/registry.h"
#include "db/local/rewriter.h"
#include "db/local/rights.h"
#include "db/local/sqlite.h"
#include "db/local/triggers.h"

#include <QRegularExpression>

namespace vesk::db::local {

// ------------------------------------------------------------------ stored units

namespace {
QString unitType(const std::vector<Token> &sig, size_t &k) {
    // Token 0 is CREATE. On return k stands on the unit's name: for CREATE OR REPLACE PACKAGE BODY
    // p it goes from 1 to 3, passes PACKAGE and BODY, and ends at 5 with the type PACKAGE BODY.
    // The indexes are not checked against the end, so the tokens must be those of a statement
    // isPlsqlUnit accepts.
    k = 1;
    if (sig[k].word("OR"))
        k += 2;
    while (sig[k].word("EDITIONABLE") || sig[k].word("NONEDITIONABLE"))
        ++k;
    QString type = sig[k].upper();
    if ((type == QLatin1String("PACKAGE") || type == QLatin1String("TYPE")) && k + 1 < sig.size() && sig[k + 1].word("BODY")) {
        type += QStringLiteral(" BODY");
        ++k;
    }
    ++k;
    return type;
}

void storeStatus(LocalSession &c, const QString &owner, const QString &name, const QString &type, bool valid) {
    double now = toDays(QDateTime::currentDateTime());
    // The first store of a unit sets both times to now; a later one meets the same owner, name and
    // type and changes only last_ddl_time and status, so the creation time survives CREATE OR
    // REPLACE.
    Stmt q(c.catalog(), QStringLiteral(
        "insert into objects(owner, object_name, object_type, status, created, last_ddl_time) values(?,?,?,?,?,?) "
        "on conflict(owner, object_name, object_type) do update set last_ddl_time=excluded.last_ddl_time, status=excluded.status"));
    q.bind(1, owner).bind(2, name).bind(3, type).bind(4, valid ? QStringLiteral("VALID") : QStringLiteral("INVALID"))
        .bind(5, now).bind(6, now);
    q.run();
}
}

void storePlsqlUnit(LocalSession &c, const std::vector<Token> &sig, const QString &text) {
    size_t k;
    QString type = unitType(sig, k);
    QString owner = c.user(), name = sig[k].name().toUpper();
    int nameAt = k < sig.size() ? sig[k].pos : 0;
    // With a dot after the first name, that name is the owner and the unit's own name is two
    // tokens further on. The owner must be an existing user, checked before anything is written.
    if (k + 2 < sig.size() && sig[k + 1].op(".")) {
        owner = name;
        name = sig[k + 2].name().toUpper();
        if (!c.isUser(owner))
            c.fail(1918, QStringLiteral("user '%1' does not exist").arg(owner), sig[k].pos);
    }
    // the source starts at the unit's type, as Oracle keeps it
    int from = 0;
    {
        size_t t = 1;
        if (sig[t].word("OR"))
            t += 2;
        while (sig[t].word("EDITIONABLE") || sig[t].word("NONEDITIONABLE"))
            ++t;
        // Token positions are offsets in the statement text, so CREATE OR REPLACE PROCEDURE p is
        // kept from PROCEDURE on.
        from = sig[t].pos;
    }
    Q_UNUSED(nameAt);
    QString source = text.mid(from);
    // a trailing "/" line ends the unit in scripts
    static const QRegularExpression slash(QStringLiteral("\\n\\s*/\\s*$"));
    source.remove(slash);
    source = source.trimmed();
    QStringList lines = source.split(QLatin1Char('\n'));
    Stmt d(c.catalog(), QStringLiteral("delete from source where owner=? and name=? and type=?"));
    d.bind(1, owner).bind(2, name).bind(3, type);
    d.run();
    // One transaction holds all the inserts; SQLite would otherwise commit after every line, which
    // is slow for a long package.
    exec(c.catalog(), QStringLiteral("begin"));
    for (int i = 0; i < lines.size(); ++i) {
        Stmt ins(c.catalog(), QStringLiteral("insert into source(owner, name, type, line, text) values(?,?,?,?,?)"));
        // Lines count from 1 and get back the line feed that split removed, so joining them in
        // order gives the source again, with a line feed at its end.
        ins.bind(1, owner).bind(2, name).bind(3, type).bind(4, i + 1).bind(5, lines[i] + QLatin1Char('\n'));
        ins.run();
    }
    exec(c.catalog(), QStringLiteral("commit"));
    // The unit is entered as INVALID before it is compiled. compileStored gets only its type,
    // owner and name, so source and object row must be in the catalog by then, and both stay there
    // when the compilation fails.
    storeStatus(c, owner, name, type, false);
    // Other units depend on a package's specification and not on its body, so a new body leaves
    // them as they are.
    if (type != QLatin1String("PACKAGE BODY"))
        pl::invalidateDependents(c, owner, name);
    pl::unitsChanged();
    pl::compileStored(c, type, owner, name);
}

void dropPlsqlUnit(LocalSession &c, const QString &type, const QString &owner, const QString &name) {
    QStringList types{type};
    // Dropping a package takes its body too, while PACKAGE BODY alone leaves the specification in
    // place.
    if (type == QLatin1String("PACKAGE"))
        types << QStringLiteral("PACKAGE BODY");
    bool any = false;
    for (const QString &t : types) {
        Stmt o(c.catalog(), QStringLiteral("delete from objects where owner=? and object_name=? and object_type=?"));
        o.bind(1, owner).bind(2, name.toUpper()).bind(3, t);
        o.run();
        // sqlite3_changes tells of the latest statement only, so it is read before the deletes
        // from source and errors below.
        any |= sqlite3_changes(c.catalog()) > 0;
        for (const char *table : {"source", "errors"}) {
            Stmt d(c.catalog(), QStringLiteral("delete from %1 where owner=? and name=? and type=?").arg(QLatin1String(table)));
            d.bind(1, owner).bind(2, name.toUpper()).bind(3, t);
            d.run();
        }
    }
    // For a view Ddl::drop has already removed the object row through forget, and this call only
    // clears what else is kept under its name. Finding no object row is therefore an error for the
    // other types alone.
    if (!any && type != QLatin1String("VIEW"))
        c.fail(4043, QStringLiteral("object %1 does not exist").arg(name.toUpper()));
    // Rights belong to the package as a whole, so dropping just the body keeps them.
    if (!type.endsWith(QLatin1String(" BODY")))
        dropObjectRights(c.catalog(), owner, name.toUpper());  // EXECUTE granted on a unit goes with it
    pl::invalidateDependents(c, owner, name.toUpper());
    pl::unitsChanged();
}

void compileUnit(LocalSession &c, const QString &type, const QString &owner, const QString &name) {
    // A view has nothing to compile: its status is set to VALID, and a name without an object row
    // changes nothing and raises no error.
    if (type == QLatin1String("VIEW")) {
        Stmt q(c.catalog(), QStringLiteral("update objects set status='VALID' where owner=? and object_name=? and object_type='VIEW'"));
        q.bind(1, owner).bind(2, name.toUpper());
        q.run();
        return;
    }
    QStringList types{type};
    if (type == QLatin1String("PACKAGE"))
        types << QStringLiteral("PACKAGE BODY");
    bool any = false, failed = false;
    for (const QString &t : types) {
        // ORA-24344 means the unit was compiled with errors. It is held back so that a package
        // body is still compiled after its specification failed, and raised once at the end; other
        // errors leave at once.
        try {
            any |= pl::compileStored(c, t, owner, name.toUpper());
        } catch (const EOracleError &e) {
            if (e.ErrorCode() != 24344)
                throw;
            any = failed = true;
        }
    }
    // A package without a body is fine, since one unit found is enough; only when none of the
    // types exists is the name unknown.
    if (!any)
        c.fail(4043, QStringLiteral("object %1 does not exist").arg(name.toUpper()));
    if (failed)
        c.fail(24344, QStringLiteral("success with compilation error"));
}

bool isPlsqlUnit(const std::vector<Token> &sig) {
    // The walk is the one unitType makes, but checked against the end at every step, so it can be
    // asked about any statement. PACKAGE BODY and TYPE BODY are covered by their first word.
    size_t k = 1;
    if (k + 1 < sig.size() && sig[k].word("OR") && sig[k + 1].word("REPLACE"))
        k += 2;
    while (k < sig.size() && (sig[k].word("EDITIONABLE") || sig[k].word("NONEDITIONABLE")))
        ++k;
    return k < sig.size() && (sig[k].word("PROCEDURE") || sig[k].word("FUNCTION") || sig[k].word("PACKAGE") ||
                              sig[k].word("TRIGGER") || sig[k].word("TYPE"));
}

QString oracleTypeName(const QString &declared) {
    QString d = declared.toUpper().trimmed();
    // tableDdlTokens stores LONG columns as LONG VARCHAR, and this turns the name back. Other
    // types lose what follows the bracket: VARCHAR2(30) gives VARCHAR2.
    if (d == QLatin1String("LONG VARCHAR"))
        return QStringLiteral("LONG");
    return d.section(QLatin1Char('('), 0, 0).trimmed();
}

namespace {

// A literal DEFAULT as its column keeps it ("1.234" for NUMBER(5,2): "1.23");
// empty when the conversion is left to the write (a text for a DATE) or fails there.
QString keptLiteral(const QString &literal, const ColumnType &c) {
    const bool text = literal.startsWith(QLatin1Char('\''));
    if (text && !literal.endsWith(QLatin1Char('\'')))
        return {};
    // The outer quotes go and doubled ones become single: 'it''s' is read as it's. The quoted
    // helper below does the reverse when the value is written back.
    const QString value = text ? literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")) : literal;
    auto quoted = [](QString v) { return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    try {
        switch (c.kind) {
        case ColumnType::Number: {
            // A blank text has no number to keep, so the empty result leaves the conversion to the
            // write.
            if (value.trimmed().isEmpty())
                return {};
            const QVariant n = c.scaled ? toNumberColumn(textToNumber(value), c) : textToNumber(value);
            return n.typeId() == QMetaType::Double ? numberText(n.toDouble()) : QString::number(n.toLongLong());
        }
        case ColumnType::Char:
        case ColumnType::Text: {
            if (value.isEmpty())
                return {};
            // A number given to a text column is first read as a number and then written as text,
            // so the column gets the number's text form and not the spelling in the statement.
            QString v = text ? value : numberText(textToNumber(value).toDouble());
            if (c.kind == ColumnType::Char) {
                qsizetype actual = 0;
                // A text too long for its column is not cut here. The empty result makes
                // tableDdlTokens wrap the literal in the conversion function, which names the
                // column in its message.
                if (!toCharColumn(v, c.length, actual))
                    return {};
            } else if (c.length > 0 && excessLength(v, c.length)) {
                return {};
            }
            return quoted(v);
        }
        default:
            return {};
        }
    } catch (const EOracleError &) {
        return {};  // refused when a row takes the default
    }
}

// Tells whether a default may stand in the statement without brackets around it: SQLite takes a
// literal or a signed number bare, and an expression that opens with a bracket already has its
// own.
bool literalStart(const Token &t) {
    return t.is(Token::String) || t.is(Token::Number) || t.word("NULL") || t.op("-") || t.op("(");
}

// Storage words that are removed together with what follows them, a bracket group or a single
// number or name.
const QSet<QString> &physicalWithArg() {
    static const QSet<QString> s{QStringLiteral("TABLESPACE"), QStringLiteral("PCTFREE"), QStringLiteral("PCTUSED"),
                                 QStringLiteral("INITRANS"), QStringLiteral("MAXTRANS"), QStringLiteral("STORAGE"),
                                 QStringLiteral("PARALLEL"), QStringLiteral("COMPRESS"), QStringLiteral("LOB")};
    return s;
}
// Words removed on their own, since they take no argument. NOVALIDATE leaves no trace in the
// result, so addConstraint looks for it in the original tokens.
const QSet<QString> &physicalAlone() {
    static const QSet<QString> s{QStringLiteral("LOGGING"), QStringLiteral("NOLOGGING"), QStringLiteral("NOCOMPRESS"),
                                 QStringLiteral("NOCACHE"), QStringLiteral("NOPARALLEL"), QStringLiteral("MONITORING"),
                                 QStringLiteral("NOMONITORING"), QStringLiteral("ENABLE"), QStringLiteral("NOVALIDATE"),
                                 QStringLiteral("VALIDATE"), QStringLiteral("PURGE"), QStringLiteral("ONLINE"),
                                 QStringLiteral("NOSORT"), QStringLiteral("REVERSE"), QStringLiteral("CACHE")};
    return s;
}
} // namespace

namespace {

// Oracle takes a table's constraints before, between or after its columns;
// SQLite only after them: the constraints of a CREATE TABLE move to the end.
std::vector<Token> constraintsAfterColumns(const std::vector<Token> &in) {
    size_t open = 0;
    // Items are cut at the commas of the first bracket's own level. A text without that bracket,
    // or without its closing one, is returned untouched and SQLite reports what is wrong.
    while (open < in.size() && !in[open].op("("))
        ++open;
    if (open >= in.size())
        return in;
    std::vector<std::vector<Token>> columns, constraints;
    std::vector<Token> item;
    bool seenConstraint = false, misplaced = false;
    size_t close = in.size();
    int depth = 0;
    // Closes the item being read. Its first token that is not blank tells a constraint from a
    // column, and a column coming after a constraint marks the list as misplaced.
    auto finish = [&] {
        const Token *first = nullptr;
        for (const Token &t : item)
            if (!t.blank()) {
                first = &t;
                break;
            }
        const bool constraint = first && (first->word("CONSTRAINT") || first->word("PRIMARY") || first->word("UNIQUE") ||
                                          first->word("CHECK") || first->word("FOREIGN"));
        if (constraint)
            seenConstraint = true;
        else
            misplaced = misplaced || seenConstraint;
        (constraint ? constraints : columns).push_back(std::move(item));
        item.clear();
    };
    for (size_t i = open + 1; i < in.size(); ++i) {
        const Token &t = in[i];
        if (t.op("("))
            ++depth;
        else if (t.op(")") && depth-- == 0) {
            // The closing bracket met at depth 0 ends the list; brackets inside an item, as in
            // NUMBER(5,2), only bring the depth back down, and their commas split nothing.
            close = i;
            break;
        }
        if (depth == 0 && t.op(",")) {
            finish();
            continue;
        }
        item.push_back(t);
    }
    if (close >= in.size())
        return in;
    finish();
    // A list already in SQLite's order is returned as it came, so its blanks and positions do not
    // change.
    if (!misplaced)
        return in;
    // Both lists keep their own order: (a, CHECK (a > 0), b, UNIQUE (b)) becomes (a, b, CHECK (a >
    // 0), UNIQUE (b)). What stands before and after the list is copied as it is.
    std::vector<Token> out(in.begin(), in.begin() + qsizetype(open) + 1);
    // The separators are copies of the opening bracket token with another text, so they carry a
    // valid kind and a position in the statement.
    Token comma = in[open];
    comma.text = QStringLiteral(",");
    bool firstItem = true;
    for (auto *list : {&columns, &constraints})
        for (const auto &it : *list) {
            if (!firstItem)
                out.push_back(comma);
            firstItem = false;
            out.insert(out.end(), it.begin(), it.end());
        }
    out.insert(out.end(), in.begin() + qsizetype(close), in.end());
    return out;
}

} // namespace

std::vector<Token> tableDdlTokens(const std::vector<Token> &in) {
    // Nothing is changed while reading: keep, replaceText, before and after note what happens to
    // the token at that index, and the loop at the end writes the result in one pass. The indexes
    // therefore stay valid throughout, and blanks and comments survive. Besides CREATE TABLE, the
    // column texts of ALTER TABLE and the bracket part of CREATE INDEX come through here.
    std::vector<Token> out;
    std::vector<size_t> sig;
    for (size_t i = 0; i < in.size(); ++i)
        if (!in[i].blank())
            sig.push_back(i);
    // An index past the end gives an empty blank token, so looking ahead needs no check. Looking
    // back from k = 0 works too, as k - 1 wraps round to a huge index.
    auto at = [&](size_t k) -> const Token & {
        static const Token none{Token::Space, 0, QString()};
        return k < sig.size() ? in[sig[k]] : none;
    };
    auto skipGroup = [&](size_t k) {  // k at "(": index after the matching ")"
        int depth = 0;
        for (; k < sig.size(); ++k) {
            if (at(k).op("("))
                ++depth;
            else if (at(k).op(")") && --depth == 0)
                return k + 1;
        }
        return k;
    };
    std::vector<bool> keep(in.size(), true);
    std::vector<QString> replaceText(in.size());
    std::vector<QString> after(in.size()), before(in.size());
    int depth = 0;
    // The columns of CREATE TABLE name (...) are inside its brackets; a column
    // definition of ALTER TABLE comes alone.
    const int listDepth = at(0).word("CREATE") ? 1 : 0;
    size_t itemStart = 0;  // the first token of the column or constraint being read
    QString table;         // the table's name, for the messages of its DEFAULTs
    for (size_t k = 0; k < sig.size(); ++k) {
        const Token &t = at(k);
        if (t.op("(")) {
            // Only the first bracket at this depth opens the column list. The token before it is
            // the table's name, the last part of it for OWNER.T, and the name once set keeps later
            // brackets from starting a list again.
            if (++depth == 1 && listDepth == 1 && table.isEmpty()) {
                itemStart = k + 1;
                if (k > 0 && !at(k - 1).word("TABLE"))
                    table = at(k - 1).name().toUpper();
            }
        } else if (t.op(")")) {
            --depth;
        } else if (t.op(",") && depth == listDepth) {
            // Only a comma of the list's own depth starts a new item: depth 1 inside CREATE TABLE
            // t (...), depth 0 for a definition that stands alone.
            itemStart = k + 1;
        }
        QString u = t.is(Token::Ident) ? t.upper() : QString();
        auto dropRange = [&](size_t from, size_t to) {  // significant indexes [from, to)
            for (size_t j = from; j < to && j < sig.size(); ++j)
                keep[sig[j]] = false;
        };
        // a column named by a word SQLite reserves (LIMIT, TRANSACTION, ...)
        if (!u.isEmpty() && sqliteOnlyKeyword(u) &&
            ((k == itemStart && depth == listDepth) || (depth > listDepth && (at(k - 1).op("(") || at(k - 1).op(","))))) {
            // The word is a name only at the start of an item or in a deeper list after a bracket
            // or comma, as in PRIMARY KEY (LIMIT). It is quoted in upper case, the form Oracle
            // gives an unquoted name; the same word elsewhere is left alone.
            replaceText[sig[k]] = QLatin1Char('"') + u + QLatin1Char('"');
            continue;
        }
        // INITIALLY DEFERRED|IMMEDIATE in either order with [NOT] DEFERRABLE, or
        // alone (then deferrable): SQLite takes [NOT] DEFERRABLE first
        if (u == QLatin1String("INITIALLY") && (at(k + 1).word("DEFERRED") || at(k + 1).word("IMMEDIATE")) &&
            !at(k - 1).word("DEFERRABLE")) {
            // INITIALLY DEFERRED NOT DEFERRABLE becomes NOT DEFERRABLE INITIALLY DEFERRED: the
            // words are put before INITIALLY and their old tokens dropped. INITIALLY DEFERRED
            // alone gets DEFERRABLE in front.
            const bool notAfter = at(k + 2).word("NOT") && at(k + 3).word("DEFERRABLE");
            if (notAfter || at(k + 2).word("DEFERRABLE")) {
                replaceText[sig[k]] = (notAfter ? QStringLiteral("NOT DEFERRABLE ") : QStringLiteral("DEFERRABLE ")) + t.text;
                dropRange(k + 2, notAfter ? k + 4 : k + 3);
            } else if (!(at(k - 1).word("DEFERRABLE"))) {
                replaceText[sig[k]] = QStringLiteral("DEFERRABLE ") + t.text;
            }
            continue;
        }
        if (physicalWithArg().contains(u) && !(u == QLatin1String("COMPRESS") && !at(k + 1).is(Token::Number))) {
            size_t e = k + 1;
            if (u == QLatin1String("LOB") || u == QLatin1String("STORAGE")) {
                // For LOB and STORAGE the bracket is looked for further on, and the whole group is
                // dropped with the word.
                while (e < sig.size() && !at(e).op("("))
                    ++e;
                e = skipGroup(e);
                // LOB (c) STORE AS (...) goes as one piece: the column group, the two words STORE
                // AS, and the bracket when it follows them directly.
                if (u == QLatin1String("LOB") && at(e).word("STORE")) {
                    e += 2;
                    if (at(e).op("("))
                        e = skipGroup(e);
                }
            } else if (at(e).op("(")) {
                e = skipGroup(e);
            } else if (at(e).is(Token::Number) || at(e).is(Token::Ident) || at(e).is(Token::Quoted)) {
                ++e;
            }
            dropRange(k, e);
            // The loop continues after the dropped part. A group is skipped from its opening to
            // its closing bracket, so depth stays right although neither was counted.
            k = e - 1;
        } else if (physicalAlone().contains(u)) {
            dropRange(k, k + 1);
        } else if (u == QLatin1String("DISABLE")) {
            dropRange(k, k + 1);
        } else if (u == QLatin1String("USING") && at(k + 1).word("INDEX")) {
            // Only the two words go, and k steps over INDEX. A TABLESPACE or PCTFREE after them is
            // dropped in its own turn.
            dropRange(k, k + 2);
            ++k;
        } else if (u == QLatin1String("CASCADE") && at(k + 1).word("CONSTRAINTS")) {
            dropRange(k, k + 2);
            ++k;
        } else if (u == QLatin1String("COMPUTE") && at(k + 1).word("STATISTICS")) {
            dropRange(k, k + 2);
            ++k;
        } else if (u == QLatin1String("LONG") && !at(k + 1).word("RAW")) {
            // SQLite picks a column's affinity from its type name: CHAR in the name makes it text,
            // while LONG alone would be numeric and turn a text such as 007 into 7. oracleTypeName
            // gives back LONG. LONG RAW is left as it is.
            replaceText[sig[k]] = QStringLiteral("LONG VARCHAR");
        } else if ((u == QLatin1String("BYTE") || u == QLatin1String("CHAR")) && at(k - 1).is(Token::Number) &&
                   at(k + 1).op(")")) {
            // VARCHAR2(30 BYTE) becomes VARCHAR2(30), as SQLite accepts only numbers in the
            // brackets of a type.
            dropRange(k, k + 1);
        } else if (u == QLatin1String("DEFAULT") && depth == listDepth && k > itemStart) {
            // A default is written to its column as any value is: through the
            // column's conversion (SQLite takes a non-literal default only in brackets).
            size_t e = k + 1;
            int d = 0;
            // The default runs up to a comma, a constraint word or the list's closing bracket, all
            // at the default's own level; a comma between the arguments of a function does not end
            // it. DEFAULT NULL stops at once with e = k + 1, so it stays as written.
            for (; e < sig.size(); ++e) {
                const Token &x = at(e);
                if (x.op("("))
                    ++d;
                else if (x.op(")")) {
                    if (d == 0)
                        break;
                    --d;
                } else if (d == 0 && (x.op(",") || x.word("NOT") || x.word("NULL") || x.word("CONSTRAINT") ||
                                      x.word("PRIMARY") || x.word("UNIQUE") || x.word("CHECK") ||
                                      x.word("REFERENCES")))
                    break;
            }
            if (e > k + 1 && !(e == k + 2 && at(k + 1).word("NULL"))) {
                QString type;
                // What stands between the column's name and DEFAULT is read as its type, so
                // columnType sees NUMBER ( 5 , 2 ) with blanks between the tokens.
                for (size_t j = itemStart + 1; j < k; ++j)
                    type += at(j).text + QLatin1Char(' ');
                QString label = (table.isEmpty() ? QString() : QStringLiteral("\"%1\".").arg(table)) +
                                QStringLiteral("\"%1\"").arg(at(itemStart).name().toUpper());
                // The label ends up inside a quoted SQL literal in the conversion call, so an
                // apostrophe in a name has to be doubled.
                label.replace(QLatin1Char('\''), QStringLiteral("''"));
                const ColumnType c = columnType(type);
                QString open, close;
                // In CREATE TABLE, NUMBER(5,2) DEFAULT 1.234 becomes DEFAULT (ora_asnumber(1.234,
                // 5, 2)): open goes before the first token of the default, close after its last,
                // with one more pair of brackets around both. A text type without a length, and
                // types not named here, get no function.
                switch (c.kind) {
                case ColumnType::Number:
                    open = QStringLiteral("ora_asnumber(");
                    close = c.scaled ? QStringLiteral(", %1, %2)").arg(c.precision).arg(c.scale) : QStringLiteral(")");
                    break;
                case ColumnType::Date:
                    open = QStringLiteral("ora_asdate("), close = QStringLiteral(")");
                    break;
                case ColumnType::Char:
                    open = QStringLiteral("ora_aschar("), close = QStringLiteral(", %1, '%2')").arg(c.length).arg(label);
                    break;
                case ColumnType::Text:
                    if (c.length > 0)
                        open = QStringLiteral("ora_asvarchar("),
                        close = QStringLiteral(", %1, '%2')").arg(c.length).arg(label);
                    break;
                default:
                    break;
                }
                // A minus sign and its number are two tokens, so -5 has to be recognised as one
                // literal apart from an expression that merely starts with a minus.
                const bool negative = e == k + 3 && at(k + 1).op("-") && at(k + 2).is(Token::Number);
                QString kept;
                if (listDepth == 0 && ((e == k + 2 && (at(k + 1).is(Token::String) || at(k + 1).is(Token::Number))) || negative))
                    kept = keptLiteral(negative ? QStringLiteral("-") + at(k + 2).text : at(k + 1).text, c);
                if (!kept.isEmpty()) {
                    // ALTER TABLE ADD: a literal as the column keeps it (SQLite adds a
                    // column to a table with rows only with a constant default)
                    replaceText[sig[k + 1]] = kept;
                    // The first token already holds the whole value with its sign; leaving the
                    // number in would write it twice.
                    if (negative)
                        keep[sig[k + 2]] = false;
                } else if (!open.isEmpty() || !literalStart(at(k + 1))) {
                    // Brackets are added when there is a conversion, or when the default is not a
                    // plain literal, as in DEFAULT SYSDATE. A literal for a column without a
                    // conversion, such as a CLOB, stays bare.
                    before[sig[k + 1]] += QLatin1Char('(') + open;
                    after[sig[e - 1]] += close + QLatin1Char(')');
                }
            }
        }
    }
    for (size_t i = 0; i < in.size(); ++i) {
        if (!keep[i])
            continue;
        auto synthetic = [&](const QString &text) {
            // Inserted text is a copy of the token it stands next to, so it carries that token's
            // position and an error in it points near the right place.
            Token x = in[i];
            x.kind = Token::Op;
            x.text = text;
            out.push_back(x);
        };
        if (!before[i].isEmpty())
            synthetic(before[i]);
        Token t = in[i];
        if (!replaceText[i].isEmpty())
            t.text = replaceText[i];
        out.push_back(t);
        if (!after[i].isEmpty())
            synthetic(after[i]);
    }
    // Only a CREATE TABLE has a list to reorder; the other texts contain a single definition or an
    // index's columns.
    return listDepth == 1 ? constraintsAfterColumns(out) : out;
}

// Oracle makes primary key columns NOT NULL; SQLite would take NULLs in them.
std::vector<Token> primaryKeysNotNull(const std::vector<Token> &in) {
    std::vector<size_t> sig;
    for (size_t i = 0; i < in.size(); ++i)
        if (!in[i].blank())
            sig.push_back(i);
    size_t open = 0;
    while (open < sig.size() && !in[sig[open]].op("(")) {
        // AS before the first bracket means the columns come from a query, and no definitions are
        // there to mark.
        if (in[sig[open]].word("AS"))
            return in;
        ++open;
    }
    if (open >= sig.size())
        return in;
    struct Item {
        size_t first, last;  // significant indexes
    };
    std::vector<Item> items;
    int depth = 0;
    size_t start = open + 1;
    for (size_t k = open + 1; k < sig.size(); ++k) {
        const Token &t = in[sig[k]];
        if (t.op("(")) {
            ++depth;
        } else if (t.op(")")) {
            if (depth-- == 0) {
                // An empty item, as two commas in a row leave it, is not recorded, so first never
                // lies behind last in the loops below.
                if (k > start)
                    items.push_back({start, k - 1});
                break;
            }
        } else if (depth == 0 && t.op(",")) {
            if (k > start)
                items.push_back({start, k - 1});
            start = k + 1;
        }
    }
    QSet<QString> keys;
    std::vector<std::pair<QString, size_t>> columns;  // name, last significant index
    for (const Item &it : items) {
        size_t k = it.first;
        const Token &f = in[sig[k]];
        // CONSTRAINT and its name are skipped to reach the word that tells the kind; the std::min
        // below keeps a cut-off item from being read past its end.
        if (f.word("CONSTRAINT"))
            k += 2;
        const Token &g = in[sig[std::min(k, it.last)]];
        if (g.word("PRIMARY")) {
            // In PRIMARY KEY (A, B) each name other than the two keywords counts as a key column.
            // Keys may stand before or after the columns they name, so names are collected first
            // and matched after the loop.
            for (size_t j = k; j <= it.last; ++j)
                if (in[sig[j]].is(Token::Ident) || in[sig[j]].is(Token::Quoted))
                    if (!in[sig[j]].word("PRIMARY") && !in[sig[j]].word("KEY"))
                        keys.insert(in[sig[j]].name().toUpper());
            continue;
        }
        if (g.word("UNIQUE") || g.word("CHECK") || g.word("FOREIGN") || f.word("CONSTRAINT"))
            continue;
        QString col = f.name().toUpper();
        bool notNull = false;
        // Reading starts after the column's own name. An inline PRIMARY KEY makes this column a
        // key, and one with its own NOT NULL is left out of columns so that it does not get a
        // second.
        for (size_t j = it.first + 1; j <= it.last; ++j) {
            if (in[sig[j]].word("PRIMARY"))
                keys.insert(col);
            if (j > it.first + 1 && in[sig[j]].word("NULL") && in[sig[j - 1]].word("NOT"))
                notNull = true;
        }
        if (!notNull)
            columns.push_back({col, it.last});
    }
    if (keys.isEmpty())
        return in;
    QSet<size_t> after;
    for (auto &[col, last] : columns)
        if (keys.contains(col))
            after.insert(sig[last]);
    // marked, so the dictionary lists no check constraint Oracle would not have
    std::vector<Token> out;
    for (size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (after.contains(i))
            out.push_back(Token{Token::Op, in[i].pos, QStringLiteral(" /*vesk:KEYNOTNULL*/ NOT NULL")});
    }
    return out;
}

} // namespace vesk::db::local

namespace vesk::db::local {

namespace {

// Carries one DDL statement through its execution. sig holds the tokens that are not blank and is
// read by index; all has every token, for rebuilding text. The members are references, so an
// object must not outlive the call that made it. The methods change SQLite's schema and then the
// catalog's objects table, which must stay in step, and report failures as Oracle errors by
// throwing.
struct Ddl {
    LocalSession &c;
    const std::vector<Token> &sig;
    const std::vector<Token> &all;
    std::vector<driver::Bind> &binds;

    const Token &at(size_t k) const {
        static const Token none{Token::Space, 0, QString()};
        return k < sig.size() ? sig[k] : none;
    }
    [[noreturn]] void unsupported(size_t k, const QString &what) {
        c.fail(3001, QStringLiteral("unimplemented feature: %1 is not supported by the local database").arg(what),
               at(k).pos);
    }
    [[noreturn]] void missing(size_t k, int code, const char *text) { c.fail(code, QLatin1String(text), at(k).pos); }

    // [owner.]name at k; returns the index after it.
    size_t name(size_t k, QString &owner, QString &obj) {
        if (!(at(k).is(Token::Ident) || at(k).is(Token::Quoted)))
            missing(k, 903, "invalid table name");
        // Without an owner the name belongs to the session's user. The owner comes back in upper
        // case but the object as its token gives it, so callers apply toUpper where the catalog is
        // keyed by it.
        owner = c.user();
        obj = at(k).name();
        if (at(k + 1).op(".") && (at(k + 2).is(Token::Ident) || at(k + 2).is(Token::Quoted))) {
            owner = obj.toUpper();
            obj = at(k + 2).name();
            if (!c.isUser(owner))
                c.fail(1918, QStringLiteral("user '%1' does not exist").arg(owner), at(k).pos);
            return k + 3;
        }
        return k + 1;
    }
    // The user's own objects live in SQLite's main database, those of another user in one attached
    // under the owner's name. Callers therefore run attachSchema before they use the result in a
    // statement.
    QString schema(const QString &owner) { return owner == c.user() ? QStringLiteral("main") : QLatin1Char('"') + owner + QLatin1Char('"'); }

    void run(const QString &sql) {
        std::vector<driver::Bind> none;
        int rows = 0;
        Q_UNUSED(rows);
        sqlite3_stmt *st = nullptr;
        QByteArray u = sql.toUtf8();
        // a broken constraint counts too: a rebuild goes on only over a full copy
        // (a table still read by an open cursor of the session stays as before)
        int rc = sqlite3_prepare_v2(c.db(), u.constData(), int(u.size()), &st, nullptr);
        // Rows are stepped over and thrown away. One call runs one statement: anything behind a
        // semicolon in the text would not be executed.
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
        // The mask strips SQLite's extended codes to the basic one, so the variants of
        // SQLITE_LOCKED are let through as well.
        if (rc != SQLITE_OK && rc != SQLITE_DONE && (rc & 0xff) != SQLITE_LOCKED) {
            // failure throws, so the statement must be finalized first or it would stay open; the
            // connection still holds the error message afterwards.
            sqlite3_finalize(st);
            failure(nullptr);
        }
        sqlite3_finalize(st);
    }
    void failure(const Rewritten *rw);
    bool createAsSelect(size_t nameAt, size_t k, const QString &owner, const QString &obj);
    static bool isName(const Token &t) { return t.is(Token::Ident) || t.is(Token::Quoted); }
    void runTokens(const std::vector<Token> &toks, const QString &prefix = QString(), size_t prefixFrom = 0);

    void record(const QString &owner, const QString &obj, const QString &type) {
        double now = toDays(QDateTime::currentDateTime());
        // A repeated call for the same object moves only last_ddl_time and sets VALID, so ALTER
        // TABLE can call it without losing the creation time.
        Stmt q(c.catalog(), QStringLiteral(
            "insert into objects(owner, object_name, object_type, status, created, last_ddl_time) values(?,?,?,'VALID',?,?) "
            "on conflict(owner, object_name, object_type) do update set last_ddl_time=excluded.last_ddl_time, status='VALID'"));
        q.bind(1, owner).bind(2, obj.toUpper()).bind(3, type).bind(4, now).bind(5, now);
        q.run();
    }
    void forget(const QString &owner, const QString &obj, const QString &type) {
        Stmt q(c.catalog(), QStringLiteral("delete from objects where owner=? and object_name=? and object_type=?"));
        q.bind(1, owner).bind(2, obj.toUpper()).bind(3, type);
        q.run();
        // Comments are stored under the table's name, so they would otherwise turn up on a new
        // table of that name.
        if (type == QLatin1String("TABLE")) {
            Stmt d(c.catalog(), QStringLiteral("delete from comments where owner=? and table_name=?"));
            d.bind(1, owner).bind(2, obj.toUpper());
            d.run();
        }
        if (type != QLatin1String("INDEX"))
            dropObjectRights(c.catalog(), owner, obj.toUpper());  // a new object of the same name starts with none
    }
    // A renamed table keeps its rights and comments under its new name.
    void renamed(const QString &owner, const QString &from, const QString &to) {
        // The rows move to the new name before forget runs, because forget deletes the rights and
        // comments still stored under the old one.
        for (const char *table : {"tab_privs", "comments"}) {
            Stmt m(c.catalog(), QStringLiteral("update %1 set table_name=? where owner=? and table_name=?")
                                    .arg(QLatin1String(table)));
            m.bind(1, to.toUpper()).bind(2, owner).bind(3, from.toUpper());
            m.run();
        }
        forget(owner, from, QStringLiteral("TABLE"));
        record(owner, to.toUpper(), QStringLiteral("TABLE"));
    }
    bool tableExists(const QString &owner, const QString &obj, const char *type = "table") {
        // The type is table, view or index as sqlite_master names it, and the name is compared in
        // upper case. The owner's schema must be attached, or the statement itself fails.
        Stmt q(c.db(), QStringLiteral("select 1 from %1.sqlite_master where type='%2' and upper(name)=?")
                           .arg(schema(owner), QLatin1String(type)));
        q.bind(1, obj.toUpper());
        return q.step();
    }

    QString tableSqlOf(const QString &owner, const QString &table) {
        Stmt q(c.db(), QStringLiteral("select sql from %1.sqlite_master where type='table' and upper(name)=?").arg(schema(owner)));
        q.bind(1, table.toUpper());
        return q.step() ? q.text(0) : QString();
    }

    void create();
    void drop();
    void tablespace();
    void alter();
    void alterTable(size_t k);
    QString textFrom(size_t from, size_t to);
    QStringList columnDefs(size_t p);
    void addConstraint(const QString &owner, const QString &table, size_t p);
    void modifyColumns(const QString &owner, const QString &table, size_t p);
    void switchConstraintClause(const QString &owner, const QString &table, size_t p);
    void rebuild(const QString &owner, const QString &table, const std::function<QString(const QString &)> &edit);
    void sequence(size_t k);
    void comment();
    void execute();
};

void Ddl::failure(const Rewritten *) {
    // SQLite gives one general code for most of these, so the wording of its message decides which
    // Oracle error is raised. The tests run from top to bottom, c.fail leaves with the first
    // match, and ORA-00900 with SQLite's own text takes the rest.
    QString msg = QString::fromUtf8(sqlite3_errmsg(c.db()));
    if (msg.contains(QLatin1String("already exists")))
        c.fail(955, QStringLiteral("name is already used by an existing object"), at(2).pos);
    if (msg.startsWith(QLatin1String("no such table")) || msg.startsWith(QLatin1String("no such view")))
        c.fail(942, QStringLiteral("table or view does not exist"), at(2).pos);
    if (msg.startsWith(QLatin1String("no such index")))
        c.fail(1418, QStringLiteral("specified index does not exist"), at(2).pos);
    // The name is what follows the last colon: no such column: foo becomes "FOO": invalid
    // identifier.
    if (msg.startsWith(QLatin1String("no such column")) || msg.contains(QLatin1String("no such column")))
        c.fail(904, QStringLiteral("\"%1\": invalid identifier").arg(msg.section(QLatin1Char(':'), -1).trimmed().toUpper()));
    if (msg.contains(QLatin1String("duplicate column")))
        c.fail(1430, QStringLiteral("column being added already exists in table"));
    if (msg.startsWith(QLatin1String("UNIQUE constraint failed")))
        c.fail(1452, QStringLiteral("cannot CREATE UNIQUE INDEX; duplicate keys found"));
    // The conversion functions called from SQL report Oracle errors in their text. Five digits
    // after ORA- give the code, so ORA-01438: ... is thrown again as 1438 with its message
    // unchanged.
    if (msg.startsWith(QLatin1String("ORA-")))
        throw EOracleError(msg.mid(4, 5).toInt(), msg);
    c.fail(900, QStringLiteral("invalid SQL statement (local database: %1)").arg(msg), at(0).pos);
}

// A column of a table made by CREATE TABLE ... AS SELECT, declared as Oracle
// declares it: from the column or expression it copies.
QString declaredText(const ColumnType &t) {
    switch (t.kind) {
    case ColumnType::Date:
        return QStringLiteral("DATE");
    case ColumnType::Number:
        // A precision of 5 with scale 2 gives NUMBER(5,2), with scale 0 NUMBER(5). Without a
        // precision the column is a plain NUMBER and nothing is rounded.
        if (!t.scaled || t.precision <= 0)
            return QStringLiteral("NUMBER");
        return t.scale ? QStringLiteral("NUMBER(%1,%2)").arg(t.precision).arg(t.scale) : QStringLiteral("NUMBER(%1)").arg(t.precision);
    case ColumnType::Char:
        return QStringLiteral("CHAR(%1)").arg(std::max(1, t.length));
    case ColumnType::Binary:
        return t.storage == ColumnType::Lob ? QStringLiteral("BLOB")
             : t.storage == ColumnType::Long ? QStringLiteral("LONG RAW")
                                             : QStringLiteral("RAW(%1)").arg(t.length > 0 ? t.length : 2000);
    default:
        if (t.storage == ColumnType::Lob)
            return QStringLiteral("CLOB");
        if (t.storage == ColumnType::Long)
            return QStringLiteral("LONG");
        // A text of unknown length gets 4000, the longest an ordinary VARCHAR2 column can be; RAW
        // gets 2000 above for the same reason.
        return QStringLiteral("VARCHAR2(%1)").arg(t.length > 0 ? t.length : 4000);
    }
}

// The type of a result column as its cursor describes it.
ColumnType describedType(const driver::Column &c) {
    ColumnType t;
    switch (c.type) {
    case otDate: t.kind = ColumnType::Date; break;
    case otInteger:
    case otFloat:
        t.kind = ColumnType::Number;
        t.precision = c.precision;
        t.scale = c.scale;
        // A described precision of 0 means that none is known; the column is then declared as
        // NUMBER without limits.
        t.scaled = c.precision > 0;
        break;
    case otBLOB: t.kind = ColumnType::Binary, t.storage = ColumnType::Lob; break;
    case otCLOB: t.kind = ColumnType::Text, t.storage = ColumnType::Lob; break;
    default: t.kind = ColumnType::Text, t.length = c.size;
    }
    return t;
}

// CREATE TABLE name [(columns)] AS query: the table is made with the types of
// the query's columns as Oracle declares them, then filled; a failure leaves
// no table. False when the statement is no such one.
bool Ddl::createAsSelect(size_t nameAt, size_t k, const QString &owner, const QString &obj) {
    QStringList names;
    // The optional list gives names without types. It is compared with the query's columns further
    // down, once their number is known.
    if (at(k).op("(")) {
        for (++k; k < sig.size() && !at(k).op(")"); ++k)
            if (!at(k).op(","))
                names << at(k).name().toUpper();
        ++k;
    }
    while (k < sig.size() && !at(k).word("AS"))  // physical attributes
        ++k;
    // False sends create() on to treat the statement as an ordinary CREATE TABLE; up to this point
    // nothing has been run or stored.
    if (k + 1 >= sig.size() || !(at(k + 1).word("SELECT") || at(k + 1).word("WITH") || at(k + 1).op("(")))
        return false;
    QString query;
    // The query is put together from all tokens, so blanks and comments between its words are
    // kept.
    for (const Token &t : all)
        if (t.pos >= at(k + 1).pos)
            query += t.text;
    int rows = 0;
    std::vector<ColumnType> types = queryColumnTypes(query, [&](const QString &schema, const QString &table) {
        return c.tableColumns(schema, table);
    }, c.user());
    // The condition 1 = 0 gives the names and number of the columns without fetching a row. It
    // runs with the statement's binds, as the query may contain variables.
    auto described = c.run(QStringLiteral("select * from (%1) where 1 = 0").arg(query), binds, rows)->columns();
    // When the types read from the text do not match the columns one for one, none of them can be
    // assigned to a column, so all become Unknown and the cursor's description decides.
    if (types.size() != described.size())
        types.assign(described.size(), ColumnType{});
    // what the statement does not tell (a stored function's result) its first row may
    if (std::any_of(types.begin(), types.end(), [](const ColumnType &t) { return t.kind == ColumnType::Unknown; }))
        described = c.run(QStringLiteral("select * from (%1)").arg(query), binds, rows)->columns();
    // Two names for three columns raise ORA-00913, three names for two columns ORA-00947.
    if (!names.isEmpty() && names.size() != qsizetype(described.size()))
        c.fail(names.size() < qsizetype(described.size()) ? 913 : 947,
               names.size() < qsizetype(described.size()) ? QStringLiteral("too many values") : QStringLiteral("not enough values"),
               at(k + 1).pos);
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    QStringList columns;
    for (size_t i = 0; i < described.size(); ++i) {
        const QString name = names.isEmpty() ? described[i].name : names[qsizetype(i)];
        // An expression such as SAL*12 without an alias has no usable column name. With names
        // given in the statement the query's own do not matter, and the test is skipped.
        if (names.isEmpty() && !plainName.match(name).hasMatch())
            c.fail(998, QStringLiteral("must name this expression with a column alias"), at(k + 1).pos);
        columns << QLatin1Char('"') + name + QStringLiteral("\" ") +
                       declaredText(types[i].kind != ColumnType::Unknown ? types[i] : describedType(described[i]));
    }
    QString table;
    // Collects the table's name with its owner and stops at a bracket or at a name that does not
    // follow a dot: SCOTT.T TABLESPACE X gives SCOTT.T.
    for (size_t j = nameAt; j < k && !at(j).op("(") && !(j > nameAt && isName(at(j)) && !at(j - 1).op(".")); ++j)
        table += at(j).text;
    std::vector<driver::Bind> none;
    c.runTokens(tokenize(QStringLiteral("create table %1 (%2)").arg(table, columns.join(QStringLiteral(", ")))), QString(), none, rows);
    record(owner, obj, QStringLiteral("TABLE"));
    try {
        c.run(QStringLiteral("insert into %1 %2").arg(table, query), binds, rows);
    } catch (const EOracleError &) {
        // The table was already created and recorded, so a failing INSERT has to undo both before
        // the error goes on to the caller.
        c.runTokens(tokenize(QStringLiteral("drop table %1").arg(table)), QString(), none, rows);
        forget(owner, obj, QStringLiteral("TABLE"));
        throw;
    }
    return true;
}

void Ddl::runTokens(const std::vector<Token> &toks, const QString &prefix, size_t) {
    std::vector<driver::Bind> none;
    int rows = 0;
    // the normal path maps errors with positions
    c.runTokens(toks, prefix, none, rows);
}

void Ddl::create() {
    size_t k = 1;
    bool orReplace = false;
    if (at(k).word("OR") && at(k + 1).word("REPLACE")) {
        orReplace = true;
        k += 2;
    }
    // Stored units branch off before anything is rewritten, as they are kept from the original
    // statement text and do not go to SQLite.
    if (isPlsqlUnit(sig)) {
        storePlsqlUnit(c, sig, c.statementText());
        return;
    }
    bool force = false;
    while (at(k).word("FORCE") || at(k).word("NOFORCE") || at(k).word("GLOBAL") || at(k).word("TEMPORARY")) {
        // The words are stepped over to reach the kind of object; only FORCE is remembered, for a
        // view.
        force = force || at(k).word("FORCE");
        ++k;
    }
    QString owner, obj;
    if (at(k).word("TABLE")) {
        const size_t after = name(k + 1, owner, obj);
        if (createAsSelect(k + 1, after, owner, obj))
            return;
        // The order matters: primaryKeysNotNull takes the words of a PRIMARY KEY item other than
        // those two as column names, so USING INDEX and the storage words have to be gone by then.
        std::vector<Token> toks = primaryKeysNotNull(tableDdlTokens(all));
        QString text;
        for (const Token &t : toks)
            text += t.text;
        const QString kept = crossKeysAside(owner, obj.toUpper(), text);
        // New tokens are made only when a key was taken out. Otherwise the old ones stay, with
        // their positions in the user's statement for error messages.
        if (kept != text)
            toks = tokenize(kept);
        runTokens(toks);
        record(owner, obj, QStringLiteral("TABLE"));
        return;
    }
    if (at(k).word("UNIQUE") || at(k).word("BITMAP") || at(k).word("INDEX")) {
        bool unique = at(k).word("UNIQUE");
        // UNIQUE or BITMAP is passed to stand on INDEX. SQLite has no bitmap indexes, so such an
        // index is made as an ordinary one.
        if (!at(k).word("INDEX"))
            ++k;
        size_t n = name(k + 1, owner, obj);
        if (!at(n).word("ON"))
            missing(n, 969, "missing ON keyword");
        QString towner, table;
        size_t p = name(n + 1, towner, table);
        if (!at(p).op("("))
            missing(p, 906, "missing left parenthesis");
        // SQLite puts the schema on the index, never on the table.
        std::vector<Token> rest;
        // The bracket with the indexed columns and everything behind it is kept; the part before
        // it is replaced by the prefix below.
        for (const Token &t : all)
            if (t.pos >= at(p).pos)
                rest.push_back(t);
        QString prefix = QStringLiteral("CREATE %1INDEX %2.\"%3\" ON \"%4\" ")
                             .arg(unique ? QStringLiteral("UNIQUE ") : QString(), schema(towner), obj.toUpper(),
                                  table);
        // SQLite keeps an index in the same database as its table, so it is created and recorded
        // under the table's owner, whichever owner its own name carries.
        c.attachSchema(towner);
        runTokens(tableDdlTokens(rest), prefix);
        record(towner, obj, QStringLiteral("INDEX"));
        return;
    }
    if (at(k).word("VIEW")) {
        size_t n = name(k + 1, owner, obj);
        QString cols;
        if (at(n).op("(")) {
            size_t e = n;
            while (e < sig.size() && !at(e).op(")"))
                ++e;
            for (size_t j = n; j <= e; ++j)
                cols += at(j).text;
            n = e + 1;
        }
        if (!at(n).word("AS"))
            missing(n, 905, "missing keyword");
        size_t end = sig.size();
        // SQLite's views know neither clause, so WITH READ ONLY and WITH CHECK OPTION are cut from
        // the end and end points to the first token left out.
        if (end >= 3 && at(end - 3).word("WITH") && at(end - 2).word("READ") && at(end - 1).word("ONLY"))
            end -= 3;
        else if (end >= 3 && at(end - 3).word("WITH") && at(end - 2).word("CHECK") && at(end - 1).word("OPTION"))
            end -= 3;
        std::vector<Token> body;
        for (const Token &t : all)
            if (t.pos > at(n).pos && (end >= sig.size() || t.pos < at(end).pos))
                body.push_back(t);
        c.attachSchema(owner);
        const bool replaced = tableExists(owner, obj, "view");
        if (replaced && !orReplace)
            c.fail(955, QStringLiteral("name is already used by an existing object"), at(k + 1).pos);
        const std::vector<Token> query = viewQueryTokens(body);
        // The query is checked before the old view is dropped, so a query refused here leaves the
        // existing view in place.
        c.checkViewQuery(query);
        if (replaced) {
            run(QStringLiteral("drop view %1.\"%2\"").arg(schema(owner), obj));
        }
        c.attachSchema(owner);
        runTokens(query, QStringLiteral("CREATE VIEW %1.\"%2\"%3 AS ").arg(schema(owner), obj.toUpper(), cols));
        // SQLite stores a view without looking up the names in it. Preparing a select from it
        // makes SQLite resolve them, and limit 0 is enough as no row is wanted.
        if (!force) {
            // a view of a table that is not there is made only with FORCE (then INVALID)
            const QByteArray probe = QStringLiteral("select 1 from %1.\"%2\" limit 0").arg(schema(owner), obj.toUpper()).toUtf8();
            sqlite3_stmt *st = nullptr;
            const int rc = sqlite3_prepare_v2(c.db(), probe.constData(), int(probe.size()), &st, nullptr);
            // The message is taken before sqlite3_finalize and before the drop below, since it
            // describes only the connection's latest call.
            const QString why = QString::fromUtf8(sqlite3_errmsg(c.db()));
            sqlite3_finalize(st);
            if (rc != SQLITE_OK) {
                run(QStringLiteral("drop view %1.\"%2\"").arg(schema(owner), obj.toUpper()));
                if (why.startsWith(QLatin1String("no such column")))
                    c.fail(904, QStringLiteral("\"%1\": invalid identifier").arg(why.section(QLatin1Char(':'), 1).trimmed().toUpper()), at(n + 1).pos);
                c.fail(942, QStringLiteral("table or view does not exist"), at(n + 1).pos);
            }
        }
        record(owner, obj, QStringLiteral("VIEW"));
        QString text;
        for (const Token &t : body)
            text += t.text;
        Stmt del(c.catalog(), QStringLiteral("delete from source where owner=? and name=? and type='VIEW'"));
        del.bind(1, owner).bind(2, obj.toUpper());
        del.run();
        Stmt ins(c.catalog(), QStringLiteral("insert into source(owner, name, type, line, text) values(?,?,'VIEW',1,?)"));
        ins.bind(1, owner).bind(2, obj.toUpper()).bind(3, text.trimmed());
        ins.run();
        return;
    }
    if (at(k).word("SEQUENCE")) {
        sequence(k + 1);
        return;
    }
    if (at(k).word("USER") || at(k).word("ROLE")) {
        userDdl(c, sig);
        return;
    }
    if (at(k).word("DIRECTORY")) {
        directoryDdl(c, sig);
        return;
    }
    unsupported(k, QStringLiteral("CREATE %1").arg(at(k).upper()));
}

void Ddl::sequence(size_t k) {
    QString owner, obj;
    size_t p = name(k, owner, obj);
    // These values hold for a plain CREATE SEQUENCE: start at 1, step 1, cache 20, and no maximum,
    // which an invalid maxv stands for.
    qlonglong start = 1, inc = 1, minv = 1, cache = 20;
    QVariant maxv;
    bool cycle = false, startGiven = false, minGiven = false;
    auto num = [&](size_t j) {
        bool neg = at(j).op("-");
        if (neg)
            ++j;
        if (!at(j).is(Token::Number))
            missing(j, 1722, "invalid number");
        return neg ? -at(j).text.toLongLong() : at(j).text.toLongLong();
    };
    while (p < sig.size()) {
        const Token &t = at(p);
        size_t step = 1;
        // A signed number takes two tokens, so START WITH -5 moves the reader on by 2 + 2 and
        // START WITH 5 by 2 + 1.
        auto skipNum = [&](size_t j) { return at(j).op("-") ? 2 : 1; };
        if (t.word("START") && at(p + 1).word("WITH")) {
            start = num(p + 2), startGiven = true;
            step = 2 + skipNum(p + 2);
        } else if (t.word("INCREMENT") && at(p + 1).word("BY")) {
            inc = num(p + 2);
            step = 2 + skipNum(p + 2);
        } else if (t.word("MINVALUE")) {
            minv = num(p + 1), minGiven = true;
            step = 1 + skipNum(p + 1);
        } else if (t.word("MAXVALUE")) {
            maxv = num(p + 1);
            step = 1 + skipNum(p + 1);
        } else if (t.word("CACHE")) {
            // CACHE 1 is refused with ORA-04010, and NOCACHE is stored as 0, which cannot be
            // mistaken for a given size.
            cache = num(p + 1);
            if (cache < 2)
                missing(p + 1, 4010, "the number of values to CACHE must be greater than 1");
            step = 2;
        } else if (t.word("NOCACHE")) {
            cache = 0;
        } else if (t.word("CYCLE")) {
            cycle = true;
        } else if (!(t.word("NOCYCLE") || t.word("ORDER") || t.word("NOORDER") ||
                     t.word("NOMINVALUE") || t.word("NOMAXVALUE"))) {
            // Words such as ORDER and NOMAXVALUE are accepted and change nothing, with the step of
            // 1 set above; a word not known here ends the statement with an error.
            missing(p, 933, "SQL command not properly ended");
        }
        p += step;
    }
    if (inc < 0 && !minGiven)
        minv = -999999999999999999LL;  // as good as none
    if (inc < 0 && !maxv.isValid())
        maxv = -1;
    // An ascending sequence starts at its minimum and a descending one at its maximum: INCREMENT
    // BY -1 alone gives maximum -1 and start -1.
    if (!startGiven)
        start = inc > 0 ? minv : maxv.toLongLong();
    if (cycle && cache > 0 && maxv.isValid() && inc != 0) {
        // The quotient is rounded up. MINVALUE 1 MAXVALUE 100 INCREMENT BY 10 gives span 99 and
        // (99 + 9) / 10 = 10, so the default cache of 20 is refused and CACHE 10 passes. Without
        // CYCLE, or without a maximum, nothing is tested.
        const qlonglong step = inc < 0 ? -inc : inc, span = maxv.toLongLong() - minv;
        if (cache > (span + step - 1) / step)
            missing(k, 4013, "number to CACHE must be less than one cycle");
    }
    Stmt q(c.catalog(), QStringLiteral("insert into sequences(owner, name, last_number, increment_by, min_value, "
                                       "max_value, cycle_flag, cache_size) values(?,?,?,?,?,?,?,?)"));
    // last_number is set one step before the start, so that adding the increment once gives the
    // start itself: START WITH 10 INCREMENT BY 5 stores 5.
    q.bind(1, owner).bind(2, obj.toUpper()).bind(3, start - inc).bind(4, inc).bind(5, minv).bind(6, maxv)
        .bind(7, cycle ? QStringLiteral("Y") : QStringLiteral("N")).bind(8, cache);
    // Stepped directly, so that an insert refused because the sequence exists becomes ORA-00955.
    // record comes after it and is not reached in that case.
    if (sqlite3_step(q.get()) != SQLITE_DONE)
        c.fail(955, QStringLiteral("name is already used by an existing object"), at(k).pos);
    record(owner, obj, QStringLiteral("SEQUENCE"));
}

void Ddl::drop() {
    QString owner, obj;
    const Token &what = at(1);
    if (what.word("DIRECTORY")) {
        directoryDdl(c, sig);
        return;
    }
    if (what.word("TABLE") || what.word("VIEW")) {
        name(2, owner, obj);
        bool view = what.word("VIEW");
        c.attachSchema(owner);
        // Looking first gives Oracle's error at the name's position, and it also refuses DROP
        // TABLE on a view and DROP VIEW on a table.
        if (!tableExists(owner, obj, view ? "view" : "table"))
            c.fail(942, QStringLiteral("table or view does not exist"), at(2).pos);
        run(QStringLiteral("drop %1 %2.\"%3\"").arg(view ? QStringLiteral("view") : QStringLiteral("table"),
                                                   schema(owner), obj));
        forget(owner, obj, view ? QStringLiteral("VIEW") : QStringLiteral("TABLE"));
        // A view's query is kept in source like a unit's text. dropPlsqlUnit removes it and marks
        // the units that use the view.
        if (view)
            dropPlsqlUnit(c, QStringLiteral("VIEW"), owner, obj);
        return;
    }
    if (what.word("INDEX")) {
        name(2, owner, obj);
        c.attachSchema(owner);
        if (!tableExists(owner, obj, "index"))
            c.fail(1418, QStringLiteral("specified index does not exist"), at(2).pos);
        run(QStringLiteral("drop index %1.\"%2\"").arg(schema(owner), obj));
        forget(owner, obj, QStringLiteral("INDEX"));
        return;
    }
    if (what.word("SEQUENCE")) {
        name(2, owner, obj);
        Stmt q(c.catalog(), QStringLiteral("delete from sequences where owner=? and name=?"));
        q.bind(1, owner).bind(2, obj.toUpper());
        q.run();
        // Read before forget, whose own statements on the catalog would overwrite the count.
        if (sqlite3_changes(c.catalog()) == 0)
            c.fail(2289, QStringLiteral("sequence does not exist"), at(2).pos);
        forget(owner, obj, QStringLiteral("SEQUENCE"));
        return;
    }
    if (what.word("USER") || what.word("ROLE")) {
        userDdl(c, sig);
        return;
    }
    if (what.word("PROCEDURE") || what.word("FUNCTION") || what.word("PACKAGE") || what.word("TRIGGER") ||
        what.word("TYPE")) {
        size_t k = 2;
        QString type = what.upper();
        // In DROP PACKAGE BODY p the name comes one token later, and only the body is dropped.
        if (at(2).word("BODY")) {
            type += QStringLiteral(" BODY");
            k = 3;
        }
        name(k, owner, obj);
        dropPlsqlUnit(c, type, owner, obj);
        return;
    }
    unsupported(1, QStringLiteral("DROP %1").arg(what.upper()));
}

// SQLite cannot change a column's type or a constraint in place, so a new table is made from the
// edited CREATE TABLE text, filled from the old one, and given its name. edit gets the present
// text and returns the new one.
void Ddl::rebuild(const QString &owner, const QString &table, const std::function<QString(const QString &)> &edit) {
    c.attachSchema(owner);
    QString s = schema(owner);
    // The automatic indexes behind PRIMARY KEY and UNIQUE have no SQL text and are left out, as
    // the new table makes its own. The other indexes and triggers are collected to be created
    // again.
    Stmt q(c.db(), QStringLiteral("select name, sql, type from %1.sqlite_master where upper(tbl_name)=? and sql is not null "
                                  "order by type desc").arg(s));
    q.bind(1, table.toUpper());
    QString createSql, realName;
    QStringList others;
    while (q.step()) {
        if (q.text(2) == QLatin1String("table")) {
            createSql = q.text(1);
            realName = q.text(0);
        } else {
            others << q.text(1);
        }
    }
    if (createSql.isEmpty())
        c.fail(942, QStringLiteral("table or view does not exist"), at(2).pos);
    // edit runs before anything is touched, so it may throw, as modifyColumns does for an unknown
    // column, and there is nothing to undo.
    QString edited = edit(createSql);
    QString tmp = QStringLiteral("vesk$rebuild");
    int open = int(edited.indexOf(QLatin1Char('(')));
    // The text from the first bracket on is kept and only what stands before it is replaced, which
    // gives the new table its temporary name.
    QString newSql = QStringLiteral("CREATE TABLE %1.\"%2\" ").arg(s, tmp) + edited.mid(open);
    exec(c.db(), QStringLiteral("pragma foreign_keys=off"));
    try {
        exec(c.db(), QStringLiteral("begin"));
        run(newSql);
        // copy the columns both tables have
        QStringList cols;
        Stmt oc(c.db(), QStringLiteral("select name from pragma_table_info(?, ?) where name in "
                                       "(select name from pragma_table_info(?, ?))"));
        oc.bind(1, realName).bind(2, owner == c.user() ? QStringLiteral("main") : owner).bind(3, tmp)
            .bind(4, owner == c.user() ? QStringLiteral("main") : owner);
        while (oc.step())
            cols << QLatin1Char('"') + oc.text(0) + QLatin1Char('"');
        // Columns are matched by name, so their order may differ. A row that breaks a constraint
        // of the new table makes run throw, and the rollback below restores the old one.
        run(QStringLiteral("insert into %1.\"%2\"(%3) select %3 from %1.\"%4\"").arg(s, tmp, cols.join(QLatin1Char(',')), realName));
        run(QStringLiteral("drop table %1.\"%2\"").arg(s, realName));
        run(QStringLiteral("alter table %1.\"%2\" rename to \"%3\"").arg(s, tmp, realName));
        // Dropping the old table took its indexes and triggers with it, so they are created again
        // once the new table bears the real name.
        for (const QString &o : others) {
            QString x = o;
            static const QRegularExpression idx(QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s+"),
                                                QRegularExpression::CaseInsensitiveOption);
            auto m = idx.match(x);
            // SQLite keeps the text of an index without its schema. For a table outside main the
            // schema is put before the index's name, or the index would be looked for in the wrong
            // database.
            if (m.hasMatch() && s != QLatin1String("main"))
                x.insert(m.capturedEnd(), s + QLatin1Char('.'));
            run(x);
        }
        exec(c.db(), QStringLiteral("commit"));
    } catch (...) {
        // The result is ignored on purpose: the error that led here is the one to pass on, and a
        // failing rollback must not replace it.
        sqlite3_exec(c.db(), "rollback", nullptr, nullptr, nullptr);
        exec(c.db(), QStringLiteral("pragma foreign_keys=on"));
        throw;
    }
    // Switched on again only after the commit, as it would have no effect while the transaction is
    // open.
    exec(c.db(), QStringLiteral("pragma foreign_keys=on"));
}

namespace {
// Column definitions and constraints of a CREATE TABLE text, split at top-level commas.
QStringList parts(const QString &createSql, int &open, int &close) {
    // open and close are handed back so that callers can put an edited list between sql.left(open
    // + 1) and sql.mid(close). The last bracket of the text is taken as the end of the list.
    open = int(createSql.indexOf(QLatin1Char('(')));
    close = int(createSql.lastIndexOf(QLatin1Char(')')));
    QStringList out;
    int depth = 0;
    auto toks = tokenize(createSql.mid(open + 1, close - open - 1));
    QString cur;
    for (auto &t : toks) {
        if (t.op("("))
            ++depth;
        else if (t.op(")"))
            --depth;
        // A comma inside brackets belongs to its item: A NUMBER(5,2), B DATE gives two parts and
        // not three.
        if (depth == 0 && t.op(",")) {
            out << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += t.text;
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}
QString firstName(const QString &def) {
    // For a constraint this is its first keyword, such as CONSTRAINT or CHECK. Comparing in upper
    // case lets modifyColumns find a column however it was typed.
    auto t = significant(def);
    return t.empty() ? QString() : t[0].name().toUpper();
}

// Oracle column or constraint text in SQLite's dialect.
QString sqliteDdlText(const QString &oracle) {
    QString out;
    // The text does not start with CREATE, so tableDdlTokens reads it as a definition that stands
    // alone and stores literal defaults as constants.
    for (auto &t : tableDdlTokens(tokenize(oracle)))
        out += t.text;
    return out;
}

// An existing column definition after MODIFY with def: a given type replaces the old one,
// NOT NULL / NULL / DEFAULT change only what they name.
QString modifiedColumn(const QString &existing, const QString &def) {
    auto dt = significant(def);
    auto et = significant(existing);
    // The word after the column's name is a type unless it starts an attribute: MODIFY (n
    // NUMBER(7)) gives one, MODIFY (n NOT NULL) does not.
    bool typeGiven = dt.size() > 1 && dt[1].is(Token::Ident) && !dt[1].word("NOT") &&
                     !dt[1].word("NULL") && !dt[1].word("DEFAULT") && !dt[1].word("CONSTRAINT");
    QString oldType, oldRest;
    {
        QString body = existing.mid(int(et[0].text.size())).trimmed();
        static const QRegularExpression split(QStringLiteral("\\b(NOT\\s+NULL|NULL|DEFAULT|CONSTRAINT|PRIMARY|UNIQUE|CHECK|REFERENCES)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        // The old definition is cut at its first attribute word: N NUMBER(5) DEFAULT 1 NOT NULL
        // gives the type NUMBER(5) and the rest DEFAULT 1 NOT NULL.
        auto m = split.match(body);
        oldType = m.hasMatch() ? body.left(m.capturedStart()).trimmed() : body;
        oldRest = m.hasMatch() ? body.mid(m.capturedStart()) : QString();
    }
    // a new default passes the column's conversion, of the type it keeps
    QString rest = typeGiven ? sqliteDdlText(def).mid(int(dt[0].text.size())).trimmed()
                             : sqliteDdlText(dt[0].text + QLatin1Char(' ') + oldType + QLatin1Char(' ') +
                                             def.mid(int(dt[0].text.size())))
                                   .mid(int(dt[0].text.size()))
                                   .trimmed()
                                   .mid(int(oldType.size()))
                                   .trimmed();
    // The result starts from the old type and attributes, and only what def names is changed: N
    // NUMBER(5) NOT NULL after MODIFY n NUMBER(7) is N NUMBER(7) NOT NULL.
    QString type = oldType, attrs = oldRest;
    if (typeGiven) {
        static const QRegularExpression split(QStringLiteral("\\b(NOT\\s+NULL|NULL|DEFAULT|CONSTRAINT)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        auto m = split.match(rest);
        type = m.hasMatch() ? rest.left(m.capturedStart()).trimmed() : rest;
        rest = m.hasMatch() ? rest.mid(m.capturedStart()) : QString();
    }
    static const QRegularExpression notNull(QStringLiteral("\\bNOT\\s+NULL\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nullOnly(QStringLiteral("^\\s*NULL\\b"), QRegularExpression::CaseInsensitiveOption);
    // The group p calls itself, so nested brackets are matched as a whole and a converted default
    // such as (ora_asdate(f(1))) is taken in one piece. Brackets inside quoted text are not
    // counted.
    static const QRegularExpression defaultRe(QStringLiteral("\\bDEFAULT\\s+((?<p>\\((?:[^()']|'[^']*'|(?&p))*\\))|'[^']*'|\\S+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    // NOT NULL is added only when it is not there yet. NULL counts only at the start of what is
    // left, so the NULL of DEFAULT NULL does not lift a NOT NULL.
    if (notNull.match(rest).hasMatch() && !notNull.match(attrs).hasMatch())
        attrs += QStringLiteral(" NOT NULL");
    else if (nullOnly.match(rest).hasMatch())
        attrs.remove(notNull);
    auto dm = defaultRe.match(rest);
    if (dm.hasMatch()) {
        // The old default goes before the new one is added, as the definition may have only one.
        attrs.remove(defaultRe);
        attrs += QLatin1Char(' ') + dm.captured(0);
    }
    return et[0].text + QLatin1Char(' ') + type + QLatin1Char(' ') + attrs.simplified();
}
} // namespace

// Original text of significant tokens [from, to), without a closing ';'.
QString Ddl::textFrom(size_t from, size_t to) {
    if (from >= to)
        return QString();
    // The text runs from the first token to the start of the token at to, or to the end of the
    // statement, so blanks and comments inside it are kept.
    int b = at(from).pos, e = to < sig.size() ? at(to).pos : int(c.statementText().size());
    QString t = c.statementText().mid(b, e - b).trimmed();
    if (t.endsWith(QLatin1Char(';')))
        t.chop(1);
    return t;
}

// What follows ADD or MODIFY at p: one column definition, or a list in parentheses.
QStringList Ddl::columnDefs(size_t p) {
    if (!at(p + 1).op("("))
        return {textFrom(p + 1, sig.size())};
    int o, cl;
    // ADD (a NUMBER(5,2), b DATE) gives two definitions: parts looks for the outer brackets itself
    // and splits what is between them.
    return parts(QStringLiteral("x ") + textFrom(p + 1, sig.size()), o, cl);
}

// ADD CONSTRAINT | PRIMARY KEY | UNIQUE | FOREIGN KEY | CHECK at p + 1.
void Ddl::addConstraint(const QString &owner, const QString &table, size_t p) {
    QString def = sqliteDdlText(textFrom(p + 1, sig.size()));
    bool disable = false, novalidate = false;
    // The words are looked for in the statement's own tokens, because sqliteDdlText has already
    // removed them from def.
    for (size_t j = p + 1; j < sig.size(); ++j) {
        disable |= at(j).word("DISABLE");
        novalidate |= at(j).word("NOVALIDATE");
    }
    // an enabled key holds for the rows already there
    const QString added = addedConstraint(c, owner, table.toUpper(), def, !disable, !novalidate);
    // The mark is part of the text SQLite stores for the table, so it can still be found there
    // after the constraint was added.
    if (novalidate && !disable)
        def.prepend(QStringLiteral("/*vesk:NOVALIDATE*/ "));
    // rows that break a CHECK added without validation stay
    exec(c.db(), QStringLiteral("pragma ignore_check_constraints=%1").arg(novalidate ? 1 : 0));
    try {
        rebuild(owner, table, [&](const QString &sql) {
            // The constraint goes before the table's last closing bracket, behind everything
            // already in the list, as SQLite wants constraints after columns.
            int close = int(sql.lastIndexOf(QLatin1Char(')')));
            return crossKeysAside(owner, table.toUpper(), sql.left(close) + QStringLiteral(", ") + def + sql.mid(close));
        });
    } catch (...) {
        exec(c.db(), QStringLiteral("pragma ignore_check_constraints=0"));
        throw;
    }
    exec(c.db(), QStringLiteral("pragma ignore_check_constraints=0"));
    // A disabled constraint is first added like any other and then switched off by name, so
    // switchConstraint handles it the same way as ALTER TABLE ... DISABLE.
    if (disable && !added.isEmpty())
        switchConstraint(c, owner, table, added, false, false, false,
                         [this](const QString &o, const QString &t, const std::function<QString(const QString &)> &edit) {
                             rebuild(o, t, edit);
                         });
}

void Ddl::modifyColumns(const QString &owner, const QString &table, size_t p) {
    const QStringList defs = columnDefs(p);
    // All definitions are applied within one edit, so MODIFY (a ..., b ...) copies the table's
    // rows only once.
    rebuild(owner, table, [&](const QString &sql) {
        int open, close;
        QStringList cols = parts(sql, open, close);
        for (const QString &d : defs) {
            auto dt = significant(d);
            QString col = dt.empty() ? QString() : dt[0].name().toUpper();
            bool found = false;
            for (QString &existing : cols) {
                if (firstName(existing) != col)
                    continue;
                found = true;
                existing = modifiedColumn(existing, d);
            }
            // Thrown from within the edit, when rebuild has not changed anything yet, so one
            // unknown column leaves the whole table as it was.
            if (!found)
                c.fail(904, QStringLiteral("\"%1\": invalid identifier").arg(col), at(p + 1).pos);
        }
        return sql.left(open + 1) + cols.join(QStringLiteral(", ")) + sql.mid(close);
    });
    record(owner, table, QStringLiteral("TABLE"));
}

// ENABLE|DISABLE [VALIDATE|NOVALIDATE] CONSTRAINT name | PRIMARY KEY | UNIQUE (cols) [CASCADE] [KEEP|DROP INDEX]
void Ddl::switchConstraintClause(const QString &owner, const QString &table, size_t p) {
    const Token &verb = at(p);
    const bool enable = verb.word("ENABLE");
    // ENABLE alone checks the rows already there and DISABLE alone does not; VALIDATE or
    // NOVALIDATE after the verb overrides either.
    bool validate = enable;
    size_t j = p + 1;
    if (at(j).word("VALIDATE") || at(j).word("NOVALIDATE"))
        validate = at(j++).word("VALIDATE");
    QString cname;
    const auto keys = tableConstraints(owner, table.toUpper(), tableSqlOf(owner, table));
    if (at(j).word("CONSTRAINT")) {
        cname = at(j + 1).name().toUpper();
        j += 2;
    } else if (at(j).word("PRIMARY") && at(j + 1).word("KEY")) {
        // The clause does not name the constraint, so its name is looked up among those read from
        // the table's stored text. From there on both forms go the same way.
        for (const ConstraintDef &k : keys)
            if (k.type == QLatin1String("P"))
                cname = k.name;
        if (cname.isEmpty())
            c.fail(2432, QStringLiteral("cannot %1 primary key - primary key not defined for table").arg(verb.text.toLower()), at(j).pos);
        j += 2;
    } else if (at(j).word("UNIQUE") && at(j + 1).op("(")) {
        QStringList cols;
        for (j += 2; j < sig.size() && !at(j).op(")"); ++j)
            if (!at(j).op(","))
                cols << at(j).name().toUpper();
        ++j;
        // The columns must match in number and order: a key UNIQUE (A, B) is not found by UNIQUE
        // (B, A).
        for (const ConstraintDef &k : keys)
            if (k.type == QLatin1String("U") && k.columns == cols)
                cname = k.name;
        if (cname.isEmpty())
            c.fail(2433, QStringLiteral("cannot %1 unique(%2) - unique key not defined for table")
                             .arg(verb.text.toLower(), cols.join(QLatin1Char(','))), at(p + 1).pos);
    } else {
        unsupported(p, QStringLiteral("this ALTER TABLE"));
    }
    const bool cascade = at(j).word("CASCADE");
    switchConstraint(c, owner, table, cname, enable, validate, cascade,
                     [this](const QString &o, const QString &t, const std::function<QString(const QString &)> &edit) {
                         rebuild(o, t, edit);
                     });
}

void Ddl::alterTable(size_t k) {
    QString owner, table;
    size_t p = name(k, owner, table);
    c.attachSchema(owner);
    QString s = schema(owner);
    if (!tableExists(owner, table))
        c.fail(942, QStringLiteral("table or view does not exist"), at(k).pos);
    const Token &verb = at(p);
    if (verb.word("ADD")) {
        if (at(p + 1).word("CONSTRAINT") || at(p + 1).word("PRIMARY") || at(p + 1).word("UNIQUE") ||
            at(p + 1).word("FOREIGN") || at(p + 1).word("CHECK")) {
            addConstraint(owner, table, p);
            return;
        }
        // SQLite adds one column per statement, so ADD (a ..., b ...) becomes two. Literal
        // defaults arrive as constants from sqliteDdlText, which a table with rows needs.
        for (const QString &d : columnDefs(p))
            run(QStringLiteral("alter table %1.\"%2\" add column %3").arg(s, table, sqliteDdlText(d)));
        record(owner, table, QStringLiteral("TABLE"));
        return;
    }
    if (verb.word("MODIFY")) {
        modifyColumns(owner, table, p);
        return;
    }
    if (verb.word("DROP") && at(p + 1).word("CONSTRAINT")) {
        QString cname = at(p + 2).name().toUpper();
        bool found = false;
        rebuild(owner, table, [&](const QString &sql) {
            // The constraint is looked up in the text the rebuild works on. found carries the
            // answer out of the lambda, and an unknown name gives the text back unchanged.
            for (const ConstraintDef &k : tableConstraints(owner, table.toUpper(), sql))
                if (k.name == cname) {
                    found = true;
                    return withoutConstraint(sql, k);
                }
            return sql;
        });
        if (!found)
            c.fail(2443, QStringLiteral("Cannot drop constraint  - nonexistent constraint"), at(p + 2).pos);
        return;
    }
    if (verb.word("DROP") && (at(p + 1).word("COLUMN") || at(p + 1).op("("))) {
        QStringList cols;
        if (at(p + 1).word("COLUMN"))
            cols << at(p + 2).name();
        else
            for (size_t j = p + 2; j < sig.size() && !at(j).op(")"); ++j)
                if (!at(j).op(","))
                    cols << at(j).name();
        for (const QString &col : cols)
            run(QStringLiteral("alter table %1.\"%2\" drop column \"%3\"").arg(s, table, col));
        record(owner, table, QStringLiteral("TABLE"));
        return;
    }
    if (verb.word("RENAME") && at(p + 1).word("COLUMN")) {
        // The tokens after p are RENAME's COLUMN, the old name, TO and the new name, which is why
        // the new one is read at p + 4.
        run(QStringLiteral("alter table %1.\"%2\" rename column \"%3\" to \"%4\"")
                .arg(s, table, at(p + 2).name(), at(p + 4).name().toUpper()));
        return;
    }
    if (verb.word("RENAME") && at(p + 1).word("TO")) {
        QString to = at(p + 2).name().toUpper();
        run(QStringLiteral("alter table %1.\"%2\" rename to \"%3\"").arg(s, table, to));
        renamed(owner, table, to);
        return;
    }
    if (verb.word("ENABLE") || verb.word("DISABLE")) {
        if (at(p + 1).word("ALL") && at(p + 2).word("TRIGGERS")) {
            switchTableTriggers(c, owner, table.toUpper(), verb.word("ENABLE"));
            return;
        }
        switchConstraintClause(owner, table, p);
        return;
    }
    unsupported(p, QStringLiteral("ALTER TABLE ... %1").arg(verb.upper()));
}

void Ddl::alter() {
    const Token &what = at(1);
    if (what.word("TABLE")) {
        alterTable(2);
        return;
    }
    QString owner, obj;
    if (what.word("TRIGGER")) {
        name(2, owner, obj);
        // ALTER TRIGGER t ENABLE has the verb at index 3, ALTER TRIGGER o.t ENABLE at 5, behind
        // the owner and the dot. COMPILE is not caught here and goes on to the branch below.
        if (at(3).word("ENABLE") || at(3).word("DISABLE") || at(5).word("ENABLE") || at(5).word("DISABLE")) {
            bool en = at(3).word("ENABLE") || at(5).word("ENABLE");
            Stmt q(c.catalog(), QStringLiteral("update objects set enabled=? where owner=? and object_name=? and object_type='TRIGGER'"));
            q.bind(1, en ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")).bind(2, owner).bind(3, obj.toUpper());
            q.run();
            if (sqlite3_changes(c.catalog()) == 0)
                c.fail(4080, QStringLiteral("trigger '%1' does not exist").arg(obj.toUpper()), at(2).pos);
            return;
        }
    }
    if (what.word("PROCEDURE") || what.word("FUNCTION") || what.word("PACKAGE") || what.word("TRIGGER") ||
        what.word("VIEW") || what.word("TYPE")) {
        size_t n = name(2, owner, obj);
        if (at(n).word("COMPILE")) {
            QString type = what.upper();
            // ALTER PACKAGE p COMPILE compiles specification and body, ALTER PACKAGE p COMPILE
            // BODY the body alone.
            if (at(n + 1).word("BODY"))
                type += QStringLiteral(" BODY");
            compileUnit(c, type, owner, obj);
            return;
        }
    }
    if (what.word("USER")) {
        userDdl(c, sig);
        return;
    }
    if (what.word("INDEX")) {
        size_t n = name(2, owner, obj);
        if (at(n).word("REBUILD"))
            return;  // nothing to rebuild in SQLite
    }
    if (what.word("SEQUENCE")) {
        size_t n = name(2, owner, obj);
        // INCREMENT BY directly after the name is the one change accepted; other clauses fall
        // through to the unsupported error at the end.
        if (at(n).word("INCREMENT") && at(n + 1).word("BY")) {
            qlonglong inc = at(n + 2).op("-") ? -at(n + 3).text.toLongLong() : at(n + 2).text.toLongLong();
            Stmt q(c.catalog(), QStringLiteral("update sequences set increment_by=? where owner=? and name=?"));
            q.bind(1, inc).bind(2, owner).bind(3, obj.toUpper());
            q.run();
            if (sqlite3_changes(c.catalog()) == 0)
                c.fail(2289, QStringLiteral("sequence does not exist"), at(2).pos);
            return;
        }
    }
    unsupported(1, QStringLiteral("ALTER %1").arg(what.upper()));
}

void Ddl::comment() {
    // COMMENT ON TABLE [o.]t IS '...' / COMMENT ON COLUMN [o.]t.c IS '...'
    if (!at(1).word("ON"))
        missing(1, 905, "missing keyword");
    bool column = at(2).word("COLUMN");
    if (!column && !at(2).word("TABLE"))
        unsupported(2, QStringLiteral("COMMENT ON %1").arg(at(2).upper()));
    QStringList parts;
    size_t k = 3;
    // Dots are left out, so o.t.c gives three parts. Three parts for a column, or two for a table,
    // mean that the first is the owner; with fewer the session's user is assumed.
    for (; k < sig.size() && !at(k).word("IS"); ++k)
        if (!at(k).op("."))
            parts << at(k).name().toUpper();
    if (!at(k).word("IS") || !at(k + 1).is(Token::String))
        missing(k, 905, "missing keyword");
    QString owner = c.user();
    if (parts.size() == (column ? 3 : 2))
        owner = parts.takeFirst();
    QString table = parts.value(0), col = column ? parts.value(1) : QString();
    if (!tableExists(owner, table) && !tableExists(owner, table, "view"))
        c.fail(942, QStringLiteral("table or view does not exist"), at(3).pos);
    QString text = at(k + 1).text.mid(1, at(k + 1).text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    Stmt q(c.catalog(), QStringLiteral("insert or replace into comments(owner, table_name, column_name, comments) values(?,?,?,?)"));
    q.bind(1, owner).bind(2, table).bind(3, col.isEmpty() ? QString() : col).bind(4, text);
    // A comment on the table itself is stored with an empty column name and not with NULL. SQLite
    // treats NULLs in a unique key as different, so a second comment would be added beside the
    // first and not replace it.
    if (col.isEmpty())
        sqlite3_bind_text(q.get(), 3, "", 0, SQLITE_STATIC);
    q.run();
}

// "[SHARED] [PUBLIC] DATABASE LINK" / "[BIGFILE|TEMPORARY|UNDO] TABLESPACE" after CREATE or DROP:
// the keyword that tells which, else an empty token.
static const Token &objectAfterModifiers(const std::vector<Token> &sig) {
    static const Token none{Token::Space, 0, QString()};
    size_t k = 1;
    while (k < sig.size() && (sig[k].word("SHARED") || sig[k].word("PUBLIC") || sig[k].word("BIGFILE") ||
                              sig[k].word("SMALLFILE") || sig[k].word("TEMPORARY") || sig[k].word("UNDO")))
        ++k;
    return k < sig.size() ? sig[k] : none;
}

// Tablespaces are names only: every schema file lives in the database folder.
void Ddl::tablespace() {
    size_t k = 1;
    // The loop has no check for the end: execute calls this method only after objectAfterModifiers
    // has found TABLESPACE.
    while (!at(k).word("TABLESPACE"))
        ++k;
    const QString name = at(k + 1).name().toUpper();
    if (name.isEmpty())
        missing(k + 1, 2216, "tablespace name expected");
    if (at(0).word("CREATE")) {
        requirePrivilege(c, QStringLiteral("CREATE TABLESPACE"), at(0).pos);
        // A name already there is ignored by the insert, so zero changed rows means that the
        // tablespace exists.
        Stmt q(c.catalog(), QStringLiteral("insert or ignore into tablespaces(name, contents) values(?, ?)"));
        q.bind(1, name).bind(2, at(1).word("TEMPORARY") ? QStringLiteral("TEMPORARY") : QStringLiteral("PERMANENT"));
        q.run();
        if (sqlite3_changes(c.catalog()) == 0)
            c.fail(1543, QStringLiteral("tablespace '%1' already exists").arg(name), at(k + 1).pos);
        return;
    }
    requirePrivilege(c, QStringLiteral("DROP TABLESPACE"), at(0).pos);
    Stmt q(c.catalog(), QStringLiteral("delete from tablespaces where name=?"));
    q.bind(1, name);
    q.run();
    if (sqlite3_changes(c.catalog()) == 0)
        c.fail(959, QStringLiteral("tablespace '%1' does not exist").arg(name), at(k + 1).pos);
}

void Ddl::execute() {
    const Token &f = at(0);
    const Token &object = objectAfterModifiers(sig);
    // Links and tablespaces are sorted out first, since modifiers may stand before their keyword
    // and create() and drop() would report them as unsupported.
    if ((f.word("CREATE") || f.word("DROP")) && object.word("DATABASE"))
        linkDdl(c, sig);
    else if ((f.word("CREATE") || f.word("DROP")) && object.word("TABLESPACE"))
        tablespace();
    else if (f.word("CREATE"))
        create();
    else if (f.word("DROP"))
        drop();
    else if (f.word("ALTER"))
        alter();
    else if (f.word("COMMENT"))
        comment();
    else if (f.word("GRANT") || f.word("REVOKE"))
        grantOrRevoke(c, sig);
    else if (f.word("TRUNCATE")) {
        QString owner, obj;
        if (!at(1).word("TABLE"))
            unsupported(1, QStringLiteral("TRUNCATE %1").arg(at(1).upper()));
        name(2, owner, obj);
        c.attachSchema(owner);
        if (!tableExists(owner, obj))
            c.fail(942, QStringLiteral("table or view does not exist"), at(2).pos);
        // an enabled foreign key of another table keeps its rows (Oracle checks no rows here)
        bool referenced = false;
        {
            // Asks every table of the schema for its foreign keys and looks for one that points to
            // this table. A key of the table to itself does not count, as its rows go together.
            Stmt q(c.db(), QStringLiteral("select 1 from %1.sqlite_master m, pragma_foreign_key_list(m.name, ?) f "
                                          "where m.type = 'table' and upper(f.\"table\") = ? and upper(m.name) <> ? limit 1")
                               .arg(schema(owner)));
            q.bind(1, owner == c.user() ? QStringLiteral("main") : owner).bind(2, obj.toUpper()).bind(3, obj.toUpper());
            referenced = q.step();
        }
        // Keys to a table of another schema are not in SQLite's own list, so they are checked
        // apart from it.
        for (const ConstraintDef &k : crossSchemaKeys(c))
            referenced = referenced || (k.rOwner == owner && k.rTable.compare(obj, Qt::CaseInsensitive) == 0);
        if (referenced)
            c.fail(2266, QStringLiteral("unique/primary keys in table referenced by enabled foreign keys"), at(2).pos);
        run(QStringLiteral("delete from %1.\"%2\"").arg(schema(owner), obj));
    } else if (f.word("RENAME")) {
        QString owner, from;
        name(1, owner, from);
        if (!at(2).word("TO"))
            missing(2, 946, "missing TO keyword");
        if (!tableExists(owner, from))
            c.fail(942, QStringLiteral("table or view does not exist"), at(1).pos);
        run(QStringLiteral("alter table \"%1\" rename to \"%2\"").arg(from, at(3).name().toUpper()));
        renamed(owner, from, at(3).name());
    } else if (f.word("ANALYZE")) {
        analyze(c, sig);
    }
}

} // namespace

void ddlStatement(LocalSession &c, const std::vector<Token> &sig, const std::vector<Token> &tokens,
                  std::vector<driver::Bind> &binds) {
    // The object takes references to the caller's tokens and binds and lives only for this one
    // statement.
    Ddl d{c, sig, tokens, binds};
    d.execute();
}

} // namespace vesk::db::local
