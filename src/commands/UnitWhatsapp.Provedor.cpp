#include <filesystem>
#include <string>

#include "commands/PastaPermitida.h"
#include "commands/UnitWhatsGW.Data.h"
#include "commands/UnitWhatsapp.Data.h"
#include "common/FileHelpers.h"
#include "runtime/LogLines.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace fs = std::filesystem;

namespace {

// apiTirsel and apiConnectZap were never given a sending of their own: they refuse, so
// their messages stay pending (and expire after 24 hours) instead of being marked sent.
bool SemEnvioProprio(TApi api, const LogScope& log) {
  if (api != apiTirsel && api != apiConnectZap) return false;
  std::string linha = "-Provedor sem envio disponível: ";
  log.Line(linha.append(ApiToString(api)).append(";"));
  return true;
}

}  // namespace

bool TDataWhatsapp::ArquivoPermitido(const std::string& FArquivo) {
  LogScope log(Name(), "ArquivoPermitido");
  log.Value("FArquivo", FArquivo);
  // Whatever the setting allows: a row naming them would hand the secrets or the shop's
  // data to any number.
  if (ArquivoRestrito(FArquivo)) {
    log.Line("-Arquivo restrito do serviço (configuração, segredos, banco de dados, backup ou log): " + FArquivo + ";");
    log.Result("Não");
    return false;
  }
  const std::string pastas = Sessao().Parametros().Parametro("WhatsappPastasPermitidas", "").AsString();
  if (!ArquivoEmPastaPermitida(FArquivo, PastasPermitidas(pastas))) {
    log.Line("-Arquivo fora das pastas permitidas;");
    log.Result("Não");
    return false;
  }
  log.Result("Sim");
  return true;
}

bool TDataWhatsapp::EnviaTexto(TApi FApi, const std::string& FDe, const std::string& FToken, const std::string& FPara,
                               const std::string& FTexto, const std::string& FId) {
  LogScope log(Name(), "EnviaTexto");
  log.Value("Api", ApiToString(FApi));
  log.Value("De", FDe);
  log.Value("Para", FPara);
  log.Value("Texto", FTexto);
  log.Value("Id", FId);
  log.Executa("Envio do texto");
  if (FApi != apiWhatsappGW) {
    SemEnvioProprio(FApi, log);
    return false;
  }
  TDataWhatsGW gw(this, GetSessao());
  if (!gw.EnviaTexto(FToken, FDe, FId, FTexto, FPara)) return false;
  log.Result("Sim");
  return true;
}

bool TDataWhatsapp::EnviaArquivo(TApi FApi, const std::string& FDe, const std::string& FToken,
                                 const std::string& FPara, const std::string& FArquivo,
                                 const std::string& FDescricao, const std::string& FId) {
  LogScope log(Name(), "EnviaArquivo");
  log.Value("Api", ApiToString(FApi));
  log.Value("De", FDe);
  log.Value("Para", FPara);
  log.Value("Arquivo", FArquivo);
  log.Value("Descrição", FDescricao);
  log.Value("Id", FId);
  log.Executa("Envio do texto");
  if (FApi != apiWhatsappGW) {
    SemEnvioProprio(FApi, log);
    return false;
  }
  // Checked again here: the row may have been written by another program, or the
  // folders may have changed since it was registered.
  if (!ArquivoPermitido(FArquivo)) return false;
  // The file is read through its real path, the one that was judged.
  std::error_code erro;
  const std::string real = fs::canonical(FArquivo, erro).string();
  const std::string tipo = "document";
  const std::string mime = FArquivo.ends_with(".pdf") ? "application/pdf" : "application/octet-stream";
  const std::string nome = fs::path(FArquivo).filename().string();
  const std::string base64 = erro ? std::string() : FileToBase64(real);
  log.Value("MessageType", tipo);
  log.Value("FileMimeType", mime);
  log.Value("FileName", nome);
  log.Value("FileBase64", base64);
  TDataWhatsGW gw(this, GetSessao());
  if (!gw.EnviaArquivo(FToken, FDe, base64, nome, mime, FDescricao, tipo, FId, FPara)) return false;
  log.Result("Sim");
  return true;
}

bool TDataWhatsapp::ChecaNumerosWhatsapp(TApi FApi, const std::string& FDe, const std::string& FToken,
                                         const std::string& FNumeros) {
  LogScope log(Name(), "ChecaNumerosWhatsapp");
  log.Value("Api", ApiToString(FApi));
  log.Value("FDe", FDe);
  log.Value("FNumeros", FNumeros);
  log.Executa("Envio do texto");
  if (FApi != apiWhatsappGW) return false;
  TDataWhatsGW gw(this, GetSessao());
  if (!gw.CheckExistNumbers(FToken, FDe, FNumeros)) return false;
  log.Result("Sim");
  return true;
}
