#pragma once

#include <string>
#include <vector>

// Where Firebird's backup tool gbak is installed on Linux, in the order they are tried:
// the distribution's package (/usr/bin), the official installer (/opt/firebird), and the
// library folders some distributions use.
const std::vector<std::string>& GbakStandardPlaces();

// The configured path when a runnable file is there; otherwise the first of places that
// holds one; empty when none does. Nothing is stored: the configured path stays as it is.
std::string FindGbak(const std::string& configured, const std::vector<std::string>& places = GbakStandardPlaces());
