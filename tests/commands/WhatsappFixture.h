#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/UnitWhatsapp.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/OwnLogLines.h"
#include "support/ScopedEnv.h"
#include "support/SessionFixture.h"
#include "support/TempFolder.h"
#include "support/WhatsGwStub.h"

// A started session on the demo shop with one active WhatsGW account (5, company 1, key
// with quotes so that its escaped form shows too) and the gateway's stand-in as
// WhatsappGWURL. Default country and area codes: 55 and 61. The user's documents folder,
// where files may be sent from by default, is a temporary one (Documentos()).
class WhatsappFixture : public SessionFixture {
 protected:
  using Lines = std::vector<std::string>;

  static constexpr const char* Chave = "chave-\"secreta\"-9";
  static constexpr const char* ChaveNoCorpo = "chave-\\\"secreta\\\"-9";

  void SetUp() override {
    ASSERT_TRUE(Stub.Running());
    ASSERT_TRUE(Session.SessionStart()) << Log();
    ASSERT_TRUE(Session.Parametros().GravaParametro("WhatsappGWURL", Stub.BaseUrl()));
    Dados.Run("INSERT INTO WHATSAPP_CONFIG (ID_CONFIGWHATS, ID_EMITENTE, API, TOKEN, FONE, NOME, ATIVO) VALUES "
              "(5, 1, 3, 'chave-\"secreta\"-9', '556133330000', 'Loja', 1);");
  }

  void Mark() { FMark = Log().size(); }
  // The lines since Mark of the operations whose entry line is one of these.
  Lines Own(const std::vector<std::string>& entries) const {
    return OwnLogLines(Log(), FMark, [&](const std::string& line) {
      for (const std::string& entry : entries)
        if (line == entry) return true;
      return false;
    });
  }
  // From the first entry line of the operation ("Obj.Op:") to its exit line ("Obj.Op;").
  static Lines Block(const Lines& lines, const std::string& operation) {
    const auto first = std::find(lines.begin(), lines.end(), operation + ":");
    const auto last = std::find(first, lines.end(), operation + ";");
    return last == lines.end() ? Lines{} : Lines(first, last + 1);
  }
  bool Logged(const std::string& line) const { return Log().find(line + "\r\n", FMark) != std::string::npos; }

  std::string Enviado(int id) const {
    return Dados.Value("SELECT COALESCE(ENVIADO, -1) FROM WHATSAPP_MENSAGEM WHERE ID_WHATSAPPMSG = " +
                       std::to_string(id));
  }
  // A stored text message as the product's programs write it, registered that many hours
  // ago; not sent, it names no ENVIADO and takes the column's default.
  void MensagemTexto(int id, const std::string& texto, int horas = 0, bool enviado = false) const {
    Dados.Run("INSERT INTO WHATSAPP_MENSAGEM (ID_WHATSAPPMSG, ID_CONFIGWHATS, ID_EMITENTE, DATAHORA, DE, PARA, TIPO" +
              std::string(enviado ? ", ENVIADO" : "") + ") VALUES (" + std::to_string(id) + ", 5, 1, DATEADD(" +
              std::to_string(-horas) + " HOUR TO CURRENT_TIMESTAMP), '556133330000', '5561988887777', 0" +
              (enviado ? ", 1" : "") + "); INSERT INTO WHATSAPP_TEXTO (ID_WHATSAPPMSG, TEXTO) VALUES (" +
              std::to_string(id) + ", '" + texto + "');");
  }

  // With a trailing "/".
  const std::string& Documentos() const { return FDocumentos.Path(); }

  WhatsGwStub Stub;
  TDataWhatsapp Whats{nullptr, &Session};

 private:
  TempFolder FDocumentos;
  ScopedEnv FXdgDocumentos{"XDG_DOCUMENTS_DIR", FDocumentos.Path()};
  std::size_t FMark = 0;
};
