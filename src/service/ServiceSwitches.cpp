/*
 * Turns the program's arguments into a TServiceSwitches, then carries out the switches that end
 * the program before any database work. ParseServiceSwitches walks the arguments once. The
 * switches that take a value (PARAMETRO, EMAILTESTE, RESTAURA) consume the arguments after them,
 * SetSwitch sets bare flags through a table of member pointers, and anything else goes to Unknown.
 * IsSwitch reuses that table on a scratch struct, so RESTAURA's destination ends exactly where the
 * parse would see a switch. RunCommandSwitches checks invalid input, HELP, VERSION, INSTALL,
 * UNINSTALL and PAUSE or CONTINUE in that order, and reports through Report.
 */
#include "service/ServiceSwitches.h"

#include <strings.h>

#include <filesystem>
#include <system_error>

#include "platform/ControlSignals.h"
#include "platform/ServiceManager.h"
#include "runtime/Folders.h"
#include "runtime/Versao.h"

namespace {

// A case-insensitive match of the whole word: "install", "Install" and "INSTALL" all equal
// "INSTALL", while "INSTAL" does not.
bool Is(const std::string& word, const char* name) { return ::strcasecmp(word.c_str(), name) == 0; }

// Sets the flag the word names; false when it names none.
bool SetSwitch(TServiceSwitches& switches, const std::string& word) {
  // One row per bare flag: the name to match and a pointer to the bool member it sets, so a new
  // flag needs only a row here and a field in TServiceSwitches.
  struct Flag {
    const char* Name;
    bool TServiceSwitches::*Member;
  };
  // "H" and "?" also set Help. The GNU "--help" is handled by the parse and not here, because its
  // word keeps a leading "-".
  static constexpr Flag Flags[] = {
      {"INSTALL", &TServiceSwitches::Install}, {"UNINSTALL", &TServiceSwitches::Uninstall},
      {"SILENT", &TServiceSwitches::Silent},   {"PAUSE", &TServiceSwitches::Pause},
      {"CONTINUE", &TServiceSwitches::Continue}, {"FOREGROUND", &TServiceSwitches::Foreground},
      {"ONCE", &TServiceSwitches::Once},       {"HELP", &TServiceSwitches::Help},
      {"H", &TServiceSwitches::Help},          {"?", &TServiceSwitches::Help},
      {"VERSION", &TServiceSwitches::Version}, {"PARAMETROS", &TServiceSwitches::Parametros},
      {"STATUS", &TServiceSwitches::Status},   {"JSON", &TServiceSwitches::Json},
      {"BACKUP", &TServiceSwitches::Backup},
  };
  for (const Flag& flag : Flags)
    if (Is(word, flag.Name)) {
      // Sets the matching member through its pointer; a repeated switch only sets the same flag
      // again.
      switches.*flag.Member = true;
      return true;
    }
  // ROOT carries its value in the same word. For "ROOT=/tmp/img", equals is 4, the prefix matches
  // and Root becomes "/tmp/img". "ROOT=" alone fails the size test and ends up unknown.
  const std::size_t equals = word.find('=');
  if (equals != std::string::npos && Is(word.substr(0, equals), "ROOT") && equals + 1 < word.size()) {
    switches.Root = word.substr(equals + 1);
    return true;
  }
  return false;
}

// Whether the argument is a switch of this program, as the parse below would take it.
bool IsSwitch(const std::string& argument) {
  // Any word after "-", mistyped ones too: no destination starts with "-".
  if (!argument.empty() && argument[0] == '-') return true;
  // A "/" word needs at least one character after the slash. A path whose rest is not a switch,
  // such as "/srv/db", returns false and stays a destination.
  if (argument.size() < 2 || argument[0] != '/') return false;
  const std::string word = argument.substr(1);
  // The flag table is tried on a throwaway struct only to learn whether the word matches. The
  // three switches that take a value are not in that table, so they are checked by name.
  TServiceSwitches scratch;
  return SetSwitch(scratch, word) || Is(word, "PARAMETRO") || Is(word, "EMAILTESTE") || Is(word, "RESTAURA");
}

// Prints done or error unless Silent, and turns ok into the exit status: 0 or 1, whether or not
// anything was printed.
int Report(bool ok, const std::string& done, const std::string& error, const TServiceSwitches& switches,
           std::ostream& out, std::ostream& err) {
  if (!switches.Silent) {
    if (ok)
      out << done << "\n";
    else
      err << error << "\n";
  }
  return ok ? 0 : 1;
}

}  // namespace

