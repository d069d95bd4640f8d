// Users, roles and rights of the local database.
#include "db/local/rights.h"

#include "db/local/catalog.h"
#include "db/local/session.h"
#include "db/local/local.h"
#include "db/local/registry.h"
#include "db/local/rewriter.h"
#include "db/local/sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>

namespace vesk::db::local {

namespace {

// Built once on first use and shared afterwards. Names are upper case with single spaces, the form
// parseGrant gives a privilege, so the lookup in grantSystem is a plain string match.
const QSet<QString> &systemPrivileges() {
    static const QSet<QString> p = [] {
        QSet<QString> s;
        for (const char *n :
             {"CREATE SESSION", "ALTER SESSION", "RESTRICTED SESSION", "CREATE TABLE", "CREATE ANY TABLE",
              "ALTER ANY TABLE", "DROP ANY TABLE", "SELECT ANY TABLE", "INSERT ANY TABLE", "UPDATE ANY TABLE",
              "DELETE ANY TABLE", "LOCK ANY TABLE", "COMMENT ANY TABLE", "FLASHBACK ANY TABLE", "CREATE VIEW",
              "CREATE ANY VIEW", "DROP ANY VIEW", "CREATE SEQUENCE", "CREATE ANY SEQUENCE", "ALTER ANY SEQUENCE",
              "DROP ANY SEQUENCE", "SELECT ANY SEQUENCE", "CREATE PROCEDURE", "CREATE ANY PROCEDURE",
              "ALTER ANY PROCEDURE", "DROP ANY PROCEDURE", "EXECUTE ANY PROCEDURE", "CREATE TRIGGER",
              "CREATE ANY TRIGGER", "ALTER ANY TRIGGER", "DROP ANY TRIGGER", "CREATE TYPE", "CREATE ANY TYPE",
              "EXECUTE ANY TYPE", "CREATE SYNONYM", "CREATE ANY SYNONYM", "DROP ANY SYNONYM",
              "CREATE PUBLIC SYNONYM", "DROP PUBLIC SYNONYM", "CREATE DATABASE LINK", "CREATE PUBLIC DATABASE LINK",
              "DROP PUBLIC DATABASE LINK", "CREATE ANY INDEX", "ALTER ANY INDEX", "DROP ANY INDEX", "ANALYZE ANY",
              "CREATE USER", "ALTER USER", "DROP USER", "BECOME USER", "CREATE ROLE", "ALTER ANY ROLE",
              "DROP ANY ROLE", "GRANT ANY ROLE", "GRANT ANY PRIVILEGE", "GRANT ANY OBJECT PRIVILEGE",
              "SELECT ANY DICTIONARY", "UNLIMITED TABLESPACE", "CREATE TABLESPACE", "ALTER TABLESPACE",
              "DROP TABLESPACE", "MANAGE TABLESPACE", "ALTER SYSTEM", "ALTER DATABASE", "AUDIT ANY", "AUDIT SYSTEM",
              "CREATE ROLLBACK SEGMENT", "ALTER ROLLBACK SEGMENT", "DROP ROLLBACK SEGMENT", "CREATE JOB",
              "CREATE ANY JOB", "MANAGE SCHEDULER", "CREATE MATERIALIZED VIEW", "CREATE ANY MATERIALIZED VIEW",
              "CREATE ANY DIRECTORY", "DROP ANY DIRECTORY", "DEBUG CONNECT SESSION", "DEBUG ANY PROCEDURE",
              "QUERY REWRITE", "GLOBAL QUERY REWRITE", "RESUMABLE", "EXEMPT ACCESS POLICY",
              "ADMINISTER DATABASE TRIGGER", "SYSDBA", "SYSOPER"})
            s.insert(QLatin1String(n));
        return s;
    }();
    return p;
}

// The statement must have exactly one placeholder, for the name. The first row decides, so the
// selected value is irrelevant.
bool exists(sqlite3 *cat, const char *sql, const QString &name) {
    Stmt q(cat, QString::fromLatin1(sql));
    q.bind(1, name);
    return q.step();
}
bool userExists(sqlite3 *cat, const QString &name) { return exists(cat, "select 1 from users where username=?", name); }
bool roleExists(sqlite3 *cat, const QString &name) { return exists(cat, "select 1 from roles where role=?", name); }

// Builds the text for an SQL IN (...) list, where the number of names varies and fixed
// placeholders will not do. Quotes inside a name are doubled: O'NEIL becomes 'O''NEIL'. The
// callers pass the result of granteesOf, which holds at least the user and PUBLIC, so the list is
// not empty.
QString inList(const QSet<QString> &names) {
    QStringList q;
    for (const QString &n : names)
        q << QLatin1Char('\'') + QString(n).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    return q.join(QLatin1Char(','));
}

// One grant: a row of tab_privs, sys_privs or role_privs named by its key columns.
struct GrantRow {
    // Table and column names go into the SQL text as they are, so they have to be literals from
    // the code. The values beside them are bound.
    const char *table;
    std::vector<std::pair<const char *, QString>> key;
    const char *optionColumn;  // grantable / admin_option
    QString grantor;           // tab_privs only
};

// Grants or revokes one row; a revoke tells whether there was a row to take.
bool apply(sqlite3 *cat, const GrantRow &g, bool grant, bool option) {
    // A grant is a delete followed by an insert, so granting twice leaves one row and the later
    // option wins: a SELECT first given WITH GRANT OPTION and then without it ends up as NO. A
    // revoke stops after the delete.
    QStringList where, cols;
    for (const auto &k : g.key) {
        where << QLatin1String(k.first) + QStringLiteral("=?");
        cols << QLatin1String(k.first);
    }
    Stmt d(cat, QStringLiteral("delete from %1 where %2").arg(QLatin1String(g.table), where.join(QStringLiteral(" and "))));
    int i = 0;
    for (const auto &k : g.key)
        d.bind(++i, k.second);
    d.run();
    // sqlite3_changes reports the last finished write on the connection, so it has to be read
    // before the insert runs.
    const bool had = sqlite3_changes(cat) > 0;
    if (!grant)
        return had;
    // Column order is key columns, option, grantor, and the binds below follow the same order. For
    // tab_privs that makes six: grantee, owner, table_name, privilege, grantable, grantor. An
    // empty grantor leaves its column out, as role_privs and sys_privs rows do.
    cols << QLatin1String(g.optionColumn);
    if (!g.grantor.isEmpty())
        cols << QStringLiteral("grantor");
    QStringList marks;
    for (int m = 0; m < cols.size(); ++m)
        marks << QStringLiteral("?");
    Stmt ins(cat, QStringLiteral("insert into %1(%2) values(%3)")
                      .arg(QLatin1String(g.table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    i = 0;
    for (const auto &k : g.key)
        ins.bind(++i, k.second);
    ins.bind(++i, option ? QStringLiteral("YES") : QStringLiteral("NO"));
    if (!g.grantor.isEmpty())
        ins.bind(++i, g.grantor);
    ins.run();
    return true;
}

// Kind of a stored object for its privileges; empty when owner has no such object.
QString objectKind(LocalSession &c, const QString &owner, const QString &object) {
    {
        // Three places are asked in turn: the catalog, the registered functions and packages, then
        // the tables and views in the owner's own file. Indexes and package bodies are left out,
        // so a package is found by its PACKAGE row and not by its body.
        Stmt o(c.catalog(), QStringLiteral("select object_type from objects where owner=? and object_name=? "
                                           "and object_type not in ('INDEX', 'PACKAGE BODY') union all "
                                           "select 'SEQUENCE' from sequences where owner=? and name=?"));
        o.bind(1, owner).bind(2, object).bind(3, owner).bind(4, object);
        if (o.step())
            return o.text(0);
    }
    // Every name under SYS counts as a package here, whether registered or not. A registered name
    // is accepted under another owner too, both as OWNER.OBJECT and as OBJECT alone.
    if (owner == QLatin1String("SYS") || isRegistered(owner + QLatin1Char('.') + object) || isRegistered(object) ||
        isRegisteredPackage(object))
        return QStringLiteral("PACKAGE");
    const QString path = schemaFile(c.folder(), owner);
    if (!QFileInfo::exists(path))
        return {};
    sqlite3 *db = nullptr;
    // Opened read-only, so looking up a name cannot create or change the schema file. SQLite may
    // hand back a handle even when opening fails, which is why the closer takes it before rc is
    // tested.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    DbCloser closer{db};
    if (rc != SQLITE_OK)
        return {};
    // Waits up to five seconds if another connection holds a lock on the file.
    sqlite3_busy_timeout(db, 5000);
    Stmt t(db, QStringLiteral("select upper(type) from sqlite_master where type in ('table','view') and upper(name)=?"));
    t.bind(1, object);
    return t.step() ? t.text(0) : QString();
}

QStringList allPrivilegesOf(const QString &kind) {
    if (kind == QLatin1String("DIRECTORY"))
        return {QStringLiteral("READ"), QStringLiteral("WRITE")};
    if (kind == QLatin1String("SEQUENCE"))
        return {QStringLiteral("SELECT"), QStringLiteral("ALTER")};
    if (kind == QLatin1String("PROCEDURE") || kind == QLatin1String("FUNCTION") || kind == QLatin1String("PACKAGE") ||
        kind == QLatin1String("TYPE"))
        return {QStringLiteral("EXECUTE")};
    // Tables and views end here, as does any other kind not named above.
    return {QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
}

// The ANY privilege that stands in for an object privilege.
QString anyPrivilege(const QString &privilege) {
    // EXECUTE is the odd one out because its ANY form names procedures. The others follow one
    // pattern: SELECT becomes SELECT ANY TABLE, DELETE becomes DELETE ANY TABLE.
    if (privilege == QLatin1String("EXECUTE"))
        return QStringLiteral("EXECUTE ANY PROCEDURE");
    return privilege + QStringLiteral(" ANY TABLE");
}

// Object privileges the session holds on owner.object.
QSet<QString> objectPrivileges(LocalSession &c, const QString &owner, const QString &object, bool grantableOnly) {
    // Counts grants made to the user, to PUBLIC and to roles held directly or through other roles.
    // With grantableOnly, a privilege held without the grant option is left out, which is what
    // checkMayGrant needs.
    Stmt q(c.catalog(), QStringLiteral("select privilege from tab_privs where owner=? and table_name=? and grantee in (%1)%2")
                            .arg(inList(granteesOf(c.catalog(), c.rightsUser())),
                                 grantableOnly ? QStringLiteral(" and grantable='YES'") : QString()));
    q.bind(1, owner).bind(2, object);
    QSet<QString> out;
    while (q.step())
        out.insert(q.text(0));
    return out;
}

// Whether the session may pass a grant of `what` on.
void checkMayGrant(LocalSession &c, const QString &owner, const QString &object, const QString &privilege) {
    // One of three things is enough: owning the object, holding GRANT ANY OBJECT PRIVILEGE, or
    // holding this very privilege with the grant option.
    if (owner == c.user() || hasSysPrivilege(c, QStringLiteral("GRANT ANY OBJECT PRIVILEGE")) ||
        objectPrivileges(c, owner, object, true).contains(privilege))
        return;
    // Code 1031 admits that the object exists, so it goes to sessions that may see it. Others get
    // 942, as if there were no such object. This code counts on c.fail not returning.
    if (maySee(c, owner, object))
        c.fail(1031, QStringLiteral("insufficient privileges"));
    c.fail(942, QStringLiteral("table or view does not exist"));
}

bool holdsWithAdmin(LocalSession &c, const char *table, const char *column, const QString &what) {
    // The admin option may come through a role or PUBLIC as well as from a direct grant. It is
    // looked up for c.user(), whereas hasSysPrivilege goes by c.rightsUser().
    Stmt q(c.catalog(), QStringLiteral("select 1 from %1 where %2=? and admin_option='YES' and grantee in (%3)")
                            .arg(QLatin1String(table), QLatin1String(column), inList(granteesOf(c.catalog(), c.user()))));
    q.bind(1, what);
    return q.step();
}

void setUserDba(LocalSession &c, const QString &name) {
    Stmt u(c.catalog(), QStringLiteral("update users set is_dba=1 where username=?"));
    u.bind(1, name);
    u.run();
}

struct GrantStatement {
    bool grant = true;
    QStringList privileges;
    QString owner, object;  // empty object: system privileges and roles
    bool directory = false;  // a directory object: its owner is SYS
    QStringList grantees;
    bool option = false;
};

// Expects tokens without blanks, starting with GRANT or REVOKE. The index k moves forward through
// the privileges, an optional ON part, TO or FROM, and then the grantees. Names are folded to
// upper case throughout.
GrantStatement parseGrant(LocalSession &c, const std::vector<Token> &sig) {
    GrantStatement g;
    g.grant = sig[0].word("GRANT");
    size_t k = 1;
    QString cur;
    // Words are joined with a space until a comma or the next clause. "create view, select any
    // table" gives the two entries CREATE VIEW and SELECT ANY TABLE.
    for (; k < sig.size() && !sig[k].word("ON") && !sig[k].word("TO") && !sig[k].word("FROM"); ++k) {
        if (sig[k].op(",")) {
            g.privileges << cur.trimmed();
            cur.clear();
        } else {
            cur += sig[k].name().toUpper() + QLatin1Char(' ');
        }
    }
    g.privileges << cur.trimmed();
    // An empty entry comes from a missing list, a leading or trailing comma, or two commas in a
    // row.
    if (g.privileges.contains(QString()))
        c.fail(990, QStringLiteral("missing or invalid privilege"), k < sig.size() ? sig[k].pos : -1);
    if (k < sig.size() && sig[k].word("ON")) {
        ++k;
        g.owner = c.user();
        // DIRECTORY is a keyword only if a name follows it. In "ON DIRECTORY TO BOB" it is the
        // name of an object owned by the session's user.
        if (k + 1 < sig.size() && sig[k].word("DIRECTORY") && !sig[k + 1].word("TO") && !sig[k + 1].word("FROM")) {
            g.directory = true;
            g.owner = QStringLiteral("SYS");
            ++k;
        }
        g.object = k < sig.size() ? sig[k].name().toUpper() : QString();
        // For "ON HR.EMP TO BOB" the first name read was really the owner. Moving by two puts k on
        // EMP, and the step after this block puts it on TO.
        if (k + 2 < sig.size() && sig[k + 1].op(".")) {
            g.owner = g.object;
            g.object = sig[k + 2].name().toUpper();
            k += 2;
        }
        ++k;
    }
    // The loops above stop at either word, so this is where TO is tied to GRANT and FROM to
    // REVOKE.
    if (k >= sig.size() || !(sig[k].word(g.grant ? "TO" : "FROM")))
        c.fail(905, QStringLiteral("missing keyword"), k < sig.size() ? sig[k].pos : -1);
    // The list ends at WITH, and what follows it is not looked at: GRANT OPTION and ADMIN OPTION
    // both set the same flag. On a revoke the flag has no effect, since apply returns before using
    // it.
    for (++k; k < sig.size(); ++k) {
        if (sig[k].word("WITH")) {
            g.option = true;
            break;
        }
        if (!sig[k].op(","))
            g.grantees << sig[k].name().toUpper();
    }
    if (g.grantees.isEmpty())
        c.fail(987, QStringLiteral("missing or invalid username(s)"));
    return g;
}

// Works through each privilege for each grantee. The kind is found first because ALL means
// different things for different kinds, such as EXECUTE alone for a package but four privileges
// for a table.
void grantObject(LocalSession &c, const GrantStatement &g) {
    QString kind;
    if (g.directory) {
        Stmt d(c.catalog(), QStringLiteral("select 1 from directories where name=?"));
        d.bind(1, g.object);
        if (!d.step())
            c.fail(22930, QStringLiteral("directory does not exist"));
        kind = QStringLiteral("DIRECTORY");
    } else {
        kind = objectKind(c, g.owner, g.object);
    }
    if (kind.isEmpty())
        c.fail(942, QStringLiteral("table or view does not exist"));
    for (const QString &p : g.privileges) {
        const QStringList each = p == QLatin1String("ALL") || p == QLatin1String("ALL PRIVILEGES") ? allPrivilegesOf(kind)
                                                                                                    : QStringList{p};
        for (const QString &e : each) {
            if (g.grant)
                checkMayGrant(c, g.owner, g.object, e);
            for (const QString &to : g.grantees) {
                // The grantor is not part of the key, so when a second user repeats a grant the
                // row is replaced and names that user instead.
                const bool had = apply(c.catalog(), {"tab_privs", {{"grantee", to}, {"owner", g.owner}, {"table_name", g.object},
                                                                   {"privilege", e}}, "grantable", c.user()},
                                       g.grant, g.option);
                // Revoking ALL passes over privileges that were not held, since a user may have
                // had just some of the four on a table. If the list has one entry, a missing row
                // is an error; this includes ALL on a procedure, which expands to EXECUTE alone.
                if (!g.grant && !had && each.size() == 1)
                    c.fail(1927, QStringLiteral("cannot REVOKE privileges you did not grant"));
            }
        }
    }
}

void grantSystem(LocalSession &c, const GrantStatement &g) {
    for (const QString &p : g.privileges) {
        // Roles and system privileges share one syntax. The name is looked up as a role first, and
        // this decides which table, which right to pass it on and which error codes apply below.
        const bool role = roleExists(c.catalog(), p);
        if (!role && !systemPrivileges().contains(p)) {
            // For an unknown name the space picks the message: "CREATE TABEL" is reported as an
            // invalid privilege with 990, a single word such as CLERK as a missing role with 1919.
            if (p.contains(QLatin1Char(' ')))
                c.fail(990, QStringLiteral("missing or invalid privilege"));
            c.fail(1919, QStringLiteral("role '%1' does not exist").arg(p));
        }
        if (role) {
            // The same right is asked for grants and revokes: the admin option on this role, or
            // GRANT ANY ROLE. The branch below does the same for system privileges.
            if (!holdsWithAdmin(c, "role_privs", "granted_role", p) && !hasSysPrivilege(c, QStringLiteral("GRANT ANY ROLE")))
                c.fail(1932, QStringLiteral("ADMIN option not granted for role '%1'").arg(p));
        } else if (!holdsWithAdmin(c, "sys_privs", "privilege", p) &&
                   !hasSysPrivilege(c, QStringLiteral("GRANT ANY PRIVILEGE"))) {
            c.fail(1031, QStringLiteral("insufficient privileges"));
        }
        for (const QString &to : g.grantees) {
            if (role && to == p)
                c.fail(1934, QStringLiteral("circular role grant detected"));
            const bool had = role ? apply(c.catalog(), {"role_privs", {{"grantee", to}, {"granted_role", p}}, "admin_option", {}},
                                          g.grant, g.option)
                                  : apply(c.catalog(), {"sys_privs", {{"grantee", to}, {"privilege", p}}, "admin_option", {}},
                                          g.grant, g.option);
            // a holder of DBA may connect AS SYSDBA, as before roles were kept
            if (g.grant && role && p == QLatin1String("DBA"))
                setUserDba(c, to);
            // A revoke needs a row for every grantee named, and the first one without it ends the
            // statement with an error.
            if (!g.grant && !had) {
                if (role)
                    c.fail(1951, QStringLiteral("ROLE '%1' not granted to '%2'").arg(p, to));
                c.fail(1952, QStringLiteral("system privileges not granted to '%1'").arg(to));
            }
        }
    }
}

// The search starts at the fourth token, past the verb, USER and the user name, so a user called
// IDENTIFIED is not taken for the keyword. The password keeps its case, quoted or not. An empty
// result means no such clause: CREATE USER refuses that, ALTER USER leaves the password alone.
QString passwordOf(const std::vector<Token> &sig) {
    for (size_t k = 3; k + 2 < sig.size(); ++k)
        if (sig[k].word("IDENTIFIED") && sig[k + 1].word("BY"))
            return sig[k + 2].is(Token::Quoted) ? sig[k + 2].name() : sig[k + 2].text;
    return {};
}

// "DEFAULT TABLESPACE x" / "TEMPORARY TABLESPACE x": the names, checked.
QString tablespaceOf(LocalSession &c, const std::vector<Token> &sig, const char *which) {
    // An absent clause gives an empty name. A named tablespace that is not in the catalog is an
    // error placed at that name.
    for (size_t k = 3; k + 2 < sig.size(); ++k)
        if (sig[k].word(which) && sig[k + 1].word("TABLESPACE")) {
            const QString name = sig[k + 2].name().toUpper();
            if (!exists(c.catalog(), "select 1 from tablespaces where name=?", name))
                c.fail(959, QStringLiteral("tablespace '%1' does not exist").arg(name), sig[k + 2].pos);
            return name;
        }
    return {};
}

// The column name becomes part of the SQL text and must be a literal from the code; value and user
// name are bound.
void setUser(LocalSession &c, const char *column, const QVariant &value, const QString &name) {
    Stmt u(c.catalog(), QStringLiteral("update users set %1=? where username=?").arg(QLatin1String(column)));
    u.bind(1, value).bind(2, name);
    u.run();
}

// Each change draws a new random 64-bit salt, written in hex, so the same password set twice gives
// different hashes. Salt and hash belong together: a hash can be checked only with the salt it was
// made from.
void setPassword(LocalSession &c, const QString &name, const QString &password) {
    const QString salt = QString::number(QRandomGenerator::global()->generate64(), 16);
    setUser(c, "salt", salt, name);
    setUser(c, "hash", passwordHash(salt, password), name);
}

// The options CREATE and ALTER USER share.
void userOptions(LocalSession &c, const std::vector<Token> &sig, const QString &name) {
    // Both names are checked before either is stored, so a wrong temporary tablespace does not
    // leave a changed default one behind.
    const QString def = tablespaceOf(c, sig, "DEFAULT"), temp = tablespaceOf(c, sig, "TEMPORARY");
    if (!def.isEmpty())
        setUser(c, "default_tablespace", def, name);
    if (!temp.isEmpty())
        setUser(c, "temporary_tablespace", temp, name);
    // Any word other than LOCK after ACCOUNT opens the account. If ACCOUNT appears twice, the
    // later one wins.
    for (size_t k = 3; k + 1 < sig.size(); ++k)
        if (sig[k].word("ACCOUNT"))
            setUser(c, "account_status", sig[k + 1].word("LOCK") ? QStringLiteral("LOCKED") : QStringLiteral("OPEN"), name);
}

void dropUser(LocalSession &c, const std::vector<Token> &sig, const QString &name) {
    bool cascade = false;
    for (const Token &t : sig)
        cascade |= t.word("CASCADE");
    const QString file = schemaFile(c.folder(), name);
    // Without CASCADE the user must own nothing. The catalog is asked for objects and sequences
    // first; the schema file is opened only if that finds none, because tables and views can be in
    // the file alone.
    if (!cascade) {
        Stmt owns(c.catalog(), QStringLiteral("select 1 from objects where owner=? union all select 1 from sequences where owner=?"));
        owns.bind(1, name).bind(2, name);
        bool any = owns.step();
        if (!any && QFileInfo::exists(file)) {
            sqlite3 *db = openFile(file, false);
            DbCloser closer{db};
            // SQLite's own tables and indexes start with sqlite_ and do not count as the user's.
            // The statement is declared after the closer and so is destroyed before the connection
            // closes.
            Stmt t(db, QStringLiteral("select 1 from sqlite_master where name not like 'sqlite_%'"));
            any = t.step();
        }
        if (any)
            c.fail(1922, QStringLiteral("CASCADE must be specified to drop '%1'").arg(name));
    }
    // ?1 can stand twice in a statement and still needs one bind. In tab_privs this removes both
    // the rights the user held and the rights others held on the user's objects.
    for (const char *sql : {"delete from users where username=?1", "delete from sys_privs where grantee=?1",
                            "delete from role_privs where grantee=?1", "delete from tab_privs where grantee=?1 or owner=?1",
                            "delete from objects where owner=?1", "delete from source where owner=?1",
                            "delete from errors where owner=?1", "delete from sequences where owner=?1",
                            "delete from db_links where owner=?1"}) {
        Stmt d(c.catalog(), QString::fromLatin1(sql));
        d.bind(1, name);
        d.run();
    }
    // The write-ahead log and shared-memory files belong to the database file and go with it. A
    // file that is not there is no error, since the result of remove is ignored.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

void roleDdl(LocalSession &c, const std::vector<Token> &sig, const QString &name) {
    if (sig[0].word("CREATE")) {
        requirePrivilege(c, QStringLiteral("CREATE ROLE"), sig[0].pos);
        // Users and roles must not share a name: the grant tables store a bare grantee name, and
        // nothing in the row tells which of the two is meant.
        if (userExists(c.catalog(), name) || roleExists(c.catalog(), name))
            c.fail(1921, QStringLiteral("role name '%1' conflicts with another user or role name").arg(name), sig[2].pos);
        for (size_t k = 3; k < sig.size(); ++k)
            if (sig[k].word("IDENTIFIED"))
                c.fail(3001, QStringLiteral("unimplemented feature: roles with a password are not kept by the local database"),
                       sig[k].pos);
        Stmt ins(c.catalog(), QStringLiteral("insert into roles(role, created) values(?, ?)"));
        ins.bind(1, name).bind(2, toDays(QDateTime::currentDateTime()));
        ins.run();
        // The creator may pass the role on.
        apply(c.catalog(), {"role_privs", {{"grantee", c.user()}, {"granted_role", name}}, "admin_option", {}}, true, true);
        return;
    }
    if (!roleExists(c.catalog(), name))
        c.fail(1919, QStringLiteral("role '%1' does not exist").arg(name), sig[2].pos);
    // A holder of the role's admin option, which its creator gets, may drop it without DROP ANY
    // ROLE.
    if (!holdsWithAdmin(c, "role_privs", "granted_role", name))
        requirePrivilege(c, QStringLiteral("DROP ANY ROLE"), sig[0].pos);
    // A role stands on both sides of role_privs, as the thing granted and as a grantee of other
    // roles, and both kinds of row go. The rights given to the role itself go from the other two
    // tables.
    for (const char *sql : {"delete from roles where role=?1", "delete from role_privs where granted_role=?1 or grantee=?1",
                            "delete from sys_privs where grantee=?1", "delete from tab_privs where grantee=?1"}) {
        Stmt d(c.catalog(), QString::fromLatin1(sql));
        d.bind(1, name);
        d.run();
    }
}

} // namespace

// Collects every name whose grants count for the user, following roles granted to roles. If BOB
// has CLERK and CLERK has READER, the result is BOB, PUBLIC, CLERK and READER.
QSet<QString> granteesOf(sqlite3 *catalog, const QString &user) {
    QSet<QString> out{user, QStringLiteral("PUBLIC")};
    QStringList todo{user, QStringLiteral("PUBLIC")};
    Stmt q(catalog, QStringLiteral("select granted_role from role_privs where grantee=?"));
    while (!todo.isEmpty()) {
        // SQLite refuses new values on a statement that is still stepping, so it is reset before
        // each name.
        q.reset();
        q.bind(1, todo.takeFirst());
        while (q.step()) {
            const QString role = q.text(0);
            // A role is queued once, when first seen. This also ends the walk when roles are
            // granted in a circle, such as A to B and B to A.
            if (!out.contains(role)) {
                out.insert(role);
                todo << role;
            }
        }
    }
    return out;
}

// SYS and holders of DBA pass for whatever name is asked, without a row in sys_privs. DBA counts
// through other roles too, and a privilege granted to PUBLIC counts for everyone.
bool hasSysPrivilege(sqlite3 *catalog, const QString &user, const QString &privilege) {
    if (user == QLatin1String("SYS"))
        return true;
    const QSet<QString> who = granteesOf(catalog, user);
    if (who.contains(QStringLiteral("DBA")))
        return true;
    Stmt q(catalog, QStringLiteral("select 1 from sys_privs where privilege=? and grantee in (%1)").arg(inList(who)));
    q.bind(1, privilege);
    return q.step();
}

// Asks on behalf of c.rightsUser(), which need not be c.user(), for instance while a stored
// function runs with its own rights.
bool hasSysPrivilege(LocalSession &c, const QString &privilege) {
    return hasSysPrivilege(c.catalog(), c.rightsUser(), privilege);
}

void requirePrivilege(LocalSession &c, const QString &privilege, int offset) {
    if (!hasSysPrivilege(c, privilege))
        c.fail(1031, QStringLiteral("insufficient privileges"), offset);
}

// Decides how much an error may reveal, not whether access is allowed: checkObject and
// checkMayGrant pick between 1031 and 942 with it. Any one privilege on the object is enough, and
// so is any of the listed ANY privileges, whatever the object's kind. It does not look up whether
// the object exists.
bool maySee(LocalSession &c, const QString &owner, const QString &object) {
    if (owner == c.rightsUser() || c.rightsUser() == QLatin1String("SYS"))
        return true;
    if (!objectPrivileges(c, owner, object, false).isEmpty())
        return true;
    for (const char *p : {"SELECT ANY TABLE", "INSERT ANY TABLE", "UPDATE ANY TABLE", "DELETE ANY TABLE",
                          "EXECUTE ANY PROCEDURE", "SELECT ANY SEQUENCE"})
        if (hasSysPrivilege(c, QLatin1String(p)))
            return true;
    return false;
}

// Grants are stored by name, so rows left after a drop would apply to a later object of the same
// name.
void dropObjectRights(sqlite3 *catalog, const QString &owner, const QString &object) {
    Stmt g(catalog, QStringLiteral("delete from tab_privs where owner=? and table_name=?"));
    g.bind(1, owner).bind(2, object);
    g.run();
}

void checkObject(LocalSession &c, const QString &owner, const QString &object, const QString &privilege, int offset) {
    const QString &user = c.rightsUser();
    if (owner == user || user == QLatin1String("SYS"))
        return;
    // The key looks like "BOB:HR.EMP SELECT". The user is part of it because the user whose rights
    // count can change within a session. Successes alone are stored, so a refused access is looked
    // up again next time.
    const QString held = user + QLatin1Char(':') + owner + QLatin1Char('.') + object + QLatin1Char(' ') + privilege;
    if (c.rightsHeld.contains(held))
        return;
    if (objectPrivileges(c, owner, object, false).contains(privilege) || hasSysPrivilege(c, anyPrivilege(privilege))) {
        // Keeps the set from growing without bound. It is emptied whole at 4096 entries, which
        // costs no more than fresh lookups.
        if (c.rightsHeld.size() >= 4096)
            c.rightsHeld.clear();
        c.rightsHeld.insert(held);
        return;
    }
    if (maySee(c, owner, object))
        c.fail(1031, QStringLiteral("insufficient privileges"), offset);
    c.fail(942, QStringLiteral("table or view does not exist"), offset);
}

void checkStatement(LocalSession &c, const std::vector<Token> &tokens) {
    const QString &user = c.rightsUser();
    // SYS and exempt sessions skip the check. So does a statement without a dot, which cannot name
    // another owner's object.
    if (user == QLatin1String("SYS") || c.rightsExempt() ||
        std::none_of(tokens.begin(), tokens.end(), [](const Token &t) { return t.op("."); }))
        return;  // no owner.object named
    std::vector<const Token *> sig;
    sig.reserve(tokens.size());
    for (const Token &t : tokens)
        if (!t.blank())
            sig.push_back(&t);
    auto isName = [](const Token *t) { return t->is(Token::Ident) || t->is(Token::Quoted); };
    // the table an INSERT, UPDATE or DELETE writes: the name after its verb
    size_t target = sig.size();
    // An index into sig: 2 for "DELETE FROM hr.emp", 1 for "UPDATE hr.emp". For other statements
    // it stays at sig.size(), which no k reaches, so every name is then checked for SELECT.
    if (!sig.empty() && (sig[0]->word("INSERT") || sig[0]->word("UPDATE") || sig[0]->word("DELETE")))
        target = (sig.size() > 1 && (sig[1]->word("INTO") || sig[1]->word("FROM"))) ? 2 : 1;
    for (size_t k = 0; k + 2 < sig.size(); ++k) {
        // an owner quoted as the tools write names read from the dictionary is checked as well
        if (!isName(sig[k]) || !sig[k + 1]->op(".") || !isName(sig[k + 2]) || (k > 0 && sig[k - 1]->op(".")))
            continue;
        if (sig[k]->text.compare(user, Qt::CaseInsensitive) == 0)
            continue;  // the statement's own schema
        // A quoted owner keeps its case and an unquoted one is folded to upper case. In "e.sal"
        // the e is usually a table alias, and the isSchema test drops it.
        const QString owner = sig[k]->is(Token::Quoted) ? sig[k]->name() : sig[k]->upper();
        if (owner == user || !c.isSchema(owner))
            continue;
        const QString object = sig[k + 2]->name().toUpper();
        if (dictionaryViews().contains(object)) {  // checkDictionary decides
            k += 2;
            continue;
        }
        // Tells owner.object from a name with a third part. In "hr.seq.nextval" the third part
        // marks a sequence, which needs SELECT.
        const bool nextDot = k + 4 < sig.size() && sig[k + 3]->op(".") && isName(sig[k + 4]);
        if (nextDot && (sig[k + 4]->word("NEXTVAL") || sig[k + 4]->word("CURRVAL"))) {
            checkObject(c, owner, object, QStringLiteral("SELECT"), sig[k]->pos);
        } else if (!nextDot && !(k + 3 < sig.size() && (sig[k + 3]->op("(") || sig[k + 3]->op("@"))) &&
                   !c.isStoredFunction(owner, object)) {
            // calls (owner.f(...), owner.f, owner.pkg.f) need EXECUTE alone, which the rewrite checks, and
            // run with the function's rights; links check on their side
            checkObject(c, owner, object, k == target ? sig[0]->upper() : QStringLiteral("SELECT"), sig[k]->pos);
        }
        k += 2;
    }
}

// Rewrites a statement so that unqualified tables are read from the given owner's schema. The
// result is empty if owner is the session's user, is no schema, or if no name had to change.
QString asDefiner(LocalSession &c, const QString &owner, const std::vector<Token> &tokens) {
    if (owner.isEmpty() || owner == c.user() || !c.isSchema(owner))
        return {};
    // Indexes instead of pointers, so that a position among the non-blank tokens also finds the
    // token to change in the copy made below.
    std::vector<size_t> sig;
    for (size_t i = 0; i < tokens.size(); ++i)
        if (!tokens[i].blank())
            sig.push_back(i);
    // Gives a blank token for a position outside the statement, so the tests on neighbours, such
    // as k - 2 when k is 1, need no range checks.
    auto at = [&](long k) -> const Token & {
        static const Token none{Token::Space, 0, QString()};
        return k >= 0 && k < long(sig.size()) ? tokens[sig[size_t(k)]] : none;
    };
    auto isName = [](const Token &t) { return t.is(Token::Ident) || t.is(Token::Quoted); };
    // "," of a FROM list: the clause word before it at its depth is FROM
    auto inFrom = [&](long k) {
        // Walks back from the comma, passing over whole bracketed parts. In "from (select 1 from
        // dual) a, emp" the inner words lie at depth 1 and are ignored, and the outer FROM gives
        // true. An opening bracket met at depth 0 means the comma sits inside it, as in "f(x, y)",
        // which gives false. In "select a, b from t" the comma meets SELECT first, also false.
        for (long j = k - 1, depth = 0; j >= 0; --j) {
            if (at(j).op(")"))
                ++depth;
            else if (at(j).op("(") && depth-- == 0)
                return false;
            else if (depth == 0 && at(j).is(Token::Ident) &&
                     (at(j).word("FROM") || at(j).word("SELECT") || at(j).word("WHERE") || at(j).word("SET") ||
                      at(j).word("BY") || at(j).word("VALUES") || at(j).word("INTO")))
                return at(j).word("FROM");
        }
        return false;
    };
    std::vector<Token> out = tokens;
    bool any = false;
    for (long k = 1; k < long(sig.size()); ++k) {
        const Token &p = at(k - 1), &x = at(k);
        if (!isName(x) || at(k + 1).op(".") || at(k + 1).op("(") || at(k + 1).op("@"))
            continue;
        // A table name is expected after these words, or after a comma of a FROM list. The name
        // after LOCK TABLE is left as it is.
        const bool place = p.word("FROM") || p.word("JOIN") || p.word("INTO") || p.word("UPDATE") ||
                           (p.word("TABLE") && !at(k - 2).word("LOCK")) || (p.op(",") && inFrom(k - 1));
        if (!place || (x.is(Token::Ident) && (x.word("SELECT") || x.word("DUAL"))))
            continue;
        const QString name = x.name().toUpper();
        if (!c.tableColumns(owner, name))
            continue;  // not the owner's: found as the session finds it (a synonym, PUBLIC, a temporary table)
        Token &t = out[sig[size_t(k)]];
        // The prefix goes into the token's text and the name keeps its spelling: emp becomes
        // "HR".emp. Blanks and comments are separate tokens and come through unchanged.
        t.text = QLatin1Char('"') + owner + QStringLiteral("\".") + t.text;
        any = true;
    }
    QString text;
    if (any)
        for (const Token &t : out)
            text += t.text;
    return text;
}

void checkDictionary(LocalSession &c, const QString &view) {
    // V$VERSION is granted to PUBLIC on Oracle, the other V$ views are not
    const bool restricted = (view.startsWith(QLatin1String("DBA_")) || view.startsWith(QLatin1String("V$")) ||
                             view.endsWith(QLatin1Char('$'))) && view != QLatin1String("V$VERSION");
    if (!restricted || hasSysPrivilege(c, QStringLiteral("SELECT ANY DICTIONARY")) ||
        granteesOf(c.catalog(), c.user()).contains(QStringLiteral("SELECT_CATALOG_ROLE")))
        return;
    c.fail(942, QStringLiteral("table or view does not exist"));
}

void grantOrRevoke(LocalSession &c, const std::vector<Token> &sig) {
    const GrantStatement g = parseGrant(c, sig);
    // Every grantee is checked before the first row is written, so a misspelt name late in the
    // list does not leave the earlier ones changed. PUBLIC is accepted without being a user or
    // role.
    for (const QString &to : g.grantees)
        if (to != QLatin1String("PUBLIC") && !userExists(c.catalog(), to) && !roleExists(c.catalog(), to))
            c.fail(1917, QStringLiteral("user or role '%1' does not exist").arg(to));
    if (g.object.isEmpty())
        grantSystem(c, g);
    else
        grantObject(c, g);
}

// CREATE USER u IDENTIFIED BY p [DEFAULT / TEMPORARY TABLESPACE t] [ACCOUNT LOCK|UNLOCK] ...;
// ALTER USER u IDENTIFIED BY p | ACCOUNT LOCK|UNLOCK | ...; DROP USER u [CASCADE]; CREATE / DROP ROLE r
void userDdl(LocalSession &c, const std::vector<Token> &sig) {
    // The name is read from the third token, so shorter statements have to stop here.
    if (sig.size() < 3)
        c.fail(1935, QStringLiteral("missing user or role name"));
    const QString name = sig[2].name().toUpper();
    if (sig[1].word("ROLE")) {
        roleDdl(c, sig, name);
        return;
    }
    if (sig[0].word("CREATE")) {
        requirePrivilege(c, QStringLiteral("CREATE USER"), sig[0].pos);
        const QString p = passwordOf(sig);
        if (p.isEmpty())
            c.fail(2000, QStringLiteral("missing IDENTIFIED keyword"));
        if (roleExists(c.catalog(), name))
            c.fail(1920, QStringLiteral("user name '%1' conflicts with another user or role name").arg(name), sig[2].pos);
        tablespaceOf(c, sig, "DEFAULT");  // checked before the user is made
        tablespaceOf(c, sig, "TEMPORARY");
        createUser(c.folder(), {name, p, false});
        // Runs after createUser because the options are updates, which would match no row before
        // the user exists.
        userOptions(c, sig, name);
        return;
    }
    if (!userExists(c.catalog(), name))
        c.fail(1918, QStringLiteral("user '%1' does not exist").arg(name), sig[2].pos);
    if (sig[0].word("ALTER")) {
        // Everyone may change their own password.
        const bool ownPassword = name == c.user() && sig.size() == 6 && sig[3].word("IDENTIFIED");
        if (!ownPassword)
            requirePrivilege(c, QStringLiteral("ALTER USER"), sig[0].pos);
        const QString p = passwordOf(sig);
        if (!p.isEmpty())
            setPassword(c, name, p);
        userOptions(c, sig, name);
        return;
    }
    requirePrivilege(c, QStringLiteral("DROP USER"), sig[0].pos);
    if (name == c.user())
        c.fail(1940, QStringLiteral("cannot drop a user that is currently connected"), sig[2].pos);
    dropUser(c, sig, name);
}

} // namespace vesk::db::local
