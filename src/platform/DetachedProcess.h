#pragma once

#include <string>
#include <vector>

// Starts a program that is to outlive this one (an installer that replaces our own
// executable once we have ended): an argument vector, never a shell. The child runs in a
// session of its own, so neither the end of our process group nor of our process takes
// it along, with its own folder as current folder, stdin, stdout and stderr on /dev/null,
// no descriptor of ours, an empty signal mask and the default action for the signals a
// service ignores. The call does not wait: a thread of ours reaps the child should it end
// before us, so it never lingers as a zombie.
//
// program is an absolute path. True when it was started; false with error saying why
// (missing, not executable) otherwise.
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments, std::string& error);
