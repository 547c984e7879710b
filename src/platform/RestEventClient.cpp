/*
 * Sends one event call to the server and reads its answer. SendEvent makes a fresh boundary, has
 * CorpoRequisicao write the control fields and then one part per parameter into a single body, and
 * posts it with HttpSend. On status 200, LeResposta splits the body at the last result separator,
 * compares the result text with the OK marker, and maps each parameter object's fifth key to its
 * decoded value. params is taken by non-const reference because CorpoRequisicao moves each
 * in-blob's Base64 text into the body and then releases it.
 */
#include "platform/RestEventClient.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Base64.h"
#include "common/UntrustedJson.h"
#include "platform/HttpClient.h"

namespace {

// Compared as exact text, including the two spaces; any other result text becomes the error.
const char* const MarcadorOK = R"({"MESSAGE":"OK",  "RESULT":"OK"})";

std::string Maiusculas(std::string texto) {
  for (char& c : texto) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return texto;
}

std::string Parte(const std::string& boundary, const std::string& nome, const std::string& valor) {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + nome +
         "\"\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + valor + "\r\n";
}

const char* TipoRdw(TRdwParam::TTipo tipo) {
  switch (tipo) {
    case TRdwParam::Integer: return "ovInteger";
    case TRdwParam::Boolean: return "ovBoolean";
    case TRdwParam::DateTime: return "ovDateTime";
    case TRdwParam::Blob: return "ovBlob";
    case TRdwParam::String: break;
  }
  return "ovString";
}

// An out-parameter is always odOUT, even when Retorna is set; Retorna only turns odIN into
// odINOUT.
const char* Direcao(const TRdwParam& p) {
  if (!p.Entrada) return "odOUT";
  return p.Retorna ? "odINOUT" : "odIN";
}

// The server finds a parameter object by this exact text, key order and spacing, so the
// object is written by hand rather than by a serializer.
std::string Cabeca(const TRdwParam& p, const std::string& nome, bool codificado) {
  // The name comes fifth, after the four fixed keys, and LeResposta relies on that position. For
  // an in String "NOME" this gives {"ObjectType":"toParam", "Direction":"odIN", "Encoded":"true",
  // "ValueType":"ovString", "NOME": and the caller adds the value and the closing brace.
  return std::string(R"({"ObjectType":"toParam", "Direction":")") + Direcao(p) +
         R"(", "Encoded":")" + (codificado ? "true" : "false") + R"(", "ValueType":")" + TipoRdw(p.Tipo) + R"(", ")" +
         nome + "\":";
}

// Strings are sent as Base64 and dates as a quoted number in the client's unit. CorpoRequisicao
// writes in-blobs itself, so a Blob reaches this function from there only as an out-parameter,
// which gives null.
std::string Valor(const TRdwParam& p, TRdwDataHora unidade) {
  if (!p.Entrada) return "null";
  switch (p.Tipo) {
    case TRdwParam::Integer: return std::to_string(p.Inteiro);
    case TRdwParam::Boolean: return p.Logico ? "true" : "false";
    case TRdwParam::DateTime: return '"' + RdwDataHora(p.DataHora, unidade) + '"';
    case TRdwParam::String: return '"' + Base64Encode(p.Texto) + '"';
    case TRdwParam::Blob: break;
  }
  return "\"" + p.Texto + "\"";
}

// When a blob has both Texto and a file path, Texto wins and the file is not read.
bool BlobDeArquivo(const TRdwParam& p) {
  return p.Tipo == TRdwParam::Blob && p.Entrada && p.Texto.empty() && !p.CaminhoArquivo.empty();
}

// The Base64 text of n bytes.
std::uintmax_t TamanhoBase64(std::uintmax_t n) { return (n + 2) / 3 * 4; }

// The file's bytes as Base64, appended to corpo. Blocks are a multiple of three bytes, so
// only the last one is padded and the pieces join into the text of the whole file.
void AcrescentaBase64Arquivo(std::string& corpo, const std::string& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  if (!entrada) throw std::runtime_error("Não foi possível ler " + arquivo);
  // 3 << 18 is 786432 bytes, a multiple of three, so every full block encodes without padding
  // (786432 / 3 * 4 = 1048576 characters).
  std::vector<char> bloco(3 << 18);
  // The read that reaches the end still appends its partial gcount bytes before the stream tests
  // false and the loop stops.
  while (entrada) {
    entrada.read(bloco.data(), static_cast<std::streamsize>(bloco.size()));
    corpo += Base64Encode(std::string_view(bloco.data(), static_cast<std::size_t>(entrada.gcount())));
  }
  // Reaching the end also sets failbit, so only bad() tells a read error apart from the normal
  // end.
  if (entrada.bad()) throw std::runtime_error("Não foi possível ler " + arquivo);
}

TRdwParam Parametro(const std::string& nome, TRdwParam::TTipo tipo, bool entrada) {
  TRdwParam p;
  p.Nome = nome;
  p.Tipo = tipo;
  p.Entrada = entrada;
  return p;
}

bool Codificado(TRdwParam::TTipo tipo) { return tipo == TRdwParam::String || tipo == TRdwParam::Blob; }

std::string MultipartBoundary() {
  std::random_device aleatorio;
  const char* const hex = "0123456789abcdef";
  std::string b = "RDWcpp";
  for (int i = 0; i < 16; ++i) b += hex[aleatorio() % 16];
  return b;
}

// Writes the code point as one to four UTF-8 bytes; for example, 0xE9 gives 0xC3 0xA9.
void AcrescentaUtf8(std::string& texto, unsigned ponto) {
  if (ponto < 0x80) {
    texto += static_cast<char>(ponto);
  } else if (ponto < 0x800) {
    texto += static_cast<char>(0xC0 | (ponto >> 6));
    texto += static_cast<char>(0x80 | (ponto & 0x3F));
  } else if (ponto < 0x10000) {
    texto += static_cast<char>(0xE0 | (ponto >> 12));
    texto += static_cast<char>(0x80 | ((ponto >> 6) & 0x3F));
    texto += static_cast<char>(0x80 | (ponto & 0x3F));
  } else {
    texto += static_cast<char>(0xF0 | (ponto >> 18));
    texto += static_cast<char>(0x80 | ((ponto >> 12) & 0x3F));
    texto += static_cast<char>(0x80 | ((ponto >> 6) & 0x3F));
    texto += static_cast<char>(0x80 | (ponto & 0x3F));
  }
}

// Returns false when fewer than four characters remain, so it never reads past the end.
bool Hex4(const std::string& texto, std::size_t de) {
  if (de + 4 > texto.size()) return false;
  for (std::size_t i = de; i < de + 4; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(texto[i]))) return false;
  return true;
}

