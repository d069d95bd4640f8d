-- The utility schema VESK_UTIL on a real Oracle database. Run as a DBA:
--   sqlplus system/<password>@<db> @vesk_util_user.sql
-- then, as VESK_UTIL: vesk_util_tables.sql, vesk_util_objects.sql;
-- then, as a DBA again: vesk_util_grants.sql.
create user VESK_UTIL identified by VESK_UTIL
  default tablespace users temporary tablespace temp
  quota unlimited on users;
grant create session, create table, create view, create procedure, create sequence, create trigger to VESK_UTIL;
grant create public synonym to VESK_UTIL;
-- The monitor, the table-size count and the structure dump read the dictionary.
grant select any dictionary to VESK_UTIL;
grant select any table to VESK_UTIL;
grant execute on sys.dbms_pipe to VESK_UTIL;
grant execute on sys.dbms_lock to VESK_UTIL;
grant alter rollback segment to VESK_UTIL;
