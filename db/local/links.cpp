// Database links of the local database.
#include "db/local/values.h"
#include "db/local/links.h"
#include "db/local/unserved.h"

#include "db/local/catalog.h"
#include "db/local/hooks.h"
#include "db/local/session.h"
#include "db/local/typing.h"
#include "db/local/expressions.h"
#include "db/local/local.h"
#include "db/local/rights.h"
#include "db/local/sqlite.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace vesk::db::local {

namespace {

// "DORLIN", "dorlin.world" -> "DORLIN.WORLD": names are kept whole, upper case.
QString linkName(const std::vector<Token> &sig, size_t &k) {
    QString name = k < sig.size() ? sig[k].name().toUpper() : QString();
    for (++k; k + 1 < sig.size() && sig[k].op(".") && (sig[k + 1].is(Token::Ident) || sig[k + 1].is(Token::Quoted)); k += 2)
        name += QLatin1Char('.') + sig[k + 1].name().toUpper();
    return name;
}

QString unquoted(const Token &t) {
    if (t.is(Token::String))
        return t.text.mid(1, t.text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    return t.is(Token::Quoted) ? t.name() : t.text;
}

struct LinkRow {
    QString owner, name, user, password, host;
};

// The link the session sees by that name: its own first, then a public one.
// A name without a domain also finds "NAME.DOMAIN".
bool findLink(LocalSession &c, const QString &link, LinkRow &row) {
    const QString name = link.toUpper();
    Stmt q(c.catalog(), QStringLiteral("select owner, db_link, username, password, host from db_links "
                                       "where owner in (?, 'PUBLIC') and (db_link=?2 or db_link like ?2 || '.%') "
                                       "order by owner='PUBLIC', length(db_link)"));
    q.bind(1, c.user()).bind(2, name);
    if (!q.step())
        return false;
    row = {q.text(0), q.text(1), q.text(2), q.text(3), q.text(4)};
    return true;
}

} // namespace

void raiseThroughLink(const QString &link, int code, const QString &message) {
    throw EOracleError(code, message + QStringLiteral("\nORA-02063: preceding line from %1").arg(link.toUpper()));
}

LocalSession &linkSession(LocalSession &c, const QString &link, int offset) {
    const QString key = link.toUpper();
    auto it = c.linkSessions.find(key);
    if (it != c.linkSessions.end())
        return *it->second;
    LinkRow row;
    if (!findLink(c, key, row))
        c.fail(2019, QStringLiteral("connection description for remote database not found"), offset);
    const QString folder = folderFor(row.host);
    if (folder.isEmpty())
        raiseThroughLink(key, 12154, EOracleError::format(12154, QStringLiteral(
                                          "TNS:could not resolve the connect identifier specified")));
    std::unique_ptr<LocalSession> remote;
    try {
        remote = LocalSession::open(folder, row.user, row.password, driver::ConnectMode::Normal);
    } catch (const EOracleError &e) {
        raiseThroughLink(key, e.ErrorCode(), e.Message());
    }
    return *c.linkSessions.emplace(key, std::move(remote)).first->second;
}

namespace {

bool isName(const Token &t) { return t.is(Token::Ident) || t.is(Token::Quoted); }

// A table of another database as a statement names it ([owner.]name@link).
struct RemoteTable {
    QString link, owner, name;
    QString table;  // "owner.name@link": the session's temporary table of its rows
    int pos = 0;    // of the name in the statement
};

struct LinkRef {
    size_t first, at, last;     // token indices: the name (or owner), "@", the link's last word
    size_t sigFirst, sigLast;   // the same among the significant tokens
    RemoteTable table;
};

std::vector<LinkRef> linkRefs(const std::vector<Token> &tokens) {
    std::vector<size_t> s;
    for (size_t i = 0; i < tokens.size(); ++i)
        if (!tokens[i].blank())
            s.push_back(i);
    std::vector<LinkRef> out;
    for (size_t k = 1; k + 1 < s.size(); ++k) {
        const Token &at = tokens[s[k]];
        if (!at.op("@") || !isName(tokens[s[k - 1]]) || !isName(tokens[s[k + 1]]))
            continue;
        LinkRef r;
        r.at = s[k];
        r.table.name = tokens[s[k - 1]].name().toUpper();
        size_t first = k - 1;
        if (k >= 3 && tokens[s[k - 2]].op(".") && isName(tokens[s[k - 3]])) {
            first = k - 3;
            r.table.owner = tokens[s[first]].name().toUpper();
        }
        r.first = s[first];
        r.sigFirst = first;
        size_t j = k + 1;
        r.table.link = tokens[s[j]].name().toUpper();
        while (j + 2 < s.size() && tokens[s[j + 1]].op(".") && isName(tokens[s[j + 2]])) {
            r.table.link += QLatin1Char('.') + tokens[s[j + 2]].name().toUpper();
            j += 2;
        }
        r.last = s[j];
        r.sigLast = j;
        r.table.pos = tokens[r.first].pos;
        r.table.table = (r.table.owner.isEmpty() ? QString() : r.table.owner + QLatin1Char('.')) + r.table.name +
                        QLatin1Char('@') + r.table.link;
        out.push_back(r);
        k = j;
    }
    return out;
}

bool hasAt(const std::vector<Token> &tokens) {
    for (const Token &t : tokens)
        if (t.op("@"))
            return true;
    return false;
}

QString declaredType(const driver::Column &col) {
    switch (col.type) {
    case otDate: return QStringLiteral("DATE");
    case otInteger: return QStringLiteral("NUMBER(38)");
    case otFloat: return QStringLiteral("NUMBER");
    case otBLOB: return QStringLiteral("BLOB");
    case otCLOB: return QStringLiteral("CLOB");
    case otLong: return QStringLiteral("LONG");
    default: return col.size > 0 ? QStringLiteral("VARCHAR2(%1)").arg(col.size) : QStringLiteral("VARCHAR2(4000)");
    }
}

QString quoted(const QString &name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

// The significant tokens of a statement; out of range: a blank.
struct Significant {
    std::vector<const Token *> t;
    explicit Significant(const std::vector<Token> &tokens) {
        for (const Token &x : tokens)
            if (!x.blank())
                t.push_back(&x);
    }
    const Token &operator[](long k) const {
        static const Token none{Token::Space, 0, QString()};
        return k >= 0 && k < size() ? *t[size_t(k)] : none;
    }
    long size() const { return long(t.size()); }
};

bool anyWord(const Token &t, std::initializer_list<const char *> words) {
    return t.is(Token::Ident) && std::any_of(words.begin(), words.end(), [&t](const char *w) { return t.word(w); });
}

// Outer joins: a condition on the table that may be NULL-extended filters after the join, not before.
bool outerJoinWord(const Token &t) { return anyWord(t, {"LEFT", "RIGHT", "FULL", "OUTER"}); }

bool compareOp(const Token &t) {
    for (const char *o : {"=", "<>", "!=", "^=", "<", "<=", ">", ">="})
        if (t.op(o))
            return true;
    return false;
}

// What the operands of a condition hold, as far as a conversion between text
// and numbers could depend on the session's settings.
enum Operands { PlainOperands = 0, TextOperand = 1, FractionOperand = 2, OtherOperand = 4 };

// The conditions of a statement on one table behind a link that its other side can apply.
struct Handed {
    QStringList conditions;           // Oracle text, the column unqualified
    QStringList columns;              // the column of each (upper case)
    std::vector<int> operands;        // Operands of each
    std::vector<driver::Bind> binds;  // the binds they use
};

// Whether a condition compares there as here: a text column with text or whole
// numbers, a number column with numbers or texts of whole numbers.
bool comparesAlike(const driver::Column &col, int operands) {
    if (col.type == otString)
        return (operands & (FractionOperand | OtherOperand)) == 0;
    if (col.type == otInteger || col.type == otFloat)
        return (operands & (TextOperand | OtherOperand)) == 0;
    return false;  // dates (a text may be kept in one), LOBs, raw
}

// A text that reads as a whole number the same under any session settings.
bool wholeNumberText(const QString &text) {
    qsizetype i = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!text[i].isDigit() || text[i].unicode() > 127)
            return false;
    return true;
}

// A bind's value as the session binds it (LocalConnection::prepare).
int operandKind(const driver::Bind &b) {
    const QVariant &v = b.value;
    if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return PlainOperands;
    const auto whole = [](double d) { return d == std::floor(d) && std::fabs(d) < 1e15; };
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QByteArray ||
        b.type == otBLOB)
        return OtherOperand;
    if (b.type == otInteger || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return PlainOperands;
    if (b.type == otFloat || v.typeId() == QMetaType::Double)
        return whole(v.toDouble()) ? PlainOperands : FractionOperand;
    return wholeNumberText(v.toString()) ? PlainOperands : TextOperand;
}

class ConditionFinder {
public:
    ConditionFinder(const Significant &s, const std::vector<driver::Bind> &binds) : s_(s), bounds_(s.t), binds_(binds) {}

