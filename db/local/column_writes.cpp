/*
 * Wraps the values an INSERT or UPDATE writes in calls to ora_ functions, so that each reaches the
 * table in the form its column keeps. columnWrites() hands the statement to insert() or update(),
 * which pair values with target columns by position and pass each pair through store() to
 * conversion(). The tokens stay as they are: wraps and replacements are collected in the shared
 * TypedEdits. An INSERT from a query is converted item by item in storeQuery() where the items are
 * known, and as a whole by storeRows() where they are not.
 */
#include "db/local/column_writes.h"

#include "db/local/implicit_conversions.h"
#include "db/types.h"

namespace vesk::db::local {

namespace {

// The text to put before and after a value. An empty open stands for "leave the value alone", so a
// conversion that does something must have a non-empty open, whatever its close is.
struct Conversion {
    QString open, close;
    bool none() const { return open.isEmpty(); }
};

// The state of one pass over one statement. Apart from user and assignments it holds references,
// so it must not outlive the call of columnWrites() that builds it. The user comes in upper case,
// as it goes into the quoted column labels.
struct Writes {
    const ExpressionBounds &x;
    const QueryScopes &scopes;
    ExpressionTypes &types;
    const QString user;
    TypedEdits &out;
    QSet<int> assignments;

    const Token &at(int k) const { return x.at(k); }

    // Whether a value is known to fit a text column of `length` characters
    // before the statement runs: a short literal, a column no longer.
    bool fitsText(int a, int b, const Ty &v, int length) const {
        // Measured for a literal of a single token, because the text of that one token is what is
        // compared with the length.
        if (v.literal && a == b) {
            const QString &lit = at(a).text;
            // A number with an exponent can grow when written out: 1e5 has three characters and
            // 100000 has six. Such a literal is therefore not taken as fitting.
            if (v.t == T::Number)
                return lit.size() <= length && !lit.contains(QLatin1Char('e'), Qt::CaseInsensitive);  // never longer as text
            // The two outer quotes are no part of the value and a doubled quote stands for one
            // character: 'it''s' counts 7, less 2, less 1, which gives the 4 of it's.
            if (v.t == T::Text && lit.startsWith(QLatin1Char('\'')))
                return columnLength(lit) - 2 - lit.count(QStringLiteral("''")) <= length;
            // Other spellings of a literal are not measured here. The answer false costs a check
            // at run time, while a wrong true would let a value that is too long into the column.
            return false;
        }
        return v.column && (v.col.kind == ColumnType::Text || v.col.kind == ColumnType::Char) && v.col.length > 0 &&
               v.col.length <= length;
    }

    // What a value of type `v` (tokens a..b) needs written to a column: the
    // call around it that keeps it as the column does; none when it fits as it is.
    Conversion conversion(int a, int b, const Ty &v, const ColumnType &c, const QString &column) const {
        if (v.t == T::Null)
            return {};
        // The column name travels inside a quoted SQL string in the call, so a quote in the name
        // is doubled; otherwise it would end that string early.
        auto label = [&] {
            QString name = column;
            return name.replace(QLatin1Char('\''), QStringLiteral("''"));
        };
        switch (c.kind) {
        case ColumnType::Date:
            if (v.t != T::Date)
                return {QStringLiteral("ora_asdate("), QStringLiteral(")")};
            return {};
        case ColumnType::Number:
            if (v.t == T::Date)
                return {QStringLiteral("ora_asnumber("), QStringLiteral(")")};
            if (c.scaled) {
                // Both the scale and the digits before the point must fit. NUMBER(8,2) into
                // NUMBER(10,2) has 6 digits for 8 places and needs no call; NUMBER(10,0) into
                // NUMBER(10,2) has 10 digits for 8 places and keeps the call.
                if (v.column && v.col.kind == ColumnType::Number && v.col.scaled && v.col.scale <= c.scale &&
                    v.col.precision - v.col.scale <= c.precision - c.scale)
                    return {};  // fits as it is
                // A literal is tried against the column right away, and the call is left out when
                // the column would keep it unchanged. For NUMBER(5,1) the literal 1.5 passes bare,
                // while 1.25 does not survive the rounding and keeps its call.
                if (v.literal && v.t == T::Number) {
                    try {
                        const QVariant kept = toNumberColumn(textToNumber(at(a).text), c);
                        if (kept == textToNumber(at(a).text))
                            return {};
                    } catch (const EOracleError &) {
                        // refused when the statement runs
                    }
                }
                return {QStringLiteral("ora_asnumber("), QStringLiteral(", %1, %2)").arg(c.precision).arg(c.scale)};
            }
            if (v.t != T::Number)
                return {QStringLiteral("ora_asnumber("), QStringLiteral(")")};
            return {};
        case ColumnType::Char:
        case ColumnType::Text: {
            const bool date = v.t == T::Date;
            if (c.kind == ColumnType::Text && (c.length <= 0 || fitsText(a, b, v, c.length))) {
                // a date in the session's format, a number as Oracle writes it
                if (v.t != T::Text)
                    return {QStringLiteral("ora_datetext("), QStringLiteral(")")};
                return {};
            }
            // For a date going to a VARCHAR2(20) the opening text is ora_asvarchar(ora_datetext(
            // and the closing one is ), 20, 'label'). The inner call makes the date a text first,
            // so that the length is checked on the text. A CHAR column comes here for any value
            // but NULL, even one that is short enough.
            return {(c.kind == ColumnType::Char ? QStringLiteral("ora_aschar(") : QStringLiteral("ora_asvarchar(")) +
                        (date ? QStringLiteral("ora_datetext(") : QString()),
                    (date ? QStringLiteral(")") : QString()) + QStringLiteral(", %1, '%2')").arg(c.length).arg(label())};
        }
        case ColumnType::Binary:
            // a text is read as hexadecimal digits
            if (v.t == T::Text || v.t == T::Number || v.t == T::Bind || v.t == T::Unknown)
                return {QStringLiteral("ora_asraw("), QStringLiteral(")")};
            return {};
        default:
            return {};
        }
    }

