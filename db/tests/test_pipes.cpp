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

// Pipes live as long as the instance: while a session of the database is
// open they stay, and once every session has ended the next session finds
// none (as after a restart). A refused pipe is named in the error.
TEST_F(Pipes, PipesEndWithTheLastSessionOfTheDatabase) {
    const QString create = QStringLiteral("declare r integer; begin r := dbms_pipe.create_pipe('REFRESH'); end;");
    const QString send = QStringLiteral("declare r integer; begin dbms_pipe.pack_message('m'); "
                                        "r := dbms_pipe.send_message('PUBLIC_Q'); end;");
    const QString pipes = QStringLiteral("select name from v$db_pipes order by name");
    auto app = logon("app");
    run(*app, create);
    run(*app, send);
    {
        auto other = logon("other");
        QString message;
        try {
            run(*other, create);
        } catch (const EOracleError &e) {
            message = e.Message();
        }
        EXPECT_EQ(message, QStringLiteral("ORA-23322: Privilege error accessing pipe REFRESH"));
    }
    // a session still open keeps them for the sessions that come
    {
        auto reader = logon("app");
        TOracleQuery q(reader.get());
        q.SQL = pipes;
        q.Execute();
        EXPECT_EQ(localtest::joinedRows(q), QStringLiteral("PUBLIC_Q;REFRESH"));
    }
    app.reset();
    // every session has ended: the next one starts with no pipes
    auto other = logon("other");
    EXPECT_EQ(errorCode(*other, create), 0);
    auto adm = logon("adm");
    TOracleQuery q(adm.get());
    q.SQL = QStringLiteral("select pi.name, us.username from v$db_pipes pi, all_users us where us.user_id(+) = pi.ownerid");
    q.Execute();
    EXPECT_EQ(localtest::joinedRows(q), QStringLiteral("REFRESH|OTHER"));
    EXPECT_EQ(errorCode(*logon("app"), create), 23322);
}
