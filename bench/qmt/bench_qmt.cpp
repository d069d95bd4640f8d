// bench_qmt [rows] : rows per second of the structure-driven prepare (table ->
// DBF set) and refresh (DBF set -> a second database holding half the rows, a
// tenth of those changed), beside ogr2ogr converting the same table between
// the SQLite file of the local database and a DBF (Debian package gdal-bin).
#include "Dodatki.h"
#include "db/oracle.h"
#include "general.h"
#include "qmtContext.h"
#include "qmtStartup.h"
#include "server/local/demo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

using namespace vesk;

namespace {

void exec(db::TOracleSession &s, const QString &sql)
{
    db::TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
}

void logOn(db::TOracleSession &s, const QString &folder)
{
    s.LogonUsername = QStringLiteral("TLVR");
    s.LogonPassword = QStringLiteral("TLVR");
    s.LogonDatabase = folder;
    s.LogOn();
}

// Rows 1..n, those above `changedFrom` with another description.
void fill(const QString &folder, int n, int changedFrom)
{
    db::TOracleSession s;
    logOn(s, folder);
    exec(s, QStringLiteral("create table ka100x (sifra100 number(10), code_100 varchar2(10), opis_100 varchar2(40), "
                           "cena_100 number(10,2), datumipl date)"));
    exec(s, QStringLiteral("create unique index ka100x_code on ka100x (code_100)"));
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("insert into ka100x values (:s, :c, :o, :p, to_date(:d,'DD.MM.YYYY HH24:MI:SS'))");
    q.DeclareVariable(QStringLiteral("s"), db::otInteger);
    q.DeclareVariable(QStringLiteral("c"), db::otString);
    q.DeclareVariable(QStringLiteral("o"), db::otString);
    q.DeclareVariable(QStringLiteral("p"), db::otFloat);
    q.DeclareVariable(QStringLiteral("d"), db::otString);
    for (int i = 1; i <= n; ++i) {
        q.SetVariable(QStringLiteral("s"), qlonglong(i));
        q.SetVariable(QStringLiteral("c"), QStringLiteral("C%1").arg(i, 8, 10, QLatin1Char('0')));
        q.SetVariable(QStringLiteral("o"), (i > changedFrom ? QStringLiteral("staro %1") : QStringLiteral("opis številka %1")).arg(i));
        q.SetVariable(QStringLiteral("p"), i * 1.25 - 5000);
        q.SetVariable(QStringLiteral("d"), QStringLiteral("01.02.2024 10:%1:%2").arg(i / 60 % 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
        q.Execute();
    }
    s.Commit();
}

double timed(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

void line(const char *what, int rows, double seconds)
{
    std::printf("%-44s %8d rows %8.2f s %10.0f rows/s\n", what, rows, seconds, rows / seconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("SRC")), dst = tmp.filePath(QStringLiteral("DST"));
    const QString save = tmp.filePath(QStringLiteral("save")) + QLatin1Char('/');
    QDir().mkpath(save);
    setMsgBoxResponder([](const MsgBoxRequest &r) {
        std::fprintf(stderr, "message: %s\n", r.text.toUtf8().constData());
        return int(mrYes);
    });

    server::createDemoDatabase(src);
    server::createDemoDatabase(dst);
    std::printf("filling %d rows ...\n", n);
    fill(src, n, n);
    // The target holds the first half; a tenth of all rows differ there.
    fill(dst, n / 2, n / 2 - n / 10);

    db::TOracleSession session;
    QmtState st;
    TransferCallbacks ui;
    QmtContext c(session, st, ui);
    st.currSaveDir = save;
    st.currDirLog = save;
    st.pAutomatika = true;
    const QStringList structure{
        "TABELA=TLVR.KA100X", "KLJUC=CODE_100 VARCHAR2",
        "AUTO=SIFRA100 select max(sifra100)+1 naslednji from tlvr.ka100x", "STRUKTURA",
        "CODE_100,,VARCHAR2,10,,,,", "OPIS_100,U,VARCHAR2,40,,,,", "CENA_100,U,NUMBER,11,2,,,",
        "DATUMIPL,U,DATE,19,,,,"};
    saveTextLines(save + QStringLiteral("KA100X.str"), structure);

    prijava(c, QStringLiteral("TLVR"), QStringLiteral("TLVR"), src);
    st.currUser = QStringLiteral("TLVR");
    preberiStrukturo(c, save + QStringLiteral("KA100X.str"));
    QVector<tipDBFStruktura> fields{{"POPRAVI", "C", 1, 0}};
    for (int i = 0; i < st.str.columnCount(); ++i) {
        const tipKolone &k = st.str.aKolone[std::size_t(i)];
        QString t = k.tipPolja;
        int len = k.dolzina, dec = k.decMest;
        prirediTip(t, len, dec);
        fields.push_back({k.imePolja, t, len, dec});
    }
    createDbfFromStructure(c, save + QStringLiteral("KA100X"), fields);

    int prepared = 0;
    GeneralPrepareOptions po;
    po.structureFile = save + QStringLiteral("KA100X.str");
    po.filter = QStringLiteral("order by code_100");
    double tp = timed([&] { prepared = prepareGeneralTable(c, po); });
    line("prepare (table -> DBF set)", prepared, tp);

    prijava(c, QStringLiteral("TLVR"), QStringLiteral("TLVR"), dst);
    preberiStrukturo(c, save + QStringLiteral("KA100X.str"));
    GeneralRefreshResult r;
    GeneralRefreshOptions ro;
    ro.structureFile = save + QStringLiteral("KA100X.str");
    double tr = timed([&] { r = osveziSplosno(c, ro); });
    line("refresh (DBF set -> second database)", r.stevec, tr);
    std::printf("  new %d, changed %d, inserted %d, updated %d, errors %d\n", r.novih, r.popr, r.insert, r.update,
                r.napak);

    const QString ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    if (ogr.isEmpty()) {
        std::printf("ogr2ogr not found (apt-get install gdal-bin): no peer figures\n");
        return 0;
    }
    const QString out = tmp.filePath(QStringLiteral("ogr"));
    QDir().mkpath(out);
    auto run = [&](const QStringList &args) {
        QProcess p;
        p.start(ogr, args);
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            std::fprintf(stderr, "ogr2ogr: %s\n", p.readAllStandardError().constData());
    };
    double to = timed([&] {
        run({QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), out + QStringLiteral("/ka100x.dbf"),
             src + QStringLiteral("/TLVR.db"), QStringLiteral("KA100X")});
    });
    line("ogr2ogr SQLite -> DBF", n, to);
    double tb = timed([&] {
        run({QStringLiteral("-f"), QStringLiteral("SQLite"), out + QStringLiteral("/back.sqlite"),
             out + QStringLiteral("/ka100x.dbf")});
    });
    line("ogr2ogr DBF -> SQLite (new file)", n, tb);
    return 0;
}
