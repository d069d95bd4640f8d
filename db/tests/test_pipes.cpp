// Database pipes of the local database: private and public pipes, their
// listing in V$DB_PIPES, and the waits of senders and receivers.
#include "db/local/local.h"
#include "db/oracle.h"
#include "local_session.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk::db;
using localtest::run;

namespace {

class Pipes : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/PP");
    void SetUp() override {
        local::createDatabase(folder, {{QStringLiteral("APP"), QStringLiteral("app"), false},
                                       {QStringLiteral("OTHER"), QStringLiteral("other"), false},
                                       {QStringLiteral("ADM"), QStringLiteral("adm"), true}});
        // V$DB_PIPES needs the right, as on a server
        run(*logon("adm"), QStringLiteral("grant select any dictionary to app"));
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
};

} // namespace

TEST_F(Pipes, PrivatePipesBelongToTheirCreator) {
    auto app = logon("app");
    auto other = logon("other");
    run(*app, QStringLiteral("declare r integer; begin r := dbms_pipe.create_pipe('LOCK_APP', 4096); "
                             "r := dbms_pipe.create_pipe('LOCK_ALL', 4096, false); dbms_pipe.pack_message('m'); "
                             "r := dbms_pipe.send_message('ALARM1'); end;"));
    TOracleQuery q(app.get());
    q.SQL = QStringLiteral("select pi.ownerid, us.username, pi.type, pi.pipe_size, pi.name from v$db_pipes pi, all_users us "
                           "where us.user_id(+) = pi.ownerid order by pi.name");
    q.Execute();
    TOracleQuery id(app.get());
    id.SQL = QStringLiteral("select user_id from all_users where username = 'APP'");
    id.Execute();
    EXPECT_EQ(localtest::joinedRows(q), QStringLiteral("||PUBLIC|1|ALARM1;||PUBLIC|0|LOCK_ALL;%1|APP|PRIVATE|0|LOCK_APP")
                                            .arg(id.FieldAsString(0)));
    for (const char *call : {"declare r integer; begin dbms_pipe.pack_message('x'); r := dbms_pipe.send_message('LOCK_APP'); end;",
                             "declare r integer; begin r := dbms_pipe.receive_message('LOCK_APP', 0); end;",
                             "declare r integer; begin r := dbms_pipe.remove_pipe('LOCK_APP'); end;",
                             "begin dbms_pipe.purge('LOCK_APP'); end;"})
        EXPECT_EQ(errorCode(*other, QString::fromLatin1(call)), 23322) << call;
    EXPECT_EQ(errorCode(*other, QStringLiteral("declare r integer; begin r := dbms_pipe.remove_pipe('LOCK_ALL'); end;")), 0);
    EXPECT_EQ(errorCode(*app, QStringLiteral("declare r integer; begin r := dbms_pipe.remove_pipe('LOCK_APP'); end;")), 0);
}
