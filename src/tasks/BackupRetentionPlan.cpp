#include "tasks/BackupRetentionPlan.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

int Dia(TDateTime momento) { return static_cast<int>(std::floor(momento)); }

int ChaveDia(TDateTime momento) {
  const DateTimeParts p = DecodeDateTime(momento);
  return p.Year * 10000 + p.Month * 100 + p.Day;
}

int ChaveMes(TDateTime momento) {
  const DateTimeParts p = DecodeDateTime(momento);
  return p.Year * 100 + p.Month;
}

// Marks the newest archive of each of the newest `quantos` periods.
void MantemUltimos(const std::vector<TDateTime>& momentos, int quantos, const std::function<int(TDateTime)>& chave,
                   std::vector<bool>& manter) {
  if (quantos <= 0) return;
  // period → index of its newest archive; the map's last keys are the newest periods.
  std::map<int, std::size_t> maisNovo;
  for (std::size_t i = 0; i < momentos.size(); ++i) {
    const auto [it, novo] = maisNovo.emplace(chave(momentos[i]), i);
    if (!novo && momentos[i] > momentos[it->second]) it->second = i;
  }
  int restantes = quantos;
  for (auto it = maisNovo.rbegin(); it != maisNovo.rend() && restantes > 0; ++it, --restantes)
    manter[it->second] = true;
}

}  // namespace

int SemanaIso(TDateTime momento) {
  const int dia = Dia(momento);
  // Day 0, 1899-12-30, was a Saturday: ISO weekday 6.
  const int diaSemana = ((dia + 5) % 7 + 7) % 7 + 1;
  // The week belongs to the year of its Thursday.
  const TDateTime quinta = dia - diaSemana + 4;
  const DateTimeParts p = DecodeDateTime(quinta);
  const int diaDoAno = Dia(quinta) - Dia(EncodeDate(p.Year, 1, 1));
  return p.Year * 100 + diaDoAno / 7 + 1;
}

std::vector<bool> PlanejaRetencao(const std::vector<TDateTime>& momentos, const TRetencaoRegras& regras,
                                  TDateTime protegidoDesde) {
  std::vector<bool> manter(momentos.size(), false);
  for (std::size_t i = 0; i < momentos.size(); ++i)
    if (momentos[i] >= protegidoDesde) manter[i] = true;
  MantemUltimos(momentos, regras.Diarios, ChaveDia, manter);
  MantemUltimos(momentos, regras.Semanais, SemanaIso, manter);
  MantemUltimos(momentos, regras.Mensais, ChaveMes, manter);
  return manter;
}
