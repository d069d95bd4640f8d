#pragma once
// Shared set-up of vesk_qmt's tests: one QApplication, a temporary home with
// its own "ZOVAROD.INI" and database root, message boxes answered by a script
// of answers, and a local database with the bookkeeping table.
#include "dbhelpers.h"

#include "common/IDialogs.h"
#include "db/local/local.h"
#include "db/local/testhooks.h"
#include "db/oracle.h"
#include "qmtContext.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace qmttest {

using namespace vesk;

inline QApplication *app()
{
    static int argc = 1;
    static char arg0[] = "qmt_tests";
    static char *argv[] = {arg0, nullptr};
    static QApplication *a = nullptr;
    if (!a) {
        static QTemporaryDir home;
        qputenv("VESK_HOME", home.path().toUtf8());
        qputenv("VESK_DRIVES", (home.path() + QStringLiteral("/drives")).toUtf8());
        qputenv("VESK_DB_DIR", (home.path() + QStringLiteral("/dbroot")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        a = new QApplication(argc, argv);
    }
    return a;
}

// Every box the code shows, and the answer given.
struct Boxes {
    QStringList texts;
    int answer = mrYes;
    void install()
    {
        texts.clear();
        setMsgBoxResponder([this](const MsgBoxRequest &r) {
            texts << r.text;
            if (hasButton(r.buttons, mbYes))
                return answer;
            return int(mrOk);
        });
    }
    ~Boxes() { setMsgBoxResponder({}); }
};

inline void logOn(db::TOracleSession &s, const QString &user, const QString &pw, const QString &database)
{
    s.LogonUsername = user;
    s.LogonPassword = pw;
    s.LogonDatabase = database;
    s.LogOn();
}

// A local database with TLVR, VESK_UTIL (its VESK_QMT) and SYSTEM (DBA).
inline void makeBookkeepingDatabase(const QString &folder)
{
    QDir(folder).removeRecursively();
    db::local::createDatabase(folder, {{QStringLiteral("TLVR"), QStringLiteral("TLVR"), false},
                                       {QStringLiteral("VESK_UTIL"), QStringLiteral("VESK_UTIL"), false},
                                       {QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), true}});
    db::TOracleSession s;
    logOn(s, QStringLiteral("VESK_UTIL"), QStringLiteral("VESK_UTIL"), folder);
    exec(s, QStringLiteral("create table vesk_qmt (datumqmt date, user_qmt varchar2(30), vrstaqmt varchar2(100), "
                           "napakeqmt varchar2(1), izvajaqmt number(10))"));
    exec(s, QStringLiteral("grant select, insert on vesk_qmt to public"));
}

// A fixture with a temporary folder, a session, a state and a context.
class QmtFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(tmp.isValid());
        boxes.install();
        db::local::testing::clear();
        st.currSaveDir = tmp.path() + QStringLiteral("/save/");
        st.currDirLog = tmp.path() + QStringLiteral("/log/");
        QDir().mkpath(st.currSaveDir);
        QDir().mkpath(st.currDirLog);
    }
    void TearDown() override { db::local::testing::clear(); }
    QString path(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }

    QTemporaryDir tmp;
    Boxes boxes;
    db::TOracleSession session;
    QmtState st;
    TransferCallbacks ui;
    QmtContext c{session, st, ui};
};

} // namespace qmttest
