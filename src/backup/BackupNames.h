#pragma once

#include <string>

// Names the backup command derives from its settings.

// The local file path inside a database path in host form ("servidor:/srv/base/DADOS.FDB",
// "servidor/3050:/srv/base/DADOS.FDB"): the text after the first colon. A path is in host
// form when it does not start with "/" and the text after its first colon is an absolute
// path ("//", a URL's form, is not). Empty for every other path.
std::string LocalDatabasePath(const std::string& database);

// The XML database's path made from a data database's path: each "DADOS.FDB", in any
// letter case, becomes "XML.FDB".
std::string XmlDatabasePath(const std::string& database);

// The event marker of a backup: "BACKUP" and the configuration's identifier with at least
// three digits (0 → "BACKUP000", 1234 → "BACKUP1234", -5 → "BACKUP-005").
std::string BackupMarker(int idConfigBackup);

// The text without the blanks (spaces, tabs, line ends) around it.
std::string TrimBlanks(const std::string& text);
