#include "db/local/implicit_conversions.h"

namespace vesk::db::local {

void wrap(TypedEdits &out, int first, int last, const QString &open, const QString &close) {
    if (first <= last)
        out.wraps.push_back({first, last, open, close, 0});
}

namespace {

bool comparison(const Token &x) {
    return x.op("=") || x.op("<>") || x.op("!=") || x.op("^=") || x.op("<") || x.op(">") || x.op("<=") || x.op(">=");
}

bool textLike(T t) { return t == T::Text || t == T::Bind; }

struct Conversions {
    const ExpressionBounds &x;
    const QueryScopes &scopes;
    ExpressionTypes &types;
    const QSet<int> &assignments;
    const QSet<QString> &textBinds;
    TypedEdits &out;

    const Token &at(int k) const { return x.at(k); }
    void wrap(int first, int last, const QString &open, const QString &close = QStringLiteral(")")) {
        local::wrap(out, first, last, open, close);
    }

    // CAST(x AS type) converts as Oracle does: a text through the session's
    // date format, a date to its text, a number rounded to NUMBER(p, s), a
    // text kept to VARCHAR2(n) or padded to CHAR(n) (ORA-25137 when longer).
    void casts() {
        for (int k = 0; k + 1 < x.size(); ++k) {
            if (!at(k).word("CAST") || !at(k + 1).op("(") || at(k - 1).op("."))
                continue;
            const int close = x.match(k + 1), as = close < 0 ? -1 : types.castAs(k + 1, close);
            if (as < 0 || as == k + 2)
                continue;
            const ColumnType ct = types.castType(as, close);
            QString fn, args;  // CAST becomes fn, AS type becomes args
            switch (ct.kind) {
            case ColumnType::Date:
                fn = QStringLiteral("ora_asdate");
                break;
            case ColumnType::Number:
                fn = QStringLiteral("ora_asnumber");
                if (ct.scaled)
                    args = QStringLiteral(", %1, %2").arg(ct.precision).arg(ct.scale);
                break;
            case ColumnType::Char:
            case ColumnType::Text:
                if (ct.kind == ColumnType::Text && ct.length <= 0) {
                    fn = QStringLiteral("ora_datetext");
                } else {
                    fn = ct.kind == ColumnType::Char ? QStringLiteral("ora_aschar(ora_datetext") : QStringLiteral("ora_asvarchar(ora_datetext");
                    args = QStringLiteral("), %1, NULL").arg(ct.length);
                }
                break;
            default:
                continue;
            }
            out.replaced.push_back({k, fn});
            out.replaced.push_back({as, args});
            for (int j = as + 1; j < close; ++j)
                out.replaced.push_back({j, QString()});
        }
    }

    // A short expression (a name, a qualified name or a literal) to repeat in a call.
    bool shortExpr(int a, int b) const { return a == b || (b - a == 2 && at(a + 1).op(".")); }
    QString copyOf(int a, int b) const {
        QString copy;
        for (int k = a; k <= b; ++k)
            copy += at(k).is(Token::Bind) ? QLatin1Char(':') + at(k).text.mid(1).toUpper() : at(k).text;
        return copy;
    }

    // A value of unknown type met by another: converted at run time to the other's type.
    void meetAtRunTime(int a, int b, const Ty &self, int oa, int ob, const Ty &other) {
        const bool otherUnknown = other.t == T::Unknown || other.t == T::Null || other.t == T::Bind;
        if (!otherUnknown || a > b || oa > ob || self.t == T::Null)
            return;
        // the other side is repeated in the call: only a short one
        if (!shortExpr(oa, ob) || at(oa).is(Token::String))
            return;
        // a column met by a value of unknown type keeps its index unless a bind may be a number
        if (!(self.t == T::Text || self.t == T::Bind) || (self.column && other.t != T::Bind) || at(b).word("ROWID"))
            return;
        // a bind that holds a text or NULL on this run meets a text as it is
        if (self.t == T::Text && oa == ob && at(oa).is(Token::Bind) && textBinds.contains(at(oa).text.mid(1).toUpper()))
            return;
        wrap(a, b, QStringLiteral("ora_meet("), QStringLiteral(", ") + copyOf(oa, ob) + QStringLiteral(")"));
    }

    // A number and a date never meet: the statement is refused (ORA-00932), as
    // Oracle refuses it when it parses it.
    bool inconsistent(int token, const Ty &expected, const Ty &got) {
        if (!((expected.t == T::Number && got.t == T::Date) || (expected.t == T::Date && got.t == T::Number)))
            return false;
        if (!out.error) {
            auto name = [](const Ty &t) { return t.t == T::Date ? QStringLiteral("DATE") : QStringLiteral("NUMBER"); };
            out.error = TypedEdits::Error{
                token, 932, QStringLiteral("inconsistent datatypes: expected %1 got %2").arg(name(expected), name(got))};
        }
        return true;
    }

