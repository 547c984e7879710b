-- The ONE database (ONE.FDB): the telephone numbers the messaging commands check for
-- WhatsApp, and when each was last checked. The number check reads the distinct numbers,
-- reduced to digits, that have no check or whose latest check is more than 30 days old.
-- The commands name no key, generator or order in these tables, so none is declared.
--
-- Load into an empty database created with SQL dialect 3 and default character set
-- WIN1252; this file is UTF-8 text, so run it over a UTF8 connection. Where the commands
-- do not say a column's type, the comment "chosen:" gives the choice made here.

-- The numbers as the product's programs recorded them, punctuation and all.
CREATE TABLE TELEFONE (
  TELEFONE VARCHAR(32) NOT NULL          -- chosen: name and width (country, area code, punctuation)
);

-- One row per check of a number, which it names by its digits alone (chosen: the link,
-- since the provider answers with the digits it was sent).
CREATE TABLE TELEFONE_VERIFICACAO (
  TELEFONE VARCHAR(32) NOT NULL,
  DATAHORA TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL
);
CREATE INDEX IX_TELEFONE_VERIFICACAO_FONE ON TELEFONE_VERIFICACAO (TELEFONE, DATAHORA);
