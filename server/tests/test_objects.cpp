// Contracts of the server objects on the local database.
#include "db/oracle.h"
#include "server/local/demo.h"
#include "server/tests/demoFixture.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace vesk;

namespace {
class Objects : public servertest::DemoDatabase {
protected:
    static void run(db::TOracleSession &s, const QString &sql) {
        db::TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
    }
    static int errorCode(db::TOracleSession &s, const QString &sql) {
        try {
            run(s, sql);
        } catch (const db::EOracleError &e) {
            return e.ErrorCode();
        }
        return 0;
    }
    static qlonglong nextKey(db::TOracleSession &s, const QString &table) {
        db::TOracleQuery q(&s);
        q.SQL = QStringLiteral("begin :naslednji:=tlvr.getSequence('%1'); end;").arg(table);
        q.DeclareVariable(QStringLiteral("naslednji"), db::otInteger);
        q.Execute();
        return q.GetVariable(QStringLiteral("naslednji")).toLongLong();
    }
};
}

TEST_F(Objects, GetSequenceGivesANewKeyOnEveryCallAcrossSessionsAndRollbacks) {
    auto a = logon();
    auto b = logon("ZENTOR", server::kZentorPassword);
    qlonglong highest = value(*a, QStringLiteral("select nvl(max(sifra107), 0) from pr107par")).toLongLong();
    qlonglong k1 = nextKey(*a, QStringLiteral("PR107PAR"));
    EXPECT_GT(k1, highest) << "never a key that the table already holds";
    run(*a, QStringLiteral("insert into tlvr.job_start_log (log_id, job_name, job_date) "
                           "values (tlvr.getsequence('JOB_START_LOG'), 'LOCK_JOB', sysdate)"));
    a->Rollback();
    qlonglong k2 = nextKey(*b, QStringLiteral("PR107PAR"));
    qlonglong k3 = nextKey(*a, QStringLiteral("PR107PAR"));
    EXPECT_LT(k1, k2);
    EXPECT_LT(k2, k3);
    qlonglong j1 = nextKey(*a, QStringLiteral("JOB_START_LOG"));
    qlonglong j2 = value(*a, QStringLiteral("select getSequence('JOB_START_LOG') from dual")).toLongLong();
    EXPECT_EQ(j2, j1 + 1) << "keys drawn in a rolled-back insert stay used";
    EXPECT_EQ(errorCode(*a, QStringLiteral("begin :x := getSequence(''); end;")), 1008);
}

TEST_F(Objects, LogParamIsPerSessionAndNullBeforeInit) {
    auto a = logon();
    auto b = logon();
    EXPECT_FALSE(value(*a, QStringLiteral("select pckLogParam.getUser from dual")).isValid());
    run(*a, QStringLiteral("begin\n  tlvr.pckLogParam.InitParam('TLV');\nend;"));
    EXPECT_EQ(value(*a, QStringLiteral("select tlvr.pckLogParam.getUser from dual")).toString(), QStringLiteral("TLV"));
    EXPECT_FALSE(value(*b, QStringLiteral("select pckLogParam.getUser from dual")).isValid());
    EXPECT_EQ(value(*a, QStringLiteral(" select TLVR.PCKLogParam.CanUseLargeRB largeRB from dual")).toString(),
              QStringLiteral("D"));
}

TEST_F(Objects, PipeMessageSentWithHashArrivesWithoutIt) {
    auto sender = logon();
    auto reader = logon("VESK_UTIL", server::kVeskUtilPassword);
    run(*sender, QStringLiteral("begin sendtoPipe('REFRESH', '/ 10 5'); sendtoPipe('REFRESH', '#/ 12 0'); end;"));
    db::TOracleQuery r(reader.get());
    r.SQL = QStringLiteral("begin readPipe('REFRESH', 1, :sporocilo); end;");
    r.DeclareVariable(QStringLiteral("sporocilo"), db::otString);
    r.Execute();
    EXPECT_EQ(r.GetVariable(QStringLiteral("sporocilo")).toString(), QStringLiteral("/ 10 5"));
    r.Execute();
    EXPECT_EQ(r.GetVariable(QStringLiteral("sporocilo")).toString(), QStringLiteral("/ 12 0"));
    r.SQL = QStringLiteral("begin readPipe('REFRESH', 0, :sporocilo); end;");
    r.Execute();
    EXPECT_EQ(r.GetVariable(QStringLiteral("sporocilo")).toString(), QString()) << "empty text on a time-out";
}

