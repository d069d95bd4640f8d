// bench_plsql [rows] [calls]
// 1. A refresh block of the generated shape (cursor over the read table, a
//    cursor FOR UPDATE per row on the written table, insert or update) copies
//    the rows of one schema's table into an empty table of another schema;
//    the peer is one INSERT ... SELECT. Both must leave the same rows.
// 2. A loop calling a stored function; the peer is the same loop computing
//    the function's expression inline.
#include "db/local/local.h"
#include "db/oracle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace vesk::db;

namespace {

// Runs the two comparisons as one user, ADM, on a local database in a temporary folder. main fills
// SRC.ITEMS, lets the block copy it into the empty DST.ITEMS, notes the totals, empties the target
// and lets the single statement fill it again, so both start from the same state. The function
// test then runs two PL/SQL loops through one query object and one output variable. In both parts
// the times are printed before the results are compared, and a difference ends the program with
// exit code 1.
void run(TOracleSession &s, const QString &sql) {
    TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
}

// First column of the first row as text. Without a row it is a null string, which toInt() turns
// into 0, so a count check on it fails instead of passing by accident.
QString value(TOracleSession &s, const QString &sql) {
    TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
    return q.Eof() ? QString() : q.FieldAsString(0);
}

// Seconds for one statement including its commit, so the cost of making the rows permanent counts
// for the block and for its peer alike; neither text commits by itself.
double timed(TOracleSession &s, const QString &sql) {
    QElapsedTimer t;
    t.start();
    run(s, sql);
    s.Commit();
    return double(t.nsecsElapsed()) / 1e9;
}

// With an empty target each cOrig look-up finds nothing, so this benchmark goes through the INSERT
// branch: st and ni count up together and popr stays 0. An insert that fails is counted in iError
// and reported through dbms_output without ending the loop; main notices it by the totals of the
// target. WHERE CURRENT OF needs cOrig to be declared FOR UPDATE and still open, hence the close
// after the IF.
const char *const kRefresh = R"(DECLARE
  CURSOR cPrava is select * from SRC.ITEMS;
  rS SRC.ITEMS%ROWTYPE;
 CURSOR cOrig(sUnique1 NUMBER) is select * from DST.ITEMS
    where ID=sUnique1 for update;
  rD DST.ITEMS%ROWTYPE;
  popr INTEGER:=0;
  ni INTEGER:=0;
  st INTEGER:=0;
  pipe INTEGER;
  stDel INTEGER:=0;
  stDelNe INTEGER:=0;
  intSt INTEGER:=0;
  rt INTEGER;
  iError INTEGER:=0;

  PROCEDURE f_error(type CHAR,cont CHAR) IS
  BEGIN
    dbms_output.put_line(type||'  '||cont);
  END;

BEGIN
  LOCK TABLE DST.ITEMS IN EXCLUSIVE MODE NOWAIT;
  open cPrava;
  LOOP
    FETCH cPrava into rS;
    EXIT when cPrava%NOTFOUND;
    st:=st+1;
    open cOrig(rS.ID);
    FETCH cOrig INTO rD;
    IF cOrig%FOUND THEN
         popr:=popr+1;
         update DST.ITEMS set
         ID=rS.ID,NAME=rS.NAME,AMOUNT=rS.AMOUNT,
         DATUM=rS.DATUM,NOTE=rS.NOTE
         where current of cOrig;
    ELSE
      BEGIN
       INSERT INTO DST.ITEMS
              (ID,NAME,AMOUNT,DATUM,NOTE)
    values
     (rS.ID,rS.NAME,rS.AMOUNT,rS.DATUM,rS.NOTE);
        ni:=ni+1;
      EXCEPTION
        WHEN OTHERS THEN
            iError:=iError+1;
            f_error('UNIQUE+',substr(to_char(rS.ID)||'    '||SQLERRM,1,95));
      END;
    END if;
    close cOrig;
    IF intST=100 THEN
       intST:=1;
    ELSE
       intST:=intst+1;
    END if;
  END LOOP;
  close cPrava;
  dbms_output.put_line('DST.ITEMS'||'  '||'ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||'  DELETED:'||to_char(stDel)||'  ERRORS:'||to_char(iError));
END;)";

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0 rows. The seed row below is inserted regardless, so the
    // count then differs from rows and the program stops with the fill message.
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    const int calls = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 10000;
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/BENCH");
    local::createDatabase(folder, {{QStringLiteral("SRC"), QStringLiteral("src"), false},
                                   {QStringLiteral("DST"), QStringLiteral("dst"), false},
                                   {QStringLiteral("ADM"), QStringLiteral("adm"), true}});
    TOracleSession s;
    s.LogonUsername = QStringLiteral("ADM");
    s.LogonPassword = QStringLiteral("adm");
    s.LogonDatabase = folder;
    s.LogOn();
    for (const char *owner : {"SRC", "DST"})
        run(s, QStringLiteral("create table %1.items (id number(10) primary key, name varchar2(40), amount number(12,2), "
                              "datum date, note varchar2(100))").arg(QLatin1String(owner)));
    // The seed row: the doubling below copies rows that are already there and would have nothing
    // to start from in an empty table.
    run(s, QStringLiteral("insert into src.items values (1, 'item 1', 1.25, sysdate, 'note 1')"));
    // Each pass adds a shifted copy of the rows present, and the WHERE cuts the last pass at rows.
    // For 5 rows the table grows 1, 2, 4, 5: in the pass with have = 4 only id 1 still fits, as id
    // 5. 100000 rows take 17 passes. Notes are null where the new id divides by 3, so nulls are
    // copied too.
    for (int have = 1; have < rows; have *= 2)
        run(s, QStringLiteral("insert into src.items select id + %1, 'item ' || (id + %1), (id + %1) * 1.25, "
                              "sysdate - mod(id + %1, 400), case when mod(id + %1, 3) = 0 then null else 'note ' || (id + %1) end "
                              "from src.items where id + %1 <= %2").arg(have).arg(rows));
    s.Commit();
    if (value(s, QStringLiteral("select count(*) from src.items")).toInt() != rows) {
        std::fprintf(stderr, "could not fill the read table\n");
        return 1;
    }

