#pragma once

#include <functional>
#include <set>
#include <string>

#include "common/FileHelpers.h"
#include "common/Telefone.h"
#include "session/TDataModule.h"
#include "session/TEquipamentoPC.h"
#include "session/TPessoa.h"

class TDataSession;

// How the telephone functions asked for combine: a telephone that serves all of them
// (fcoAND) or any of them (fcoOR).
enum TFuncaoCondicao { fcoAND, fcoOR };

// "AND" or "OR".
std::string FuncaoCondicaoToString(TFuncaoCondicao condicao);

// The session's lookups on the data database. A lookup that finds no row gives 0, false
// or empty text; database errors raise EDatabaseError.
class TDataAuxiliar : public TDataModule {
 public:
  explicit TDataAuxiliar(TDataSession& session);

  // The server computer with the highest identifier; 0 when no computer is the server.
  int IdEquipamentoPCServidor();
  // The computer registered with that volume serial; 0 when none.
  int IdEquipamentoPCFromVolume(const std::string& FVolume);
  // Fills the record from the computer with that identifier; leaves it as passed when no
  // computer has it.
  void EquipamentoPCFromId(int FIdEquipamento, TEquipamentoPC& FEquipamento);
  // The server computer's record; an empty record when there is no server.
  TEquipamentoPC EquipamentoPCCentral();

  // XNOME of the person; empty when there is none.
  std::string RazaoFromId(int FId);
  // Fills the record from the person with that identifier, its e-mail addresses in the
  // order the database gives them (blank ones left out): PESSOA_EMAILS has no column to
  // order them by. Leaves the record as passed when there is no such person.
  void PessoaFromId(int FIdPessoa, TPessoa& FPessoa);

  // The archiver command: the parameter "BackupExecRAR" while that file exists, else the
  // first of the standard places that holds it (stored as the new parameter value), else
  // the configured path, which may not exist.
  std::string CaminhoExecWinRAR();
  // True when the system has a network way out, or when the parameter "VerificaInternet"
  // is anything but 1 (then the system is not asked).
  bool InternetOK(bool FShowIfFalse);

  // Whether a SISTEMA_REGISTRO marker matches FRegistro (a LIKE pattern); with FGravar
  // the marker is then inserted, whether it existed or not.
  bool Registro(const std::string& FRegistro, bool FGravar);
  // The person's identifier at the maker's web service.
  std::string ApiWebTokenFromPessoa(int FIdPessoa);
  // The installed file of that name (SISTEMA_ARQUIVOS); DataHora is now when the row has
  // none. An empty record when there is no such file.
  TArquivo ArquivoFromNome(const std::string& FNomeArquivo);

  // The operation's issuing company, user, seller (its user) and participant; 0 for an
  // identifier not above 0 or an operation that does not exist.
  int IdEmpresaFromOperacao(int FIdOperacao);
  int IdUsuarioFromOperacao(int FIdOperacao);
  int IdVendedorFromOperacao(int FIdOperacao);
  int IdPessoaFromOperacao(int FIdOperacao);

  // Append the person's telephones (PESSOA_FONES, by ORDEM) to FFones, each normalised as
  // a WhatsApp number with the session's default country and area codes. An empty set
  // takes every telephone; a person not above 0 adds nothing.
  void FonesFromPessoa(int FIdPessoa, TPesFones& FFones, const std::set<TFoneTipo>& FTipos);
  void FonesFromPessoa(int FIdPessoa, TPesFones& FFones, const std::set<TFoneFuncao>& FFuncoes,
                       TFuncaoCondicao FFuncaoCondicao);
  // The same for the operation's participant; an operation without a registered person
  // gives the telephone typed into the operation when it has more than 8 digits.
  void FonesFromOperacaoPessoa(int FIdOperacao, TPesFones& FFones, const std::set<TFoneTipo>& FTipos);
  void FonesFromOperacaoPessoa(int FIdOperacao, TPesFones& FFones, const std::set<TFoneFuncao>& FFuncoes,
                               TFuncaoCondicao FFuncaoCondicao);

 private:
  int InteiroDaOperacao(const std::string& coluna, int FIdOperacao);
  void FonesDaConsulta(const std::string& sql, TPesFones& FFones);
  // The participant's registered telephones through fonesPessoa, else the operation's own.
  void FonesDaOperacao(int FIdOperacao, TPesFones& FFones, const std::function<void(int)>& fonesPessoa);

  TDataSession& FSession;
};
