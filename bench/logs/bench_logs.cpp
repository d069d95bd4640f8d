// bench_logs make DIR MB   creates the demo database in DIR with a log of MB megabytes (kind BIG)
// bench_logs server DIR    reads it as the log viewer does: TLVR.pckOsnUtil.VESK_showLog piece by piece
// bench_logs file DIR      the peer: reads the same file from disk into the same list
// Both print the entries and bytes they listed, which must agree; run the two
// under farm-bench (--vs) for the ratio.
#include "admin/logs/logText.h"
#include "admin/logs/serverFiles.h"
#include "db/oracle.h"
#include "server/local/demo.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <cstdio>

using namespace vesk;

namespace {

QString logFile(const QString &dir)
{
    const QDate d = QDate::currentDate();
    return QDir(dir).filePath(QStringLiteral("vesklog/BIG_%1%2.LOG").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0')));
}

void report(const logs::LogText &t)
{
    std::printf("%d entries, newest %s\n", t.count(), t.count() ? qPrintable(t.entry(0).user) : "-");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_logs make|server|file DIR [MB]\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]), dir = QString::fromLocal8Bit(argv[2]);
    if (mode == QLatin1String("make")) {
        server::createDemoDatabase(dir);
        const qint64 bytes = (argc > 3 ? atoll(argv[3]) : 100) << 20;
        QFile f(logFile(dir));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block;
        for (qint64 i = 0; f.size() < bytes; ++i) {
            block += "* 07 08:15:" + QByteArray::number(i % 60).rightJustified(2, '0') + "/USER" + QByteArray::number(i % 977) +
                     "/IZPIS RACUNA/" + QByteArray::number(i % 120) + "\r\n##Racun st. " + QByteArray::number(i) +
                     " za samoplacnika\r\n##Tiskalnik: HP LaserJet, kopij: 2\r\n";
            if (block.size() > (1 << 20)) {
                f.write(block);
                block.clear();
            }
        }
        f.write(block);
        return 0;
    }
    logs::LogText t;
    if (mode == QLatin1String("server")) {
        server::registerLocalServerObjects();
        db::TOracleSession s;
        s.LogonUsername = QStringLiteral("TLVR");
        s.LogonPassword = QString::fromLatin1(server::kTlvrPassword);
        s.LogonDatabase = dir;
        s.LogOn();
        const QDate d = QDate::currentDate();
        const logs::ServerLogRequest r{QString::number(d.year()), QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')),
                                       qEnvironmentVariable("KIND", QStringLiteral("BIG")), QString(), 0};
        if (logs::readServerLog(s, r, [&](const QString &p) { t.append(p); return true; }) != logs::ReadOutcome::Done) {
            std::fprintf(stderr, "not readable: %s\n", qPrintable(logs::logDirPath(s)));
            return 1;
        }
    } else {
        QFile f(logFile(dir));
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        QStringDecoder dec("windows-1250");
        while (!f.atEnd())
            t.append(dec(f.read(1 << 16)));
    }
    t.finish();
    report(t);
    return 0;
}
