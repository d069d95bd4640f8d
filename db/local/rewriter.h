#pragma once
// Token-level rewrite of Oracle SQL into SQLite SQL. Strings, quoted names and
// comments are never changed inside; every output piece remembers the offset of
// the token it came from so errors point at the user's text.
#include "db/local/lexer.h"
#include "db/local/typing.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>
#include <utility>

namespace vesk::db::local {

struct RewriteEnv {
    QString user;                                    // the session's schema
    std::function<bool(const QString &)> isSchema;   // a user of the database
    // SQLite name of a registered function ("PKG.NAME" or "NAME"), empty when none.
    std::function<QString(const QString &)> function;
    // SQLite name of a stored function the session may call, empty when none.
    std::function<QString(const QString &)> storedFunction;
    // Columns of a table, for the conversions where types meet; unset: none known.
    ColumnsLookup columns;
    // Names without brackets found to be no column but a stored function (upper case).
    QSet<QString> bareFunctions;
    // Binds (upper case, no colon) that hold a text or NULL when the statement runs:
    // a text column compares with them directly and keeps its index.
    QSet<QString> textBinds;
};

struct Rewritten {
    QString sql;
    QStringList binds;            // upper-case names, first appearance order
    QSet<QString> schemas;        // other schemas named (to attach)
    QSet<QString> dictionary;     // dictionary views named (to fill)
    QSet<QString> quotedAliases;  // column names that keep their case
    QSet<QString> dateColumns;    // result columns that hold dates
    // Result columns computed from one column (MAX(d), TRUNC(d), NVL(d, x)):
    // dates when that column is. Column as (qualifier, name), upper case.
    QHash<QString, std::pair<QString, QString>> fromColumn;
    struct Table {
        QString alias, schema, name;  // schema empty: the session's own or a temporary table
    };
    // Shared lists: a kept rewrite is handed out without copying them.
    QList<Table> fromTables;    // tables of the outer query's FROM
    bool forUpdate = false;
    QList<std::pair<int, int>> map;  // (offset in sql, offset in the original)

    int originalOffset(int offsetInSql) const;
};

// A word SQLite reserves that Oracle's SQL leaves free for names (upper case).
bool sqliteOnlyKeyword(const QString &upper);

// Names of the dictionary views the local database serves (upper case).
const QSet<QString> &dictionaryViews();

Rewritten rewriteSql(const std::vector<Token> &tokens, const RewriteEnv &env);

// A view's query with DUAL read as a row of its own: a view stored in a schema
// sees that schema alone, and DUAL is the session's.
std::vector<Token> viewQueryTokens(const std::vector<Token> &query);

} // namespace vesk::db::local
