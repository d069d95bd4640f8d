#include "devtools/scripts/scriptStore.h"

#include "common/paths.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "devtools/scripts/execSqlThread.h"
#include "shell/queryBind.h"
#include "shell/services.h"

#include <QFile>

namespace vesk::devtools {

namespace {

constexpr int kErrWidth = 2000;   // SCRIPT_ERR holds at most this many characters

QString aOrText(const QString &s)
{
    return s.trimmed().isEmpty() ? QStringLiteral("A") : s;
}

// The filters of a listing: a status letter ("A" all), a text in the error
// and a text in the statement (both "A" for none).
void bindFilters(db::TOracleQuery &q, const QString &stat, const QString &napaka, const QString &filter)
{
    bindString(q, QStringLiteral("stat"), stat.left(1));
    bindString(q, QStringLiteral("napaka"), aOrText(napaka));
    bindString(q, QStringLiteral("filter"), aOrText(filter));
}

QStringList firstColumn(db::TOracleQuery &q)
{
    QStringList values;
    for (; !q.Eof(); q.Next())
        values << q.FieldAsString(0);
    return values;
}

// Reads a text file as the script window loads files; false when it cannot.
bool readTextFile(const QString &path, QString &text, bool *wasUtf8 = nullptr)
{
    QFile f(resolvePath(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    text = decodeScriptFile(bytes);
    if (wasUtf8)
        *wasUtf8 = text.toUtf8() == bytes;
    return true;
}

} // namespace

// ---------------------------------------------------------------- store

ScriptStore::ScriptStore(db::TOracleSession &session, ExsOptions options) : s_(session), o_(std::move(options)) {}

ScriptStore::~ScriptStore() = default;

bool ScriptStore::detectDateOwner(db::TOracleSession &session)
{
    try {
        // the columns named in a query of no rows: parsed, not the whole dictionary read
        db::TOracleQuery q(&session);
        q.SQL = QStringLiteral("select script_owner, script_date from vesk_util.vesk_exs where 1=0");
        q.Execute();
        return true;
    } catch (const db::EOracleError &) {
        // No readable register or no such columns: scripts are stored without owner and date.
        return false;
    }
}

int ScriptStore::countRows(const QString &name)
{
    db::TOracleQuery q(&s_);
    q.SQL = QStringLiteral("select count(*) stevilo from vesk_util.vesk_exs where script_name=:skripta");
    bindString(q, QStringLiteral("skripta"), name);
    if (o_.moreInstall) {
        q.SQL += QStringLiteral(" and  script_owner=:upor");
        bindString(q, QStringLiteral("upor"), o_.connUser);
    }
    q.Execute();
    return q.Eof() ? 0 : int(q.FieldAsInteger(0));
}

CutResult ScriptStore::store(const QString &name, const QString &text)
{
    db::TOracleQuery quInsEXS(&s_);
    quInsEXS.SQL = QStringLiteral(" insert into vesk_util.vesk_exs (script_name,script_counter,script_stat,script_cont,script_err") +
                   (o_.scriptDateOwner ? QStringLiteral(",script_owner,script_date") : QString()) +
                   QStringLiteral(") values (:script_name,:script_counter,'N',:script_cont,null") +
                   (o_.scriptDateOwner ? QStringLiteral(",:script_owner,sysdate") : QString()) + QStringLiteral(")");
    quInsEXS.DeclareVariable(QStringLiteral("script_name"), db::otString);
    quInsEXS.DeclareVariable(QStringLiteral("script_counter"), db::otInteger);
    quInsEXS.DeclareVariable(QStringLiteral("script_cont"), db::otLong);
    if (o_.scriptDateOwner)
        quInsEXS.DeclareVariable(QStringLiteral("script_owner"), db::otString);

    CutterHooks hooks;
    if (o_.moreInstall && o_.zamenjave)
        hooks.transform = o_.zamenjave;
    hooks.condition = [this](const QString &query, bool rezultat) {
        bool outcome = false;
        try {
            db::TOracleQuery quDyn(&s_);
            quDyn.SQL = query;
            quDyn.Execute();
            outcome = rezultat ? (!quDyn.Eof() && quDyn.FieldCount() > 0 && quDyn.FieldAsInteger(0) != 0) : true;
        } catch (const db::EOracleError &) {
            outcome = false;
        }
        try {
            s_.Commit();
        } catch (const db::EOracleError &) {
            // The condition only read; its outcome stands without the commit.
        }
        return outcome;
    };
    if (o_.cleanPlsqlFiles) {
        hooks.plsqlFile = [](const QString &text) {
            QString file;
            if (!parsePlsqlFile(text, file))
                return;
            QString body;
            bool utf8 = false;
            if (!readTextFile(file, body, &utf8))
                return;
            const QString cleaned = f_venPodpicje(body);
            if (cleaned == body)
                return;
            QFile f(resolvePath(file));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(utf8 ? cleaned.toUtf8() : toAnsi(cleaned));
        };
    }
    hooks.store = [&](int counter, const QString &stmt, QString &error) {
        try {
            quInsEXS.SetVariable(QStringLiteral("script_name"), name);
            quInsEXS.SetVariable(QStringLiteral("script_counter"), counter);
            quInsEXS.SetVariable(QStringLiteral("script_cont"), stmt);
            if (o_.scriptDateOwner)
                quInsEXS.SetVariable(QStringLiteral("script_owner"), o_.connUser.toUpper());
            quInsEXS.Execute();
            s_.Commit();
            return true;
        } catch (const db::EOracleError &e) {
            error = e.Message();
            return false;
        }
    };

    CutResult res = cutScript(scriptLines(text), hooks);
    if (res.failed) {
        // Nothing of a script that could not be stored whole stays behind: a
        // later run would take the half for the script and skip it.
        try {
            s_.Rollback();
            db::TOracleQuery del(&s_);
            del.SQL = QStringLiteral("delete from vesk_util.vesk_exs where script_name=:skripta and script_counter<:stevec");
            bindString(del, QStringLiteral("skripta"), name);
            del.DeclareVariable(QStringLiteral("stevec"), db::otInteger);
            del.SetVariable(QStringLiteral("stevec"), res.failedCounter);
            if (o_.scriptDateOwner) {
                del.SQL += QStringLiteral(" and script_owner=:upor");
                bindString(del, QStringLiteral("upor"), o_.connUser.toUpper());
            }
            del.Execute();
            s_.Commit();
        } catch (const db::EOracleError &) {
            // res.failed already reports the script; the clean-up is best effort.
        }
        res.stored = 0;
    }
    return res;
}

QVector<ExsRow> ScriptStore::rowsFrom(db::TOracleQuery &q)
{
    // columns by name once: a run lists every statement of the script
    enum { Rowid, Name, Owner, Counter, Stat, Cont, Err, Date, Count };
    static const char *const names[Count] = {"ROWID",     "SCRIPT_NAME", "SCRIPT_OWNER", "SCRIPT_COUNTER",
                                             "SCRIPT_STAT", "SCRIPT_CONT", "SCRIPT_ERR",   "SCRIPT_DATE"};
    int at[Count];
    for (int k = 0; k < Count; ++k)
        at[k] = q.FieldIndex(QLatin1String(names[k]));
    auto field = [&](int k) { return at[k] < 0 ? QString() : q.FieldAsString(at[k]); };
    // the rows of a script mostly share their date: its text is made once per date
    const bool dated = at[Date] >= 0 && q.FieldType(at[Date]) == db::otDate;
    QDateTime lastDate;
    QString lastText;
    QVector<ExsRow> rows;
    for (; !q.Eof(); q.Next()) {
        ExsRow &r = rows.emplace_back();
        r.rowid = field(Rowid);
        r.name = field(Name);
        r.owner = field(Owner);
        r.counter = field(Counter).toInt();
        r.stat = field(Stat);
        r.cont = field(Cont);
        r.err = field(Err);
        if (dated && !q.FieldIsNull(at[Date])) {
            const QDateTime d = q.FieldAsDate(at[Date]);
            if (d != lastDate || lastText.isEmpty()) {
                lastDate = d;
                lastText = field(Date);
            }
            r.date = lastText;
        } else {
            r.date = field(Date);
        }
    }
    return rows;
}

QVector<ExsRow> ScriptStore::list(const QString &name, const QString &stat, const QString &napaka,
                                  const QString &filter)
{
    db::TOracleQuery q(&s_);
    q.SQL = QStringLiteral("SELECT exs.*,exs.rowid FROM VESK_UTIL.VESK_EXS exs WHERE ") +
            (o_.perOwner ? QStringLiteral("  (:lastnik='*' or SCRIPT_OWNER=:lastnik) and ") : QString()) +
            QStringLiteral("  SCRIPT_NAME=:SKRIPTA AND   (:stat ='A' or SCRIPT_STAT=:stat) AND "
                           "  (:napaka='A' or  instr( upper(script_err),:napaka)<>0 )   AND "
                           "  (:filter='A' or vesk_util.getMemoFiltExs(rowid,:filter) ='T')ORDER BY SCRIPT_COUNTER");
    if (o_.perOwner)
        bindString(q, QStringLiteral("lastnik"), o_.connUser.toUpper());
    bindString(q, QStringLiteral("SKRIPTA"), name);
    bindFilters(q, stat, napaka, filter);
    q.Execute();
    return rowsFrom(q);
}

int ScriptStore::countStatements(const QString &name, const QString &stat, const QString &napaka,
                                 const QString &filter)
{
    db::TOracleQuery q(&s_);
    q.SQL = QStringLiteral(
        "select count(*) stevilo from vesk_util.vesk_exs where SCRIPT_NAME=:SKRIPTA and (:stat ='A' or SCRIPT_STAT=:stat) "
        "and (:napaka='A' or  instr(script_err,:napaka)<>0 ) "
        "and (:filter='A' or vesk_util.getMemoFiltExs(rowid,:filter) ='T')");
    bindString(q, QStringLiteral("SKRIPTA"), name);
    bindFilters(q, stat, napaka, filter);
    q.Execute();
    return q.Eof() ? 0 : int(q.FieldAsInteger(0));
}

QStringList ScriptStore::scriptNames()
{
    db::TOracleQuery q(&s_);
    if (o_.perOwner)
        q.SQL = QStringLiteral(" select script_name,count(*) from vesk_util.vesk_exs   where script_owner=:lastnik "
                               "group by script_name order by script_name desc");
    else
        q.SQL = QStringLiteral(" select  /*+ INDEX(vesk_exs, VESK_EX1)*/ script_name,count(*) from vesk_util.vesk_exs "
                               "group by script_name order by script_name desc");
    if (o_.perOwner)
        bindString(q, QStringLiteral("lastnik"), o_.connUser.toUpper());
    q.Execute();
    return firstColumn(q);
}

QStringList ScriptStore::filterScripts(const QString &like, const QString &stat, const QString &napaka,
                                       const QString &filter)
{
    db::TOracleQuery q(&s_);
    q.SQL = QStringLiteral("select script_name from vesk_util.vesk_exs where ") +
            (o_.perOwner ? QStringLiteral("script_owner=:lastnik and ") : QString()) +
            QStringLiteral("script_name like :skripta and (:stat ='A' or SCRIPT_STAT=:stat) "
                           "and (:napaka='A' or  instr( upper(script_err),:napaka)<>0 ) "
                           "and (:filter='A' or vesk_util.getMemoFiltExs(rowid,:filter) ='T') "
                           "group by script_name order by script_name desc");
    if (o_.perOwner)
        bindString(q, QStringLiteral("lastnik"), o_.connUser.toUpper());
    bindString(q, QStringLiteral("skripta"), like);
    bindFilters(q, stat, napaka, filter);
    q.Execute();
    return firstColumn(q);
}

QString ScriptStore::readText(const ExsRow &row)
{
    if (row.cont.size() < kLongInline)
        return row.cont;
    db::TOracleQuery q(&s_);
    // The row's own owner: a statement stored by another user is read too.
    const bool byOwner = o_.scriptDateOwner;
    q.SQL = QStringLiteral("begin select script_cont into :vred from vesk_util.vesk_exs where script_name=:skripta ") +
            (byOwner ? QStringLiteral("and script_owner=:lastnik ") : QString()) +
            QStringLiteral("and script_counter=:stevec; end;");
    q.DeclareVariable(QStringLiteral("vred"), db::otString);
    bindString(q, QStringLiteral("skripta"), row.name);
    if (byOwner)
        bindString(q, QStringLiteral("lastnik"), row.owner.isEmpty() ? o_.connUser.toUpper() : row.owner);
    q.DeclareVariable(QStringLiteral("stevec"), db::otInteger);
    q.SetVariable(QStringLiteral("stevec"), row.counter);
    try {
        q.Execute();
        return db::variantToString(q.GetVariable(QStringLiteral("vred")));
    } catch (const db::EOracleError &) {
        // Without the stored value the row's own one stands.
        return row.cont;
    }
}

void ScriptStore::record(ExsRow &row, const QString &status, const QString &err)
{
    // names as the query keeps them (upper case): nothing to convert per row
    static const QString stat = QStringLiteral("STAT"), napaka = QStringLiteral("NAPAKA"), rid = QStringLiteral("RID");
    if (!record_) {
        record_ = std::make_unique<db::TOracleQuery>(&s_);
        record_->SQL = QStringLiteral("update vesk_util.vesk_exs set script_stat=:stat, script_err=:napaka where rowid=:rid");
        for (const QString &name : {stat, napaka, rid})
            record_->DeclareVariable(name, db::otString);
    }
    db::TOracleQuery &q = *record_;
    q.SetVariable(stat, status);
    q.SetVariable(napaka, err.left(kErrWidth));
    q.SetVariable(rid, row.rowid);
    q.Execute();
    s_.Commit();
    row.stat = status;
    row.err = err.left(kErrWidth);
}

void ScriptStore::writeText(ExsRow &row, const QString &text)
{
    db::TOracleQuery q(&s_);
    q.SQL = QStringLiteral("update vesk_util.vesk_exs set script_cont=:cont where rowid=:rid");
    q.DeclareVariable(QStringLiteral("cont"), db::otLong);
    q.SetVariable(QStringLiteral("cont"), text);
    bindString(q, QStringLiteral("rid"), row.rowid);
    q.Execute();
    s_.Commit();
    row.cont = text;
}

void ScriptStore::toggleDeleted(ExsRow &row)
{
    const QString stat = row.stat == QLatin1String("D") ? QStringLiteral("N") : QStringLiteral("D");
    db::TOracleQuery q(&s_);
    q.SQL = QStringLiteral("update vesk_util.vesk_exs set script_stat=:stat where rowid=:rid");
    bindString(q, QStringLiteral("stat"), stat);
    bindString(q, QStringLiteral("rid"), row.rowid);
    q.Execute();
    s_.Commit();
    row.stat = stat;
}

void ScriptStore::resetToNotExecuted(const QString &name)
{
    execOnScript(QStringLiteral("update  VESK_UTIL.VESK_EXS set script_stat='N',script_err=''  where  SCRIPT_NAME=:skripta"),
                 name);
}

void ScriptStore::deleteRows(const QVector<ExsRow> &rows)
{
    db::TOracleQuery q(&s_);
    q.SQL = QStringLiteral("delete from vesk_util.vesk_exs where rowid=:rid");
    q.DeclareVariable(QStringLiteral("rid"), db::otString);
    for (const ExsRow &r : rows) {
        q.SetVariable(QStringLiteral("rid"), r.rowid);
        q.Execute();
    }
    s_.Commit();
}

void ScriptStore::deleteScript(const QString &name)
{
    execOnScript(QStringLiteral("DELETE VESK_UTIL.VESK_EXS WHERE SCRIPT_NAME=:skripta"), name);
}

void ScriptStore::execOnScript(const QString &sql, const QString &name)
{
    db::TOracleQuery q(&s_);
    q.SQL = sql;
    bindString(q, QStringLiteral("skripta"), name);
    if (o_.perOwner) {
        q.SQL += QStringLiteral(" and SCRIPT_OWNER=:lastnik");
        bindString(q, QStringLiteral("lastnik"), o_.connUser.toUpper());
    }
    q.Execute();
}

QVector<ScriptStore::StatRow> ScriptStore::statistics(const QString &like)
{
    db::TOracleQuery q(&s_);
    if (o_.perOwner)
        q.SQL = QStringLiteral(
            " select /*+ INDEX(vesk_exs, VESK_EX1)*/ script_owner,script_name,script_date,script_stat,count(*) stevec "
            "from vesk_util.vesk_exs  where (:skripta='A' or script_name like :skripta)    and script_owner=:lastnik "
            "   group by script_owner,script_name,script_date ,script_stat   "
            "order by nvl(script_date,to_date('1.1.2000','DD.MM.YYYY')) desc,script_name desc,script_stat desc");
    else
        q.SQL = QStringLiteral(
            " select /*+ INDEX(vesk_exs, VESK_EX1)*/ script_name,script_date,script_stat,count(*) stevec "
            "from vesk_util.vesk_exs   where (:skripta='A' or script_name like :skripta)    "
            "group by script_name,script_date,script_stat  "
            "order by nvl(script_date,to_date('1.1.2000','DD.MM.YYYY')) desc,script_name desc,script_stat desc");
    bindString(q, QStringLiteral("skripta"), like.isEmpty() ? QStringLiteral("A") : like + QLatin1Char('%'));
    if (o_.perOwner)
        bindString(q, QStringLiteral("lastnik"), o_.connUser.toUpper());
    q.Execute();
    QVector<StatRow> rows;
    for (; !q.Eof(); q.Next()) {
        StatRow r;
        r.name = q.FieldAsString(QStringLiteral("SCRIPT_NAME"));
        if (o_.perOwner)
            r.owner = q.FieldAsString(QStringLiteral("SCRIPT_OWNER"));
        r.date = q.FieldAsString(QStringLiteral("SCRIPT_DATE"));
        r.stat = q.FieldAsString(QStringLiteral("SCRIPT_STAT"));
        r.count = int(q.FieldAsInteger(QStringLiteral("STEVEC")));
        rows << r;
    }
    return rows;
}

QVector<ExsRow> ScriptStore::search(const QString &scriptPrefix, const QString &stat, const QString &napaka,
                                    const QString &filter)
{
    db::TOracleQuery q(&s_);
    q.SQL = QStringLiteral(
        "SELECT exs.*,exs.rowid FROM VESK_UTIL.VESK_EXS exs where (:skripte='A' or script_name like :skripte) "
        "and (:stat ='A' or SCRIPT_STAT=:stat) and (:napaka='A' or  instr(script_err,:napaka)<>0 ) "
        "and (:filter='A' or vesk_util.getMemoFiltExs(rowid,:filter) ='T') ORDER BY SCRIPT_NAME,SCRIPT_COUNTER");
    bindString(q, QStringLiteral("skripte"), scriptPrefix.isEmpty() ? QStringLiteral("A") : scriptPrefix + QLatin1Char('%'));
    bindString(q, QStringLiteral("stat"), stat.left(1));
    bindString(q, QStringLiteral("napaka"), napaka.isEmpty() ? QStringLiteral("A") : napaka);
    bindString(q, QStringLiteral("filter"), aOrText(filter));
    q.Execute();
    return rowsFrom(q);
}

// ---------------------------------------------------------------- executor

ScriptExecutor::ScriptExecutor(db::TOracleSession &session, ExsOptions options) : s_(session), o_(std::move(options)) {}

QString ScriptExecutor::enableDisable(const QString &name, const QString &action)
{
    QString owner, table;
    splitOwnerTable(name, o_.connUser, owner, table);
    QStringList failures;
    struct Fk {
        QString owner, table, name;
    };
    QList<Fk> fks;
    try {
        db::TOracleQuery quAllFK(&s_);
        quAllFK.SQL = QStringLiteral(
            "select fk.owner,fk.table_name,fk.constraint_name from all_constraints fk, all_constraints pk "
            "where pk.owner = :upor and pk.table_name = :tabela and pk.constraint_type = 'P' "
            "and fk.r_owner = pk.owner and fk.r_constraint_name = pk.constraint_name");
        bindString(quAllFK, QStringLiteral("upor"), owner);
        bindString(quAllFK, QStringLiteral("tabela"), table);
        quAllFK.Execute();
        for (; !quAllFK.Eof(); quAllFK.Next())
            fks << Fk{quAllFK.FieldAsString(0), quAllFK.FieldAsString(1), quAllFK.FieldAsString(2)};
    } catch (const db::EOracleError &e) {
        failures << e.Message();
    }
    for (const Fk &fk : fks) {
        try {
            db::TOracleQuery quDyn(&s_);
            quDyn.SQL = QStringLiteral("alter table ") + fk.owner + QLatin1Char('.') + fk.table + QLatin1Char(' ') + action +
                        QStringLiteral(" constraint ") + fk.name + QLatin1Char(' ');
            quDyn.Execute();
        } catch (const db::EOracleError &e) {
            failures << e.Message();
        }
    }
    return failures.join(QLatin1String("\r\n"));
}

StatementOutcome ScriptExecutor::runDirect(const QString &sql)
{
    StatementOutcome out;
    int tries04068 = 0, tries01555 = 0;
    for (;;) {
        out.err.clear();
        try {
            db::TOracleQuery quDyn(&s_);
            quDyn.SQL = sql;
            quDyn.Execute();
            out.status = QStringLiteral("X");
            out.ok = true;
            return out;
        } catch (const db::EOracleError &e) {
            out.err = e.Message();
        }
        if (out.err.contains(QLatin1String("ORA-04068")) && tries04068 < retriesFor(out.err)) {
            ++tries04068;
            continue;
        }
        if (out.err.contains(QLatin1String("ORA-01555")) && tries01555 < retriesFor(out.err)) {
            ++tries01555;
            continue;
        }
        out.status = QStringLiteral("E");
        out.ok = DopustnaNapaka(sql);
        return out;
    }
}

StatementOutcome ScriptExecutor::runThread(const QString &sql)
{
    StatementOutcome out;
    ThreadShared shared;
    if (enDisButtons)
        enDisButtons(false);
    const QString err = runInWorker(s_, sql, shared);
    if (enDisButtons)
        enDisButtons(true);
    if (!err.isEmpty()) {
        out.err = err;
        out.ok = DopustnaNapaka(sql);
        out.status = out.ok ? QStringLiteral("X") : QStringLiteral("E");
    } else {
        out.status = QStringLiteral("X");
        out.err = QStringLiteral("NO ERRORS");
        out.ok = true;
    }
    return out;
}

StatementOutcome ScriptExecutor::execText(const QString &text)
{
    QString name, action;
    if (parseEnableDisable(text, name, action)) {
        StatementOutcome out;
        out.status = QStringLiteral("X");
        out.err = enableDisable(name, action);
        out.ok = true;
        return out;
    }
    QString sql = text;
    QString file;
    if (parsePlsqlFile(text, file)) {
        QString body;
        if (!readTextFile(file, body)) {
            StatementOutcome out;
            out.status = QStringLiteral("E");
            out.err = file + QLatin1Char(' ') + texts.nizDoesntExist;
            out.ok = false;
            return out;
        }
        sql = f_pocistiNiz(scriptLines(body).join(QLatin1String("\r\n")));
        if (o_.moreInstall && o_.zamenjave)
            sql = o_.zamenjave(sql);
    }
    return useThread ? runThread(sql) : runDirect(sql);
}

bool execRow(ScriptStore &store, ScriptExecutor &exec, ExsRow &row, const QString *text)
{
    if (row.name.isEmpty())
        return true;
    const StatementOutcome out = exec.execText(text ? *text : store.readText(row));
    store.record(row, out.status, out.err);
    return out.ok;
}

QString statusCode(const QString &choice)
{
    const QString t = choice.trimmed().toUpper();
    if (t == QLatin1String("ALL") || t == QLatin1String("VSI") || t.isEmpty())
        return QStringLiteral("A");
    return t.left(1);
}

RunResult runAll(ScriptStore &store, ScriptExecutor &exec, const QString &name, const QString &napaka,
                 const QString &filter, const RunHooks &hooks)
{
    RunResult res;
    const QString counted = hooks.countedScript.isEmpty() ? name : hooks.countedScript;
    res.total = store.countStatements(counted, QStringLiteral("N"), napaka, filter);
    if (hooks.onTotal)
        hooks.onTotal(res.total);
    QVector<ExsRow> rows = store.list(name, QStringLiteral("N"), napaka, filter);
    if (exec.processEvents)
        exec.processEvents();
    for (int i = 0; i < rows.size(); ++i) {
        if (hooks.stopRequested && hooks.stopRequested()) {
            res.stopped = true;
            break;
        }
        ExsRow &row = rows[i];
        const QString text = store.readText(row);
        if (hooks.onStatement)
            hooks.onStatement(i + 1, row, text);
        if (exec.processEvents)
            exec.processEvents();
        ++res.executed;
        if (!execRow(store, exec, row, &text)) {
            ++res.errors;
            if (hooks.onError)
                hooks.onError(res.errors);
            if (hooks.breakOnError) {
                res.broke = true;
                if (hooks.onBreak)
                    hooks.onBreak(row, text);
                return res;
            }
        }
    }
    store.session().Commit();
    return res;
}

} // namespace vesk::devtools
