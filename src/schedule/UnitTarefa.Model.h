#pragma once

#include <string>
#include <vector>

#include "common/DateTime.h"
#include "schedule/UnitTarefa.Tipos.h"

// One named parameter of a schedule. It has a slot per value type and no type tag: the
// reader knows by the name which slot to read; the other slots stay empty, 0 or
// date-time 0.
struct TParametro {
  std::string Nome;
  std::string vString;
  double vFloat = 0;
  int vInteger = 0;  // also flags: 1 = yes, 0 = no
  TDateTime vDate = 0;
  TDateTime vTime = 0;
  TDateTime vDateTime = 0;
};

using TParametros = std::vector<TParametro>;

// One planned run of a task: the command to perform, when, and its parameters. A new
// schedule has every number 0, every text empty, the enumerations at value 0 and no
// parameters.
class TAgendamento {
 public:
  using TParametro = ::TParametro;

  int Id() const { return FId; }
  void SetId(int value) { FId = value; }
  TComando Comando() const { return FComando; }
  void SetComando(TComando value) { FComando = value; }
  const TParametros& Parametros() const { return FParametros; }
  const std::string& Descricao() const { return FDescricao; }
  void SetDescricao(const std::string& value) { FDescricao = value; }
  TTipoAgendamento TpAgendamento() const { return FTpAgendamento; }
  void SetTpAgendamento(TTipoAgendamento value) { FTpAgendamento = value; }
  TDateTime Agendamento() const { return FAgendamento; }
  void SetAgendamento(TDateTime value) { FAgendamento = value; }
  // 0 while not executed.
  TDateTime Execucao() const { return FExecucao; }
  void SetExecucao(TDateTime value) { FExecucao = value; }
  // Attempts made before the current run.
  int Tentativas() const { return FTentativas; }
  void SetTentativas(int value) { FTentativas = value; }
  TSituacao Situacao() const { return FSituacao; }
  void SetSituacao(TSituacao value) { FSituacao = value; }
  bool Erro() const { return FErro; }
  void SetErro(bool value) { FErro = value; }
  const std::string& ErroMensagem() const { return FErroMensagem; }
  void SetErroMensagem(const std::string& value) { FErroMensagem = value; }

  // Appends a copy at the end of Parametros.
  void AdicionaParametro(const TParametro& FParametro);
  // A copy of the last parameter whose Nome equals FNome exactly (letter case counts);
  // an empty parameter when none does.
  TParametro ParametroPeloNome(const std::string& FNome) const;

 private:
  int FId = 0;
  TComando FComando = cmdNenhum;
  TParametros FParametros;
  std::string FDescricao;
  TTipoAgendamento FTpAgendamento = tagNenhum;
  TDateTime FAgendamento = 0;
  TDateTime FExecucao = 0;
  int FTentativas = 0;
  TSituacao FSituacao = sitNenhum;
  bool FErro = false;
  std::string FErroMensagem;
};

// One task with its schedule, which it owns. Made by whoever loads a due row and lent by
// reference to the operations that act on it; they never destroy it. Creation and
// destruction are logged ("TTarefa.Create:" ... "TTarefa.Destroy;").
class TTarefa {
 public:
  TTarefa();
  ~TTarefa();
  TTarefa(const TTarefa&) = delete;
  TTarefa& operator=(const TTarefa&) = delete;

  int Id() const { return FId; }
  void SetId(int value) { FId = value; }
  TTipoTarefa TpTarefa() const { return FTpTarefa; }
  void SetTpTarefa(TTipoTarefa value) { FTpTarefa = value; }
  const std::string& Nome() const { return FNome; }
  void SetNome(const std::string& value) { FNome = value; }
  TSituacao Situacao() const { return FSituacao; }
  void SetSituacao(TSituacao value) { FSituacao = value; }
  TAgendamento& Agendamento() { return FAgendamento; }
  const TAgendamento& Agendamento() const { return FAgendamento; }

 private:
  int FId = 0;
  TTipoTarefa FTpTarefa = ttaNenhum;
  std::string FNome;
  TSituacao FSituacao = sitNenhum;
  TAgendamento FAgendamento;
};
