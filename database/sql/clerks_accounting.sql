-- The clerks' login TCERA on the accounting database (ARQ<year>/VELQ<year>.FDB):
-- it reads the tables the module's queries read (the generation, the chart
-- engine, the start-up's checks, the lookups, the configuration window) and
-- writes only the journal numbers (CONDIA_TCE.SEQ_TIRVEL) of the
-- renumbering. Nothing else: no other write, no delete, no change of the
-- tables, no grant.
--
-- Run by the database's owner (or SYSDBA), over the server:
--   isql-fb -q -i clerks_accounting.sql localhost:/srv/velq/ARQ2024/VELQ2024.FDB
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

grant select on CADCLI to user TCERA;
grant select on VERSAO to user TCERA;
grant select on CONFIG_VELQ to user TCERA;
grant select on TABEMPRESA to user TCERA;
grant select on TABEMPGRUPO to user TCERA;
grant select on TABEMPREL to user TCERA;
grant select on RESPONSAVEIS to user TCERA;
grant select on CONPLA_TCE to user TCERA;
grant select on DESFOR to user TCERA;
grant select on DESDIS to user TCERA;
grant select on DESPES to user TCERA;
grant select on VIEWLIQ to user TCERA;
grant select on DESALD to user TCERA;
grant select on TABCATEC to user TCERA;
grant select on TABCATEC_SUB to user TCERA;
grant select on TABFUNCAOSUBFUNCAO to user TCERA;
grant select on TABUNIDADE to user TCERA;
grant select on DF_CONTR to user TCERA;
grant select on DF_CONC to user TCERA;
grant select on VINCODIGO to user TCERA;
grant select on FONGRUPO to user TCERA;
grant select on RECTAB to user TCERA;
grant select on RECDIS to user TCERA;
grant select on RECEIT to user TCERA;
grant select on RECALP to user TCERA;
grant select on RECORC_DEDUCOES to user TCERA;
grant select on DESCON to user TCERA;
grant select on DESCON_DETALHE to user TCERA;
grant select on ORDCAI to user TCERA;
grant select on CONDIA_TCE to user TCERA;
grant update (SEQ_TIRVEL) on CONDIA_TCE to user TCERA;
commit;
