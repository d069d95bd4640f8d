#pragma once
// Object status: the list of PL/SQL objects and views of an owner and their
// recompilation, without widgets.
#include <QString>
#include <QVector>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::devtools {

// "ALTER type owner.name COMPILE suffix": a package compiles as PACKAGE with the
// suffix PACKAGE, a package body as PACKAGE with the suffix BODY.
QString compileStatement(const QString &objectType, const QString &owner, const QString &name);

enum class ObjectOrder { Invalid, ByType, ByName, ByLast };

// SQL of the object list; binds :lastnik, :stat ("ALL" or "INVALID"), :ime.
QString objectListSql(ObjectOrder order);

struct ObjectRow {
    QString name, type, status, lastModification, timestamp, poz;
};

QVector<ObjectRow> listObjects(db::TOracleSession &session, const QString &owner, const QString &stat,
                               const QString &ime, ObjectOrder order);

struct CompileResult {
    bool executed = false;   // the ALTER ran
    bool stillInvalid = false;
    QString error;           // message of a failed ALTER
};
CompileResult compileObject(db::TOracleSession &session, const QString &owner, const QString &name,
                            const QString &objectType);

} // namespace vesk::devtools
