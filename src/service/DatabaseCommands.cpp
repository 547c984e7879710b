/*
 * Implements the operator switches that work on the database, each in a SessaoDoComando session
 * opened for the one command. RunDatabaseSwitches dispatches PARAMETRO, PARAMETROS, STATUS or
 * EMAILTESTE. AgendaBackup and AgendaRestauracao queue one schedule row through AgendaLinha and
 * return its id, with 0 meaning nothing was queued. After a tick has run, RelataBackup reads that
 * row back by the same id. Parameter listings read CONFIG_PARAMETRO directly, and secret-looking
 * names are masked.
 */
#include "service/DatabaseCommands.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "common/Utf8Text.h"
#include "runtime/Folders.h"
#include "mail/UnitEmail.Data.h"
#include "service/StatusReport.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/SessaoDoComando.h"
#include "session/UnitSession.Parametro.Data.h"
#include "tasks/UnitTarefa.Data.h"
#include "tasks/UnitTarefa.Situacao.h"
#include "tasks/UnitTarefa.VerificaBackup.h"

namespace {

using Parametros = std::vector<std::pair<std::string, std::string>>;

// Masks by name alone, so a secret name prints "***" even when its value is empty.
std::string Mostrado(const std::string& nome, const std::string& valor) {
  return ParametroSecreto(nome) ? "***" : valor;
}

// Read straight from the table: asking the store for a missing parameter would create it.
Parametros LeParametros(TDataSession& sessao) {
  Parametros lidos;
  // Every row of the table is read, with no filter, on each call.
  const auto query = SelectSQL(sessao.ConDADOS, "SELECT PARAMETRO, VALOR FROM CONFIG_PARAMETRO;");
  for (query->First(); !query->Eof(); query->Next())
    lidos.emplace_back(query->FieldByName("PARAMETRO").AsString(), query->FieldByName("VALOR").AsString());
  // Pairs sort by name and then by value, so PARAMETROS prints in name order.
  std::sort(lidos.begin(), lidos.end());
  return lidos;
}

// Exact, case-sensitive match. The pointer stays valid only while the vector lives; Parametro
// keeps that vector alive until printing is done.
const std::string* Valor(const Parametros& parametros, const std::string& nome) {
  for (const auto& [chave, valor] : parametros)
    if (chave == nome) return &valor;
  return nullptr;
}

// "X=1" writes then reads back X; "X" only reads. Only the first '=' splits, so "A=b=c" stores
// "b=c" under A. Without '=', npos keeps the whole argument as the name.
int Parametro(TDataSession& sessao, const std::string& argumento, std::ostream& out, std::ostream& err) {
  const std::size_t igual = argumento.find('=');
  const std::string nome = argumento.substr(0, igual);
  if (igual != std::string::npos) {
    const std::string valor = argumento.substr(igual + 1);
    // The secret flag goes to the store with the value; a refused write stops before any read.
    if (!sessao.Parametros().GravaParametro(nome, TValue(valor), ParametroSecreto(nome))) {
      err << "TirselSvcBackup: parâmetro " << nome
          << " não gravado: o nome vai até 64 caracteres e o valor até 100\n";
      return 1;
    }
  }
  // The value is read back after the write, so the printed value is what the table now holds.
  const Parametros parametros = LeParametros(sessao);
  const std::string* valor = Valor(parametros, nome);
  if (!valor) {
    err << "TirselSvcBackup: parâmetro não encontrado: " << nome << "\n";
    return 1;
  }
  out << Mostrado(nome, *valor) << "\n";
  return 0;
}

int ListaParametros(TDataSession& sessao, std::ostream& out) {
  for (const auto& [nome, valor] : LeParametros(sessao)) out << nome << " = " << Mostrado(nome, valor) << "\n";
  return 0;
}

int EmailTeste(TDataSession& sessao, const std::string& endereco, std::ostream& out, std::ostream& err) {
  TDataEmail email(nullptr, &sessao);
  // The test send tries the stored account as it stands; one with no server would only
  // fail with a resolver's message, so it is named here instead.
  if (!email.ConfiguraEmail(false) || Blank(email.Mail().Account.Host)) {
    err << "TirselSvcBackup: email de teste não enviado: a conta de email da loja (CONFIG_MAIL) não tem servidor\n";
    return 1;
  }
  try {
    email.EnviaEmailTeste(endereco);
  } catch (const std::exception& e) {
    err << "TirselSvcBackup: email de teste não enviado: " << e.what() << "\n";
    return 1;
  }
  out << "Email de teste enviado para " << endereco << " por " << email.Mail().Account.Host << ":"
      << email.Mail().Account.Port << "\n";
  return 0;
}

bool TerminaEm(const std::string& arquivo, const std::string& extensao) {
  // Strictly longer, so a bare ".zip" does not count. The tail is lowercased, so "COPIA.FBK"
  // matches ".fbk"; extensao must be given in lowercase.
  return arquivo.size() > extensao.size() && LowerCase(arquivo.substr(arquivo.size() - extensao.size())) == extensao;
}

std::string Absoluto(const std::string& caminho) {
  std::error_code erro;
  const std::filesystem::path absoluto = std::filesystem::absolute(caminho, erro);
  // On error the path comes back as given. Normalizing folds "." and "..", so "./a/../b.zip"
  // becomes <cwd>/b.zip.
  return erro ? caminho : absoluto.lexically_normal().string();
}

// The live database of the kind, as the session's connection attaches it.
std::string BancoEmUso(TDataSession& sessao, bool xml) {
  TConnection& conexao = xml ? sessao.ConXML : sessao.ConDADOS;
  // An empty Database parameter is filled by running the connection's BeforeConnect handler. The
  // result stays empty when there is no handler or the handler leaves it unset.
  if (conexao.Params().Value("Database").empty() && conexao.BeforeConnect) conexao.BeforeConnect(conexao);
  return conexao.Params().Value("Database");
}

int Status(TDataSession& sessao, bool json, std::ostream& out) {
  const TStatusReport status = LeStatus(sessao);
  out << (json ? JsonStatus(status) : TextoStatus(status));
  // The report is always printed; only the exit status reflects Ok().
  return status.Ok() ? 0 : 1;
}

}  // namespace