    // The ANDed conditions of the WHERE of the query level whose FROM names
    // the table at [first, last] that test one of its columns against constants or binds.
    Handed find(long first, long last, const QString &name) {
        Handed out;
        qualifier_ = isName(s_[last + 1]) && !clauseWord(s_[last + 1]) ? s_[last + 1].name() : name;
        const long from = fromOf(first);
        if (from < 0)
            return out;
        long where = -1, end = s_.size();
        for (long j = last + 1, depth = 0; j < s_.size(); ++j) {
            const Token &x = s_[j];
            if (x.op("(")) {
                ++depth;
            } else if (x.op(")")) {
                if (depth-- == 0) {
                    end = j;
                    break;
                }
            } else if (depth == 0) {
                if (!x.word("WHERE") && endsFromList(x)) {
                    end = j;
                    break;
                }
                if (where < 0 && x.word("WHERE"))
                    where = j;
                else if (where < 0 && outerJoinWord(x))
                    return out;
            }
        }
        if (where < 0)
            return out;
        // split on the ANDs of this level; an OR among them joins more than one condition
        std::vector<std::pair<long, long>> parts;
        bool between = false;
        long start = where + 1;
        for (long j = where + 1, depth = 0; j < end; ++j) {
            const Token &x = s_[j];
            if (x.op("("))
                ++depth;
            else if (x.op(")"))
                --depth;
            else if (depth > 0)
                continue;
            else if (x.word("OR"))
                return out;
            else if (x.word("BETWEEN"))
                between = true;
            else if (x.word("AND") && between)
                between = false;
            else if (x.word("AND")) {
                parts.push_back({start, j - 1});
                start = j + 1;
            }
        }
        parts.push_back({start, end - 1});
        for (auto [a, b] : parts)
            condition(a, b, out);
        return out;
    }

private:
    const Significant &s_;
    const ExpressionBounds bounds_;
    const std::vector<driver::Bind> &binds_;
    QString qualifier_;
    std::vector<const driver::Bind *> used_;
    int operands_ = PlainOperands;

