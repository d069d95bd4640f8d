#pragma once
// The worksheet's statement history in VESK_UTIL.VESK_HIST: 101 rows per user,
// slot 0 holding the number of the slot written last, slots 1..100 a ring of
// statements. Writes are left uncommitted; the caller commits.
#include "devtools/worksheet/worksheetText.h"

namespace vesk::db {
class TOracleSession;
}

namespace vesk::devtools {

class TWorksheetHistory {
public:
    explicit TWorksheetHistory(db::TOracleSession &session) : s_(session) {}

    // The stored statements of `owner` as (ring position, text); a slot 0 that
    // holds no number is repaired once (and committed). Throws when the table
    // cannot be read.
    std::vector<std::pair<int, QString>> load(const QString &owner, int *last = nullptr);
    // Stores a statement of the session's user in the slot after the last one;
    // returns that slot. Creates the user's 101 rows on the first save.
    int save(const QString &text);
    void update(int slot, const QString &text);
    // Removes a slot of the session's user, moving later statements down.
    void remove(int slot);

private:
    // Slot 0 of the session's user, locked; nullopt when the user has no rows.
    std::optional<QString> lockSlot0();
    db::TOracleSession &s_;
};

} // namespace vesk::devtools
