/*
 * Tests for TDataArquivo::ComandoVerificaAtualizacaoArquivo against a local web API stub. The
 * command sends the file name and version, reads back the offered name and version, and queues a
 * download task when the offer is newer than the installed file. SetUp starts the session, points
 * the ApiWebURL parameter at the stub and reads this computer's equipment id, which each queued
 * row must carry. Instalado places a versioned file, Stub.Answer sets the next reply, and Verifica
 * marks the log and runs the command. Downloads, Marcadores and LogLines then read back the queued
 * rows, the day's marker and the command's own lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/UnitArquivo.Data.h"
#include "common/Clock.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/ArquivoVersionado.h"
#include "support/OwnLogLines.h"
#include "support/SessionFixture.h"
#include "support/WebApiStub.h"

namespace {

using Lines = std::vector<std::string>;

// This is the download address the answers offer; the queued URL parameter must carry it
// unchanged.
const std::string kURL = "https://arquivos.tirsel.example/qrMain.zip";

// Each value is pasted in unescaped as a JSON string, so a blank or path-like name reaches the
// command exactly as written.
std::string Oferta(const std::string& arquivo, const std::string& versao, const std::string& url = kURL) {
  return R"({"Arquivo": ")" + arquivo + R"(", "Versao": ")" + versao + R"(", "URL": ")" + url + R"("})";
}

class ArquivoVerificaTest : public SessionFixture {
 protected:
  // The stub has to be running and ApiWebURL saved before any command is built; an equipment id of
  // 0 would make the computer column check meaningless.
  void SetUp() override {
    ASSERT_TRUE(Stub.Running());
    ASSERT_TRUE(Session.SessionStart()) << Log();
    ASSERT_TRUE(Session.Parametros().GravaParametro("ApiWebURL", Stub.BaseUrl()));
    Computador = std::to_string(Session.Equipamento().EquiptoPC.IdEquipamento);
    ASSERT_NE(Computador, "0");
  }

  // Versionado gives the named file in the program folder the version passed in, and the
  // comparison reads that version.
  void Instalado(const std::string& nome, const std::string& versao) const {
    Versionado(Program.Path() + nome, versao);
  }

  bool Verifica(const std::string& arquivo = "qrMain.exe", const std::string& versao = "1000") {
    // FMark is taken before the command, so LogLines returns only this call's lines.
    FMark = Log().size();
    TDataArquivo dataArquivo(nullptr, &Session);
    return dataArquivo.ComandoVerificaAtualizacaoArquivo(arquivo, versao);
  }

  Lines LogLines() const {
    // The lambda picks the command's opening line.
    return OwnLogLines(Log(), FMark, [](const std::string& l) {
      return l == "DataArquivo.ComandoVerificaAtualizacaoArquivo:";
    });
  }

  // The download rows queued: computer, task kind, schedule kind, command, executed, and
  // each parameter by name.
  Rows Downloads() const {
    // COALESCE turns a null EXECUCAO into 'pendente'; the LEFT JOIN gives one row per parameter,
    // so one download shows as two rows (ARQUIVO and URL) ordered by name.
    return Dados.Query(
        "SELECT agd.ID_EQUIPAMENTO, tar.TIPO, agd.TIPO, agd.COMANDO, COALESCE(CAST(agd.EXECUCAO AS VARCHAR(30)), 'pendente'), p.NOME, "
        "p.VSTRING FROM TAREFA_AGENDAMENTO agd JOIN TAREFA tar ON tar.ID_TAREFA = agd.ID_TAREFA "
        "LEFT JOIN TAREFA_AGENDAMENTO_PARAMETRO p ON p.ID_AGENDAMENTO = agd.ID_AGENDAMENTO "
        "WHERE agd.COMANDO = 'cmdArquivoBaixar' ORDER BY agd.ID_AGENDAMENTO, p.NOME");
  }
  Rows Marcadores() const {
    return Dados.Query("SELECT REGISTRO FROM SISTEMA_REGISTRO WHERE REGISTRO STARTING WITH 'EXECATUALIZACAO'");
  }
  // This uses the real date, because these tests fix no clock.
  Rows MarcadorDeHoje() const { return {{"EXECATUALIZACAOARQUIVOS" + FormatYyyyMMdd(Date())}}; }
  void Limpa() const {
    // Parameters are deleted before their schedules, together with this kind of marker, so each
    // loop case starts from an empty queue.
    Dados.Run(
        "DELETE FROM TAREFA_AGENDAMENTO_PARAMETRO; DELETE FROM TAREFA_AGENDAMENTO; "
        "DELETE FROM SISTEMA_REGISTRO WHERE REGISTRO STARTING WITH 'EXECATUALIZACAO';");
  }

  WebApiStub Stub;
  std::string Computador;

 private:
  std::size_t FMark = 0;
};

TEST_F(ArquivoVerificaTest, ANewerVersionQueuesOneDownloadRowWithItsFileAndAddress) {
  Instalado("qrMain.exe", "1.0.0.0");
  Stub.Answer(Oferta("qrMain.zip", "2.0.0.0"));
  ASSERT_TRUE(Verifica()) << Log();

  const auto pedidos = Stub.Requests();
  ASSERT_EQ(pedidos.size(), 1u);
  // The request carries the row's name and version with an empty URL, not the installed file's
  // version.
  EXPECT_EQ(pedidos[0].Conteudo, R"({"Arquivo":"qrMain.exe","Versao":"1000","URL":""})");
  EXPECT_NE(pedidos[0].Body.find("\"Comando\": \"cmdAtualizaSistema\""), std::string::npos);

  // The row carries the managed name, whatever form the answer gave it.
  EXPECT_EQ(Downloads(), (Rows{{Computador, "ttaArquivo", "tagUnico", "cmdArquivoBaixar", "pendente", "ARQUIVO", "qrMain.exe"},
                               {Computador, "ttaArquivo", "tagUnico", "cmdArquivoBaixar", "pendente", "URL", kURL}}));
  // Exactly one marker of today is written.
  EXPECT_EQ(Marcadores(), MarcadorDeHoje());
  EXPECT_EQ(LogLines(), (Lines{"DataArquivo.ComandoVerificaAtualizacaoArquivo:",
                               "-FArquivo = qrMain.exe;",
                               "-FVersao = 1000;",
                               "-Prepara: Conteudo (Arquivo);",
                               "-Executa: Envio de comando;",
                               "-Verifica: Objeto resposta;",
                               "-Verifica: Conteudo do objeto resposta;",
                               "-Verifica: Dados do conteudo recebido;",
                               "-Arquivo = qrMain.zip;",
                               "-Versão retornada = 2.0.0.0;",
                               "-Verifica: Agendamento de download do arquivo via URL recebida;",
                               "-Agendar download;",
                               "-Execução = " + Program.Path() + "qrMain.exe | 1000;",
                               "-Atual = qrMain.zip | 2.0.0.0;",
                               "-Registra: Execução;",
                               "DataArquivo.ComandoVerificaAtualizacaoArquivo = Sim;",
                               "DataArquivo.ComandoVerificaAtualizacaoArquivo;"}));
}

TEST_F(ArquivoVerificaTest, VersionsCompareFieldByFieldAndOnlyANewerOneIsQueued) {
  struct Caso {
    const char* instalada;  // nullptr: no file
    const char* oferecida;
    bool baixa;
    const char* nome = "TirselSvcBackup.exe";  // as it lies in the program folder
    bool numero = false;                       // the answer's Versao as a JSON number
  };
  const Caso casos[] = {
      {"2.0.0.0", "2.0.0.0", false},
      {"2.0.0.1", "2.0.0.0", false},
      {"1.10.0.5", "1.9.0.15", false},
      {"1.9.0.15", "1.10.0.5", true},
      // Digits only on one side: both compare as the numbers of their digits.
      {"1.0.0.1", "1001", false},
      {"1.0.0.1", "1002", true},
      {"1.0.0.1", "1001", false, "TirselSvcBackup.exe", true},
      {"1.0.0.1", "1002", true, "TirselSvcBackup.exe", true},
      {nullptr, "1.0.0.0", true},
      {"3.0.0.0", "", false},
      // Our Linux builds lie without ".exe".
      {"2.0.0.0", "2.0.0.0", false, "TirselSvcBackup"},
      {"1.0.0.0", "2.0.0.0", true, "TirselSvcBackup"},
  };
  for (const Caso& c : casos) {
    std::string rotulo = c.instalada ? c.instalada : "none";
    rotulo.append(" vs ").append(c.oferecida).append(" ").append(c.nome).append(c.numero ? " (number)" : "");
    Limpa();
    // Both spellings are removed, so a file left by an earlier case is never taken as installed.
    std::filesystem::remove(Program.Path() + "TirselSvcBackup.exe");
    std::filesystem::remove(Program.Path() + "TirselSvcBackup");
    if (c.instalada) Instalado(c.nome, c.instalada);
    // Without quotes, Versao reaches the command as a JSON number.
    Stub.Answer(c.numero ? std::string(R"({"Arquivo": "TirselSvcBackup.exe", "Versao": )").append(c.oferecida).append("}")
                         : Oferta("TirselSvcBackup.exe", c.oferecida));

    // Every case returns true, including up to date; only the row count (two parameter rows per
    // download) and the "already updated" line tell the cases apart.
    EXPECT_TRUE(Verifica("TirselSvcBackup.exe")) << rotulo;
    EXPECT_EQ(Downloads().size(), c.baixa ? 2u : 0u) << rotulo;
    // The marker is written whether or not a download is queued.
    EXPECT_EQ(Marcadores(), MarcadorDeHoje()) << rotulo;
    const Lines linhas = LogLines();
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "-Arquivo já atualizado;"), c.baixa ? 0 : 1) << rotulo;
  }
}

TEST_F(ArquivoVerificaTest, NamesOutsideTheManagedOnesAndBlankAnswersAreRefused) {
  Instalado("qrMain.exe", "1.0.0.0");
  struct Caso {
    const char* rotulo;
    std::string arquivo;   // the row's name
    std::string conteudo;  // the answer's Conteudo
    std::string linha;     // the last line before the exit
    std::size_t pedidos;
  };
  // An unmanaged row name is refused before sending, so no request goes out; an offered name is
  // checked after the reply. A blank name and empty content both end at the same line.
  const Caso casos[] = {
      {"unknown answer", "qrMain.exe", Oferta("../../bin/sh", "9.0.0.0"), "-Arquivo não gerenciado = ../../bin/sh;", 1},
      {"look-alike", "qrMain.exe", Oferta("qrMainX.exe", "9.0.0.0"), "-Arquivo não gerenciado = qrMainX.exe;", 1},
      {"blank name", "qrMain.exe", Oferta(" ", "9.0.0.0"), "-Nenhum nome de arquivo retornado para atualização;", 1},
      {"blank content", "qrMain.exe", "", "-Nenhum nome de arquivo retornado para atualização;", 1},
      {"unknown row name", "outro.exe", Oferta("qrMain.exe", "9.0.0.0"), "-Arquivo não gerenciado = outro.exe;", 0},
  };
  for (const Caso& c : casos) {
    const std::size_t antes = Stub.Requests().size();
    Stub.Answer(c.conteudo);
    EXPECT_FALSE(Verifica(c.arquivo)) << c.rotulo;
    EXPECT_EQ(Stub.Requests().size() - antes, c.pedidos) << c.rotulo;
    const Lines linhas = LogLines();
    ASSERT_GE(linhas.size(), 2u) << c.rotulo;
    // The second to last line is the reason, and the last is the command's closing line.
    EXPECT_EQ(linhas[linhas.size() - 2], c.linha) << c.rotulo;
    EXPECT_TRUE(Downloads().empty()) << c.rotulo;
    EXPECT_TRUE(Marcadores().empty()) << c.rotulo;
  }
}

TEST_F(ArquivoVerificaTest, ACommandNotSentOrARefusedOneEndsWithoutMarker) {
  Instalado("qrMain.exe", "1.0.0.0");
  // With the extra argument, the reply ends the command at "Comando não enviado" even though it
  // carries a newer offer.
  Stub.Answer(Oferta("qrMain.exe", "2.0.0.0"), "007");
  EXPECT_FALSE(Verifica());
  EXPECT_EQ(LogLines(), (Lines{"DataArquivo.ComandoVerificaAtualizacaoArquivo:", "-FArquivo = qrMain.exe;",
                               "-FVersao = 1000;", "-Prepara: Conteudo (Arquivo);", "-Executa: Envio de comando;",
                               "-Comando não enviado;", "DataArquivo.ComandoVerificaAtualizacaoArquivo;"}));
  // A stopped stub, with no reply at all, ends at the same sixth line.
  Stub.Stop();
  EXPECT_FALSE(Verifica());
  EXPECT_EQ(LogLines().at(5), "-Comando não enviado;");
  EXPECT_TRUE(Downloads().empty());
  EXPECT_TRUE(Marcadores().empty());
}

// A content that is no JSON object is an error of the web command: it reaches the task
// module, and nothing is queued or marked.
TEST_F(ArquivoVerificaTest, AContentThatIsNotJsonReachesTheCaller) {
  Instalado("qrMain.exe", "1.0.0.0");
  // Plain text, a JSON array, and an object whose Arquivo is an array all throw, yet the closing
  // line is still written before the exception leaves.
  for (const char* conteudo : {"não é JSON", "[1, 2]", R"({"Arquivo": ["qrMain.exe"]})"}) {
    Stub.Answer(conteudo);
    EXPECT_ANY_THROW(Verifica()) << conteudo;
    EXPECT_EQ(LogLines().back(), "DataArquivo.ComandoVerificaAtualizacaoArquivo;");
  }
  EXPECT_TRUE(Downloads().empty());
  EXPECT_TRUE(Marcadores().empty());
}

}  // namespace
