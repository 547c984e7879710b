/*
 * Checks that NomeArquivoSeguro turns any text into one harmless path component. Each row pairs an
 * input with its expected output, and every nonempty result is joined under /base and normalised
 * to prove it stays one level below that folder.
 */
#include "common/NomeArquivoSeguro.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(NomeArquivoSeguroTest, LeavesNoWayOutOfTheFolderItIsJoinedTo) {
  struct Case {
    std::string nome, seguro;
  };
  // Slashes, backslashes, NUL, tab and other control bytes, including the two-byte C1 form, become
  // _; names of only . or .. are replaced dot for dot, while ..., trailing dots and UTF-8 letters
  // stay.
  for (const Case& c : {Case{"Papelaria Ipê Ltda", "Papelaria Ipê Ltda"}, Case{"", ""},
                        Case{"A/B Comércio", "A_B Comércio"}, Case{"C:\\Loja", "C:_Loja"},
                        Case{"../../etc", ".._.._etc"}, Case{"/etc", "_etc"}, Case{"..", "__"}, Case{".", "_"},
                        Case{"...", "..."}, Case{"Loja.", "Loja."}, Case{std::string("Lo\0ja", 5), "Lo_ja"},
                        Case{"Loja\r\nBackup OK;\x1b[2J\x7f", "Loja__Backup OK;_[2J_"},
                        Case{"C1\xc2\x9b" "2J \xc2\xa0ç", "C1_2J \xc2\xa0ç"}, Case{"\t", "_"}}) {
    const std::string seguro = NomeArquivoSeguro(c.nome);
    EXPECT_EQ(seguro, c.seguro) << c.nome;
    // An empty name joins to /base itself, so the component checks cannot apply.
    if (seguro.empty()) continue;
    // One component right below the folder, whatever the name held.
    const std::filesystem::path junto = (std::filesystem::path("/base") / seguro).lexically_normal();
    EXPECT_EQ(junto.parent_path(), "/base") << c.nome;
    EXPECT_EQ(junto.filename(), seguro) << c.nome;
  }
}

}  // namespace
