-- Tables of the application schema TLVR in the demo database.
-- Keys of new rows come from getSequence; the before-insert triggers keep the
-- names the refreshes switch off and on.

-- Application users.
create table ISEC_USERS (
  USER__ID number(10)   not null,
  USERNAME varchar2(30) not null,
  USERPSWD varchar2(30),
  USERDEF1 varchar2(30),
  USERDEF2 varchar2(30),
  USERLACC date,
  USERACCC number(10),
  USERENAB varchar2(1),
  USERADMI number(1) default 0,
  constraint ISEC_USERS_PK primary key (USER__ID)
);

-- Parameters: definitions, values and value extensions.
create table KA007PAR (
  SIFRA007 number(10)   not null,
  APP__007 varchar2(10),
  CLASS007 varchar2(30),
  ATTR_007 varchar2(50),
  DESC_007 varchar2(200),
  DEPEN007 varchar2(10),
  PCODE007 varchar2(30),
  DESCL007 varchar2(2000),
  STAT_007 varchar2(1) default '1',
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint KA007PAR_PK primary key (SIFRA007)
);
create table PR107PAR (
  SIFRA107 number(10)   not null,
  SIFRA007 number(10),
  APP__007 varchar2(10),
  CLASS007 varchar2(30),
  ATTR_007 varchar2(50),
  DEPEN107 varchar2(10) default '0000',
  WKSID107 varchar2(30),
  SIFRAX31 number(10),
  USERDEF1 varchar2(30),
  TIP__X31 varchar2(10),
  VAL1_107 varchar2(2000),
  STAT_107 varchar2(1) default '1',
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint PR107PAR_PK primary key (SIFRA107)
);
create index PR107PAR_ATTR on PR107PAR (ATTR_007);
create table PR207EXT (
  SIFRA207 number(10)   not null,
  SIFRA107 number(10),
  VAL1_207 varchar2(2000),
  STAT_207 varchar2(1) default '1',
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint PR207EXT_PK primary key (SIFRA207)
);

-- Start and stop of the lock and audit servers.
create table JOB_START_LOG (
  LOG_ID     number(10) not null,
  JOB_NAME   varchar2(30),
  JOB_DATE   date,
  JOB_ACTION varchar2(30),
  ACTOR_NAME varchar2(200),
  JOB_INFO   varchar2(200),
  constraint JOB_START_LOG_PK primary key (LOG_ID)
);

-- Semaphores and alarm registrations of the lock server.
create table VESKSEMAPHOR (
  CONN_SEM number(10),
  USER_SEM varchar2(30),
  SEJA_SEM number(10),
  DATUMSEM date,
  TIP__SEM varchar2(30),
  VRED_SEM varchar2(100),
  UUSERSEM varchar2(30),
  UDATUSEM date
);
create table VESK_ALM (
  PIPENAME varchar2(40),
  TIP__ALM varchar2(30),
  VRED_ALM varchar2(100)
);

-- Audit host of the application.
create table AUDIT_PARAMS (
  SIFRA_AP number(10) not null,
  DBLINK_N varchar2(128),
  HOST_AP  varchar2(100),
  USER_AP  varchar2(30),
  constraint AUDIT_PARAMS_PK primary key (SIFRA_AP)
);

-- Logins and logouts of application users.
create table VESK_LOGIN (
  STEVEC   number(10) not null,
  USER_IPL varchar2(30),
  POSTAJA  varchar2(64),
  MODUL    varchar2(64),
  SID      number(10),
  DATUMOD  date,
  DATUMDO  date,
  STATUS   varchar2(10),
  constraint VESK_LOGIN_PK primary key (STEVEC)
);
