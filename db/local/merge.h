#pragma once
// MERGE on the local database (merge.cpp).
#include "db/driver.h"
#include "db/local/lexer.h"

#include <vector>

namespace vesk::db::local {

class LocalSession;

// Runs a MERGE statement (its tokens, and the significant ones) in the
// session's transaction; `rows` the rows updated and inserted.
void mergeStatement(LocalSession &c, const std::vector<Token> &tokens, const std::vector<Token> &sig,
                    std::vector<driver::Bind> &binds, int &rows);

} // namespace vesk::db::local