    // A value written to a column: converted as the column keeps it.
    void store(int a, int b, const ColumnType &c, const QString &column) {
        if (a > b)
            return;
        const Conversion cv = conversion(a, b, types.typeOf(a, b), c, column);
        if (!cv.none())
            wrap(out, a, b, cv.open, cv.close);
    }

    // The last token of the item must be the star itself, which keeps out products such as a * b
    // and calls such as count(*).
    bool isStar(const std::pair<int, int> &item) const {
        auto [a, e] = item;
        return at(e).op("*") && (a == e || (e == a + 2 && x.isName(at(a)) && at(a + 1).op(".")));
    }

    // The columns a "*" or "x.*" item stands for, each with its name as the
    // query writes it; false when the columns of a table are not known here.
    bool starColumns(const QueryScopes::Block &blk, const std::pair<int, int> &item,
                     std::vector<std::pair<QString, Ty>> &into) const {
        auto [a, e] = item;
        const QString qualifier = a == e ? QString() : at(a).name().toUpper();
        auto quoted = [](QString name) {
            return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        };
        for (const QueryScopes::Table &t : blk.tables) {
            if (!qualifier.isEmpty() && qualifier != t.alias && qualifier != t.name)
                continue;
            if (!t.cols)
                return false;  // a query in FROM, a remote table
            // Chooses how the expanded names are qualified: as the query wrote it for "x.*", by
            // the alias when several tables are joined, since equal column names would be
            // ambiguous, and not at all for a single table. For "from t1 a, t2 b" a plain star
            // gives names like "A"."ID".
            const QString prefix = !qualifier.isEmpty()     ? at(a).text + QLatin1Char('.')
                                   : blk.tables.size() > 1 ? quoted(t.alias) + QLatin1Char('.')
                                                           : QString();
            for (int c = 0; c < int(t.cols->names.size()); ++c)
                into.push_back({prefix + quoted(t.cols->names[c]), columnTy(t.cols->types[size_t(c)])});
        }
        return !into.empty();
    }

    // A query whose items are not told here (a "*" over a query in FROM, a
    // remote table): its rows pass the columns' conversions as a whole.
    void storeRows(int from, const std::vector<ColumnType> &columns, const QStringList &names) {
        // Puts the query into a WITH under made-up column names and converts in the outer SELECT.
        // For a single DATE column the result is WITH "vesk$rows"("vesk$1") AS (query) SELECT
        // ora_asdate("vesk$1") FROM "vesk$rows". The conversion is chosen without a known value
        // type.
        QStringList inner, outer;
        for (size_t k = 0; k < columns.size(); ++k) {
            const QString name = QStringLiteral("\"vesk$%1\"").arg(k + 1);
            const Conversion cv = conversion(-1, -1, Ty(), columns[k], names[int(k)]);
            inner << name;
            outer << cv.open + name + cv.close;
        }
        wrap(out, from, x.size() - 1, QStringLiteral("WITH \"vesk$rows\"(%1) AS (").arg(inner.join(QStringLiteral(", "))),
             QStringLiteral(") SELECT %1 FROM \"vesk$rows\"").arg(outer.join(QStringLiteral(", "))));
    }

