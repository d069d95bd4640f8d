#include "admin/structure/structureDump.h"

#include "db/oracle.h"

namespace vesk::admin {

QStringList dumpStructure(db::TOracleSession &session, const QString &user, const QString &namePattern,
                          const QString &type, const std::function<void()> &preparing)
{
    db::TOraclePackage pck(&session);
    pck.PackageName = QStringLiteral("VESK_UTIL.PCKSTRUKTURE");
    pck.CallProcedure(QStringLiteral("GETALLSTRUCTURE"), {user, namePattern, type});
    if (preparing)
        preparing();
    QStringList lines;
    for (QString line; (line = pck.CallStringFunction(QStringLiteral("GETFROMTABLE"))) != QLatin1String("NULL");)
        lines << line;
    return lines;
}

} // namespace vesk::admin
