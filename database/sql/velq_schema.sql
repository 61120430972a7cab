-- Accounting database of one fiscal year (ARQ<year>/VELQ<year>.FDB).
--
-- The tables and columns this module reads, and the one column it writes
-- (CONDIA_TCE.SEQ_TIRVEL). Text columns use the database's default character
-- set WIN1252; money is NUMERIC(15,2). Codes that the queries compare with
-- LIKE are VARCHAR: a CHAR column is padded with blanks, and a LIKE pattern
-- without a wildcard (a.EVENTO like '3.R.0801') then matches nothing.
--
-- Format: one statement per ';' at the end of a line; "--" lines are
-- comments. The database file itself is created by the program.

-- ---------------------------------------------------------------------------
-- Client, schema version and settings
-- ---------------------------------------------------------------------------

-- The client: one row. EST is the state code, MEXER the fiscal year
-- (four characters), CLNT1 the client's name, PCASP the chart flag ("S"),
-- BLOQ* the maintenance lock.
CREATE TABLE CADCLI (
  EST                VARCHAR(2),
  MEXER              VARCHAR(4),
  CLNT1              VARCHAR(100),
  PCASP              VARCHAR(1),
  CGC                VARCHAR(18),
  BLOQBANCO          VARCHAR(1),
  BLOQNOME           VARCHAR(60),
  BLOQMSG            VARCHAR(200),
  TCEMT_NIVELDETALHA VARCHAR(1)
);

-- Schema script number; the module needs 10974 or more.
CREATE TABLE VERSAO (
  NROSCRIPT INTEGER
);

CREATE TABLE CONFIG_VELQ (
  MODULO         VARCHAR(20) NOT NULL,
  PARAMETRO      VARCHAR(15) NOT NULL,
  DESCRICAO      VARCHAR(100),
  VALOR          VARCHAR(20),
  TIPO           VARCHAR(50),
  VALORESVALIDOS VARCHAR(100),
  DETALHAMENTO   BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_CONFIG_VELQ PRIMARY KEY (MODULO, PARAMETRO)
);

CREATE TABLE LOGO (
  LOGO   BLOB SUB_TYPE BINARY,
  MOSTRA CHAR(1)
);

-- ---------------------------------------------------------------------------
-- Accounting entities, groups of entities and their officers
-- ---------------------------------------------------------------------------

-- TRAVA: date up to which the ledger is posted; TRAVADIARIO: date up to
-- which the journal is locked.
CREATE TABLE TABEMPRESA (
  EMPRESA         INTEGER NOT NULL,
  NOME            VARCHAR(80) NOT NULL,
  CODQUIRAN       VARCHAR(20),
  TIPO            VARCHAR(10),
  CGC             VARCHAR(18),
  INCORPORADO     VARCHAR(1),
  TRAVA           DATE,
  TRAVADIARIO     DATE,
  ABERTURA_DIARIO VARCHAR(1),
  DATA_INICIO     DATE,
  DATA_EXT        DATE,
  CONTA_MATRIZ    VARCHAR(20),
  CONSTRAINT PK_TABEMPRESA PRIMARY KEY (EMPRESA)
);

CREATE TABLE TABEMPGRUPO (
  GRUPO     INTEGER NOT NULL,
  DESCRICAO VARCHAR(80),
  CONSTRAINT PK_TABEMPGRUPO PRIMARY KEY (GRUPO)
);

-- Members of a group.
CREATE TABLE TABEMPREL (
  GRUPO   INTEGER NOT NULL,
  EMPRESA INTEGER NOT NULL,
  CONSTRAINT PK_TABEMPREL PRIMARY KEY (GRUPO, EMPRESA)
);