// Skips every character outside the alphabet, '=' and line breaks among them, and emits a byte for
// each eight bits gathered. For example, "TWE=" gives 19, 22, 4, which is 18 bits: the bytes "Ma",
// with the last two bits dropped.
std::string Base64Decode(const std::string& texto) {
  std::string saida;
  unsigned acumulado = 0;
  int bits = 0;
  for (const char c : texto) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    // At most 13 low bits are ever pending, so bits lost when the unsigned value wraps have
    // already been emitted.
    acumulado = (acumulado << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      saida += static_cast<char>((acumulado >> bits) & 0xFF);
    }
  }
  return saida;
}

// Servers that put the error text in the reason phrase escape it like a JSON string.
std::string DesfazEscapes(const std::string& texto) {
  std::string saida;
  for (size_t i = 0; i < texto.size(); ++i) {
    // A backslash at the very end is copied as it stands.
    if (texto[i] != '\\' || i + 1 >= texto.size()) {
      saida += texto[i];
      continue;
    }
    const char c = texto[++i];
    switch (c) {
      case 'n': saida += '\n'; break;
      case 'r': saida += '\r'; break;
      case 't': saida += '\t'; break;
      case 'b': saida += '\b'; break;
      case 'f': saida += '\f'; break;
      case 'u': {
        if (!Hex4(texto, i + 1)) {
          saida += "\\u";
          break;
        }
        unsigned ponto = static_cast<unsigned>(std::stoul(texto.substr(i + 1, 4), nullptr, 16));
        i += 4;
        if (ponto >= 0xD800 && ponto < 0xDC00 && texto.compare(i + 1, 2, "\\u") == 0 && Hex4(texto, i + 3)) {
          const unsigned baixo = static_cast<unsigned>(std::stoul(texto.substr(i + 3, 4), nullptr, 16));
          if (baixo >= 0xDC00 && baixo < 0xE000) {
            ponto = 0x10000 + ((ponto - 0xD800) << 10) + (baixo - 0xDC00);
            i += 6;
          }
        }
        AcrescentaUtf8(saida, ponto);
        break;
      }
      default: saida += c;
    }
  }
  return saida;
}

}  // namespace

TRdwParam TRdwParam::Saida(const std::string& nome, TTipo tipo) { return Parametro(nome, tipo, false); }

