-- The data database (DADOS.FDB) as the backup service expects it: every table, generator
-- and view the service reads or writes. The product's programs keep further tables in the
-- same database; only the columns this system touches are declared here, and of the
-- product's tables only those the shop's databases are known to have: a statement that
-- names any other column fails against these scripts as it would at a shop. The tables
-- the service makes itself where missing (SYSTEM_BACKUP_VERIFICACAO, SYSTEM_BACKUP_ALERTA)
-- are its own.
--
-- Load into an empty database created with SQL dialect 3 and default character set
-- WIN1252; this file is UTF-8 text, so run it over a UTF8 connection.
--
-- "text, n" columns are VARCHAR(n) of the default character set. Where the service does
-- not say a column's type, the comment "chosen:" gives the choice made here.

-- Identifiers taken by the service with GEN_ID before an insert, and those the triggers
-- below assign to rows inserted without one.
CREATE GENERATOR GEN_ID_TAREFA;
CREATE GENERATOR GEN_ID_AGENDAMENTO;
CREATE GENERATOR GEN_ID_CONFIGEQUIP;
CREATE GENERATOR GEN_ID_PARAMETRO;
CREATE GENERATOR GEN_ID_MODPARAMETRO;
CREATE GENERATOR GEN_ID_BACKUP;
CREATE GENERATOR GEN_ID_EMAIL;
CREATE GENERATOR GEN_ID_WHATSAPPMSG;
CREATE GENERATOR GEN_ID_WEBREQUISICAO;
CREATE GENERATOR GEN_ID_APIREQUISICAO;

-- ---------------------------------------------------------------------------------------
-- Tasks and schedules

-- One row per kind of task, created on first use of the kind.
CREATE TABLE TAREFA (
  ID_TAREFA INTEGER NOT NULL,
  TIPO      VARCHAR(32),
  NOME      VARCHAR(128),
  CONSTRAINT PK_TAREFA PRIMARY KEY (ID_TAREFA),
  CONSTRAINT UK_TAREFA_TIPO UNIQUE (TIPO)
);

-- One planned run of a task on one computer; the queue between the writers of work and
-- the executor. EXECUCAO stays NULL until a run succeeds.
CREATE TABLE TAREFA_AGENDAMENTO (
  ID_AGENDAMENTO INTEGER NOT NULL,
  ID_EQUIPAMENTO INTEGER,
  ID_TAREFA      INTEGER,
  TIPO           VARCHAR(32),
  COMANDO        VARCHAR(64),
  DESCRICAO      VARCHAR(64),
  AGENDAMENTO    TIMESTAMP,
  EXECUCAO       TIMESTAMP,
  CONSTRAINT PK_TAREFA_AGENDAMENTO PRIMARY KEY (ID_AGENDAMENTO),
  CONSTRAINT FK_TAREFA_AGENDAMENTO_TAREFA FOREIGN KEY (ID_TAREFA) REFERENCES TAREFA (ID_TAREFA)
);
CREATE INDEX IX_TAREFA_AGENDAMENTO_EQUIP ON TAREFA_AGENDAMENTO (ID_EQUIPAMENTO, ID_TAREFA);

-- Named parameters of a schedule row, one row each; only the column of the value's type is
-- filled. No key: rows are read back in insertion order, and a name may repeat.
CREATE TABLE TAREFA_AGENDAMENTO_PARAMETRO (
  ID_AGENDAMENTO INTEGER NOT NULL,
  NOME           VARCHAR(32),
  VSTRING        VARCHAR(128),
  VFLOAT         DECIMAL(18,4),
  VINTEGER       INTEGER,
  VDATE          DATE,
  VTIME          TIME,
  VDATETIME      TIMESTAMP,
  VALOR          VARCHAR(32),
  VTEXT          BLOB SUB_TYPE TEXT,
  CRIADO         TIMESTAMP,
  ALTERADO       TIMESTAMP
);
CREATE INDEX IX_TAREFA_AGEND_PARAMETRO ON TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO);

-- One row per execution attempt of a schedule row, whatever its outcome.
CREATE TABLE TAREFA_AGENDAMENTO_EXECUCAO (
  ID_AGENDAMENTO INTEGER NOT NULL,
  DATAHORA       TIMESTAMP,
  FINALIZADA     SMALLINT
);
CREATE INDEX IX_TAREFA_AGEND_EXECUCAO ON TAREFA_AGENDAMENTO_EXECUCAO (ID_AGENDAMENTO);

-- ---------------------------------------------------------------------------------------
-- Computers

-- One row per piece of equipment; computers have TP_EQUIPAMENTO 1.
CREATE TABLE CONFIG_EQUIPAMENTO (
  ID_CONFIGEQUIP INTEGER NOT NULL,
  TP_EQUIPAMENTO SMALLINT,
  DESCRICAO      VARCHAR(96),
  ATIVO          SMALLINT,
  CRIADO         TIMESTAMP,
  ALTERADO       TIMESTAMP,
  CONSTRAINT PK_CONFIG_EQUIPAMENTO PRIMARY KEY (ID_CONFIGEQUIP)
);

-- The computers that run the service, known by their volume serial (PC_CODIGO).
CREATE TABLE CONFIG_EQUIPAMENTO_PC (
  ID_CONFIGEQUIP INTEGER NOT NULL,
  SERVIDOR       SMALLINT,
  PC_NOME        VARCHAR(64),
  PC_CODIGO      VARCHAR(8),
  PC_IPV4        VARCHAR(15),
  CRIADO         TIMESTAMP,
  ALTERADO       TIMESTAMP,
  CONSTRAINT PK_CONFIG_EQUIPAMENTO_PC PRIMARY KEY (ID_CONFIGEQUIP),
  CONSTRAINT FK_CONFIG_EQUIPAMENTO_PC FOREIGN KEY (ID_CONFIGEQUIP)
    REFERENCES CONFIG_EQUIPAMENTO (ID_CONFIGEQUIP)
);
CREATE INDEX IX_CONFIG_EQUIPAMENTO_PC_COD ON CONFIG_EQUIPAMENTO_PC (PC_CODIGO);

-- The service picks due rows through this view. TENTATIVAS counts the attempt rows (0 when
-- none) and TENTATIVA is the latest attempt's moment (NULL when none); the retry rule reads
-- both. PARAMETROS (chosen: the parameter names, cut at 128) and SITUACAO are for display.
CREATE VIEW VIEW_GRID_AGENDAMENTO (
  ID_AGENDAMENTO, ID_EQUIPAMENTO, NOME_EQUIPAMENTO, IPV4_EQUIPAMENTO, VOLUME_EQUIPAMENTO,
  SERVIDOR_EQUIPAMENTO, ID_TAREFA, TAREFA, TIPO_TAREFA, TIPO, COMANDO, DESCRICAO,
  PARAMETROS, AGENDAMENTO, TENTATIVA, EXECUCAO, TENTATIVAS, SITUACAO)
