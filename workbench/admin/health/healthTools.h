#pragma once
// What the composition root wires of the health tools: the openers of the
// validation, repair and system check windows, and the batch keywords
// CHECK_TABLES and SISTEM.
namespace vesk {

class TfmMain;
struct BatchCommand;
struct BatchRunState;

void registerHealthOpeners(TfmMain &main);
void registerHealthBatchKeywords();

// The keyword handlers (also called by tests).
void batchCheckTables(TfmMain &main, const BatchCommand &cmd, BatchRunState &state);
void batchSistem(TfmMain &main, const BatchCommand &cmd, BatchRunState &state);

} // namespace vesk
