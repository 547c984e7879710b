// The state of the backup schedule for -STATUS: the last run and the archive of each
// database kind, the rows ahead, today's failures and the cloud upload under way.
#include "tasks/UnitTarefa.Situacao.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "common/TextHelpers.h"
#include "schedule/UnitTarefa.Formatos.h"
#include "schedule/UnitTarefa.Tipos.h"
#include "session/ServiceTables.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

namespace fs = std::filesystem;

namespace {

std::string Selecao(int quantas, const std::string& resto) {
  return "SELECT FIRST " + std::to_string(quantas) +
         " v.ID_AGENDAMENTO, v.COMANDO, v.AGENDAMENTO, v.EXECUCAO, v.TENTATIVAS, v.TENTATIVA FROM "
         "VIEW_GRID_AGENDAMENTO v " +
         resto;
}

TDateTime Momento(const TField& campo) { return campo.IsNull() ? 0 : campo.AsDateTime(); }

std::vector<TSituacaoLinha> LeLinhas(TDataSession& sessao, const std::string& sql) {
  std::vector<TSituacaoLinha> linhas;
  const auto query = SelectSQL(sessao.ConDADOS, sql);
  for (query->First(); !query->Eof(); query->Next()) {
    TSituacaoLinha linha;
    linha.Id = query->FieldByName("ID_AGENDAMENTO").AsInteger();
    linha.Comando = query->FieldByName("COMANDO").AsString();
    linha.Agendamento = Momento(query->FieldByName("AGENDAMENTO"));
    linha.Execucao = Momento(query->FieldByName("EXECUCAO"));
    linha.Tentativas = query->FieldByName("TENTATIVAS").AsInteger();
    linha.UltimaTentativa = Momento(query->FieldByName("TENTATIVA"));
    linhas.push_back(linha);
  }
  return linhas;
}

std::optional<TSituacaoLinha> Primeira(std::vector<TSituacaoLinha> linhas) {
  if (linhas.empty()) return std::nullopt;
  return linhas.front();
}

// The backup rows whose parameter DADOS or XML asks for the kind.
std::string DoBanco(const std::string& banco) {
  return "WHERE (v.COMANDO = " + QuotedStr(ComandoToStr(cmdBackupExecutar)) +
         ") AND   (EXISTS (SELECT 1 FROM TAREFA_AGENDAMENTO_PARAMETRO prm WHERE prm.ID_AGENDAMENTO = "
         "v.ID_AGENDAMENTO AND prm.NOME = " +
         QuotedStr(banco) + " AND prm.VINTEGER = 1)) ";
}

// Read from the table, not through the parameter store, which would create it.
int ParametroInteiro(TDataSession& sessao, const std::string& nome, int padrao) {
  const auto query = SelectSQL(sessao.ConDADOS,
                               "SELECT FIRST 1 VALOR FROM CONFIG_PARAMETRO WHERE PARAMETRO = " + QuotedStr(nome) + ";");
  if (query->IsEmpty()) return padrao;
  try {
    return std::stoi(query->FieldByName("VALOR").AsString());
  } catch (const std::exception&) {
    return padrao;
  }
}

std::vector<std::string> BancosConfigurados(TDataSession& sessao) {
  if (ParametroInteiro(sessao, "BackupModo", 1) != 1) return {};
  std::vector<std::string> bancos = {"DADOS"};
  const auto xml =
      SelectSQL(sessao.ConDADOS, "SELECT FIRST 1 1 FROM CONFIG_BACKUP WHERE (TIPO IN (1, 2)) AND (XML = 1);");
  if (!xml->IsEmpty()) bancos.push_back("XML");
  return bancos;
}

TSituacaoBanco LeBanco(TDataSession& sessao, const std::string& banco) {
  TSituacaoBanco situacao;
  situacao.Banco = banco;
  // The attempt row is written after every run, its success too: its moment orders the runs.
  situacao.UltimaLinha = Primeira(LeLinhas(
      sessao, Selecao(1, DoBanco(banco) + "AND   (v.EXECUCAO IS NOT NULL OR v.TENTATIVAS > 0) "
                                          "ORDER BY COALESCE(v.TENTATIVA, v.EXECUCAO) DESC, v.ID_AGENDAMENTO DESC;")));
  situacao.Pendente = Primeira(LeLinhas(
      sessao, Selecao(1, DoBanco(banco) + "AND   (v.EXECUCAO IS NULL) AND   (v.TENTATIVAS = 0) AND   (v.AGENDAMENTO <= "
                                          "CURRENT_TIMESTAMP) ORDER BY v.AGENDAMENTO, v.ID_AGENDAMENTO;")));
  std::optional<TSituacaoLinha> executada = situacao.UltimaLinha;
  if (!executada || !executada->Executada())
    executada = Primeira(LeLinhas(
        sessao, Selecao(1, DoBanco(banco) +
                               "AND   (v.EXECUCAO IS NOT NULL) ORDER BY v.EXECUCAO DESC, v.ID_AGENDAMENTO DESC;")));
  if (executada) situacao.UltimoBackup = LeArquivoDaLinha(sessao, *executada);
  return situacao;
}

// "P.z07" gives 7; ".zip" gives 0. The same numbering as the sender's.
int NumeroParte(const std::string& arquivo) {
  const std::string digitos = SomenteDigitos(fs::path(arquivo).extension().string());
  return digitos.empty() ? 0 : std::stoi(digitos);
}

int TotalVolumes(const std::string& arquivo) {
  int total = 0;
  std::error_code erro;
  for (;;) {
    char extensao[16];
    std::snprintf(extensao, sizeof extensao, ".z%02d", total + 1);
    if (!fs::is_regular_file(fs::path(arquivo).replace_extension(extensao), erro)) return total;
    ++total;
  }
}

std::optional<TSituacaoNuvem> LeNuvem(TDataSession& sessao) {
  const std::optional<TSituacaoLinha> linha =
      Primeira(LeLinhas(sessao, Selecao(1, "WHERE (v.COMANDO = " + QuotedStr(ComandoToStr(cmdBackupEnviarNuvem)) +
                                               ") AND   (v.EXECUCAO IS NULL) ORDER BY v.ID_AGENDAMENTO DESC;")));
  if (!linha) return std::nullopt;
  TSituacaoNuvem nuvem;
  nuvem.Linha = *linha;
  const auto parametros = SelectSQL(sessao.ConDADOS,
                                    "SELECT NOME, VSTRING, VINTEGER FROM TAREFA_AGENDAMENTO_PARAMETRO WHERE "
                                    "ID_AGENDAMENTO = " +
                                        std::to_string(linha->Id) + ";");
  for (parametros->First(); !parametros->Eof(); parametros->Next()) {
    const std::string nome = parametros->FieldByName("NOME").AsString();
    if (nome == "ID_BACKUP") nuvem.IdBackup = parametros->FieldByName("VINTEGER").AsInteger();
    if (nome == "ARQUIVO") nuvem.Arquivo = parametros->FieldByName("VSTRING").AsString();
  }
  if (!nuvem.Arquivo.empty()) {
    nuvem.Parte = NumeroParte(nuvem.Arquivo);
    nuvem.Total = TotalVolumes(nuvem.Arquivo);
  }
  return nuvem;
}

// Read only where the table exists: the report creates nothing.
std::optional<TSituacaoVerificacao> LeUltimaVerificacao(TDataSession& sessao, int idEquipamento) {
  if (!ServiceTableExists(sessao.ConDADOS, "SYSTEM_BACKUP_VERIFICACAO")) return std::nullopt;
  const auto query = SelectSQL(sessao.ConDADOS,
                               "SELECT FIRST 1 ID_BACKUP, ARQUIVO, DATAHORA, RESULTADO, TABELAS, REGISTROS, MENSAGEM "
                               "FROM SYSTEM_BACKUP_VERIFICACAO WHERE (ID_EQUIPAMENTO = " +
                                   std::to_string(idEquipamento) +
                                   ") AND   (RESULTADO IS NOT NULL) ORDER BY DATAHORA DESC, ID_BACKUP DESC;");
  if (query->IsEmpty()) return std::nullopt;
  TSituacaoVerificacao verificacao;
  verificacao.IdBackup = query->FieldByName("ID_BACKUP").AsInteger();
  verificacao.Arquivo = query->FieldByName("ARQUIVO").AsString();
  verificacao.DataHora = Momento(query->FieldByName("DATAHORA"));
  verificacao.Resultado = query->FieldByName("RESULTADO").AsInteger();
  verificacao.Tabelas = query->FieldByName("TABELAS").AsInteger();
  verificacao.Registros = query->FieldByName("REGISTROS").AsLargeInt();
  verificacao.Mensagem = query->FieldByName("MENSAGEM").AsString();
  return verificacao;
}

}  // namespace