AS
SELECT agd.ID_AGENDAMENTO, agd.ID_EQUIPAMENTO, pc.PC_NOME, pc.PC_IPV4, pc.PC_CODIGO,
       pc.SERVIDOR, agd.ID_TAREFA, tar.NOME, tar.TIPO, agd.TIPO, agd.COMANDO, agd.DESCRICAO,
       CAST(SUBSTRING((SELECT LIST(prm.NOME, ', ') FROM TAREFA_AGENDAMENTO_PARAMETRO prm
                       WHERE prm.ID_AGENDAMENTO = agd.ID_AGENDAMENTO) FROM 1 FOR 128)
            AS VARCHAR(128)),
       agd.AGENDAMENTO,
       (SELECT MAX(exe.DATAHORA) FROM TAREFA_AGENDAMENTO_EXECUCAO exe
        WHERE exe.ID_AGENDAMENTO = agd.ID_AGENDAMENTO),
       agd.EXECUCAO,
       CAST((SELECT COUNT(*) FROM TAREFA_AGENDAMENTO_EXECUCAO exe
             WHERE exe.ID_AGENDAMENTO = agd.ID_AGENDAMENTO) AS SMALLINT),
       CAST(CASE
              WHEN agd.EXECUCAO IS NOT NULL THEN 'Executada'
              WHEN EXISTS (SELECT 1 FROM TAREFA_AGENDAMENTO_EXECUCAO exe
                           WHERE exe.ID_AGENDAMENTO = agd.ID_AGENDAMENTO) THEN 'Com falha'
              ELSE 'Pendente'
            END AS VARCHAR(16))
FROM TAREFA_AGENDAMENTO agd
LEFT JOIN TAREFA tar ON tar.ID_TAREFA = agd.ID_TAREFA
LEFT JOIN CONFIG_EQUIPAMENTO_PC pc ON pc.ID_CONFIGEQUIP = agd.ID_EQUIPAMENTO;

-- ---------------------------------------------------------------------------------------
-- Parameters and configuration

-- Global parameters by name (case-sensitive); new rows arrive with ID_PARAMETRO -1.
CREATE TABLE CONFIG_PARAMETRO (
  ID_PARAMETRO INTEGER NOT NULL,
  PARAMETRO    VARCHAR(64),
  VALOR        VARCHAR(100),
  DESCRICAO    VARCHAR(100),
  CONSTRAINT PK_CONFIG_PARAMETRO PRIMARY KEY (ID_PARAMETRO)
);
CREATE INDEX IX_CONFIG_PARAMETRO_NOME ON CONFIG_PARAMETRO (PARAMETRO);

-- Parameters per user and module, written with UPDATE OR INSERT ... MATCHING, which names
-- no identifier.
CREATE TABLE MODULO_PARAMETRO (
  ID_MODPARAMETRO BIGINT NOT NULL,
  PARAMETRO       VARCHAR(128),
  VALOR           VARCHAR(1024),
  MODULO          VARCHAR(1024),
  ID_USUARIO      INTEGER,
  CRIADO          TIMESTAMP,
  ALTERADO        TIMESTAMP,
  CONSTRAINT PK_MODULO_PARAMETRO PRIMARY KEY (ID_MODPARAMETRO)
);

-- Single-row configuration tables of the product (row 1), loaded at every session start
-- and read only by the interactive programs; their columns belong to those programs.
CREATE TABLE CONFIG_SISTEMA (
  ID_CONFIGSISTEMA INTEGER NOT NULL,
  CONSTRAINT PK_CONFIG_SISTEMA PRIMARY KEY (ID_CONFIGSISTEMA)
);
CREATE TABLE SYSTEM_CONFIG (
  ID       INTEGER NOT NULL,
  CONSTRAINT PK_SYSTEM_CONFIG PRIMARY KEY (ID)
);
CREATE TABLE SYSTEM_CONFIG_PESSOA (
  ID_CONFIGPESSOA INTEGER NOT NULL,
  CONSTRAINT PK_SYSTEM_CONFIG_PESSOA PRIMARY KEY (ID_CONFIGPESSOA)
);
CREATE TABLE CONFIG_FISCAL (
  ID_CONFIGFISCAL INTEGER NOT NULL,
  CONSTRAINT PK_CONFIG_FISCAL PRIMARY KEY (ID_CONFIGFISCAL)
);
-- The purchase invoices' settings (row 1) and the state of the DFe distribution: the last
-- NSU received (digits, up to 15) and the bound on the queries of one run.
CREATE TABLE SYSTEM_CONFIG_NFCOMPRA (
  ID_CONFIGNFC  INTEGER NOT NULL,
  ULTIMO_NSU    VARCHAR(15),                           -- chosen: width (NSU: up to 15 digits)
  MAX_CONSULTAS INTEGER,
  CONSTRAINT PK_SYSTEM_CONFIG_NFCOMPRA PRIMARY KEY (ID_CONFIGNFC)
);
-- The NFe settings (row 1) that the fiscal module gives its components: flags are 0/1 (any
-- non-zero is yes), WS_AMBIENTE 0 production / 1 homologation, GERAL_TIPO_EMISSAO the
-- emission form's ordinal; the DANFE_* columns set the printed invoice (margins in mm,
-- DANFE_POS_CANHOTO 0 header / 1 footer).
CREATE TABLE SYSTEM_CONFIG_NFE (
  ID_CONFIGNFE           INTEGER NOT NULL,
  GERAL_EXIB_ERRO_SCHEMA SMALLINT,                     -- chosen: type
  GERAL_TIPO_EMISSAO     SMALLINT,                     -- chosen: type
  WS_AJUSTA_AGUARDA_RET  SMALLINT,                     -- chosen: type
  WS_AMBIENTE            SMALLINT,                     -- chosen: type
  WS_VISUALIZAR          SMALLINT,                     -- chosen: type
  DANFE_CHAVE_TRIB       VARCHAR(128),                 -- chosen: type and width
  DANFE_EMAIL            VARCHAR(128),                 -- chosen: type and width
  DANFE_ESPESSURA_BORDA  SMALLINT,                     -- chosen: type
  DANFE_EXIB_FATURA      SMALLINT,                     -- chosen: type
  DANFE_EXPAND_DADOSADD  SMALLINT,                     -- chosen: type
  DANFE_FORM_CONTINUO    SMALLINT,                     -- chosen: type
  DANFE_MARCADAGUA       VARCHAR(64),                  -- chosen: type and width
  DANFE_MARG_DIREITA     DECIMAL(9,2),                 -- chosen: type
  DANFE_MARG_ESQUERDA    DECIMAL(9,2),                 -- chosen: type
  DANFE_MARG_INFERIOR    DECIMAL(9,2),                 -- chosen: type
  DANFE_MARG_SUPERIOR    DECIMAL(9,2),                 -- chosen: type
  DANFE_MOSTRAR_PREVIEW  SMALLINT,                     -- chosen: type
  DANFE_MOSTRAR_STATUS   SMALLINT,                     -- chosen: type
  DANFE_NUM_COPIAS       SMALLINT,                     -- chosen: type
  DANFE_POS_CANHOTO      SMALLINT,                     -- chosen: type
  DANFE_TIPO             SMALLINT,                     -- chosen: type
  DANFE_TRIB_TIPO        SMALLINT,                     -- chosen: type
  DANFE_TRIB_PERCENT     DECIMAL(9,4),                 -- chosen: type
  CONSTRAINT PK_SYSTEM_CONFIG_NFE PRIMARY KEY (ID_CONFIGNFE)
);

