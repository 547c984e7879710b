#pragma once

#include <vector>

#include "common/DateTime.h"

// How many dated archives the retention keeps: the newest archive of each of the last
// Diarios days, Semanais ISO weeks (Monday to Sunday) and Mensais months that have
// archives. A negative count reads as 0.
struct TRetencaoRegras {
  int Diarios = 14;
  int Semanais = 8;
  int Mensais = 12;
};

// The grandfather-father-son plan for a set of archives, given by the moments in their
// names (any order, repeats allowed): true where the archive is kept, in the same order.
// An archive is kept when one of the rules keeps it or when it was made at or after
// protegidoDesde (the newest archive known to restore, and whatever came after it).
std::vector<bool> PlanejaRetencao(const std::vector<TDateTime>& momentos, const TRetencaoRegras& regras,
                                  TDateTime protegidoDesde);

// The ISO week of the day as yyyyww (2026-12-28 → 202653, 2027-01-04 → 202701).
int SemanaIso(TDateTime momento);
