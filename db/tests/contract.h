#pragma once
// The driver contract: one suite that every driver passes. A driver's test
// instantiates it with a target:
//   INSTANTIATE_TEST_SUITE_P(Local, DriverContract, ::testing::Values(localTarget()),
//                            [](auto &i) { return i.param->name; });
#include "db/oracle.h"
#include "local_session.h"

#include <gtest/gtest.h>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The rows of a query as "a|b;c|d" (fields by '|', rows by ';'); the column
// types go to `types` when it is given.
inline QString queryRows(vesk::db::TOracleSession &s, const QString &sql,
                         std::vector<vesk::db::TOracleType> *types = nullptr) {
    vesk::db::TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
    if (types)
        for (int i = 0; i < q.FieldCount(); ++i)
            types->push_back(q.FieldType(i));
    return localtest::joinedRows(q);
}

struct ContractTarget {
    std::string name;
    // Fills the logon fields of a session for the test user (not yet logged on).
    std::function<void(vesk::db::TOracleSession &)> configure;
    // Arms and returns a statement that runs until the session breaks it.
    std::function<QString()> slowStatement;
    // When not empty the target is not available here: every case is skipped with this text.
    std::string unavailable;
    // A directory object the test user may read and write through UTL_FILE (made
    // when first asked for); empty: the server-file cases are skipped.
    std::function<QString()> directory;
    // A second user of the same database who holds no rights on the test
    // user's objects (rights and links); unset: those cases are skipped.
    std::function<void(vesk::db::TOracleSession &)> configureOther;
};
using ContractTargetPtr = std::shared_ptr<ContractTarget>;
inline void PrintTo(const ContractTargetPtr &t, std::ostream *os) { *os << t->name; }

class DriverContract : public ::testing::TestWithParam<ContractTargetPtr> {
protected:
    void SetUp() override {
        if (!GetParam()->unavailable.empty())
            GTEST_SKIP() << GetParam()->unavailable;
    }
    std::unique_ptr<vesk::db::TOracleSession> logon() {
        auto s = std::make_unique<vesk::db::TOracleSession>();
        GetParam()->configure(*s);
        s->LogOn();
        return s;
    }
    // A session of the second user; skips the case when the target has none.
    std::unique_ptr<vesk::db::TOracleSession> logonOther() {
        if (!GetParam()->configureOther)
            return nullptr;
        auto s = std::make_unique<vesk::db::TOracleSession>();
        GetParam()->configureOther(*s);
        s->LogOn();
        return s;
    }
    // Runs a statement, ignoring an error (cleanup of earlier runs).
    static void tryRun(vesk::db::TOracleSession &s, const QString &sql) {
        vesk::db::TOracleQuery q(&s);
        q.SQL = sql;
        try {
            q.Execute();
        } catch (const vesk::db::EOracleError &) {
        }
    }
    static void run(vesk::db::TOracleSession &s, const QString &sql) {
        vesk::db::TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
    }
};

// A table of statements with the rows they give, or the ORA code they fail with.
namespace contractcase {

// The ORA code of a statement, 0 when it runs.
inline int codeOf(vesk::db::TOracleSession &s, const QString &sql) {
    vesk::db::TOracleQuery q(&s);
    q.SQL = sql;
    try {
        q.Execute();
    } catch (const vesk::db::EOracleError &e) {
        return e.ErrorCode();
    }
    return 0;
}

struct Expect {
    const char *sql;
    const char *rows;  // nullptr: fails with `code`
    int code;
};

inline void check(vesk::db::TOracleSession &s, const Expect &c) {
    SCOPED_TRACE(c.sql);
    const QString sql = QString::fromUtf8(c.sql);
    if (c.rows) {
        try {
            EXPECT_EQ(queryRows(s, sql), QString::fromUtf8(c.rows));
        } catch (const vesk::db::EOracleError &e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
    } else {
        EXPECT_EQ(codeOf(s, sql), c.code);
    }
}

inline void expectCases(vesk::db::TOracleSession &s, std::initializer_list<Expect> cases) {
    for (const Expect &c : cases)
        check(s, c);
}

} // namespace contractcase
