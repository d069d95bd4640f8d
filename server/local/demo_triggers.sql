-- Before-triggers of the application tables: they stamp the change date and
-- user of a row. The refreshes switch them off and on by these names.
create or replace trigger BTKA007PAR
before insert or update on KA007PAR
for each row
begin
  :new.datumipl := sysdate;
  :new.user_ipl := nvl(pckLogParam.getUser, user);
end;
/
create or replace trigger BTPR107PAR
before insert or update on PR107PAR
for each row
begin
  :new.datumipl := sysdate;
  :new.user_ipl := nvl(pckLogParam.getUser, user);
end;
/
create or replace trigger BTPR207EXT
before insert or update on PR207EXT
for each row
begin
  :new.datumipl := sysdate;
  :new.user_ipl := nvl(pckLogParam.getUser, user);
end;
/
create or replace trigger BTKA061GRP
before insert or update on KA061GRP
for each row
begin
  :new.datumipl := sysdate;
  :new.user_ipl := nvl(pckLogParam.getUser, user);
end;
/
create or replace trigger BTKA060AK0
before insert or update on KA060AK0
for each row
begin
  :new.datumipl := sysdate;
  :new.user_ipl := nvl(pckLogParam.getUser, user);
end;
/
create or replace trigger BTPO061SPG
before insert or update on PO061SPG
for each row
begin
  :new.datumipl := sysdate;
  :new.user_ipl := nvl(pckLogParam.getUser, user);
end;
/
create or replace trigger BTKA055HC0
before insert or update on KA055HC0
for each row
begin
  :new.datumipl := sysdate;
  :new.user_ipl := nvl(pckLogParam.getUser, user);
end;
/
create or replace trigger BTPO065HC0
before insert or update on PO065HC0
for each row
begin
  :new.datumipl := sysdate;
  :new.user_ipl := nvl(pckLogParam.getUser, user);
end;
/
create or replace trigger BT055SHC
before insert or update on PO055SHC
for each row
begin
  :new.datumipl := sysdate;
  :new.user_ipl := nvl(pckLogParam.getUser, user);
end;
/
create or replace trigger BTKA062NHC
before insert or update on KA062NHC
for each row
begin
  :new.datumipl := sysdate;
  :new.user_ipl := nvl(pckLogParam.getUser, user);
end;
/
create or replace trigger BTKA055LAB
before insert or update on KA055LAB
for each row
begin
  :new.datumipl := sysdate;
  :new.user_ipl := nvl(pckLogParam.getUser, user);
end;
/
create or replace trigger BTKA062NHH
before insert or update on KA062NHH
for each row
begin
  :new.datumipl := sysdate;
  :new.user_ipl := nvl(pckLogParam.getUser, user);
end;
/
-- Audit triggers hand every change of an audited table to the audit server:
-- 'A#' user '#' table '#' key '#' action '#'.
create or replace trigger AUDIT_KA000HED
after insert or update or delete on KA000HED
for each row
declare
  s integer;
begin
  dbms_pipe.pack_message('A#' || user || '#KA000HED#' || nvl(:new.sifra000, :old.sifra000) || '#' ||
                         case when inserting then 'I' when updating then 'U' else 'D' end || '#');
  s := dbms_pipe.send_message('AUDIT', 0);
  -- A message the full pipe did not take stays in the session's buffer;
  -- dropped, so that the next row's message does not pile onto it.
  if s <> 0 then
    dbms_pipe.reset_buffer;
  end if;
end;
/
create or replace trigger AUDIT_KG000SS0
after insert or update or delete on KG000SS0
for each row
declare
  s integer;
begin
  dbms_pipe.pack_message('A#' || user || '#KG000SS0#' || to_char(nvl(:new.id___000, :old.id___000)) || '#' ||
                         case when inserting then 'I' when updating then 'U' else 'D' end || '#');
  s := dbms_pipe.send_message('AUDIT', 0);
  -- A message the full pipe did not take stays in the session's buffer;
  -- dropped, so that the next row's message does not pile onto it.
  if s <> 0 then
    dbms_pipe.reset_buffer;
  end if;
end;
/
