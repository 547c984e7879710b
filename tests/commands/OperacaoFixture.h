#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FirebirdDatabase.h"
#include "commands/UnitOperacao.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "support/OwnLogLines.h"
#include "support/ScopedEnv.h"
#include "support/SessionFixture.h"
#include "support/TempFolder.h"

// The demo shop with its documents folder in a temporary folder, and the fiscal module on
// its session.
class OperacaoFixture : public SessionFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(Session.SessionStart()) << Log(); }

  // An access key of the demo shop's state 52, March 2024, of the model and number given.
  static std::string Chave(const std::string& modelo, const std::string& numero = "000000123") {
    return "522403" "34567891000184" + modelo + "001" + numero + "1" "00000123" "4";
  }

  // The lines of the operation's own block (and of nothing it calls) since Mark.
  std::vector<std::string> Linhas(const std::string& operacao) const {
    const std::string propria = "DataOperacao." + operacao + ":";
    return OwnLogLines(Log(), FMarca, [&](const std::string& entry) { return entry == propria; });
  }
  void Mark() { FMarca = Log().size(); }

  void RunXml(const std::string& script) const { demo::RunScript(XmlPath, script); }
  std::string ArquivoGuardado(const std::string& chave) const {
    TConnection& xml = const_cast<TDataSession&>(Session).ConXML;
    const auto rows = SelectSQL(xml, "SELECT ARQUIVO FROM XML WHERE CHAVE = :CHAVE", {chave});
    return rows->IsEmpty() ? "<none>" : rows->Field(0).AsString();
  }

  TempFolder Documentos;
  ScopedEnv DocumentosEnv{"XDG_DOCUMENTS_DIR", Documentos.Path()};
  TDataOperacao Operacao{nullptr, &Session};

 private:
  std::size_t FMarca = 0;
};
