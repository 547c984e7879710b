#pragma once

#include <string>

// Compares two file versions: field by field as 64-bit numbers when both are dotted
// ("1.10.0.5" is newer than "1.9.0.15"), otherwise as the numbers formed by their digits
// ("1001" from "1.0.0.1"; no digits at all counts as 0). A field or number too long for 64
// bits still compares by its value. Negative, zero or positive as a is older, the same or
// newer than b.
int ComparaVersoes(const std::string& a, const std::string& b);
