/*
 * Gathers what a run needs before it starts: settings from the profile file, overrides from the
 * command line, a password, a logged-on session and the list of hosted installations. The results
 * are kept in QmtState, so order matters: preberiParametre replaces folders that preberiNastavitev
 * has read, and with several installations NapolniMUuser and naloziInstalacije query through the
 * session that prijava opens. The bookkeeping table and the installation's own schema names are
 * optional and have fallbacks.
 */
#include "qmtStartup.h"

#include "common/iKript.h"
#include "common/paths.h"
#include "common/profile.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "qmtContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vesk {

namespace {
const QString kQmt = QStringLiteral("QMT");
}

void preberiNastavitev(QmtState &st, const ProfileFile &ini)
{
    st.currUser = ini.readString(kQmt, QStringLiteral("CURR_USER"));
    st.currServer = ini.readString(kQmt, QStringLiteral("CURR_SERVER")).toUpper();
    st.currSaveDir = ini.readString(kQmt, QStringLiteral("CURR_SAVE_DIR"), QStringLiteral("d:\\talvore\\qmt\\"));
    st.currDirLog = ini.readString(kQmt, QStringLiteral("CURR_DIR_LOG"), QStringLiteral("d:\\talvore\\"));
    st.currReplSaveDir =
        ini.readString(kQmt, QStringLiteral("CURR_REPL_SAVE_DIR"), QStringLiteral("d:\\talvore\\repl\\"));
    st.currReplDirLog =
        ini.readString(kQmt, QStringLiteral("CURR_REPL_DIR_LOG"), QStringLiteral("d:\\talvore\\repl\\log\\"));
    st.currOwner = ini.readString(kQmt, QStringLiteral("CURR_OWNER"));
    // Any value other than "N" switches the option on, not just the "D" that ShraniNastavitev
    // writes.
    st.currReplikacija = ini.readString(kQmt, QStringLiteral("CURR_REPLIKACIJA"), QStringLiteral("N")) !=
                         QLatin1String("N");
    st.currSamoPreverjanje = ini.readString(kQmt, QStringLiteral("CURR_SAMO_PREVERJANJE"), QStringLiteral("N")) !=
                             QLatin1String("N");
    st.currLargeRBName =
        ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_LARGERB"), QStringLiteral("LARGERB")).toUpper();
    st.currShrani = ini.readString(QStringLiteral("ZOVAROD"), QStringLiteral("CURR_SHRANI"), QStringLiteral("N"));
    // Has to follow the reading of both folder pairs, since it replaces the normal pair with the
    // replication one.
    if (st.currReplikacija) {
        st.currSaveDir = st.currReplSaveDir;
        st.currDirLog = st.currReplDirLog;
    }
    // The stored password is looked up by server and user, so both have to be read before this
    // point.
    if (st.currShrani == QLatin1String("ECM1")) {
        try {
            st.currPassword = TKript::vzemiGeslo(st.currServer, st.currUser);
        } catch (const TKriptError &) {
            // No stored password: the logon asks for one.
            st.currPassword.clear();
        }
    }
}

// Each write is tried even after an earlier one has failed, because &= does not short-circuit; the
// result is true only when all of them succeeded. The password key gets a fixed text in place of
// st.currPassword.
bool ShraniNastavitev(const QmtState &st, ProfileFile &ini)
{
    auto yn = [](bool b) { return b ? QStringLiteral("D") : QStringLiteral("N"); };
    bool ok = true;
    ok &= ini.writeString(kQmt, QStringLiteral("CURR_USER"), st.currUser);
    ok &= ini.writeString(kQmt, QStringLiteral("CURR_SERVER"), st.currServer);
    ok &= ini.writeString(kQmt, QStringLiteral("CURR_PASSWORD"), QStringLiteral("xxxxx"));
    ok &= ini.writeString(kQmt, QStringLiteral("CURR_SAVE_DIR"), st.currSaveDir);
    ok &= ini.writeString(kQmt, QStringLiteral("CURR_DIR_LOG"), st.currDirLog);
    ok &= ini.writeString(kQmt, QStringLiteral("CURR_REPL_SAVE_DIR"), st.currReplSaveDir);
    ok &= ini.writeString(kQmt, QStringLiteral("CURR_REPL_DIR_LOG"), st.currReplDirLog);
    ok &= ini.writeString(kQmt, QStringLiteral("CURR_OWNER"), st.currOwner);
    ok &= ini.writeString(kQmt, QStringLiteral("CURR_SAMO_PREVERJANJE"), yn(st.currSamoPreverjanje));
    ok &= ini.writeString(kQmt, QStringLiteral("CURR_REPLIKACIJA"), yn(st.currReplikacija));
    return ok;
}

