-- Run in every owner's schema whose objects other users grant: runs a grant or
-- revoke with the owner's rights and raises when it fails.
create or replace procedure DODELIPRAVICE(p_ukaz in varchar2) is
begin
  if not regexp_like(p_ukaz, '^\s*(grant|revoke)\s', 'i') then
    raise_application_error(-20001, 'DODELIPRAVICE: only GRANT and REVOKE are allowed');
  end if;
  execute immediate p_ukaz;
end DODELIPRAVICE;
/
