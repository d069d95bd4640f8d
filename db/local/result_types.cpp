#include "db/local/result_types.h"

#include "db/local/implicit_conversions.h"

namespace vesk::db::local {

namespace {

bool told(T t) { return t == T::Number || t == T::Text || t == T::Date; }

QString typeName(T t) {
    switch (t) {
    case T::Number: return QStringLiteral("NUMBER");
    case T::Date: return QStringLiteral("DATE");
    default: return QStringLiteral("CHAR");
    }
}

struct Results {
    const ExpressionBounds &x;
    const QueryScopes &scopes;
    ExpressionTypes &types;
    TypedEdits &out;

    const Token &at(int k) const { return x.at(k); }

    void fail(int token, int code, const QString &text) {
        if (!out.error)
            out.error = TypedEdits::Error{token, code, text};
    }
    void inconsistent(int token, T expected, T got) {
        fail(token, 932, QStringLiteral("inconsistent datatypes: expected %1 got %2").arg(typeName(expected), typeName(got)));
    }

    // The value a..b converted to `to`: a number and a date never convert.
    void convert(const std::pair<int, int> &r, T to) {
        auto [a, b] = r;
        if (a > b)
            return;
        const T t = types.typeOf(a, b).t;
        if (!told(t) || !told(to) || t == to)
            return;
        if ((t == T::Number && to == T::Date) || (t == T::Date && to == T::Number)) {
            inconsistent(a, to, t);
            return;
        }
        switch (to) {
        case T::Number: wrap(out, a, b, QStringLiteral("ora_asnumber(")); break;
        case T::Date: wrap(out, a, b, QStringLiteral("ora_asdate(")); break;
        default: wrap(out, a, b, QStringLiteral("CAST(ora_datetext("), QStringLiteral(") AS TEXT)")); break;
        }
    }

    // The result of the call at k..close converted to `to`.
    void convertCall(int k, int close, T to) {
        switch (to) {
        case T::Number: wrap(out, k, close, QStringLiteral("ora_asnumber(")); break;
        case T::Date: wrap(out, k, close, QStringLiteral("ora_asdate(")); break;
        default: wrap(out, k, close, QStringLiteral("CAST(ora_datetext("), QStringLiteral(") AS TEXT)")); break;
        }
    }

    void calls() {
        for (int k = 1; k + 1 < x.size(); ++k) {
            if (!at(k + 1).op("(") || at(k - 1).op("."))
                continue;
            const bool decode = at(k).word("DECODE"), nvl = at(k).word("NVL"), nvl2 = at(k).word("NVL2");
            if (!decode && !nvl && !nvl2)
                continue;
            const int close = x.match(k + 1);
            if (close < 0)
                continue;
            const auto a = x.list(k + 1, close);
            if (nvl && a.size() == 2) {
                convert(a[1], types.typeOf(a[0].first, a[0].second).t);
            } else if (nvl2 && a.size() == 3) {
                convert(a[2], types.typeOf(a[1].first, a[1].second).t);
            } else if (decode && a.size() >= 3) {
                // compared in the type of the first search value
                const T compared = types.typeOf(a[1].first, a[1].second).t;
                convert(a[0], compared);
                for (size_t i = 3; i + 1 < a.size(); i += 2)
                    convert(a[i], compared);
                // answered in the type of the first result, a text when it is NULL:
                // the result chosen is converted, as Oracle converts it
                T result = types.typeOf(a[2].first, a[2].second).t;
                if (result == T::Null)
                    result = T::Text;
                bool differs = false;
                auto other = [&](const std::pair<int, int> &r) {
                    const T t = types.typeOf(r.first, r.second).t;
                    if (!told(t) || !told(result) || t == result)
                        return;
                    if (t != T::Text && result != T::Text)
                        inconsistent(r.first, result, t);
                    differs = true;
                };
                for (size_t i = 4; i < a.size(); i += 2)
                    other(a[i]);
                if (a.size() % 2 == 0)
                    other(a.back());
                if (differs)
                    convertCall(k, close, result);
            }
        }
    }

    // The results of a CASE are of one type: Oracle converts none of them.
    void cases() {
        for (int k = 0; k < x.size(); ++k) {
            if (!at(k).word("CASE"))
                continue;
            const int end = x.match(k);
            if (end <= k)
                continue;
            T first = T::Unknown;
            int from = -1;  // the first token of a result
            auto result = [&](int a, int b) {
                if (a < 0 || a > b)
                    return;
                const T t = types.typeOf(a, b).t;
                if (!told(t))
                    return;
                if (!told(first))
                    first = t;
                else if (t != first)
                    inconsistent(a, first, t);
            };
            for (int j = k + 1; j < end; ++j) {
                const int m = at(j).op("(") || at(j).word("CASE") ? x.match(j) : -1;
                if (m > j) {
                    j = m;
                    continue;
                }
                if (at(j).word("WHEN") || at(j).word("ELSE")) {
                    result(from, j - 1);
                    from = at(j).word("ELSE") ? j + 1 : -1;
                } else if (at(j).word("THEN")) {
                    from = j + 1;
                }
            }
            result(from, end - 1);
        }
    }

    // The columns of a set operation's branches are of one type each.
    void setOperations() {
        for (size_t b = 0; b < scopes.blocks().size(); ++b) {
            const auto &items = scopes.block(int(b)).items;
            for (int later : scopes.laterBranches(int(b))) {
                const auto &other = scopes.block(later).items;
                for (size_t i = 0; i < items.size() && i < other.size(); ++i) {
                    auto [a, e] = x.withoutAlias(items[i]);
                    auto [c, d] = x.withoutAlias(other[i]);
                    if (a > e || c > d)
                        continue;
                    const T t = types.typeOf(a, e).t, u = types.typeOf(c, d).t;
                    if (told(t) && told(u) && t != u)
                        fail(c, 1790, QStringLiteral("expression must have same datatype as corresponding expression"));
                }
            }
        }
    }
};

} // namespace

void resultTypes(const ExpressionBounds &x, const QueryScopes &scopes, ExpressionTypes &types, TypedEdits &out) {
    Results r{x, scopes, types, out};
    r.setOperations();
    r.cases();
    r.calls();
}

} // namespace vesk::db::local
