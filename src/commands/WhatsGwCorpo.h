#pragma once

#include <string>
#include <utility>
#include <vector>

// The request bodies of the WhatsGW gateway: a JSON object of string members in the
// order given, laid out as the gateway's clients have always sent it: "{  " before the
// first member, ",   " between members (a comma, a blank and the two blanks each
// following member starts with), " }" after the last, no blanks around ":".
//   {  "apikey":"K",   "phone_number":"5561..." }
// Values are escaped as JSON strings; a value that needs no escaping appears byte for
// byte as given.

using TWhatsGwMembros = std::vector<std::pair<std::string, std::string>>;

std::string WhatsGwCorpo(const TWhatsGwMembros& membros);
