#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "RestauraArquivoBackup.h"
#include "backup/UnitBackup.Data.h"
#include "common/Sha256.h"
#include "platform/ProcessRunner.h"
#include "runtime/Folders.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/CloudStub.h"
#include "support/LocalTools.h"
#include "support/OwnLogLines.h"
#include "support/SessionFixture.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class NuvemBackupTest : public SessionFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Session.SessionStart()) << Log();
    ASSERT_TRUE(Stub.Running());
    Parametro("TirselBackupRdwHost", "127.0.0.1");
    Parametro("TirselBackupRdwPorta", std::to_string(Stub.Port()));
    Parametro("BackupNuvemTamanho", "1");
  }

  void Parametro(const std::string& nome, const std::string& valor) { Session.Parametros().GravaParametro(nome, valor); }

  // A backup whose dump is bytes of random data (so that it does not shrink in the
  // archive), made by the backup command with a stand-in gbak that keeps a copy.
  ArquivoBackup Backup(int bytes) {
    const std::string gbak = Ferramentas.Path() + "gbak-aleatorio";
    // The dump streams into the archive through gbak's "stdout"; the copy is kept apart.
    WriteFileText(gbak, "#!/bin/sh\nhead -c " + std::to_string(bytes) +
                            " /dev/urandom | tee \"" + Dump() + "\"\n");
    fs::permissions(gbak, fs::perms::owner_all);
    return FazBackup(Session, Dados, false, true, gbak);
  }
  std::string Dump() const { return Ferramentas.Path() + "dump"; }

  bool Envia(int id) {
    FMark = Log().size();
    TDataBackup backup(nullptr, &Session);
    return backup.ComandoEnviaBackupNuvem(id);
  }
  bool Envia(const std::string& arquivo) {
    FMark = Log().size();
    TDataBackup backup(nullptr, &Session);
    return backup.ComandoEnviaBackupNuvem(arquivo);
  }
  // The lines of the upload commands and module since the last call.
  Lines Upload() const {
    return OwnLogLines(Log(), FMark, [](const std::string& line) {
      return line == "DataBackup.ComandoEnviaBackupNuvem:" || line == "DataTirselBackupRDW.EnviaBackupNuvemParticionado:";
    });
  }
  // The pending upload rows' ARQUIVO parameters, oldest first.
  Lines Pendentes() const {
    Lines arquivos;
    for (const auto& row : Dados.Query("SELECT P.VSTRING FROM TAREFA_AGENDAMENTO A JOIN TAREFA_AGENDAMENTO_PARAMETRO P "
                                       "ON P.ID_AGENDAMENTO = A.ID_AGENDAMENTO WHERE A.COMANDO = 'cmdBackupEnviarNuvem' "
                                       "AND P.NOME = 'ARQUIVO' ORDER BY A.ID_AGENDAMENTO"))
      arquivos.push_back(row[0]);
    return arquivos;
  }
  // Each request's part number and total as the stub read them.
  Lines Partes() const {
    Lines partes;
    for (const std::string& r : Stub.Requests()) {
      const auto parte = r.find("\"PARTE\": ");
      const auto total = r.find("\"TOTAL\": ");
      if (parte == std::string::npos || total == std::string::npos) continue;
      partes.push_back(r.substr(parte + 9, r.find(',', parte) - parte - 9) + "/" +
                       r.substr(total + 9, r.find(',', total) - total - 9));
    }
    return partes;
  }

  CloudStub Stub;
  TempFolder Documentos;
  ScopedDocumentos DocumentosEnv{Documentos.Path()};
  TempFolder Ferramentas;

 private:
  std::size_t FMark = 0;
};

struct Falha {
  const char* caso;
  std::function<void()> prepara;
  std::string linha;
  std::function<void()> desfaz;
};

