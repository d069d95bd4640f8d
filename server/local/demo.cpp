/*
 * Builds the demo database and its warehouse, and keeps the list of built-in names registered with
 * the local database. createDemoDatabase drives the rest: it registers the built-ins, checks and
 * clears both folders, then logs on as one schema owner after another and runs that owner's
 * bundled scripts. The order matters, because grants need their objects, rows need their tables
 * and the link to the warehouse needs its folder. A SYSTEM session stays open throughout for the
 * grants, the public link and the log folder setting. The name list is shared by all callers and
 * guarded by one mutex.
 */
#include "server/local/demo.h"

#include "db/local/local.h"
#include "db/oracle.h"
#include "server/local/objects.h"
#include "server/local/script.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <mutex>

// Stands outside the namespaces because Q_INIT_RESOURCE declares an external function, which would
// get the wrong scope inside one.
static void initServerResources() { Q_INIT_RESOURCE(server); }

namespace vesk::server {

namespace {
// Guards the list in names(); it is not recursive, so no function may register a built-in while
// holding it.
std::mutex namesMutex;
// A function-local static exists from its first use, whatever the order of static initialisation.
QStringList &names() {
    static QStringList n;
    return n;
}
}

// The name is recorded after the registration, so one that throws leaves no entry in the list. The
// lock covers just the append.
void proc(const QString &name, int minArgs, int maxArgs, db::local::Procedure p, const QStringList &params) {
    db::local::registerProcedure(name, minArgs, maxArgs, std::move(p), params);
    std::lock_guard l(namesMutex);
    names() << name;
}

void func(const QString &name, int minArgs, int maxArgs, db::local::Function f, db::TOracleType type) {
    db::local::registerFunction(name, minArgs, maxArgs, std::move(f), type);
    std::lock_guard l(namesMutex);
    names() << name;
}

QStringList localServerObjectNames() {
    // Fills the list first, and before the lock is taken: proc and func lock the same mutex, so
    // the reverse order would deadlock.
    registerLocalServerObjects();
    std::lock_guard l(namesMutex);
    return names();
}

void registerLocalServerObjects() {
    static std::once_flag once;
    // Concurrent callers wait until the first has finished. If a registration throws, the flag
    // stays unset and the next call tries again.
    std::call_once(once, [] {
        initServerResources();
        registerTlvrObjects();
        registerUtilObjects();
        registerStructureObjects();
        registerOsnObjects();
    });
}

namespace {
// The caller owns the session, and its lifetime is the scope of the returned pointer. The database
// is given as a folder path, not as a service name.
std::unique_ptr<db::TOracleSession> logon(const QString &folder, const QString &user, const char *password) {
    auto s = std::make_unique<db::TOracleSession>();
    s->LogonUsername = user;
    s->LogonPassword = QString::fromLatin1(password);
    s->LogonDatabase = folder;
    s->LogOn();
    return s;
}
}

namespace {

// For example "local/demo_rows.sql" is read from ":/server/local/demo_rows.sql".
QString script(const char *name) { return scriptText(QStringLiteral(":/server/") + QLatin1String(name)); }

// The application's monthly logs on the server, for the log viewer: this
// month's and the two before it.
void writeServerLog(const QString &folder) {
    QDir().mkpath(folder);
    const QDate today = QDate::currentDate();
    // The index is the number of months back, and %1 stands for the day filled in below.
    const QStringList months = {
        QStringLiteral(
            "* %1 07:58:12/JNOVAK/PRIJAVA/2\r\n"
            "##Postaja AMBULANTA1, modul Ambulanta 7.0.1\r\n"
            "* %1 08:15:40/JNOVAK/IZPIS RAČUNA/75\r\n"
            "##Račun št. 2024-0157 za samoplačnika\r\n"
            "##Tiskalnik: HP LaserJet, kopij: 2\r\n"
            "* %1 09:02:03/MKOVAC/VNOS NAPOTNICE/14\r\n"
            "* %1 11:47:55/PZUPAN/BRISANJE ŠIFRE/3\r\n"
            "##Šifrant Z01, ključ 002 (Vzajemna zdravstvena zavarovalnica)\r\n"),
        QStringLiteral(
            "* 03 07:31:09/MKOVAC/PRIJAVA/1\r\n"
            "##Postaja SPREJEM2, modul Sprejem 7.0.1\r\n"
            "* %1 12:10:44/MKOVAC/ZAKLJUČEK MESECA/412\r\n"
            "##Obdelanih računov: 1318\r\n"),
        QStringLiteral(
            "* 14 10:05:27/PZUPAN/UVOZ ŠIFRANTA/58\r\n"
            "##Šifrant Z01, uvoženih ključev: 240\r\n"
            "* %1 15:42:00/JNOVAK/ODJAVA/0\r\n"),
    };
    // nextPiece decodes the log files with the same code page, so the two must change together.
    QStringEncoder enc("windows-1250");
    for (int back = 0; back < months.size(); ++back) {
        // addMonths clips the day to the target month: from 31 March one month back is the end of
        // February, not a day in March.
        const QDate month = today.addMonths(-back);
        // Past months take their last day, which keeps the entries in day order after the fixed
        // days 03 and 14. On 10 March 2025 the days are 10, 28 and 31, in LONG_202503.LOG,
        // LONG_202502.LOG and LONG_202501.LOG.
        const int day = back == 0 ? today.day() : month.daysInMonth();
        QFile f(QDir(folder).absoluteFilePath(serverLogName(QStringLiteral("LONG"), month.year(), month.month())));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(enc(months[back].arg(day, 2, 10, QLatin1Char('0'))));
    }
}

// Replace only a local database: never wipe a folder that holds anything else.
void replaceable(const QString &folder) {
    const QDir dir(folder);
    // A missing or empty folder passes. Hidden and system entries count as content, and catalog.db
    // is the mark of a local database.
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) &&
        !QFileInfo::exists(dir.filePath(QStringLiteral("catalog.db"))))
        throw db::EOracleError(20001, db::EOracleError::format(20001, QStringLiteral(
            "%1 is not empty and holds no local database; the demo database is not created there")
            .arg(QDir::toNativeSeparators(folder))));
}