// args begins with the first real parameter, not the program name. The values are cleared first,
// so a second, shorter call leaves nothing behind. The fifth argument sets both the save and the
// log folder, and the sixth then replaces the log folder alone: with "d:\a\" and "d:\b\" the save
// folder is "d:\a\" and the log folder "d:\b\". With fewer arguments the folders from the settings
// stay.
void preberiParametre(QmtState &st, const QStringList &args)
{
    st.runParamType.clear();
    st.runParamvalue1.clear();
    st.runParamvalue2.clear();
    st.runParamvalue3.clear();
    st.runParamvalue4.clear();
    st.runParamvalue5.clear();
    st.declRunParam = !args.isEmpty();
    if (!st.declRunParam)
        return;
    st.runParamType = args.value(0);
    st.runParamvalue1 = args.value(1);
    if (args.size() > 2)
        st.runParamvalue2 = args.at(2);
    if (args.size() > 3)
        st.runParamvalue3 = args.at(3);
    if (args.size() > 4) {
        st.runParamvalue4 = args.at(4);
        st.currSaveDir = st.runParamvalue4;
        st.currDirLog = st.runParamvalue4;
    }
    if (args.size() > 5) {
        st.runParamvalue5 = args.at(5);
        st.currDirLog = st.runParamvalue5;
    }
}

// Tries its sources in order: a password of two or more characters as given, the one stored for
// this database and user, then a built-in one picked by a digit. A stored password therefore wins
// over the digit. When nothing fits, geslo keeps its old content and pautoG becomes false;
// otherwise pautoG is true.
void connectGeslo(QmtState &st, const QString &instanca, const QString &upor, const QString &sGeslo, QString &geslo)
{
    if (sGeslo.size() >= 2) {
        geslo = sGeslo;
        st.pautoG = true;
        return;
    }
    st.pautoG = true;
    QString stored;
    try {
        stored = TKript::vzemiGeslo(instanca, upor);
    } catch (const TKriptError &) {
        // No stored password: the built-in one below stands.
        stored.clear();
    }
    if (!stored.isEmpty()) {
        geslo = stored;
        return;
    }
    static const char *const fixed[] = {"TOPAZ58", "FERNO47", "LOBE6393", "KUNO7358"};
    // The range test keeps the index inside the four entries: "3" gives index 2.
    if (sGeslo.size() == 1 && sGeslo.at(0) >= QLatin1Char('1') && sGeslo.at(0) <= QLatin1Char('4')) {
        geslo = QString::fromLatin1(fixed[sGeslo.at(0).unicode() - '1']);
        return;
    }
    st.pautoG = false;
}

// Looks for a line such as "AB=TRUE" without regard to case. The "=" belongs to the prefix so that
// AB does not match a line for ABC. The first matching line decides; no such line, or a file that
// cannot be opened, means false.
bool aliJeVecInstacijNaTrenutniInstanci(const QString &instanca, const QString &folder)
{
    QString dir = folder.isEmpty() ? QDir::currentPath() : folder;
    QFile f(findExisting(withTrailingSlash(dir) + QStringLiteral("vecInstalacij")));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString prefix = instanca.toUpper() + QLatin1Char('=');
    const QStringList lines = fromAnsi(f.readAll()).split(QLatin1Char('\n'));
    for (QString l : lines) {
        l.remove(QLatin1Char('\r'));
        QString u = l.toUpper();
        if (u.startsWith(prefix))
            return u.contains(QLatin1String("TRUE"));
    }
    return false;
}

// Logs off the old session before trying the new one. User, password and server go into c.st only
// after LogOn has succeeded, so a failure here leaves those fields as they were.
bool prijava(QmtContext &c, const QString &user, const QString &password, const QString &database, QString *error)
{
    try {
        c.session.LogOff();
        c.session.LogonUsername = user;
        c.session.LogonPassword = password;
        c.session.LogonDatabase = database;
        c.session.LogOn();
    } catch (const std::exception &e) {
        if (error)
            *error = db::errorText(e);
        return false;
    }
    c.st.currPassword = password;
    c.st.currServer = database;
    c.st.currUser = user;
    try {
        db::TOracleQuery q(&c.session);
        // Only a probe: the rows are not used, and p_qmtShrani records whether the table could be
        // read.
        q.SQL = QStringLiteral("select * from vesk_util.vesk_qmt");
        q.Execute();
        q.Close();
        c.st.p_qmtShrani = true;
    } catch (const std::exception &) {
        // Without the bookkeeping table the runs are not recorded; the transfer itself goes on.
        c.st.p_qmtShrani = false;
    }
    return true;
}

