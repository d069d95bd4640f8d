// Contracts of the server objects on the local database.
#include "db/oracle.h"
#include "server/local/demo.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace vesk;

namespace {
class Objects : public ::testing::Test {
protected:
    static inline QTemporaryDir *dir = nullptr;
    static QString folder() { return dir->path() + QStringLiteral("/DEMO"); }
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        server::createDemoDatabase(folder());
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static std::unique_ptr<db::TOracleSession> logon(const char *user = "TLVR", const char *password = server::kTlvrPassword) {
        auto s = std::make_unique<db::TOracleSession>();
        s->LogonUsername = QString::fromLatin1(user);
        s->LogonPassword = QString::fromLatin1(password);
        s->LogonDatabase = folder();
        s->LogOn();
        return s;
    }
    static QVariant value(db::TOracleSession &s, const QString &sql) {
        db::TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
        return q.Eof() ? QVariant() : q.Field(0);
    }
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
