// bench_scripts [statements]
// Stores a script of inserts and DDL (one CREATE TABLE per 100 statements)
// into VESK_UTIL.VESK_EXS and executes it, as the script window does (a
// commit per stored row and per recorded status), on a fresh demo database;
// then runs the same statements, and the same number of store rows, with the
// sqlite3 shell on a plain SQLite file (autocommit: one transaction each,
// with the local database's journal settings: WAL, synchronous=normal).
// Prints statements per second for each.
#include "db/oracle.h"
#include "devtools/scripts/scriptStore.h"
#include "server/local/demo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace vesk;

namespace {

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

double sqliteShell(const QString &db, const QString &sqlFile)
{
    QProcess p;
    p.setStandardInputFile(sqlFile);
    QElapsedTimer t;
    t.start();
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("sqlite3"), {db});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("DEMO"));
    server::createDemoDatabase(folder);

    db::TOracleSession s;
    s.LogonUsername = QStringLiteral("TLVR");
    s.LogonPassword = QString::fromLatin1(server::kTlvrPassword);
    s.LogonDatabase = folder;
    s.LogOn();

    const QStringList stmts = statements(n);
    QString script;
    for (const QString &st : stmts)
        script += st + QStringLiteral("\r\n/\r\n");

    devtools::ExsOptions o;
    o.connUser = QStringLiteral("TLVR");
    o.scriptDateOwner = devtools::ScriptStore::detectDateOwner(s);
    devtools::ScriptStore store(s, o);
    QElapsedTimer t;
    t.start();
    const devtools::CutResult cut = store.store(QStringLiteral("BENCH"), script);
    const double storeSec = t.nsecsElapsed() / 1e9;
    if (cut.failed || cut.stored != n) {
        std::fprintf(stderr, "store failed: %s\n", qPrintable(cut.error));
        return 1;
    }

    devtools::ScriptExecutor exec(s, o);
    devtools::RunHooks hooks;
    hooks.breakOnError = true;
    t.restart();
    const devtools::RunResult run = devtools::runAll(store, exec, QStringLiteral("BENCH"), QString(), QString(), hooks);
    const double execSec = t.nsecsElapsed() / 1e9;
    if (run.errors || run.executed != n) {
        std::fprintf(stderr, "run failed after %d statements\n", run.executed);
        return 1;
    }

    // The sqlite3 shell: the same statements, and the same number of store rows.
    const QString plain = dir.filePath(QStringLiteral("plain.db"));
    const QString execSql = dir.filePath(QStringLiteral("exec.sql"));
    const QString storeSql = dir.filePath(QStringLiteral("store.sql"));
    {
        // The shell runs with the journal settings of the local database.
        const QByteArray pragmas = "pragma journal_mode=wal;\npragma synchronous=normal;\n";
        QFile f(execSql);
        f.open(QIODevice::WriteOnly);
        f.write(pragmas);
        for (const QString &st : stmts)
            f.write((st + QStringLiteral(";\n")).toUtf8());
        QFile g(storeSql);
        g.open(QIODevice::WriteOnly);
        g.write(pragmas);
        g.write("create table exs (script_name text not null, script_counter integer not null, script_stat text, "
                "script_cont text, script_err text, script_owner text, script_date text);\n"
                "create index exs1 on exs(script_name, script_counter);\n");
        for (int i = 0; i < stmts.size(); ++i) {
            QString v = stmts[i];
            v.replace(QLatin1Char('\''), QLatin1String("''"));
            g.write(QStringLiteral("insert into exs values ('BENCH', %1, 'N', '%2', null, 'TLVR', datetime('now'));\n")
                        .arg(i + 1)
                        .arg(v)
                        .toUtf8());
        }
    }
    const double shellStore = sqliteShell(plain, storeSql);
    const double shellExec = sqliteShell(plain, execSql);

    std::printf("%d statements (%d CREATE TABLE, the rest INSERT)\n", n, (n + 99) / 100);
    std::printf("store   : %8.3f s  %9.0f statements/s   sqlite3 shell %8.3f s  %9.0f rows/s   ratio %.2f\n", storeSec,
                n / storeSec, shellStore, n / shellStore, storeSec / shellStore);
    std::printf("execute : %8.3f s  %9.0f statements/s   sqlite3 shell %8.3f s  %9.0f statements/s   ratio %.2f\n",
                execSec, n / execSec, shellExec, n / shellExec, execSec / shellExec);
    return 0;
}
