#include "admin/health/healthTools.h"

#include "admin/health/repair.h"
#include "admin/health/sysCheck.h"
#include "admin/health/valiStru.h"
#include "common/supervised.h"
#include "shell/batch.h"
#include "shell/batchTools.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

namespace vesk {

void registerHealthOpeners(TfmMain &main)
{
    main.setOpener(QStringLiteral("mmChecktables"), [](TfmMain &m) -> QWidget * { return new TfmValiStru(&m); });
    // Hidden when closed, as the main window's other such tools; they go with it.
    main.setOpener(QStringLiteral("mmRepairtables"), [](TfmMain &m) -> QWidget * { return new TfmRepairTable(&m); });
    main.setOpener(QStringLiteral("mmSistem"), [](TfmMain &m) -> QWidget * { return new TfmSysCheck(&m); });
}

void registerHealthBatchKeywords()
{
    registerBatchKeyword(QStringLiteral("CHECK_TABLES"), batchCheckTables);
    registerBatchKeyword(QStringLiteral("SISTEM"), batchSistem);
}

void batchCheckTables(TfmMain &main, const BatchCommand &cmd, BatchRunState &state)
{
    auto *w = new TfmValiStru(&main);
    w->pAuto = true;
    if (!cmd.p1.isEmpty() && cmd.p1 != QLatin1String("NULL"))
        w->edUser->setText(cmd.p1);
    if (!cmd.p2.isEmpty() && cmd.p2 != QLatin1String("NULL"))
        w->edTabFilter->setText(cmd.p2);
    w->cbCascade->setChecked(cmd.p3 == QLatin1String("CASCADE"));
    // The window is not modal, but the run waits for its job: the main window
    // must not close while tables are still being analysed, and a table found
    // damaged keeps the program open.
    QPointer<TfmValiStru> window(w);
    bool clean = true, done = false;
    QEventLoop loop;
    QObject::connect(w, &TfmValiStru::analysed, &loop, safeSlot([&](bool c) {
        clean = c;
        done = true;
        loop.quit();
    }));
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->tiStart->start();
    w->show();
    if (!done && window)
        loop.exec();
    if (clean)
        return;
    state.linesRan = false;
    state.failed = true;
    state.failure = QStringLiteral("CHECK_TABLES ") + cmd.p1 + QStringLiteral(": ") +
                    (window ? window->meNapake->toPlainText() : QString());
    // A supervised run has nobody to look at the window that stays open.
    if (supervisedRun() && window) {
        superviseLog(state.failure);
        window->close();
    }
}

void batchSistem(TfmMain &main, const BatchCommand &cmd, BatchRunState &state)
{
    const QString given = cmd.p1AsWritten.isEmpty() ? cmd.p1 : cmd.p1AsWritten;
    const QString report =
        pripraviIzhodnoDatoteko(main, given.isEmpty() ? QStringLiteral("a:\\sistem.txt") : given, QStringLiteral("SI"));
    auto *w = new TfmSysCheck(&main);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->pAuto = true;
    w->edShrani->setText(report);
    w->edShraniSHR->setText(imeSHPorocila(report));
    QString error;
    bool ran = false;
    QObject::connect(w, &TfmSysCheck::finished, w, safeSlot([w, &error, &ran](const QString &e) {
        error = e;
        ran = true;
        // The report stays open for the user; a supervised run has none.
        if (supervisedRun())
            QTimer::singleShot(0, w, &QWidget::close);
    }));
    runToolModal(w);
    if (!ran || error.isEmpty())
        return;
    state.failed = true;
    state.failure = QStringLiteral("SISTEM ") + report + QStringLiteral(": ") + error;
    // The user saw the error in the window; a supervised run ends non-zero.
    if (supervisedRun())
        state.linesRan = false;
}

} // namespace vesk
