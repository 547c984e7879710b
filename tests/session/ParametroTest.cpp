/*
 * Tests the session's parameter store: named values in CONFIG_PARAMETRO read through a cache,
 * per-user module parameters, and keys of the config INI file. Parametro creates a missing name
 * with its default. The cache is reread only after a write through the store, so changes made
 * directly in the table stay unseen until then. Stored and Occurrences read the table and count
 * log lines to check what reached each.
 */
#include "session/UnitSession.Parametro.Data.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/IniFile.h"
#include "support/SessionFixture.h"

namespace {

class ParametroTest : public SessionFixture {
 protected:
  TDataSessionParametro& Parametros = Session.Parametros();
  std::string Stored(const std::string& name) {
    const auto rows = Dados.Query("SELECT VALOR FROM CONFIG_PARAMETRO WHERE PARAMETRO = '" + name + "'");
    return rows.empty() ? "<none>" : rows.front().front();
  }
  int Occurrences(const std::string& text) {
    const std::string log = Log();
    int count = 0;
    // Counts non-overlapping matches by resuming the search just past each one.
    for (std::size_t at = 0; (at = log.find(text, at)) != std::string::npos; at += text.size()) ++count;
    return count;
  }
};

TEST_F(ParametroTest, AMissingParameterIsCreatedWithItsDefaultAndReadBackAfterwards) {
  EXPECT_EQ(Parametros.Parametro("BackupDiasReter", 7).AsString(), "7");
  EXPECT_EQ(Stored("BackupDiasReter"), "7");
  // Changed behind the cache, so the next read still sees 7. The unrelated write that follows
  // reloads the cache, and then 9 appears.
  Dados.Run("UPDATE CONFIG_PARAMETRO SET VALOR = '9' WHERE PARAMETRO = 'BackupDiasReter';");
  EXPECT_EQ(Parametros.Parametro("BackupDiasReter", 7).AsString(), "7") << "the cache is kept until a write";
  Parametros.GravaParametro("Outro", "x");
  EXPECT_EQ(Parametros.Parametro("BackupDiasReter", 7).AsInteger(), 9);
  EXPECT_NE(Log().find("DataSessionParametro.Parametro = 9;"), std::string::npos);
}

TEST_F(ParametroTest, NamesDifferingInLetterCaseAreDifferentParameters) {
  Parametros.GravaParametro("Modo", "A");
  // Lookup is case sensitive: MODO is created with its default B while Modo keeps A.
  EXPECT_EQ(Parametros.Parametro("MODO", "B").AsString(), "B");
  EXPECT_EQ(Stored("Modo"), "A");
  EXPECT_EQ(Stored("MODO"), "B");
}

TEST_F(ParametroTest, ANullValueReadsAsEmptyTextAndIsRewrittenSo) {
  // A NULL value reads as empty text, not as the default, and the row is left as an empty string.
  Dados.Run("INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO) VALUES (-1, 'Nulo', NULL, 'Nulo');");
  const TValue value = Parametros.Parametro("Nulo", "padrao");
  EXPECT_EQ(value.GetKind(), TValue::Kind::Text);
  EXPECT_EQ(value.AsString(), "");
  EXPECT_EQ(Stored("Nulo"), "");
}

TEST_F(ParametroTest, TooLongANameOrValueIsRefusedEachTimeAndNothingIsStored) {
  // 101 characters is one over the value limit. The default comes back, nothing is stored, and the
  // refusal is logged on each call.
  const std::string longValue(101, 'v');
  EXPECT_EQ(Parametros.Parametro("Longo", longValue).AsString(), longValue);
  EXPECT_EQ(Parametros.Parametro("Longo", longValue).AsString(), longValue);
  EXPECT_EQ(Stored("Longo"), "<none>");
  EXPECT_EQ(Occurrences("-Tamanho do valor do parâmetro maior que o permitido\r\n"), 2);

  // Exactly 100 characters, two of them accented and wider in bytes, is accepted.
  EXPECT_TRUE(Parametros.GravaParametro("Acentos", std::string(100, 'a') .replace(0, 2, "çã")))
      << "the limit counts characters, not bytes";
  // 65 characters is over the name limit, so nothing is written and the refusal is logged once.
  EXPECT_FALSE(Parametros.GravaParametro(std::string(65, 'n'), "1"));
  EXPECT_EQ(Occurrences("-Tamanho do nome do parâmetro maior que o permitido\r\n"), 1);
}

TEST_F(ParametroTest, ValuesWithQuotesAndAccentsSurviveTheRoundTrip) {
  const std::string text = "Loja d'Água & Cia; 'ok'";
  // The quote belongs to the name, so the direct table query must double it to find the row.
  ASSERT_TRUE(Parametros.GravaParametro("Nome'Estranho", text));
  EXPECT_EQ(Parametros.Parametro("Nome'Estranho", "").AsString(), text);
  EXPECT_EQ(Stored("Nome''Estranho"), text);
}

TEST_F(ParametroTest, SecretsNeverReachTheLog) {
  // The third argument marks the value as secret: it is stored but kept out of the log.
  Parametros.Parametro("UploadSenha", "s3nh4-nuvem", true);
  EXPECT_EQ(Log().find("s3nh4-nuvem"), std::string::npos);
  EXPECT_EQ(Stored("UploadSenha"), "s3nh4-nuvem");
}

TEST_F(ParametroTest, ModuleParametersBelongToOneUserAndModule) {
  // Each name, module and user has its own row; a second write to the same one replaces the value.
  EXPECT_TRUE(Parametros.ModuloGravaParametro("Coluna'1", "largura 80", "Vendas", 3));
  EXPECT_TRUE(Parametros.ModuloGravaParametro("Coluna'1", "largura 90", "Vendas", 3));
  EXPECT_TRUE(Parametros.ModuloGravaParametro("Coluna'1", "outra", "Compras", 3));
  EXPECT_EQ(Parametros.ModuloParametro("Coluna'1", "?", "Vendas", 3).AsString(), "largura 90");
  EXPECT_EQ(Parametros.ModuloParametro("Coluna'1", "?", "Vendas", 4).AsString(), "?") << "never created";
  // The existence check and the removal take a LIKE pattern: Coluna% removes Coluna'1 from Vendas
  // only.
  EXPECT_TRUE(Parametros.ModuloExisteParametro("Coluna%", "Vendas", 3));
  Parametros.ModuloRemoveParametro("Coluna%", "Vendas", 3);
  EXPECT_FALSE(Parametros.ModuloExisteParametro("Coluna%", "Vendas", 3));
  EXPECT_TRUE(Parametros.ModuloExisteParametro("Coluna%", "Compras", 3));
  // 129 characters is over the module parameter name limit.
  EXPECT_FALSE(Parametros.ModuloGravaParametro(std::string(129, 'n'), "1", "Vendas", 3));
}

TEST_F(ParametroTest, ConfigIniKeysAreReadCreatedAndRemovedOnlyWhileTheFileExists) {
  // With true, a missing key is written to the INI with the default.
  EXPECT_EQ(Parametros.ParametroIni("EXECUCAO", "PastaUsuario", "/home/loja", true), "/home/loja");
  EXPECT_EQ(IniFile(ConfigIniPath()).ReadString("EXECUCAO", "PastaUsuario", "?"), "/home/loja");
  Parametros.ExcluiParametroIni("EXECUCAO", "PastaUsuario");
  EXPECT_FALSE(IniFile(ConfigIniPath()).ValueExists("EXECUCAO", "PastaUsuario"));

  // Once the file is gone, reads give the default, and writes create neither the key nor the file.
  std::filesystem::remove(ConfigIniPath());
  EXPECT_EQ(Parametros.ParametroIni("LOG", "LogAtivo", "1", true), "1");
  Parametros.GravaParametroIni("LOG", "LogAtivo", "0");
  EXPECT_FALSE(std::filesystem::exists(ConfigIniPath()));
}

}  // namespace