TRdwParam TRdwParam::DeTexto(const std::string& nome, std::string valor) {
  TRdwParam p = Parametro(nome, String, true);
  p.Texto = std::move(valor);
  return p;
}

TRdwParam TRdwParam::DeTextoRetorno(const std::string& nome, std::string valor) {
  TRdwParam p = DeTexto(nome, std::move(valor));
  p.Retorna = true;
  return p;
}

TRdwParam TRdwParam::DeInteiro(const std::string& nome, std::int64_t valor) {
  TRdwParam p = Parametro(nome, Integer, true);
  p.Inteiro = valor;
  return p;
}

TRdwParam TRdwParam::DeDataHora(const std::string& nome, TDateTime valor) {
  TRdwParam p = Parametro(nome, DateTime, true);
  p.DataHora = valor;
  return p;
}

TRdwParam TRdwParam::DeBase64(const std::string& nome, std::string base64) {
  TRdwParam p = Parametro(nome, Blob, true);
  p.Texto = std::move(base64);
  return p;
}

// Only the path is kept: the bytes go into the request body as Base64 while it is built,
// never as a text of their own beside it, which would add four thirds of a volume to the
// peak.
TRdwParam TRdwParam::DeArquivo(const std::string& nome, const std::string& arquivo) {
  // The file is opened here only to check it now; CorpoRequisicao opens it again and can still
  // fail then.
  if (!std::ifstream(arquivo, std::ios::binary)) throw std::runtime_error("Não foi possível ler " + arquivo);
  TRdwParam p = Parametro(nome, Blob, true);
  p.CaminhoArquivo = arquivo;
  return p;
}

// valor counts days from 1899-12-30. For example, 25569.5 gives 43200 with SegundosUnix, 129600
// with Segundos1969 and 2209204800000 with Milissegundos1899.
std::string RdwDataHora(TDateTime valor, TRdwDataHora unidade) {
  switch (unidade) {
    case TRdwDataHora::Milissegundos1899: return std::to_string(std::llround(valor * 86400000.0));
    case TRdwDataHora::Segundos1899: return std::to_string(std::llround(valor * 86400.0));
    case TRdwDataHora::Segundos1969: return std::to_string(std::llround((valor - 25568.0) * 86400.0));
    case TRdwDataHora::SegundosUnix: return std::to_string(std::llround((valor - 25569.0) * 86400.0));
  }
  return {};
}

std::string TRestEventClient::CorpoRequisicao(const std::string& grupo, std::vector<TRdwParam>& params,
                                              const std::string& boundary, TRdwDataHora unidade) {
  // Reserves an estimate before writing: 4096 bytes for the control parts, plus each Texto and 512
  // bytes per parameter, plus the Base64 size of each readable blob file. This keeps a large body
  // from being copied as it grows; a file whose size cannot be read is simply not counted.
  std::size_t tamanho = 4096;
  for (const TRdwParam& p : params) {
    tamanho += p.Texto.size() + 512;
    if (!BlobDeArquivo(p)) continue;
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(p.CaminhoArquivo, ec);
    if (!ec) tamanho += TamanhoBase64(bytes);
  }
  std::string corpo;
  corpo.reserve(tamanho);
  // The group name itself travels as a Base64 string object.
  corpo += Parte(boundary, "dwservereventname",
                 R"({"ObjectType":"toObject", "Direction":"odINOUT", "Encoded":"true", "ValueType":"ovString", )"
                 R"("dwservereventname":")" + Base64Encode(grupo) + "\"}");
  corpo += Parte(boundary, "datacompression", "false");
  corpo += Parte(boundary, "dwassyncexec", "false");
  corpo += Parte(boundary, "dwencodestrings", "true");
  corpo += Parte(boundary, "binaryrequest", "false");
  for (TRdwParam& p : params) {
    const std::string nome = Maiusculas(p.Nome);
    const bool codificado = Codificado(p.Tipo);
    // Written by hand instead of through Parte, so the large Base64 text goes straight into the
    // body and never into a temporary string.
    if (p.Tipo == TRdwParam::Blob && p.Entrada) {
      // Appended piece by piece: the Base64 text is the one large thing here.
      corpo += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + nome +
               "\"\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
      corpo += Cabeca(p, nome, codificado);
      corpo += '"';
      if (BlobDeArquivo(p)) {
        AcrescentaBase64Arquivo(corpo, p.CaminhoArquivo);
      } else {
        corpo += p.Texto;
        // Swapping with an empty string frees Texto's memory, which clearing would not. The same
        // params sent again therefore carry an empty blob unless it comes from a file.
        std::string().swap(p.Texto);
      }
      corpo += "\"}\r\n";
    } else {
      corpo += Parte(boundary, nome, Cabeca(p, nome, codificado) + Valor(p, unidade) + "}");
    }
  }
  corpo += "--" + boundary + "--\r\n";
  return corpo;
}

