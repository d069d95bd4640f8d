/*
 * Splits a statement's tokens into query blocks and finds the select items and FROM tables of
 * each. The constructor works in an order that matters: one walk over brackets and SELECTs numbers
 * the blocks, then WITH queries are recorded, and only then is each SELECT parsed, since its
 * tables may refer to blocks that come later or to WITH names. The target of an UPDATE or DELETE
 * gets block 0, the parent of the outermost SELECTs. laterBranches follows set operators from one
 * block to the next.
 */
#include "db/local/query_scopes.h"

namespace vesk::db::local {

QueryScopes::QueryScopes(const ExpressionBounds &x, const ColumnsLookup &lookup, const QString &user)
    : x_(x), lookup_(lookup), user_(user.toUpper()) {
    const int n = x.size();
    blockOf_.assign(size_t(n), -1);
    // the table an UPDATE or DELETE changes is seen by its whole text
    if (x.at(0).word("UPDATE") || x.at(0).word("DELETE")) {
        Block b;
        b.end = n - 1;
        Table t;
        if (tableRef(x.at(0).word("DELETE") && x.at(1).word("FROM") ? 2 : 1, t) > 0) {
            b.tables.push_back(t);
            dml_ = 0;
            blocks_.push_back(b);
        }
    }
    struct Open {
        int depth, block;
    };
    std::vector<Open> stack;
    int depth = 0;
    for (int k = 0; k < n; ++k) {
        const Token &t = x.at(k);
        if (t.op("(")) {
            ++depth;
        } else if (t.op(")")) {
            --depth;
            // A closing bracket ends the queries begun inside it: in (SELECT a FROM t) the block
            // ends at t.
            while (!stack.empty() && stack.back().depth > depth) {
                blocks_[size_t(stack.back().block)].end = k - 1;
                stack.pop_back();
            }
        } else if (t.word("SELECT")) {
            while (!stack.empty() && stack.back().depth == depth) {  // UNION and friends
                blocks_[size_t(stack.back().block)].end = k - 1;
                stack.pop_back();
            }
            Block b;
            b.sel = k;
            b.end = n - 1;
            // An earlier UNION branch is already off the stack, so the branches share the query
            // around them as parent.
            b.parent = stack.empty() ? dml_ : stack.back().block;
            blocks_.push_back(b);
            stack.push_back({depth, int(blocks_.size()) - 1});
        }
        // Set after the stack has changed: SELECT belongs to its own block, a closing bracket to
        // the query around it.
        blockOf_[size_t(k)] = stack.empty() ? dml_ : stack.back().block;
    }
    // WITH name AS (SELECT ...)
    for (int k = 0; k + 3 < n; ++k)
        if ((x.at(k).word("WITH") || (x.at(k).op(",") && !withQueries_.isEmpty())) && x.isName(x.at(k + 1)) &&
            x.at(k + 2).word("AS") && x.at(k + 3).op("(")) {
            const int b = blockAt(k + 4);
            if (b >= 0) {
                blocks_[size_t(b)].named = true;
                withQueries_.insert(x.at(k + 1).name().toUpper(), b);
            }
        }
    for (size_t b = 0; b < blocks_.size(); ++b)
        if (int(b) != dml_)
            parseSelect(int(b));
}

int QueryScopes::blockAt(int select) const {
    for (size_t b = 0; b < blocks_.size(); ++b)
        if (blocks_[b].sel == select && int(b) != dml_)
            return int(b);
    return -1;
}

std::vector<int> QueryScopes::laterBranches(int b) const {
    // In (SELECT a FROM t) UNION ALL (SELECT b FROM u) MINUS SELECT c FROM v the first block gives
    // the other two, in order. A branch without a known SELECT block ends the list.
    std::vector<int> out;
    auto setOperator = [](const Token &t) {
        return t.word("UNION") || t.word("INTERSECT") || t.word("MINUS") || t.word("EXCEPT");
    };
    int k = blocks_[size_t(b)].sel + 1;
    for (;;) {
        // past this branch: its brackets, and the ones it stands in
        while (k < x_.size() && !setOperator(x_.at(k)) && !x_.at(k).op(")") && !x_.at(k).op(";"))
            k = x_.at(k).op("(") && x_.match(k) > k ? x_.match(k) + 1 : k + 1;
        while (x_.at(k).op(")"))
            ++k;
        if (!setOperator(x_.at(k)))
            return out;
        ++k;
        if (x_.at(k).word("ALL"))
            ++k;
        while (x_.at(k).op("("))
            ++k;
        b = blockAt(k);
        if (b < 0)
            return out;
        out.push_back(b);
        ++k;
    }
}

// Reads one table reference at k and returns the index after its alias, or -1 when none starts
// there. In t.view it leaves a code that parseSelect turns into a block number: 0 or more is the
// token index of a SELECT, -1 means no query, and -2 - b means block b of a WITH query, so block 1
// is -3.
int QueryScopes::tableRef(int k, Table &t) const {
    const ExpressionBounds &x = x_;
    if (x.at(k).op("(")) {
        const int close = x.match(k);
        if (close < 0)
            return -1;
        int q = k + 1;
        while (x.at(q).op("("))
            ++q;
        t.view = x.at(q).word("SELECT") ? q : -1;  // the block is looked up once all are known
        k = close + 1;
    } else if (x.operandName(k)) {
        QString schema, name = x.at(k).name();
        ++k;
        if (x.at(k).op(".") && x.isName(x.at(k + 1))) {
            schema = name;
            name = x.at(k + 1).name();
            k += 2;
        }
        if (x.at(k).op("@")) {  // a remote table: its types are not known here
            k += 2;
            while (x.at(k).op(".") && x.isName(x.at(k + 1)))
                k += 2;
            // A mark, not a schema: it keeps the table from matching a WITH query and its columns
            // from being looked up.
            schema = QStringLiteral("@");
        }
        t.name = name.toUpper();
        // Only an unqualified name can mean a WITH query, which then hides a table of the same
        // name.
        if (schema.isEmpty() && withQueries_.contains(t.name)) {
            t.view = -2 - withQueries_.value(t.name);  // a block already known
        } else if (schema != QLatin1String("@") && lookup_) {
            if (!schema.isEmpty() && schema.toUpper() == user_)
                schema.clear();
            t.cols = lookup_(schema, name);
        }
    } else {
        return -1;
    }
    t.alias = t.name;
    if (x.at(k).word("AS") && x.isName(x.at(k + 1)))
        ++k;
    if (x.operandName(k) && !x.at(k).word("SAMPLE")) {
        t.alias = x.at(k).name().toUpper();
        ++k;
    }
    return k;
}

void QueryScopes::parseSelect(int b) {
    const ExpressionBounds &x = x_;
    Block &blk = blocks_[size_t(b)];
    int k = blk.sel + 1;
    if (x.at(k).word("DISTINCT") || x.at(k).word("UNIQUE") || x.at(k).word("ALL"))
        ++k;
    // Each item is stored as its first and last token index. Counting depth keeps the comma in
    // f(a, b) and the FROM in EXTRACT(YEAR FROM d) from ending an item.
    int start = k, depth = 0;
    for (; k <= blk.end; ++k) {
        const Token &t = x.at(k);
        if (t.op("(")) {
            ++depth;
        } else if (t.op(")")) {
            --depth;
        } else if (depth == 0 && (t.op(",") || t.word("FROM") || t.word("INTO"))) {
            if (k > start)
                blk.items.push_back({start, k - 1});
            start = k + 1;
            if (!t.op(","))
                break;
        }
    }
    if (k > blk.end && k > start)
        blk.items.push_back({start, blk.end});
    // SELECT ... INTO ... FROM (PL/SQL's) leaves the INTO list out
    while (k <= blk.end && !(x.at(k).word("FROM") && blockOf_[size_t(k)] == b))
        ++k;
    // A block without a FROM of its own keeps its items and has no tables.
    if (k > blk.end)
        return;
    ++k;
    while (k <= blk.end) {
        while (k <= blk.end && joinWord(x.at(k)))
            ++k;
        Table t;
        const int next = tableRef(k, t);
        // A reference that cannot be read ends the list; the tables before it stay.
        if (next < 0)
            break;
        if (t.view >= 0)
            t.view = blockAt(t.view);
        else if (t.view <= -2)
            t.view = -2 - t.view;
        blocks_[size_t(b)].tables.push_back(t);
        k = next;
        // ON / USING conditions up to the next table
        int d = 0;
        for (; k <= blk.end; ++k) {
            const Token &t = x.at(k);
            if (t.op("("))
                ++d;
            else if (t.op(")"))
                --d;
            else if (d == 0 && (t.op(",") || joinWord(t) || endsFromList(t)))
                break;
        }
        if (k > blk.end || endsFromList(x.at(k)))
            break;
        if (x.at(k).op(","))
            ++k;
    }
}

QString QueryScopes::itemName(const std::pair<int, int> &item) const {
    // The last token is the alias or the end of a qualified name: t.a gives A, a * 2 total gives
    // TOTAL. The result is empty when that token is no operand name.
    return x_.operandName(item.second) ? x_.at(item.second).name().toUpper() : QString();
}

} // namespace vesk::db::local
