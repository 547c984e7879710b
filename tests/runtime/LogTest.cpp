/*
 * Tests AdicionaLog and AdicionaLogEmLinhas, which append stamped CR LF lines to a per-day file in
 * the Log folder beside the executable. It also tests ServiceLogGate, which forwards lines only
 * while its predicate holds. ScopedClock pins the clock to Moment, so stamps and file names are
 * fixed, and a test can move to another day by assigning Moment.
 */
#include "runtime/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "common/Clock.h"
#include "service/ServiceLogGate.h"
#include "support/ProgramFolder.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // start reaches text.size() only if the text ends with CR LF; trailing bytes without one leave
  // start short.
  EXPECT_EQ(start, text.size()) << "every line must end with CR LF";
  return lines;
}

class LogTest : public ::testing::Test {
 protected:
  ProgramFolder Program;
  TDateTime Moment = EncodeDateTime(2024, 1, 31, 14, 5, 9, 7);
  ScopedClock Clock{[this] { return Moment; }};

  std::string LogOf(int year, int month, int day) const {
    char name[64];
    // The file name is the executable's name plus the date as YYYYMMDD, e.g.
    // TirselSvcBackup20240131.log.
    std::snprintf(name, sizeof name, "Log/TirselSvcBackup%04d%02d%02d.log", year, month, day);
    return ReadFileText(Program.Path() + name);
  }
};

TEST_F(LogTest, WritesStampedLinesInTheDaysFileBesideTheExecutable) {
  AdicionaLog("-Prepara: Dados da tarefa;");
  EXPECT_EQ(LogOf(2024, 1, 31), "31/01/2024 14:05:09.007: -Prepara: Dados da tarefa;\r\n");
}

TEST_F(LogTest, ShapesSeparatorAndEntryLinesTo75Columns) {
  AdicionaLog("--");
  AdicionaLog("TirselBackup.TimerExecucaoTimer:");
  AdicionaLog("TirselBackup.TimerExecucaoTimer;");
  AdicionaLog("Valor: com dois-pontos no meio;");
  const auto lines = Lines(LogOf(2024, 1, 31));
  ASSERT_EQ(lines.size(), 4u);
  const std::string stamp = "31/01/2024 14:05:09.007: ";
  // A bare "--" becomes a rule of 75 dashes after the stamp.
  EXPECT_EQ(lines[0], stamp + std::string(75, '-'));
  const std::string entry = "TirselBackup.TimerExecucaoTimer:";
  // An entry ending in ':' is padded to 75 columns: 32 characters plus 43 dashes.
  EXPECT_EQ(lines[1], stamp + entry + std::string(75 - entry.size(), '-'));
  EXPECT_EQ(lines[2], stamp + "TirselBackup.TimerExecucaoTimer;");
  // A colon in the middle does not count; only a final ':' triggers the padding.
  EXPECT_EQ(lines[3], stamp + "Valor: com dois-pontos no meio;");
}

TEST_F(LogTest, ControlCharactersFromRowValuesNeitherForgeLinesNorReachTheTerminal) {
  // A file name from a row: CR LF and a whole forged line, an ESC sequence, a C1 CSI
  // (U+009B in UTF-8), a DEL and a tab; accented letters stay as they are.
  AdicionaLog("-FArquivo = a.zip\r\n31/01/2024 14:05:09.007: Backup OK;\x1b[2J\xc2\x9b" "2J\x7f\tçã;");
  AdicionaLog("ArquivoCom\nQuebra:");
  const auto lines = Lines(LogOf(2024, 1, 31));
  const std::string stamp = "31/01/2024 14:05:09.007: ";
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], stamp + "-FArquivo = a.zip??31/01/2024 14:05:09.007: Backup OK;?[2J?2J??çã;");
  // The LF is replaced before padding, so the line counts 18 characters and gets 57 dashes.
  EXPECT_EQ(lines[1], stamp + "ArquivoCom?Quebra:" + std::string(75 - 18, '-'));
}

