#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/DateTime.h"

class TDataSession;

// The state of the backup schedule as an operator asks for it (-STATUS), read with
// SELECTs only: nothing here writes a row or creates a parameter.

// One schedule row as VIEW_GRID_AGENDAMENTO shows it; moments are 0 when NULL.
struct TSituacaoLinha {
  int Id = 0;
  std::string Comando;
  TDateTime Agendamento = 0;
  TDateTime Execucao = 0;
  int Tentativas = 0;
  TDateTime UltimaTentativa = 0;

  bool Executada() const { return Execucao != 0; }
  bool Falhou() const { return !Executada() && Tentativas > 0; }
};

// A SYSTEM_BACKUP record and its archive as it is on disk now.
struct TSituacaoArquivo {
  int Id = 0;
  std::string Caminho;
  TDateTime DataHora = 0;
  std::optional<std::uintmax_t> Tamanho;  // none when the archive is not there
};

// One database kind the configuration backs up ("DADOS", "XML").
struct TSituacaoBanco {
  std::string Banco;
  // The latest backup row of the kind that ran (executed, or attempted and failed).
  std::optional<TSituacaoLinha> UltimaLinha;
  // The earliest backup row of the kind that is due and was never tried.
  std::optional<TSituacaoLinha> Pendente;
  // The record of the latest executed row of the kind.
  std::optional<TSituacaoArquivo> UltimoBackup;

  // A kind that never ran a row has not failed.
  bool Ok() const { return !UltimaLinha || UltimaLinha->Executada(); }
};

// The cloud upload row waiting to run, and which part of the split archive it sends: the
// sender's own numbering, part 0 being the archive itself (split first) and then the
// volumes .z01 ... .z<Total>.
struct TSituacaoNuvem {
  TSituacaoLinha Linha;
  int IdBackup = 0;     // the first step's record; 0 for a volume's row
  std::string Arquivo;  // the volume a later step sends; empty for the first
  int Parte = 0;
  int Total = 0;  // the volumes beside it on this computer; 0 before the split
};

// The last restore drill of this computer's backups that reached a result
// (SYSTEM_BACKUP_VERIFICACAO).
struct TSituacaoVerificacao {
  int IdBackup = 0;
  std::string Arquivo;
  TDateTime DataHora = 0;
  int Resultado = 0;  // 1 passed, 0 failed, 2 not checkable here
  int Tabelas = 0;
  std::int64_t Registros = 0;
  std::string Mensagem;
};

struct TSituacaoAgenda {
  std::vector<TSituacaoBanco> Bancos;
  std::vector<TSituacaoLinha> Proximas;    // this computer's, not executed, from today on
  std::vector<TSituacaoLinha> FalhasHoje;  // not executed, last attempt today
  std::optional<TSituacaoNuvem> Nuvem;
  std::optional<TSituacaoVerificacao> UltimaVerificacao;  // none before the first, or without the table

  bool Ok() const {
    for (const TSituacaoBanco& banco : Bancos)
      if (!banco.Ok()) return false;
    return true;
  }
};

// Reads the whole state; idEquipamento is this computer's. The kinds are those the
// generation backs up: none while BackupModo is not 1, else DADOS (the daily row) and XML
// when a configuration it selects (CONFIG_BACKUP TIPO 1 or 2) asks for it. Errors of the
// database layer pass.
TSituacaoAgenda LeSituacaoAgenda(TDataSession& sessao, int idEquipamento);

// One schedule row; none when there is no such row.
std::optional<TSituacaoLinha> LeSituacaoLinha(TDataSession& sessao, int idAgendamento);
// The record an executed backup row made; none for a row not executed or without one.
std::optional<TSituacaoArquivo> LeArquivoDaLinha(TDataSession& sessao, const TSituacaoLinha& linha);
