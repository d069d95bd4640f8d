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

-- Logins and logouts of application users (read through pckVeskLog).
create table VESK_LOG (
  LOG_COUNTER            number(10) not null,
  LOG_IPLUSER            varchar2(30),
  LOG_OSUSER             varchar2(30),
  LOG_STATION            varchar2(64),
  LOG_MODULE             varchar2(64),
  LOG_VERSION            varchar2(30),
  LOG_CONN               number(10),
  LOG_DATEFROM           date,
  LOG_DATETO             date,
  LOG_LOGINFROM          varchar2(20),
  LOG_TERMINATE          varchar2(1),
  LOG_TIME               number(12),
  LOG_BLOCK_GETS         number(12),
  LOG_BLOCK_CHANGES      number(12),
  LOG_CONSISTENT_GETS    number(12),
  LOG_CONSISTENT_CHANGES number(12),
  LOG_PHYSICAL_READS     number(12),
  constraint VESK_LOG_PK primary key (LOG_COUNTER)
);

-- Organisational units, articles and tax rates the transfers resolve codes against.
create table KR031ORG (
  SIFRA031 number(10) not null,
  CODE_031 varchar2(10),
  DESC_031 varchar2(100),
  STAT_031 varchar2(1) default '1',
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint KR031ORG_PK primary key (SIFRA031)
);
create table KA010RES (
  SIFRA010 number(10) not null,
  CODE_010 varchar2(20),
  DESC_010 varchar2(100),
  STAT_010 varchar2(1) default '1',
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint KA010RES_PK primary key (SIFRA010)
);
create table PR170DK0 (
  SIFRA170 number(10) not null,
  CODE_170 varchar2(10),
  DESC_170 varchar2(100),
  STOP_170 number(5,2),
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint PR170DK0_PK primary key (SIFRA170)
);

-- Common code lists: heads and items.
create table KA000HED (
  SIFRA000 varchar2(10) not null,
  DOL__000 number(3),
  DESC_000 varchar2(100),
  TYPE_000 varchar2(1),
  PROD1000 varchar2(50),
  PROD2000 varchar2(50),
  PROD3000 varchar2(50),
  PROD4000 varchar2(50),
  STAT_000 varchar2(1) default '1',
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint KA000HED_PK primary key (SIFRA000)
);
create table KG000SS0 (
  ID___000 number(10) not null,
  SIFRA000 varchar2(10) not null,
  KLJUC000 varchar2(20) not null,
  OPIS_000 varchar2(100),
  OPIS1000 varchar2(200),
  STAT_000 varchar2(1) default '1',
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint KG000SS0_PK primary key (ID___000)
);
create index KG000SS0_KLJUC on KG000SS0 (SIFRA000, KLJUC000);

-- Print forms: heads, fields and elements.
create table KA900REP (
  SIFRA900 number(10) not null,
  DESC_900 varchar2(100),
  LEFT_900 number(6),
  TOP_900  number(6),
  RELX_900 number(6),
  RELY_900 number(6),
  SIFRAX03 number(10),
  CODE_900 varchar2(20),
  CLASS900 varchar2(30),
  NAME_900 varchar2(100),
  ACTIV900 varchar2(1),
  NAME2900 varchar2(100),
  PARAM900 varchar2(200),
  STAT_900 varchar2(1) default '1',
  constraint KA900REP_PK primary key (SIFRA900)
);
create table KA901RAT (
  SIFRA900 number(10) not null,
  SIFRA901 number(10) not null,
  TYPE_901 varchar2(10),
  AXISX901 number(6),
  AXISY901 number(6),
  LENG_901 number(6),
  PICT_901 varchar2(50),
  FONT_901 varchar2(50),
  COND_901 varchar2(200),
  ORDIN901 number(6),
  DEFLT901 varchar2(100),
  INFO901  varchar2(200),
  DESC_901 varchar2(100),
  RATID901 varchar2(30),
  STAT_901 varchar2(1) default '1',
  constraint KA901RAT_PK primary key (SIFRA900, SIFRA901)
);
create table KA902RPR (
  SIFRA900 number(10) not null,
  SIFRA902 number(10) not null,
  DESC_902 varchar2(100),
  INIT_902 varchar2(200),
  LEFT_902 number(6),
  TOP__902 number(6),
  RELX_902 number(6),
  RELY_902 number(6),
  STAT_902 varchar2(1) default '1',
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint KA902RPR_PK primary key (SIFRA900, SIFRA902)
);

