// PL/SQL of the local database: anonymous blocks over the built-in registry.
#include "db/local/connection.h"
#include "db/local/registry.h"

namespace vesk::db::local {

void runPlsql(LocalConnection &c, const QString &, const std::vector<Token> &, std::vector<driver::Bind> &) {
    c.fail(3001, QStringLiteral("unimplemented feature: PL/SQL"), 0);
}
void storePlsqlUnit(LocalConnection &c, const std::vector<Token> &, const QString &) { c.fail(3001, QStringLiteral("x")); }
void dropPlsqlUnit(LocalConnection &, const QString &, const QString &, const QString &) {}
void compileUnit(LocalConnection &c, const QString &, const QString &, const QString &) { c.fail(3001, QStringLiteral("x")); }
void grantOrRevoke(LocalConnection &c, const std::vector<Token> &) { c.fail(3001, QStringLiteral("x")); }
void userDdl(LocalConnection &c, const std::vector<Token> &) { c.fail(3001, QStringLiteral("x")); }

} // namespace vesk::db::local