    // One side of a comparison meets the other's type.
    void meet(int a, int b, const Ty &self, const Ty &other) {
        if (a > b)
            return;
        b = x.withoutMark(a, b);
        if (other.t == T::Date && (textLike(self.t) || (self.t == T::Unknown && !self.column)))
            wrap(a, b, QStringLiteral("ora_asdate("));
        else if (other.column && other.col.kind == ColumnType::Binary && self.t == T::Text && !self.column)
            wrap(a, b, QStringLiteral("ora_asraw("));  // a RAW meets a text as its hexadecimal digits
        else if (other.t == T::Number && (textLike(self.t) || (self.t == T::Unknown && self.col.kind == ColumnType::Unknown)))
            wrap(a, b, QStringLiteral("ora_asnumber("));  // a date of a type not told here fails there
        else if (other.column && other.col.kind == ColumnType::Char && self.literal && self.t == T::Text && a == b) {
            // a literal meets a CHAR column blank-padded, as both are CHAR
            QString lit = at(a).text;
            int length = int(lit.size()) - 2 - int(lit.count(QStringLiteral("''")));
            while (length > other.col.length && lit.endsWith(QStringLiteral(" '")))  // trailing blanks compare as none
                lit.remove(lit.size() - 2, 1), --length;
            if (length < other.col.length)
                lit = lit.chopped(1) + QString(other.col.length - length, QLatin1Char(' ')) + QLatin1Char('\'');
            if (lit != at(a).text)
                out.replaced.push_back({a, lit});
        } else if (self.column && other.column && self.col.kind == ColumnType::Char &&
                   other.col.kind == ColumnType::Char && self.col.length < other.col.length) {
            // CHAR columns of two lengths compare blank-padded: the shorter is padded
            wrap(a, b, QStringLiteral("("), QStringLiteral(" || '%1')").arg(QString(other.col.length - self.col.length, QLatin1Char(' '))));
        }
    }

    void compare(int la, int lb, int ra, int rb) {
        if (la > lb || ra > rb)
            return;
        const Ty l = types.typeOf(la, lb), r = types.typeOf(ra, rb);
        if (inconsistent(ra, l, r))
            return;
        meet(la, lb, l, r);
        meet(ra, rb, r, l);
        meetAtRunTime(la, x.withoutMark(la, lb), l, ra, x.withoutMark(ra, rb), r);
        meetAtRunTime(ra, x.withoutMark(ra, rb), r, la, x.withoutMark(la, lb), l);
    }

    // The left operand of IN, LIKE or BETWEEN at k (after a NOT).
    std::pair<int, int> leftOf(int k) const {
        const int lb = at(k - 1).word("NOT") ? k - 2 : k - 1;
        return {x.expressionStart(lb), lb};
    }

    void comparisons() {
        for (int k = 1; k < x.size(); ++k) {
            const Token &t = at(k);
            if (comparison(t) && !assignments.contains(k)) {
                if (at(k + 1).word("ANY") || at(k + 1).word("ALL") || at(k + 1).word("SOME"))
                    continue;
                compare(x.expressionStart(k - 1), k - 1, k + 1, x.expressionEnd(k + 1));
            } else if (t.word("BETWEEN")) {
                const auto [la, lb] = leftOf(k);
                const int e1 = x.expressionEnd(k + 1);
                if (!at(e1 + 1).word("AND"))
                    continue;
                compare(la, lb, k + 1, e1);
                compare(la, lb, e1 + 2, x.expressionEnd(e1 + 2));
            } else if (t.word("IN") && at(k + 1).op("(") && at(k + 2).word("SELECT")) {
                inQuery(k);
            } else if (t.word("IN") && at(k + 1).op("(") && !at(k + 2).word("WITH")) {
                const auto [la, lb] = leftOf(k);
                if (la > lb)
                    continue;
                const Ty l = types.typeOf(la, lb);
                for (auto [a, b] : x.list(k + 1, x.match(k + 1))) {
                    const Ty e = types.typeOf(a, b);
                    if (inconsistent(a, l, e))
                        break;
                    meet(a, b, e, l);
                    meet(la, lb, l, e);
                }
            } else if (t.word("LIKE")) {
                const auto [la, lb] = leftOf(k);
                if (la <= lb && types.typeOf(la, lb).t == T::Date)
                    wrap(la, x.withoutMark(la, lb), QStringLiteral("ora_datetext("));
            }
        }
    }

