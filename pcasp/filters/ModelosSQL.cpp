/*
 * Keeps every SQL template of the filters as a constant table of key and text pairs. On first use
 * the table becomes a hash keyed by text, and lookup and placeholder substitution work over that
 * hash. ProcuraModelo answers a missing key with a null pointer, and Modelo answers it with
 * platform::Error. Aplica fills the {A}, {R} and {T} placeholders of a looked-up template with the
 * given aliases. The MSC fragments have no placeholders and are used as looked up. The hash is
 * built once and never changed, so every pointer or reference it hands out stays valid.
 */
#include "pcasp/filters/ModelosSQL.h"

#include <QHash>

#include "platform/Errors.h"

namespace pcasp::filtros {

namespace {

// One row of the template table. Both members point at string literals with static storage, so the
// table can be a constant array, and the conversion to QString happens once, in tabela. The
// free-resource rows cast a source column (FONCODIGO, FONGRUPO or VINGRUPO, depending on the
// state) to INTEGER before comparing, so leading zeros in their lists change nothing: 0001 and 1
// are the same value. The spending rows match FONTE_STN and CFPRO with LIKE patterns, where "_" is
// any one character and "%" any tail.
struct Entrada {
  // Lookup key, read as Latin-1 and compared exactly. The callers append state, table and era
  // parts in a fixed order, so a key with the same parts in another order is not found. The type-6
  // join keys carry the era ("2018", "2019", or "x" for later years) and the level count 8 to 11.
  // Their 8-level joins reach the revenue table RECTAB directly as D. Their 9 to 11 level joins go
  // through an intermediate row F and reach D through F.CODRE_ORIGEM. From 2019 on they keep only
  // rows with VALIDO = 'S'.
  const char* chave;
  // SQL text in a raw string literal, so quotes and percent signs need no escaping; it is decoded
  // as UTF-8. The filter templates write {A}, {R} or {T} before every column. The own-table rows
  // read only {A}, while the carried-over rows read BALCO from {A} and the commitment columns from
  // {R}. MSC fragments name their aliases directly. Each begins with a space so splicing never
  // runs words together. Select fragments end with a comma, and group-by fragments start with one
  // and repeat the non-constant select expressions, as the group-by of the same query needs.
  const char* texto;
};

// Keys:
//   RL/<state>                       free resources of a state
//   ES/<item>[/<state>|/<era>]       the eight spending items ("*" any other state)
//   ESD/<item>/<A|R>[/<era>]         the fourteen items, own and carried-over table
//   ESD/10/...                       "Saúde COVID-19" of the fourteen items
//   MSC/<fragment>                   MSC select (S), join (L) and group-by (G) fragments
// Eras of the spending items: "2020+" from 2020 on, "2020-" before 2020.
const Entrada kModelos[] = {
    {"RL/BA", R"SQL( ( CAST({A}.FONCODIGO AS INTEGER) IN (0,01) ) )SQL"},
    {"RL/CE", R"SQL( ( CAST({A}.FONCODIGO AS INTEGER) IN (1) ) )SQL"},
    {"RL/MT", R"SQL( ( CAST({A}.FONCODIGO AS INTEGER) IN (0,1) ) )SQL"},
    {"RL/MS", R"SQL( ( CAST({A}.FONCODIGO AS INTEGER) IN (0,1) ) )SQL"},
    {"RL/PA", R"SQL( ( CAST({A}.FONGRUPO AS INTEGER) IN (1,3) ) )SQL"},
    {"RL/PI", R"SQL( ( CAST({A}.FONGRUPO AS INTEGER) IN (1,901) ) )SQL"},
    {"RL/RR", R"SQL( ( CAST({A}.FONGRUPO AS INTEGER) IN (1,901) ) )SQL"},
    {"RL/SP", R"SQL( ( CAST({A}.FONGRUPO AS INTEGER) IN (1,4,91,94) ) )SQL"},
    {"RL/RS", R"SQL( ( CAST({A}.FONCODIGO AS INTEGER) IN (0001,0020) ) )SQL"},
    {"RL/MG", R"SQL( ( CAST({A}.VINGRUPO AS INTEGER) IN (000,001) ) )SQL"},
    {"RL/AM", R"SQL( ( CAST({A}.FONCODIGO AS INTEGER) IN (010) ) )SQL"},
    {"RL/AP", R"SQL( ( CAST({A}.FONCODIGO AS INTEGER) IN (00,01) ) )SQL"},
    {"RL/MA", R"SQL( ( CAST({A}.FONCODIGO AS INTEGER) IN (00,01) ) )SQL"},
    {"RL/RO", R"SQL( ( CAST({A}.FONCODIGO AS INTEGER) IN (00,01) ) )SQL"},
    {"RL/RN", R"SQL( ( CAST({A}.FONCODIGO AS INTEGER) IN (00,000) ) )SQL"},
    {"RL/PB", R"SQL( ( CAST({A}.FONCODIGO AS INTEGER) IN (00,001,111) ) )SQL"},
    {"RL/RJ", R"SQL( ( CAST({A}.FONCODIGO AS INTEGER) IN (0,00,11) ) )SQL"},
    {"RL/TO", R"SQL( ( CAST({A}.FONCODIGO AS INTEGER) IN (00) ) )SQL"},
    {"RL/GO", R"SQL( ((CAST({A}.FONCODIGO AS INTEGER) IN (0,5,16,17,89)) OR  (CAST({A}.FONCODIGO AS INTEGER) IN (90,91,92,93) AND {A}.VINGRUPO IN ('024','028','032'))) )SQL"},
    {"ES/0", R"SQL((({A}.FONTE_STN LIKE '_.111%') OR ({A}.FONTE_STN LIKE '_.001%' AND {A}.TIPO_MSC = 'ED')))SQL"},
    {"ES/1", R"SQL(({A}.FONTE_STN LIKE '_.120%' OR {A}.FONTE_STN LIKE '_.121%' OR {A}.FONTE_STN LIKE '_.122%' OR {A}.FONTE_STN LIKE '_.123%' OR {A}.FONTE_STN LIKE '_.124%' OR {A}.FONTE_STN LIKE '_.125%' OR {A}.FONTE_STN LIKE '_.130%' OR {A}.FONTE_STN LIKE '_.140%' OR {A}.FONTE_STN LIKE '_.150%' OR {A}.FONTE_STN LIKE '_.190%'))SQL"},
    {"ES/2", R"SQL((({A}.FONTE_STN LIKE '_.112%') OR ({A}.FONTE_STN LIKE '_.114%') OR ({A}.FONTE_STN LIKE '_.116.0060%') OR ({A}.FONTE_STN LIKE '_.117.0060%')))SQL"},
    {"ES/3", R"SQL((({A}.FONTE_STN LIKE '_.113%') OR ({A}.FONTE_STN LIKE '_.115%') OR ({A}.FONTE_STN LIKE '_.116.0040%') OR ({A}.FONTE_STN LIKE '_.117.0040%')))SQL"},
    {"ES/4/RS", R"SQL(({A}.FONRO in (3140,3150,3160)))SQL"},
    {"ES/4/SP", R"SQL(((exists (select z.vingrupo from vincodigo z where z.vingrupo = {A}.vingrupo and z.vincodigo = {A}.vincodigo and upper(filtropadrao) = 'COVID19')) OR ({A}.VINGRUPO = '312')))SQL"},
    {"ES/4/*", R"SQL((exists (select z.vingrupo from vincodigo z where z.vingrupo = {A}.vingrupo and z.vincodigo = {A}.vincodigo and upper(filtropadrao) = 'COVID19')))SQL"},
    {"ES/5/2020+", R"SQL((({A}.fonte_stn like '1.211%') or ({A}.fonte_stn like '1.001%' and {A}.tipo_msc = 'SD')))SQL"},
    {"ES/5/2020-", R"SQL((({A}.fonte_stn like '_.211%') or ({A}.fonte_stn like '_.001%' and {A}.tipo_msc = 'SD')))SQL"},
    {"ES/6/2020+", R"SQL((({A}.fonte_stn like '_.212%') or ({A}.fonte_stn like '_.213%') or ({A}.fonte_stn like '_.214%') or      ({A}.fonte_stn like '_.215%') or ({A}.fonte_stn like '_.220%') or ({A}.fonte_stn like '_.230%') or      ({A}.fonte_stn like '_.240%') or ({A}.fonte_stn like '_.250%') or ({A}.fonte_stn like '_.290%') OR      ({A}.fonte_stn like '2.211%') or      ({A}.fonte_stn like '2.001%' and coalesce({A}.tipo_msc, 'N') = 'SD') ))SQL"},
    {"ES/6/2020-", R"SQL((({A}.fonte_stn like '_.212%') or ({A}.fonte_stn like '_.213%') or ({A}.fonte_stn like '_.214%') or      ({A}.fonte_stn like '_.215%') or ({A}.fonte_stn like '_.220%') or ({A}.fonte_stn like '_.230%') or      ({A}.fonte_stn like '_.240%') or ({A}.fonte_stn like '_.250%') or ({A}.fonte_stn like '_.290%') ))SQL"},
    {"ES/7", R"SQL(({A}.CONTA IS NOT NULL and ({A}.fonte_stn like '_.001%' OR {A}.fonte_stn like '_.090%' OR {A}.fonte_stn like '_.910%') and coalesce({A}.tipo_msc, 'N') = 'N'))SQL"},
    {"ESD/0/A/2020+", R"SQL((({A}.CFPRO LIKE '12.365%' OR {A}.CFPRO LIKE '12.367%' or {A}.CFPRO LIKE '12.368%' or {A}.CFPRO LIKE '12.122%') AND ({A}.TIPO_VELQ IN ('CR')) AND (({A}.FONTE_STN LIKE '1.111%') OR ({A}.FONTE_STN LIKE '_.001%' AND {A}.TIPO_MSC = 'ED'))))SQL"},
    {"ESD/0/R/2020+", R"SQL((({A}.BALCO LIKE '3211%') AND ({R}.CFPRO_ANT LIKE '12.365%' OR {R}.CFPRO_ANT LIKE '12.367%' or {R}.CFPRO_ANT LIKE '12.368%' or {R}.CFPRO_ANT LIKE '12.122%') AND ({R}.TIPO_VELQ IN ('CR')) AND (({R}.FONTE_STN LIKE '1.111%') OR ({R}.FONTE_STN LIKE '_.001%' AND {R}.TIPO_MSC = 'ED'))))SQL"},
    {"ESD/0/A/2020-", R"SQL((({A}.CFPRO LIKE '12.365%' OR {A}.CFPRO LIKE '12.367%' or {A}.CFPRO LIKE '12.368%' or {A}.CFPRO LIKE '12.122%') AND ({A}.TIPO_VELQ IN ('CR')) AND (({A}.FONTE_STN LIKE '_.111%') OR ({A}.FONTE_STN LIKE '_.001%' AND {A}.TIPO_MSC = 'ED'))))SQL"},
    {"ESD/0/R/2020-", R"SQL((({A}.BALCO LIKE '3211%') AND ({R}.CFPRO_ANT LIKE '12.365%' OR {R}.CFPRO_ANT LIKE '12.367%' or {R}.CFPRO_ANT LIKE '12.368%' or {R}.CFPRO_ANT LIKE '12.122%') AND ({R}.TIPO_VELQ IN ('CR')) AND (({R}.FONTE_STN LIKE '_.111%') OR ({R}.FONTE_STN LIKE '_.001%' AND {R}.TIPO_MSC = 'ED'))))SQL"},
    {"ESD/1/A/2020+", R"SQL((({A}.CFPRO LIKE '12.365%' OR {A}.CFPRO LIKE '12.367%' or {A}.CFPRO LIKE '12.368%' or {A}.CFPRO LIKE '12.122%') AND ({A}.TIPO_VELQ IN ('PE')) AND (({A}.FONTE_STN LIKE '1.111%') OR ({A}.FONTE_STN LIKE '_.001%' AND {A}.TIPO_MSC = 'ED'))))SQL"},
    {"ESD/1/R/2020+", R"SQL((({A}.BALCO LIKE '3211%') AND ({R}.CFPRO_ANT LIKE '12.365%' OR {R}.CFPRO_ANT LIKE '12.367%' or {R}.CFPRO_ANT LIKE '12.368%' or {R}.CFPRO_ANT LIKE '12.122%') AND ({R}.TIPO_VELQ IN ('PE')) AND (({R}.FONTE_STN LIKE '1.111%') OR ({R}.FONTE_STN LIKE '_.001%' AND {R}.TIPO_MSC = 'ED'))))SQL"},
    {"ESD/1/A/2020-", R"SQL((({A}.CFPRO LIKE '12.365%' OR {A}.CFPRO LIKE '12.367%' or {A}.CFPRO LIKE '12.368%' or {A}.CFPRO LIKE '12.122%') AND ({A}.TIPO_VELQ IN ('PE')) AND (({A}.FONTE_STN LIKE '_.111%') OR ({A}.FONTE_STN LIKE '_.001%' AND {A}.TIPO_MSC = 'ED'))))SQL"},
    {"ESD/1/R/2020-", R"SQL((({A}.BALCO LIKE '3211%') AND ({R}.CFPRO_ANT LIKE '12.365%' OR {R}.CFPRO_ANT LIKE '12.367%' or {R}.CFPRO_ANT LIKE '12.368%' or {R}.CFPRO_ANT LIKE '12.122%') AND ({R}.TIPO_VELQ IN ('PE')) AND (({R}.FONTE_STN LIKE '_.111%') OR ({R}.FONTE_STN LIKE '_.001%' AND {R}.TIPO_MSC = 'ED'))))SQL"},
    {"ESD/2/A/2020+", R"SQL(((({A}.CFPRO LIKE '12.361%') OR ({A}.CFPRO LIKE '12.366%') OR (({A}.CFPRO LIKE '12.367%' or {A}.CFPRO LIKE '12.368%' or {A}.CFPRO LIKE '12.122%') AND ({A}.TIPO_VELQ = 'EF'))) AND (({A}.FONTE_STN LIKE '1.111%') OR ({A}.FONTE_STN LIKE '_.001%' AND {A}.TIPO_MSC = 'ED'))))SQL"},
    {"ESD/2/R/2020+", R"SQL((({A}.BALCO LIKE '3211%') AND (({R}.CFPRO_ANT LIKE '12.361%') OR ({R}.CFPRO_ANT LIKE '12.366%') OR (({R}.CFPRO_ANT LIKE '12.367%' or {R}.CFPRO_ANT LIKE '12.368%' or {R}.CFPRO_ANT LIKE '12.122%') AND ({R}.TIPO_VELQ = 'EF'))) AND (({R}.FONTE_STN LIKE '1.111%') OR ({R}.FONTE_STN LIKE '_.001%' AND {R}.TIPO_MSC = 'ED'))))SQL"},
    {"ESD/2/A/2020-", R"SQL(((({A}.CFPRO LIKE '12.361%') OR ({A}.CFPRO LIKE '12.366%') OR (({A}.CFPRO LIKE '12.367%' or {A}.CFPRO LIKE '12.368%' or {A}.CFPRO LIKE '12.122%') AND ({A}.TIPO_VELQ = 'EF'))) AND (({A}.FONTE_STN LIKE '_.111%') OR ({A}.FONTE_STN LIKE '_.001%' AND {A}.TIPO_MSC = 'ED'))))SQL"},
    {"ESD/2/R/2020-", R"SQL((({A}.BALCO LIKE '3211%') AND (({R}.CFPRO_ANT LIKE '12.361%') OR ({R}.CFPRO_ANT LIKE '12.366%') OR (({R}.CFPRO_ANT LIKE '12.367%' or {R}.CFPRO_ANT LIKE '12.368%' or {R}.CFPRO_ANT LIKE '12.122%') AND ({R}.TIPO_VELQ = 'EF'))) AND (({R}.FONTE_STN LIKE '_.111%') OR ({R}.FONTE_STN LIKE '_.001%' AND {R}.TIPO_MSC = 'ED'))))SQL"},
    {"ESD/3/A/2020+", R"SQL(({A}.FUNCAO = '12' AND ({A}.FONTE_STN LIKE '_.120%' OR {A}.FONTE_STN LIKE '_.121%' OR {A}.FONTE_STN LIKE '_.122%' OR {A}.FONTE_STN LIKE '_.123%' OR {A}.FONTE_STN LIKE '_.124%' OR {A}.FONTE_STN LIKE '_.125%' OR {A}.FONTE_STN LIKE '_.130%' OR {A}.FONTE_STN LIKE '_.140%' OR {A}.FONTE_STN LIKE '_.150%' OR {A}.FONTE_STN LIKE '_.190%') OR ({A}.FUNCAO = '12' AND {A}.SUBFUNCAO NOT IN ('361','365','366','367','368','122') AND ({A}.FONTE_STN LIKE '1.111%') OR ({A}.FONTE_STN LIKE '1.001%' AND {A}.TIPO_MSC = 'ED')) ))SQL"},
    {"ESD/3/R/2020+", R"SQL(({A}.BALCO LIKE '3211%' AND {R}.CFPRO_ANT LIKE '12%' AND ({R}.FONTE_STN LIKE '_.120%' OR {R}.FONTE_STN LIKE '_.121%' OR {R}.FONTE_STN LIKE '_.122%' OR {R}.FONTE_STN LIKE '_.123%' OR {R}.FONTE_STN LIKE '_.124%' OR {R}.FONTE_STN LIKE '_.125%' OR {R}.FONTE_STN LIKE '_.130%' OR {R}.FONTE_STN LIKE '_.140%' OR {R}.FONTE_STN LIKE '_.150%' OR {R}.FONTE_STN LIKE '_.190%') OR ({A}.FUNCAO = '12' AND {A}.SUBFUNCAO NOT IN ('361','365','366','367','368','122') AND ({R}.FONTE_STN LIKE '1.111%') OR ({R}.FONTE_STN LIKE '1.001%' AND {R}.TIPO_MSC = 'ED')) ))SQL"},
    {"ESD/3/A/2020-", R"SQL(({A}.FUNCAO = '12' AND ({A}.FONTE_STN LIKE '_.120%' OR {A}.FONTE_STN LIKE '_.121%' OR {A}.FONTE_STN LIKE '_.122%' OR {A}.FONTE_STN LIKE '_.123%' OR {A}.FONTE_STN LIKE '_.124%' OR {A}.FONTE_STN LIKE '_.125%' OR {A}.FONTE_STN LIKE '_.130%' OR {A}.FONTE_STN LIKE '_.140%' OR {A}.FONTE_STN LIKE '_.150%' OR {A}.FONTE_STN LIKE '_.190%')))SQL"},
    {"ESD/3/R/2020-", R"SQL(({A}.BALCO LIKE '3211%' AND {R}.CFPRO_ANT LIKE '12%' AND ({R}.FONTE_STN LIKE '_.120%' OR {R}.FONTE_STN LIKE '_.121%' OR {R}.FONTE_STN LIKE '_.122%' OR {R}.FONTE_STN LIKE '_.123%' OR {R}.FONTE_STN LIKE '_.124%' OR {R}.FONTE_STN LIKE '_.125%' OR {R}.FONTE_STN LIKE '_.130%' OR {R}.FONTE_STN LIKE '_.140%' OR {R}.FONTE_STN LIKE '_.150%' OR {R}.FONTE_STN LIKE '_.190%')))SQL"},
    {"ESD/4/A", R"SQL(((({A}.CFPRO LIKE '12.365%' OR {A}.CFPRO LIKE '12.367%' or {A}.CFPRO LIKE '12.368%' or {A}.CFPRO LIKE '12.122%') AND ({A}.TIPO_VELQ IN ('CR'))) AND (({A}.FONTE_STN LIKE '_.112%') OR ({A}.FONTE_STN LIKE '_.114%') OR ({A}.FONTE_STN LIKE '_.116.0060%') OR ({A}.FONTE_STN LIKE '_.117.0060%'))))SQL"},
    {"ESD/4/R", R"SQL(((({A}.BALCO LIKE '3211%') AND ({R}.CFPRO_ANT LIKE '12.365%' OR {R}.CFPRO_ANT LIKE '12.367%' or {R}.CFPRO_ANT LIKE '12.368%' or {R}.CFPRO_ANT LIKE '12.122%') AND ({R}.TIPO_VELQ IN ('CR'))) AND (({R}.FONTE_STN LIKE '_.112%') OR ({R}.FONTE_STN LIKE '_.114%') OR ({R}.FONTE_STN LIKE '_.116.0060%') OR ({R}.FONTE_STN LIKE '_.117.0060%'))))SQL"},
    {"ESD/5/A", R"SQL(((({A}.CFPRO LIKE '12.365%' OR {A}.CFPRO LIKE '12.367%' or {A}.CFPRO LIKE '12.368%' or {A}.CFPRO LIKE '12.122%') AND ({A}.TIPO_VELQ IN ('PE'))) AND (({A}.FONTE_STN LIKE '_.112%') OR ({A}.FONTE_STN LIKE '_.114%') OR ({A}.FONTE_STN LIKE '_.116.0060%') OR ({A}.FONTE_STN LIKE '_.117.0060%'))))SQL"},
    {"ESD/5/R", R"SQL(((({A}.BALCO LIKE '3211%') AND ({R}.CFPRO_ANT LIKE '12.365%' OR {R}.CFPRO_ANT LIKE '12.367%' or {R}.CFPRO_ANT LIKE '12.368%' or {R}.CFPRO_ANT LIKE '12.122%') AND ({R}.TIPO_VELQ IN ('PE'))) AND (({R}.FONTE_STN LIKE '_.112%') OR ({R}.FONTE_STN LIKE '_.114%') OR ({R}.FONTE_STN LIKE '_.116.0060%') OR ({R}.FONTE_STN LIKE '_.117.0060%'))))SQL"},
    {"ESD/6/A", R"SQL(((({A}.CFPRO LIKE '12.361%') OR ({A}.CFPRO LIKE '12.366%') OR (({A}.CFPRO LIKE '12.367%' or {A}.CFPRO LIKE '12.368%' or {A}.CFPRO LIKE '12.122%') AND ({A}.TIPO_VELQ = 'EF'))) AND (({A}.FONTE_STN LIKE '_.112%') or ({A}.FONTE_STN LIKE '_.114%') or ({A}.FONTE_STN LIKE '_.116.0060%') or ({A}.FONTE_STN LIKE '_.117.0060%'))))SQL"},
    {"ESD/6/R", R"SQL((({A}.BALCO LIKE '3211%') AND (({R}.CFPRO_ANT LIKE '12.361%') OR ({R}.CFPRO_ANT LIKE '12.366%') OR (({R}.CFPRO_ANT LIKE '12.367%' or {R}.CFPRO_ANT LIKE '12.368%' or {R}.CFPRO_ANT LIKE '12.122%') AND ({R}.TIPO_VELQ = 'EF'))) AND (({R}.FONTE_STN LIKE '_.112%') or ({R}.FONTE_STN LIKE '_.114%') or ({R}.FONTE_STN LIKE '_.116.0060%') or ({R}.FONTE_STN LIKE '_.117.0060%'))))SQL"},
    {"ESD/7/A", R"SQL(((({A}.CFPRO LIKE '12.365%' OR {A}.CFPRO LIKE '12.367%' or {A}.CFPRO LIKE '12.368%' or {A}.CFPRO LIKE '12.122%') AND ({A}.TIPO_VELQ IN ('CR'))) AND (({A}.FONTE_STN LIKE '_.113%') OR ({A}.FONTE_STN LIKE '_.115%') OR ({A}.FONTE_STN LIKE '_.116.0040%') OR ({A}.FONTE_STN LIKE '_.117.0040%'))))SQL"},
    {"ESD/7/R", R"SQL(((({A}.BALCO LIKE '3211%') AND ({R}.CFPRO_ANT LIKE '12.365%' OR {R}.CFPRO_ANT LIKE '12.367%' or {R}.CFPRO_ANT LIKE '12.368%' or {R}.CFPRO_ANT LIKE '12.122%') AND ({R}.TIPO_VELQ IN ('CR'))) AND (({R}.FONTE_STN LIKE '_.113%') OR ({R}.FONTE_STN LIKE '_.115%') OR ({R}.FONTE_STN LIKE '_.116.0040%') OR ({R}.FONTE_STN LIKE '_.117.0040%'))))SQL"},
    {"ESD/8/A", R"SQL(((({A}.CFPRO LIKE '12.365%' OR {A}.CFPRO LIKE '12.367%' or {A}.CFPRO LIKE '12.368%' or {A}.CFPRO LIKE '12.122%') AND ({A}.TIPO_VELQ IN ('PE'))) AND (({A}.FONTE_STN LIKE '_.113%') OR ({A}.FONTE_STN LIKE '_.115%') OR ({A}.FONTE_STN LIKE '_.116.0040%') OR ({A}.FONTE_STN LIKE '_.117.0040%'))))SQL"},
    {"ESD/8/R", R"SQL(((({A}.BALCO LIKE '3211%') AND ({R}.CFPRO_ANT LIKE '12.365%' OR {R}.CFPRO_ANT LIKE '12.367%' or {R}.CFPRO_ANT LIKE '12.368%' or {R}.CFPRO_ANT LIKE '12.122%') AND ({R}.TIPO_VELQ IN ('PE'))) AND (({R}.FONTE_STN LIKE '_.113%') OR ({R}.FONTE_STN LIKE '_.115%') OR ({R}.FONTE_STN LIKE '_.116.0040%') OR ({R}.FONTE_STN LIKE '_.117.0040%'))))SQL"},
    {"ESD/9/A", R"SQL(((({A}.CFPRO LIKE '12.361%') OR ({A}.CFPRO LIKE '12.366%') OR (({A}.CFPRO LIKE '12.367%' or {A}.CFPRO LIKE '12.368%' or {A}.CFPRO LIKE '12.122%') AND ({A}.TIPO_VELQ = 'EF'))) AND (({A}.FONTE_STN LIKE '_.113%') or ({A}.FONTE_STN LIKE '_.115%') or ({A}.FONTE_STN LIKE '_.116.0040%') or ({A}.FONTE_STN LIKE '_.117.0040%'))))SQL"},
    {"ESD/9/R", R"SQL((({A}.BALCO LIKE '3211%') AND (({R}.CFPRO_ANT LIKE '12.361%') OR ({R}.CFPRO_ANT LIKE '12.366%') OR (({R}.CFPRO_ANT LIKE '12.367%' or {R}.CFPRO_ANT LIKE '12.368%' or {R}.CFPRO_ANT LIKE '12.122%') AND ({R}.TIPO_VELQ = 'EF'))) AND (({R}.FONTE_STN LIKE '_.113%') or ({R}.FONTE_STN LIKE '_.115%') or ({R}.FONTE_STN LIKE '_.116.0040%') or ({R}.FONTE_STN LIKE '_.117.0040%'))))SQL"},
    {"ESD/11/A/2020+", R"SQL(({A}.funcao = '10' and ({A}.fonte_stn like '1.211%' or ({A}.fonte_stn like '1.001%' and {A}.tipo_msc = 'SD') )))SQL"},
    {"ESD/11/R/2020+", R"SQL(({A}.BALCO LIKE '3211%' AND {R}.CFPRO_ANT LIKE '10%' and ({R}.fonte_stn like '1.211%' or ({R}.fonte_stn like '1.001%' and {R}.tipo_msc = 'SD') )))SQL"},
    {"ESD/11/A/2020-", R"SQL(({A}.funcao = '10' and ({A}.fonte_stn like '_.211%' or ({A}.fonte_stn like '_.001%' and {A}.tipo_msc = 'SD'))))SQL"},
    {"ESD/11/R/2020-", R"SQL(({A}.BALCO LIKE '3211%' AND {R}.CFPRO_ANT LIKE '10%' and ({R}.fonte_stn like '_.211%' or ({R}.fonte_stn like '_.001%' and {R}.tipo_msc = 'SD'))))SQL"},
    {"ESD/12/A/2020+", R"SQL(({A}.funcao = '10' and (({A}.fonte_stn like '_.212%') or ({A}.fonte_stn like '_.213%') or ({A}.fonte_stn like '_.214%') or      ({A}.fonte_stn like '_.215%') or ({A}.fonte_stn like '_.220%') or ({A}.fonte_stn like '_.230%') or      ({A}.fonte_stn like '_.240%') or ({A}.fonte_stn like '_.250%') or ({A}.fonte_stn like '_.290%') or      ({A}.fonte_stn like '_.001%' and coalesce({A}.tipo_msc, 'N') = 'N') or      ({A}.fonte_stn like '2.211%') or      ({A}.fonte_stn like '2.001%' and coalesce({A}.tipo_msc, 'N') = 'SD') )))SQL"},
    {"ESD/12/A/2020-", R"SQL(({A}.funcao = '10' and (({A}.fonte_stn like '_.212%') or ({A}.fonte_stn like '_.213%') or ({A}.fonte_stn like '_.214%') or      ({A}.fonte_stn like '_.215%') or ({A}.fonte_stn like '_.220%') or ({A}.fonte_stn like '_.230%') or      ({A}.fonte_stn like '_.240%') or ({A}.fonte_stn like '_.250%') or ({A}.fonte_stn like '_.290%'))))SQL"},
    {"ESD/12/R/2020+", R"SQL(({A}.BALCO LIKE '3211%' AND {R}.cfpro_ant like '10%' and (({R}.fonte_stn like '_.212%') or ({R}.fonte_stn like '_.213%') or ({R}.fonte_stn like '_.214%') or      ({R}.fonte_stn like '_.215%') or ({R}.fonte_stn like '_.220%') or ({R}.fonte_stn like '_.230%') or      ({R}.fonte_stn like '_.240%') or ({R}.fonte_stn like '_.250%') or ({R}.fonte_stn like '_.290%') OR      ({R}.fonte_stn like '_.001%' and coalesce({R}.tipo_msc, 'N') = 'N') or      ({R}.fonte_stn like '2.211%') or      ({R}.fonte_stn like '2.001%' and coalesce({R}.tipo_msc, 'N') = 'SD') )))SQL"},
    {"ESD/12/R/2020-", R"SQL(({A}.BALCO LIKE '3211%' AND {R}.cfpro_ant like '10%' and (({R}.fonte_stn like '_.212%') or ({R}.fonte_stn like '_.213%') or ({R}.fonte_stn like '_.214%') or      ({R}.fonte_stn like '_.215%') or ({R}.fonte_stn like '_.220%') or ({R}.fonte_stn like '_.230%') or      ({R}.fonte_stn like '_.240%') or ({R}.fonte_stn like '_.250%') or ({R}.fonte_stn like '_.290%') )))SQL"},
    {"ESD/13/A", R"SQL(({A}.FUNCAO IS NOT NULL and ({A}.fonte_stn like '_.001%' OR {A}.fonte_stn like '_.090%' OR {A}.fonte_stn like '_.910%') and coalesce({A}.tipo_msc, 'N') = 'N'))SQL"},
    {"ESD/13/R", R"SQL(({A}.BALCO LIKE '3211%' and ({R}.fonte_stn like '_.001%' OR {R}.fonte_stn like '_.090%' OR {R}.fonte_stn like '_.910%') and coalesce({R}.tipo_msc, 'N') = 'N'))SQL"},
    {"ESD/10/RS/AR", R"SQL((coalesce({R}.FONRO,{A}.FONRO) IN (3140,3150,3160) ))SQL"},
    {"ESD/10/RS/R", R"SQL(({R}.FONRO IN (3140,3150,3160) ))SQL"},
    {"ESD/10/RS/A", R"SQL(({A}.FONRO IN (3140,3150,3160) ))SQL"},
    {"ESD/10/SP", R"SQL(((exists (select z.vingrupo from vincodigo z where z.vingrupo = {T}.vingrupo and z.vincodigo = {T}.vincodigo and upper(filtropadrao) = 'COVID19')) OR ({T}.vingrupo = '312')))SQL"},
    {"ESD/10/*", R"SQL((exists (select z.vingrupo from vincodigo z where z.vingrupo = {T}.vingrupo and z.vincodigo = {T}.vincodigo and upper(filtropadrao) = 'COVID19')))SQL"},
    {"MSC/S1", R"SQL( C.CONTA_MATRIZ AS PO, )SQL"},
    {"MSC/S2", R"SQL( C.CONTA_MATRIZ AS PO, case when (a.balco like '1%' or a.balco like '2%') then (case coalesce(a.isf, X.IDENTIFICADOR_SUP_FINAN) when 'F' then '1' else '2' end) else null end FP,  )SQL"},
    {"MSC/S3", R"SQL( C.CONTA_MATRIZ AS PO, case when (a.balco like '1%' or a.balco like '2%') then (case coalesce(a.isf, X.IDENTIFICADOR_SUP_FINAN) when 'F' then '1' else '2' end) else null end FP, '0' DC, )SQL"},
    {"MSC/S4", R"SQL( C.CONTA_MATRIZ AS PO, case when (a.balco like '1%' or a.balco like '2%') then (case coalesce(a.isf, X.IDENTIFICADOR_SUP_FINAN) when 'F' then '1' else '2' end) else null end FP, A.FONTE_STN FR, )SQL"},
    {"MSC/S5", R"SQL( C.CONTA_MATRIZ AS PO, A.FONTE_STN FR, )SQL"},
    {"MSC/S6a", R"SQL( C.CONTA_MATRIZ AS PO, A.FONTE_STN FR, D.CONTA_MATRIZ AS NR, )SQL"},
    {"MSC/S6b", R"SQL( C.CONTA_MATRIZ AS PO, A.FONTE_STN FR, CASE WHEN CAST(COALESCE(A.COMPFR_STN, '0') AS INTEGER) = 0 THEN NULL ELSE A.COMPFR_STN END CF, D.CONTA_MATRIZ AS NR, )SQL"},
    {"MSC/S7a", R"SQL( C.CONTA_MATRIZ AS PO, E.CONTA_MATRIZ AS FS, A.FONTE_STN AS FR, SUBSTRING(D.CONTA_MATRIZ FROM 1 FOR 8) AS ND, )SQL"},
    {"MSC/S7b", R"SQL( C.CONTA_MATRIZ AS PO, E.CONTA_MATRIZ AS FS, A.FONTE_STN AS FR, A.CDCATEC_STN AS ND, CASE WHEN A.TIPO_MSC = 'ED' THEN '1' WHEN A.TIPO_MSC = 'SD' THEN '2' END AS ES, )SQL"},
    {"MSC/S7c", R"SQL( C.CONTA_MATRIZ AS PO, E.CONTA_MATRIZ AS FS, A.FONTE_STN AS FR, CASE WHEN CAST(COALESCE(A.COMPFR_STN, '0') AS INTEGER) = 0 THEN NULL ELSE A.COMPFR_STN END CF, A.CDCATEC_STN AS ND, CASE WHEN A.TIPO_MSC = 'ED' THEN '1' WHEN A.TIPO_MSC = 'SD' THEN '2' END AS ES, )SQL"},
    {"MSC/S8a", R"SQL( C.CONTA_MATRIZ AS PO, case when (a.balco like '1%' or a.balco like '2%') then (case coalesce(a.isf, X.IDENTIFICADOR_SUP_FINAN)  when 'F' then '1' else '2' end) else null end FP, '0' AS DC, A.FONTE_STN AS FR,  )SQL"},
    {"MSC/S8b", R"SQL( C.CONTA_MATRIZ AS PO, case when (a.balco like '1%' or a.balco like '2%') then (case coalesce(a.isf, X.IDENTIFICADOR_SUP_FINAN)  when 'F' then '1' else '2' end) else null end FP, A.FONTE_STN AS FR,  case when B.CONTA_MATRIZ like '21%' THEN '1' when B.CONTA_MATRIZ like '22%' AND coalesce(a.isf, X.IDENTIFICADOR_SUP_FINAN) = 'F' THEN '1' else null end DC, )SQL"},
    {"MSC/S9b", R"SQL( C.CONTA_MATRIZ AS PO, E.CONTA_MATRIZ AS FS, A.FONTE_STN AS FR, A.CDCATEC_STN AS ND, CASE WHEN A.TIPO_MSC = 'ED' THEN '1' WHEN A.TIPO_MSC = 'SD' THEN '2' END AS ES, A.ANO_DOC AS AI, )SQL"},
    {"MSC/S9c", R"SQL( C.CONTA_MATRIZ AS PO, E.CONTA_MATRIZ AS FS, A.FONTE_STN AS FR, CASE WHEN CAST(COALESCE(A.COMPFR_STN, '0') AS INTEGER) = 0 THEN NULL ELSE A.COMPFR_STN END CF, A.CDCATEC_STN AS ND, CASE WHEN A.TIPO_MSC = 'ED' THEN '1' WHEN A.TIPO_MSC = 'SD' THEN '2' END AS ES, A.ANO_DOC AS AI, )SQL"},
    {"MSC/L1", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG )SQL"},
    {"MSC/L7a", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN TABCATEC D ON D.CATEC = A.CDCATEC  LEFT JOIN TABFUNCAOSUBFUNCAO E ON E.FUNCAO = A.CDFUNCAO AND E.SUBFUNCAO = A.CDSUBFUNCAO )SQL"},
    {"MSC/L7b", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN TABFUNCAOSUBFUNCAO E ON E.FUNCAO = A.CDFUNCAO AND E.SUBFUNCAO = A.CDSUBFUNCAO )SQL"},
    {"MSC/L6-2018-8", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB D ON D.CODRENUMERO = substring(A.CODRE FROM 1 FOR 8)||'00' )SQL"},
    {"MSC/L6-2018-9", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB F ON F.CODRENUMERO = substring(A.CODRE FROM 1 FOR 10)||'00'  LEFT JOIN RECTAB D ON D.CODRE = F.CODRE_ORIGEM )SQL"},
    {"MSC/L6-2018-10", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB F ON F.CODRENUMERO = substring(A.CODRE FROM 1 FOR 12)||'00'  LEFT JOIN RECTAB D ON D.CODRE = F.CODRE_ORIGEM )SQL"},
    {"MSC/L6-2018-11", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB F ON F.CODRENUMERO = substring(A.CODRE FROM 1 FOR 14)||'00'  LEFT JOIN RECTAB D ON D.CODRE = F.CODRE_ORIGEM )SQL"},
    {"MSC/L6-2019-8PB", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB D ON D.CODRENUMERO =  CASE                                         WHEN A.CODRE LIKE '9%' AND A.CODRE NOT LIKE '999%' THEN (SELECT FIRST 1 SUBSTRING(REPLACE(Z.CODRE, '.', '') FROM 1 FOR 8)||'00' FROM RECORC_DEDUCOES Z WHERE Z.COD_TCE = A.CODRE )                                         WHEN (A.CODRE LIKE '999%') THEN A.CODRE ||'0'                                         ELSE  substring(A.CODRE from 1 for 8)||'00'  END AND D.VALIDO = 'S')SQL"},
    {"MSC/L6-2019-8", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB D ON D.CODRENUMERO =  CASE                                         WHEN A.CODRE LIKE '97%' THEN replace(A.CODRE, '9', '1') ||'00'                                         WHEN (A.CODRE LIKE '9%') AND (A.CODRE NOT LIKE '97%') AND (A.CODRE NOT LIKE '999%') THEN substring(A.CODRE from 2 for 8) ||'00'                                         WHEN (A.CODRE LIKE '999%') THEN A.CODRE ||'0'                                         ELSE  substring(A.CODRE from 1 for 8)||'00'  END AND D.VALIDO = 'S')SQL"},
    {"MSC/L6-2019-9", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB F ON F.CODRENUMERO = CASE                                         WHEN A.CODRE LIKE '97%' THEN replace(A.CODRE, '9', '1') ||'0000'                                         WHEN (A.CODRE LIKE '9%') AND (A.CODRE NOT LIKE '97%') AND (A.CODRE NOT LIKE '999%') THEN substring(A.CODRE from 2 for 8) ||'0000'                                         WHEN (A.CODRE LIKE '999%') THEN A.CODRE ||'0'                                         ELSE  substring(A.CODRE from 1 for 8)||'0000' END AND F.VALIDO = 'S'  LEFT JOIN RECTAB D ON D.CODRE = F.CODRE_ORIGEM )SQL"},
    {"MSC/L6-2019-10", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB F ON F.CODRENUMERO = CASE                                         WHEN A.CODRE LIKE '97%' THEN replace(A.CODRE, '9', '1') ||'00'                                         WHEN (A.CODRE LIKE '9%') AND (A.CODRE NOT LIKE '97%') AND (A.CODRE NOT LIKE '999%') THEN substring(A.CODRE from 2 for 12) ||'00'                                         WHEN (A.CODRE LIKE '999%') THEN A.CODRE ||'0'                                         ELSE  substring(A.CODRE from 1 for 12)||'00' END AND F.VALIDO = 'S'  LEFT JOIN RECTAB D ON D.CODRE = F.CODRE_ORIGEM )SQL"},
    {"MSC/L6-2019-11", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB F ON F.CODRENUMERO = CASE                                         WHEN A.CODRE LIKE '97%' THEN replace(A.CODRE, '9', '1') ||'00'                                         WHEN (A.CODRE LIKE '9%') AND (A.CODRE NOT LIKE '97%') AND (A.CODRE NOT LIKE '999%') THEN substring(A.CODRE from 2 for 14) ||'00'                                         WHEN (A.CODRE LIKE '999%') THEN A.CODRE ||'0'                                         ELSE  substring(A.CODRE from 1 for 14)||'00' END AND F.VALIDO = 'S'  LEFT JOIN RECTAB D ON D.CODRE = F.CODRE_ORIGEM )SQL"},
    {"MSC/L6-x-8PB", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB D ON D.CODRENUMERO =  CASE                                         WHEN A.CODRE LIKE '9%' AND A.CODRE NOT LIKE '999%' THEN (SELECT FIRST 1 SUBSTRING(REPLACE(Z.CODRE, '.', '') FROM 1 FOR 8)||'00' FROM RECORC_DEDUCOES Z WHERE Z.COD_TCE = A.CODRE )                                         WHEN (A.CODRE LIKE '999%') THEN A.CODRE ||'0'                                         ELSE  substring(A.CODRE from 1 for 8)||'00'  END AND D.VALIDO = 'S' AND D.CONTA_MATRIZ IS NOT NULL )SQL"},
    {"MSC/L6-x-8", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB D ON D.CODRENUMERO =  CASE                                         WHEN A.CODRE LIKE '97%' THEN replace(A.CODRE, '9', '1') ||'00'                                         WHEN (A.CODRE LIKE '9%') AND (A.CODRE NOT LIKE '97%') AND (A.CODRE NOT LIKE '999%') THEN substring(A.CODRE from 2 for 8) ||'00'                                         WHEN (A.CODRE LIKE '999%') THEN A.CODRE ||'0'                                         ELSE  substring(A.CODRE from 1 for 8)||'00'  END AND D.VALIDO = 'S' AND D.CONTA_MATRIZ IS NOT NULL )SQL"},
    {"MSC/L6-x-9PA", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB F ON F.CODRENUMERO = CASE                                         WHEN A.CODRE LIKE '97%' THEN replace(A.CODRE, '9', '1') ||'0000'                                         WHEN (A.CODRE LIKE '9%') AND (A.CODRE NOT LIKE '97%') AND (A.CODRE NOT LIKE '999%') THEN substring(A.CODRE from 2 for 8) ||'0000'                                         WHEN (A.CODRE LIKE '999%') THEN A.CODRE ||'0'                                         ELSE  substring(A.CODRE from 1 for 10)||'00' END AND F.VALIDO = 'S' AND F.CONTA_MATRIZ IS NOT NULL  LEFT JOIN RECTAB D ON D.CODRE = F.CODRE_ORIGEM )SQL"},
    {"MSC/L6-x-9", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB F ON F.CODRENUMERO = CASE                                         WHEN A.CODRE LIKE '97%' THEN replace(A.CODRE, '9', '1') ||'0000'                                         WHEN (A.CODRE LIKE '9%') AND (A.CODRE NOT LIKE '97%') AND (A.CODRE NOT LIKE '999%') THEN substring(A.CODRE from 2 for 8) ||'0000'                                         WHEN (A.CODRE LIKE '999%') THEN A.CODRE ||'0'                                         ELSE  substring(A.CODRE from 1 for 8)||'0000' END AND F.VALIDO = 'S' AND F.CONTA_MATRIZ IS NOT NULL  LEFT JOIN RECTAB D ON D.CODRE = F.CODRE_ORIGEM )SQL"},
    {"MSC/L6-x-10", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB F ON F.CODRENUMERO = CASE                                         WHEN A.CODRE LIKE '97%' THEN replace(A.CODRE, '9', '1') ||'00'                                         WHEN (A.CODRE LIKE '9%') AND (A.CODRE NOT LIKE '97%') AND (A.CODRE NOT LIKE '999%') THEN substring(A.CODRE from 2 for 12) ||'00'                                         WHEN (A.CODRE LIKE '999%') THEN A.CODRE ||'0'                                         ELSE  substring(A.CODRE from 1 for 12)||'00' END AND F.VALIDO = 'S' AND F.CONTA_MATRIZ IS NOT NULL  LEFT JOIN RECTAB D ON D.CODRE = F.CODRE_ORIGEM )SQL"},
    {"MSC/L6-x-11", R"SQL( LEFT JOIN TABEMPRESA C ON C.EMPRESA = A.UG  LEFT JOIN RECTAB F ON F.CODRENUMERO = CASE                                         WHEN A.CODRE LIKE '97%' THEN replace(A.CODRE, '9', '1') ||'00'                                         WHEN (A.CODRE LIKE '9%') AND (A.CODRE NOT LIKE '97%') AND (A.CODRE NOT LIKE '999%') THEN substring(A.CODRE from 2 for 14) ||'00'                                         WHEN (A.CODRE LIKE '999%') THEN A.CODRE ||'0'                                         ELSE  substring(A.CODRE from 1 for 14)||'00' END AND F.VALIDO = 'S' AND F.CONTA_MATRIZ IS NOT NULL  LEFT JOIN RECTAB D ON D.CODRE = F.CODRE_ORIGEM )SQL"},
    {"MSC/G1", R"SQL( ,C.CONTA_MATRIZ )SQL"},
    {"MSC/G2", R"SQL( ,C.CONTA_MATRIZ, case when (a.balco like '1%' or a.balco like '2%') then (case coalesce(a.isf, X.IDENTIFICADOR_SUP_FINAN) when 'F' then '1' else '2' end) else null END )SQL"},
    {"MSC/G4", R"SQL( ,C.CONTA_MATRIZ, case when (a.balco like '1%' or a.balco like '2%') then (case coalesce(a.isf, X.IDENTIFICADOR_SUP_FINAN) when 'F' then '1' else '2' end) else null END, A.FONTE_STN )SQL"},
    {"MSC/G5", R"SQL( ,C.CONTA_MATRIZ, A.FONTE_STN )SQL"},
    {"MSC/G6a", R"SQL( ,C.CONTA_MATRIZ, A.FONTE_STN, D.CONTA_MATRIZ )SQL"},
    {"MSC/G6b", R"SQL( ,C.CONTA_MATRIZ, A.FONTE_STN, CASE WHEN CAST(COALESCE(A.COMPFR_STN, '0') AS INTEGER) = 0 THEN NULL ELSE A.COMPFR_STN END, D.CONTA_MATRIZ )SQL"},
    {"MSC/G7a", R"SQL( ,C.CONTA_MATRIZ, E.CONTA_MATRIZ, A.FONTE_STN, SUBSTRING(D.CONTA_MATRIZ FROM 1 FOR 8) )SQL"},
    {"MSC/G7b", R"SQL( ,C.CONTA_MATRIZ, E.CONTA_MATRIZ, A.FONTE_STN, A.CDCATEC_STN, CASE WHEN A.TIPO_MSC = 'ED' THEN '1' WHEN A.TIPO_MSC = 'SD' THEN '2' END )SQL"},
    {"MSC/G7c", R"SQL( ,C.CONTA_MATRIZ, E.CONTA_MATRIZ, A.FONTE_STN, CASE WHEN CAST(COALESCE(A.COMPFR_STN, '0') AS INTEGER) = 0 THEN NULL ELSE A.COMPFR_STN END, A.CDCATEC_STN, CASE WHEN A.TIPO_MSC = 'ED' THEN '1' WHEN A.TIPO_MSC = 'SD' THEN '2' END )SQL"},
    {"MSC/G8b", R"SQL( ,C.CONTA_MATRIZ, case when (a.balco like '1%' or a.balco like '2%') then (case coalesce(a.isf, X.IDENTIFICADOR_SUP_FINAN) when 'F' then '1' else '2' end) else null END, A.FONTE_STN, case when B.CONTA_MATRIZ like '21%' THEN '1' when B.CONTA_MATRIZ like '22%' AND coalesce(a.isf, X.IDENTIFICADOR_SUP_FINAN) = 'F' THEN '1' else null end )SQL"},
    {"MSC/G9b", R"SQL( ,C.CONTA_MATRIZ, E.CONTA_MATRIZ, A.FONTE_STN, A.CDCATEC_STN, CASE WHEN A.TIPO_MSC = 'ED' THEN '1' WHEN A.TIPO_MSC = 'SD' THEN '2' END, A.ANO_DOC )SQL"},
    {"MSC/G9c", R"SQL( ,C.CONTA_MATRIZ, E.CONTA_MATRIZ, A.FONTE_STN, CASE WHEN CAST(COALESCE(A.COMPFR_STN, '0') AS INTEGER) = 0 THEN NULL ELSE A.COMPFR_STN END, A.CDCATEC_STN, CASE WHEN A.TIPO_MSC = 'ED' THEN '1' WHEN A.TIPO_MSC = 'SD' THEN '2' END, A.ANO_DOC )SQL"},
};

// Turns the constant array into a hash on the first call. A function-local static is initialised
// exactly once, even with concurrent first callers. The lambda builds the hash and then freezes it
// as const. After that, each lookup is one hash probe instead of a scan of the array.
const QHash<QString, QString>& tabela() {
  static const QHash<QString, QString> t = [] {
    QHash<QString, QString> h;
    // QHash::insert replaces an existing value. With a repeated key, the row later in the array
    // would win and the earlier text could never be reached.
    for (const Entrada& e : kModelos) h.insert(QString::fromLatin1(e.chave), QString::fromUtf8(e.texto));
    return h;
  }();
  // The reference points at the static, which lives until the program ends.
  return t;
}

}  // namespace

// Returns a pointer into the hash, not a copy. Null means the key is absent, which the
// free-resource filter turns into an empty predicate.
const QString* ProcuraModelo(QStringView chave) {
  const QHash<QString, QString>& t = tabela();
  // The view is copied into a QString for the lookup. The match is exact and case-sensitive, so
  // "rl/SP" or "RL/SP " is not found.
  const auto it = t.constFind(chave.toString());
  return it == t.constEnd() ? nullptr : &*it;
}

// The strict lookup, for callers whose every key should be present. A missing key raises
// platform::Error with the key text in the message, so the caller never gets an empty fragment.
const QString& Modelo(QStringView chave) {
  const QString* modelo = ProcuraModelo(chave);
  if (!modelo) throw platform::Error(QStringLiteral("Modelo de SQL não encontrado: ") + chave.toString());
  return *modelo;
}

// Replaces every occurrence of each placeholder literally, in the order {A}, {R}, {T}. Text
// already put in is searched again for the later placeholders, so an alias containing "{R}" or
// "{T}" would be expanded too. The filters pass aliases through ValidaAlias first, which admits no
// braces. Example: Aplica("{A}.X = {R}.X", "L", "M", "") gives "L.X = M.X".
QString Aplica(const QString& modelo, const QString& A, const QString& R, const QString& T) {
  // Works on a copy, so the template in the hash stays intact for the next caller.
  QString s = modelo;
  s.replace(QLatin1String("{A}"), A);
  // {R} appears only in the carried-over rows and in the RS item-10 rows. Elsewhere the R argument
  // has no effect.
  s.replace(QLatin1String("{R}"), R);
  // {T} appears only in the item-10 rows for states other than RS. Elsewhere the T argument has no
  // effect.
  s.replace(QLatin1String("{T}"), T);
  return s;
}

}  // namespace pcasp::filtros
