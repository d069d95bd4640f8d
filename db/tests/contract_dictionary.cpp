// Driver contract: what the dictionary views say of stored units and tables,
// and PL/SQL package state and errors as tools observe them.
#include "contract.h"

using namespace vesk::db;

namespace {

// Runs a block with an out bind :r; the value of :r, or the error's text.
QString blockResult(TOracleSession &s, const QString &block) {
    // The variable must be declared with its type before Execute, since the block writes its
    // result into it. Some blocks passed in below never assign r; they are expected to end in an
    // error instead.
    TOracleQuery q(&s);
    q.SQL = block;
    q.DeclareVariable(QStringLiteral("r"), otString);
    try {
        q.Execute();
    } catch (const EOracleError &e) {
        // The error text comes back through the same return value as a result, so one string
        // comparison covers success and failure alike. Only EOracleError is turned into text; an
        // exception of another type would leave the helper and end the test.
        return e.Message();
    }
    // A null r converts to an empty string here, so tests that must tell null from empty text map
    // it inside the block, as with nvl(..., '-').
    return q.GetVariable(QStringLiteral("r")).toString();
}

} // namespace

// One row per argument, the return of a function as position 0 without a
// name; a procedure without arguments has no row.
TEST_P(DriverContract, ArgumentsOfStoredUnitsAreListed) {
    auto s = logon();
    run(*s, QStringLiteral("create or replace procedure ct_arg_proc(p_id in number, p_name out varchar2,\n"
                           "  p_when in out date, p_flag varchar2 default 'Y') is\nbegin\n  p_name := 'x';\nend;"));
    // The return value takes position 0 but sequence 1, which shifts the sequence of the
    // parameters: P_TEXT is expected at position 1 with sequence 2. In the procedure above both
    // numbers run together.
    run(*s, QStringLiteral("create or replace function ct_arg_func(p_text varchar2) return number is\n"
                           "begin\n  return length(p_text);\nend;"));
    run(*s, QStringLiteral("create or replace function ct_arg_now return date is\nbegin\n  return sysdate;\nend;"));
    run(*s, QStringLiteral("create or replace procedure ct_arg_none is\nbegin\n  null;\nend;"));
    // nvl shows a null as '-', so a missing name, package or overload is visible in the expected
    // text. An expected row reads name, position, sequence, level, type, direction, defaulted,
    // package, overload; "P_FLAG|4|4|0|VARCHAR2|IN|Y|-|-" is the one parameter declared with a
    // default.
    const QString cols = QStringLiteral("nvl(argument_name, '-'), position, sequence, data_level, nvl(data_type, '-'), "
                                        "in_out, defaulted, nvl(package_name, '-'), nvl(overload, '-')");
    const struct {
        const char *object;
        const char *expected;
    } cases[] = {
        {"CT_ARG_PROC", "P_ID|1|1|0|NUMBER|IN|N|-|-;P_NAME|2|2|0|VARCHAR2|OUT|N|-|-;P_WHEN|3|3|0|DATE|IN/OUT|N|-|-;"
                        "P_FLAG|4|4|0|VARCHAR2|IN|Y|-|-"},
        {"CT_ARG_FUNC", "-|0|1|0|NUMBER|OUT|N|-|-;P_TEXT|1|2|0|VARCHAR2|IN|N|-|-"},
        {"CT_ARG_NOW", "-|0|1|0|DATE|OUT|N|-|-"},
        {"CT_ARG_NONE", ""},
    };
    for (const auto &c : cases) {
        // The order by must stay at the end of this string, because the query on all_arguments
        // below appends a second sort key to it.
        const QString where = QStringLiteral(" where object_name = '%1' order by sequence").arg(QLatin1String(c.object));
        // The column list is filled into the select part alone, before the where part is appended.
        // For CT_ARG_NONE the expected text is empty, which stands for no rows at all.
        EXPECT_EQ(queryRows(*s, QStringLiteral("select %1 from user_arguments").arg(cols) + where), QLatin1String(c.expected)) << c.object;
        // The wider view must give the same rows as the user's own view. Nothing filters on owner
        // here, so the check counts on no other visible schema holding a unit with the same name.
        EXPECT_EQ(queryRows(*s, QStringLiteral("select %1 from all_arguments").arg(cols) + where +
                               QStringLiteral(", owner")),
                  QLatin1String(c.expected))
            << c.object;
    }
    // the columns Oracle documents, with what a PL/SQL argument has no value for
    EXPECT_EQ(queryRows(*s, QStringLiteral("select count(*), count(default_value), count(data_length), count(distinct object_id), "
                                      "count(distinct subprogram_id) from user_arguments where object_name = 'CT_ARG_PROC'")),
              QStringLiteral("4|0|0|1|1"));
    // The two rows are the return value and P_TEXT. Joining on object_id proves that the id in the
    // argument view leads to the function itself in user_objects, not just that some id is filled
    // in.
    EXPECT_EQ(queryRows(*s, QStringLiteral("select count(*) from user_arguments a join user_objects o on o.object_id = a.object_id "
                                      "where a.object_name = 'CT_ARG_FUNC' and o.object_name = 'CT_ARG_FUNC' "
                                      "and o.object_type = 'FUNCTION'")),
                  QStringLiteral("2"));
    // A failed EXPECT does not stop the test, so these drops still run after a mismatch. If a
    // statement throws earlier, the units stay behind, and the "create or replace" above lets the
    // next run start over them.
    for (const char *unit : {"procedure ct_arg_proc", "function ct_arg_func", "function ct_arg_now", "procedure ct_arg_none"})
        run(*s, QStringLiteral("drop ") + QLatin1String(unit));
}

