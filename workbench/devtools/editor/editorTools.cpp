/*
 * Registers with the main window, under three string names, functions that each build a new editor
 * window on demand and return it.
 */
#include "devtools/editor/editorTools.h"

#include "devtools/editor/fmEditPL.h"
#include "devtools/editor/fmProject.h"
#include "devtools/editor/fmplSQLStru.h"
#include "shell/fmMain.h"

namespace vesk {

void registerEditorOpeners(TfmMain &main)
{
    // The captureless lambdas take the main window from their argument.
    main.setOpener(QStringLiteral("mmEditPL"), [](TfmMain &m) -> QWidget * { return new devtools::TfmEditPL(m, &m); });
    main.setOpener(QStringLiteral("mmPLSQLStru"),
                   [](TfmMain &m) -> QWidget * { return new devtools::TfmplSQLStru(m, &m); });
    main.setOpener(QStringLiteral("Project1"), [](TfmMain &m) -> QWidget * { return new devtools::TfmProject(m, &m); });
}

} // namespace vesk
