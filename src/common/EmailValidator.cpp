/*
 * Splits text into e-mail addresses and checks each by simple rules. SeparaEmails uses the first
 * of ";", "," or "|" as the only separator. EmailsDoTexto applies it line by line and drops
 * repeats. ValidarEmail returns an empty string when every address passes AddressOK, and otherwise
 * a message naming the first failure.
 */
#include "common/EmailValidator.h"

#include <algorithm>
#include <string_view>

#include "common/TextHelpers.h"

namespace {

// Letters and signs that no address may hold; accented letters in both cases.
constexpr std::string_view kForbidden[] = {
    " ", "à", "â", "ê", "ô", "û", "ã", "õ", "á", "é", "í", "ó", "ú", "ç", "ü", "ñ", "ý",
    "À", "Â", "Ê", "Ô", "Û", "Ã", "Õ", "Á", "É", "Í", "Ó", "Ú", "Ç", "Ü", "Ñ", "Ý",
    "*", ";", ":", "\\", "|", "#", "$", "%", "&", "§", "!", "(", ")", "[", "]", "{", "}",
    "<", ">", "+", "ª", "º", "¹", "²", "³", "´", "ˆ", "˜"};

// Counted in characters, so an accented letter counts once.
std::size_t CharacterCount(const std::string& text) {
  // Skips UTF-8 continuation bytes (10xxxxxx), so a two-byte "ç" counts once.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

bool AddressOK(const std::string& address) {
  if (CharacterCount(address) < 8) return false;
  const auto at = address.find('@');
  if (at == std::string::npos || address.find('@', at + 1) != std::string::npos) return false;
  if (address.find('.', at) == std::string::npos) return false;
  if (address.find("..") != std::string::npos) return false;
  const char first = address.front(), last = address.back();
  if (first == '.' || first == '@' || last == '.' || last == '@') return false;
  // The earlier first and last character checks keep at - 1 and at + 1 inside the string.
  if (address[at - 1] == '.' || address[at + 1] == '.') return false;
  // Control characters would let an address break a header or an SMTP command.
  for (unsigned char c : address)
    if (c < 0x20 || c == 0x7f) return false;
  // A substring search, so each multi-byte accented sign is matched as its whole byte sequence.
  for (std::string_view sign : kForbidden)
    if (address.find(sign) != std::string::npos) return false;
  return true;
}

}  // namespace

std::vector<std::string> SeparaEmails(const std::string& text) {
  const auto pos = text.find_first_of(";,|");
  std::vector<std::string> addresses;
  if (pos == std::string::npos) {
    if (!Trim(text).empty()) addresses.push_back(Trim(text));
    return addresses;
  }
  const char separator = text[pos];
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    const std::string address = Trim(text.substr(start, end - start));
    if (!address.empty()) addresses.push_back(address);
    start = end + 1;
  }
  return addresses;
}

std::vector<std::string> EmailsDoTexto(const std::string& text) {
  std::vector<std::string> addresses;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    for (const std::string& address : SeparaEmails(text.substr(start, end - start)))
      if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
    start = end + 1;
  }
  return addresses;
}

std::string ValidarEmail(const std::string& text) {
  const std::vector<std::string> addresses = SeparaEmails(text);
  if (addresses.empty()) return "Email não informado";
  for (const std::string& address : addresses)
    if (!AddressOK(address)) return "Email inválido: " + address;
  return {};
}
