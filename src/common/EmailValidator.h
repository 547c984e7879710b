#pragma once

#include <string>
#include <vector>

// Syntactic e-mail address check. Empty text: the address (or every address of the
// list) is valid; otherwise a message naming the first invalid one. An empty text or a
// list without any address is invalid.
std::string ValidarEmail(const std::string& text);

// The addresses of a list separated by ";", "," or "|" (the first of these found in the
// text is the separator), trimmed, blanks dropped.
std::vector<std::string> SeparaEmails(const std::string& text);

// The addresses of a text holding one line per entry (CR LF, LF) and, on each line,
// possibly a list as above: every address once, trimmed, in order.
std::vector<std::string> EmailsDoTexto(const std::string& text);
