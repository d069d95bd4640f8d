#pragma once
// What the composition root wires of the job consoles: the openers of their windows.
namespace vesk {

class TfmMain;

void registerJobsOpeners(TfmMain &main);

} // namespace vesk
