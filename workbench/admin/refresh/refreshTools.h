#pragma once
// What the composition root wires of the table refresh: the opener of its
// window and the batch keyword REFRESH.
namespace vesk {

class TfmMain;
struct BatchCommand;
struct BatchRunState;

void registerRefreshOpeners(TfmMain &main);
void registerRefreshBatchKeywords();

// "REFRESH file": runs the refresh script while the window is created; the
// window stays open. A block that did not run or failed marks the run failed,
// and a supervised run then ends with a non-zero code (its errors in the log).
void batchRefresh(TfmMain &main, const BatchCommand &cmd, BatchRunState &state);

} // namespace vesk
