#pragma once
// The index drop of the SQL utilities: a filtered list of an owner's indexes
// that carry no constraint, and one pass that drops them.
//
//   const auto list = admin::dropCandidates(session, owner, "X%", "");
//   const auto done = admin::dropIndexes(session, owner, list);
//
// The owner is the one the list was read for; with an empty owner the first
// drop is refused and nothing is dropped.
// No widgets here: the window confirms and reports.
#include "admin/structure/dictionary.h"

#include <QString>
#include <vector>

namespace vesk::admin {

// Indexes of `owner` (every owner when empty) whose names begin with
// `indexPrefix` and whose tables begin with `tablePrefix` (own wildcards
// allowed) and that bear no constraint's name; table, index order.
std::vector<IndexInfo> dropCandidates(db::TOracleSession &session, const QString &owner, const QString &indexPrefix,
                                      const QString &tablePrefix);

struct IndexDrop {
    int dropped = 0;
    QString failedIndex; // the index whose drop was refused; the pass stopped there
    QString error;       // the server's message
    bool noOwner = false;
};
// Drops owner.index for each listed index in order and stops at the first refusal.
IndexDrop dropIndexes(db::TOracleSession &session, const QString &owner, const std::vector<IndexInfo> &indexes);

} // namespace vesk::admin
