// bench_qmt [rows[,rows] [runs]] : the structure-driven prepare (table -> DBF set) and
// refresh (DBF set -> a second database holding half the rows, a tenth of
// those changed), the refresh set against refresh_peer, a C program doing the
// same per-row protocol over shapelib and the SQLite C API on a copy of the
// same target; after each run the two target tables must hold the same rows.
// ogr2ogr (Debian package gdal-bin) converting the same table is printed as a
// second line: different work (no look-ups, one transaction).
// One side per process, for timing the pair from outside:
//   bench_qmt setup DIR [rows]      source, DBF set and the target's template
//   bench_qmt refresh DIR RUNDIR    the template copied to RUNDIR, then refreshed
//   refresh_peer DIR/save/KA100X.DBF DB RESULT   on a copy of DIR/TEMPLATE/TLVR.db
//   bench_qmt same DB1 DB2          exit 0 when the two tables hold the same rows
#include "Dodatki.h"
#include "db/oracle.h"
#include "general.h"
#include "qmtContext.h"
#include "qmtStartup.h"
#include "server/local/demo.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace vesk;

namespace {

// Measures a refresh from a DBF set against the external program refresh_peer and checks that both
// leave the same table. setUp writes a source database, a half-filled template and the DBF set;
// refresh works on a fresh copy of that template, the peer on a copy of its database file, and
// sameRows reads both results directly with SQLite. The steps hand data on through the folders
// SRC, TEMPLATE and save, so a set-up must come before a refresh, also when they run as separate
// processes. main either does one such step or loops over sizes and runs and prints the summary.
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
    // CODE_100 is the key named in kStructure and the sort column of sameRows; being unique, it
    // gives both tables one definite row order.
    exec(s, QStringLiteral("create unique index ka100x_code on ka100x (code_100)"));
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("insert into ka100x values (:s, :c, :o, :p, to_date(:d,'DD.MM.YYYY HH24:MI:SS'))");
    // Declared once before the loop; each row then changes just the values and executes the same
    // statement again.
    q.DeclareVariable(QStringLiteral("s"), db::otInteger);
    q.DeclareVariable(QStringLiteral("c"), db::otString);
    q.DeclareVariable(QStringLiteral("o"), db::otString);
    q.DeclareVariable(QStringLiteral("p"), db::otFloat);
    q.DeclareVariable(QStringLiteral("d"), db::otString);
    for (int i = 1; i <= n; ++i) {
        q.SetVariable(QStringLiteral("s"), qlonglong(i));
        // Padded with zeros to eight digits, so 42 becomes C00000042 and sorting by the text gives
        // the order of the numbers.
        q.SetVariable(QStringLiteral("c"), QStringLiteral("C%1").arg(i, 8, 10, QLatin1Char('0')));
        q.SetVariable(QStringLiteral("o"), (i > changedFrom ? QStringLiteral("staro %1") : QStringLiteral("opis številka %1")).arg(i));
        // Steps of 1.25 give prices with two decimals on both sides of zero: row 1 has -4998.75,
        // row 4000 has 0.
        q.SetVariable(QStringLiteral("p"), i * 1.25 - 5000);
        // Minutes and seconds come from the row number: row 3725 gives 62 % 60 = 2 minutes and 5
        // seconds, so 10:02:05. The times repeat after 3600 rows.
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


// Lines of the structure file, which setUp writes and both prepare and refresh read. SIFRA100 is
// missing from the column list because its value comes from the AUTO select, the highest number in
// the table plus one: with 1 to 50000 present the next is 50001.
const QStringList kStructure{
    "TABELA=TLVR.KA100X", "KLJUC=CODE_100 VARCHAR2",
    "AUTO=SIFRA100 select max(sifra100)+1 naslednji from tlvr.ka100x", "STRUKTURA",
    "CODE_100,,VARCHAR2,10,,,,", "OPIS_100,U,VARCHAR2,40,,,,", "CENA_100,U,NUMBER,11,2,,,",
    "DATUMIPL,U,DATE,19,,,,"};

// One logged-on side with its state. c is built from the three members above it, so they must stay
// declared before it; what the called functions store through c is read back from st, as setUp
// does with st.str. Callers pass save with its closing slash.
struct Run {
    db::TOracleSession session;
    QmtState st;
    TransferCallbacks ui;
    QmtContext c{session, st, ui};
    explicit Run(const QString &save)
    {
        st.currSaveDir = save;
        st.currDirLog = save;
        st.pAutomatika = true;
    }
};

// Answers each message box with Yes and copies its text to stderr, so that an unattended run does
// not stop to wait for a user. It has to be installed before the first call that may show a
// message.
void quietMessages()
{
    setMsgBoxResponder([](const MsgBoxRequest &r) {
        std::fprintf(stderr, "message: %s\n", r.text.toUtf8().constData());
        return int(mrYes);
    });
}

// Source filled and prepared into the DBF set in dir/save; dir/TEMPLATE holds
// the target before a refresh.
void setUp(const QString &dir, int n)
{
    const QString src = dir + QStringLiteral("/SRC"), tpl = dir + QStringLiteral("/TEMPLATE");
    const QString save = dir + QStringLiteral("/save/");
    // main calls this once per size in the same folder. Without removing the old databases,
    // creating the table again would meet the one from the previous size.
    QDir(src).removeRecursively();
    QDir(tpl).removeRecursively();
    QDir().mkpath(save);
    server::createDemoDatabase(src);
    server::createDemoDatabase(tpl);
    std::printf("filling %d rows ...\n", n);
    // With changedFrom equal to n no source row gets the old text. For n = 10000 the source holds
    // 1 to 10000 and the template 1 to 5000, of which 4001 to 5000 carry the old text: 5000 rows
    // are left to insert and 1000 to update.
    fill(src, n, n);
    // The target holds the first half; a tenth of all rows differ there.
    fill(tpl, n / 2, n / 2 - n / 10);
    // Has to be on disk before preberiStrukturo and prepareGeneralTable below, which are given its
    // path.
    saveTextLines(save + QStringLiteral("KA100X.str"), kStructure);

    Run r(save);
    prijava(r.c, QStringLiteral("TLVR"), QStringLiteral("TLVR"), src);
    r.st.currUser = QStringLiteral("TLVR");
    preberiStrukturo(r.c, save + QStringLiteral("KA100X.str"));
    // The DBF gets the one-character field POPRAVI in front of the columns of the structure.
    // prirediTip adapts type, length and decimals in local copies, so the structure in r.st keeps
    // its own values for the prepare that follows.
    QVector<tipDBFStruktura> fields{{"POPRAVI", "C", 1, 0}};
    for (int i = 0; i < r.st.str.columnCount(); ++i) {
        const tipKolone &k = r.st.str.aKolone[std::size_t(i)];
        QString t = k.tipPolja;
        int len = k.dolzina, dec = k.decMest;
        prirediTip(t, len, dec);
        fields.push_back({k.imePolja, t, len, dec});
    }
    createDbfFromStructure(r.c, save + QStringLiteral("KA100X"), fields);
    int prepared = 0;
    GeneralPrepareOptions po;
    po.structureFile = save + QStringLiteral("KA100X.str");
    po.filter = QStringLiteral("order by code_100");
    // Only the prepare is measured; filling, logon, reading the structure and creating the DBF are
    // already done.
    double tp = timed([&] { prepared = prepareGeneralTable(r.c, po); });
    line("prepare (table -> DBF set)", prepared, tp);
}

// The target is removed first because QFile::copy does not overwrite an existing file, and a
// leftover from the last run would stay in place. Files directly in the folder are copied,
// subfolders are not.
void copyFolder(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (QDirIterator it(from, QDir::Files); it.hasNext();) {
        it.next();
        QFile::copy(it.filePath(), to + QLatin1Char('/') + it.fileName());
    }
}

// The template copied to runDir and refreshed from the DBF set; the seconds of the refresh.
double refresh(const QString &dir, const QString &runDir)
{
    // Each run needs the untouched template: a target that was refreshed before would already hold
    // the new rows, and the next run would measure less work.
    copyFolder(dir + QStringLiteral("/TEMPLATE"), runDir);
    const QString save = dir + QStringLiteral("/save/");
    Run r(save);
    prijava(r.c, QStringLiteral("TLVR"), QStringLiteral("TLVR"), runDir);
    r.st.currUser = QStringLiteral("TLVR");
    preberiStrukturo(r.c, save + QStringLiteral("KA100X.str"));
    GeneralRefreshResult res;
    GeneralRefreshOptions ro;
    ro.structureFile = save + QStringLiteral("KA100X.str");
    // The copy, the logon and the first reading of the structure are outside the measured time.
    double t = timed([&] { res = osveziSplosno(r.c, ro); });
    line("refresh (DBF set -> second database)", res.stevec, t);
    std::printf("  new %d, changed %d, inserted %d, updated %d, errors %d\n", res.novih, res.popr, res.insert,
                res.update, res.napak);
    return t;
}

// The rows of both tables, value by value, in key order.
bool sameRows(const QString &a, const QString &b, QString &why)
{
    // Read-only, so a missing file is not created as an empty database. An open that fails is not
    // checked here; it shows up as a failed prepare, whose message goes into why.
    auto open = [](const QString &f) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(f.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        return db;
    };
    sqlite3 *x = open(a), *y = open(b);
    const char *sql = "select SIFRA100, CODE_100, OPIS_100, CENA_100, DATUMIPL from KA100X order by CODE_100";
    sqlite3_stmt *p = nullptr, *q = nullptr;
    bool same = sqlite3_prepare_v2(x, sql, -1, &p, nullptr) == SQLITE_OK &&
                sqlite3_prepare_v2(y, sql, -1, &q, nullptr) == SQLITE_OK;
    if (!same)
        why = QStringLiteral("cannot read: %1 / %2").arg(sqlite3_errmsg(x), sqlite3_errmsg(y));
    // Both results advance together, one row per turn. Different step codes mean that one table
    // ended earlier; equal codes other than SQLITE_ROW end the loop with same unchanged.
    for (long row = 1; same; ++row) {
        int rp = sqlite3_step(p), rq = sqlite3_step(q);
        if (rp != rq) {
            why = QStringLiteral("row counts differ at row %1").arg(row);
            same = false;
        }
        if (!same || rp != SQLITE_ROW)
            break;
        // 5 is the number of columns in the select above and has to change with it.
        for (int i = 0; i < 5 && same; ++i) {
            sqlite3_value *u = sqlite3_column_value(p, i), *v = sqlite3_column_value(q, i);
            const bool numeric = sqlite3_value_numeric_type(u) != SQLITE_TEXT;
            // The types are compared before the values, because a null read as a double gives 0
            // and would otherwise equal a real 0. Nulls take the numeric branch, so no text
            // pointer is read for them.
            same = sqlite3_value_type(u) == sqlite3_value_type(v) &&
                   (numeric ? sqlite3_value_double(u) == sqlite3_value_double(v)
                            : QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(u))) ==
                                  QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(v))));
            // The two values go in through one arg() call, so a percent sign with a digit in the
            // first is not taken for a place to fill with the second.
            if (!same)
                why = QStringLiteral("row %1 column %2: %3 / %4")
                          .arg(row)
                          .arg(i + 1)
                          .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(p, i))),
                               QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, i))));
        }
    }
    // sqlite3_close refuses while a statement is still open, so the statements go first. If a
    // prepare failed its pointer is still null, which sqlite3_finalize accepts.
    sqlite3_finalize(p);
    sqlite3_finalize(q);
    sqlite3_close(x);
    sqlite3_close(y);
    return same;
}