// Members of a package: named by OBJECT_NAME with PACKAGE_NAME, numbered by
// SUBPROGRAM_ID in the order of the package header, overloads by OVERLOAD.
TEST_P(DriverContract, ArgumentsOfPackageMembersAreListed) {
    auto s = logon();
    // The header mixes members that give argument rows with parts that must give none: the record
    // type, the procedure without parameters and the cursor, although the cursor has a parameter
    // of its own. Changing the order of the members changes the subprogram ids expected below.
    run(*s, QStringLiteral("create or replace package ct_arg_pk is\n"
                           "  type rec is record (a number, b varchar2(10));\n"
                           "  procedure put(p_value number);\n"
                           "  procedure put(p_value varchar2, p_times pls_integer := 1);\n"
                           "  function get(p_key in varchar2) return varchar2;\n"
                           "  procedure take(p_rec out rec);\n"
                           "  procedure nothing;\n"
                           "  cursor cur(p number) is select p from dual;\n"
                           "end;"));
    // The body repeats the two overloads of put with the same parameter lists as the header, so
    // that each declaration finds its implementation. The statements inside hardly matter, since
    // the test never calls these members.
    run(*s, QStringLiteral("create or replace package body ct_arg_pk is\n"
                           "  procedure put(p_value number) is begin null; end;\n"
                           "  procedure put(p_value varchar2, p_times pls_integer := 1) is begin null; end;\n"
                           "  function get(p_key in varchar2) return varchar2 is begin return p_key; end;\n"
                           "  procedure take(p_rec out rec) is begin p_rec.a := 1; end;\n"
                           "  procedure nothing is begin null; end;\n"
                           "end;"));
    // Both overloads appear as PUT and are told apart by overload and subprogram_id, 1 and 2 for
    // each. GET is not overloaded, so its overload is null and shown as '-', while its id goes on
    // to 3. The record parameter gives one row and its fields a and b give none.
    EXPECT_EQ(queryRows(*s, QStringLiteral("select object_name, nvl(overload, '-'), subprogram_id, nvl(argument_name, '-'), position, "
                                      "sequence, data_type, in_out, defaulted from user_arguments where package_name = 'CT_ARG_PK' "
                                      "order by subprogram_id, sequence")),
              QStringLiteral("PUT|1|1|P_VALUE|1|1|NUMBER|IN|N;"
                             "PUT|2|2|P_VALUE|1|1|VARCHAR2|IN|N;"
                             "PUT|2|2|P_TIMES|2|2|PL/SQL PLS INTEGER|IN|Y;"
                             "GET|-|3|-|0|1|VARCHAR2|OUT|N;"
                             "GET|-|3|P_KEY|1|2|VARCHAR2|IN|N;"
                             "TAKE|-|4|P_REC|1|1|PL/SQL RECORD|OUT|N"));
    // a package member's object is its package
    EXPECT_EQ(queryRows(*s, QStringLiteral("select distinct o.object_type from user_arguments a join user_objects o "
                                      "on o.object_id = a.object_id where a.package_name = 'CT_ARG_PK'")),
              QStringLiteral("PACKAGE"));
    // what the call builder asks: the members of the packages, and one member's arguments
    EXPECT_EQ(queryRows(*s, QStringLiteral("select package_name, object_name from all_arguments where package_name is not null "
                                      "and owner like user and object_name like '%' and package_name = 'CT_ARG_PK' "
                                      "group by owner, package_name, object_name order by owner, package_name, object_name")),
              QStringLiteral("CT_ARG_PK|GET;CT_ARG_PK|PUT;CT_ARG_PK|TAKE"));
    // The first half of the "or" compares two different literals and is false, so the package name
    // decides. Sorting by position puts the return value, position 0, ahead of P_KEY.
    EXPECT_EQ(queryRows(*s, QStringLiteral("select nvl(argument_name, '-'), data_type, nvl(default_value, '-'), in_out "
                                      "from all_arguments where object_name = 'GET' and owner = user "
                                      "and ('CT_ARG_PK' = 'A' or package_name = 'CT_ARG_PK') order by position")),
              QStringLiteral("-|VARCHAR2|-|OUT;P_KEY|VARCHAR2|-|IN"));
    // The drop comes before the last check on purpose: the argument rows must disappear together
    // with the package.
    run(*s, QStringLiteral("drop package ct_arg_pk"));
    EXPECT_EQ(queryRows(*s, QStringLiteral("select count(*) from user_arguments where package_name = 'CT_ARG_PK'")), QStringLiteral("0"));
}

