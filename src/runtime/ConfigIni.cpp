/*
 * Reads and writes single keys of Config.ini, each call opening the file afresh under one
 * process-wide mutex, so a read-modify-save by one thread never interleaves with another's. While
 * the file is missing, reads give empty text and writes do nothing.
 */
#include "runtime/ConfigIni.h"

#include <exception>
#include <mutex>

#include "common/IniFile.h"
#include "runtime/Folders.h"
#include "runtime/Log.h"

namespace {

// Readers and writers in this process take turns, so a write never loses another's key.
std::mutex& ConfigMutex() {
  static std::mutex mutex;
  return mutex;
}

// A failed save is logged and swallowed, so a caller reading a setting never fails because the
// default could not be written.
void Grava(IniFile& ini, const std::string& secao, const std::string& parametro, const std::string& valor) {
  ini.WriteString(secao, parametro, valor);
  try {
    ini.Save();
  } catch (const std::exception& e) {
    AdicionaLog("-Erro = " + std::string(e.what()) + ";");
  }
}

}  // namespace

std::string ArquivoConfigIni() { return PastaExec() + "Config.ini"; }

std::string ParametroIni(const std::string& secao, const std::string& parametro, const std::string& padrao,
                         bool criar) {
  std::lock_guard lock(ConfigMutex());
  IniFile ini(ArquivoConfigIni());
  if (!ini.Exists()) return {};
  if (ini.ValueExists(secao, parametro)) return ini.ReadString(secao, parametro, "");
  if (criar) Grava(ini, secao, parametro, padrao);
  return {};
}

void GravaParametroIni(const std::string& secao, const std::string& parametro, const std::string& valor) {
  std::lock_guard lock(ConfigMutex());
  IniFile ini(ArquivoConfigIni());
  if (ini.Exists()) Grava(ini, secao, parametro, valor);
}
