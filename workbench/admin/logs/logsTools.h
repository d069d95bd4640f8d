#pragma once
// What the composition root wires of the log room: the openers of its windows
// and the batch keyword SHOWLOG.
namespace vesk {

class TfmMain;
struct BatchCommand;
struct BatchRunState;

void registerLogsOpeners(TfmMain &main);
void registerLogsBatchKeywords();

// SHOWLOG kind: the log viewer reads the log of that kind once (also called by tests).
void batchShowLog(TfmMain &main, const BatchCommand &cmd, BatchRunState &state);

} // namespace vesk
