#pragma once

#include <string>
#include <vector>

#include "common/DateTime.h"

// Keeps the daily logs from filling the disk: the files "<prefix><yyyyMMdd>.log" of the
// folder older than yesterday are compressed to "<name>.gz", and those (either form)
// older than the days kept are deleted. Only these names are touched, and the date is
// read from the name, never from the file's times. Lines of what was done go to the
// result ("-Log compactado = <path>;", "-Log removido = <path>;", or the error).
std::vector<std::string> RetemLogs(const std::string& pasta, const std::string& prefixo, TDateTime hoje,
                                   int diasMantidos);
