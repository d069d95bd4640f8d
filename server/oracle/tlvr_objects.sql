-- Simple reference versions of the application schema's stored objects that
-- the workbench and the transfer program call, for a test installation.
-- Run as TLVR (or as an installation's substitute user); the application's
-- own versions replace them in a real installation. DODELIPRAVICE is in
-- dodelipravice.sql, to be run in every owner's schema.

-- Last key drawn per table.
create table VESK_SEQ (
  TABLE_NAME varchar2(30) not null,
  LAST_KEY   number(12)   not null,
  constraint VESK_SEQ_PK primary key (TABLE_NAME)
);

-- The next unused key of a table, new on every call (also when the caller
-- rolls back), never one the table already holds.
create or replace function getSequence(p_table in varchar2) return number is
  pragma autonomous_transaction;
  v_key    number;
  v_column varchar2(30);
begin
  update vesk_seq set last_key = last_key + 1 where table_name = upper(p_table) returning last_key into v_key;
  if sql%rowcount = 0 then
    begin
      select cc.column_name into v_column from user_constraints c, user_cons_columns cc
       where c.table_name = upper(p_table) and c.constraint_type = 'P'
         and cc.constraint_name = c.constraint_name and cc.position = 1;
      execute immediate 'select nvl(max(' || v_column || '), 0) + 1 from ' || upper(p_table) into v_key;
    exception
      when others then
        v_key := 1;
    end;
    insert into vesk_seq (table_name, last_key) values (upper(p_table), v_key);
  end if;
  commit;
  return v_key;
end getSequence;
/

-- The session's log parameters.
create or replace package pckLogParam is
  procedure initParam(p_user in varchar2, p_module in varchar2 default null);
  function getUser return varchar2;
  function CanUseLargeRB return varchar2;
end pckLogParam;
/
create or replace package body pckLogParam is
  g_user   varchar2(30);
  g_module varchar2(64);

  procedure initParam(p_user in varchar2, p_module in varchar2 default null) is
  begin
    g_user := upper(trim(p_user));
    g_module := p_module;
  end initParam;

  function getUser return varchar2 is
  begin
    return g_user;
  end getUser;

  function CanUseLargeRB return varchar2 is
  begin
    return 'D';
  end CanUseLargeRB;
end pckLogParam;
/

-- The log of application logins.
create or replace package pckVeskLog is
  type t_cursor is ref cursor;
  function USERISVALID(p_userdef1 in varchar2) return varchar2;
  procedure getTerminate(p_terminate in varchar2, p_datefrom in varchar2, p_useripl in varchar2, p_postaja in varchar2,
                         p_modul in varchar2, p_noteq in varchar2, p_ord in varchar2, p_curs out t_cursor);
  function logOut(p_counter in number, p_status in varchar2) return varchar2;
end pckVeskLog;
/
create or replace package body pckVeskLog is
  function USERISVALID(p_userdef1 in varchar2) return varchar2 is
  begin
    if p_userdef1 is null then
      return 'N';
    end if;
    return 'D';
  end USERISVALID;

  procedure getTerminate(p_terminate in varchar2, p_datefrom in varchar2, p_useripl in varchar2, p_postaja in varchar2,
                         p_modul in varchar2, p_noteq in varchar2, p_ord in varchar2, p_curs out t_cursor) is
  begin
    open p_curs for
      select log_counter, log_iplUser, log_osUser, log_station, log_dateFrom, log_dateTo, log_terminate, log_module,
             log_version, log_time, log_loginfrom, log_block_gets, log_block_changes, log_consistent_gets,
             log_consistent_changes, log_physical_reads, log_conn
        from vesk_log l
       where (p_useripl = 'ALL' or log_iplUser like p_useripl)
         and (p_postaja = 'ALL' or log_station like p_postaja)
         and (p_modul = 'ALL' or log_module like p_modul)
         and ((p_terminate = '?'
               and log_dateFrom = (select max(m.log_dateFrom) from vesk_log m where m.log_iplUser = l.log_iplUser)
               and log_dateFrom < to_date(p_datefrom, 'DD.MM.YYYY'))
              or (p_terminate <> '?' and log_dateFrom >= to_date(p_datefrom, 'DD.MM.YYYY')
                  and (p_terminate = 'A'
                       or (p_noteq = 'D' and log_terminate <> p_terminate)
                       or (p_noteq <> 'D' and log_terminate = p_terminate))))
       order by decode(p_ord, 'POSTAJA', log_station, 'MODUL', log_module, log_iplUser),
                decode(p_ord, 'DATUMDO', log_dateTo, log_dateFrom);
  end getTerminate;

  function logOut(p_counter in number, p_status in varchar2) return varchar2 is
  begin
    update vesk_log set log_terminate = p_status, log_dateTo = sysdate,
           log_time = round((sysdate - log_dateFrom) * 86400)
     where log_counter = p_counter;
    if sql%rowcount = 0 then
      return 'NOK';
    end if;
    return 'OK';
  end logOut;
end pckVeskLog;
/

-- The lock server: requests arrive through the pipe SEMAPHOR as items each
-- ended by '#': code, connection pipe, user, a further item, object type,
-- value. Answers go to the connection's pipe, every request into
-- VESK_UTIL.VESK_LOCK. The code 'K' ends the server.
create or replace package pckSemaphorServer is
  procedure server;
end pckSemaphorServer;
/
create or replace package body pckSemaphorServer is
  function item(p_text varchar2, p_n number) return varchar2 is
    v_from number := 1;
    v_to   number;
  begin
    if p_n > 1 then
      v_from := instr(p_text, '#', 1, p_n - 1) + 1;
      if v_from = 1 then
        return null;
      end if;
    end if;
    v_to := instr(p_text, '#', v_from);
    if v_to = 0 then
      return substr(p_text, v_from);
    end if;
    return substr(p_text, v_from, v_to - v_from);
  end item;

  procedure server is
    v_message varchar2(4000);
    v_answer  varchar2(200);
    v_code    varchar2(10);
    v_pipe    varchar2(40);
    v_conn    number;
    v_holder  number;
    v_came    date;
    v_status  integer;
  begin
    loop
      if dbms_pipe.receive_message('SEMAPHOR', 60) = 0 then
        dbms_pipe.unpack_message(v_message);
        v_came := sysdate;
        v_code := upper(item(v_message, 1));
        v_pipe := upper(item(v_message, 2));
        v_conn := to_number(regexp_replace(v_pipe, '^\D+', ''));
        v_answer := 'OK';
        if v_code = 'Z' then
          select max(conn_sem) into v_holder from veskSemaphor where tip__sem = item(v_message, 5) and vred_sem = item(v_message, 6);
          if v_holder is null then
            insert into veskSemaphor (conn_sem, user_sem, seja_sem, datumsem, tip__sem, vred_sem)
              values (v_conn, item(v_message, 3), v_conn, sysdate, item(v_message, 5), item(v_message, 6));
          elsif v_holder <> v_conn then
            v_answer := 'NOK#' || v_holder;
          end if;
        elsif v_code = 'O' then
          delete from veskSemaphor where conn_sem = v_conn and tip__sem = item(v_message, 5) and vred_sem = item(v_message, 6);
        elsif v_code = 'D' then
          delete from veskSemaphor where tip__sem = item(v_message, 5) and vred_sem = item(v_message, 6);
        elsif v_code = 'F' then
          delete from veskSemaphor where conn_sem = v_conn;
        elsif v_code = 'AI' then
          insert into vesk_alm (pipename, tip__alm, vred_alm) values (v_pipe, item(v_message, 5), item(v_message, 6));
        elsif v_code = 'AB' then
          delete from vesk_alm where pipename = v_pipe and tip__alm = item(v_message, 5) and vred_alm = item(v_message, 6);
        elsif v_code = 'AA' then
          for a in (select distinct pipename from vesk_alm
                     where tip__alm = item(v_message, 5) and vred_alm = item(v_message, 6) and pipename <> v_pipe) loop
            dbms_pipe.pack_message(v_message);
            v_status := dbms_pipe.send_message(a.pipename, 0);
          end loop;
        end if;
        insert into vesk_util.vesk_lock (lockdate, lockmess, lockresp, lockrespdate, lockuser, lockseja, lockconn)
          values (v_came, v_message, v_answer, sysdate, item(v_message, 3), v_conn, v_conn);
        commit;
        exit when v_code = 'K';
        if v_pipe is not null and v_code <> 'AA' then
          dbms_pipe.pack_message(v_answer);
          v_status := dbms_pipe.send_message(v_pipe, 0);
        end if;
      end if;
    end loop;
  end server;
end pckSemaphorServer;
/
create or replace package pckSemaphor is
  procedure ShutdownSemaphor;
  procedure showAllSemaphor;
  procedure notifyShow;
  procedure CLOSEALLCONN(p_conn in number, p_ret out varchar2);
end pckSemaphor;
/
create or replace package body pckSemaphor is
  procedure ShutdownSemaphor is
    v_status integer;
  begin
    dbms_pipe.pack_message('K#SEMAPHOR#' || user || '#####');
    v_status := dbms_pipe.send_message('SEMAPHOR', 0);
  end ShutdownSemaphor;

  -- The server keeps its semaphores and alarm registrations in VESKSEMAPHOR
  -- and VESK_ALM all the time, so there is nothing to copy.
  procedure showAllSemaphor is
  begin
    null;
  end showAllSemaphor;

  procedure notifyShow is
  begin
    null;
  end notifyShow;

  procedure CLOSEALLCONN(p_conn in number, p_ret out varchar2) is
    pragma autonomous_transaction;
  begin
    delete from veskSemaphor where conn_sem = p_conn;
    delete from vesk_alm where pipename = 'ALARM' || p_conn;
    commit;
    p_ret := 'OK';
  end CLOSEALLCONN;
end pckSemaphor;
/

-- The audit server: the audit triggers send 'A#user#table#key#action#'
-- through the pipe AUDIT; each record goes into the table of the same name in
-- the schema VESK_AUDIT. 'K' ends the server.
create or replace package pckAuditServer is
  procedure server;
end pckAuditServer;
/
create or replace package body pckAuditServer is
  procedure server is
    v_message varchar2(4000);
    v_table   varchar2(30);
  begin
    loop
      if dbms_pipe.receive_message('AUDIT', 60) = 0 then
        dbms_pipe.unpack_message(v_message);
        exit when upper(substr(v_message, 1, 2)) = 'K#';
        if upper(substr(v_message, 1, 2)) = 'A#' then
          v_table := upper(substr(v_message, instr(v_message, '#', 1, 2) + 1,
                                  instr(v_message, '#', 1, 3) - instr(v_message, '#', 1, 2) - 1));
          begin
            execute immediate 'insert into vesk_audit.' || dbms_assert.simple_sql_name(v_table) ||
                              ' (aud_date, aud_user, aud_action, aud_key) values (sysdate, :u, :a, :k)'
              using substr(v_message, 3, instr(v_message, '#', 1, 2) - 3),
                    substr(v_message, instr(v_message, '#', 1, 4) + 1, instr(v_message, '#', 1, 5) - instr(v_message, '#', 1, 4) - 1),
                    substr(v_message, instr(v_message, '#', 1, 3) + 1, instr(v_message, '#', 1, 4) - instr(v_message, '#', 1, 3) - 1);
            commit;
          exception
            when others then
              rollback;
          end;
        end if;
      end if;
    end loop;
  end server;
end pckAuditServer;
/
create or replace package pckAuditKlient is
  procedure SHUTDOWNAUDIT;
  procedure setAuditUser(p_user in varchar2);
end pckAuditKlient;
/
create or replace package body pckAuditKlient is
  g_user varchar2(30);

  procedure SHUTDOWNAUDIT is
    v_status integer;
  begin
    dbms_pipe.pack_message('K#AUDIT#' || user || '#');
    v_status := dbms_pipe.send_message('AUDIT', 0);
  end SHUTDOWNAUDIT;

  procedure setAuditUser(p_user in varchar2) is
  begin
    g_user := p_user;
  end setAuditUser;
end pckAuditKlient;
/

-- The nightly cube load of a company: its steps are recorded in ZGODOVINA and
-- ZGODOVINA_LOG; each step first looks at the process's stop flag.
create or replace procedure FILL_ETL_MDW(p_company in varchar2, p_full in varchar2 default 'TRUE') is
  v_id     number;
  v_stop   varchar2(1);
  v_status varchar2(1) := 'O';
  v_partly varchar2(1);
  v_pipe   integer;
  type t_steps is table of varchar2(50);
  v_steps t_steps := t_steps('Šifranti', 'Dejstva', 'Agregati');
  procedure log_step(p_text varchar2) is
    pragma autonomous_transaction;
  begin
    insert into zgodovina (zgodovina_id, proces_id, proces, datum, cas, aktivnost, status)
      values (getSequence('ZGODOVINA'), v_id, 'KOCKA', sysdate, 0, p_text, 'OK');
    update zgodovina_log set trenutnostanjeprocesa = p_text where proces_id = v_id;
    commit;
  end log_step;
begin
  v_id := getSequence('ZGODOVINA_LOG');
  insert into zgodovina_log (proces_id, proces, status, trenutnostanjeprocesa, ustaviproces, datumod)
    values (v_id, 'KOCKA ' || p_company, 'I', 'ZAČETEK', 'N', sysdate);
  commit;
  for i in 1 .. v_steps.count loop
    select ustaviproces into v_stop from zgodovina_log where proces_id = v_id;
    if v_stop = 'D' then
      v_status := 'U';
      if i > 1 then
        v_partly := 'U';
      end if;
      exit;
    end if;
    log_step(v_steps(i));
    dbms_pipe.pack_message(to_char(i));
    v_pipe := dbms_pipe.send_message('VESK_KOCKA_MESS', 0);
  end loop;
  update zgodovina_log set status = v_status, delnoizvedeno = v_partly, trenutnostanjeprocesa = null, datumdo = sysdate
   where proces_id = v_id;
  commit;
end FILL_ETL_MDW;
/

-- Monthly log files of the application on the server, read in pieces.
create or replace package pckOsnUtil is
  function VESK_showLog(p_year in number, p_month in number, p_kind in varchar2, p_filter in varchar2,
                        p_duration in number) return varchar2;
  function getPot return varchar2;
end pckOsnUtil;
/
create or replace package body pckOsnUtil is
  g_file   utl_file.file_type;
  g_key    varchar2(400);
  g_open   boolean := false;
  g_eof    boolean := false;
  g_keep   boolean := false;

  function getPot return varchar2 is
    v_path varchar2(2000);
  begin
    select max(val1_107) into v_path from pr107par where attr_007 = 'LogDirPath' and stat_107 = '1';
    return v_path;
  end getPot;

  -- Entry lines "* DD HH:MI:SS/user/action/seconds", each followed by its
  -- description lines "##...". The filter keeps entries holding its text, the
  -- duration entries of at least that many seconds.
  function VESK_showLog(p_year in number, p_month in number, p_kind in varchar2, p_filter in varchar2,
                        p_duration in number) return varchar2 is
    v_key   varchar2(400) := p_year || '|' || p_month || '|' || p_kind || '|' || p_filter || '|' || p_duration;
    v_line  varchar2(4000);
    v_piece varchar2(32767);
  begin
    -- A new request, or the last one read to its end: start from the top.
    if not g_open or g_key <> v_key then
      if g_open then
        utl_file.fclose(g_file);
        g_open := false;
      end if;
      begin
        g_file := utl_file.fopen(getPot, upper(p_kind) || '_' || to_char(p_year, 'FM0000') || to_char(p_month, 'FM00') || '.LOG', 'R', 4000);
        g_open := true;
        g_eof := false;
        g_keep := false;
        g_key := v_key;
      exception
        when others then
          return 'NOK';
      end;
    end if;
    -- The file stays open after its last piece, so the next call ends the request.
    while not g_eof loop
      begin
        utl_file.get_line(g_file, v_line);
      exception
        when no_data_found then
          g_eof := true;
          exit;
      end;
      if v_line is not null and substr(v_line, 1, 2) <> '##' then
        g_keep := (p_filter is null or instr(upper(v_line), upper(p_filter)) > 0)
                  and (nvl(p_duration, 0) <= 0 or to_number(substr(v_line, instr(v_line, '/', 1, 3) + 1)) >= p_duration);
      end if;
      if g_keep and v_line is not null then
        v_piece := v_piece || v_line || chr(13) || chr(10);
      end if;
      exit when length(v_piece) > 28000;
    end loop;
    if v_piece is null then
      utl_file.fclose(g_file);
      g_open := false;
      g_key := null;
      return 'END';
    end if;
    return v_piece;
  end VESK_showLog;
end pckOsnUtil;
/

-- Search in the text of views.
create or replace package pckVeskMemo is
  function instrAllViews(p_owner in varchar2, p_view in varchar2, p_text in varchar2) return number;
end pckVeskMemo;
/
create or replace package body pckVeskMemo is
  function instrAllViews(p_owner in varchar2, p_view in varchar2, p_text in varchar2) return number is
    v_text varchar2(32767);
  begin
    for v in (select text from all_views where owner like p_owner and view_name = p_view) loop
      v_text := v.text;
      if instr(upper(v_text), upper(p_text)) > 0 then
        return instr(upper(v_text), upper(p_text));
      end if;
    end loop;
    return 0;
  end instrAllViews;
end pckVeskMemo;
/
