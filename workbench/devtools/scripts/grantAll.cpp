#include "devtools/scripts/grantAll.h"

#include "db/oracle.h"
#include "shell/queryBind.h"

#include <QStringList>

namespace vesk::devtools {

QString grantStatement(const QString &action, const QString &rights, const QString &objectType,
                       const QString &objectName, const QString &grantee)
{
    const QString toFrom = action == QLatin1String("REVOKE") ? QStringLiteral(" FROM ") : QStringLiteral(" TO ");
    if (objectType == QLatin1String("TABLE"))
        return action + QLatin1Char(' ') + rights + QStringLiteral(" ON ") + objectName + toFrom + grantee;
    return action + QStringLiteral(" EXECUTE ON ") + objectName + toFrom + grantee;
}

QString runGrants(db::TOracleSession &session, const QString &connUser, const GrantRequest &req)
{
    const QString owner = req.owner.toUpper();
    const bool direct = owner == connUser.toUpper();
    const QString blockError = direct ? QStringLiteral("NAPAKA PRI KLICANJU PROCEDURE ZA DODELJEVANJU PRAVIC!")
                                      : QStringLiteral("PROCEDURE ") + owner + QStringLiteral(".DODELIPRAVICE NE OBSTAJA !");
    const QString action = req.action.toUpper();
    if (action != QLatin1String("GRANT") && action != QLatin1String("REVOKE"))
        return QStringLiteral("ACTION IS GRANT OR REVOKE!");

    struct Obj {
        QString name, type;
    };
    QList<Obj> objects;
    try {
        db::TOracleQuery q(&session);
        q.SQL = QStringLiteral(
            "select object_name,object_type from all_objects where owner = :vLastnik "
            "and object_name like upper(:vFilter) and instr(:vTip,object_type) > 0 "
            "and object_name <> 'PCKSEMAPHORSERVER'") +
                (direct ? QString() : QStringLiteral(" and object_name <> 'DODELIPRAVICE'"));
        bindString(q, QStringLiteral("vLastnik"), owner);
        bindString(q, QStringLiteral("vFilter"), req.filter);
        bindString(q, QStringLiteral("vTip"), req.types);
        q.Execute();
        for (; !q.Eof(); q.Next())
            objects << Obj{q.FieldAsString(0), q.FieldAsString(1)};
    } catch (const db::EOracleError &) {
        return blockError;
    }

    if (!direct) {
        // The run goes through the owner's procedure; without it nothing can be granted.
        try {
            db::TOracleQuery q(&session);
            q.SQL = QStringLiteral("select count(*) from all_objects where owner = :vLastnik "
                                   "and object_name = 'DODELIPRAVICE' and object_type = 'PROCEDURE'");
            bindString(q, QStringLiteral("vLastnik"), owner);
            q.Execute();
            if (q.Eof() || q.FieldAsInteger(0) == 0)
                return blockError;
        } catch (const db::EOracleError &) {
            return blockError;
        }
    }

    QString out;
    int errors = 0;
    for (const Obj &o : objects) {
        const QString stmt = grantStatement(action, req.rights, o.type, o.name, req.grantee);
        bool ok = true;
        try {
            db::TOracleQuery q(&session);
            if (direct) {
                q.SQL = stmt;
            } else {
                q.SQL = QStringLiteral("begin ") + owner + QStringLiteral(".DODELIPRAVICE(:stavek); end;");
                bindString(q, QStringLiteral("stavek"), stmt);
            }
            q.Execute();
        } catch (const db::EOracleError &e) {
            // A missing procedure fails the whole run, as a block calling it would not compile.
            if (!direct && (e.ErrorCode() == 6550 || e.Message().contains(QLatin1String("PLS-00201")) ||
                            e.Message().contains(QLatin1String("PLS-00221"))))
                return blockError;
            ok = false;
        }
        if (!ok) {
            ++errors;
            out += o.name + QLatin1String("\r\n");
            if (errors > 50) {
                out += QStringLiteral(" VEČ KOT 50 NAPAK") + QLatin1String("\r\n");
                break;
            }
        }
    }
    if (errors == 0)
        return QStringLiteral("OK");
    return out.left(2000);
}

} // namespace vesk::devtools
