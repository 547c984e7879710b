#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FirebirdDatabase.h"
#include "InstallTree.h"
#include "support/TempFolder.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The numbers the WhatsApp number check asks about: each number once, by its digits, that
// was never checked or whose latest check is more than 30 days old.
const char* const kNumerosAVerificar =
    "SELECT DISTINCT D.NUMERO FROM (SELECT REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(TELEFONE, '(', ''), ')', ''), "
    "'-', ''), ' ', ''), '+', '') AS NUMERO FROM TELEFONE) D "
    "WHERE NOT EXISTS (SELECT 1 FROM TELEFONE_VERIFICACAO V WHERE V.TELEFONE = D.NUMERO "
    "AND V.DATAHORA > DATEADD(-30 DAY TO CURRENT_TIMESTAMP)) ORDER BY 1";

TEST(OneSchema, TheDemoBuilderMakesOneFdbForTheNumberCheck) {
  TempFolder folder;
  demo::InstallTreeOptions options;
  options.LojaDemo = false;
  const demo::InstallTree tree = demo::BuildInstallTree(folder.Path() + "raiz", options);
  ASSERT_TRUE(std::filesystem::exists(tree.One()));

  demo::RunScript(tree.One(),
                  "INSERT INTO TELEFONE (TELEFONE) VALUES ('+55 (11) 99999-0001');\n"  // never checked
                  "INSERT INTO TELEFONE (TELEFONE) VALUES ('5511999990001');\n"        // the same number
                  "INSERT INTO TELEFONE (TELEFONE) VALUES ('(11) 3333-0002');\n"       // checked long ago
                  "INSERT INTO TELEFONE (TELEFONE) VALUES ('11 3333-0003');\n"         // checked today
                  "INSERT INTO TELEFONE_VERIFICACAO (TELEFONE, DATAHORA) VALUES ('1133330002', "
                  "DATEADD(-31 DAY TO CURRENT_TIMESTAMP));\n"
                  "INSERT INTO TELEFONE_VERIFICACAO (TELEFONE) VALUES ('1133330003');\n");

  EXPECT_EQ(demo::QueryRows(tree.One(), "SELECT COUNT(*) FROM TELEFONE_VERIFICACAO WHERE DATAHORA IS NOT NULL"),
            (Rows{{"2"}}))
      << "a check is dated when it is written";
  EXPECT_EQ(demo::QueryRows(tree.One(), kNumerosAVerificar), (Rows{{"1133330002"}, {"5511999990001"}}));
}

}  // namespace
