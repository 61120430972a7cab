-- Reference rows of the demo chart reference database (TCE_PCASP.FDB).
--
-- The demo client is in SC, which follows the default rule set: its
-- revenue, expense and chart rules are the rows of UF 'SP'. The national
-- expense table is the rows of UF 'ZZ'. Fiscal year 2024.

-- ===========================================================================
-- States, in the engine's order. "S" in a UTILIZA_* column: the state uses
-- the default rule set (SP) for revenue, expense or chart.
-- ===========================================================================
INSERT INTO ESTADOS_PCASP VALUES ('RA', 'RA', 'N', 'N', 'N', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('AL', 'ALAGOAS', 'N', 'N', 'S', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('AM', 'AMAZONAS', 'S', 'S', 'N', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('AP', 'AMAPÁ', 'S', 'S', 'S', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('BA', 'BAHIA', 'N', 'S', 'N', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('CE', 'CEARÁ', 'N', 'S', 'S', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('DF', 'DISTRITO FEDERAL', 'S', 'S', 'S', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('ES', 'ESPÍRITO SANTO', 'S', 'S', 'S', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('GO', 'GOIÁS', 'S', 'N', 'S', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('MA', 'MARANHÃO', 'S', 'S', 'S', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('MG', 'MINAS GERAIS', 'S', 'S', 'N', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('MS', 'MATO GROSSO DO SUL', 'S', 'S', 'S', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('MT', 'MATO GROSSO', 'N', 'N', 'N', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('PA', 'PARÁ', 'N', 'S', 'N', '2015');
INSERT INTO ESTADOS_PCASP VALUES ('PB', 'PARAÍBA', 'S', 'S', 'N', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('PE', 'PERNAMBUCO', 'S', 'S', 'N', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('PI', 'PIAUÍ', 'S', 'S', 'N', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('PR', 'PARANÁ', 'N', 'N', 'N', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('RJ', 'RIO DE JANEIRO', 'S', 'S', 'S', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('RN', 'RIO GRANDE DO NORTE', 'N', 'S', 'S', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('RO', 'RONDÔNIA', 'N', 'N', 'N', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('RR', 'RORAIMA', 'S', 'S', 'N', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('RS', 'RIO GRANDE DO SUL', 'N', 'N', 'S', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('SC', 'SANTA CATARINA', 'S', 'S', 'S', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('SE', 'SERGIPE', 'S', 'S', 'S', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('SP', 'SÃO PAULO', 'N', 'N', 'N', '2014');
INSERT INTO ESTADOS_PCASP VALUES ('TO', 'TOCANTINS', 'N', 'N', 'S', '2014');

-- ===========================================================================
-- National expense natures of 2024 (UF 'ZZ'): the code's parts and TIPO
-- "A" analytic / "S" synthetic. CATEC is the compact code.
-- ===========================================================================
INSERT INTO TABCATEC (CATEC, UF, ANO, DESCRICAO, CATEGORIA, GRUPO, MODALIDADE, ELEMENTO, DESDOBRO, TIPO)
  VALUES ('3390300000', 'ZZ', '2024', 'MATERIAL DE CONSUMO', '3', '3', '90', '30', '00', 'S');
INSERT INTO TABCATEC (CATEC, UF, ANO, DESCRICAO, CATEGORIA, GRUPO, MODALIDADE, ELEMENTO, DESDOBRO, TIPO)
  VALUES ('3390301600', 'ZZ', '2024', 'MATERIAL DE EXPEDIENTE', '3', '3', '90', '30', '16', 'A');
INSERT INTO TABCATEC (CATEC, UF, ANO, DESCRICAO, CATEGORIA, GRUPO, MODALIDADE, ELEMENTO, DESDOBRO, TIPO)
  VALUES ('3390390000', 'ZZ', '2024', 'OUTROS SERVIÇOS DE TERCEIROS - PESSOA JURÍDICA', '3', '3', '90', '39', '00', 'S');
INSERT INTO TABCATEC (CATEC, UF, ANO, DESCRICAO, CATEGORIA, GRUPO, MODALIDADE, ELEMENTO, DESDOBRO, TIPO)
  VALUES ('3390394300', 'ZZ', '2024', 'SERVIÇOS DE ENERGIA ELÉTRICA', '3', '3', '90', '39', '43', 'A');
INSERT INTO TABCATEC (CATEC, UF, ANO, DESCRICAO, CATEGORIA, GRUPO, MODALIDADE, ELEMENTO, DESDOBRO, TIPO)
  VALUES ('4490520000', 'ZZ', '2024', 'EQUIPAMENTOS E MATERIAL PERMANENTE', '4', '4', '90', '52', '00', 'A');
INSERT INTO TABCATEC (CATEC, UF, ANO, DESCRICAO, CATEGORIA, GRUPO, MODALIDADE, ELEMENTO, DESDOBRO, TIPO)
  VALUES ('9999999999', 'ZZ', '2024', 'RESERVA DE CONTINGÊNCIA', '9', '9', '99', '99', '99', 'A');

-- ===========================================================================
-- Expense rules of the default rule set (UF 'SP'), 2024. Keys: compact code
-- with the sub-element suffix "00".
-- ===========================================================================
INSERT INTO TABCATEC (CATEC, UF, ANO, DESCRICAO, EMPENHO_DEBITO, EMPENHO_CREDITO, CONTA_VARIACAO, CONTA_COMPETEN)
  VALUES ('3390301600', 'SP', '2024', 'MATERIAL DE EXPEDIENTE', '/*CONTA*/ LIKE ''62211%''', '/*CONTA*/ LIKE ''6221301%''', '1.1.5.6.1.01.00', '2.1.3.1.1.01.00');
INSERT INTO TABCATEC (CATEC, UF, ANO, DESCRICAO, EMPENHO_DEBITO, EMPENHO_CREDITO, CONTA_VARIACAO, CONTA_COMPETEN)
  VALUES ('3390394300', 'SP', '2024', 'SERVIÇOS DE ENERGIA ELÉTRICA', '/*CONTA*/ LIKE ''62211%''', '/*CONTA*/ LIKE ''6221301%'' OR /*CONTA*/ LIKE ''82112%''', '3.3.2.3.1.01.00', '2.1.3.1.1.01.00');
INSERT INTO TABCATEC (CATEC, UF, ANO, DESCRICAO, EMPENHO_DEBITO, EMPENHO_CREDITO, CONTA_VARIACAO, CONTA_COMPETEN)
  VALUES ('4490520000', 'SP', '2024', 'EQUIPAMENTOS E MATERIAL PERMANENTE', '/*CONTA*/ LIKE ''62211%''', '/*CONTA*/ LIKE ''6221301%''', '1.2.3.1.1.01.00', '2.1.3.1.1.01.00');

-- ===========================================================================
-- Revenue rules of the default rule set (UF 'SP'), 2024. Keys: the code's
-- digits cut to 8 (the SC length from 2019).
-- ===========================================================================
INSERT INTO TABRECEITA (CODRE, UF, ANO, DESCRICAO, FILTRO_VARIACAO, FILTRO_COMPETEN, CONTA_VARIACAO, CONTA_COMPETEN)
  VALUES ('11125001', 'SP', '2024', 'IPTU - PRINCIPAL', '/*CONTA*/ LIKE ''4112%''', '/*CONTA*/ LIKE ''1121%''', '4.1.1.2.1.01.00', '1.1.2.1.1.01.00');
INSERT INTO TABRECEITA (CODRE, UF, ANO, DESCRICAO, FILTRO_VARIACAO, FILTRO_COMPETEN, CONTA_VARIACAO, CONTA_COMPETEN)
  VALUES ('17115111', 'SP', '2024', 'COTA-PARTE DO FPM - COTA MENSAL', NULL, NULL, '4.5.2.1.1.01.00', NULL);

-- ===========================================================================
-- Account pairs of the opening event 8.13-22 of the previous year (2023),
-- default chart (UF 'SP'): a debit account is followed by its pair.
-- ===========================================================================
INSERT INTO GRUPO (UF, ANO, EVENTO, GRUPO, CONTA, D_C) VALUES ('SP', '2023', '8.13-22', 1, '237110100', 'D');
INSERT INTO GRUPO (UF, ANO, EVENTO, GRUPO, CONTA, D_C) VALUES ('SP', '2023', '8.13-22', 2, '237110300', 'C');
INSERT INTO GRUPO (UF, ANO, EVENTO, GRUPO, CONTA, D_C) VALUES ('SP', '2023', '8.13-22', 3, '237120100', 'D');
INSERT INTO GRUPO (UF, ANO, EVENTO, GRUPO, CONTA, D_C) VALUES ('SP', '2023', '8.13-22', 4, '237120300', 'C');

-- ===========================================================================
-- Stored files and version
-- ===========================================================================
INSERT INTO ARQ_AUX (CODIGO, NOMEARQ, DADOS) VALUES (1, 'LEIAME.TXT', 'Tabelas de definição do PCASP - dados de demonstração.');

INSERT INTO VERSAO (NROVERSAO) VALUES (2070);
