#pragma once
// The store of the last script version per database alias and user, kept as
// "VER_LAST" of section "PL/SQL" in "ZOVAROD.INI": entries "#ALIAS/USER/VERSION#".
#include <QString>

namespace vesk::devtools {

// The new "VER_LAST" text after storing `version` for alias and user; `changed`
// is false when the entry was already there (nothing to write then).
QString storeLastVer(const QString &current, const QString &alias, const QString &user,
                     const QString &version, bool &changed);

// The version of alias and user, empty when none is stored.
QString lastVerOf(const QString &current, const QString &alias, const QString &user);

} // namespace vesk::devtools
