-- Audit tables of the audit server (schema VESK_AUDIT): one per audited table
-- of the application, named as that table.
create table KA000HED (
  AUD_DATE   date,
  AUD_USER   varchar2(30),
  AUD_ACTION varchar2(10),
  AUD_KEY    varchar2(100)
);
create table KG000SS0 (
  AUD_DATE   date,
  AUD_USER   varchar2(30),
  AUD_ACTION varchar2(10),
  AUD_KEY    varchar2(100)
);
