#include "shell/hosting/hostingTools.h"

#include "shell/fmMain.h"
#include "shell/hosting/moreInstall.h"

namespace vesk {

void registerHostingOpeners(TfmMain &main, std::function<void(TfmMain &, const QString &)> odpriSkripto)
{
    TfmMoreUsers::odpriSkripto = std::move(odpriSkripto);
    // A new window each time.
    main.setOpener(QStringLiteral("mmInstalationsformoreusers"),
                   [](TfmMain &m) -> QWidget * { return new TfmMoreUsers(m, &m); });
}

} // namespace vesk
