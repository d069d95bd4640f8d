/*
 * Runs one list of Oracle behaviour checks against the driver target that the test parameter
 * supplies, so that drivers can be held to the same answers. A typical test logs on through the
 * fixture, creates ct_ objects, sends SQL or PL/SQL as text through TOracleQuery or
 * TOracleDataSet, and compares the fields, bind variables or error codes that come back. Failures
 * arrive as EOracleError, and the local helpers turn them into plain numbers and texts that can be
 * compared. The objects live in the schema of the configured user, so two runs under the same user
 * would disturb each other. A fatal ASSERT leaves a test before its closing drops, which is why
 * many tests begin by dropping leftovers with tryRun.
 */
#include "contract.h"

#include <QElapsedTimer>
#include <atomic>
#include <thread>

using namespace vesk::db;

namespace {
// Runs f and turns a thrown EOracleError into its message. The out parameters are written only
// when such an error is caught, so a caller that starts with code = 0 still finds 0 after success,
// and a stale value stays if the caller does not reset it. Exceptions of other types pass through
// to the test.
QString errorOf(const std::function<void()> &f, int *code = nullptr, int *line = nullptr, int *pos = nullptr) {
    try {
        f();
    } catch (const EOracleError &e) {
        if (code)
            *code = e.ErrorCode();
        if (line)
            *line = e.ErrorLine();
        if (pos)
            *pos = e.ErrorPosition();
        return e.Message();
    }
    // A fixed text marks success, so a caller can check that something failed without knowing the
    // message, as the read-only dataset check does.
    return QStringLiteral("no error");
}
}

// A rejected logon has to surface as an Oracle error code and leave the session object
// unconnected.
TEST_P(DriverContract, LogonFailsWithWrongPassword) {
    TOracleSession s;
    GetParam()->configure(s);
    // Appending a character makes the password differ from the configured one, whatever that is.
    s.LogonPassword += QStringLiteral("x");
    int code = 0;
    // If the logon went through, code would stay 0 and the comparison with 1017 (invalid username
    // or password) would fail.
    errorOf([&] { s.LogOn(); }, &code);
    EXPECT_EQ(code, 1017);
    EXPECT_FALSE(s.Connected());
}

// Writes one row with a bind of each declared type and reads it back, checking the reported column
// types as well as the values.
TEST_P(DriverContract, BindsOfEveryTypeRoundTrip) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_types"));
    run(*s, QStringLiteral("create table ct_types (s varchar2(30), i number(10), f number(12,2), d date, "
                           "l long, c clob, b blob)"));
    TOracleQuery ins(s.get());
    ins.SQL = QStringLiteral("insert into ct_types values (:s, :i, :f, :d, :l, :c, :b)");
    ins.DeclareVariable(QStringLiteral("s"), otString);
    ins.DeclareVariable(QStringLiteral("i"), otInteger);
    ins.DeclareVariable(QStringLiteral("f"), otFloat);
    ins.DeclareVariable(QStringLiteral("d"), otDate);
    ins.DeclareVariable(QStringLiteral("l"), otLong);
    ins.DeclareVariable(QStringLiteral("c"), otCLOB);
    ins.DeclareVariable(QStringLiteral("b"), otBLOB);
    // A leap day just before midnight, with whole seconds: an Oracle DATE stores no fractions, so
    // milliseconds here would be lost and the later equality would fail.
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58));
    // 5003 characters, more than the 4000 bytes an ordinary VARCHAR2 column holds, so the value
    // needs real CLOB handling. The distinct tail shows up a cut at the end.
    const QString longText = QString(5000, QLatin1Char('x')) + QStringLiteral("1.0");
    // The length is given because the first byte is zero and a C string would end there. The 9
    // bytes are the 8 written ones plus the literal's closing zero, so the value both begins and
    // ends with a zero byte.
    const QByteArray bytes("\x00\x01\xff zero", 9);
    // Nine characters, three of them outside ASCII and two bytes long in UTF-8, so 12 bytes in
    // that encoding, well within varchar2(30).
    ins.SetVariable(QStringLiteral("s"), QStringLiteral("šumnik ČŽ"));
    // Ten digits fill number(10) and still fit a 32-bit int, whose largest value is 2147483647.
    ins.SetVariable(QStringLiteral("i"), 1234567890);
    ins.SetVariable(QStringLiteral("f"), 12.5);
    ins.SetVariable(QStringLiteral("d"), when);
    // Text that looks like a number must stay text: a conversion on the way would bring back 1
    // instead of 1.0.
    ins.SetVariable(QStringLiteral("l"), QStringLiteral("1.0"));
    ins.SetVariable(QStringLiteral("c"), longText);
    // The variable was declared as b. Setting it as :B requires that names match without regard to
    // case and with or without the leading colon.
    ins.SetVariable(QStringLiteral(":B"), bytes);
    ins.Execute();
    EXPECT_EQ(ins.RowsProcessed(), 1);

    TOracleQuery q(s.get());
    q.SQL = QStringLiteral("select s, i, f, d, l, c, b from ct_types");
    q.Execute();
    // Fatal, because the field reads below need a current row.
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldType(0), otString);
    // The type follows from the column's scale: number(10) has none and is reported as an integer,
    // while number(12,2) below is reported as a float.
    EXPECT_EQ(q.FieldType(1), otInteger);
    EXPECT_EQ(q.FieldType(2), otFloat);
    EXPECT_EQ(q.FieldType(3), otDate);
    EXPECT_EQ(q.FieldType(4), otLong);
    EXPECT_EQ(q.FieldType(5), otCLOB);
    EXPECT_EQ(q.FieldType(6), otBLOB);
    // Fields are looked up by name in either case, upper here and lower on the next line, and
    // further down by index.
    EXPECT_EQ(q.FieldAsString(QStringLiteral("S")), QStringLiteral("šumnik ČŽ"));
    EXPECT_EQ(q.Field(QStringLiteral("i")).toLongLong(), 1234567890);
    EXPECT_DOUBLE_EQ(q.FieldAsFloat(QStringLiteral("F")), 12.5);
    EXPECT_EQ(q.FieldAsDate(QStringLiteral("D")), when);
    EXPECT_EQ(q.FieldAsString(QStringLiteral("L")), QStringLiteral("1.0"));
    EXPECT_EQ(q.FieldAsString(5), longText);
    EXPECT_EQ(q.FieldAsBlob(6), bytes);
    // One row was inserted, so a single step must reach the end.
    q.Next();
    EXPECT_TRUE(q.Eof());
    run(*s, QStringLiteral("drop table ct_types"));
}

// Oracle stores an empty string as NULL. Three rows get there by different ways: a null QString,
// an empty but non-null QString, and an SQL literal. The date bind is declared but not given a
// value, which must also arrive as NULL.
TEST_P(DriverContract, NullsAndEmptyTextsAreNull) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_nulls"));
    run(*s, QStringLiteral("create table ct_nulls (k number(5), s varchar2(10), d date)"));
    TOracleQuery q(s.get());
    q.SQL = QStringLiteral("insert into ct_nulls values (:k, :s, :d)");
    q.DeclareVariable(QStringLiteral("k"), otInteger);
    q.DeclareVariable(QStringLiteral("s"), otString);
    q.DeclareVariable(QStringLiteral("d"), otDate);
    q.SetVariable(QStringLiteral("k"), 1);
    q.SetVariable(QStringLiteral("s"), QString());
    q.Execute();
    q.SetVariable(QStringLiteral("k"), 2);
    // Qt tells this value apart from the null QString() used for row 1, yet the database must end
    // up with the same NULL.
    q.SetVariable(QStringLiteral("s"), QStringLiteral(""));
    q.Execute();
    run(*s, QStringLiteral("insert into ct_nulls values (3, '', null)"));
    TOracleQuery c(s.get());
    // The count reaches 3 only if both columns are null in the two bound rows and in the literal
    // one.
    c.SQL = QStringLiteral("select count(*) n from ct_nulls where s is null and d is null");
    c.Execute();
    EXPECT_EQ(c.FieldAsInteger(QStringLiteral("N")), 3);
    // The same query object takes a new text and runs again. Ordering by k makes the row from the
    // null QString the current one.
    c.SQL = QStringLiteral("select s, d, nvl(s, 'none') v from ct_nulls order by k");
    c.Execute();
    EXPECT_TRUE(c.FieldIsNull(0));
    EXPECT_TRUE(c.FieldIsNull(QStringLiteral("D")));
    // A NULL is handed out as an invalid QVariant, not as an empty string.
    EXPECT_FALSE(c.Field(0).isValid());
    EXPECT_EQ(c.FieldAsString(QStringLiteral("V")), QStringLiteral("none"));
    run(*s, QStringLiteral("drop table ct_nulls"));
}

// Runs statements that must fail and checks the code, the start of the message and, where given,
// the place of the error.
TEST_P(DriverContract, ErrorsCarryCodeLineAndPosition) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_err"));
    run(*s, QStringLiteral("create table ct_err (id number(5) primary key, name varchar2(10) not null)"));
    run(*s, QStringLiteral("insert into ct_err values (1, 'a')"));
    struct Case {
        const char *sql;
        int code;
        int line;  // 0: not checked
        int position;
    } cases[] = {
        {"select *\n  from ct_missing", 942, 2, 8},
        {"select id,\n  nosuch from ct_err", 904, 2, 3},
        {"insert into ct_err values (1, 'b')", 1, 0, 0},
        {"insert into ct_err (id) values (2)", 1400, 0, 0},
        {"insert into ct_err (name) values ('no key')", 1400, 0, 0},
        {"selec * from dual", 900, 1, 1},
        {"select * from dual;", 911, 1, 19},
        {"select 'a from dual", 1756, 1, 8},
        // A concatenation without its last operand.
        {"select 1 from dual where 'a' = 'b' ||", 936, 0, 0},
    };
    // A query object of its own for each case keeps the error line and position of one case from
    // reaching the next.
    for (const Case &c : cases) {
        TOracleQuery q(s.get());
        q.SQL = QString::fromUtf8(c.sql);
        int code = 0, line = -1, pos = -1;
        QString msg = errorOf([&] { q.Execute(); }, &code, &line, &pos);
        EXPECT_EQ(code, c.code) << c.sql << " -> " << msg.toStdString();
        // The code is padded with zeros to five digits, so 942 must appear as ORA-00942 and 1 as
        // ORA-00001.
        EXPECT_TRUE(msg.startsWith(QStringLiteral("ORA-%1").arg(c.code, 5, 10, QLatin1Char('0')))) << msg.toStdString();
        // A line of 0 leaves out both place checks, not just the one for the line.
        if (c.line) {
            EXPECT_EQ(q.ErrorLine(), c.line) << c.sql;
            EXPECT_EQ(q.ErrorPosition(), c.position) << c.sql;
        }
    }
    run(*s, QStringLiteral("drop table ct_err"));
}

