#pragma once
// What Oracle has and the local database knows but does not serve: each fails
// with ORA-03001 naming it, never as a name the user got wrong (ORA-00904) or
// a syntax error. The README's "What it does not do" names this list.
//
//   if (const Unserved *u = unservedFunction(QStringLiteral("ORA_HASH"))) ... u->what
#include <QString>
#include <vector>

namespace vesk::db::local {

struct Unserved {
    enum Kind { Function, Clause, Statement, Call };
    Kind kind;
    const char *key;   // a function's or statement's name (upper case), or a clause's key
    const char *what;  // as the error names it
};

// The whole list, in the order the README gives it.
const std::vector<Unserved> &unservedList();
// The entry of a function name (upper case, "NAME" or "PKG.NAME"), nullptr when none.
const Unserved *unservedFunction(const QString &name);
// The entry of a statement's first word (upper case), nullptr when none.
const Unserved *unservedStatement(const QString &word);
// The error text of a clause or a call of the list; `key` must be one of it.
QString unservedWhat(const char *key);
// "unimplemented feature: <what> is not supported by the local database"
QString unservedMessage(const QString &what);

} // namespace vesk::db::local
