-- Rows of the demo installation (utility schema VESK_UTIL).

insert into TALVORESYS values ('Organizacija', 'Zdravstveni dom Šentjur', 'Ime organizacije v glavah izpisov');
insert into TALVORESYS values ('Arhiv', 'c:\prenos\arhiv', 'Mapa za arhiviranje izvozov');

insert into SISTEMSKI_PARAMETRI (PARAM_PARTNER, PARAM_IME, PARAM_TIP, PARAM_NABOR, PARAM_VNOS_VREDNOSTI, PARAM_VRED1, PARAM_VRED2, PARAM_VRED3, PARAM_MEMO, DATUMIPL, USER_IPL)
  values ('SETUP', 'IZPIS_RACUNA', 'C', 'A4,A5', '1', 'A4', null, null, null, sysdate, 'TLV');
insert into SISTEMSKI_PARAMETRI (PARAM_PARTNER, PARAM_IME, PARAM_TIP, PARAM_NABOR, PARAM_VNOS_VREDNOSTI, PARAM_VRED1, PARAM_VRED2, PARAM_VRED3, PARAM_MEMO, DATUMIPL, USER_IPL)
  values ('SETUP', 'ROK_PLACILA', 'N', null, '1', '30', null, null, null, sysdate, 'TLV');
insert into SISTEMSKI_PARAMETRI (PARAM_PARTNER, PARAM_IME, PARAM_TIP, PARAM_NABOR, PARAM_VNOS_VREDNOSTI, PARAM_VRED1, PARAM_VRED2, PARAM_VRED3, PARAM_MEMO, DATUMIPL, USER_IPL)
  values ('SETUP', 'OPOMBA_NA_RACUNU', 'C', null, 'M', null, null, null, 'Hvala za zaupanje.', sysdate, 'TLV');
insert into SISTEMSKI_PARAMETRI (PARAM_PARTNER, PARAM_IME, PARAM_TIP, PARAM_NABOR, PARAM_VNOS_VREDNOSTI, PARAM_VRED1, PARAM_VRED2, PARAM_VRED3, PARAM_MEMO, DATUMIPL, USER_IPL)
  values ('ZZZS', 'ROK_PLACILA', 'N', null, '1', '15', null, null, null, sysdate, 'TLV');

insert into VMON_PARAM (TS_TABLESPACES, TS_MALAMEJA, TS_VELIKAMEJA, DT_OWNERS, DT_DAY, DT_TIMEFROM, DT_TIMETO, DT_RECORDS, DT_VIEW_TABLES, TIMEFROM)
  values ('TLVR_INX; TLVR_KAT; TLVR_PR', 100, 500, 'TLVR', 'NEDELJA', 2, 4, 5, 'KG000SS0,PR107PAR,KA055HC0', 2);
insert into VMON_WARNING (MESSTYPE, WRITEDATE, READDATE, PRIORITY, DELETED, MESSTXT)
  values ('DOLGEPOIZVEDBE', sysdate - 1, null, 2, 'N', 'Poizvedba nad KG000SS0 traja več kot 60 sekund');
insert into VESK_DT_PARAM (DT_OWNER, DT_TABLE) values ('TLVR', 'ISEC_USERS');

insert into VESK_PL (PROJECT, TYPE, NAME, POSITION, FILE_DIR, DESCRIPTION, COMMENT_LONG)
  values ('DIRECTORY', 'ALL', '#DRIVE', -1000, 'C:', 'pogon', null);
insert into VESK_PL (PROJECT, TYPE, NAME, POSITION, FILE_DIR, DESCRIPTION, COMMENT_LONG)
  values ('DIRECTORY', 'ALL', '#PROC', -1000, '#DRIVE\VESK\PROC', 'procedure', null);
insert into VESK_PL (PROJECT, TYPE, NAME, POSITION, FILE_DIR, DESCRIPTION, COMMENT_LONG)
  values ('OBRACUN', 'PROCEDURE', 'IZRACUN_POPUSTA', 1, '#PROC', 'desc', 'Izračun popusta za samoplačnike');
insert into VESK_PL (PROJECT, TYPE, NAME, POSITION, FILE_DIR, DESCRIPTION, COMMENT_LONG)
  values ('OBRACUN', 'FUNCTION', 'ZNESEK_STORITVE', 2, '#PROC', 'desc', null);

insert into VESK_PL_TPL (TPL_SIFRA, TPL_DESC, TPL_CONT)
  values ('CUR', 'Zanka po kurzorju', 'for r in (select * from tabela) loop' || chr(10) || '  null;' || chr(10) || 'end loop;');
insert into VESK_PL_TPL (TPL_SIFRA, TPL_DESC, TPL_CONT)
  values ('EXC', 'Obravnava izjem', 'exception' || chr(10) || '  when others then' || chr(10) || '    raise;');

insert into VESK_INST (INST_DESC, INST_INSTANCE, INST_VERSION, INST_CURRENT, INST_LAST, INST_FILES, INST_INIT, INST_OS, INST_SAVE, INST_HINTS)
  values ('ZD ŠENTJUR', 'DEMO', 'Oracle 19c', '7.0.1', sysdate - 30, 'ZOVAROD.INI, vecInstalacij', null, 'Linux', 'Dnevni izvoz ob 22:00', 'Pred nadgradnjo ustavi zaklepni strežnik.');

insert into VESK_EXS (SCRIPT_NAME, SCRIPT_COUNTER, SCRIPT_STAT, SCRIPT_CONT, SCRIPT_ERR, SCRIPT_OWNER, SCRIPT_DATE)
  values ('V7001', 1, 'X', 'create table ZACASNA (x number)', 'NO ERRORS', 'TLVR', sysdate - 30);
insert into VESK_EXS (SCRIPT_NAME, SCRIPT_COUNTER, SCRIPT_STAT, SCRIPT_CONT, SCRIPT_ERR, SCRIPT_OWNER, SCRIPT_DATE)
  values ('V7001', 2, 'X', 'drop table ZACASNA', 'NO ERRORS', 'TLVR', sysdate - 30);

insert into VESK_QMT (DATUMQMT, USER_QMT, VRSTAQMT, NAPAKEQMT, IZVAJAQMT)
  values (trunc(sysdate - 2), 'TLVR', 'SKS', 'N', 12);