// Covers the row counts of changing statements, the names given to result columns, and access by
// index and by name.
TEST_P(DriverContract, RowsProcessedAndFieldsByNameAndIndex) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_rows"));
    run(*s, QStringLiteral("create table ct_rows (id number(5), name varchar2(10))"));
    run(*s, QStringLiteral("insert into ct_rows select 1, 'one' from dual union all select 2, 'two' from dual "
                           "union all select 3, 'three' from dual"));
    TOracleQuery u(s.get());
    // With lo = 2 the update touches ids 2 and 3. That gives a count of 2, and it is why the names
    // read below are "one", "TWO" and "THREE".
    u.SQL = QStringLiteral("update ct_rows set name = upper(name) where id >= :lo");
    u.DeclareVariable(QStringLiteral("lo"), otInteger);
    u.SetVariable(QStringLiteral("lo"), 2);
    u.Execute();
    EXPECT_EQ(u.RowsProcessed(), 2);
    TOracleQuery q(s.get());
    q.SQL = QStringLiteral("select id, name, id * 2 from ct_rows order by id");
    q.Execute();
    EXPECT_EQ(q.FieldCount(), 3);
    EXPECT_EQ(q.FieldName(0), QStringLiteral("ID"));
    // An expression without an alias is named by its own text in upper case with the blanks
    // removed: id * 2 becomes ID*2.
    EXPECT_EQ(q.FieldName(2), QStringLiteral("ID*2"));
    QStringList names;
    // Execute already stands on the first row, so the loop tests Eof before it steps. Calling Next
    // first would skip row 1.
    for (; !q.Eof(); q.Next())
        names << q.FieldAsString(1) + QLatin1Char('=') + q.FieldAsString(QStringLiteral("ID*2"));
    EXPECT_EQ(names, QStringList({QStringLiteral("one=2"), QStringLiteral("TWO=4"), QStringLiteral("THREE=6")}));
    // The new text does not mention :lo, so a variable that is declared but not used must not make
    // Execute fail.
    u.SQL = QStringLiteral("delete from ct_rows");
    u.Execute();
    EXPECT_EQ(u.RowsProcessed(), 3);
    run(*s, QStringLiteral("drop table ct_rows"));
}

// Follows InTransaction on one session while a second session shows what has really been
// committed.
TEST_P(DriverContract, TransactionsAcrossTwoSessions) {
    auto a = logon();
    auto b = logon();
    tryRun(*a, QStringLiteral("drop table ct_tx"));
    run(*a, QStringLiteral("create table ct_tx (id number(5))"));
    // Counts through the session it is given, so the same call shows uncommitted rows on the
    // writing session and hides them on the other.
    auto count = [](TOracleSession &s) {
        TOracleQuery q(&s);
        q.SQL = QStringLiteral("select count(*) from ct_tx");
        q.Execute();
        return q.FieldAsInteger(0);
    };
    EXPECT_FALSE(a->InTransaction());
    EXPECT_EQ(count(*a), 0);
    EXPECT_FALSE(a->InTransaction()) << "a query begins no transaction";
    run(*a, QStringLiteral("insert into ct_tx values (1)"));
    EXPECT_TRUE(a->InTransaction());
    EXPECT_EQ(count(*a), 1);
    EXPECT_EQ(count(*b), 0) << "uncommitted rows stay invisible to others";
    // Row 1 disappears here, so the later counts on the second session start with row 2.
    a->Rollback();
    EXPECT_FALSE(a->InTransaction());
    EXPECT_EQ(count(*a), 0);
    run(*a, QStringLiteral("insert into ct_tx values (2)"));
    a->Commit();
    EXPECT_EQ(count(*b), 1);
    // Row 3 is left uncommitted on purpose for the next step. Oracle commits before it runs DDL,
    // even when the DDL then fails because the table does not exist, so the other session sees
    // rows 2 and 3.
    run(*a, QStringLiteral("insert into ct_tx values (3)"));
    tryRun(*a, QStringLiteral("drop table ct_tx2"));  // DDL commits first
    EXPECT_FALSE(a->InTransaction());
    EXPECT_EQ(count(*b), 2);
    // The second session is closed before its table is dropped.
    b.reset();
    run(*a, QStringLiteral("drop table ct_tx"));
}

// One thread runs a slow statement while the test thread interrupts it. Afterwards the session
// must be idle and still usable.
TEST_P(DriverContract, BreakStopsARunningStatement) {
    auto s = logon();
    // Set before the worker starts, because from then on two threads call into the same session.
    s->ThreadSafe = true;
    TOracleQuery q(s.get());
    q.SQL = GetParam()->slowStatement();
    // -1 means still running, 0 means finished without an error, and another value is the Oracle
    // error code. It is atomic because the worker writes it while the test thread polls it.
    std::atomic<int> code{-1};
    std::thread worker([&] {
        try {
            q.Execute();
            // Rows are read to the end, so the interruption may also land during fetching when
            // Execute returns early.
            while (!q.Eof())
                q.Next();
            code = 0;
        } catch (const EOracleError &e) {
            code = e.ErrorCode();
        }
    });
    // The break is sent again every 5 ms while the session is busy, since a single one could fall
    // between two calls and have no effect. The loop ends when the worker stores a result.
    while (code.load() == -1) {
        if (s->Busy())
            s->BreakExecution();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The thread must be joined before it goes out of scope, since destroying a joinable
    // std::thread ends the program. The join also makes sure that the query is no longer in use.
    worker.join();
    // ORA-01013 is the cancel requested by the user. A statement that ran to its end would leave 0
    // here.
    EXPECT_EQ(code.load(), 1013);
    EXPECT_FALSE(s->Busy());
    // the session stays usable, and an idle break does not hurt the next statement
    s->BreakExecution();
    TOracleQuery d(s.get());
    d.SQL = QStringLiteral("select 'x' from dual");
    d.Execute();
    EXPECT_EQ(d.FieldAsString(0), QStringLiteral("x"));
}

// Bind variables of an anonymous block are read back after Execute, including one that is changed
// from a value to NULL.
TEST_P(DriverContract, PlsqlBlocksSetOutVariables) {
    auto s = logon();
    TOracleQuery q(s.get());
    // With n = 40 the block sets :i to 42, then reads :i again within the same run. As 42 > 41, it
    // sets :n to NULL. 1 / 4 gives 0.25, because PL/SQL does not divide numbers as integers.
    q.SQL = QStringLiteral("declare\n  n number := 40;\nbegin\n  :i := n + 2;\n  :s := 'a' || :in_s || 'c';\n"
                           "  :d := to_date('31.12.2023 10:20:30', 'DD.MM.YYYY HH24:MI:SS');\n  :f := 1 / 4;\n"
                           "  if :i > 41 then :n := null; else :n := 1; end if;\nend;");
    // The variables i, s, d and f are declared without a value, so they go in as NULL and can get
    // their results only from the block.
    q.DeclareVariable(QStringLiteral("i"), otInteger);
    q.DeclareVariable(QStringLiteral("s"), otString);
    q.DeclareVariable(QStringLiteral("in_s"), otString);
    q.DeclareVariable(QStringLiteral("d"), otDate);
    q.DeclareVariable(QStringLiteral("f"), otFloat);
    q.DeclareVariable(QStringLiteral("n"), otInteger);
    q.SetVariable(QStringLiteral("in_s"), QStringLiteral("b"));
    // The starting 7 makes the final check meaningful: the NULL must come from the block and not
    // from a variable that was never set.
    q.SetVariable(QStringLiteral("n"), 7);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("i")).toLongLong(), 42);
    EXPECT_EQ(q.GetVariable(QStringLiteral(":S")).toString(), QStringLiteral("abc"));
    EXPECT_EQ(q.GetVariable(QStringLiteral("d")).toDateTime(), QDateTime(QDate(2023, 12, 31), QTime(10, 20, 30)));
    EXPECT_DOUBLE_EQ(q.GetVariable(QStringLiteral("f")).toDouble(), 0.25);
    EXPECT_FALSE(q.GetVariable(QStringLiteral("n")).isValid());
}

// A word that opens a syntax form elsewhere must still work as a variable name, in the declaration
// and in the statements.
TEST_P(DriverContract, PlsqlWordsThatAreNotReservedNameVariables) {
    // PIPE begins PIPE ROW, but is no reserved word: blocks name variables so.
    auto s = logon();
    TOracleQuery q(s.get());
    // The assignment is written without blanks and in another case than the declaration. The colon
    // of := must not be taken for the start of a bind variable. The result is 41 + 1 = 42.
    q.SQL = QStringLiteral("declare\n  pipe integer;\nbegin\n  Pipe:=41;\n  :r := pipe + 1;\nend;");
    q.DeclareVariable(QStringLiteral("r"), otInteger);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toInt(), 42);
}

// An error raised by the block must reach the caller, while one that the block handles itself must
// not.
TEST_P(DriverContract, PlsqlErrorsAndExceptionHandlers) {
    auto s = logon();
    TOracleQuery q(s.get());
    // Application errors are raised with a negative number from -20000 to -20999, but the
    // exception reports the code as a positive 20123.
    q.SQL = QStringLiteral("begin\n  raise_application_error(-20123, 'stop here');\nend;");
    int code = 0;
    QString msg = errorOf([&] { q.Execute(); }, &code);
    EXPECT_EQ(code, 20123);
    EXPECT_TRUE(msg.contains(QStringLiteral("stop here"))) << msg.toStdString();
    // The same query object runs again after its failure. The condition 1 = 0 yields no row,
    // SELECT INTO raises NO_DATA_FOUND, and the handler turns that into a normal end with a value
    // in :r.
    q.SQL = QStringLiteral("declare x varchar2(10); begin select dummy into x from dual where 1 = 0; "
                           "exception when no_data_found then :r := 'none'; end;");
    q.DeclareVariable(QStringLiteral("r"), otString);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("none"));
}

// Creating a unit with an error in it stores the unit all the same. The test follows it from
// invalid to valid by way of the dictionary views.
TEST_P(DriverContract, CompileErrorsLandInUserErrorsAndTheUnitIsInvalid) {
    auto s = logon();
    int code = 0;
    // "nul" is an unknown name, so compilation fails. The driver must report this as ORA-24344
    // even though the procedure now exists.
    errorOf([&] { run(*s, QStringLiteral("create or replace procedure ct_bad is\nbegin\n  nul;\nend;")); }, &code);
    EXPECT_EQ(code, 24344) << "success with compilation error";
    TOracleQuery q(s.get());
    q.SQL = QStringLiteral("select line, position, text from user_errors where name = 'CT_BAD' order by sequence");
    q.Execute();
    ASSERT_FALSE(q.Eof());
    // Lines and positions count from 1 in the source. Its third line is "  nul;", where the bad
    // name stands after two blanks at position 3.
    EXPECT_EQ(q.Field(0).toInt(), 3);
    EXPECT_EQ(q.Field(1).toInt(), 3);
    EXPECT_TRUE(q.FieldAsString(2).startsWith(QStringLiteral("PLS-"))) << q.FieldAsString(2).toStdString();
    q.SQL = QStringLiteral("select status from user_objects where object_name = 'CT_BAD'");
    q.Execute();
    EXPECT_EQ(q.FieldAsString(0), QStringLiteral("INVALID"));
    // The variable still holds 24344 from above. A call that wrongly succeeded would leave that
    // value, and the comparison with 6550 would still fail.
    errorOf([&] { run(*s, QStringLiteral("begin ct_bad; end;")); }, &code);
    EXPECT_EQ(code, 6550) << "an invalid unit cannot be called";
    // Replacing the unit with a correct body must make it valid and also remove its old rows from
    // user_errors, which the two queries below check.
    run(*s, QStringLiteral("create or replace procedure ct_bad is\nbegin\n  null;\nend;"));
    q.SQL = QStringLiteral("select status from user_objects where object_name = 'CT_BAD'");
    q.Execute();
    EXPECT_EQ(q.FieldAsString(0), QStringLiteral("VALID"));
    q.SQL = QStringLiteral("select count(*) from user_errors where name = 'CT_BAD'");
    q.Execute();
    EXPECT_EQ(q.Field(0).toInt(), 0);
    // run is used without catching anything, so the repaired procedure has to execute without an
    // error.
    run(*s, QStringLiteral("begin ct_bad; end;"));
    run(*s, QStringLiteral("drop procedure ct_bad"));
}

