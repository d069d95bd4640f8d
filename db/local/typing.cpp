/*
 * Works out the types in a tokenised SQL statement, either to collect edits to it or to describe
 * the columns a query returns. Both paths build expression bounds over the significant tokens,
 * then the query scopes, then the expression types, each resting on the ones before. The edit path
 * passes one result object through several passes that add to it, while the column path reads the
 * outer query's select list and changes nothing.
 */
#include "db/local/typing.h"

#include "db/local/column_writes.h"
#include "db/local/implicit_conversions.h"
#include "db/local/result_types.h"
#include "db/types.h"

namespace vesk::db::local {

TypedEdits typeStatement(const std::vector<const Token *> &sig, const std::vector<Operation> &ops,
                         const ColumnsLookup &columns, const QString &user, const QSet<QString> &textBinds) {
    TypedEdits out;
    const ExpressionBounds x(sig);
    const QueryScopes scopes(x, columns, user);
    ExpressionTypes types(x, scopes, ops);
    const QSet<int> assignments = columnWrites(x, scopes, types, user, out);  // first: the "=" of SET compares nothing
    implicitConversions(x, scopes, types, assignments, textBinds, out);
    resultTypes(x, scopes, types, out);
    // the select-list items that are dates
    for (size_t b = 0; b < scopes.blocks().size(); ++b) {
        // The block of the DML statement itself is left out, so only the items of the other blocks
        // are marked.
        if (int(b) == scopes.dmlBlock())
            continue;
        const auto &items = scopes.block(int(b)).items;
        for (size_t i = 0; i < items.size(); ++i) {
            auto [a, e] = x.withoutAlias(items[i]);
            // The type is taken without the alias, but the item is recorded by its first token
            // index, alias or not.
            if (a <= e && !(a == e && x.at(a).op("*")) && types.typeOf(a, e).t == T::Date)
                out.dateItems.insert(items[i].first);
        }
    }
    return out;
}

std::vector<ColumnType> queryColumnTypes(const QString &query, const ColumnsLookup &columns, const QString &user) {
    std::vector<ColumnType> out;
    std::vector<Token> tokens;
    try {
        tokens = significant(query);
    } catch (const EOracleError &) {
        return out;
    }
    // These pointers refer into tokens, which must stay alive and unchanged while they are in use.
    std::vector<const Token *> sig;
    for (const Token &t : tokens)
        sig.push_back(&t);
    const ExpressionBounds x(sig);
    const QueryScopes scopes(x, columns, user);
    const std::vector<Operation> ops = analyseExpressions(sig);
    ExpressionTypes types(x, scopes, ops);
    int first = -1;  // the outer query's (first) block
    for (size_t b = 0; b < scopes.blocks().size() && first < 0; ++b)
        if (!scopes.block(int(b)).named && scopes.block(int(b)).parent < 0)
            first = int(b);
    if (first < 0)
        return out;
    const QueryScopes::Block &blk = scopes.block(first);
    for (size_t i = 0; i < blk.items.size(); ++i) {
        auto [a, e] = x.withoutAlias(blk.items[i]);
        // "*" and "x.*": the columns of their tables as declared
        if (a <= e && x.at(e).op("*") && (a == e || (e == a + 2 && x.at(a + 1).op(".")))) {
            // For "e.*" the qualifier is E, so only tables with that alias or name add columns; a
            // bare "*" leaves it empty and takes them all.
            const QString qualifier = a == e ? QString() : x.at(a).name().toUpper();
            for (const QueryScopes::Table &t : blk.tables) {
                if (!qualifier.isEmpty() && qualifier != t.alias && qualifier != t.name)
                    continue;
                // Types already gathered are dropped too, because an unknown number of columns
                // would shift every later position.
                if (!t.cols)
                    return {};  // not known here: the caller asks the rows
                out.insert(out.end(), t.cols->types.begin(), t.cols->types.end());
            }
            continue;
        }
        // CAST(... AS type): the type it names
        if (a + 1 < e && x.at(a).word("CAST") && x.at(a + 1).op("(") && x.match(a + 1) == e) {
            // The bracket after CAST has to close at the item's end, so "CAST(a AS DATE) + 1" is
            // typed as an expression below instead.
            const int as = types.castAs(a + 1, e);
            if (as > 0) {
                out.push_back(types.castType(as, e));
                continue;
            }
        }
        const Ty ty = types.itemType(first, i);
        if (ty.column && ty.col.kind != ColumnType::Unknown) {  // a column keeps its declaration
            out.push_back(ty.col);
            continue;
        }
        // A type outside these three still adds an entry, which keeps the list in step with the
        // select items.
        ColumnType c;
        switch (ty.t) {
        case T::Date: c.kind = ColumnType::Date; break;
        case T::Number: c.kind = ColumnType::Number; break;
        case T::Text: c.kind = ColumnType::Text; break;
        default: break;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace vesk::db::local