-- Event markers (a word followed by a date, "BACKUP" + configuration). The same marker is
-- written again on purpose (one BACKUP000 per daily backup), so there is no key.
CREATE TABLE SISTEMA_REGISTRO (
  REGISTRO VARCHAR(128) NOT NULL                       -- chosen: width
);
CREATE INDEX IX_SISTEMA_REGISTRO ON SISTEMA_REGISTRO (REGISTRO);

-- Installed versions of the product's executables, one row per file name.
CREATE TABLE SISTEMA_ARQUIVOS (
  ARQUIVO   VARCHAR(128) NOT NULL,                     -- chosen: width
  DIRETORIO VARCHAR(512),                              -- chosen: type and width
  VERSAO    VARCHAR(32),                               -- chosen: width
  DATAHORA  TIMESTAMP,
  CONSTRAINT PK_SISTEMA_ARQUIVOS PRIMARY KEY (ARQUIVO)
);

-- Monthly closings for the accountant: REFERENCIA is the month's digits "MMyyyy", ARQUIVO
-- the month folder the documents were exported to; one file row per archive made.
CREATE TABLE SISTEMA_FECHAMENTO (
  ID_FECHAMENTO INTEGER NOT NULL,
  REFERENCIA    VARCHAR(6),                            -- chosen: width
  DATAHORA      TIMESTAMP,
  ARQUIVO       VARCHAR(512),                          -- chosen: width
  CONSTRAINT PK_SISTEMA_FECHAMENTO PRIMARY KEY (ID_FECHAMENTO)
);
CREATE TABLE SISTEMA_FECHAMENTO_ARQUIVO (
  ID_FECHAMENTO INTEGER NOT NULL,
  ARQUIVO       VARCHAR(512) NOT NULL,                 -- chosen: width
  CONSTRAINT PK_SISTEMA_FECHAMENTO_ARQUIVO PRIMARY KEY (ID_FECHAMENTO, ARQUIVO) -- chosen: key
);
CREATE GENERATOR GEN_ID_FECHAMENTO;

-- ---------------------------------------------------------------------------------------
-- Backups

-- Backups configured in the product: TIPO 1 weekly (DIA 1 = Sunday .. 7 = Saturday),
-- 2 monthly (DIA = day of the month); HORA is hhmm.
CREATE TABLE CONFIG_BACKUP (
  ID_CONFIGBACKUP INTEGER NOT NULL,
  TIPO            SMALLINT,
  DIA             SMALLINT,
  HORA            CHAR(4),
  DADOS           SMALLINT,
  XML             SMALLINT,
  EMAIL           SMALLINT,
  EMAIL_ENDERECO  VARCHAR(128),
  EXTERNO         SMALLINT,
  EXTERNO_CAMINHO VARCHAR(128),
  CRIADO          TIMESTAMP,
  ALTERADO        TIMESTAMP,
  CONSTRAINT PK_CONFIG_BACKUP PRIMARY KEY (ID_CONFIGBACKUP)
);

-- One row per archive made; the follow-up rows (upload, mail, copy) refer to ID_BACKUP.
CREATE TABLE SYSTEM_BACKUP (
  ID_BACKUP  INTEGER NOT NULL,
  PATH       VARCHAR(512),
  CHECK_BASE SMALLINT,
  DATAHORA   TIMESTAMP,
  CONSTRAINT PK_SYSTEM_BACKUP PRIMARY KEY (ID_BACKUP)
);

-- The service's own tables beside SYSTEM_BACKUP, which the product's programs never read;
-- the service creates them in a database that lacks them (session/ServiceTables.cpp
-- holds the same statements). No foreign key: the product may delete its backup rows.
--
-- One row per archive made by the service: written when the archive is recorded (its
-- SHA-256, RESULTADO null: not verified yet), completed by the restore drill.
-- RESULTADO 1: every dump restored and opened; 0: the drill failed (MENSAGEM says why).
CREATE TABLE SYSTEM_BACKUP_VERIFICACAO (
  ID_BACKUP       INTEGER NOT NULL,
  ID_EQUIPAMENTO  INTEGER,
  ARQUIVO         VARCHAR(512),
  ARQUIVO_SHA256  VARCHAR(64),
  ENTRADAS_SHA256 VARCHAR(512),
  DATAHORA        TIMESTAMP,
  RESULTADO       SMALLINT,
  TENTATIVAS      SMALLINT DEFAULT 0 NOT NULL,
  TABELAS         INTEGER,
  REGISTROS       BIGINT,
  DURACAO_MS      INTEGER,
  MENSAGEM        VARCHAR(1000),
  CONSTRAINT PK_SYSTEM_BACKUP_VERIFICACAO PRIMARY KEY (ID_BACKUP)
);

-- The open incidents of the backup alerts, one row per computer and kind: a row with
-- FECHADO null is an incident whose mail went out (AVISADO) and whose recovery has not.
CREATE TABLE SYSTEM_BACKUP_ALERTA (
  ID_EQUIPAMENTO INTEGER NOT NULL,
  TIPO           VARCHAR(40) NOT NULL,
  ABERTO         TIMESTAMP NOT NULL,
  AVISADO        TIMESTAMP,
  FECHADO        TIMESTAMP,
  MENSAGEM       VARCHAR(1000),
  CONSTRAINT PK_SYSTEM_BACKUP_ALERTA PRIMARY KEY (ID_EQUIPAMENTO, TIPO)
);

-- ---------------------------------------------------------------------------------------
-- Mail

-- The shop's SMTP account is row 1.
CREATE TABLE CONFIG_MAIL (
  ID_CONFIGMAIL INTEGER NOT NULL,
  USERNAME      VARCHAR(256),
  FPASSWORD     VARCHAR(32),
  HOST          VARCHAR(32),
  PORT          SMALLINT,
  FROMMAIL      VARCHAR(64),
  FROMNAME      VARCHAR(64),
  SET_SSL       SMALLINT,
  SET_TLS       SMALLINT,
  READ_CONFIRM  SMALLINT,
  USARTHREAD    SMALLINT,
  IS_HTML       SMALLINT,
  SUBJECT       VARCHAR(256),
  ADDRESS_NFE   VARCHAR(64),
  ADDRESS_NFCE  VARCHAR(64),
  ADDRESS_NFSE  VARCHAR(64),
  ADDRESS_CTE   VARCHAR(64),
  ADDRESS_MDE   VARCHAR(64),
  ALTERADO      TIMESTAMP,
  CONSTRAINT PK_CONFIG_MAIL PRIMARY KEY (ID_CONFIGMAIL)
);

-- Stored messages; a row inserted without an identifier gets the next GEN_ID_EMAIL. The mail
-- module takes its identifier from the generator before its insert, in the same transaction.
CREATE TABLE EMAIL (
  ID_EMAIL INTEGER NOT NULL,
  DATAHORA TIMESTAMP,
  PARA     VARCHAR(128),
  CC       VARCHAR(512),
  CCO      VARCHAR(512),
  ASSUNTO  VARCHAR(128),
  TEXTO    VARCHAR(2048),
  ENVIADO  SMALLINT,
  CRIADO   TIMESTAMP,
  ALTERADO TIMESTAMP,
  CONSTRAINT PK_EMAIL PRIMARY KEY (ID_EMAIL)
);