// Error lines of a trigger are counted from its body and not from the CREATE statement, unlike
// those of a procedure.
TEST_P(DriverContract, TriggerCompileErrorsCountFromTheBody) {
    auto s = logon();
    run(*s, QStringLiteral("create table ct_trg_t (id number(6))"));
    int code = 0;
    errorOf([&] {
        run(*s, QStringLiteral("create or replace trigger ct_trg\nbefore insert on ct_trg_t\nfor each row\n"
                               "begin\n  :new.id := ct_no_such_thing;\nend;"));
    }, &code);
    EXPECT_EQ(code, 24344) << "success with compilation error";
    TOracleQuery q(s.get());
    q.SQL = QStringLiteral("select line from user_errors where name = 'CT_TRG' order by sequence");
    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Field(0).toInt(), 2) << "line 1 is the trigger's BEGIN";
    // Dropping the table removes its trigger as well, so the trigger needs no drop of its own.
    run(*s, QStringLiteral("drop table ct_trg_t"));
}

// Combines a cursor loop, a user-defined exception and NO_DATA_FOUND in nested blocks, with one
// number carrying the evidence through them.
TEST_P(DriverContract, PlsqlCursorLoopsAndExceptions) {
    auto s = logon();
    TOracleQuery q(s.get());
    // The loop adds 2 and 3 to make 5, and the handler of bad multiplies that to 50. The SELECT
    // INTO without rows leaves total alone and sql%rowcount at 0, so the last handler gives 50 + 0
    // + 1 = 51. A step that is skipped or run twice would change the result.
    q.SQL = QStringLiteral(
        "declare\n"
        "  total number := 0;\n"
        "  bad exception;\n"
        "begin\n"
        "  for r in (select 2 v from dual union all select 3 from dual) loop\n"
        "    total := total + r.v;\n"
        "  end loop;\n"
        "  begin\n"
        "    raise bad;\n"
        "  exception\n"
        "    when bad then total := total * 10;\n"
        "  end;\n"
        "  begin\n"
        "    select 1 into total from dual where 1 = 0;\n"
        "  exception\n"
        "    when no_data_found then total := total + sql%rowcount + 1;\n"
        "  end;\n"
        "  :r := total;\n"
        "end;");
    q.DeclareVariable(QStringLiteral("r"), otInteger);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toInt(), 51);
}

// Lines written with dbms_output are collected on the server and fetched afterwards, in the order
// they were written.
TEST_P(DriverContract, ServerOutputLines) {
    auto s = logon();
    // Must come before the block runs, because dbms_output discards what is written while it is
    // disabled.
    s->EnableServerOutput(100000);
    run(*s, QStringLiteral("begin dbms_output.put_line('first'); dbms_output.put_line('second ' || 2); end;"));
    QString line;
    QStringList lines;
    // A false return says that no line is left. The number 2 in the block is turned into text by
    // the concatenation.
    while (s->GetServerOutputLine(line))
        lines << line;
    EXPECT_EQ(lines, QStringList({QStringLiteral("first"), QStringLiteral("second 2")}));
    // From here on put_line has no effect, so the fetch below must find nothing, neither the new
    // line nor an old one.
    s->DisableServerOutput();
    run(*s, QStringLiteral("begin dbms_output.put_line('lost'); end;"));
    EXPECT_FALSE(s->GetServerOutputLine(line));
}

// Reads a result set through a cursor that was opened inside a PL/SQL block, with enough rows to
// need more than one fetch.
TEST_P(DriverContract, CursorVariablesAndLongResultSets) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_many"));
    run(*s, QStringLiteral("create table ct_many (id number(5), name varchar2(20))"));
    // More rows than one round trip of a driver that fetches in arrays.
    TOracleQuery ins(s.get());
    ins.SQL = QStringLiteral("insert into ct_many values (:id, :name)");
    ins.DeclareVariable(QStringLiteral("id"), otInteger);
    ins.DeclareVariable(QStringLiteral("name"), otString);
    // One insert is run 250 times with new values, so each run must take the current binds and not
    // those of the run before.
    for (int i = 1; i <= 250; ++i) {
        ins.SetVariable(QStringLiteral("id"), i);
        // Multiples of 7 get a null name. From 7 to 245 there are 35 of them, the number expected
        // at the end.
        ins.SetVariable(QStringLiteral("name"), i % 7 ? QVariant(QStringLiteral("row %1").arg(i)) : QVariant());
        ins.Execute();
    }
    TOracleQuery q(s.get());
    // The cursor variable is filled by the block while :lo goes in as an ordinary bind, so one
    // call carries values in both directions.
    q.SQL = QStringLiteral("begin\n  open :c for select id, name from ct_many where id > :lo order by id;\nend;");
    q.DeclareVariable(QStringLiteral("c"), otCursor);
    q.DeclareVariable(QStringLiteral("lo"), otInteger);
    q.SetVariable(QStringLiteral("lo"), 5);
    q.Execute();
    // The cursor comes back already open and standing on its first row, so it is read without an
    // Execute.
    auto c = q.CursorVariable(QStringLiteral("c"));
    ASSERT_EQ(c->FieldCount(), 2);
    EXPECT_EQ(c->FieldName(1), QStringLiteral("NAME"));
    // With lo = 5 the first id is 6. The counter advances with the rows and stands at 251 after id
    // 250, which makes 245 rows.
    int expected = 6, nulls = 0;
    for (; !c->Eof(); c->Next(), ++expected) {
        // Fatal, so that one missing or repeated row does not produce a failure for every row
        // after it.
        ASSERT_EQ(c->FieldAsInteger(0), expected);
        if (c->FieldIsNull(1))
            ++nulls;
        else
            EXPECT_EQ(c->FieldAsString(1), QStringLiteral("row %1").arg(expected));
    }
    EXPECT_EQ(expected, 251);
    EXPECT_EQ(nulls, 35);
    EXPECT_EQ(c->RowCount(), 245);
    run(*s, QStringLiteral("drop table ct_many"));
}

// Sends large CLOB and BLOB values in, reads them back both as columns and as a PL/SQL out
// variable, and then does the same columns with NULL.
TEST_P(DriverContract, LobsLargeAndNull) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_lobs"));
    run(*s, QStringLiteral("create table ct_lobs (k number(5), c clob, b blob)"));
    TOracleQuery ins(s.get());
    ins.SQL = QStringLiteral("insert into ct_lobs values (:k, :c, :b)");
    ins.DeclareVariable(QStringLiteral("k"), otInteger);
    ins.DeclareVariable(QStringLiteral("c"), otCLOB);
    ins.DeclareVariable(QStringLiteral("b"), otBLOB);
    // Larger than any single buffer a driver might use, with characters of 2 and 3 bytes in UTF-8.
    const QString text = QString(70000, QChar(u'č')) + QString(10, QChar(u'€')) + QStringLiteral("end");
    // The size is fixed up front so that the loop can write by index.
    QByteArray bytes(300000, '\0');
    // The low byte of i * 7 gives 0, 7, 14 and so on. At i = 37 the product 259 wraps to 3. As 7
    // and 256 share no factor, all 256 byte values occur before the pattern repeats, zero bytes
    // included.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    ins.SetVariable(QStringLiteral("k"), 1);
    // 70013 characters, which in UTF-8 are 70000 * 2 + 10 * 3 + 3 = 140033 bytes. A driver that
    // mixes up characters and bytes, or cuts a character at the edge of a buffer, would return
    // another text.
    ins.SetVariable(QStringLiteral("c"), text);
    ins.SetVariable(QStringLiteral("b"), bytes);
    ins.Execute();
    ins.SetVariable(QStringLiteral("k"), 2);
    // The variables still hold the large values of row 1. Setting an invalid QVariant must replace
    // them with NULL.
    ins.SetVariable(QStringLiteral("c"), QVariant());
    ins.SetVariable(QStringLiteral("b"), QVariant());
    ins.Execute();
    TOracleQuery q(s.get());
    q.SQL = QStringLiteral("select k, c, b from ct_lobs order by k");
    q.Execute();
    EXPECT_EQ(q.FieldAsString(1), text);
    EXPECT_EQ(q.FieldAsBlob(2), bytes);
    q.Next();
    ASSERT_FALSE(q.Eof());
    EXPECT_TRUE(q.FieldIsNull(1));
    EXPECT_TRUE(q.FieldIsNull(2));
    // A CLOB out of a PL/SQL block.
    TOracleQuery p(s.get());
    // Here the CLOB does not come from a result column but is assigned to a bind variable that
    // starts without a value.
    p.SQL = QStringLiteral("begin select c into :c from ct_lobs where k = 1; end;");
    p.DeclareVariable(QStringLiteral("c"), otCLOB);
    p.Execute();
    EXPECT_EQ(p.GetVariable(QStringLiteral("c")).toString(), text);
    run(*s, QStringLiteral("drop table ct_lobs"));
}