    // Totals in one string, so that two fills can be compared after the first is deleted.
    // count(note) skips nulls and therefore changes if a null note arrives as text or the other
    // way round.
    const QString sum = QStringLiteral("select count(*) || '/' || sum(id) || '/' || sum(amount) || '/' || count(note) from dst.items");
    std::printf("refresh of %d rows between two schemas\n", rows);
    double block = timed(s, QString::fromLatin1(kRefresh));
    const QString byBlock = value(s, sum);
    // The ids are a primary key, so the INSERT ... SELECT would fail on the rows left by the
    // block. The delete and its commit stay outside the measured time.
    run(s, QStringLiteral("delete from dst.items"));
    s.Commit();
    double insert = timed(s, QStringLiteral("insert into dst.items select * from src.items"));
    const QString bySql = value(s, sum);
    std::printf("  refresh block      %8.3f s  %10.0f rows/s\n", block, rows / block);
    std::printf("  INSERT ... SELECT  %8.3f s  %10.0f rows/s\n", insert, rows / insert);
    std::printf("  ratio block / insert: %.1f\n", block / insert);
    if (byBlock != bySql) {
        std::printf("  DIFFERENT RESULTS: %s vs %s\n", qPrintable(byBlock), qPrintable(bySql));
        return 1;
    }
    std::printf("  same rows: %s\n", qPrintable(byBlock));

    run(s, QStringLiteral("create or replace function scaled(n number) return number is begin return n * 2 + 1; end;"));
    std::printf("%d calls of a stored function from a loop\n", calls);
    TOracleQuery q(&s);
    q.DeclareVariable(QStringLiteral("r"), otInteger);
    // Only %2 differs between the two loops, so the rest of the PL/SQL costs the same on both
    // sides. For 10000 calls both must return 10000 * 10000 + 2 * 10000 = 100020000.
    auto loop = [&](const QString &expr) {
        q.SQL = QStringLiteral("declare t integer := 0; begin for i in 1..%1 loop t := t + %2; end loop; :r := t; end;")
                    .arg(calls).arg(expr);
        QElapsedTimer t;
        t.start();
        q.Execute();
        // Braces evaluate from left to right: the clock is read before the variable is fetched.
        return std::pair{double(t.nsecsElapsed()) / 1e9, q.GetVariable(QStringLiteral("r")).toLongLong()};
    };
    auto [called, r1] = loop(QStringLiteral("scaled(i)"));
    auto [inline_, r2] = loop(QStringLiteral("i * 2 + 1"));
    std::printf("  stored function    %8.3f s  %10.0f calls/s\n", called, calls / called);
    std::printf("  inline expression  %8.3f s  %10.0f loops/s\n", inline_, calls / inline_);
    std::printf("  ratio call / inline: %.1f\n", called / inline_);
    if (r1 != r2) {
        std::printf("  DIFFERENT RESULTS: %lld vs %lld\n", r1, r2);
        return 1;
    }
    return 0;
}
