/*
 * Connects menu names with factories for the log windows and the keyword SHOWLOG with its handler;
 * a window is built only when its factory or the handler runs.
 */
#include "admin/logs/logsTools.h"

#include "admin/logs/ShowLog.h"
#include "admin/logs/beriFile.h"
#include "admin/logs/longLog.h"
#include "admin/logs/pipes.h"
#include "admin/logs/veskLog.h"
#include "shell/batchTools.h"
#include "shell/fmMain.h"

#include <QComboBox>

namespace vesk {

void registerLogsOpeners(TfmMain &main)
{
    // Each factory returns a new window without a parent and ignores the main form passed to it.
    main.setOpener(QStringLiteral("mmShowTALVORElog"), [](TfmMain &) -> QWidget * { return new TfmVeskLog(nullptr); });
    main.setOpener(QStringLiteral("mmTalvoreLOGactivities"), [](TfmMain &) -> QWidget * { return new TfmShowLog(nullptr); });
    main.setOpener(QStringLiteral("mmLongLogin"), [](TfmMain &) -> QWidget * { return new TfmLongLogins(nullptr); });
    main.setOpener(QStringLiteral("mmPipe"), [](TfmMain &) -> QWidget * { return new TfmPipes(nullptr); });
    main.setOpener(QStringLiteral("mmShowOraclesfile"), [](TfmMain &) -> QWidget * { return new TfmBeriFile(nullptr); });
}

void registerLogsBatchKeywords() { registerBatchKeyword(QStringLiteral("SHOWLOG"), batchShowLog); }

void batchShowLog(TfmMain &, const BatchCommand &cmd, BatchRunState &)
{
    auto *w = new TfmVeskLog(nullptr);
    // The kind and autoStart are set before the window is run, so it already has both when it
    // starts.
    w->cbKind->setEditText(cmd.p1);
    w->autoStart = true;
    runToolModal(w);
}

} // namespace vesk
