// The monthly closing on real databases with the archiver built beside the tests: what
// each group archive holds, what is recorded, and what a re-run or a failing archiver
// leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "commands/FechamentoFixture.h"
#include "runtime/Folders.h"
#include "runtime/Log.h"
#include "session/db/EDatabaseError.h"
#include "support/Faketime.h"
#include "support/LocalTools.h"

namespace fs = std::filesystem;

namespace {

// A closing of the previous month on the install tree the parent names, with the clock
// the parent set.
const FaketimeChild Fechamento("FechamentoMensal", [] {
  // The parent passes the program folder in TIRSEL_PROGRAMA, so the child registers itself as that
  // folder's TirselSvcBackup and so opens that install's databases and writes that install's log.
  DefineExecutavel(std::string(std::getenv("TIRSEL_PROGRAMA")) + "TirselSvcBackup");
  TDataSession session;
  // The global session pointer is set only while the local session lives, and it is cleared before
  // `session` goes out of scope.
  DataSession = &session;
  // Exit codes: 3 means the session did not start, 1 means the closing returned false, and 0 means
  // success, which the parent checks with `Succeeded()`.
  if (!session.SessionStart()) return 3;
  bool result = false;
  {
    // The inner block destroys `suporte` before `SessionStop()`, so the command object never
    // outlives the open session.
    TDataSuporte suporte(nullptr, &session);
    // An empty month makes the command choose the month from the clock; the parent's test expects
    // "-Mês = 02/2024" for a faked 31 March.
    result = suporte.ComandoExecutaFechamentoMensal("", false);
  }
  session.SessionStop();
  DataSession = nullptr;
  return result ? 0 : 1;
});

// Identifiers of the events' XML files: cancellations by event, voidings by number range.
const std::string Cancela11 = std::string("ID110111") + FechamentoFixture::Chave("65", 11) + "01";
// Each voiding identifier is stored as XML by `Fevereiro()` and named by an event's ID_ARQUIVO,
// and that is how the closing finds its file.
const std::string Inutiliza12 = "ID35243456789100018465001000000012000000012";
const std::string Inutiliza15 = "ID35243456789100018465001000000015000000015";
const std::string Inutiliza16 = "ID35243456789100018465001000000016000000016";

class FechamentoMensalTest : public FechamentoFixture {
 protected:
  // February 2024: NFe authorised (one on the last evening), cancelled, of March, without a
  // key, without its XML; NFCe authorised, cancelled, voided, rejected, and voidings of
  // February by their event date, one not confirmed.
  void Fevereiro() {
    // Only NFe 1 to 4 get XML, so NFe 6 has a valid key but nothing stored, and the log shows it
    // as "Arquivo xml não encontrado".
    for (int n : {1, 2, 3, 4}) Armazena(Chave("55", n));
    NFe(1, "2024-02-05 10:00:00", Chave("55", 1), 100);
    // At 23:30 on 29 February, NFe 2 is still inside the period that ends on 29/02/2024, so it is
    // exported, and it comes last because the rows are logged in date order.
    NFe(2, "2024-02-29 23:30:00", Chave("55", 2), 150);
    // Status 101 is not an authorisation, so NFe 3 is neither logged nor archived. NFe 4, dated 1
    // March, falls outside the period.
    NFe(3, "2024-02-12 09:00:00", Chave("55", 3), 101);
    NFe(4, "2024-03-01 00:00:00", Chave("55", 4), 100);
    // A path-like key is logged as "Chave de acesso inválida" and produces no file.
    NFe(5, "2024-02-14 11:00:00", "../../NFe5", 100);
    NFe(6, "2024-02-15 11:00:00", Chave("55", 6), 100);
    // NFCe 13 gets no XML; it only appears in the log with "-Não processado".
    for (const std::string& id : {Chave("65", 10), Cancela11, Inutiliza12, Inutiliza15, Inutiliza16}) Armazena(id);
    NFCe(10, "2024-02-03 12:00:00", Chave("65", 10), 100);
    NFCe(11, "2024-02-04 12:00:00", Chave("65", 11), 101);
    Evento(11, "110111", "2024-02-04 12:10:00", 1, Cancela11);
    // A keyless NFCe with status 102 and a February voiding event lands in both voiding archives:
    // by operation date and by event date.
    NFCe(12, "2024-02-06 12:00:00", "", 102);
    Evento(12, "102", "2024-02-06 12:05:00", 1, Inutiliza12);
    NFCe(13, "2024-02-07 12:00:00", Chave("65", 13), 204);
    // The operation of NFCe 15 is in January and its voiding event is in February, so it appears
    // only in the "Data do evento" archive and is missing from the logged list of processed
    // documents.
    NFCe(15, "2024-01-30 12:00:00", "", 102);
    Evento(15, "102", "2024-02-20 09:00:00", 1, Inutiliza15);
    // Event 16 has no NFCE row and CONFIRMADO = 0, so it ends up in no archive.
    Evento(16, "102", "2024-02-21 09:00:00", 0, Inutiliza16);
  }

