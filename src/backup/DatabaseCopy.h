#pragma once

#include <string>
#include <utility>
#include <vector>

class TConnection;

// nbackup beside the gbak in use, else the standard places of Firebird's tools; empty
// when there is none.
std::string FindNbackup(const std::string& gbak);

// Copies the live database file source to target as a database that opens on its own.
// The copy is taken under Firebird's backup lock (ALTER DATABASE BEGIN BACKUP on
// connection, a connection to that same database; END BACKUP follows on every way out),
// so the file does not change while it is read, and is then released from the lock
// state it carries with "nbackup -F". login is the environment nbackup runs with.
//
// True when target holds the whole copy, readable by its owner only. False with error
// set when the lock, the copy, the release or the fixup failed, or when something is
// already at target (it is never replaced): nothing of this call stays at target. Never
// throws.
bool CopyLiveDatabase(TConnection& connection, const std::string& source, const std::string& target,
                      const std::string& nbackup, const std::vector<std::pair<std::string, std::string>>& login,
                      std::string& error);
