#include "devtools/worksheet/worksheetSession.h"

#include "db/oracle.h"
#include "devtools/worksheet/worksheetText.h"

namespace vesk::devtools {

int currentSid(db::TOracleSession &s)
{
    db::TOracleQuery quSid(&s);
    quSid.SQL = QStringLiteral("select sid from gv$session\nwhere user#=uid\nand status='ACTIVE'\nand last_call_et=0");
    quSid.Execute();
    return quSid.Eof() ? -1 : int(quSid.FieldAsInteger(0));
}

SessionIo readSessionIo(db::TOracleSession &s, int sid)
{
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("select * from v$sess_io where sid=:sid");
    q.DeclareVariable(QStringLiteral("SID"), db::otInteger);
    q.SetVariable(QStringLiteral("SID"), sid);
    q.Execute();
    SessionIo io;
    if (q.Eof())
        return io;
    auto field = [&q](const char *name) { return int(q.FieldAsInteger(QString::fromLatin1(name))); };
    io.blockGets = field("BLOCK_GETS");
    io.consistentGets = field("CONSISTENT_GETS");
    io.physicalReads = field("PHYSICAL_READS");
    io.blockChanges = field("BLOCK_CHANGES");
    io.consistentChanges = field("CONSISTENT_CHANGES");
    return io;
}

namespace {

QStringList readPlan(db::TOracleSession &s)
{
    QStringList plan;
    try {
        db::TOracleQuery quExplain(&s);
        quExplain.SQL = explainQuery();
        quExplain.Execute();
        for (; !quExplain.Eof(); quExplain.Next())
            plan << quExplain.FieldAsString(0);
        return plan;
    } catch (const db::EOracleError &) {
        // A server without hierarchical queries (the local database): the same layout here.
    }
    db::TOracleQuery rows(&s);
    rows.SQL = QStringLiteral("select id, parent_id, operation, options, object_name, position\n"
                              "from vesk_util.vesk_plan_table");
    rows.Execute();
    std::vector<PlanRow> table;
    for (; !rows.Eof(); rows.Next())
        table.push_back({int(rows.FieldAsInteger(0)),
                         rows.FieldIsNull(1) ? std::nullopt : std::optional<int>(int(rows.FieldAsInteger(1))),
                         rows.FieldAsString(2), rows.FieldAsString(3), rows.FieldAsString(4), rows.FieldAsString(5)});
    return planText(table);
}

} // namespace

ExplainResult explainPlan(db::TOracleSession &s, const QStringList &editorLines)
{
    ExplainResult r;
    const QStringList statements = {QStringLiteral("TRUNCATE TABLE VESK_UTIL.VESK_PLAN_TABLE"),
                                    explainStatement(editorLines)};
    for (const QString &sql : statements) {
        try {
            db::TOracleQuery quTmp(&s);
            quTmp.SQL = sql;
            quTmp.Execute();
        } catch (const db::EOracleError &e) {
            r.failedSql = sql;
            r.error = db::errorText(e);
            return r;
        }
    }
    try {
        r.plan = readPlan(s);
        s.Commit();
    } catch (const db::EOracleError &e) {
        r.failedSql = explainQuery();
        r.error = db::errorText(e);
    }
    return r;
}

} // namespace vesk::devtools