TServiceSwitches ParseServiceSwitches(const std::vector<std::string>& arguments) {
  TServiceSwitches switches;
  std::string json;
  // Each argument is seen once, in order. A switch that takes a value advances i itself, so its
  // value is never parsed as a switch.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Only arguments of two or more characters that start with "-" or "/" are switches. Otherwise
    // word is empty, so bare words and a lone "-" or "/" go to Unknown.
    const bool marked = argument.size() > 1 && (argument[0] == '-' || argument[0] == '/');
    const std::string word = marked ? argument.substr(1) : std::string();
    // Points at the optional field the switch fills, or is null when the word is not PARAMETRO,
    // EMAILTESTE or RESTAURA.
    std::optional<std::string>* valued = Is(word, "PARAMETRO")    ? &switches.Parametro
                                         : Is(word, "EMAILTESTE") ? &switches.EmailTeste
                                         : Is(word, "RESTAURA")   ? &switches.Restaura
                                                                  : nullptr;
    if (valued) {
      // The value is the next argument as it stands: a path starting with "/" included.
      const bool present = i + 1 < arguments.size() && !arguments[i + 1].empty() && arguments[i + 1][0] != '=';
      if (present)
        *valued = arguments[++i];
      else
        switches.MissingValue = argument;
      // "-RESTAURA a.zip xml /srv/base" gives Restaura "a.zip", RestauraBanco "XML" (case
      // normalised) and RestauraDestino "/srv/base". "-RESTAURA a.fbk -ONCE" stops after the file
      // and leaves both of the others empty.
      if (present && valued == &switches.Restaura) {
        // Then the database, a bare word, and the destination, which may be an absolute
        // path: only a switch of this program ends RESTAURA's arguments.
        if (i + 1 < arguments.size() && (Is(arguments[i + 1], "DADOS") || Is(arguments[i + 1], "XML")))
          switches.RestauraBanco = Is(arguments[++i], "XML") ? "XML" : "DADOS";
        if (i + 1 < arguments.size() && !arguments[i + 1].empty() && !IsSwitch(arguments[i + 1]))
          switches.RestauraDestino = arguments[++i];
      }
    } else if (marked && word[0] == '-') {
      // The GNU forms, only for what anyone types without reading the help first.
      if (Is(word, "-HELP"))
        switches.Help = true;
      else if (Is(word, "-VERSION"))
        switches.Version = true;
      else
        switches.Unknown.push_back(argument);
    } else if (!marked || !SetSwitch(switches, word)) {
      // Reached for bare words and for marked words SetSwitch does not know. A known flag was
      // already set by the SetSwitch call in this condition.
      switches.Unknown.push_back(argument);
    } else if (Is(word, "JSON")) {
      // Keeps the JSON argument as typed, so it can be reported as unknown below when STATUS is
      // absent.
      json = argument;
    }
  }
  // JSON is a form of the STATUS report only: alone it would be silently ignored.
  if (switches.Json && !switches.Status) switches.Unknown.push_back(json);
  return switches;
}

