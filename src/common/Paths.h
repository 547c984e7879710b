#pragma once

#include <string>

// Adds a trailing "/" to a non-empty path that lacks one.
std::string WithDelim(const std::string& path);
