#include "devtools/scripts/objectStatus.h"

#include "db/oracle.h"
#include "shell/queryBind.h"

namespace vesk::devtools {

QString compileStatement(const QString &objectType, const QString &owner, const QString &name)
{
    QString type = objectType.trimmed();
    QString suffix;
    if (type.startsWith(QLatin1String("PACKAGE"))) {
        suffix = type.size() > 7 ? QStringLiteral("BODY") : QStringLiteral("PACKAGE");
        type = QStringLiteral("PACKAGE");
    }
    return QStringLiteral("ALTER ") + type + QLatin1Char(' ') + owner + QLatin1Char('.') + name +
           QStringLiteral(" COMPILE ") + suffix;
}

QString objectListSql(ObjectOrder order)
{
    QString sql = QStringLiteral(
        "select substr(object_name,1,40) object_name,\n"
        " object_type||'     ' object_type,\n"
        " status,\n"
        " substr(timestamp,9,2)||'.'||substr(timestamp,6,2)||'.'||substr(timestamp,1,4)||'  '||substr(timestamp,12,5)||'                ' last_modification,\n"
        " timestamp,\n"
        " decode(object_name,'GETSEQUENCE','@',decode(object_type,'PACKAGE','A','PACKAGE BODY','B','C')) poz\n"
        "from all_objects\n"
        "where owner = :lastnik and (:stat like 'ALL' or status = 'INVALID')\n"
        " and (:ime is null or object_name like :ime)\n"
        " and object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')\n");
    switch (order) {
    case ObjectOrder::Invalid: sql += QStringLiteral("order by Poz,object_type,object_name"); break;
    case ObjectOrder::ByType: sql += QStringLiteral("order by object_type,object_name"); break;
    case ObjectOrder::ByLast: sql += QStringLiteral("order by timestamp desc"); break;
    case ObjectOrder::ByName: sql += QStringLiteral("order by object_name"); break;
    }
    return sql;
}

QVector<ObjectRow> listObjects(db::TOracleSession &session, const QString &owner, const QString &stat,
                               const QString &ime, ObjectOrder order)
{
    db::TOracleQuery q(&session);
    q.SQL = objectListSql(order);
    bindString(q, QStringLiteral("lastnik"), owner);
    bindString(q, QStringLiteral("stat"), stat);
    bindString(q, QStringLiteral("ime"), ime);
    q.Execute();
    QVector<ObjectRow> rows;
    for (; !q.Eof(); q.Next())
        rows << ObjectRow{q.FieldAsString(0), q.FieldAsString(1), q.FieldAsString(2), q.FieldAsString(3),
                          q.FieldAsString(4), q.FieldAsString(5)};
    return rows;
}

CompileResult compileObject(db::TOracleSession &session, const QString &owner, const QString &name,
                            const QString &objectType)
{
    CompileResult r;
    const QString type = objectType.trimmed();
    try {
        db::TOracleQuery quExecute(&session);
        quExecute.SQL = compileStatement(type, owner, name);
        try {
            quExecute.Execute();
        } catch (const db::EOracleError &e) {
            // "Success with compilation error": the ALTER ran, the object stays invalid.
            if (e.ErrorCode() != 24344)
                throw;
        }
        r.executed = true;
        db::TOracleQuery quCheckInvalid(&session);
        quCheckInvalid.SQL = QStringLiteral(
            "select object_name from all_objects where owner = :lastnik and object_name = :ime "
            "and object_type = :tip and status = 'INVALID'");
        bindString(quCheckInvalid, QStringLiteral("lastnik"), owner);
        bindString(quCheckInvalid, QStringLiteral("ime"), name);
        bindString(quCheckInvalid, QStringLiteral("tip"), type);
        quCheckInvalid.Execute();
        r.stillInvalid = !quCheckInvalid.Eof();
    } catch (const db::EOracleError &e) {
        r.error = e.Message();
    }
    return r;
}

} // namespace vesk::devtools
