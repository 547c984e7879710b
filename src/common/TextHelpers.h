#pragma once

#include <string>
#include <vector>

// Small text helpers shared by every subsystem. UTF-8 text in memory; none of them
// throws for bad input: an input they cannot use gives the result stated for it.

// Pieces of text between occurrences of separator, in order; empty pieces count.
// maximum > 0 stops after that many pieces and drops the rest of the text; 0 means no
// limit. Empty text or a negative maximum gives no pieces; an empty separator gives
// the whole text as the one piece.
std::vector<std::string> SplitStringAux(const std::string& separator, const std::string& text, int maximum);

// Display form of a name: lower case, "_" read as a blank, each word capitalised, and
// the joining words " da ", " de ", " do ", " das ", " dos ", " e " kept in lower case.
// JOAO_DA_SILVA E FILHOS -> Joao da Silva e Filhos. Accented letters are mapped too.
std::string NomeFormatado(const std::string& name);

std::string BoolToSimNao(bool value);  // "Sim" / "Não"

// The text without the blanks (any of those given) at either end.
std::string Trim(const std::string& text, const char* blanks = " \t\r\n");

// Whether the text holds nothing but blanks, tabs and line breaks (empty text included).
bool Blank(const std::string& text);

// The text with every CR LF pair removed (a lone CR or LF stays).
std::string SemQuebrasCrLf(std::string text);

// The text as the inside of a JSON string: '"' and '\' escaped, control characters as
// \b \f \n \r \t or \u00XX; every other byte (UTF-8 included) as it is.
std::string JsonEscapado(const std::string& texto);

// The text's ASCII digits, in order ("12.345.678/0001-90" -> "12345678000190").
std::string SomenteDigitos(const std::string& text);
std::string IntToSimNao(int value);    // 0 "Não", 1 "Sim", any other value ""
bool IntToBool(int value);             // true only for 1
bool IntToBoolean(int value);          // true only for 1
int BoolToInt(bool value);             // 1 / 0

// Occurrences of a single-byte (ASCII) character in the text.
int OccurrencesOfChar(const std::string& text, char character);

// Today's weekday (by Now()): "Domingo", "Segunda", "Terça", "Quarta", "Quinta",
// "Sexta" or "Sábado".
std::string DiaSemanaExtenso();

// The text without its first CR LF pair; later pairs stay.
std::string JsonTratado(const std::string& text);

void ArrayIntegerAdd(std::vector<int>& values, int value);

// When the fiscal components must generate an optional tag.
enum TForcarGeracaoTag { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };

// "0".."3" (blanks around allowed) as the enumerator of that ordinal; any other text fgtNunca.
TForcarGeracaoTag StrToForcarGeracaoTag(const std::string& text);

// The text as an SQL string literal: single quotes around, inner single quotes doubled.
std::string QuotedStr(const std::string& text);
