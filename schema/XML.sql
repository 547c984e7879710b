-- The XML database (XML.FDB): the archive of fiscal XML documents, one row per access key.
-- The backup service only dumps and restores this database; the fiscal module stores and
-- reads documents with UPDATE OR INSERT ... MATCHING (CHAVE).
--
-- Load into an empty database created with SQL dialect 3 and default character set WIN1252.

CREATE TABLE XML (
  CHAVE   VARCHAR(64) NOT NULL,   -- chosen: width (44-digit access keys, longer event ids)
  ARQUIVO BLOB SUB_TYPE BINARY,   -- the XML file's bytes, as read from disk
  CONSTRAINT PK_XML PRIMARY KEY (CHAVE)
);
