#pragma once
// What the composition root wires of the settings room: the openers of the
// settings dialog, the comments, the installation register, About and the
// system parameters editor.
#include "shell/settings/fmSetup.h"

namespace vesk {

class TfmMain;

void registerSettingsOpeners(TfmMain &main, const LastVerStore &lastVer);

} // namespace vesk
