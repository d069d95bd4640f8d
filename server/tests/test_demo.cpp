// The demo database: it opens as each demo user and its tables answer the
// queries of the programs.
#include "db/oracle.h"
#include "server/local/demo.h"
#include "server/local/script.h"
#include "server/tests/demoFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk;

using Demo = servertest::DemoDatabase;

TEST_F(Demo, EveryDemoUserLogsOn) {
    for (auto [u, p] : {std::pair{"TLVR", server::kTlvrPassword}, {"ZENTOR", server::kZentorPassword},
                        {"VESK_UTIL", server::kVeskUtilPassword}, {"VESK_AUDIT", server::kVeskAuditPassword},
                        {"SYSTEM", server::kSystemPassword}}) {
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


TEST_F(Demo, ApplicationTablesAnswerTheProgramsQueries) {
    auto s = logon("TLVR", server::kTlvrPassword);
    struct Case {
        const char *sql;
        const char *expected;  // first column of the first row
    };
    const Case cases[] = {
        {"select status from ALL_objects where object_name='PCKLOGPARAM'\n       and owner='TLVR' and object_type='PACKAGE'", "VALID"},
        {"select USERADMI from TLVR.ISEC_USERS where UPPER(USERNAME)=UPPER('jnovak')", "1"},
        {"select val1_107 value from tlvr.pr107par where attr_007='aiLockingMode' and depen107='0000'", "LockingModeNew"},
        {"select val1_107 value from tlvr.pr107par where attr_007='aiAddress'", "Mestni trg 10"},
        {"select count(*) from tlvr.ka000hed where (sifra000 like '%')\n   and type_000='S' and stat_000='1' order by sifra000", "3"},
        {"select opis_000 from tlvr.kg000ss0 where sifra000='G34' and rTrim(kljuc000)='CZ' order by stat_000 desc", "Češka"},
        {"select count(*) vseh from tlvr.ka007par where class007='ZAKLEPANJE' and attr_007='LockEnabled' and stat_007='1'", "1"},
        {"select sifra908 from tlvr.pr908cxr where code_908='BOD' and stat_908='1' ", "2"},
        {"select sifra055 from tlvr.ka055hc0 where code_055='GLU'", "2"},
        {"select count(*) from tlvr.po116nhc where sifra116=(select sifra116 from tlvr.ka116pal where code_116='PAL01')", "2"},
        {"select grp.desc_061 from tlvr.ka061grp grp where code_061='K12' order by stat_061 desc", "Kardiološki pregledi"},
        {"select akt.code_060 from tlvr.po061grp grp,tlvr.ka060ak0 akt where sifra061=2 and akt.sifra060=grp.sifra060", "A300"},
        {"select hc1.code_055 from tlvr.po055shc po, tlvr.ka055hc0 hc1, tlvr.ka055hc0 hc2 where hc1.sifra055=po.sifra055 "
         "and hc2.sifra055=po.sifna055 and hc2.code_055='KKS'", "HB"},
        {"select kat.code_055 from tlvr.po011hc0 hc, tlvr.ka055hc0 kat, tlvr.ka023grp grp where hc.sifra023=grp.sifra023 "
         "and kat.sifra055=hc.sifra055 and grp.code_023='G023A'", "GLU"},
        {"select count(*) from vesk_util.vesk_exs where script_stat='X' and instr('V7001,V7002,',script_name||',')>0", "2"},
        {" select sysVred from vesk_util.talvoreSys    where sysSprem='Organizacija'", "Zdravstveni dom Šentjur"},
        {"select vrstaqmt from vesk_util.vesk_qmt vrs where datumqmt=(select max(datumqmt) from vesk_util.vesk_qmt "
         "where vrstaqmt=vrs.vrstaQmt and napakeqmt='N')", "SKS"},
        {"select count(*) from all_triggers where trigger_name like 'AUDIT_%'", "2"},
        {"select count(*) from all_tables where owner='VESK_AUDIT'", "2"},
        {"SELECT SUM(NUM) NUM FROM (SELECT COUNT(*) AS NUM FROM DBA_DB_LINKS WHERE owner = 'TLVR' AND DB_LINK = 'VESKAUDT' "
         "UNION ALL SELECT COUNT(*) AS NUM FROM tlvr.audit_params WHERE dblink_n IS NOT NULL)", "1"},  // the link, not its parameters
    };
    for (const Case &c : cases) {
        try {
            EXPECT_EQ(value(*s, QString::fromUtf8(c.sql)).toString(), QString::fromUtf8(c.expected)) << c.sql;
        } catch (const db::EOracleError &e) {
            ADD_FAILURE() << c.sql << ": " << e.Message().toStdString();
        }
    }
}

TEST_F(Demo, RefreshesSwitchTheBeforeTriggersByName) {
    auto s = logon("TLVR", server::kTlvrPassword);
    for (const char *t : {"BTKA007PAR", "BTPR107PAR", "BTPR207EXT", "BTKA061GRP", "BTKA060AK0", "BTPO061SPG", "BTKA055HC0",
                          "BTPO065HC0", "BT055SHC", "BTKA062NHC", "BTKA055LAB", "BTKA062NHH"}) {
        const QString name = QString::fromLatin1(t);
        EXPECT_EQ(value(*s, QStringLiteral("select trigger_type || ' ' || status from user_triggers where trigger_name = '%1'")
                                .arg(name)).toString(), QStringLiteral("BEFORE EACH ROW ENABLED")) << t;
        value(*s, QStringLiteral("ALTER TRIGGER TLVR.%1 DISABLE").arg(name));
        EXPECT_EQ(value(*s, QStringLiteral("select status from all_triggers where trigger_name = '%1'").arg(name)).toString(),
                  QStringLiteral("DISABLED")) << t;
        value(*s, QStringLiteral("ALTER TRIGGER %1 ENABLE").arg(name));
        EXPECT_EQ(value(*s, QStringLiteral("select status from all_triggers where trigger_name = '%1'").arg(name)).toString(),
                  QStringLiteral("ENABLED")) << t;
    }
}

TEST_F(Demo, BeforeTriggersStampTheirRowsWhileEnabled) {
    auto s = logon("TLVR", server::kTlvrPassword);
    auto stamp = [&] {
        return value(*s, QStringLiteral("select user_ipl || ' ' || to_char(datumipl, 'YYYY') from ka061grp "
                                        "where sifra061 = (select min(sifra061) from ka061grp)")).toString();
    };
    const QString year = QString::number(QDate::currentDate().year());
    value(*s, QStringLiteral("alter trigger BTKA061GRP disable"));
    value(*s, QStringLiteral("update ka061grp set user_ipl = 'BY HAND', datumipl = to_date('01.01.2001', 'DD.MM.YYYY') "
                             "where sifra061 = (select min(sifra061) from ka061grp)"));
    EXPECT_EQ(stamp(), QStringLiteral("BY HAND 2001"));
    value(*s, QStringLiteral("alter trigger BTKA061GRP enable"));
    value(*s, QStringLiteral("update ka061grp set user_ipl = 'BY HAND' where sifra061 = (select min(sifra061) from ka061grp)"));
    EXPECT_EQ(stamp(), QStringLiteral("TLVR ") + year);
    value(*s, QStringLiteral("begin pckLogParam.initParam('JNOVAK'); end;"));
    value(*s, QStringLiteral("alter table ka061grp disable all triggers"));
    value(*s, QStringLiteral("update ka061grp set user_ipl = 'BY HAND' where sifra061 = (select min(sifra061) from ka061grp)"));
    EXPECT_EQ(stamp(), QStringLiteral("BY HAND ") + year);
    value(*s, QStringLiteral("alter table ka061grp enable all triggers"));
    value(*s, QStringLiteral("update ka061grp set user_ipl = 'BY HAND' where sifra061 = (select min(sifra061) from ka061grp)"));
    EXPECT_EQ(stamp(), QStringLiteral("JNOVAK ") + year);
    s->Rollback();
}

TEST_F(Demo, ServerObjectsAreStoredUnitsOfTheirSchemas) {
    auto s = logon("SYSTEM", server::kSystemPassword);
    struct Unit {
        const char *owner, *name, *type;
    };
    for (const Unit &u : {Unit{"TLVR", "GETSEQUENCE", "FUNCTION"}, Unit{"TLVR", "PCKSEMAPHOR", "PACKAGE BODY"},
                          Unit{"TLVR", "DODELIPRAVICE", "PROCEDURE"}, Unit{"ZENTOR", "DODELIPRAVICE", "PROCEDURE"},
                          Unit{"VESK_UTIL", "PCKSTRUKTURE", "PACKAGE"}, Unit{"VESK_UTIL", "READPIPE", "PROCEDURE"},
                          Unit{"VESK_UTIL", "GETMEMOFILTEXS", "FUNCTION"}})
        EXPECT_EQ(value(*s, QStringLiteral("select status from dba_objects where owner = '%1' and object_name = '%2' "
                                           "and object_type = '%3'").arg(QLatin1String(u.owner), QLatin1String(u.name),
                                                                         QLatin1String(u.type))).toString(),
                  QStringLiteral("VALID")) << u.owner << "." << u.name;
}

// server/oracle is the one truth: every role, tablespace and grant its scripts
// make on an instance is in the demo's dictionary.
TEST_F(Demo, RolesAndGrantsAgreeWithTheOracleScripts) {
    auto s = logon("SYSTEM", server::kSystemPassword);
    auto count = [&](const QString &sql, const QStringList &binds) {
        db::TOracleQuery q(s.get());
        q.SQL = sql;
        for (int i = 0; i < binds.size(); ++i) {
            q.DeclareVariable(QStringLiteral("b%1").arg(i), db::otString);
            q.SetVariable(QStringLiteral("b%1").arg(i), binds[i]);
        }
        q.Execute();
        return q.FieldAsInteger(0);
    };
    static const QRegularExpression grant(
        QStringLiteral("^grant\\s+(.+?)\\s+(?:on\\s+(\\S+)\\s+)?to\\s+(.+)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression created(QStringLiteral("^create\\s+(role|tablespace)\\s+(\\w+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    int checked = 0;
    for (const char *name : {"instance.sql", "vesk_util_user.sql", "vesk_util_grants.sql"}) {
        for (QString statement : server::splitScript(server::scriptText(QStringLiteral(":/server/oracle/") + QLatin1String(name)))) {
            statement = statement.simplified();
            if (auto c = created.match(statement); c.hasMatch()) {
                const bool role = c.captured(1).compare(QLatin1String("role"), Qt::CaseInsensitive) == 0;
                EXPECT_EQ(count(role ? QStringLiteral("select count(*) from dba_roles where role = :b0")
                                     : QStringLiteral("select count(*) from dba_tablespaces where tablespace_name = :b0"),
                                {c.captured(2).toUpper()}), 1) << statement.toStdString();
                ++checked;
                continue;
            }
            auto g = grant.match(statement);
            if (!g.hasMatch())
                continue;
            const QString object = g.captured(2).toUpper();
            for (const QString &p : g.captured(1).split(QLatin1Char(',')))
                for (const QString &to : g.captured(3).split(QLatin1Char(','))) {
                    const QString privilege = p.trimmed().toUpper(), grantee = to.trimmed().toUpper();
                    int n;
                    if (!object.isEmpty())
                        n = count(QStringLiteral("select count(*) from dba_tab_privs where grantee = :b0 and owner = :b1 "
                                                 "and table_name = :b2 and privilege = :b3"),
                                  {grantee, object.section(QLatin1Char('.'), 0, 0), object.section(QLatin1Char('.'), 1), privilege});
                    else if (count(QStringLiteral("select count(*) from dba_roles where role = :b0"), {privilege}))
                        n = count(QStringLiteral("select count(*) from dba_role_privs where grantee = :b0 and granted_role = :b1"),
                                  {grantee, privilege});
                    else
                        n = count(QStringLiteral("select count(*) from dba_sys_privs where grantee = :b0 and privilege = :b1"),
                                  {grantee, privilege});
                    EXPECT_EQ(n, 1) << privilege.toStdString() << " to " << grantee.toStdString() << " of " << name;
                    ++checked;
                }
        }
    }
    EXPECT_GT(checked, 40) << "the scripts' grants were found";
}

TEST_F(Demo, LinksReachTheWarehouseAndTheAuditHost) {
    auto s = logon();
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from all_db_links where db_link = 'DORLIN' and owner = 'PUBLIC'")).toInt(), 1);
    EXPECT_EQ(value(*s, QStringLiteral("select username from user_db_links where db_link = 'VESKAUDT'")).toString(),
              QStringLiteral("VESK_AUDIT"));
    // the cube console's queries
    EXPECT_EQ(value(*s, QStringLiteral("select proces_id, Status from zgodovina_log@dorlin where proces_id= "
                                       "( select max(proces_id) from zgodovina_log@dorlin)")).toInt(), 2);
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from zgodovina@dorlin where proces not in ('LOGOUT','LOGIN') "
                                       "and substr(status,1,3)='NOK'")).toInt(), 1);
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from all_tables@VESKAUDT where owner = 'VESK_AUDIT'")).toInt(), 2);
    value(*s, QStringLiteral("update zgodovina_log@dorlin set ustaviProces='D' where proces_id=2"));
    s->Commit();
    db::TOracleSession dorlin;
    dorlin.LogonUsername = QStringLiteral("DORLIN");
    dorlin.LogonPassword = QString::fromLatin1(server::kDorlinPassword);
    dorlin.LogonDatabase = server::warehouseFolder(folder());
    dorlin.LogOn();
    EXPECT_EQ(value(dorlin, QStringLiteral("select ustaviProces from zgodovina_log where proces_id = 2")).toString(),
              QStringLiteral("D")) << "the update through the link, committed";
    value(dorlin, QStringLiteral("update zgodovina_log set ustaviProces='N' where proces_id=2"));
    dorlin.Commit();
}

TEST_F(Demo, ReplacesADatabaseButNoOtherFolder) {
    QTemporaryDir d;
    const QString other = d.filePath(QStringLiteral("documents"));
    QDir().mkpath(other);
    QFile keep(other + QStringLiteral("/pismo.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    EXPECT_THROW(server::createDemoDatabase(other), db::EOracleError);
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/pismo.txt")));

    const QString again = d.filePath(QStringLiteral("DEMO"));
    server::createDemoDatabase(again);
    {
        auto s = std::make_unique<db::TOracleSession>();
        s->LogonUsername = QStringLiteral("TLVR");
        s->LogonPassword = QString::fromLatin1(server::kTlvrPassword);
        s->LogonDatabase = again;
        s->LogOn();
        db::TOracleQuery q(s.get());
        q.SQL = QStringLiteral("delete from isec_users");
        q.Execute();
        s->Commit();
    }
    server::createDemoDatabase(again);
    auto s = std::make_unique<db::TOracleSession>();
    s->LogonUsername = QStringLiteral("TLVR");
    s->LogonPassword = QString::fromLatin1(server::kTlvrPassword);
    s->LogonDatabase = again;
    s->LogOn();
    EXPECT_EQ(value(*s, QStringLiteral("select count(*) from isec_users")).toInt(), 4) << "made anew";
}
