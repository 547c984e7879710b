#pragma once

#include <string>

#include "common/Paths.h"

// Folders derived from the running executable's location. Every result that names a
// folder ends with "/". Apart from TempDir they only compute paths and create nothing.

// Full path of the running executable.
std::string ExecutavelPath();
// Makes the folder helpers act as if the executable were at this path (tests and tools
// that work on an install tree); an empty path returns to the real executable.
void DefineExecutavel(const std::string& path);
// The executable's file name without its extension ("TirselSvcBackup").
std::string NomeExecutavel();

std::string PastaExec();
// The parent of the executable's folder followed by "Base/": where the databases live.
std::string PastaBase();
// The root of the file system holding PastaExec.
std::string DiscoRaiz();
// PastaExec + "Temp/", created when missing; on failure the path is logged and returned.
std::string TempDir();
std::string PastaExecArquivos();
std::string PastaExecTempDownload();

enum class TSpecialFolder { Perfil, Documentos };
// The user's home or documents folder without a trailing "/", empty when there is none.
std::string GetSpecialFolderPath(TSpecialFolder folder);

// The user's folders, falling back to the "EXECUCAO" keys of Config.ini.
std::string PastaUsuario();
std::string PastaUsuarioDocumentos();
std::string PastaUsuarioDownloads();