// The chain of one backup: part 0 prepares and splits the dump and sends the last
// volume; each accepted part queues the next; every way a part can fail leaves it to be
// sent again, and the parts that arrive join into the original dump.
TEST_F(NuvemBackupTest, AFourVolumeChainReachesTheServerWholeThroughFailuresInTheMiddle) {
  const ArquivoBackup backup = Backup(3 * 1024 * 1024 + 500 * 1024);
  ASSERT_FALSE(backup.Path.empty()) << Log();
  const std::string nome = fs::path(backup.Path).stem().string();
  const std::string volumes = TempDir() + nome + "/";

  ASSERT_TRUE(Envia(backup.IdBackup)) << Log();
  const Lines primeiro = Upload();
  // The archiver's line: its path, a line break, the arguments.
  EXPECT_NE(Log().find(TirselRar() + "\r\na -ep -df -afzip -v1024k \"" + volumes + nome + "P.zip\" \"" + TempDir() +
                       nome + "\";"),
            std::string::npos)
      << Log();
  EXPECT_TRUE(Contains(primeiro, "-Parte = 0;"));
  EXPECT_TRUE(Contains(primeiro, "-Total = 3;"));
  std::string sha, erro;
  ASSERT_TRUE(Sha256OfFile(volumes + nome + "P.zip", sha, erro)) << erro;
  EXPECT_TRUE(Contains(primeiro, "-SHA-256 = " + sha + ";")) << "the sent volume's hash";
  EXPECT_TRUE(Contains(primeiro, "-\"EnviaBackupNuvemParticionado\" executado com sucesso;"));
  EXPECT_EQ(Pendentes(), (Lines{volumes + nome + "P.z01"}));
  // The packed dump is gone once its volumes exist.
  EXPECT_FALSE(fs::exists(TempDir() + nome + ".zip"));

  const Falha falhas[] = {
      {"Result false", [this] { Stub.Fail("result-false"); }, "DataTirselBackupRDW.EnviaBackupNuvemParticionado = Não;", {}},
      {"handler error", [this] { Stub.Fail("error500"); },
       "-Erro no retorno da requisição (Falha ao gravar a parte 2: disco cheio);", {}},
      {"error in the reason phrase", [this] { Stub.Fail("reason500"); },
       "-Erro no retorno da requisição (Falha ao gravar a parte 2: disco cheio);", {}},
      {"refused login", [this] { Parametro("TirselBackupRdwSenha", "errada"); },
       "-Erro no retorno da requisição (HTTP/1.1 401 Unauthorized);",
       [this] { Parametro("TirselBackupRdwSenha", "Quavix4816"); }},
      {"server down", [this] { Stub.Stop(); }, "-Requisição não enviada;",
       [this] { Stub.Start(); }},
      // The server keeps the part, but without the next row the chain would stop here:
      // the part is sent again.
      {"next row refused",
       [this] {
         Dados.Run("CREATE EXCEPTION E_SEM_AGENDA 'sem agenda';\nSET TERM ^ ;\n"
                   "CREATE TRIGGER T_SEM_AGENDA FOR TAREFA_AGENDAMENTO_PARAMETRO BEFORE INSERT AS BEGIN "
                   "IF (NEW.NOME = 'ARQUIVO') THEN EXCEPTION E_SEM_AGENDA; END^\nSET TERM ; ^\n");
       },
       "-Verifica: Agendamento para envio do próximo arquivo;",
       [this] { Dados.Run("DROP TRIGGER T_SEM_AGENDA;\nDROP EXCEPTION E_SEM_AGENDA;"); }},
  };
  for (int parte = 1; parte <= 3; ++parte) {
    const std::string arquivo = Pendentes().back();
    if (parte == 2) {
      for (const Falha& falha : falhas) {
        SCOPED_TRACE(falha.caso);
        falha.prepara();
        EXPECT_FALSE(Envia(arquivo));
        const Lines linhas = Upload();
        EXPECT_TRUE(Contains(linhas, falha.linha)) << Log();
        EXPECT_FALSE(Contains(linhas, "-\"EnviaBackupNuvemParticionado\" executado com sucesso;"));
        if (falha.desfaz) falha.desfaz();
        EXPECT_EQ(Pendentes().size(), 2u);
        EXPECT_TRUE(fs::exists(arquivo));
      }
    }
    ASSERT_TRUE(Envia(arquivo)) << Log();
  }

  EXPECT_EQ(Pendentes(), (Lines{volumes + nome + "P.z01", volumes + nome + "P.z02", volumes + nome + "P.z03"}));
  EXPECT_FALSE(fs::exists(volumes));
  // The refused login and the server that was down left no part behind at the server.
  EXPECT_EQ(Partes(), (Lines{"0/3", "1/3", "2/3", "2/3", "2/3", "2/3", "2/3", "3/3"}));
  const std::string chegou = Stub.JoinedDump("34567891000184", nome);
  ASSERT_FALSE(chegou.empty());
  EXPECT_TRUE(ReadFileText(chegou) == ReadFileText(Dump()));
}

TEST_F(NuvemBackupTest, ADumpThatFitsOneVolumeIsOneRequestAndLeavesNothingBehind) {
  const ArquivoBackup backup = Backup(200 * 1024);
  ASSERT_FALSE(backup.Path.empty()) << Log();
  const std::string nome = fs::path(backup.Path).stem().string();

  ASSERT_TRUE(Envia(backup.IdBackup)) << Log();

  EXPECT_EQ(Partes(), (Lines{"0/0"}));
  EXPECT_TRUE(Pendentes().empty());
  EXPECT_FALSE(fs::exists(TempDir() + nome));
  EXPECT_FALSE(fs::exists(TempDir() + nome + ".zip"));
  EXPECT_TRUE(fs::exists(backup.Path));
  EXPECT_TRUE(ReadFileText(Stub.JoinedDump("34567891000184", nome)) == ReadFileText(Dump()));
}

