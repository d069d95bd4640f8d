#include "admin/structure/structureTools.h"

#include "admin/structure/fmSQLUtl.h"
#include "admin/structure/fmTableStru.h"
#include "shell/fmMain.h"

namespace vesk {

void registerStructureOpeners(TfmMain &main)
{
    main.setOpener(QStringLiteral("mmTabStru"), [](TfmMain &) -> QWidget * { return new TfmTableStru(nullptr); });
    main.setOpener(QStringLiteral("mmSQLUtil"), [](TfmMain &) -> QWidget * { return new TfmSQLUtl(nullptr); });
}

} // namespace vesk