    // The FROM of the level that lists the table at `first`; -1 when it is named elsewhere.
    long fromOf(long first) const {
        for (long j = first - 1, depth = 0; j >= 0; --j) {
            const Token &x = s_[j];
            if (x.op(")")) {
                ++depth;
            } else if (x.op("(")) {
                if (depth-- == 0)
                    return -1;
            } else if (depth == 0) {
                if (x.word("FROM"))
                    return j;
                if (outerJoinWord(x) || anyWord(x, {"SELECT", "WHERE", "SET", "VALUES", "GROUP", "ORDER", "HAVING",
                                                    "UPDATE", "INTO", "DELETE", "INSERT", "MERGE", "RETURNING"}))
                    return -1;
            }
        }
        return -1;
    }

    // A column of the table at k ("col", "alias.col"): its token, and the tokens it takes.
    const Token *column(long k, long &length) const {
        const Token &x = s_[k];
        if (!isName(x) || s_[k - 1].op("."))
            return nullptr;
        if (s_[k + 1].op(".")) {
            if (x.name() != qualifier_ || !isName(s_[k + 2]) || s_[k + 3].op(".") || s_[k + 3].op("("))
                return nullptr;
            length = 3;
            return &s_[k + 2];
        }
        if (s_[k + 1].op("(") ||
            anyWord(x, {"NULL", "ROWNUM", "ROWID", "LEVEL", "SYSDATE", "SYSTIMESTAMP", "CURRENT_DATE",
                        "CURRENT_TIMESTAMP", "LOCALTIMESTAMP", "USER", "UID", "TRUE", "FALSE", "NOT", "PRIOR"}))
            return nullptr;
        length = 1;
        return &x;
    }

