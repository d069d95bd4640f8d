// Validation and repair of damaged tables in the local database.
#include "db/local/local.h"
#include "db/local/testhooks.h"
#include "db/oracle.h"
#include "local_session.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk::db;
using localtest::run;

namespace {

class Repair : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/R");
    static constexpr int kRows = 400;
    void SetUp() override {
        local::createDatabase(folder, {{QStringLiteral("APP"), QStringLiteral("app"), false},
                                       {QStringLiteral("ADM"), QStringLiteral("adm"), true}});
        auto app = logon("app");
        run(*app, QStringLiteral("create table parts (id number(10) primary key, name varchar2(200))"));
        run(*app, QStringLiteral("create index parts_name on parts (name)"));
        TOracleQuery q(app.get());
        q.SQL = QStringLiteral("insert into parts values (:id, :name)");
        q.DeclareVariable(QStringLiteral("id"), otInteger);
        q.DeclareVariable(QStringLiteral("name"), otString);
        for (int i = 1; i <= kRows; ++i) {
            q.SetVariable(QStringLiteral("id"), i);
            q.SetVariable(QStringLiteral("name"), QStringLiteral("part %1 ").arg(i, 4, 10, QLatin1Char('0')).leftJustified(150, QLatin1Char('.')));
            q.Execute();
        }
        app->Commit();
    }
    std::unique_ptr<TOracleSession> logon(const char *user) {
        auto s = std::make_unique<TOracleSession>();
        localtest::logOn(*s, folder, QString::fromLatin1(user), QString::fromLatin1(user));
        return s;
    }
    static int errorCode(TOracleSession &s, const QString &sql) {
        try {
            run(s, sql);
        } catch (const EOracleError &e) {
            return e.ErrorCode();
        }
        return 0;
    }
    static qlonglong count(TOracleSession &s, const QString &sql) {
        TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
        return q.Field(0).toLongLong();
    }
    static qlonglong fix(TOracleSession &s) {
        TOracleQuery q(&s);
        q.SQL = QStringLiteral("begin dbms_repair.fix_corrupt_blocks(schema_name => 'APP', object_name => 'PARTS', "
                               "object_type => dbms_repair.table_object, repair_table_name => 'REPAIR_TABLE', fix_count => :n); end;");
        q.DeclareVariable(QStringLiteral("n"), otInteger);
        q.Execute();
        return q.GetVariable(QStringLiteral("n")).toLongLong();
    }
};

} // namespace

TEST_F(Repair, ValidationFindsADamagedTableAndRepairKeepsItsReadableRows) {
    auto adm = logon("adm");
    run(*adm, QStringLiteral("analyze table app.parts validate structure cascade"));
    EXPECT_EQ(fix(*adm), 0) << "a sound table needs no repair";
    adm.reset();

    local::testing::damageTable(folder, QStringLiteral("APP"), QStringLiteral("PARTS"));
    adm = logon("adm");
    auto app = logon("app");
    EXPECT_EQ(errorCode(*adm, QStringLiteral("analyze table app.parts validate structure")), 1498);
    EXPECT_EQ(errorCode(*app, QStringLiteral("analyze table parts validate structure cascade")), 1498);
    // reading up to the damage works, past it fails (the copy method's search relies on it)
    EXPECT_EQ(count(*app, QStringLiteral("select count(*) from parts where rownum <= 5")), 5);
    EXPECT_NE(errorCode(*app, QStringLiteral("select count(*) from parts where rownum <= %1").arg(kRows)), 0);

    run(*app, QStringLiteral("begin null; end;"));
    EXPECT_EQ(errorCode(*app, QStringLiteral("declare n integer; begin dbms_repair.fix_corrupt_blocks('APP', 'PARTS', fix_count => n); end;")),
              1031) << "DBMS_REPAIR is the administrator's";
    app.reset();
    run(*adm, QStringLiteral("begin dbms_repair.admin_tables('REPAIR_TABLE', dbms_repair.repair_table, dbms_repair.create_action, 'USERS'); end;"));
    EXPECT_EQ(fix(*adm), 1);
    run(*adm, QStringLiteral("begin dbms_repair.rebuild_freelists('APP', 'PARTS'); "
                             "dbms_repair.skip_corrupt_blocks('APP', 'PARTS', dbms_repair.table_object, dbms_repair.skip_flag); end;"));
    run(*adm, QStringLiteral("analyze table app.parts validate structure cascade"));
    const qlonglong left = count(*adm, QStringLiteral("select count(*) from app.parts"));
    EXPECT_GT(left, kRows / 2);
    EXPECT_LT(left, kRows);
    // the rows keep their keys and the indexes serve them
    EXPECT_EQ(count(*adm, QStringLiteral("select id from app.parts where name like 'part 0001 %'")), 1);
    EXPECT_EQ(count(*adm, QStringLiteral("select count(*) from app.parts where id = %1").arg(kRows)), 1);
    EXPECT_EQ(errorCode(*adm, QStringLiteral("insert into app.parts values (1, 'again')")), 1);
    EXPECT_EQ(fix(*adm), 0);
}

TEST_F(Repair, ADamagedIndexIsACrossReferenceFailure) {
    local::testing::damageTable(folder, QStringLiteral("APP"), QStringLiteral("PARTS"), QStringLiteral("PARTS_NAME"));
    auto adm = logon("adm");
    run(*adm, QStringLiteral("analyze table app.parts validate structure"));
    EXPECT_EQ(errorCode(*adm, QStringLiteral("analyze table app.parts validate structure cascade")), 1499);
    EXPECT_EQ(errorCode(*adm, QStringLiteral("analyze table app.no_such validate structure")), 942);
    EXPECT_EQ(errorCode(*adm, QStringLiteral("analyze table app.parts list chained rows")), 3001);
    run(*adm, QStringLiteral("analyze table app.parts compute statistics"));
}

TEST_F(Repair, SegmentsAndFilesHaveTheSizesOfTheirPages) {
    auto app = logon("app");
    const qlonglong table = count(*app, QStringLiteral("select bytes from user_segments where segment_name = 'PARTS'"));
    EXPECT_GT(table, kRows * 150);
    EXPECT_LT(table, kRows * 150 * 2);
    EXPECT_EQ(count(*app, QStringLiteral("select blocks from user_segments where segment_name = 'PARTS'")), (table + 8191) / 8192);
    EXPECT_GT(count(*app, QStringLiteral("select bytes from user_segments where segment_name = 'PARTS_NAME' "
                                         "and segment_type = 'INDEX'")), kRows * 150 / 2);
    // the key's index is listed under the name ALL_INDEXES gives it
    EXPECT_EQ(count(*app, QStringLiteral("select count(*) from user_segments s, user_indexes i where s.segment_name = i.index_name "
                                         "and i.table_name = 'PARTS'")), 2);
    run(*app, QStringLiteral("delete from parts"));
    app->Commit();
    auto adm = logon("adm");
    EXPECT_GT(count(*adm, QStringLiteral("select sum(f.bytes) from dba_free_space f, dba_data_files d where f.file_id = d.file_id "
                                         "and d.file_name like '%APP.db'")), 0);
}
