-- Rows of the warehouse of the demo (database DEMO_DW, schema DORLIN): two
-- past runs of the cube load, read by the cube console through the link DORLIN.
insert into ZGODOVINA_LOG (PROCES_ID, PROCES, STATUS, DELNOIZVEDENO, TRENUTNOSTANJEPROCESA, USTAVIPROCES, DATUMOD, DATUMDO)
  values (1, 'KOCKA', 'O', null, null, 'N', trunc(sysdate) - 1 + 2 / 24, trunc(sysdate) - 1 + 3 / 24);
insert into ZGODOVINA_LOG (PROCES_ID, PROCES, STATUS, DELNOIZVEDENO, TRENUTNOSTANJEPROCESA, USTAVIPROCES, DATUMOD, DATUMDO)
  values (2, 'KOCKA', 'N', 'P', null, 'N', trunc(sysdate) + 2 / 24, trunc(sysdate) + 2.5 / 24);
insert into ZGODOVINA (ZGODOVINA_ID, PROCES_ID, PROCES, DATUM, CAS, AKTIVNOST, STATUS)
  values (1, 1, 'KOCKA', trunc(sysdate) - 1, 3600, 'Polnjenje dimenzij', 'OK');
insert into ZGODOVINA (ZGODOVINA_ID, PROCES_ID, PROCES, DATUM, CAS, AKTIVNOST, STATUS)
  values (2, 2, 'KOCKA', trunc(sysdate), 1800, 'Polnjenje dejstev', 'NOK: ORA-01653 pri tabeli F_STORITVE');
commit;
