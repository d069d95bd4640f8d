// Driver contract: PL/SQL values keep their declared types, comparisons and
// collections behave as Oracle's. Each block raises -20001 where it sees a
// different answer.
#include "contract.h"

using namespace vesk::db;

// The declared type has to hold however a value reaches the variable: initialiser, assignment,
// record field, SELECT INTO or parameter. A block that sees what it expects ends silently, so code
// 0 without rows is the pass.
TEST_P(DriverContract, PlsqlVariablesKeepTheirDeclaredTypes) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_pltype"));
    // The sizes sit just under the values tried against them: 1000 needs four digits where
    // NUMBER(3) takes three, and 'abcde' has five characters for VARCHAR2(4).
    run(*s, QStringLiteral("create table ct_pltype (a number(3), b varchar2(4))"));
    // A VARCHAR2 operand switches blank padding off: CHAR(3) holds 'a' as 'a' and two blanks,
    // which differs from the VARCHAR2 'a', while two CHAR values or literals are padded to one
    // length first. POSITIVE starts at 1 and NATURAL at 0, so 0 fails the first and -1 the second.
    // The INTEGER parameter rounds 1.6 to 2 on the way in.
    const contractcase::Expect cases[] = {
        // blank-padded comparison of CHAR values and literals
        {"declare a char(3) := 'a'; b char(5) := 'a'; begin if not a = b then raise_application_error(-20001, 'x'); end if; end;",
         nullptr, 0},
        {"declare a char(3) := 'a'; begin if not a = 'a' then raise_application_error(-20001, 'x'); end if; end;", nullptr, 0},
        {"begin if not 'a' = 'a  ' then raise_application_error(-20001, 'x'); end if; end;", nullptr, 0},
        {"declare a char(3) := 'a'; v varchar2(3) := 'a'; begin if a = v then raise_application_error(-20001, 'x'); end if; end;",
         nullptr, 0},
        // however assigned
        {"declare type r is record (f varchar2(3)); x r; begin x.f := 'abcd'; end;", nullptr, 6502},
        {"declare type r is record (f positive); x r; begin x.f := 0; end;", nullptr, 6502},
        {"declare p positive; begin p := 0; end;", nullptr, 6502},
        {"declare n natural := 0; begin n := -1; end;", nullptr, 6502},
        {"declare v ct_pltype.b%type; begin v := 'abcde'; end;", nullptr, 6502},
        {"declare r ct_pltype%rowtype; begin r.b := 'abcde'; end;", nullptr, 6502},
        {"declare r ct_pltype%rowtype; begin select 1, 'abcde' into r from dual; end;", nullptr, 6502},
        {"declare v ct_pltype.a%type; begin v := 1000; end;", nullptr, 6502},
        {"declare procedure p(i integer) is begin if i <> 2 then raise_application_error(-20001, 'x'); end if; end;\n"
         "begin p(1.6); end;", nullptr, 0},
    };
    for (const auto &c : cases)
        contractcase::check(*s, c);
    // The table has to stay until the cases are done: their %TYPE and %ROWTYPE declarations take
    // the column types from it.
    run(*s, QStringLiteral("drop table ct_pltype"));
}

