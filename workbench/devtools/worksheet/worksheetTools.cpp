#include "devtools/worksheet/worksheetTools.h"

#include "common/paths.h"
#include "common/supervised.h"
#include "devtools/worksheet/fmMasterDetail.h"
#include "devtools/worksheet/fmSQLPart.h"
#include "devtools/worksheet/fmWorkSheet.h"
#include "shell/batch.h"
#include "shell/batchTools.h"
#include "shell/fmMain.h"

#include <QPointer>

namespace vesk {

void registerWorksheetOpeners(TfmMain &main)
{
    main.setOpener(QStringLiteral("mmNormal"), [](TfmMain &m) -> QWidget * {
        auto *ws = new devtools::TfmWorkSheet(m, &m);
        ws->WorkStevec = m.workSheetStevec;
        return ws;
    });
    main.setOpener(QStringLiteral("mmScript"), [](TfmMain &m) -> QWidget * { return new devtools::TfmSQLPart(m, &m); });
    main.setOpener(QStringLiteral("mmMasterDetail"),
                   [](TfmMain &m) -> QWidget * { return new devtools::TfmMasterDetail(m, &m); });
}

void registerWorksheetBatchKeywords()
{
    registerBatchKeyword(QStringLiteral("IZVEDISQL"), batchIzvediSql);
}

void batchIzvediSql(TfmMain &main, const BatchCommand &cmd, BatchRunState &state)
{
    const QString file = cmd.p1AsWritten.isEmpty() ? cmd.p1 : cmd.p1AsWritten;
    auto *w = new devtools::TfmSQLPart(main, &main);
    w->pAuto = true;
    w->pFile = resolvePath(file);
    w->pShraniFile = resolvePath(pripraviIzhodnoDatoteko(main, file, QStringLiteral("QU")) + QStringLiteral(".txt"));
    QPointer<devtools::TfmSQLPart> window(w);
    QString error;
    QObject::connect(w, &devtools::TfmSQLPart::jobFinished, w, [w, &error] {
        error = w->jobError;
        // A supervised run has nobody to close the window that stays open.
        if (!error.isEmpty() && supervisedRun())
            w->close();
    });
    runToolModal(w);
    if (!error.isEmpty()) {
        state.linesRan = false;
        state.failed = true;
        state.failure = QStringLiteral("IZVEDISQL ") + file + QStringLiteral(": ") + error;
    }
}

} // namespace vesk
