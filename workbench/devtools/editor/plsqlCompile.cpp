#include "devtools/editor/plsqlCompile.h"

#include "db/oracle.h"
#include "shell/services.h"

#include <QSet>

namespace vesk::devtools {

namespace {

QDateTime serverTime(db::TOracleSession &s)
{
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("select  sysdate cas from dual");
    q.Execute();
    return q.FieldAsDate(0);
}

// Errors of the object compiled last since `since`. The server's time has whole
// seconds, so an object compiled earlier in the same second is listed too: the
// rows of the unit the block creates are taken, and for any other block those
// of an object (name and time) no earlier block listed.
void collectErrors(db::TOracleSession &s, const QString &owner, const QDateTime &since, const PlsqlBlock &block,
                   QSet<QString> &seen, std::vector<TNapake> &out)
{
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("select e.name object ,e.line,e.position,e.text ,o.last_ddl_time\n"
                           "from all_errors e,all_objects o\n"
                           "where e.owner=:upor  and\n"
                           "o.owner=e.owner and\n"
                           "o.object_name=e.name and\n"
                           "o.object_type=e.type and\n"
                           "o.last_ddl_time>=:TrenCas\n"
                           "order by o.last_ddl_time desc, e.sequence");
    q.DeclareVariable(QStringLiteral("UPOR"), db::otString);
    q.DeclareVariable(QStringLiteral("TRENCAS"), db::otDate);
    q.SetVariable(QStringLiteral("UPOR"), owner.toUpper());
    q.SetVariable(QStringLiteral("TRENCAS"), since);
    q.Execute();
    const QString target = compiledObject(block.text);
    while (!q.Eof() && !target.isEmpty() && q.FieldAsString(0) != target)
        q.Next();
    if (q.Eof())
        return;
    const QString object = q.FieldAsString(0);
    const QDateTime time = q.FieldAsDate(4);
    const QString key = object + QLatin1Char('\n') + time.toString(Qt::ISODateWithMs);
    if (target.isEmpty() && seen.contains(key))
        return;
    seen.insert(key);
    for (; !q.Eof() && int(out.size()) < kMaxErrors; q.Next()) {
        if (q.FieldAsString(0) != object || q.FieldAsDate(4) != time)
            break;
        TNapake e;
        e.object = object;
        e.line = errorEditorLine(block, object, int(q.FieldAsInteger(1)));
        e.position = int(q.FieldAsInteger(2));
        e.text = q.FieldAsString(3);
        out.push_back(e);
    }
}

// The unit's status as the dictionary holds it after the compile; empty when not listed.
QString unitStatus(db::TOracleSession &s, const QString &owner, const CompiledUnit &unit)
{
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("select status from all_objects where owner = :upor and object_name = :ime and object_type = :tip");
    for (const char *n : {"UPOR", "IME", "TIP"})
        q.DeclareVariable(QLatin1String(n), db::otString);
    q.SetVariable(QStringLiteral("UPOR"), owner);
    q.SetVariable(QStringLiteral("IME"), unit.name);
    q.SetVariable(QStringLiteral("TIP"), unit.type);
    q.Execute();
    return q.Eof() ? QString() : q.FieldAsString(0);
}

} // namespace

CompileOutcome compilePlsql(db::TOracleSession &session, const QStringList &editorLines, const QString &connUser,
                            const CompileHooks &hooks)
{
    CompileOutcome r;
    r.owner = ownerFromSource(editorLines);
    if (r.owner.isEmpty())
        r.owner = connUser;
    QSet<QString> seen;
    for (const PlsqlBlock &block : splitBlocks(editorLines)) {
        if (block.empty())
            continue;
        // Each unit is owned by the name it is created under, or else by the session's user.
        const CompiledUnit unit = compiledUnit(block.text);
        const QString owner = (unit.owner.isEmpty() ? connUser : unit.owner).toUpper();
        try {
            const QDateTime since = serverTime(session);
            db::TOracleQuery q(&session);
            q.SQL = f_venPodpicje(block.text);
            if (hooks.beforeExecute)
                hooks.beforeExecute(q.SQL);
            try {
                q.Execute();
            } catch (const db::EOracleError &e) {
                // Stored with compilation errors: the error list says which.
                if (e.ErrorCode() != 24344)
                    throw;
            }
            const size_t before = r.errors.size();
            if (int(r.errors.size()) < kMaxErrors)
                collectErrors(session, owner, since, block, seen, r.errors);
            // An invalid unit is never shown as compiled, whether or not its errors were listed.
            if (!unit.name.isEmpty() && r.errors.size() == before &&
                unitStatus(session, owner, unit) == QLatin1String("INVALID")) {
                r.anyFailed = true;
                if (hooks.blockFailed)
                    hooks.blockFailed(owner + QLatin1Char('.') + unit.name + QStringLiteral(": INVALID"));
            }
        } catch (const db::EOracleError &e) {
            r.anyFailed = true;
            if (hooks.blockFailed)
                hooks.blockFailed(e.Message());
        }
    }
    return r;
}

} // namespace vesk::devtools
