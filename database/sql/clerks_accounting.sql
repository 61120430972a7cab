-- The clerks' rights on the accounting database (ARQ<year>/VELQ<year>.FDB),
-- given to the role the module asks for when it connects (RoleName,
-- platform/config/ProgramSettings.h): it reads the tables the module's
-- queries read (the generation, the chart engine, the start-up's checks, the
-- lookups, the configuration window) and writes only the journal numbers
-- (CONDIA_TCE.SEQ_TIRVEL) of the renumbering. Nothing else: no other write,
-- no delete, no change of the tables, no grant. Every clerk has a login of
-- his own, granted the role by scripts/clerk-login.sh; a login without the
-- role reads nothing.
--
-- The role's name is written unquoted, as the module sends it: the server
-- takes both in upper case (ROLENAME).
--
-- The databases' owner is given the role RDB$ADMIN here: through it the
-- owner's login, an administrator of the server's logins, makes and drops
-- the clerks' logins over the server (scripts/clerk-login.sh).
--
-- Run by the database's owner (or SYSDBA), over the server:
--   isql-fb -q -i clerks_accounting.sql localhost:/srv/velq/ARQ2024/VELQ2024.FDB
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

grant select on CADCLI to role RoleName;
grant select on VERSAO to role RoleName;
grant select on CONFIG_VELQ to role RoleName;
grant select on TABEMPRESA to role RoleName;
grant select on TABEMPGRUPO to role RoleName;
grant select on TABEMPREL to role RoleName;
grant select on RESPONSAVEIS to role RoleName;
grant select on CONPLA_TCE to role RoleName;
grant select on DESFOR to role RoleName;
grant select on DESDIS to role RoleName;
grant select on DESPES to role RoleName;
grant select on VIEWLIQ to role RoleName;
grant select on DESALD to role RoleName;
grant select on TABCATEC to role RoleName;
grant select on TABCATEC_SUB to role RoleName;
grant select on TABFUNCAOSUBFUNCAO to role RoleName;
grant select on TABUNIDADE to role RoleName;
grant select on DF_CONTR to role RoleName;
grant select on DF_CONC to role RoleName;
grant select on VINCODIGO to role RoleName;
grant select on FONGRUPO to role RoleName;
grant select on RECTAB to role RoleName;
grant select on RECDIS to role RoleName;
grant select on RECEIT to role RoleName;
grant select on RECALP to role RoleName;
grant select on RECORC_DEDUCOES to role RoleName;
grant select on DESCON to role RoleName;
grant select on DESCON_DETALHE to role RoleName;
grant select on ORDCAI to role RoleName;
grant select on CONDIA_TCE to role RoleName;
grant update (SEQ_TIRVEL) on CONDIA_TCE to role RoleName;
commit;