CREATE TABLE RESPONSAVEIS (
  EMPRESA            INTEGER NOT NULL,
  CODIGO             INTEGER NOT NULL,
  NOME               VARCHAR(60),
  CARGO              VARCHAR(50),
  RG                 VARCHAR(14),
  ORGAO_EXP          VARCHAR(10),
  CPF                VARCHAR(14),
  ENDERECO           VARCHAR(50),
  NUMERO             VARCHAR(4),
  COMPLEMENTO        VARCHAR(50),
  BAIRRO             VARCHAR(30),
  MUNICIPIO          VARCHAR(60),
  ESTADO             VARCHAR(2),
  CEP                VARCHAR(8),
  DDDFONE            VARCHAR(2),
  FONE               VARCHAR(8),
  FILIACAO           VARCHAR(40),
  DATA_INICIO        DATE,
  DATA_FIM           DATE,
  EMAIL              VARCHAR(50),
  ATIVO              VARCHAR(1),
  MATRICULA          VARCHAR(30),
  TIPO_RESP          VARCHAR(30),
  TIPO_RELAT         VARCHAR(30),
  CRC                VARCHAR(20),
  UF_CRC             VARCHAR(2),
  PROVIMENTO         VARCHAR(20),
  DATA_ALTERA        DATE,
  CNPJ_EMPRESA_TERC  VARCHAR(18),
  RAZAO_EMPRESA_TERC VARCHAR(80),
  ESCOLARIDADE       INTEGER,
  OAB                VARCHAR(15),
  UFOAB              VARCHAR(2),
  RESP_EMP           VARCHAR(1),
  RESP_LIQ           VARCHAR(1),
  RESP_PAG           VARCHAR(1),
  NATO_NOMEACAO      VARCHAR(20),
  NDOE_NOMEACAO      VARCHAR(20),
  NATO_EXONERACAO    VARCHAR(20),
  NDOE_EXONERACAO    VARCHAR(20),
  DATA_NOMEACAO      DATE,
  DATA_EXONERACAO    DATE,
  CONSTRAINT PK_RESPONSAVEIS PRIMARY KEY (EMPRESA, CODIGO)
);

-- ---------------------------------------------------------------------------
-- Chart of accounts of the court (PCASP)
-- ---------------------------------------------------------------------------

-- BALCO: the nine-digit account code without dots, as the journal lines
-- carry it. ESPECIFIC names the detail-account kind: "(01) Credor",
-- "(02) Receita Orçamentária", "(03) Dotação", "(04) Despesa Orçamentária",
-- "(05) Movimentação Financeira", "(06) Fonte de Destinação de Recurso",
-- "(07) Restos a Pagar"; its third character is the kind's number.
-- IDENTIFICADOR_SUP_FINAN: financial-surplus indicator, "F" or "P".
CREATE TABLE CONPLA_TCE (
  BALCO                   VARCHAR(21) NOT NULL,
  TITCO                   VARCHAR(90),
  D_C                     VARCHAR(1),
  CREDIT                  NUMERIC(15,2),
  DEBIT                   NUMERIC(15,2),
  SALDO                   NUMERIC(15,2),
  TIPO                    VARCHAR(1),
  GRUPO                   VARCHAR(1),
  ESPECIFIC               VARCHAR(50),
  FUNCAO                  BLOB SUB_TYPE TEXT,
  IDENTIFICADOR_SUP_FINAN VARCHAR(1),
  CONTA_MATRIZ            VARCHAR(20),
  CONSTRAINT PK_CONPLA_TCE PRIMARY KEY (BALCO)
);

-- ---------------------------------------------------------------------------
-- Expense: suppliers, budget allocations, commitments, liquidations
-- ---------------------------------------------------------------------------

-- Suppliers. QUIRAN_NUMERO: CPF or CNPJ; CODTIP '02' marks a company.
CREATE TABLE DESFOR (
  CODIF         INTEGER NOT NULL,
  NOME          VARCHAR(100),
  QUIRAN_NUMERO VARCHAR(18),
  CODTIP        VARCHAR(2),
  CONSTRAINT PK_DESFOR PRIMARY KEY (CODIF)
);

