-- Stored objects of the utility schema VESK_UTIL. Run as VESK_UTIL after
-- vesk_util_tables.sql.

-- 'T' when the statement text of a stored script row holds the filter text.
create or replace function getMemoFiltExs(p_rowid in rowid, p_filter in varchar2) return varchar2 is
  v_text varchar2(32767);
begin
  if p_filter is null then
    return 'F';
  end if;
  select script_cont into v_text from vesk_exs where rowid = p_rowid;
  if instr(upper(v_text), upper(p_filter)) > 0 then
    return 'T';
  end if;
  return 'F';
exception
  when no_data_found then
    return 'F';
end getMemoFiltExs;
/

-- Puts a rollback segment online or offline; raises when that fails.
create or replace procedure activateLARGERB(p_segment in varchar2, p_state in varchar2) is
begin
  if upper(p_state) not in ('ONLINE', 'OFFLINE') then
    raise_application_error(-20001, 'activateLARGERB: ONLINE or OFFLINE expected');
  end if;
  execute immediate 'alter rollback segment ' || p_segment || ' ' || upper(p_state);
end activateLARGERB;
/

-- The refresh's progress channel. A message sent with a leading '#' arrives
-- without it.
create or replace procedure sendtoPipe(p_pipe in varchar2, p_message in varchar2) is
  v_status integer;
begin
  if substr(p_message, 1, 1) = '#' then
    dbms_pipe.pack_message(substr(p_message, 2));
  else
    dbms_pipe.pack_message(p_message);
  end if;
  v_status := dbms_pipe.send_message(p_pipe, 0);
end sendtoPipe;
/
create or replace procedure readPipe(p_pipe in varchar2, p_timeout in number, p_message out varchar2) is
begin
  p_message := null;
  if dbms_pipe.receive_message(p_pipe, p_timeout) = 0 then
    dbms_pipe.unpack_message(p_message);
  end if;
end readPipe;
/

-- The structure text of a user's objects: GETALLSTRUCTURE prepares it in the
-- session, GETFROMTABLE hands out its lines and 'NULL' after the last.
create or replace package PCKSTRUKTURE is
  procedure GETALLSTRUCTURE(p_user in varchar2, p_name in varchar2, p_type in varchar2);
  function GETFROMTABLE return varchar2;
end PCKSTRUKTURE;
/
create or replace package body PCKSTRUKTURE is
  type t_lines is table of varchar2(4000) index by binary_integer;
  g_lines t_lines;
  g_count binary_integer := 0;
  g_next  binary_integer := 1;

  procedure add(p_line in varchar2) is
  begin
    g_count := g_count + 1;
    g_lines(g_count) := p_line;
  end add;

  function col_type(p_type varchar2, p_len number, p_prec number, p_scale number) return varchar2 is
  begin
    if p_type = 'NUMBER' then
      if p_prec is null then
        return p_type;
      elsif nvl(p_scale, 0) > 0 then
        return p_type || '(' || p_prec || ',' || p_scale || ')';
      end if;
      return p_type || '(' || p_prec || ')';
    elsif p_type in ('VARCHAR2', 'VARCHAR', 'CHAR', 'RAW', 'NVARCHAR2', 'NCHAR') then
      return p_type || '(' || p_len || ')';
    end if;
    return p_type;
  end col_type;

  procedure table_body(p_owner varchar2, p_table varchar2) is
    v_line varchar2(4000);
    v_cols varchar2(4000);
    v_default varchar2(4000);
  begin
    for c in (select column_name, data_type, data_length, data_precision, data_scale, nullable, data_default
                from all_tab_columns where owner = p_owner and table_name = p_table order by column_id) loop
      v_default := substr(c.data_default, 1, 2000);
      v_line := c.column_name || ' ' || col_type(c.data_type, c.data_length, c.data_precision, c.data_scale);
      if c.nullable = 'N' then
        v_line := v_line || ' NOT NULL';
      end if;
      if trim(v_default) is not null then
        v_line := v_line || ' DEFAULT ' || trim(v_default);
      end if;
      add(v_line);
    end loop;
    add('#CON');
    for k in (select constraint_name, constraint_type, search_condition, r_constraint_name, status
                from all_constraints where owner = p_owner and table_name = p_table order by constraint_name) loop
      v_cols := null;
      for cc in (select column_name from all_cons_columns
                  where owner = p_owner and constraint_name = k.constraint_name order by position) loop
        v_cols := v_cols || case when v_cols is not null then ',' end || cc.column_name;
      end loop;
      v_line := k.constraint_name || ' ' || k.constraint_type || ' (' || v_cols || ')';
      if k.constraint_type = 'R' then
        v_line := v_line || ' -> ' || k.r_constraint_name;
      elsif k.constraint_type = 'C' then
        v_line := v_line || ' ' || substr(k.search_condition, 1, 2000);
      end if;
      if k.status = 'DISABLED' then
        v_line := v_line || ' DISABLED';
      end if;
      if k.constraint_type in ('P', 'U') then
        v_line := v_line || ' UNIQUE';
      end if;
      add(v_line);
    end loop;
    add('#IND');
    for i in (select index_name, uniqueness from all_indexes
               where table_owner = p_owner and table_name = p_table order by index_name) loop
      v_cols := null;
      for ic in (select column_name from all_ind_columns
                  where index_owner = p_owner and index_name = i.index_name order by column_position) loop
        v_cols := v_cols || case when v_cols is not null then ',' end || ic.column_name;
      end loop;
      add(i.index_name || ' (' || v_cols || ') ' || i.uniqueness);
    end loop;
  end table_body;

  procedure GETALLSTRUCTURE(p_user in varchar2, p_name in varchar2, p_type in varchar2) is
    v_owner varchar2(30) := upper(p_user);
  begin
    g_lines.delete;
    g_count := 0;
    g_next := 1;
    for o in (select object_name, object_type from all_objects
               where owner = v_owner and object_name like nvl(upper(p_name), '%')
                 and object_type in ('TABLE', 'SEQUENCE', 'INDEX', 'TRIGGER', 'PROCEDURE', 'FUNCTION', 'PACKAGE', 'PACKAGE BODY')
                 and (trim(p_type) is null or object_type = upper(trim(p_type)))
               order by decode(object_type, 'TABLE', 1, 'SEQUENCE', 2, 'INDEX', 3, 'TRIGGER', 4, 'PROCEDURE', 5,
                                            'FUNCTION', 6, 'PACKAGE', 7, 8), object_name) loop
      add('###' || o.object_type || '#' || o.object_name || '#');
      if o.object_type = 'TABLE' then
        table_body(v_owner, o.object_name);
      elsif o.object_type = 'SEQUENCE' then
        for s in (select increment_by, min_value, max_value, cycle_flag from all_sequences
                   where sequence_owner = v_owner and sequence_name = o.object_name) loop
          add('INCREMENT BY ' || s.increment_by || ' MINVALUE ' || s.min_value || ' MAXVALUE ' || s.max_value ||
              ' CYCLE ' || s.cycle_flag);
        end loop;
      elsif o.object_type = 'INDEX' then
        for i in (select table_name, uniqueness from all_indexes where owner = v_owner and index_name = o.object_name) loop
          add(i.table_name || ' ' || i.uniqueness);
        end loop;
      else
        for l in (select text from all_source where owner = v_owner and name = o.object_name and type = o.object_type
                   order by line) loop
          add(rtrim(l.text, chr(10) || chr(13)));
        end loop;
      end if;
    end loop;
    add('###END##');
  end GETALLSTRUCTURE;

  function GETFROMTABLE return varchar2 is
  begin
    if g_next > g_count then
      return 'NULL';
    end if;
    g_next := g_next + 1;
    return g_lines(g_next - 1);
  end GETFROMTABLE;