// Takes an editable dataset through caching, cancelling, failing and applying its changes, and
// then through refresh and direct writing.
TEST_P(DriverContract, DataSetCachedUpdatesByRowid) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_ds"));
    run(*s, QStringLiteral("create table ct_ds (id number(5) primary key, name varchar2(20), made date)"));
    run(*s, QStringLiteral("insert into ct_ds (id, name) values (1, 'one')"));
    run(*s, QStringLiteral("insert into ct_ds (id, name) values (2, 'two')"));
    run(*s, QStringLiteral("insert into ct_ds (id, name) values (3, 'three')"));
    // Commits the three rows so that the later rollbacks undo dataset changes and not the test
    // data.
    s->Commit();
    // Reads the table with a separate query on the same session. It therefore shows what has been
    // written, even if uncommitted, but not what the dataset merely caches.
    auto names = [&] {
        TOracleQuery q(s.get());
        q.SQL = QStringLiteral("select id, name from ct_ds order by id");
        q.Execute();
        QStringList l;
        for (; !q.Eof(); q.Next())
            l << q.FieldAsString(0) + QLatin1Char('=') + q.FieldAsString(1);
        return l.join(QLatin1Char(' '));
    };

    TOracleDataSet ds(s.get());
    // The selected ROWID lets the dataset address a row when it updates or deletes it. A result
    // without it is refused for editing, as the end of this test shows.
    ds.SQL = QStringLiteral("select x.*, x.rowid from ct_ds x where id >= :lo order by id");
    ds.DeclareVariable(QStringLiteral("lo"), otInteger);
    ds.SetVariable(QStringLiteral("lo"), 1);
    // Set before Open. From now on Post and Delete change only the dataset's rows until the
    // updates are applied.
    ds.CachedUpdates = true;
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 3);
    ds.Edit();
    ds.SetField(QStringLiteral("NAME"), QStringLiteral("ONE"));
    ds.Post();
    // The cursor moves from id 1 to id 2, so the delete that follows hits the second row.
    ds.Next();
    ds.Delete();  // id 2
    ds.Append();
    ds.SetField(QStringLiteral("ID"), 4);
    ds.SetField(QStringLiteral("NAME"), QStringLiteral("four"));
    ds.Post();
    // One update, one delete and one insert are now waiting.
    EXPECT_TRUE(ds.UpdatesPending());
    EXPECT_EQ(names(), QStringLiteral("1=one 2=two 3=three")) << "nothing written before ApplyUpdates";

    // cancel brings the rows back as they were read
    ds.CancelUpdates();
    EXPECT_FALSE(ds.UpdatesPending());
    // The count is 3 again: the appended row is gone and the deleted one is back.
    ASSERT_EQ(ds.RecordCount(), 3);
    ds.First();
    EXPECT_EQ(ds.FieldAsString(QStringLiteral("NAME")), QStringLiteral("one"));
    ds.Next();
    EXPECT_EQ(ds.FieldAsString(QStringLiteral("NAME")), QStringLiteral("two"));

    // again, and apply: one change fails, so nothing is written and everything stays cached
    ds.First();
    ds.Edit();
    ds.SetField(QStringLiteral("NAME"), QStringLiteral("ONE"));
    ds.Next();
    ds.Delete();
    ds.Append();
    ds.SetField(QStringLiteral("ID"), 1);  // duplicate key
    ds.Post();
    int code = 0;
    // The new row repeats primary key 1 and fails with ORA-00001. The update of row 1 and the
    // delete of row 2 belong to the same call, so they must not remain in the table either.
    errorOf([&] { ds.ApplyUpdates(); }, &code);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(ds.UpdatesPending());
    EXPECT_EQ(names(), QStringLiteral("1=one 2=two 3=three"));
    // Goes to the appended row that failed. Because the changes stayed cached, correcting this one
    // is enough, and the others need not be entered again.
    ds.Last();
    ds.Edit();
    ds.SetField(QStringLiteral("ID"), 4);
    ds.SetField(QStringLiteral("NAME"), QStringLiteral("four"));
    ds.Post();
    // Applies through the session. With true as the second argument the work is committed as well,
    // which the closed transaction below confirms.
    s->ApplyUpdates({&ds}, true);
    EXPECT_FALSE(ds.UpdatesPending());
    EXPECT_FALSE(s->InTransaction());
    EXPECT_EQ(names(), QStringLiteral("1=ONE 3=three 4=four"));
    // The dataset still stands on the inserted row, whose ROWID exists only once the database has
    // stored it.
    EXPECT_FALSE(ds.FieldAsString(QStringLiteral("ROWID")).isEmpty()) << "an applied insert has its ROWID";

    // RefreshRecord reads the row again and drops a pending edit
    run(*s, QStringLiteral("update ct_ds set name = 'FOUR', made = to_date('2024-01-02', 'YYYY-MM-DD') where id = 4"));
    // The row was just changed by a separate statement, so the dataset's copy is out of date when
    // this edit begins.
    ds.Edit();
    ds.SetField(QStringLiteral("NAME"), QStringLiteral("lost"));
    ds.RefreshRecord();
    EXPECT_EQ(ds.State(), TOracleDataSet::dsBrowse);
    EXPECT_EQ(ds.FieldAsString(QStringLiteral("NAME")), QStringLiteral("FOUR"));
    EXPECT_EQ(ds.FieldAsDate(QStringLiteral("MADE")), QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
    // Takes back the separate update, so row 4 reads "four" again in the comparison further down.
    s->Rollback();

    // without cached updates a post is written at once; a read-only dataset refuses edits
    TOracleDataSet direct(s.get());
    direct.SQL = QStringLiteral("select id, name, rowid from ct_ds where id = 3");
    direct.Open();
    direct.Edit();
    // Index 1 is NAME in this select list, so fields can be set by position as well as by name.
    direct.SetField(1, QStringLiteral("THREE"));
    bool inTransactionAfterPost = false;
    // The handler notes whether a transaction is open at the moment it is called. It has to be
    // assigned before Post and refers to a local variable of this test.
    direct.AfterPost = [&](TOracleDataSet &) { inTransactionAfterPost = s->InTransaction(); };
    direct.Post();
    EXPECT_TRUE(inTransactionAfterPost) << "written at once, before AfterPost";
    EXPECT_EQ(names(), QStringLiteral("1=ONE 3=THREE 4=four"));
    // Undoes the direct write, which was posted but not committed.
    s->Rollback();
    direct.ReadOnly = true;
    // Any error will do here, since only the refusal matters and not its wording.
    EXPECT_NE(errorOf([&] { direct.Edit(); }), QStringLiteral("no error"));
    TOracleDataSet noRowid(s.get());
    // No ROWID is selected, so Edit has to fail, and the message must name what is missing.
    noRowid.SQL = QStringLiteral("select id from ct_ds");
    noRowid.Open();
    EXPECT_TRUE(errorOf([&] { noRowid.Edit(); }).contains(QStringLiteral("ROWID")));
    run(*s, QStringLiteral("drop table ct_ds"));
}

// A detail dataset follows the current row of its master, and its cached changes have to survive
// when the master moves.
TEST_P(DriverContract, DataSetMasterDetail) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_det"));
    tryRun(*s, QStringLiteral("drop table ct_mas"));
    run(*s, QStringLiteral("create table ct_mas (dept number(5), name varchar2(10))"));
    run(*s, QStringLiteral("create table ct_det (dept number(5), emp varchar2(10))"));
    run(*s, QStringLiteral("insert into ct_mas values (10, 'a')"));
    run(*s, QStringLiteral("insert into ct_mas values (20, 'b')"));
    run(*s, QStringLiteral("insert into ct_mas values (30, 'c')"));
    run(*s, QStringLiteral("insert into ct_det values (10, 'x')"));
    run(*s, QStringLiteral("insert into ct_det values (10, 'y')"));
    run(*s, QStringLiteral("insert into ct_det values (20, 'z')"));
    s->Commit();

    TOracleDataSet master(s.get()), detail(s.get());
    master.SQL = QStringLiteral("select dept, name from ct_mas order by dept");
    // The variable :dept is not declared or set in this test. Its value comes from the master's
    // current row through the link set up below.
    detail.SQL = QStringLiteral("select d.*, d.rowid from ct_det d where dept = :dept order by emp");
    detail.SetMaster(&master);
    // The two lists pair a master column with the detail column that takes its value, both for
    // finding rows and for filling in new ones.
    detail.MasterFields = QStringLiteral("DEPT");
    detail.DetailFields = QStringLiteral("DEPT");
    detail.CachedUpdates = true;
    master.Open();
    EXPECT_FALSE(detail.Active()) << "a closed detail stays closed";
    detail.Open();
    // Reads by row number instead of moving the cursor, so looking at the rows does not change the
    // detail's current one. Column 1 is emp.
    auto emps = [&] {
        QStringList l;
        for (int i = 0; i < detail.RecordCount(); ++i)
            l << detail.Value(i, 1).toString();
        return l.join(QLatin1Char(','));
    };
    EXPECT_EQ(emps(), QStringLiteral("x,y"));
    // Department 20 becomes current and the detail must read its rows again without being told.
    master.Next();
    EXPECT_EQ(emps(), QStringLiteral("z"));
    // a row inserted in the detail takes the master's key
    detail.Insert();
    detail.SetField(QStringLiteral("EMP"), QStringLiteral("w"));
    detail.Post();
    // Only EMP was set, so the 20 must come from the master.
    EXPECT_EQ(detail.FieldAsInteger(QStringLiteral("DEPT")), 20);
    // Department 30 has no detail rows, so the visible list is empty although a change for
    // department 20 is still waiting.
    master.Next();
    EXPECT_EQ(detail.RecordCount(), 0);
    EXPECT_TRUE(detail.UpdatesPending()) << "moving the master keeps the detail's cached changes";
    master.First();
    EXPECT_EQ(emps(), QStringLiteral("x,y"));
    // a row deleted before the master moved comes back when the changes are cancelled
    detail.Delete();  // x
    // Goes to department 20 and back, so the detail is read again from a table that still contains
    // x. The cached delete has to be applied to the fresh rows to keep x hidden.
    master.Next();
    master.Prior();
    EXPECT_EQ(emps(), QStringLiteral("y"));
    // Cancels the changes under every master row, not just the current one: x returns in
    // department 10, and the row w cached for department 20 is dropped too.
    detail.CancelUpdates();
    EXPECT_EQ(emps(), QStringLiteral("x,y"));
    EXPECT_FALSE(detail.UpdatesPending());
    master.Next();
    detail.Insert();
    detail.SetField(QStringLiteral("EMP"), QStringLiteral("w"));
    detail.Post();
    // The master leaves department 20 before the changes are applied, so w must be written with
    // the key it was given and not with the current department 10.
    master.First();
    detail.ApplyUpdates();
    s->Commit();
    master.Next();
    // Read again from the database and ordered by emp, w now comes before z.
    EXPECT_EQ(emps(), QStringLiteral("w,z"));
    master.Close();
    EXPECT_FALSE(detail.Active());
    // Undoes the link before the two datasets go out of scope.
    detail.SetMaster(nullptr);
    run(*s, QStringLiteral("drop table ct_det"));
    run(*s, QStringLiteral("drop table ct_mas"));
}

