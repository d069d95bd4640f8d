#pragma once
// What the composition root wires of the structure tools: the openers of their windows.
namespace vesk {

class TfmMain;

void registerStructureOpeners(TfmMain &main);

} // namespace vesk
