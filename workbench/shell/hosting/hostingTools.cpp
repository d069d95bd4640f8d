#include "shell/hosting/hostingTools.h"

#include "shell/fmMain.h"
#include "shell/hosting/moreInstall.h"

namespace vesk {

void registerHostingOpeners(TfmMain &main, std::function<void(TfmMain &, const QString &)> odpriSkripto)
{
    TfmMoreUsers::odpriSkripto = std::move(odpriSkripto);
    // Closing only hides the window: it comes back with its page and filters.
    main.setOpener(QStringLiteral("mmInstalationsformoreusers"), [](TfmMain &m) -> QWidget * {
        auto *w = m.findChild<TfmMoreUsers *>(QString(), Qt::FindDirectChildrenOnly);
        if (!w)
            return new TfmMoreUsers(m, &m);
        w->show();
        w->raise();
        w->activateWindow();
        return w;
    });
}

} // namespace vesk