// A foreign key may name its parent table with the schema in front, even when that schema is the
// user's own.
TEST_P(DriverContract, ForeignKeysNamingTheirOwnSchema) {
    auto a = logon();
    TOracleQuery u(a.get());
    // Asks the database for the user name, because that is how the dictionary spells it.
    u.SQL = QStringLiteral("select user from dual");
    u.Execute();
    const QString owner = u.FieldAsString(0);
    // The child tables come first. A parent cannot be dropped while a foreign key still refers to
    // it.
    for (const char *t : {"ct_fkc", "ct_fkd", "ct_fkp"})
        tryRun(*a, QStringLiteral("drop table %1").arg(QLatin1String(t)));
    run(*a, QStringLiteral("create table ct_fkp (k1 number(5) not null, k2 number(5) not null, primary key (k1, k2))"));
    // The parent named with its own schema, plain and quoted, as scripts that re-create keys write it.
    run(*a, QStringLiteral("create table ct_fkc (id number(5), p1 number(5), p2 number(5), "
                           "constraint ct_fkc_a foreign key (p1, p2) references %1.ct_fkp)").arg(owner));
    // Quoted names are compared exactly, so they are written in upper case here, the way Oracle
    // stores unquoted ones.
    run(*a, QStringLiteral("create table ct_fkd (id number(5), p1 number(5), p2 number(5), "
                           "constraint ct_fkd_a foreign key (\"P1\",\"P2\") references \"%1\".\"CT_FKP\" on delete cascade)")
                .arg(owner));
    TOracleQuery q(a.get());
    // Constraint type R stands for a foreign key. The delete rule tells the plain key from the one
    // that cascades.
    q.SQL = QStringLiteral("select constraint_name, r_owner, delete_rule from user_constraints "
                           "where table_name in ('CT_FKC', 'CT_FKD') and constraint_type = 'R' order by constraint_name");
    q.Execute();
    QStringList keys;
    // The owner is replaced by "own" when it matches, so the expected text does not depend on the
    // configured user. A wrong schema would appear by its name.
    for (; !q.Eof(); q.Next())
        keys << q.FieldAsString(0) + QLatin1Char(' ') + (q.FieldAsString(1) == owner ? QStringLiteral("own") : q.FieldAsString(1)) +
                    QLatin1Char(' ') + q.FieldAsString(2);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("CT_FKC_A own NO ACTION"), QStringLiteral("CT_FKD_A own CASCADE")}));
    int code = 0;
    // No parent row (9, 9) exists, so the key must be enforced: ORA-02291, parent key not found.
    errorOf([&] { run(*a, QStringLiteral("insert into ct_fkc values (1, 9, 9)")); }, &code);
    EXPECT_EQ(code, 2291);
    for (const char *t : {"ct_fkc", "ct_fkd", "ct_fkp"})
        run(*a, QStringLiteral("drop table %1").arg(QLatin1String(t)));
}

