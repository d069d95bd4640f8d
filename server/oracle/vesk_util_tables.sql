-- Tables of the utility schema VESK_UTIL.
-- Run as VESK_UTIL after vesk_util_user.sql. Plain DDL: the demo database of
-- the local stand-in runs this same file.

-- Stored script statements and their outcome.
create table VESK_EXS (
  SCRIPT_NAME    varchar2(30)   not null,
  SCRIPT_COUNTER number(10)     not null,
  SCRIPT_STAT    varchar2(1),
  SCRIPT_CONT    long,
  SCRIPT_ERR     varchar2(2000),
  SCRIPT_OWNER   varchar2(30),
  SCRIPT_DATE    date
);
create index VESK_EX1 on VESK_EXS (SCRIPT_NAME, SCRIPT_COUNTER);

-- Hosted installations and their application users.
create table VESK_INSTALATIONS (
  USERINDEX        number(10) not null,
  USERNAME         varchar2(40),
  FULLNAME         varchar2(40),
  INSTANCE         varchar2(30),
  USER_TLVR        varchar2(30),
  PASS_TLVR        varchar2(30),
  USER_ZENTOR      varchar2(30),
  PASS_ZENTOR      varchar2(30),
  LASTSCRIPTSTATUS varchar2(1),
  LASTSCRIPTDATE   date,
  LASTSCRIPTERRORS number(10),
  constraint VESK_INSTALATIONS_PK primary key (USERINDEX)
);
create table VESK_INST_USERS (
  USERINDEX number(10)   not null,
  USERNAME  varchar2(30) not null,
  constraint VESK_INST_USERS_PK primary key (USERNAME)
);

-- Register of customer installations.
create table VESK_INST (
  INST_DESC     varchar2(50) not null,
  INST_INSTANCE varchar2(4)  not null,
  INST_VERSION  varchar2(50),
  INST_CURRENT  varchar2(30),
  INST_LAST     date,
  INST_FILES    varchar2(2000),
  INST_INIT     long,
  INST_OS       varchar2(2000),
  INST_SAVE     varchar2(2000),
  INST_HINTS    varchar2(2000)
);

-- System values of the installation (key, value, description).
create table TALVORESYS (
  SYSSPREM varchar2(50) not null,
  SYSVRED  varchar2(200),
  SYSOPIS  varchar2(200),
  constraint TALVORESYS_PK primary key (SYSSPREM)
);

-- Statement history of the worksheets, 101 rows per user.
create table VESK_HIST (
  HIST_ZPST number(3),
  HIST_UKAZ long,
  HIST_USER varchar2(30)
);

-- Errors of the table refresh blocks.
create table VESK_ERR (
  ERROR_TYPE varchar2(30),
  ERROR_CONT varchar2(2000),
  ERROR_DATE date default sysdate
);

-- Per-partner settings of the application.
create table SISTEMSKI_PARAMETRI (
  PARAM_PARTNER        varchar2(30) not null,
  PARAM_IME            varchar2(50) not null,
  PARAM_TIP            varchar2(1),
  PARAM_NABOR          varchar2(2000),
  PARAM_VNOS_VREDNOSTI varchar2(10),
  PARAM_VRED1          varchar2(200),
  PARAM_VRED2          varchar2(200),
  PARAM_VRED3          varchar2(200),
  PARAM_MEMO           varchar2(4000),
  DATUMIPL             date,
  USER_IPL             varchar2(30),
  constraint SISTEMSKI_PARAMETRI_PK primary key (PARAM_PARTNER, PARAM_IME)
);

