/*
 * Gives a test suite its own demo database in a temporary folder and removes it afterwards. Tests
 * of one suite share that database, so data committed by one test is seen by the next.
 */
#pragma once
// A demo database made once per suite, with log-on and single-value queries.
#include "db/oracle.h"
#include "server/local/demo.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace vesk::servertest {

class DemoDatabase : public ::testing::Test {
protected:
    // Set only between suite set-up and tear-down; folder() and logon() depend on it.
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
    // Returns the first column of the first row, or an invalid QVariant when the query finds no
    // row.
    static QVariant value(db::TOracleSession &s, const QString &sql) {
        db::TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
        return q.Eof() ? QVariant() : q.Field(0);
    }
};

} // namespace vesk::servertest
