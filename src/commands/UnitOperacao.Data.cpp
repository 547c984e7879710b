/*
 * Defines the status predicates and the common parts of TDataOperacao. The constructor registers
 * the three configuration queries and creates the PDF renderer, AbreConfiguracao opens a one-row
 * configuration table, and GravaArquivo writes bytes through an AtomicFile that is created,
 * written and committed over any existing file.
 */
#include "commands/UnitOperacao.Data.h"

#include <filesystem>
#include <system_error>

#include "commands/CertificadoNFe.h"  // complete type for the unique_ptr member
#include "commands/RenderizadorPdf.h"
#include "common/AtomicFile.h"
#include "runtime/Log.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"

bool DocumentoAutorizado(int FStatus) { return FStatus == 100 || FStatus == 150; }
bool DocumentoCancelado(int FStatus) { return FStatus == 101 || FStatus == 151; }
bool DocumentoInutilizado(int FStatus) { return FStatus == 102; }
// 102 is neither authorised nor cancelled, but it still counts as processed.
bool DocumentoProcessado(int FStatus) {
  return DocumentoAutorizado(FStatus) || DocumentoCancelado(FStatus) || DocumentoInutilizado(FStatus);
}

TDataOperacao::TDataOperacao(const TDataModule* owner, TDataSession* session)
    : TDataPadrao("DataOperacao", owner, session), FRenderizador(CriaRenderizadorPdf()) {
  AddQuery(QryConfigNFe);
  AddQuery(QryConfigNFCompra);
  AddQuery(QryConfigNFCe);
}

TDataOperacao::~TDataOperacao() = default;

bool TDataOperacao::AbreConfiguracao(TRowSet& rowSet, TQuery& query, const std::string& sql) {
  if (!SelectSQL(rowSet, query, sql)) return false;
  // The product writes these rows itself; without one the settings keep their empty
  // values, as they would with an empty row, and only a table that cannot be read fails.
  if (rowSet.IsEmpty()) AdicionaLog("-Registro de configuração não encontrado;");
  return true;
}

bool TDataOperacao::GravaArquivo(const std::string& caminho, const std::string& dados) {
  const std::filesystem::path pasta = std::filesystem::path(caminho).parent_path();
  std::error_code erro;
  if (!pasta.empty()) std::filesystem::create_directories(pasta, erro);
  // erro stays clear when the path has no folder part, so such a file is written relative to the
  // working directory.
  if (erro) {
    AdicionaLog(ErrorLine("Não foi possível criar a pasta " + pasta.string() + " (" + erro.message() + ")"));
    return false;
  }
  AtomicFile arquivo;
  // Each step runs only when the previous one succeeded, and the first failure's message is
  // logged.
  Result r = arquivo.Create(caminho, 0644, ModeRule::LessUmask);
  if (r) r = arquivo.Write(dados);
  if (r) r = arquivo.Commit(OnExisting::Replace);
  if (!r) AdicionaLog(ErrorLine(r.Message()));
  return static_cast<bool>(r);
}
