/*
 * Builds the STATUS report and renders it as text for a person or as one JSON object. LeStatus
 * gathers the data in one pass on a database session: the schedule's state for this computer, the
 * mail account that would be used, and the log folder's size. TextoStatus and JsonStatus only read
 * the resulting TStatusReport, so they need no session and can run in any order. Small helpers
 * turn rows, moments, archives and verifications into text or JSON. In text, absent values become
 * words such as "nenhum" or "ausente"; in JSON they become null.
 */
#include "service/StatusReport.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "common/TextHelpers.h"
#include "mail/UnitEmail.Data.h"
#include "runtime/Folders.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Equipamento.Data.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Sums the regular files under pasta, descending into subfolders. A missing or unreadable folder
// gives 0. An error while advancing ends the walk with the sizes counted so far.
std::uintmax_t TamanhoPasta(const std::string& pasta) {
  std::uintmax_t total = 0;
  std::error_code erro;
  for (fs::recursive_directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
    std::error_code arquivo;
    if (it->is_regular_file(arquivo)) total += it->file_size(arquivo);
  }
  return total;
}

// Tries the configured account first. Only when that fails, or lacks a user name or password, does
// it ask for the fallback with ConfiguraEmail(true). The lambda copies the account from whichever
// configuration was loaded last, so it must run after the matching ConfiguraEmail call.
void LeEmail(TDataSession& sessao, TStatusReport& status) {
  TDataEmail email(nullptr, &sessao);
  const auto conta = [&email, &status] {
    const TSmtpAccount& a = email.Mail().Account;
    status.EmailConta = a.Username;
    status.EmailServidor = a.Host + ":" + std::to_string(a.Port);
  };
  if (email.ConfiguraEmail(false) && !Blank(email.Mail().Account.Username) && !Blank(email.Mail().Account.Password)) {
    status.Email = "completa";
    conta();
  } else if (email.ConfiguraEmail(true)) {
    status.Email = "padrao";
    status.EmailDaCompilacao = email.UsouContaDaCompilacao();
    conta();
  } else {
    status.Email = "incompleta";
  }
}

std::string Momento(TDateTime momento) { return FormatDateTime("dd/MM/yyyy hh:mm:ss", momento); }

// Executed is checked before failed, so a row that failed and later ran is reported as executed.
std::string Situacao(const TSituacaoLinha& linha) {
  if (linha.Executada()) return "executada em " + Momento(linha.Execucao);
  if (linha.Falhou())
    return "com falha, " + std::to_string(linha.Tentativas) + " tentativa(s), a última em " +
           Momento(linha.UltimaTentativa);
  return "pendente";
}

std::string Linha(const TSituacaoLinha& linha) {
  return "agendamento " + std::to_string(linha.Id) + " " + linha.Comando + " de " + Momento(linha.Agendamento);
}

std::string Tamanho(const TSituacaoArquivo& arquivo) {
  return arquivo.Tamanho ? std::to_string(*arquivo.Tamanho) + " bytes" : std::string("ausente");
}

// A zero TDateTime means "never" and becomes null. Other moments use a date-time form with a "T"
// between date and time.
ordered_json JsonMomento(TDateTime momento) {
  if (momento == 0) return nullptr;
  return FormatDateTime("yyyy-MM-ddThh:mm:ss", momento);
}

ordered_json JsonLinha(const TSituacaoLinha& linha) {
  return {{"id", linha.Id},
          {"command", linha.Comando},
          {"scheduled", JsonMomento(linha.Agendamento)},
          {"executed", JsonMomento(linha.Execucao)},
          {"attempts", linha.Tentativas},
          {"lastAttempt", JsonMomento(linha.UltimaTentativa)},
          {"state", linha.Executada() ? "executed"
                    : linha.Falhou()  ? "failed"
                                      : "pending"}};
}

// An empty optional becomes null and a present one goes through converte, so a nested object is
// null instead of missing from its parent.
template <typename T, typename F>
ordered_json Opcional(const std::optional<T>& valor, F converte) {
  return valor ? converte(*valor) : ordered_json(nullptr);
}

// Empty text becomes null, like every other absent value in the JSON report.
ordered_json Texto(const std::string& texto) { return texto.empty() ? ordered_json(nullptr) : ordered_json(texto); }

