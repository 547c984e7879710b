#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Clock.h"
#include "runtime/Log.h"
#include "session/UnitSession.Data.h"
#include "support/DadosDatabase.h"
#include "support/ProgramFolder.h"
#include "support/TempFolder.h"

// A session on a fresh data database with the demo shop, the program in a temporary
// tree (its Config.ini names the database) and the clock fixed, so the day's log can be
// read back line by line.
class TarefaSessaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UsaBanco(Db.Path());
    DataSession = &Session;
  }
  void TearDown() override { DataSession = nullptr; }

  // Points the session at another database file before its first statement.
  void UsaBanco(const std::string& path) const {
    WriteFileText(Program.Path() + "Config.ini", "[DADOS]\nDatabase=" + path + "\n");
  }

  // A computer of the registry; servidor marks the one holding the databases.
  void Equipamento(int id, bool servidor) const {
    const std::string n = std::to_string(id);
    Db.Run("INSERT INTO CONFIG_EQUIPAMENTO (ID_CONFIGEQUIP,TP_EQUIPAMENTO,DESCRICAO,ATIVO) VALUES (" + n +
           ",1,'pc" + n + "',1);\nINSERT INTO CONFIG_EQUIPAMENTO_PC (ID_CONFIGEQUIP,SERVIDOR,PC_NOME,PC_CODIGO,PC_IPV4) "
           "VALUES (" + n + "," + (servidor ? "1" : "0") + ",'pc" + n + "','0000000" + n + "','10.0.0." + n + "');");
  }

  // The day's log without the moments, entry lines without their dash filling; the lines
  // written so far are dropped by Mark so a test reads only its own.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    const std::string text = ReadFileText(ArquivoLog(Now()));
    for (std::size_t start = FMark, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      std::string line = text.substr(start + 25, end - start - 25);
      const std::size_t fill = line.find_last_not_of('-');
      if (fill != std::string::npos && fill + 1 < line.size() && line[fill] == ':') line.erase(fill + 1);
      lines.push_back(line);
    }
    return lines;
  }
  void Mark() { FMark = ReadFileText(ArquivoLog(Now())).size(); }

  ProgramFolder Program;
  DadosDatabase Db{true};
  TDateTime Agora = EncodeDateTime(2024, 5, 15, 10, 5, 0, 0);
  ScopedClock Clock{[this] { return Agora; }};
  TDataSession Session;

 private:
  std::size_t FMark = 0;
};
