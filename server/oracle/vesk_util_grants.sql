-- Run as a DBA after vesk_util_objects.sql: the objects that both programs call
-- without a schema name, and the tables every application user writes.
create or replace public synonym readPipe for VESK_UTIL.readPipe;
create or replace public synonym sendtoPipe for VESK_UTIL.sendtoPipe;
create or replace public synonym VESK_DT_COUNT for VESK_UTIL.VESK_DT_COUNT;
grant execute on VESK_UTIL.readPipe to public;
grant execute on VESK_UTIL.sendtoPipe to public;
grant execute on VESK_UTIL.getMemoFiltExs to public;
grant execute on VESK_UTIL.PCKSTRUKTURE to public;
grant execute on VESK_UTIL.activateLARGERB to public;
grant execute on VESK_UTIL.VESK_DT_COUNT to public;
grant execute on VESK_UTIL.VESK_ZOVAROD to public;
grant execute on VESK_UTIL.VESK_ANALYZE to public;
grant select, insert, update, delete on VESK_UTIL.VESK_EXS to public;
grant select, insert, update, delete on VESK_UTIL.VESK_HIST to public;
grant select, insert, update, delete on VESK_UTIL.VESK_PLAN_TABLE to public;
grant select, insert, update, delete on VESK_UTIL.VESK_PL to public;
grant select, insert, update, delete on VESK_UTIL.VESK_PL_TPL to public;
grant select, insert, update, delete on VESK_UTIL.VESK_ERR to public;
grant select, insert, update, delete on VESK_UTIL.VESK_QMT to public;
grant select, insert, update, delete on VESK_UTIL.TALVORESYS to public;
grant select on VESK_UTIL.VESK_INSTALATIONS to public;
grant select on VESK_UTIL.VESK_INST_USERS to public;