// Another user sees the arguments of a unit once it may execute it.
TEST_P(DriverContract, ArgumentsFollowTheRightToExecute) {
    auto s = logon();
    auto other = logonOther();
    // The skip comes before anything is created, so a setup without a second user leaves no
    // package behind.
    if (!other)
        GTEST_SKIP() << "no second user";
    run(*s, QStringLiteral("create or replace package ct_arg_seen is\n  procedure p(x number);\nend;"));
    run(*s, QStringLiteral("create or replace package body ct_arg_seen is\n  procedure p(x number) is begin null; end;\nend;"));
    // The dictionary holds unquoted names in upper case, so the logon name is raised to upper case
    // before it is compared with owner.
    const QString ask = QStringLiteral("select object_name, argument_name from all_arguments where package_name = 'CT_ARG_SEEN' "
                                       "and owner = '%1'").arg(s->LogonUsername.toUpper());
    // A null QString equals an empty one, so this expects no rows before the grant.
    EXPECT_EQ(queryRows(*other, ask), QString());
    run(*s, QStringLiteral("grant execute on ct_arg_seen to ") + other->LogonUsername);
    // The same open session asks the same question again, so the grant has to take effect without
    // a new logon. The single row is parameter X of procedure P.
    EXPECT_EQ(queryRows(*other, ask), QStringLiteral("P|X"));
    run(*s, QStringLiteral("drop package ct_arg_seen"));
}

