// The cloud upload end to end: the real binary makes the daily backup with the upload
// asked for, then sends one volume per tick to the stand-in server, which joins them.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ServiceRun.h"
#include "support/CloudStub.h"
#include "support/LocalTools.h"

namespace {

namespace fs = std::filesystem;

class ServiceCloudTest : public ServiceRun {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Stub.Running());
    for (const auto& [nome, valor] : {std::pair<std::string, std::string>{"CheckTarefaBackupNuvem", "1"},
                                      {"TirselBackupRdwHost", "127.0.0.1"},
                                      {"TirselBackupRdwPorta", std::to_string(Stub.Port())},
                                      {"BackupNuvemTamanho", "1"}})
      Parametro(nome, valor);
    // About 3.4 MiB of random bytes that no compression shrinks: with 1 MiB volumes the
    // packed dump needs four of them.
    Execute(
        "CREATE TABLE ENCHIMENTO (DADO VARCHAR(32000) CHARACTER SET OCTETS);\n"
        "SET TERM ^;\n"
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE J INTEGER; "
        "DECLARE S VARCHAR(32000) CHARACTER SET OCTETS; BEGIN "
        "WHILE (I < 112) DO BEGIN S = ''; J = 0; "
        "WHILE (J < 2000) DO BEGIN S = S || GEN_UUID(); J = J + 1; END "
        "INSERT INTO ENCHIMENTO (DADO) VALUES (:S); I = I + 1; END END^\n"
        "SET TERM ;^\n");
  }

  // The upload rows' states in schedule order: "executed" ("sim"/"não") and attempts.
  Rows UploadRows() const {
    return Query("SELECT IIF(EXECUCAO IS NULL, 'não', 'sim'), TENTATIVAS FROM VIEW_GRID_AGENDAMENTO "
                 "WHERE COMANDO = 'cmdBackupEnviarNuvem' ORDER BY ID_AGENDAMENTO");
  }
  std::string Volumes() const { return Tree.PastaPrograma + "Temp/Quarta/"; }

  CloudStub Stub;
};

TEST_F(ServiceCloudTest, TheDailyBackupReachesTheServerInFourVolumesAndAFailedPartIsResentOnALaterTick) {
  Tick("2024-05-15 10:00:00");
  const std::string archive = Documents() + "Backup/Semana/Quarta.zip";
  ASSERT_TRUE(fs::exists(archive)) << Log("20240515");
  EXPECT_EQ(UploadRows(), (Rows{{"não", "0"}}));

  Tick("2024-05-15 10:02:00");  // the last volume goes first, as part 0 of 3
  for (const char* volume : {"QuartaP.z01", "QuartaP.z02", "QuartaP.z03"})
    EXPECT_TRUE(fs::exists(Volumes() + volume)) << volume;
  Tick("2024-05-15 10:03:00");  // part 1

  Stub.Fail("error500");
  Tick("2024-05-15 10:04:00");  // part 2 refused by the server
  EXPECT_EQ(UploadRows(), (Rows{{"sim", "1"}, {"sim", "1"}, {"não", "1"}}));
  EXPECT_TRUE(fs::exists(Volumes() + "QuartaP.z02"));

  Tick("2024-05-15 10:05:00");  // part 2 again
  Tick("2024-05-15 10:06:00");  // part 3, the end of the chain
  EXPECT_EQ(UploadRows(), (Rows{{"sim", "1"}, {"sim", "1"}, {"sim", "2"}, {"sim", "1"}}));
  EXPECT_FALSE(fs::exists(Volumes()));

  const std::string joined = Stub.JoinedDump("34567891000184", "Quarta");
  ASSERT_FALSE(joined.empty()) << Log("20240515");
  const ProcessResult original = RunTool("unzip", {"-p", archive, "DADOS.FBK"});
  ASSERT_TRUE(original.Succeeded());
  EXPECT_GT(original.StdOut.size(), 3u * 1024 * 1024);
  EXPECT_TRUE(ReadFileText(joined) == original.StdOut) << "the joined chain differs from the archived dump";

  const std::string log = Log("20240515");
  EXPECT_NE(log.find("-Erro no retorno da requisição ("), std::string::npos);
  EXPECT_EQ(log.find("-Erro:"), std::string::npos) << log;
}

}  // namespace
