#pragma once

// The state of one run of ComandoExecutaBackup, shared by the files of its steps
// (UnitBackup.Executa.cpp, UnitBackup.Fluxo.cpp). Included by those files only.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "archive/ZipStreamWriter.h"
#include "backup/BackupArchive.h"
#include "backup/DumpFolder.h"
#include "backup/UnitBackup.Data.h"
#include "common/Paths.h"
#include "runtime/LogLines.h"

class TConnection;

struct TDataBackup::TExecucaoBackup {
  TExecucaoBackup(const LogScope& log, std::string caminho, std::string arquivo, int dados, int xml, int externo,
                  std::string extCaminho, int email, std::string endereco, int idConfigBackup, bool nuvem)
      : Log(log),
        Caminho(std::move(caminho)),
        Arquivo(std::move(arquivo)),
        Dados(dados),
        Xml(xml),
        Externo(externo),
        ExtCaminho(std::move(extCaminho)),
        Email(email),
        Endereco(std::move(endereco)),
        IdConfigBackup(idConfigBackup),
        Nuvem(nuvem) {}

  const LogScope& Log;
  std::string Caminho;
  std::string Arquivo;  // the dump folder's name, then the archive's file name
  int Dados, Xml, Externo;
  std::string ExtCaminho;
  int Email;
  std::string Endereco;
  int IdConfigBackup;
  bool Nuvem;

  DumpFolder Pasta;
  // The archive the gbak dumps stream into, when they go there with no dump file between
  // (AbreArquivoEmFluxo); null on the road through dump files.
  std::unique_ptr<ZipStreamWriter> Fluxo;
  bool FalhaFluxo = false;  // the archive, not gbak, failed the stream; already logged
  bool Rotaciona = false;  // the caller named the archive: keep one ".old" generation
  bool Arquivado = false;  // an archive holding the dumps took its place
  int IdBackup = 0;
  std::string Identidade;  // stamped into the archive: the row and database it was made for

  std::string Dump() const { return Pasta.Path(); }
  std::string PastaArquivo() const {
    return WithDelim(std::filesystem::path(Dump()).parent_path().parent_path().string());
  }
  BackupArchive Archive() const { return BackupArchive(Dump(), PastaArquivo(), Arquivo, Rotaciona, Identidade); }
};

struct TDataBackup::TBancoBackup {
  const char* Rotulo;  // "DADOS" or "XML"
  TConnection& Conexao;
  std::string Caminho;
  const char* Dump;
  const char* FalhaGbak;
  const char* FalhaCopia;
};