TServiceSwitches ParseServiceSwitches(int argc, const char* const argv[]) {
  // Skips argv[0], the program name, when there is one; with argc 0 the range is empty.
  return ParseServiceSwitches(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}

std::string TextoAjuda() {
  return "Uso: TirselSvcBackup [opção]; sem opção roda como serviço do systemd.\n"
         "  -HELP                      mostra esta lista\n"
         "  -VERSION                   mostra a versão\n"
         "  -INSTALL                   instala o serviço TirselBackup no systemd e o habilita\n"
         "  -UNINSTALL                 desabilita e remove o serviço\n"
         "  -SILENT                    com -INSTALL, -UNINSTALL, -PAUSE ou -CONTINUE: sem mensagens\n"
         "  -ROOT=<pasta>              com -INSTALL ou -UNINSTALL: a unidade sob <pasta>, sem systemctl\n"
         "  -PAUSE                     pede a pausa da instância em execução\n"
         "  -CONTINUE                  pede a continuação da instância pausada\n"
         "  -PARAMETRO <nome>          mostra o valor de um parâmetro da base (CONFIG_PARAMETRO)\n"
         "  -PARAMETRO <nome>=<valor>  grava o parâmetro, que vale a partir do próximo ciclo\n"
         "  -PARAMETROS                lista os parâmetros, \"nome = valor\" (senhas como ***)\n"
         "  -EMAILTESTE <endereço>     envia a mensagem de teste da conta de email ao endereço\n"
         "  -STATUS [-JSON]            último backup de cada base, próximas tarefas, falhas, nuvem, email e log\n"
         "                             (status 1 quando o último backup de uma base falhou; -JSON: num objeto JSON)\n"
         "  -BACKUP                    agenda um backup para agora; sem o serviço rodando, executa-o já\n"
         "  -RESTAURA <arquivo> [DADOS|XML] [destino]\n"
         "                             agenda para agora a restauração de um backup .zip ou de um .fbk (DADOS\n"
         "                             quando nenhuma base é dada); destino: a base em uso (.fbk) ou a pasta\n"
         "                             Base (.zip), que deve estar sob Base ou BackupRestauraPastas; sem o\n"
         "                             serviço rodando, executa-a já\n"
         "  -FOREGROUND                roda o serviço neste terminal, com o log na tela\n"
         "  -ONCE                      roda um ciclo agora e sai (status 1 quando ele falhou)\n";
}

std::optional<int> RunCommandSwitches(const TServiceSwitches& switches, const std::string& executable,
                                      const std::string& pidFile, std::ostream& out, std::ostream& err) {
  // Invalid is checked first, so even "-HELP -typo" prints the usage and returns 2 instead of the
  // help.
  if (switches.Invalid()) {
    // Nothing starts on a command line that was mistyped: a loop begun by a typo would
    // hold the instance file and the schedule while its operator wonders what it does.
    if (!switches.MissingValue.empty())
      err << "TirselSvcBackup: falta o valor de " << switches.MissingValue << "\n";
    for (const std::string& argument : switches.Unknown)
      err << "TirselSvcBackup: argumento desconhecido: " << argument << "\n";
    err << "Uso: TirselSvcBackup [-INSTALL | -UNINSTALL | -PAUSE | -CONTINUE | -PARAMETRO <nome>[=<valor>] | "
           "-PARAMETROS | -EMAILTESTE <endereço> | -STATUS [-JSON] | -BACKUP | "
           "-RESTAURA <arquivo> [DADOS|XML] [destino] | -FOREGROUND | -ONCE]; "
           "-HELP explica cada um\n";
    return 2;
  }
  if (switches.Help) {
    out << TextoAjuda();
    return 0;
  }
  if (switches.Version) {
    out << "TirselSvcBackup " << VersaoCompilada() << "\n";
    return 0;
  }
  // Built from Root even when no switch needs it; only INSTALL and UNINSTALL below use it.
  const TSystemdUnit unit(switches.Root);
  std::string error;
  // The order settles conflicts: with both -INSTALL and -UNINSTALL, only the install runs.
  if (switches.Install) {
    const bool ok = unit.Install(executable, error);
    return Report(ok, "Serviço " + std::string(ServiceName) + " instalado com sucesso (" + unit.UnitPath() + ")",
                  "Falha ao instalar o serviço " + std::string(ServiceName) + ": " + error, switches, out, err);
  }
  if (switches.Uninstall) {
    const bool ok = unit.Uninstall(error);
    return Report(ok, "Serviço " + std::string(ServiceName) + " desinstalado com sucesso",
                  "Falha ao desinstalar o serviço " + std::string(ServiceName) + ": " + error, switches, out, err);
  }
  if (switches.Pause || switches.Continue) {
    const TControlRequest request = switches.Pause ? TControlRequest::Pause : TControlRequest::Continue;
    const std::string what = switches.Pause ? "pausa" : "continuação";
    // Stays 0 unless SendControlRequest fills it in; it appears only in the success message.
    pid_t pid = 0;
    const bool ok = SendControlRequest(pidFile, request, pid, error);
    return Report(ok, "Pedido de " + what + " enviado ao processo " + std::to_string(pid),
                  "Falha ao pedir a " + what + ": " + error, switches, out, err);
  }
  // None of the ending switches was given, so main goes on to RunDatabaseSwitches and then the
  // service.
  return std::nullopt;
}
