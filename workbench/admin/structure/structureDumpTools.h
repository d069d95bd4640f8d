#pragma once
// What the composition root wires of the structure dump and comparison, the
// key-replacement script and the disabled constraints and triggers: their
// menu openers and the batch keyword COMPARE.
namespace vesk {

class TfmMain;
struct BatchCommand;
struct BatchRunState;

void registerCompareOpeners(TfmMain &main);
void registerCompareBatchKeywords();

// COMPARE reference-file current-file [difference-file]: the organisation
// header, the difference file's name (kind "DF"), the comparison run unattended.
void batchCompare(TfmMain &main, const BatchCommand &cmd, BatchRunState &state);

} // namespace vesk
