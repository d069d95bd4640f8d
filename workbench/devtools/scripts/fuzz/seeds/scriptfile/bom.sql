create or replace package p is -- š
  v constant varchar2(10) := 'V01.02';
end;
/
