/*
 * Builds the root for dated backups under the user's documents folder, with a company folder in
 * between only when each company keeps its own database.
 */
#include "backup/BackupFolder.h"

#include "common/NomeArquivoSeguro.h"
#include "runtime/Folders.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Empresa.Data.h"
#include "session/UnitSession.Parametro.Data.h"

std::string PastaBackupDatada(TDataSession& sessao) {
  std::string pasta = PastaUsuarioDocumentos();
  if (sessao.Parametros().Parametro("MatrizBancoUnico", 1).AsInteger() != 1) {
    const std::string empresa = NomeArquivoSeguro(sessao.Empresa().Nome());
    // When NomeArquivoSeguro yields empty text, no company level is added.
    if (!empresa.empty()) pasta.append(empresa).append("/");
  }
  return pasta.append("Backup/");
}
