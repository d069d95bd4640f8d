#pragma once
// The shared state of the main window that tool windows read and write through
// fmMain. Kept apart from the window so start-up and the helper rules run in
// tests without widgets.
#include "common/hostedInstallation.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace vesk {

struct MainState : HostedSubstitutes {
    // "ZOVAROD.INI" section "PL/SQL"
    QString CurrentEditInitDir, TmpCurrentEditInitDir;
    QString currentDateFormat;
    QString CurrentPartFile, CurrentPartInitDir;
    QString CurrentMDQInitDir, CurrentMDQLast;
    QString CurrentCheckInitDir;
    QString CurrentActiveProject, CurrentActiveType;
    QString currentScript, currentScriptDir, currentRefreshDir;
    QString CurrStructureSelected;
    QString CurrentUserIpl;
    QString currVerOwner, currLastVer, currVerFile, currVerType;
    QString currForceOCI;
    QString currLargeRBName;
    QString currDescriptor;
    QString currMacroFile;
    QString currEditPLFont;
    QString currMinimizedMain;
    int currMinTop = 0;
    QString currCommentsFile;
    QString currShowLogType;
    QString currOwner, currOwnerFile;
    QString currLoader;
    QString currLanguage;
    int currMinLeft = 0;
    int currEditWidth = 0;
    int currEditHeight = 0;
    bool currUnicode = false;
    QString currCharset;
    QString currCubeCompany;
    // section "ZOVAROD" and "ALIAS"
    QString ShortDateFormat = QStringLiteral("DD.MM.YYYY"); // display format of dates (the session date format after a login)
    QString currShrani;
    QString currTALVOREDir;
    QString privilegedExtra;   // the site's further privileged logins, comma-separated

    // logon values
    QString connUser, connPassword, connPasswordUtil, connServer;

    // start-up
    QString runParamType, runParamValue1, runParamValue2, runParamValue3;
    bool declRunParam = false;
    QStringList meVhodParam;          // the command lines
    bool pAutoG = false;
    bool p_ScriptAudit = false;
    bool bSaveLoginData = false, bUseLoginData = false, bClearLoginData = false;
    bool bHaveToSaveLoginData = false;
    bool prvicNaFormi = true;
    bool currMoreInstall = false;
    QString currLargeRB = QStringLiteral("0");
    int workSheetStevec = 0, datasetStevec = 0;
    QString p_newLine = QStringLiteral("\r");
    QString mainString, p_verzijaPLSQL;

    // Oracle version
    QString ORACLEVersion, ORACLEVersionDod, ORACLEVersionAll;

    // audit host
    QString p_hostAudit, p_hostAuditUpor, p_hostAuditHost;

    // shared message texts
    QString nizCommit, nizRollback, nizExit, nizSave, nizDone, nizError, nizStart, nizStop,
        nizRefresh, nizErrorRB, nizWrongVer, nizWrongVerLast, nizWrongVerAll, nizMissingRights,
        nizRestricted, nizEnd, nizMain, napakaRestricted;

    // batch results
    bool VersionOK = false;
    bool pExecuteScriptNapaka = false;

    // work memos
    QStringList meVhod;     // organisation header lines, the hosting file
    QString currMacros;     // text of the macro file

    // keyboard macros
    QString mcKeys;
    QStringList mcMacro;        // shortcut bodies, one per character of mcKeys
    QStringList mcMacroHeader;  // popup titles
    QStringList stMacro;        // popup bodies
    int mcUkaz = 0;
    int nrMacros = 0;

    // owner object lists, rebuilt at each login
    QStringList p_objektiLastnik;
    QStringList p_objektiNiz;
    int p_objektiStevec = 0;
};

} // namespace vesk