-- Attachments of a message. No key of their own: until the message is stored, ID_EMAIL
-- holds the attachment's sequence number.
CREATE TABLE EMAIL_ANEXO (
  ID_EMAIL INTEGER,
  NOME     VARCHAR(128),
  ARQUIVO  VARCHAR(512),
  ENDERECO VARCHAR(2048),
  CRIADO   TIMESTAMP,
  ALTERADO TIMESTAMP
);
CREATE INDEX IX_EMAIL_ANEXO ON EMAIL_ANEXO (ID_EMAIL);

-- WhatsApp messages queued by the product; the service's task module looks for unsent ones.
CREATE TABLE WHATSAPP_MENSAGEM (
  ID_WHATSAPPMSG INTEGER NOT NULL,
  ID_CONFIGWHATS INTEGER,
  ID_EMITENTE    INTEGER,
  DATAHORA       TIMESTAMP,
  DE             VARCHAR(128),
  PARA           VARCHAR(128),
  TIPO           SMALLINT,                           -- 0 text, 1 file
  ENVIADO        SMALLINT DEFAULT 0,                 -- 1 once sent; a new message is pending
  DATAHORA_ENVIO TIMESTAMP,
  CRIADO         TIMESTAMP,
  ALTERADO       TIMESTAMP,
  CONSTRAINT PK_WHATSAPP_MENSAGEM PRIMARY KEY (ID_WHATSAPPMSG)
);

-- The messaging provider accounts; the first active one by identifier is the current one.
-- API is the provider's number (as API_REQUISICAO.API); TOKEN its key.
CREATE GENERATOR GEN_ID_CONFIGWHATS;
CREATE TABLE WHATSAPP_CONFIG (
  ID_CONFIGWHATS INTEGER NOT NULL,
  ID_EMITENTE    INTEGER,
  API            INTEGER,
  TOKEN          VARCHAR(128),
  FONE           VARCHAR(128),
  NOME           VARCHAR(128),
  ATIVO          SMALLINT,                           -- 1 active
  CRIADO         TIMESTAMP,
  ALTERADO       TIMESTAMP,
  CONSTRAINT PK_WHATSAPP_CONFIG PRIMARY KEY (ID_CONFIGWHATS)
);

-- The text of a text message (TIPO 0), one per message.
CREATE TABLE WHATSAPP_TEXTO (
  ID_WHATSAPPMSG INTEGER NOT NULL,
  TEXTO          BLOB SUB_TYPE TEXT,
  CRIADO         TIMESTAMP,
  ALTERADO       TIMESTAMP,
  CONSTRAINT PK_WHATSAPP_TEXTO PRIMARY KEY (ID_WHATSAPPMSG) -- chosen: key
);

-- The file of a file message (TIPO 1), one per message: its description and path.
CREATE TABLE WHATSAPP_ARQUIVO (
  ID_WHATSAPPMSG INTEGER NOT NULL,
  NOME           VARCHAR(128),
  TIPO           VARCHAR(128),                       -- always '1'
  ARQUIVO        VARCHAR(1024),
  CRIADO         TIMESTAMP,
  ALTERADO       TIMESTAMP,
  CONSTRAINT PK_WHATSAPP_ARQUIVO PRIMARY KEY (ID_WHATSAPPMSG) -- chosen: key
);

-- ---------------------------------------------------------------------------------------
-- Company, people and operations

-- Municipalities by IBGE code.
CREATE TABLE CIDADES (
  CMUN INTEGER NOT NULL,                               -- chosen: type
  CUF  INTEGER,                                        -- chosen: type
  UF   VARCHAR(2),
  CONSTRAINT PK_CIDADES PRIMARY KEY (CMUN)
);

-- People: the company (person 1), users, customers.
CREATE TABLE PESSOAS (
  ID_PESSOA INTEGER NOT NULL,
  CNPJCPF   VARCHAR(18),
  IE        VARCHAR(18),
  XNOME     VARCHAR(64),
  XFANT     VARCHAR(64),
  CRT       INTEGER,                                   -- chosen: type
  CMUN      INTEGER,                                   -- chosen: type, as CIDADES.CMUN
  CONSTRAINT PK_PESSOAS PRIMARY KEY (ID_PESSOA)
);

-- A person's registration at the maker's web service.
CREATE TABLE PESSOA_REGISTRO (
  ID_PESSOA  INTEGER NOT NULL,
  IDW_PESSOA VARCHAR(64),
  CONSTRAINT PK_PESSOA_REGISTRO PRIMARY KEY (ID_PESSOA)
);

-- A person's e-mail addresses; the company's first one receives the mailed backups. The
-- service names no key or order of its own here: "first" is the first row read.
CREATE TABLE PESSOA_EMAILS (
  ID_PESSOA   INTEGER NOT NULL,
  EMAIL       VARCHAR(128)                             -- chosen: width
);
CREATE INDEX IX_PESSOA_EMAILS ON PESSOA_EMAILS (ID_PESSOA);

-- A person's telephones. TIPOF: 0 fixed .. 4 other, -1 any; FUNCAO holds three-digit
-- function codes matched with LIKE.
CREATE TABLE PESSOA_FONES (
  ID_PESFONE INTEGER NOT NULL,
  ID_PESSOA  INTEGER NOT NULL,
  TIPOF      SMALLINT,                                 -- chosen: type
  FUNCAO     VARCHAR(64),                              -- chosen: type and width
  REFERENCIA VARCHAR(64),                              -- chosen: type and width
  NUMERO     VARCHAR(20),                              -- chosen: type and width
  ORDEM      SMALLINT,                                 -- chosen: type
  CONSTRAINT PK_PESSOA_FONES PRIMARY KEY (ID_PESFONE)
);
CREATE INDEX IX_PESSOA_FONES ON PESSOA_FONES (ID_PESSOA);

-- The digits of a text in order ('(11) 98765-4321' gives '11987654321'); NULL stays NULL.
-- Telephone numbers are compared and sent by their digits.
SET TERM ^ ;

CREATE FUNCTION ONLYNUMBER (TEXTO VARCHAR(1024)) RETURNS VARCHAR(1024) AS
DECLARE VARIABLE I INTEGER = 1;
DECLARE VARIABLE C CHAR(1);
DECLARE VARIABLE DIGITOS VARCHAR(1024) = '';
BEGIN
  IF (TEXTO IS NULL) THEN RETURN NULL;
  WHILE (I <= CHAR_LENGTH(TEXTO)) DO
  BEGIN
    C = SUBSTRING(TEXTO FROM I FOR 1);
    IF (POSITION(C IN '0123456789') > 0) THEN DIGITOS = DIGITOS || C;
    I = I + 1;
  END
  RETURN DIGITOS;
END^

SET TERM ; ^

-- Issuing companies (the people that issue fiscal documents).
CREATE TABLE EMITENTES (
  ID_PESSOA INTEGER NOT NULL,
  LOGO_NFE  BLOB SUB_TYPE BINARY,                      -- the printed invoices' logo image
  CONSTRAINT PK_EMITENTES PRIMARY KEY (ID_PESSOA)
);

-- Users of the product's programs; a user is a person.
CREATE TABLE USUARIOS (
  ID_PESSOA INTEGER NOT NULL,
  CONSTRAINT PK_USUARIOS PRIMARY KEY (ID_PESSOA)
);

