// bench_server [runs]: median times of createDemoDatabase and of a structure
// dump (GETALLSTRUCTURE + GETFROMTABLE until "NULL") of schema TLVR.
#include "db/oracle.h"
#include "server/local/demo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vesk;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QTemporaryDir dir;
    std::vector<qint64> create, dump;
    int lines = 0;
    for (int i = 0; i < runs; ++i) {
        const QString folder = dir.filePath(QStringLiteral("DEMO%1").arg(i));
        QElapsedTimer t;
        t.start();
        server::createDemoDatabase(folder);
        create.push_back(t.elapsed());

        db::TOracleSession s;
        s.LogonUsername = QStringLiteral("VESK_UTIL");
        s.LogonPassword = QString::fromLatin1(server::kVeskUtilPassword);
        s.LogonDatabase = folder;
        s.LogOn();
        db::TOraclePackage p(&s);
        p.PackageName = QStringLiteral("VESK_UTIL.PCKSTRUKTURE");
        t.restart();
        p.CallProcedure(QStringLiteral("GETALLSTRUCTURE"), {QStringLiteral("TLVR"), QStringLiteral("%"), QString()});
        lines = 0;
        while (p.CallStringFunction(QStringLiteral("GETFROMTABLE")) != QLatin1String("NULL"))
            ++lines;
        dump.push_back(t.elapsed());
    }
    std::sort(create.begin(), create.end());
    std::sort(dump.begin(), dump.end());
    std::printf("createDemoDatabase: median %lld ms (min %lld, max %lld) over %d runs\n", create[create.size() / 2],
                create.front(), create.back(), runs);
    std::printf("structure dump of TLVR (%d lines): median %lld ms (min %lld, max %lld)\n", lines, dump[dump.size() / 2],
                dump.front(), dump.back());
    return 0;
}
