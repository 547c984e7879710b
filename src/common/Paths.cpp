/*
 * Path joining helper: adds the separator only when it is missing.
 */
#include "common/Paths.h"

std::string WithDelim(const std::string& path) {
  if (path.empty() || path.back() == '/') return path;
  return path + "/";
}