// An archive made elsewhere may store its dump uncompressed: that entry is taken out and
// packed again instead of copied as it is, and still arrives whole.
TEST_F(NuvemBackupTest, AStoredDumpIsPackedAgainAndArrivesWhole) {
  const ArquivoBackup backup = Backup(200 * 1024);
  ASSERT_FALSE(backup.Path.empty()) << Log();
  const std::string nome = fs::path(backup.Path).stem().string();
  fs::copy_file(Dump(), Ferramentas.Path() + "DADOS.FBK");
  fs::remove(backup.Path);
  ASSERT_TRUE(RunTool("zip", {"-0", "-j", "-q", backup.Path, Ferramentas.Path() + "DADOS.FBK"}).Succeeded());

  ASSERT_TRUE(Envia(backup.IdBackup)) << Log();

  EXPECT_TRUE(Contains(Upload(), "-ArquivoFBK extraído = " + TempDir() + nome + "/DADOS.FBK;")) << Log();
  EXPECT_TRUE(ReadFileText(Stub.JoinedDump("34567891000184", nome)) == ReadFileText(Dump()));
}

// The archiver is waited for but its outcome not read: only a command that cannot start
// fails the split, and the retry prepares the volumes from the archive again.
TEST_F(NuvemBackupTest, AnArchiverThatCannotStartFailsThePartAndARetryPreparesAgain) {
  const ArquivoBackup backup = Backup(200 * 1024);
  ASSERT_FALSE(backup.Path.empty()) << Log();
  const std::string nome = fs::path(backup.Path).stem().string();
  const std::string parado = Ferramentas.Path() + "arquivador-sem-permissao";
  WriteFileText(parado, "#!/bin/sh\n");
  fs::permissions(parado, fs::perms::owner_read | fs::perms::owner_write);
  Parametro("BackupExecRAR", parado);

  EXPECT_FALSE(Envia(backup.IdBackup));
  EXPECT_TRUE(Contains(Upload(), "-Erro ao executar comando WinRAR;")) << Log();
  EXPECT_FALSE(fs::exists(TempDir() + nome));
  EXPECT_TRUE(Stub.Requests().empty());

  Parametro("BackupExecRAR", TirselRar());
  ASSERT_TRUE(Envia(backup.IdBackup)) << Log();
  EXPECT_EQ(Partes(), (Lines{"0/0"}));
}

// zip numbers volumes past 99 as ".z100" on; every one of them is counted and sent.
TEST_F(NuvemBackupTest, AChainOfMoreThan99VolumesIsSentToItsLastVolume) {
  const std::string pasta = Ferramentas.Path() + "grande/";
  fs::create_directories(pasta);
  WriteFileText(pasta + "grandeP.zip", "fim");
  for (int n = 1; n <= 100; ++n)
    WriteFileText(pasta + "grandeP.z" + (n < 10 ? "0" : "") + std::to_string(n), "parte " + std::to_string(n));

  ASSERT_TRUE(Envia(pasta + "grandeP.z99")) << Log();
  EXPECT_EQ(Pendentes(), (Lines{pasta + "grandeP.z100"}));
  ASSERT_TRUE(Envia(pasta + "grandeP.z100")) << Log();
  EXPECT_EQ(Partes(), (Lines{"99/100", "100/100"}));
  EXPECT_FALSE(fs::exists(pasta)) << "the chain ended at its last volume";
}

TEST_F(NuvemBackupTest, InputsThatCannotBeSentFailWithTheirLines) {
  const std::string semDump = Ferramentas.Path() + "copia.zip";
  WriteFileText(Ferramentas.Path() + "DADOS.FDB", "banco");
  ProcessRequest zip{"/usr/bin/zip", {"-j", "-q", semDump, Ferramentas.Path() + "DADOS.FDB"}, {}};
  ASSERT_TRUE(RunProcess(zip).Succeeded());
  Dados.Run("INSERT INTO SYSTEM_BACKUP (ID_BACKUP, PATH, CHECK_BASE) VALUES (40, '" + semDump + "', 1);");

  EXPECT_FALSE(Envia(40));
  EXPECT_TRUE(Contains(Upload(), "-Erro: Arquivo DADOS.FBK não encontrado em " + semDump + ";")) << Log();

  EXPECT_FALSE(Envia(Ferramentas.Path() + "sumiu/xP.z02"));
  EXPECT_TRUE(Contains(Upload(), "-Arquivo não encontrado;")) << Log();

  EXPECT_FALSE(Envia(41));
  EXPECT_NE(Log().find("-Backup não encontrado no registro;"), std::string::npos);
  EXPECT_TRUE(Stub.Requests().empty());
}

}  // namespace
