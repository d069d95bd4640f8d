// The demo database: it opens as each demo user and its tables answer the
// queries of the programs.
#include "db/oracle.h"
#include "server/local/demo.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk;

namespace {
class Demo : public ::testing::Test {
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
    static std::unique_ptr<db::TOracleSession> logon(const char *user, const char *password) {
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
};
}

TEST_F(Demo, EveryDemoUserLogsOn) {
    for (auto [u, p] : {std::pair{"TLVR", server::kTlvrPassword}, {"ZENTOR", server::kZentorPassword},
                        {"VESK_UTIL", server::kVeskUtilPassword}, {"SYSTEM", server::kSystemPassword}}) {
        auto s = logon(u, p);
        EXPECT_TRUE(s->Connected()) << u;
    }
}

TEST_F(Demo, UtilityTablesExist) {
    auto s = logon("TLVR", server::kTlvrPassword);
    for (const char *t : {"VESK_EXS", "VESK_INSTALATIONS", "VESK_INST_USERS", "VESK_INST", "TALVORESYS", "VESK_HIST",
                          "VESK_ERR", "SISTEMSKI_PARAMETRI", "VESK_PLAN_TABLE", "VESK_PL", "VESK_PL_TPL", "VESK_LOCK",
                          "VMON_PARAM", "VMON_WARNING", "VMON_TRANS", "VMON_LONGQU", "VESK_DT_MAIN", "VESK_DT_COL",
                          "VESK_QMT"})
        EXPECT_EQ(value(*s, QStringLiteral("select count(*) from all_tables where owner = 'VESK_UTIL' and table_name = '%1'")
                                .arg(QLatin1String(t))).toInt(), 1) << t;
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) stev from all_tables where owner='VESK_UTIL' and  table_name like 'VESK_DT_%' ")).toInt(), 3);
    EXPECT_GT(value(*s, QStringLiteral("select count(*) stev from all_tables where owner='VESK_UTIL' and  table_name like 'VMON_%' ")).toInt(), 1);
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from all_tab_columns where owner = 'VESK_UTIL' and table_name = 'VESK_EXS' "
                                       "and column_name in ('SCRIPT_OWNER', 'SCRIPT_DATE')")).toInt(), 2);
}

