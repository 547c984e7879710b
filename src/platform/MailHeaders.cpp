/*
 * Builds mail header and SMTP envelope texts from arbitrary row data. HeaderSafeText first turns
 * every control byte into a blank. EncodeHeaderText then passes printable ASCII through and wraps
 * anything else in Base64 encoded words, and FormatMailbox and EnvelopeAddress are built on both.
 */
#include "platform/MailHeaders.h"

#include <algorithm>

#include "common/Base64.h"

namespace {

bool IsPlainPrintable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c >= 0x7f) return false;
  return true;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  // Only the space character is trimmed; text that is empty or all spaces gives empty text.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Length of the UTF-8 sequence that starts with this byte (1 for stray bytes).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xf0) return 4;
  if (lead >= 0xe0) return 3;
  if (lead >= 0xc0) return 2;
  return 1;
}

}  // namespace

std::string HeaderSafeText(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return out;
}

std::string EncodeHeaderText(const std::string& text) {
  const std::string safe = HeaderSafeText(text);
  // Text containing "=?" is encoded too, so a reader never takes it for the start of an encoded
  // word.
  if (IsPlainPrintable(safe) && safe.find("=?") == std::string::npos) return safe;
  // Words of at most 45 bytes keep each encoded word within 75 characters; a word never
  // splits a UTF-8 sequence, so every word decodes on its own.
  std::string out;
  std::size_t pos = 0;
  while (pos < safe.size()) {
    std::size_t end = pos;
    while (end < safe.size()) {
      const std::size_t len = SequenceLength(static_cast<unsigned char>(safe[end]));
      // 45 bytes make 60 Base64 characters, plus 12 for the "=?UTF-8?B?" and "?=" framing, giving
      // 72. For example, with 25 two-byte characters, 22 fit in 44 bytes; the 23rd would reach 46,
      // so it starts the next word.
      if (end + len - pos > 45) break;
      end += len;
    }
    if (end == pos) end = std::min(safe.size(), pos + SequenceLength(static_cast<unsigned char>(safe[pos])));
    // Each further word goes on a continuation line; whitespace between adjacent encoded words is
    // dropped when they are decoded.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64Encode(safe.substr(pos, end - pos)) + "?=";
    pos = end;
  }
  return out;
}

std::string EnvelopeAddress(const std::string& address) {
  std::string out;
  for (char c : Trimmed(HeaderSafeText(address)))
    if (c != '<' && c != '>' && c != ' ') out += c;
  return out;
}

std::string FormatMailbox(const std::string& displayName, const std::string& address) {
  const std::string mailbox = '<' + EnvelopeAddress(address) + '>';
  const std::string name = Trimmed(HeaderSafeText(displayName));
  if (name.empty()) return mailbox;
  if (IsPlainPrintable(name) && name.find("=?") == std::string::npos) {
    std::string quoted = "\"";
    for (char c : name) {
      // Quotes and backslashes are escaped, so Ana "B" becomes "Ana \"B\"" before the address is
      // appended.
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return quoted + "\" " + mailbox;
  }
  return EncodeHeaderText(name) + " " + mailbox;
}
