// bench_scripts [statements]
// Stores a script of inserts and DDL (one CREATE TABLE per 100 statements)
// into VESK_UTIL.VESK_EXS and executes it, as the script window does, on a
// fresh demo database; then the sqlite3 shell does the same work on plain
// SQLite files with the local database's journal settings (WAL,
// synchronous=normal): the store rows in a second file attached to the first,
// one insert and commit per row; then the list of rows to run, and per
// statement the statement, its status UPDATE in the second file and a COMMIT.
// Prints the times of both and their ratios.
//
// For timing whole processes side by side:
//   bench_scripts prepare N DIR   fills DIR with both starting states
//   bench_scripts ours DIR        executes the stored script from a copy of DIR's demo database
//   bench_scripts shell DIR       runs the shell's statements on a copy of DIR's plain files
#include "db/oracle.h"
#include "devtools/scripts/scriptStore.h"
#include "server/local/demo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace vesk;

namespace {

const QByteArray kPragmas = "pragma journal_mode=wal;\npragma synchronous=normal;\n";

QStringList statements(int n)
{
    QStringList out;
    int table = 0;
    for (int i = 0; i < n; ++i) {
        if (i % 100 == 0)
            out << QStringLiteral("create table bench_t%1 (id number, name varchar2(30), amount number)").arg(++table);
        else
            out << QStringLiteral("insert into bench_t%1 values (%2, 'row %2', %3)").arg(table).arg(i).arg(i * 7 % 1000);
    }
    return out;
}

// Runs the shell on `db` with `sqlFile` as its input; seconds, -1 on failure.
double sqliteShell(const QString &db, const QString &sqlFile)
{
    QProcess p;
    p.setStandardInputFile(sqlFile);
    QElapsedTimer t;
    t.start();
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

// The shell's input files in `dir`: store.sql creates the store in the file
// store.db and inserts its rows; exec.sql lists the rows to run and runs them.
void writeShellInput(const QString &dir, const QStringList &stmts)
{
    const QByteArray attach = "attach database 'store.db' as util;\n";
    QFile g(dir + QStringLiteral("/store.sql"));
    g.open(QIODevice::WriteOnly);
    g.write(kPragmas + attach + "pragma util.journal_mode=wal;\npragma util.synchronous=normal;\n");
    g.write("create table util.exs (script_name text not null, script_counter integer not null, script_stat text, "
            "script_cont text, script_err text, script_owner text, script_date real);\n"
            "create index util.exs1 on exs(script_name, script_counter);\n");
    for (int i = 0; i < stmts.size(); ++i) {
        QString v = stmts[i];
        v.replace(QLatin1Char('\''), QLatin1String("''"));
        g.write(QStringLiteral("insert into util.exs values ('BENCH', %1, 'N', '%2', null, 'TLVR', julianday('now'));\n")
                    .arg(i + 1)
                    .arg(v)
                    .toUtf8());
    }
    QFile f(dir + QStringLiteral("/exec.sql"));
    f.open(QIODevice::WriteOnly);
    f.write(kPragmas + attach + "pragma util.synchronous=normal;\n");
    f.write("select count(*) from util.exs where script_name = 'BENCH' and script_stat = 'N';\n"
            "select exs.*, exs.rowid from util.exs where script_name = 'BENCH' and script_stat = 'N' "
            "order by script_counter;\n");
    for (int i = 0; i < stmts.size(); ++i)
        f.write(QStringLiteral("begin;\n%1;\nupdate util.exs set script_stat = 'X', script_err = null where rowid = %2;\n"
                               "commit;\n")
                    .arg(stmts[i])
                    .arg(i + 1)
                    .toUtf8());
}

struct Session {
    db::TOracleSession s;
    devtools::ExsOptions o;
    explicit Session(const QString &folder)
    {
        s.LogonUsername = QStringLiteral("TLVR");
        s.LogonPassword = QString::fromLatin1(server::kTlvrPassword);
        s.LogonDatabase = folder;
        s.LogOn();
        o.connUser = QStringLiteral("TLVR");
        o.scriptDateOwner = devtools::ScriptStore::detectDateOwner(s);
    }
};

// Stores the script; seconds, -1 on failure.
double storeScript(Session &session, const QStringList &stmts)
{
    QString script;
    for (const QString &st : stmts)
        script += st + QStringLiteral("\r\n/\r\n");
    devtools::ScriptStore store(session.s, session.o);
    QElapsedTimer t;
    t.start();
    const devtools::CutResult cut = store.store(QStringLiteral("BENCH"), script);
    if (cut.failed || cut.stored != stmts.size()) {
        std::fprintf(stderr, "store failed: %s\n", qPrintable(cut.error));
        return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

// Executes the stored script; seconds, -1 on failure.
double executeScript(Session &session, int n)
{
    devtools::ScriptStore store(session.s, session.o);
    devtools::ScriptExecutor exec(session.s, session.o);
    devtools::RunHooks hooks;
    hooks.breakOnError = true;
    QElapsedTimer t;
    t.start();
    const devtools::RunResult run = devtools::runAll(store, exec, QStringLiteral("BENCH"), QString(), QString(), hooks);
    if (run.errors || run.executed != n) {
        std::fprintf(stderr, "run failed after %d statements\n", run.executed);
        return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

// Copies the files of folder `from` into a fresh folder `to`.
void copyFolder(const QString &from, const QString &to, const QStringList &only = {})
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files))
        if (only.isEmpty() || only.contains(f))
            QFile::copy(from + QLatin1Char('/') + f, to + QLatin1Char('/') + f);
}

int sideBySide(const QString &dirName, const QString &mode, int n)
{
    const QString template_ = dirName + QStringLiteral("/DEMO");
    if (mode == QLatin1String("prepare")) {
        server::createDemoDatabase(template_);
        const QStringList stmts = statements(n);
        {
            Session session(template_);
            if (storeScript(session, stmts) < 0)
                return 1;
        }
        writeShellInput(dirName, stmts);
        QFile::remove(dirName + QStringLiteral("/plain.db"));
        QFile::remove(dirName + QStringLiteral("/store.db"));
        QDir::setCurrent(dirName);
        return sqliteShell(QStringLiteral("plain.db"), QStringLiteral("store.sql")) < 0 ? 1 : 0;
    }
    if (mode == QLatin1String("ours")) {
        const QString run = dirName + QStringLiteral("/run-ours/DEMO");
        copyFolder(template_, run);
        Session session(run);
        const double s = executeScript(session, devtools::ScriptStore(session.s, session.o).countRows(QStringLiteral("BENCH")));
        std::printf("executor: %.3f s\n", s);
        return s < 0 ? 1 : 0;
    }
    if (mode == QLatin1String("shell")) {
        const QString run = dirName + QStringLiteral("/run-shell");
        copyFolder(dirName, run, {QStringLiteral("plain.db"), QStringLiteral("store.db"), QStringLiteral("exec.sql")});
        QDir::setCurrent(run);
        const double s = sqliteShell(QStringLiteral("plain.db"), QStringLiteral("exec.sql"));
        std::printf("sqlite3 shell: %.3f s\n", s);
        return s < 0 ? 1 : 0;
    }
    std::fprintf(stderr, "usage: bench_scripts [statements] | prepare N DIR | ours DIR | shell DIR\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (first == QLatin1String("prepare") && argc > 3)
        return sideBySide(QString::fromLocal8Bit(argv[3]), first, std::atoi(argv[2]));
    if (argc > 2)
        return sideBySide(QString::fromLocal8Bit(argv[2]), first, 0);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (n <= 0)
        return sideBySide(QString(), first, 0);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("DEMO"));
    server::createDemoDatabase(folder);
    const QStringList stmts = statements(n);
    double storeSec, execSec;
    {
        Session session(folder);
        storeSec = storeScript(session, stmts);
        execSec = storeSec < 0 ? -1 : executeScript(session, n);
        if (execSec < 0)
            return 1;
    }

    writeShellInput(dir.path(), stmts);
    QDir::setCurrent(dir.path());
    const double shellStore = sqliteShell(QStringLiteral("plain.db"), QStringLiteral("store.sql"));
    const double shellExec = sqliteShell(QStringLiteral("plain.db"), QStringLiteral("exec.sql"));
    if (shellStore < 0 || shellExec < 0)
        return 1;

    std::printf("%d statements (%d CREATE TABLE, the rest INSERT)\n", n, (n + 99) / 100);
    std::printf("store   : %8.3f s  %9.0f statements/s   sqlite3 shell %8.3f s  %9.0f rows/s   ratio %.2f\n", storeSec,
                n / storeSec, shellStore, n / shellStore, storeSec / shellStore);
    std::printf("execute : %8.3f s  %9.0f statements/s   sqlite3 shell %8.3f s  %9.0f statements/s   ratio %.2f\n",
                execSec, n / execSec, shellExec, n / shellExec, execSec / shellExec);
    return 0;
}
