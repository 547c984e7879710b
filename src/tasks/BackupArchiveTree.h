#pragma once

#include <string>
#include <vector>

#include "common/DateTime.h"

// One archive the backup command made in the dated tree <root>/yyyy/MM/dd/: its name
// "yyyyMMddhhmmss", the moment that name gives, and its files (the ".zip" and, for a
// split set, the volumes ".z01", ".z02", ...), sorted.
struct TArquivoDatado {
  std::string Pasta;  // the day folder, with a trailing "/"
  std::string Nome;
  TDateTime Momento = 0;
  std::vector<std::string> Arquivos;
};

// The archives of the dated tree under root (".../Backup/", with or without the trailing
// "/"). Only real folders named as a year, month and day are walked, and only regular
// files named as the command names its archives are taken: anything else (the weekday
// archives beside the tree, a dump folder, a file of the user's, a symbolic link) is
// left out and so never touched. Sorted by moment; none when root is missing.
std::vector<TArquivoDatado> ArquivosDatados(const std::string& root);

// The moment a dated archive's file name carries ("20260514221500.zip" or ".z03"); false
// for any other name.
bool MomentoDoNomeArquivo(const std::string& nomeArquivo, TDateTime& momento);

// Deletes the archive's files; each one deleted is appended to removidos. False with erro
// set at the first that could not be deleted (those before stay deleted).
bool ApagaArquivoDatado(const TArquivoDatado& arquivo, std::vector<std::string>& removidos, std::string& erro);

// Removes the day folder when it is empty, then its month and year folders when they are
// empty in turn; never root itself. Returns the folders removed.
std::vector<std::string> RemovePastasDatadasVazias(const std::string& root, const std::string& pastaDia);