// The grants of a script whose other statements the local database has no use
// for (creating a user that exists, public synonyms).
void runGrants(db::TOracleSession &s, const QString &text) {
    QStringList grants;
    // Matches "grant" in any case, followed by a space. Each kept statement is closed with a
    // semicolon again, so that the joined text is a script for runScript.
    for (const QString &statement : splitScript(text))
        if (statement.trimmed().startsWith(QLatin1String("grant "), Qt::CaseInsensitive))
            grants << statement + QStringLiteral(";");
    runScript(s, grants.join(QLatin1Char('\n')));
}

// The warehouse the cube console and the structure browser reach through the
// public link DORLIN: schema DORLIN with the cube load's process tables.
void createWarehouse(const QString &folder) {
    // The folder must be free by now; createDemoDatabase clears it beforehand.
    db::local::createDatabase(folder, {{QStringLiteral("DORLIN"), QString::fromLatin1(kDorlinPassword), false}});
    auto dorlin = logon(folder, QStringLiteral("DORLIN"), kDorlinPassword);
    runScript(*dorlin, script("local/demo_process.sql"));
    runScript(*dorlin, script("local/demo_dw.sql"));
}

} // namespace

// absolutePath drops a trailing slash, so "/data/demo/" gives "/data/demo_DW" and not a folder
// inside the demo's.
QString warehouseFolder(const QString &demoFolder) { return QDir(demoFolder).absolutePath() + QStringLiteral("_DW"); }

