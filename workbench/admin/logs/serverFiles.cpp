/*
 * Runs the server calls behind the log windows: reading a log in pieces, reading a whole text
 * file, looking up folders, and listing and removing pipes. Each call builds its own query on the
 * caller's session and keeps nothing afterwards, though readServerLog relies on the server
 * remembering its place between executions. Database errors are not caught here. pipesSql and
 * pipeBinds touch no database; their results belong together, as the SQL tests for the "*" that
 * pipeBinds supplies.
 */
#include "admin/logs/serverFiles.h"

#include "db/oracle.h"
#include "shell/queryBind.h"

namespace vesk::logs {

// Executes the same block again and again, each time receiving the next piece, until the server
// answers END or NOK. NOK can also follow pieces already handed over, so the caller may hold part
// of a text when it gets NotReadable.
ReadOutcome readServerLog(db::TOracleSession &s, const ServerLogRequest &r,
                          const std::function<bool(const QString &piece)> &piece)
{
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("begin :retNiz:=tlvr.pckOsnUtil.VESK_showLog(:leto,:mesec,:tip,:flt,:cas); end;");
    q.DeclareVariable(QStringLiteral("retNiz"), db::otString);
    bindString(q, QStringLiteral("leto"), r.year);
    bindString(q, QStringLiteral("mesec"), r.month);
    bindString(q, QStringLiteral("tip"), r.kind);
    bindString(q, QStringLiteral("flt"), r.filter);
    q.DeclareVariable(QStringLiteral("cas"), db::otInteger);
    q.SetVariable(QStringLiteral("cas"), r.duration);
    bool handing = true;
    for (;;) {
        q.Execute();
        const QString result = q.GetVariable(QStringLiteral("retNiz")).toString();
        if (result == QLatin1String("NOK"))
            return ReadOutcome::NotReadable;
        if (result == QLatin1String("END"))
            return handing ? ReadOutcome::Done : ReadOutcome::Stopped;
        // A reading left half-way would hand its rest to the next request of the same file.
        if (handing)
            handing = piece(result);
    }
}

QString logDirPath(db::TOracleSession &s)
{
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("select val1_107 from tlvr.pr107par where attr_007='LogDirPath'");
    q.Execute();
    // No such parameter row gives a null string; if there are several, the first counts.
    return q.Eof() ? QString() : q.FieldAsString(0);
}

QString serverFolder(db::TOracleSession &s)
{
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("begin :retPot:=tlvr.pckOsnUtil.getPot; end;");
    q.DeclareVariable(QStringLiteral("retPot"), db::otString);
    q.Execute();
    return q.GetVariable(QStringLiteral("retPot")).toString();
}

QString readServerFile(db::TOracleSession &s, const QString &folder, const QString &file)
{
    // The text is cut before it reaches 32000 characters; the variable leaves
    // room for the closing remark.
    db::TOracleQuery q(&s);
    // A failed fopen yields the first remark as the text instead of an error. Each line is added
    // behind CR LF, so a text that was read begins with a line break and an empty file gives an
    // empty result. The limit counts those two characters: with 31990 collected, a line of 8 makes
    // 32000 and is replaced by the second remark. Both remarks are put inside SQL quotes, so they
    // must not contain an apostrophe.
    q.SQL = QStringLiteral(
        "declare\n"
        "  f utl_file.file_type;\n"
        "  vrstica varchar2(3000);\n"
        "  niz varchar2(32767);\n"
        "  odprta boolean := false;\n"
        "begin\n"
        "  begin\n"
        "    f := utl_file.fopen(:direktorij, :datoteka, 'R', 3000);\n"
        "    odprta := true;\n"
        "  exception\n"
        "    when others then\n"
        "      niz := '%1';\n"
        "  end;\n"
        "  if odprta then\n"
        "    loop\n"
        "      begin\n"
        "        utl_file.get_line(f, vrstica);\n"
        "      exception\n"
        "        when no_data_found then\n"
        "          exit;\n"
        "      end;\n"
        "      if nvl(length(niz), 0) + 2 + nvl(length(vrstica), 0) >= 32000 then\n"
        "        niz := niz || chr(13) || chr(10) || chr(13) || chr(10) || '%2';\n"
        "        exit;\n"
        "      end if;\n"
        "      niz := niz || chr(13) || chr(10) || vrstica;\n"
        "    end loop;\n"
        "    utl_file.fclose(f);\n"
        "  end if;\n"
        "  :retNiz := niz;\n"
        "end;").arg(QLatin1String(kCannotOpen), QLatin1String(kTooLarge));
    bindString(q, QStringLiteral("direktorij"), folder);
    bindString(q, QStringLiteral("datoteka"), file);
    q.DeclareVariable(QStringLiteral("retNiz"), db::otString);
    q.Execute();
    return q.GetVariable(QStringLiteral("retNiz")).toString();
}

QStringList pipesSql(PipeOrder order)
{
    // The order comes from these fixed texts, never from user input, so it can be joined to the
    // SQL.
    const char *by = order == PipeOrder::User ? "us.username,pi.name" : order == PipeOrder::Pipe ? "pi.name" : "pi.pipe_size desc";
    // The outer join keeps pipes whose owner is not in all_users, and nvl stops their null name
    // from failing the test against SYS. Those are the hanging pipes, the only ones left when
    // :allPipes is not "*". Having no user name, they match no owner pattern, so the hanging
    // switch together with a user filter finds nothing.
    return {QStringLiteral("select pi.ownerid,us.username,pi.type,pi.pipe_size,pi.name"),
            QStringLiteral("from V$DB_PIPES pi, all_USERS us"),
            QStringLiteral("where (name like 'LOCK%' or name like 'ALARM%' or name='AUDIT' or name='SEMAPHOR' or name like 'ZOZU%')"),
            QStringLiteral("and us.user_id(+)=pi.ownerid"),
            QStringLiteral("and (:upor='*' or us.username like :upor)"),
            QStringLiteral("and (:pipa='*' or pi.name like :pipa)"),
            QStringLiteral("and nvl(us.username,'XXX')<>'SYS'"),
            QStringLiteral("and (:allPipes='*' or pi.ownerid not in"),
            QStringLiteral("(select user_id from all_users))"),
            QStringLiteral("order by ") + QLatin1String(by)};
}

QStringList pipeBinds(const PipeFilter &f)
{
    // An empty field gives "*", which switches its condition off; "LOCK" gives "LOCK%". Blanks are
    // not trimmed, so a field holding one blank searches for names that begin with it.
    auto pattern = [](const QString &edit) { return edit.isEmpty() ? QStringLiteral("*") : edit + QLatin1Char('%'); };
    return {pattern(f.user), pattern(f.pipe), f.onlyHanging ? QStringLiteral("N") : QStringLiteral("*")};
}

void closePipe(db::TOracleSession &s, const QString &pipe)
{
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("DECLARE BEGIN :ret :=DBMS_PIPE.REMOVE_PIPE(:pipa); END;");
    // The block assigns the function's result to :ret, so it must be declared although it is not
    // read; failure reaches the caller as an exception.
    q.DeclareVariable(QStringLiteral("ret"), db::otInteger);
    bindString(q, QStringLiteral("pipa"), pipe);
    q.Execute();
}

} // namespace vesk::logs
