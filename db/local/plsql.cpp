// PL/SQL of the local database: what built-ins see of their session (the
// interpreter is in plsql_parse.cpp / plsql_exec.cpp, the DDL of stored units in ddl.cpp).
#include "db/local/plsql.h"
#include "db/local/registry.h"
#include "db/local/session.h"

namespace vesk::db::local {

// ------------------------------------------------------------------ Session

QString Session::user() const { return c_.user(); }
int Session::sessionId() const { return c_.sessionId(); }
QString Session::databaseFolder() const { return c_.folder(); }
bool Session::broken() const { return c_.broken(); }
// The key is upper-cased, so the case of the package name does not matter. The reference leads
// into the connection's own store, which is why changes made through it last from one call to the
// next.
std::any &Session::stateSlot(const QString &package) { return c_.packageState[package.toUpper()]; }

namespace {
// Turns a name and value map into driver binds: ":id" and "id" both become "ID", and the value's
// own type picks the Oracle type.
std::vector<driver::Bind> bindsOf(const QVariantMap &m) {
    std::vector<driver::Bind> out;
    for (auto it = m.begin(); it != m.end(); ++it) {
        QString n = it.key().toUpper();
        if (n.startsWith(QLatin1Char(':')))
            n.remove(0, 1);
        // Types without a case below, such as a bool or a plain QDate, are bound as strings.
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
    // A local copy: the caller's map is const, so values a statement writes into its binds do not
    // get back to the caller.
    auto b = bindsOf(binds);
    int rows = 0;
    auto cur = c_.run(sql, b, rows, -1);
    std::vector<QVariantList> out;
    // A statement without a result set gives no cursor and so an empty list, the same as a query
    // without rows.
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
    // Index of the row after the current one: after the first next() it is 1 and value() reads
    // rows[0]. Before the first row and past the last, value() returns an invalid QVariant.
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
    // Made before the statement's cursor is tested, so callers get a usable cursor even without a
    // result set: one with no columns and no rows.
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
    // Only the first token that is not blank decides: BEGIN or DECLARE goes to the PL/SQL
    // interpreter, which reports no row count, hence 0. Anything else runs as SQL and returns its
    // rows.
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
    // Text left pending on the current line goes in front and is used up here, even when the limit
    // check below raises.
    QString full = c_.outputPartial + line;
    c_.outputPartial.clear();
    int bytes = int(full.toUtf8().size());
    // Counted in UTF-8 bytes without the line end. With a limit of 20000 and 19995 used, a line of
    // 5 bytes still fits and one of 6 raises ORA-20000, and is not stored.
    if (c_.outputBytes + bytes > c_.outputLimit)
        raise(20000, QStringLiteral("ORU-10027: buffer overflow, limit of %1 bytes").arg(c_.outputLimit));
    c_.outputBytes += bytes;
    c_.outputLines << full;
}

// Does not return. Checks such as pipeName() rely on that and carry on below the call as if the
// condition were ruled out.
void Session::raise(int code, const QString &text) {
    throw EOracleError(code, EOracleError::format(code, text));
}

} // namespace vesk::db::local
