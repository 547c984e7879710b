#pragma once

#include <string>
#include <vector>

#include "mail/UnitEmail.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "support/OwnLogLines.h"
#include "support/SessionFixture.h"
#include "support/SmtpServer.h"

// The demo shop with its mail account pointed at the local SMTP server's plain listener
// (with login). Tests adjust the rows, then call Start().
class MailFixture : public SessionFixture {
 protected:
  MailFixture() {
    Sql("UPDATE CONFIG_MAIL SET HOST = '127.0.0.1', PORT = " + std::to_string(Server.PlainPort()) +
        ", USERNAME = '" + SmtpServer::User() + "', FPASSWORD = '" + SmtpServer::Password() + "'");
  }
  void Start() {
    ASSERT_TRUE(Session.SessionStart()) << Log();
    FMark = Log().size();
  }
  void Sql(const std::string& text) { UpdateSQL(Session.ConDADOS, text); }
  std::string Value(const std::string& select) {
    const auto query = SelectSQL(Session.ConDADOS, select);
    return query->IsEmpty() ? std::string("<none>") : query->Field(0).AsString();
  }
  // The lines the mail module wrote since Start() (or the last call).
  std::vector<std::string> MailLines() {
    auto lines = OwnLogLines(Log(), FMark, [](const std::string& line) { return line.rfind("DataEmail.", 0) == 0; });
    FMark = Log().size();
    return lines;
  }
  void FallbackIni(const std::string& host, int port) {
    WriteConfigIni(ReadFileText(ConfigIniPath()) + "[EmailPadrao]\nEndereco=" + SmtpServer::User() + "\nHost=" + host +
                   "\nSenha=" + SmtpServer::Password() + "\nPorta=" + std::to_string(port) + "\n");
  }

  SmtpServer& Server = SmtpServer::Shared();
  std::size_t FMark = 0;
};