namespace {
// Polls a query until its first value satisfies `done` or the deadline passes; its last value.
QVariant waitForValue(TOracleSession &s, const QString &sql, const std::function<bool(const QVariant &)> &done,
                      int seconds = 60) {
    QElapsedTimer t;
    t.start();
    // The query runs before the deadline is checked, so there is at least one attempt. On a
    // timeout the last value is returned, and the caller's own comparison then reports the
    // failure.
    for (;;) {
        TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
        // A result without rows becomes an invalid QVariant, which toLongLong turns into 0, so a
        // condition should allow for that.
        QVariant v = q.Eof() ? QVariant() : q.Field(0);
        if (done(v) || t.elapsed() > seconds * 1000)
            return v;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
}

// Jobs run outside the session that submits them, so their effects are waited for on a second
// session.
TEST_P(DriverContract, JobsRunInTheBackgroundOnTheirOwnSession) {
    auto s = logon();
    auto watcher = logon();
    tryRun(*s, QStringLiteral("drop table ct_jobs"));
    run(*s, QStringLiteral("create table ct_jobs (n number)"));
    TOracleQuery q(s.get());
    // The commit is part of the block because a submitted job becomes known to the queue only when
    // its transaction is committed. Without it the wait below would run into its deadline.
    q.SQL = QStringLiteral("begin dbms_job.submit(:j, 'insert into ct_jobs values (1);', sysdate); commit; end;");
    q.DeclareVariable(QStringLiteral("j"), otInteger);
    q.Execute();
    const qlonglong once = q.GetVariable(QStringLiteral("j")).toLongLong();
    // the job commits its own work: another session sees it
    EXPECT_EQ(waitForValue(*watcher, QStringLiteral("select count(*) from ct_jobs"),
                           [](const QVariant &v) { return v.toLongLong() == 1; }).toLongLong(), 1);
    // a job without interval leaves the queue once it ran
    EXPECT_EQ(waitForValue(*watcher, QStringLiteral("select count(*) from user_jobs where job = %1").arg(once),
                           [](const QVariant &v) { return v.toLongLong() == 0; }).toLongLong(), 0);
    // a failing job stays in the queue and counts its failures
    q.SQL = QStringLiteral("begin dbms_job.submit(:j, 'raise_application_error(-20001, ''ct job fails'');', sysdate, "
                           "'sysdate + 1'); commit; end;");
    // The query has a new text but the same variable j, which now receives the number of the
    // second job.
    q.Execute();
    const qlonglong failing = q.GetVariable(QStringLiteral("j")).toLongLong();
    // The wait ends at one failure or more, and the comparison then requires exactly one, so the
    // job must not be retried at once.
    EXPECT_EQ(waitForValue(*watcher, QStringLiteral("select failures from user_jobs where job = %1").arg(failing),
                           [](const QVariant &v) { return v.toLongLong() >= 1; }).toLongLong(), 1);
    // The condition accepts whatever comes first, so this reads the value once. A single failure
    // is not enough to mark a job as broken.
    EXPECT_EQ(waitForValue(*watcher, QStringLiteral("select broken from user_jobs where job = %1").arg(failing),
                           [](const QVariant &) { return true; }).toString(), QStringLiteral("N"));
    // Commits the removal, so the job is gone before the second attempt.
    run(*s, QStringLiteral("begin dbms_job.remove(%1); commit; end;").arg(failing));
    int code = 0;
    // Removing the same job again must fail with ORA-23421, which says that the number is not in
    // the queue.
    errorOf([&] { run(*s, QStringLiteral("begin dbms_job.remove(%1); end;").arg(failing)); }, &code);
    EXPECT_EQ(code, 23421);
    run(*s, QStringLiteral("drop table ct_jobs"));
}

// Sends a message from one session to another, then checks the timeout, the interruption of a
// wait, and the removal of the pipe.
TEST_P(DriverContract, PipesCarryMessagesBetweenSessions) {
    auto a = logon();
    auto b = logon();
    // Needed further down, where one thread waits on this session and another one breaks it.
    b->ThreadSafe = true;
    TOracleQuery send(a.get());
    // pack_message collects the items in the session's own buffer, and send_message passes them on
    // as one message. A result of 0 means that it was sent.
    send.SQL = QStringLiteral("declare r integer; begin r := dbms_pipe.create_pipe('CT_PIPE'); "
                              "dbms_pipe.pack_message('hello'); dbms_pipe.pack_message(42); "
                              ":r := dbms_pipe.send_message('CT_PIPE', 5); end;");
    send.DeclareVariable(QStringLiteral("r"), otInteger);
    send.Execute();
    EXPECT_EQ(send.GetVariable(QStringLiteral("r")).toInt(), 0);
    TOracleQuery receive(b.get());
    // The items must be unpacked in the order and with the types in which they were packed, and
    // only after a result of 0, since otherwise there is no message.
    receive.SQL = QStringLiteral("begin :r := dbms_pipe.receive_message('CT_PIPE', :wait); if :r = 0 then "
                                 "dbms_pipe.unpack_message(:text); dbms_pipe.unpack_message(:num); end if; end;");
    receive.DeclareVariable(QStringLiteral("r"), otInteger);
    // Declared as a float so that a fraction of a second such as 0.3 is not rounded away.
    receive.DeclareVariable(QStringLiteral("wait"), otFloat);
    receive.DeclareVariable(QStringLiteral("text"), otString);
    receive.DeclareVariable(QStringLiteral("num"), otInteger);
    receive.SetVariable(QStringLiteral("wait"), 5);
    receive.Execute();
    EXPECT_EQ(receive.GetVariable(QStringLiteral("r")).toInt(), 0);
    EXPECT_EQ(receive.GetVariable(QStringLiteral("text")).toString(), QStringLiteral("hello"));
    EXPECT_EQ(receive.GetVariable(QStringLiteral("num")).toInt(), 42);
    // an empty pipe times out after the given fraction of a second
    receive.SetVariable(QStringLiteral("wait"), 0.3);
    QElapsedTimer t;
    t.start();
    receive.Execute();
    // A result of 1 is a timeout, which is a normal return value and not an error.
    EXPECT_EQ(receive.GetVariable(QStringLiteral("r")).toInt(), 1);
    // The wait is 300 ms, and the lower limit of 250 leaves room for coarse timers. The upper
    // limit shows that the fraction was not turned into a far longer wait.
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_LT(t.elapsed(), 5000);
    // a break ends a long wait
    receive.SetVariable(QStringLiteral("wait"), 60);
    // The same scheme as in the test for breaking a statement: -1 while the thread is waiting,
    // then 0 or the error code.
    std::atomic<int> code{-1};
    std::thread waiter([&] {
        try {
            receive.Execute();
            code = 0;
        } catch (const EOracleError &e) {
            code = e.ErrorCode();
        }
    });
    t.restart();
    // Gives up after 30 seconds, half of the 60-second wait. If the breaks had no effect, the
    // receive would still end by itself, the join would return, and the checks would fail instead
    // of hanging.
    while (code.load() == -1 && t.elapsed() < 30000) {
        if (b->Busy())
            b->BreakExecution();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    waiter.join();
    EXPECT_EQ(code.load(), 1013);
    EXPECT_LT(t.elapsed(), 30000);
    // a purged pipe is empty; a removed one is gone
    run(*a, QStringLiteral("declare r integer; begin dbms_pipe.pack_message('x'); r := dbms_pipe.send_message('CT_PIPE'); "
                           "dbms_pipe.purge('CT_PIPE'); r := dbms_pipe.remove_pipe('CT_PIPE'); end;"));
    // With a wait of 0 the call returns at once, and 1 means that nothing was there. The receiving
    // query is used again although its last run was cancelled.
    receive.SetVariable(QStringLiteral("wait"), 0);
    receive.Execute();
    EXPECT_EQ(receive.GetVariable(QStringLiteral("r")).toInt(), 1);
}

// Writes a text file on the database server and reads it back through utl_file, then tries a wrong
// directory and a missing file.
TEST_P(DriverContract, ServerFilesThroughUtlFile) {
    // The target may have no directory to offer, so the member is tested before it is called.
    if (!GetParam()->directory)
        GTEST_SKIP() << "no directory object for the test user";
    const QString dir = GetParam()->directory();
    auto s = logon();
    TOracleQuery w(s.get());
    // Mode w replaces a file that an earlier run left behind. The second line contains a non-ASCII
    // character, so the text must survive the conversions in both directions.
    w.SQL = QStringLiteral("declare f utl_file.file_type; begin f := utl_file.fopen(:d, 'ct_file.txt', 'w'); "
                           "utl_file.put_line(f, 'first line'); utl_file.put_line(f, 'Čebula 42'); utl_file.fclose(f); end;");
    w.DeclareVariable(QStringLiteral("d"), otString);
    w.SetVariable(QStringLiteral("d"), dir);
    w.Execute();
    TOracleQuery r(s.get());
    // The file has two lines, so the third get_line raises NO_DATA_FOUND. The handler sets :eof
    // and closes the file, which the normal path does not reach.
    r.SQL = QStringLiteral("declare f utl_file.file_type; begin f := utl_file.fopen(:d, 'ct_file.txt', 'r', 3000); "
                           "if utl_file.is_open(f) then :open := 1; end if; utl_file.get_line(f, :l1); utl_file.get_line(f, :l2); "
                           "utl_file.get_line(f, :l3); exception when no_data_found then :eof := 1; utl_file.fclose_all; end;");
    for (const char *v : {"d", "l1", "l2", "l3"})
        r.DeclareVariable(QString::fromLatin1(v), otString);
    r.DeclareVariable(QStringLiteral("open"), otInteger);
    r.DeclareVariable(QStringLiteral("eof"), otInteger);
    r.SetVariable(QStringLiteral("d"), dir);
    r.Execute();
    EXPECT_EQ(r.GetVariable(QStringLiteral("open")).toInt(), 1);
    EXPECT_EQ(r.GetVariable(QStringLiteral("l1")).toString(), QStringLiteral("first line"));
    EXPECT_EQ(r.GetVariable(QStringLiteral("l2")).toString(), QStringLiteral("Čebula 42"));
    EXPECT_EQ(r.GetVariable(QStringLiteral("eof")).toInt(), 1) << "the end of the file is NO_DATA_FOUND";
    // a location that is no directory object is refused
    int code = 0;
    // ORA-29280 reports an invalid directory, so the file name is of no importance here.
    errorOf([&] { run(*s, QStringLiteral("declare f utl_file.file_type; begin f := utl_file.fopen('CT_NO_SUCH_DIR', 'x.txt', 'r'); end;")); },
            &code);
    EXPECT_EQ(code, 29280);
    // a file that is not there cannot be opened for reading
    code = 0;
    // The variable d is still declared and keeps its directory, so only the text changes. The code
    // was reset first, as the 29280 from above would otherwise stay if this call succeeded.
    w.SQL = QStringLiteral("declare f utl_file.file_type; begin f := utl_file.fopen(:d, 'ct_missing.txt', 'r'); end;");
    errorOf([&] { w.Execute(); }, &code);
    EXPECT_EQ(code, 29283);
}

namespace {
// Runs one statement and returns its Oracle error code, or 0 if it went through. The optional
// message is filled in both cases and reads "no error" after success. Result rows are not fetched
// here beyond what Execute does itself.
int codeOf(TOracleSession &s, const QString &sql, QString *message = nullptr) {
    int code = 0;
    const QString m = errorOf([&] {
        TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
    }, &code);
    if (message)
        *message = m;
    return code;
}
// Returns the first column of the first row as a whole number. It serves for counts and also for
// single values such as the result of a stored function. An Oracle error is not caught here and
// fails the test.
qlonglong countOf(TOracleSession &s, const QString &sql) {
    TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
    return q.FieldAsInteger(0);
}
}

// Grants and revokes rights one at a time and checks what the second user can do after each step,
// as well as which of two errors is reported.
TEST_P(DriverContract, ObjectRightsAreEnforcedForAnotherUser) {
    auto owner = logon();
    auto other = logonOther();
    // Skips before the table is created, so nothing has to be cleaned up.
    if (!other)
        GTEST_SKIP() << "the target names no second user";
    // Unquoted names are stored in upper case, and the dictionary queries compare with that
    // spelling.
    const QString me = owner->LogonUsername.toUpper();
    tryRun(*owner, QStringLiteral("drop table ct_rights"));
    run(*owner, QStringLiteral("create table ct_rights (x number(5))"));
    run(*owner, QStringLiteral("insert into ct_rights values (1)"));
    owner->Commit();
    const QString table = me + QStringLiteral(".ct_rights");
    // Without any right the answer is ORA-00942, table does not exist, and not ORA-01031,
    // insufficient privileges, so the error does not give away that the table is there.
    EXPECT_EQ(codeOf(*other, QStringLiteral("select count(*) from ") + table), 942) << "no grant: not even seen";
    run(*owner, QStringLiteral("grant select on ct_rights to ") + other->LogonUsername);
    EXPECT_EQ(countOf(*other, QStringLiteral("select count(*) from ") + table), 1);
    // With SELECT granted the table is visible, so the refusal changes to ORA-01031.
    EXPECT_EQ(codeOf(*other, QStringLiteral("insert into %1 values (2)").arg(table)), 1031) << "seen, not writable";
    EXPECT_EQ(codeOf(*other, QStringLiteral("delete from ") + table), 1031);
    run(*owner, QStringLiteral("grant insert on ct_rights to ") + other->LogonUsername);
    run(*other, QStringLiteral("insert into %1 values (2)").arg(table));
    other->Commit();
    EXPECT_EQ(countOf(*owner, QStringLiteral("select count(*) from ct_rights")), 2) << "the grantee's commit";
    // One row for each granted right: SELECT and INSERT make 2.
    EXPECT_EQ(countOf(*owner, QStringLiteral("select count(*) from user_tab_privs where table_name = 'CT_RIGHTS' "
                                             "and grantee = '%1'").arg(other->LogonUsername.toUpper())), 2);
    EXPECT_EQ(codeOf(*other, QStringLiteral("grant select on %1 to public").arg(table)), 1031) << "no GRANT OPTION";
    run(*owner, QStringLiteral("revoke select on ct_rights from ") + other->LogonUsername);
    EXPECT_EQ(codeOf(*other, QStringLiteral("select count(*) from ") + table), 1031) << "still sees it by INSERT";
    run(*owner, QStringLiteral("revoke insert on ct_rights from ") + other->LogonUsername);
    // With the last right gone the table is hidden again, and the error goes back to ORA-00942.
    EXPECT_EQ(codeOf(*other, QStringLiteral("select count(*) from ") + table), 942);
    EXPECT_EQ(codeOf(*other, QStringLiteral("select count(*) from dba_users")), 942) << "the DBA views need the right";
    run(*owner, QStringLiteral("drop table ct_rights"));
}

// A revoke takes the named right only; the statement text already run must feel it at once.
TEST_P(DriverContract, RevokingOneRightKeepsTheOthers) {
    auto owner = logon();
    auto other = logonOther();
    if (!other)
        GTEST_SKIP() << "the target names no second user";
    tryRun(*owner, QStringLiteral("drop table ct_revoke"));
    run(*owner, QStringLiteral("create table ct_revoke (x number(5))"));
    run(*owner, QStringLiteral("grant select, insert on ct_revoke to ") + other->LogonUsername);
    // Kept in a variable so that exactly the same text runs before and after the revoke. A right
    // remembered along with the statement would let the second run through.
    const QString insert = QStringLiteral("insert into %1.ct_revoke values (1)").arg(owner->LogonUsername.toUpper());
    run(*other, insert);
    other->Commit();
    run(*owner, QStringLiteral("revoke insert on ct_revoke from ") + other->LogonUsername);
    EXPECT_EQ(codeOf(*other, insert), 1031) << "seen by SELECT, no longer writable";
    EXPECT_EQ(countOf(*other, QStringLiteral("select count(*) from %1.ct_revoke").arg(owner->LogonUsername.toUpper())), 1);
    // Of the two rights granted together, SELECT remains, so one row is left.
    EXPECT_EQ(countOf(*owner, QStringLiteral("select count(*) from user_tab_privs where table_name = 'CT_REVOKE' "
                                             "and grantee = '%1'").arg(other->LogonUsername.toUpper())), 1);
    run(*owner, QStringLiteral("drop table ct_revoke"));
}

// Rights go with the object they were granted on: a renamed table keeps them,
// a dropped one takes them along, so a new table of that name starts with none.
TEST_P(DriverContract, RightsFollowTheirObjectThroughRenameAndDrop) {
    auto owner = logon();
    auto other = logonOther();
    if (!other)
        GTEST_SKIP() << "the target names no second user";
    const QString me = owner->LogonUsername.toUpper();
    // Both names are cleared, because a run that stopped early may have left the table under
    // either of them.
    for (const char *t : {"ct_keep", "ct_kept"})
        tryRun(*owner, QStringLiteral("drop table ") + QLatin1String(t));
    tryRun(*owner, QStringLiteral("drop procedure ct_keep_p"));
    run(*owner, QStringLiteral("create table ct_keep (x number(5))"));
    run(*owner, QStringLiteral("grant select on ct_keep to ") + other->LogonUsername);
    run(*owner, QStringLiteral("rename ct_keep to ct_kept"));
    // The table is empty, so the 0 is no evidence in itself. What counts is that the query runs at
    // all under the new name.
    EXPECT_EQ(countOf(*other, QStringLiteral("select count(*) from %1.ct_kept").arg(me)), 0) << "the grant moved along";
    run(*owner, QStringLiteral("drop table ct_kept"));
    run(*owner, QStringLiteral("create table ct_kept (x number(5))"));
    EXPECT_EQ(codeOf(*other, QStringLiteral("select count(*) from %1.ct_kept").arg(me)), 942) << "a new table, no grant";
    // The dictionary must forget the grant too, under the old name as well as the new one.
    EXPECT_EQ(countOf(*owner, QStringLiteral("select count(*) from user_tab_privs where table_name in ('CT_KEEP', 'CT_KEPT')")),
              0);
    run(*owner, QStringLiteral("create procedure ct_keep_p is begin null; end;"));
    run(*owner, QStringLiteral("grant execute on ct_keep_p to ") + other->LogonUsername);
    run(*owner, QStringLiteral("drop procedure ct_keep_p"));
    // The procedure is created again with the same name and text, so a leftover grant could only
    // come from the dropped one.
    run(*owner, QStringLiteral("create procedure ct_keep_p is begin null; end;"));
    EXPECT_EQ(countOf(*owner, QStringLiteral("select count(*) from user_tab_privs where table_name = 'CT_KEEP_P'")), 0);
    run(*owner, QStringLiteral("drop procedure ct_keep_p"));
    run(*owner, QStringLiteral("drop table ct_kept"));
}

// A link back to the same database logs on as the second user, so the owner reaches the owner's
// own table with that user's rights only.
TEST_P(DriverContract, DatabaseLinksActWithTheirUsersRights) {
    auto owner = logon();
    auto other = logonOther();
    if (!other)
        GTEST_SKIP() << "the target names no second user";
    const QString me = owner->LogonUsername.toUpper();
    tryRun(*owner, QStringLiteral("drop database link ct_link"));
    tryRun(*owner, QStringLiteral("drop database link ct_badlink"));
    tryRun(*owner, QStringLiteral("drop table ct_links"));
    // The placeholders are the link name, the user, the password and the database. The password is
    // quoted to keep its upper and lower case.
    const QString link = QStringLiteral("create database link %1 connect to %2 identified by \"%3\" using '%4'");
    // Creating the link also serves as the test for permission. It comes before the table, so a
    // skip leaves nothing behind.
    if (codeOf(*owner, link.arg(QStringLiteral("ct_link"), other->LogonUsername, other->LogonPassword,
                                 owner->LogonDatabase)) == 1031)
        GTEST_SKIP() << "the test user may not create database links";
    run(*owner, QStringLiteral("create table ct_links (x number(5))"));
    run(*owner, QStringLiteral("insert into ct_links values (1)"));
    owner->Commit();
    // Compared with LIKE because the database may add a domain to the name of a link.
    EXPECT_EQ(countOf(*owner, QStringLiteral("select count(*) from user_db_links where db_link like 'CT_LINK%' "
                                             "and username = '%1'").arg(other->LogonUsername.toUpper())), 1);
    const QString remote = me + QStringLiteral(".ct_links@ct_link");
    QString message;
    // The owner could read this table directly. The refusal shows that the link's user is the one
    // being checked, and the added ORA-02063 marks the error as coming from the far side of the
    // link.
    EXPECT_EQ(codeOf(*owner, QStringLiteral("select count(*) from ") + remote, &message), 942)
        << "the link's user holds no right on the table";
    EXPECT_TRUE(message.contains(QStringLiteral("ORA-02063"))) << message.toStdString();
    run(*owner, QStringLiteral("grant select, insert on ct_links to ") + other->LogonUsername);
    EXPECT_EQ(countOf(*owner, QStringLiteral("select count(*) from %1 r where r.x = 1").arg(remote)), 1);
    {
        // A record of a table behind the link, declared as refresh blocks declare theirs.
        TOracleQuery q(owner.get());
        // Both occurrences of %1 are replaced by the remote name, while %ROWTYPE stays as it is
        // because no digit follows its percent sign. The row with x = 1 then gives 2.
        q.SQL = QStringLiteral("declare\n  r %1%ROWTYPE;\nbegin\n  select * into r from %1 where x = 1;\n"
                               "  :x := r.x + 1;\nend;").arg(remote);
        q.DeclareVariable(QStringLiteral("x"), otInteger);
        q.Execute();
        EXPECT_EQ(q.GetVariable(QStringLiteral("x")).toInt(), 2);
    }
    run(*owner, QStringLiteral("insert into %1 values (2)").arg(remote));
    // SELECT and INSERT were granted but DELETE was not, so the remote side refuses.
    EXPECT_EQ(codeOf(*owner, QStringLiteral("delete from ") + remote), 1031);
    owner->Commit();
    // A new session sees only committed rows, so a count of 2 shows that the owner's commit also
    // covered the insert made through the link.
    auto reader = logon();
    EXPECT_EQ(countOf(*reader, QStringLiteral("select count(*) from ct_links")), 2) << "the insert through the link, committed";
    EXPECT_EQ(codeOf(*owner, QStringLiteral("select * from dual@ct_nolink")), 2019);
    // Creating a link does not check its password, so this must succeed. The wrong password shows
    // up at first use, below, as ORA-01017.
    run(*owner, link.arg(QStringLiteral("ct_badlink"), other->LogonUsername, other->LogonPassword + QStringLiteral("x"),
                         owner->LogonDatabase));
    EXPECT_EQ(codeOf(*owner, QStringLiteral("select * from dual@ct_badlink"), &message), 1017);
    EXPECT_TRUE(message.contains(QStringLiteral("ORA-02063"))) << message.toStdString();
    // Ends the open transaction, because a link cannot be closed while a transaction still uses
    // it.
    owner->Rollback();
    run(*owner, QStringLiteral("drop database link ct_badlink"));
    EXPECT_EQ(codeOf(*owner, QStringLiteral("drop database link ct_link")), 2018) << "the session still holds it open";
    // Closes the session's connection through the link, after which the drop that was just refused
    // with ORA-02018 goes through.
    run(*owner, QStringLiteral("alter session close database link ct_link"));
    run(*owner, QStringLiteral("drop database link ct_link"));
    // ORA-02019 means that no link of this name is known, so the text that worked before must not
    // run on an old connection.
    EXPECT_EQ(codeOf(*owner, QStringLiteral("select count(*) from ") + remote), 2019);
    run(*owner, QStringLiteral("drop table ct_links"));
}

// Calls standalone and packaged functions from SQL, with and without the schema in front, and
// checks what happens when one is invalid, not granted or dropped.
TEST_P(DriverContract, StoredFunctionsCalledFromSql) {
    auto s = logon();
    const QString me = s->LogonUsername.toUpper();
    tryRun(*s, QStringLiteral("drop function ct_twice"));
    run(*s, QStringLiteral("create or replace function ct_twice(x number) return number is\nbegin\n  return x * 2;\nend;"));
    run(*s, QStringLiteral("create or replace package ct_pk is\n  function next_no return number;\nend;"));
    // The counter n lives in the package body and keeps its value for the length of the session.
    // The three calls below must therefore give 1, 2 and 3.
    run(*s, QStringLiteral("create or replace package body ct_pk is\n  n number := 0;\n"
                           "  function next_no return number is\n  begin\n    n := n + 1;\n    return n;\n  end;\nend;"));
    EXPECT_EQ(countOf(*s, QStringLiteral("select ct_twice(21) from dual")), 42);
    EXPECT_EQ(countOf(*s, QStringLiteral("select %1.ct_twice(2) from dual").arg(me)), 4);
    EXPECT_EQ(countOf(*s, QStringLiteral("select count(*) from dual where ct_twice(1) = 2")), 1);
    EXPECT_EQ(countOf(*s, QStringLiteral("select ct_pk.next_no from dual")), 1);
    EXPECT_EQ(countOf(*s, QStringLiteral("select %1.ct_pk.next_no() from dual").arg(me)), 2) << "the session's package state";
    TOracleQuery q(s.get());
    // The third call of next_no gives 3 and ct_twice(5) gives 10, together 13.
    q.SQL = QStringLiteral("begin select ct_pk.next_no + ct_twice(5) into :r from dual; end;");
    q.DeclareVariable(QStringLiteral("r"), otInteger);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toInt(), 13) << "SQL inside PL/SQL";
    // A function that cannot be found is reported as ORA-00904, invalid identifier.
    EXPECT_EQ(codeOf(*s, QStringLiteral("select ct_no_such_function(1) from dual")), 904);
    int code = 0;
    // The wrong word "nul" makes the function invalid but still creates it, so calling it gives
    // ORA-06575 and not the error for an unknown name.
    errorOf([&] { run(*s, QStringLiteral("create or replace function ct_badf return number is\nbegin\n  return nul;\nend;")); }, &code);
    EXPECT_EQ(code, 24344);
    EXPECT_EQ(codeOf(*s, QStringLiteral("select ct_badf() from dual")), 6575) << "an invalid function";
    // The part about rights runs only when a second user is configured. The rest of the test does
    // not depend on it.
    if (auto other = logonOther()) {
        const QString call = QStringLiteral("select %1.ct_twice(3) from dual").arg(me);
        EXPECT_EQ(codeOf(*other, call), 904) << "no EXECUTE: not there";
        run(*s, QStringLiteral("grant execute on ct_twice to ") + other->LogonUsername);
        EXPECT_EQ(countOf(*other, call), 6);
        run(*s, QStringLiteral("revoke execute on ct_twice from ") + other->LogonUsername);
        EXPECT_EQ(codeOf(*other, call), 904) << "a revoke holds for a statement already run";
    }
    // The same call gave 42 at the start, so the drop must also take effect for a text that has
    // already run.
    run(*s, QStringLiteral("drop function ct_twice"));
    EXPECT_EQ(codeOf(*s, QStringLiteral("select ct_twice(21) from dual")), 904) << "a dropped function is gone";
    run(*s, QStringLiteral("drop function ct_badf"));
    run(*s, QStringLiteral("drop package ct_pk"));
}

// Each overload of a package member is called by its arguments, from SQL,
// from another unit and from within the package.
TEST_P(DriverContract, OverloadsOfAPackageMemberAreCalledByTheirArguments) {
    auto s = logon();
    // The overloads differ in the type and number of their parameters, and the second one has a
    // default, so it can be called with two arguments or three.
    run(*s, QStringLiteral("create or replace package ct_ovl is\n"
                           "  function get(p number) return varchar2;\n"
                           "  function get(p varchar2, q number, r number := 0) return varchar2;\n"
                           "  function both return varchar2;\nend;"));
    // Within the body get is called without the package name, so the choice between the overloads
    // must work there as well: both returns "onetwo".
    run(*s, QStringLiteral("create or replace package body ct_ovl is\n"
                           "  function get(p number) return varchar2 is begin return 'one'; end;\n"
                           "  function get(p varchar2, q number, r number := 0) return varchar2 is begin return 'two'; end;\n"
                           "  function both return varchar2 is begin return get(1) || get('x', 2); end;\nend;"));
    run(*s, QStringLiteral("create or replace function ct_ovl_all return varchar2 is\n"
                           "begin\n  return ct_ovl.get(1) || ct_ovl.get('x', 2, 3) || ct_ovl.both;\nend;"));
    // The stored function joins "one", "two" and the "onetwo" of both into "onetwoonetwo". The
    // other two columns call the overloads directly from SQL.
    EXPECT_EQ(queryRows(*s, QStringLiteral("select ct_ovl.get(1), ct_ovl.get('x', 2), ct_ovl_all from dual")),
              QStringLiteral("one|two|onetwoonetwo"));
    run(*s, QStringLiteral("drop function ct_ovl_all"));
    run(*s, QStringLiteral("drop package ct_ovl"));
}

// The same statement text is run repeatedly, overlapping with itself, across a change of the table
// and across grants. A driver that keeps prepared statements must not hand out old results, old
// columns or old rights.
TEST_P(DriverContract, OneQueryTextRunAgainAndAgain) {
    auto s = logon();
    const QString me = s->LogonUsername.toUpper();
    tryRun(*s, QStringLiteral("drop table ct_again"));
    run(*s, QStringLiteral("create table ct_again (id number(5), name varchar2(10))"));
    for (const char *row : {"1, 'a'", "2, 'b'", "3, 'c'"})
        run(*s, QStringLiteral("insert into ct_again values (%1)").arg(QLatin1String(row)));
    s->Commit();
    // Reads from the current row to the end, so the query it is given is used up afterwards.
    auto rows = [](TOracleQuery &q) {
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.FieldAsString(0) + QLatin1Char('|') + q.FieldAsString(1);
        return out.join(QLatin1Char(';'));
    };
    const QString byId = QStringLiteral("select id, name from ct_again where id >= :lo order by id");
    // Two query objects share one text but have their own binds: 1 for the first and 2 for the
    // second.
    TOracleQuery open(s.get()), second(s.get());
    for (TOracleQuery *q : {&open, &second}) {
        q->SQL = byId;
        q->DeclareVariable(QStringLiteral("lo"), otInteger);
    }
    open.SetVariable(QStringLiteral("lo"), 1);
    open.Execute();
    second.SetVariable(QStringLiteral("lo"), 2);
    second.Execute();  // the same text while the first is open
    EXPECT_EQ(rows(second), QStringLiteral("2|b;3|c"));
    // Run again without Close and without setting :lo anew, so the earlier value 2 must still
    // apply.
    second.Execute();
    EXPECT_EQ(rows(second), QStringLiteral("2|b;3|c")) << "run again after its own end";
    EXPECT_EQ(rows(open), QStringLiteral("1|a;2|b;3|c")) << "the open one keeps its rows and binds";

    // DDL between two runs: the new columns and types
    const QString all = QStringLiteral("select * from ct_again order by 1");
    TOracleQuery q(s.get());
    q.SQL = all;
    q.Execute();
    EXPECT_EQ(q.FieldCount(), 2);
    EXPECT_EQ(q.FieldType(1), otString);
    // Gives up the result set before the table is dropped, while the object keeps its text for the
    // next run.
    q.Close();
    run(*s, QStringLiteral("drop table ct_again"));
    run(*s, QStringLiteral("create table ct_again (id number(5), name date, note varchar2(5))"));
    run(*s, QStringLiteral("insert into ct_again values (7, to_date('2020-02-03', 'YYYY-MM-DD'), 'x')"));
    // Neither the object nor its text has changed, yet the table now has three columns and NAME is
    // a date. The description from the first run would give 2 columns and a string.
    q.Execute();
    ASSERT_EQ(q.FieldCount(), 3);
    EXPECT_EQ(q.FieldType(1), otDate);
    EXPECT_EQ(q.FieldAsDate(1).date(), QDate(2020, 2, 3));
    EXPECT_EQ(q.FieldAsString(2), QStringLiteral("x"));
    s->Commit();

    // a revoke between two runs of the same text holds at once
    if (auto other = logonOther()) {
        const QString read = QStringLiteral("select count(*) from %1.ct_again").arg(me);
        run(*s, QStringLiteral("grant select on ct_again to ") + other->LogonUsername);
        EXPECT_EQ(countOf(*other, read), 1);
        // The repetition makes sure that the text has been run more than once before the right is
        // taken away.
        EXPECT_EQ(countOf(*other, read), 1);
        run(*s, QStringLiteral("revoke select on ct_again from ") + other->LogonUsername);
        EXPECT_EQ(codeOf(*other, read), 942);
        run(*s, QStringLiteral("grant select on ct_again to ") + other->LogonUsername);
        EXPECT_EQ(countOf(*other, read), 1) << "granted again";
    }
    run(*s, QStringLiteral("drop table ct_again"));
}

// Named arguments may come in any order and leave out parameters that have a default, in SQL just
// as in PL/SQL.
TEST_P(DriverContract, StoredFunctionsFromSqlTakeNamedArguments) {
    auto s = logon();
    run(*s, QStringLiteral("create or replace function ct_scale(x number, factor number default 10, plus number default 0)\n"
                           "return number is\nbegin\n  return x * factor + plus;\nend;"));
    // The function returns x * factor + plus, with defaults 10 and 0. So ct_scale(2) is 20, plus
    // => 1 makes it 21, and factor => 3 with x => 2 gives 6. In the last case the inner call
    // yields 1 * 5 + 0 = 5, and the outer one 2 * 10 + 5 = 25.
    const struct {
        const char *call;
        qlonglong value;
    } cases[] = {
        {"ct_scale(2)", 20},
        {"ct_scale(2, plus => 1)", 21},
        {"ct_scale(factor => 3, x => 2)", 6},
        {"ct_scale(x => 2, plus => ct_scale(1, factor => 5))", 25},
    };
    for (const auto &c : cases)
        EXPECT_EQ(countOf(*s, QStringLiteral("select %1 from dual").arg(QLatin1String(c.call))), c.value) << c.call;
    // Only the refusal is checked, not which error it is.
    EXPECT_NE(codeOf(*s, QStringLiteral("select ct_scale(y => 2) from dual")), 0) << "no parameter of that name";
    run(*s, QStringLiteral("drop function ct_scale"));
}

// Within an SQL statement in PL/SQL a name is looked up as a column first and as a variable only
// after that.
TEST_P(DriverContract, ColumnsComeBeforeVariablesOfTheSameName) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_names"));
    run(*s, QStringLiteral("create table ct_names (id number(5), name varchar2(10))"));
    run(*s, QStringLiteral("insert into ct_names values (1, 'a')"));
    run(*s, QStringLiteral("insert into ct_names values (2, 'b')"));
    // Two of the blocks below end with a rollback. Without this commit they would take the two
    // test rows away as well.
    s->Commit();
    // In the first case id = id compares the column with itself, so both rows count. The name id_
    // is no column and reads the variable, which leaves one row. A VALUES list has no columns to
    // read, so id there is the variable 7. The cursor parameter in the last case is hidden by the
    // column too, hence "ab".
    const struct {
        const char *block;
        const char *result;
    } cases[] = {
        {"declare id number := 1; n number; begin select count(*) into n from ct_names where id = id; :r := n; end;", "2"},
        {"declare id_ number := 1; n number; begin select count(*) into n from ct_names where id = id_; :r := n; end;", "1"},
        {"declare name varchar2(10) := 'zz'; begin update ct_names set name = upper(name) where id = 1; "
         "select name into :r from ct_names where id = 1; rollback; end;", "A"},
        {"declare id number := 7; begin insert into ct_names (id, name) values (id, 'c'); "
         "select max(id) into :r from ct_names; rollback; end;", "7"},
        {"declare dummy varchar2(5) := 'v'; begin select dummy into :r from dual; end;", "X"},
        {"declare cursor c(id number) is select name from ct_names where id = id order by name; begin "
         "for x in c(1) loop :r := :r || x.name; end loop; end;", "ab"},
    };
    // Each block gets its own query, so :r starts as NULL. The last one depends on that, because
    // it appends to :r, and NULL joined with a text gives the text.
    for (const auto &c : cases) {
        TOracleQuery q(s.get());
        q.SQL = QString::fromUtf8(c.block);
        q.DeclareVariable(QStringLiteral("r"), otString);
        q.Execute();
        EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toString(), QString::fromUtf8(c.result)) << c.block;
    }
    run(*s, QStringLiteral("drop table ct_names"));
}

