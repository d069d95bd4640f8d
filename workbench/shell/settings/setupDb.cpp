#include "shell/settings/setupDb.h"

#include "db/oracle.h"
#include "shell/queryBind.h"

namespace vesk {

SysValueResult shraniSistemskiParameter(db::TOracleSession &s, const QString &key, const QString &value,
                                        const QString &description)
{
    const bool wasInTransaction = s.InTransaction();
    db::TOracleQuery q(&s);
    int count = 0;
    try {
        q.SQL = QStringLiteral(" select count(*) stevilo from vesk_util.talvoreSys \n   where sysSprem=:sprem");
        bindString(q, QStringLiteral("sprem"), key);
        q.Execute();
        count = q.Eof() ? 0 : int(q.FieldAsInteger(0));
    } catch (const db::EOracleError &) {
        // An unreadable register counts as none; the caller says so.
        return SysValueResult::NoTable;
    }
    q.DeleteVariables();
    if (count > 0)
        q.SQL = QStringLiteral(" update vesk_util.talvoreSys \n   set sysVred=:vred, sysOpis=:opis\n where sysSprem=:sprem");
    else
        q.SQL = QStringLiteral(" insert into vesk_util.talvoreSys \n   values(:sprem,:vred,:opis)");
    bindString(q, QStringLiteral("sprem"), key);
    bindString(q, QStringLiteral("vred"), value);
    bindString(q, QStringLiteral("opis"), description);
    q.Execute();
    if (!wasInTransaction)
        s.Commit();
    return count > 0 ? SysValueResult::Updated : SysValueResult::Inserted;
}

} // namespace vesk
