/*
 * Checks that VerificaAssinaturaArquivo accepts a file against its own signature, made with either
 * the "ed" or the "rsa" key, and refuses the same signature for a file whose content differs. It
 * also checks that each unreadable input gives a failed Result naming the path and the reason, and
 * that a large RSA-signed file is verified without its size showing up in resident memory. SetUp
 * writes one file and signs it with both keys, so every test can rely on Arquivo + ".ed.sig" and
 * Arquivo + ".rsa.sig" existing. StatusKb reads the memory figures from /proc/self/status.
 */
#include "common/AssinaturaArquivo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ChavesAssinatura.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A line of /proc/self/status in kB ("VmHWM", "VmRSS").
long StatusKb(const std::string& field) {
  // Returns -1 when the status file cannot be read or no line has the field. The rfind at 0 is a
  // prefix test, and the ":" keeps one field name from matching a longer one. std::stol skips the
  // blanks after the colon and stops at " kB".
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

class AssinaturaArquivoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT failing in SetUp stops the test before its body, so no case runs without both
    // signatures.
    ASSERT_TRUE(Chaves.Ok());
    WriteFileText(Arquivo, "conteúdo do pacote");
    ASSERT_TRUE(Chaves.AssinaArquivo("ed", Arquivo, Arquivo + ".ed.sig"));
    ASSERT_TRUE(Chaves.AssinaArquivo("rsa", Arquivo, Arquivo + ".rsa.sig"));
  }

  // Arquivo is built from Pasta, so Pasta must stay declared before it for Path() to be ready when
  // Arquivo is initialised.
  ChavesAssinatura Chaves;
  TempFolder Pasta;
  const std::string Arquivo = Pasta.Path() + "qrMain.zip";
};

TEST_F(AssinaturaArquivoTest, AMatchingSignatureOfEitherKindIsAcceptedAndAnotherFilesIsNot) {
  for (const std::string tipo : {"ed", "rsa"}) {
    SCOPED_TRACE(tipo);
    const std::string sig = Arquivo + "." + tipo + ".sig";
    const Result r = VerificaAssinaturaArquivo(Chaves.Publica(tipo), Arquivo, sig);
    EXPECT_TRUE(r) << r.Message();
    // The other file's content is the signed text plus one ".", so only the digest differs, and
    // the message must name that other file.
    WriteFileText(Pasta.Path() + "outro.zip", "conteúdo do pacote.");
    EXPECT_EQ(VerificaAssinaturaArquivo(Chaves.Publica(tipo), Pasta.Path() + "outro.zip", sig).Message(),
              "Assinatura não confere com o arquivo: " + Pasta.Path() + "outro.zip");
  }
}

// Whatever stands at a path, the answer is a failed result saying which path and why.
TEST_F(AssinaturaArquivoTest, AFolderOrAnUnfitSignatureIsAFailureWithItsReason) {
  const std::string pasta = Pasta.Path() + "pasta";
  fs::create_directory(pasta);
  // 4096 bytes is past the 2048-byte limit that the expected message reports; the empty file
  // covers the opposite end.
  WriteFileText(Pasta.Path() + "grande.sig", std::string(4096, 's'));
  WriteFileText(Pasta.Path() + "vazia.sig", "");
  const std::string ed = Chaves.Publica("ed");
  const struct {
    std::string chave, arquivo, assinatura, mensagem;
  } casos[] = {
      {ed, pasta, Arquivo + ".ed.sig", "Arquivo ilegível: " + pasta + " (é uma pasta)"},
      {ed, Arquivo, pasta, "Assinatura ilegível: " + pasta + " (é uma pasta)"},
      {pasta, Arquivo, Arquivo + ".ed.sig", "Chave pública não encontrada: " + pasta + " (é uma pasta)"},
      {ed, Pasta.Path() + "ausente.zip", Arquivo + ".ed.sig",
       "Arquivo ilegível: " + Pasta.Path() + "ausente.zip (No such file or directory)"},
      {ed, Arquivo, Pasta.Path() + "grande.sig", "Assinatura ilegível: " + Pasta.Path() + "grande.sig (maior que 2048 bytes)"},
      {ed, Arquivo, Pasta.Path() + "vazia.sig", "Assinatura ilegível: " + Pasta.Path() + "vazia.sig (vazia)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    // Starting from Ok means a call that threw, and so never assigned r, also fails the
    // EXPECT_FALSE below.
    Result r = Result::Ok();
    ASSERT_NO_THROW(r = VerificaAssinaturaArquivo(c.chave, c.arquivo, c.assinatura));
    EXPECT_FALSE(r);
    EXPECT_EQ(r.Message(), c.mensagem);
  }
}

// Reading the file whole took twice its size (1 GiB: 1.9 GB). 160 MB of zeros, sparse on
// disk, are checked here with the peak of resident memory reset just before.
TEST_F(AssinaturaArquivoTest, AnRsaSignedFileIsCheckedInBlocksNotReadIntoMemory) {
  const std::string grande = Pasta.Path() + "grande.zip";
  {
    std::ofstream(grande, std::ios::binary).close();
    // resize_file extends the empty file with zeros without writing them, so it takes no disk
    // blocks. 160u * 1000 * 1000 is 160,000,000 bytes.
    fs::resize_file(grande, 160u * 1000 * 1000);
  }
  ASSERT_TRUE(Chaves.AssinaArquivo("rsa", grande, grande + ".sig"));
  // On Linux, writing 5 to clear_refs resets VmHWM to the current VmRSS, so the later VmHWM counts
  // only the peak reached during verification.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long antes = StatusKb("VmRSS");
  ASSERT_GT(antes, 0);
  const Result r = VerificaAssinaturaArquivo(Chaves.Publica("rsa"), grande, grande + ".sig");
  EXPECT_TRUE(r) << r.Message();
  // 32 * 1024 kB is 32 MiB, about a fifth of the 160 MB file. Reading the file whole would exceed
  // this.
  EXPECT_LT(StatusKb("VmHWM") - antes, 32 * 1024) << "kB over the resident memory before";
}

}  // namespace