void TRestEventClient::LeResposta(const std::string& corpo, TRdwResposta& resposta) {
  // The result text follows the parameters; only the plain OK marker means the event ran.
  const std::string separador = R"(, "RESULT":[)";
  // The last occurrence is used, so the same text earlier in the body does not cut it short.
  const std::size_t corte = corpo.rfind(separador);
  if (corte == std::string::npos) {
    // Without a separator, the whole body (or a fixed message when it is empty) is the error, and
    // no outputs are read.
    resposta.Erro = corpo.empty() ? std::string("Resposta vazia do servidor") : corpo;
    return;
  }
  std::string resultado = corpo.substr(corte + separador.size());
  const std::size_t fim = resultado.rfind("]}");
  if (fim != std::string::npos) resultado.resize(fim);
  if (resultado != MarcadorOK) resposta.Erro = resultado;

  // The text before the separator lacks its closing brace, and adding "}" completes the object.
  // The ordered parse keeps key order, which the fifth-key lookup needs, and a bad parse returns a
  // discarded value instead of throwing.
  const auto json = ParseUntrustedOrderedJson(corpo.substr(0, corte) + "}", /*allowExceptions=*/false);
  if (json.is_discarded() || !json.contains("PARAMS") || !json["PARAMS"].is_array()) {
    if (resposta.Erro.empty()) resposta.Erro = "Resposta inválida do servidor: " + TrechoDaResposta(corpo);
    return;
  }
  for (const auto& objeto : json["PARAMS"]) {
    // An object with fewer than five keys has no value key and is skipped.
    if (!objeto.is_object() || objeto.size() < 5) continue;
    auto chave = objeto.begin();
    std::advance(chave, 4);
    const bool codificado = objeto.value("Encoded", "false") == "true";
    const auto& valor = chave.value();
    std::string texto;
    if (valor.is_string()) {
      texto = valor.get<std::string>();
      if (codificado) texto = Base64Decode(texto);
    } else if (!valor.is_null()) {
      // Numbers and booleans keep their JSON text, such as 42 or true; null stays empty.
      texto = valor.dump();
    }
    // Names are upper-cased; when two objects share a name, the later one wins.
    resposta.Saidas[Maiusculas(chave.key())] = texto;
  }
}

TRdwResposta TRestEventClient::SendEvent(const std::string& grupo, const std::string& evento,
                                         std::vector<TRdwParam>& params) const {
  // A new random boundary is made on every call.
  const std::string boundary = MultipartBoundary();
  const std::string corpo = CorpoRequisicao(grupo, params, boundary, UnidadeDataHora);
  HttpRequest pedido;
  pedido.Url = std::string(Https ? "https://" : "http://") + Host + ":" + std::to_string(Porta) + "/" + evento;
  pedido.Headers = {"Content-Type: multipart/form-data; boundary=" + boundary, "Accept: application/json"};
  if (!UserAgent.empty()) pedido.Headers.push_back(std::string("User-Agent: ").append(UserAgent));
  // Only a pointer is stored, so corpo must live until HttpSend returns, which it does as a local.
  pedido.Body = &corpo;
  pedido.User = Usuario;
  pedido.Password = Senha;
  pedido.ConnectTimeoutMs = ConnectTimeoutMs;
  pedido.ReadTimeoutMs = RequestTimeoutMs;
  pedido.StallTimeoutMs = StallTimeoutMs;
  pedido.Limits = Limites;
  pedido.VerifyPeer = VerificaCertificado;
  const HttpResponse http = HttpSend(pedido);

  TRdwResposta resposta;
  // The transport failed: Enviado stays false and only the transport's text is kept.
  if (!http.Received) {
    resposta.Erro = http.Error;
    return resposta;
  }
  resposta.Enviado = true;
  if (http.Status != 200) {
    // The body is preferred, then the unescaped reason phrase, then "HTTP <status>"; no outputs
    // are read from a non-200 answer.
    resposta.Erro = !http.Body.empty() ? http.Body : DesfazEscapes(http.Reason);
    if (resposta.Erro.empty()) resposta.Erro = "HTTP " + std::to_string(http.Status);
    return resposta;
  }
  LeResposta(http.Body, resposta);
  return resposta;
}
