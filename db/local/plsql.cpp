// PL/SQL of the local database: what built-ins see of their session, and the
// DDL of stored units (the interpreter is in plsql_parse.cpp / plsql_exec.cpp).
#include "db/local/catalog.h"
#include "db/local/session.h"
#include "db/local/ddl.h"
#include "db/local/local.h"
#include "db/local/plsql.h"
#include "db/local/plsql_exec.h"
#include "db/local/registry.h"
#include "db/local/rights.h"
#include "db/local/sqlite.h"

#include <QHash>
#include <QRegularExpression>
#include <thread>

namespace vesk::db::local {

// ------------------------------------------------------------------ Session

QString Session::user() const { return c_.user(); }
int Session::sessionId() const { return c_.sessionId(); }
QString Session::databaseFolder() const { return c_.folder(); }
bool Session::broken() const { return c_.broken(); }
std::any &Session::stateSlot(const QString &package) { return c_.packageState[package.toUpper()]; }

namespace {
std::vector<driver::Bind> bindsOf(const QVariantMap &m) {
    std::vector<driver::Bind> out;
    for (auto it = m.begin(); it != m.end(); ++it) {
        QString n = it.key().toUpper();
        if (n.startsWith(QLatin1Char(':')))
            n.remove(0, 1);
        TOracleType t = otString;
        switch (it.value().typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            t = otInteger;
            break;
        case QMetaType::Double:
            t = otFloat;
            break;
        case QMetaType::QDateTime:
            t = otDate;
            break;
        case QMetaType::QByteArray:
            t = otBLOB;
            break;
        default:
            break;
        }
        out.push_back({n, t, it.value(), {}});
    }
    return out;
}
}

std::vector<QVariantList> Session::query(const QString &sql, const QVariantMap &binds) {
    auto b = bindsOf(binds);
    int rows = 0;
    auto cur = c_.run(sql, b, rows, -1);
    std::vector<QVariantList> out;
    if (!cur)
        return out;
    const int n = int(cur->columns().size());
    while (cur->next()) {
        QVariantList row;
        for (int i = 0; i < n; ++i)
            row << cur->value(i);
        out.push_back(row);
    }
    return out;
}

namespace {
// Rows read at once, so that the cursor outlives the statement that made it.
class RowsCursor : public driver::Cursor {
public:
    std::vector<driver::Column> cols;
    std::vector<QVariantList> rows;
    size_t next_ = 0;
    const std::vector<driver::Column> &columns() const override { return cols; }
    bool next() override { return next_++ < rows.size(); }
    QVariant value(int column) const override {
        return next_ >= 1 && next_ <= rows.size() ? rows[next_ - 1].value(column) : QVariant();
    }
};
}

driver::CursorRef Session::openCursor(const QString &sql, const QVariantMap &binds) {
    auto b = bindsOf(binds);
    int n = 0;
    auto cur = c_.run(sql, b, n, -1);
    auto out = std::make_shared<RowsCursor>();
    if (!cur)
        return out;
    out->cols = cur->columns();
    const int width = int(out->cols.size());
    while (cur->next()) {
        QVariantList row;
        for (int i = 0; i < width; ++i)
            row << cur->value(i);
        out->rows.push_back(row);
    }
    return out;
}

int Session::execute(const QString &sql, const QVariantMap &binds) {
    auto b = bindsOf(binds);
    int rows = 0;
    auto tokens = tokenize(sql);
    for (auto &t : tokens)
        if (!t.blank()) {
            if (t.word("BEGIN") || t.word("DECLARE")) {
                runPlsql(c_, sql, tokens, b);
                return 0;
            }
            break;
        }
    c_.run(sql, b, rows, -1);
    return rows;
}

void Session::putLine(const QString &line) {
    if (!c_.outputEnabled)
        return;
    QString full = c_.outputPartial + line;
    c_.outputPartial.clear();
    int bytes = int(full.toUtf8().size());
    if (c_.outputBytes + bytes > c_.outputLimit)
        raise(20000, QStringLiteral("ORU-10027: buffer overflow, limit of %1 bytes").arg(c_.outputLimit));
    c_.outputBytes += bytes;
    c_.outputLines << full;
}

void Session::raise(int code, const QString &text) {
    throw EOracleError(code, EOracleError::format(code, text));
}

// ------------------------------------------------------------------ stored units

namespace {
QString unitType(const std::vector<Token> &sig, size_t &k) {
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
    exec(c.catalog(), QStringLiteral("begin"));
    for (int i = 0; i < lines.size(); ++i) {
        Stmt ins(c.catalog(), QStringLiteral("insert into source(owner, name, type, line, text) values(?,?,?,?,?)"));
        ins.bind(1, owner).bind(2, name).bind(3, type).bind(4, i + 1).bind(5, lines[i] + QLatin1Char('\n'));
        ins.run();
    }
    exec(c.catalog(), QStringLiteral("commit"));
    storeStatus(c, owner, name, type, false);
    if (type != QLatin1String("PACKAGE BODY"))
        pl::invalidateDependents(c, owner, name);
    pl::unitsChanged();
    pl::compileStored(c, type, owner, name);
}

void dropPlsqlUnit(LocalSession &c, const QString &type, const QString &owner, const QString &name) {
    QStringList types{type};
    if (type == QLatin1String("PACKAGE"))
        types << QStringLiteral("PACKAGE BODY");
    bool any = false;
    for (const QString &t : types) {
        Stmt o(c.catalog(), QStringLiteral("delete from objects where owner=? and object_name=? and object_type=?"));
        o.bind(1, owner).bind(2, name.toUpper()).bind(3, t);
        o.run();
        any |= sqlite3_changes(c.catalog()) > 0;
        for (const char *table : {"source", "errors"}) {
            Stmt d(c.catalog(), QStringLiteral("delete from %1 where owner=? and name=? and type=?").arg(QLatin1String(table)));
            d.bind(1, owner).bind(2, name.toUpper()).bind(3, t);
            d.run();
        }
    }
    if (!any && type != QLatin1String("VIEW"))
        c.fail(4043, QStringLiteral("object %1 does not exist").arg(name.toUpper()));
    if (!type.endsWith(QLatin1String(" BODY")))
        dropObjectRights(c.catalog(), owner, name.toUpper());  // EXECUTE granted on a unit goes with it
    pl::invalidateDependents(c, owner, name.toUpper());
    pl::unitsChanged();
}

void compileUnit(LocalSession &c, const QString &type, const QString &owner, const QString &name) {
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
        try {
            any |= pl::compileStored(c, t, owner, name.toUpper());
        } catch (const EOracleError &e) {
            if (e.ErrorCode() != 24344)
                throw;
            any = failed = true;
        }
    }
    if (!any)
        c.fail(4043, QStringLiteral("object %1 does not exist").arg(name.toUpper()));
    if (failed)
        c.fail(24344, QStringLiteral("success with compilation error"));
}

} // namespace vesk::db::local