// Substring test on the lowercased name, so "SmtpSenha" and "API_TOKEN" are both secret.
bool ParametroSecreto(const std::string& nome) {
  const std::string minusculo = LowerCase(nome);
  for (const char* palavra : {"senha", "password", "token", "secret", "chave"})
    if (minusculo.find(palavra) != std::string::npos) return true;
  return false;
}

std::optional<int> RunDatabaseSwitches(const TServiceSwitches& switches, std::ostream& out, std::ostream& err) {
  // nullopt tells the caller that none of these switches applies, so it can go on to others.
  if (!switches.Parametro && !switches.Parametros && !switches.EmailTeste && !switches.Status) return std::nullopt;
  SessaoDoComando comando;
  // STATUS is what a monitor runs beside the service: it waits out a tick's hold.
  if (const std::string causa = switches.Status ? comando.IniciaAguardando() : comando.Inicia(); !causa.empty()) {
    err << "TirselSvcBackup: " << causa << "\n";
    return 1;
  }
  try {
    TDataSession& sessao = comando.Sessao();
    // Precedence: PARAMETRO, then PARAMETROS, then STATUS, then EMAILTESTE.
    if (switches.Parametro) return Parametro(sessao, *switches.Parametro, out, err);
    if (switches.Parametros) return ListaParametros(sessao, out);
    if (switches.Status) return Status(sessao, switches.Json, out);
    // Reached only with EmailTeste set, because the guard at the top required one of the four
    // switches.
    return EmailTeste(sessao, *switches.EmailTeste, out, err);
  } catch (const std::exception& e) {
    err << "TirselSvcBackup: " << e.what() << "\n";
    return 1;
  }
}

namespace {

// Opens the session, has registra write one row and says what came of it: the row's id,
// 0 when none was written. naoAgendado: "backup não agendado"; agendado: "Backup agendado".
int AgendaLinha(const std::string& naoAgendado, const std::string& agendado, std::ostream& out, std::ostream& err,
                const std::function<int(TDataSession&)>& registra) {
  // Every failure path returns 0, which callers read as "not queued", the same value registra
  // gives for no row.
  SessaoDoComando comando;
  if (const std::string causa = comando.IniciaAguardando(); !causa.empty()) {
    err << "TirselSvcBackup: " << causa << "\n";
    return 0;
  }
  try {
    const int id = registra(comando.Sessao());
    if (id == 0) {
      err << "TirselSvcBackup: " << naoAgendado << "; o log do dia diz por quê\n";
      return 0;
    }
    out << agendado << ": agendamento " << id << "\n";
    return id;
  } catch (const std::exception& e) {
    err << "TirselSvcBackup: " << naoAgendado << ": " << e.what() << "\n";
    return 0;
  }
}

}  // namespace

