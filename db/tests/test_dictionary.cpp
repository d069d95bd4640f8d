// The dictionary views of the local database on a schema made by the test:
// Oracle's view and column names, filled from the schema and the catalog.
#include "db/local/local.h"
#include "db/oracle.h"
#include "local_session.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk::db;
using localtest::run;

namespace {

// The tests here share one database, built once by SetUpTestSuite and removed by
// TearDownTestSuite. A test logs on through logon, reads views through rows and compares the
// joined text with a literal. Because the schema outlives a single test, objects left behind stay
// visible to later ones: a further table under APP, for example, would break the expected
// "DEPT;EMP" of user_tables.
class Dictionary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        // The last part of the path becomes the database's name: v$parameter is expected to give
        // DICT for db_name. logon reads this static, so it has to be set before the first logon
        // below.
        folder = dir->path() + QStringLiteral("/DICT");
        // APP owns the objects under test, OTHER merely receives a grant, and DBA1, the one entry
        // with the flag set, hands out the dictionary right further down.
        local::createDatabase(folder, {{QStringLiteral("APP"), QStringLiteral("app"), false},
                                       {QStringLiteral("OTHER"), QStringLiteral("other"), false},
                                       {QStringLiteral("DBA1"), QStringLiteral("dba1"), true}});
        TOracleSession s;
        logon(s, "app");
        // The order matters: dept must exist before the foreign key of emp refers to it, and emp
        // before its comments, view, trigger and grant. The names are unquoted, so the catalog
        // holds them in upper case, which is how the expected values below spell them.
        for (const char *sql : {
                 "create table dept (id number(5) not null, name varchar2(20), constraint pk_dept primary key (id))",
                 "create table emp (id number(10), dept_id number(5), salary number(12,2), hired date default sysdate, "
                 "constraint pk_emp primary key (id), "
                 "constraint fk_emp_dept foreign key (dept_id) references dept (id))",
                 "create unique index ix_dept_name on dept (name)",
                 "comment on table emp is 'Employees'",
                 "comment on column emp.salary is 'Monthly, gross'",
                 "create sequence seq_emp start with 100",
                 "create or replace view v_emp as select id, salary from emp",
                 "create or replace procedure p_ok is begin null; end;",
                 "create or replace trigger trg_emp before insert on emp for each row begin null; end;",
                 "grant select on emp to other"})
            run(s, sql);
        // the V$ views need the right as on Oracle
        TOracleSession dba;
        logon(dba, "dba1");
        // APP is the reader in the tests that query V$SESSION, V$VERSION, V$PARAMETER and
        // V$DB_PIPES, so the grant belongs to the setup and not to one of them.
        run(dba, QStringLiteral("grant select any dictionary to app"));
    }
    // Deleting the QTemporaryDir removes the database's files with it. The sessions are locals of
    // the tests and of the setup, so they are gone by then.
    static void TearDownTestSuite() { delete dir; }

    // Each user's password is its name.
    static void logon(TOracleSession &s, const char *user) {
        localtest::logOn(s, folder, QString::fromLatin1(user), QString::fromLatin1(user));
    }
    // Runs a query and returns its whole result as one string, with | between fields, ; between
    // rows and nothing for a null. Two rows of one field give "DEPT;EMP". The keys of binds are
    // variable names without the colon.
    static QString rows(TOracleSession &s, const QString &sql, const QVariantMap &binds = {}) {
        TOracleQuery q(&s);
        q.SQL = sql;
        for (auto it = binds.begin(); it != binds.end(); ++it) {
            // Binds are declared as strings whatever the QVariant holds, which suits the text
            // filters passed to it here.
            q.DeclareVariable(it.key(), otString);
            q.SetVariable(it.key(), it.value());
        }
        try {
            q.Execute();
        } catch (const EOracleError &e) {
            // The error text takes the place of the rows, so a query that fails shows Oracle's
            // message in the failed comparison, and the remaining cases of a table still run.
            return e.Message();
        }
        return localtest::joinedRows(q);
    }
    // Static because the suite's setup and teardown are static and run outside the fixture objects
    // that gtest makes per test. A pointer lets the directory be created and deleted at exactly
    // those two moments.
    static QTemporaryDir *dir;
    static QString folder;
};
QTemporaryDir *Dictionary::dir = nullptr;
QString Dictionary::folder;

} // namespace

