#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "platform/HttpClient.h"

// The client of a REST Dataware server event ("jmDataware" layout): a POST to
// /<event> with a multipart form holding the control fields and one parameter object per
// parameter, Basic authentication, and the out-parameters read back from the
// {"PARAMS":[...], "RESULT":[...]} envelope. Strings and blobs travel Base64-encoded.

// How the server's framework release writes a date-time: a whole number counted from an
// epoch, local wall-clock time taken as it stands.
enum class TRdwDataHora {
  Milissegundos1899 = 0,  // milliseconds since 1899-12-30 (release 1.4.3-2905)
  Segundos1899 = 1,       // seconds since 1899-12-30 (1.4.3 up to 2904, 2.0.x)
  Segundos1969 = 2,       // seconds since 1969-12-31 (early 1.4.x)
  SegundosUnix = 3,       // seconds since 1970-01-01 (2.1.x)
};

// The number the server reads for the moment, as text.
std::string RdwDataHora(TDateTime valor, TRdwDataHora unidade);

struct TRdwParam {
  enum TTipo { String, Integer, Boolean, DateTime, Blob };
  std::string Nome;    // sent upper-cased
  TTipo Tipo = String;
  bool Entrada = true;  // odIN; otherwise odOUT, sent as null
  // An in-parameter the server also sends back (odINOUT), as an event declares a text the
  // caller fills and the server answers in.
  bool Retorna = false;
  std::string Texto;    // String; Blob: the bytes already in Base64
  // Blob without Texto: the file whose bytes are the value, encoded straight into the
  // request body, so a large part never exists as a Base64 text of its own.
  std::string CaminhoArquivo;
  std::int64_t Inteiro = 0;
  bool Logico = false;
  TDateTime DataHora = 0;

  // The builders of one parameter: an out-parameter, sent as null, or an in-parameter
  // holding the value given.
  static TRdwParam Saida(const std::string& nome, TTipo tipo);
  static TRdwParam DeTexto(const std::string& nome, std::string valor);
  // A String sent with its value and sent back by the server (odINOUT).
  static TRdwParam DeTextoRetorno(const std::string& nome, std::string valor);
  static TRdwParam DeInteiro(const std::string& nome, std::int64_t valor);
  static TRdwParam DeDataHora(const std::string& nome, TDateTime valor);
  // A Blob given as its Base64 text.
  static TRdwParam DeBase64(const std::string& nome, std::string base64);
  // A Blob whose value is the bytes of the file arquivo, read only when the request is
  // built. Raises std::runtime_error ("Não foi possível ler <arquivo>") when the file
  // cannot be opened now, so a caller learns it before it prepares the request.
  static TRdwParam DeArquivo(const std::string& nome, const std::string& arquivo);
};

struct TRdwResposta {
  // False when the request did not get through; Erro says why.
  bool Enviado = false;
  // Empty when the server ran the event; otherwise the server's or the transport's text.
  std::string Erro;
  // The out-parameters by upper-case name, decoded: strings as text, blobs as their bytes,
  // Booleans "true" or "false", null as empty.
  std::map<std::string, std::string> Saidas;
};

class TRestEventClient {
 public:
  std::string Host = "localhost";
  int Porta = 8082;
  bool Https = false;
  bool VerificaCertificado = true;
  std::string Usuario;
  std::string Senha;
  // The HTTP time-outs (HttpRequest): the connection; the wait for the answer once the
  // request is sent and between its pieces; a send that moves no byte.
  long ConnectTimeoutMs = 3000;
  long RequestTimeoutMs = 10000;
  long StallTimeoutMs = 60000;
  // The whole call's time and the answer's size (platform/PeerLimits.h).
  HttpLimits Limites;
  TRdwDataHora UnidadeDataHora = TRdwDataHora::Milissegundos1899;
  // Sent as the User-Agent header when not empty.
  std::string UserAgent;

  // The whole request body for the event group and parameters, with its boundary.
  // Blob texts are moved into the body and blob files read into it in blocks, so a large
  // part is held once, as the body. A blob file that cannot be read raises.
  static std::string CorpoRequisicao(const std::string& grupo, std::vector<TRdwParam>& params,
                                     const std::string& boundary, TRdwDataHora unidade);

  // Calls the event of the group ("TDataServerMethods.EventosBackup") with POST and
  // waits for the answer. Blob texts are released from params once in the request.
  TRdwResposta SendEvent(const std::string& grupo, const std::string& evento, std::vector<TRdwParam>& params) const;

  // Reads a 200 answer's body into resposta (out-parameters and the result marker).
  static void LeResposta(const std::string& corpo, TRdwResposta& resposta);
};
