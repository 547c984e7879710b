#include <gtest/gtest.h>

#include <string>

#include "support/DadosDatabase.h"

namespace {

// What a session start and a backup need from the shop: the company as person 1 with its
// municipality, web registration and issuer row, a mail recipient and a complete account.
TEST(DemoShop, HoldsTheCompanyAndMailAccountTheServiceReads) {
  const DadosDatabase db(true);

  const Rows company = db.Query(
      "SELECT p.XNOME, p.XFANT, p.CNPJCPF, c.UF, r.IDW_PESSOA, e.ID_PESSOA FROM PESSOAS p "
      "JOIN CIDADES c ON c.CMUN = p.CMUN JOIN PESSOA_REGISTRO r ON r.ID_PESSOA = p.ID_PESSOA "
      "JOIN EMITENTES e ON e.ID_PESSOA = p.ID_PESSOA WHERE p.ID_PESSOA = 1");
  ASSERT_EQ(company.size(), 1u);
  for (const std::string& value : company.front()) EXPECT_FALSE(value.empty());
  EXPECT_EQ(company.front()[2].size(), 18u) << "CNPJ written 99.999.999/9999-99";

  EXPECT_NE(db.Value("SELECT FIRST 1 EMAIL FROM PESSOA_EMAILS WHERE ID_PESSOA = 1;").find('@'), std::string::npos);
  // A blank user name or password would send through the built-in fallback account.
  EXPECT_EQ(db.Value("SELECT COUNT(*) FROM CONFIG_MAIL WHERE ID_CONFIGMAIL = 1 AND TRIM(USERNAME) <> '' "
                     "AND TRIM(FPASSWORD) <> ''"),
            "1");
  for (const char* table : {"CONFIG_SISTEMA WHERE ID_CONFIGSISTEMA", "SYSTEM_CONFIG WHERE ID",
                            "SYSTEM_CONFIG_PESSOA WHERE ID_CONFIGPESSOA", "CONFIG_FISCAL WHERE ID_CONFIGFISCAL",
                            "SYSTEM_CONFIG_NFCOMPRA WHERE ID_CONFIGNFC", "SYSTEM_CONFIG_NFE WHERE ID_CONFIGNFE"}) {
    EXPECT_EQ(db.Value(std::string("SELECT COUNT(*) FROM ") + table + " = 1"), "1") << table;
  }
}

TEST(DemoShop, SwitchesBackupsOnWithAWeeklyAndAMonthlyConfiguration) {
  const DadosDatabase db(true);

  EXPECT_EQ(db.Query("SELECT PARAMETRO, VALOR FROM CONFIG_PARAMETRO WHERE PARAMETRO IN "
                     "('BackupModo', 'TarefaBackupVerificar') ORDER BY PARAMETRO"),
            (Rows{{"BackupModo", "1"}, {"TarefaBackupVerificar", "1"}}));
  // Weekly days count 1 = Sunday .. 7; a monthly day past 28 is missing in some months and
  // stops the generation; HORA is hhmm.
  EXPECT_EQ(db.Query("SELECT TIPO, COUNT(*) FROM CONFIG_BACKUP WHERE DADOS = 1 "
                     "AND ((TIPO = 1 AND DIA BETWEEN 1 AND 7) OR (TIPO = 2 AND DIA BETWEEN 1 AND 28)) "
                     "AND CAST(SUBSTRING(HORA FROM 1 FOR 2) AS INTEGER) < 24 "
                     "AND CAST(SUBSTRING(HORA FROM 3 FOR 2) AS INTEGER) < 60 GROUP BY TIPO ORDER BY TIPO"),
            (Rows{{"1", "1"}, {"2", "1"}}));
}

}  // namespace
