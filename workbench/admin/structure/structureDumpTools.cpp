#include "admin/structure/structureDumpTools.h"

#include "admin/structure/fmCmpStru.h"
#include "admin/structure/fmDisRef.h"
#include "admin/structure/fmDisTrigg.h"
#include "admin/structure/fmGenReplProc.h"
#include "shell/batch.h"
#include "shell/batchTools.h"
#include "shell/fmMain.h"

#include <QLineEdit>

namespace vesk {

void registerCompareOpeners(TfmMain &main)
{
    main.setOpener(QStringLiteral("mmCompare2"), [](TfmMain &) -> QWidget * { return new TfmCmpStru(nullptr); });
    main.setOpener(QStringLiteral("mmGenerateProc"), [](TfmMain &) -> QWidget * { return new TfmGenReplProc(nullptr); });
    main.setOpener(QStringLiteral("mmConstraints"), [](TfmMain &) -> QWidget * { return new TfmDisRef(nullptr); });
    main.setOpener(QStringLiteral("mmSearchfordisabledtriggers"), [](TfmMain &) -> QWidget * { return new TfmDisTrigg(nullptr); });
}

void registerCompareBatchKeywords()
{
    registerBatchKeyword(QStringLiteral("COMPARE"), batchCompare);
}

void batchCompare(TfmMain &main, const BatchCommand &cmd, BatchRunState &)
{
    main.userVhodniParametri();
    const QString p3 = cmd.p3AsWritten.isEmpty() ? cmd.p3 : cmd.p3AsWritten;
    const QString result = pripraviIzhodnoDatoteko(main, p3.isEmpty() ? QStringLiteral("a:\\razlike.txt") : p3, QStringLiteral("DF"));
    auto *w = new TfmCmpStru(nullptr);
    w->pAuto = true;
    w->edfSource->setText(cmd.p1AsWritten.isEmpty() ? cmd.p1 : cmd.p1AsWritten);
    w->edfDest->setText(cmd.p2AsWritten.isEmpty() ? cmd.p2 : cmd.p2AsWritten);
    w->pShraniDir = result;
    runToolModal(w);
}

} // namespace vesk
