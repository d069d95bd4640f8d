#pragma once
// What the composition root wires of the worksheet room: the openers of its
// windows and the batch keyword IZVEDISQL.
namespace vesk {

class TfmMain;
struct BatchCommand;
struct BatchRunState;

void registerWorksheetOpeners(TfmMain &main);
void registerWorksheetBatchKeywords();

// "IZVEDISQL file": runs every statement of the file unattended and writes the
// results beside it (kind "QU"); a file error keeps the window open.
void batchIzvediSql(TfmMain &main, const BatchCommand &cmd, BatchRunState &state);

} // namespace vesk