end PCKSTRUKTURE;
/

-- The five-minute monitor: the transactions at work and the long queries of
-- the instance, and warnings for tablespaces short of space.
create or replace procedure VESK_ZOVAROD is
  v_small number;
  v_big   number;
  v_ts    varchar2(2000);
begin
  select max(ts_malameja), max(ts_velikameja), max(ts_tablespaces) into v_small, v_big, v_ts from vmon_param;
  delete from vmon_trans;
  insert into vmon_trans (writedate, sid, username, osuser, machine, start_time, used_ublk, tables)
    select sysdate, s.sid, s.username, s.osuser, s.machine, t.start_time, t.used_ublk, null
      from v$transaction t, v$session s
     where s.saddr = t.ses_addr;
  delete from vmon_longqu;
  insert into vmon_longqu (writedate, qu, executions, rowsperexec, buffergets, rowsprocessed, diskreads)
    select sysdate, substr(sql_text, 1, 4000), executions, round(rows_processed / greatest(executions, 1)),
           buffer_gets, rows_processed, disk_reads
      from v$sql
     where elapsed_time / greatest(executions, 1) > 10000000;
  for f in (select tablespace_name, round(sum(bytes) / 1048576) mb from dba_free_space group by tablespace_name) loop
    if instr(upper(v_ts), f.tablespace_name) > 0 and f.mb < nvl(v_small, 0) then
      insert into vmon_warning (messtype, writedate, priority, deleted, messtxt)
        values ('TS_FREESPACE', sysdate, 1, 'N', 'Tablespace ' || f.tablespace_name || ': prostih le ' || f.mb || ' Mb');
    end if;
  end loop;
  commit;
end VESK_ZOVAROD;
/

-- The daily table-size count into VESK_DT_MAIN and VESK_DT_COL.
create or replace procedure VESK_DT_COUNT is
  v_idx     number;
  v_rows    number;
  v_owners  varchar2(200);
  v_minimum number;
  v_tables  varchar2(2000);
begin
  select max(dt_owners), max(dt_records), max(dt_view_tables) into v_owners, v_minimum, v_tables from vmon_param;
  select nvl(max(idxofdt), 0) + 1 into v_idx from vesk_dt_main;
  insert into vesk_dt_main (idxofdt, dateofdt) values (v_idx, sysdate);
  for t in (select owner, table_name from all_tables
             where instr(',' || upper(replace(nvl(v_owners, 'TLVR'), ' ', '')) || ',', ',' || owner || ',') > 0) loop
    execute immediate 'select count(*) from ' || t.owner || '.' || t.table_name into v_rows;
    if v_rows > nvl(v_minimum, 0) or instr(upper(v_tables), t.table_name) > 0 then
      insert into vesk_dt_col (idxofdt, tableofdt, recofdt) values (v_idx, t.table_name, v_rows);
    end if;
  end loop;
  commit;
end VESK_DT_COUNT;
/

-- The analyze job: fresh optimizer statistics of the application schema.
create or replace procedure VESK_ANALYZE is
begin
  dbms_stats.gather_schema_stats(ownname => 'TLVR', cascade => true);
end VESK_ANALYZE;
/
