// Run by hand: ./bench_grid_rows [rows]
// Memory of a fully fetched result held by a dataset (what the worksheet grid
// shows), in bytes per row, next to the result's size in the database file;
// and the time from Open to the first rows of the grid's model.
#include "db/local/local.h"
#include "db/qt/DataSetModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

using namespace vesk::db;

namespace {

long rssKb()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

qint64 folderBytes(const QString &path)
{
    qint64 n = 0;
    for (QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        n += QFileInfo(it.next()).size();
    return n;
}

void exec(TOracleSession &s, const QString &sql)
{
    TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("BENCH"));
    local::createDatabase(folder, {{QStringLiteral("U"), QStringLiteral("U"), true}});
    TOracleSession s;
    s.LogonUsername = s.LogonPassword = QStringLiteral("U");
    s.LogonDatabase = folder;
    s.LogOn();
    const qint64 emptyBytes = folderBytes(folder);
    // Ten columns: numbers, texts and a date, as a code list holds them.
    exec(s, QStringLiteral("create table big (id number(10), code varchar2(10), name varchar2(40), amount number(12,2), "
                           "qty number(8), created date, status varchar2(1), note varchar2(20), ref number(10), "
                           "rate number(8,4))"));
    exec(s, QStringLiteral("insert into big with n(i) as (select 1 from dual union all select i + 1 from n where i < %1) "
                           "select i, 'C' || (mod(i, 99991)), 'name of row ' || i, i / 7, mod(i, 1000), sysdate - (mod(i, 3650)), "
                           "case when mod(i, 2) = 0 then 'A' else 'B' end, 'note ' || (mod(i, 313)), i * 3, (mod(i, 97)) / 13 from n")
             .arg(rows));
    s.Commit();
    const double dbPerRow = double(folderBytes(folder) - emptyBytes) / rows;

    const long before = rssKb();
    QElapsedTimer t;
    t.start();
    {
        TOracleDataSet ds(&s);
        ds.SQL = QStringLiteral("select * from big");
        ds.QueryAllRecords = true;
        ds.Open();
        const double secs = t.nsecsElapsed() / 1e9;
        const long after = rssKb();
        std::printf("%d rows x %d columns fetched in %.2f s\n", ds.RecordCount(), ds.FieldCount(), secs);
        std::printf("held: %.0f B per row; in the database file: %.0f B per row; ratio %.2f\n",
                    (after - before) * 1024.0 / rows, dbPerRow, (after - before) * 1024.0 / rows / dbPerRow);
    }
    t.restart();
    TOracleDataSet lazy(&s);
    lazy.SQL = QStringLiteral("select * from big");
    lazy.QueryAllRecords = false;
    lazy.Open();
    DataSetModel m;
    m.setDataSet(&lazy);
    QString first;
    for (int r = 0; r < std::min(m.rowCount(), 50); ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            first += m.data(m.index(r, c)).toString();
    std::printf("first rows shown after %.1f ms (%d rows read)\n", t.nsecsElapsed() / 1e6, m.rowCount());
    return 0;
}
