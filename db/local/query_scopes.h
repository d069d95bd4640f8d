#pragma once
// The query blocks of a statement and the tables each one sees: the block of
// every token, each block's select list and FROM list (tables and views, inline
// views, WITH queries), and the table an UPDATE or DELETE changes, which its
// whole text sees.
#include "db/local/expressions.h"
#include "db/local/typing_data.h"

#include <QHash>

namespace vesk::db::local {

class QueryScopes {
public:
    struct Table {
        QString alias, name;
        std::shared_ptr<const TableColumns> cols;  // a table's or view's columns, when known
        int view = -1;                              // the block of an inline view or a WITH query
    };
    struct Block {
        int sel = 0, end = 0, parent = -1;
        bool named = false;  // a WITH query
        std::vector<Table> tables;
        std::vector<std::pair<int, int>> items;  // the select list
    };

    QueryScopes(const ExpressionBounds &x, const ColumnsLookup &lookup, const QString &user);

    const std::vector<Block> &blocks() const { return blocks_; }
    const Block &block(int b) const { return blocks_[size_t(b)]; }
    // The innermost block of token k, -1 outside any.
    int blockOf(int k) const { return k >= 0 && k < x_.size() ? blockOf_[size_t(k)] : -1; }
    // The block of the SELECT at token k, -1 when none.
    int blockAt(int select) const;
    // The block of the table an UPDATE or DELETE changes, -1 for other statements.
    int dmlBlock() const { return dml_; }
    // The blocks of a set operation's branches after the one at b (UNION and the like).
    std::vector<int> laterBranches(int b) const;
    // A table after FROM, JOIN or a DML verb: name[.name][@link] [alias], or
    // (query) [alias]. The index after it, -1 when there is none.
    int tableRef(int k, Table &t) const;
    // The name a select-list item gives its column, empty when it has none.
    QString itemName(const std::pair<int, int> &item) const;

private:
    void parseSelect(int b);

    const ExpressionBounds &x_;
    const ColumnsLookup &lookup_;
    const QString user_;
    std::vector<Block> blocks_;
    std::vector<int> blockOf_;
    QHash<QString, int> withQueries_;
    int dml_ = -1;
};

} // namespace vesk::db::local
