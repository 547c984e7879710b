-- A small demo shop for DADOS.FDB, loaded after schema/DADOS.sql (UTF-8 text): a stationery
-- shop in São Paulo with its owner as the one user, a weekly and a monthly backup, a mail
-- account that points at this machine only, and the switches that let the service act.
-- Computers are not listed: the service registers the one it runs on.

INSERT INTO CIDADES (CMUN, CUF, UF) VALUES (3550308, 35, 'SP');

-- Person 1 is the company that owns the database.
INSERT INTO PESSOAS (ID_PESSOA, CNPJCPF, IE, XNOME, XFANT, CRT, CMUN)
VALUES (1, '34.567.891/0001-84', '110.042.490.114', 'Papelaria Ipê Comércio de Artigos Ltda',
        'Papelaria Ipê', 1, 3550308);
INSERT INTO PESSOA_REGISTRO (ID_PESSOA, IDW_PESSOA) VALUES (1, 'demo-3f6c1a2e-papelaria-ipe');
INSERT INTO PESSOA_EMAILS (ID_PESSOA, EMAIL) VALUES (1, 'contato@papelaria-ipe.example');
INSERT INTO PESSOA_FONES (ID_PESFONE, ID_PESSOA, TIPOF, FUNCAO, REFERENCIA, NUMERO, ORDEM)
VALUES (1, 1, 0, '000', 'Loja', '(11) 3456-7890', 1);
INSERT INTO PESSOA_FONES (ID_PESFONE, ID_PESSOA, TIPOF, FUNCAO, REFERENCIA, NUMERO, ORDEM)
VALUES (2, 1, 3, '002', 'Whatsapp da loja', '(11) 98765-4321', 2);
INSERT INTO EMITENTES (ID_PESSOA) VALUES (1);

-- Person 2, the owner, uses the product's programs.
INSERT INTO PESSOAS (ID_PESSOA, CNPJCPF, IE, XNOME, XFANT, CRT, CMUN)
VALUES (2, '529.982.247-25', NULL, 'Márcia Conceição D''Ávila', 'Márcia', NULL, 3550308);
INSERT INTO USUARIOS (ID_PESSOA) VALUES (2);

-- The product's single-row configuration tables.
INSERT INTO CONFIG_SISTEMA (ID_CONFIGSISTEMA) VALUES (1);
INSERT INTO SYSTEM_CONFIG (ID) VALUES (1);
INSERT INTO SYSTEM_CONFIG_PESSOA (ID_CONFIGPESSOA) VALUES (1);
INSERT INTO CONFIG_FISCAL (ID_CONFIGFISCAL) VALUES (1);
INSERT INTO SYSTEM_CONFIG_NFCOMPRA (ID_CONFIGNFC) VALUES (1);
INSERT INTO SYSTEM_CONFIG_NFE (ID_CONFIGNFE, GERAL_EXIB_ERRO_SCHEMA, GERAL_TIPO_EMISSAO, WS_AJUSTA_AGUARDA_RET,
                               WS_AMBIENTE, WS_VISUALIZAR, DANFE_NUM_COPIAS, DANFE_POS_CANHOTO, DANFE_TIPO)
VALUES (1, 0, 0, 0, 1, 0, 1, 0, 1);
INSERT INTO CONFIG_NFCE (ID_CONFIGNFCE, IDCSC, CSC, AMBIENTE) VALUES (1, '000001', 'DEMO0CSC0000000000000000000000000001', 1);

-- Backups: every Tuesday at 22:00 the data database, mailed; on the 28th at 23:00 both
-- databases (day 28 exists in every month).
INSERT INTO CONFIG_BACKUP (ID_CONFIGBACKUP, TIPO, DIA, HORA, DADOS, XML, EMAIL, EMAIL_ENDERECO,
                           EXTERNO, EXTERNO_CAMINHO)
VALUES (1, 1, 3, '2200', 1, 0, 1, 'contato@papelaria-ipe.example', 0, '');
INSERT INTO CONFIG_BACKUP (ID_CONFIGBACKUP, TIPO, DIA, HORA, DADOS, XML, EMAIL, EMAIL_ENDERECO,
                           EXTERNO, EXTERNO_CAMINHO)
VALUES (2, 2, 28, '2300', 1, 1, 0, '', 0, '');

-- A complete account (user name and password set), so mail never falls back to the
-- built-in account; nothing listens on this port unless a test starts a server there.
INSERT INTO CONFIG_MAIL (ID_CONFIGMAIL, USERNAME, FPASSWORD, HOST, PORT, FROMMAIL, FROMNAME,
                         SET_SSL, SET_TLS, READ_CONFIRM, USARTHREAD, IS_HTML)
VALUES (1, 'backup@papelaria-ipe.example', 'demo', '127.0.0.1', 2525,
        'backup@papelaria-ipe.example', 'Papelaria Ipê', 0, 0, 0, 0, 0);

-- Parameters are stored by name as text, sent with ID -1 like the service does.
INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO)
VALUES (-1, 'BackupModo', '1', 'BackupModo');
INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO)
VALUES (-1, 'TarefaBackupVerificar', '1', 'TarefaBackupVerificar');
-- The demo has no cloud server to upload to.
INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO)
VALUES (-1, 'CheckTarefaBackupNuvem', '0', 'CheckTarefaBackupNuvem');