// Compares the shape of the views, not their content. The listed names must occur in the listed
// order, but further columns may stand before, between or after them, so a view can gain columns
// without a change here.
TEST_F(Dictionary, ViewsHaveOraclesColumns) {
    TOracleSession s;
    logon(s, "dba1");
    // firstType belongs to the view's real first column, which need not be the first name listed.
    // V$PARAMETER lists NAME first yet expects otFloat, and V$SESSION lists SID first yet expects
    // otString, since in both an unlisted column leads.
    struct Case {
        const char *view;
        const char *columns;  // a selection of Oracle's columns, in Oracle's order
        TOracleType firstType;
    } cases[] = {
        {"ALL_USERS", "USERNAME USER_ID CREATED", otString},
        {"DBA_USERS", "USERNAME USER_ID ACCOUNT_STATUS DEFAULT_TABLESPACE CREATED", otString},
        {"ALL_TABLES", "OWNER TABLE_NAME TABLESPACE_NAME NUM_ROWS", otString},
        {"USER_TABLES", "TABLE_NAME TABLESPACE_NAME", otString},
        {"ALL_TAB_COLUMNS", "OWNER TABLE_NAME COLUMN_NAME DATA_TYPE DATA_LENGTH DATA_PRECISION DATA_SCALE NULLABLE "
                            "COLUMN_ID DATA_DEFAULT", otString},
        {"USER_TAB_COLUMNS", "TABLE_NAME COLUMN_NAME DATA_TYPE", otString},
        {"ALL_COL_COMMENTS", "OWNER TABLE_NAME COLUMN_NAME COMMENTS", otString},
        {"ALL_OBJECTS", "OWNER OBJECT_NAME OBJECT_ID OBJECT_TYPE CREATED LAST_DDL_TIME STATUS", otString},
        {"USER_OBJECTS", "OBJECT_NAME OBJECT_TYPE STATUS", otString},
        {"ALL_SOURCE", "OWNER NAME TYPE LINE TEXT", otString},
        {"USER_ERRORS", "NAME TYPE SEQUENCE LINE POSITION TEXT", otString},
        {"ALL_CONSTRAINTS", "OWNER CONSTRAINT_NAME CONSTRAINT_TYPE TABLE_NAME SEARCH_CONDITION R_OWNER "
                            "R_CONSTRAINT_NAME STATUS", otString},
        {"USER_CONSTRAINTS", "OWNER CONSTRAINT_NAME CONSTRAINT_TYPE TABLE_NAME", otString},
        {"USER_CONS_COLUMNS", "OWNER CONSTRAINT_NAME TABLE_NAME COLUMN_NAME POSITION", otString},
        {"ALL_INDEXES", "OWNER INDEX_NAME TABLE_OWNER TABLE_NAME UNIQUENESS", otString},
        {"ALL_IND_COLUMNS", "INDEX_OWNER INDEX_NAME TABLE_OWNER TABLE_NAME COLUMN_NAME COLUMN_POSITION", otString},
        {"USER_IND_COLUMNS", "INDEX_NAME TABLE_NAME COLUMN_NAME COLUMN_POSITION", otString},
        {"ALL_TRIGGERS", "OWNER TRIGGER_NAME TRIGGER_TYPE TRIGGERING_EVENT TABLE_OWNER TABLE_NAME STATUS "
                         "TRIGGER_BODY", otString},
        {"ALL_SEQUENCES", "SEQUENCE_OWNER SEQUENCE_NAME MIN_VALUE MAX_VALUE INCREMENT_BY LAST_NUMBER", otString},
        {"USER_SEQUENCES", "SEQUENCE_NAME MIN_VALUE", otString},
        {"ALL_VIEWS", "OWNER VIEW_NAME TEXT_LENGTH TEXT", otString},
        {"ALL_DB_LINKS", "OWNER DB_LINK USERNAME HOST", otString},
        {"ALL_TAB_PRIVS", "GRANTOR GRANTEE TABLE_SCHEMA TABLE_NAME PRIVILEGE", otString},
        {"DBA_ROLE_PRIVS", "GRANTEE GRANTED_ROLE ADMIN_OPTION", otString},
        {"USER_ROLE_PRIVS", "USERNAME GRANTED_ROLE", otString},
        {"DBA_SYS_PRIVS", "GRANTEE PRIVILEGE ADMIN_OPTION", otString},
        {"DBA_JOBS", "JOB LOG_USER LAST_DATE NEXT_DATE BROKEN INTERVAL FAILURES WHAT", otFloat},
        {"ALL_SCHEDULER_JOBS", "OWNER JOB_NAME JOB_ACTION ENABLED STATE", otString},
        {"V$VERSION", "BANNER", otString},
        {"V$PARAMETER", "NAME VALUE", otFloat},
        {"V$SESSION", "SID SERIAL# USERNAME STATUS PROGRAM LOGON_TIME", otString},
        {"V$DB_PIPES", "OWNERID NAME TYPE PIPE_SIZE", otFloat},
        {"ALL_ARGUMENTS", "OWNER OBJECT_NAME PACKAGE_NAME OBJECT_ID OVERLOAD SUBPROGRAM_ID ARGUMENT_NAME POSITION SEQUENCE "
                          "DATA_LEVEL DATA_TYPE DEFAULTED DEFAULT_VALUE IN_OUT DATA_LENGTH DATA_PRECISION DATA_SCALE "
                          "TYPE_OWNER TYPE_NAME TYPE_SUBNAME PLS_TYPE", otString},
        {"USER_ARGUMENTS", "OBJECT_NAME PACKAGE_NAME OBJECT_ID ARGUMENT_NAME POSITION", otString},
    };
    for (const Case &c : cases) {
        TOracleQuery q(&s);
        // The condition is false for every row, so the query returns none but still describes its
        // columns, which is what the checks need. The result does not depend on what the schema
        // holds.
        q.SQL = QStringLiteral("select * from %1 where 1 = 0").arg(QLatin1String(c.view));
        try {
            q.Execute();
        } catch (const EOracleError &e) {
            // A view that cannot be queried is reported and skipped: there are no fields to check,
            // and the other views should still be tested in the same run.
            ADD_FAILURE() << c.view << ": " << e.Message().toStdString();
            continue;
        }
        QStringList names;
        for (int i = 0; i < q.FieldCount(); ++i)
            names << q.FieldName(i);
        // Starting at -1 makes one comparison cover two errors. A first column at position 0
        // passes as 0 > -1, while a missing name, for which indexOf gives -1, fails as -1 > -1 is
        // false.
        int last = -1;
        for (const QString &want : QString::fromLatin1(c.columns).split(QLatin1Char(' '))) {
            int at = int(names.indexOf(want));
            EXPECT_GT(at, last) << c.view << " lacks " << want.toStdString() << " or has it out of order: "
                                << names.join(QLatin1Char(' ')).toStdString();
            // The maximum keeps the position reached when a name is missing. With last at 3 and a
            // missing name at -1 it stays 3; taking -1 instead would let a later column that
            // stands too early pass.
            last = std::max(last, at);
        }
        EXPECT_EQ(q.FieldType(0), c.firstType) << c.view;
    }
    // the owner column of these views is dropped in the USER_ view
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("select * from user_tables");
    q.Execute();
    // The loop above tolerates extra columns, so it could not notice an OWNER left in the USER_
    // view. FieldIndex gives -1 for a name that is not there.
    EXPECT_EQ(q.FieldIndex(QStringLiteral("OWNER")), -1);
}

