#include "commands/RenderizadorPdf.h"

#include <filesystem>

#include "printing/RenderizaDocumentoFiscal.h"

namespace {

class TRenderizadorDanfe : public TRenderizadorPdf {
 public:
  bool Renderiza(const std::string& arquivoXml, const std::string& arquivoPdf,
                 const TConfiguracaoDANFe& danfe) override {
    std::string erro;  // logged by the renderer
    return RenderizaDocumentoFiscal(arquivoXml, arquivoPdf, OpcoesDanfe(danfe), erro);
  }
};

}  // namespace

TOpcoesDanfe OpcoesDanfe(const TConfiguracaoDANFe& danfe) {
  TOpcoesDanfe opcoes;
  opcoes.Layout = std::filesystem::path(danfe.FastFile).stem().string();
  opcoes.MargemSuperior = danfe.MargemSuperior;
  opcoes.MargemInferior = danfe.MargemInferior;
  opcoes.MargemEsquerda = danfe.MargemEsquerda;
  opcoes.MargemDireita = danfe.MargemDireita;
  opcoes.MarcaDagua = danfe.MarcaDagua;
  opcoes.Copias = danfe.NumCopias;
  opcoes.Logo = danfe.Logo;
  opcoes.Canhoto = danfe.PosCanhoto == 1 ? TPosicaoCanhoto::Rodape : TPosicaoCanhoto::Cabecalho;
  opcoes.Sistema = danfe.Sistema;
  opcoes.ExibeFatura = danfe.ExibeCampoFatura;
  opcoes.ExpandeDadosAdicionais = danfe.ExpandeDadosAdicionais;
  opcoes.TextoTributos = danfe.ChaveTributos;
  opcoes.EspessuraBorda = danfe.EspessuraBorda;
  return opcoes;
}

std::unique_ptr<TRenderizadorPdf> CriaRenderizadorPdf() { return std::make_unique<TRenderizadorDanfe>(); }