TEST_F(Objects, MemoFilterMatchesTheStatementText) {
    auto s = logon();
    run(*s, QStringLiteral("insert into vesk_util.vesk_exs (script_name,script_counter,script_stat,script_cont,script_err) "
                           "values ('FILT', 1, 'N', 'create table Miza (x number)', null)"));
    run(*s, QStringLiteral("insert into vesk_util.vesk_exs (script_name,script_counter,script_stat,script_cont,script_err) "
                           "values ('FILT', 2, 'N', 'drop table stol', null)"));
    db::TOracleQuery q(s.get());
    q.SQL = QStringLiteral("SELECT exs.*,exs.rowid FROM VESK_UTIL.VESK_EXS exs WHERE SCRIPT_NAME='FILT' AND "
                           "(:filter='A' or vesk_util.getMemoFiltExs(rowid,:filter) ='T') ORDER BY SCRIPT_COUNTER");
    q.DeclareVariable(QStringLiteral("filter"), db::otString);
    q.SetVariable(QStringLiteral("filter"), QStringLiteral("MIZA"));
    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsInteger(QStringLiteral("SCRIPT_COUNTER")), 1);
    q.Next();
    EXPECT_TRUE(q.Eof());
    s->Rollback();
}

TEST_F(Objects, LargeRollbackSegmentSwitchChecksItsRequest) {
    auto s = logon();
    run(*s, QStringLiteral("begin vesk_util.activateLARGERB('RBBIG', 'ONLINE'); end;"));
    run(*s, QStringLiteral("begin vesk_util.activateLARGERB('RBBIG', 'OFFLINE'); end;"));
    EXPECT_NE(errorCode(*s, QStringLiteral("begin vesk_util.activateLARGERB('RBBIG', 'SOMETIMES'); end;")), 0);
}

TEST_F(Objects, StructureTextIsHandedOutLineByLineUntilNull) {
    auto s = logon("VESK_UTIL", server::kVeskUtilPassword);
    db::TOraclePackage pck(s.get());
    pck.PackageName = QStringLiteral("VESK_UTIL.PCKSTRUKTURE");
    EXPECT_EQ(pck.CallStringFunction(QStringLiteral("GETFROMTABLE")), QStringLiteral("NULL")) << "nothing prepared yet";
    pck.CallProcedure(QStringLiteral("GETALLSTRUCTURE"), {QStringLiteral("TLVR"), QStringLiteral("KA000HED"), QStringLiteral("TABLE")});
    QStringList lines;
    for (int i = 0; i < 100; ++i) {
        QString line = pck.CallStringFunction(QStringLiteral("GETFROMTABLE"));
        if (line == QLatin1String("NULL"))
            break;
        lines << line;
    }
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.first(), QStringLiteral("###TABLE#KA000HED#"));
    EXPECT_TRUE(lines.contains(QStringLiteral("SIFRA000 VARCHAR2(10) NOT NULL"))) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("DOL__000 NUMBER(3)")));
    int con = int(lines.indexOf(QStringLiteral("#CON"))), ind = int(lines.indexOf(QStringLiteral("#IND")));
    ASSERT_GT(con, 0);
    EXPECT_GT(ind, con);
    EXPECT_TRUE(lines[con + 1].startsWith(QLatin1String("KA000HED_PK P (SIFRA000)")));
    EXPECT_EQ(lines.last(), QStringLiteral("###END##"));
    EXPECT_EQ(pck.CallStringFunction(QStringLiteral("GETFROMTABLE")), QStringLiteral("NULL"));

    // every object type; the text belongs to the session that prepared it
    pck.CallProcedure(QStringLiteral("GETALLSTRUCTURE"), {QStringLiteral("TLVR"), QStringLiteral("%"), QString()});
    auto other = logon("VESK_UTIL", server::kVeskUtilPassword);
    db::TOraclePackage otherPck(other.get());
    otherPck.PackageName = QStringLiteral("PCKSTRUKTURE");
    EXPECT_EQ(otherPck.CallStringFunction(QStringLiteral("GETFROMTABLE")), QStringLiteral("NULL"));
    QStringList heads;
    for (QString line; (line = pck.CallStringFunction(QStringLiteral("GETFROMTABLE"))) != QLatin1String("NULL");)
        if (line.startsWith(QLatin1String("###")))
            heads << line;
    EXPECT_TRUE(heads.contains(QStringLiteral("###TRIGGER#BTPR107PAR#")));
    EXPECT_TRUE(heads.contains(QStringLiteral("###PACKAGE#PCKLOGPARAM#")));
    EXPECT_TRUE(heads.contains(QStringLiteral("###PACKAGE BODY#PCKLOGPARAM#")));
    EXPECT_TRUE(heads.contains(QStringLiteral("###FUNCTION#GETSEQUENCE#")));
    EXPECT_TRUE(heads.contains(QStringLiteral("###INDEX#KG000SS0_KLJUC#")));
    EXPECT_LT(heads.indexOf(QStringLiteral("###TABLE#KA000HED#")), heads.indexOf(QStringLiteral("###TRIGGER#BTPR107PAR#")));
}

