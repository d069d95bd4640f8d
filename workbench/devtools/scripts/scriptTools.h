#pragma once
// What the composition root wires of the script tools: the openers of their
// windows and the batch keywords SCRIPT, GRANT, ERRORS and VERSION.
namespace vesk {

class TfmMain;
struct BatchCommand;
struct BatchRunState;

void registerDevtoolsOpeners(TfmMain &main);
void registerDevtoolsBatchKeywords();

// The keyword handlers (also called by tests).
void batchScript(TfmMain &main, const BatchCommand &cmd, BatchRunState &state);
void batchGrant(TfmMain &main, const BatchCommand &cmd, BatchRunState &state);
void batchErrors(TfmMain &main, const BatchCommand &cmd, BatchRunState &state);
void batchVersion(TfmMain &main, const BatchCommand &cmd, BatchRunState &state);

} // namespace vesk
