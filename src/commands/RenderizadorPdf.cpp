/*
 * Supplies the build's PDF renderer, a private subclass whose Renderiza logs that no generator
 * exists and returns false, so callers see every rendering as failed.
 */
#include "commands/RenderizadorPdf.h"

#include "runtime/Log.h"

namespace {

class TSemRenderizadorPdf : public TRenderizadorPdf {
 public:
  bool Renderiza(const std::string&, const std::string&, const TConfiguracaoDANFe&) override {
    AdicionaLog("-Nenhum gerador de PDF disponível neste sistema;");
    return false;
  }
};

}  // namespace

// A real renderer is plugged in here.
std::unique_ptr<TRenderizadorPdf> CriaRenderizadorPdf() { return std::make_unique<TSemRenderizadorPdf>(); }