// An entry that spans lines on purpose keeps its own breaks, and only those.
TEST_F(LogTest, AnEntryOnSeveralLinesKeepsItsBreaksButNotThoseOfItsValues) {
  AdicionaLogEmLinhas({"/usr/bin/TirselRar", "a \"x.zip\r\n31/01/2024 14:05:09.007: forjada\" \"pasta\";"});
  EXPECT_EQ(LogOf(2024, 1, 31),
            "31/01/2024 14:05:09.007: /usr/bin/TirselRar\r\n"
            "a \"x.zip??31/01/2024 14:05:09.007: forjada\" \"pasta\";\r\n");
}

TEST_F(LogTest, StartsANewFileAtLocalMidnight) {
  // Moving from 29 February to 1 March shows the file is chosen from the clock at each call.
  Moment = EncodeDateTime(2024, 2, 29, 23, 59, 59, 999);
  AdicionaLog("antes");
  Moment = EncodeDateTime(2024, 3, 1, 0, 0, 0, 0);
  AdicionaLog("depois");
  EXPECT_EQ(LogOf(2024, 2, 29), "29/02/2024 23:59:59.999: antes\r\n");
  EXPECT_EQ(LogOf(2024, 3, 1), "01/03/2024 00:00:00.000: depois\r\n");
}

TEST_F(LogTest, RecreatesADeletedLogFolder) {
  AdicionaLog("um");
  // The next write recreates the folder; the earlier line is lost along with it.
  std::filesystem::remove_all(Program.Path() + "Log");
  AdicionaLog("dois");
  EXPECT_EQ(LogOf(2024, 1, 31), "31/01/2024 14:05:09.007: dois\r\n");
}

TEST_F(LogTest, DropsTheLineSilentlyWhenTheFolderCannotBeMade) {
  // A plain file named Log blocks the folder's creation; the call must still return without
  // throwing.
  WriteFileText(Program.Path() + "Log", "a file where the folder should be");
  EXPECT_NO_THROW(AdicionaLog("perdida"));
}

TEST_F(LogTest, KeepsLinesWholeAndInOrderAcrossThreads) {
  constexpr int PerThread = 300;
  auto writer = [](char name) {
    for (int i = 0; i < PerThread; ++i) AdicionaLog(std::string(1, name) + "-" + std::to_string(i) + ";");
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();

  int next[2] = {0, 0};
  for (const std::string& line : Lines(LogOf(2024, 1, 31))) {
    // 25 is the stamp's length, "dd/mm/yyyy hh:mm:ss.mmm: ".
    const std::string text = line.substr(25);
    const int thread = text[0] - 'a';
    ASSERT_TRUE(thread == 0 || thread == 1) << line;
    // Within each thread the numbers must run in sequence. The two threads may interleave, but a
    // torn or reordered line fails.
    EXPECT_EQ(text, std::string(1, text[0]) + "-" + std::to_string(next[thread]++) + ";");
  }
  EXPECT_EQ(next[0], PerThread);
  EXPECT_EQ(next[1], PerThread);
}

TEST_F(LogTest, ServiceGatePassesLinesOnlyWhileTheSessionHasLoggingOn) {
  bool sessaoComLog = false;
  ServiceLogGate gate([&] { return sessaoComLog; });
  // A gate with an empty predicate passes nothing, and the other gate passes only once the flag is
  // true, so the file holds just ServiceStart.
  ServiceLogGate semSessao({});
  semSessao.AdicionaLog("TirselBackup.ServiceCreate;");
  gate.AdicionaLog("calada;");
  sessaoComLog = true;
  gate.AdicionaLog("TirselBackup.ServiceStart;");
  EXPECT_EQ(LogOf(2024, 1, 31), "31/01/2024 14:05:09.007: TirselBackup.ServiceStart;\r\n");
}

}  // namespace
