#include "shell/settings/settingsTools.h"

#include "shell/fmMain.h"
#include "shell/settings/fmAbout.h"
#include "shell/settings/fmComments.h"
#include "shell/settings/fmInstUsers.h"
#include "shell/settings/fmSistemskiParametri.h"

namespace vesk {

void registerSettingsOpeners(TfmMain &main, const LastVerStore &lastVer)
{
    auto setup = [lastVer](bool autoSave) {
        return [lastVer, autoSave](TfmMain &m) -> QWidget * {
            auto *w = new TFmSetup(m, lastVer, &m);
            w->autoSave = autoSave;
            w->exec();
            return nullptr;
        };
    };
    main.setOpener(QStringLiteral("mmSetup"), setup(false));
    main.setOpener(QStringLiteral("ToolButton4"), setup(true));
    main.setOpener(QStringLiteral("mmUserComments"), [](TfmMain &m) -> QWidget * {
        (new TfmComments(m, &m))->exec();
        return nullptr;
    });
    main.setOpener(QStringLiteral("mmInstalations"), [](TfmMain &m) -> QWidget * { return new TfmInstUsers(m); });
    main.setOpener(QStringLiteral("mmSistemskiParametri"), [](TfmMain &m) -> QWidget * {
        (new TfmSistemskiParametri(m, &m))->exec();
        return nullptr;
    });
    main.setOpener(QStringLiteral("mmAbout"), [](TfmMain &) -> QWidget * { return new TfmAbout(nullptr); });
}

} // namespace vesk
