// The restore drill of a backup made through the real backup command: the archive's
// checksum, each dump restored from the archive into a scratch database and counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "FirebirdDatabase.h"
#include "backup/UnitBackup.Data.h"
#include "common/Sha256.h"
#include "runtime/Folders.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/LocalTools.h"
#include "support/OwnLogLines.h"
#include "support/PrivateTmpfs.h"
#include "support/ScopedEnv.h"
#include "support/SessionFixture.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// The user tables of a database and the sum of their rows, read by the test's own client.
std::pair<int, long long> Census(const std::string& database) {
  int tables = 0;
  long long rows = 0;
  for (const auto& row : demo::QueryRows(database,
                                         "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                         "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL")) {
    ++tables;
    rows += std::stoll(demo::QueryRows(database, "SELECT COUNT(*) FROM \"" + row.at(0) + "\"").at(0).at(0));
  }
  return {tables, rows};
}

// Overwrites bytes in the middle of the file, as a failing disk or a stray write would.
void Corrupt(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(fs::file_size(path) / 2));
  file.write(std::string(64, '\x5a').data(), 64);
}

class VerificaBackupTest : public SessionFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Session.SessionStart()) << Log();
    for (const auto& [nome, valor] : std::map<std::string, std::string>{{"MatrizBancoUnico", "1"},
                                                                        {"BackupGbak", "1"},
                                                                        {"BackupTpZip", "1"},
                                                                        {"BackupVerificaEspaco", "1"},
                                                                        {"BackupGbakExec", "/usr/bin/gbak"},
                                                                        {"BackupExecRAR", Rar()}})
      Session.Parametros().GravaParametro(nome, valor);
  }

  static std::string Rar() {
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/rar/TirselRar").string();
  }

  // A backup of both databases through the backup command; its ID_BACKUP.
  int Backup(const std::string& nome = "") {
    TDataBackup backup(nullptr, &Session);
    EXPECT_TRUE(backup.ComandoExecutaBackup("", nome, 1, 1, 0, "", 0, "", 7, false)) << Log();
    return std::stoi(Dados.Value("SELECT MAX(ID_BACKUP) FROM SYSTEM_BACKUP"));
  }
  std::string Archive(int id) const {
    return Dados.Value("SELECT PATH FROM SYSTEM_BACKUP WHERE ID_BACKUP = " + std::to_string(id));
  }
  bool Verify(int id) {
    FMark = Log().size();
    TDataBackup backup(nullptr, &Session);
    return backup.ComandoVerificaBackup(id);
  }
  // RESULTADO, TENTATIVAS, TABELAS, REGISTROS, MENSAGEM of the backup's row.
  std::vector<std::string> Outcome(int id) const {
    return Dados.Query("SELECT RESULTADO, TENTATIVAS, TABELAS, REGISTROS, MENSAGEM FROM SYSTEM_BACKUP_VERIFICACAO "
                       "WHERE ID_BACKUP = " +
                       std::to_string(id))
        .at(0);
  }
  std::string Column(int id, const std::string& column) const {
    return Dados.Value("SELECT " + column + " FROM SYSTEM_BACKUP_VERIFICACAO WHERE ID_BACKUP = " + std::to_string(id));
  }
  Lines LogLines() const {
    return OwnLogLines(Log(), FMark,
                       [](const std::string& line) { return line == "DataBackup.ComandoVerificaBackup:"; });
  }
  bool Logged(const std::string& line) const {
    const Lines lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // What the drills left in the service's temporary folder.
  Lines Scratch() const { return FolderContent(TempDir()); }

  TempFolder Documentos;
  ScopedEnv DocumentosEnv{"XDG_DOCUMENTS_DIR", Documentos.Path()};

 private:
  std::size_t FMark = 0;
};

