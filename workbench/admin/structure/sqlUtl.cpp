#include "admin/structure/sqlUtl.h"

#include "admin/structure/tabStru.h"
#include "db/oracle.h"

namespace vesk::admin {

std::vector<IndexInfo> dropCandidates(db::TOracleSession &session, const QString &owner, const QString &indexPrefix,
                                      const QString &tablePrefix)
{
    return Dictionary(session).unconstrainedIndexes(owner, indexPrefix + QLatin1Char('%'),
                                                    tablePrefix + QLatin1Char('%'));
}

IndexDrop dropIndexes(db::TOracleSession &session, const QString &owner, const std::vector<IndexInfo> &indexes)
{
    IndexDrop r;
    if (owner.trimmed().isEmpty()) {
        // Indexes of every owner are listed then: without an owner no drop names the
        // right one, so the first is refused and the pass stops there.
        if (!indexes.empty()) {
            r.noOwner = true;
            r.failedIndex = indexes.front().name;
            r.error = QStringLiteral("No owner given");
        }
        return r;
    }
    for (const IndexInfo &i : indexes) {
        try {
            db::TOracleQuery q(&session);
            q.SQL = dropIndexSql(owner, i.name);
            q.Execute();
            ++r.dropped;
        } catch (const std::exception &e) {
            r.failedIndex = i.name;
            r.error = db::errorText(e);
            return r;
        }
    }
    return r;
}

} // namespace vesk::admin
