#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The lines of a log text from the offset on, without their moments and without the dash
// filling of entry lines; the blocks of operations that own() does not claim (from their
// entry line to their exit line) are left out, so a test sees one module's own lines.
std::vector<std::string> OwnLogLines(const std::string& text, std::size_t from,
                                     const std::function<bool(const std::string& entryLine)>& own);
