// The dictionary views, filled on demand from the SQLite schemas and the catalog.
#include "db/local/connection.h"

namespace vesk::db::local {

void fillDictionary(LocalConnection &c, const QSet<QString> &views) {
    c.fail(3001, QStringLiteral("unimplemented feature: dictionary view %1 is not available yet").arg(*views.begin()));
}

} // namespace vesk::db::local
