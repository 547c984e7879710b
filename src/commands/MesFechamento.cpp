/*
 * Holds the year and month of a monthly closing and derives its texts, bounds and folders. The
 * factories build it from text, from a moment, or as the month before a moment. Every derived text
 * formats PrimeiroDia, and the group paths build on Pasta, so all of them share one yyyyMM.
 */
#include "commands/MesFechamento.h"

#include <stdexcept>

#include "runtime/Folders.h"

TMesFechamento TMesFechamento::DoTexto(const std::string& FMes) {
  std::string digitos;
  // Non-digits are dropped: "02/2024" gives "022024"; digits after the sixth are ignored.
  for (const char c : FMes)
    if (c >= '0' && c <= '9') digitos += c;
  if (digitos.size() < 6) throw std::invalid_argument(std::string("Mês inválido: \"").append(FMes).append("\""));
  // "1/2024" leaves only five digits and throws above.
  const int mes = std::stoi(digitos.substr(0, 2));
  const int ano = std::stoi(digitos.substr(2, 4));
  // EncodeDate would otherwise make a date of another month out of it.
  if (mes < 1 || mes > 12 || ano < 1)
    throw std::invalid_argument(std::string("Mês inválido: \"").append(FMes).append("\""));
  return TMesFechamento(ano, mes);
}

TMesFechamento TMesFechamento::DoDia(TDateTime FDia) {
  const DateTimeParts partes = DecodeDateTime(FDia);
  return TMesFechamento(partes.Year, partes.Month);
}

TMesFechamento TMesFechamento::Anterior(TDateTime FDia) {
  const DateTimeParts partes = DecodeDateTime(FDia);
  // January steps back to December of the previous year.
  return partes.Month == 1 ? TMesFechamento(partes.Year - 1, 12) : TMesFechamento(partes.Year, partes.Month - 1);
}

// Formatting a real date gives zero-padded fields: month 2 of 2024 gives "022024".
std::string TMesFechamento::Referencia() const { return FormatDateTime("MMyyyy", PrimeiroDia()); }

std::string TMesFechamento::MesAno() const { return FormatDateTime("MM/yyyy", PrimeiroDia()); }

std::string TMesFechamento::AnoMes() const { return FormatDateTime("yyyyMM", PrimeiroDia()); }

TDateTime TMesFechamento::PrimeiroDia() const { return EncodeDate(FAno, FMes, 1); }

TDateTime TMesFechamento::UltimoDia() const { return EncodeDate(FAno, FMes, DaysInMonth(FAno, FMes)); }

std::string TMesFechamento::Pasta() const {
  std::string pasta = PastaExec();
  pasta.append("Temp/").append(AnoMes()).append("/");
  return pasta;
}

// The folder is the archive's path plus "/": grupo "NFe" gives Pasta() + "202402 NFe/".
std::string TMesFechamento::PastaGrupo(const std::string& grupo) const { return ArquivoGrupo(grupo) + "/"; }

std::string TMesFechamento::ArquivoGrupo(const std::string& grupo) const {
  std::string arquivo = Pasta();
  arquivo.append(AnoMes()).append(" ").append(grupo);
  return arquivo;
}
