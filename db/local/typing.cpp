#include "db/local/typing.h"

#include "db/local/column_writes.h"
#include "db/local/implicit_conversions.h"

namespace vesk::db::local {

TypedEdits typeStatement(const std::vector<const Token *> &sig, const std::vector<Operation> &ops,
                         const ColumnsLookup &columns, const QString &user) {
    TypedEdits out;
    const ExpressionBounds x(sig);
    const QueryScopes scopes(x, columns, user);
    ExpressionTypes types(x, scopes, ops);
    const QSet<int> assignments = columnWrites(x, scopes, types, user, out);  // first: the "=" of SET compares nothing
    implicitConversions(x, scopes, types, assignments, out);
    // the select-list items that are dates
    for (size_t b = 0; b < scopes.blocks().size(); ++b) {
        if (int(b) == scopes.dmlBlock())
            continue;
        const auto &items = scopes.block(int(b)).items;
        for (size_t i = 0; i < items.size(); ++i) {
            auto [a, e] = x.withoutAlias(items[i]);
            if (a <= e && !(a == e && x.at(a).op("*")) && types.typeOf(a, e).t == T::Date)
                out.dateItems.insert(items[i].first);
        }
    }
    return out;
}

} // namespace vesk::db::local
