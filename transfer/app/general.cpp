#include "general.h"

#include "qmtContext.h"

namespace vesk {

int preberiStrukturo(QmtContext &c, const QString &structureFile)
{
    c.ui.inform(QStringLiteral("Strukturna datoteka ni podprta: ") + structureFile);
    return -2;
}

GeneralRefreshResult refreshGeneralTable(QmtContext &, const GeneralRefreshOptions &)
{
    return {};
}

void nastaviTrigerje(QmtContext &, const QString &, const QString &, const QString &) {}

GeneralRefreshResult osveziSplosno(QmtContext &c, const GeneralRefreshOptions &o)
{
    return refreshGeneralTable(c, o);
}

int prepareGeneralTable(QmtContext &, GeneralPrepareOptions &)
{
    return -1;
}

} // namespace vesk