// An even count gives the mean of the two middle values: 1, 2, 4, 9 gives 3. The vector is a copy,
// so the caller's order stays; it must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quietMessages();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("setup") && argc >= 3) {
        setUp(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::atoi(argv[3]) : 100000);
        return 0;
    }
    if (mode == QLatin1String("refresh") && argc == 4) {
        refresh(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        return 0;
    }
    if (mode == QLatin1String("same") && argc == 4) {
        QString why;
        const bool same = sameRows(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), why);
        std::printf("%s\n", same ? "same rows" : qPrintable(QStringLiteral("DIFFERENT: ") + why));
        return same ? 0 : 1;
    }
    // Reached also by a known mode with the wrong number of arguments, such as refresh with one
    // folder, so that its name is not read as a row count.
    if (argc > 1 && !(argv[1][0] >= '0' && argv[1][0] <= '9')) {
        std::fprintf(stderr, "usage: bench_qmt [rows[,rows] [runs]] | setup DIR [rows] | refresh DIR RUNDIR | same DB1 DB2\n");
        return 2;
    }
    // one size, or two "10000,100000" (the default): time per row should not grow with the rows
    std::vector<int> sizes;
    for (const QString &size : (argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("10000,100000")).split(QLatin1Char(',')))
        sizes.push_back(size.toInt());
    // At least one run, also for 0 or text that is not a number: the minimum and the median below
    // need a value.
    const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    struct Figures {
        int rows;
        double oursMin, oursMedian, peerMin, peerMedian, ratioMedian;
    };
    std::vector<Figures> figures;
    // A difference does not stop the series; it is remembered here and turns into exit code 1 at
    // the end, whether or not ogr2ogr is installed.
    bool allSame = true;
    for (const int n : sizes) {
        setUp(dir, n);
        // The peer is expected in the same folder as this program.
        const QString peer = QCoreApplication::applicationDirPath() + QStringLiteral("/refresh_peer");
        const QString ours = dir + QStringLiteral("/OURS"), peerDb = dir + QStringLiteral("/peer.db");
        std::vector<double> ratios, oursTimes, peerTimes;
        for (int i = 0; i < runs; ++i) {
            const double t = refresh(dir, ours);
            // QFile::copy would fail on the file of the previous run and the peer would then work
            // on an already refreshed table.
            QFile::remove(peerDb);
            QFile::copy(dir + QStringLiteral("/TEMPLATE/TLVR.db"), peerDb);
            QProcess p;
            // The peer's time includes starting its process. The -1 lifts the default limit of 30
            // seconds, which a large table could exceed.
            const double tPeer = timed([&] {
                p.start(peer, {dir + QStringLiteral("/save/KA100X.DBF"), peerDb, dir + QStringLiteral("/peer.rez")});
                p.waitForFinished(-1);
            });
            if (p.exitCode() != 0) {
                std::fprintf(stderr, "refresh_peer: %s\n", p.readAllStandardError().constData());
                return 1;
            }
            line("refresh_peer (shapelib + SQLite C API)", n, tPeer);
            std::printf("  %s", p.readAllStandardOutput().constData());
            QString why;
            const bool same = sameRows(ours + QStringLiteral("/TLVR.db"), peerDb, why);
            std::printf("  target tables: %s\n", same ? "same rows" : qPrintable(QStringLiteral("DIFFERENT: ") + why));
            allSame = allSame && same;
            // The ratio is taken per run, from two measurements made one after the other, so a
            // slow spell of the machine tends to affect both. The summary shows the median of
            // these ratios, not the ratio of the two medians.
            ratios.push_back(t / tPeer);
            oursTimes.push_back(t);
            peerTimes.push_back(tPeer);
        }
        std::printf("refresh / refresh_peer over %d runs: min %.2f, median %.2f\n", runs,
                    *std::min_element(ratios.begin(), ratios.end()), median(ratios));
        figures.push_back({n, *std::min_element(oursTimes.begin(), oursTimes.end()), median(oursTimes),
                           *std::min_element(peerTimes.begin(), peerTimes.end()), median(peerTimes), median(ratios)});
    }
    std::printf("\n%8s %22s %22s %8s\n", "rows", "refresh min/median s", "peer min/median s", "ratio");
    for (const Figures &f : figures)
        std::printf("%8d %10.2f / %9.2f %10.2f / %9.2f %8.2f\n", f.rows, f.oursMin, f.oursMedian, f.peerMin,
                    f.peerMedian, f.ratioMedian);
    // Needs exactly two sizes. A median of 1 s for 10000 rows and 12 s for 100000 gives 0.00012 /
    // 0.0001, printed as 1.20x; 1.00x means the time per row did not grow.
    if (figures.size() == 2) {
        const auto perRow = [](double seconds, int rows) { return seconds / rows; };
        std::printf("growth of the time per row from %d to %d rows: refresh %.2fx, peer %.2fx\n", figures[0].rows,
                    figures[1].rows, perRow(figures[1].oursMedian, figures[1].rows) / perRow(figures[0].oursMedian, figures[0].rows),
                    perRow(figures[1].peerMedian, figures[1].rows) / perRow(figures[0].peerMedian, figures[0].rows));
    }

    const QString ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    if (ogr.isEmpty()) {
        std::printf("ogr2ogr not found (apt-get install gdal-bin): no second line\n");
        return allSame ? 0 : 1;
    }
    // The last size is the one whose source database is still in the folder, since setUp replaced
    // the earlier ones.
    const int n = sizes.back();
    const QString out = tmp.filePath(QStringLiteral("ogr"));
    QDir().mkpath(out);
    // A failed conversion is reported on stderr only; the exit code of the benchmark depends on
    // allSame alone.
    auto run = [&](const QStringList &args) {
        QProcess p;
        p.start(ogr, args);
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            std::fprintf(stderr, "ogr2ogr: %s\n", p.readAllStandardError().constData());
    };
    std::printf("different work (whole-table conversion, no look-ups, no per-row commit):\n");
    // Must run before the second conversion, which reads the ka100x.dbf written here.
    double to = timed([&] {
        run({QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), out + QStringLiteral("/ka100x.dbf"),
             dir + QStringLiteral("/SRC/TLVR.db"), QStringLiteral("KA100X")});
    });
    line("  ogr2ogr SQLite -> DBF", n, to);
    double tb = timed([&] {
        run({QStringLiteral("-f"), QStringLiteral("SQLite"), out + QStringLiteral("/back.sqlite"),
             out + QStringLiteral("/ka100x.dbf")});
    });
    line("  ogr2ogr DBF -> SQLite (new file)", n, tb);
    return allSame ? 0 : 1;
}