// Checks the content of the views against the objects made in SetUpTestSuite, seen by their owner
// APP. Changing a create statement there means changing the expected text here.
TEST_F(Dictionary, ViewsDescribeTheSchema) {
    TOracleSession s;
    logon(s, "app");
    // Some values follow from rules and not from the create statements word for word. EMP.ID is
    // not nullable because of its primary key, number(5) gives precision 5 and scale 0, a NUMBER
    // has length 22 whatever its precision, and the unused sequence shows its start value 100. The
    // source text begins at "procedure", without "create or replace".
    struct Case {
        const char *sql;
        // Rows and fields are joined as in rows(). In "HIRED|DATE|7|||Y|4" the two empty places
        // are the null precision and scale of a date; in "PK_EMP|P|" the end is the null
        // R_CONSTRAINT_NAME of a primary key.
        QString expected;
    } cases[] = {
        {"select table_name from user_tables order by table_name", "DEPT;EMP"},
        {"select column_name, data_type, data_length, data_precision, data_scale, nullable, column_id "
         "from all_tab_columns where owner = 'APP' and table_name = 'EMP' order by column_id",
         "ID|NUMBER|22|10|0|N|1;DEPT_ID|NUMBER|22|5|0|Y|2;SALARY|NUMBER|22|12|2|Y|3;HIRED|DATE|7|||Y|4"},
        {"select column_name, data_type, data_length from user_tab_columns where table_name = 'DEPT' "
         "and column_name = 'NAME'", "NAME|VARCHAR2|20"},
        {"select comments from all_col_comments where owner = 'APP' and table_name = 'EMP' and column_name = 'SALARY'",
         "Monthly, gross"},
        {"select constraint_name, constraint_type, r_constraint_name from user_constraints where table_name = 'EMP' "
         "and constraint_type in ('P', 'R') order by constraint_type",
         "PK_EMP|P|;FK_EMP_DEPT|R|PK_DEPT"},
        {"select owner, table_name from all_constraints where r_owner = 'APP' and r_constraint_name = 'PK_DEPT'",
         "APP|EMP"},
        {"select column_name, position from all_cons_columns where owner = 'APP' and constraint_name = 'FK_EMP_DEPT'",
         "DEPT_ID|1"},
        {"select fk.owner, fk.table_name, fk.constraint_name, col.column_name, col.position "
         "from all_constraints fk, all_constraints pk, all_cons_columns col "
         "where pk.owner = 'APP' and pk.table_name = 'DEPT' and pk.constraint_type = 'P' and fk.r_owner = pk.owner "
         "and fk.r_constraint_name = pk.constraint_name and col.owner = fk.r_owner "
         "and col.constraint_name = fk.constraint_name order by fk.owner, fk.constraint_name, col.position",
         "APP|EMP|FK_EMP_DEPT|DEPT_ID|1"},
        {"select index_name, uniqueness from user_indexes where table_name = 'DEPT' and index_name = 'IX_DEPT_NAME'",
         "IX_DEPT_NAME|UNIQUE"},
        {"select column_name, column_position from user_ind_columns where index_name = 'IX_DEPT_NAME'", "NAME|1"},
        {"select sequence_name, last_number from user_sequences", "SEQ_EMP|100"},
        {"select view_name from all_views where owner = 'APP'", "V_EMP"},
        {"select object_type, status from user_objects where object_name in ('P_OK', 'TRG_EMP', 'V_EMP', 'SEQ_EMP') "
         "order by object_name",
         "PROCEDURE|VALID;SEQUENCE|VALID;TRIGGER|VALID;VIEW|VALID"},
        {"select line, text from user_source where name = 'P_OK'", "1|procedure p_ok is begin null; end;\n"},
        {"select trigger_name, table_name, status from user_triggers", "TRG_EMP|EMP|ENABLED"},
        {"select grantee, privilege from all_tab_privs where table_name = 'EMP'", "OTHER|SELECT"},
        {"select username from all_users where username in ('APP', 'OTHER', 'DBA1') order by 1", "APP;DBA1;OTHER"},
        {"select count(*) from v$session where username = user", "1"},
        {"select count(*) from v$version where upper(banner) like 'ORACLE%'", "1"},
        {"select value from v$parameter where name = 'db_name'", "DICT"},
    };
    // The count of APP's sessions is expected to be 1, so the sessions of the setup and of earlier
    // tests must have ended, and a second APP session open in this test would break it.
    for (const Case &c : cases)
        EXPECT_EQ(rows(s, QString::fromUtf8(c.sql)).toStdString(), c.expected.toStdString()) << c.sql;

    // a compile error makes the unit INVALID with its error listed
    TOracleQuery bad(&s);
    // The parenthesis left open on the third line is the error. The unit is created under its own
    // name, so P_OK and the rows expected above are untouched, and it stays in the shared schema
    // afterwards.
    bad.SQL = QStringLiteral("create or replace procedure p_bad is\nbegin\n  x := (1;\nend;");
    try {
        // Whether the call throws is left open, hence the empty catch. What counts is what the
        // catalog says afterwards, as the unit has to be stored in spite of its error.
        bad.Execute();
    } catch (const EOracleError &) {
    }
    EXPECT_EQ(rows(s, QStringLiteral("select status from user_objects where object_name = 'P_BAD'")),
              QStringLiteral("INVALID"));
    // The position the parser reports is not pinned down, so a change in where it notices the open
    // parenthesis does not fail the test.
    EXPECT_FALSE(rows(s, QStringLiteral("select line from user_errors where name = 'P_BAD'")).isEmpty());
}

