#pragma once

class TConnection;

// The service's own tables beside SYSTEM_BACKUP (the restore drill's results and the open
// alert incidents). The product's database predates them, so whoever writes or reads
// them first makes sure they exist: each missing table is created and committed, those
// present are left as they are. Raises EDatabaseError when a table is missing and cannot
// be created (a login without the right to create tables, say).
void EnsureServiceTables(TConnection& connection);

// Whether the database has the table (one of the service's own, by its name in capitals);
// for readers that must create nothing. Errors of the database pass.
bool ServiceTableExists(TConnection& connection, const char* name);
