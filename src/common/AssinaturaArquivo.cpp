#include "common/AssinaturaArquivo.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "common/UniqueFd.h"

namespace {

// RSA signatures of 8192-bit keys take 1024 bytes, Ed25519 ones 64: anything longer is
// no signature of ours and is not read whole.
constexpr std::size_t kMaxSignatureBytes = 2048;
// The file is hashed in blocks of this size, so a file of any size costs only this much.
constexpr std::size_t kSignedBlockBytes = 256 * 1024;

struct OpenSslFree {
  void operator()(EVP_PKEY* chave) const { EVP_PKEY_free(chave); }
  void operator()(EVP_MD_CTX* contexto) const { EVP_MD_CTX_free(contexto); }
  void operator()(std::FILE* arquivo) const { std::fclose(arquivo); }
};

// A refused key or signature leaves OpenSSL's per-thread error queue filled; it is
// emptied so that the next TLS user of this thread does not read our errors as its own.
struct LimpaErros {
  ~LimpaErros() { ERR_clear_error(); }
};

// The file open for reading when it is a regular file; otherwise why not, in motivo.
UniqueFd AbreArquivoComum(const std::string& caminho, std::uint64_t& tamanho, std::string& motivo) {
  UniqueFd fd(::open(caminho.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat dados {};
  if (!fd || ::fstat(fd.Get(), &dados) != 0) {
    motivo = std::system_category().message(errno);
    return UniqueFd();
  }
  if (!S_ISREG(dados.st_mode)) {
    motivo = S_ISDIR(dados.st_mode) ? "é uma pasta" : "não é um arquivo comum";
    return UniqueFd();
  }
  tamanho = static_cast<std::uint64_t>(dados.st_size);
  return fd;
}

// Reads up to size bytes; the count read, or -1 on an error.
ssize_t LeBloco(int fd, unsigned char* destino, std::size_t size) {
  std::size_t lidos = 0;
  while (lidos < size) {
    const ssize_t n = ::read(fd, destino + lidos, size - lidos);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    lidos += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(lidos);
}

bool LeAssinatura(const std::string& caminho, std::vector<unsigned char>& assinatura, std::string& motivo) {
  std::uint64_t tamanho = 0;
  const UniqueFd fd = AbreArquivoComum(caminho, tamanho, motivo);
  if (!fd) return false;
  if (tamanho == 0 || tamanho > kMaxSignatureBytes) {
    motivo = tamanho == 0 ? "vazia" : "maior que " + std::to_string(kMaxSignatureBytes) + " bytes";
    return false;
  }
  assinatura.resize(static_cast<std::size_t>(tamanho));
  const ssize_t lidos = LeBloco(fd.Get(), assinatura.data(), assinatura.size());
  if (lidos < 0) {
    motivo = std::system_category().message(errno);
    return false;
  }
  assinatura.resize(static_cast<std::size_t>(lidos));
  return true;
}

// RSA signs the SHA-256 of the file, which is fed in blocks.
Result ConfereEmBlocos(EVP_MD_CTX* contexto, int fd, const std::vector<unsigned char>& assinatura,
                       const std::string& arquivo) {
  std::vector<unsigned char> bloco(kSignedBlockBytes);
  for (;;) {
    const ssize_t n = LeBloco(fd, bloco.data(), bloco.size());
    if (n < 0) return Result::Fail("Arquivo ilegível: " + arquivo, errno);
    if (n == 0) break;
    if (EVP_DigestVerifyUpdate(contexto, bloco.data(), static_cast<std::size_t>(n)) != 1)
      return Result::Fail("Verificação de assinatura falhou: " + arquivo);
  }
  if (EVP_DigestVerifyFinal(contexto, assinatura.data(), assinatura.size()) != 1)
    return Result::Fail("Assinatura não confere com o arquivo: " + arquivo);
  return Result::Ok();
}

// Ed25519 signs the message itself in one call, which OpenSSL cannot take in blocks: the
// file is mapped read-only, so its pages are the page cache's, dropped under pressure,
// and never copied to the heap.
Result ConfereMapeado(EVP_MD_CTX* contexto, int fd, std::uint64_t tamanho, const std::vector<unsigned char>& assinatura,
                      const std::string& arquivo) {
  const unsigned char* dados = reinterpret_cast<const unsigned char*>("");
  void* mapa = MAP_FAILED;
  if (tamanho > 0) {
    mapa = ::mmap(nullptr, static_cast<std::size_t>(tamanho), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapa == MAP_FAILED) return Result::Fail("Arquivo ilegível: " + arquivo, errno);
    ::madvise(mapa, static_cast<std::size_t>(tamanho), MADV_SEQUENTIAL);
    dados = static_cast<const unsigned char*>(mapa);
  }
  const int ok = EVP_DigestVerify(contexto, assinatura.data(), assinatura.size(), dados, static_cast<std::size_t>(tamanho));
  if (mapa != MAP_FAILED) ::munmap(mapa, static_cast<std::size_t>(tamanho));
  if (ok != 1) return Result::Fail("Assinatura não confere com o arquivo: " + arquivo);
  return Result::Ok();
}

}  // namespace

Result VerificaAssinaturaArquivo(const std::string& chavePem, const std::string& arquivo,
                                 const std::string& assinatura) {
  const LimpaErros limpa;
  std::uint64_t tamanhoChave = 0;
  std::string motivo;
  if (!AbreArquivoComum(chavePem, tamanhoChave, motivo))
    return Result::Fail("Chave pública não encontrada: " + chavePem + " (" + motivo + ")");
  std::unique_ptr<std::FILE, OpenSslFree> pem(std::fopen(chavePem.c_str(), "rb"));
  if (!pem) return Result::Fail("Chave pública não encontrada: " + chavePem);
  std::unique_ptr<EVP_PKEY, OpenSslFree> chave(PEM_read_PUBKEY(pem.get(), nullptr, nullptr, nullptr));
  if (!chave) return Result::Fail("Chave pública ilegível: " + chavePem);
  const int tipo = EVP_PKEY_get_base_id(chave.get());
  if (tipo != EVP_PKEY_ED25519 && tipo != EVP_PKEY_RSA)
    return Result::Fail("Chave pública não é Ed25519 nem RSA: " + chavePem);

  std::uint64_t tamanho = 0;
  const UniqueFd fd = AbreArquivoComum(arquivo, tamanho, motivo);
  if (!fd) return Result::Fail("Arquivo ilegível: " + arquivo + " (" + motivo + ")");
  std::vector<unsigned char> sig;
  if (!LeAssinatura(assinatura, sig, motivo)) return Result::Fail("Assinatura ilegível: " + assinatura + " (" + motivo + ")");

  std::unique_ptr<EVP_MD_CTX, OpenSslFree> contexto(EVP_MD_CTX_new());
  const EVP_MD* digest = tipo == EVP_PKEY_RSA ? EVP_sha256() : nullptr;
  if (!contexto || EVP_DigestVerifyInit(contexto.get(), nullptr, digest, nullptr, chave.get()) != 1)
    return Result::Fail("Verificação de assinatura não iniciou");
  if (tipo == EVP_PKEY_RSA) return ConfereEmBlocos(contexto.get(), fd.Get(), sig, arquivo);
  return ConfereMapeado(contexto.get(), fd.Get(), tamanho, sig, arquivo);
}
