#pragma once

#include <string>
#include <vector>

// Word-wraps text into lines of `width` characters (UTF-8 code points, not bytes) and
// fills each line with `fill` up to the width, on the right when padRight is set and
// on the left otherwise. The log builds its entry lines from the first line of
// CompletaString(line, '-', 75, true, true).
//
// - Blank text (empty or only blanks) is taken as "-"; blanks on the fill side of the
//   whole text are removed first.
// - CR LF pairs end lines; a final CR LF does not start an empty line.
// - A line is broken after the last blank, tab or hyphen that keeps its visible text
//   within the width. Blanks and tabs at a break are consumed by it (the line does not
//   end with them and the next one does not start with them); a hyphen stays at the end
//   of its line.
// - No break falls inside a stretch enclosed in a pair of single or double quotes; an
//   unpaired quote is an ordinary character.
// - A word longer than the width stays whole on its own line, unfilled.
// - Fill count = width - length of the line without blanks on its fill side; the fill is
//   added to the line as it is, so blanks kept inside a CR LF line stay before the fill.
//
// joinWithoutBreaks: a list of lines in memory has no joined text of its own, so the flag
// does not change the lines returned; it records that whoever wants the lines as one
// text joins them with no separator (set) rather than CR LF (clear).
//
// Never throws: should wrapping fail with nothing produced, the result is the text unchanged.
std::vector<std::string> CompletaString(const std::string& text, char fill, int width, bool joinWithoutBreaks,
                                        bool padRight);