std::optional<TSituacaoLinha> LeSituacaoLinha(TDataSession& sessao, int idAgendamento) {
  return Primeira(LeLinhas(sessao, Selecao(1, "WHERE v.ID_AGENDAMENTO = " + std::to_string(idAgendamento) + ";")));
}

// SYSTEM_BACKUP names neither the row nor the databases it was made for: the record is the
// latest one written up to the row's EXECUCAO, which is stamped just after it; an executed
// backup row always wrote one. The record's moment is the program's clock and EXECUCAO the
// database's, so the bound gets 30 s; the next backup runs a tick (60 s) after the one
// that ended. A row runs on its day, before its time too, so that day bounds the search
// from below.
// How long a backup took is not reported: the attempt row is written after the run, and
// nothing keeps the moment it started.
std::optional<TSituacaoArquivo> LeArquivoDaLinha(TDataSession& sessao, const TSituacaoLinha& linha) {
  if (!linha.Executada()) return std::nullopt;
  const auto deslocado = [](TDateTime momento, int segundos) {
    return SqlTimestamp(MillisecondsToDateTime(DateTimeToMilliseconds(momento) + segundos * 1000LL));
  };
  const auto query =
      SelectSQL(sessao.ConDADOS, "SELECT FIRST 1 ID_BACKUP, PATH, DATAHORA FROM SYSTEM_BACKUP WHERE (DATAHORA <= " +
                                     deslocado(linha.Execucao, 30) +
                                     ") AND   (DATAHORA >= " + deslocado(DateOf(linha.Agendamento), -30) +
                                     ") ORDER BY DATAHORA DESC, ID_BACKUP DESC;");
  if (query->IsEmpty()) return std::nullopt;
  TSituacaoArquivo arquivo;
  arquivo.Id = query->FieldByName("ID_BACKUP").AsInteger();
  arquivo.Caminho = query->FieldByName("PATH").AsString();
  arquivo.DataHora = Momento(query->FieldByName("DATAHORA"));
  std::error_code erro;
  const std::uintmax_t tamanho = fs::file_size(arquivo.Caminho, erro);
  if (!erro) arquivo.Tamanho = tamanho;
  return arquivo;
}

TSituacaoAgenda LeSituacaoAgenda(TDataSession& sessao, int idEquipamento) {
  TSituacaoAgenda agenda;
  for (const std::string& banco : BancosConfigurados(sessao)) agenda.Bancos.push_back(LeBanco(sessao, banco));
  agenda.Proximas = LeLinhas(sessao, Selecao(5, "WHERE (v.ID_EQUIPAMENTO = " + std::to_string(idEquipamento) +
                                                    ") AND   (v.EXECUCAO IS NULL) AND   (v.AGENDAMENTO >= "
                                                    "CURRENT_DATE) ORDER BY v.AGENDAMENTO, v.ID_AGENDAMENTO;"));
  agenda.FalhasHoje = LeLinhas(sessao, Selecao(100,
                                               "WHERE (v.EXECUCAO IS NULL) AND   (v.TENTATIVAS > 0) AND   "
                                               "(v.TENTATIVA >= CURRENT_DATE) ORDER BY v.TENTATIVA DESC, "
                                               "v.ID_AGENDAMENTO DESC;"));
  agenda.Nuvem = LeNuvem(sessao);
  agenda.UltimaVerificacao = LeUltimaVerificacao(sessao, idEquipamento);
  return agenda;
}
