#pragma once

#include <string>
#include <vector>

#include "tasks/BuscaAgendamento.h"

class LogScope;
class TDataSession;
class TDataTarefa;

// The steps the verification operations of the kinds other than backup share: their
// switch, the check that this computer is the server, the day, month and year markers of
// SISTEMA_REGISTRO, and the row already written or to write. Each check that stops the
// operation logs its line and answers false. Database errors pass to the operation.
class TPassosVerificacao {
 public:
  TPassosVerificacao(TDataTarefa& tarefa, TDataSession& sessao, const LogScope& log);

  // "-Verifica: Parâmetro;": the switch parameter must hold exigido.
  bool Habilitada(const std::string& parametro, int padrao = 1, int exigido = 1);
  // "-Verifica: Equipamento;": only the server writes these rows.
  bool Servidor();
  // True when any of the markers is recorded (values bound, compared with LIKE).
  bool MarcadorExiste(const std::vector<std::string>& marcadores);
  void GravaMarcador(const std::string& marcador);
  // "-Verifica registro de tarefa para o dia;": true, logged as done, when the day marker
  // of the kind's verification is recorded.
  bool VerificadaHoje(const std::string& marcadorDia);
  // "-Registra verificação;" and the day marker.
  void RegistraVerificacao(const std::string& marcadorDia);

  // The row the look-up finds, logged as existing ("-Agendamento já existente;" and its
  // identifier); 0 when there is none.
  int Existente(const TBuscaAgendamento& busca);
  // Today's row of the look-up, logged as existing with its moment too ("-Diário: 15/05/2024
  // às 10:05 (existente);"); 0 when there is none.
  int ExistenteHoje(TBuscaAgendamento busca);
  // The row of the look-up's kind, command and schedule kind at the moment (0: the
  // command's default time), its identifier in id; false when the write failed.
  bool Registra(int& id, TTipoTarefa tipo, TTipoAgendamento agendamento, TComando comando, TDateTime momento);

  int IdEquipamento() const { return FIdEquipamento; }

 private:
  TDataTarefa& FTarefa;
  TDataSession& FSessao;
  const LogScope& FLog;
  int FIdEquipamento = 0;
};
