#pragma once

#include <string>
#include <vector>

#include "platform/ProcessRunner.h"

// Runs a command-line tool of this machine (unzip, zip, gbak) with its standard output
// captured, logged in to the embedded engine through the environment.
ProcessResult RunTool(const std::string& program, const std::vector<std::string>& arguments);

// The names in the folder, sorted; empty when it cannot be read.
std::vector<std::string> FolderContent(const std::string& folder);
