#pragma once
// Database links of the local database: CREATE [PUBLIC] DATABASE LINK name
// CONNECT TO user IDENTIFIED BY pw USING 'db', where db is a local database
// (a name or folder that folderFor() knows).
//
// A statement that names owner.table@link is served by a session of the link's
// user on that database, opened on first use and kept with the calling session;
// its commit and rollback go with the caller's. That user's rights apply: a
// link reaches nothing its user could not. Use, e.g. for rS owner.t@link%ROWTYPE:
//   LocalSession &remote = linkSession(c, "DORLIN");
//   int rows = 0; std::vector<driver::Bind> none;
//   auto cur = remote.execute("select * from owner.t where 1=0", none, rows);  // cur->columns()
// and for pkg.proc@link(...): remote.execute("begin pkg.proc(:a, :b); end;", binds, rows).
#include "db/driver.h"
#include "db/local/lexer.h"

#include <QString>
#include <vector>

namespace vesk::db::local {


class LocalSession;

// The session behind a link visible to c (its own, else a PUBLIC one; name
// case-insensitive, a domain suffix ".WORLD" ignored). ORA-02019 when there is
// no such link; a failed logon on the other side is ORA-01017 followed by
// ORA-02063 naming the link, as Oracle reports it. `offset` places ORA-02019
// in c's statement text.
LocalSession &linkSession(LocalSession &c, const QString &link, int offset = -1);

// Replaces every [owner.]name@link in a statement's tokens by a temporary
// table (the name kept as its alias) and reads into it, through the link, the
// rows the statement may need: the conditions of the statement's WHERE on that
// table alone (a column against a constant or a bind with =, <>, <, >, <=, >=,
// BETWEEN, IN, LIKE or IS [NOT] NULL, joined by AND) go to the other side, so a
// keyed lookup reads its rows by the remote indexes; without such conditions,
// or when they cannot be handed over safely, the table is read whole.
void localizeRemoteTables(LocalSession &c, std::vector<Token> &tokens, const std::vector<driver::Bind> &binds);
// An INSERT, UPDATE or DELETE of a table behind a link runs on that link's
// session (its text without the link); false when the statement writes here.
bool runRemoteDml(LocalSession &c, const std::vector<Token> &tokens, std::vector<driver::Bind> &binds, int &rows);

// CREATE [PUBLIC] DATABASE LINK / DROP [PUBLIC] DATABASE LINK.
void linkDdl(LocalSession &c, const std::vector<Token> &sig);
// ALTER SESSION CLOSE DATABASE LINK name: ends the session behind the link
// (ORA-02080 while it is in a transaction, ORA-02081 when it is not open).
void closeLink(LocalSession &c, const std::vector<Token> &sig);

// Wraps an error raised on the far side as Oracle reports it through a link:
// the remote error's text followed by "ORA-02063: preceding line from LINK".
[[noreturn]] void raiseThroughLink(const QString &link, int code, const QString &message);

} // namespace vesk::db::local