// Resultado 1 passed and 2 could not be verified; any other value is a failure.
const char* ResultadoVerificacao(int resultado) {
  return resultado == 1 ? "OK" : resultado == 2 ? "não verificável" : "FALHA";
}

std::string TextoVerificacao(const std::optional<TSituacaoVerificacao>& verificacao) {
  if (!verificacao) return "Última verificação de restauração: nenhuma\n";
  const TSituacaoVerificacao& v = *verificacao;
  std::string texto = "Última verificação de restauração: ";
  texto.append(Momento(v.DataHora)).append(", backup ").append(std::to_string(v.IdBackup));
  texto.append(" (").append(v.Arquivo).append("): ").append(ResultadoVerificacao(v.Resultado));
  // Table and row counts are shown only for a passed drill. Otherwise the message, if any, follows
  // in parentheses.
  if (v.Resultado == 1)
    texto.append(", ").append(std::to_string(v.Tabelas)).append(" tabelas, ").append(std::to_string(v.Registros))
        .append(" registros");
  else if (!v.Mensagem.empty())
    texto.append(" (").append(v.Mensagem).append(")");
  return texto + "\n";
}

ordered_json JsonVerificacao(const TSituacaoVerificacao& v) {
  // The same mapping as ResultadoVerificacao, in English; the counts are null unless the drill
  // passed.
  const bool passou = v.Resultado == 1;
  return {{"backupId", v.IdBackup},
          {"path", v.Arquivo},
          {"time", JsonMomento(v.DataHora)},
          {"result", passou ? "ok" : v.Resultado == 2 ? "unsupported" : "failed"},
          {"tables", passou ? ordered_json(v.Tabelas) : ordered_json(nullptr)},
          {"rows", passou ? ordered_json(v.Registros) : ordered_json(nullptr)},
          {"message", Texto(v.Mensagem)}};
}

ordered_json JsonLinhas(const std::vector<TSituacaoLinha>& linhas) {
  ordered_json lista = ordered_json::array();
  for (const TSituacaoLinha& linha : linhas) lista.push_back(JsonLinha(linha));
  return lista;
}

}  // namespace

TStatusReport LeStatus(TDataSession& sessao) {
  TStatusReport status;
  // The schedule is read for the equipment id the session already holds for this computer.
  status.Agenda = LeSituacaoAgenda(sessao, sessao.Equipamento().EquiptoPC.IdEquipamento);
  LeEmail(sessao, status);
  status.PastaLog = PastaExec() + "Log/";
  status.TamanhoLog = TamanhoPasta(status.PastaLog);
  return status;
}

