#include "shell/hosting/hostingTools.h"

#include "shell/fmMain.h"
#include "shell/hosting/moreInstall.h"

namespace vesk {

void registerHostingOpeners(TfmMain &main, std::function<void(TfmMain &, const QString &)> odpriSkripto)
{
    TfmMoreUsers::odpriSkripto = std::move(odpriSkripto);
    // One window, kept when closed: it comes back with its page and filters.
    main.setOpener(QStringLiteral("mmInstalationsformoreusers"),
                   [](TfmMain &m) -> QWidget * { return new TfmMoreUsers(m, &m); });
}

} // namespace vesk
