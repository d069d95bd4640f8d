#pragma once
// What the main window asks of the database after a login, without widgets:
// the admin check, the audit host, the Oracle version, log parameters, owner
// object lists and the parameter lookups. Lookups swallow database errors.
#include "shell/mainState.h"

namespace vesk::db {
class TOracleSession;
}

namespace vesk {

// The fixed privileged logins, plus `extra` (comma-separated site names).
bool jePrivilegiranUporabnik(const QString &user, const QString &extra);

struct AdminCheck {
    enum Result { Admin, Refused, QueryFailed } result = Refused;
    QString error;   // the database message when the query failed
};
// The ISEC_USERS check of a user, run on `mainSession`.
AdminCheck preveriAdmina(db::TOracleSession &mainSession, const QString &user);

bool obstajaTabela(db::TOracleSession &s, const QString &owner, const QString &table);
// "Z", "L" or "N"; sets p_hostAuditUpor and p_hostAuditHost.
QString najdiAuditHost(db::TOracleSession &s, MainState &st);
QString GetParam107(db::TOracleSession &s, const QString &name);
void BeriParameter(db::TOracleSession &s, const QString &key, QString &value, QString &description);
// Full version into st.ORACLEVersionAll; major and minor out. `mainSession` serves the
// parameter lookup, `s` the version queries.
void getOracleVersion(db::TOracleSession &mainSession, db::TOracleSession &s, MainState &st,
                      QString &minor, QString &major);
// The pckLogParam set-up after a login (the date format is set by the caller).
void nastaviLogParam(db::TOracleSession &s, const MainState &st);
// Owner object lists for the owner prefixes (at most 200 owners).
void preberiObjekte(db::TOracleSession &s, MainState &st);
// Hosting substitutes of the logged-on user; no row changes nothing.
void najdiglavnegaUserja(db::TOracleSession &s, MainState &st);

// The permission function, "D" when it cannot be asked.
QString smeLargeRB(db::TOracleSession &s);
// Switches the large rollback segment; throws EOracleError on failure.
void activateLargeRB(db::TOracleSession &s, const QString &name, const QString &mode);
// Sessions a restricted session would shut out, one line each.
QString neomejeneSejeText(db::TOracleSession &s);

} // namespace vesk