    // A constant or a bind at k: the tokens it takes, 0 when there is none.
    long value(long k) {
        const Token &x = s_[k];
        const Token &number = x.op("-") || x.op("+") ? s_[k + 1] : x;
        if (number.is(Token::Number)) {
            if (!wholeNumberText(number.text))
                operands_ |= FractionOperand;
            return &number == &x ? 1 : 2;
        }
        if (x.is(Token::String)) {
            const QString text = x.text.mid(1, x.text.size() - 2);
            if (!x.text.startsWith(QLatin1Char('\'')) || !wholeNumberText(text))
                operands_ |= TextOperand;
            return 1;
        }
        if (x.is(Token::Bind)) {
            const QString name = x.text.mid(1);
            for (const driver::Bind &b : binds_)
                if (b.name.compare(name, Qt::CaseInsensitive) == 0) {
                    used_.push_back(&b);
                    operands_ |= operandKind(b);
                    return 1;
                }
        }
        return 0;
    }

    // The expression at k when its operands are all constants or binds (":k + 10"): the tokens it takes, 0 when not.
    long operand(long k) {
        const long last = bounds_.expressionEnd(int(k));
        for (long j = k;; ++j) {  // an operand, then an operator
            const long v = value(j);
            if (v == 0)
                return 0;
            j += v;
            if (j > last)
                return j == last + 1 ? j - k : 0;
            const Token &x = s_[j];
            if (!(x.op("+") || x.op("-") || x.op("*") || x.op("/") || x.op("||")))
                return 0;
        }
    }

    // Operands separated by commas from k up to and with `last`, which is ")".
    bool operandList(long k, long last) {
        for (;;) {
            const long n = operand(k);
            if (n == 0)
                return false;
            k += n;
            if (s_[k].op(")"))
                return k == last;
            if (!s_[k].op(","))
                return false;
            ++k;
        }
    }