  // For example, "NFe Autorizadas" gives `<program>Temp/202402/202402 NFe Autorizadas.zip`.
  std::string Zip(const std::string& grupo) const { return PastaMes() + "202402 " + grupo + ".zip"; }
  // Builds the expected archive contents. For example, {Cancela11, "-nfce-can.xml"} maps Cancela11
  // + "-nfce-can.xml" to `Xml(Cancela11)`, in the same form `Extrai` returns.
  static Entries Xmls(const std::vector<std::pair<std::string, std::string>>& ids) {
    Entries entries;
    for (const auto& [id, sufixo] : ids) entries[id + sufixo] = Xml(id);
    return entries;
  }
  // The sort makes the comparison independent of the order in which the rows come back.
  Lines Marcadores() {
    Lines marcadores = Column("SELECT REGISTRO FROM SISTEMA_REGISTRO WHERE REGISTRO LIKE '%202402'");
    std::sort(marcadores.begin(), marcadores.end());
    return marcadores;
  }
};

TEST_F(FechamentoMensalTest, TheMonthIsExportedByStatusPackedByGroupRecordedAndItsMailQueued) {
  Fevereiro();
  StartComArquivador();
  ASSERT_TRUE(Fecha("02/2024")) << Log();

  const std::string autorizadas = "NFCe Autorizadas", canceladas = "NFCe Canceladas",
                    operacao = "NFCe Inutilizadas (Data da operação)", evento = "NFCe Inutilizadas (Data do evento)";
  // Only NFe 1 and 2 qualify: 3 is cancelled, 4 is dated in March, 5 has an invalid key and 6 has
  // no XML.
  EXPECT_EQ(Extrai(Zip("NFe Autorizadas")), Xmls({{Chave("55", 1), "-NFe.xml"}, {Chave("55", 2), "-NFe.xml"}}));
  EXPECT_EQ(Extrai(Zip(autorizadas)), Xmls({{Chave("65", 10), "-nfce.xml"}}));
  EXPECT_EQ(Extrai(Zip(canceladas)), Xmls({{Cancela11, "-nfce-can.xml"}}));
  EXPECT_EQ(Extrai(Zip(operacao)), Xmls({{Inutiliza12, "-nfce-inu.xml"}}));
  // Inutiliza16 is missing because its event is not confirmed and has no NFCE row.
  EXPECT_EQ(Extrai(Zip(evento)), Xmls({{Inutiliza12, "-nfce-inu.xml"}, {Inutiliza15, "-nfce-inu.xml"}}));

  // This is the order in which the archives are made: the NFe group first, then the NFCe groups as
  // Autorizadas, Canceladas, operation date, event date.
  const Lines zips{Zip("NFe Autorizadas"), Zip(autorizadas), Zip(canceladas), Zip(operacao), Zip(evento)};
  Lines feitos;
  for (const TArquivoFechamento& arquivo : Arquivos) {
    feitos.push_back(arquivo.Caminho);
    // Each recorded name must be the file name of its path.
    EXPECT_EQ(arquivo.Nome, fs::path(arquivo.Caminho).filename().string());
  }
  EXPECT_EQ(feitos, zips);

  const std::string id = Value("SELECT ID_FECHAMENTO FROM SISTEMA_FECHAMENTO");
  // REFERENCIA takes the month as MMYYYY ("022024"), and ARQUIVO takes the month folder.
  EXPECT_EQ(Column("SELECT REFERENCIA || ' ' || ARQUIVO FROM SISTEMA_FECHAMENTO"), Lines{"022024 " + PastaMes()});
  Lines registrados = Column("SELECT ARQUIVO FROM SISTEMA_FECHAMENTO_ARQUIVO WHERE ID_FECHAMENTO = " + id);
  // Both lists are sorted because the SELECT sets no order on the recorded rows.
  std::sort(registrados.begin(), registrados.end());
  Lines esperados = zips;
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(registrados, esperados);
  // Both document kinds produced archives, so the NFe and NFCe markers are written alongside the
  // execution marker.
  EXPECT_EQ(Marcadores(), (Lines{"EXECFECHAMENTOMENSAL202402", "NFCE202402", "NFE202402"}));
  // Mail was requested, so exactly one task is pending and already due, and its parameter points
  // at this closing's id.
  EXPECT_EQ(Column("SELECT t.TIPO || ' ' || a.TIPO || ' ' || a.COMANDO || ' ' || p.NOME || '=' || p.VINTEGER "
                   "FROM TAREFA_AGENDAMENTO a JOIN TAREFA t ON t.ID_TAREFA = a.ID_TAREFA "
                   "JOIN TAREFA_AGENDAMENTO_PARAMETRO p ON p.ID_AGENDAMENTO = a.ID_AGENDAMENTO "
                   "WHERE a.EXECUCAO IS NULL AND a.AGENDAMENTO <= CURRENT_TIMESTAMP"),
            Lines{"ttaFechamentoMensal tagUnico cmdFechamentoMensalEnviarEmail ID_FECHAMENTO=" + id});

  const std::string rar = TirselRar();
  // The whole log of the closing module is compared exactly, so any added, removed or reordered
  // line fails. The archiver path is logged twice, as the configured path and as the executable
  // actually run.
  const Lines esperadas{"DataSuporte.ComandoExecutaFechamentoMensal:",
                        "-FMes = 02/2024;",
                        "-FEnviarEmail = Sim;",
                        "-Verifica: Mês da consulta;",
                        "-Verifica: Período da consulta;",
                        "-Período = 01/02/2024 à 29/02/2024;",
                        "-Prepara: Dados da empresa;",
                        "-Emitente = 1 - Papelaria Ipê Comércio de Artigos Ltda;",
                        "-Email 0 = contato@papelaria-ipe.example;",
                        "-Prepara: Dados do contador;",
                        "-Verifica: Pasta temporária;",
                        "-Diretório = " + PastaMes() + ";",
                        "-Verifica: Executável WinRAR;",
                        "-Local WinRAR = " + rar + ";",
                        "-ExecWinRAR = " + rar + ";",
                        "-Verifica: Geração de fechamento PDF;",
                        "-Verifica: Geração de fechamento NFe;",
                        "DataSuporte.GeraFechamentoNFe:",
                        "-FDataIni = 01/02/2024;",
                        "-FDataFin = 29/02/2024;",
                        "-Prepara: Componentes;",
                        "-Executa: Consulta de registro(s);",
                        "-Executa: Geração de arquivo(s) com situação = Autorizada(s);",
                        "-Chave de acesso = " + Chave("55", 1) + ";",
                        "-Chave de acesso = ../../NFe5;",
                        "-Chave de acesso inválida;",
                        "-Chave de acesso = " + Chave("55", 6) + ";",
                        "-Arquivo xml não encontrado;",
                        "-Chave de acesso = " + Chave("55", 2) + ";",
                        "-Executa: Compactação dos arquivo(s) gerado(s);",
                        "-Registra: Execução;",
                        "DataSuporte.GeraFechamentoNFe = Sim;",
                        "DataSuporte.GeraFechamentoNFe;",
                        "-Verifica: Geração de fechamento NFCe;",
                        "DataSuporte.GeraFechamentoNFCe:",
                        "-FDataIni = 01/02/2024;",
                        "-FDataFin = 29/02/2024;",
                        "-Prepara: Componentes;",
                        "-Executa: Preparação do(s) arquivo(s) processado(s);",
                        "-Nº = 10; -Situação = 100; -Chave = " + Chave("65", 10) + ";",
                        "-Nº = 11; -Situação = 101; -Chave = " + Cancela11 + ";",
                        "-Nº = 12; -Situação = 102; -Chave = " + Inutiliza12 + ";",
                        "-Nº = 13; -Situação = 204; -Chave = " + Chave("65", 13) + ";",
                        "-Não processado;",
                        "-Executa: Preparação do(s) arquivo(s) inutilizado(s) (Data do evento);",
                        "-Executa: Compactação dos arquivo(s) gerado(s) = Autorizadas;",
                        "-Executa: Compactação dos arquivo(s) gerado(s) = Canceladas;",
                        "-Executa: Compactação dos arquivo(s) gerado(s) = Inutilizadas (Data da operação);",
                        "-Executa: Compactação dos arquivo(s) gerado(s) = Inutilizadas (Data do evento);",
                        "DataSuporte.GeraFechamentoNFCe = Sim;",
                        "DataSuporte.GeraFechamentoNFCe;",
                        "-Registra: Fechamento;",
                        "-Registra: Execução;",
                        "-Registra: Agendamento para envio por email;",
                        "DataSuporte.ComandoExecutaFechamentoMensal = Sim;",
                        "DataSuporte.ComandoExecutaFechamentoMensal;"};
  // `SuporteLines()` drops the lines of modules the closing calls, but it keeps the GeraFechamento
  // blocks.
  EXPECT_EQ(SuporteLines(), esperadas);
}

// A document cancelled after the month was closed must not reach the accountant with the
// new closing, neither as a file nor in an archive of the last run.
TEST_F(FechamentoMensalTest, ARerunAfterACancellationShipsTheNewSetOnly) {
  Fevereiro();
  StartComArquivador();
  ASSERT_TRUE(Fecha("02/2024")) << Log();
  // After the first closing, NFCe 10 becomes cancelled with its own event XML, and NFe 2 becomes
  // cancelled as well.
  const std::string cancela10 = std::string("ID110111") + Chave("65", 10) + "01";
  Armazena(cancela10);
  Sql("UPDATE NFCE SET ID_STATUSNFCE = 101 WHERE ID_NFCE = 10");
  Evento(10, "110111", "2024-02-03 12:30:00", 1, cancela10);
  Sql("UPDATE NFE SET NF_STATUS = 101 WHERE ID_NFE = 2");

  // The month is given here as "022024", without the slash, and no mail is requested.
  ASSERT_TRUE(Fecha("022024", false)) << Log();
  // No authorised NFCe remains, so the first run's "NFCe Autorizadas" folder and zip must be gone.
  // Each remaining group keeps its folder beside its zip.
  EXPECT_EQ(
      FolderContent(PastaMes()),
      (Lines{"202402 NFCe Canceladas", "202402 NFCe Canceladas.zip", "202402 NFCe Inutilizadas (Data da operação)",
             "202402 NFCe Inutilizadas (Data da operação).zip", "202402 NFCe Inutilizadas (Data do evento)",
             "202402 NFCe Inutilizadas (Data do evento).zip", "202402 NFe Autorizadas", "202402 NFe Autorizadas.zip"}));
  // The first run's XML of NFe 2 must not survive in the group folder.
  EXPECT_EQ(FolderContent(PastaMes() + "202402 NFe Autorizadas"), Lines{Chave("55", 1) + "-NFe.xml"});
  EXPECT_EQ(Extrai(Zip("NFe Autorizadas")), Xmls({{Chave("55", 1), "-NFe.xml"}}));
  EXPECT_EQ(Extrai(Zip("NFCe Canceladas")), Xmls({{cancela10, "-nfce-can.xml"}, {Cancela11, "-nfce-can.xml"}}));
  // The latest closing records exactly the four archives of this run.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM SISTEMA_FECHAMENTO_ARQUIVO f WHERE f.ID_FECHAMENTO = "
                   "(SELECT MAX(ID_FECHAMENTO) FROM SISTEMA_FECHAMENTO)"),
            Lines{"4"});
}