// Four errors are kept apart: 1403 for an element that is not there within a legal range of
// subscripts, 6533 for a subscript past the current count, 6532 for one outside what the type
// allows, 6531 for a collection that was never initialised.
TEST_P(DriverContract, PlsqlCollectionsRaiseOraclesExceptions) {
    auto s = logon();
    // After delete(2) the three-element table still reaches to 3, so x(2) is a gap and gives 1403,
    // while x(4) lies past the end and gives 6533. In the VARRAY(2), x(3) breaks the declared
    // limit, and that outranks the count of one: 6532. EXISTS is the one method that may be asked
    // of a NULL collection; it answers false. EXTEND(2) adds two NULL elements, so x(1) stays NULL
    // when x(2) is set.
    const contractcase::Expect cases[] = {
        {"declare type t is table of number; x t := t(1, 2, 3); v number; begin x.delete(2); v := x(2); end;", nullptr, 1403},
        {"declare type t is table of number; x t := t(1, 2, 3); v number; begin v := x(4); end;", nullptr, 6533},
        {"declare type t is table of number; x t := t(1); begin x(2) := 5; end;", nullptr, 6533},
        {"declare type t is table of number; x t := t(1); v number; begin v := x(0); end;", nullptr, 6532},
        {"declare type t is varray(2) of number; x t := t(1); v number; begin v := x(3); end;", nullptr, 6532},
        {"declare type t is table of number; x t; v number; begin v := x(1); end;", nullptr, 6531},
        {"declare type t is table of number; x t; begin x.extend; end;", nullptr, 6531},
        {"declare type t is table of number index by pls_integer; x t; v number; begin v := x(3); end;", nullptr, 1403},
        {"declare type t is table of number; x t; begin\n"
         "  if x is not null or x.exists(1) then raise_application_error(-20001, 'x'); end if;\n"
         "  x := t(); if x is null or x.count <> 0 then raise_application_error(-20001, 'y'); end if; end;", nullptr, 0},
        {"declare type t is table of number; x t := t(); begin x.extend(2); x(2) := 7;\n"
         "  if x(2) <> 7 or x(1) is not null then raise_application_error(-20001, 'x'); end if; end;", nullptr, 0},
    };
    for (const auto &c : cases)
        contractcase::check(*s, c);
    // SQL%ROWCOUNT after TOO_MANY_ROWS is the one row fetched
    contractcase::check(*s, {"declare n number; begin select 1 into n from dual union all select 2 from dual;\n"
                             "exception when too_many_rows then\n"
                             "  if sql%rowcount <> 1 then raise_application_error(-20001, sql%rowcount); end if; end;",
                             nullptr, 0});
}

TEST_P(DriverContract, PipesCarryDatesAsDates) {
    auto a = logon();
    auto b = logon();
    // The receiver's default format has no time part. A date that went through text in this
    // session's format would arrive without its 13:45:10.
    run(*b, QStringLiteral("alter session set nls_date_format = 'YYYY-MM-DD'"));
    // PACK_MESSAGE fills a buffer private to the session; SEND_MESSAGE then moves that buffer into
    // the pipe, waiting at most 5 seconds. Packing therefore has to come first.
    run(*a, QStringLiteral("declare r integer; begin r := dbms_pipe.create_pipe('CT_PIPE_D');\n"
                           "  dbms_pipe.pack_message(to_date('2009-01-31 13:45:10', 'YYYY-MM-DD HH24:MI:SS'));\n"
                           "  r := dbms_pipe.send_message('CT_PIPE_D', 5); end;"));
    TOracleQuery receive(b.get());
    // RECEIVE_MESSAGE fetches the message into this session's buffer, from which UNPACK_MESSAGE
    // takes a DATE. TO_CHAR names its own format, so the session's setting has no part in the text
    // handed to :t.
    receive.SQL = QStringLiteral("declare d date; r integer; begin r := dbms_pipe.receive_message('CT_PIPE_D', 5);\n"
                                 "  dbms_pipe.unpack_message(d); :t := to_char(d, 'DD.MM.YYYY HH24:MI:SS'); end;");
    receive.DeclareVariable(QStringLiteral("t"), otString);
    receive.Execute();
    EXPECT_EQ(receive.GetVariable(QStringLiteral("t")).toString(), QStringLiteral("31.01.2009 13:45:10"));
    // A pipe made with CREATE_PIPE outlives the session that made it, so it is removed by name.
    run(*a, QStringLiteral("declare r integer; begin r := dbms_pipe.remove_pipe('CT_PIPE_D'); end;"));
}

