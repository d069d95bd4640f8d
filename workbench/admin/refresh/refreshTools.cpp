/*
 * Makes the refresh window available from the main window and as the batch keyword REFRESH, which
 * runs a script through a new window.
 */
#include "admin/refresh/refreshTools.h"

#include "admin/refresh/refresh.h"
#include "common/supervised.h"
#include "shell/batchTools.h"
#include "shell/fmMain.h"

#include <QPlainTextEdit>

namespace vesk {

void registerRefreshOpeners(TfmMain &main)
{
    main.setOpener(QStringLiteral("mmRefreshTables"), [](TfmMain &) -> QWidget * { return new TfmRefresh(nullptr); });
}

void registerRefreshBatchKeywords()
{
    registerBatchKeyword(QStringLiteral("REFRESH"), batchRefresh);
}

void batchRefresh(TfmMain &, const BatchCommand &cmd, BatchRunState &state)
{
    // The constructor runs the script, so meErr and failedBlocks are settled when read below.
    auto *w = new TfmRefresh(nullptr, cmd.p1AsWritten.isEmpty() ? cmd.p1 : cmd.p1AsWritten);
    w->show();
    const QString errors = w->meErr->toPlainText();
    if (!errors.isEmpty())
        superviseLog(QStringLiteral("REFRESH ") + cmd.p1 + QStringLiteral(" errors:\n") + errors);
    // Row errors alone are logged but do not fail the step; only failed blocks do.
    if (w->failedBlocks == 0)
        return;
    state.failed = true;
    state.failure = QStringLiteral("REFRESH ") + cmd.p1;
    // The window stays open; only a supervised run, which nobody watches, counts the step as failed.
    if (supervisedRun() && !state.hosting) {
        superviseLog(QStringLiteral("REFRESH %1: %2 block(s) not run through").arg(cmd.p1).arg(w->failedBlocks));
        state.linesRan = false;
    }
}

} // namespace vesk