struct VarianteCase {
  const char* Nome;
  // Whether `Fevereiro()` loads the month's documents before the closing runs.
  bool Documentos;
  // Value written to the "MensalNFe" parameter; a leading '0' turns the NFe export off.
  const char* MensalNFe;
  std::vector<std::string> Arquivos;    // the group archives made, in order
  std::vector<std::string> Marcadores;  // of February
  std::vector<std::string> Linhas;      // that the closing's own lines include
};

// Lets GoogleTest name a failing case by `Nome` instead of dumping its bytes.
void PrintTo(const VarianteCase& c, std::ostream* os) { *os << c.Nome; }

class FechamentoVarianteTest : public FechamentoMensalTest, public ::testing::WithParamInterface<VarianteCase> {};

TEST_P(FechamentoVarianteTest, TheClosingSucceedsWithWhatTheMonthAndTheSwitchesGive) {
  const VarianteCase& c = GetParam();
  if (c.Documentos) Fevereiro();
  StartComArquivador();
  // Written after `StartComArquivador()`, which starts the session that `Parametros()` belongs to.
  Session.Parametros().GravaParametro("MensalNFe", c.MensalNFe);
  ASSERT_TRUE(Fecha("02/2024", false)) << Log();

  Lines feitos;
  for (const TArquivoFechamento& arquivo : Arquivos) feitos.push_back(arquivo.Nome);
  EXPECT_EQ(feitos, c.Arquivos);
  EXPECT_EQ(Marcadores(), c.Marcadores);
  EXPECT_EQ(Column("SELECT REFERENCIA FROM SISTEMA_FECHAMENTO"), Lines{"022024"});
  const Lines lines = SuporteLines();
  for (const std::string& linha : c.Linhas)
    EXPECT_NE(std::find(lines.begin(), lines.end(), linha), lines.end()) << linha;
  // The NFe block is entered once unless MensalNFe starts with '0'. For "0" the check is still
  // logged, but the block is skipped.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "DataSuporte.GeraFechamentoNFe:"), c.MensalNFe[0] == '0' ? 0 : 1);
}