TEST_P(DriverContract, ARowTriggerMayNotReadItsTableWhileAStatementChangesIt) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_mut"));
    run(*s, QStringLiteral("create table ct_mut (n number)"));
    run(*s, QStringLiteral("insert into ct_mut values (1)"));
    run(*s, QStringLiteral("insert into ct_mut values (2)"));
    // The trigger fires for all three kinds of change and does nothing but read its own table, so
    // a 4091 below comes from that read.
    run(*s, QStringLiteral("create or replace trigger ct_mut_bu before update or delete or insert on ct_mut for each row\n"
                           "declare c number;\nbegin\n  select count(*) into c from ct_mut;\nend;"));
    EXPECT_EQ(contractcase::codeOf(*s, QStringLiteral("update ct_mut set n = n + 1")), 4091);
    EXPECT_EQ(contractcase::codeOf(*s, QStringLiteral("delete from ct_mut where n = 1")), 4091);
    // INSERT ... SELECT is refused even though this one yields a single row: the form of the
    // statement decides, not the number of rows.
    EXPECT_EQ(contractcase::codeOf(*s, QStringLiteral("insert into ct_mut select 3 from dual")), 4091);
    // a single-row INSERT ... VALUES is the exception
    EXPECT_EQ(contractcase::codeOf(*s, QStringLiteral("insert into ct_mut values (4)")), 0);
    // The refused statements left nothing behind: 1 and 2 are neither raised nor deleted, 3 is
    // absent, and only the VALUES row 4 was added.
    EXPECT_EQ(queryRows(*s, QStringLiteral("select n from ct_mut order by n")), QStringLiteral("1;2;4"));
    // so may a function the statement calls
    run(*s, QStringLiteral("drop trigger ct_mut_bu"));
    // With the trigger dropped, the function is the one reader of the table left, called from
    // inside the statement that changes it.
    run(*s, QStringLiteral("create or replace function ct_mut_count return number is c number;\n"
                           "begin\n  select count(*) into c from ct_mut;\n  return c;\nend;"));
    EXPECT_EQ(contractcase::codeOf(*s, QStringLiteral("update ct_mut set n = ct_mut_count")), 4091);
    EXPECT_EQ(contractcase::codeOf(*s, QStringLiteral("delete from ct_mut where n = ct_mut_count")), 4091);
    EXPECT_EQ(contractcase::codeOf(*s, QStringLiteral("insert into ct_mut values (ct_mut_count)")), 0);
    // The function saw three rows (1, 2, 4) during the insert above, and that insert made the
    // fourth. A plain query changes nothing, so the function may read the table here.
    EXPECT_EQ(queryRows(*s, QStringLiteral("select ct_mut_count from dual")), QStringLiteral("4"));
    run(*s, QStringLiteral("drop function ct_mut_count"));
    run(*s, QStringLiteral("drop table ct_mut"));
}

TEST_P(DriverContract, PlsqlStatementsTakeCollectionElementsAndRecords) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_rdml"));
    run(*s, QStringLiteral("create table ct_rdml (a number, b varchar2(10))"));
    // Subscripted elements stand in a VALUES list, in a select list and in a WHERE. x(1) stores 5;
    // x(2) + 1 stores 7, because the condition x(1) = 5 holds.
    run(*s, QStringLiteral("declare type t is table of number; x t := t(5, 6);\n"
                           "begin\n  insert into ct_rdml (a) values (x(1));\n"
                           "  insert into ct_rdml (a) select x(2) + 1 from dual where x(1) = 5;\nend;"));
    EXPECT_EQ(queryRows(*s, QStringLiteral("select a from ct_rdml order by a")), QStringLiteral("5;7"));
    run(*s, QStringLiteral("delete from ct_rdml"));
    // SET ROW writes every column from the record, the key included; r.a is still 1 there, so the
    // row keeps its key and only b turns to 'y'. The record keeps that 'y' when r.a becomes 2,
    // hence 2|y.
    run(*s, QStringLiteral("declare r ct_rdml%rowtype;\n"
                           "begin\n  r.a := 1; r.b := 'x'; insert into ct_rdml values r;\n"
                           "  r.b := 'y'; update ct_rdml set row = r where a = 1;\n"
                           "  r.a := 2; insert into ct_rdml values r;\nend;"));
    // The fields x and y share no name with the columns a and b: a record fills the columns by
    // position.
    run(*s, QStringLiteral("declare type rec is record (x number, y varchar2(10)); r rec;\n"
                           "begin r.x := 3; r.y := 'z'; insert into ct_rdml values r; end;"));
    EXPECT_EQ(queryRows(*s, QStringLiteral("select a, b from ct_rdml order by a")), QStringLiteral("1|y;2|y;3|z"));
    run(*s, QStringLiteral("drop table ct_rdml"));
}