-- Explain plan of the worksheets.
create table VESK_PLAN_TABLE (
  STATEMENT_ID    varchar2(30),
  PLAN_ID         number,
  TIMESTAMP       date,
  REMARKS         varchar2(4000),
  OPERATION       varchar2(30),
  OPTIONS         varchar2(255),
  OBJECT_NODE     varchar2(128),
  OBJECT_OWNER    varchar2(30),
  OBJECT_NAME     varchar2(30),
  OBJECT_ALIAS    varchar2(65),
  OBJECT_INSTANCE number(38),
  OBJECT_TYPE     varchar2(30),
  OPTIMIZER       varchar2(255),
  SEARCH_COLUMNS  number,
  ID              number(38),
  PARENT_ID       number(38),
  DEPTH           number(38),
  POSITION        number(38),
  COST            number(38),
  CARDINALITY     number(38),
  BYTES           number(38),
  OTHER_TAG       varchar2(255),
  PARTITION_START varchar2(255),
  PARTITION_STOP  varchar2(255),
  PARTITION_ID    number(38),
  OTHER           long,
  DISTRIBUTION    varchar2(30),
  CPU_COST        number(38),
  IO_COST         number(38),
  TEMP_SPACE      number(38),
  ACCESS_PREDICATES varchar2(4000),
  FILTER_PREDICATES varchar2(4000)
);

-- Projects of script files and directory aliases.
create table VESK_PL (
  PROJECT      varchar2(50) not null,
  TYPE         varchar2(20),
  NAME         varchar2(100),
  POSITION     number(10),
  FILE_DIR     varchar2(255),
  DESCRIPTION  varchar2(200),
  COMMENT_LONG varchar2(4000)
);

-- Text templates of the PL/SQL editor.
create table VESK_PL_TPL (
  TPL_SIFRA varchar2(30) not null,
  TPL_DESC  varchar2(100),
  TPL_CONT  varchar2(2000),
  constraint VESK_PL_TPL_PK primary key (TPL_SIFRA)
);

-- Log of the lock server.
create table VESK_LOCK (
  LOCKDATE     date,
  LOCKMESS     varchar2(200),
  LOCKRESP     varchar2(200),
  LOCKRESPDATE date,
  LOCKHASH     number,
  LOCKUSER     varchar2(30),
  LOCKSEJA     number,
  LOCKCONN     number,
  LOCKSERI     number
);
create index VESK_LOCK1 on VESK_LOCK (LOCKDATE);

-- The five-minute monitor and the daily table-size count share one parameter row.
create table VMON_PARAM (
  TS_TABLESPACES varchar2(2000),
  TS_MALAMEJA    number(10),
  TS_VELIKAMEJA  number(10),
  DT_OWNERS      varchar2(200),
  DT_DAY         varchar2(20),
  DT_TIMEFROM    number(2),
  DT_TIMETO      number(2),
  DT_RECORDS     number(12),
  DT_VIEW_TABLES varchar2(2000),
  TIMEFROM       number(2)
);
create table VMON_WARNING (
  MESSTYPE  varchar2(30),
  WRITEDATE date,
  READDATE  date,
  PRIORITY  number(3),
  DELETED   varchar2(1) default 'N',
  MESSTXT   varchar2(2000)
);
create table VMON_TRANS (
  WRITEDATE  date,
  SID        number,
  USERNAME   varchar2(30),
  OSUSER     varchar2(30),
  MACHINE    varchar2(64),
  START_TIME varchar2(20),
  USED_UBLK  number,
  TABLES     varchar2(2000)
);
create table VMON_LONGQU (
  WRITEDATE     date,
  QU            varchar2(4000),
  EXECUTIONS    number,
  ROWSPEREXEC   number,
  BUFFERGETS    number,
  ROWSPROCESSED number,
  DISKREADS     number
);
create table VESK_DT_MAIN (
  IDXOFDT  number(10) not null,
  DATEOFDT date,
  constraint VESK_DT_MAIN_PK primary key (IDXOFDT)
);
create table VESK_DT_COL (
  IDXOFDT   number(10) not null,
  TABLEOFDT varchar2(61),
  RECOFDT   number(12)
);
-- Tables the daily count always includes besides the owners' big tables.
create table VESK_DT_PARAM (
  DT_OWNER varchar2(30),
  DT_TABLE varchar2(30)
);

-- Bookkeeping of the transfer program's refreshes.
create table VESK_QMT (
  DATUMQMT  date,
  USER_QMT  varchar2(30),
  VRSTAQMT  varchar2(30),
  NAPAKEQMT varchar2(1),
  IZVAJAQMT number(10)
);
