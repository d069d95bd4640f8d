#pragma once
// The settings dialog's one write to the database: a system value of
// VESK_UTIL.TALVORESYS, inserted or updated on the given session. Values are
// bound. It commits only when the session had no transaction open before, so
// another window's pending work is never committed with it; otherwise that
// transaction's commit or rollback decides.
#include <QString>

namespace vesk::db {
class TOracleSession;
}

namespace vesk {

enum class SysValueResult { Updated, Inserted, NoTable };

// NoTable when the table cannot be read; other database errors throw EOracleError.
SysValueResult shraniSistemskiParameter(db::TOracleSession &s, const QString &key, const QString &value,
                                        const QString &description);

} // namespace vesk
