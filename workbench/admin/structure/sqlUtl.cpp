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
        // Indexes of every owner are listed then: without an owner no drop names the right one.
        r.noOwner = !indexes.empty();
        return r;
    }
    for (const IndexInfo &i : indexes) {
        try {
            db::TOracleQuery q(&session);
            q.SQL = dropIndexSql(owner, i.name);
            q.Execute();
            ++r.dropped;
        } catch (const db::EOracleError &e) {
            r.failedIndex = i.name;
            r.error = e.Message();
            return r;
        }
    }
    return r;
}

} // namespace vesk::admin