// With NFe off, only the four NFCe archives and the NFCe marker appear, and email = false logs
// "-Envio por email não definido". An empty month makes no archive and leaves only the execution
// marker, yet still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, FechamentoVarianteTest,
    ::testing::Values(VarianteCase{"NFeSwitchedOff",
                                   true,
                                   "0",
                                   {"202402 NFCe Autorizadas.zip", "202402 NFCe Canceladas.zip",
                                    "202402 NFCe Inutilizadas (Data da operação).zip",
                                    "202402 NFCe Inutilizadas (Data do evento).zip"},
                                   {"EXECFECHAMENTOMENSAL202402", "NFCE202402"},
                                   {"-Verifica: Geração de fechamento NFe;", "-Envio por email não definido;"}},
                      VarianteCase{"AMonthWithoutDocuments",
                                   false,
                                   "1",
                                   {},
                                   {"EXECFECHAMENTOMENSAL202402"},
                                   {"-Nenhum registro encontrado;", "DataSuporte.GeraFechamentoNFCe;"}}),
    [](const auto& info) { return std::string(info.param.Nome); });

// The archiver's exit status counts: an archive it may have left half-written is not sent,
// and the month is not marked closed.
TEST_F(FechamentoMensalTest, AnArchiverThatFailsEndsTheClosingWithoutMarkingTheMonth) {
  Fevereiro();
  TempFolder ferramentas;
  // The script exits with code 2 without writing anything.
  const std::string falha = ferramentas.Path() + "rar-falha";
  WriteFileText(falha, "#!/bin/sh\nexit 2\n");
  fs::permissions(falha, fs::perms::owner_all);
  // This path is never created, so starting the archiver itself fails.
  const std::string ausente = ferramentas.Path() + "rar-ausente";
  // This is the exact argument text the closing logs after the archiver path, four spaces between
  // the quoted names included. The first group, NFe Autorizadas, is where the failure happens.
  const std::string comando =
      " a -r -ep -afzip \"" + PastaMes() + "202402 NFe Autorizadas\"    \"" + PastaMes() + "202402 NFe Autorizadas/\";";
  // The session starts once. `FMark` is reset per case below, so each case reads only its own log
  // lines.
  Start();
  for (const auto& [arquivador, status] :
       {std::pair<std::string, std::string>{falha, "-WinRAR terminou com o código de saída = 2;"},
        {ausente, "-Erro = "}}) {
    SCOPED_TRACE(arquivador);
    Session.Parametros().GravaParametro("BackupExecRAR", arquivador);
    FMark = Log().size();
    EXPECT_FALSE(Fecha("02/2024"));
    const Lines lines = SuporteLines();
    const auto erro = std::find(lines.begin(), lines.end(), "-Erro ao comprimir arquivos. " + arquivador + comando);
    ASSERT_NE(erro, lines.end()) << Log();
    ASSERT_NE(erro + 1, lines.end());
    EXPECT_EQ((erro + 1)->substr(0, status.size()), status);
    // Even after the failure, the closing module's final line is written.
    EXPECT_EQ(lines.back(), "DataSuporte.ComandoExecutaFechamentoMensal;");
    // The failure leaves no marker, no closing row and no mail task.
    EXPECT_EQ(Marcadores(), Lines{});
    EXPECT_EQ(Column("SELECT COUNT(*) FROM SISTEMA_FECHAMENTO"), Lines{"0"});
    EXPECT_EQ(Column("SELECT COUNT(*) FROM TAREFA_AGENDAMENTO"), Lines{"0"});
  }
}

