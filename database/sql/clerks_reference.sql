-- The clerks' login TCERA on the chart reference database
-- (TABDEF/TCE_PCASP.FDB): it reads the tables the chart engine reads, and
-- nothing more (no write, no change of the tables, no grant).
--
-- Run by the database's owner (or SYSDBA), over the server:
--   isql-fb -q -i clerks_reference.sql localhost:/srv/velq/TABDEF/TCE_PCASP.FDB
-- Safe to run again: it first takes back every right of TCERA and of PUBLIC
-- (everyone) on the tables, then grants the list below anew.
set bail on;

set term ^;
execute block as
  declare t varchar(63);
begin
  for select trim(rdb$relation_name) from rdb$relations
      where coalesce(rdb$system_flag, 0) = 0 into :t do
    execute statement 'revoke all on "' || t || '" from public';
  execute statement 'revoke all on all from user TCERA';
end^
set term ;^
commit;

grant select on ESTADOS_PCASP to user TCERA;
grant select on TABCATEC to user TCERA;
grant select on TABRECEITA to user TCERA;
grant select on GRUPO to user TCERA;
grant select on ARQ_AUX to user TCERA;
grant select on VERSAO to user TCERA;
commit;