// The plain names are set first and stay when hosting is off, the user has no row or the query
// fails. Otherwise the first row found replaces all three values.
void NapolniMUuser(QmtContext &c)
{
    QmtState &st = c.st;
    st.currInstanceAs = st.currServer;
    st.currUserAsTlvr = QStringLiteral("TLVR");
    st.currUserAsZentor = QStringLiteral("ZENTOR");
    if (!st.currMoreInstall)
        return;
    try {
        db::TOracleQuery q(&c.session);
        q.SQL = QStringLiteral("select * from VESK_UTIL.VESK_INSTALATIONS where userName=:upor");
        q.DeclareVariable(QStringLiteral("upor"), db::otString);
        q.SetVariable(QStringLiteral("upor"), st.currUser);
        q.Execute();
        if (!q.Eof()) {
            st.currInstanceAs = q.FieldAsString(QStringLiteral("INSTANCE"));
            st.currUserAsTlvr = q.FieldAsString(QStringLiteral("USER_TLVR"));
            st.currUserAsZentor = q.FieldAsString(QStringLiteral("USER_ZENTOR"));
        }
    } catch (const std::exception &) {
        // No register: the installation keeps the plain schema names.
    }
}

// List and count are cleared first, so a query error, which passes to the caller here, leaves a
// count of 0 and tiAutoStartTimer has no installation to run. The first kMaxInstallations rows by
// userIndex are kept; the rest are only counted and named for the log and the message.
void naloziInstalacije(QmtContext &c)
{
    QmtState &st = c.st;
    st.installations.clear();
    st.p_iMUStevecVseh = 0;
    if (!st.currMoreInstall) {
        st.currUserIndex = -1;
        return;
    }
    db::TOracleQuery q(&c.session);
    q.SQL = QStringLiteral("select * from VESK_UTIL.VESK_INSTALATIONS order by userIndex");
    q.Execute();
    int skipped = 0;
    QStringList skippedNames;
    for (; !q.Eof(); q.Next()) {
        if (st.installations.size() >= QmtState::kMaxInstallations) {
            ++skipped;
            skippedNames << q.FieldAsString(QStringLiteral("instance")) + QLatin1Char('/') +
                                q.FieldAsString(QStringLiteral("user_Tlvr"));
            continue;
        }
        HostedInstallation h = hostedInstallationRow(q);
        h.scriptStatus = q.FieldAsString(QStringLiteral("LastScriptStatus"));
        st.installations.push_back(h);
    }
    st.p_iMUStevecVseh = int(st.installations.size());
    if (skipped > 0) {
        QString text = QStringLiteral("Naloženih je prvih %1 instalacij; %2 instalacij ni obdelanih: %3")
                           .arg(QmtState::kMaxInstallations)
                           .arg(skipped)
                           .arg(skippedNames.join(QStringLiteral(", ")));
        c.DajVLog(QStringList{QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("  ") +
                              text});
        c.ui.inform(text);
    }
}

// Asks, creates and then tests again, so true comes back only when the folder is really there. A
// refusal or a failed mkpath ends with false.
bool preveriDirektorij(QmtContext &c, const QString &folder)
{
    for (;;) {
        if (QFileInfo(resolvePath(folder)).isDir())
            return true;
        if (c.ui.ask(QStringLiteral("Direktorij ") + folder + QStringLiteral(" ne obstaja!       Generiraj ?"),
                     mtWarning, msgButtons({mbYes, mbNo})) != mrYes)
            return false;
        // Every prefix that ends at a "\" (and the whole text) is made in turn.
        for (int i = 0; i < folder.size(); ++i) {
            // For "d:\a\b" the prefixes are "d:\", "d:\a\" and "d:\a\b"; the last index counts
            // even without a separator. Going level by level lets the message name the one that
            // failed.
            if (folder.at(i) != QLatin1Char('\\') && folder.at(i) != QLatin1Char('/') && i != folder.size() - 1)
                continue;
            QString prefix = folder.left(i + 1);
            QString native = nativePath(prefix);
            if (native.isEmpty() || QFileInfo(native).isDir())
                continue;
            if (!QDir().mkpath(native)) {
                c.ui.inform(QStringLiteral("Direktorija ") + prefix + QStringLiteral(" NE MOREM KREIRATI!"));
                return false;
            }
        }
    }
}

} // namespace vesk