TEST_F(Objects, LoginLogComesAsACursorAndLogOutClosesARow) {
    auto s = logon();
    db::TOracleQuery q(s.get());
    q.SQL = QStringLiteral("begin\ntlvr.pckVeskLog.getTerminate(:terminate,:dateFrom,:userIpl,:postaja,:modul,:notEQ,:ord,:curs);\nend;");
    for (const char *v : {"terminate", "dateFrom", "userIpl", "postaja", "modul", "notEQ", "ord"})
        q.DeclareVariable(QString::fromLatin1(v), db::otString);
    q.DeclareVariable(QStringLiteral("curs"), db::otCursor);
    auto rows = [&](const char *status, const char *from, const char *user, const char *notEq) {
        q.SetVariable(QStringLiteral("terminate"), QString::fromLatin1(status));
        q.SetVariable(QStringLiteral("dateFrom"), QString::fromLatin1(from));
        q.SetVariable(QStringLiteral("userIpl"), QString::fromLatin1(user));
        q.SetVariable(QStringLiteral("postaja"), QStringLiteral("ALL"));
        q.SetVariable(QStringLiteral("modul"), QStringLiteral("ALL"));
        q.SetVariable(QStringLiteral("notEQ"), QString::fromLatin1(notEq));
        q.SetVariable(QStringLiteral("ord"), QStringLiteral("UPORABNIK"));
        q.Execute();
        auto c = q.CursorVariable(QStringLiteral("curs"));
        QStringList out;
        for (; !c->Eof(); c->Next())
            out << c->FieldAsString(QStringLiteral("LOG_IPLUSER")) + QLatin1Char(':') + c->FieldAsString(QStringLiteral("LOG_TERMINATE"));
        return out;
    };
    const QString weekAgo = QDate::currentDate().addDays(-7).toString(QStringLiteral("dd.MM.yyyy"));
    const QByteArray w = weekAgo.toLatin1();
    EXPECT_EQ(rows("A", w.constData(), "ALL", "N"), QStringList({QStringLiteral("JNOVAK:O"), QStringLiteral("MKOVAC:P")}));
    EXPECT_EQ(rows("P", w.constData(), "ALL", "N"), QStringList({QStringLiteral("MKOVAC:P")}));
    EXPECT_EQ(rows("P", w.constData(), "ALL", "D"), QStringList({QStringLiteral("JNOVAK:O")}));
    EXPECT_EQ(rows("A", w.constData(), "JN%", "N"), QStringList({QStringLiteral("JNOVAK:O")}));
    EXPECT_EQ(rows("?", w.constData(), "ALL", "N"), QStringList({QStringLiteral("PZUPAN:K")})) << "not seen since the date";

    qlonglong key = value(*s, QStringLiteral("select log_counter from tlvr.vesk_log where log_terminate = 'P'")).toLongLong();
    db::TOracleQuery out(s.get());
    out.SQL = QStringLiteral("declare rez VARCHAR2(100); begin rez:=tlvr.pckVeskLog.logOut(:stevec,:status); end;");
    out.DeclareVariable(QStringLiteral("stevec"), db::otString);
    out.DeclareVariable(QStringLiteral("status"), db::otString);
    out.SetVariable(QStringLiteral("stevec"), QString::number(key));
    out.SetVariable(QStringLiteral("status"), QStringLiteral("K"));
    out.Execute();
    EXPECT_EQ(value(*s, QStringLiteral("select log_terminate from tlvr.vesk_log where log_counter = %1").arg(key)).toString(),
              QStringLiteral("K"));
    s->Rollback();
}