int AgendaBackup(std::ostream& out, std::ostream& err) {
  return AgendaLinha("backup não agendado", "Backup agendado", out, err, [](TDataSession& sessao) {
    TDataTarefa tarefa(nullptr, &sessao);
    return AgendaBackupAvulso(tarefa);
  });
}

int AgendaRestauracao(const TServiceSwitches& switches, std::string& destino, std::ostream& out,
                      std::ostream& err) {
  // A missing Restaura becomes an empty path, which then fails the regular-file check below.
  const std::string arquivo = Absoluto(switches.Restaura.value_or(""));
  // The kind is decided from the extension alone; .zip is checked only after existence.
  const bool dump = TerminaEm(arquivo, ".fbk");
  std::error_code erro;
  if (!std::filesystem::is_regular_file(arquivo, erro)) {
    err << "TirselSvcBackup: restauração não agendada: arquivo não encontrado: " << arquivo << "\n";
    return 0;
  }
  if (!dump && !TerminaEm(arquivo, ".zip")) {
    err << "TirselSvcBackup: restauração não agendada: " << arquivo
        << " não é um backup (.zip) nem uma cópia de segurança do Firebird (.fbk)\n";
    return 0;
  }
  // Any value other than exactly "XML" selects the DADOS database.
  const bool xml = switches.RestauraBanco == "XML";
  // destino is captured by reference and set only inside the session, so it stays unchanged when
  // the session fails to open. The default dump target needs the session's connection.
  return AgendaLinha("restauração não agendada", "Restauração agendada", out, err, [&](TDataSession& sessao) {
    if (!switches.RestauraDestino.empty())
      destino = Absoluto(switches.RestauraDestino);
    else
      destino = dump ? BancoEmUso(sessao, xml) : PastaBase();
    // The archive is unpacked into LOCALFDB as a folder: without its delimiter the restore
    // would take the last name for a file in its parent.
    if (!dump) destino = WithDelim(destino);
    TDataTarefa tarefa(nullptr, &sessao);
    // The last two flags are each other's complement: exactly one of the two databases is marked.
    return AgendaRestauracaoAvulsa(tarefa, dump ? cmdBackupRestaurar : cmdBackupRestaurarZip, arquivo, destino, !xml,
                                   xml);
  });
}

// Uses Inicia, not IniciaAguardando, so it does not wait out a tick's hold.
int RelataBackup(int idAgendamento, std::ostream& out, std::ostream& err, const std::string& restaurado) {
  SessaoDoComando comando;
  if (const std::string causa = comando.Inicia(); !causa.empty()) {
    err << "TirselSvcBackup: " << causa << "\n";
    return 1;
  }
  try {
    TDataSession& sessao = comando.Sessao();
    const std::optional<TSituacaoLinha> linha = LeSituacaoLinha(sessao, idAgendamento);
    const std::string nome = "Agendamento " + std::to_string(idAgendamento);
    if (!linha) {
      err << "TirselSvcBackup: " << nome << " não encontrado\n";
      return 1;
    }
    if (linha->Executada()) {
      out << nome << ": executado";
      // An explicit restore target takes the place of the archive lookup.
      if (!restaurado.empty())
        out << ", restaurado em " << restaurado;
      else if (const std::optional<TSituacaoArquivo> arquivo = LeArquivoDaLinha(sessao, *linha))
        out << ", " << arquivo->Caminho
            << (arquivo->Tamanho ? " (" + std::to_string(*arquivo->Tamanho) + " bytes)" : std::string(" (ausente)"));
      out << "\n";
      return 0;
    }
    // Both a failed row and a pending row end with status 1.
    if (linha->Falhou())
      out << nome << ": com falha, " << linha->Tentativas << " tentativa(s)\n";
    else
      out << nome << ": pendente, o ciclo executou antes outra tarefa\n";
    return 1;
  } catch (const std::exception& e) {
    err << "TirselSvcBackup: " << e.what() << "\n";
    return 1;
  }
}
