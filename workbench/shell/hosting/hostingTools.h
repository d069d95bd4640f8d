#pragma once
// What the composition root wires of the hosting room: the opener of
// "Instalations for more users".
#include <QString>
#include <functional>

namespace vesk {

class TfmMain;

// `odpriSkripto` opens the script executor on a stored script (a room the shell may not use).
void registerHostingOpeners(TfmMain &main, std::function<void(TfmMain &, const QString &)> odpriSkripto);

} // namespace vesk
