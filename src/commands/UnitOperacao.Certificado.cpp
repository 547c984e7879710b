#include <string>

#include "commands/CertificadoNFe.h"
#include "commands/UnitOperacao.Data.h"
#include "runtime/LogLines.h"

void TDataOperacao::ConfiguraNFeCertificado() {
  LogScope log(Name(), "ConfiguraNFeCertificado");
  auto& certificados = FConfiguracoesNFe.Certificados;
  LimpaCertificado();
  if (!FQryCertificado || FQryCertificado->IsEmpty()) {
    log.Line("-Certificado do emitente não configurado;");
    return;
  }
  const int tipo = FQryCertificado->FieldByName("TIPO").AsInteger();
  log.Value("TIPO", tipo);
  if (tipo == 1) {
    const std::string pfx = FQryCertificado->FieldByName("ARQUIVO_PFX").AsString();
    const std::string senha = FQryCertificado->FieldByName("SENHA").AsString();
    log.Value("Tamanho do PFX", static_cast<std::int64_t>(pfx.size()));
    std::string erro;
    FCertificado = pfx.empty() ? nullptr : TCertificadoNFe::Carrega(pfx, senha, erro);
    if (!FCertificado) {
      log.Line("-Certificado não carregado: " + (pfx.empty() ? std::string("arquivo PFX vazio") : erro) + ";");
      return;
    }
    certificados.DadosPFX = pfx;
    certificados.Senha = senha;
    log.Value("Certificado", FCertificado->Descricao());
  } else {
    // A certificate of the Windows certificate store, which this system does not have.
    certificados.NumeroSerie = FQryCertificado->FieldByName("NUMERO_SERIE").AsString();
    log.Line("-Certificado do repositório do Windows (número de série " + certificados.NumeroSerie +
             ") não disponível neste sistema;");
    return;
  }
  log.Result("OK");
}

void TDataOperacao::LimpaCertificado() {
  FCertificado.reset();
  FConfiguracoesNFe.Certificados.DadosPFX.clear();
  FConfiguracoesNFe.Certificados.NumeroSerie.clear();
  FConfiguracoesNFe.Certificados.Senha.clear();
}