-- Analyses of medical data and their XML texts; health-care units (HC).
create table KA055HC0 (
  SIFRA055 number(10) not null,
  CODE_055 varchar2(10),
  KONC_055 varchar2(1),
  STRU_055 varchar2(1),
  SIFRA000 varchar2(10),
  TYPE_055 varchar2(10),
  VALID055 varchar2(1),
  DESC_055 varchar2(100),
  STAT_055 varchar2(1) default '1',
  INFO_055 varchar2(200),
  CRIT_055 varchar2(200),
  COTX_055 varchar2(100),
  COTXD055 varchar2(100),
  COTXL055 number(6),
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint KA055HC0_PK primary key (SIFRA055)
);
create table PR908CXR (
  SIFRA908 number(10) not null,
  SIFRD908 number(10),
  SIFRA055 number(10),
  SIFRAX03 number(10),
  DESC_908 varchar2(100),
  TYPE_908 varchar2(10),
  FILTR908 varchar2(200),
  DATE_908 date,
  STAT_908 varchar2(1) default '1',
  DATUMIPL date,
  USER_IPL varchar2(30),
  CODE_908 varchar2(20),
  constraint PR908CXR_PK primary key (SIFRA908)
);
create table I_XML_X03 (
  SIFRAX03 number(10) not null,
  TYPE_X03 varchar2(10),
  XML__003 clob,
  STAT_X03 varchar2(1) default '1',
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint I_XML_X03_PK primary key (SIFRAX03)
);

-- Services, pallets and the services of a pallet.
create table KA011NHC (
  SIFRA011 number(10) not null,
  CODE_011 varchar2(20),
  TYPE_011 varchar2(10),
  OPIS_011 varchar2(200),
  SSIF_K05 varchar2(10),
  KOL__011 number(10),
  SSIF_P23 varchar2(10),
  SIFRA081 varchar2(10),
  SSIF_P11 varchar2(10),
  SSIF_Z07 varchar2(10),
  SIFRA170 number(10),
  SSIF_Z17 varchar2(10),
  COEF_011 varchar2(20),
  SIFRA013 varchar2(10),
  KONTO011 varchar2(20),
  DATOD011 date,
  DATDO011 date,
  SSIF_Z68 varchar2(10),
  SSIF_Z67 varchar2(10),
  DODOP011 varchar2(200),
  DEJOB011 varchar2(10),
  SIFRA010 number(10),
  STAT_011 varchar2(1) default '1',
  DECL_011 varchar2(200),
  SSIF_P20 varchar2(10),
  INFO_011 varchar2(200),
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint KA011NHC_PK primary key (SIFRA011)
);
create table KA116PAL (
  SIFRA116 number(10) not null,
  CODE_116 varchar2(20),
  DESC_116 varchar2(100),
  SERV_116 varchar2(1),
  STAT_116 varchar2(1) default '1',
  SIFRA031 number(10),
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint KA116PAL_PK primary key (SIFRA116)
);
create table PO116NHC (
  IDPO_116 number(10) not null,
  SIFRA116 number(10),
  SIFRA011 number(10),
  constraint PO116NHC_PK primary key (IDPO_116)
);