-- Budget allocations (fichas de despesa). EXTRA 'S': carried-over
-- commitments (restos a pagar); RPROC 'S': processed.
CREATE TABLE DESDIS (
  FICHA   INTEGER NOT NULL,
  EMPRESA INTEGER,
  EXTRA   VARCHAR(1),
  RPROC   VARCHAR(1),
  BALCO   VARCHAR(21),
  DOTAC   NUMERIC(15,2),
  CREDITO VARCHAR(2),
  CONSTRAINT PK_DESDIS PRIMARY KEY (FICHA)
);

-- Commitments (empenhos). TPEM: 'OR' ordinary, 'ES' estimate, 'GL' global,
-- 'AN' advance; REFORCO 'S' a reinforcement. BALCO_DEBITO: the account the
-- liquidation debits. PRODU: the product text.
CREATE TABLE DESPES (
  PKEMP        INTEGER NOT NULL,
  FICHA        INTEGER,
  DATAE        DATE,
  NEMPG        INTEGER,
  REFORCO      VARCHAR(1),
  TPEM         VARCHAR(2),
  BALCO_DEBITO VARCHAR(21),
  PRODU        BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_DESPES PRIMARY KEY (PKEMP)
);
CREATE INDEX IX_DESPES_FICHA ON DESPES (FICHA);

