#pragma once
// What the composition root wires of the editor room: the openers of the
// PL/SQL editor, the block browser and the project window.
namespace vesk {

class TfmMain;

void registerEditorOpeners(TfmMain &main);

} // namespace vesk
