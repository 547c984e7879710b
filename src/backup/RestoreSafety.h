#pragma once

#include <string>
#include <vector>

#include "common/UniqueFd.h"

// The checks that keep a restore from harming a live database.

// An exclusive lock on a database file, the lock Firebird's engine takes on the files it
// has open. While held, no engine can open the file; Locked() is false when the file
// could not be opened or someone (any process, this one included) has it open.
class TravaBanco {
 public:
  explicit TravaBanco(const std::string& arquivo);
  TravaBanco(const TravaBanco&) = delete;
  TravaBanco& operator=(const TravaBanco&) = delete;

  bool Locked() const { return FLocked; }
  // The reason when not locked.
  const std::string& Erro() const { return FErro; }

 private:
  UniqueFd FFd;
  bool FLocked = false;
  std::string FErro;
};

// True for a path whose extension is ".fdb" in any letter case.
bool ArquivoBanco(const std::string& arquivo);

// The entry names of the ZIP archive in archive order. Raises std::runtime_error when
// the archive cannot be read.
std::vector<std::string> EntradasZip(const std::string& arquivo);

// The first entry that names a database file (".fdb") already present in the folder:
// extracting the archive there would replace it. Empty when there is none.
std::string BancoSobrescrito(const std::vector<std::string>& entradas, const std::string& pasta);

// Opens the database with that login through the embedded engine and reads from it;
// empty when that worked, else the reason.
std::string VerificaBancoAbre(const std::string& arquivo, const std::string& usuario, const std::string& senha);

// The folders of a list separated by ";", blanks around each removed and empty ones left out.
std::vector<std::string> PastasDaLista(const std::string& lista);

// True when the path lies in one of the folders (or is one), both taken as real paths:
// made absolute, links resolved and ".." segments applied before comparing, so that
// neither a link nor ".." leads a path out of its folder. Folders given as relative
// paths are ignored.
bool DentroDasPastas(const std::string& caminho, const std::vector<std::string>& pastas);
