// The dictionary views, filled on demand into temporary tables of the session
// from the SQLite schemas and the catalog. DBA_ views show every schema and
// need SELECT ANY DICTIONARY, as V$ views do; ALL_ views show what the
// session may reach; USER_ views show the session's schema without the owner
// column.
#include "db/local/values.h"
#include "db/local/catalog.h"
#include "db/local/session.h"
#include "db/local/ddl.h"
#include "db/local/integrity.h"
#include "db/local/plsql_parse.h"
#include "db/local/rewriter.h"
#include "db/local/rights.h"
#include "db/local/sqlite.h"
#include "db/local/system.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

namespace vesk::db::local {

namespace {

using Row = QVariantList;
using Rows = std::vector<Row>;

// One view's definition, shared by the two tables below. `columns` is read by plain text splitting
// at ", " and at the first blank of each piece, so the separator must be exactly a comma and a
// blank, and a type such as NUMBER(10, 2) must not appear here: it would split into two columns.
// Where `owner` is set it must be the first word of one of the definitions, because shape() looks
// it up by that name and removes the column it finds.
struct Spec {
    const char *base;     // name without ALL_/USER_/DBA_
    const char *columns;  // Oracle column definitions
    const char *owner;    // owner column dropped in the USER_ view, or nullptr
};

// Column order is a contract with build(), which gives its rows by position: a column added, moved
// or removed here needs the same change there. Some positions are also read as plain numbers:
// onlyMine() and reachable() take the grantee and owner of TAB_PRIVS at 1 and 2, PRIV_USER of JOBS
// at 2 and PACKAGE_NAME of ARGUMENTS at 2, and describe() reads type, length, precision and scale
// of TAB_COLUMNS at 3, 5, 6 and 7.
const Spec specs[] = {
    {"USERS", "USERNAME VARCHAR2(128), USER_ID NUMBER, PASSWORD VARCHAR2(4000), ACCOUNT_STATUS VARCHAR2(32), "
              "LOCK_DATE DATE, EXPIRY_DATE DATE, DEFAULT_TABLESPACE VARCHAR2(30), TEMPORARY_TABLESPACE VARCHAR2(30), "
              "CREATED DATE, PROFILE VARCHAR2(128)", nullptr},
    {"TABLES", "OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128), TABLESPACE_NAME VARCHAR2(30), STATUS VARCHAR2(8), "
               "NUM_ROWS NUMBER, BLOCKS NUMBER, AVG_ROW_LEN NUMBER, LAST_ANALYZED DATE, LOGGING VARCHAR2(3), "
               "TEMPORARY VARCHAR2(1), PARTITIONED VARCHAR2(3), IOT_TYPE VARCHAR2(12), DEGREE VARCHAR2(10), "
               "CACHE VARCHAR2(5)", "OWNER"},
    {"TAB_COLUMNS", "OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128), COLUMN_NAME VARCHAR2(128), DATA_TYPE VARCHAR2(128), "
                    "DATA_TYPE_MOD VARCHAR2(3), DATA_LENGTH NUMBER, DATA_PRECISION NUMBER, DATA_SCALE NUMBER, "
                    "NULLABLE VARCHAR2(1), COLUMN_ID NUMBER, DEFAULT_LENGTH NUMBER, DATA_DEFAULT LONG, "
                    "CHAR_LENGTH NUMBER, CHAR_USED VARCHAR2(1)", "OWNER"},
    {"COL_COMMENTS", "OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128), COLUMN_NAME VARCHAR2(128), COMMENTS VARCHAR2(4000)", "OWNER"},
    {"TAB_COMMENTS", "OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128), TABLE_TYPE VARCHAR2(11), COMMENTS VARCHAR2(4000)", "OWNER"},
    {"OBJECTS", "OWNER VARCHAR2(128), OBJECT_NAME VARCHAR2(128), SUBOBJECT_NAME VARCHAR2(128), OBJECT_ID NUMBER, "
                "DATA_OBJECT_ID NUMBER, OBJECT_TYPE VARCHAR2(23), CREATED DATE, LAST_DDL_TIME DATE, TIMESTAMP VARCHAR2(19), "
                "STATUS VARCHAR2(7), TEMPORARY VARCHAR2(1), GENERATED VARCHAR2(1), SECONDARY VARCHAR2(1)", "OWNER"},
    {"SOURCE", "OWNER VARCHAR2(128), NAME VARCHAR2(128), TYPE VARCHAR2(12), LINE NUMBER, TEXT VARCHAR2(4000)", "OWNER"},
    {"ERRORS", "OWNER VARCHAR2(128), NAME VARCHAR2(128), TYPE VARCHAR2(12), SEQUENCE NUMBER, LINE NUMBER, POSITION NUMBER, "
               "TEXT VARCHAR2(4000), ATTRIBUTE VARCHAR2(9), MESSAGE_NUMBER NUMBER", "OWNER"},
    {"CONSTRAINTS", "OWNER VARCHAR2(128), CONSTRAINT_NAME VARCHAR2(128), CONSTRAINT_TYPE VARCHAR2(1), TABLE_NAME VARCHAR2(128), "
                    "SEARCH_CONDITION LONG, R_OWNER VARCHAR2(128), R_CONSTRAINT_NAME VARCHAR2(128), DELETE_RULE VARCHAR2(9), "
                    "STATUS VARCHAR2(8), DEFERRABLE VARCHAR2(14), DEFERRED VARCHAR2(9), VALIDATED VARCHAR2(13), "
                    "GENERATED VARCHAR2(14), LAST_CHANGE DATE, INDEX_OWNER VARCHAR2(128), INDEX_NAME VARCHAR2(128)", "OWNER"},
    {"CONS_COLUMNS", "OWNER VARCHAR2(128), CONSTRAINT_NAME VARCHAR2(128), TABLE_NAME VARCHAR2(128), COLUMN_NAME VARCHAR2(4000), "
                     "POSITION NUMBER", "OWNER"},
    {"INDEXES", "OWNER VARCHAR2(128), INDEX_NAME VARCHAR2(128), INDEX_TYPE VARCHAR2(27), TABLE_OWNER VARCHAR2(128), "
                "TABLE_NAME VARCHAR2(128), TABLE_TYPE VARCHAR2(11), UNIQUENESS VARCHAR2(9), TABLESPACE_NAME VARCHAR2(30), "
                "STATUS VARCHAR2(8), NUM_ROWS NUMBER, LAST_ANALYZED DATE, PARTITIONED VARCHAR2(3), GENERATED VARCHAR2(1)", "OWNER"},
    {"IND_COLUMNS", "INDEX_OWNER VARCHAR2(128), INDEX_NAME VARCHAR2(128), TABLE_OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128), "
                    "COLUMN_NAME VARCHAR2(4000), COLUMN_POSITION NUMBER, COLUMN_LENGTH NUMBER, DESCEND VARCHAR2(4)", "INDEX_OWNER"},
    {"TRIGGERS", "OWNER VARCHAR2(128), TRIGGER_NAME VARCHAR2(128), TRIGGER_TYPE VARCHAR2(16), TRIGGERING_EVENT VARCHAR2(227), "
                 "TABLE_OWNER VARCHAR2(128), BASE_OBJECT_TYPE VARCHAR2(18), TABLE_NAME VARCHAR2(128), COLUMN_NAME VARCHAR2(4000), "
                 "REFERENCING_NAMES VARCHAR2(422), WHEN_CLAUSE VARCHAR2(4000), STATUS VARCHAR2(8), DESCRIPTION VARCHAR2(4000), "
                 "ACTION_TYPE VARCHAR2(11), TRIGGER_BODY LONG", "OWNER"},
    {"SEQUENCES", "SEQUENCE_OWNER VARCHAR2(128), SEQUENCE_NAME VARCHAR2(128), MIN_VALUE NUMBER, MAX_VALUE NUMBER, "
                  "INCREMENT_BY NUMBER, CYCLE_FLAG VARCHAR2(1), ORDER_FLAG VARCHAR2(1), CACHE_SIZE NUMBER, LAST_NUMBER NUMBER",
     "SEQUENCE_OWNER"},
    {"VIEWS", "OWNER VARCHAR2(128), VIEW_NAME VARCHAR2(128), TEXT_LENGTH NUMBER, TEXT LONG", "OWNER"},
    {"DB_LINKS", "OWNER VARCHAR2(128), DB_LINK VARCHAR2(128), USERNAME VARCHAR2(128), HOST VARCHAR2(2000), CREATED DATE, "
                 "PASSWORD VARCHAR2(30)", "OWNER"},
    {"SYNONYMS", "OWNER VARCHAR2(128), SYNONYM_NAME VARCHAR2(128), TABLE_OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128), "
                 "DB_LINK VARCHAR2(128)", "OWNER"},
    {"TAB_PRIVS", "GRANTOR VARCHAR2(128), GRANTEE VARCHAR2(128), OWNER VARCHAR2(128), TABLE_SCHEMA VARCHAR2(128), "
                  "TABLE_NAME VARCHAR2(128), PRIVILEGE VARCHAR2(40), GRANTABLE VARCHAR2(3), HIERARCHY VARCHAR2(3)", nullptr},
    {"ROLE_PRIVS", "GRANTEE VARCHAR2(128), USERNAME VARCHAR2(128), GRANTED_ROLE VARCHAR2(128), ADMIN_OPTION VARCHAR2(3), "
                   "DEFAULT_ROLE VARCHAR2(3)", nullptr},
    {"SYS_PRIVS", "GRANTEE VARCHAR2(128), USERNAME VARCHAR2(128), PRIVILEGE VARCHAR2(40), ADMIN_OPTION VARCHAR2(3)", nullptr},
    {"JOBS", "JOB NUMBER, LOG_USER VARCHAR2(128), PRIV_USER VARCHAR2(128), SCHEMA_USER VARCHAR2(128), LAST_DATE DATE, "
             "LAST_SEC VARCHAR2(8), THIS_DATE DATE, THIS_SEC VARCHAR2(8), NEXT_DATE DATE, NEXT_SEC VARCHAR2(8), "
             "TOTAL_TIME NUMBER, BROKEN VARCHAR2(1), INTERVAL VARCHAR2(200), FAILURES NUMBER, WHAT VARCHAR2(4000)", nullptr},
    {"SCHEDULER_JOBS", "OWNER VARCHAR2(128), JOB_NAME VARCHAR2(128), JOB_TYPE VARCHAR2(16), JOB_ACTION VARCHAR2(4000), "
                       "START_DATE DATE, REPEAT_INTERVAL VARCHAR2(4000), ENABLED VARCHAR2(5), STATE VARCHAR2(15), "
                       "RUN_COUNT NUMBER, FAILURE_COUNT NUMBER, LAST_START_DATE DATE, NEXT_RUN_DATE DATE, "
                       "AUTO_DROP VARCHAR2(5), COMMENTS VARCHAR2(240)", "OWNER"},
    {"SCHEDULER_RUNNING_JOBS", "OWNER VARCHAR2(128), JOB_NAME VARCHAR2(128), JOB_SUBNAME VARCHAR2(128), SESSION_ID NUMBER, "
                               "SLAVE_OS_PROCESS_ID VARCHAR2(12), RUNNING_INSTANCE NUMBER, ELAPSED_TIME VARCHAR2(30), "
                               "CPU_USED VARCHAR2(30)", "OWNER"},
    {"SCHEDULER_JOB_RUN_DETAILS", "LOG_ID NUMBER, LOG_DATE DATE, OWNER VARCHAR2(128), JOB_NAME VARCHAR2(128), "
                                  "JOB_SUBNAME VARCHAR2(128), STATUS VARCHAR2(30), ERROR# NUMBER, REQ_START_DATE DATE, "
                                  "ACTUAL_START_DATE DATE, RUN_DURATION VARCHAR2(30), INSTANCE_ID NUMBER, SESSION_ID VARCHAR2(128), "
                                  "SLAVE_PID VARCHAR2(30), CPU_USED VARCHAR2(30), ADDITIONAL_INFO VARCHAR2(4000)", "OWNER"},
    {"ARGUMENTS", "OWNER VARCHAR2(128), OBJECT_NAME VARCHAR2(128), PACKAGE_NAME VARCHAR2(128), OBJECT_ID NUMBER, "
                  "OVERLOAD VARCHAR2(40), SUBPROGRAM_ID NUMBER, ARGUMENT_NAME VARCHAR2(128), POSITION NUMBER, SEQUENCE NUMBER, "
                  "DATA_LEVEL NUMBER, DATA_TYPE VARCHAR2(30), DEFAULTED VARCHAR2(1), DEFAULT_VALUE LONG, DEFAULT_LENGTH NUMBER, "
                  "IN_OUT VARCHAR2(9), DATA_LENGTH NUMBER, DATA_PRECISION NUMBER, DATA_SCALE NUMBER, RADIX NUMBER, "
                  "CHARACTER_SET_NAME VARCHAR2(44), TYPE_OWNER VARCHAR2(128), TYPE_NAME VARCHAR2(128), TYPE_SUBNAME VARCHAR2(128), "
                  "TYPE_LINK VARCHAR2(128), TYPE_OBJECT_TYPE VARCHAR2(7), PLS_TYPE VARCHAR2(128), CHAR_LENGTH NUMBER, "
                  "CHAR_USED VARCHAR2(1), ORIGIN_CON_ID NUMBER", "OWNER"},
    {"MVIEWS", "OWNER VARCHAR2(128), MVIEW_NAME VARCHAR2(128), QUERY LONG, LAST_REFRESH_DATE DATE", "OWNER"},
    {"SEGMENTS", "OWNER VARCHAR2(128), SEGMENT_NAME VARCHAR2(128), SEGMENT_TYPE VARCHAR2(18), TABLESPACE_NAME VARCHAR2(30), "
                 "BYTES NUMBER, BLOCKS NUMBER, EXTENTS NUMBER", "OWNER"},
};

// Views known by one full name, filled by other(). A name may still begin with a prefix: for
// DBA_ROLES shape() tries ROLES in `specs`, finds nothing and then looks up the whole name here.
// Adding a base to `specs` that equals the rest of such a name would therefore take the view away
// from this table and from its branch in other().
const Spec others[] = {
    {"V$VERSION", "BANNER VARCHAR2(80)", nullptr},
    {"V$PARAMETER", "NUM NUMBER, NAME VARCHAR2(80), TYPE NUMBER, VALUE VARCHAR2(4000), DISPLAY_VALUE VARCHAR2(4000), "
                    "ISDEFAULT VARCHAR2(9), DESCRIPTION VARCHAR2(255)", nullptr},
    {"V$SESSION", "SADDR VARCHAR2(16), SID NUMBER, SERIAL# NUMBER, AUDSID NUMBER, USER# NUMBER, USERNAME VARCHAR2(128), "
                  "STATUS VARCHAR2(8), SCHEMANAME VARCHAR2(128), OSUSER VARCHAR2(128), PROCESS VARCHAR2(24), "
                  "MACHINE VARCHAR2(64), TERMINAL VARCHAR2(30), PROGRAM VARCHAR2(48), TYPE VARCHAR2(10), "
                  "MODULE VARCHAR2(64), ACTION VARCHAR2(64), LOGON_TIME DATE, SQL_ADDRESS VARCHAR2(16), "
                  "SQL_HASH_VALUE NUMBER, LOCKWAIT VARCHAR2(16)", nullptr},
    {"V$DB_PIPES", "OWNERID NUMBER, NAME VARCHAR2(1000), TYPE VARCHAR2(7), PIPE_SIZE NUMBER", nullptr},
    {"V$INSTANCE", "INSTANCE_NUMBER NUMBER, INSTANCE_NAME VARCHAR2(16), HOST_NAME VARCHAR2(64), VERSION VARCHAR2(17), "
                   "STARTUP_TIME DATE, STATUS VARCHAR2(12), DATABASE_STATUS VARCHAR2(17)", nullptr},
    {"V$DATABASE", "DBID NUMBER, NAME VARCHAR2(9), CREATED DATE, LOG_MODE VARCHAR2(12), OPEN_MODE VARCHAR2(20)", nullptr},
    {"V$STATNAME", "STATISTIC# NUMBER, NAME VARCHAR2(64), CLASS NUMBER", nullptr},
    {"V$MYSTAT", "SID NUMBER, STATISTIC# NUMBER, VALUE NUMBER", nullptr},
    {"V$SESSTAT", "SID NUMBER, STATISTIC# NUMBER, VALUE NUMBER", nullptr},
    {"V$SESS_IO", "SID NUMBER, BLOCK_GETS NUMBER, CONSISTENT_GETS NUMBER, PHYSICAL_READS NUMBER, BLOCK_CHANGES NUMBER, "
                  "CONSISTENT_CHANGES NUMBER", nullptr},
    {"V$LOCK", "SID NUMBER, TYPE VARCHAR2(2), ID1 NUMBER, ID2 NUMBER, LMODE NUMBER, REQUEST NUMBER, BLOCK NUMBER", nullptr},
    {"V$LOCKED_OBJECT", "XIDUSN NUMBER, OBJECT_ID NUMBER, SESSION_ID NUMBER, ORACLE_USERNAME VARCHAR2(128), "
                        "OS_USER_NAME VARCHAR2(128), LOCKED_MODE NUMBER", nullptr},
    {"V$ROLLNAME", "USN NUMBER, NAME VARCHAR2(128)", nullptr},
    {"V$ROLLSTAT", "USN NUMBER, EXTENTS NUMBER, RSSIZE NUMBER, WRITES NUMBER, XACTS NUMBER, STATUS VARCHAR2(15)", nullptr},
    {"DBA_ROLLBACK_SEGS", "SEGMENT_NAME VARCHAR2(30), OWNER VARCHAR2(6), TABLESPACE_NAME VARCHAR2(30), SEGMENT_ID NUMBER, "
                          "STATUS VARCHAR2(16)", nullptr},
    {"DBA_ROLES", "ROLE VARCHAR2(128), PASSWORD_REQUIRED VARCHAR2(8)", nullptr},
    {"SESSION_PRIVS", "PRIVILEGE VARCHAR2(40)", nullptr},
    {"SESSION_ROLES", "ROLE VARCHAR2(128)", nullptr},
    {"DBA_DATA_FILES", "FILE_NAME VARCHAR2(513), FILE_ID NUMBER, TABLESPACE_NAME VARCHAR2(30), BYTES NUMBER, BLOCKS NUMBER, "
                       "STATUS VARCHAR2(9), AUTOEXTENSIBLE VARCHAR2(3), MAXBYTES NUMBER", nullptr},
    {"DBA_FREE_SPACE", "TABLESPACE_NAME VARCHAR2(30), FILE_ID NUMBER, BLOCK_ID NUMBER, BYTES NUMBER, BLOCKS NUMBER", nullptr},
    {"DBA_TABLESPACES", "TABLESPACE_NAME VARCHAR2(30), BLOCK_SIZE NUMBER, STATUS VARCHAR2(9), CONTENTS VARCHAR2(21)", nullptr},
    {"DBA_JOBS_RUNNING", "SID NUMBER, JOB NUMBER, FAILURES NUMBER, LAST_DATE DATE, LAST_SEC VARCHAR2(8), THIS_DATE DATE, "
                         "THIS_SEC VARCHAR2(8)", nullptr},
    {"DICTIONARY", "TABLE_NAME VARCHAR2(128), COMMENTS VARCHAR2(4000)", nullptr},
    {"ALL_DIRECTORIES", "OWNER VARCHAR2(128), DIRECTORY_NAME VARCHAR2(128), DIRECTORY_PATH VARCHAR2(4000)", nullptr},
    {"DBA_DIRECTORIES", "OWNER VARCHAR2(128), DIRECTORY_NAME VARCHAR2(128), DIRECTORY_PATH VARCHAR2(4000)", nullptr},
    {"OBJ$", "OBJ# NUMBER, DATAOBJ# NUMBER, OWNER# NUMBER, NAME VARCHAR2(128), TYPE# NUMBER, CTIME DATE, MTIME DATE, "
             "STIME DATE, STATUS NUMBER", nullptr},
    {"ERROR$", "OBJ# NUMBER, SEQUENCE# NUMBER, LINE NUMBER, POSITION# NUMBER, TEXTLENGTH NUMBER, TEXT VARCHAR2(4000)", nullptr},
    {"USER$", "USER# NUMBER, NAME VARCHAR2(128), TYPE# NUMBER, CTIME DATE", nullptr},
};

// Turns a definition text into the column list of a CREATE TABLE. The quotes are needed because
// names such as SERIAL# or OBJ# are no bare identifiers in SQLite. What follows the first blank is
// kept as the declared type, from which SQLite derives the column's affinity: VARCHAR2(30)
// contains CHAR and so is text, NUMBER is numeric.
QString quoteColumns(const char *cols) {
    // "SERIAL# NUMBER" -> "\"SERIAL#\" NUMBER"
    QStringList out;
    // The names are cut at the same ", " that columnCount() counts and shape() splits at; the
    // three have to agree, or the number of placeholders in fill() no longer matches the table.
    for (const QString &c : QString::fromLatin1(cols).split(QStringLiteral(", "))) {
        QString name = c.section(QLatin1Char(' '), 0, 0);
        out << QLatin1Char('"') + name + QStringLiteral("\" ") + c.section(QLatin1Char(' '), 1);
    }
    return out.join(QStringLiteral(", "));
}

// Counts separators and adds one, so "A NUMBER, B DATE" gives 2. An empty text would give 1, but
// each Spec has at least one column.
int columnCount(const char *cols) { return int(QString::fromLatin1(cols).count(QStringLiteral(", "))) + 1; }

// An INTERVAL DAY TO SECOND as Oracle shows it: +000 00:00:05.00.
QString interval(double days) {
    // A day has 86400 seconds, hence 8640000 hundredths. Adding 0.5 before the cut rounds to the
    // nearest hundredth, which also absorbs the binary error of a fraction of a day. A negative
    // span, as when the clock was set back after a job started, becomes zero rather than a text
    // with mixed signs.
    const qlonglong centis = std::max<qlonglong>(0, qlonglong(days * 8640000.0 + 0.5));
    const qlonglong secs = centis / 100;
    // Each unit is what the next larger one leaves over. 90061.5 seconds are 9006150 hundredths: 1
    // day, 25 % 24 = 1 hour, 1501 % 60 = 1 minute, 1 second and 50 hundredths, so "+001
    // 01:01:01.50". The days are padded to three digits but not cut, so a longer span just gets
    // wider.
    return QStringLiteral("+%1 %2:%3:%4.%5").arg(secs / 86400, 3, 10, QLatin1Char('0')).arg(secs / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(secs / 60 % 60, 2, 10, QLatin1Char('0')).arg(secs % 60, 2, 10, QLatin1Char('0')).arg(centis % 100, 2, 10, QLatin1Char('0'));
}

// A colon, not a blank, stands between date and time, as in 2024-01-31:13:05:00. That is 19
// characters, the width the TIMESTAMP column of the OBJECTS views declares.
QString timestampText(double days) { return fromDays(days).toString(QStringLiteral("yyyy-MM-dd:HH:mm:ss")); }

// What ALL_ARGUMENTS names a type a package declares; a subtype is "=" and
// the name of its base.
QString typeKind(const pl::TypeSpec &t) {
    // The answer goes into the package type map that arguments() builds and describe() reads. The
    // leading "=" is a marker between these methods and never reaches a row: describe() strips it
    // and looks the rest up as a scalar type.
    switch (t.kind) {
    case pl::TypeSpec::Record:
        return QStringLiteral("PL/SQL RECORD");
    case pl::TypeSpec::RefCursor:
        return QStringLiteral("REF CURSOR");
    case pl::TypeSpec::Collection:
        // The limit is tested before the index: a collection with a limit is a VARRAY whatever
        // `indexed` says, one with an index but no limit is a PL/SQL TABLE, and what has neither
        // is a nested TABLE.
        return t.limit > 0 ? QStringLiteral("VARRAY") : t.indexed ? QStringLiteral("PL/SQL TABLE") : QStringLiteral("TABLE");
    default: {
        // Only the first word of the base is kept, so a subtype written as NUMBER(10,2) becomes
        // "=NUMBER" and its precision does not show in ARGUMENTS. A type with no text gives an
        // empty string, which describe() treats like a name it does not know.
        const auto words = significant(t.written);
        return words.empty() ? QString() : QStringLiteral("=") + words[0].name().toUpper();
    }
    }
}

// DATA_TYPE and PLS_TYPE of a scalar type as written ("" when it is none).
std::pair<QString, QString> scalarType(const QString &written) {
    // Built once, at the first call, and shared afterwards. The keys are upper case and compared
    // exactly, so callers convert first. The two halves differ where PL/SQL has its own name for a
    // type stored under another: INTEGER gives DATA_TYPE NUMBER and PLS_TYPE INTEGER.
    // SYS_REFCURSOR has no PLS_TYPE, and its empty half is shown as NULL.
    static const QHash<QString, std::pair<QString, QString>> map{
        {QStringLiteral("VARCHAR2"), {QStringLiteral("VARCHAR2"), QStringLiteral("VARCHAR2")}},
        {QStringLiteral("VARCHAR"), {QStringLiteral("VARCHAR2"), QStringLiteral("VARCHAR2")}},
        {QStringLiteral("STRING"), {QStringLiteral("VARCHAR2"), QStringLiteral("VARCHAR2")}},
        {QStringLiteral("CHAR"), {QStringLiteral("CHAR"), QStringLiteral("CHAR")}},
        {QStringLiteral("CHARACTER"), {QStringLiteral("CHAR"), QStringLiteral("CHAR")}},
        {QStringLiteral("NVARCHAR2"), {QStringLiteral("NVARCHAR2"), QStringLiteral("NVARCHAR2")}},
        {QStringLiteral("NCHAR"), {QStringLiteral("NCHAR"), QStringLiteral("NCHAR")}},
        {QStringLiteral("NUMBER"), {QStringLiteral("NUMBER"), QStringLiteral("NUMBER")}},
        {QStringLiteral("INTEGER"), {QStringLiteral("NUMBER"), QStringLiteral("INTEGER")}},
        {QStringLiteral("INT"), {QStringLiteral("NUMBER"), QStringLiteral("INTEGER")}},
        {QStringLiteral("SMALLINT"), {QStringLiteral("NUMBER"), QStringLiteral("SMALLINT")}},
        {QStringLiteral("DECIMAL"), {QStringLiteral("NUMBER"), QStringLiteral("DECIMAL")}},
        {QStringLiteral("DEC"), {QStringLiteral("NUMBER"), QStringLiteral("DECIMAL")}},
        {QStringLiteral("NUMERIC"), {QStringLiteral("NUMBER"), QStringLiteral("NUMERIC")}},
        {QStringLiteral("FLOAT"), {QStringLiteral("FLOAT"), QStringLiteral("FLOAT")}},
        {QStringLiteral("REAL"), {QStringLiteral("FLOAT"), QStringLiteral("REAL")}},
        {QStringLiteral("DOUBLE"), {QStringLiteral("FLOAT"), QStringLiteral("DOUBLE PRECISION")}},
        {QStringLiteral("BINARY_FLOAT"), {QStringLiteral("BINARY_FLOAT"), QStringLiteral("BINARY_FLOAT")}},
        {QStringLiteral("BINARY_DOUBLE"), {QStringLiteral("BINARY_DOUBLE"), QStringLiteral("BINARY_DOUBLE")}},
        {QStringLiteral("PLS_INTEGER"), {QStringLiteral("PL/SQL PLS INTEGER"), QStringLiteral("PLS_INTEGER")}},
        {QStringLiteral("BINARY_INTEGER"), {QStringLiteral("BINARY_INTEGER"), QStringLiteral("BINARY_INTEGER")}},
        {QStringLiteral("NATURAL"), {QStringLiteral("BINARY_INTEGER"), QStringLiteral("NATURAL")}},
        {QStringLiteral("POSITIVE"), {QStringLiteral("BINARY_INTEGER"), QStringLiteral("POSITIVE")}},
        {QStringLiteral("SIMPLE_INTEGER"), {QStringLiteral("BINARY_INTEGER"), QStringLiteral("SIMPLE_INTEGER")}},
        {QStringLiteral("BOOLEAN"), {QStringLiteral("PL/SQL BOOLEAN"), QStringLiteral("BOOLEAN")}},
        {QStringLiteral("DATE"), {QStringLiteral("DATE"), QStringLiteral("DATE")}},
        {QStringLiteral("TIMESTAMP"), {QStringLiteral("TIMESTAMP"), QStringLiteral("TIMESTAMP")}},
        {QStringLiteral("CLOB"), {QStringLiteral("CLOB"), QStringLiteral("CLOB")}},
        {QStringLiteral("NCLOB"), {QStringLiteral("NCLOB"), QStringLiteral("NCLOB")}},
        {QStringLiteral("BLOB"), {QStringLiteral("BLOB"), QStringLiteral("BLOB")}},
        {QStringLiteral("BFILE"), {QStringLiteral("BFILE"), QStringLiteral("BFILE")}},
        {QStringLiteral("RAW"), {QStringLiteral("RAW"), QStringLiteral("RAW")}},
        {QStringLiteral("LONG"), {QStringLiteral("LONG"), QStringLiteral("LONG")}},
        {QStringLiteral("ROWID"), {QStringLiteral("ROWID"), QStringLiteral("ROWID")}},
        {QStringLiteral("UROWID"), {QStringLiteral("UROWID"), QStringLiteral("UROWID")}},
        {QStringLiteral("SYS_REFCURSOR"), {QStringLiteral("REF CURSOR"), QString()}},
    };
    // An unknown name is no error here. The empty DATA_TYPE is how the `scalar` lambda in
    // describe() learns that the name is not a built-in type and that the search has to go on.
    return map.value(written, {QString(), QString()});
}

// Makes the rows of one view at a time and puts them into its temp table. A row travels as a list
// of values in the order of the full DBA_ definition: build() makes the rows for the whole
// database, reachable() or onlyMine() drops those the prefix does not allow, and fill() removes
// the owner column last. The object keeps a column cache for its whole life, so it should live no
// longer than one fill request, or it would describe tables as they were.
class Builder {
public:
    explicit Builder(LocalSession &c) : c_(c) {}

    // The view's table with its columns and no rows, for a statement being
    // typed; the rows come when the statement is prepared (fill).
    void declare(const QString &view) {
        // An unknown view fails in shape() before a table is made. With `if not exists` a table
        // left by an earlier fill stays as it is, old rows included, until fill() empties it; the
        // columns are the same either way, since both methods take them from shape().
        const Shape sh = shape(view);
        exec(c_.db(), QStringLiteral("create temp table if not exists \"%1\" (%2)")
                          .arg(view, quoteColumns(sh.cols.toLatin1().constData())));
    }

    // The order of the steps matters: shape and rights first, then the rows, then the filter, and
    // only then the temp table. Both filters need the owner column, so it is taken out of each row
    // at the very end, just before the row is bound.
    void fill(const QString &view) {
        Shape sh = shape(view);
        const QString &prefix = sh.prefix, &base = sh.base;
        // Comes before a row is read and before the temp table is made or emptied, so a refusal
        // leaves behind whatever an earlier fill put there.
        checkDictionary(c_, view);
        // The prefix alone decides who makes the rows. Views without one come from other() and
        // pass neither of the two filters below, so a branch there that depends on the user must
        // restrict its rows itself.
        Rows rows = prefix.isEmpty() ? other(view) : build(base);
        if (prefix == QLatin1String("ALL_"))
            rows = reachable(base, rows, sh.spec->owner);
        // Serves twice: first onlyMine() compares the owner at this place, then the insert loop
        // removes the column from the row. Outside the USER_ views it is -1 and neither happens.
        int ownerIndex = sh.ownerIndex;
        if (prefix == QLatin1String("USER_"))
            rows = onlyMine(base, rows, ownerIndex);
        // Must stay after the filter. USER_CONSTRAINTS and USER_CONS_COLUMNS still need the index
        // to find the user's rows, but their tables have the OWNER column; clearing the index
        // earlier would list the constraints of all schemas, and not clearing it would shift each
        // value one column to the left.
        if (sh.keepOwner)
            ownerIndex = -1;
        // Held in a variable because constData() points into it: the pointer is used for the
        // table, and again for the column count.
        QByteArray colsLatin = sh.cols.toLatin1();
        // A view's columns never change: emptying the table (rather than dropping it)
        // also works while a result of the session is still being read.
        exec(c_.db(), QStringLiteral("create temp table if not exists \"%1\" (%2); delete from temp.\"%1\"")
                          .arg(view, quoteColumns(colsLatin.constData())));
        // Counted on the columns as the session sees them, so for USER_TABLES the owner is already
        // gone and the number fits the rows after removeAt.
        int n = columnCount(colsLatin.constData());
        QString marks = QStringLiteral("?").repeated(1);
        // The first placeholder is there already, so the loop starts at 1: three columns give
        // "?,?,?".
        for (int i = 1; i < n; ++i)
            marks += QStringLiteral(",?");
        // Prepared once and reused for each row; view and column names cannot be bound, so they
        // are part of the text, while the values go through placeholders.
        Stmt ins(c_.db(), QStringLiteral("insert into temp.\"%1\" values (%2)").arg(view, marks));
        for (Row &r : rows) {
            // Changes the row itself, which is fine because `rows` is this call's own list and
            // each row is visited once.
            if (ownerIndex >= 0)
                r.removeAt(ownerIndex);
            for (int i = 0; i < n; ++i) {
                // value() rather than an index, so that a row shorter than the table ends in empty
                // values, the same QVariant() the builders use for a column without a value,
                // instead of reading past its end.
                QVariant v = r.value(i);
                // The one place where dates are encoded. The builders hand over a QDateTime from
                // fromDays(); a raw day number put into a DATE column would pass this test
                // unchanged and be stored as an ordinary number.
                if (v.typeId() == QMetaType::QDateTime)
                    v = encodeDate(v.toDateTime());
                // SQLite counts parameters from 1, the row's values count from 0.
                ins.bind(i + 1, v);
            }
            ins.run();
            // SQLite refuses to bind to a statement that has been stepped and not reset, so
            // without this the second row could not be bound.
            ins.reset();
        }
    }

private:
    LocalSession &c_;

    // What a view is: its prefix and base, its columns as the session sees them.
    struct Shape {
        // USER_TABLES splits into prefix "USER_" and base "TABLES"; V$SESSION has an empty prefix
        // and its whole name as base. `cols` is the text after a dropped owner column, whereas
        // `spec->columns` stays complete, which is why reachable() reads the latter.
        QString prefix, base, cols;
        // Points into `specs` or `others`, which live as long as the program, so a Shape can be
        // copied and returned freely.
        const Spec *spec = nullptr;
        // Found even when the column is kept (see keepOwner), since the filter needs it there too;
        // -1 for the other prefixes and for bases without an owner.
        int ownerIndex = -1;  // of the owner column a USER_ view drops
        bool keepOwner = false;
    };
    Shape shape(const QString &view) {
        Shape sh;
        sh.base = view;
        // A prefix counts only when the rest of the name is in `specs`; that keeps ALL_DIRECTORIES
        // or DBA_JOBS_RUNNING whole for the lookup in `others`. The loop has no break and needs
        // none, as a name can begin with just one of the three. The comparison is case sensitive,
        // so the view must be given in upper case.
        for (const char *p : {"ALL_", "USER_", "DBA_"})
            if (view.startsWith(QLatin1String(p)) && find(view.mid(int(strlen(p))), specs)) {
                sh.prefix = QLatin1String(p);
                sh.base = view.mid(int(strlen(p)));
            }
        sh.spec = sh.prefix.isEmpty() ? find(view, others) : find(sh.base, specs);
        // fail() has to leave by an exception, because the next statement reads through the
        // pointer.
        if (!sh.spec)
            c_.fail(942, QStringLiteral("table or view does not exist"));
        sh.cols = QString::fromLatin1(sh.spec->columns);
        // Bases without an owner column, such as JOBS or ROLE_PRIVS, keep all their columns in the
        // USER_ view as well; onlyMine() picks their rows by rules of its own.
        if (sh.prefix == QLatin1String("USER_") && sh.spec->owner) {
            // The owner is searched by name, as it is not always first and not always called
            // OWNER: in SCHEDULER_JOB_RUN_DETAILS it stands at 2, after LOG_ID and LOG_DATE, and
            // IND_COLUMNS calls it INDEX_OWNER.
            QStringList defs = sh.cols.split(QStringLiteral(", "));
            for (int i = 0; i < defs.size(); ++i)
                if (defs[i].section(QLatin1Char(' '), 0, 0) == QLatin1String(sh.spec->owner))
                    sh.ownerIndex = i;
            // Oracle keeps the owner column in these two USER_ views
            sh.keepOwner = sh.base == QLatin1String("CONSTRAINTS") || sh.base == QLatin1String("CONS_COLUMNS");
            // For USER_TABLES the index is 0 and TABLE_NAME becomes the first column. fill()
            // removes the value at the same index from each row, so definition and data stay in
            // step.
            if (!sh.keepOwner)
                defs.removeAt(sh.ownerIndex);
            sh.cols = defs.join(QStringLiteral(", "));
        }
        return sh;
    }

    // `list` is taken by reference to the array itself, which keeps its length and lets one method
    // walk both tables. The name must match exactly; nullptr means the table has no such entry,
    // which shape() uses as a test and not as an error.
    static const Spec *find(const QString &name, const auto &list) {
        for (const Spec &s : list)
            if (name == QLatin1String(s.base))
                return &s;
        return nullptr;
    }

    // Rows come with all their columns, owner included. A view with an owner column is decided by
    // it alone; the five bases without one have a rule each below.
    Rows onlyMine(const QString &base, const Rows &rows, int ownerIndex) {
        Rows out;
        const QString me = c_.user();
        for (const Row &r : rows) {
            // Starts as true, so a base with neither an owner column nor a branch here would show
            // the rows of all users. A new Spec with a null owner needs its own branch.
            bool mine = true;
            if (ownerIndex >= 0)
                mine = r[ownerIndex].toString() == me;
            else if (base == QLatin1String("USERS"))
                mine = r[0].toString() == me;
            else if (base == QLatin1String("TAB_PRIVS"))
                mine = r[1].toString() == me || r[2].toString() == me || r[0].toString() == me;
            else if (base == QLatin1String("ROLE_PRIVS") || base == QLatin1String("SYS_PRIVS"))
                mine = r[0].toString() == me;
            else if (base == QLatin1String("JOBS"))
                mine = r[2].toString() == me;
            if (mine)
                out.push_back(r);
        }
        return out;
    }

    // Rows of an ALL_ view: what the session owns, was granted (itself, PUBLIC
    // or a role of it) or reaches through an ANY privilege.
    Rows reachable(const QString &base, const Rows &rows, const char *ownerColumn) {
        const QString me = c_.user();
        // Each account is visible to everyone, so ALL_USERS equals the full list.
        if (base == QLatin1String("USERS"))
            return rows;
        // The names under which a grant reaches this user, worked out once for all rows. The set
        // is compared with grantees here and with PRIV_USER for jobs.
        const QSet<QString> who = granteesOf(c_.catalog(), me);
        Rows out;
        // A grant concerns the one who gave it, the owner of the object and the one who received
        // it, directly or through a role or PUBLIC; any of the three is enough.
        if (base == QLatin1String("TAB_PRIVS")) {
            for (const Row &r : rows)
                if (r[0].toString() == me || r[2].toString() == me || who.contains(r[1].toString()))
                    out.push_back(r);
            return out;
        }
        // These rows name no object whose rights could be asked, so the name in the row decides:
        // PRIV_USER at 2 for jobs, GRANTEE at 0 for the two privilege views.
        if (base == QLatin1String("ROLE_PRIVS") || base == QLatin1String("SYS_PRIVS") || base == QLatin1String("JOBS")) {
            for (const Row &r : rows)
                if (who.contains(r[base == QLatin1String("JOBS") ? 2 : 0].toString()))
                    out.push_back(r);
            return out;
        }
        // With this privilege the check per object is skipped. It stands after the grant and job
        // branches, so those views stay limited to the user's own names even for a session that
        // has it.
        if (!ownerColumn || hasSysPrivilege(c_, QStringLiteral("SELECT ANY DICTIONARY")))
            return rows;
        // Taken from the Spec because the positions must fit the rows, which still have all their
        // columns.
        const QString columns = QString::fromLatin1(find(base, specs)->columns);
        int ownerAt = -1, tableAt = -1, i = 0;
        for (const QString &def : columns.split(QStringLiteral(", "))) {
            const QString name = def.section(QLatin1Char(' '), 0, 0);
            if (name == QLatin1String(ownerColumn))
                ownerAt = i;
            else if (name == QLatin1String("TABLE_NAME"))
                tableAt = i;
            ++i;
        }
        // the object a row is about: its table where the view names one, else the name after the owner
        const int objectAt = tableAt >= 0 ? tableAt : ownerAt + 1;
        // Links do not go through maySee(): a session sees its own and those owned by PUBLIC.
        if (base == QLatin1String("DB_LINKS")) {
            for (const Row &r : rows)
                if (r[ownerAt].toString() == me || r[ownerAt].toString() == QLatin1String("PUBLIC"))
                    out.push_back(r);
            return out;
        }
        // Answers of maySee() by OWNER.NAME. A table with forty columns has forty rows in
        // TAB_COLUMNS but needs one look at the rights; the answers hold for this call only, so a
        // later grant shows at the next fill.
        QHash<QString, bool> seen;
        const bool arguments = base == QLatin1String("ARGUMENTS");
        for (const Row &r : rows) {
            const QString owner = r[ownerAt].toString();
            // an argument of a package member belongs to its package
            const QString name = arguments && !r[2].isNull() ? r[2].toString() : r.value(objectAt).toString();
            const QString key = owner + QLatin1Char('.') + name;
            auto it = seen.constFind(key);
            if (it == seen.constEnd())
                it = seen.insert(key, maySee(c_, owner, name));
            if (*it)
                out.push_back(r);
        }
        return out;
    }

    // Reads the whole list before returning, so no statement on the catalog is open while a caller
    // works on it. The order by user_id also numbers the data files: DBA_DATA_FILES and
    // DBA_FREE_SPACE both count along it, and their FILE_ID would stop matching if one of them
    // used another order.
    QStringList users() {
        QStringList u;
        Stmt q(c_.catalog(), QStringLiteral("select username from users order by user_id"));
        while (q.step())
            u << q.text(0);
        return u;
    }

    // Runs f(db) on a read-only connection to each schema.
    template <class F> void eachSchema(F f) {
        // `f` gets the owner, the connection and the name of the schema inside it. The connection
        // is good only during the call: it is closed right afterwards for other schemas, so `f`
        // must copy what it needs and be done with its statements when it returns.
        for (const QString &owner : users()) {
            QString path = schemaFile(c_.folder(), owner);
            // An account whose file does not exist is passed over without an error and simply has
            // no objects.
            if (!QFileInfo::exists(path))
                continue;
            // The session's own schema goes through its own connection, which sees the changes of
            // the open transaction; a second connection would see only what was committed. For the
            // other schemas that is the wanted view.
            if (owner == c_.user()) {
                f(owner, c_.db(), QStringLiteral("main"));
                continue;
            }
            sqlite3 *db = nullptr;
            if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
                // SQLite normally hands out a handle even when opening fails, and it has to be
                // closed; on a null handle the call does nothing.
                sqlite3_close_v2(db);
                continue;
            }
            // Waits up to five seconds for a lock of another process instead of failing at once
            // with SQLITE_BUSY.
            sqlite3_busy_timeout(db, 5000);
            f(owner, db, QStringLiteral("main"));
            sqlite3_close_v2(db);
        }
    }

    // An object as both sources describe it: sqliteObjects() fills `table` and `sql` from the
    // schema file, catalogObjects() leaves them empty. Names and types are upper case.
    struct Obj {
        QString owner, name, type, status = QStringLiteral("VALID");
        qlonglong id = 0;
        // Day numbers as the catalog stores them, turned into dates by fromDays(). Zero stands for
        // an unknown time, which dayOr() replaces by the present.
        double created = 0, ddl = 0;
        QString table;  // of an index
        QString sql;
    };

    // Tables, views and indexes of the schemas, with ids and times from the catalog.
    static bool viewCompiles(sqlite3 *db, const QString &view) {
        // Preparing is enough: SQLite resolves the tables and columns of the view's body then, so
        // a lost one shows as an error, and no row is read because the statement is never stepped.
        // The answer depends on the connection too, since a function it does not know also makes
        // the prepare fail.
        const QByteArray sql = QStringLiteral("select 1 from main.\"%1\" limit 0").arg(view).toUtf8();
        sqlite3_stmt *st = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
        // After a failed prepare the statement is null, and finalizing null is allowed.
        sqlite3_finalize(st);
        return rc == SQLITE_OK;
    }

    std::vector<Obj> sqliteObjects() {
        std::vector<Obj> out;
        // First pass, over the schema files; the catalog is joined afterwards, when the
        // connections to the other schemas are closed again.
        eachSchema([&](const QString &owner, sqlite3 *db, const QString &) {
            // SQLite's own objects and the table vesk$rebuild are left out. That includes the
            // automatic indexes of primary keys and UNIQUE constraints, whose names begin with
            // sqlite_: they get no row in OBJECTS, while indexes() does list them, under their
            // constraint's name.
            Stmt q(db, QStringLiteral("select type, name, tbl_name, sql from sqlite_master where name not like 'sqlite_%' "
                                      "and name <> 'vesk$rebuild' and type in ('table','view','index')"));
            while (q.step()) {
                Obj o;
                o.owner = owner;
                // Upper case, as the catalog's types and names are compared in that form in the
                // second pass. The view check above the push needs the name as SQLite has it and
                // therefore reads the statement again.
                o.type = q.text(0).toUpper();
                o.name = q.text(1).toUpper();
                o.table = q.text(2).toUpper();
                o.sql = q.text(3);
                // a view of the session's schema whose table or column is gone is INVALID
                if (o.type == QLatin1String("VIEW") && owner == c_.user() && !viewCompiles(db, q.text(1)))
                    o.status = QStringLiteral("INVALID");
                out.push_back(o);
            }
        });
        // Second pass: id, times and status come from the catalog. An object it has no row for yet
        // gets one here, so reading a dictionary view can write to the catalog, and the object
        // keeps the id it was given.
        for (Obj &o : out) {
            const bool invalid = o.status == QLatin1String("INVALID");
            Stmt q(c_.catalog(), QStringLiteral("select object_id, created, last_ddl_time, status from objects "
                                                "where owner=? and object_name=? and object_type=?"));
            q.bind(1, o.owner).bind(2, o.name).bind(3, o.type);
            // The insert ignores a conflict, so if another session added the same object in the
            // meantime its row stands, and the repeated query below reads whichever row is there.
            // Both times are set to now, the moment the object was first noticed.
            if (!q.step()) {
                double now = toDays(QDateTime::currentDateTime());
                Stmt i(c_.catalog(), QStringLiteral("insert or ignore into objects(owner, object_name, object_type, created, last_ddl_time) "
                                                    "values(?,?,?,?,?)"));
                i.bind(1, o.owner).bind(2, o.name).bind(3, o.type).bind(4, now).bind(5, now);
                i.run();
                // The statement has been stepped to its end and must be reset before its
                // parameters are bound again.
                q.reset();
                q.bind(1, o.owner).bind(2, o.name).bind(3, o.type);
                q.step();
            }
            o.id = q.integer(0);
            o.created = q.real(1);
            o.ddl = q.real(2);
            // A view that failed to compile stays INVALID whatever the catalog says. That finding
            // is for this listing only and is not written back, so the view shows as valid again
            // as soon as its table returns, if the catalog has it so.
            o.status = invalid ? QStringLiteral("INVALID") : q.text(3);
        }
        return out;
    }

    // The kinds that have no entry in a schema file's sqlite_master under their own type:
    // sequences, program units, triggers and the like. The three excluded types are those
    // sqliteObjects() reports, and the exclusion keeps allObjects() from listing them twice.
    std::vector<Obj> catalogObjects() {
        std::vector<Obj> out;
        Stmt q(c_.catalog(), QStringLiteral("select owner, object_name, object_type, status, object_id, created, last_ddl_time "
                                            "from objects where object_type not in ('TABLE','VIEW','INDEX')"));
        while (q.step()) {
            Obj o;
            o.owner = q.text(0);
            o.name = q.text(1);
            o.type = q.text(2);
            o.status = q.text(3);
            o.id = q.integer(4);
            o.created = q.real(5);
            o.ddl = q.real(6);
            out.push_back(o);
        }
        return out;
    }

    std::vector<Obj> allObjects() {
        auto a = sqliteObjects();
        auto b = catalogObjects();
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Filled by position in columns(), so the order of the fields matters. Names are upper case;
    // `type` and `deflt` are the texts SQLite has, which tabColumn() and oracleDefault() turn into
    // Oracle's.
    struct Column {
        QString owner, table, name, type, deflt;
        // From 1, as COLUMN_ID counts; SQLite's cid starts at 0.
        int id;
        bool notNull;
        bool view;
    };
    std::vector<Column> columns() {
        std::vector<Column> out;
        eachSchema([&](const QString &owner, sqlite3 *db, const QString &) {
            Stmt t(db, QStringLiteral("select name, type from sqlite_master where type in ('table','view') "
                                      "and name not like 'sqlite_%' and name <> 'vesk$rebuild' order by name"));
            // The names are collected first and the columns read afterwards, in name order, so the
            // rows of a table stay together and follow its column order.
            std::vector<std::pair<QString, bool>> tables;
            while (t.step())
                tables.push_back({t.text(0), t.text(1) == QLatin1String("view")});
            for (auto &[table, view] : tables) {
                Stmt q(db, QStringLiteral("select cid, name, type, \"notnull\", dflt_value from pragma_table_info(?)"));
                q.bind(1, table);
                while (q.step())
                    out.push_back({owner, table.toUpper(), q.text(1).toUpper(), q.text(2), q.text(4), int(q.integer(0)) + 1,
                                   q.integer(3) != 0, view});
            }
        });
        return out;
    }

    // Goes from the expression SQLite keeps back to what the user wrote. The function names are
    // replaced first, so a default of ora_sysdate() inside a conversion has already become SYSDATE
    // when the conversion is taken off at the end.
    static QString oracleDefault(QString d) {
        if (d.isEmpty())
            return d;
        d.replace(QLatin1String("ora_sysdate()"), QLatin1String("SYSDATE"), Qt::CaseInsensitive);
        d.replace(QLatin1String("ora_user()"), QLatin1String("USER"), Qt::CaseInsensitive);
        d.replace(QLatin1String("ora_uid()"), QLatin1String("UID"), Qt::CaseInsensitive);
        // a DATE or TIMESTAMP literal as written (quantified.h)
        static const QRegularExpression literal(QStringLiteral("ORA_(DATE|TIMESTAMP)_LITERAL\\(('[^']*')\\)"),
                                                QRegularExpression::CaseInsensitiveOption);
        // ORA_DATE_LITERAL('2024-01-31') becomes DATE '2024-01-31': the first group is the
        // keyword, the second the quoted text with its quotes.
        d.replace(literal, QStringLiteral("\\1 \\2"));
        while (d.startsWith(QLatin1Char('(')) && d.endsWith(QLatin1Char(')')))
            d = d.mid(1, d.size() - 2);
        // the column's conversion around the default as written
        static const QRegularExpression conversion(QStringLiteral("^ora_as(number|date|char|varchar)\\("),
                                                   QRegularExpression::CaseInsensitiveOption);
        // Looks for a call such as ora_asnumber( at the very start. The wanted text is its first
        // argument; further ones, such as a length, belong to the conversion and not to the
        // default.
        const auto m = conversion.match(d);
        if (m.hasMatch() && d.endsWith(QLatin1Char(')'))) {
            // Walks to the end of the first argument: the first comma or closing parenthesis
            // outside quotes and outside nested parentheses. ora_asnumber(round(1,2), 10) gives
            // round(1,2), since the inner comma is met at depth 1, and ora_asvarchar('a,b', 30)
            // gives 'a,b'. A doubled quote inside a literal switches `quoted` twice and so leaves
            // it right.
            int depth = 0;
            bool quoted = false;
            for (qsizetype i = m.capturedEnd(); i < d.size(); ++i) {
                const QChar ch = d[i];
                if (ch == QLatin1Char('\''))
                    quoted = !quoted;
                else if (quoted)
                    continue;
                else if (ch == QLatin1Char('('))
                    ++depth;
                else if (depth == 0 && (ch == QLatin1Char(',') || ch == QLatin1Char(')')))
                    return d.mid(m.capturedEnd(), i - m.capturedEnd()).trimmed();
                else if (ch == QLatin1Char(')'))
                    --depth;
            }
        }
        // Reached when no conversion surrounds the default, or when its first argument has no end;
        // the text is then given as it stands.
        return d;
    }

    // Reads the constraints back out of each table's CREATE statement, so the schema file is the
    // one source for them. It parses the tables of all schemas at each call; indexes() therefore
    // calls it once, before its loop.
    std::vector<ConstraintDef> constraints() {
        std::vector<ConstraintDef> out;
        for (const Obj &o : sqliteObjects()) {
            if (o.type != QLatin1String("TABLE") || o.sql.isEmpty())
                continue;
            auto t = tableConstraints(o.owner, o.name, o.sql);
            out.insert(out.end(), t.begin(), t.end());
        }
        // Gets the finished list: a foreign key may point to a table that comes later or belongs
        // to another schema, so this cannot move into the loop.
        resolveReferences(out);
        return out;
    }

    // Joins the stored lines without adding anything between them, so each line must carry its own
    // line end. The type is part of the key, because a package and its body share a name. A unit
    // without stored text gives an empty string, on which the VIEWS branch falls back to SQLite's
    // statement.
    QString unitSource(const QString &owner, const QString &name, const QString &type) {
        Stmt q(c_.catalog(), QStringLiteral("select text from source where owner=? and name=? and type=? order by line"));
        q.bind(1, owner).bind(2, name).bind(3, type);
        QString s;
        while (q.step())
            s += q.text(0);
        return s;
    }

    // For objects whose time is not recorded: zero would otherwise show as the first day of the
    // calendar in use, so the present time is shown.
    static double dayOr(double d) { return d > 0 ? d : toDays(QDateTime::currentDateTime()); }

    // One ALL_TAB_COLUMNS row: Oracle's type, length, precision and scale from SQLite's declared type.
    Row tabColumn(const Column &c) {
        // Serves two callers: the TAB_COLUMNS views and describe(), which reads the type of a
        // table.column%TYPE argument out of the finished row by position.
        QString type = oracleTypeName(c.type);
        // the synonyms Oracle keeps under its own names
        if (type == QLatin1String("VARCHAR") || type == QLatin1String("CHARACTER VARYING"))
            type = QStringLiteral("VARCHAR2");
        else if (type == QLatin1String("CHARACTER"))
            type = QStringLiteral("CHAR");
        else if (type == QLatin1String("INT") || type == QLatin1String("SMALLINT"))
            type = QStringLiteral("INTEGER");
        else if (type == QLatin1String("DECIMAL") || type == QLatin1String("DEC") || type == QLatin1String("NUMERIC"))
            type = QStringLiteral("NUMBER");
        int size = 0, prec = 0, scale = 0;
        // Takes the numbers after the first parenthesis and does not ask for the closing one, so
        // VARCHAR2(30 CHAR) still gives 30. NUMBER(10,2) gives 10 and 2, NUMBER(10) gives 10 and a
        // scale of 0, because the missing group converts to 0.
        static const QRegularExpression args(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(-?\\d+)\\s*)?"));
        auto m = args.match(c.type);
        if (m.hasMatch()) {
            prec = m.captured(1).toInt();
            scale = m.captured(2).toInt();
        }
        QVariant length, precision, sc;
        // A number's length is a fixed 22 and its size goes into precision and scale. NUMBER
        // without a size leaves both empty, which tells it apart from NUMBER(10), whose scale is
        // 0.
        if (type == QLatin1String("NUMBER") || type == QLatin1String("INTEGER")) {
            length = 22;
            if (m.hasMatch()) {
                precision = prec;
                sc = scale;
            } else if (type == QLatin1String("INTEGER")) {
                // A bare INTEGER is shown as NUMBER with an empty precision and scale 0. INT and
                // SMALLINT were renamed above and take the same way.
                type = QStringLiteral("NUMBER");
                sc = 0;
            }
        } else if (type == QLatin1String("DATE")) {
            length = 7;
        } else if (type == QLatin1String("CLOB") || type == QLatin1String("BLOB")) {
            length = 4000;
        } else if (type == QLatin1String("LONG") || type == QLatin1String("LONG RAW")) {
            length = 0;
        } else {
            // For the remaining types the number in parentheses is the length, so VARCHAR2(30)
            // gives 30; without one it is 0.
            size = m.hasMatch() ? prec : 0;
            length = size;
        }
        // SQLite knows no type for a view column that is an expression. Such a column is shown as
        // VARCHAR2(4000); this comes after the branches above because it replaces the length of 0
        // they gave it.
        if (type.isEmpty())
            type = QStringLiteral("VARCHAR2"), length = 4000;
        // Converted first, since DATA_DEFAULT and DEFAULT_LENGTH must both speak of the text the
        // user sees. No default gives NULL in both.
        QString def = oracleDefault(c.deflt);
        // Catches CHAR, VARCHAR2 and their N variants alike. They show their length again as
        // CHAR_LENGTH and are marked as counted in bytes; other types have 0 and NULL.
        bool isChar = type.contains(QLatin1String("CHAR"));
        return {c.owner, c.table, c.name, type, QVariant(), length, precision, sc,
                c.notNull ? QStringLiteral("N") : QStringLiteral("Y"), c.id,
                def.isEmpty() ? QVariant() : QVariant(def.size()), def.isEmpty() ? QVariant() : QVariant(def),
                isChar ? length : QVariant(0), isChar ? QVariant(QStringLiteral("B")) : QVariant()};
    }

    // Gives the rows of the whole database, whoever asks; fill() applies the prefix's filter
    // afterwards. Values stand in the order of the base's columns in `specs`, the owner included,
    // and QVariant() marks a column without a value. A base that has no branch yields an empty
    // list and no error.
    Rows build(const QString &base) {
        Rows rows;
        if (base == QLatin1String("USERS")) {
            // The query's order is not the view's: CREATED is read at 3 but shown ninth. The
            // password and the lock and expiry dates are left empty.
            Stmt q(c_.catalog(), QStringLiteral("select username, user_id, account_status, created, default_tablespace, "
                                                "temporary_tablespace from users order by username"));
            while (q.step())
                rows.push_back({q.text(0), q.integer(1), QVariant(), q.text(2), QVariant(), QVariant(), q.text(4),
                                q.text(5), fromDays(q.real(3)), QStringLiteral("DEFAULT")});
        } else if (base == QLatin1String("TABLES")) {
            for (const Obj &o : sqliteObjects())
                if (o.type == QLatin1String("TABLE"))
                    rows.push_back({o.owner, o.name, QStringLiteral("USERS"), QStringLiteral("VALID"), QVariant(), QVariant(),
                                    QVariant(), QVariant(), QStringLiteral("YES"), QStringLiteral("N"), QStringLiteral("NO"),
                                    QVariant(), QStringLiteral("1"), QStringLiteral("N")});
        } else if (base == QLatin1String("TAB_COLUMNS")) {
            for (const Column &c : columns())
                rows.push_back(tabColumn(c));
        } else if (base == QLatin1String("COL_COMMENTS")) {
            for (const Column &c : columns()) {
                // Each column has a row, commented or not; where the query finds nothing the
                // comment is NULL, as a join in Oracle's own view would give.
                Stmt q(c_.catalog(), QStringLiteral("select comments from comments where owner=? and table_name=? and column_name=?"));
                q.bind(1, c.owner).bind(2, c.table).bind(3, c.name);
                rows.push_back({c.owner, c.table, c.name, q.step() ? QVariant(q.text(0)) : QVariant()});
            }
        } else if (base == QLatin1String("TAB_COMMENTS")) {
            for (const Obj &o : sqliteObjects())
                if (o.type == QLatin1String("TABLE") || o.type == QLatin1String("VIEW")) {
                    // The comment on the table or view itself lies in the same catalog table as
                    // those on its columns and is told apart by column_name.
                    Stmt q(c_.catalog(), QStringLiteral("select comments from comments where owner=? and table_name=? and column_name=''"));
                    q.bind(1, o.owner).bind(2, o.name);
                    rows.push_back({o.owner, o.name, o.type, q.step() ? QVariant(q.text(0)) : QVariant()});
                }
        } else if (base == QLatin1String("OBJECTS")) {
            // DATA_OBJECT_ID is given for tables only, with the same number as the object's id.
            for (const Obj &o : allObjects())
                rows.push_back({o.owner, o.name, QVariant(), o.id, o.type == QLatin1String("TABLE") ? QVariant(o.id) : QVariant(),
                                o.type, fromDays(dayOr(o.created)), fromDays(dayOr(o.ddl)), timestampText(dayOr(o.ddl)),
                                o.status, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N")});
        } else if (base == QLatin1String("SOURCE")) {
            // The source table also holds the text of views, which the VIEWS branch reads through
            // unitSource(); they are no program units and are left out here.
            Stmt q(c_.catalog(), QStringLiteral("select owner, name, type, line, text from source where type <> 'VIEW' "
                                                "order by owner, name, type, line"));
            while (q.step())
                rows.push_back({q.text(0), q.text(1), q.text(2), q.integer(3), q.text(4)});
        } else if (base == QLatin1String("ERRORS")) {
            Stmt q(c_.catalog(), QStringLiteral("select owner, name, type, sequence, line, position, text from errors "
                                                "order by owner, name, type, sequence"));
            // The message number is cut from the text: five characters after a four character
            // prefix. "PLS-00201: ..." gives "00201" and so 201; where those characters are no
            // number the result is 0.
            while (q.step())
                rows.push_back({q.text(0), q.text(1), q.text(2), q.integer(3), q.integer(4), q.integer(5), q.text(6),
                                QStringLiteral("ERROR"), q.text(6).mid(4, 5).toInt()});
        } else if (base == QLatin1String("CONSTRAINTS")) {
            for (const ConstraintDef &c : constraints()) {
                // Only an enabled primary or unique key names an index, which carries the
                // constraint's name. indexes() applies the same rule the other way round, so the
                // two views agree.
                const bool key = c.type == QLatin1String("P") || c.type == QLatin1String("U");
                const bool ref = c.type == QLatin1String("R");
                rows.push_back({c.owner, c.name, c.type, c.table, c.condition.isEmpty() ? QVariant() : QVariant(c.condition),
                                ref ? QVariant(c.rOwner) : QVariant(), ref && !c.rName.isEmpty() ? QVariant(c.rName) : QVariant(),
                                ref ? QVariant(c.deleteRule) : QVariant(),
                                c.enabled ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"),
                                c.deferrable ? QStringLiteral("DEFERRABLE") : QStringLiteral("NOT DEFERRABLE"),
                                c.deferred ? QStringLiteral("DEFERRED") : QStringLiteral("IMMEDIATE"), c.validated ? QStringLiteral("VALIDATED") : QStringLiteral("NOT VALIDATED"),
                                c.generated ? QStringLiteral("GENERATED NAME") : QStringLiteral("USER NAME"),
                                QVariant(), key && c.enabled ? QVariant(c.owner) : QVariant(), key && c.enabled ? QVariant(c.name) : QVariant()});
            }
        } else if (base == QLatin1String("CONS_COLUMNS")) {
            // Position counts from 1 in the order of the key. For a check constraint the columns
            // have no order, and the position is empty.
            for (const ConstraintDef &c : constraints())
                for (int i = 0; i < c.columns.size(); ++i)
                    rows.push_back({c.owner, c.name, c.table, c.columns[i],
                                    c.type == QLatin1String("C") ? QVariant() : QVariant(i + 1)});
        } else if (base == QLatin1String("INDEXES") || base == QLatin1String("IND_COLUMNS")) {
            indexes(base == QLatin1String("INDEXES") ? IndexRows::Heads : IndexRows::Columns, rows);
        } else if (base == QLatin1String("TRIGGERS")) {
            for (const Obj &o : catalogObjects())
                if (o.type == QLatin1String("TRIGGER"))
                    rows.push_back(trigger(o));
        } else if (base == QLatin1String("SEQUENCES")) {
            Stmt q(c_.catalog(), QStringLiteral("select owner, name, min_value, max_value, increment_by, cycle_flag, cache_size, "
                                                "last_number from sequences order by owner, name"));
            // A sequence without a maximum shows 28 nines, given as text because the number does
            // not fit into 64 bits. LAST_NUMBER is the stored last number plus the increment, that
            // is, the next one to come: 20 with a step of 5 shows 25.
            while (q.step())
                rows.push_back({q.text(0), q.text(1), q.integer(2),
                                q.null(3) ? QVariant(QStringLiteral("9999999999999999999999999999")) : QVariant(q.integer(3)),
                                q.integer(4), q.text(5), QStringLiteral("N"), q.integer(6), q.integer(7) + q.integer(4)});
        } else if (base == QLatin1String("VIEWS")) {
            for (const Obj &o : sqliteObjects())
                if (o.type == QLatin1String("VIEW")) {
                    // The text stored with the view is preferred, being what the user wrote.
                    // Without it the part behind " AS " in SQLite's CREATE VIEW is taken; the 4 is
                    // the length of that separator.
                    QString text = unitSource(o.owner, o.name, QStringLiteral("VIEW"));
                    if (text.isEmpty())
                        text = o.sql.mid(int(o.sql.indexOf(QLatin1String(" AS "), 0, Qt::CaseInsensitive)) + 4);
                    rows.push_back({o.owner, o.name, text.size(), text});
                }
        } else if (base == QLatin1String("DB_LINKS")) {
            Stmt q(c_.catalog(), QStringLiteral("select owner, db_link, username, host, created from db_links order by owner, db_link"));
            // The PASSWORD column is always empty; the query does not read one.
            while (q.step())
                rows.push_back({q.text(0), q.text(1), q.text(2), q.text(3), fromDays(q.real(4)), QVariant()});
        } else if (base == QLatin1String("TAB_PRIVS")) {
            Stmt q(c_.catalog(), QStringLiteral("select grantor, grantee, owner, table_name, privilege, grantable from tab_privs"));
            // The owner is given twice, for OWNER and TABLE_SCHEMA: one definition serves the
            // ALL_, USER_ and DBA_ forms, in which Oracle names that column differently.
            while (q.step())
                rows.push_back({q.text(0), q.text(1), q.text(2), q.text(2), q.text(3), q.text(4), q.text(5), QStringLiteral("NO")});
        } else if (base == QLatin1String("ROLE_PRIVS")) {
            Stmt q(c_.catalog(), QStringLiteral("select grantee, granted_role, admin_option, default_role from role_privs"));
            // The grantee fills both GRANTEE and USERNAME for the same reason: Oracle uses one
            // name in the DBA_ view and the other in the USER_ view.
            while (q.step())
                rows.push_back({q.text(0), q.text(0), q.text(1), q.text(2), q.text(3)});
        } else if (base == QLatin1String("SYS_PRIVS")) {
            Stmt q(c_.catalog(), QStringLiteral("select grantee, privilege, admin_option from sys_privs"));
            while (q.step())
                rows.push_back({q.text(0), q.text(0), q.text(1), q.text(2)});
        } else if (base == QLatin1String("JOBS")) {
            // Jobs and scheduler jobs share one catalog table; a row without a job_name belongs
            // here, one with a name to the SCHEDULER_ views.
            Stmt q(c_.catalog(), QStringLiteral("select job, log_user, priv_user, schema_user, last_date, this_date, next_date, "
                                                "total_time, broken, interval, failures, what from jobs where job_name is null order by job"));
            // The _DATE column and its _SEC neighbour come from the same day number, so both are
            // empty together when a job has not run yet.
            auto date = [&](int i) { return q.null(i) ? QVariant() : QVariant(fromDays(q.real(i))); };
            auto sec = [&](int i) { return q.null(i) ? QVariant() : QVariant(fromDays(q.real(i)).toString(QStringLiteral("HH:mm:ss"))); };
            while (q.step())
                rows.push_back({q.integer(0), q.text(1), q.text(2), q.text(3), date(4), sec(4), date(5), sec(5), date(6), sec(6),
                                q.real(7), q.text(8), q.text(9), q.integer(10), q.text(11)});
        } else if (base == QLatin1String("SCHEDULER_JOBS")) {
            Stmt q(c_.catalog(), QStringLiteral("select schema_user, job_name, job_type, what, next_date, interval, enabled, state, "
                                                "run_count, failures, last_date, auto_drop, comments from jobs where job_name is not null "
                                                "order by schema_user, job_name"));
            // START_DATE and NEXT_RUN_DATE both come from next_date, the latter only while the
            // state is SCHEDULED; in any other state there is no next run to show.
            auto date = [&](int i) { return q.null(i) ? QVariant() : QVariant(fromDays(q.real(i))); };
            while (q.step())
                rows.push_back({q.text(0), q.text(1), q.text(2), q.text(3), date(4), q.null(5) ? QVariant() : QVariant(q.text(5)),
                                q.text(6), q.text(7), q.integer(8), q.integer(9), date(10),
                                q.text(7) == QLatin1String("SCHEDULED") ? date(4) : QVariant(), q.text(11),
                                q.null(12) ? QVariant() : QVariant(q.text(12))});
        } else if (base == QLatin1String("SCHEDULER_RUNNING_JOBS")) {
            Stmt q(c_.catalog(), QStringLiteral("select schema_user, job_name, runner_sid, runner_pid, this_date from jobs "
                                                "where job_name is not null and state='RUNNING' and runner_pid is not null"));
            // The time elapsed is the present minus the start of the run, both in days, which is
            // the unit interval() takes.
            while (q.step())
                rows.push_back({q.text(0), q.text(1), QVariant(), q.null(2) ? QVariant() : QVariant(q.integer(2)),
                                QString::number(q.integer(3)), 1, interval(toDays(QDateTime::currentDateTime()) - q.real(4)), QVariant()});
        } else if (base == QLatin1String("SCHEDULER_JOB_RUN_DETAILS")) {
            Stmt q(c_.catalog(), QStringLiteral("select log_id, log_date, owner, job_name, status, error, req_start, actual_start, "
                                                "duration, session_id, info from job_runs order by log_id"));
            // The duration is stored in seconds and divided by 86400 to give interval() its days:
            // 5 seconds come back as +000 00:00:05.00.
            while (q.step())
                rows.push_back({q.integer(0), fromDays(q.real(1)), q.text(2), q.text(3), QVariant(), q.text(4), q.integer(5),
                                fromDays(q.real(6)), fromDays(q.real(7)), interval(q.real(8) / 86400.0), 1,
                                QString::number(q.integer(9)), QVariant(), QVariant(), q.null(10) ? QVariant() : QVariant(q.text(10))});
        } else if (base == QLatin1String("SEGMENTS")) {
            indexes(IndexRows::Segments, rows);
        } else if (base == QLatin1String("ARGUMENTS")) {
            arguments(rows);
        }
        return rows;
    }

    // A row per argument of every compiled procedure, function and package
    // member, and a row for a function's return (no name, position 0); a
    // subprogram without arguments has no row, as from Oracle 12.1.0.2 on.
    void arguments(Rows &rows) {
        // The type is part of the key, so errors in a package body do not hide the arguments of
        // its specification, which is a unit of its own.
        QSet<QString> failed;  // OWNER.NAME.TYPE of the units that do not compile
        {
            Stmt e(c_.catalog(), QStringLiteral("select distinct owner, name, type from errors"));
            while (e.step())
                failed.insert(e.text(0) + QLatin1Char('.') + e.text(1) + QLatin1Char('.') + e.text(2));
        }
        // Every unit's text in one pass: the source table has no index, so a read per unit costs a scan each.
        QHash<QString, QString> sources;  // OWNER.NAME.TYPE -> text
        {
            Stmt q(c_.catalog(), QStringLiteral("select owner, name, type, text from source "
                                                "where type in ('PROCEDURE','FUNCTION','PACKAGE') order by owner, name, type, line"));
            QString key, text;
            while (q.step()) {
                const QString k = q.text(0) + QLatin1Char('.') + q.text(1) + QLatin1Char('.') + q.text(2);
                // The rows arrive sorted by unit, so a change of key means the text collected so
                // far is complete. The first row finds an empty key and has nothing to store.
                if (k != key) {
                    if (!key.isEmpty())
                        sources.insert(key, text);
                    key = k;
                    text.clear();
                }
                text += q.text(3);
            }
            // The last unit has no change of key after it and is stored here; the test covers an
            // empty source table.
            if (!key.isEmpty())
                sources.insert(key, text);
        }
        // The declarations of each unit that compiles; a package's types first, as
        // an argument may have the type of another package.
        std::vector<std::pair<Obj, std::shared_ptr<pl::Unit>>> units;
        QHash<QString, QHash<QString, QString>> packageTypes;  // OWNER.PACKAGE -> its types
        for (const Obj &o : catalogObjects()) {
            if (o.type != QLatin1String("PROCEDURE") && o.type != QLatin1String("FUNCTION") && o.type != QLatin1String("PACKAGE"))
                continue;
            const QString key = o.owner + QLatin1Char('.') + o.name + QLatin1Char('.') + o.type;
            if (failed.contains(key))
                continue;  // a unit that does not compile describes no arguments
            std::shared_ptr<pl::Unit> u;
            try {
                // A unit whose heading cannot be read is skipped under either kind of error, so
                // one bad unit does not take the whole view down.
                u = pl::parseHeadings(sources.value(key));
            } catch (const pl::CompileError &) {
                continue;
            } catch (const EOracleError &) {
                continue;
            }
            if (u->kind == pl::Unit::Package && u->block) {
                // Entered even for a package without types. The inner map goes from type name to
                // typeKind(), with "=" in front for subtypes.
                QHash<QString, QString> &types = packageTypes[o.owner + QLatin1Char('.') + o.name];
                for (const auto &d : u->allDecls)
                    if (d->kind == pl::Decl::TypeDecl)
                        types.insert(d->name, typeKind(d->type));
            }
            units.emplace_back(o, std::move(u));
        }
        for (const auto &entry : units) {
            const auto &o = entry.first;  // a lambda below captures it: no structured binding
            const auto &unit = entry.second;
            const bool package = unit->kind == pl::Unit::Package;
            // A procedure or function is its own single subprogram. Of a package only the members
            // declared in its specification count, in the order they are written, which gives
            // SUBPROGRAM_ID.
            std::vector<const pl::Unit *> subs;
            if (!package)
                subs.push_back(unit.get());
            else if (unit->block)
                for (const pl::Decl *d : unit->block->decls)
                    if (d->kind == pl::Decl::Subprogram && d->sub)
                        subs.push_back(d->sub.get());
            // Counted beforehand, because the first of two equal names must already know that it
            // is overloaded. Members P, Q, P get OVERLOAD 1, NULL and 2, and SUBPROGRAM_ID 1, 2
            // and 3.
            QHash<QString, int> named;
            for (const pl::Unit *d : subs)
                ++named[d->name];
            QHash<QString, int> overloads;
            int subprogram = 0;
            for (const pl::Unit *d : subs) {
                ++subprogram;
                const QString name = package ? d->name : o.name;
                const QVariant overload = named.value(d->name) > 1 ? QVariant(QString::number(++overloads[d->name])) : QVariant();
                const QVariant packageName = package ? QVariant(o.name) : QVariant();
                // Unlike the position, it counts the return value too. For a function with
                // arguments A and B the return has position 0 and sequence 1, A has 1 and 2, B has
                // 2 and 3.
                int sequence = 0;
                // Writes one row in the order of the ARGUMENTS columns. DATA_LEVEL is always 0:
                // the fields of a record argument get no rows of their own. CHAR_LENGTH and
                // CHAR_USED are filled for types with a character set only, which `charset` tells.
                auto add = [&](const QVariant &argument, int position, const pl::TypeSpec &type, bool defaulted,
                               const QString &mode) {
                    // A standalone unit passes an empty package name. The lookup key then ends in
                    // a dot and matches no package, so an unqualified name can only be a built-in
                    // type.
                    const Described t = describe(o.owner, package ? o.name : QString(), significant(type.written), packageTypes);
                    rows.push_back({o.owner, name, packageName, o.id, overload, package ? subprogram : 1, argument, position,
                                    ++sequence, 0, t.dataType.isEmpty() ? QVariant() : QVariant(t.dataType),
                                    defaulted ? QStringLiteral("Y") : QStringLiteral("N"), QVariant(), QVariant(), mode,
                                    t.length, t.precision, t.scale, t.radix, t.charset, t.typeOwner, t.typeName, t.typeSubname,
                                    QVariant(), QVariant(), t.plsType.isEmpty() ? QVariant() : QVariant(t.plsType),
                                    t.charset.isNull() ? QVariant() : QVariant(0), t.charset.isNull() ? QVariant() : QVariant(QStringLiteral("B")),
                                    0});
                };
                // The return value comes before the arguments and has no name, which together with
                // position 0 marks it as such.
                if (d->kind == pl::Unit::Function)
                    add(QVariant(), 0, d->returns, false, QStringLiteral("OUT"));
                int position = 0;
                for (const pl::Param &a : d->params)
                    add(a.name, ++position, a.type, a.defaulted,
                        a.in && a.out ? QStringLiteral("IN/OUT") : a.out ? QStringLiteral("OUT") : QStringLiteral("IN"));
            }
        }
    }

    // Empty texts and empty QVariants both end up as NULL in the row; typeOwner, typeName and
    // typeSubname are set only for a type declared in a package.
    struct Described {
        QString dataType, plsType;
        QVariant length, precision, scale, radix, charset, typeOwner, typeName, typeSubname;
    };

    // What ALL_ARGUMENTS says of an argument's type as written in the unit.
    Described describe(const QString &owner, const QString &package, const std::vector<Token> &type,
                       const QHash<QString, QHash<QString, QString>> &packageTypes) {
        // Tries the meanings in a fixed order: %ROWTYPE, a column's %TYPE, a type declared in a
        // package, a built-in type. What fits none of them is UNDEFINED, not an error. A package's
        // own type is found before a built-in one of the same name.
        Described d;
        if (type.empty())
            return d;
        // Afterwards `i` stands on the first token behind the dotted name. HR.EMP.SAL%TYPE has
        // seven tokens: the parts are HR, EMP and SAL, `i` goes 1, 3, 5, and token 5 is the % that
        // makes it anchored. For VARCHAR2 alone `i` is 1, past the end.
        QStringList parts{type[0].name().toUpper()};  // the dotted name
        size_t i = 1;
        for (; i + 1 < type.size() && type[i].op("."); i += 2)
            parts << type[i + 1].name().toUpper();
        const bool anchored = i + 1 < type.size() && type[i].op("%");
        // Fills `d` for a built-in type and tells whether the name was one; after false the caller
        // goes on to its next guess. LONG RAW is the pair of words that has to be looked at
        // together, which is why the token behind the name is read.
        auto scalar = [&](const QString &written) {
            if (written == QLatin1String("LONG") && i < type.size() && type[i].word("RAW")) {
                d.dataType = d.plsType = QStringLiteral("LONG RAW");
            } else {
                auto [dataType, pls] = scalarType(written);
                d.dataType = dataType;
                d.plsType = pls;
            }
            if (d.dataType == QLatin1String("NUMBER") || d.dataType == QLatin1String("FLOAT"))
                d.radix = 10;
            // The national types all begin with N, and so does NUMBER, hence the exception.
            // Besides its own column, a set `charset` makes the caller fill CHAR_LENGTH and
            // CHAR_USED.
            if (d.dataType == QLatin1String("VARCHAR2") || d.dataType == QLatin1String("CHAR") || d.dataType == QLatin1String("CLOB"))
                d.charset = QStringLiteral("CHAR_CS");
            else if (d.dataType.startsWith(QLatin1Char('N')) && d.dataType != QLatin1String("NUMBER"))
                d.charset = QStringLiteral("NCHAR_CS");
            return !d.dataType.isEmpty();
        };
        if (anchored && type[i + 1].word("ROWTYPE")) {
            d.dataType = QStringLiteral("PL/SQL RECORD");
            return d;
        }
        if (anchored) {
            // table.column%TYPE or owner.table.column%TYPE
            if (parts.size() >= 2) {
                // With two parts the table is in the unit's own schema, with three the first names
                // the schema. A single name is a variable, whose type is not followed, and ends as
                // UNDEFINED.
                const QString schema = parts.size() >= 3 ? parts[parts.size() - 3] : owner;
                const Column *col = column(schema, parts[parts.size() - 2], parts.back());
                if (col) {
                    // The declared size is known only on this path: a plain argument type has no
                    // length or precision in PL/SQL, while an anchored one takes those of its
                    // column.
                    const Row r = tabColumn(*col);
                    scalar(r[3].toString());
                    d.length = r[5];
                    d.precision = r[6];
                    d.scale = r[7];
                    return d;
                }
            }
            d.dataType = QStringLiteral("UNDEFINED");
            return d;
        }
        // a type of this package or of another one (pkg.t, owner.pkg.t)
        QString typeOwner = owner, typePackage = package, typeName = parts.value(0);
        // One part means this unit's package, two parts a package of the same owner, three or more
        // an explicit owner.
        if (parts.size() == 2)
            typePackage = parts[0], typeName = parts[1];
        else if (parts.size() >= 3)
            typeOwner = parts[0], typePackage = parts[1], typeName = parts[2];
        // Both lookups give an empty value for an unknown key, so a missing package and a missing
        // type look the same: `kind` is empty and the built-in names are tried next.
        const QString kind = packageTypes.value(typeOwner + QLatin1Char('.') + typePackage).value(typeName);
        // A record, collection or cursor type: ARGUMENTS names its package in TYPE_NAME and the
        // type itself in TYPE_SUBNAME.
        if (!kind.isEmpty() && !kind.startsWith(QLatin1Char('='))) {
            d.dataType = kind;
            d.typeOwner = typeOwner;
            d.typeName = typePackage;
            d.typeSubname = typeName;
            return d;
        }
        // A subtype is shown as its base. With a subtype AMOUNT of NUMBER(10,2) the map holds
        // "=NUMBER", and the argument becomes a NUMBER with radix 10. If the base is no built-in
        // type the search goes on.
        if (kind.startsWith(QLatin1Char('=')) && scalar(kind.mid(1)))
            return d;
        if (parts.size() == 1 && scalar(parts[0]))
            return d;
        d.dataType = QStringLiteral("UNDEFINED");
        return d;
    }

    // The columns of all schemas, read at the first %TYPE argument and kept, since each lookup
    // would otherwise open every schema file again.
    std::vector<Column> columnCache_;
    // Holds places rather than pointers, so it stays right wherever the vector's memory lies.
    QHash<QString, size_t> columnIndex_;  // OWNER.TABLE.COLUMN -> its place in columnCache_
    // Tells "not read yet" from "read and empty"; without it a database without tables would be
    // read again at each lookup.
    bool columnsRead_ = false;
    // The pointer leads into columnCache_ and stays good for the Builder's life, as the cache is
    // filled once and never changed afterwards. The three names must be in upper case; nullptr
    // means there is no such column.
    const Column *column(const QString &owner, const QString &table, const QString &name) {
        if (!columnsRead_) {
            columnCache_ = columns();
            columnsRead_ = true;
            for (size_t i = 0; i < columnCache_.size(); ++i) {
                const Column &c = columnCache_[i];
                const QString key = c.owner + QLatin1Char('.') + c.table + QLatin1Char('.') + c.name;
                if (!columnIndex_.contains(key))
                    columnIndex_.insert(key, i);
            }
        }
        const auto it = columnIndex_.constFind(owner + QLatin1Char('.') + table + QLatin1Char('.') + name);
        return it == columnIndex_.cend() ? nullptr : &columnCache_[*it];
    }

    // Which rows indexes() makes on its one walk over tables and indexes: one per index, one per
    // index column, or one per table and index with its size.
    enum class IndexRows { Heads, Columns, Segments };

    // A segment's size from the pages of its b-tree (Oracle's blocks are 8 KB).
    static Row segment(sqlite3 *db, const QString &owner, const QString &tree, const QString &name, const char *type) {
        // dbstat gives a row for each page of a b-tree, so the sum is the space it takes in the
        // file. The sum without a group always yields one row, and coalesce makes it 0 when no
        // page matches.
        Stmt q(db, QStringLiteral("select coalesce(sum(pgsize), 0) from dbstat('main') where name=?"));
        q.bind(1, tree);
        q.step();
        const qlonglong bytes = q.integer(0);
        // Blocks are rounded up: 4096 bytes take 1 block, 8193 take 2, and 0 take none.
        return {owner, name, QLatin1String(type), QStringLiteral("USERS"), bytes, (bytes + 8191) / 8192, 1};
    }

    void indexes(IndexRows what, Rows &rows) {
        const bool heads = what == IndexRows::Heads;
        // Read before the walk because it goes through the schemas itself; it is needed to give
        // SQLite's automatic indexes the names of their constraints.
        auto cons = constraints();
        eachSchema([&](const QString &owner, sqlite3 *db, const QString &) {
            Stmt t(db, QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite_%' "
                                      "and name <> 'vesk$rebuild'"));
            QStringList tables;
            while (t.step())
                tables << t.text(0);
            for (const QString &table : tables) {
                if (what == IndexRows::Segments)
                    rows.push_back(segment(db, owner, table, table.toUpper(), "TABLE"));
                // `origin` is "c" for a CREATE INDEX, "u" for a UNIQUE constraint and "pk" for a
                // primary key. The order by seq matters: the matching below pairs the indexes of
                // UNIQUE constraints with the constraints by count, so both must run in the same
                // direction.
                Stmt il(db, QStringLiteral("select name, \"unique\", origin from pragma_index_list(?) order by seq desc"));
                il.bind(1, table);
                // Counts the UNIQUE constraint indexes of this table alone, hence its place inside
                // the table loop.
                int uk = 0;
                while (il.step()) {
                    QString name = il.text(0).toUpper(), origin = il.text(2);
                    bool unique = il.integer(1) != 0;
                    if (origin == QLatin1String("pk") || origin == QLatin1String("u")) {
                        // named after its constraint, as Oracle does
                        int want = origin == QLatin1String("u") ? uk++ : -1;
                        // The count of UNIQUE constraints of this table passed so far; it rises
                        // only when the conditions before it hold. For the second such index
                        // `want` is 1: the first constraint compares 0 and fails, the second
                        // compares 1 and matches. A primary key needs no count. Without a match
                        // the index keeps SQLite's own name in upper case.
                        int seen = 0;
                        for (const ConstraintDef &c : cons)
                            if (c.enabled && c.owner == owner && c.table == table.toUpper() &&
                                ((origin == QLatin1String("pk") && c.type == QLatin1String("P")) ||
                                 (origin == QLatin1String("u") && c.type == QLatin1String("U") && seen++ == want))) {
                                name = c.name;
                                break;
                            }
                    }
                    if (what == IndexRows::Segments) {
                        // dbstat needs the index's name as SQLite has it, while the row shows the
                        // one found above.
                        rows.push_back(segment(db, owner, il.text(0), name, "INDEX"));
                        continue;
                    }
                    if (heads) {
                        rows.push_back({owner, name, QStringLiteral("NORMAL"), owner, table.toUpper(), QStringLiteral("TABLE"),
                                        unique ? QStringLiteral("UNIQUE") : QStringLiteral("NONUNIQUE"), QStringLiteral("USERS"),
                                        QStringLiteral("VALID"), QVariant(), QVariant(), QStringLiteral("NO"),
                                        origin == QLatin1String("c") ? QStringLiteral("N") : QStringLiteral("Y")});
                        continue;
                    }
                    // Asked with SQLite's own name as well. seqno starts at 0 and COLUMN_POSITION
                    // at 1.
                    Stmt ic(db, QStringLiteral("select seqno, name from pragma_index_info(?) order by seqno"));
                    ic.bind(1, il.text(0));
                    while (ic.step())
                        rows.push_back({owner, name, owner, table.toUpper(), ic.text(1).toUpper(), ic.integer(0) + 1, 22,
                                        QStringLiteral("ASC")});
                }
            }
        });
    }

    // The pieces of the row are cut out of the trigger's stored text, token by token: name,
    // timing, events, table, then whatever stands before the body. `k` moves on through these
    // steps and is never set back, so their order is fixed.
    Row trigger(const Obj &o) {
        QString src = unitSource(o.owner, o.name, QStringLiteral("TRIGGER"));
        auto t = significant(src);
        // TRIGGER [owner.]name BEFORE|AFTER|INSTEAD OF events ON [owner.]table [REFERENCING ...] [FOR EACH ROW] [WHEN (...)] body
        size_t k = 2;
        // Tokens 0 and 1 are TRIGGER and the name. A dot at 2 means that token 1 was the owner,
        // and the name at 3 is skipped too, so the timing starts at 4.
        if (k < t.size() && t[k].op("."))
            k += 2;
        QString timing, events, table, towner = o.owner;
        bool row = false;
        // BEFORE INSERT OR UPDATE ON EMP leaves the timing BEFORE and the events "INSERT OR
        // UPDATE", with `k` on ON. After INSTEAD one more token, the OF, is passed over, or it
        // would be taken for an event.
        for (; k < t.size() && !t[k].word("ON"); ++k) {
            if (t[k].word("BEFORE") || t[k].word("AFTER"))
                timing = t[k].upper();
            else if (t[k].word("INSTEAD"))
                timing = QStringLiteral("INSTEAD OF"), ++k;
            else
                events += (events.isEmpty() ? QString() : QStringLiteral(" ")) + t[k].upper();
        }
        // The loop may have ended without finding ON, and then table stays empty. The owner of the
        // table is the trigger's own unless a dotted name says otherwise.
        if (k + 1 < t.size()) {
            table = t[k + 1].name().toUpper();
            if (k + 3 < t.size() && t[k + 2].op(".")) {
                towner = table;
                table = t[k + 3].name().toUpper();
            }
        }
        // One scan finds two things: the start of the body at BEGIN or DECLARE, and on the way the
        // word ROW of FOR EACH ROW, which makes it a row trigger.
        size_t body = k;
        for (; body < t.size() && !t[body].word("BEGIN") && !t[body].word("DECLARE"); ++body)
            if (t[body].word("ROW"))
                row = true;
        Stmt q(c_.catalog(), QStringLiteral("select enabled from objects where owner=? and object_name=? and object_type='TRIGGER'"));
        q.bind(1, o.owner).bind(2, o.name);
        // The status is kept as text in the catalog; a trigger without a row there counts as
        // enabled.
        QString status = q.step() ? q.text(0) : QStringLiteral("ENABLED");
        QString type = timing + (row ? QStringLiteral(" EACH ROW") : QStringLiteral(" STATEMENT"));
        // `pos` is the token's place in the source, so the body is the text as written, comments
        // and line ends included. Without BEGIN or DECLARE the body is empty.
        QString bodyText = body < t.size() ? src.mid(t[body].pos) : QString();
        // Everything before the body, less the 8 characters of "TRIGGER " at the start.
        QString description = src.left(body < t.size() ? t[body].pos : src.size()).mid(8).trimmed();
        return {o.owner, o.name, type, events.replace(QLatin1String(" OR "), QLatin1String(" OR ")), towner, QStringLiteral("TABLE"),
                table, QVariant(), QStringLiteral("REFERENCING NEW AS NEW OLD AS OLD"), QVariant(), status, description,
                QStringLiteral("PL/SQL"), bodyText};
    }

    static int typeNumber(const QString &t) {
        // Numbers for the TYPE# column of OBJ$. The key must be the exact upper case type name; a
        // kind that is not in the list gives 0.
        static const QHash<QString, int> n{{QStringLiteral("INDEX"), 1}, {QStringLiteral("TABLE"), 2}, {QStringLiteral("VIEW"), 4},
                                           {QStringLiteral("SEQUENCE"), 6}, {QStringLiteral("PROCEDURE"), 7},
                                           {QStringLiteral("FUNCTION"), 8}, {QStringLiteral("PACKAGE"), 9},
                                           {QStringLiteral("PACKAGE BODY"), 11}, {QStringLiteral("TRIGGER"), 12},
                                           {QStringLiteral("TYPE"), 13}, {QStringLiteral("TYPE BODY"), 14}};
        return n.value(t, 0);
    }

    int userId(const QString &name) {
        Stmt q(c_.catalog(), QStringLiteral("select user_id from users where username=?"));
        q.bind(1, name);
        // An unknown name gives 0 rather than an error, so a row about a user dropped meanwhile
        // can still be shown.
        return q.step() ? int(q.integer(0)) : 0;
    }

    // Chooses by the view's full name. fill() applies no filter to these rows, so views that
    // depend on the user, such as SESSION_PRIVS or ALL_DIRECTORIES, select for themselves below.
    Rows other(const QString &view) {
        Rows rows;
        const QString version = QStringLiteral("19.0.0.0.0");
        if (view == QLatin1String("V$VERSION")) {
            rows.push_back({c_.serverVersion()});
            rows.push_back({QStringLiteral("PL/SQL Release %1 - Production (local database: built-in procedures only)").arg(version)});
        } else if (view == QLatin1String("V$PARAMETER")) {
            int num = 0;
            for (const Parameter &p : parameters(c_.catalog(), c_.folder())) {
                // An empty value is shown as NULL, since Oracle makes no difference between the
                // two.
                const QVariant value = p.value.isEmpty() ? QVariant() : QVariant(p.value);
                rows.push_back({++num, p.name, p.type, value, value, p.isDefault ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                                p.description});
            }
        } else if (view == QLatin1String("V$SESSION") || view == QLatin1String("V$SESS_IO") ||
                   view == QLatin1String("V$SESSTAT") || view == QLatin1String("V$MYSTAT")) {
            // Comes before the query, so that entries it removes are no longer listed.
            cleanDeadSessions(c_.catalog());
            Stmt q(c_.catalog(), QStringLiteral("select sid, username, pid, program, logon_time, serial, osuser, machine, status, "
                                                "killed from sessions order by sid"));
            while (q.step()) {
                const qlonglong pid = q.integer(2);
                const qlonglong sid = q.integer(0);
                // KILLED goes before the other states. The session that asks is always active,
                // since it is running this very query; for the rest sessionActive() decides.
                if (view == QLatin1String("V$SESSION")) {
                    // sessions of other processes show as at rest
                    const QString status = q.integer(9) ? QStringLiteral("KILLED")
                                           : sid == c_.sessionId() || sessionActive(c_.folder(), int(sid)) ? QStringLiteral("ACTIVE")
                                                                                                           : QStringLiteral("INACTIVE");
                    // A session running jobs is known by the end of its program name and shown as
                    // a background process.
                    const bool job = q.text(3).endsWith(QLatin1String("(J000)"));
                    rows.push_back({QString::number(sid, 16), sid, q.integer(5), sid, userId(q.text(1)), q.text(1), status, q.text(1),
                                    q.text(6), QString::number(pid), q.text(7), QStringLiteral("pts"), q.text(3),
                                    job ? QStringLiteral("BACKGROUND") : QStringLiteral("USER"), q.text(3), QVariant(),
                                    fromDays(q.real(4)), QVariant(), 0, QVariant()});
                } else if (view == QLatin1String("V$SESS_IO")) {
                    // No input or output is counted, but each session has its row, so that a join
                    // on SID finds one.
                    rows.push_back({sid, 0, 0, 0, 0, 0});
                } else if (view == QLatin1String("V$SESSTAT") || sid == c_.sessionId()) {
                    // V$SESSTAT has eight rows for each session, V$MYSTAT for the asking one only.
                    // The numbers 0 to 7 are those of the names in V$STATNAME; a name added there
                    // needs the same count here.
                    for (int s = 0; s < 8; ++s)
                        rows.push_back({sid, s, 0});
                }
            }
        } else if (view == QLatin1String("V$STATNAME")) {
            const char *names[] = {"logons cumulative", "opened cursors cumulative", "user commits", "user rollbacks",
                                   "user calls", "session logical reads", "physical reads", "redo size"};
            for (int s = 0; s < 8; ++s)
                rows.push_back({s, QString::fromLatin1(names[s]), 1});
        } else if (view == QLatin1String("V$DB_PIPES")) {
            // explicit pipes, and implicit ones while they hold messages
            Stmt q(c_.catalog(), QStringLiteral(
                "select d.owner_id, d.name, d.type, (select coalesce(sum(length(cast(message as blob))), 0) from pipes p "
                "where p.name=d.name) from pipe_defs d union all "
                "select null, name, 'PUBLIC', sum(length(cast(message as blob))) from pipes "
                "where name not in (select name from pipe_defs) group by name"));
            // The size is in bytes: the cast to a blob makes length() count bytes, where on a text
            // it would count characters. The owner is NULL for an implicit pipe.
            while (q.step())
                rows.push_back({q.null(0) ? QVariant() : QVariant(q.integer(0)), q.text(1), q.text(2), q.integer(3)});
        } else if (view == QLatin1String("V$INSTANCE")) {
            // The instance is called after the last part of the database folder's path. No start
            // is recorded, so the startup time is the moment of the query.
            rows.push_back({1, c_.folder().section(QLatin1Char('/'), -1), QSysInfo::machineHostName(), version,
                            QDateTime::currentDateTime(), QStringLiteral("OPEN"), QStringLiteral("ACTIVE")});
        } else if (view == QLatin1String("V$DATABASE")) {
            // Cut to 9 characters, the declared width of NAME.
            rows.push_back({1, c_.folder().section(QLatin1Char('/'), -1).left(9), QVariant(), QStringLiteral("NOARCHIVELOG"),
                            QStringLiteral("READ WRITE")});
        } else if (view == QLatin1String("DBA_ROLES")) {
            Stmt q(c_.catalog(), QStringLiteral("select role from roles order by role"));
            while (q.step())
                rows.push_back({q.text(0), QStringLiteral("NO")});
        } else if (view == QLatin1String("SESSION_PRIVS")) {
            // A privilege counts whether granted to the user, to PUBLIC or through a role;
            // `distinct` below merges those that come by several ways.
            QSet<QString> who = granteesOf(c_.catalog(), c_.user());
            QStringList names;
            // The number of names varies, so they go into the text as literals, with each quote
            // inside a name doubled.
            for (const QString &w : who)
                names << QLatin1Char('\'') + QString(w).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
            Stmt q(c_.catalog(), QStringLiteral("select distinct privilege from sys_privs where grantee in (%1) order by 1")
                                     .arg(names.join(QLatin1Char(','))));
            while (q.step())
                rows.push_back({q.text(0)});
        } else if (view == QLatin1String("SESSION_ROLES")) {
            // The same set of grantees, less the user and PUBLIC, leaves the roles. A QSet has no
            // fixed order, hence the sort.
            QStringList roles = granteesOf(c_.catalog(), c_.user()).values();
            roles.removeAll(c_.user());
            roles.removeAll(QStringLiteral("PUBLIC"));
            roles.sort();
            for (const QString &r : roles)
                rows.push_back({r});
        } else if (view == QLatin1String("DBA_DATA_FILES")) {
            int id = 0;
            for (const QString &u : users()) {
                QFileInfo f(schemaFile(c_.folder(), u));
                // The number rises only for files that exist, as eachSchema() in DBA_FREE_SPACE
                // also passes over the others.
                if (f.exists())
                    rows.push_back({f.absoluteFilePath(), ++id, QStringLiteral("USERS"), f.size(), f.size() / 8192,
                                    QStringLiteral("AVAILABLE"), QStringLiteral("YES"), qlonglong(34359721984)});
            }
        } else if (view == QLatin1String("DBA_FREE_SPACE")) {
            // the free pages of each schema file, numbered as DBA_DATA_FILES numbers the files
            int id = 0;
            eachSchema([&](const QString &, sqlite3 *db, const QString &) {
                Stmt q(db, QStringLiteral("select (select freelist_count from pragma_freelist_count), "
                                          "(select page_size from pragma_page_size)"));
                q.step();
                // Ten free pages of 4096 bytes make 40960 bytes, or 5 blocks of 8192.
                const qlonglong bytes = q.integer(0) * q.integer(1);
                // Before the test on purpose of the numbering: a file without free pages gives no
                // row but still uses up its number, or the files after it would get the wrong one.
                ++id;
                if (bytes > 0)
                    rows.push_back({QStringLiteral("USERS"), id, 1, bytes, (bytes + 8191) / 8192});
            });
        } else if (view == QLatin1String("DBA_TABLESPACES")) {
            Stmt q(c_.catalog(), QStringLiteral("select name, contents from tablespaces order by name"));
            while (q.step())
                rows.push_back({q.text(0), 8192, QStringLiteral("ONLINE"), q.text(1)});
        } else if (view == QLatin1String("DBA_JOBS_RUNNING")) {
            Stmt q(c_.catalog(), QStringLiteral("select job, failures, last_date, this_date, runner_sid from jobs "
                                                "where this_date is not null and runner_pid is not null and job_name is null"));
            // SID is NULL while the runner's session is not known. LAST_DATE and LAST_SEC are both
            // empty for a job that never finished a run; THIS_DATE needs no test, as the query
            // asks for it to be set.
            while (q.step())
                rows.push_back({q.null(4) ? QVariant() : QVariant(q.integer(4)), q.integer(0), q.integer(1),
                                q.null(2) ? QVariant() : QVariant(fromDays(q.real(2))),
                                q.null(2) ? QVariant() : QVariant(fromDays(q.real(2)).toString(QStringLiteral("HH:mm:ss"))),
                                fromDays(q.real(3)), fromDays(q.real(3)).toString(QStringLiteral("HH:mm:ss"))});
        } else if (view == QLatin1String("ALL_DIRECTORIES") || view == QLatin1String("DBA_DIRECTORIES")) {
            // ALL_: the directories the user may read or write
            const bool every = view == QLatin1String("DBA_DIRECTORIES") || hasSysPrivilege(c_, QStringLiteral("READ ANY DIRECTORY"));
            Stmt q(c_.catalog(), QStringLiteral("select name, path from directories d where ? or exists(select 1 from tab_privs p "
                                                "where p.owner='SYS' and p.table_name=d.name and p.grantee in (?, 'PUBLIC')) "
                                                "order by name"));
            // The first parameter switches the condition: 1 lets each directory through, 0 leaves
            // it to the search for a grant to the user or to PUBLIC.
            q.bind(1, every ? 1 : 0).bind(2, c_.user());
            while (q.step())
                rows.push_back({QStringLiteral("SYS"), q.text(0), q.text(1)});
        } else if (view == QLatin1String("DICTIONARY")) {
            // The names come as a set, so they are sorted to give the view a steady order.
            QStringList names = dictionaryViews().values();
            names.sort();
            for (const QString &n : names)
                rows.push_back({n, QVariant()});
        } else if (view == QLatin1String("OBJ$")) {
            // The status is a number here: 1 for a valid object, 5 for any other state.
            for (const Obj &o : allObjects())
                rows.push_back({o.id, o.id, userId(o.owner), o.name, typeNumber(o.type), fromDays(dayOr(o.created)),
                                fromDays(dayOr(o.ddl)), fromDays(dayOr(o.ddl)), o.status == QLatin1String("VALID") ? 1 : 5});
        } else if (view == QLatin1String("ERROR$")) {
            // The type belongs to the join, because a package and its body share a name but have
            // ids of their own. An error whose unit has no row in objects is left out.
            Stmt q(c_.catalog(), QStringLiteral("select o.object_id, e.sequence, e.line, e.position, e.text from errors e "
                                                "join objects o on o.owner=e.owner and o.object_name=e.name and o.object_type=e.type"));
            while (q.step())
                rows.push_back({q.integer(0), q.integer(1), q.integer(2), q.integer(3), q.text(4).size(), q.text(4)});
        } else if (view == QLatin1String("USER$")) {
            Stmt q(c_.catalog(), QStringLiteral("select user_id, username, created from users"));
            while (q.step())
                rows.push_back({q.integer(0), q.text(1), 1, fromDays(q.real(2))});
        }
        return rows;
    }
};

} // namespace

// One Builder for all the views, so that the column cache is shared between them and gone when the
// call ends. The views do not depend on each other; the set's order does not matter.
void fillDictionary(LocalSession &c, const QSet<QString> &views) {
    Builder b(c);
    for (const QString &v : views)
        b.fill(v);
}

// The Builder is a temporary of this one statement: declaring needs no cache and no rows.
void declareDictionary(LocalSession &c, const QString &view) { Builder(c).declare(view); }

} // namespace vesk::db::local
