#include "support/SessionFixture.h"

#include "DatabaseTemplates.h"
#include "runtime/Log.h"
#include "support/BuildPaths.h"

SessionFixture::SessionFixture(bool demoShop) : Dados(demoShop), XmlPath(Program.Root() + "XML.FDB") {
  demo::CreateDatabaseFromScripts(XmlPath, {std::string(TIRSEL_SCHEMA_DIR) + "/XML.sql"}, TIRSEL_DATABASE_TEMPLATES);
  WriteConfigIni("[DADOS]\nDatabase=" + Dados.Path() + "\n[XML]\nDatabase=" + XmlPath + "\n");
  DataSession = &Session;
}

SessionFixture::~SessionFixture() {
  Session.SessionStop();
  DataSession = nullptr;
}

std::string SessionFixture::Log() const { return ReadFileText(ArquivoLog(Now())); }

void SessionFixture::WriteConfigIni(const std::string& text) const { WriteFileText(ConfigIniPath(), text); }
