#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "db/oracle.h"
#include "db/types.h"
#include "shell/fmMain.h"

namespace vesk::devtools {

bool mainInTransaction() noexcept
{
    try {
        if (!fmMain || !fmMain->osOracle)
            return false;
        // A worksheet's worker may hold the session: asking would wait for it, and the
        // Break the user is pressing could never arrive. Its transaction counts as open.
        if (fmMain->osOracle->Busy())
            return true;
        return fmMain->osOracle->Connected() && fmMain->osOracle->InTransaction();
    } catch (...) {
        return false;  // a session that cannot say holds nothing to take back
    }
}

void handlerFailed(bool mainWasInTransaction, const std::exception &e) noexcept
{
    // The failed handler's own statements must not wait on the shared session for
    // someone else's commit; a transaction the user had open before is left alone.
    if (!mainWasInTransaction && mainInTransaction() && !fmMain->osOracle->Busy()) {
        try {
            fmMain->osOracle->Rollback();
        } catch (...) {
            // Nothing more can be undone; the error below is what the user must see.
        }
    }
    try {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fmMain ? fmMain->currLanguage : QString());
    } catch (...) {
        // The box itself failed: the handler has ended and the window goes on.
    }
}

} // namespace vesk::devtools
