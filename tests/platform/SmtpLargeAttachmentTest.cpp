#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/SmtpClient.h"
#include "support/SmtpServer.h"
#include "support/TempFolder.h"

namespace {

// Twice the memory bound below, and its base64 nearly three times: a client that holds
// the file or its encoded text at once fails the bound clearly.
constexpr int kAttachmentMiB = 64;
const char* const kSubject = "anexo de 64 MiB";

long VmHWMKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The sending half of the test below; skipped unless that test started this process.
TEST(SmtpClientLargeAttachment, SendsInAFreshProcess) {
  const char* job = std::getenv("TIRSEL_SMTP_GRANDE");
  if (!job) GTEST_SKIP() << "run by StreamsSixtyFourMiBWithMemoryBelowHalfItsSize";
  const std::string text = job;
  const auto first = text.find('|'), second = text.rfind('|');
  TMailMessage message;
  message.From = {"backup@loja.com.br", "Loja"};
  message.To = {{"dono@loja.com.br", ""}};
  message.Subject = kSubject;
  message.Attachments = {{text.substr(0, first), "grande.zip"}};
  TSmtpAccount account;
  account.Host = "127.0.0.1";
  account.Port = std::stoi(text.substr(first + 1, second - first - 1));
  const long before = VmHWMKiB();
  TSmtpClient(account).Send(message);
  WriteFileText(text.substr(second + 1), std::to_string(VmHWMKiB() - before));
}

TEST(SmtpClientLargeAttachment, StreamsSixtyFourMiBWithMemoryBelowHalfItsSize) {
  constexpr long kMiB = 1024 * 1024;
  TempFolder folder;
  const std::string path = folder.Path() + "grande.zip";
  {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> block(kMiB);
    for (int m = 0; m < kAttachmentMiB; ++m) {
      for (long i = 0; i < kMiB; ++i) block[static_cast<std::size_t>(i)] = static_cast<char>((i * 31 + m * 17) ^ (i >> 9));
      out.write(block.data(), kMiB);
    }
  }
  SmtpServer& server = SmtpServer::Shared();

  // The send runs in a fresh copy of this program, started for the test below, whose
  // peak resident size counts only what the send adds. The sanitizer's quarantine of
  // freed blocks is switched off there, as it would otherwise hold every freed buffer.
  const std::string report = folder.Path() + "vmhwm.txt";
  const std::string job = path + "|" + std::to_string(server.PlainPort()) + "|" + report;
  const std::string command = "TIRSEL_SMTP_GRANDE='" + job +
                              "' ASAN_OPTIONS=quarantine_size_mb=0:detect_leaks=0 /proc/" +
                              std::to_string(getpid()) +
                              "/exe --gtest_filter=SmtpClientLargeAttachment.SendsInAFreshProcess >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string text = ReadFileText(report);
  const long grownKiB = text.empty() ? -1 : std::stol(text);

  ASSERT_GE(grownKiB, 0) << "the send failed";
  EXPECT_LT(grownKiB, 32 * 1024) << "peak resident size grew by " << grownKiB << " KiB";
  const std::string got = server.WaitForSubject(kSubject, 120);
  ASSERT_FALSE(got.empty());
  EXPECT_TRUE(SameFileBytes(got + "/att-1", path));
}

}  // namespace