// Types are listed under Oracle's names whatever synonym declared them.
TEST_P(DriverContract, ColumnTypesAreListedUnderOraclesNames) {
    auto s = logon();
    // A table left over from an interrupted run would make the create fail, and tables have no
    // "create or replace" here. On a fresh schema there is nothing to drop, so this statement is
    // allowed to fail.
    tryRun(*s, QStringLiteral("drop table ct_dict_types"));
    run(*s, QStringLiteral("create table ct_dict_types (a varchar(20), b varchar2(20), c char(3), d integer, e number(7,2), "
                           "f date, g character(2))"));
    // Empty fields stand for nulls. The integer column has scale 0 but no precision, giving
    // "NUMBER|22||0", while number(7,2) gives "NUMBER|22|7|2". The length of a NUMBER is 22 in
    // both cases, whatever its precision, and that of a DATE is 7.
    const struct {
        const char *column;
        const char *expected;  // data_type|data_length|data_precision|data_scale
    } cases[] = {
        {"A", "VARCHAR2|20||"},
        {"B", "VARCHAR2|20||"},
        {"C", "CHAR|3||"},
        {"D", "NUMBER|22||0"},
        {"E", "NUMBER|22|7|2"},
        {"F", "DATE|7||"},
        {"G", "CHAR|2||"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(queryRows(*s, QStringLiteral("select data_type, data_length, data_precision, data_scale from user_tab_columns "
                                          "where table_name = 'CT_DICT_TYPES' and column_name = '%1'")
                               .arg(QLatin1String(c.column))),
                  QLatin1String(c.expected))
            << c.column;
    run(*s, QStringLiteral("drop table ct_dict_types"));
}

// A primary key makes its columns NOT NULL without a check constraint; a
// declared NOT NULL is a check constraint of its own.
TEST_P(DriverContract, PrimaryKeyColumnsHaveNoNotNullCheck) {
    auto s = logon();
    // The third case is the one that separates the two rules: ID is both a key and declared NOT
    // NULL, so its check is listed next to the one for NAME. In the last case both columns belong
    // to the key, so neither is nullable and still no check is listed.
    const struct {
        const char *ddl;
        const char *checks;    // search conditions of the C constraints
        const char *nullable;  // NULLABLE of the columns by column_id
    } cases[] = {
        {"create table ct_dict_pk (id number(5) primary key, name varchar2(10))", "", "N;Y"},
        {"create table ct_dict_pk (id number(5), name varchar2(10), constraint ct_dict_pk_pk primary key (id))", "", "N;Y"},
        {"create table ct_dict_pk (id number(5) not null primary key, name varchar2(10) not null)",
         "\"ID\" IS NOT NULL;\"NAME\" IS NOT NULL", "N;N"},
        {"create table ct_dict_pk (id number(5), name varchar2(10), primary key (id, name))", "", "N;N"},
    };
    for (const auto &c : cases) {
        // The cases share one table name, so the table of the previous round has to go before the
        // next one is created.
        tryRun(*s, QStringLiteral("drop table ct_dict_pk"));
        run(*s, QLatin1String(c.ddl));
        // Sorting by the condition text makes the result independent of the order in which
        // constraints were created: "ID" comes before "NAME". An empty expected text means no
        // check constraint at all.
        EXPECT_EQ(queryRows(*s, QStringLiteral("select search_condition from user_constraints where table_name = 'CT_DICT_PK' "
                                          "and constraint_type = 'C' order by 1")),
                  QLatin1String(c.checks))
            << c.ddl;
        EXPECT_EQ(queryRows(*s, QStringLiteral("select constraint_type from user_constraints where table_name = 'CT_DICT_PK' "
                                          "and constraint_type = 'P'")),
                  QStringLiteral("P"))
            << c.ddl;
        EXPECT_EQ(queryRows(*s, QStringLiteral("select nullable from user_tab_columns where table_name = 'CT_DICT_PK' "
                                          "order by column_id")),
                  QLatin1String(c.nullable))
            << c.ddl;
        // The code stays 0 if the insert goes through, so a missing refusal fails the comparison
        // below just as a wrong error does.
        int code = 0;
        try {
            // The insert leaves out id but gives name a value, so id is the only column that can
            // be refused, even where name is NOT NULL or part of the key.
            run(*s, QStringLiteral("insert into ct_dict_pk (name) values ('x')"));
        } catch (const EOracleError &e) {
            code = e.ErrorCode();
        }
        // ORA-01400, the error for a null in a NOT NULL column, is expected in every case, whether
        // the rule was declared or comes from the key alone.
        EXPECT_EQ(code, 1400) << c.ddl;
    }
    run(*s, QStringLiteral("drop table ct_dict_pk"));
}

// A variable of a package's declared part is read and assigned from any
// block or unit, and keeps its value for the session; what only the body
// declares stays hidden.
TEST_P(DriverContract, PackageVariablesAreReachedFromOutside) {
    auto s = logon();
    run(*s, QStringLiteral("create or replace package ct_state is\n"
                           "  cnt number := 5;\n  lim constant number := 10;\n  tag varchar2(3);\n"
                           "  procedure bump;\nend;"));
    // The procedure bump changes cnt, which is declared in the header, while hidden and secret
    // exist only in this body. The cases below try both from outside.
    run(*s, QStringLiteral("create or replace package body ct_state is\n"
                           "  hidden number := 1;\n"
                           "  procedure bump is begin cnt := cnt + 1; end;\n"
                           "  procedure secret is begin null; end;\nend;"));
    // This function is a unit of its own, so it shows that a stored unit and an anonymous block in
    // one session see the same value of cnt.
    run(*s, QStringLiteral("create or replace function ct_state_get return number is\nbegin\n  return ct_state.cnt;\nend;"));
    // The order of the cases matters, because cnt carries over from one block to the next: it
    // starts at 5, is set to 40 and bumped to 41, read as 41 by the function, doubled to 82, then
    // added to lim for 10 + 82 = 92. The refused blocks fail with ORA-06550 when compiled; the
    // four characters put into varchar2(3) fail with ORA-06502 when run.
    const struct {
        const char *block;
        const char *result;  // :r, or the start of the error
    } cases[] = {
        {"begin :r := ct_state.cnt; end;", "5"},
        {"begin ct_state.cnt := 40; ct_state.bump; :r := ct_state.cnt; end;", "41"},
        {"begin :r := ct_state_get; end;", "41"},
        {"begin ct_state.cnt := ct_state.cnt * 2; :r := ct_state_get; end;", "82"},
        {"declare x number; begin x := ct_state.lim + ct_state.cnt; :r := x; end;", "92"},
        {"begin ct_state.tag := 'ab'; :r := ct_state.tag || '!'; end;", "ab!"},
        {"begin :r := ct_state.hidden; end;", "ORA-06550"},
        {"begin ct_state.hidden := 2; end;", "ORA-06550"},
        {"begin ct_state.secret; end;", "ORA-06550"},
        {"begin ct_state.lim := 3; end;", "ORA-06550"},
        {"begin ct_state.tag := 'abcd'; end;", "ORA-06502"},
    };
    // Only the start is compared, since an error text goes on after its code. The text after << is
    // evaluated only when the check fails, so in a passing run each block executes once and the
    // counter steps hold.
    for (const auto &c : cases)
        EXPECT_TRUE(blockResult(*s, QLatin1String(c.block)).startsWith(QLatin1String(c.result)))
            << c.block << ": " << blockResult(*s, QLatin1String(c.block)).toStdString();
    // the errors name what is not there
    EXPECT_TRUE(blockResult(*s, QStringLiteral("begin :r := ct_state.hidden; end;")).contains(QLatin1String("PLS-00302")));
    EXPECT_TRUE(blockResult(*s, QStringLiteral("begin ct_state.lim := 3; end;")).contains(QLatin1String("PLS-00363")));
    // the state is the session's own
    auto other = logon();
    // This is a second session of the same user. It reads the declared start value 5 although the
    // first session has moved its own copy to 82.
    EXPECT_EQ(blockResult(*other, QStringLiteral("begin :r := ct_state.cnt; end;")), QStringLiteral("5"));
    run(*s, QStringLiteral("drop function ct_state_get"));
    run(*s, QStringLiteral("drop package ct_state"));
}

// Record fields start with their declared defaults; a text that is no number
// fails a procedural statement with VALUE_ERROR and a SQL statement with
// INVALID_NUMBER; SQLERRM(code) as documented, the message of the error being
// handled for its own code.
TEST_P(DriverContract, PlsqlValuesAndErrorMessagesAsDocumented) {
    auto s = logon();
    // This tail closes the block with its own "end;", so a case that appends it must stop after
    // its last statement. Having both handlers lets the result name which of the two exceptions
    // was raised.
    const QString catchBoth = QStringLiteral(" exception when value_error then :r := 'VALUE_ERROR'; "
                                             "when invalid_number then :r := 'INVALID_NUMBER'; end;");
    // In the second case the inner w must start from the declared default and not from the changed
    // v, hence 7 and 5 joined as "75". The same to_number('abc') gives VALUE_ERROR in an
    // assignment and INVALID_NUMBER inside a select. no_data_found reports sqlcode 100, yet both
    // 100 and -1403 give the ORA-01403 text, while another positive number such as 200 is a
    // non-ORACLE exception.
    const struct {
        QString block;
        const char *result;
    } cases[] = {
        {"declare type t is record (a number := 5, b varchar2(5) default 'x', c number); v t; "
         "begin :r := v.a || v.b || nvl(to_char(v.c), '-'); end;", "5x-"},
        {"declare type t is record (a number := 5); v t; begin v.a := 7; declare w t; begin :r := v.a || w.a; end; end;", "75"},
        {"declare n number; begin n := 'abc';" + catchBoth, "VALUE_ERROR"},
        {"declare n number; begin n := to_number('abc');" + catchBoth, "VALUE_ERROR"},
        {"declare n number; s varchar2(5) := '1x'; begin n := s + 1;" + catchBoth, "VALUE_ERROR"},
        {"declare n number; begin select to_number('abc') into n from dual;" + catchBoth, "INVALID_NUMBER"},
        {"begin raise_application_error(-20001, 'boom'); exception when others then :r := sqlerrm(sqlcode); end;",
         "ORA-20001: boom"},
        {"begin raise no_data_found; exception when others then :r := sqlcode || ' ' || sqlerrm(sqlcode); end;",
         "100 ORA-01403: no data found"},
        {"begin :r := sqlerrm(0); end;", "ORA-0000: normal, successful completion"},
        {"begin :r := sqlerrm; end;", "ORA-0000: normal, successful completion"},
        {"begin :r := sqlerrm(100); end;", "ORA-01403: no data found"},
        {"begin :r := sqlerrm(-1403); end;", "ORA-01403: no data found"},
        {"begin :r := sqlerrm(-6511); end;", "ORA-06511: PL/SQL: cursor already open"},
        {"begin :r := sqlerrm(200); end;", "-200: non-ORACLE exception"},
        {"begin :r := sqlerrm(-50000); end;", "ORA-50000: Message 50000 not found;  product=RDBMS; facility=ORA"},
    };
    // The whole text is compared here, not just its start, so the wording and spacing of the
    // messages are part of the contract.
    for (const auto &c : cases)
        EXPECT_EQ(blockResult(*s, c.block), QLatin1String(c.result)) << c.block.toStdString();
}

// Another user's procedure, function or package is there for a block once
// the right to execute it is granted.
TEST_P(DriverContract, StoredUnitsOfAnotherUserNeedTheRightToExecute) {
    auto s = logon();
    auto other = logonOther();
    if (!other)
        GTEST_SKIP() << "no second user";
    run(*s, QStringLiteral("create or replace package ct_exec_pk is\n  cnt number := 3;\n  procedure p;\nend;"));
    run(*s, QStringLiteral("create or replace package body ct_exec_pk is\n  procedure p is begin cnt := cnt + 1; end;\nend;"));
    run(*s, QStringLiteral("create or replace function ct_exec_fn return number is\nbegin\n  return 7;\nend;"));
    const QString me = s->LogonUsername.toUpper();
    // The names are qualified with the owner, because the blocks run in the other user's session.
    // The first block calls the procedure and then reads the variable, so it needs access to both
    // kinds of package member.
    const QString calls[] = {
        QStringLiteral("begin %1.ct_exec_pk.p; :r := %1.ct_exec_pk.cnt; end;").arg(me),
        QStringLiteral("begin :r := %1.ct_exec_fn; end;").arg(me),
    };
    for (const QString &call : calls) {
        // The result is kept in a variable so that the block runs once for both checks and the
        // message. A refused block fails to compile, so p does not run and cnt is not raised.
        const QString refused = blockResult(*other, call);
        EXPECT_TRUE(refused.startsWith(QLatin1String("ORA-06550")) && refused.contains(QLatin1String("PLS-00201")))
            << call.toStdString() << ": " << refused.toStdString();
    }
    // The package and the function are separate objects and need a grant each; the grant on the
    // package covers both its procedure and its variable.
    run(*s, QStringLiteral("grant execute on ct_exec_pk to ") + other->LogonUsername);
    run(*s, QStringLiteral("grant execute on ct_exec_fn to ") + other->LogonUsername);
    // The variable starts at 3 in the other user's session and p raises it once, giving 4. A
    // higher number would mean that a refused attempt had run after all.
    EXPECT_EQ(blockResult(*other, calls[0]), QStringLiteral("4"));
    EXPECT_EQ(blockResult(*other, calls[1]), QStringLiteral("7"));
    run(*s, QStringLiteral("drop package ct_exec_pk"));
    run(*s, QStringLiteral("drop function ct_exec_fn"));
}
