-- The clerks' rights on the chart reference database (TABDEF/TCE_PCASP.FDB),
-- given to the role the module asks for when it connects (RoleName,
-- platform/config/ProgramSettings.h): it reads the tables the chart engine
-- reads, and nothing more (no write, no change of the tables, no grant).
-- Each clerk's own login is granted the role by scripts/clerk-login.sh; a
-- login without the role reads nothing. The databases' owner is given the
-- role RDB$ADMIN, as in clerks_accounting.sql.
--
-- Run by the database's owner (or SYSDBA), over the server:
--   isql-fb -q -i clerks_reference.sql localhost:/srv/velq/TABDEF/TCE_PCASP.FDB
-- Safe to run again: it makes the role when it is missing, takes back every
-- right of the role, of PUBLIC (everyone) and of TCERA (the one login all
-- clerks shared before) on the tables, then grants the list below anew.
set bail on;

set term ^;
execute block as
begin
  if (not exists(select 1 from rdb$roles where rdb$role_name = 'ROLENAME')) then
    execute statement 'create role RoleName';
end^
set term ;^
commit;

set term ^;
execute block as
  declare t varchar(63);
  declare dono varchar(63);
begin
  for select trim(rdb$relation_name) from rdb$relations
      where coalesce(rdb$system_flag, 0) = 0 into :t do
    execute statement 'revoke all on "' || t || '" from public';
  execute statement 'revoke all on all from role RoleName';
  execute statement 'revoke all on all from user TCERA';
  select trim(mon$owner) from mon$database into :dono;
  execute statement 'grant rdb$admin to user "' || dono || '"';
end^
set term ;^
commit;

grant select on ESTADOS_PCASP to role RoleName;
grant select on TABCATEC to role RoleName;
grant select on TABRECEITA to role RoleName;
grant select on GRUPO to role RoleName;
grant select on ARQ_AUX to role RoleName;
grant select on VERSAO to role RoleName;
commit;
