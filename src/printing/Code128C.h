#pragma once

#include <string>
#include <vector>

// The Code 128 symbol of a digit string in code set C (two digits a symbol character),
// as the DANFE prints its access key: start C, the pairs, the check character (modulo
// 103 of the start value plus each value times its position) and the stop pattern.
//
// The result is the run widths in modules, bar first and alternating bar and space
// (6 runs a character, 7 for the stop), without the quiet zones, which the drawing
// leaves. Empty when digits is empty, has an odd length or holds anything but 0-9.
std::vector<int> Code128C(const std::string& digits);

// The check character's value for the given data values (start C included in the sum).
int Code128CCheck(const std::vector<int>& valores);