TEST_F(Objects, LockServerAnswersRequestsLogsThemAndEndsOnShutdown) {
    auto client = logon();
    std::thread server([] {
        auto s = logon();
        db::TOracleQuery q(s.get());
        q.SQL = QStringLiteral("begin tlvr.pckSemaphorServer.server; end;");
        try {
            q.Execute();
        } catch (const db::EOracleError &e) {
            ADD_FAILURE() << "lock server: " << e.Message().toStdString();
        }
    });
    auto request = [&](const QString &message, const char *pipe) {
        db::TOracleQuery q(client.get());
        q.SQL = QStringLiteral("declare s integer; begin dbms_pipe.pack_message(:m); s := dbms_pipe.send_message('SEMAPHOR'); end;");
        q.DeclareVariable(QStringLiteral("m"), db::otString);
        q.SetVariable(QStringLiteral("m"), message);
        q.Execute();
        db::TOracleQuery r(client.get());
        r.SQL = QStringLiteral("begin readPipe('%1', 5, :odgovor); end;").arg(QLatin1String(pipe));
        r.DeclareVariable(QStringLiteral("odgovor"), db::otString);
        r.Execute();
        return r.GetVariable(QStringLiteral("odgovor")).toString();
    };
    EXPECT_EQ(request(QStringLiteral("Z#LOCK7#JNOVAK#x#PACIENT#1001#"), "LOCK7"), QStringLiteral("OK"));
    EXPECT_EQ(request(QStringLiteral("Z#LOCK8#MKOVAC#x#PACIENT#1001#"), "LOCK8"), QStringLiteral("NOK#7"));
    EXPECT_EQ(value(*client, QStringLiteral("select count(*) from tlvr.veskSemaphor where conn_sem = 7")).toInt(), 1);

    db::TOracleQuery close(client.get());
    close.SQL = QStringLiteral("begin tlvr.PCKSEMAPHOR.CLOSEALLCONN(:conn,:RETVRED); end;");
    close.DeclareVariable(QStringLiteral("conn"), db::otInteger);
    close.DeclareVariable(QStringLiteral("RETVRED"), db::otString);
    close.SetVariable(QStringLiteral("conn"), 7);
    close.Execute();
    EXPECT_EQ(close.GetVariable(QStringLiteral("RETVRED")).toString(), QStringLiteral("OK"));
    EXPECT_EQ(value(*client, QStringLiteral("select count(*) from tlvr.veskSemaphor")).toInt(), 0);
    EXPECT_EQ(request(QStringLiteral("Z#LOCK8#MKOVAC#x#PACIENT#1001#"), "LOCK8"), QStringLiteral("OK"));

    run(*client, QStringLiteral("begin tlvr.pckSemaphor.ShutdownSemaphor; end;"));
    server.join();
    EXPECT_EQ(value(*client, QStringLiteral("select count(*) from vesk_util.vesk_lock where lockmess like 'Z#%'")).toInt(), 3);
    EXPECT_EQ(value(*client, QStringLiteral("select lockresp from vesk_util.vesk_lock where lockmess like 'Z#LOCK8%' "
                                            "order by lockrespdate, lockresp")).toString(), QStringLiteral("NOK#7"));
    run(*client, QStringLiteral("delete from tlvr.veskSemaphor"));
    client->Commit();
}

