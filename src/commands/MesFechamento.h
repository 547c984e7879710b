#pragma once

#include <string>

#include "common/DateTime.h"

// The month a monthly closing covers, and the texts and folders named after it.
class TMesFechamento {
 public:
  // The digits of the text read as the month (the first two) and the year (the next four):
  // "02/2024" and "022024" alike. Throws std::invalid_argument when there are fewer than
  // six digits or the month is not 1 to 12.
  static TMesFechamento DoTexto(const std::string& FMes);
  // The month of the moment, and the month before it.
  static TMesFechamento DoDia(TDateTime FDia);
  static TMesFechamento Anterior(TDateTime FDia);

  int Ano() const { return FAno; }
  int Mes() const { return FMes; }
  std::string Referencia() const;  // "MMyyyy", the closing's REFERENCIA
  std::string MesAno() const;      // "MM/yyyy"
  std::string AnoMes() const;      // "yyyyMM", in folder, archive and marker names
  TDateTime PrimeiroDia() const;
  TDateTime UltimoDia() const;

  // The program folder's "Temp/" + yyyyMM + "/": where the month's documents are exported.
  std::string Pasta() const;
  // A group of documents: its folder (with the delimiter) and its archive (without
  // ".zip"), both in the month folder and named yyyyMM + " " + grupo.
  std::string PastaGrupo(const std::string& grupo) const;
  std::string ArquivoGrupo(const std::string& grupo) const;

 private:
  TMesFechamento(int ano, int mes) : FAno(ano), FMes(mes) {}

  int FAno;
  int FMes;
};
