#pragma once
// The state of vesk_qmt's main window that every transfer reads and writes
// (through QmtContext::st). Kept apart from the window so that transfers,
// scripts and tests use it without widgets.
#include "Tipi.h"
#include "common/hostedInstallation.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace vesk {

struct QmtState : HostedSubstitutes {
    // Without hosting the plain schema names stand.
    QmtState()
    {
        currUserAsTlvr = QStringLiteral("TLVR");
        currUserAsZentor = QStringLiteral("ZENTOR");
    }

    // Logon
    QString currUser, currServer, currPassword;
    // Folders; each ends with "\" (file names are appended directly)
    QString currSaveDir, currDirLog;
    QString currReplSaveDir, currReplDirLog;
    QString currOwner;
    bool currSamoPreverjanje = false;
    bool currReplikacija = false;
    QString currLargeRBName = QStringLiteral("LARGERB");
    QString currShrani = QStringLiteral("N");
    // The check mark of "LargeRB ON": the large rollback segment is online.
    bool largeRbOnline = false;

    // Hosted installations (the one worked as: HostedSubstitutes)
    bool currMoreInstall = false;
    static constexpr int kMaxInstallations = 200;
    QVector<HostedInstallation> installations;  // bUserTlvr, bUserZentor, bInstance, ... (at most 200)
    int p_iMUStevecVseh = 0;

    // Command line
    bool declRunParam = false;
    QString runParamType, runParamvalue1, runParamvalue2, runParamvalue3, runParamvalue4, runParamvalue5;

    bool p_prvicNaFormi = true;
    bool p_autoConnect = false;
    bool pautoG = false;
    bool pAutomatika = false;  // unattended: no information boxes, no result-window question
    QStringList p_sl;          // lines of the command script
    QString p_sourceBase, p_destBase;
    bool p_replikacija = false;
    bool p_qmtShrani = false;  // the bookkeeping table could be read after the login
    bool p_autoPrepare = false;
    // A step of the script failed and the script went on (an unknown command, a
    // refused set): a supervised run then ends as after a failed step. The first reason.
    QString neuspelKorak;
    // While a family reads its set from a folder named by a tagged script line
    // (currSaveDir then names it), the save folder its result files go under.
    QString rezultatiDir;
    QString currInclude;
    QString currTabela;

    // Bookkeeping and stop flag
    QDateTime p_startniCas;
    struct LastRefresh {
        QString vrsta, datum;
    };
    static constexpr int kMaxLastRefresh = 200;
    QVector<LastRefresh> p_aRefrZadnji;  // p_refrZadnji is its size
    bool pKonec = false;

    // The work memo of the transfers (log lines, structure file text).
    QStringList meDyn;

    // The parsed transfer structure, and the table its column check was
    // prepared for (owner, table).
    TransferStructure str;
    QString chkLastnik, chkTabela;

    const QString p_crlf = QStringLiteral("\r\n");
};

} // namespace vesk
