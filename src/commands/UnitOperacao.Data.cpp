#include "commands/UnitOperacao.Data.h"

// Placeholder bodies while the fiscal module is being written: nothing configures, nothing
// is stored or written.

bool DocumentoAutorizado(int FStatus) { return FStatus == 100 || FStatus == 150; }
bool DocumentoCancelado(int FStatus) { return FStatus == 101 || FStatus == 151; }
bool DocumentoInutilizado(int FStatus) { return FStatus == 102; }
bool DocumentoProcessado(int FStatus) {
  return DocumentoAutorizado(FStatus) || DocumentoCancelado(FStatus) || DocumentoInutilizado(FStatus);
}

TDataOperacao::TDataOperacao(const TDataModule* owner, TDataSession* session)
    : TDataPadrao("DataOperacao", owner, session) {}

TDataOperacao::~TDataOperacao() = default;

bool TDataOperacao::ConfiguraNFe(int, int) { return false; }
bool TDataOperacao::ConfiguraNFCe(int) { return false; }
bool TDataOperacao::ConfiguraDANFe() { return false; }
bool TDataOperacao::ConfiguraDANFCe() { return false; }
bool TDataOperacao::ArquivaXML(const std::string&, const std::string&, bool) { return false; }
std::string TDataOperacao::ChaveToArquivoXML(const std::string&, const std::string&) { return {}; }
std::string TDataOperacao::ArquivoXMLToArquivoPDF(const std::string&, const std::string&) { return {}; }
std::string TDataOperacao::IdArquivoFromNFCe(int) { return {}; }
