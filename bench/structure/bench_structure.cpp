// bench_structure [folder] [runs]: two local databases with 500 tables of 20
// columns in TLVR (the second with 25 changed columns, 5 tables fewer and 5
// more), the structure dump of each (GETALLSTRUCTURE + GETFROMTABLE until
// "NULL", written as ".sfg"), then the comparison of the two files (read and
// compared) against `diff` of the same files. Prints medians and the ratio;
// leaves ref.sfg and cur.sfg in the folder for farm-bench.
#include "admin/structure/structureDump.h"
#include "db/local/local.h"
#include "db/oracle.h"
#include "server/local/demo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vesk;

namespace {

constexpr int kTables = 500, kColumns = 20;

std::unique_ptr<db::TOracleSession> logon(const QString &folder)
{
    auto s = std::make_unique<db::TOracleSession>();
    s->LogonUsername = QStringLiteral("TLVR");
    s->LogonPassword = QString::fromLatin1(server::kTlvrPassword);
    s->LogonDatabase = folder;
    s->LogOn();
    return s;
}

void exec(db::TOracleSession &s, const QString &sql)
{
    db::TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
}

// The schema; `changed` alters every 20th table's fifth column and swaps the last five tables for five others.
void makeDatabase(const QString &folder, bool changed)
{
    QDir(folder).removeRecursively();
    db::local::createDatabase(folder, {{QStringLiteral("TLVR"), QString::fromLatin1(server::kTlvrPassword), false},
                                       {QStringLiteral("VESK_UTIL"), QString::fromLatin1(server::kVeskUtilPassword), false}});
    auto s = logon(folder);
    for (int t = 0; t < kTables; ++t) {
        const bool swapped = changed && t >= kTables - 5;
        const QString name = QStringLiteral("BT%1%2").arg(swapped ? QStringLiteral("X") : QString()).arg(t, 4, 10, QLatin1Char('0'));
        QStringList cols{QStringLiteral("ID number(10) not null")};
        for (int c = 1; c < kColumns; ++c) {
            const bool alter = changed && c == 5 && t % 20 == 0;
            cols << (c % 2 ? QStringLiteral("C%1 varchar2(%2)").arg(c).arg(alter ? 41 : 40)
                           : QStringLiteral("C%1 number(%2)").arg(c).arg(alter ? 9 : 8));
        }
        cols << QStringLiteral("constraint %1_PK primary key (ID)").arg(name);
        exec(*s, QStringLiteral("create table %1 (%2)").arg(name, cols.join(QStringLiteral(", "))));
        exec(*s, QStringLiteral("create index %1_I1 on %1 (C1, C2)").arg(name));
    }
    s->Commit();
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    server::registerLocalServerObjects();
    QTemporaryDir tmp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QDir().mkpath(folder);
    const QString ref = QDir(folder).filePath(QStringLiteral("ref.sfg")), cur = QDir(folder).filePath(QStringLiteral("cur.sfg"));

    QElapsedTimer t;
    std::vector<qint64> dumps;
    for (const auto &[db, file, changed] : {std::tuple{QStringLiteral("REF"), ref, false}, std::tuple{QStringLiteral("CUR"), cur, true}}) {
        const QString where = QDir(folder).filePath(db);
        makeDatabase(where, changed);
        auto s = logon(where);
        for (int i = 0; i < runs; ++i) {
            t.start();
            const QStringList lines = admin::dumpStructure(*s, QStringLiteral("TLVR"), QStringLiteral("%"), QStringLiteral("TABLE"));
            admin::writeTextLines(file, lines);
            dumps.push_back(t.elapsed());
        }
    }
    std::printf("dump of %d tables x %d columns: median %.3f s (min %.3f) over %zu dumps\n", kTables, kColumns,
                median(dumps) / 1000.0, *std::min_element(dumps.begin(), dumps.end()) / 1000.0, dumps.size());

    std::vector<qint64> ours, peer;
    size_t found = 0;
    for (int i = 0; i < std::max(runs, 11); ++i) {
        t.start();
        const auto out = admin::compareStructures(admin::readStructureFile(ref), admin::readStructureFile(cur));
        ours.push_back(t.nsecsElapsed() / 1000);
        found = out.differences.size();
        QProcess diff;
        t.start();
        diff.start(QStringLiteral("diff"), {ref, cur});
        diff.waitForFinished(-1);
        peer.push_back(t.nsecsElapsed() / 1000);
    }
    std::printf("compare (read both files and compare): median %.2f ms, %zu differences\n", median(ours) / 1000.0, found);
    std::printf("diff of the same files (a process): median %.2f ms\n", median(peer) / 1000.0);
    std::printf("ratio compare / diff: %.2f\n", double(median(ours)) / double(median(peer)));
    return 0;
}
