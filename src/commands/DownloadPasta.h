#pragma once

#include <string>

#include "common/Result.h"

class LogScope;
class TDataSession;

// The work-folder steps every way of fetching a file shares, with their log lines.

// "nome.exe" + ".zip" -> "nome.zip"; a name without extension gets it appended.
std::string DownloadTrocaExtensao(const std::string& nome, const std::string& extensao);

// Ensures the download work folder (PastaExecTempDownload) and sets pasta to it. False,
// after "-Não foi possível criar o diretório de destino;", when it cannot be made.
bool DownloadPreparaPastaDestino(const LogScope& log, std::string& pasta);

// When the work folder holds nome's ".zip", it becomes ".zip.old" (an older ".zip.old"
// is replaced), so a fetch never mixes with the previous one. False after its line when
// the rename fails.
bool DownloadRotacionaZip(const LogScope& log, const std::string& pasta, const std::string& nome);

// Copies a whole file to destino through AtomicFile, with the source's permission bits;
// the source is left as it is.
Result DownloadCopiaArquivo(const std::string& origem, const std::string& destino);

// "-Verifica: Arquivo informado;": FArquivo must be given ("-Arquivo não informado;") and
// name a managed file (DownloadNomeGerenciado); false after the line otherwise.
bool DownloadArquivoInformado(const LogScope& log, const std::string& FArquivo, std::string& nome);

// The file name of FArquivo (any folder dropped) when it denotes a managed file; false
// after "-Arquivo não gerenciado = <FArquivo>;" otherwise.
bool DownloadNomeGerenciado(const LogScope& log, const std::string& FArquivo, std::string& nome);

// A file named by a setting: absolute as given, else relative to the program folder.
std::string DownloadCaminhoConfigurado(const std::string& valor);

// The signing key's file named by the parameter "DownloadChavePublica" (a path relative to
// the program folder, or absolute); empty when none is configured.
std::string DownloadChavePublica(TDataSession& sessao);

// With a signing key configured, a file taken from a folder (the central computer's share,
// the user's downloads) needs its detached signature "<arquivo>.sig" beside it, as an HTTP
// download does; false after its line when it is missing or does not match. True without
// a key.
bool DownloadConfereAssinaturaLocal(const LogScope& log, TDataSession& sessao, const std::string& arquivo);