TEST_F(VerificaBackupTest, ABackupMadeByTheCommandRestoresToTheTablesAndRowsOfItsDatabases) {
  // Counted before: the backup adds its own record rows after the dumps.
  const auto [dadosTables, dadosRows] = Census(Dados.Path());
  const auto [xmlTables, xmlRows] = Census(XmlPath);
  const int id = Backup();
  const std::string zip = Archive(id);
  std::string sha, error;
  ASSERT_TRUE(Sha256OfFile(zip, sha, error)) << error;
  EXPECT_EQ(Dados.Query("SELECT ID_EQUIPAMENTO, ARQUIVO, ARQUIVO_SHA256, RESULTADO, TENTATIVAS FROM "
                        "SYSTEM_BACKUP_VERIFICACAO"),
            (Rows{{std::to_string(Session.Equipamento().EquiptoPC.IdEquipamento), zip, sha, "", "0"}}));

  ASSERT_TRUE(Verify(id)) << Log();

  ASSERT_GT(dadosRows, 0);
  EXPECT_EQ(Outcome(id), (std::vector<std::string>{"1", "1", std::to_string(dadosTables + xmlTables),
                                                    std::to_string(dadosRows + xmlRows), ""}));
  // The checksums are of the dumps as the archive holds them.
  EXPECT_EQ(Column(id, "ENTRADAS_SHA256"),
            "DADOS.FBK=" + Sha256Of(RunTool("unzip", {"-p", zip, "DADOS.FBK"}).StdOut) +
                ";XML.FBK=" + Sha256Of(RunTool("unzip", {"-p", zip, "XML.FBK"}).StdOut));
  EXPECT_NE(Column(id, "DATAHORA"), "");
  EXPECT_GT(std::stoi(Column(id, "DURACAO_MS")), 0);
  EXPECT_TRUE(Logged("-Tabelas = " + std::to_string(dadosTables) + ";")) << Log();
  EXPECT_TRUE(Logged("-Registros = " + std::to_string(dadosRows) + ";"));
  EXPECT_EQ(LogLines().back(), "DataBackup.ComandoVerificaBackup;");
  EXPECT_EQ(Scratch(), Lines{});
}

TEST_F(VerificaBackupTest, AnArchiveChangedBrokenOrGoneFailsWithItsReasonAndLeavesNoScratch) {
  struct Case {
    const char* name;
    std::function<void(int id, const std::string& zip)> damage;
    std::function<std::string(const std::string& zip)> reason;  // the start of MENSAGEM
  };
  const Case cases[] = {
      {"changed on disk after it was made", [](int, const std::string& zip) { Corrupt(zip); },
       [](const std::string&) { return std::string("Arquivo do backup alterado após a sua geração (SHA-256 "); }},
      {"broken before its checksum was taken",
       [this](int id, const std::string& zip) {
         Corrupt(zip);
         std::string sha, error;
         ASSERT_TRUE(Sha256OfFile(zip, sha, error));
         Dados.Run("UPDATE SYSTEM_BACKUP_VERIFICACAO SET ARQUIVO_SHA256 = '" + sha + "' WHERE ID_BACKUP = " +
                   std::to_string(id) + ";");
       },
       [](const std::string&) { return std::string("Dump DADOS.FBK ilegível no arquivo: "); }},
      {"gone", [](int, const std::string& zip) { fs::remove(zip); },
       [](const std::string& zip) { return "Arquivo do backup não encontrado = " + zip; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int id = Backup();
    const std::string zip = Archive(id);
    c.damage(id, zip);

    EXPECT_FALSE(Verify(id));

    const std::vector<std::string> outcome = Outcome(id);
    EXPECT_EQ((std::vector<std::string>{outcome[0], outcome[1], outcome[2], outcome[3]}),
              (std::vector<std::string>{"0", "1", "", ""}));
    EXPECT_EQ(outcome[4].rfind(c.reason(zip), 0), 0u) << outcome[4];
    EXPECT_TRUE(Logged("-" + outcome[4] + ";")) << Log();
    EXPECT_EQ(Scratch(), Lines{});
    fs::remove(zip);
  }
}

TEST_F(VerificaBackupTest, TooLittleScratchSpaceFailsBeforeWritingAndLeavesTheDrillPending) {
  const int id = Backup();
  const std::string temp = TempDir();
  if (!MountTmpfs(temp, "size=16k,mode=0700")) GTEST_SKIP() << "no private tmpfs here";

  EXPECT_FALSE(Verify(id));
  Unmount(temp);

  const std::vector<std::string> outcome = Outcome(id);
  EXPECT_EQ((std::vector<std::string>{outcome[0], outcome[1], outcome[2]}), (std::vector<std::string>{"", "1", ""}));
  EXPECT_EQ(outcome[4].rfind("Espaço insuficiente para a verificação em " + temp + ": ", 0), 0u) << outcome[4];
  EXPECT_TRUE(Logged("-" + outcome[4] + ";")) << Log();
  EXPECT_FALSE(Logged("-Executa: Verificação do dump DADOS.FBK;"));
  EXPECT_EQ(Scratch(), Lines{});
}

TEST_F(VerificaBackupTest, TheRowGoesWithEveryArchiveMadeAndItsTableIsCreatedWhereMissing) {
  Dados.Run("DROP TABLE SYSTEM_BACKUP_VERIFICACAO;");
  // Without a row there is nothing to check; the table is made all the same.
  EXPECT_FALSE(Verify(99));
  EXPECT_TRUE(Logged("-Backup sem registro de verificação;"));
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM SYSTEM_BACKUP_VERIFICACAO"), "0");

  Dados.Run("DROP TABLE SYSTEM_BACKUP_VERIFICACAO;");
  const int made = Backup();
  EXPECT_EQ(Column(made, "ARQUIVO"), Archive(made));

  // No archive (BackupTpZip 0): the dumps are the backup, and no drill is queued.
  Session.Parametros().GravaParametro("BackupTpZip", "0");
  const int semArquivo = Backup();
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM SYSTEM_BACKUP_VERIFICACAO WHERE ID_BACKUP = " +
                        std::to_string(semArquivo)),
            "0");

}