    // x IN (SELECT y ...): y meets x as in a comparison.
    void inQuery(int k) {
        const auto [la, lb] = leftOf(k);
        const int blk = scopes.blockAt(k + 2);
        if (la > lb || blk < 0 || scopes.block(blk).items.size() != 1)
            return;
        auto [a, b] = x.withoutAlias(scopes.block(blk).items[0]);
        if (a > b)
            return;
        const Ty l = types.typeOf(la, lb), r = types.typeOf(a, b);
        if (inconsistent(a, l, r))
            return;
        if (l.t == T::Date && textLike(r.t))
            wrap(a, b, QStringLiteral("ora_asdate("));
        else if (l.t == T::Number && textLike(r.t))
            wrap(a, b, QStringLiteral("ora_asnumber("));
        else if (textLike(l.t) && r.t == T::Number)
            wrap(la, x.withoutMark(la, lb), QStringLiteral("ora_asnumber("));
    }

    // A text literal in a simple CASE's WHEN on a CHAR column is blank-padded to
    // its length, as in "=" (DECODE compares without padding, and is left alone).
    void charSearch(int a, int b, const Ty &operand) {
        if (a > b)
            return;
        const Ty self = types.typeOf(a, b);
        if (operand.column && operand.col.kind == ColumnType::Char && self.literal && self.t == T::Text)
            meet(a, b, self, operand);
    }

    // CASE x WHEN v ...: each v meets x.
    void searches() {
        for (int k = 0; k + 1 < x.size(); ++k) {
            if (!at(k).word("CASE") || at(k + 1).word("WHEN"))
                continue;
            const int end = x.match(k);
            if (end <= k)
                continue;
            int opEnd = k + 1;
            while (opEnd < end && !at(opEnd).word("WHEN")) {
                const int m = at(opEnd).op("(") || at(opEnd).word("CASE") ? x.match(opEnd) : -1;
                opEnd = m > opEnd ? m + 1 : opEnd + 1;
            }
            if (opEnd >= end)
                continue;
            const Ty operand = types.typeOf(k + 1, opEnd - 1);
            if (!operand.column || operand.col.kind != ColumnType::Char)
                continue;
            int whenAt = -1;
            for (int j = opEnd; j < end; ++j) {
                const int m = at(j).op("(") || at(j).word("CASE") ? x.match(j) : -1;
                if (m > j) {
                    j = m;
                    continue;
                }
                if (at(j).word("WHEN")) {
                    whenAt = j;
                } else if (at(j).word("THEN") && whenAt >= 0) {
                    charSearch(whenAt + 1, j - 1, operand);
                    whenAt = -1;
                }
            }
        }
    }

    // Arithmetic reads a text as a number; "/" refuses a zero divisor.
    void arithmetic() {
        for (int k = 1; k < x.size(); ++k) {
            const Token &t = at(k);
            if (!(t.op("+") || t.op("-") || t.op("*") || t.op("/")) || !x.operandEnd(k - 1) || x.unaryAt(k))
                continue;
            int ra = k + 1;
            while (at(ra).op("-") || at(ra).op("+"))
                ++ra;
            const int rb = x.operandEnd(ra, x.size() - 1);
            const int la = x.operandStart(k - 1);
            if (rb < 0 || la < 0)
                continue;
            const Ty l = types.typeOf(la, k - 1), r = types.typeOf(ra, rb);
            // a bind may hold a date: the operator reads it by its run-time type
            if (l.t == T::Text)
                wrap(la, k - 1, QStringLiteral("ora_asnumber("));
            if (r.t == T::Text)
                wrap(ra, rb, QStringLiteral("ora_asnumber("));
            if (t.op("/") && !(r.t == T::Number && r.literal && at(ra).text.toDouble() != 0))
                wrap(ra, rb, QStringLiteral("ora_divisor("));
        }
    }

    // A date joined to a text, or given to TO_CHAR without a format, is written in the session's format.
    void dateTexts() {
        for (int k = 1; k < x.size(); ++k) {
            if (at(k).op("||")) {
                const int la = x.operandStart(k - 1);
                if (la >= 0 && types.typeOf(la, k - 1).t == T::Date)
                    wrap(la, k - 1, QStringLiteral("ora_datetext("));
                const int rb = x.operandEnd(k + 1, x.size() - 1);
                if (rb >= 0 && types.typeOf(k + 1, rb).t == T::Date)
                    wrap(k + 1, rb, QStringLiteral("ora_datetext("));
            } else if (at(k).word("TO_CHAR") && at(k + 1).op("(") && !at(k - 1).op(".")) {
                const auto a = x.list(k + 1, x.match(k + 1));
                if (a.size() == 1 && types.typeOf(a[0].first, a[0].second).t == T::Date)
                    wrap(a[0].first, a[0].second, QStringLiteral("ora_datetext("));
            }
        }
    }
};

} // namespace

void implicitConversions(const ExpressionBounds &x, const QueryScopes &scopes, ExpressionTypes &types,
                         const QSet<int> &assignments, const QSet<QString> &textBinds, TypedEdits &out) {
    Conversions c{x, scopes, types, assignments, textBinds, out};
    c.comparisons();
    c.searches();
    c.casts();
    c.arithmetic();
    c.dateTexts();
}

} // namespace vesk::db::local