std::string TextoStatus(const TStatusReport& status) {
  std::ostringstream out;
  const TSituacaoAgenda& agenda = status.Agenda;
  out << "TirselSvcBackup -STATUS: " << (status.Ok() ? "OK" : "FALHA") << "\n";
  // An empty database list is reported as automatic backup being turned off.
  if (agenda.Bancos.empty()) out << "Backup automático desativado (BackupModo)\n";
  for (const TSituacaoBanco& banco : agenda.Bancos) {
    out << banco.Banco << ":\n";
    if (const auto& arquivo = banco.UltimoBackup)
      out << "  último backup: " << Momento(arquivo->DataHora) << ", " << arquivo->Caminho << " (" << Tamanho(*arquivo)
          << ")\n";
    else
      out << "  último backup: nenhum\n";
    if (banco.UltimaLinha)
      out << "  última tarefa: " << Linha(*banco.UltimaLinha) << ", " << Situacao(*banco.UltimaLinha) << "\n";
    if (banco.Pendente) out << "  pendente: " << Linha(*banco.Pendente) << "\n";
  }
  out << "Próximas tarefas deste computador:" << (agenda.Proximas.empty() ? " nenhuma" : "") << "\n";
  for (const TSituacaoLinha& linha : agenda.Proximas)
    out << "  " << Momento(linha.Agendamento) << " " << linha.Comando << " (agendamento " << linha.Id << ")\n";
  out << "Falhas de hoje:" << (agenda.FalhasHoje.empty() ? " nenhuma" : "") << "\n";
  for (const TSituacaoLinha& linha : agenda.FalhasHoje) out << "  " << Linha(linha) << ", " << Situacao(linha) << "\n";
  if (const auto& nuvem = agenda.Nuvem) {
    out << "Envio à nuvem: agendamento " << nuvem->Linha.Id << ", ";
    // An empty Arquivo means the backup archive is not split yet, so the line names the backup id
    // and part 0 instead of a file.
    if (nuvem->Arquivo.empty())
      out << "parte 0 (o arquivo do backup " << nuvem->IdBackup << ", ainda não dividido)";
    else
      out << "parte " << nuvem->Parte << " de " << nuvem->Total << " (" << nuvem->Arquivo << ")";
    out << (nuvem->Linha.Falhou() ? ", " + Situacao(nuvem->Linha) : std::string()) << "\n";
  } else {
    out << "Envio à nuvem: nenhum em andamento\n";
  }
  out << TextoVerificacao(agenda.UltimaVerificacao);
  // Only "padrao" is expanded into which fallback is used; "completa" and "incompleta" are printed
  // as stored. The account and server follow only when a server was recorded, which "incompleta"
  // never has.
  out << "Conta de email: "
      << (status.Email != "padrao"         ? status.Email
          : status.EmailDaCompilacao ? "incompleta, usa a conta padrão da compilação"
                                     : "incompleta, usa a conta padrão (EmailPadrao)")
      << (status.EmailServidor.empty() ? "" : " (" + status.EmailConta + " por " + status.EmailServidor + ")") << "\n";
  out << "Pasta de log: " << status.PastaLog << " (" << status.TamanhoLog << " bytes)\n";
  return out.str();
}

std::string JsonStatus(const TStatusReport& status) {
  const TSituacaoAgenda& agenda = status.Agenda;
  ordered_json bancos = ordered_json::array();
  // One object per database, in the schedule's order. For a missing archive, size is null and
  // present is false.
  for (const TSituacaoBanco& banco : agenda.Bancos)
    bancos.push_back({{"database", banco.Banco},
                      {"ok", banco.Ok()},
                      {"lastRun", Opcional(banco.UltimaLinha, JsonLinha)},
                      {"due", Opcional(banco.Pendente, JsonLinha)},
                      {"lastBackup", Opcional(banco.UltimoBackup, [](const TSituacaoArquivo& a) {
                         return ordered_json{{"id", a.Id},
                                             {"time", JsonMomento(a.DataHora)},
                                             {"path", a.Caminho},
                                             {"size", a.Tamanho ? ordered_json(*a.Tamanho) : ordered_json(nullptr)},
                                             {"present", a.Tamanho.has_value()}};
                       })}});
  const ordered_json nuvem = Opcional(agenda.Nuvem, [](const TSituacaoNuvem& n) {
    return ordered_json{{"row", JsonLinha(n.Linha)},
                        {"backupId", n.IdBackup == 0 ? ordered_json(nullptr) : ordered_json(n.IdBackup)},
                        {"file", Texto(n.Arquivo)},
                        {"part", n.Parte},
                        {"total", n.Total}};
  });
  // Maps Email to the stable English state; any value besides the two known ones becomes
  // "incomplete". fallbackFrom below is null unless the state is "fallback".
  const char* email = status.Email == "completa" ? "complete" : status.Email == "padrao" ? "fallback" : "incomplete";
  const ordered_json json = {
      {"ok", status.Ok()},
      {"databases", bancos},
      {"nextRows", JsonLinhas(agenda.Proximas)},
      {"failedToday", JsonLinhas(agenda.FalhasHoje)},
      {"cloud", nuvem},
      {"lastVerification", Opcional(agenda.UltimaVerificacao, JsonVerificacao)},
      {"mail",
       {{"state", email},
        {"fallbackFrom", status.Email != "padrao" ? ordered_json(nullptr)
                                                  : ordered_json(status.EmailDaCompilacao ? "build" : "settings")},
        {"account", Texto(status.EmailConta)},
        {"server", Texto(status.EmailServidor)}}},
      {"logFolder", {{"path", status.PastaLog}, {"bytes", status.TamanhoLog}}}};
  // Paths are bytes of the file system: replaced rather than refused when not UTF-8.
  return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}