// A split set: its checksum is of the volumes read in order, and 7-Zip reads it back.
TEST_F(VerificaBackupTest, ASplitSetIsCheckedAsItsVolumesInOrderAndReadThroughSevenZip) {
  // Random text enough for more than one volume of zip's smallest size (64 KiB).
  Dados.Run("CREATE TABLE RUIDO (TEXTO VARCHAR(80));\nSET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
            "WHILE (I < 4000) DO BEGIN "
            "INSERT INTO RUIDO VALUES (UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID())); "
            "I = I + 1; END END^\nSET TERM ; ^\n");
  Session.Parametros().GravaParametro("BackupTpZip", "2");
  Session.Parametros().GravaParametro("BackupAnexoTamanho", "64");
  const auto [dadosTables, dadosRows] = Census(Dados.Path());
  const auto [xmlTables, xmlRows] = Census(XmlPath);
  const int dividido = Backup("Dividido");
  const std::string zip = Archive(dividido);
  ASSERT_TRUE(fs::exists(fs::path(zip).replace_extension(".z01"))) << Log();
  std::string volumes;
  const auto volume = [&zip](int n) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".z%02d", n);
    return fs::path(zip).replace_extension(suffix).string();
  };
  for (int n = 1; fs::exists(volume(n)); ++n) volumes += ReadFileText(volume(n));
  volumes += ReadFileText(zip);
  EXPECT_EQ(Column(dividido, "ARQUIVO_SHA256"), Sha256Of(volumes));

  {
    // Without the tool the set cannot be read here.
    TempFolder semFerramentas;
    ScopedEnv path{"PATH", semFerramentas.Path()};
    EXPECT_FALSE(Verify(dividido));
  }
  EXPECT_EQ(Outcome(dividido),
            (std::vector<std::string>{"2", "1", "", "", "Verificação de arquivo dividido não disponível"}));

  Dados.Run("UPDATE SYSTEM_BACKUP_VERIFICACAO SET RESULTADO = NULL WHERE ID_BACKUP = " + std::to_string(dividido) +
            ";");
  ASSERT_TRUE(Verify(dividido)) << Log();
  EXPECT_EQ(Outcome(dividido), (std::vector<std::string>{"1", "2", std::to_string(dadosTables + xmlTables),
                                                          std::to_string(dadosRows + xmlRows), ""}));
  EXPECT_EQ(Column(dividido, "ENTRADAS_SHA256").rfind("DADOS.FBK=", 0), 0u);
  EXPECT_EQ(Scratch(), Lines{});
}

}  // namespace
