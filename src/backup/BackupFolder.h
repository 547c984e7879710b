#pragma once

#include <string>

class TDataSession;

// The folder that holds the dated archives (yyyy/MM/dd/) of backups made without a
// folder of their own: "<documents>/Backup/", or "<documents>/<company>/Backup/" when
// each company has its own database (parameter "MatrizBancoUnico" other than 1) and the
// company has a name. With a trailing "/".
std::string PastaBackupDatada(TDataSession& sessao);