-- The accountant (ID_PESSOA) of a company (ID_CONTRIBUINTE); the monthly closing mails
-- person 1's accountant.
CREATE TABLE CONTABILIDADE (
  ID_CONTRIBUINTE INTEGER NOT NULL,
  ID_PESSOA       INTEGER NOT NULL,
  CONSTRAINT PK_CONTABILIDADE PRIMARY KEY (ID_CONTRIBUINTE) -- chosen: one accountant per company
);

-- Sales and other operations: who issued, who sold, with whom.
CREATE TABLE OPERACAO (
  ID_OPERACAO     INTEGER NOT NULL,
  ID_EMITENTE     INTEGER,
  ID_USUARIO      INTEGER,
  ID_PARTICIPANTE INTEGER,
  CONSTRAINT PK_OPERACAO PRIMARY KEY (ID_OPERACAO)
);

-- The counterpart of an operation that has no person record.
CREATE TABLE OPERACAO_PARTICIPANTE (
  ID_OPERACAO INTEGER NOT NULL,
  FONE        VARCHAR(20),                             -- chosen: type and width
  CONSTRAINT PK_OPERACAO_PARTICIPANTE PRIMARY KEY (ID_OPERACAO)
);

-- ---------------------------------------------------------------------------------------
-- Notifications: the shop's configuration per motive and channel, the notifications made
-- from business events, their links, and the data their message templates are filled
-- with. Identifiers are taken from the generators before the inserts; a row inserted with
-- a NULL or negative identifier gets the generator's next value (triggers below).
-- MOTIVO: 0 none .. 20 optical service order delivered; TIPO (channel): 0 none, 1 notice,
-- 2 e-mail, 3 WhatsApp, 4 push; ACAO: 0 none, 1 store, 2 edit, 3 send.

CREATE GENERATOR GEN_ID_CONFIGNOTIF;
CREATE GENERATOR GEN_ID_CONFIGNOTMSG;                  -- chosen: templates' generator
CREATE GENERATOR GEN_ID_NOTIFICACAO;

-- One row per configured motive and channel (and recipient group, by its parameter).
CREATE TABLE CONFIG_NOTIFICACAO (
  ID_CONFIGNOTIF INTEGER NOT NULL,
  MOTIVO         SMALLINT,
  TIPO           SMALLINT,
  ACAO           SMALLINT,
  AGENDAR        SMALLINT,
  CRIADO         TIMESTAMP,
  ALTERADO       TIMESTAMP,
  CONSTRAINT PK_CONFIG_NOTIFICACAO PRIMARY KEY (ID_CONFIGNOTIF)
);
CREATE INDEX IX_CONFIG_NOTIFICACAO_MOTIVO ON CONFIG_NOTIFICACAO (MOTIVO, TIPO);

-- Named values of a configuration row: "EMPRESA", "PESSOA", "USUARIO", "VENDEDOR" (1 =
-- notify that group) and "ID_CONFIGNOTMSG" (the template), in VINTEGER.
CREATE TABLE CONFIG_NOTIFICACAO_PARAMETRO (
  ID_CONFIGNOTIF INTEGER NOT NULL,
  PARAMETRO      VARCHAR(128) NOT NULL,
  VSTRING        VARCHAR(256),
  VINTEGER       INTEGER,
  VFLOAT         DECIMAL(18,4),                        -- chosen: scale
  VDATE          DATE,
  VTIME          TIME,
  VDATETIME      TIMESTAMP,
  CONSTRAINT PK_CONFIG_NOTIFICACAO_PARAMETRO PRIMARY KEY (ID_CONFIGNOTIF, PARAMETRO) -- chosen: key
);

-- Subject and message template per motive and channel; "[COLUMN]" in MENSAGEM takes that
-- column of the motive's data source.
CREATE TABLE CONFIG_NOTIFICACAO_MENSAGEM (
  ID_CONFIGNOTMSG INTEGER NOT NULL,
  MOTIVO          SMALLINT,
  TIPO            SMALLINT,
  ASSUNTO         VARCHAR(128),
  MENSAGEM        VARCHAR(1024),
  CRIADO          TIMESTAMP,
  ALTERADO        TIMESTAMP,
  CONSTRAINT PK_CONFIG_NOTIFICACAO_MENSAGEM PRIMARY KEY (ID_CONFIGNOTMSG)
);

-- One notification of one channel; DATAHORA is the moment it was recorded.
CREATE TABLE NOTIFICACAO (
  ID_NOTIFICACAO BIGINT NOT NULL,
  TIPO           SMALLINT,
  MOTIVO         SMALLINT,
  ACAO           SMALLINT,
  DATAHORA       TIMESTAMP,
  EXECUCAO       TIMESTAMP,
  CRIADO         TIMESTAMP,
  ALTERADO       TIMESTAMP,
  CONSTRAINT PK_NOTIFICACAO PRIMARY KEY (ID_NOTIFICACAO)
);

-- The record a notification is about: REGISTRO names its kind ("ID_OPERACAO").
CREATE TABLE NOTIFICACAO_REGISTRO (
  ID_NOTIFICACAO BIGINT NOT NULL,
  REGISTRO       VARCHAR(64) NOT NULL,
  IDENTIFICADOR  INTEGER,
  CONSTRAINT PK_NOTIFICACAO_REGISTRO PRIMARY KEY (ID_NOTIFICACAO, REGISTRO) -- chosen: key
);

CREATE TABLE NOTIFICACAO_AVISO (
  ID_NOTIFICACAO BIGINT NOT NULL,
  ID_AVISO       BIGINT NOT NULL,
  CONSTRAINT PK_NOTIFICACAO_AVISO PRIMARY KEY (ID_NOTIFICACAO, ID_AVISO) -- chosen: key
);

CREATE TABLE NOTIFICACAO_EMAIL (
  ID_NOTIFICACAO BIGINT NOT NULL,
  ID_EMAIL       INTEGER NOT NULL,
  CONSTRAINT PK_NOTIFICACAO_EMAIL PRIMARY KEY (ID_NOTIFICACAO, ID_EMAIL) -- chosen: key
);

-- The WhatsApp notification's text and number, and the stored message once registered.
CREATE TABLE NOTIFICACAO_WHATSAPP (
  ID_NOTIFICACAO BIGINT NOT NULL,
  ID_WHATSAPPMSG INTEGER,
  MENSAGEM       BLOB SUB_TYPE TEXT,
  PARA           VARCHAR(128),
  CONSTRAINT PK_NOTIFICACAO_WHATSAPP PRIMARY KEY (ID_NOTIFICACAO) -- chosen: one per notification
);

-- The product's record of an operation being viewed, printed, mailed or sent; read only
-- as a message data source, by operation.
CREATE TABLE OPERACAO_EXECUCAO (
  ID_OPERACAO     INTEGER NOT NULL
);
CREATE INDEX IX_OPERACAO_EXECUCAO ON OPERACAO_EXECUCAO (ID_OPERACAO);

