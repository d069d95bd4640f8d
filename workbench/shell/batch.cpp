#include "shell/batch.h"

#include "common/IDialogs.h"
#include "common/iKript.h"
#include "common/paths.h"
#include "common/qtext.h"
#include "common/supervised.h"
#include "db/oracle.h"
#include "shell/queryBind.h"
#include "shell/startup.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include <optional>

#include <unistd.h>

namespace vesk {

namespace {

const QStringList kToolKeywords = {"SCRIPT",    "GRANT",   "COMPARE", "CHECK_TABLES", "SISTEM",
                                   "IZVEDISQL", "REFRESH", "VERSION", "ERRORS",       "SHOWLOG"};

void note(const QString &text)
{
    qWarning("vesk_sql: %s", qPrintable(text));
}

// The lines of an ANSI text file; a final line break adds no empty line.
QStringList ansiLines(QFile &f)
{
    QString text = fromAnsi(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A hosted installation logs on as its own users in place of TLVR and ZENTOR.
void uporabnikInstalacije(MainState &m)
{
    if (m.connUser == QLatin1String("TLVR")) {
        m.connUser = m.currUserAsTlvr;
        m.connPassword = m.currPassAsTlvr;
    }
    if (m.connUser == QLatin1String("ZENTOR")) {
        m.connUser = m.currUserAsZentor;
        m.connPassword = m.currPassAsZentor;
    }
}

// Before a run: the main window shrunk as set up, and a login where there is
// none. False when the program is ending.
bool pripravljenNaTek(TfmMain &m)
{
    if (m.currMinimizedMain == QLatin1String("D"))
        m.skrciGlavnoFormo(true);
    if (!m.osOracle->Connected()) {
        m.tbConnectClick();
        if (m.terminating())
            return false;
    }
    return true;
}

} // namespace

// --- rules ---

bool jeOrodjeUkaz(const QString &keyword)
{
    return kToolKeywords.contains(keyword);
}

BatchCommand ukazIzVrstice(const QString &line, int lineNo)
{
    return {razcleniUkaz(line), lineNo};
}

QString pripraviIzhodnoDatoteko(const QString &path, const QString &kind, const QString &organisation)
{
    const int slash = path.lastIndexOf(QLatin1Char('\\'));
    const QString folder = slash < 0 ? QStringLiteral("a:\\") : path.left(slash + 1);
    QString result = folder + kind + organisation;
    if (kind == QLatin1String("DF"))
        result += QLatin1String("!.txt");
    return result;
}

QString pripraviIzhodnoDatoteko(TfmMain &main, const QString &path, const QString &kind)
{
    return pripraviIzhodnoDatoteko(path, kind, main.GetParam107(QStringLiteral("aiOrganizationBPI")));
}

QString imeSHPorocila(const QString &reportName)
{
    // Only the "SI" that begins the file name: a folder may hold "SI" too.
    const int slash = reportName.lastIndexOf(QLatin1Char('\\'));
    const QString folder = reportName.left(slash + 1);
    const QString name = reportName.mid(slash + 1);
    if (!name.startsWith(QLatin1String("SI"), Qt::CaseInsensitive))
        return reportName;
    return folder + QStringLiteral("SH") + name.mid(2, 20);
}

QString imeCOPVerzije(const QString &versionFile)
{
    return versionFile.left(qMax(0, versionFile.size() - 3)) + QStringLiteral("COP");
}

QStringList preberiInstance(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList aliases;
    for (const QString &l : ansiLines(f).mid(0, 20))
        if (!l.trimmed().isEmpty())
            aliases << l.trimmed();
    return aliases;
}

QStringList ukaziZagona(const MainState &st, QString *missingFile)
{
    if (missingFile)
        missingFile->clear();
    if (st.runParamType.startsWith(QLatin1Char('@'))) {
        const QString name = st.runParamType.mid(1, 50);
        QFile f(resolvePath(name));
        if (name.isEmpty() || !QFileInfo(f).isFile() || !f.open(QIODevice::ReadOnly)) {
            if (missingFile)
                *missingFile = name;
            return {};
        }
        return ansiLines(f);
    }
    // Start-up reads a password code in the second word as a logon; here the
    // first word stays the keyword.
    return {QStringList{st.runParamType, st.runParamValue1, st.runParamValue2, st.runParamValue3}.join(
        QLatin1Char(' '))};
}

QString prejemnikVInstalaciji(const QString &owner, const QString &grantee)
{
    if (grantee == QLatin1String("ZDR"))
        return QStringLiteral("G") + owner.mid(1, 10);
    return grantee;
}

QString lastnikNapak(const MainState &st, const QString &p1, bool hosting)
{
    QString owner = (p1.isEmpty() || p1 == QLatin1String("AUDIT")) ? st.connUser : p1;
    if (hosting) {
        if (owner == QLatin1String("TLVR"))
            owner = st.currUserAsTlvr;
        else if (owner == QLatin1String("ZENTOR"))
            owner = st.currUserAsZentor;
    }
    return owner;
}

QString datumStatusa(const QDateTime &when)
{
    return when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// --- the interpreter ---

QString TBatchCommands::errorFileName()
{
    return resolvePath(QStringLiteral("c:\\prenos\\vesk_sql.err"));
}

void TBatchCommands::IzvediCeloSkripto(TfmMain &m, const QStringList &)
{
    const bool commandLine = !m.runParamType.isEmpty();
    QStringList aliases;
    if (commandLine)
        aliases = preberiInstance(findExisting(withTrailingSlash(appDir()) + QStringLiteral("instance.txt")));
    // A failed run of any alias keeps the program open, not only the last one's.
    bool allClean = true;
    const int runs = qMax(1, int(aliases.size()));
    std::optional<QString> failure;
    try {
        for (int i = 0; i < runs; ++i) {
            BatchRunState run;
            if (!aliases.isEmpty()) {
                m.connServer = aliases[i];
                try {
                    m.osOracle->LogOff();
                } catch (const db::EOracleError &) {
                    // The next alias logs on afresh; a session already gone needs no logoff.
                }
            }
            if (!pripravljenNaTek(m))
                return;
            if (m.osOracle->Connected() && commandLine) {
                QString missing;
                const QStringList lines = ukaziZagona(m, &missing);
                if (!missing.isEmpty()) {
                    note(QStringLiteral("command file not found: ") + missing + QStringLiteral("; nothing is run"));
                    endSupervisedRun(kExitNoCommands, QStringLiteral("command file not found: ") + missing);
                    if (supervisedRunEnded())
                        return;
                }
                run.linesRan = !lines.isEmpty();
                if (izvediVrstice(m, lines, run) == Outcome::Terminated)
                    return;
            }
            m.takeLargeRBOffline();
            allClean = allClean && run.linesRan && !run.importFailed;
        }
    } catch (const std::exception &e) {
        // A tool's handler must not take the program down with it.
        failure = db::errorText(e);
    }
    if (failure) {
        m.takeLargeRBOffline();
        note(*failure);
        m.sporociloNapaka(*failure);
        endSupervisedRun(kExitStepFailed, *failure);
        return;
    }
    if (allClean) {
        m.tiCloseForm->start(1000);
    } else {
        note(QStringLiteral("the command lines did not all succeed; the program stays open"));
        endSupervisedRun(kExitStepFailed, QStringLiteral("the command lines did not all succeed; the program would stay open"));
    }
}

TBatchCommands::Outcome TBatchCommands::izvediVrstice(TfmMain &m, const QStringList &lines, BatchRunState &run)
{
    // A supervised run that ended (a window would have waited) runs no more lines.
    for (int i = 0; i < lines.size() && !run.stop && !supervisedRunEnded(); ++i) {
        const QString line = run.hosting ? m.zamenjave(lines[i], QStringLiteral("UKAZ")) : lines[i];
        if (izvediUkaz(m, ukazIzVrstice(line, i + 1), run) == Outcome::Terminated)
            return Outcome::Terminated;
    }
    return Outcome::Done;
}

TBatchCommands::Outcome TBatchCommands::izvediUkaz(TfmMain &m, const BatchCommand &cmd, BatchRunState &run)
{
    const QString &k = cmd.keyword;
    if (k == QLatin1String("LARGERB")) {
        largeRB(m, cmd);
    } else if (k == QLatin1String("RESTRICTEDLOGIN")) {
        restricted(m, cmd, run);
    } else if (k == QLatin1String("CONNECT")) {
        // Lines 1 and 2 are start-up's logon.
        if (cmd.lineNo >= 3)
            return prijava(m, cmd, run);
    } else if (k == QLatin1String("OWNER")) {
        m.currOwner = cmd.p1;
    } else if (k == QLatin1String("LASTVERSIONCHECK")) {
        lastVersionCheck(m, cmd, run);
    } else if (k == QLatin1String("IMPORT")) {
        import(m, cmd, run);
    } else if (jeOrodjeUkaz(k)) {
        orodje(m, cmd, run);
    }
    // SAVELOGINDATA, USELOGINDATA, CLEARLOGINDATA and LANGUAGE were taken at
    // start-up; any other keyword does nothing.
    return m.terminating() ? Outcome::Terminated : Outcome::Done;
}

void TBatchCommands::largeRB(TfmMain &m, const BatchCommand &cmd)
{
    if (!cmd.p2.isEmpty())
        m.currLargeRBName = cmd.p2;
    QAction *item = m.action(QStringLiteral("mmActivateLargeRB"));
    if (cmd.p1 == QLatin1String("OFF")) {
        item->setChecked(true);
        m.currLargeRB = QStringLiteral("N");
        m.preklopiLargeRB();
    } else {
        item->setChecked(false);
        // Only a segment this run did bring online is taken offline later.
        if (m.preklopiLargeRB())
            m.currLargeRB = QStringLiteral("D");
    }
}

void TBatchCommands::restricted(TfmMain &m, const BatchCommand &cmd, BatchRunState &run)
{
    // The mode goes into the statement text: only the two the statement knows.
    if (cmd.p1 != QLatin1String("ENABLE") && cmd.p1 != QLatin1String("DISABLE")) {
        note(QStringLiteral("command line %1: RESTRICTEDLOGIN needs ENABLE or DISABLE, not \"%2\"; skipped")
                 .arg(cmd.lineNo)
                 .arg(cmd.p1));
        return;
    }
    m.nastaviRestricted(cmd.p1);
    if (cmd.p1 != QLatin1String("ENABLE") || cmd.p2 != QLatin1String("STOP"))
        return;
    for (;;) {
        const QString sessions = m.neomejeneSeje(QStringLiteral("K"));
        if (sessions.trimmed().isEmpty())
            return;
        const int answer = ShowMsgBox(m.nizRestricted + QStringLiteral("\r\n\r\n") + sessions, mtWarning,
                                      msgButtons({mbYes, mbNo}), 0, m.currLanguage);
        if (answer == mrYes) {
            m.nastaviRestricted(QStringLiteral("DISABLE"));
            run.stop = true;
            return;
        }
    }
}

TBatchCommands::Outcome TBatchCommands::prijava(TfmMain &m, const BatchCommand &cmd, const BatchRunState &run)
{
    if (run.hosting) {
        if (!cmd.p1.isEmpty())
            m.connUser = cmd.p1;
        uporabnikInstalacije(m);
    } else {
        if (cmd.p3 == QLatin1String("VESKAUDT") && m.osOracle->Connected()) {
            QString sum;
            try {
                db::TOracleQuery q(m.osOracle);
                q.SQL = QStringLiteral(
                    "SELECT SUM(NUM) NUM FROM (SELECT COUNT(*) AS NUM FROM DBA_DB_LINKS WHERE owner = 'TLVR' AND "
                    "DB_LINK = 'VESKAUDT' UNION ALL SELECT COUNT(*) AS NUM FROM tlvr.audit_params WHERE dblink_n IS "
                    "NOT NULL)");
                q.Execute();
                sum = q.Eof() ? QString() : q.FieldAsString(0).trimmed();
            } catch (const db::EOracleError &e) {
                note(e.Message());
            }
            bool number = false;
            if (!(sum.toDouble(&number) == 2 && number)) {
                note(QStringLiteral("command line %1: the audit host is not set up; the program ends").arg(cmd.lineNo));
                m.koncajProgram();
                return Outcome::Terminated;
            }
            m.connServer = QStringLiteral("VESKAUDT");
        }
        if (!cmd.p1.isEmpty())
            m.connUser = cmd.p1;
        PrescanServices svc;
        svc.storedPassword = [](const QString &i, const QString &u) { return TKript::vzemiGeslo(i, u); };
        svc.readLoginData = [&m](MainState &) { m.ReadLoginData(); };
        setCommandPassword(m, cmd.p2, svc);
    }
    // Unattended: the dialog logs on by itself.
    m.pAutoG = true;
    m.tbConnectClick();
    return m.terminating() ? Outcome::Terminated : Outcome::Done;
}

bool TBatchCommands::preveriZadnjoVerzijo(TfmMain &m, const QString &list)
{
    db::TOracleQuery q(m.osOracle);
    // Whole list items: "TLV0510" must not pass for "XTLV0510,".
    q.SQL = QStringLiteral(
        "select count(*) nasel from\n"
        "(select script_name  from vesk_util.vesk_exs where script_stat='X' group by script_name) aa\n"
        "where instr(','||:dovoljeno,','||script_name||',')>0");
    bindString(q, QStringLiteral("dovoljeno"), list);
    q.Execute();
    return !q.Eof() && q.FieldAsInteger(0) > 0;
}

void TBatchCommands::lastVersionCheck(TfmMain &m, const BatchCommand &cmd, BatchRunState &run)
{
    bool passed = false;
    try {
        passed = preveriZadnjoVerzijo(m, cmd.p1 + QLatin1Char(','));
    } catch (const db::EOracleError &e) {
        throw BatchError(e.Message());
    }
    if (passed)
        return;
    if (!run.hosting) {
        run.importFailed = false;
        run.linesRan = true;
    }
    const QString file = errorFileName();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(toAnsi(cmd.p1 + QStringLiteral("\r\n"))) < 0 || !f.flush())
        throw BatchError(QStringLiteral("Cannot create file ") + file + QStringLiteral(". ") + f.errorString());
    note(QStringLiteral("command line %1: LASTVERSIONCHECK %2 failed; the remaining lines are skipped")
             .arg(cmd.lineNo)
             .arg(cmd.p1));
    run.stop = true;
}

int TBatchCommands::zazeniProces(const QString &command)
{
    const QString startError = QStringLiteral("Ne morem štartati procesa. \r\n\r\n") + command;
    QStringList args = QProcess::splitCommand(command);
    if (args.isEmpty())
        throw BatchError(startError);
    QString program = args.takeFirst();
    if (program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\')))
        program = resolvePath(program);

    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    p.start();
    if (!p.waitForStarted(-1))
        throw BatchError(startError);
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    // The loop also ends when the program quits: let the loader finish its work.
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(-1))
        throw BatchError(QStringLiteral("Dostop do procesa onemogočen."));
    if (p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

void TBatchCommands::import(TfmMain &m, const BatchCommand &cmd, BatchRunState &run)
{
    const QString command = m.currLoader + QLatin1Char(' ') + cmd.p1AsWritten;
    const int code = zazeniProces(command);
    if (!run.hosting)
        run.importFailed = code != 0;
    if (code != 0) {
        note(QStringLiteral("command line %1: the loader ended with %2: %3").arg(cmd.lineNo).arg(code).arg(command));
        m.sporociloNapaka(QStringLiteral("NAPAČEN LOAD UKAZ: ") + command);
    }
}

void TBatchCommands::orodje(TfmMain &m, const BatchCommand &cmdIn, BatchRunState &run)
{
    BatchCommand cmd = cmdIn;
    const QString &k = cmd.keyword;
    if (run.hosting) {
        if (k == QLatin1String("COMPARE") || k == QLatin1String("CHECK_TABLES") || k == QLatin1String("SHOWLOG"))
            return;
        if (k == QLatin1String("SCRIPT")) {
            qlonglong stored = 0;
            try {
                db::TOracleQuery q(m.osOracle);
                q.SQL = QStringLiteral("select count(*)  stevilo\nfrom vesk_util.vesk_exs\n"
                                       "where script_name=:skripta and script_owner=:upor");
                bindString(q, QStringLiteral("skripta"), cmd.p1);
                bindString(q, QStringLiteral("upor"), m.connUser);
                q.Execute();
                stored = q.Eof() ? 0 : q.FieldAsInteger(0);
            } catch (const db::EOracleError &e) {
                throw BatchError(e.Message());
            }
            if (stored > 0)
                return;
        }
        if (k == QLatin1String("GRANT")) {
            cmd.p2 = prejemnikVInstalaciji(cmd.p1, cmd.p2);
            if (cmd.p2 != cmdIn.p2)
                cmd.p2AsWritten = cmd.p2;
        }
    }
    if (k == QLatin1String("ERRORS")) {
        cmd.p1 = lastnikNapak(m, cmd.p1, run.hosting);
        cmd.p1AsWritten = cmd.p1;
    }
    const BatchKeywordHandler *handler = findBatchKeyword(k);
    if (!handler || !*handler) {
        note(QStringLiteral("command line %1: %2: this build has no tool window for it; skipped").arg(cmd.lineNo).arg(k));
        return;
    }
    if (k == QLatin1String("SCRIPT"))
        m.currentScript = cmd.p1;
    else if (k == QLatin1String("VERSION"))
        m.VersionOK = false;
    (*handler)(m, cmd, run);
}

// --- hosted installations ---

void TBatchCommands::shraniMUStatus(TfmMain &m, int userIndex, const QString &status)
{
    db::TOracleQuery q(m.osOracle);
    q.SQL = QStringLiteral("update vesk_util.vesk_instalations\n"
                           "set  lastScriptStatus=:status, lastScriptDate=to_date(:datum,'DD.MM.YYYY HH24:MI:SS')\n"
                           "where userIndex=:upor");
    bindString(q, QStringLiteral("status"), status);
    bindString(q, QStringLiteral("datum"), datumStatusa(QDateTime::currentDateTime()));
    q.DeclareVariable(QStringLiteral("upor"), db::otInteger);
    q.SetVariable(QStringLiteral("upor"), userIndex);
    q.Execute();
    m.osOracle->Commit();
}

void TBatchCommands::IzvediCeloSkriptoVecUserjev(TfmMain &m, BatchRunState &run)
{
    run.hosting = true;
    if (!pripravljenNaTek(m))
        return;
    if (!m.osOracle->Connected() || m.runParamType.isEmpty())
        return;
    QString missing;
    const QStringList lines = ukaziZagona(m, &missing);
    if (!missing.isEmpty())
        throw BatchError(QStringLiteral("File not found: ") + missing);
    try {
        izvediVrstice(m, lines, run);
    } catch (...) {
        m.takeLargeRBOffline();
        throw;
    }
    m.takeLargeRBOffline();
}

void TBatchCommands::IzvediVecUserjev(TfmMain &m, const QStringList &)
{
    if (!m.osOracle->Connected() || m.runParamType.isEmpty())
        return;
    // A missing command file runs nothing, so no installation gets a status.
    QString missing;
    ukaziZagona(m, &missing);
    if (!missing.isEmpty()) {
        const QString text = QStringLiteral("File not found: ") + missing;
        note(text);
        m.sporociloNapaka(text);
        endSupervisedRun(kExitNoCommands, text);
        return;
    }

    constexpr int kMaxInstallations = 500;
    QVector<HostedInstallation> list;
    int skipped = 0;
    try {
        db::TOracleQuery q(m.osOracle);
        q.SQL = QStringLiteral("select * from VESK_UTIL.VESK_INSTALATIONS order by userIndex");
        q.Execute();
        for (; !q.Eof(); q.Next()) {
            if (list.size() >= kMaxInstallations) {
                ++skipped;
                continue;
            }
            list.push_back(hostedInstallationRow(q));
        }
    } catch (const db::EOracleError &e) {
        note(e.Message());
        m.sporociloNapaka(e.Message());
        return;
    }
    if (skipped > 0)
        note(QStringLiteral("%1 hosted installations beyond the first %2 are not run").arg(skipped).arg(kMaxInstallations));

    for (const HostedInstallation &inst : std::as_const(list)) {
        m.workAs(inst);
        const QString keptUser = m.connUser, keptServer = m.connServer;
        const QString keptPassword = m.connPassword, keptPasswordUtil = m.connPasswordUtil;
        const bool keptAuto = m.pAutoG;
        // The logon values of before the loop come back however this installation ends.
        const auto restore = qScopeGuard([&] {
            m.connUser = keptUser;
            m.connServer = keptServer;
            m.connPassword = keptPassword;
            m.connPasswordUtil = keptPasswordUtil;
            m.pAutoG = keptAuto;
        });
        m.connServer = inst.instance;
        uporabnikInstalacije(m);
        m.pAutoG = true;
        m.tbConnectClick();
        if (m.terminating())
            return;
        // A supervised run that ended at this login runs no further installation.
        if (supervisedRunEnded())
            return;
        std::optional<QString> failure;
        bool cutShort = false;
        if (m.osOracle->Connected()) {
            m.pExecuteScriptNapaka = false;
            BatchRunState run;
            run.hosting = true;
            run.installation = inst.userIndex;
            try {
                IzvediCeloSkriptoVecUserjev(m, run);
                if (m.terminating())
                    return;
            } catch (const std::exception &e) {
                failure = db::errorText(e);
                // What the failed step left open is not stamped in with the status.
                try {
                    m.osOracle->Rollback();
                } catch (const std::exception &) {
                    // A lost session has nothing left to roll back.
                }
            }
            // A step that ended a supervised run cut this installation's lines short.
            cutShort = supervisedRunEnded();
            const bool failed = failure || cutShort || m.pExecuteScriptNapaka || run.failed;
            if (!run.failure.isEmpty())
                note(QStringLiteral("installation %1: %2").arg(inst.userIndex).arg(run.failure));
            try {
                shraniMUStatus(m, inst.userIndex, failed ? QStringLiteral("E") : QStringLiteral("X"));
            } catch (const std::exception &e) {
                if (!failure)
                    failure = db::errorText(e);
            }
        }
        if (failure) {
            note(*failure);
            m.sporociloNapaka(*failure);
            endSupervisedRun(kExitStepFailed, *failure);
            return;
        }
        if (cutShort) {
            note(QStringLiteral("installation %1: the run ended before its last line; no further installation is run")
                     .arg(inst.userIndex));
            return;
        }
    }
    // Hosting mode stays open after its run; a supervised run ends.
    endSupervisedRun(kExitOk, QStringLiteral("the hosted installations have run"));
}

} // namespace vesk