// The closing's rows and the month's marker go in together: a refused row leaves no
// marker, and a refused marker takes the rows back with it.
TEST_F(FechamentoMensalTest, ARefusedInsertNeitherMarksTheMonthNorLeavesAHalfRecordedClosing) {
  struct Case {
    const char* tabela;
    const char* condicao;
  };
  // The first case refuses every closing row. The second refuses only the execution marker, which
  // is written after the rows it must take back with it.
  for (const Case& c : {Case{"SISTEMA_FECHAMENTO", "1 = 1"},
                        Case{"SISTEMA_REGISTRO", "NEW.REGISTRO STARTING WITH 'EXECFECHAMENTOMENSAL'"}}) {
    SCOPED_TRACE(c.tabela);
    // The script uses isql syntax: SET TERM lets the trigger body hold semicolons, and the trigger
    // raises E_RECUSA before the matching insert.
    Dados.Run(std::string("CREATE EXCEPTION E_RECUSA 'recusado';\nSET TERM ^ ;\nCREATE TRIGGER T_RECUSA FOR ") +
              c.tabela + " BEFORE INSERT AS BEGIN IF (" + c.condicao + ") THEN EXCEPTION E_RECUSA; END^\n" +
              "SET TERM ; ^\n");
    StartComArquivador();
    // With both exports off, the closing reaches the recording step without making any archive.
    Session.Parametros().GravaParametro("MensalNFe", "0");
    Session.Parametros().GravaParametro("MensalNFCe", "0");
    // The database error propagates out of the command as EDatabaseError instead of becoming a
    // false result.
    EXPECT_THROW(Fecha("02/2024"), EDatabaseError);
    // The session is stopped first, and then the trigger and exception are dropped so the next
    // case can create them again under the same names.
    Session.SessionStop();
    Dados.Run("DROP TRIGGER T_RECUSA; DROP EXCEPTION E_RECUSA;");

    EXPECT_EQ(Marcadores(), Lines{});
    EXPECT_EQ(Column("SELECT COUNT(*) FROM SISTEMA_FECHAMENTO"), Lines{"0"});
    EXPECT_EQ(Column("SELECT COUNT(*) FROM TAREFA_AGENDAMENTO"), Lines{"0"});
    // The closing's final line is still logged when the command throws.
    EXPECT_EQ(SuporteLines().back(), "DataSuporte.ComandoExecutaFechamentoMensal;");
  }
}

