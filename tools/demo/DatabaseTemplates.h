#pragma once

#include <string>
#include <vector>

namespace demo {

// Creates the database at path (which must not exist yet) from the SQL scripts, run in
// order on an empty WIN1252 database as CreateDatabase and RunScriptFile make it.
//
// With a template folder, the scripts run once per set of script texts: the first caller
// builds "<folder>/<SHA-256 of the texts>.fdb" under a lock (other processes wait for it)
// and every caller gets a copy of that file, so changing a script makes a new template.
// Templates, and so their copies, are made without forced writes (see CreateDatabase).
// Without one (empty text) the scripts run on the new file itself. Throws
// std::runtime_error on failure.
void CreateDatabaseFromScripts(const std::string& path, const std::vector<std::string>& scriptPaths,
                               const std::string& templateFolder);

}  // namespace demo