    // The condition [a, b] when it is one column against constants or binds.
    void condition(long a, long b, Handed &out) {
        used_.clear();
        operands_ = PlainOperands;
        long length = 0, columnAt = a;
        const Token *col = column(a, length);
        bool ok = false;
        if (col) {
            const long k = a + length;
            long n = 0;
            if (compareOp(s_[k])) {
                ok = (n = operand(k + 1)) > 0 && k + n == b;
            } else if (s_[k].word("IS")) {
                const long m = s_[k + 1].word("NOT") ? k + 2 : k + 1;
                ok = s_[m].word("NULL") && m == b;
            } else {
                const long m = s_[k].word("NOT") ? k + 1 : k;
                if (s_[m].word("BETWEEN")) {
                    long n2 = 0;
                    ok = (n = operand(m + 1)) > 0 && s_[m + 1 + n].word("AND") && (n2 = operand(m + 2 + n)) > 0 &&
                         m + 1 + n + n2 == b;
                } else if (s_[m].word("LIKE")) {
                    ok = (n = operand(m + 1)) > 0 && m + n == b;
                } else if (s_[m].word("IN") && s_[m + 1].op("(")) {
                    ok = operandList(m + 2, b);
                }
            }
        } else if (const long n = operand(a); n > 0 && compareOp(s_[a + n])) {
            columnAt = a + n + 1;
            col = column(columnAt, length);
            ok = col && columnAt + length - 1 == b;
        }
        if (!ok)
            return;
        QString text;
        for (long j = a; j <= b; ++j) {
            if (!text.isEmpty())
                text += QLatin1Char(' ');
            if (j == columnAt) {
                text += col->text;
                j += length - 1;
            } else {
                text += s_[j].text;
            }
        }
        out.conditions << text;
        out.columns << col->name().toUpper();
        out.operands.push_back(operands_);
        for (const driver::Bind *b : used_)
            if (std::none_of(out.binds.begin(), out.binds.end(), [b](const driver::Bind &x) { return x.name == b->name; }))
                out.binds.push_back(*b);
    }
};

// An Oracle outer join mark anywhere in the statement.
bool outerJoinMark(const Significant &s) {
    for (long k = 0; k + 2 < s.size(); ++k)
        if (s[k].op("(") && s[k + 1].op("+") && s[k + 2].op(")"))
            return true;
    return false;
}

// The remote table's rows, through its session: those the handed conditions
// select where they compare there as here (comparesAlike; in the table's own
// order), else all of them.
std::unique_ptr<driver::Cursor> remoteRows(LocalSession &remote, const RemoteTable &t, Handed h) {
    const QString all = QStringLiteral("select * from ") + (t.owner.isEmpty() ? t.name : t.owner + QLatin1Char('.') + t.name);
    int rows = 0;
    while (!h.conditions.isEmpty()) {
        std::vector<driver::Bind> binds = h.binds;
        std::unique_ptr<driver::Cursor> cur;
        try {
            cur = remote.execute(all + QStringLiteral(" where ") + h.conditions.join(QStringLiteral(" and ")) +
                                     QStringLiteral(" order by +rowid"),
                                 binds, rows);
        } catch (const EOracleError &) {
            break;  // not a column there, a view without rows in order ...: read whole, which reports a real fault
        }
        Handed kept;
        kept.binds = std::move(h.binds);
        for (qsizetype i = 0; i < h.conditions.size(); ++i)
            for (const driver::Column &col : cur->columns())
                if (col.name.toUpper() == h.columns[i] && comparesAlike(col, h.operands[size_t(i)])) {
                    kept.conditions << h.conditions[i];
                    kept.columns << h.columns[i];
                    kept.operands.push_back(h.operands[size_t(i)]);
                    break;
                }
        if (kept.conditions.size() == h.conditions.size())
            return cur;
        h = std::move(kept);
    }
    std::vector<driver::Bind> none;
    return remote.execute(all, none, rows);
}

// Whether a running statement of the session reads the temporary table.
bool readNow(sqlite3 *db, const QString &table) {
    const QByteArray name = quoted(table).toUtf8();
    for (sqlite3_stmt *st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        if (sqlite3_stmt_busy(st) && std::strstr(sqlite3_sql(st), name.constData()))
            return true;
    return false;
}

} // namespace

// The statements that fill a session's temporary tables, kept prepared: a
// keyed lookup through a link runs them once per row of a loop.
struct LinkTables {
    std::map<QString, Stmt> kept;  // by text
    Stmt &statement(sqlite3 *db, const QString &sql) {
        auto it = kept.find(sql);
        if (it == kept.end())
            return kept.emplace(sql, Stmt(db, sql)).first->second;
        it->second.reset();
        return it->second;
    }
    // Before the table is dropped.
    void forget(const QString &quotedTable) {
        for (auto it = kept.begin(); it != kept.end();)
            it = it->first.contains(quotedTable) ? kept.erase(it) : std::next(it);
    }
};

namespace {

// Fills the session's temporary table of a remote table from its cursor, under
// a name no running statement reads (a loop over the table's rows keeps them
// while a statement in its body reads the table again); returns that name.
QString fillTemporary(LocalSession &c, LocalSession &remote, const RemoteTable &t, driver::Cursor &cur) {
    QString table = t.table;
    for (int n = 2; readNow(c.db(), table); ++n)
        table = t.table + QLatin1Char('#') + QString::number(n);
    const QString name = quoted(table);
    QStringList defs;
    // A CHAR column stays one here, so that it compares blank-padded as over there.
    const auto declared = remote.tableColumns(t.owner, t.name);
    for (const driver::Column &col : cur.columns()) {
        const int i = declared ? declared->index(col.name.toUpper()) : -1;
        const ColumnType *type = i >= 0 ? &declared->types[size_t(i)] : nullptr;
        defs << quoted(col.name) + QLatin1Char(' ') +
                    (type && type->kind == ColumnType::Char && type->length > 0 ? QStringLiteral("CHAR(%1)").arg(type->length)
                                                                               : declaredType(col));
    }
    const QString create = QStringLiteral("CREATE TABLE %1 (%2)").arg(name, defs.join(QStringLiteral(", ")));
    if (!c.linkTables)
        c.linkTables = std::make_shared<LinkTables>();
    LinkTables &kept = *c.linkTables;
    // A table of the same columns is emptied: a new one would make the session prepare its statements again.
    Stmt &have = kept.statement(c.db(), QStringLiteral("select sql from temp.sqlite_master where type='table' and name=?"));
    have.bind(1, table);
    const bool same = have.step() && have.text(0) == create;
    have.reset();
    if (!same) {
        kept.forget(name);
        // The other side's table changed (or is new here): what the session typed
        // and rewrote against the old columns no longer holds.
        c.forgetRewrites(true);
        // Dropping fails while a result of the session still reads the table: then it is emptied.
        if (sqlite3_exec(c.db(), QStringLiteral("drop table if exists temp.%1").arg(name).toUtf8().constData(), nullptr,
                         nullptr, nullptr) == SQLITE_OK)
            exec(c.db(), QStringLiteral("create temp table %1 (%2)").arg(name, defs.join(QStringLiteral(", "))));
    }
    kept.statement(c.db(), QStringLiteral("delete from temp.%1").arg(name)).run();
    QStringList marks;
    for (qsizetype i = 0; i < defs.size(); ++i)
        marks << QStringLiteral("?");
    Stmt &ins = kept.statement(c.db(), QStringLiteral("insert into temp.%1 values (%2)").arg(name, marks.join(QLatin1Char(','))));
    const int n = int(defs.size());
    int rows = 0;
    while (cur.next()) {
        for (int i = 0; i < n; ++i) {
            QVariant v = cur.value(i);
            if (v.typeId() == QMetaType::QDateTime)
                v = encodeDate(v.toDateTime());
            ins.bind(i + 1, v);
        }
        ins.run();
        ins.reset();
        ++rows;
    }
    noteLinkRows(rows);
    return table;
}

} // namespace

void localizeRemoteTables(LocalSession &c, std::vector<Token> &tokens, const std::vector<driver::Bind> &binds) {
    if (!hasAt(tokens))
        return;
    const std::vector<LinkRef> refs = linkRefs(tokens);
    if (refs.empty())
        return;
    const Significant sig(tokens);
    const bool marked = outerJoinMark(sig);
    QHash<QString, int> named;  // times each table is named
    for (const LinkRef &r : refs)
        ++named[r.table.table];
    QHash<QString, QString> held;  // remote table -> the temporary table of its rows
    for (const LinkRef &r : refs) {
        const RemoteTable &t = r.table;
        // f@dw(...) or f@dw in an expression is a call over the link, not a table
        const Token &before = sig[long(r.sigFirst) - 1];
        if (sig[long(r.sigLast) + 1].op("(") ||
            !(anyWord(before, {"FROM", "JOIN", "INTO", "UPDATE", "TABLE", "USING"}) || before.op(",")))
            c.fail(3001, unservedMessage(unservedWhat("REMOTE CALL")), t.pos);
        if (held.contains(t.table))
            continue;
        // a table named twice would need the rows of both conditions: read whole
        Handed handed;
        if (!marked && named.value(t.table) == 1)
            handed = ConditionFinder(sig, binds).find(long(r.sigFirst), long(r.sigLast), t.name);
        LocalSession &remote = linkSession(c, t.link, t.pos);
        std::unique_ptr<driver::Cursor> cur;
        try {
            cur = remoteRows(remote, t, std::move(handed));
        } catch (const EOracleError &e) {
            raiseThroughLink(t.link, e.ErrorCode(), e.Message());
        }
        held.insert(t.table, fillTemporary(c, remote, t, *cur));
    }
    // from the end, so the indices before stay valid
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
        const int pos = tokens[it->first].pos;
        size_t next = it->last + 1;
        while (next < tokens.size() && tokens[next].blank())
            ++next;
        const bool aliased = next < tokens.size() && isName(tokens[next]) && !clauseWord(tokens[next]);
        std::vector<Token> with{Token{Token::Quoted, pos, quoted(held.value(it->table.table))}};
        if (!aliased) {
            with.push_back(Token{Token::Space, pos, QStringLiteral(" ")});
            with.push_back(Token{Token::Quoted, pos, quoted(it->table.name)});
        }
        tokens.erase(tokens.begin() + long(it->first), tokens.begin() + long(it->last) + 1);
        tokens.insert(tokens.begin() + long(it->first), with.begin(), with.end());
    }
}

bool runRemoteDml(LocalSession &c, const std::vector<Token> &tokens, std::vector<driver::Bind> &binds, int &rows) {
    if (!hasAt(tokens))
        return false;
    const std::vector<LinkRef> refs = linkRefs(tokens);
    const std::vector<Token> sig = significant(tokens);
    const size_t target = (sig.size() > 1 && (sig[1].word("INTO") || sig[1].word("FROM"))) ? 2 : 1;
    if (refs.empty() || sig.size() <= target || refs.front().table.pos != sig[target].pos)
        return false;
    const QString link = refs.front().table.link;
    QString text;
    for (size_t i = 0; i < tokens.size(); ++i) {
        bool skip = false;
        for (const LinkRef &r : refs)
            skip |= i >= r.at && i <= r.last && r.table.link == link;
        if (!skip)
            text += tokens[i].text;
    }
    LocalSession &remote = linkSession(c, link, refs.front().table.pos);
    try {
        remote.execute(text, binds, rows);
    } catch (const EOracleError &e) {
        raiseThroughLink(link, e.ErrorCode(), e.Message());
    }
    return true;
}

void closeLink(LocalSession &c, const std::vector<Token> &sig) {
    size_t k = 5;  // ALTER SESSION CLOSE DATABASE LINK
    const int namePos = k < sig.size() ? sig[k].pos : -1;
    const QString name = linkName(sig, k);
    auto it = c.linkSessions.find(name);
    if (it == c.linkSessions.end())
        c.fail(2081, QStringLiteral("database link is not open"), namePos);
    if (it->second->inTransaction())
        c.fail(2080, QStringLiteral("database link is in use"), namePos);
    c.linkSessions.erase(it);
}

// CREATE [SHARED] [PUBLIC] DATABASE LINK name CONNECT TO user IDENTIFIED BY pw USING 'db'
// DROP [PUBLIC] DATABASE LINK name
void linkDdl(LocalSession &c, const std::vector<Token> &sig) {
    size_t k = 1;
    if (sig[k].word("SHARED"))
        ++k;
    const bool isPublic = sig[k].word("PUBLIC");
    if (isPublic)
        ++k;
    k += 2;  // DATABASE LINK
    const int namePos = k < sig.size() ? sig[k].pos : -1;
    const QString name = linkName(sig, k);
    if (name.isEmpty())
        c.fail(2010, QStringLiteral("missing host connect string"), namePos);
    const QString owner = isPublic ? QStringLiteral("PUBLIC") : c.user();
    if (sig[0].word("DROP")) {
        if (c.linkSessions.count(name))
            c.fail(2018, QStringLiteral("database link of same name has an open connection"), namePos);
        if (isPublic)
            requirePrivilege(c, QStringLiteral("DROP PUBLIC DATABASE LINK"), sig[0].pos);
        Stmt d(c.catalog(), QStringLiteral("delete from db_links where owner=? and db_link=?"));
        d.bind(1, owner).bind(2, name);
        d.run();
        if (sqlite3_changes(c.catalog()) == 0)
            c.fail(2024, QStringLiteral("database link not found"), namePos);
        return;
    }
    requirePrivilege(c, isPublic ? QStringLiteral("CREATE PUBLIC DATABASE LINK") : QStringLiteral("CREATE DATABASE LINK"),
                     sig[0].pos);
    QString user, password, host;
    for (; k < sig.size(); ++k) {
        if (sig[k].word("CONNECT") && k + 2 < sig.size() && sig[k + 1].word("TO")) {
            if (sig[k + 2].word("CURRENT_USER"))
                c.fail(3001, QStringLiteral("unimplemented feature: a link that connects as the current user is not "
                                            "supported by the local database"), sig[k + 2].pos);
            user = sig[k + 2].name().toUpper();
            k += 2;
        } else if (sig[k].word("IDENTIFIED") && k + 2 < sig.size() && sig[k + 1].word("BY")) {
            password = unquoted(sig[k + 2]);
            k += 2;
        } else if (sig[k].word("USING") && k + 1 < sig.size() && sig[k + 1].is(Token::String)) {
            host = unquoted(sig[k + 1]);
            ++k;
        } else {
            c.fail(933, QStringLiteral("SQL command not properly ended"), sig[k].pos);
        }
    }
    if (user.isEmpty())
        c.fail(3001, QStringLiteral("unimplemented feature: a link without CONNECT TO is not supported by the local "
                                    "database"), namePos);
    if (password.isEmpty())
        c.fail(988, QStringLiteral("missing or invalid password(s)"));
    if (host.isEmpty())
        c.fail(2010, QStringLiteral("missing host connect string"));
    Stmt ins(c.catalog(), QStringLiteral("insert or ignore into db_links(owner, db_link, username, password, host, created) "
                                         "values(?,?,?,?,?,?)"));
    ins.bind(1, owner).bind(2, name).bind(3, user).bind(4, password).bind(5, host).bind(6, toDays(QDateTime::currentDateTime()));
    ins.run();
    if (sqlite3_changes(c.catalog()) == 0)
        c.fail(2011, QStringLiteral("duplicate database link name"), namePos);
}

} // namespace vesk::db::local
