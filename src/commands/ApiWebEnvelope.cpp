/*
 * Builds the web API request envelope as fixed JSON text and then edits it by plain text search:
 * masking the token for the log, and filling in the client's request identifier. Both edits depend
 * on EnvelopeTexto's exact spacing.
 */
#include "commands/ApiWebEnvelope.h"

#include "common/TextHelpers.h"

std::string EnvelopeTexto(const TApiWeb& apiWeb) {
  std::string texto;
  texto.append("{  \"IdcRequisicao\": 0,  \"IdwRequisicao\": 0,  \"Versao\": \"");
  texto.append(JsonEscapado(apiWeb.Versao));
  texto.append("\",  \"Token\": \"");
  texto.append(JsonEscapado(apiWeb.Token));
  texto.append("\",  \"CNPJ\": \"");
  texto.append(JsonEscapado(apiWeb.CNPJ));
  texto.append("\",  \"Comando\": \"");
  texto.append(JsonEscapado(ApiWeb::ComandoToString(apiWeb.Comando)));
  texto.append("\",  \"Resposta\": \"\",  \"Mensagem\": \"\",  \"Conteudo\": \"");
  texto.append(JsonEscapado(apiWeb.Conteudo));
  texto.append("\" } ");
  return texto;
}

std::string EnvelopeMascarado(const std::string& envelope, const std::string& token) {
  std::string campo = "\"Token\": \"";
  campo.append(JsonEscapado(token)).append("\"");
  std::string saida = envelope;
  // The search uses the escaped token with EnvelopeTexto's spacing, so text not built there comes
  // back unchanged.
  const std::size_t pos = saida.find(campo);
  if (pos != std::string::npos) saida.replace(pos, campo.size(), "\"Token\": \"****\"");
  return saida;
}

std::string EnvelopeComIdentificador(const std::string& envelope, std::int64_t idcRequisicao) {
  const std::string marca = "\"IdcRequisicao\": 0";
  std::string saida = envelope;
  // Only the first match is replaced, and EnvelopeTexto writes IdcRequisicao first; an identifier
  // of 42 gives "IdcRequisicao": 42.
  const std::size_t pos = saida.find(marca);
  if (pos != std::string::npos) {
    std::string novo = "\"IdcRequisicao\": ";
    novo.append(std::to_string(idcRequisicao));
    saida.replace(pos, marca.size(), novo);
  }
  return saida;
}