-- Groups of activities and their dependants.
create table KA061GRP (
  SIFRA061 number(10) not null,
  CODE_061 varchar2(20),
  DESC_061 varchar2(100),
  LEVEL231 varchar2(10),
  EMPTY061 varchar2(1),
  TYPE_061 varchar2(10),
  STAT_061 varchar2(1) default '1',
  SIFRA038 number(10),
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint KA061GRP_PK primary key (SIFRA061)
);
create table KA060AK0 (
  SIFRA060 number(10) not null,
  CODE_060 varchar2(20),
  SIFRA031 number(10),
  SIFR1061 varchar2(20),
  TIP__060 varchar2(10),
  OPIS_060 varchar2(200),
  TIPIZ060 varchar2(10),
  DOD__060 varchar2(10),
  IZVID060 varchar2(10),
  TRAJ_060 number(6),
  SOCT_060 varchar2(10),
  CASE_060 varchar2(10),
  SSIF_NE4 varchar2(10),
  PREV_060 varchar2(10),
  EXSTC060 varchar2(10),
  STAT_060 varchar2(1) default '1',
  TR_TP060 number(6),
  TR_PA060 number(6),
  TRTPR060 number(6),
  TRTEX060 number(6),
  TRTAD060 number(6),
  TEZ__060 number(6),
  TTER_060 varchar2(10),
  INFO_060 varchar2(200),
  SIFR2060 varchar2(20),
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint KA060AK0_PK primary key (SIFRA060)
);
create table PO061GRP (
  IDPO_061 number(10) not null,
  SIFRA061 number(10),
  SIFRA060 number(10),
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint PO061GRP_PK primary key (IDPO_061)
);
create table PO061SPG (
  IDPO_061 number(10) not null,
  SIFRA061 number(10),
  SIFRA031 number(10),
  ORDR_061 varchar2(10),
  PERF_061 varchar2(10),
  LABG_061 varchar2(10),
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint PO061SPG_PK primary key (IDPO_061)
);
create table PO065HC0 (
  IDPO_065 number(10) not null,
  SIFRA061 number(10),
  SIFRA055 number(10),
  ORDIN065 varchar2(10),
  CARD_065 varchar2(10),
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint PO065HC0_PK primary key (IDPO_065)
);
create table PO055SHC (
  IDPO_055 number(10) not null,
  SIFRA055 number(10),
  SIFNA055 number(10),
  ORDIN055 varchar2(10),
  CARD_055 varchar2(10),
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint PO055SHC_PK primary key (IDPO_055)
);
create table KA062NHC (
  SIFRA062 number(10) not null,
  SIFRA060 number(10),
  SIFRA011 number(10),
  KOL1_062 number(10),
  STAT_062 varchar2(1) default '1',
  OBV__110 varchar2(10),
  DAY__231 varchar2(10),
  TYPE_231 varchar2(10),
  TYPES231 varchar2(10),
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint KA062NHC_PK primary key (SIFRA062)
);
create table KA055LAB (
  SIFRA055  number(10) not null,
  IZVID055  varchar2(20),
  SSIF_GP1  varchar2(10),
  REF__055  varchar2(50),
  REFMI055  number(12,4),
  REFMA055  number(12,4),
  VRMIN055  number(12,4),
  VRMAX055  number(12,4),
  VRED_055  varchar2(50),
  TOL__055  number(12,4),
  OPOZ_055  number(12,4),
  PREV_055  varchar2(10),
  STIZP055  varchar2(10),
  STDEC055  number(2),
  RESUL055  varchar2(50),
  SIFRA031  number(10),
  SIFRA     number(10),
  INSTRU    number(10),
  INSTR     number(10),
  LAB       number(10),
  ULAB      number(10),
  TIP_IZPIS number(3),
  SK_IZPIS  number(3),
  RSIFRA    varchar2(20),
  PIKE      number(3),
  RED       number(5),
  VKLOP     number(1),
  RMIMO055  number(12,4),
  RMAMO055  number(12,4),
  RMIZE055  number(12,4),
  RMAZE055  number(12,4),
  SIFRA069  number(10),
  DATUMIPL  date,
  USER_IPL  varchar2(30),
  constraint KA055LAB_PK primary key (SIFRA055)
);
create table KA062NHH (
  SIFRA062 number(10) not null,
  SIFRA055 number(10),
  SIFRA011 number(10),
  KOL1_062 number(12,4),
  STAT_062 varchar2(1) default '1',
  DATUMIPL date,
  USER_IPL varchar2(30),
  constraint KA062NHH_PK primary key (SIFRA062)
);

-- Groups 023: groups, their HCs and their services.
create table KA023GRP (
  SIFRA023 number(10) not null,
  CODE_023 varchar2(20),
  DESC_023 varchar2(100),
  TYPE_023 varchar2(10),
  STAT_023 varchar2(1) default '1',
  USER_CRE varchar2(30),
  USER_IPL varchar2(30),
  DATUMIPL date,
  DATUMCRE date,
  constraint KA023GRP_PK primary key (SIFRA023)
);
create table PO011HC0 (
  IDPO_011 number(10) not null,
  SIFRA023 number(10),
  SIFRA055 number(10),
  ORDIN011 number(6),
  CARD_011 number(6),
  INF__011 varchar2(200),
  STAT_011 varchar2(1) default '1',
  USER_IPL varchar2(30),
  USER_CRE varchar2(30),
  DATUMIPL date,
  DATUMCRE date,
  constraint PO011HC0_PK primary key (IDPO_011)
);
create table PO023GRP (
  IDPO_023 number(10) not null,
  SIFRA023 number(10),
  SIFRA011 number(10),
  STAT_023 varchar2(1) default '1',
  USER_CRE varchar2(30),
  USER_IPL varchar2(30),
  DATUMIPL date,
  DATUMCRE date,
  constraint PO023GRP_PK primary key (IDPO_023)
);
