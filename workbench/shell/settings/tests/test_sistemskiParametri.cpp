// The value check and the value fields of the system parameters editor.
#include "shell/settings/sistemskiParametri.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST(SistemskiParametri, ValueCheck)
{
    const QString typeMsg = QStringLiteral("Vrednost:  '%1'   ni tipa %2!");
    const QString listMsg = QStringLiteral("Vrednost:  '%1'  ni v definiranih vrednostih!");
    struct Case {
        const char *why, *value, *tip, *nabor;
        QStringList expected;
    } cases[] = {
        {"empty is always acceptable", "", "N", "A,B", {}},
        {"in the list", "B", "C", "A,B,C", {}},
        {"a longer value is not a list item", "AB", "C", "A,B,C", {listMsg.arg("AB")}},
        {"values compare as written", "a", "C", "A,B,C", {listMsg.arg("a")}},
        {"no list: any text", "anything at all", "C", "", {}},
        {"integer", "12", "N", "", {}},
        {"not an integer", "12x", "N", "", {typeMsg.arg("12x", "N")}},
        {"a failed type is also checked against the list", "x", "N", "1,2", {typeMsg.arg("x", "N"), listMsg.arg("x")}},
        {"date in the program's format", "31.12.2024", "D", "", {}},
        {"not a date", "31.02.2024", "D", "", {typeMsg.arg("31.02.2024", "D")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(preveriVrednost(QString::fromUtf8(c.value), QLatin1String(c.tip), QLatin1String(c.nabor),
                                  QStringLiteral("DD.MM.YYYY")),
                  c.expected);
    }
}

TEST(SistemskiParametri, ValueFieldsOfADefinition)
{
    struct Case {
        const char *vnos;
        VidnaPolja shown;
    } cases[] = {
        {"", {}},
        {"1", {true, false, false, false}},
        {"1M", {true, false, false, true}},
        {"123", {true, true, true, false}},
        {"M", {false, false, false, true}},
        {"2", {false, true, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vnos);
        EXPECT_EQ(vidnaPolja(QLatin1String(c.vnos)), c.shown);
    }
}