    // The items of a query (each branch of a UNION) written to columns.
    void storeQuery(int from, const std::vector<ColumnType> &columns, const QStringList &names) {
        const int dml = scopes.dmlBlock();
        std::vector<int> branches;
        bool miscounted = false;  // a branch of another count: one of a WITH query's, or the statement fails on it
        for (size_t b = 0; b < scopes.blocks().size(); ++b) {
            const QueryScopes::Block &blk = scopes.block(int(b));
            // A branch is a block directly below the statement's own block that starts at or after
            // the query. Queries of a WITH list and subqueries nested deeper feed other parts of
            // the statement, so their items are no column values.
            if (int(b) == dml || blk.named || blk.parent != (dml >= 0 ? dml : -1) || blk.sel < from)
                continue;
            std::vector<std::pair<QString, Ty>> star;
            size_t count = 0;
            for (const auto &item : blk.items) {
                star.clear();
                // This first pass counts and changes nothing, so a star that cannot be expanded
                // can still switch the whole query to storeRows() without mixing with wraps of
                // single items.
                if (isStar(item) && !starColumns(blk, item, star)) {
                    storeRows(from, columns, names);
                    return;
                }
                count += star.empty() ? 1 : star.size();
            }
            if (count != columns.size()) {
                miscounted = true;
                continue;
            }
            branches.push_back(int(b));
        }
        if (branches.empty()) {
            // With branches of another count the statement stays as written and its own error
            // comes out; with no branch found at all the rows are converted as a whole.
            if (!miscounted)
                storeRows(from, columns, names);
            return;
        }
        for (int b : branches) {
            const QueryScopes::Block &blk = scopes.block(b);
            // "*" and "x.*" stand for the columns of their tables
            std::vector<std::vector<std::pair<QString, Ty>>> stars(blk.items.size());
            size_t count = 0;
            bool known = true;
            for (size_t i = 0; i < blk.items.size() && known; ++i) {
                if (isStar(blk.items[i]))
                    known = starColumns(blk, blk.items[i], stars[i]);
                count += stars[i].empty() ? 1 : stars[i].size();
            }
            if (!known || count != columns.size())
                continue;
            size_t k = 0;
            for (size_t i = 0; i < blk.items.size(); ++i) {
                if (stars[i].empty()) {
                    auto [a, e] = x.withoutAlias(blk.items[i]);
                    store(a, e, columns[k], names[int(k)]);
                    ++k;
                    continue;
                }
                QStringList list;
                bool converted = false;
                for (const auto &[text, ty] : stars[i]) {
                    // Expanded columns have no tokens of their own, hence the -1, -1: conversion()
                    // looks at tokens for literals alone.
                    const Conversion cv = conversion(-1, -1, ty, columns[k], names[int(k)]);
                    converted = converted || !cv.none();
                    list << cv.open + text + cv.close;
                    ++k;
                }
                if (converted) {
                    auto [a, e] = blk.items[i];
                    // The whole list goes in place of the item's first token and the other tokens
                    // are emptied: for "x.*" the x becomes the list, and the point and the star
                    // vanish. A star whose columns need no conversion is left as it is.
                    out.replaced.push_back({a, list.join(QStringLiteral(", "))});
                    for (int j = a + 1; j <= e; ++j)
                        out.replaced.push_back({j, QString()});
                }
            }
        }
    }

