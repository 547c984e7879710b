-- The ONE database (ONE.FDB): the telephone numbers the messaging commands check for
-- WhatsApp, and when each was last checked. The number check reads the distinct numbers,
-- reduced to digits, that have no check or whose latest check is more than 30 days old.
--
-- Load into an empty database created with SQL dialect 3 and default character set
-- WIN1252; this file is UTF-8 text, so run it over a UTF8 connection. Where the commands
-- do not say a column's type, the comment "chosen:" gives the choice made here.

CREATE GENERATOR GEN_ID_TELEFONE;
CREATE GENERATOR GEN_ID_TELEFONE_VERIFICACAO;

-- The numbers as the product's programs recorded them, punctuation and all.
CREATE TABLE TELEFONE (
  ID_TELEFONE INTEGER NOT NULL,
  TELEFONE    VARCHAR(32) NOT NULL,      -- chosen: width (country, area code, punctuation)
  CRIADO      TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_TELEFONE PRIMARY KEY (ID_TELEFONE)
);

-- One row per check of a number, which it names by its digits alone (chosen: the link,
-- since the provider answers with the digits it was sent).
CREATE TABLE TELEFONE_VERIFICACAO (
  ID_TELEFONE_VERIFICACAO INTEGER NOT NULL,
  TELEFONE                VARCHAR(32) NOT NULL,
  DATAHORA                TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  CONSTRAINT PK_TELEFONE_VERIFICACAO PRIMARY KEY (ID_TELEFONE_VERIFICACAO)
);
CREATE INDEX IX_TELEFONE_VERIFICACAO_FONE ON TELEFONE_VERIFICACAO (TELEFONE, DATAHORA);

SET TERM ^ ;

CREATE TRIGGER TELEFONE_BI FOR TELEFONE ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID_TELEFONE IS NULL OR NEW.ID_TELEFONE < 0) THEN
    NEW.ID_TELEFONE = NEXT VALUE FOR GEN_ID_TELEFONE;
END^

CREATE TRIGGER TELEFONE_VERIFICACAO_BI FOR TELEFONE_VERIFICACAO ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID_TELEFONE_VERIFICACAO IS NULL OR NEW.ID_TELEFONE_VERIFICACAO < 0) THEN
    NEW.ID_TELEFONE_VERIFICACAO = NEXT VALUE FOR GEN_ID_TELEFONE_VERIFICACAO;
END^

SET TERM ; ^
