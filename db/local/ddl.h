#pragma once
#include "db/driver.h"
#include "db/local/lexer.h"

#include <QString>
#include <vector>

namespace vesk::db::local {
class LocalSession;

// Runs a DDL statement (its significant tokens, and all of them) in the session.
void ddlStatement(LocalSession &c, const std::vector<Token> &sig, const std::vector<Token> &tokens,
                  std::vector<driver::Bind> &binds);
// CREATE [OR REPLACE] PROCEDURE / FUNCTION / PACKAGE [BODY] / TRIGGER / TYPE.
bool isPlsqlUnit(const std::vector<Token> &sig);
// Oracle column and table clauses turned into SQLite ones (types, storage clauses, DEFAULT).
std::vector<Token> tableDdlTokens(const std::vector<Token> &tokens);
// Maps an Oracle data type as SQLite keeps it back to Oracle's name ("LONG VARCHAR" -> "LONG").
QString oracleTypeName(const QString &declared);
// CREATE [OR REPLACE] DIRECTORY / DROP DIRECTORY (utlfile.cpp).
void directoryDdl(LocalSession &c, const std::vector<Token> &sig);
// ANALYZE TABLE / INDEX (repair.cpp).
void analyze(LocalSession &c, const std::vector<Token> &sig);
} // namespace vesk::db::local