    void insert() {
        QueryScopes::Table t;
        int k = scopes.tableRef(2, t);
        if (k < 0 || !t.cols)
            return;
        const QString owner = at(3).op(".") ? at(2).name().toUpper() : user;
        QStringList cols;
        std::vector<ColumnType> columns;
        // A parenthesis followed by SELECT or WITH opens a query, not a column list. Without a
        // list the values go to all columns of the table in their order.
        if (at(k).op("(") && !at(k + 1).word("SELECT") && !at(k + 1).word("WITH")) {
            const int close = x.match(k);
            for (auto [a, b] : x.list(k, close)) {
                const QString c = at(b).name().toUpper();
                const int i = t.cols->index(c);
                if (i < 0)
                    return;  // the statement fails on the name
                cols << c;
                columns.push_back(t.cols->types[size_t(i)]);
            }
            k = close + 1;
        } else {
            cols = t.cols->names;
            columns = t.cols->types;
        }
        QStringList qualified;
        for (const QString &c : cols)
            qualified << QStringLiteral("\"%1\".\"%2\".\"%3\"").arg(owner, t.name, c);
        if (at(k).word("VALUES") && at(k + 1).op("(")) {
            const auto values = x.list(k + 1, x.match(k + 1));
            // With a different number of values no pairing by position is possible, so nothing is
            // wrapped and the statement runs as written.
            if (values.size() == columns.size())
                for (size_t i = 0; i < values.size(); ++i)
                    store(values[i].first, values[i].second, columns[i], qualified[int(i)]);
        } else {
            storeQuery(k, columns, qualified);
        }
    }

    // Walks the assignments from SET on, separated by commas, and stops at the first token that is
    // no comma, such as WHERE. Both forms, (a, b) = (select ...) and c = expression, record their
    // "=" before any look at the columns' types.
    void update() {
        // the "=" of each assignment is marked even when the table's columns are not known here
        const QueryScopes::Table &t = scopes.block(scopes.dmlBlock()).tables[0];
        auto index = [&](const QString &column) { return t.cols ? t.cols->index(column) : -1; };
        int k = 1;
        while (k < x.size() && !at(k).word("SET"))
            ++k;
        const QString owner = at(2).op(".") ? at(1).name().toUpper() : user;
        auto qualified = [&](const QString &c) { return QStringLiteral("\"%1\".\"%2\".\"%3\"").arg(owner, t.name, c); };
        ++k;
        while (k < x.size()) {
            if (at(k).op("(")) {  // (a, b) = (select ...)
                const int close = x.match(k);
                if (close < 0 || !at(close + 1).op("="))
                    return;
                assignments.insert(close + 1);
                QStringList cols;
                std::vector<ColumnType> columns;
                bool known = true;
                for (auto [a, b] : x.list(k, close)) {
                    const int i = index(at(b).name().toUpper());
                    known = known && i >= 0;
                    if (!known)
                        break;
                    cols << qualified(at(b).name().toUpper());
                    columns.push_back(t.cols->types[size_t(i)]);
                }
                // After the closing parenthesis come "=", "(" and the first token of the subquery,
                // hence the 3. When the subquery's item count differs from the column list, it is
                // left unwrapped.
                const int blk = scopes.blockAt(close + 3);
                if (known && blk >= 0 && scopes.block(blk).items.size() == columns.size())
                    for (size_t i = 0; i < columns.size(); ++i) {
                        auto [a, e] = x.withoutAlias(scopes.block(blk).items[i]);
                        store(a, e, columns[i], cols[int(i)]);
                    }
                k = x.match(close + 2) + 1;
            } else {
                int c = k;
                // Steps over the owner and table of a dotted name, two tokens at a time, so that c
                // ends on the column: for s.t.c it moves from s to t to c.
                while (at(c + 1).op(".") && x.isName(at(c + 2)))
                    c += 2;
                if (!at(c + 1).op("="))
                    return;
                assignments.insert(c + 1);
                const QString name = at(c).name().toUpper();
                const int end = x.expressionEnd(c + 2);
                const int i = index(name);
                if (i >= 0)
                    store(c + 2, end, t.cols->types[size_t(i)], qualified(name));
                k = end + 1;
            }
            if (!at(k).op(","))
                return;
            ++k;
        }
    }
};

} // namespace

QSet<int> columnWrites(const ExpressionBounds &x, const QueryScopes &scopes, ExpressionTypes &types,
                       const QString &user, TypedEdits &out) {
    Writes w{x, scopes, types, user.toUpper(), out, {}};
    if (x.at(0).word("INSERT") && x.at(1).word("INTO"))
        w.insert();
    else if (x.at(0).word("UPDATE") && scopes.dmlBlock() >= 0)
        w.update();
    return std::move(w.assignments);
}

} // namespace vesk::db::local
