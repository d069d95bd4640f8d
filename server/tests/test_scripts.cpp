// The install scripts for a real Oracle database cannot run here; they are
// checked for what the local built-ins promise, and split like any script.
#include "server/local/objects.h"
#include "server/local/script.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vesk;

namespace {
QString oracleScripts() {
    QString all;
    for (const char *f : {"vesk_util_tables.sql", "vesk_util_objects.sql", "vesk_util_grants.sql", "tlvr_objects.sql",
                          "dodelipravice.sql"})
        all += server::scriptText(QStringLiteral(":/server/oracle/") + QLatin1String(f)) + QLatin1Char('\n');
    return all;
}

// The text of "create or replace package [body] NAME ... end NAME;" units.
QString packageText(const QString &scripts, const QString &package, bool body) {
    QRegularExpression re(QStringLiteral("create or replace package %1%2\\b(.*?)\\nend %2;")
                              .arg(body ? QStringLiteral("body ") : QString(), QRegularExpression::escape(package)),
                          QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    auto m = re.match(scripts);
    return m.hasMatch() ? m.captured(1) : QString();
}
}

TEST(OracleScripts, EveryLocalBuiltInHasItsPlsqlCounterpart) {
    const QString scripts = oracleScripts();
    const QStringList names = server::localServerObjectNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        if (name.contains(QLatin1Char('.'))) {
            const QString package = name.section(QLatin1Char('.'), 0, 0), member = name.section(QLatin1Char('.'), 1);
            const QRegularExpression declared(QStringLiteral("\\b(procedure|function)\\s+%1\\b").arg(member),
                                              QRegularExpression::CaseInsensitiveOption);
            EXPECT_TRUE(declared.match(packageText(scripts, package, false)).hasMatch()) << "spec of " << name.toStdString();
            EXPECT_TRUE(declared.match(packageText(scripts, package, true)).hasMatch()) << "body of " << name.toStdString();
        } else {
            const QRegularExpression unit(QStringLiteral("create or replace (procedure|function) %1\\b").arg(name),
                                          QRegularExpression::CaseInsensitiveOption);
            EXPECT_TRUE(unit.match(scripts).hasMatch()) << name.toStdString();
        }
    }
}

TEST(OracleScripts, UtilitySchemaIsCreatedWithItsUser) {
    const QString user = server::scriptText(QStringLiteral(":/server/oracle/vesk_util_user.sql"));
    EXPECT_TRUE(user.contains(QStringLiteral("create user VESK_UTIL"), Qt::CaseInsensitive));
    const QString grants = server::scriptText(QStringLiteral(":/server/oracle/vesk_util_grants.sql"));
    for (const char *name : {"readPipe", "sendtoPipe", "VESK_DT_COUNT"})
        EXPECT_TRUE(grants.contains(QStringLiteral("public synonym %1 for VESK_UTIL.%1").arg(QLatin1String(name)),
                                    Qt::CaseInsensitive)) << name << " is called without a schema name";
}

TEST(Scripts, SplitsStatementsAndPlsqlUnits) {
    const QStringList got = server::splitScript(QStringLiteral(
        "-- comment\r\n"
        "create table T (\r\n  X number\r\n);\r\n"
        "\r\n"
        "insert into T values (1);\n"
        "create or replace procedure P is\nbegin\n  null;\nend P;\n/\n"
        "begin\n  P;\nend;\n/\n"
        "insert into T values (2)\n"));
    EXPECT_EQ(got, QStringList({QStringLiteral("create table T (\n  X number\n)"), QStringLiteral("insert into T values (1)"),
                                QStringLiteral("create or replace procedure P is\nbegin\n  null;\nend P;"),
                                QStringLiteral("begin\n  P;\nend;"), QStringLiteral("insert into T values (2)")}));
}
