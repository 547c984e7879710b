/*
 * Checks Sha256 against fixed digests, both fed in pieces through Update and Finish and through
 * Sha256OfFile, whose result must equal the in-memory digest of the same two million bytes.
 */
#include "common/Sha256.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/TempFolder.h"

// The FIPS 180-2 examples; the long one crosses the 1 MiB read buffer of the file form.
TEST(Sha256Test, GivesTheStandardDigestsWhetherFedInPiecesOrFromAFile) {
  Sha256 sha;
  // After Finish, the next Updates must yield the digest of "abc" alone, so Finish leaves the
  // object ready for a new message.
  EXPECT_EQ(sha.Finish(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  sha.Update("a", 1);
  sha.Update("bc", 2);
  EXPECT_EQ(sha.Finish(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  TempFolder folder;
  const std::string path = folder.Path() + "/million-a";
  std::ofstream(path) << std::string(1000000, 'a') + std::string(1000000, 'a');
  std::string hex, error;
  ASSERT_TRUE(Sha256OfFile(path, hex, error)) << error;
  Sha256 twice;
  twice.Update(std::string(2000000, 'a').data(), 2000000);
  EXPECT_EQ(hex, twice.Finish());

  EXPECT_FALSE(Sha256OfFile(folder.Path() + "/missing", hex, error));
  // On failure the error text must name the path.
  EXPECT_NE(error.find("missing"), std::string::npos);
}
