#pragma once
// Test hooks of the local driver: a test makes the next statement whose text
// contains a pattern (case-insensitive) fail, block until broken, or counts
// the executions of such statements.
#include <QString>

namespace vesk::db::local::testing {

void failNext(const QString &pattern, int oraCode, const QString &text);
// As failNext, after letting `skip` matching statements run.
void failAfter(const QString &pattern, int skip, int oraCode, const QString &text);
// The next matching statement waits until the session breaks it (ORA-01013).
void blockNext(const QString &pattern);
// How many statements are blocked right now.
int blockedNow();
void countExecutions(const QString &pattern);
int executions(const QString &pattern);
// Rows read into the session from tables behind database links since clear().
int linkRowsRead();
// Rows stepped over in full table scans by the statements run since clear():
// zero when each lookup found its rows through an index.
int fullScanSteps();
void clear();

// Damages a table of a schema file (no session may have that schema open):
// one leaf page of its b-tree (or of its index `index`, when given) in the
// middle of the tree gets an invalid page type, so reading past it fails.
void damageTable(const QString &folder, const QString &owner, const QString &table, const QString &index = {});

} // namespace vesk::db::local::testing