// A pipe may have no owning user, and such a pipe must survive the join with ALL_USERS. The query
// joins in Oracle's old (+) notation and repeats its bind names, so both are exercised as well.
TEST_F(Dictionary, PipesListedWithTheirOwnersByAnOuterJoin) {
    TOracleSession s;
    logon(s, "app");
    // pack_message fills the session's buffer and send_message moves it into the pipe, which
    // creates LOCK_A on the way, so the calls have to come in this order. Nobody receives the
    // message, and the pipe is still there when the view is read.
    run(s, "declare r integer; begin dbms_pipe.pack_message('m'); r := dbms_pipe.send_message('LOCK_A'); end;");
    // The (+) on us.user_id keeps a pipe without a matching user, with a null username. The nvl is
    // then needed: null <> 'SYS' is not true and would drop the row, while 'XXX' <> 'SYS' keeps
    // it.
    const QString sql = QStringLiteral(
        "select pi.ownerid,us.username,pi.type,pi.pipe_size,pi.name\nfrom V$DB_PIPES pi, all_USERS us\n"
        "where (name like 'LOCK%' or name like 'ALARM%' or name='AUDIT' or name='SEMAPHOR' or name like 'ZOZU%') "
        "and us.user_id(+)=pi.ownerid and (:upor='*' or us.username like :upor) and (:pipa='*' or pi.name like :pipa) "
        "and nvl(us.username,'XXX')<>'SYS' and (:allPipes='*' or pi.ownerid not in (select user_id from all_users))\n"
        "order by pi.name");
    // A * switches its filter off, since :upor='*' is true before the like is considered. The
    // value LOCK% is not *, so it goes to the like and matches LOCK_A. The query names each
    // variable twice, but it is bound once.
    QString got = rows(s, sql, {{QStringLiteral("upor"), QStringLiteral("*")},
                                {QStringLiteral("pipa"), QStringLiteral("LOCK%")},
                                {QStringLiteral("allPipes"), QStringLiteral("*")}});
    // The name is the last field selected, so the end of the text is enough to find it. The owner,
    // type and size before it are not fixed here.
    EXPECT_TRUE(got.endsWith(QStringLiteral("LOCK_A"))) << got.toStdString();
    // Rows are joined with a semicolon, so none in the text means a single row. Together with the
    // check above, LOCK_A is the one pipe listed: the join neither lost nor doubled it.
    EXPECT_EQ(got.count(QLatin1Char(';')), 0) << got.toStdString();
}

