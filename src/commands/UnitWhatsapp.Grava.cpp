/*
 * Registers WhatsApp messages without sending them. The sender and recipient are normalised and
 * size-checked, and a file must pass ArquivoPermitido. An identifier is then taken from the
 * generator, and the message row plus its text or file row are inserted in one transaction. The
 * bulk variant repeats single registrations for every number.
 */
#include <exception>
#include <string>

#include "commands/UnitWhatsapp.Data.h"
#include "common/Clock.h"
#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

// The number the gateway needs has country code, area code and subscriber number: 12 digits.
constexpr std::size_t kTamanhoMinimo = 12;

// The full path of a TArquivo: Nome alone when Caminho is empty, otherwise Caminho with its
// delimiter ensured by WithDelim, followed by Nome.
std::string CaminhoDe(const TArquivo& arquivo) {
  return arquivo.Caminho.empty() ? arquivo.Nome : WithDelim(arquivo.Caminho) + arquivo.Nome;
}

// Log form of a list: {"a", "b"} gives "[a, b]", and an empty list gives "[]".
std::string Lista(const std::vector<std::string>& itens) {
  std::string texto = "[";
  for (std::size_t i = 0; i < itens.size(); ++i) texto.append(i ? ", " : "").append(itens[i]);
  return texto.append("]");
}

}  // namespace

// Parameters are read as the prefix plus "Tratar" (default 1) and the prefix plus "Verificar"
// (default 0). Example: recipient "987654321" has 9 characters after trimming, under 12, so
// FoneNumeroTratado rewrites it with the default country and area codes.
bool TDataWhatsapp::VerificaFone(std::string& FFone, bool FRemetente, bool FVerificaTamanho, const LogScope& log) {
  TDataSessionParametro& parametros = Sessao().Parametros();
  const std::string prefixo = FRemetente ? "WhatsappTelefoneRemetente" : "WhatsappTelefoneDestinatario";
  if (parametros.Parametro(std::string(prefixo).append("Tratar"), 1).AsInteger() == 1 &&
      Trim(FFone).size() < kTamanhoMinimo) {
    log.Line("-Tratamento fone;");
    log.Value("FFoneCodPaisPadrao", parametros.FFoneCodPaisPadrao);
    log.Value("FFoneCodDDDPadrao", parametros.FFoneCodDDDPadrao);
    FFone = FoneNumeroTratado(FFone, fontipWhatsapp, parametros.FFoneCodPaisPadrao, parametros.FFoneCodDDDPadrao);
    log.Value(FRemetente ? "FDe" : "FPara", FFone);
  }
  // The size is measured after any treatment, on the trimmed text, so a number the treatment
  // completed to 12 or more characters passes.
  if (FVerificaTamanho && parametros.Parametro(std::string(prefixo).append("Verificar"), 0).AsInteger() == 1 &&
      Trim(FFone).size() < kTamanhoMinimo) {
    log.Line(FRemetente ? "-Tamanho do telefone do remetente inválido;" : "-Tamanho do telefone do destinatário inválido;");
    return false;
  }
  return true;
}

// The message row and its text or file row are written together: a message without its
// content would otherwise be sent empty by the pending run.
bool TDataWhatsapp::GravaMensagem(const std::string& FTexto, const TArquivo* FArquivo, const std::string& FPara,
                                  const LogScope& log) {
  TConnection& dados = Sessao().ConDADOS;
  try {
    log.Verifica("Fone remetente");
    std::string de = GetDeFone();
    if (!VerificaFone(de, true, true, log)) return false;
    log.Verifica("Destinatário");
    std::string para = FPara;
    if (!VerificaFone(para, false, true, log)) return false;
    const std::string caminho = FArquivo ? CaminhoDe(*FArquivo) : std::string();
    // The file is judged before an identifier is reserved, so a refused file consumes no generator
    // value.
    if (FArquivo && !ArquivoPermitido(caminho)) return false;

    log.Registra("Mensagem");
    // Taken before the insert, so the identifier is this message's whatever else inserts.
    FWhatsappMesgId = static_cast<int>(NovoID(dados, "GEN_ID_WHATSAPPMSG", 1));
    log.Value("Id. mensagem", FWhatsappMesgId);
    dados.StartTransaction();
    UpdateSQL(dados,
              "INSERT INTO WHATSAPP_MENSAGEM (ID_WHATSAPPMSG, ID_CONFIGWHATS, ID_EMITENTE, DATAHORA, DE, PARA, TIPO, "
              "ENVIADO) VALUES (:ID_WHATSAPPMSG, :ID_CONFIGWHATS, :ID_EMITENTE, :DATAHORA, :DE, :PARA, :TIPO, 0)",
              {FWhatsappMesgId, GetIdConf(), GetIdEmit(), TValue::FromDateTime(Now()), de, para, FArquivo ? 1 : 0});
    if (FArquivo) {
      log.Registra("Arquivo");
      UpdateSQL(dados,
                "INSERT INTO WHATSAPP_ARQUIVO (ID_WHATSAPPMSG, NOME, TIPO, ARQUIVO) VALUES "
                "(:ID_WHATSAPPMSG, :NOME, '1', :ARQUIVO)",
                {FWhatsappMesgId, FArquivo->Nome, caminho});
    } else {
      log.Registra("Texto");
      UpdateSQL(dados, "INSERT INTO WHATSAPP_TEXTO (ID_WHATSAPPMSG, TEXTO) VALUES (:ID_WHATSAPPMSG, :TEXTO)",
                {FWhatsappMesgId, FTexto});
    }
    dados.Commit();
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    // Rolled back only when the transaction was started; an error before StartTransaction, such as
    // one from NovoID, leaves nothing to undo.
    if (dados.InTransaction()) dados.Rollback();
    log.Error(e.what());
    return false;
  }
}

bool TDataWhatsapp::WhatsappGravaMensagem(const std::string& FTexto, const std::string& FPara) {
  LogScope log(Name(), "WhatsappGravaMensagem");
  return GravaMensagem(FTexto, nullptr, FPara, log);
}

bool TDataWhatsapp::WhatsappGravaMensagem(const TArquivo& FArquivo, const std::string& FPara) {
  LogScope log(Name(), "WhatsappGravaMensagem");
  return GravaMensagem("", &FArquivo, FPara, log);
}

bool TDataWhatsapp::WhatsappGravaMensagem(const std::string& FTexto, const TPesFones& FFones,
                                          const TArquivos& FArquivos) {
  LogScope log(Name(), "WhatsappGravaMensagem");
  std::vector<std::string> fones, arquivos;
  for (const TPesFone& fone : FFones) fones.push_back(fone.Numero);
  for (const TArquivo& arquivo : FArquivos) arquivos.push_back(CaminhoDe(arquivo));
  log.Value("FTexto", FTexto);
  log.Value("FFones", Lista(fones));
  log.Value("FArquivos", Lista(arquivos));
  for (const TPesFone& fone : FFones) {
    log.Value("FFone", fone.Numero);
    // Each registration's result is ignored, so a refused number or file does not stop the others
    // and the method still returns true. Blank text and blank paths are skipped.
    if (!Blank(FTexto)) WhatsappGravaMensagem(FTexto, fone.Numero);
    for (const TArquivo& arquivo : FArquivos)
      if (!Blank(CaminhoDe(arquivo))) WhatsappGravaMensagem(arquivo, fone.Numero);
  }
  log.Result("Sim");
  return true;
}