TEST_F(Objects, AuditServerFilesRecordsAndEndsOnShutdown) {
    std::thread server([] {
        auto s = logon();
        db::TOracleQuery q(s.get());
        q.SQL = QStringLiteral("begin tlvr.pckAuditServer.server; end;");
        try {
            q.Execute();
        } catch (const db::EOracleError &e) {
            ADD_FAILURE() << "audit server: " << e.Message().toStdString();
        }
    });
    auto s = logon();
    run(*s, QStringLiteral("begin tlvr.pckAuditKlient.setAuditUser('JNOVAK'); end;"));
    run(*s, QStringLiteral("declare s integer; begin dbms_pipe.pack_message('A#TLVR#KG000SS0#17#U#'); "
                           "s := dbms_pipe.send_message('AUDIT', 0); end;"));
    run(*s, QStringLiteral("declare s integer; begin dbms_pipe.pack_message('A#TLVR#NI_TAKE_TABELE#1#U#'); "
                           "s := dbms_pipe.send_message('AUDIT', 0); end;"));
    run(*s, QStringLiteral("begin tlvr.PCKAUDITKLIENT.SHUTDOWNAUDIT; end;"));
    server.join();
    EXPECT_EQ(value(*s, QStringLiteral("select aud_user || ' ' || aud_action || ' ' || aud_key from vesk_audit.kg000ss0")).toString(),
              QStringLiteral("TLVR U 17"));
}

TEST_F(Objects, CubeLoadRecordsItsProcess) {
    auto s = logon();
    run(*s, QStringLiteral("begin tlvr.FILL_ETL_MDW('ZDS', 'TRUE'); end;"));
    db::TOracleQuery q(s.get());
    q.SQL = QStringLiteral("select * from tlvr.zgodovina_log where proces_id = (select max(proces_id) from tlvr.zgodovina_log)");
    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsString(QStringLiteral("STATUS")), QStringLiteral("O"));
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from tlvr.zgodovina where proces_id = %1")
                            .arg(q.FieldAsInteger(QStringLiteral("PROCES_ID")))).toInt(), 3);
}

TEST_F(Objects, ServerLogComesInPiecesThenEnd) {
    auto s = logon();
    db::TOracleQuery q(s.get());
    q.SQL = QStringLiteral("begin :retNiz:=tlvr.pckOsnUtil.VESK_showLog(:leto,:mesec,:tip,:flt,:cas); end;");
    q.DeclareVariable(QStringLiteral("retNiz"), db::otString);
    for (const char *v : {"leto", "mesec", "tip", "flt"})
        q.DeclareVariable(QString::fromLatin1(v), db::otString);
    q.DeclareVariable(QStringLiteral("cas"), db::otInteger);
    auto read = [&](const QString &kind, const QString &filter, int duration) {
        q.SetVariable(QStringLiteral("leto"), QString::number(QDate::currentDate().year()));
        q.SetVariable(QStringLiteral("mesec"), QStringLiteral("%1").arg(QDate::currentDate().month(), 2, 10, QLatin1Char('0')));
        q.SetVariable(QStringLiteral("tip"), kind);
        q.SetVariable(QStringLiteral("flt"), filter);
        q.SetVariable(QStringLiteral("cas"), duration);
        QString all;
        for (int i = 0; i < 50; ++i) {
            q.Execute();
            QString piece = q.GetVariable(QStringLiteral("retNiz")).toString();
            if (piece == QLatin1String("END") || piece == QLatin1String("NOK"))
                return all.isEmpty() ? piece : all;
            all += piece;
        }
        return QStringLiteral("no end");
    };
    QString all = read(QStringLiteral("LONG"), QString(), 0);
    EXPECT_EQ(all.count(QStringLiteral("\r\n* ")) + (all.startsWith(QLatin1String("* ")) ? 1 : 0), 4) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("##Račun št. 2024-0157 za samoplačnika")));
    QString filtered = read(QStringLiteral("LONG"), QStringLiteral("ŠIFR"), 0);
    EXPECT_TRUE(filtered.startsWith(QLatin1String("* ")) && filtered.contains(QStringLiteral("PZUPAN"))) << filtered.toStdString();
    EXPECT_FALSE(filtered.contains(QStringLiteral("JNOVAK")));
    QString longOnes = read(QStringLiteral("LONG"), QString(), 10);
    EXPECT_TRUE(longOnes.contains(QStringLiteral("IZPIS RAČUNA")) && !longOnes.contains(QStringLiteral("PRIJAVA/")));
    EXPECT_EQ(read(QStringLiteral("NOSUCH"), QString(), 0), QStringLiteral("NOK"));

    db::TOracleQuery pot(s.get());
    pot.SQL = QStringLiteral("begin :retPot:=tlvr.pckOsnUtil.getPot; end;");
    pot.DeclareVariable(QStringLiteral("retPot"), db::otString);
    pot.Execute();
    EXPECT_TRUE(QDir(pot.GetVariable(QStringLiteral("retPot")).toString()).exists());
}

