// Database links of the local database.
#include "db/local/links.h"

#include "db/local/catalog.h"
#include "db/local/connection.h"
#include "db/local/local.h"
#include "db/local/rights.h"
#include "db/local/sqlite.h"

#include <QSet>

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
bool findLink(LocalConnection &c, const QString &link, LinkRow &row) {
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

LocalConnection &linkSession(LocalConnection &c, const QString &link, int offset) {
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
    std::unique_ptr<LocalConnection> remote;
    try {
        remote = std::make_unique<LocalConnection>(folder, row.user, row.password, driver::ConnectMode::Normal);
    } catch (const EOracleError &e) {
        raiseThroughLink(key, e.ErrorCode(), e.Message());
    }
    return *c.linkSessions.emplace(key, std::move(remote)).first->second;
}

namespace {

bool isName(const Token &t) { return t.is(Token::Ident) || t.is(Token::Quoted); }

// Words that end a table reference where an alias could stand.
bool clauseWord(const Token &t) {
    static const QSet<QString> words{
        QStringLiteral("WHERE"), QStringLiteral("GROUP"), QStringLiteral("ORDER"), QStringLiteral("HAVING"),
        QStringLiteral("UNION"), QStringLiteral("MINUS"), QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"),
        QStringLiteral("CONNECT"), QStringLiteral("START"), QStringLiteral("JOIN"), QStringLiteral("INNER"),
        QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("FULL"), QStringLiteral("CROSS"),
        QStringLiteral("NATURAL"), QStringLiteral("ON"), QStringLiteral("USING"), QStringLiteral("FOR"),
        QStringLiteral("SET"), QStringLiteral("VALUES"), QStringLiteral("RETURNING"), QStringLiteral("WITH"),
        QStringLiteral("INTO"), QStringLiteral("SELECT"), QStringLiteral("LOOP"), QStringLiteral("THEN")};
    return t.is(Token::Ident) && words.contains(t.upper());
}

struct LinkRef {
    size_t first, at, last;  // token indices: the name (or owner), "@", the link's last word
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
        size_t j = k + 1;
        r.table.link = tokens[s[j]].name().toUpper();
        while (j + 2 < s.size() && tokens[s[j + 1]].op(".") && isName(tokens[s[j + 2]])) {
            r.table.link += QLatin1Char('.') + tokens[s[j + 2]].name().toUpper();
            j += 2;
        }
        r.last = s[j];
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

} // namespace

std::vector<RemoteTable> localizeRemoteTables(std::vector<Token> &tokens) {
    std::vector<RemoteTable> out;
    if (!hasAt(tokens))
        return out;
    const std::vector<LinkRef> refs = linkRefs(tokens);
    // from the end, so the indices before stay valid
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
        const int pos = tokens[it->first].pos;
        size_t next = it->last + 1;
        while (next < tokens.size() && tokens[next].blank())
            ++next;
        const bool aliased = next < tokens.size() && isName(tokens[next]) && !clauseWord(tokens[next]);
        std::vector<Token> with{Token{Token::Quoted, pos, quoted(it->table.table)}};
        if (!aliased) {
            with.push_back(Token{Token::Space, pos, QStringLiteral(" ")});
            with.push_back(Token{Token::Quoted, pos, quoted(it->table.name)});
        }
        tokens.erase(tokens.begin() + long(it->first), tokens.begin() + long(it->last) + 1);
        tokens.insert(tokens.begin() + long(it->first), with.begin(), with.end());
        out.insert(out.begin(), it->table);
    }
    return out;
}

void fetchRemoteTables(LocalConnection &c, const std::vector<RemoteTable> &tables) {
    QSet<QString> done;
    for (const RemoteTable &t : tables) {
        if (done.contains(t.table))
            continue;
        done.insert(t.table);
        LocalConnection &remote = linkSession(c, t.link, t.pos);
        std::vector<driver::Bind> none;
        int rows = 0;
        std::unique_ptr<driver::Cursor> cur;
        try {
            cur = remote.execute(QStringLiteral("select * from %1").arg(t.owner.isEmpty() ? t.name : t.owner + QLatin1Char('.') + t.name),
                                 none, rows);
        } catch (const EOracleError &e) {
            raiseThroughLink(t.link, e.ErrorCode(), e.Message());
        }
        QStringList defs;
        for (const driver::Column &col : cur->columns())
            defs << quoted(col.name) + QLatin1Char(' ') + declaredType(col);
        // Dropping fails while a result of the session still reads the table: then it is emptied.
        if (sqlite3_exec(c.db(), QStringLiteral("drop table if exists temp.%1").arg(quoted(t.table)).toUtf8().constData(),
                         nullptr, nullptr, nullptr) == SQLITE_OK)
            exec(c.db(), QStringLiteral("create temp table %1 (%2)").arg(quoted(t.table), defs.join(QStringLiteral(", "))));
        else
            exec(c.db(), QStringLiteral("delete from temp.%1").arg(quoted(t.table)));
        QStringList marks;
        for (int i = 0; i < defs.size(); ++i)
            marks << QStringLiteral("?");
        Stmt ins(c.db(), QStringLiteral("insert into temp.%1 values (%2)").arg(quoted(t.table), marks.join(QLatin1Char(','))));
        const int n = int(defs.size());
        while (cur->next()) {
            for (int i = 0; i < n; ++i) {
                QVariant v = cur->value(i);
                if (v.typeId() == QMetaType::QDateTime)
                    v = toDays(v.toDateTime());
                ins.bind(i + 1, v);
            }
            ins.run();
            ins.reset();
        }
    }
}

bool runRemoteDml(LocalConnection &c, const std::vector<Token> &tokens, std::vector<driver::Bind> &binds, int &rows) {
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
    LocalConnection &remote = linkSession(c, link, refs.front().table.pos);
    try {
        remote.execute(text, binds, rows);
    } catch (const EOracleError &e) {
        raiseThroughLink(link, e.ErrorCode(), e.Message());
    }
    return true;
}

void closeLink(LocalConnection &c, const std::vector<Token> &sig) {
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
void linkDdl(LocalConnection &c, const std::vector<Token> &sig) {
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
