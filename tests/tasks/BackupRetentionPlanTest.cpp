// The grandfather-father-son plan alone: archive moments in, kept or deleted out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "tasks/BackupRetentionPlan.h"

namespace {

using Strings = std::vector<std::string>;

// "yyyy-MM-dd hh:mm:ss"
TDateTime At(const std::string& text) {
  // sscanf must fill all six fields; a shorter match fails the running test with the text shown,
  // but At still encodes what was read, with the other fields left at zero.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  EXPECT_EQ(std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6) << text;
  return EncodeDateTime(y, mo, d, h, mi, s, 0);
}

// One row of the table: the archives as text, the rules and the protection moment given to
// PlanejaRetencao, and the texts expected to survive.
struct PlanCase {
  const char* Name;
  Strings Archives;  // "yyyy-MM-dd hh:mm:ss"
  TRetencaoRegras Rules;
  // Archives at or after this moment survive whatever the rules say. "2099-01-01" lies past every
  // archive, so in those cases only the rules decide.
  const char* ProtectedFrom;
  // A repeated moment is kept at one position only, so the duplicate 12-03 in the third case
  // appears here once.
  Strings Kept;  // in the order of Archives
};

// The braces give the daily, weekly and monthly counts in that order; this one keeps the newest
// archive of each of the last two days that have archives.
const TRetencaoRegras kOnlyDaily{2, 0, 0};

// Traced for "the rules add up" with {1, 2, 2}: daily 1 keeps Dec 1. Weekly 2 keeps Dec 1, the
// newest of Nov 30 to Dec 6, and Nov 28, the newest of Nov 23 to 29. Monthly 2 keeps Dec 1 and Nov
// 30. Their union is Nov 28, Nov 30 and Dec 1.
const PlanCase kCases[] = {
    {"each of the last days keeps its newest archive",
     {"2026-12-01 08:00:00", "2026-12-01 22:00:00", "2026-12-02 08:00:00", "2026-12-02 22:00:00", "2026-12-03 08:00:00",
      "2026-12-03 22:00:00"},
     kOnlyDaily,
     "2099-01-01 00:00:00",
     {"2026-12-02 22:00:00", "2026-12-03 22:00:00"}},
    {"days without archives do not count",
     {"2026-11-01 22:00:00", "2026-11-05 22:00:00", "2026-11-20 22:00:00"},
     kOnlyDaily,
     "2099-01-01 00:00:00",
     {"2026-11-05 22:00:00", "2026-11-20 22:00:00"}},
    {"input order and repeated moments do not matter",
     {"2026-12-03 22:00:00", "2026-12-01 22:00:00", "2026-12-03 22:00:00", "2026-12-02 22:00:00"},
     kOnlyDaily,
     "2099-01-01 00:00:00",
     {"2026-12-03 22:00:00", "2026-12-02 22:00:00"}},
    {"a Sunday closes the ISO week that began on Monday",
     {"2026-12-05 22:00:00", "2026-12-06 22:00:00", "2026-12-07 22:00:00"},
     {0, 2, 0},
     "2099-01-01 00:00:00",
     {"2026-12-06 22:00:00", "2026-12-07 22:00:00"}},
    {"the ISO week that spans the new year is one week",
     {"2026-12-31 22:00:00", "2027-01-01 22:00:00", "2027-01-04 22:00:00"},
     {0, 2, 0},
     "2099-01-01 00:00:00",
     {"2027-01-01 22:00:00", "2027-01-04 22:00:00"}},
    {"each of the last months keeps its newest archive",
     {"2026-09-30 22:00:00", "2026-10-01 22:00:00", "2026-10-31 22:00:00", "2026-11-15 22:00:00",
      "2026-12-01 22:00:00"},
     {0, 0, 3},
     "2099-01-01 00:00:00",
     {"2026-10-31 22:00:00", "2026-11-15 22:00:00", "2026-12-01 22:00:00"}},
    {"the rules add up",
     {"2026-10-10 22:00:00", "2026-11-02 22:00:00", "2026-11-27 22:00:00", "2026-11-28 22:00:00", "2026-11-30 22:00:00",
      "2026-12-01 22:00:00"},
     {1, 2, 2},
     "2099-01-01 00:00:00",
     {"2026-11-28 22:00:00", "2026-11-30 22:00:00", "2026-12-01 22:00:00"}},
    {"the good archive and all after it stay whatever the rules",
     {"2026-12-01 22:00:00", "2026-12-02 08:00:00", "2026-12-02 22:00:00", "2026-12-03 22:00:00"},
     {0, 0, 0},
     "2026-12-02 08:00:00",
     {"2026-12-02 08:00:00", "2026-12-02 22:00:00", "2026-12-03 22:00:00"}},
    {"negative counts keep nothing by themselves",
     {"2026-12-01 22:00:00", "2026-12-02 22:00:00"},
     {-1, -5, -3},
     "2099-01-01 00:00:00",
     {}},
    {"nothing to plan", {}, {14, 8, 12}, "2026-01-01 00:00:00", {}},
};

TEST(BackupRetentionPlanTest, KeepsTheNewestOfEachPeriodAndEverythingFromTheGoodArchiveOn) {
  for (const PlanCase& c : kCases) {
    // All cases share one test, so the trace names the case that failed.
    SCOPED_TRACE(c.Name);
    std::vector<TDateTime> moments;
    for (const std::string& archive : c.Archives) moments.push_back(At(archive));
    // The plan is given moments only, so the kept flags are mapped back to the texts by index.
    const std::vector<bool> keep = PlanejaRetencao(moments, c.Rules, At(c.ProtectedFrom));
    // An ASSERT inside the loop returns from the whole test and skips the remaining cases.
    ASSERT_EQ(keep.size(), c.Archives.size());
    Strings kept;
    for (std::size_t i = 0; i < keep.size(); ++i)
      if (keep[i]) kept.push_back(c.Archives[i]);
    EXPECT_EQ(kept, c.Kept);
  }
}

// The week is given as ISO week-year times 100 plus week. Dec 28, 2026 through Jan 3, 2027 are
// week 53 of 2026, and Dec 30, 2024 is already week 1 of 2025.
TEST(BackupRetentionPlanTest, IsoWeekOfDaysAroundTheYearsEnd) {
  const struct {
    const char* Day;
    int Week;
  } cases[] = {{"2026-12-28 00:00:00", 202653}, {"2027-01-03 23:59:59", 202653}, {"2027-01-04 00:00:00", 202701},
               {"2021-01-03 12:00:00", 202053}, {"2024-12-30 12:00:00", 202501}, {"2026-06-15 12:00:00", 202625}};
  for (const auto& c : cases) EXPECT_EQ(SemanaIso(At(c.Day)), c.Week) << c.Day;
}

}  // namespace