-- Liquidations of a commitment (NUMSUB = the journal line's NUMLIQ).
CREATE TABLE VIEWLIQ (
  PKEMP  INTEGER NOT NULL,
  NUMSUB INTEGER NOT NULL,
  PRODU  BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_VIEWLIQ PRIMARY KEY (PKEMP, NUMSUB)
);

-- Balance movements of the budget allocations.
CREATE TABLE DESALD (
  NLANC INTEGER NOT NULL,
  FICHA INTEGER,
  DTLAN DATE,
  CONSTRAINT PK_DESALD PRIMARY KEY (NLANC)
);
CREATE INDEX IX_DESALD_FICHA ON DESALD (FICHA);

-- Expense natures (dotted codes such as 3.3.90.30.16).
CREATE TABLE TABCATEC (
  CATEC        VARCHAR(20) NOT NULL,
  NOME         VARCHAR(60) NOT NULL,
  TIPO_CAT     VARCHAR(1),
  VALIDO       VARCHAR(1),
  EXCLUIDO     VARCHAR(1),
  CONTA_MATRIZ VARCHAR(20),
  CONSTRAINT PK_TABCATEC PRIMARY KEY (CATEC)
);

-- Expense rules of sub-elements kept by the client (dotted code in CATECSUB).
CREATE TABLE TABCATEC_SUB (
  CATECSUB        VARCHAR(30) NOT NULL,
  VALIDO          VARCHAR(1),
  IMPORTADO       VARCHAR(1),
  EMPENHO_DEBITO  VARCHAR(2000),
  EMPENHO_CREDITO VARCHAR(2000),
  CONTA_VARIACAO  VARCHAR(30),
  CONTA_COMPETEN  VARCHAR(30),
  CONSTRAINT PK_TABCATEC_SUB PRIMARY KEY (CATECSUB)
);

CREATE TABLE TABFUNCAOSUBFUNCAO (
  FUNCAO       VARCHAR(2) NOT NULL,
  SUBFUNCAO    VARCHAR(3) NOT NULL,
  CONTA_MATRIZ VARCHAR(20),
  CONSTRAINT PK_TABFUNCAOSUBFUNCAO PRIMARY KEY (FUNCAO, SUBFUNCAO)
);

-- Budget units with the court's code.
CREATE TABLE TABUNIDADE (
  CODLO  VARCHAR(10) NOT NULL,
  CODTCE VARCHAR(10),
  CONSTRAINT PK_TABUNIDADE PRIMARY KEY (CODLO)
);

-- Suppliers of contracts and of agreements.
CREATE TABLE DF_CONTR (
  CONTRATO      VARCHAR(20) NOT NULL,
  ANO_CONTRATO  INTEGER NOT NULL,
  QUIRAN_NUMERO VARCHAR(18),
  CODTIP        VARCHAR(2),
  NOME          VARCHAR(100),
  CONSTRAINT PK_DF_CONTR PRIMARY KEY (CONTRATO, ANO_CONTRATO)
);

CREATE TABLE DF_CONC (
  NUMCONV  VARCHAR(20) NOT NULL,
  ANO_CONV INTEGER NOT NULL,
  NOME     VARCHAR(100),
  CONSTRAINT PK_DF_CONC PRIMARY KEY (NUMCONV, ANO_CONV)
);

-- ---------------------------------------------------------------------------
-- Funding sources
-- ---------------------------------------------------------------------------

CREATE TABLE VINCODIGO (
  VINGRUPO      VARCHAR(3) NOT NULL,
  VINCODIGO     VARCHAR(4) NOT NULL,
  FILTROPADRAO  VARCHAR(20),
  VINCODIGO_TCE VARCHAR(10),
  CONSTRAINT PK_VINCODIGO PRIMARY KEY (VINGRUPO, VINCODIGO)
);

CREATE TABLE FONGRUPO (
  FONGRUPO    VARCHAR(3) NOT NULL,
  FONGRUPOTCE VARCHAR(3),
  CONSTRAINT PK_FONGRUPO PRIMARY KEY (FONGRUPO)
);

-- ---------------------------------------------------------------------------
-- Revenue: revenue codes, revenue allocations, receipts
-- ---------------------------------------------------------------------------

-- Revenue codes. CODRE: dotted code; CODRENUMERO: the code's digits, as the
-- journal lines carry it; CODRE_ORIGEM: the dotted origin code.
CREATE TABLE RECTAB (
  CODRE        VARCHAR(30) NOT NULL,
  CODRENUMERO  VARCHAR(20),
  CODRE_ORIGEM VARCHAR(30),
  NOMRE        VARCHAR(150),
  VALIDO       VARCHAR(1),
  CONTA_MATRIZ VARCHAR(20),
  CONSTRAINT PK_RECTAB PRIMARY KEY (CODRE)
);
CREATE INDEX IX_RECTAB_CODRENUMERO ON RECTAB (CODRENUMERO);

-- Revenue allocations (fichas de receita). CONTR_VARIACAO: 'C' the revenue
-- is recognised before it is collected, 'V' when it is collected.
CREATE TABLE RECDIS (
  FICHA          INTEGER NOT NULL,
  EMPRESA        INTEGER,
  CODRE          VARCHAR(30),
  CONTR_VARIACAO VARCHAR(1),
  EXTRA          VARCHAR(1),
  COD_TCE        VARCHAR(20),
  CONSTRAINT PK_RECDIS PRIMARY KEY (FICHA)
);
CREATE INDEX IX_RECDIS_CODRE ON RECDIS (CODRE);

-- Receipts; the journal line names its receipt in RECEIT.
CREATE TABLE RECEIT (
  NLANC INTEGER NOT NULL,
  HISTO VARCHAR(500),
  CONSTRAINT PK_RECEIT PRIMARY KEY (NLANC)
);

-- Movements of the revenue allocations.
CREATE TABLE RECALP (
  NLANC INTEGER NOT NULL,
  FICHA INTEGER,
  DTLAN DATE,
  CONSTRAINT PK_RECALP PRIMARY KEY (NLANC)
);
CREATE INDEX IX_RECALP_FICHA ON RECALP (FICHA);

-- Court codes of revenue deductions.
CREATE TABLE RECORC_DEDUCOES (
  COD_TCE VARCHAR(20) NOT NULL,
  CODRE   VARCHAR(30),
  CONSTRAINT PK_RECORC_DEDUCOES PRIMARY KEY (COD_TCE)
);

-- ---------------------------------------------------------------------------
-- Bank accounts and their movements
-- ---------------------------------------------------------------------------

-- CONTA: the account's code in the system, as the journal lines carry it;
-- CLASSPI: the account's class (a digit).
CREATE TABLE DESCON (
  CONTA   VARCHAR(20) NOT NULL,
  EMPRESA INTEGER,
  BANCO   VARCHAR(6),
  AGENCIA VARCHAR(10),
  CLASSPI VARCHAR(1),
  CONSTRAINT PK_DESCON PRIMARY KEY (CONTA)
);
CREATE INDEX IX_DESCON_EMPRESA ON DESCON (EMPRESA);

CREATE TABLE DESCON_DETALHE (
  CONTA     VARCHAR(20) NOT NULL,
  CONTAD    INTEGER NOT NULL,
  BALCO_TCE VARCHAR(21),
  CONSTRAINT PK_DESCON_DETALHE PRIMARY KEY (CONTA, CONTAD)
);

-- Cash and bank movements.
CREATE TABLE ORDCAI (
  REG    INTEGER NOT NULL,
  CONTA  VARCHAR(20),
  CONTAD INTEGER,
  DTLAN  DATE,
  CONSTRAINT PK_ORDCAI PRIMARY KEY (REG)
);
CREATE INDEX IX_ORDCAI_CONTA ON ORDCAI (CONTA, CONTAD);

-- ---------------------------------------------------------------------------
-- Journal lines sent to the court
-- ---------------------------------------------------------------------------

-- One row per journal line. ID is only a row key of this schema; the other
-- columns admit nulls, as lines imported from other modules may carry them.
--   SEQ_TIRVEL   the entry's court sequence (written by the renumbering)
--   DATAE, UG    date and entity (TABEMPRESA.EMPRESA)
--   BALCO        account without dots; DEBIT / CREDI the amounts
--   IE           line class: 2 budget opening, 3..29 execution, 13 with
--                event 393 and 30 or more the year's closing
--   EVENTO       event key ('3.R.040'); EVTCE court event code ('22')
--   CHAVE/AUTOMA the entry's key (lines of one entry share it)
-- and the detail columns of the line (entity unit CODLO, allocation,
-- commitment, supplier, bank account, revenue, funding source, contract,
-- agreement, act, ...).
CREATE TABLE CONDIA_TCE (
  ID                INTEGER GENERATED BY DEFAULT AS IDENTITY,
  SEQ_TIRVEL        INTEGER,
  DATAE             DATE,
  UG                INTEGER,
  BALCO             VARCHAR(21),
  DEBIT             NUMERIC(15,2) DEFAULT 0,
  CREDI             NUMERIC(15,2) DEFAULT 0,
  IE                INTEGER,
  EVENTO            VARCHAR(20),
  EVTCE             VARCHAR(5),
  CHAVE             VARCHAR(30),
  AUTOMA            VARCHAR(30),
  DISCRI            VARCHAR(1000),
  HISTOTCE          VARCHAR(255),
  ISF               VARCHAR(1),
  GRUPO             VARCHAR(5),
  CODLO             VARCHAR(10),
  UO                VARCHAR(10),
  UE                VARCHAR(10),
  NDOC              VARCHAR(20),
  NDOC_TIPO         VARCHAR(2),
  ANO_DOC           INTEGER,
  DATA_XML          DATE,
  DTREF             DATE,
  MES               VARCHAR(2),
  EXERC_COMPET      INTEGER,
  -- expense allocation and commitment
  FICHA_DES         INTEGER,
  PKEMP             INTEGER,
  NUMLIQ            INTEGER,
  ORDPGSEQ          INTEGER,
  TPEM_NDOC         VARCHAR(2),
  CDFUNCAO          VARCHAR(2),
  CDSUBFUNCAO       VARCHAR(3),
  CDPROGRAMA        VARCHAR(4),
  CDPROJATIV        VARCHAR(10),
  CDACAO            VARCHAR(4),
  CDCATEC           VARCHAR(20),
  SUBDESDOBRO       VARCHAR(4),
  CDCATEC_STN       VARCHAR(20),
  REGIMEDESPESA     VARCHAR(2),
  GRUPO_DES         VARCHAR(5),
  FUNCAO            VARCHAR(2),
  SUBFUNCAO         VARCHAR(3),
  CFPRO             VARCHAR(20),
  TIPO_VELQ         VARCHAR(2),
  -- supplier
  CODIF             INTEGER,
  FORN_TIPO         VARCHAR(2),
  FORN_IDENT        VARCHAR(18),
  -- bank account and payment
  CONTA             VARCHAR(20),
  CONTA_XML         VARCHAR(20),
  DVCONTA_XML       VARCHAR(2),
  CONTA_TIPO        VARCHAR(2),
  BANCO             VARCHAR(6),
  AGENCIA           VARCHAR(10),
  DVAGENCIA         VARCHAR(2),
  TIPO_MOV          VARCHAR(2),
  DOC_FIN           VARCHAR(20),
  DOC_FIN_TIPO      VARCHAR(2),
  -- revenue
  FICHA_REC         INTEGER,
  RECEIT            INTEGER,
  CODRE             VARCHAR(20),
  -- funding source
  VINGRUPO          VARCHAR(3),
  VINCODIGO         VARCHAR(4),
  FONINDUSO         INTEGER,
  FONGRUPO          VARCHAR(3),
  FONCODIGO         VARCHAR(4),
  FONRO             INTEGER,
  FONTE_STN         VARCHAR(20),
  COMPFR_STN        VARCHAR(10),
  TIPO_MSC          VARCHAR(2),
  -- contracts, agreements, bids and acts
  CONTRATO          VARCHAR(20),
  NUMCONTRATO       VARCHAR(20),
  ANO_CONTRATO      INTEGER,
  CONTRATO_TIPO     VARCHAR(2),
  CONTRATO_ADIT     VARCHAR(20),
  CONTRATO_ADIT_ANO INTEGER,
  NUMCONV           VARCHAR(20),
  ANO_CONV          INTEGER,
  CONVENIO_TIPO     VARCHAR(2),
  CONVENIO_ADIT     VARCHAR(20),
  CONVENIO_ADIT_ANO INTEGER,
  LICIT             VARCHAR(5),
  NUMLIC            VARCHAR(20),
  NUMEROATO         VARCHAR(20),
  TIPOATO           VARCHAR(2),
  ATO_DATA          DATE,
  DECRETO           VARCHAR(20),
  DECRETO_TIPOALT   VARCHAR(2),
  PROCESSO          VARCHAR(30),
  CODDIVIDA_FUNDADA VARCHAR(20),
  AD_PERIODO        VARCHAR(10),
  -- assets, works, transfers between bodies, counterpart
  GRUPO_PAT         VARCHAR(5),
  CHAPA_PAT         VARCHAR(20),
  OBRA_NUMERO       VARCHAR(20),
  OBRA_ANO          INTEGER,
  ORGAOCONCESSOR    VARCHAR(10),
  ORGAORECEBEDOR    VARCHAR(10),
  CODCONTRIBUICAO   VARCHAR(10),
  BALCOC            VARCHAR(21),
  NATCONTRAPARTIDA  VARCHAR(1),
  CONSTRAINT PK_CONDIA_TCE PRIMARY KEY (ID)
);

-- The indexes of a production database: every query takes one month of one
-- entity or group, and every branch of the generation's unions selects by
-- account prefix, event key or court event code and joins on the detail
-- columns. The month index serves "EXTRACT(MONTH FROM DATAE) = '05'".
CREATE INDEX IX_CONDIA_TCE_DATAE ON CONDIA_TCE (DATAE);
CREATE INDEX IX_CONDIA_TCE_MES ON CONDIA_TCE COMPUTED BY (EXTRACT(MONTH FROM DATAE));
CREATE INDEX IX_CONDIA_TCE_UG ON CONDIA_TCE (UG, DATAE);
CREATE INDEX IX_CONDIA_TCE_BALCO ON CONDIA_TCE (BALCO);
CREATE INDEX IX_CONDIA_TCE_EVENTO ON CONDIA_TCE (EVENTO);
CREATE INDEX IX_CONDIA_TCE_EVTCE ON CONDIA_TCE (EVTCE);
CREATE INDEX IX_CONDIA_TCE_SEQ_TIRVEL ON CONDIA_TCE (SEQ_TIRVEL);
CREATE INDEX IX_CONDIA_TCE_IE ON CONDIA_TCE (IE);
CREATE INDEX IX_CONDIA_TCE_PKEMP ON CONDIA_TCE (PKEMP, NUMLIQ);
CREATE INDEX IX_CONDIA_TCE_FICHA_DES ON CONDIA_TCE (FICHA_DES);
CREATE INDEX IX_CONDIA_TCE_FICHA_REC ON CONDIA_TCE (FICHA_REC);
CREATE INDEX IX_CONDIA_TCE_RECEIT ON CONDIA_TCE (RECEIT);
CREATE INDEX IX_CONDIA_TCE_CODIF ON CONDIA_TCE (CODIF);
CREATE INDEX IX_CONDIA_TCE_CONTA ON CONDIA_TCE (CONTA);
CREATE INDEX IX_CONDIA_TCE_CODRE ON CONDIA_TCE (CODRE);

-- ---------------------------------------------------------------------------
-- Access: every connection logs in with the shared user, whatever user
-- created the file.
-- ---------------------------------------------------------------------------
GRANT ALL ON CADCLI TO PUBLIC;
GRANT ALL ON VERSAO TO PUBLIC;
GRANT ALL ON CONFIG_VELQ TO PUBLIC;
GRANT ALL ON LOGO TO PUBLIC;
GRANT ALL ON TABEMPRESA TO PUBLIC;
GRANT ALL ON TABEMPGRUPO TO PUBLIC;
GRANT ALL ON TABEMPREL TO PUBLIC;
GRANT ALL ON RESPONSAVEIS TO PUBLIC;
GRANT ALL ON CONPLA_TCE TO PUBLIC;
GRANT ALL ON DESFOR TO PUBLIC;
GRANT ALL ON DESDIS TO PUBLIC;
GRANT ALL ON DESPES TO PUBLIC;
GRANT ALL ON VIEWLIQ TO PUBLIC;
GRANT ALL ON DESALD TO PUBLIC;
GRANT ALL ON TABCATEC TO PUBLIC;
GRANT ALL ON TABCATEC_SUB TO PUBLIC;
GRANT ALL ON TABFUNCAOSUBFUNCAO TO PUBLIC;
GRANT ALL ON TABUNIDADE TO PUBLIC;
GRANT ALL ON DF_CONTR TO PUBLIC;
GRANT ALL ON DF_CONC TO PUBLIC;
GRANT ALL ON VINCODIGO TO PUBLIC;
GRANT ALL ON FONGRUPO TO PUBLIC;
GRANT ALL ON RECTAB TO PUBLIC;
GRANT ALL ON RECDIS TO PUBLIC;
GRANT ALL ON RECEIT TO PUBLIC;
GRANT ALL ON RECALP TO PUBLIC;
GRANT ALL ON RECORC_DEDUCOES TO PUBLIC;
GRANT ALL ON DESCON TO PUBLIC;
GRANT ALL ON DESCON_DETALHE TO PUBLIC;
GRANT ALL ON ORDCAI TO PUBLIC;
GRANT ALL ON CONDIA_TCE TO PUBLIC;