// The types of arguments as the unit declares them: anchored to a column, a
// row, a type of a package or a scalar of PL/SQL only.
TEST_F(Dictionary, ArgumentTypesFollowTheirDeclarations) {
    // APP owns emp and dept, to which the parameters a, b and c are anchored, and user_arguments
    // shows it the package it creates here.
    TOracleSession s;
    logon(s, "app");
    // what is no heading (variables, exceptions, pragmas) is passed over, and a default is read to its end
    const char *header = "  procedure p(a emp.salary%type, b app.dept.name%type, c emp%rowtype, d sys_refcursor, e boolean,\n"
                         "              f names, g out nocopy list, h money, i date default sysdate,\n"
                         "              j long raw, k double precision := nvl(null, length('a,b')), l in out pair)";
    // The declarations before the heading are there to mislead a simple reader. The ; inside 'a;b'
    // does not end its declaration, and the commas in the substr default do not separate fields of
    // the record. The %type in the heading is no place marker for arg, which replaces just the %1.
    run(s, QStringLiteral("create or replace package pk_types is\n"
                          "  type names is table of varchar2(20) index by pls_integer;\n"
                          "  type list is table of number;\n"
                          "  subtype money is number;\n"
                          "  type pair is record (x number := 0, y varchar2(3) := substr('a,b', 1, 2));\n"
                          "  limit_text varchar2(10) := nvl(null, 'a;b');\n"
                          "  e_none exception;\n"
                          "  pragma exception_init(e_none, -20001);\n"
                          "%1;\nend;").arg(QLatin1String(header)));
    // In the specification a ; follows the heading, here the word is and a body that does nothing.
    // The body exists so that the package is complete; the arguments come from the heading.
    run(s, QStringLiteral("create or replace package body pk_types is\n%1 is\n  begin null; end;\nend;").arg(QLatin1String(header)));
    // An anchored type takes its column's numbers: a follows emp.salary, number(12,2), and gives
    // 22, 12 and 2, while h, a subtype of plain number, gives none and appears as NUMBER. Names is
    // indexed by pls_integer and becomes PL/SQL TABLE, list has no index and becomes TABLE. Types
    // of the package carry its name and their own. K shows FLOAT as data type but DOUBLE PRECISION
    // as PL/SQL type, and i and k are defaulted.
    EXPECT_EQ(rows(s, QStringLiteral("select argument_name, data_type, data_length, data_precision, data_scale, type_name, "
                                     "type_subname, pls_type, in_out, defaulted from user_arguments where package_name = 'PK_TYPES' "
                                     "order by position")).toStdString(),
              std::string("A|NUMBER|22|12|2|||NUMBER|IN|N;"
                             "B|VARCHAR2|20|||||VARCHAR2|IN|N;"
                             "C|PL/SQL RECORD|||||||IN|N;"
                             "D|REF CURSOR|||||||IN|N;"
                             "E|PL/SQL BOOLEAN||||||BOOLEAN|IN|N;"
                             "F|PL/SQL TABLE||||PK_TYPES|NAMES||IN|N;"
                             "G|TABLE||||PK_TYPES|LIST||OUT|N;"
                             "H|NUMBER||||||NUMBER|IN|N;"
                             "I|DATE||||||DATE|IN|Y;"
                             "J|LONG RAW||||||LONG RAW|IN|N;"
                             "K|FLOAT||||||DOUBLE PRECISION|IN|Y;"
                             "L|PL/SQL RECORD||||PK_TYPES|PAIR||IN/OUT|N"));
    // a unit that does not compile describes no arguments
    TOracleQuery bad(&s);
    // The heading itself is valid and has one parameter, so a reader that looked no further than
    // the heading would list X. The error is in the body.
    bad.SQL = QStringLiteral("create or replace procedure p_bad_args(x number) is\nbegin\n  x := (1;\nend;");
    try {
        bad.Execute();
    } catch (const EOracleError &) {
    }
    EXPECT_EQ(rows(s, QStringLiteral("select count(*) from user_arguments where object_name = 'P_BAD_ARGS'")), QStringLiteral("0"));
    // The schema is shared by the suite, so the package is dropped to keep its types and arguments
    // out of the other tests' sight.
    run(s, "drop package pk_types");
}
