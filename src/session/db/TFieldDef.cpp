/*
 * Linear, case-insensitive search by name; when two columns share a name, the first one wins.
 */
#include "session/db/TFieldDef.h"

#include <strings.h>

int FindFieldDef(const TFieldDefs& defs, const std::string& name) {
  for (std::size_t i = 0; i < defs.size(); ++i)
    if (strcasecmp(defs[i].Name.c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}
