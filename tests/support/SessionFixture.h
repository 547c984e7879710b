#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/Clock.h"
#include "session/UnitSession.Data.h"
#include "support/DadosDatabase.h"
#include "support/ProgramFolder.h"

// An install tree in a temporary folder: the executable's folder with a Config.ini that
// points at a data database made from the schema (the demo shop unless told otherwise)
// and an XML database, a session on them as the global DataSession, and the day's log.
class SessionFixture : public ::testing::Test {
 protected:
  explicit SessionFixture(bool demoShop = true);
  ~SessionFixture() override;

  // The text of the day's log so far.
  std::string Log() const;
  // Rewrites Config.ini with this text.
  void WriteConfigIni(const std::string& text) const;
  std::string ConfigIniPath() const { return Program.Path() + "Config.ini"; }

  ProgramFolder Program;
  DadosDatabase Dados;
  std::string XmlPath;
  TDataSession Session;
};
