// The monthly and the weekly periods of the backup schedule generation.
#include <array>
#include <cctype>
#include <string>

#include "common/Clock.h"
#include "schedule/UnitTarefa.Formatos.h"
#include "tasks/UnitTarefa.VerificaBackup.h"

namespace {

// HORA compares as its HHMM number. A HORA that is not four digits cannot be cast, and
// one bad row must not fail the whole selection: it is selected, and Momento rejects it.
const std::string HoraConfigurada =
    "(CASE WHEN HORA SIMILAR TO '[0-9]{4}' THEN CAST(HORA AS INTEGER) ELSE 9999 END)";
const std::string HoraAtual = "(EXTRACT(HOUR FROM CURRENT_TIME) * 100 + EXTRACT(MINUTE FROM CURRENT_TIME))";

// HHMM as hours and minutes; false for a piece that is not two digits or past 23:59, for
// which no look-up by hour and minute could ever find the row written.
bool LeHora(const std::string& hora, int& horas, int& minutos, std::string& erro) {
  erro = "Hora '" + hora + "' inválida";
  if (hora.size() != 4) return false;
  for (unsigned char c : hora)
    if (!std::isdigit(c)) return false;
  horas = std::stoi(hora.substr(0, 2));
  minutos = std::stoi(hora.substr(2, 2));
  return horas < 24 && minutos < 60;
}

std::string BuscaHora(TDateTime momento) {
  const DateTimeParts partes = DecodeDateTime(momento);
  return "AND   (EXTRACT(HOUR FROM agd.AGENDAMENTO) = " + std::to_string(partes.Hour) +
         ") AND   (EXTRACT(MINUTE FROM agd.AGENDAMENTO) = " + std::to_string(partes.Minute) + ") ";
}

TDateTime SegundaFeiraDaSemana(TDateTime dia) { return DateOf(dia) - (DayOfWeek(dia) + 5) % 7; }

// The weekday as a pt-BR system writes it in long dates.
std::string NomeDiaSemana(TDateTime momento) {
  static const std::array<const char*, 7> nomes = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                                   "quinta-feira", "sexta-feira",   "sábado"};
  return nomes[static_cast<std::size_t>(DayOfWeek(momento) - 1)];
}

}  // namespace

TPeriodoBackup PeriodoBackupMensal() {
  TPeriodoBackup p;
  p.Tarefa = "Backup mensal";
  p.Nenhuma = "-Nenhuma tarefa de backup mensal à ser registrada;";
  p.Rotulo = "Mensal";
  p.Agendamento = tagMensal;
  p.Selecao = "SELECT * FROM CONFIG_BACKUP WHERE (TIPO = 2) AND (DIA >= EXTRACT(DAY FROM CURRENT_DATE)) AND (" +
              HoraConfigurada + " >= " + HoraAtual + "); ";
  p.Momento = [](int dia, const std::string& hora, std::string& erro) -> std::optional<TDateTime> {
    int horas = 0, minutos = 0;
    if (!LeHora(hora, horas, minutos, erro)) return std::nullopt;
    const TDateTime hoje = Date();
    const DateTimeParts partes = DecodeDateTime(hoje);
    if (dia < 1 || dia > 31) {
      erro = "Dia " + std::to_string(dia) + " inexistente em " + FormatDateTime("MM/yyyy", hoje);
      return std::nullopt;
    }
    // Day 29, 30 or 31 of a shorter month is its last day: a monthly backup every month.
    const int ultimo = DaysInMonth(partes.Year, partes.Month);
    return EncodeDateTime(partes.Year, partes.Month, dia > ultimo ? ultimo : dia, horas, minutos, 0, 0);
  };
  // By the moment's day, which is the month's last one for a day the month lacks.
  p.Busca = [](int, TDateTime momento) {
    return "AND   (EXTRACT(DAY FROM agd.AGENDAMENTO) = " + std::to_string(DecodeDateTime(momento).Day) + ") " +
           BuscaHora(momento) +
           "AND   (EXTRACT(YEAR FROM agd.AGENDAMENTO)||EXTRACT(MONTH FROM agd.AGENDAMENTO) = "
           "EXTRACT(YEAR FROM CURRENT_DATE)||EXTRACT(MONTH FROM CURRENT_DATE)); ";
  };
  p.Descreve = [](TDateTime momento) { return FormatDataAsHora(momento); };
  return p;
}

// Selection, moment and look-up all count the week from Monday, DIA 1 being its last day:
// a Sunday pass admits only DIA 1, today, and finds the row it wrote; a Monday pass
// already admits that Sunday.
TPeriodoBackup PeriodoBackupSemanal() {
  TPeriodoBackup p;
  p.Tarefa = "Backup semanal";
  p.Nenhuma = "-Nenhuma tarefa de backup semanal à ser registrada;";
  p.Rotulo = "Semanal";
  p.Agendamento = tagUnico;
  p.Selecao =
      "SELECT * FROM CONFIG_BACKUP WHERE (TIPO = 1) AND (MOD(DIA + 5, 7) >= MOD(EXTRACT(WEEKDAY FROM CURRENT_DATE) + 6, "
      "7)) AND (" + HoraConfigurada + " >= " + HoraAtual + "); ";
  p.Momento = [](int dia, const std::string& hora, std::string& erro) -> std::optional<TDateTime> {
    int horas = 0, minutos = 0;
    if (!LeHora(hora, horas, minutos, erro)) return std::nullopt;
    // Any other day would be written at every pass: the look-up by weekday never finds it.
    if (dia < 1 || dia > 7) {
      erro = "Dia da semana " + std::to_string(dia) + " inexistente";
      return std::nullopt;
    }
    return SegundaFeiraDaSemana(Date()) + (dia == 1 ? 6 : dia - 2) + EncodeTime(horas, minutos, 0, 0);
  };
  // By the dates of the week rather than by year and week number: 30 December can be in
  // week 1 of the next year, and then the row for its Friday would never be found.
  p.Busca = [](int dia, TDateTime momento) {
    const TDateTime segunda = SegundaFeiraDaSemana(momento);
    return "AND   (EXTRACT(WEEKDAY FROM agd.AGENDAMENTO)+1 = " + std::to_string(dia) + ") " + BuscaHora(momento) +
           "AND   (agd.AGENDAMENTO >= " + SqlTimestamp(segunda) + ") AND   (agd.AGENDAMENTO < " +
           SqlTimestamp(segunda + 7) + "); ";
  };
  p.Descreve = [](TDateTime momento) { return FormatDataAsHora(momento) + ", " + NomeDiaSemana(momento); };
  return p;
}
