#include "shell/settings/setupRules.h"

#include "common/profile.h"
#include "common/qtext.h"
#include "shell/services.h"

namespace vesk {

bool descriptorValid(const QString &descriptor)
{
    try {
        pretvoriDescriptor(descriptor);
        return true;
    } catch (const EConvertError &) {
        // A descriptor that cannot be converted is the invalid case.
        return false;
    }
}

QString withFinalBackslash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('\\');
}

QList<IniEntry> setupIniEntries(const MainState &st, const QString &top, const QString &left,
                                const QString &language)
{
    const QString pl = QStringLiteral("PL/SQL");
    QList<IniEntry> e = {
        {pl, QStringLiteral("CURR_DIR"), st.TmpCurrentEditInitDir},
        {pl, QStringLiteral("CURR_PART_DIR"), st.CurrentPartInitDir},
        {pl, QStringLiteral("CURR_MDQ_DIR"), st.CurrentMDQInitDir},
        {pl, QStringLiteral("CURR_MDQ_LAST"), st.CurrentMDQLast},
        {pl, QStringLiteral("CURR_PART_FILE"), st.CurrentPartFile},
        {pl, QStringLiteral("CURR_CHECK_DIR"), st.CurrentCheckInitDir},
        {pl, QStringLiteral("CURR_PROJECT"), st.CurrentActiveProject},
        {pl, QStringLiteral("CURR_TYPE"), st.CurrentActiveType},
        {pl, QStringLiteral("CURR_SCRIPT"), st.currentScript},
        {pl, QStringLiteral("CURR_SCRIPT_DIR"), st.currentScriptDir},
        {pl, QStringLiteral("CURR_REFRESH_DIR"), st.currentRefreshDir},
        {pl, QStringLiteral("VER_OWNER"), st.currVerOwner},
        {pl, QStringLiteral("VER_LAST"), st.currLastVer},
        {pl, QStringLiteral("VER_FILE"), st.currVerFile},
        {pl, QStringLiteral("VER_OTYPE"), st.currVerType},
        {pl, QStringLiteral("CURR_MACRO_FILE"), st.currMacroFile},
        {pl, QStringLiteral("CURR_EDITPL_FONT"), st.currEditPLFont},
        {pl, QStringLiteral("CURR_FORCE_OCI"), st.currForceOCI},
        {pl, QStringLiteral("CURR_DATE_FORMAT"), st.currentDateFormat},
        {pl, QStringLiteral("CURR_USERIPL"), st.CurrentUserIpl},
        {pl, QStringLiteral("CURR_USER"), st.connUser},
        {pl, QStringLiteral("CURR_SERVER"), st.connServer},
        {pl, QStringLiteral("CURR_MIN_TOP"), top},
        {pl, QStringLiteral("CURR_MIN_LEFT"), left},
        {pl, QStringLiteral("CURR_LANGUAGE"), language},
        {pl, QStringLiteral("CURR_COMMENT_DIR"), st.currCommentsFile},
        {pl, QStringLiteral("CURR_LARGERB"), st.currLargeRBName},
        {pl, QStringLiteral("CURR_SHOWLOGTYPE"), st.currShowLogType},
        {pl, QStringLiteral("CURR_DESCRIPTOR"), st.currDescriptor},
        {pl, QStringLiteral("CURR_STRU_SELECTED"), st.CurrStructureSelected},
        {pl, QStringLiteral("CURR_LOADER"), st.currLoader},
        {pl, QStringLiteral("CURR_OWNER"), st.currOwner},
        {QStringLiteral("ALIAS"), QStringLiteral("CURR_TALVORE_DIR"), st.currTALVOREDir},
        // Start-up reads these from "PL/SQL": they go back there.
        {pl, QStringLiteral("CURR_CUBECOMPANY"), st.currCubeCompany},
        {pl, QStringLiteral("CURR_EDIT_WIDTH"), QString::number(st.currEditWidth)},
        {pl, QStringLiteral("CURR_EDIT_HEIGHT"), QString::number(st.currEditHeight)},
        {pl, QStringLiteral("CURR_PASSWORD"), QStringLiteral("xxxxx")},
        {pl, QStringLiteral("CURR_PASSWORDUTIL"), QStringLiteral("xxxxx")},
        {pl, QStringLiteral("CURR_MINIMIZED"), st.currMinimizedMain},
        {QStringLiteral("ZOVAROD"), QStringLiteral("CURR_SHRANI"), st.currShrani},
        {pl, QStringLiteral("CURR_CHARSET"), st.currCharset},
        {pl, QStringLiteral("CURR_UNICODE"), st.currUnicode ? QStringLiteral("Y") : QStringLiteral("N")},
    };
    return e;
}

bool writeIniEntries(ProfileFile &ini, const QList<IniEntry> &entries)
{
    for (const IniEntry &e : entries)
        if (!ini.writeString(e.section, e.key, e.value))
            return false;
    return true;
}

QString passwordToStore(const MainState &st)
{
    return st.connUser.compare(QLatin1String("VESK_UTIL"), Qt::CaseInsensitive) == 0 ? st.connPasswordUtil
                                                                                      : st.connPassword;
}

QString macroFileReport(const MacroFile &file, const QString &currLanguage)
{
    QStringList parts;
    if (file.shortcuts.size() > kMaxShortcutMacros)
        parts << langText(currLanguage, "The macro file holds %1 shortcuts; only the first %2 are used.",
                          "Datoteka makrojev ima %1 okrajšav; uporabljenih je le prvih %2.")
                     .arg(file.shortcuts.size())
                     .arg(kMaxShortcutMacros);
    if (file.popups.size() > kMaxPopupMacros)
        parts << langText(currLanguage, "The macro file holds %1 popup macros; only the first %2 are used.",
                          "Datoteka makrojev ima %1 makrojev; uporabljenih je le prvih %2.")
                     .arg(file.popups.size())
                     .arg(kMaxPopupMacros);
    return parts.join(QLatin1Char('\n'));
}

} // namespace vesk
