/*
 * Checks the database schema loaded by DadosDatabase. The schedule view must count attempts, give
 * the latest one, and keep schedule rows that lack a matching computer. Keys left to the database
 * must come from each table's generator. WIN1252 text must round-trip through the connection. The
 * database must stamp creation and change moments itself. Each DadosSchema test builds its own
 * DadosDatabase, and the two schedule tests run the same kSchedules script. The XML test instead
 * creates a database file in a TempFolder, runs the XML.sql schema script on it, and queries it
 * through the demo helpers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DadosDatabase.h"

namespace {

// A task, a registered computer (7) and three schedule rows: 10 with three attempts
// recorded out of order, 11 without attempts, 12 for a computer that is not registered.
const char* const kSchedules = R"(
INSERT INTO TAREFA (TIPO, NOME) VALUES ('ttaBackup', 'Backup de segurança');
INSERT INTO CONFIG_EQUIPAMENTO (ID_CONFIGEQUIP,TP_EQUIPAMENTO,DESCRICAO,ATIVO) VALUES (7,1,'caixa-01',1);
INSERT INTO CONFIG_EQUIPAMENTO_PC (ID_CONFIGEQUIP,SERVIDOR,PC_NOME,PC_CODIGO,PC_IPV4)
  VALUES (7,1,'caixa-01','1A2B3C4D','192.168.0.10');
INSERT INTO TAREFA_AGENDAMENTO (ID_AGENDAMENTO, ID_EQUIPAMENTO, ID_TAREFA, TIPO, COMANDO, DESCRICAO,
  AGENDAMENTO, EXECUCAO) VALUES (10, 7, 1, 'tagUnico', 'cmdBackupExecutar', '',
  TIMESTAMP '01.02.2024 09:00:00.000', NULL);
INSERT INTO TAREFA_AGENDAMENTO (ID_AGENDAMENTO, ID_EQUIPAMENTO, ID_TAREFA, TIPO, COMANDO, DESCRICAO,
  AGENDAMENTO, EXECUCAO) VALUES (11, 7, 1, 'tagDiario', 'cmdBackupExecutar', '',
  TIMESTAMP '01.02.2024 10:00:00.000', NULL);
INSERT INTO TAREFA_AGENDAMENTO (ID_AGENDAMENTO, ID_EQUIPAMENTO, ID_TAREFA, TIPO, COMANDO, DESCRICAO,
  AGENDAMENTO, EXECUCAO) VALUES (12, 99, 1, 'tagUnico', 'cmdBackupEnviarEmail', '',
  TIMESTAMP '01.02.2024 11:00:00.000', TIMESTAMP '01.02.2024 11:00:05.000');
INSERT INTO TAREFA_AGENDAMENTO_EXECUCAO (ID_AGENDAMENTO,DATAHORA,FINALIZADA)
  VALUES (10, TIMESTAMP '01.02.2024 09:00:05.000', 0);
INSERT INTO TAREFA_AGENDAMENTO_EXECUCAO (ID_AGENDAMENTO,DATAHORA,FINALIZADA)
  VALUES (10, TIMESTAMP '01.02.2024 11:30:00.250', 0);
INSERT INTO TAREFA_AGENDAMENTO_EXECUCAO (ID_AGENDAMENTO,DATAHORA,FINALIZADA)
  VALUES (10, TIMESTAMP '01.02.2024 10:15:00.000', 0);
INSERT INTO TAREFA_AGENDAMENTO_EXECUCAO (ID_AGENDAMENTO,DATAHORA,FINALIZADA)
  VALUES (12, TIMESTAMP '01.02.2024 11:00:05.000', 0);
)";

// Schedule 10 has three execution rows inserted out of time order. TENTATIVAS counts them (3), and
// TENTATIVA is the latest DATAHORA, 11:30:00.250, not the 10:15 row inserted last. Schedule 11 has
// none, so it reads 0 and an empty TENTATIVA. Schedule 12's EXECUCAO comes straight from its
// schedule row.
TEST(DadosSchema, ScheduleViewCountsAttemptsAndGivesTheLatest) {
  const DadosDatabase db;
  db.Run(kSchedules);

  EXPECT_EQ(db.Query("SELECT ID_AGENDAMENTO, TENTATIVAS, TENTATIVA, EXECUCAO FROM VIEW_GRID_AGENDAMENTO "
                     "ORDER BY ID_AGENDAMENTO"),
            (Rows{{"10", "3", "2024-02-01 11:30:00.2500", ""},
                  {"11", "0", "", ""},
                  {"12", "1", "2024-02-01 11:00:05.0000", "2024-02-01 11:00:05.0000"}}));
}

// Schedule 12 names computer 99, which has no CONFIG_EQUIPAMENTO row. It must still appear, with
// empty computer columns. The expected values show VOLUME_EQUIPAMENTO taken from PC_CODIGO and
// SERVIDOR_EQUIPAMENTO from SERVIDOR.
TEST(DadosSchema, ScheduleViewJoinsTaskAndComputerAndKeepsRowsWithoutThem) {
  const DadosDatabase db;
  db.Run(kSchedules);

  EXPECT_EQ(db.Query("SELECT ID_AGENDAMENTO, ID_EQUIPAMENTO, NOME_EQUIPAMENTO, IPV4_EQUIPAMENTO, "
                     "VOLUME_EQUIPAMENTO, SERVIDOR_EQUIPAMENTO, ID_TAREFA, TAREFA, TIPO_TAREFA, TIPO, COMANDO, "
                     "AGENDAMENTO FROM VIEW_GRID_AGENDAMENTO ORDER BY ID_AGENDAMENTO"),
            (Rows{{"10", "7", "caixa-01", "192.168.0.10", "1A2B3C4D", "1", "1", "Backup de segurança", "ttaBackup",
                   "tagUnico", "cmdBackupExecutar", "2024-02-01 09:00:00.0000"},
                  {"11", "7", "caixa-01", "192.168.0.10", "1A2B3C4D", "1", "1", "Backup de segurança", "ttaBackup",
                   "tagDiario", "cmdBackupExecutar", "2024-02-01 10:00:00.0000"},
                  {"12", "99", "", "", "", "", "1", "Backup de segurança", "ttaBackup", "tagUnico",
                   "cmdBackupEnviarEmail", "2024-02-01 11:00:00.0000"}}));
}

// One table whose key is filled from a generator. InsertsWithoutId leave the key out, send NULL,
// or send -1, and each of these must be replaced by the generator's next value. InsertWithId7
// sends 7, which must be kept as given.
struct GeneratedIdCase {
  const char* Table;
  const char* Id;
  const char* Generator;
  std::vector<std::string> InsertsWithoutId;  // each adds one row
  std::string InsertWithId7;                  // empty where rows never come with one
};

// MODULO_PARAMETRO rows arrive only through UPDATE OR INSERT matched on three columns, so that
// case has no insert with key 7.
const std::vector<GeneratedIdCase> kGeneratedIds = {
    {"TAREFA", "ID_TAREFA", "GEN_ID_TAREFA",
     {"INSERT INTO TAREFA (TIPO, NOME) VALUES ('ttaBackup', 'Backup de segurança')",
      "INSERT INTO TAREFA (ID_TAREFA, TIPO, NOME) VALUES (-1, 'ttaArquivo', 'Arquivo(s) do sistema')"},
     "INSERT INTO TAREFA (ID_TAREFA, TIPO, NOME) VALUES (7, 'ttaDFe', 'Distribuição de DFe')"},
    {"CONFIG_PARAMETRO", "ID_PARAMETRO", "GEN_ID_PARAMETRO",
     {"INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO) VALUES (-1, 'A', '1', 'A')",
      "INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO) VALUES (-1, 'B', NULL, 'B')"},
     "INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO) VALUES (7, 'C', '', 'C')"},
    {"EMAIL", "ID_EMAIL", "GEN_ID_EMAIL",
     {"INSERT INTO EMAIL (ID_EMAIL, PARA, ASSUNTO, CRIADO) VALUES (NULL, 'a@loja.example', 'Backup', NULL)",
      "INSERT INTO EMAIL (ID_EMAIL, PARA, ASSUNTO) VALUES (-1, 'b@loja.example', 'Backup')"},
     "INSERT INTO EMAIL (ID_EMAIL, PARA, ASSUNTO) VALUES (7, 'c@loja.example', 'Backup')"},
    {"WHATSAPP_CONFIG", "ID_CONFIGWHATS", "GEN_ID_CONFIGWHATS",
     {"INSERT INTO WHATSAPP_CONFIG (API, TOKEN, FONE, ATIVO) VALUES (3, 'k', '556133330000', 1)",
      "INSERT INTO WHATSAPP_CONFIG (ID_CONFIGWHATS, API, ATIVO) VALUES (-1, 3, 0)"},
     "INSERT INTO WHATSAPP_CONFIG (ID_CONFIGWHATS, API, ATIVO) VALUES (7, 1, 0)"},
    {"MODULO_PARAMETRO", "ID_MODPARAMETRO", "GEN_ID_MODPARAMETRO",
     {"UPDATE OR INSERT INTO MODULO_PARAMETRO (PARAMETRO,VALOR,MODULO,ID_USUARIO) VALUES ('L','1','Grade',0) "
      "MATCHING(PARAMETRO,MODULO,ID_USUARIO)",
      "UPDATE OR INSERT INTO MODULO_PARAMETRO (PARAMETRO,VALOR,MODULO,ID_USUARIO) VALUES ('M','2','Grade',0) "
      "MATCHING(PARAMETRO,MODULO,ID_USUARIO)"},
     ""},
};

// The mail module reads a stored message's identifier back as the generator's current
// value, so the identifier must be exactly the generator's next value.
TEST(DadosSchema, RowsSentWithoutAnIdentifierGetTheGeneratorsNextValues) {
  const DadosDatabase db;
  for (const GeneratedIdCase& c : kGeneratedIds) {
    SCOPED_TRACE(c.Table);
    // Setting the generator to 41 makes the two keyless inserts take 42 and 43, whatever value it
    // held before.
    db.Run(std::string("SET GENERATOR ") + c.Generator + " TO 41;");
    for (const std::string& insert : c.InsertsWithoutId) {
      db.Run(insert);
      // GEN_ID with step 0 reads the generator's current value without advancing it. So the
      // largest key must equal the value just drawn, and a key drawn twice or taken from elsewhere
      // would differ.
      EXPECT_EQ(db.Value(std::string("SELECT MAX(") + c.Id + ") FROM " + c.Table),
                db.Value(std::string("SELECT GEN_ID(") + c.Generator + ", 0) FROM RDB$DATABASE"));
    }
    // An explicit key 7 must be stored as 7 and leave the generator at 43, as checked below.
    if (!c.InsertWithId7.empty()) db.Run(c.InsertWithId7);

    Rows expected = {{"42"}, {"43"}};
    // Key 7 sorts before 42 and 43, so it goes at the front of the expected rows.
    if (!c.InsertWithId7.empty()) expected.insert(expected.begin(), {"7"});
    EXPECT_EQ(db.Query(std::string("SELECT ") + c.Id + " FROM " + c.Table + " ORDER BY 1"), expected);
    EXPECT_EQ(db.Value(std::string("SELECT GEN_ID(") + c.Generator + ", 0) FROM RDB$DATABASE"), "43");
  }
}

// Text crosses a UTF8 connection into WIN1252 columns and back: accents, the en dash and
// single quotes must come back as they went in, one byte per character on disk.
TEST(DadosSchema, AccentedTextAndQuotesSurviveWin1252Columns) {
  const DadosDatabase db;
  const std::string text = "Açaí & Cia – D'Ávila, São João";
  // The apostrophe is doubled so the SQL string literal holds a single quote.
  const std::string literal = "'Açaí & Cia – D''Ávila, São João'";
  db.Run("INSERT INTO PESSOAS (ID_PESSOA, XNOME) VALUES (1, " + literal + ");"
         "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VSTRING) VALUES (5, 'CAMINHO', " +
         literal + ");"
         "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VTEXT) VALUES (5, 'TEXTO', " + literal +
         ");");

  // Counting each accented letter and the dash as one gives 30 characters. OCTET_LENGTH must also
  // be 30, which holds only when every character is stored in one byte.
  const std::string length = "30";  // characters in text
  EXPECT_EQ(db.Query("SELECT XNOME, OCTET_LENGTH(XNOME) FROM PESSOAS"), (Rows{{text, length}}));
  // Each parameter row fills only one of VSTRING and VTEXT, so the other column reads back empty.
  // VTEXT is cast to VARCHAR to compare it as text.
  EXPECT_EQ(db.Query("SELECT VSTRING, CAST(VTEXT AS VARCHAR(64)), OCTET_LENGTH(VSTRING), OCTET_LENGTH(VTEXT) "
                     "FROM TAREFA_AGENDAMENTO_PARAMETRO WHERE ID_AGENDAMENTO = 5 ORDER BY NOME"),
            (Rows{{text, "", length, ""}, {"", text, "", length}}));
}

TEST(DadosSchema, DatabaseKeepsCreationAndChangeMoments) {
  const DadosDatabase db;
  // CONFIG_EQUIPAMENTO is inserted without CRIADO, and EMAIL with an explicit NULL. Both updates
  // ask for ALTERADO at midnight 01.01.2000. The check below passes only if the database filled
  // CRIADO and replaced ALTERADO with a later moment.
  db.Run("INSERT INTO CONFIG_EQUIPAMENTO (ID_CONFIGEQUIP,TP_EQUIPAMENTO,DESCRICAO,ATIVO) VALUES (1,1,'caixa',1);"
         "INSERT INTO EMAIL (ID_EMAIL, PARA, CRIADO, ALTERADO) VALUES (-1, 'a@loja.example', NULL, NULL);"
         "UPDATE CONFIG_EQUIPAMENTO SET DESCRICAO = 'caixa-01', ALTERADO = TIMESTAMP '01.01.2000 00:00:00';"
         "UPDATE EMAIL SET ENVIADO = 1, ALTERADO = TIMESTAMP '01.01.2000 00:00:00';");

  for (const char* table : {"CONFIG_EQUIPAMENTO", "EMAIL"}) {
    // The update asked for a stale ALTERADO; the database keeps the real moment.
    EXPECT_EQ(db.Value(std::string("SELECT COUNT(*) FROM ") + table +
                       " WHERE CRIADO IS NOT NULL AND ALTERADO >= CRIADO"
                       " AND ALTERADO > TIMESTAMP '01.01.2000 00:00:00'"),
              "1")
        << table;
  }
}

// Two documents go in under one key through UPDATE OR INSERT matched on CHAVE. Exactly one row may
// remain, and it must hold the second document.
TEST(XmlSchema, StoresDocumentsByAccessKeyAndReplacesThem) {
  TempFolder folder;
  const std::string path = folder.Path() + "XML.FDB";
  demo::CreateDatabase(path);
  demo::RunScriptFile(path, std::string(TIRSEL_SCHEMA_DIR) + "/XML.sql");

  const std::string key = "35240134567891000184550010000000011000000010";
  for (const char* document : {"<nfeProc versao=\"4.00\"/>", "<nfeProc versao=\"4.00\"><NFe/></nfeProc>"}) {
    demo::RunScript(path, "UPDATE OR INSERT INTO XML (CHAVE,ARQUIVO) VALUES ('" + key + "','" + document +
                              "') MATCHING(CHAVE);");
  }

  // ARQUIVO is cast to a WIN1252 VARCHAR so it compares as plain text.
  EXPECT_EQ(demo::QueryRows(path, "SELECT CHAVE, CAST(ARQUIVO AS VARCHAR(100) CHARACTER SET WIN1252) FROM XML"),
            (Rows{{key, "<nfeProc versao=\"4.00\"><NFe/></nfeProc>"}}));
}

}  // namespace
