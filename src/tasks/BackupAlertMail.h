#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "tasks/BackupVerificationState.h"

class TDataModule;
class TDataSession;

// What one alert mail tells: an incident that opened, or its recovery.
struct TAvisoAlerta {
  bool Recuperacao = false;
  std::string Tipo;
  std::string Descricao;  // what failed (the incident's MENSAGEM)
  TDateTime Aberto = 0;
  TDateTime Agora = 0;
  std::string Computador;
  std::string Banco;
  std::string Empresa;
  bool Verificacao = true;
  std::optional<TBackupRegistrado> UltimoBom;
};

// The subject, in Portuguese, naming the computer and what failed.
std::string AssuntoAviso(const TAvisoAlerta& aviso);
// The body's lines: computer, database, what failed and since when, the last good
// backup, and what to do (for a recovery, that nothing is left to do).
std::vector<std::string> CorpoAviso(const TAvisoAlerta& aviso);

// Where the alerts go: the parameter "BackupEmail" when filled, as for the backup's own
// mail, else the company's first address (PESSOA_EMAILS of the company's person).
// Empty when neither is a valid address.
std::string EnderecoAviso(TDataSession& sessao);

// Sends the mail through the mail module and the shop's account (or its fallback). True
// when it went out; false with erro set when it did not (the SMTP failure, an account
// that cannot be configured).
bool EnviaAviso(const TDataModule* owner, TDataSession& sessao, const TAvisoAlerta& aviso, const std::string& endereco,
                std::string& erro);
