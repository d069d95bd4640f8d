#pragma once
// Parser of the PL/SQL interpreter: text to a resolved tree, or the first
// compile error with its place.
#include "db/local/plsql_ast.h"

namespace vesk::db::local::pl {

struct CompileError {
    int offset = 0;  // in the parsed text
    QString text;    // "PLS-00103: ..."
};

// What a unit's parse needs to know of the database.
struct ParseEnv {
    LocalSession *conn = nullptr;  // tables for %ROWTYPE / %TYPE, stored units for calls
    QString owner;                    // schema whose names the unit resolves in
    QStringList binds;                // upper case binds a block may use (anonymous blocks)
    bool anyBind = false;             // binds are checked at run time
    const QStringList *triggerColumns = nullptr;  // a trigger body: :NEW and :OLD have these columns
};

// [DECLARE ...] BEGIN ... END [name]; [/]
std::shared_ptr<Unit> parseBlock(const QString &text, const ParseEnv &env);
// PROCEDURE / FUNCTION / PACKAGE / PACKAGE BODY / TRIGGER source as ALL_SOURCE keeps it.
// A package body is parsed after its package declaration's text (whose declarations it sees);
// errors of the body then have offsets in the body's text.
std::shared_ptr<Unit> parseStored(const QString &text, const ParseEnv &env, const QString &headerText = {});
// A stored unit's declarations as written, read without the database: a
// subprogram's heading, or a package declaration's subprograms and types.
// Names are not resolved, defaults not read (Param::defaulted says there is
// one), variables and cursors passed over; each type keeps its written text.
std::shared_ptr<Unit> parseHeadings(const QString &text);

// Oracle's code of a predefined exception name, 0 when the name is none.
int predefinedException(const QString &name);

} // namespace vesk::db::local::pl