-- The product's grids of operations, in a minimal form that carries what a template may
-- name: the operation, the registered participant's name and the issuing company's trade
-- name, from the tables' named columns. All chosen.
CREATE VIEW VIEW_GRID_ESTOQUE_OPERACOES (ID_OPERACAO, ID_PARTICIPANTE, XNOME, EMITENTE) AS
SELECT op.ID_OPERACAO, op.ID_PARTICIPANTE, pes.XNOME, emi.XFANT
FROM OPERACAO op
LEFT JOIN PESSOAS pes ON pes.ID_PESSOA = op.ID_PARTICIPANTE
LEFT JOIN PESSOAS emi ON emi.ID_PESSOA = op.ID_EMITENTE;

CREATE VIEW VIEW_GRID_VENDA_PEDIDOS (ID_OPERACAO, ID_PARTICIPANTE, XNOME, EMITENTE) AS
SELECT ID_OPERACAO, ID_PARTICIPANTE, XNOME, EMITENTE FROM VIEW_GRID_ESTOQUE_OPERACOES;

CREATE VIEW VIEW_GRID_SERVICO_ORDENS (ID_OPERACAO, ID_PARTICIPANTE, XNOME, EMITENTE) AS
SELECT ID_OPERACAO, ID_PARTICIPANTE, XNOME, EMITENTE FROM VIEW_GRID_ESTOQUE_OPERACOES;

CREATE VIEW VIEW_GRID_VENDA_CONSIGNADOS (ID_OPERACAO, ID_PARTICIPANTE, XNOME, EMITENTE) AS
SELECT ID_OPERACAO, ID_PARTICIPANTE, XNOME, EMITENTE FROM VIEW_GRID_ESTOQUE_OPERACOES;

CREATE VIEW VIEW_GRID_SERVICO_ORDENS_OTICA (ID_OPERACAO, ID_PARTICIPANTE, XNOME, EMITENTE) AS
SELECT ID_OPERACAO, ID_PARTICIPANTE, XNOME, EMITENTE FROM VIEW_GRID_ESTOQUE_OPERACOES;

SET TERM ^ ;

CREATE TRIGGER CONFIG_NOTIFICACAO_BIU FOR CONFIG_NOTIFICACAO ACTIVE BEFORE INSERT OR UPDATE
POSITION 0 AS
BEGIN
  IF (INSERTING) THEN
  BEGIN
    IF (NEW.ID_CONFIGNOTIF IS NULL OR NEW.ID_CONFIGNOTIF < 0) THEN
      NEW.ID_CONFIGNOTIF = NEXT VALUE FOR GEN_ID_CONFIGNOTIF;
    NEW.CRIADO = COALESCE(NEW.CRIADO, CURRENT_TIMESTAMP);
  END
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER CONFIG_NOTIFICACAO_MENSAGEM_BIU FOR CONFIG_NOTIFICACAO_MENSAGEM ACTIVE
BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
  IF (INSERTING) THEN
  BEGIN
    IF (NEW.ID_CONFIGNOTMSG IS NULL OR NEW.ID_CONFIGNOTMSG < 0) THEN
      NEW.ID_CONFIGNOTMSG = NEXT VALUE FOR GEN_ID_CONFIGNOTMSG;
    NEW.CRIADO = COALESCE(NEW.CRIADO, CURRENT_TIMESTAMP);
  END
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER NOTIFICACAO_BIU FOR NOTIFICACAO ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
  IF (INSERTING) THEN
  BEGIN
    IF (NEW.ID_NOTIFICACAO IS NULL OR NEW.ID_NOTIFICACAO < 0) THEN
      NEW.ID_NOTIFICACAO = NEXT VALUE FOR GEN_ID_NOTIFICACAO;
    NEW.CRIADO = COALESCE(NEW.CRIADO, CURRENT_TIMESTAMP);
  END
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

SET TERM ; ^

-- ---------------------------------------------------------------------------------------
-- Fiscal documents: the product's electronic invoices (NFe, model 55), consumer invoices
-- (NFCe, model 65) with their events, and purchase invoices. Their XML files are kept in
-- the XML database under the access key (CHAVE: 44 digits). Status codes: 100 and 150
-- authorised, 101 and 151 cancelled, 102 number voided. The product writes these rows; the
-- service reads them. Columns beyond the service's needs are left out.

CREATE TABLE NFE (
  ID_NFE      INTEGER NOT NULL,
  ID_OPERACAO INTEGER,
  DATAHORA    TIMESTAMP,
  CHAVE       VARCHAR(44),
  NF_STATUS   INTEGER,                                 -- chosen: type
  CONSTRAINT PK_NFE PRIMARY KEY (ID_NFE)
);
CREATE INDEX IX_NFE_DATAHORA ON NFE (DATAHORA);

CREATE TABLE NFCE (
  ID_NFCE       INTEGER NOT NULL,
  ID_OPERACAO   INTEGER,
  NUMERO        INTEGER,
  DATAHORA      TIMESTAMP,
  CHAVE         VARCHAR(44),
  ID_STATUSNFCE INTEGER,                               -- chosen: type
  CONSTRAINT PK_NFCE PRIMARY KEY (ID_NFCE)
);
CREATE INDEX IX_NFCE_DATAHORA ON NFCE (DATAHORA);

-- Events of a consumer invoice: TP_EVENTO "110111" cancellation, "102" number voiding.
-- ID_ARQUIVO names the event's XML in the XML database; CONFIRMADO 1 once the tax
-- authority registered it.
CREATE TABLE NFCE_EVENTO (
  ID_NFCE       INTEGER,
  TP_EVENTO     VARCHAR(6),
  DATAHORA      TIMESTAMP,
  CONFIRMADO    SMALLINT,
  ID_ARQUIVO    VARCHAR(64)                            -- chosen: width
);
CREATE INDEX IX_NFCE_EVENTO_NFCE ON NFCE_EVENTO (ID_NFCE);

-- Purchase invoices; NF_CHAVE is the access key the DFe distribution matches.
CREATE TABLE NFCOMPRA (
  ID_NFCOMPRA INTEGER NOT NULL,
  ID_OPERACAO INTEGER,
  NF_CHAVE    VARCHAR(44),                             -- chosen: width
  CONSTRAINT PK_NFCOMPRA PRIMARY KEY (ID_NFCOMPRA)
);

-- The issuer's digital certificate: TIPO 1 keeps the PFX file in ARQUIVO_PFX with its
-- password SENHA; any other TIPO names a certificate of the Windows store by NUMERO_SERIE.
-- The *LIB and SSLTYPE columns are the fiscal components' library choices (ordinals).
CREATE TABLE CONFIG_CERTIFICADO (
  ID_EMITENTE   INTEGER NOT NULL,
  TIPO          SMALLINT,                              -- chosen: type
  ARQUIVO_PFX   BLOB SUB_TYPE BINARY,
  NUMERO_SERIE  VARCHAR(64),                           -- chosen: width
  SENHA         VARCHAR(64),                           -- chosen: width
  SSLLIB        SMALLINT,                              -- chosen: type
  CRYPTLIB      SMALLINT,                              -- chosen: type
  HTTPLIB       SMALLINT,                              -- chosen: type
  SSLXMLSIGNLIB SMALLINT,                              -- chosen: type
  SSLTYPE       SMALLINT,                              -- chosen: type
  CONSTRAINT PK_CONFIG_CERTIFICADO PRIMARY KEY (ID_EMITENTE)
);

