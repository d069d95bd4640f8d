-- What the application expects on an instance, beside its schemas. Run as a
-- DBA once the users TLVR, ZENTOR and VESK_AUDIT exist:
--   sqlplus system/<password>@<db> @instance.sql
create tablespace TLVR_PR datafile 'tlvr_pr01.dbf' size 200M autoextend on next 50M maxsize unlimited;
create tablespace TLVR_INX datafile 'tlvr_inx01.dbf' size 100M autoextend on next 50M maxsize unlimited;
create tablespace TLVR_KAT datafile 'tlvr_kat01.dbf' size 100M autoextend on next 50M maxsize unlimited;
-- The application role of a single installation (grants of the application
-- objects go to it) and the role every hosted installation's user gets.
create role ZDR;
create role iGrupa;
-- The owners of the application: what the installation tool grants a new one.
alter user TLVR default tablespace tlvr_pr temporary tablespace temp;
grant connect, ZDR, dba to TLVR;
grant execute any procedure, select any dictionary, select any table, unlimited tablespace, update any table,
  delete any table, insert any table, create sequence, drop any sequence to TLVR;
alter user ZENTOR default tablespace tlvr_pr temporary tablespace temp;
grant connect, ZDR, dba to ZENTOR;
grant execute any procedure, select any dictionary, select any table, unlimited tablespace, update any table,
  delete any table, insert any table, create sequence, drop any sequence to ZENTOR;
-- The owner of the audit tables of the audit server.
grant connect, resource to VESK_AUDIT;
