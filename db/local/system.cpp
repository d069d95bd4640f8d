// Parameters, sessions and system privileges of a local database.
#include "db/local/system.h"

#include "db/local/session.h"
#include "db/local/rights.h"
#include "db/local/sqlite.h"

#include <QFileInfo>
#include <QSet>
#include <map>
#include <mutex>

namespace vesk::db::local {

namespace {

// One row of the built-in parameter table. A row in the catalog's parameters table overrides
// value. The range is read for type 3 alone, so min and max stay 0 for booleans and strings.
struct Default {
    const char *name;
    int type;
    const char *value;  // "@db" stands for the database's name
    const char *description;
    qlonglong min = 0, max = 0;  // integers: the allowed range
};

// What the tools read of an instance. log_archive_start and
// standby_archive_dest keep the values of an instance that does not archive.
const Default defaults[] = {
    {"db_name", 2, "@db", "database name specified in CREATE DATABASE"},
    {"compatible", 2, "19.0.0", "Database will be completely compatible with this software version"},
    {"nls_language", 2, "AMERICAN", "NLS language name"},
    {"nls_territory", 2, "AMERICA", "NLS territory name"},
    {"nls_date_format", 2, "DD.MM.YYYY", "NLS Oracle date format"},
    {"open_cursors", 3, "300", "max # cursors per session", 0, 65535},
    {"processes", 3, "300", "user processes", 6, 20000},
    {"sessions", 3, "472", "user and system sessions", 1, 65536},
    {"undo_management", 2, "AUTO", "instance runs in SMU mode if TRUE, else in RBU mode"},
    {"job_queue_processes", 3, "10", "maximum number of job queue slave processes", 0, 4000},
    {"db_block_size", 3, "8192", "Size of database block in bytes", 2048, 32768},
    {"utl_file_dir", 2, "", "utl_file accessible directories list"},
    {"log_archive_start", 1, "FALSE", "start archival process on SGA initialization"},
    {"standby_archive_dest", 2, "%ORACLE_HOME%\\RDBMS", "standby database archivelog destination text string"},
};

// The comparison is case-sensitive and the table is in lower case, so the name must be lowered
// first, as setParameter() does. The result points into the static table and stays valid; an
// unknown name gives nullptr.
const Default *findDefault(const QString &name) {
    for (const Default &d : defaults)
        if (name == QLatin1String(d.name))
            return &d;
    return nullptr;
}

// For a database in /data/sales the "@db" entry gives SALES: the last part of the folder path, in
// upper case.
QString defaultValue(const Default &d, const QString &folder) {
    return qstrcmp(d.value, "@db") == 0 ? QFileInfo(folder).fileName().toUpper() : QString::fromLatin1(d.value);
}

// Guards liveSessions(). The map is keyed by folder and sid together, so the same sid may occur in
// two databases. It holds plain pointers and owns no session.
std::mutex sessionsMutex;
std::map<std::pair<QString, int>, LocalSession *> &liveSessions() {
    static std::map<std::pair<QString, int>, LocalSession *> m;
    return m;
}

// Callers carry on after a failed check as if it had passed, so fail() has to throw and not
// return.
[[noreturn]] void refuse(LocalSession &c, int code, const QString &text, const Token &at) { c.fail(code, text, at.pos); }

// Strips the quotes of a string token and halves doubled ones: 'it''s' becomes it's. Other tokens
// come back as written.
QString literal(const Token &t) {
    if (t.is(Token::String))
        return t.text.mid(1, t.text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return t.text;
}

// Parses and checks the whole statement before the one write at the end, so a refused statement
// leaves the stored value as it was.
void setParameter(LocalSession &c, const std::vector<Token> &sig) {
    // ALTER SYSTEM SET name = value [, value ...] [COMMENT = '...'] [SCOPE = ...] [SID = '...']
    size_t k = 3;
    // Past the end this yields an empty blank token, so looking ahead in a short statement fails
    // the test instead of reading out of range.
    auto at = [&](size_t i) -> const Token & {
        static const Token none{Token::Space, 0, QString()};
        return i < sig.size() ? sig[i] : none;
    };
    if (!(at(k).is(Token::Ident) || at(k).is(Token::Quoted)))
        refuse(c, 2065, QStringLiteral("illegal option for ALTER SYSTEM"), at(k));
    const Token &nameToken = at(k);
    const QString name = nameToken.name().toLower();
    const Default *d = findDefault(name);
    if (!d)
        refuse(c, 2065, QStringLiteral("illegal option for ALTER SYSTEM"), nameToken);
    if (!at(k + 1).op("="))
        refuse(c, 922, QStringLiteral("missing or invalid option"), at(k + 1));
    k += 2;
    QStringList values;
    // Kept as the error position for a bad value, which is found out only after the whole
    // statement has been read.
    const Token &first = at(k);
    // Collects the values up to the first option word: = 'a', 'b' SCOPE = BOTH gives a and b and
    // stops at SCOPE.
    for (; k < sig.size(); ++k) {
        const Token &t = at(k);
        if (t.word("COMMENT") || t.word("SCOPE") || t.word("SID") || t.word("DEFERRED"))
            break;
        if (t.op(","))
            continue;
        if (!(t.is(Token::String) || t.is(Token::Number) || t.is(Token::Ident)))
            refuse(c, 922, QStringLiteral("missing or invalid option"), t);
        values << literal(t);
    }
    if (values.isEmpty())
        refuse(c, 922, QStringLiteral("missing or invalid option"), first);
    // The options are checked for form and then dropped; the stored value is the same whatever
    // SCOPE, SID or COMMENT says.
    for (; k < sig.size(); ++k) {
        const Token &t = at(k);
        if (t.word("DEFERRED"))
            continue;
        if (!(t.word("COMMENT") || t.word("SCOPE") || t.word("SID")) || !at(k + 1).op("="))
            refuse(c, 922, QStringLiteral("missing or invalid option"), t);
        const Token &v = at(k + 2);
        if (t.word("SCOPE") && !(v.word("MEMORY") || v.word("SPFILE") || v.word("BOTH")))
            refuse(c, 922, QStringLiteral("missing or invalid option"), v);
        if (!(v.is(Token::String) || v.is(Token::Ident)))
            refuse(c, 922, QStringLiteral("missing or invalid option"), v);
        // Together with the loop's own step this passes the option word, the equals sign and the
        // value.
        k += 2;
    }
    QString value = values.join(QStringLiteral(", "));
    if (d->type == 3) {
        bool ok = false;
        // A list of several values leaves ok false and is refused like text that is no number.
        // With open_cursors, 65535 passes and 65536 fails; 0300 is stored as 300.
        qlonglong n = values.size() == 1 ? values[0].toLongLong(&ok) : 0;
        if (!ok || n < d->min || n > d->max)
            refuse(c, 68, QStringLiteral("invalid value %1 for parameter %2, must be between %3 and %4")
                              .arg(value, name).arg(d->min).arg(d->max), first);
        value = QString::number(n);
    } else if (d->type == 1) {
        value = value.toUpper();
        if (value != QLatin1String("TRUE") && value != QLatin1String("FALSE"))
            refuse(c, 96, QStringLiteral("invalid value %1 for parameter %2, must be from among TRUE, FALSE")
                              .arg(value, name), first);
    } else if (name == QLatin1String("db_name") || name == QLatin1String("compatible") ||
               name == QLatin1String("db_block_size")) {
        // Comes after the values and options are parsed, so a malformed statement gets its syntax
        // error before this one.
        refuse(c, 2095, QStringLiteral("specified initialization parameter cannot be modified"), nameToken);
    }
    // The row's existence is what makes parameters() report the value as changed, even when it
    // equals the default.
    Stmt u(c.catalog(), QStringLiteral("insert or replace into parameters(name, value) values(?, ?)"));
    u.bind(1, name).bind(2, value);
    u.run();
}

// Reaches the session in two ways: the mark in the catalog row can be read by other processes, and
// a session of this process is also told directly through liveSessions().
void killSession(LocalSession &c, const std::vector<Token> &sig) {
    // ALTER SYSTEM KILL SESSION 'sid,serial#' [IMMEDIATE]
    const Token &spec = sig.size() > 4 ? sig[4] : sig.back();
    if (sig.size() < 5 || !spec.is(Token::String))
        refuse(c, 922, QStringLiteral("missing or invalid option"), spec);
    const QStringList parts = literal(spec).split(QLatin1Char(','));
    // value() gives an empty string for a part that is not there, which fails the conversion. '12,
    // 345' gives sid 12 and serial 345.
    bool okSid = false, okSerial = false;
    int sid = parts.value(0).trimmed().toInt(&okSid);
    int serial = parts.value(1).trimmed().toInt(&okSerial);
    if (parts.size() < 2 || !okSid || !okSerial)
        refuse(c, 26, QStringLiteral("missing or invalid session ID"), spec);
    // Rows of ended processes go first, so a session that died with its process is reported as not
    // existing instead of being marked as killed.
    cleanDeadSessions(c.catalog());
    Stmt q(c.catalog(), QStringLiteral("select 1 from sessions where sid=? and serial=?"));
    q.bind(1, sid).bind(2, serial);
    if (!q.step())
        refuse(c, 30, QStringLiteral("User session ID does not exist."), spec);
    q.reset();
    // Tested after the lookup, so the own sid with a wrong serial is an unknown session, not the
    // current one.
    if (sid == c.sessionId())
        refuse(c, 27, QStringLiteral("cannot kill current session"), spec);
    Stmt u(c.catalog(), QStringLiteral("update sessions set killed=1, status='KILLED' where sid=?"));
    u.bind(1, sid);
    u.run();
    // The lock is held across kill(), so the session cannot finish unregistering while its pointer
    // is in use. The mutex is not recursive: kill() must not register or unregister a session.
    std::lock_guard l(sessionsMutex);
    auto it = liveSessions().find({c.folder(), sid});
    if (it != liveSessions().end())
        it->second->kill();
}

} // namespace

// Lays the stored rows over the built-in table. The result has the table's order, and a stored
// name that the table lacks is left out.
std::vector<Parameter> parameters(sqlite3 *cat, const QString &folder) {
    QHash<QString, QString> set;
    Stmt q(cat, QStringLiteral("select name, value from parameters"));
    while (q.step())
        set.insert(q.text(0), q.text(1));
    std::vector<Parameter> out;
    for (const Default &d : defaults) {
        const QString name = QString::fromLatin1(d.name);
        const bool changed = set.contains(name);
        out.push_back({name, d.type, changed ? set.value(name) : defaultValue(d, folder), !changed,
                       QString::fromLatin1(d.description)});
    }
    return out;
}

// Follows the same precedence as parameters(): the stored row first, then the built-in value. An
// unknown name gives a null string.
QString parameter(sqlite3 *cat, const QString &folder, const QString &name) {
    Stmt q(cat, QStringLiteral("select value from parameters where name=?"));
    q.bind(1, name);
    if (q.step())
        return q.text(0);
    const Default *d = findDefault(name);
    return d ? defaultValue(*d, folder) : QString();
}

// Expects the significant tokens, with ALTER and SYSTEM as the first two. The privilege is tested
// before the rest is looked at, so a user without it gets ORA-01031 for any form of the statement.
void alterSystem(LocalSession &c, const std::vector<Token> &sig) {
    const Token &verb = sig.size() > 2 ? sig[2] : sig.back();
    if (!hasSysPrivilege(c, QStringLiteral("ALTER SYSTEM")))
        refuse(c, 1031, QStringLiteral("insufficient privileges"), sig[0]);
    if (verb.word("SET")) {
        setParameter(c, sig);
        return;
    }
    if (verb.word("KILL") && sig.size() > 3 && sig[3].word("SESSION")) {
        killSession(c, sig);
        return;
    }
    c.fail(3001, QStringLiteral("unimplemented feature: ALTER SYSTEM %1 is not supported by the local database")
                     .arg(verb.upper()), verb.pos);
}

// The session needs its folder and sid before this call and must keep them until
// unregisterSession(), which looks it up by the same pair. A second session with that pair
// replaces the entry.
void registerSession(LocalSession *c) {
    std::lock_guard l(sessionsMutex);
    liveSessions()[{c->folder(), c->sessionId()}] = c;
}

void unregisterSession(LocalSession *c) {
    std::lock_guard l(sessionsMutex);
    auto it = liveSessions().find({c->folder(), c->sessionId()});
    // The entry is removed only while it still points to this session, so one registered later
    // under the same pair stays reachable.
    if (it != liveSessions().end() && it->second == c)
        liveSessions().erase(it);
}

// A sid that belongs to another process is not in the map and gives false.
bool sessionActive(const QString &folder, int sid) {
    std::lock_guard l(sessionsMutex);
    auto it = liveSessions().find({folder, sid});
    return it != liveSessions().end() && it->second->busy();
}

// Takes a process as gone when Linux shows no /proc entry for its id. The ids are collected first
// and deleted afterwards, so the table does not change under the running query.
void cleanDeadSessions(sqlite3 *cat) {
    Stmt q(cat, QStringLiteral("select distinct pid from sessions"));
    QList<qlonglong> dead;
    while (q.step())
        if (!QFileInfo::exists(QStringLiteral("/proc/%1").arg(q.integer(0))))
            dead << q.integer(0);
    q.reset();
    for (qlonglong pid : dead) {
        Stmt d(cat, QStringLiteral("delete from sessions where pid=?"));
        d.bind(1, pid);
        d.run();
    }
}

} // namespace vesk::db::local