void createDemoDatabase(const QString &folder)
{
    registerLocalServerObjects();
    const QString warehouse = warehouseFolder(folder);
    // Both folders are checked before either is removed, so a refusal of the warehouse folder
    // leaves the demo folder untouched too.
    replaceable(folder);
    replaceable(warehouse);
    QDir(folder).removeRecursively();
    QDir(warehouse).removeRecursively();
    db::local::createDatabase(folder, {{QStringLiteral("TLVR"), QString::fromLatin1(kTlvrPassword), false},
                                       {QStringLiteral("ZENTOR"), QString::fromLatin1(kZentorPassword), false},
                                       {QStringLiteral("VESK_UTIL"), QString::fromLatin1(kVeskUtilPassword), false},
                                       {QStringLiteral("VESK_AUDIT"), QString::fromLatin1(kVeskAuditPassword), false},
                                       {QStringLiteral("SYSTEM"), QString::fromLatin1(kSystemPassword), true}});
    // The absolute path goes into the logons and the text of the link VESKAUDT, which then do not
    // depend on the current directory.
    const QString where = QDir(folder).absolutePath();
    auto dba = logon(where, QStringLiteral("SYSTEM"), kSystemPassword);
    runScript(*dba, script("oracle/instance.sql"));
    // createDatabase has already made the user VESK_UTIL, so just the grants of its script are
    // run.
    runGrants(*dba, script("oracle/vesk_util_user.sql"));
    {
        // The block ends this session before SYSTEM grants on the objects it created.
        auto util = logon(where, QStringLiteral("VESK_UTIL"), kVeskUtilPassword);
        runScript(*util, script("oracle/vesk_util_tables.sql"));
        runScript(*util, script("oracle/vesk_util_objects.sql"));
        runScript(*util, script("local/demo_util_rows.sql"));
        util->Commit();
    }
    runGrants(*dba, script("oracle/vesk_util_grants.sql"));
    createWarehouse(warehouse);
    db::TOracleQuery link(dba.get());
    // Both values go into one arg call, so a percent sign in the folder path is not taken for a
    // placeholder.
    link.SQL = QStringLiteral("create public database link DORLIN connect to DORLIN identified by %1 using '%2'")
                   .arg(QLatin1String(kDorlinPassword), warehouse);
    link.Execute();
    {
        auto tlvr = logon(where, QStringLiteral("TLVR"), kTlvrPassword);
        runScript(*tlvr, script("local/demo_tlvr.sql"));
        runScript(*tlvr, script("local/demo_process.sql"));
        runScript(*tlvr, script("oracle/tlvr_objects.sql"));
        runScript(*tlvr, script("oracle/dodelipravice.sql"));
        // the rows keep their own stamps and leave nothing for the audit server
        runScript(*tlvr, script("local/demo_rows.sql"));
        runScript(*tlvr, script("local/demo_triggers.sql"));
        // logFolder reads this parameter, so the log viewer's built-in opens the files that
        // writeServerLog puts here.
        const QString logs = serverFileFolder(where);
        db::TOracleQuery q(tlvr.get());
        q.SQL = QStringLiteral("update pr107par set val1_107 = :pot where attr_007 = 'LogDirPath'");
        q.DeclareVariable(QStringLiteral("pot"), db::otString);
        q.SetVariable(QStringLiteral("pot"), QDir::toNativeSeparators(logs));
        q.Execute();
        tlvr->Commit();
        writeServerLog(logs);
        // The server-file viewer reads the log folder through UTL_FILE by its path.
        db::TOracleQuery dir(dba.get());
        // The path is written relative to the database folder, here "vesklog".
        dir.SQL = QStringLiteral("alter system set utl_file_dir = '%1' scope = spfile").arg(QDir(where).relativeFilePath(logs));
        dir.Execute();
        // The audit host's link; the audit parameters stay empty, so the audit
        // host counts as not set up.
        q.SQL = QStringLiteral("create database link VESKAUDT connect to VESK_AUDIT identified by %1 using '%2'")
                    .arg(QLatin1String(kVeskAuditPassword), where);
        // Created in the TLVR session, so the link is private to TLVR, unlike DORLIN. It leads
        // back to this same database, as the user VESK_AUDIT.
        q.Execute();
    }
    {
        auto audit = logon(where, QStringLiteral("VESK_AUDIT"), kVeskAuditPassword);
        runScript(*audit, script("local/demo_audit.sql"));
    }
    {
        auto zentor = logon(where, QStringLiteral("ZENTOR"), kZentorPassword);
        // Run for this owner as well as for TLVR, since the DODELIPRAVICE built-in looks for the
        // procedure under each owner separately.
        runScript(*zentor, script("oracle/dodelipravice.sql"));
    }
}

} // namespace vesk::server
