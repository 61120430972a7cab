-- Chart reference database (TABDEF/TCE_PCASP.FDB): the chart rules of every
-- state and fiscal year, as the chart engine reads them.
--
-- Rule texts are SQL fragments in which "/*CONTA*/" stands for the ledger
-- account column. Years are four-character texts ('2024'), compared as text.
-- Format: one statement per ';' at the end of a line; "--" lines are
-- comments. The database file itself is created by the program.

-- One row per state code ("RA", "AL", ... "TO"). The UTILIZA_* columns say
-- whether the state follows the default rule set ("S"); EXERC_INICIAL is the
-- first fiscal year in which the state uses the chart.
CREATE TABLE ESTADOS_PCASP (
  UF                     VARCHAR(2) NOT NULL,
  NOME                   VARCHAR(40),
  UTILIZA_RECEITA_PADRAO VARCHAR(1),
  UTILIZA_DESPESA_PADRAO VARCHAR(1),
  UTILIZA_PLANO_PADRAO   VARCHAR(1),
  EXERC_INICIAL          VARCHAR(4),
  CONSTRAINT PK_ESTADOS_PCASP PRIMARY KEY (UF)
);

-- Expense rules per state and year, keyed by the compact expense-nature
-- code (digits without dots followed by the state's sub-element suffix).
-- The national table is the rows of UF 'ZZ', which carry the code's parts
-- and TIPO "A" (analytic) or "S" (synthetic).
CREATE TABLE TABCATEC (
  CATEC           VARCHAR(20) NOT NULL,
  UF              VARCHAR(2) NOT NULL,
  ANO             VARCHAR(4) NOT NULL,
  DESCRICAO       VARCHAR(200),
  EMPENHO_DEBITO  VARCHAR(2000),
  EMPENHO_CREDITO VARCHAR(2000),
  CONTA_VARIACAO  VARCHAR(30),
  CONTA_COMPETEN  VARCHAR(30),
  CATEGORIA       VARCHAR(1),
  GRUPO           VARCHAR(1),
  MODALIDADE      VARCHAR(2),
  ELEMENTO        VARCHAR(2),
  DESDOBRO        VARCHAR(2),
  TIPO            VARCHAR(1),
  CONSTRAINT PK_TABCATEC PRIMARY KEY (CATEC, UF, ANO)
);
CREATE INDEX IX_TABCATEC_UF_ANO ON TABCATEC (UF, ANO);

-- Revenue rules per state and year, keyed by the compact revenue code
-- (digits, cut to the state's length). The *_VARIACAO columns hold the
-- budget-variation side, the *_COMPETEN columns the accrual side.
CREATE TABLE TABRECEITA (
  CODRE           VARCHAR(20) NOT NULL,
  UF              VARCHAR(2) NOT NULL,
  ANO             VARCHAR(4) NOT NULL,
  DESCRICAO       VARCHAR(200),
  FILTRO_VARIACAO VARCHAR(2000),
  FILTRO_COMPETEN VARCHAR(2000),
  CONTA_VARIACAO  VARCHAR(30),
  CONTA_COMPETEN  VARCHAR(30),
  CONSTRAINT PK_TABRECEITA PRIMARY KEY (CODRE, UF, ANO)
);

-- Account pairs of the accounting events, in GRUPO order; D_C is "D" or "C".
CREATE TABLE GRUPO (
  UF     VARCHAR(2) NOT NULL,
  ANO    VARCHAR(4) NOT NULL,
  EVENTO VARCHAR(20) NOT NULL,
  GRUPO  INTEGER NOT NULL,
  CONTA  VARCHAR(21),
  D_C    VARCHAR(1),
  CONSTRAINT PK_GRUPO PRIMARY KEY (UF, ANO, EVENTO, GRUPO)
);

-- Stored files, found by their upper-case name.
CREATE TABLE ARQ_AUX (
  CODIGO  INTEGER NOT NULL,
  NOMEARQ VARCHAR(100) NOT NULL,
  DADOS   BLOB SUB_TYPE BINARY,
  CONSTRAINT PK_ARQ_AUX PRIMARY KEY (CODIGO),
  CONSTRAINT UQ_ARQ_AUX_NOMEARQ UNIQUE (NOMEARQ)
);

-- Version of the reference data (build number of 8.21.0.x).
CREATE TABLE VERSAO (
  NROVERSAO INTEGER
);

-- Access: every connection logs in with the shared user.
GRANT ALL ON ESTADOS_PCASP TO PUBLIC;
GRANT ALL ON TABCATEC TO PUBLIC;
GRANT ALL ON TABRECEITA TO PUBLIC;
GRANT ALL ON GRUPO TO PUBLIC;
GRANT ALL ON ARQ_AUX TO PUBLIC;
GRANT ALL ON VERSAO TO PUBLIC;