TEST_F(Objects, ViewTextSearch) {
    auto s = logon();
    run(*s, QStringLiteral("create or replace view V_AKTIVNE_SIFRE as select * from kg000ss0 where stat_000 = '1'"));
    db::TOracleQuery q(s.get());
    q.SQL = QStringLiteral("select view_name from all_views where owner like :upor and (:tabela = '*' or "
                           "TLVR.pckVeskMemo.instrAllViews(:upor, view_name, :tabela) > 0)");
    q.DeclareVariable(QStringLiteral("upor"), db::otString);
    q.DeclareVariable(QStringLiteral("tabela"), db::otString);
    q.SetVariable(QStringLiteral("upor"), QStringLiteral("TLVR"));
    q.SetVariable(QStringLiteral("tabela"), QStringLiteral("KG000SS0"));
    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsString(0), QStringLiteral("V_AKTIVNE_SIFRE"));
    q.SetVariable(QStringLiteral("tabela"), QStringLiteral("KA900REP"));
    q.Execute();
    EXPECT_TRUE(q.Eof());
    run(*s, QStringLiteral("drop view V_AKTIVNE_SIFRE"));
}

TEST_F(Objects, GrantsRunThroughTheOwnersProcedure) {
    auto zentor = logon("ZENTOR", server::kZentorPassword);
    run(*zentor, QStringLiteral("create table ZAPISNIK (x number)"));
    auto tlvr = logon();
    run(*tlvr, QStringLiteral("begin ZENTOR.DODELIPRAVICE('grant select on ZAPISNIK to VESK_UTIL'); end;"));
    EXPECT_EQ(value(*tlvr, QStringLiteral("select grantor from dba_tab_privs where table_name = 'ZAPISNIK' and grantee = 'VESK_UTIL'"))
                  .toString(), QStringLiteral("ZENTOR"));
    EXPECT_NE(errorCode(*tlvr, QStringLiteral("begin ZENTOR.DODELIPRAVICE('grant select on NIMAMO to VESK_UTIL'); end;")), 0);
    EXPECT_NE(errorCode(*tlvr, QStringLiteral("begin VESK_UTIL.DODELIPRAVICE('grant select on VESK_EXS to TLVR'); end;")), 0)
        << "an owner without the procedure";
    run(*zentor, QStringLiteral("drop table ZAPISNIK"));
}

TEST_F(Objects, TableSizeCountAndMonitorFillTheirTables) {
    auto s = logon("VESK_UTIL", server::kVeskUtilPassword);
    run(*s, QStringLiteral("begin VESK_DT_COUNT; end;"));
    run(*s, QStringLiteral("begin VESK_DT_COUNT; end;"));
    s->Commit();
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from vesk_dt_main")).toInt(), 2);
    EXPECT_EQ(value(*s, QStringLiteral("select recofdt from vesk_dt_col where tableofdt = 'KG000SS0' and idxofdt = 2")).toInt(),
              value(*s, QStringLiteral("select count(*) from tlvr.kg000ss0")).toInt());
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from vesk_dt_col where tableofdt = 'ISEC_USERS'")).toInt(), 2)
        << "a configured table is counted whatever its size";
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from vesk_dt_col where tableofdt = 'JOB_START_LOG'")).toInt(), 0)
        << "a small table that is not configured is left out";
    run(*s, QStringLiteral("begin VESK_UTIL.VESK_ZOVAROD; end;"));
    s->Commit();
}