TEST_P(DriverContract, PlsqlNamesResolveByBlockLabelAndArgumentTypes) {
    auto s = logon();
    tryRun(*s, QStringLiteral("drop table ct_lbl"));
    run(*s, QStringLiteral("create table ct_lbl (n number)"));
    // The single row holds 1, the value of outer.n. If the query in the block below took the inner
    // n, which is 2, it would count 0 rows and raise 'y'.
    run(*s, QStringLiteral("insert into ct_lbl values (1)"));
    // a variable named by its block's label, also under a variable of the same name
    run(*s, QStringLiteral("<<outer>>\ndeclare\n  n number := 1;\nbegin\n  declare\n    n number := 2; c number;\n  begin\n"
                           "    if outer.n <> 1 or n <> 2 then raise_application_error(-20001, 'x'); end if;\n"
                           "    select count(*) into c from ct_lbl t where t.n = outer.n;\n"
                           "    if c <> 1 then raise_application_error(-20001, 'y'); end if;\n"
                           "    outer.n := 5;\n  end;\n"
                           "  if n <> 5 then raise_application_error(-20001, 'z'); end if;\nend outer;"));
    run(*s, QStringLiteral("begin\n  <<inner>>\n  declare y number := 3;\n  begin\n"
                           "    if inner.y <> 3 then raise_application_error(-20001, 'x'); end if;\n  end;\nend;"));
    // overloads of one count told apart by their arguments' types
    run(*s, QStringLiteral("create or replace package ct_ovt is\n  function f(x number) return varchar2;\n"
                           "  function f(x varchar2) return varchar2;\n  function f(x date) return varchar2;\nend;"));
    // Each body returns a letter for its parameter type, so the result shows which overload was
    // chosen.
    run(*s, QStringLiteral("create or replace package body ct_ovt is\n"
                           "  function f(x number) return varchar2 is begin return 'n'; end;\n"
                           "  function f(x varchar2) return varchar2 is begin return 'v'; end;\n"
                           "  function f(x date) return varchar2 is begin return 'd'; end;\nend;"));
    EXPECT_EQ(queryRows(*s, QStringLiteral("select ct_ovt.f('a'), ct_ovt.f(1), ct_ovt.f(sysdate) from dual")),
              QStringLiteral("v|n|d"));
    TOracleQuery q(s.get());
    // The calls give v, d, n, v, v, n, n in turn. The two local pairs are declared in opposite
    // order, so taking the first overload of a name would fail g('a') or h. The argument of h is a
    // number, -1 * 2, although LENGTH is given a text.
    q.SQL = QStringLiteral("declare\n  v varchar2(5) := 'a'; d date := sysdate;\n"
                           "  function g(x number) return varchar2 is begin return 'n'; end;\n"
                           "  function g(x varchar2) return varchar2 is begin return 'v'; end;\n"
                           "  function h(x varchar2) return varchar2 is begin return 'v'; end;\n"
                           "  function h(x number) return varchar2 is begin return 'n'; end;\n"
                           "begin\n  :r := ct_ovt.f(v) || ct_ovt.f(d) || ct_ovt.f(2) || ct_ovt.f('x' || 1) || g('a') || g(1) || h(-length(v) * 2);\nend;");
    q.DeclareVariable(QStringLiteral("r"), otString);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("vdnvvnn"));
    // Dropping the package takes its body along.
    run(*s, QStringLiteral("drop package ct_ovt"));
    run(*s, QStringLiteral("drop table ct_lbl"));
}
