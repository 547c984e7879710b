#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DateTime.h"

// File helpers shared by every subsystem. None of them throws; failures show in the
// result as stated.

// Deletes the folder with everything in it, as far as it can; failures are ignored.
// Symbolic links are removed as links, never followed (also when the folder itself is
// one), and a folder on another file system mounted inside is left alone. A file with no
// write permission bit is read-only and stays, as do the folders that lead to it.
void DeleteDir(const std::string& pasta);

// True when the path names a regular file, through links; false for anything else,
// including what cannot be examined.
bool ArquivoExiste(const std::string& caminho);

// The file's size in bytes; -1 when the file cannot be examined (missing, no access).
// Anything but a regular file (a folder, a device) has size 0.
std::int64_t TamanhoArquivo(const std::string& arquivo);

// The name without its extension (the text from the last "." of the last component on);
// a folder part stays. "a/b.tar.gz" -> "a/b.tar".
std::string NameOnly(const std::string& arquivo);

// The file name without its folder and without the first occurrence of its extension
// text. "/x/a.txt.b.txt" -> "a.b.txt".
std::string ExtractFileNameOnly(const std::string& caminho);

// The file's bytes in Base64, without line breaks; empty when it cannot be read.
std::string FileToBase64(const std::string& arquivo);

// Sleeps that many milliseconds (there are no window messages to handle here).
void Wait(int milissegundos);

struct TArquivo {
  std::string Nome;     // file name
  std::string Caminho;  // folder
  std::string Versao;
  TDateTime DataHora = 0;
  std::string File64;   // the content in Base64
};

using TArquivos = std::vector<TArquivo>;

void TArquivosAdd(TArquivos& arquivos, const std::string& nome, const std::string& caminho, TDateTime dataHora,
                  const std::string& versao, const std::string& file64);