-- The consumer invoices' settings (row 1): the consumer security code CSC with its
-- identifier IDCSC, and the environment (0 production / 1 homologation).
CREATE TABLE CONFIG_NFCE (
  ID_CONFIGNFCE INTEGER NOT NULL,
  IDCSC         VARCHAR(6),                            -- chosen: type and width
  CSC           VARCHAR(36),                           -- chosen: width
  AMBIENTE      SMALLINT,                              -- chosen: type
  CONSTRAINT PK_CONFIG_NFCE PRIMARY KEY (ID_CONFIGNFCE)
);

-- A person as the issuer of fiscal documents: name and state.
CREATE VIEW VIEW_DADOS_PESSOA_NF (ID_PESSOA, XNOME, UF) AS
SELECT p.ID_PESSOA, p.XNOME, c.UF
FROM PESSOAS p
LEFT JOIN CIDADES c ON c.CMUN = p.CMUN;

-- ---------------------------------------------------------------------------------------
-- DFe distribution: the documents addressed to the company that the national distribution
-- service returned (invoice summaries and full invoices by access key, and their events),
-- and one row per query made. NSU values are up to 15 digits; keys are 44 digits.

CREATE GENERATOR GEN_ID_DFECONSULTA;
CREATE GENERATOR GEN_ID_NFCMANIFESTO;                  -- chosen: name
CREATE GENERATOR GEN_ID_NFCMANIFESTOEVENTO;            -- chosen: name

-- One query: TIPO 0 by last NSU (the daily run); the second form's queries also keep the
-- answer's status, reason and error (the key or NSU asked for has no column named).
CREATE TABLE DFE_CONSULTA (
  ID_DFECONSULTA INTEGER NOT NULL,
  DATAHORA       TIMESTAMP,
  TIPO           SMALLINT,                             -- chosen: type
  ID_EMITENTE    INTEGER,
  CUF            SMALLINT,                             -- chosen: type
  CNPJ           VARCHAR(14),                          -- chosen: width
  NSU_ULTIMO     BIGINT,                               -- chosen: type
  NSU_MAXIMO     BIGINT,                               -- chosen: type
  RETORNO_COD    VARCHAR(3),                           -- chosen: width
  RETORNO_TXT    VARCHAR(255),                         -- chosen: width
  RETORNO_ERRO   VARCHAR(1024),                        -- chosen: width
  CONSTRAINT PK_DFE_CONSULTA PRIMARY KEY (ID_DFECONSULTA)
);

-- One row per invoice key addressed to the company. XML is 1 once the full invoice is in
-- the XML archive; ID_NFCOMPRA the purchase invoice already registered with the key.
CREATE TABLE NFCOMPRA_MANIFESTO (
  ID_NFCMANIFESTO INTEGER NOT NULL,
  ID_EMITENTE     INTEGER,
  NF_CHAVE        VARCHAR(44) NOT NULL,                -- chosen: width, required
  NF_SERIE        INTEGER,                             -- chosen: type
  NF_NUMERO       INTEGER,                             -- chosen: type
  EMIT_CNPJ       VARCHAR(14),                         -- chosen: width
  EMIT_NOME       VARCHAR(60),                         -- chosen: width
  EMIT_IEST       VARCHAR(20),                         -- chosen: width
  NF_TIPO         SMALLINT,                            -- chosen: type
  NF_NSU          BIGINT,                              -- chosen: type
  DT_EMISSAO      DATE,
  HR_EMISSAO      TIME,
  VL_TOTAL        NUMERIC(15,2),                       -- chosen: type
  TP_SITUACAO     VARCHAR(2),                          -- chosen: width
  DH_INCLUSAO     TIMESTAMP,
  ID_NFCOMPRA     INTEGER,
  XML             SMALLINT,                            -- chosen: type
  CONSTRAINT PK_NFCOMPRA_MANIFESTO PRIMARY KEY (ID_NFCMANIFESTO),
  CONSTRAINT UK_NFCOMPRA_MANIFESTO_CHAVE UNIQUE (NF_CHAVE) -- chosen: one row per key
);

-- One row per event returned (events are appended, never merged).
CREATE TABLE NFCOMPRA_MANIFESTO_EVENTO (
  ID_NFCMANIFESTOEVENTO INTEGER NOT NULL,
  CD_ORGAO              SMALLINT,                      -- chosen: type
  CNPJCPF               VARCHAR(14),                   -- chosen: width
  NF_CHAVE              VARCHAR(44),                   -- chosen: width
  DH_EVENTO             TIMESTAMP,
  TP_EVENTO             VARCHAR(6),                    -- chosen: width
  DS_EVENTO             VARCHAR(60),                   -- chosen: width
  NR_SEQUENCIA          SMALLINT,                      -- chosen: type
  DH_REGISTRO           TIMESTAMP,
  EVENTO_PROTOCOLO      VARCHAR(15),                   -- chosen: width
  EVENTO_XML            BLOB SUB_TYPE TEXT,
  ID_NFCMANIFESTO       INTEGER,
  CONSTRAINT PK_NFCOMPRA_MANIFESTO_EVENTO PRIMARY KEY (ID_NFCMANIFESTOEVENTO)
);
CREATE INDEX IX_NFCMANIFESTO_EVENTO_CHAVE ON NFCOMPRA_MANIFESTO_EVENTO (NF_CHAVE);

SET TERM ^ ;

CREATE TRIGGER NFCOMPRA_MANIFESTO_BI FOR NFCOMPRA_MANIFESTO ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID_NFCMANIFESTO IS NULL OR NEW.ID_NFCMANIFESTO < 0) THEN
    NEW.ID_NFCMANIFESTO = NEXT VALUE FOR GEN_ID_NFCMANIFESTO;
END^

CREATE TRIGGER NFCOMPRA_MANIFESTO_EVENTO_BI FOR NFCOMPRA_MANIFESTO_EVENTO ACTIVE BEFORE INSERT
POSITION 0 AS
BEGIN
  IF (NEW.ID_NFCMANIFESTOEVENTO IS NULL OR NEW.ID_NFCMANIFESTOEVENTO < 0) THEN
    NEW.ID_NFCMANIFESTOEVENTO = NEXT VALUE FOR GEN_ID_NFCMANIFESTOEVENTO;
END^

SET TERM ; ^

-- ---------------------------------------------------------------------------------------
-- Requests to outside web services, kept so that each call can be traced afterwards.
-- Identifiers come from GEN_ID_WEBREQUISICAO (the maker's web API) and
-- GEN_ID_APIREQUISICAO (any other service), taken before the inserts.

-- A request to the maker's web API. METODO: the method number the caller gave (the
-- request is always a POST).
CREATE TABLE WEB_REQUISICAO (
  ID_WEBREQUISICAO INTEGER NOT NULL,
  METODO           SMALLINT,
  URL              VARCHAR(1024),                      -- chosen
  CONSTRAINT PK_WEB_REQUISICAO PRIMARY KEY (ID_WEBREQUISICAO)
);

-- The request's envelope, with its identifier.
CREATE TABLE WEB_REQUISICAO_CONTEUDO (
  ID_WEBREQUISICAO INTEGER NOT NULL,
  CONTEUDO         BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_WEB_REQUISICAO_CONTEUDO PRIMARY KEY (ID_WEBREQUISICAO)
);

