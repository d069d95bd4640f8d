#include "db/oci/tnsnames.h"

#include "db/local/local.h"
#include "db/oci/logon_names.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <gtest/gtest.h>

using vesk::db::parseTnsNames;
using Names = std::vector<std::string>;

namespace {

std::filesystem::path fixtures()
{
    return std::filesystem::path(FIXTURES);
}

struct Case {
    const char *text;
    Names aliases;
    size_t errors;
    friend void PrintTo(const Case &c, std::ostream *os) { *os << '"' << c.text << '"'; }
};

class TnsNamesParse : public testing::TestWithParam<Case> {};

TEST_P(TnsNamesParse, Aliases)
{
    const auto r = parseTnsNames(GetParam().text, ".");
    EXPECT_EQ(r.aliases, GetParam().aliases);
    EXPECT_EQ(r.errors.size(), GetParam().errors) << (r.errors.empty() ? "" : r.errors.front());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TnsNamesParse,
    testing::Values(
        Case{"", {}, 0},
        Case{"# only a comment\n\n", {}, 0},
        Case{"A=(DESCRIPTION=(ADDRESS=(HOST=h)))", {"A"}, 0},
        Case{"A, B.WORLD ,C = (DESCRIPTION =\n (ADDRESS = (HOST = h)))\nD=(X=1)", {"A", "B.WORLD", "C", "D"}, 0},
        // Comments inside a description, and a commented-out entry.
        Case{"A = (DESCRIPTION = # (\n (ADDRESS = (HOST = h)) # )) \n)\n# B = (X=1)\n", {"A"}, 0},
        // A '#' inside a quoted value is no comment.
        Case{"A = (X = \"p#w\")\nB = (Y = 1)", {"A", "B"}, 0},
        // Broken entries are reported and skipped; the good ones survive.
        Case{"A = (X = 1\nB = (Y = 2)", {"B"}, 1},
        // No name before "=": skipped up to the next entry.
        Case{"=x", {}, 1},
        Case{"=x\nB = (Y = 2)", {"B"}, 1},
        Case{" , = (X = 1)\nB = (Y = 2)", {"B"}, 1},
        Case{"= (X = 1\nB = (Y = 2)", {"B"}, 1},
        Case{"(stray = 1)\nB = (Y = 2)", {"B"}, 1},
        Case{"A = plain\nB = (Y = 2)", {"B"}, 1},
        Case{"A B = (X = 1)\nC = (Y = 2)", {"C"}, 1},
        Case{"A = (X = 1)\nB =", {"A"}, 1}));

TEST(TnsNames, IncludedFilesAndTheirCycles)
{
    const auto r = vesk::db::readTnsNames(fixtures() / "admin/tnsnames.ora");
    EXPECT_EQ(r.aliases, (Names{"PROD.WORLD", "PROD", "test", "ARHIV"}));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("more.ora:3: IFILE includes itself"), std::string::npos) << r.errors[0];
}

TEST(TnsNames, MissingFileIsAnErrorNotAnAlias)
{
    const auto r = vesk::db::readTnsNames(fixtures() / "none.ora");
    EXPECT_TRUE(r.aliases.empty());
    EXPECT_EQ(r.errors.size(), 1u);
}

TEST(TnsNames, NetServiceNamesFromTnsAdminSortedAndUnique)
{
    setenv("TNS_ADMIN", (fixtures() / "admin").c_str(), 1);
    EXPECT_EQ(vesk::db::netServiceNames(), (Names{"ARHIV", "PROD", "PROD.WORLD", "test"}));
    unsetenv("TNS_ADMIN");
    setenv("ORACLE_HOME", (fixtures() / "nowhere").c_str(), 1);
    EXPECT_TRUE(vesk::db::tnsNamesPath().empty());
    unsetenv("ORACLE_HOME");
}

TEST(TnsNames, LoginDialogsOfferAliasesAndLocalDatabases)
{
    QTemporaryDir root;
    qputenv("VESK_DB_DIR", root.path().toUtf8());
    vesk::db::local::createDatabase(root.path() + "/DEMO", {});
    vesk::db::local::createDatabase(root.path() + "/PROD", {}); // also an alias: listed once
    QDir(root.path()).mkdir("NOT_A_DATABASE");
    unsetenv("ORACLE_HOME");
    setenv("TNS_ADMIN", (fixtures() / "admin").c_str(), 1);
    EXPECT_EQ(vesk::db::logonDatabaseNames(), QStringList({"ARHIV", "DEMO", "PROD", "PROD.WORLD", "test"}));
    unsetenv("TNS_ADMIN");
    EXPECT_EQ(vesk::db::logonDatabaseNames(), QStringList({"DEMO", "PROD"}));
    qunsetenv("VESK_DB_DIR");
}

TEST(TnsNames, SortedUniqueIgnoresCase)
{
    EXPECT_EQ(vesk::db::sortedUniqueNames({"b", "A", "a", "B", "c"}), (Names{"A", "b", "c"}));
}

} // namespace
