#DECLARE X=5
#IF2 select count(*) from dual
#ENDIF
create table t (x number)
/
#IFNOT1 select * from missing
#ENDIF
insert into t values (&X)
/
#PL/SQL#c:\src\pck.sql
/
#ENABLE# TLVR.BTKA007PAR
/
#DISABLE# KA061GRP
/
begin
  null;
end;
/