TEST_P(DriverContract, AutonomousUnitsEndTheirOwnTransaction) {
    auto s = logon();
    // This session shows committed data only, so it tells a real commit from a change that the
    // working session merely sees itself.
    auto reader = logon();
    const QString me = s->LogonUsername.toUpper();
    tryRun(*s, QStringLiteral("drop table ct_auto_log"));
    tryRun(*s, QStringLiteral("drop table ct_auto_data"));
    run(*s, QStringLiteral("create table ct_auto_log (msg varchar2(20))"));
    run(*s, QStringLiteral("create table ct_auto_data (id number(5) primary key, qty number)"));
    run(*s, QStringLiteral("insert into ct_auto_data values (1, 0)"));
    s->Commit();
    run(*s, QStringLiteral("create or replace procedure ct_auto_note(m varchar2) is\n  pragma autonomous_transaction;\n"
                           "begin\n  insert into ct_auto_log values (m);\n  commit;\nend;"));
    // Leaves out the commit on purpose. A unit that returns with its own changes still open is an
    // error.
    run(*s, QStringLiteral("create or replace procedure ct_auto_open is\n  pragma autonomous_transaction;\n"
                           "begin\n  insert into ct_auto_log values ('open');\nend;"));
    run(*s, QStringLiteral("create or replace procedure ct_auto_bump is\n  pragma autonomous_transaction;\n"
                           "begin\n  update ct_auto_data set qty = qty + 1 where id = 1;\n  commit;\nend;"));
    // It only reads, so there is nothing to commit before it returns.
    run(*s, QStringLiteral("create or replace function ct_auto_count return number is\n  pragma autonomous_transaction;\n"
                           "  n number;\nbegin\n  select count(*) into n from ct_auto_data;\n  return n;\nend;"));
    const auto logged = [&](const char *msg) {
        return countOf(*reader, QStringLiteral("select count(*) from ct_auto_log where msg = '%1'").arg(QLatin1String(msg)));
    };

    // The log entry is committed by the unit and outlives the rollback. Row 2 belongs to the
    // caller and is gone, so one data row remains.
    run(*s, QStringLiteral("begin ct_auto_note('first'); insert into ct_auto_data values (2, 0); rollback; end;"));
    EXPECT_EQ(logged("first"), 1);
    EXPECT_EQ(countOf(*reader, QStringLiteral("select count(*) from ct_auto_data")), 1);

    // it sees what is committed only, not its caller's changes
    run(*s, QStringLiteral("insert into ct_auto_data values (3, 0)"));
    // The caller has inserted row 3 without a commit. Seen from the caller there are two rows, but
    // from the unit's transaction just the one committed.
    EXPECT_EQ(countOf(*s, QStringLiteral("select ct_auto_count() from dual")), 1);
    s->Rollback();

    int code = 0;
    // ORA-06519 reports that an open autonomous transaction was found and rolled back.
    errorOf([&] { run(*s, QStringLiteral("begin ct_auto_open; end;")); }, &code);
    EXPECT_EQ(code, 6519) << "left its transaction open";
    EXPECT_EQ(logged("open"), 0) << "and it was rolled back";
    EXPECT_FALSE(s->InTransaction());

    // waiting for a row its own caller holds never ends: a deadlock
    run(*s, QStringLiteral("update ct_auto_data set qty = 5 where id = 1"));
    code = 0;
    // The unit waits for a row locked by its caller, while the caller waits for the unit to
    // return. The database has to detect this and raise ORA-00060, or the test would hang.
    errorOf([&] { run(*s, QStringLiteral("begin ct_auto_bump; end;")); }, &code);
    EXPECT_EQ(code, 60);
    EXPECT_EQ(countOf(*s, QStringLiteral("select qty from ct_auto_data where id = 1")), 5) << "the caller's change stays";
    s->Rollback();
    // The caller's 5 was rolled back, so the quantity is 0 again. With the lock gone the same unit
    // succeeds and makes it 1.
    EXPECT_EQ(countOf(*reader, QStringLiteral("select qty from ct_auto_data where id = 1")), 0);
    run(*s, QStringLiteral("begin ct_auto_bump; end;"));
    EXPECT_EQ(countOf(*reader, QStringLiteral("select qty from ct_auto_data where id = 1")), 1);

    if (auto other = logonOther()) {
        // the caller's change elsewhere survives the unit's commit, and its rollback leaves the unit's row
        tryRun(*other, QStringLiteral("drop table ct_auto_other"));
        // The table belongs to the second user, so the caller's open change lies in another schema
        // than the unit's log table.
        run(*other, QStringLiteral("create table ct_auto_other (id number(5))"));
        run(*other, QStringLiteral("grant insert, select on ct_auto_other to ") + me);
        const QString table = other->LogonUsername.toUpper() + QStringLiteral(".ct_auto_other");
        run(*s, QStringLiteral("insert into %1 values (1)").arg(table));
        // The unit commits its own row between the caller's insert and rollback. That commit must
        // not carry the caller's row along.
        run(*s, QStringLiteral("begin ct_auto_note('inside'); end;"));
        EXPECT_EQ(countOf(*s, QStringLiteral("select count(*) from ") + table), 1);
        EXPECT_EQ(countOf(*other, QStringLiteral("select count(*) from ct_auto_other")), 0) << "not committed by the unit";
        s->Rollback();
        EXPECT_EQ(countOf(*s, QStringLiteral("select count(*) from ") + table), 0);
        EXPECT_EQ(logged("inside"), 1);
        run(*other, QStringLiteral("drop table ct_auto_other"));
    }
    // The entries include the kind of unit, because DROP needs to know whether it removes a
    // procedure or a function.
    for (const char *unit : {"procedure ct_auto_note", "procedure ct_auto_open", "procedure ct_auto_bump", "function ct_auto_count"})
        run(*s, QStringLiteral("drop ") + QLatin1String(unit));
    run(*s, QStringLiteral("drop table ct_auto_log"));
    run(*s, QStringLiteral("drop table ct_auto_data"));
}
