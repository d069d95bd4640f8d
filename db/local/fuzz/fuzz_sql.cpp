// libFuzzer target: the local database's SQL lexer and its rewrite into
// SQLite's SQL. Bad text may only end in an ORA error.
#include "db/local/lexer.h"
#include "db/local/rewriter.h"
#include "db/types.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk::db;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    local::RewriteEnv env;
    env.user = QStringLiteral("TLVR");
    env.isSchema = [](const QString &n) {
        return n == QLatin1String("TLVR") || n == QLatin1String("ZENTOR") || n == QLatin1String("VESK_UTIL");
    };
    env.function = [](const QString &n) {
        return n == QLatin1String("NVL") || n == QLatin1String("PCKLOGPARAM.GETUSER") ? QStringLiteral("ora_fn")
                                                                                       : QString();
    };
    try {
        const auto tokens = local::tokenize(text);
        (void)local::significant(tokens);
        int line = 0, column = 0;
        local::lineAndColumn(text, int(text.size()), line, column);
        const local::Rewritten r = local::rewriteSql(tokens, env);
        for (const auto &m : r.map)
            (void)r.originalOffset(m.first);
    } catch (const EOracleError &) {
    }
    return 0;
}