// Any day of March closes February, leap day included; the clock of the program and the
// engine's are both on the faked day.
TEST_F(FechamentoMensalTest, AnEmptyMonthOnAMarchDayClosesFebruary) {
  Start();
  Session.Parametros().GravaParametro("MensalNFe", "0");
  Session.Parametros().GravaParametro("MensalNFCe", "0");
  Session.SessionStop();  // the child opens the databases itself

  // Runs the `Fechamento` child registered above, with its clock set to 31 March 2024 at 21:30,
  // against this test's install.
  const ProcessResult child =
      RunChildAt("FechamentoMensal", "2024-03-31 21:30:00", {{"TIRSEL_PROGRAMA", Program.Path()}});
  EXPECT_TRUE(child.Succeeded()) << child.ExitCode << " " << child.StdOut << child.StdErrTail;

  // The child writes to the log file of the faked day, and only the command's own lines are kept.
  const Lines lines = OwnLogLines(ReadFileText(ArquivoLog(EncodeDate(2024, 3, 31))), 0,
                                  [](const std::string& line) { return line.rfind("DataSuporte.Comando", 0) == 0; });
  // With an empty month, 31 March yields 02/2024, and leap year 2024 ends the period on 29/02.
  const Lines inicio{"DataSuporte.ComandoExecutaFechamentoMensal:",
                     "-FMes = ;",
                     "-FEnviarEmail = Não;",
                     "-Verifica: Mês da consulta;",
                     "-Mês = 02/2024;",
                     "-Verifica: Período da consulta;",
                     "-Período = 01/02/2024 à 29/02/2024;"};
  // Only the opening lines are compared; whatever follows them in the log may vary.
  ASSERT_GE(lines.size(), inicio.size());
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(inicio.size())), inicio);
  EXPECT_EQ(Column("SELECT REFERENCIA FROM SISTEMA_FECHAMENTO"), Lines{"022024"});
  EXPECT_EQ(Marcadores(), Lines{"EXECFECHAMENTOMENSAL202402"});
  // The month folder is created even though nothing was exported.
  EXPECT_TRUE(fs::is_directory(PastaMes()));
}

}  // namespace
