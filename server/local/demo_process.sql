-- Process tables of the cube load: in TLVR, where the load writes them, and in
-- the warehouse's DORLIN, which the cube console reads through the link DORLIN.
create table ZGODOVINA_LOG (
  PROCES_ID             number(10) not null,
  PROCES                varchar2(50),
  STATUS                varchar2(10),
  DELNOIZVEDENO         varchar2(1),
  TRENUTNOSTANJEPROCESA varchar2(200),
  USTAVIPROCES          varchar2(1) default 'N',
  DATUMOD               date,
  DATUMDO               date,
  constraint ZGODOVINA_LOG_PK primary key (PROCES_ID)
);
create table ZGODOVINA (
  ZGODOVINA_ID number(10) not null,
  PROCES_ID    number(10),
  PROCES       varchar2(50),
  DATUM        date,
  CAS          number(10),
  AKTIVNOST    varchar2(200),
  STATUS       varchar2(200),
  constraint ZGODOVINA_PK primary key (ZGODOVINA_ID)
);
