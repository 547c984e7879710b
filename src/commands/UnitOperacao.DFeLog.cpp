// The log file of one distributed item: Log/LogDFe_<yyyyMMdd>_<index>_<event id>.log below
// the program folder, appended to.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "commands/UnitOperacao.Data.h"
#include "common/Clock.h"
#include "common/DateTime.h"
#include "runtime/Folders.h"
#include "runtime/Log.h"
#include "runtime/LogLines.h"

namespace {

// Only letters and digits of the answer reach the file name, at most 64 of them.
std::string IdDoArquivo(const std::string& id) {
  std::string nome;
  for (const char c : id)
    if (std::isalnum(static_cast<unsigned char>(c)) && nome.size() < 64) nome.push_back(c);
  return nome;
}

}  // namespace

void TDataOperacao::GravaLogItemDFe(int FItem) {
  const TItemDFe& item = FItensDFe.at(static_cast<std::size_t>(FItem));
  const std::string pasta = PastaExec() + "Log/";
  std::error_code erro;
  std::filesystem::create_directories(pasta, erro);
  const std::string arquivo = pasta + "LogDFe_" + FormatDateTime("yyyyMMdd", Date()) + "_" + std::to_string(FItem) +
                              "_" + IdDoArquivo(item.procEvento.Id) + ".log";
  std::ofstream saida(arquivo, std::ios::binary | std::ios::app);
  const char* const fim = "\r\n";
  saida << SchemaDFeToStr(item.Schema) << fim << "procEvento.chDFe: " << item.procEvento.chDFe << fim
        << "resDFe.chDFe: " << item.resDFe.chDFe << fim << "resEvento.chDFe: " << item.resEvento.chDFe << fim
        << "procEvento.Id: " << item.procEvento.Id << fim << "procEvento.chDFe: " << item.procEvento.chDFe << fim
        << "XML: " << item.Xml << fim << fim;
  if (!saida) AdicionaLog(ErrorLine("Não foi possível gravar " + arquivo));
}
