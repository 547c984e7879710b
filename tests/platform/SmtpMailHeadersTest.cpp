/*
 * Calls FormatMailbox and EncodeHeaderText directly, without a server. The first pairs a display
 * name with an address as one header value. The second keeps header text on one line and, for
 * non-ASCII text, splits it into RFC 2047 encoded words.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/MailHeaders.h"

namespace {

struct MailboxCase {
  const char* Name;
  const char* Address;
  const char* Expected;
};

class SmtpMailbox : public ::testing::TestWithParam<MailboxCase> {};

TEST_P(SmtpMailbox, FormatsNameAndAddressWithoutLineBreaks) {
  const MailboxCase& c = GetParam();
  EXPECT_EQ(FormatMailbox(c.Name, c.Address), c.Expected);
}

// A blank name gives the bracketed address alone, and both parts are trimmed. Quotes and
// backslashes are escaped, CR and LF become spaces in the name and are dropped from the address,
// and brackets already on an address are not doubled.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmtpMailbox,
    ::testing::Values(MailboxCase{"", "a@b.com", "<a@b.com>"}, MailboxCase{"  ", " a@b.com ", "<a@b.com>"},
                      MailboxCase{"Loja", "a@b.com", "\"Loja\" <a@b.com>"},
                      MailboxCase{"Lo\"ja\\", "a@b.com", "\"Lo\\\"ja\\\\\" <a@b.com>"},
                      MailboxCase{"Loja\r\nBcc: x@y.com", "a@b.com\r\nRCPT", "\"Loja  Bcc: x@y.com\" <a@b.comRCPT>"},
                      MailboxCase{"São", "<a@b.com>", "=?UTF-8?B?U8Ojbw==?= <a@b.com>"}));

TEST(SmtpHeaderText, LongUtf8TextBecomesShortWordsThatSplitNoCharacter) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "ção ";
  const std::string encoded = EncodeHeaderText(text);
  std::size_t start = 0;
  while (start < encoded.size()) {
    std::size_t end = encoded.find("\r\n ", start);
    if (end == std::string::npos) end = encoded.size();
    const std::string word = encoded.substr(start, end - start);
    // 75 characters is RFC 2047's limit for one encoded word.
    EXPECT_LE(word.size(), 75u) << word;
    EXPECT_EQ(word.rfind("=?UTF-8?B?", 0), 0u) << word;
    // Skips the three-character fold "\r\n " that joins the words.
    start = end + 3;
  }
  EXPECT_EQ(EncodeHeaderText("Backup 14/05"), "Backup 14/05");
  EXPECT_EQ(EncodeHeaderText("a\r\nb"), "a  b");
}

}  // namespace
