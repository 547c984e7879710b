/*
 * Locates Segredos.ini beside Config.ini and opens it only when stat shows it owned by the
 * effective user, with no group or other permission bits.
 */
#include "runtime/SecretsFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include "runtime/ConfigIni.h"
#include "runtime/Log.h"

std::string ArquivoSegredos() {
  const std::string config = ArquivoConfigIni();
  return config.substr(0, config.find_last_of('/') + 1) + "Segredos.ini";
}

std::optional<IniFile> AbreArquivoSegredos() {
  const std::string path = ArquivoSegredos();
  struct stat info {};
  // Because stat follows a link, the mode and owner checked are those of the target. Mode 0600
  // passes, while 0640 or 0602 leaves a nonzero 077 mask and is refused.
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  // Write access for others is refused too: whoever can change the host receives the password.
  if ((info.st_mode & 077) != 0) {
    AdicionaLog("-Arquivo de segredos ignorado, permissões abertas demais (" + path + ");");
    return std::nullopt;
  }
  if (info.st_uid != geteuid()) {
    AdicionaLog("-Arquivo de segredos ignorado, pertence a outro usuário (" + path + ");");
    return std::nullopt;
  }
  IniFile file(path);
  if (!file.Exists()) return std::nullopt;
  return file;
}
