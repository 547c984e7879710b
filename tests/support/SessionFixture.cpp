#include "support/SessionFixture.h"

#include "FirebirdDatabase.h"
#include "runtime/Log.h"

SessionFixture::SessionFixture(bool demoShop) : Dados(demoShop), XmlPath(Program.Root() + "XML.FDB") {
  demo::CreateDatabase(XmlPath);
  demo::RunScriptFile(XmlPath, std::string(TIRSEL_SCHEMA_DIR) + "/XML.sql");
  WriteConfigIni("[DADOS]\nDatabase=" + Dados.Path() + "\n[XML]\nDatabase=" + XmlPath + "\n");
  DataSession = &Session;
}

SessionFixture::~SessionFixture() {
  Session.SessionStop();
  DataSession = nullptr;
}

std::string SessionFixture::Log() const { return ReadFileText(ArquivoLog(Now())); }

void SessionFixture::WriteConfigIni(const std::string& text) const { WriteFileText(ConfigIniPath(), text); }