-- The answer: the server's identifier of the request and the HTTP status.
CREATE TABLE WEB_RESPOSTA (
  ID_WEBREQUISICAO INTEGER NOT NULL,
  IDW_RESPOSTA     INTEGER,
  CODIGO           VARCHAR(8),                         -- chosen
  RESPOSTA         VARCHAR(512),                       -- chosen
  CONSTRAINT PK_WEB_RESPOSTA PRIMARY KEY (ID_WEBREQUISICAO)
);

-- The answer's body.
CREATE TABLE WEB_RESPOSTA_CONTEUDO (
  ID_WEBREQUISICAO INTEGER NOT NULL,
  CONTEUDO         BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_WEB_RESPOSTA_CONTEUDO PRIMARY KEY (ID_WEBREQUISICAO)
);

-- A request to another service. API: 0 none, 1 Tirsel, 2 ConnectZap, 3 WhatsGW, 4 Google
-- FCM, 5 ReceitaWS. METODO: 0 HEAD, 1 GET, 2 POST, 3 OPTIONS, 4 TRACE, 5 PUT, 6 DELETE,
-- 7 CONNECT, 8 PATCH.
CREATE TABLE API_REQUISICAO (
  ID_APIREQUISICAO INTEGER NOT NULL,
  API              SMALLINT,
  METODO           SMALLINT,
  URL              VARCHAR(1024),                      -- chosen
  CONSTRAINT PK_API_REQUISICAO PRIMARY KEY (ID_APIREQUISICAO)
);

-- The request's body, when it had one.
CREATE TABLE API_REQUISICAO_CORPO (
  ID_APIREQUISICAO INTEGER NOT NULL,
  TXT              BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_API_REQUISICAO_CORPO PRIMARY KEY (ID_APIREQUISICAO)
);

-- A 2xx answer: HTTP status and, when kept and not blank, its body.
CREATE TABLE API_REQUISICAO_RESPOSTA (
  ID_APIREQUISICAO INTEGER NOT NULL,
  CODIGO           VARCHAR(8),                         -- chosen
  RESPOSTA         VARCHAR(512),                       -- chosen
  CORPOTXT         BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_API_REQUISICAO_RESPOSTA PRIMARY KEY (ID_APIREQUISICAO)
);

-- ---------------------------------------------------------------------------------------
-- Identifiers and CRIADO/ALTERADO kept by the database. A row inserted with a NULL or
-- negative identifier (the service sends -1 or names none) gets the generator's next value.

SET TERM ^ ;

CREATE TRIGGER TAREFA_BI FOR TAREFA ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID_TAREFA IS NULL OR NEW.ID_TAREFA < 0) THEN
    NEW.ID_TAREFA = NEXT VALUE FOR GEN_ID_TAREFA;
END^

CREATE TRIGGER CONFIG_PARAMETRO_BI FOR CONFIG_PARAMETRO ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID_PARAMETRO IS NULL OR NEW.ID_PARAMETRO < 0) THEN
    NEW.ID_PARAMETRO = NEXT VALUE FOR GEN_ID_PARAMETRO;
END^

CREATE TRIGGER MODULO_PARAMETRO_BIU FOR MODULO_PARAMETRO ACTIVE BEFORE INSERT OR UPDATE
POSITION 0 AS
BEGIN
  IF (INSERTING) THEN
  BEGIN
    IF (NEW.ID_MODPARAMETRO IS NULL OR NEW.ID_MODPARAMETRO < 0) THEN
      NEW.ID_MODPARAMETRO = NEXT VALUE FOR GEN_ID_MODPARAMETRO;
    NEW.CRIADO = COALESCE(NEW.CRIADO, CURRENT_TIMESTAMP);
  END
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER EMAIL_BIU FOR EMAIL ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
  IF (INSERTING) THEN
  BEGIN
    IF (NEW.ID_EMAIL IS NULL OR NEW.ID_EMAIL < 0) THEN
      NEW.ID_EMAIL = NEXT VALUE FOR GEN_ID_EMAIL;
    NEW.CRIADO = COALESCE(NEW.CRIADO, CURRENT_TIMESTAMP);
  END
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER EMAIL_ANEXO_BIU FOR EMAIL_ANEXO ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
  IF (INSERTING) THEN NEW.CRIADO = COALESCE(NEW.CRIADO, CURRENT_TIMESTAMP);
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER TAREFA_AGEND_PARAMETRO_BIU FOR TAREFA_AGENDAMENTO_PARAMETRO ACTIVE
BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
  IF (INSERTING) THEN NEW.CRIADO = COALESCE(NEW.CRIADO, CURRENT_TIMESTAMP);
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER CONFIG_EQUIPAMENTO_BIU FOR CONFIG_EQUIPAMENTO ACTIVE BEFORE INSERT OR UPDATE
POSITION 0 AS
BEGIN
  IF (INSERTING) THEN NEW.CRIADO = COALESCE(NEW.CRIADO, CURRENT_TIMESTAMP);
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER CONFIG_EQUIPAMENTO_PC_BIU FOR CONFIG_EQUIPAMENTO_PC ACTIVE
BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
  IF (INSERTING) THEN NEW.CRIADO = COALESCE(NEW.CRIADO, CURRENT_TIMESTAMP);
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER CONFIG_BACKUP_BIU FOR CONFIG_BACKUP ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
  IF (INSERTING) THEN NEW.CRIADO = COALESCE(NEW.CRIADO, CURRENT_TIMESTAMP);
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER CONFIG_MAIL_BIU FOR CONFIG_MAIL ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER WHATSAPP_MENSAGEM_BIU FOR WHATSAPP_MENSAGEM ACTIVE BEFORE INSERT OR UPDATE
POSITION 0 AS
BEGIN
  IF (INSERTING) THEN NEW.CRIADO = COALESCE(NEW.CRIADO, CURRENT_TIMESTAMP);
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER WHATSAPP_CONFIG_BIU FOR WHATSAPP_CONFIG ACTIVE BEFORE INSERT OR UPDATE
POSITION 0 AS
BEGIN
  IF (INSERTING) THEN
  BEGIN
    IF (NEW.ID_CONFIGWHATS IS NULL OR NEW.ID_CONFIGWHATS < 0) THEN
      NEW.ID_CONFIGWHATS = NEXT VALUE FOR GEN_ID_CONFIGWHATS;
    NEW.CRIADO = COALESCE(NEW.CRIADO, CURRENT_TIMESTAMP);
  END
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER WHATSAPP_TEXTO_BIU FOR WHATSAPP_TEXTO ACTIVE BEFORE INSERT OR UPDATE
POSITION 0 AS
BEGIN
  IF (INSERTING) THEN NEW.CRIADO = COALESCE(NEW.CRIADO, CURRENT_TIMESTAMP);
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER WHATSAPP_ARQUIVO_BIU FOR WHATSAPP_ARQUIVO ACTIVE BEFORE INSERT OR UPDATE
POSITION 0 AS
BEGIN
  IF (INSERTING) THEN NEW.CRIADO = COALESCE(NEW.CRIADO, CURRENT_TIMESTAMP);
  NEW.ALTERADO = CURRENT_TIMESTAMP;
END^

SET TERM ; ^
