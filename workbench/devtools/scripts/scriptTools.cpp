#include "devtools/scripts/scriptTools.h"

#include "common/paths.h"
#include "devtools/scripts/fmCheckVersion.h"
#include "devtools/scripts/fmErrors.h"
#include "devtools/scripts/fmGrantAll.h"
#include "devtools/scripts/fmScript.h"
#include "devtools/scripts/fmtableUtil.h"
#include "shell/batch.h"
#include "shell/batchTools.h"
#include "shell/fmMain.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

namespace vesk {

void registerDevtoolsOpeners(TfmMain &main)
{
    main.setOpener(QStringLiteral("mmExecScript"), [](TfmMain &) -> QWidget * {
        auto *w = new TfmScript(nullptr);
        w->p_auto = false;
        return w;
    });
    main.setOpener(QStringLiteral("mmStatus"), [](TfmMain &) -> QWidget * { return new TfmErrors(nullptr); });
    main.setOpener(QStringLiteral("mmGrantRevokerights"), [](TfmMain &) -> QWidget * { return new TfmGrantAll(nullptr); });
    main.setOpener(QStringLiteral("mmVersionCheck"), [](TfmMain &) -> QWidget * { return new TfmCheckVersion(nullptr); });
    main.setOpener(QStringLiteral("mmTablesreccount"), [](TfmMain &) -> QWidget * { return new TfmtableUtil(nullptr); });
}

void registerDevtoolsBatchKeywords()
{
    registerBatchKeyword(QStringLiteral("SCRIPT"), batchScript);
    registerBatchKeyword(QStringLiteral("GRANT"), batchGrant);
    registerBatchKeyword(QStringLiteral("ERRORS"), batchErrors);
    registerBatchKeyword(QStringLiteral("VERSION"), batchVersion);
}

void batchScript(TfmMain &main, const BatchCommand &cmd, BatchRunState &state)
{
    // In a hosted run the interpreter has skipped a script this installation's
    // user has stored already.
    const bool before = main.pExecuteScriptNapaka;
    main.pExecuteScriptNapaka = false;
    auto *w = new TfmScript(nullptr);
    w->pcExec->setCurrentWidget(w->tabOpenFile);
    w->edSkripta->setText(cmd.p1);
    w->cbAllScripts->setEditText(cmd.p1);
    w->edDir->setText(cmd.p2AsWritten.isEmpty() ? cmd.p2 : cmd.p2AsWritten);
    w->p_auto = true;
    main.currentScript = cmd.p1;
    runToolModal(w);
    if (main.pExecuteScriptNapaka) {
        state.failed = true;
        state.failure = QStringLiteral("SCRIPT ") + cmd.p1;
    }
    main.pExecuteScriptNapaka = before || main.pExecuteScriptNapaka;
}

void batchGrant(TfmMain &, const BatchCommand &cmd, BatchRunState &)
{
    // A hosted run's grantee was turned into the installation's role by the interpreter.
    auto *w = new TfmGrantAll(nullptr);
    w->edFilter->setText(QStringLiteral("%"));
    w->rbGrant->setChecked(true);
    w->edOwner->setText(cmd.p1);
    w->edUporabnik->setText(cmd.p2);
    w->pAuto = true;
    runToolModal(w);
}

void batchErrors(TfmMain &main, const BatchCommand &cmd, BatchRunState &state)
{
    // The interpreter has chosen the owner (and mapped it in a hosted run).
    QString owner = cmd.p1;
    if (owner.isEmpty() || owner == QLatin1String("AUDIT"))
        owner = main.connUser;
    auto *w = new TfmErrors(nullptr);
    w->show();
    w->edOwner->setText(owner.toUpper());
    w->tbInvalidClick();
    for (int i = 0; i < 3; ++i)
        if (!w->quInvalid.isEmpty())
            w->tbCompileAllClick();
    if (state.hosting || w->quInvalid.isEmpty())
        w->close();
    else
        state.linesRan = false;
}

void batchVersion(TfmMain &main, const BatchCommand &cmd, BatchRunState &state)
{
    main.VersionOK = false;
    auto *w = new TfmCheckVersion(nullptr);
    w->pFile = (cmd.p1AsWritten.isEmpty() ? cmd.p1 : cmd.p1AsWritten) + QStringLiteral(".VER");
    w->pUser = cmd.p2;
    w->pObjects = cmd.p3.isEmpty() ? QStringLiteral("ALL") : cmd.p3;
    w->pAuto = true;
    const QString file = w->pFile;
    runToolModal(w);
    if (main.VersionOK) {
        const QString from = resolvePath(file);
        const QFileInfo to(imeCOPVerzije(from));
        // Windows names have no case: an older copy in any case is the file being replaced.
        QDir folder = to.absoluteDir();
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
            if (name.compare(to.fileName(), Qt::CaseInsensitive) == 0)
                folder.remove(name);
        QFile::rename(from, to.filePath());
    } else if (!state.hosting) {
        state.linesRan = false;
    }
}

} // namespace vesk
